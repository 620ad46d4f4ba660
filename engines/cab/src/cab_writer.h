// Cabinet writer: files are compressed into folders (data kept in temporary files), folders
// are collected into a cabinet, and a cabinet that would grow beyond its maximum size ends and
// the rest of the folder continues in the next one. Memory, files and names all come from the
// caller's callbacks; the writer itself touches nothing.
#pragma once
#include <cstdint>

#include "cab_codecs.h"
#include "cab_reader.h"

namespace cab {

struct CabinetParams {
  std::uint32_t maxCabinetSize;  // 0: 0x7FFFFFF
  std::uint32_t folderThreshold;  // a folder is closed once its compressed data exceed it
  std::uint32_t headerReserve;
  std::uint32_t folderReserve;
  std::uint32_t dataReserve;
  std::int32_t cabinetNumber;  // the next-cabinet callback receives it counted up
  std::int32_t diskNumber;
  std::int32_t failOnIncompressible;  // kept, not used
  std::uint16_t setId;
  char diskName[256];
  char cabinetName[256];
  char cabinetPath[256];  // put in front of the name as it is
};
static_assert(sizeof(CabinetParams) == 804);

enum WriterError {
  kWErrOpenSource = 1,
  kWErrReadSource = 2,
  kWErrNoMemory = 3,
  kWErrTempFile = 4,
  kWErrCompressionType = 5,
  kWErrCabinetFile = 6,
  kWErrAborted = 7,
  kWErrCompressor = 8,
};

// File callbacks in the style of the C library's low-level calls; err receives an error number
// on failure. The user pointer comes last.
using WOpenFn = int (*)(const char* path, int flags, int permission, int* err, void* user);
using WReadFn = int (*)(int handle, void* buffer, std::uint32_t count, int* err, void* user);
using WWriteFn = int (*)(int handle, const void* buffer, std::uint32_t count, int* err, void* user);
using WCloseFn = int (*)(int handle, int* err, void* user);
using WSeekFn = std::int32_t (*)(int handle, std::int32_t distance, int origin, int* err, void* user);
using WDeleteFn = int (*)(const char* path, int* err, void* user);
using WTempNameFn = bool (*)(char* buffer, int size, void* user);
// -1 stops the writer.
using WFilePlacedFn = int (*)(const CabinetParams* params, const char* name, std::int32_t size,
                              bool continued, void* user);
// Fills in the next cabinet's name, path and disk; -1 stops.
using WNextCabinetFn = int (*)(CabinetParams* next, std::uint32_t estimatedSize, void* user);
// kind 0 a block was compressed (compressed, uncompressed), 1 a folder is copied into a cabinet
// (bytes copied, total), 2 a cabinet was written (estimated, real size: the answer is counted
// against the disk). -1 stops.
using WStatusFn = std::int32_t (*)(int kind, std::uint32_t value1, std::uint32_t value2, void* user);
// Opens a source for reading and tells its DOS date, time and attributes; -1 when it cannot.
using WOpenInfoFn = int (*)(const char* path, std::uint16_t* date, std::uint16_t* time,
                            std::uint16_t* attributes, int* err, void* user);

constexpr int kTempOpenFlags = 0x8502;     // read/write, create, exclusive, binary
constexpr int kCabinetOpenFlags = 0x8302;  // read/write, create, truncate, binary

struct CabWriter;

CabWriter* CabWriterCreate(CabinetError* error, WFilePlacedFn filePlaced, AllocFn alloc,
                           FreeFn free, WOpenFn open, WReadFn read, WWriteFn write,
                           WCloseFn close, WSeekFn seek, WDeleteFn remove, WTempNameFn tempName,
                           const CabinetParams* params, void* user);
// type: 0 stored, 1 MSZIP, 3 LZX with the window bits in bits 8-12.
bool CabWriterAddFile(CabWriter* w, const char* source, const char* storedName, bool execute,
                      WNextCabinetFn nextCabinet, WStatusFn status, WOpenInfoFn openInfo,
                      std::uint16_t type);
bool CabWriterFlushFolder(CabWriter* w, WNextCabinetFn nextCabinet, WStatusFn status);
// With getNext clear the last cabinet is written; with it set, the cabinet ends here and a next
// one is begun.
bool CabWriterFlushCabinet(CabWriter* w, bool getNext, WNextCabinetFn nextCabinet,
                           WStatusFn status);
bool CabWriterDestroy(CabWriter* w);

}  // namespace cab
