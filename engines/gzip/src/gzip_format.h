// gzip members: header reading and writing, the OS byte, raw deflate and inflate of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/byte_stream.h"

namespace gz {

constexpr std::uint8_t kFlagText = 0x01, kFlagHeaderCrc = 0x02, kFlagExtra = 0x04,
                       kFlagName = 0x08, kFlagComment = 0x10;
constexpr std::size_t kNameMax = 255;

// Random-access input (reads past the end answer 0) and output of the codecs.
using Source = frame::ByteSource;
using Sink = frame::ByteSink;

struct MemberHeader {
  std::uint8_t flags = 0;
  std::uint32_t mtime = 0;
  std::uint8_t os = 0;
  bool hasName = false;
  std::string name;  // as stored (OEM), cut to 255 bytes
  bool nameCut = false;  // the stored name was longer
  std::int64_t dataOffset = 0;
};

// Reads the header at position at (the start of the source by default): 0, 9960 (header CRC),
// 5 (short read).
int ReadGzipHeader(Source& in, MemberHeader& out, std::int64_t at = 0);

// The archiver control's host code for the OS byte.
int HostCode(std::uint8_t os);

// 1F 8B 08 08, MTIME, 00 0E, name, NUL.
std::vector<std::uint8_t> BuildGzipHeader(std::uint32_t mtime, const std::string& oemName);

// Called with each piece of output (inflate) or input (deflate); false cancels.
using PieceProc = std::function<bool(std::size_t)>;

// Inflates the member data at the current position of the source (at most packedSize bytes,
// the trailer behind them) and compares the member's trailer; further members behind it are
// inflated in turn into the same output. crcOut and sizeOut: of the whole output. Status: 0;
// 9964 damaged data (also anything but a member behind one); 9962 CRC or size differ; 9960 a
// further member's header CRC; 5 read error; 101 write error; 2926 cancelled; 8 memory.
int InflateMember(Source& in, std::int64_t packedSize, Sink& out, const PieceProc& piece,
                  std::uint32_t* crcOut = nullptr, std::uint64_t* sizeOut = nullptr);

// Raw deflate of the whole source at a zlib level, followed by the trailer. Status as above.
int DeflateMember(Source& in, int level, Sink& out, const PieceProc& piece);

}  // namespace gz
