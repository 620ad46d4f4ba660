// ARJ format core: CRC-32, header parsing and the decoders of methods 1 to 3 and 4.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace arj {

constexpr std::uint8_t kMarker0 = 0x60;
constexpr std::uint8_t kMarker1 = 0xEA;
constexpr std::uint32_t kMaxBasicSize = 2600;
constexpr std::uint32_t kMainSearchBytes = 68608;
constexpr std::uint32_t kWalkReadBytes = 2634;
constexpr std::uint32_t kWindowSize = 26624;
constexpr std::size_t kMaxComment = 2048;

// Header flags.
constexpr std::uint8_t kFlagGarbled = 0x01;
constexpr std::uint8_t kFlagVolume = 0x04;   // continues in the next volume
constexpr std::uint8_t kFlagExtFile = 0x08;  // continued from the previous volume
constexpr std::uint8_t kFlagPathSym = 0x10;  // '/' between folders

constexpr std::uint8_t kTypeBinary = 0;
constexpr std::uint8_t kTypeMain = 2;
constexpr std::uint8_t kTypeDirectory = 3;

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t length);
inline std::uint32_t Crc32(const void* data, std::size_t length) {
  return ~UpdateCrc32(0xFFFFFFFFu, data, length);
}

struct Header {
  std::uint32_t basicSize = 0;   // B
  std::uint32_t totalSize = 0;   // B + 10 + extended headers
  std::uint8_t firstSize = 0;
  std::uint8_t version = 0;
  std::uint8_t minVersion = 0;
  std::uint8_t hostOs = 0;
  std::uint8_t flags = 0;
  std::uint8_t method = 0;
  std::uint8_t fileType = 0;
  std::uint32_t dosStamp = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t attributes = 0;
  std::uint32_t headerCrc = 0;  // stored CRC of the basic header
  std::string name;             // raw (OEM) bytes
  std::string comment;
};

// Random access to the archive bytes.
class RandomAccess {
 public:
  virtual ~RandomAccess() = default;
  // Up to count bytes from position; -1 on a read error.
  virtual int ReadAt(std::uint32_t position, std::uint8_t* buffer, int count) = 0;
};

enum class ParseResult { kOk, kEnd, kReadError, kDamaged };

// The header at position, as the walk takes it: a read of 0 bytes or a basic size of 0 is
// kEnd; a header cut short, without its marker or failing its CRC is kDamaged. The comment is
// kept only when wanted and not too long.
ParseResult ReadHeaderAt(RandomAccess& file, std::uint32_t position, bool wantComment,
                         Header& out);

// Position of the main header (a valid header in the first 68,608 bytes), -1: none or a read
// error (readError set).
long FindMainHeader(RandomAccess& file, std::uint32_t fileSize, bool& readError);
// First valid header in the 68,608 bytes from position; -1: none.
long FindFirstLocal(RandomAccess& file, std::uint32_t position, bool& readError);

// True when a header with the marker, a basic size of at most 2600 and a matching CRC starts
// at data[i] (i + 30 < size).
bool IsValidHeaderAt(const std::uint8_t* data, std::size_t size, std::size_t i);
// First valid header at or behind start; -1 when none.
long FindHeader(const std::uint8_t* data, std::size_t size, std::size_t start);

// ---------------------------------------------------------------------------------------------
// Decoding

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to count bytes; 0 at the end, -1 on a read error.
  virtual int Read(std::uint8_t* buffer, int count) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False stops the decoder (the sink keeps its reason).
  // report: a full-window flush (the closing flush is not reported as progress).
  virtual bool Write(const std::uint8_t* data, std::size_t count, bool report) = 0;
};

// kTruncated: the packed data ended before size bytes were decoded.
enum class DecodeResult { kOk, kBadTable, kStopped, kReadError, kTruncated };

// Methods 1 to 3 (static Huffman blocks) and 4 (fast), over packed bytes read from src,
// producing at most size bytes, and never more than the packed data hold. The window is
// flushed every 26,624 bytes.
DecodeResult Decode(int method, ByteSource& src, std::uint32_t packedSize, ByteSink& out,
                    std::uint32_t size);

}  // namespace arj

namespace arj {

// Compressor of the method 1 format: LZ77 over 26,623 bytes back, static Huffman blocks.
// Reads the source (size bytes) from src and writes the packed stream to out until it grows
// larger than the source (larger set; the caller stores the file instead).
struct EncodeResult {
  std::uint32_t packed = 0;
  std::uint32_t read = 0;
  bool larger = false;
  bool readError = false;
  bool stopped = false;  // a write or the source's sink refused
};
EncodeResult Encode(ByteSource& src, std::uint32_t size, ByteSink& out, int rate);

}  // namespace arj
