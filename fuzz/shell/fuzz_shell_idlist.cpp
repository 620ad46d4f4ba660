// The check of stored item-ID lists over arbitrary bytes: what it accepts must walk item by
// item, by each item's size, onto a terminator that ends the bytes exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "KvxIDListCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!KvxIsWellFormedIDList(data, size)) return 0;
  std::size_t pos = 0;
  for (;;) {
    if (pos + 2 > size) std::abort();
    const std::size_t cb = data[pos] | (data[pos + 1] << 8);
    if (cb == 0) break;
    if (cb < 2) std::abort();
    pos += cb;
  }
  if (pos + 2 != size) std::abort();
  return 0;
}
