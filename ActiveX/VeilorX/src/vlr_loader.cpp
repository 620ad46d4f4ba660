#include "vlr_loader.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#define VLR_EXPORT_TYPE(ret, name, params) using name##Fn = ret(*) params;
CUSTRA_EXPORTS(VLR_EXPORT_TYPE)
#undef VLR_EXPORT_TYPE

}  // namespace

int CVlrCallbacks::CbHeadPassword(void* user, char* buffer, const char* name) {
  if (!user || !buffer) return 0;
  return static_cast<CVlrCallbacks*>(user)->OnHeadPassword(buffer, name);
}

CVlrEngineLoader::CVlrEngineLoader(const std::string& folder, int format)
    : m_format(format), m_libraryPath(folder + "CUSTRA.DLL") {}

CVlrEngineLoader::~CVlrEngineLoader() { UnloadEngine(); }

template <class Fn>
Fn CVlrEngineLoader::Export(const char* name) const {
  if (!m_module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
}

// Each call looks its export up; a missing one does nothing (and a status reads "not offered").
#define VLR_CALL(name, ...)                                  \
  do {                                                       \
    if (auto fn = Export<name##Fn>(#name)) fn(__VA_ARGS__);  \
  } while (0)

void CVlrEngineLoader::InitFileMaskList(FileMaskList* list) {
  std::memset(list, 0, sizeof *list);
  VLR_CALL(InitFileMaskList, list);
}
void CVlrEngineLoader::DoneFileMaskList(FileMaskList* list) { VLR_CALL(DoneFileMaskList, list); }
BOOL CVlrEngineLoader::AppendFileMask(const char* mask, FileMaskList* list) {
  VLR_CALL(AppendFileMask, mask, list);
  return GetArchiveStatus() == 0;
}
void CVlrEngineLoader::SetOutputPath(const char* folder) { VLR_CALL(SetOutputPath, folder); }
void CVlrEngineLoader::SetInputPath(const char* folder) { VLR_CALL(SetInputPath, folder); }
void CVlrEngineLoader::SetRelativePath(const char* prefix) { VLR_CALL(SetRelativePath, prefix); }
void CVlrEngineLoader::OptionsOn(std::uint16_t bits) { VLR_CALL(arOptionsOn, bits); }
void CVlrEngineLoader::OptionsOff(std::uint16_t bits) { VLR_CALL(arOptionsOff, bits); }
bool CVlrEngineLoader::OptionsAreOn(std::uint16_t bits) {
  auto fn = Export<arOptionsAreOnFn>("arOptionsAreOn");
  return fn && fn(bits) != 0;
}
ArchiveStatus CVlrEngineLoader::GetArchiveStatus() {
  auto fn = Export<GetArchiveStatusFn>("GetArchiveStatus");
  return fn ? static_cast<ArchiveStatus>(static_cast<std::uint16_t>(fn())) : static_cast<ArchiveStatus>(32769);
}
void CVlrEngineLoader::SetArchiveStatus(int status) { VLR_CALL(SetArchiveStatus, status); }

UINT CVlrEngineLoader::LoadEngine(const char* container) {
  m_container = container ? container : "";
  if (!m_module) m_module = ::LoadLibraryA(m_libraryPath.c_str());
  return m_module ? 0 : vlr::kCodeLibrary;
}

UINT CVlrEngineLoader::UnloadEngine() {
  if (m_module) ::FreeLibrary(m_module);
  m_module = nullptr;
  m_container.clear();
  m_relativePath.clear();
  ::SecureZeroMemory(m_password.data(), m_password.size());
  ::SecureZeroMemory(m_headPassword.data(), m_headPassword.size());
  m_password.clear();
  m_headPassword.clear();
  return 0;
}

UINT CVlrEngineLoader::ListArchive(CVlrCallbacks&, CCtlListing&, void (*)()) { return vlr::kCodeNotOffered; }
UINT CVlrEngineLoader::CompressJob(CVlrCallbacks&, FileMaskList&, const HidSettings&, bool) { return vlr::kCodeNotOffered; }
UINT CVlrEngineLoader::ExtractJob(CVlrCallbacks&, FileMaskList&) { return vlr::kCodeNotOffered; }
UINT CVlrEngineLoader::DeleteJob(CVlrCallbacks&, FileMaskList&) { return vlr::kCodeNotOffered; }

void CVlrEngineLoader::SetCallbacks(CVlrCallbacks& ui, bool password, bool skip, bool nextDisk) {
  void* user = &ui.Host();
  VLR_CALL(SetSetFileNameProc, user, &CCtlArchiveUI::CbFileName);
  VLR_CALL(SetSetProgressProc, user, &CCtlArchiveUI::CbProgress);
  VLR_CALL(SetOkToReplaceProc, user, &CCtlArchiveUI::CbReplace);
  if (nextDisk) VLR_CALL(SetGetNextDiskProc, user, &CCtlArchiveUI::CbNextDisk);
  if (password) VLR_CALL(SetSetCryptKeyProc, user, &CCtlArchiveUI::CbPassword);
  if (skip) VLR_CALL(SetSkipFileProc, user, &CCtlArchiveUI::CbSkip);
  SetHeadPasswordCallback(ui);
}

void CVlrEngineLoader::SetHeadPasswordCallback(CVlrCallbacks& ui) {
  VLR_CALL(SetSetHeadCryptKeyProc, static_cast<void*>(&ui), &CVlrCallbacks::CbHeadPassword);
}

HidSettings CVlrEngineLoader::Settings(bool withPassword) const {
  HidSettings s;
  std::memset(&s, 0, sizeof s);
  if (withPassword) CtlCopyText(s.password, m_password.c_str(), 255);
  CtlCopyText(s.headPassword, m_headPassword.c_str(), 255);
  return s;
}

// The container jobs.

UINT CVlrArchiveLoader::ListArchive(CVlrCallbacks& ui, CCtlListing& listing, void (*pump)()) {
  if (!Loaded()) return vlr::kCodeLibrary;
  HidSettings settings = Settings(false);
  SetHeadPasswordCallback(ui);
  VLR_CALL(InitHidFile, m_container.c_str(), &settings);
  ::SecureZeroMemory(&settings, sizeof settings);
  UINT code = Mapped();
  if (code != 0) return code;
  FileMaskList masks;
  InitFileMaskList(&masks);
  ArcFileList list = {};
  VLR_CALL(InitHidFileList, &list);
  VLR_CALL(BuildHidFileList, &list, &masks);
  code = Mapped();
  if (code == 0) {
    for (const ArcEntryRecord* r = list.first; r; r = r->next) {
      listing.Add(*r);
      if (pump) pump();
    }
  }
  VLR_CALL(DoneHidFileList, &list);
  DoneFileMaskList(&masks);
  VLR_CALL(DoneHidFile);
  return code;
}

UINT CVlrArchiveLoader::CompressJob(CVlrCallbacks& ui, FileMaskList& masks, const HidSettings& settings, bool create) {
  if (!Loaded()) return vlr::kCodeLibrary;
  const char* path = m_container.c_str();
  VLR_CALL(InitHidFile, path, &settings);  // its status does not matter
  if (create) VLR_CALL(CreateHidFile, path, &settings);
  else VLR_CALL(InitHidFile, path, &settings);
  const UINT opened = Mapped();
  if (opened != 0) return opened;
  SetCallbacks(ui, false, true, true);
  SetRelativePath(m_relativePath.c_str());
  VLR_CALL(CompressFileMaskListHid, &masks);
  const UINT code = Mapped();
  VLR_CALL(DoneHidFile);
  return code;
}

UINT CVlrArchiveLoader::ExtractJob(CVlrCallbacks& ui, FileMaskList& masks) {
  if (!Loaded()) return vlr::kCodeLibrary;
  HidSettings settings = Settings(true);
  SetHeadPasswordCallback(ui);
  VLR_CALL(InitHidFile, m_container.c_str(), &settings);
  ::SecureZeroMemory(&settings, sizeof settings);
  UINT code = Mapped();
  if (code != 0) return code;
  SetCallbacks(ui, true, true, false);
  SetRelativePath(m_relativePath.c_str());
  VLR_CALL(ExtractFileMaskListHid, &masks);
  code = Mapped();
  VLR_CALL(DoneHidFile);
  return code;
}

UINT CVlrArchiveLoader::DeleteJob(CVlrCallbacks& ui, FileMaskList& masks) {
  if (!Loaded()) return vlr::kCodeLibrary;
  HidSettings settings = Settings(false);
  SetHeadPasswordCallback(ui);
  VLR_CALL(InitHidFile, m_container.c_str(), &settings);
  ::SecureZeroMemory(&settings, sizeof settings);
  UINT code = Mapped();
  if (code != 0) return code;
  SetCallbacks(ui, true, false, false);
  VLR_CALL(DeleteFileMaskListHid, &masks);
  code = Mapped();
  VLR_CALL(DoneHidFile);
  return code;
}

// Hiding.

namespace {

void QuietFileName(void*, const char*, const char*) {}
int QuietProgress(void*, int, int) { return 1; }
int QuietReplace(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return 0; }
int QuietPassword(void*, char*, const char*) { return 0; }

}  // namespace

void CVlrSteganoLoader::SetQuietCallbacks() {
  VLR_CALL(SetSetFileNameProc, nullptr, &QuietFileName);
  VLR_CALL(SetSetProgressProc, nullptr, &QuietProgress);
  VLR_CALL(SetOkToReplaceProc, nullptr, &QuietReplace);
  VLR_CALL(SetSetCryptKeyProc, nullptr, &QuietPassword);
}

UINT CVlrSteganoLoader::Hide(const char* carrier, const char* source, const char* password) {
  if (!Loaded()) return vlr::kCodeLibrary;
  SetQuietCallbacks();
  VLR_CALL(HideFile, carrier, source, password);
  return Mapped();
}

UINT CVlrSteganoLoader::Unhide(const char* carrier, const char* output, const char* password) {
  if (!Loaded()) return vlr::kCodeLibrary;
  SetQuietCallbacks();
  VLR_CALL(UnhideFile, carrier, output, password);
  return Mapped();
}

// Choosing.

bool IsVeilorFile(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<unsigned char> head(vlr::kMarkerScan);
  DWORD got = 0;
  const BOOL read = ::ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
  ::CloseHandle(file);
  return read && vlr::HasContainerMarker(head.data(), got);
}

UINT ChooseLoader(const std::string& folder, const char* name, std::unique_ptr<CVlrEngineLoader>& out) {
  out.reset();
  const UINT code = vlr::CheckContainerName(name, &IsVeilorFile);
  if (code != 0) return code;
  out.reset(new (std::nothrow) CVlrArchiveLoader(folder));
  return out ? 0 : vlr::kCodeNoMemory;
}
