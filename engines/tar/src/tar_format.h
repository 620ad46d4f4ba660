// TAR header blocks: octal fields, checksums, names, and the header walk over a byte source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/byte_stream.h"

namespace tar {

constexpr int kBlock = 512;
// Stored names are held in 256-byte buffers throughout the engine interface.
constexpr int kNameMax = 255;
// The largest size an 11-digit octal field can hold.
constexpr std::uint64_t kMaxSize = (std::uint64_t{1} << 33) - 1;

// The header block in front of every entry's data.
struct TarHeader {
  char name[100];
  char mode[8];
  char uid[8];
  char gid[8];
  char size[12];
  char mtime[12];
  char checksum[8];
  char typeflag;
  char linkname[100];
  char magic[8];  // magic and version
  char uname[32];
  char gname[32];
  char devmajor[8];
  char devminor[8];
  char prefix[167];  // POSIX prefix (155) and the unused rest
};
static_assert(sizeof(TarHeader) == 512);
static_assert(offsetof(TarHeader, mode) == 100 && offsetof(TarHeader, size) == 124 &&
              offsetof(TarHeader, mtime) == 136 && offsetof(TarHeader, checksum) == 148 &&
              offsetof(TarHeader, typeflag) == 156 && offsetof(TarHeader, magic) == 257 &&
              offsetof(TarHeader, devmajor) == 329 && offsetof(TarHeader, prefix) == 345);

// Random-access input.
using Source = frame::ByteSource;

// A source over bytes in memory.
class MemorySource : public Source {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Tell() override { return pos_; }
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::int64_t pos_ = 0;
};

// One stretch of a sparse file's data: bytes [offset, offset + size) of the file.
struct SparseRun {
  std::int64_t offset;
  std::int64_t size;
};

// One entry as the header walk finds it.
struct TarBlockInfo {
  std::int64_t headerOffset = 0;  // first block of the entry, long-name and pax records included
  std::int64_t dataOffset = 0;    // first data byte (behind a sparse map)
  std::int64_t size = 0;          // data bytes stored from dataOffset
  std::int64_t fileSize = 0;      // bytes of the file: size, or a sparse file's full size
  std::int64_t end = 0;           // offset behind the padded data
  std::int64_t mtime = -1;        // -1 when the field is unreadable
  std::int64_t mode = -1;         // -1 when the field is unreadable
  char typeflag = 0;
  bool zero = false;    // an all-zero block (end-of-archive marker)
  bool folder = false;  // a folder entry: type '5', or an old-style one (no type, name ending '/')
  bool nameCut = false;  // the local name is longer than 255 bytes
  bool sparse = false;   // the data are the runs of a sparse file
  bool sparseBad = false;  // a sparse map that does not describe the stored data
  std::vector<SparseRun> runs;
  std::string name;  // local form of the stored name as its bytes are; empty when not listed
};

// Records of pax global headers ('g'), in force for every entry behind them.
struct PaxGlobals {
  std::string path;
  std::int64_t size = -1, mtime = -1;
  bool havePath = false;
};

// Results of ReadTarHeader.
constexpr int kTarEnd = 0;         // end of the data, or a block that is no header
constexpr int kTarEntry = 1;       // one entry read
constexpr int kTarReadError = -1;  // the source failed
constexpr int kTarDamaged = -2;    // cut short inside a header or its data, or a broken record

// Value of an octal field, -1 when it holds no number.
std::int64_t ParseOctalField(int width, const char* field);
// An octal field or, with the high bit of its first byte set, a base-256 one; -1 for none.
std::int64_t ParseNumericField(int width, const char* field);
// Octal digits right-aligned before a blank at field[width - 2]; field[width - 1] untouched.
void WriteOctalField(std::uint64_t value, int width, char* field);
// Fills the checksum field with blanks and sums the 512 bytes as unsigned values.
std::uint32_t TarHeaderSum(unsigned char* block);
bool TarChecksumOk(const unsigned char* block);
bool IsZeroBlock(const unsigned char* block);
// '/' to '\', no "." or ".." parts, surplus dots to '_', no leading '\' or drive prefix.
std::string TarNameToLocal(const std::string& stored);
// Regular-file entries hold data that extraction writes out.
bool IsFileType(char typeflag);
// Entries that are listed (files, fifos, devices).
bool IsListedType(char typeflag);

// Reads the entry at the current position and seeks behind it: kTarEntry, kTarEnd (end of the
// data, an all-zero or checksum-failing block), kTarReadError or kTarDamaged. globals, when
// given, takes the records of global headers and lends them to the entries behind.
int ReadTarHeader(Source& in, TarBlockInfo& out, PaxGlobals* globals = nullptr);

// Names of up to 100 characters go into the name field. A longer one of up to 255 characters is
// split at a '/' into the ustar prefix (up to 155) and name (up to 100): the position of that
// '/'; -1 for a name that fits the name field, -2 for one that fits neither form.
int UstarSplit(const char* name);

// A file header: in the older GNU form, or in the POSIX ustar form with a prefix when the name
// needs one. False when the name fits neither form or the size does not fit 11 octal digits.
bool BuildTarHeader(unsigned char* block, const char* storedName, std::uint32_t mode,
                    std::uint32_t uid, std::uint32_t gid, std::uint64_t size, std::int64_t mtime);

}  // namespace tar
