// The packed form of a head program in the container's resources: "ICE!", the stream's size,
// the unpacked size and the CRC-32 of the unpacked bytes, then a static-Huffman LZ77 stream
// (the coding of the LHA methods with 17 position codes and a 32 KB window).
#pragma once
#include <cstddef>
#include <cstdint>

namespace sfxbox {

constexpr std::uint32_t kPackedHeaderSize = 16;
constexpr std::uint32_t kPackedWindow = 32768;
constexpr int kPackedPositionCodes = 17;
constexpr int kPackedPositionBits = 5;

struct PackedHeader {
  std::uint32_t packedSize;
  std::uint32_t unpackedSize;
  std::uint32_t crc;
};

// False when the data are shorter than a header or do not begin with "ICE!".
bool ReadPackedHeader(const std::uint8_t* data, std::size_t size, PackedHeader& out);

struct UnpackResult {
  std::uint16_t status = 0;  // 0; 5 the stream ran out; 8; 101 a short write; 9964 damaged codes
  std::uint32_t produced = 0;
  std::uint32_t crc = 0;     // CRC-32 of the bytes written
};

// Decodes the stream behind the header into write (bytes written, or -1); never reads past
// size. A stream shorter than its stated size reads as zero bytes.
UnpackResult UnpackHead(const std::uint8_t* data, std::size_t size,
                        std::int32_t (*write)(void* user, const void* data, std::uint32_t count),
                        void* user);

}  // namespace sfxbox
