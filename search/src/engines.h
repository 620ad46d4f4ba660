// The archive engines and the encryption engine as the search engine uses them: their folders
// below the Common Files folder, the engine for a file's extension, loading by file name and
// binding by export name. At most one engine is loaded at a time.
#pragma once
#include <cstdint>
#include <string>

#include "custra/custra_api.h"
#include "frame/engine_api.h"
#include "platform/win_module.h"

namespace search {

// The exports that are called; the rest of each set is only required to be there.
struct BoundEngine {
  win::HMODULE module = nullptr;
  bool container = false;  // the encryption engine
  void* (*SetSetCryptKeyProc)(void*, SetCryptKeyProc) = nullptr;
  void* (*SetSkipFileProc)(void*, SkipFileProc) = nullptr;
  void* (*SetSetFileNameProc)(void*, SetFileNameProc) = nullptr;
  void* (*SetSetProgressProc)(void*, SetProgressProc) = nullptr;
  void* (*SetOkToReplaceProc)(void*, OkToReplaceProc) = nullptr;
  void (*SetSetHeadCryptKeyProc)(void*, SetHeadCryptKeyProc) = nullptr;  // container only
  void (*InitArcFile)(const char*) = nullptr;
  void (*InitHidFile)(const char*, const HidSettings*) = nullptr;
  void (*DoneArcFile)() = nullptr;
  int (*DoneHidFile)() = nullptr;
  void (*ExtractFileMaskListArc)(FileMaskList*) = nullptr;
  ArcFileList* (*InitArcFileList)(ArcFileList*) = nullptr;
  void (*BuildArcFileList)(ArcFileList*, FileMaskList*) = nullptr;
  void (*DoneArcFileList)(ArcFileList*) = nullptr;
  void (*ExtractFileMaskListHid)(FileMaskList*) = nullptr;
  ArchiveStatus (*GetArchiveStatus)() = nullptr;
  FileMaskList* (*InitFileMaskList)(FileMaskList*) = nullptr;
  unsigned char (*AppendFileMask)(const char*, FileMaskList*) = nullptr;
  void (*DoneFileMaskList)(FileMaskList*) = nullptr;
  std::uint16_t (*arOptionsOn)(std::uint16_t) = nullptr;
  void (*SetOutputPath)(const char*) = nullptr;
};

// The folders of the archive engines and of the encryption engine, each ending in a
// backslash; empty until read.
struct EngineFolders {
  std::string archives;
  std::string container;
};
const EngineFolders& Folders();

// Reads the Common Files folder from the registry and builds both engine folders; false (and
// neither folder set) when the value cannot be read.
bool ReadEngineFolders();

// The extension code of a file's upper-cased extension (with its dot), or -1.
int ExtensionCode(const std::string& upperExtension);
// The extension of a path as the runtime's path splitter gives it, upper-cased.
std::string UpperExtension(const std::string& path);

// The engine in use, or null.
BoundEngine* CurrentEngine();
// Frees the engine in use.
void FreeEngine();

// Each opens the archive or container with its engine, keeping the engine loaded on success.
bool OpenByExtension(const std::string& archivePath);
bool ProbeSelfExtractor(const std::string& archivePath);
// Registers the callbacks first (through the given function) so that a head password can be
// asked while the container is opened.
bool OpenContainer(const std::string& containerPath, void (*registerCallbacks)(BoundEngine&));

}  // namespace search
