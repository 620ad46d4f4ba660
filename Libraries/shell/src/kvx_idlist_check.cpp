// KvxIsWellFormedIDList.
#include "KvxIDListCheck.h"

bool KvxIsWellFormedIDList(const unsigned char* bytes, std::size_t size) {
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::size_t cb = bytes[pos] | (bytes[pos + 1] << 8);
    if (cb == 0) return pos + 2 == size;
    if (cb < 2 || cb > size - pos - 2) return false;  // the terminator must still fit
    pos += cb;
  }
  return false;
}
