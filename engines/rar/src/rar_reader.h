// RAR 1.5 / 2.0 archive structure: marker search, main and file headers, block walk and
// comments, over any seekable byte source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace rar {

// The archive file as the reader sees it.
class RarFile {
 public:
  virtual ~RarFile() = default;
  virtual bool Seek(std::uint32_t position) = 0;
  // Bytes read, 0 at the end, -1 on failure.
  virtual int Read(void* buffer, int count) = 0;
  // -1 when the size cannot be read.
  virtual std::int64_t Size() = 0;
};

constexpr std::uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr int kSearchLimit = 61440;

constexpr std::uint8_t kBlockMain = 0x73;
constexpr std::uint8_t kBlockFile = 0x74;
constexpr std::uint8_t kBlockComment = 0x75;
constexpr std::uint8_t kBlockExtra = 0x76;
constexpr std::uint8_t kBlockSub = 0x77;
constexpr std::uint8_t kBlockRecovery = 0x78;
constexpr std::uint8_t kBlockSign = 0x79;
constexpr std::uint8_t kBlockEnd = 0x7B;

constexpr std::uint16_t kMainVolume = 0x01;
constexpr std::uint16_t kMainComment = 0x02;
constexpr std::uint16_t kMainSolid = 0x08;

constexpr std::uint16_t kFileSplitBefore = 0x01;
constexpr std::uint16_t kFileSplitAfter = 0x02;
constexpr std::uint16_t kFileEncrypted = 0x04;
constexpr std::uint16_t kFileComment = 0x08;
constexpr std::uint16_t kFileSolid = 0x10;
constexpr std::uint16_t kFileDictMask = 0xE0;
constexpr std::uint16_t kFileDirectory = 0xE0;
constexpr std::uint16_t kLongBlock = 0x8000;

constexpr int kHostUnix = 3;

// Status words of the reader.
constexpr std::uint16_t kStatusReadFailed = 5;
constexpr std::uint16_t kStatusBadHandle = 6;
constexpr std::uint16_t kStatusBadData = 9964;
constexpr std::uint16_t kStatusLaterVolume = 9951;
constexpr std::uint16_t kStatusDamaged = 9970;  // cut short, or a header fails its checksum

struct MainHeaderInfo {
  std::uint32_t offset = 0;   // of the main header
  std::uint32_t size = 0;     // its header size
  std::uint16_t flags = 0;
  std::uint32_t sfxHeadSize = 0;  // offset of the marker
};

struct FirstHeaderInfo {
  std::uint32_t offset = 0;
  int version = 0;
  std::uint16_t flags = 0;
};

struct RarBlock {
  std::uint32_t offset = 0;
  std::uint16_t headerCrc = 0;
  std::uint8_t type = 0;
  std::uint16_t flags = 0;
  std::uint16_t headerSize = 0;
  bool isEntry = false;
  std::uint32_t packedSize = 0;  // entries: packed data; other blocks: added data
  std::uint32_t size = 0;
  std::uint8_t hostOs = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t dosStamp = 0;
  std::uint8_t version = 0;
  std::uint8_t method = 0;
  std::uint16_t nameSize = 0;
  std::uint32_t attributes = 0;
  char name[257] = {};     // OEM, a folder ends in '\'
  bool nameCut = false;    // the name had more than the 255 characters kept in name
  bool hasComment = false;
  std::string comment;     // OEM
  std::uint64_t next = 0;  // offset of the following block
  bool IsDirectory() const;
  std::uint32_t DictionaryKb() const;
};

enum class BlockResult { kBlock, kEnd, kError };

// Decodes a comment stored behind a comment header into raw OEM text.
// packedSize: bytes of packed data after the 13-byte comment header.
bool DecodeCommentData(RarFile& file, std::uint32_t commentOffset, std::int64_t packedSize,
                       std::string& text, bool& packed);

class RarReader {
 public:
  explicit RarReader(RarFile& file) : file_(file) {}

  // status: 0, 5 or 6 after a failure.
  bool FindMainHeader(MainHeaderInfo& out, std::uint16_t& status);
  bool FindFirstFileHeader(std::uint32_t from, FirstHeaderInfo& out, std::uint16_t& status);
  bool ReadMainComment(const MainHeaderInfo& main, std::string& text, bool& packed);
  // True when the blocks from `from` are sound headers of other kinds that lead exactly to
  // the file header at `to` (a file header between them failed its checksum).
  bool BlocksLeadTo(std::uint32_t from, std::uint32_t to);
  // kError: status holds 5, 9951, 9964 or 9970.
  BlockResult ReadBlock(std::uint32_t offset, bool continuationAllowed, bool loadComment,
                        RarBlock& out, std::uint16_t& status);

 private:
  RarFile& file_;
};

}  // namespace rar
