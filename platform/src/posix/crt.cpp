// The Windows runtime's random generator; each thread has its own seed, starting at 1. The seed
// is kept in the process's thread-specific storage rather than in thread-local variables, so
// that the modules carry no thread-local data of their own.
#include <cstdint>

#include "internal.h"
#include "platform/win_crt.h"

namespace win {
namespace {

// A set seed is kept with bit 32 set, so that no value reads as unset.
constexpr std::uintptr_t kSet = std::uintptr_t{1} << 32;

unsigned Seed() {
  const auto v = reinterpret_cast<std::uintptr_t>(pthread_getspecific(platform::posix::State().randKey));
  return v == 0 ? 1u : static_cast<unsigned>(v & 0xFFFFFFFFu);
}

void Keep(unsigned seed) {
  pthread_setspecific(platform::posix::State().randKey, reinterpret_cast<void*>(kSet | seed));
}

}  // namespace

void srand(unsigned seed) { Keep(seed); }

int rand() {
  const unsigned seed = Seed() * 214013u + 2531011u;
  Keep(seed);
  return static_cast<int>((seed >> 16) & 0x7FFF);
}

}  // namespace win
