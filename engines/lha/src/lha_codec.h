// LHA codecs: CRC-16, the -lh0-/-lh1-/-lh4- to -lh6- decoders and the -lh5- encoder.
// No file access of their own: every byte goes through LhaIo.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zklha {

constexpr std::uint16_t kStatusOk = 0;
constexpr std::uint16_t kStatusReadError = 5;
constexpr std::uint16_t kStatusNoMemory = 8;
constexpr std::uint16_t kStatusShortWrite = 101;
constexpr std::uint16_t kStatusCancelled = 2926;
constexpr std::uint16_t kStatusMethod = 9960;
constexpr std::uint16_t kStatusCrc = 9962;
constexpr std::uint16_t kStatusBadTable = 9964;

std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t length);

struct LhaIo {
  void* user = nullptr;
  // Bytes read (0 at the end, negative on error).
  std::int32_t (*read)(void* user, void* buffer, std::uint32_t count) = nullptr;
  // Bytes written (negative when the write call fails).
  std::int32_t (*write)(void* user, const void* buffer, std::uint32_t count) = nullptr;
  // done bytes of total, piece = bytes of this step; false cancels.
  bool (*progress)(void* user, std::uint32_t done, std::uint32_t total, std::uint32_t piece) = nullptr;
};

struct DecodeResult {
  std::uint16_t status = kStatusOk;
  std::uint16_t crc = 0;
  std::uint32_t produced = 0;
};

// Decodes one entry of the given method digit (0, 1, 4, 5, 6; others: 9960). packed bounds the
// bytes the decoders read: data that end before `unpacked` bytes came out are damage (9964),
// as is a stored entry of another packed size; test: nothing is written, the CRC is still
// computed.
DecodeResult DecodeLhaEntry(int method, LhaIo& io, std::uint32_t packed, std::uint32_t unpacked,
                            bool test);

struct EncodeResult {
  std::uint16_t status = kStatusOk;
  std::uint16_t crc = 0;
  std::uint32_t packed = 0;  // bytes written
  bool noGain = false;       // output grew past the source size: the caller stores instead
};

// -lh5- over `size` source bytes; rate 1 to 4 picks the search chain limits.
EncodeResult EncodeLh5(LhaIo& io, std::uint32_t size, int rate);

// The same static-Huffman coding with np position codes counted in pbit bits (-lh5-: 14 and
// 4; the packed self-extractor heads: 17 and 5). The encoder's window stays 8 KB; the decoder
// takes a window of windowSize bytes (a power of two, 8 to 64 KB).
EncodeResult EncodeLhStatic(LhaIo& io, std::uint32_t size, int rate, int np, int pbit);
DecodeResult DecodeLhStatic(LhaIo& io, std::uint32_t packed, std::uint32_t unpacked,
                            std::uint32_t windowSize, int np, int pbit);

// Copies `size` bytes from read to write in pieces of `piece` bytes with CRC and progress.
// A read of 0 bytes ends early (stopAtEnd) or is a read error.
DecodeResult CopyLhaData(LhaIo& io, std::uint32_t size, std::uint32_t piece, bool test,
                         bool stopAtEnd);

}  // namespace zklha
