#include "engines.h"

#include <cstring>
#include <iterator>

#include "filter.h"
#include "platform/win_codepage.h"
#include "platform/win_registry.h"

namespace search {

namespace {

constexpr const char* kArchiveExports[] = {
    "SetSetCryptKeyProc",     "SetSkipFileProc",      "SetSetFileNameProc",   "SetSetProgressProc",
    "SetOkToReplaceProc",     "SetGetNextDiskProc",   "SetSetSfxProgressProc", "SetRelativePath",
    "SetInputPath",           "GetArcerDesc",         "SetArcerStats",        "GetArcerVerDesc",
    "SetArcerVerStats",       "GetVersionDesc",       "BuildArcFileList",     "InitArcFileList",
    "DoneArcFileList",        "CreateArcFile",        "InitArcFile",          "DoneArcFile",
    "CompressFileMaskListArc", "ExtractFileMaskListArc", "DeleteFileMaskListArc",
    "CreateDirectoryArc",     "TestArc",              "CreateArcSfx2",        "CreateExeArc",
    "BuildUnDamagedArc",      "AddDamageShieldrxArc", "StripDamageShieldrxArc",
    "SetFileCommentsArc",     "GetMainCommentArc",    "SetMainCommentArc",    "SetExtraFeaturesArc",
    "GetExtraInfoArc",        "GetArchiveStatus",     "SetArchiveStatus",     "InitFileMaskList",
    "DoneFileMaskList",       "AppendFileMask",       "arOptionsOn",          "arOptionsOff",
    "arOptionsAreOn",         "SetOutputPath"};
static_assert(std::size(kArchiveExports) == 44);

constexpr const char* kContainerExports[] = {
    "SetSetCryptKeyProc", "SetSetHeadCryptKeyProc", "SetSkipFileProc",  "SetSetFileNameProc",
    "SetSetProgressProc", "SetOkToReplaceProc",     "BuildHidFileList", "InitHidFileList",
    "DoneHidFileList",    "InitHidFile",            "DoneHidFile",      "ExtractFileMaskListHid",
    "GetArchiveStatus",   "SetArchiveStatus",       "InitFileMaskList", "DoneFileMaskList",
    "AppendFileMask",     "arOptionsOn",            "arOptionsOff",     "arOptionsAreOn",
    "SetOutputPath"};
static_assert(std::size(kContainerExports) == 21);

struct ExtensionEntry {
  const char* extension;
  int code;
};
constexpr ExtensionEntry kExtensions[] = {
    {".ACE", 0}, {".ARJ", 1}, {".CAB", 2}, {".LZH", 3}, {".RAR", 4}, {".ZIP", 5},
    {".JAR", 5}, {".GZ", 6},  {".TGZ", 6}, {".TAR", 7}, {".UUE", 8}, {".UUX", 8}};

constexpr const char* kEngineFiles[] = {"ZKAce32.dll", "ZKArj32.dll",  "ZKCab32.dll",
                                        "ZKLha32.dll", "ZKRar32.dll",  "ZKZip32.dll",
                                        "ZKGZip32.dll", "ZKTar32.dll", "ZKUUX32.dll"};
constexpr int kSelfExtractorCodes = 6;  // ".EXE" is probed with codes 0 to 5
constexpr const char* kContainerFile = "Custra.dll";

EngineFolders g_folders;
BoundEngine g_engine;

template <typename T>
void Take(T& field, win::HMODULE module, const char* name) {
  field = reinterpret_cast<T>(win::GetProcAddress(module, name));
}

// Loads the file and finds every name of the set; false (nothing loaded) when the file cannot
// be loaded or lacks a name.
bool Load(const std::string& path, const char* const* names, std::size_t count, bool container) {
  FreeEngine();
  win::HMODULE module = win::LoadLibraryA(path.c_str());
  if (!module) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!win::GetProcAddress(module, names[i])) {
      win::FreeLibrary(module);
      return false;
    }
  BoundEngine& e = g_engine;
  e.module = module;
  e.container = container;
  Take(e.SetSetCryptKeyProc, module, "SetSetCryptKeyProc");
  Take(e.SetSkipFileProc, module, "SetSkipFileProc");
  Take(e.SetSetFileNameProc, module, "SetSetFileNameProc");
  Take(e.SetSetProgressProc, module, "SetSetProgressProc");
  Take(e.SetOkToReplaceProc, module, "SetOkToReplaceProc");
  Take(e.GetArchiveStatus, module, "GetArchiveStatus");
  Take(e.InitFileMaskList, module, "InitFileMaskList");
  Take(e.AppendFileMask, module, "AppendFileMask");
  Take(e.DoneFileMaskList, module, "DoneFileMaskList");
  Take(e.arOptionsOn, module, "arOptionsOn");
  Take(e.SetOutputPath, module, "SetOutputPath");
  if (container) {
    Take(e.SetSetHeadCryptKeyProc, module, "SetSetHeadCryptKeyProc");
    Take(e.InitHidFile, module, "InitHidFile");
    Take(e.DoneHidFile, module, "DoneHidFile");
    Take(e.ExtractFileMaskListHid, module, "ExtractFileMaskListHid");
  } else {
    Take(e.InitArcFile, module, "InitArcFile");
    Take(e.DoneArcFile, module, "DoneArcFile");
    Take(e.ExtractFileMaskListArc, module, "ExtractFileMaskListArc");
    Take(e.InitArcFileList, module, "InitArcFileList");
    Take(e.BuildArcFileList, module, "BuildArcFileList");
    Take(e.DoneArcFileList, module, "DoneArcFileList");
  }
  return true;
}

bool LoadArchiveEngine(int code) {
  if (g_folders.archives.empty()) return false;
  return Load(g_folders.archives + kEngineFiles[code], kArchiveExports, std::size(kArchiveExports),
              false);
}

// Opens the archive with the engine just loaded; frees it when the engine refuses.
bool InitArchive(const std::string& archivePath) {
  g_engine.InitArcFile(archivePath.c_str());
  if (g_engine.GetArchiveStatus() == 0) return true;
  FreeEngine();
  return false;
}

}  // namespace

