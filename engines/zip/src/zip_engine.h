// State and shared routines of the ZIP engine library.
#pragma once
#include "frame/frame.h"
#include "zip_codec.h"
#include "zip_directory.h"

#include <set>
#include <string>
#include <vector>

namespace zkzip {

constexpr std::uint16_t kStatusUnsupportedMethod = 9960;
constexpr std::uint16_t kStatusCrc = 9962;

struct ZipEngineState {
  ZipDirectory dir;
  ZipCodec codec;
  std::uint32_t checkValue = 0;
  bool protectedArchive = false;
  // Local-header offsets of the listed entries whose names hold a character the system's
  // names cannot hold: such an entry is not made (9963), so that it never lands on another's
  // file.
  std::set<std::uint32_t> unmadeNames;
};
ZipEngineState& Zip();

// General-purpose flag bit 11: the name (and comment) are UTF-8.
constexpr std::uint16_t kFlagUtf8Name = 0x0800;

// A stored name (UTF-8 where utf8, else OEM) to the system's ANSI form, separators as stored.
// False when a character has no ANSI form ('?' stands in its place).
bool StoredToAnsi(const char* stored, bool utf8, std::string& ansi);
// An ANSI name to its stored form: UTF-8 when utf8 is set; otherwise OEM where the code page
// holds every character, else UTF-8 with utf8 set (the entry then carries flag bit 11).
std::string AnsiToStored(const std::string& ansi, bool& utf8);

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
