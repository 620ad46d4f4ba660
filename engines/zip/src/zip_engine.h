// State and shared routines of the ZIP engine library.
#pragma once
#include "frame/frame.h"
#include "zip_codec.h"
#include "zip_directory.h"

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

void ExtractZip(FileMaskList* masks);
// Writing hooks: new archives, update, delete, comments and folders.
void InstallWriter(frame::EngineDef& d);
void TestZip();

}  // namespace zkzip
