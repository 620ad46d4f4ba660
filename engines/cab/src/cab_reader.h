// Cabinet reader: walks the file records of a cabinet (and of the cabinets a folder continues
// into), asks a notify callback about each file and writes accepted files through the caller's
// file callbacks. It reaches memory and files only through the callbacks it is given.
#pragma once
#include <cstdint>

#include "cab_codecs.h"

namespace cab {

using OpenFn = int (*)(const char* path, int flags, int permission);
using ReadFn = int (*)(int handle, void* buffer, std::uint32_t count);
using WriteFn = int (*)(int handle, const void* buffer, std::uint32_t count);
using CloseFn = int (*)(int handle);
using SeekFn = std::int32_t (*)(int handle, std::int32_t distance, int origin);

constexpr int kOpenReadBinary = 0x8000;
constexpr int kPermission = 0x180;

// The records of a cabinet file, little-endian on disk (the reader and writer go through bytes).
#pragma pack(push, 1)
struct CabinetHeader {
  std::uint32_t signature;  // "MSCF"
  std::uint32_t reserved1;
  std::uint32_t cabinetSize;
  std::uint32_t reserved2;
  std::uint32_t fileOffset;
  std::uint32_t reserved3;
  std::uint16_t version;  // 0x0103
  std::uint16_t folders;
  std::uint16_t files;
  std::uint16_t flags;  // 1 previous, 2 next, 4 reserve sizes present
  std::uint16_t setId;
  std::uint16_t index;
};
struct FolderRecord {
  std::uint32_t firstBlock;
  std::uint16_t blocks;
  std::uint16_t type;
};
struct FileRecord {
  std::uint32_t size;
  std::uint32_t folderOffset;
  std::uint16_t folder;  // 0xFFFD from the previous cabinet, 0xFFFE into the next, 0xFFFF both
  std::uint16_t date;
  std::uint16_t time;
  std::uint16_t attributes;
};
struct DataBlockHeader {
  std::uint32_t checksum;
  std::uint16_t packed;
  std::uint16_t unpacked;
};
#pragma pack(pop)
static_assert(sizeof(CabinetHeader) == 36);
static_assert(sizeof(FolderRecord) == 8);
static_assert(sizeof(FileRecord) == 16);
static_assert(sizeof(DataBlockHeader) == 8);

// Little-endian fields of the records above, as the reader and the writer handle them.
inline std::uint16_t GetLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe16(p, v & 0xFFFF);
  PutLe16(p + 2, v >> 16);
}

struct CabinetError {
  int code;
  int extra;
  int flag;
};
static_assert(sizeof(CabinetError) == 12);

enum ReaderError {
  kErrOpen = 1,
  kErrNotCabinet = 2,
  kErrVersion = 3,
  kErrCorrupt = 4,
  kErrNoMemory = 5,
  kErrCompressionType = 6,
  kErrDecoder = 7,
  kErrWrite = 8,
  kErrReserveMismatch = 9,
  kErrWrongCabinet = 10,
  kErrAborted = 11,
};

struct CabinetInfo {
  std::uint32_t size;
  std::uint16_t folders;
  std::uint16_t files;
  std::uint16_t setId;
  std::uint16_t index;
  int reservePresent;
  int hasPrevious;
  int hasNext;
};
static_assert(sizeof(CabinetInfo) == 24);

enum NotifyKind {
  cabNotifyCabinetInfo = 0,
  cabNotifyPartialFile = 1,
  cabNotifyCopyFile = 2,
  cabNotifyCloseFileInfo = 3,
  cabNotifyNextCabinet = 4,
  cabNotifyEnumerate = 5,
};

struct CabNotification {
  std::uint32_t size;
  char* text1;
  char* text2;
  char* text3;
  void* user;
  int handle;
  std::uint16_t date;
  std::uint16_t time;
  std::uint16_t attributes;
  std::uint16_t setId;
  std::uint16_t index;
  std::uint16_t folder;
  int error;
};

using NotifyFn = int (*)(int kind, CabNotification* n);

struct CabinetReader;

// The checksum of cabinet data blocks.
std::uint32_t CabinetChecksum(const std::uint8_t* data, std::uint32_t length, std::uint32_t seed);

CabinetReader* CabReaderCreate(AllocFn alloc, FreeFn free, OpenFn open, ReadFn read,
                               WriteFn write, CloseFn close, SeekFn seek, int cpu,
                               CabinetError* error);
bool CabReaderIsCabinet(CabinetReader* r, int handle, CabinetInfo* info);
// path ends in '\' (it is put in front of the name as it is).
bool CabReaderCopy(CabinetReader* r, const char* name, const char* path, int flags,
                   NotifyFn notify, void* hook, void* user);
bool CabReaderDestroy(CabinetReader* r);

}  // namespace cab
