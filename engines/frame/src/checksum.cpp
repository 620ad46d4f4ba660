// CRC-32 and byte comparison.
#include <cstring>

#include "frame/frame.h"
#include "zk_crc32.h"

namespace frame {

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t length) {
  if (!data) return 0;
  return zkcrc::Update(crc, data, length);
}

bool BytesEqual(const void* a, const void* b, std::size_t count) {
  if (count == 0) return true;
  if (!a || !b) return false;
  return std::memcmp(a, b, count) == 0;
}

}  // namespace frame
