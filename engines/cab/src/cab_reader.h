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

struct CabinetError {
  int code;
  int extra;
  int flag;
};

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
