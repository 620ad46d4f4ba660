// CRC-32 (reflected 0xEDB88320) and byte comparison.
#include <array>
#include <cstring>

#include "frame/frame.h"

namespace frame {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr auto kCrcTable = MakeTable();

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t length) {
  if (!data) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF];
  return crc;
}

bool BytesEqual(const void* a, const void* b, std::size_t count) {
  if (count == 0) return true;
  if (!a || !b) return false;
  return std::memcmp(a, b, count) == 0;
}

}  // namespace frame
