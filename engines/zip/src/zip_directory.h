// The ZIP records and the reader of the end record and the central directory.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace zkzip {

#pragma pack(push, 1)
struct ZipLocalHeader {
  std::uint32_t signature;
  std::uint16_t versionNeeded;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t crc32;
  std::uint32_t packedSize;
  std::uint32_t size;
  std::uint16_t nameLength;
  std::uint16_t extraLength;
};
struct ZipCentralHeader {
  std::uint32_t signature;
  std::uint16_t versionMadeBy;
  std::uint16_t versionNeeded;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t crc32;
  std::uint32_t packedSize;
  std::uint32_t size;
  std::uint16_t nameLength;
  std::uint16_t extraLength;
  std::uint16_t commentLength;
  std::uint16_t diskNumber;
  std::uint16_t internalAttributes;
  std::uint32_t externalAttributes;
  std::uint32_t headerOffset;
};
struct ZipEndRecord {
  std::uint32_t signature;
  std::uint16_t diskNumber;
  std::uint16_t centralDisk;
  std::uint16_t entriesOnDisk;
  std::uint16_t entriesTotal;
  std::uint32_t centralSize;
  std::uint32_t centralOffset;
  std::uint16_t commentLength;
};
#pragma pack(pop)
static_assert(sizeof(ZipLocalHeader) == 30);
static_assert(sizeof(ZipCentralHeader) == 46);
static_assert(sizeof(ZipEndRecord) == 22);

constexpr std::uint32_t kLocalSignature = 0x04034B50u;
constexpr std::uint32_t kCentralSignature = 0x02014B50u;
constexpr std::uint32_t kEndSignature = 0x06054B50u;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50u;

// Statuses of the reader.
constexpr std::uint16_t kStatusNotZip = 9966;

// Random access to the archive file.
struct ZipSource {
  void* user = nullptr;
  // Reads at the current position: bytes read, or -1.
  int (*read)(void* user, void* buffer, std::uint32_t count) = nullptr;
  // Absolute position; false on failure.
  bool (*seek)(void* user, std::uint32_t position) = nullptr;
  std::uint32_t size = 0;
};

// One central header as the listing sees it.
struct CentralEntry {
  ZipCentralHeader header;
  const char* name;            // raw stored name, zero-terminated
  const std::uint8_t* extra;   // the extra field, header.extraLength bytes
  std::uint32_t extraPosition;   // file positions of the extra field and the comment
  std::uint32_t commentPosition;
  std::uint32_t headerOffset;    // local-header offset with the prefix correction
};

// End record and central directory of one archive; kept for later listings.
class ZipDirectory {
 public:
  std::uint16_t status = 0;
  std::int64_t endRecordPosition = -1;  // just behind the end record's signature
  ZipEndRecord end{};
  bool endLoaded = false;
  std::vector<char> mainComment;  // OEM text, exactly its length
  std::uint32_t firstEntryOffset = 0;
  // Bytes in front of the archive that its offsets do not count; found by the first listing
  // and kept for the later ones, which start at the corrected directory offset.
  std::uint32_t prefixCorrection = 0;
  bool prefixCorrected = false;

  void Reset();
  bool FindEndOfCentralDirectory(ZipSource& src);
  bool ReadEndRecord(ZipSource& src);
  // Walks the central directory in order. onEntry answers false to end the listing (having
  // set the status it wants). The source stands anywhere when onEntry returns.
  void ReadCentralDirectory(ZipSource& src, const std::function<bool(const CentralEntry&)>& onEntry);
};

// Extra field tags read by the listing.
constexpr std::uint16_t kExtraUnixTime = 0x5455;     // flags, then UTC times (mtime first)
constexpr std::uint16_t kExtraUnicodePath = 0x7075;  // version 1, CRC-32 of the name, UTF-8 name

// The data of the first block with that tag in an extra field; false when there is none or
// the field ends inside it.
bool FindExtraBlock(const std::uint8_t* extra, std::uint32_t length, std::uint16_t tag,
                    const std::uint8_t*& data, std::uint16_t& size);

// '/' to '\' and a leading "X:\" dropped (when the name is longer than 3 characters), in place.
void NormalizeEntryName(char* name);

}  // namespace zkzip
