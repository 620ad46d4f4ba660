// The runtime's random generator: the Windows sequence, with this module's own state.
#include "platform/win_crt.h"

#include <atomic>
#include <cstdint>

namespace win {
namespace {
std::atomic<std::uint32_t> state{1};
}

void srand(unsigned seed) { state = seed; }

int rand() {
  std::uint32_t s = state.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = s * 214013u + 2531011u;
  } while (!state.compare_exchange_weak(s, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace win
