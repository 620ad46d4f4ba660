// ACE archive blocks: the main-header search, the first-block scan and the block walk.
#pragma once
#include <cstdint>
#include <string>

namespace ace {

constexpr std::uint16_t kStatusNotAce = 9976;

constexpr std::uint16_t kMainComment = 0x0002;
constexpr std::uint16_t kMainProtected = 0x1000 | 0x4000;
constexpr std::uint16_t kMainSolid = 0x8000;
constexpr std::uint16_t kFileComment = 0x0002;
constexpr std::uint16_t kFileEncrypted = 0x4000;
constexpr std::uint16_t kFileSolid = 0x8000;

constexpr std::uint8_t kBlockMain = 0;
constexpr std::uint8_t kBlockFile = 1;
constexpr std::uint8_t kBlockRecovery = 2;

constexpr std::uint32_t kScanSize = 61440;

class ArchiveFile {
 public:
  virtual ~ArchiveFile() = default;
  virtual bool Seek(std::uint32_t position) = 0;
  virtual int Read(void* buffer, int count) = 0;  // -1 on failure
  virtual std::int64_t Size() = 0;                // -1 when unknown
};

// Reads up to count bytes (several reads); the count read.
int ReadFully(ArchiveFile& f, void* buffer, int count);

struct MainHeader {
  std::uint32_t offset = 0;
  std::uint32_t totalSize = 0;  // header size + 4
  std::uint16_t flags = 0;
  std::uint8_t versionNeeded = 0;
  std::uint8_t versionMade = 0;
  std::uint8_t host = 0;
  std::uint8_t textLength = 0;
  std::uint32_t commentOffset = 0;  // the packed bits behind the size field
};

// False with status 9976 (none), 6 (no size) or 5 (read failure).
bool FindMainHeader(ArchiveFile& f, MainHeader& out, std::uint16_t& status);
// The first file header behind the main header; false when there is none, with status 5
// when the search could not read.
bool FindFirstFileHeader(ArchiveFile& f, std::uint32_t start, std::uint32_t& offset,
                         std::uint8_t& dictCode, std::uint16_t* status = nullptr);

struct Block {
  std::uint32_t offset = 0;
  std::uint16_t headerCrc = 0;
  std::uint16_t headerSize = 0;
  std::uint8_t type = 0;
  std::uint16_t flags = 0;
  std::uint32_t packedSize = 0;  // the data size of a recovery block
  std::uint32_t size = 0;
  std::uint32_t dosStamp = 0;
  std::uint32_t attributes = 0;
  std::uint32_t crc32 = 0;
  std::uint8_t method = 0;
  std::uint8_t dictCode = 0;
  std::uint16_t nameLength = 0;
  std::string name;  // OEM, '\' between folders, a folder's with a trailing '\'
  bool nameCut = false;  // the name had more than the 255 characters kept in name
  bool hasComment = false;
  std::string comment;  // loaded comment
  std::uint64_t next = 0;
  std::uint32_t DataOffset() const { return offset + headerSize + 4u; }
  bool IsDirectory() const { return (attributes & 0x10) != 0; }
};

enum class BlockResult { kOk, kEnd, kError };

// One block at offset. kError: status set (9964 for an unknown block type, 9976 for a header
// cut short or a file header that fails its checksum).
BlockResult ReadBlock(ArchiveFile& f, std::uint32_t offset, bool loadComments, Block& out,
                      std::uint16_t& status);
// A packed comment at offset; false when it cannot be read.
bool ReadComment(ArchiveFile& f, std::uint32_t offset, std::string& out);

// Dictionary of an entry in KB from its code (7 to 10: 128 to 1024, else 64).
std::int32_t DictionaryKb(std::uint8_t code);

}  // namespace ace
