// Where a Windows metafile starts in its file (behind the placeable header when there is one)
// and how many bytes it says it has.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vwmeta {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;

// The offset of the metafile: 22 when the first 32-bit value is the placeable key, else 0.
std::size_t MetafileStart(const unsigned char* head, std::size_t length);
// The metafile's byte count from its 18-byte header (twice its size in words); 0 when the
// header is cut short, the size is 0 or the count would reach past `available` bytes.
std::uint64_t MetafileBytes(const unsigned char* header, std::size_t length, std::uint64_t available);

}  // namespace vwmeta
