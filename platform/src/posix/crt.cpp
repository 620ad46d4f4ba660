// The Windows runtime's random generator; each thread has its own seed, starting at 1.
#include "platform/win_crt.h"

namespace win {
namespace {
thread_local unsigned g_seed = 1;
}

void srand(unsigned seed) { g_seed = seed; }

int rand() {
  g_seed = g_seed * 214013u + 2531011u;
  return static_cast<int>((g_seed >> 16) & 0x7FFF);
}

}  // namespace win
