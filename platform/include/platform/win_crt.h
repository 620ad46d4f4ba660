// The C runtime's random generator as the Windows runtime has it (15-bit values).
#pragma once

namespace win {

// Values lie in 0..0x7FFF; the sequence is the Windows runtime's.
void srand(unsigned seed);
int rand();

}  // namespace win