const EngineFolders& Folders() { return g_folders; }

bool ReadEngineFolders() {
  g_folders = EngineFolders{};
  win::HKEY key;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                         0, win::KEY_QUERY_VALUE, &key) != 0)
    return false;
  char value[261] = {};
  win::DWORD size = 260;
  win::DWORD type = 0;
  const win::LSTATUS rc = win::RegQueryValueExA(key, "CommonFilesDir", nullptr, &type,
                                                reinterpret_cast<win::BYTE*>(value), &size);
  win::RegCloseKey(key);
  if (rc != 0 || (type != win::REG_SZ && type != win::REG_EXPAND_SZ)) return false;
  const std::string common(value, strnlen(value, sizeof value - 1));
  g_folders.archives = common + "\\Tarvoni\\KompraX 3\\";
  g_folders.container = common + "\\Tarvoni\\VeilorX\\";
  return true;
}

int ExtensionCode(const std::string& upperExtension) {
  for (const auto& e : kExtensions)
    if (upperExtension == e.extension) return e.code;
  return -1;
}

BoundEngine* CurrentEngine() { return g_engine.module ? &g_engine : nullptr; }

void FreeEngine() {
  if (g_engine.module) win::FreeLibrary(g_engine.module);
  g_engine = BoundEngine{};
}

std::string UpperExtension(const std::string& path) {
  std::string name, extension;
  SplitName(path, name, extension);
  if (!extension.empty()) win::CharUpperBuffA(extension.data(), static_cast<win::DWORD>(extension.size()));
  return extension;
}

bool OpenByExtension(const std::string& archivePath) {
  const int code = ExtensionCode(UpperExtension(archivePath));
  if (code < 0 || !LoadArchiveEngine(code)) return false;
  return InitArchive(archivePath);
}

bool ProbeSelfExtractor(const std::string& archivePath) {
  for (int code = 0; code < kSelfExtractorCodes; ++code) {
    // An engine that cannot be had ends the probe.
    if (!LoadArchiveEngine(code)) return false;
    if (InitArchive(archivePath)) return true;
  }
  return false;
}

bool OpenContainer(const std::string& containerPath, void (*registerCallbacks)(BoundEngine&)) {
  if (g_folders.container.empty()) return false;
  if (!Load(g_folders.container + kContainerFile, kContainerExports, std::size(kContainerExports),
            true))
    return false;
  if (registerCallbacks) registerCallbacks(g_engine);
  const HidSettings settings{};  // all zero: the passwords are asked
  g_engine.InitHidFile(containerPath.c_str(), &settings);
  if (g_engine.GetArchiveStatus() == 0) return true;
  FreeEngine();
  return false;
}

}  // namespace search
