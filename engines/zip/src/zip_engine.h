// State and shared routines of the ZIP engine library.
#pragma once
#include "frame/frame.h"
#include "zip_codec.h"
#include "zip_directory.h"

#include <vector>

namespace zkzip {

constexpr std::uint16_t kStatusUnsupportedMethod = 9960;
constexpr std::uint16_t kStatusCrc = 9962;

struct ZipEngineState {
  ZipDirectory dir;
  ZipCodec codec;
  std::uint32_t checkValue = 0;
  bool protectedArchive = false;
};
ZipEngineState& Zip();

// ZipSource over an open archive handle; false (status 6) when its size cannot be read.
bool HandleSource(win::HANDLE* handle, ZipSource& source);
bool SeekTo(win::HANDLE h, std::uint32_t position);

// The listing shared by BuildArcFileList, extraction and test: opens and closes the archive
// itself and reports through the status.
void ReadZipCentralDirectory(ArcFileList* list, FileMaskList* masks);

// Damage-protection records in front of the first entry.
constexpr std::uint32_t kRecoveryHeaderSize = 39;
constexpr std::uint32_t kRecoveryBlock = 512;
struct RecoveryNode {
  std::uint32_t position;
  std::uint8_t header[kRecoveryHeaderSize];
};
std::uint16_t RecoveryCheck(const void* data, std::uint32_t length);
std::uint32_t RecoveryField(const std::uint8_t* header, int offset);
// The info record within the first 102,400 bytes; restores the read position.
bool FindRecoveryInfo(win::HANDLE h, std::uint32_t& position);
// The records behind the info record, up to the first that is none.
bool ScanRecoveryRecords(win::HANDLE h, std::uint32_t infoPosition, std::vector<RecoveryNode>& out);

// BuildArcFileList's listing: status 1 when the records no longer match the entries.
void ListZipChecked(ArcFileList* list, FileMaskList* masks);

void ExtractZip(FileMaskList* masks);
// Writing hooks: new archives, update, delete, comments and folders.
void InstallWriter(frame::EngineDef& d);
void TestZip();

}  // namespace zkzip
