// The runtime's random generator: the Windows sequence, with state of its own in every thread
// (starting from seed 1) and in every module.
#include "platform/win_crt.h"

#include <cstdint>

namespace win {
namespace {
thread_local std::uint32_t state = 1;
}

void srand(unsigned seed) { state = seed; }

int rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace win
