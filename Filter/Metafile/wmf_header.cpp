#include "wmf_header.h"

namespace vwmeta {

namespace {
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
}  // namespace

std::size_t MetafileStart(const unsigned char* head, std::size_t length) {
  return length >= 4 && Le32(head) == kPlaceableKey ? kPlaceableSize : 0;
}

std::uint64_t MetafileBytes(const unsigned char* header, std::size_t length, std::uint64_t available) {
  if (length < kMetaHeaderSize) return 0;
  const std::uint64_t bytes = 2ull * Le32(header + 6);
  if (bytes == 0 || bytes > available) return 0;
  return bytes;
}

}  // namespace vwmeta
