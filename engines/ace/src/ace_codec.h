// ACE 1.x codec: the bit reader, the Huffman tables and the method 0/1 decoder, and the
// decoder of packed comments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ace {

constexpr std::uint16_t kStatusIo = 5;
constexpr std::uint16_t kStatusMethod = 9960;
constexpr std::uint16_t kStatusBadTables = 9964;

// CRC-32 register (0xEDB88320), no final complement.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length);

// Packed bytes of the entry being decoded. Read: bytes read, 0 at the end, -1 on failure.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Read(void* buffer, int count) = 0;
};

// Bit reader over 32-bit little-endian words, bits taken from the top of each word.
class BitReader {
 public:
  static constexpr int kWords = 1024;
  void Start(ByteSource* in, std::uint32_t limit);  // limit: packed bytes of the stream
  std::uint32_t Peek() const { return window_; }
  void Skip(int count);
  std::uint32_t Bits(int count) {  // 1 to 31
    std::uint32_t v = window_ >> (32 - count);
    Skip(count);
    return v;
  }
  // Bits consumed beyond the data the stream can hold: the stream is exhausted.
  bool Overrun() const { return consumedBits_ > limitBits_; }

 private:
  void Refill();
  void Load(std::size_t wordIndex, int bytes);
  void Recompute();
  ByteSource* in_ = nullptr;
  std::uint32_t words_[kWords] = {};
  int readPos_ = 0;
  int bitPos_ = 0;
  std::uint32_t window_ = 0;
  std::uint32_t left_ = 0;  // packed bytes not yet read
  std::uint64_t consumedBits_ = 0;
  std::uint64_t limitBits_ = 0;
};

// One code table: widths and the 11-bit lookup.
struct DecodeTable {
  std::uint16_t table[2048];
  std::uint8_t widths[288];
};

// Reads one width table and builds its lookup (maxWidth 11). False: unusable.
bool ReadCodeWidths(BitReader& bits, DecodeTable& t, int maxElems);
// Exposed for tests: widths to a lookup of 2^maxWidth entries.
bool MakeDecodeTable(int maxWidth, int maxSymbol, std::uint8_t* widths, std::uint16_t* table);
// The width sort shared with the encoder: sortWidths descending, symbols carried along.
void SortByWidth(std::uint8_t* sortWidths, std::uint16_t* sortSymbols, int maxSymbol);

class Decoder {
 public:
  static constexpr std::uint32_t kDictSize = 1u << 20;
  static constexpr std::uint32_t kDictMask = kDictSize - 1;
  static constexpr int kChunk = 2048;

  Decoder();
  // The caller has positioned the source at the packed data.
  void InitEntry(ByteSource* in, std::uint32_t size, std::uint32_t packedSize, bool solid,
                 int ordinal, int method);
  // Next piece of the entry into out (kChunk bytes); 0 when the entry is done or stopped
  // (status() set, or the stream ran out: the CRC then tells).
  int DecodeChunk(std::uint8_t* out);
  bool Done() const { return bytesLeft_ == 0 || stopped_; }
  std::uint32_t crc() const { return crc_; }
  std::uint16_t status() const { return status_; }

 private:
  int CopyStored(std::uint8_t* out);
  int DecodeLz(std::uint8_t* out);
  void DecodeSymbols();
  bool ReadBlockTables();
  void CopyMatch(std::uint32_t distance, std::uint32_t length);

  std::vector<std::uint8_t> dict_;
  std::uint32_t dictPos_ = 0;
  ByteSource* in_ = nullptr;
  BitReader bits_;
  DecodeTable main_{}, length_{};
  std::uint32_t bytesLeft_ = 0;
  std::uint32_t decodedCount_ = 0;
  std::uint32_t decodeLimit_ = 0;
  std::int32_t blockSymbolsLeft_ = 0;
  std::uint32_t recent_[4] = {};
  int recentIndex_ = 0;
  int method_ = 0;
  std::uint32_t storedLeft_ = 0;
  std::uint32_t crc_ = 0xFFFFFFFFu;
  std::uint16_t status_ = 0;
  bool stopped_ = false;
};

// A packed comment from its bytes (the first 4,084 are used). False: the table is unusable.
bool DecodeComment(const std::uint8_t* data, std::size_t size, std::string& out);

}  // namespace ace
