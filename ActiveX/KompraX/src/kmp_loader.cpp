#include "kmp_loader.h"

#include <cstdlib>
#include <cstring>

#include "ctl_sfx.h"

namespace {

#define KMP_EXPORT_TYPE(ret, name, params) using name##Fn = ret(*) params;
ZK_ENGINE_EXPORTS(KMP_EXPORT_TYPE)
#undef KMP_EXPORT_TYPE

HMODULE LoadFrom(const std::string& folder, const char* file) {
  return ::LoadLibraryA((folder + file).c_str());
}

// Opens the archive with the engine: its status is 0 when the engine takes the file.
bool EngineTakes(HMODULE engine, const char* archive) {
  auto init = reinterpret_cast<InitArcFileFn>(reinterpret_cast<void*>(::GetProcAddress(engine, "InitArcFile")));
  auto status = reinterpret_cast<GetArchiveStatusFn>(reinterpret_cast<void*>(::GetProcAddress(engine, "GetArchiveStatus")));
  auto done = reinterpret_cast<DoneArcFileFn>(reinterpret_cast<void*>(::GetProcAddress(engine, "DoneArcFile")));
  if (!init || !status || !done) return false;
  init(archive);
  const bool takes = status() == 0;
  if (takes) done();
  return takes;
}

// A copy of the comment text that the engine made for the caller; the engine's block is freed.
std::string TakeComment(ArcComment& comment) {
  std::string text;
  if (comment.text && comment.length > 0) text.assign(comment.text, static_cast<std::size_t>(comment.length));
  // The engine allocated it with the C library the process shares.
  std::free(comment.text);
  comment.text = nullptr;
  return text;
}

}  // namespace

int FindEngineForFile(const std::string& folder, const char* archive, bool testAll) {
  // What is not there is no archive of any kind (an engine that takes a missing name for a
  // new archive would claim it).
  const DWORD attributes = ::GetFileAttributesA(archive);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kmp::kFormatUnknown;
  const std::string extension = CtlExtensionOf(archive);
  if (!extension.empty()) {
    for (const kmp::ExtensionRow& row : kmp::kExtensionTable) {
      if (lstrcmpiA(row.extension, extension.c_str()) != 0) continue;
      HMODULE engine = LoadFrom(folder, row.engine);
      if (!engine) continue;
      const bool takes = EngineTakes(engine, archive);
      ::FreeLibrary(engine);
      if (takes) return row.format;
    }
  }
  if (!testAll) return kmp::kFormatUnknown;
  for (const kmp::ProbeRow& row : kmp::kProbeTable) {
    HMODULE engine = LoadFrom(folder, row.engine);
    if (!engine) continue;  // a missing engine is passed over
    const bool takes = EngineTakes(engine, archive);
    ::FreeLibrary(engine);
    if (takes) return row.format;
  }
  return kmp::kFormatUnknown;
}

CKmpEngineLoader::CKmpEngineLoader(std::string folder) : m_folder(std::move(folder)) {}

CKmpEngineLoader::~CKmpEngineLoader() {
  m_archive.clear();
  UnloadEngine();
}

template <class Fn>
Fn CKmpEngineLoader::Export(const char* name) const {
  if (!m_module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
}

bool CKmpEngineLoader::Has(std::initializer_list<const char*> names) const {
  if (!m_module) return false;
  for (const char* name : names)
    if (!::GetProcAddress(m_module, name)) return false;
  return true;
}

UINT CKmpEngineLoader::LoadEngine(const char* archive, int format, bool testAll, bool readSummary) {
  if (!archive || std::strlen(archive) > 259) return 1101;
  if (format == kmp::kFormatUnknown) {
    format = FindEngineForFile(m_folder, archive, testAll);
    if (format == kmp::kFormatUnknown) return kmp::kCodeNoEngine;
  }
  // A code the control has no engine for.
  if (!kmp::EngineFileOf(format)) return 1103;
  m_format = format;
  m_enginePath = m_folder + kmp::EngineFileOf(format);
  m_module = ::LoadLibraryA(m_enginePath.c_str());
  if (!m_module) {
    m_format = kmp::kFormatUnknown;
    m_enginePath.clear();
    return kmp::kCodeLibrary;
  }
  m_archive = archive;
  return readSummary ? ReadEngineInfo() : 0;
}

void CKmpEngineLoader::UnloadEngine() {
  if (m_module) ::FreeLibrary(m_module);
  m_module = nullptr;
}

UINT CKmpEngineLoader::ReadSummary() {
  std::memset(&m_summary, 0, sizeof m_summary);
  GetExtraInfoArc(&m_summary);
  m_hasComment = false;
  m_comment.clear();
  ArcComment comment = {};
  GetMainCommentArc(&comment);
  const bool has = comment.text && comment.length > 0;
  std::string text = TakeComment(comment);
  if (has) {
    m_hasComment = true;
    m_comment = std::move(text);
  }
  return 0;
}

UINT CKmpEngineLoader::ReadEngineInfo() {
  const ArchiveStatus status = InitArcFile(m_archive.c_str());
  if (status != 0) return kmp::MapStatus(status);
  ReadSummary();
  m_format = m_summary.word[0];
  ReadSettings();
  m_recovery = 0;
  DoneArcFile();
  return 0;
}

void CKmpEngineLoader::ReadSettings() {
  ArcerDesc desc = {};
  if (auto fn = Export<GetArcerDescFn>("GetArcerDesc")) fn(&desc);
  m_settings = kmp::SettingsFromDesc(desc);
}

void CKmpEngineLoader::WriteSettings(const kmp::CompressionSettings& settings) {
  ArcerDesc desc = {};
  // A variant is written from its version's descriptor, whose word 6 names the version to
  // the engine's writer; the version's own record gets the settings too.
  const int version = kmp::WriteVersionOf(m_format);
  auto verDesc = Export<GetArcerVerDescFn>("GetArcerVerDesc");
  const bool variant = version != 0 && verDesc && verDesc(version, &desc) == 0;
  if (!variant) {
    desc = {};
    if (auto fn = Export<GetArcerDescFn>("GetArcerDesc")) fn(&desc);
  }
  kmp::SettingsIntoDesc(settings, desc);
  if (auto fn = Export<SetArcerStatsFn>("SetArcerStats")) fn(&desc);
  if (variant)
    if (auto fn = Export<SetArcerVerStatsFn>("SetArcerVerStats")) fn(version, &desc);
}

UINT CKmpEngineLoader::ListArchive(CCtlListing& listing, const CCtlModule& module, void (*pump)()) {
  if (!m_module) return kmp::kCodeLibrary;
  if (!Has({"InitArcFile", "SetExtraFeaturesArc", "InitFileMaskList", "InitArcFileList", "BuildArcFileList",
            "DoneArcFileList", "DoneFileMaskList", "DoneArcFile", "GetExtraInfoArc", "GetMainCommentArc"}))
    return kmp::kCodeNotSupported;
  ArchiveStatus status = InitArcFile(m_archive.c_str());
  if (status != 0) return kmp::MapStatus(status);
  ArcExtraFeatures features = {};
  features.word[1] = features.word[2] = 1;  // entry comments come with the listing
  SetExtraFeaturesArc(&features);
  FileMaskList masks = {};
  ArcFileList list = {};
  InitFileMaskList(&masks);
  InitArcFileList(&list);
  status = BuildArcFileList(&list, &masks);
  const UINT code = kmp::MapStatus(status);
  if (code != 0 && code != kmp::kCodeRepairDataStale && code != kmp::kCodeRepairDataMismatch) {
    DoneArcFileList(&list);
    DoneFileMaskList(&masks);
    DoneArcFile();
    return code;
  }
  if (code != 0) {
    // Readable, but its repair data do not fit it.
    const std::string title = module.String(100);
    const std::string question = module.String(code == kmp::kCodeRepairDataStale ? 255 : 254);
    if (::MessageBoxA(nullptr, question.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
      const bool renewed = AddDamageShieldrxArc() == 0;
      ::MessageBoxA(nullptr, module.String(renewed ? 256 : 257).c_str(), title.c_str(),
                    MB_OK | (renewed ? MB_ICONINFORMATION : MB_ICONWARNING));
    }
  }
  ReadSummary();
  int records = 0;
  for (const ArcEntryRecord* r = list.first; r && records < list.count; r = r->next, ++records) {
    if (pump) pump();
    listing.Add(*r);
  }
  m_format = m_summary.word[0];
  ReadSettings();
  m_recovery = 0;
  DoneArcFileList(&list);
  DoneFileMaskList(&masks);
  DoneArcFile();
  listing.SumFolders();
  return 0;
}

// The wrappers.

ArchiveStatus CKmpEngineLoader::Status() {
  auto fn = Export<GetArchiveStatusFn>("GetArchiveStatus");
  return fn ? fn() : kmp::kStatusNotSupported;
}

#define KMP_STATUS_CALL(name, ...)                  \
  auto fn = Export<name##Fn>(#name);                \
  if (!fn) return kmp::kStatusNotSupported;         \
  fn(__VA_ARGS__);                                  \
  return Status();

#define KMP_PLAIN_CALL(name, ...)                   \
  if (auto fn = Export<name##Fn>(#name)) fn(__VA_ARGS__);

ArchiveStatus CKmpEngineLoader::InitArcFile(const char* path) { KMP_STATUS_CALL(InitArcFile, path) }
ArchiveStatus CKmpEngineLoader::CreateArcFile(const char* path) { KMP_STATUS_CALL(CreateArcFile, path) }
ArchiveStatus CKmpEngineLoader::DoneArcFile() { KMP_STATUS_CALL(DoneArcFile) }
void CKmpEngineLoader::InitFileMaskList(FileMaskList* list) { KMP_PLAIN_CALL(InitFileMaskList, list) }
BOOL CKmpEngineLoader::AppendFileMask(const char* mask, FileMaskList* list) {
  auto fn = Export<AppendFileMaskFn>("AppendFileMask");
  if (!fn) return FALSE;
  fn(mask, list);
  return Status() == 0;
}
void CKmpEngineLoader::DoneFileMaskList(FileMaskList* list) { KMP_PLAIN_CALL(DoneFileMaskList, list) }
void CKmpEngineLoader::InitArcFileList(ArcFileList* list) { KMP_PLAIN_CALL(InitArcFileList, list) }
ArchiveStatus CKmpEngineLoader::BuildArcFileList(ArcFileList* list, FileMaskList* masks) {
  KMP_STATUS_CALL(BuildArcFileList, list, masks)
}
void CKmpEngineLoader::DoneArcFileList(ArcFileList* list) { KMP_PLAIN_CALL(DoneArcFileList, list) }
void CKmpEngineLoader::SetOutputPath(const char* folder) { KMP_PLAIN_CALL(SetOutputPath, folder) }
void CKmpEngineLoader::SetInputPath(const char* folder) { KMP_PLAIN_CALL(SetInputPath, folder) }
void CKmpEngineLoader::SetRelativePath(const char* prefix) { KMP_PLAIN_CALL(SetRelativePath, prefix) }
void CKmpEngineLoader::SetCryptKey(const char* password) { KMP_PLAIN_CALL(SetCryptKey, password) }
void CKmpEngineLoader::OptionsOn(std::uint16_t bits) { KMP_PLAIN_CALL(arOptionsOn, bits) }
bool CKmpEngineLoader::OptionsAreOn(std::uint16_t bits) {
  auto fn = Export<arOptionsAreOnFn>("arOptionsAreOn");
  return fn && fn(bits) != 0;
}

void CKmpEngineLoader::SetCallbacks(void* user, SetFileNameProc fileName, SetProgressProc progress,
                                    OkToReplaceProc replace, SetCryptKeyProc password, SkipFileProc skip,
                                    GetNextDiskProc nextDisk) {
  if (fileName) KMP_PLAIN_CALL(SetSetFileNameProc, user, fileName)
  if (progress) KMP_PLAIN_CALL(SetSetProgressProc, user, progress)
  if (replace) KMP_PLAIN_CALL(SetOkToReplaceProc, user, replace)
  if (password) KMP_PLAIN_CALL(SetSetCryptKeyProc, user, password)
  if (skip) KMP_PLAIN_CALL(SetSkipFileProc, user, skip)
  if (nextDisk) KMP_PLAIN_CALL(SetGetNextDiskProc, user, nextDisk)
}

ArchiveStatus CKmpEngineLoader::CompressFileMaskListArc(FileMaskList* masks) { KMP_STATUS_CALL(CompressFileMaskListArc, masks) }
ArchiveStatus CKmpEngineLoader::ExtractFileMaskListArc(FileMaskList* masks) { KMP_STATUS_CALL(ExtractFileMaskListArc, masks) }
ArchiveStatus CKmpEngineLoader::DeleteFileMaskListArc(FileMaskList* masks) { KMP_STATUS_CALL(DeleteFileMaskListArc, masks) }
ArchiveStatus CKmpEngineLoader::CreateDirectoryArc(const char* folder) { KMP_STATUS_CALL(CreateDirectoryArc, folder) }
ArchiveStatus CKmpEngineLoader::TestArc() { KMP_STATUS_CALL(TestArc) }
ArchiveStatus CKmpEngineLoader::CreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* sfx) {
  KMP_STATUS_CALL(CreateArcSfx2, target, masks, sfx)
}
ArchiveStatus CKmpEngineLoader::CreateExeArc(const char* target, const SfxParams* sfx) {
  KMP_STATUS_CALL(CreateExeArc, target, sfx)
}
ArchiveStatus CKmpEngineLoader::BuildUnDamagedArc(const char* target, ArcFileList* saved, ArcFileList* lost) {
  KMP_STATUS_CALL(BuildUnDamagedArc, target, saved, lost)
}
ArchiveStatus CKmpEngineLoader::AddDamageShieldrxArc() { KMP_STATUS_CALL(AddDamageShieldrxArc) }
ArchiveStatus CKmpEngineLoader::StripDamageShieldrxArc() { KMP_STATUS_CALL(StripDamageShieldrxArc) }
ArchiveStatus CKmpEngineLoader::GetMainCommentArc(ArcComment* out) { KMP_STATUS_CALL(GetMainCommentArc, out) }
ArchiveStatus CKmpEngineLoader::SetMainCommentArc(const ArcComment* comment) { KMP_STATUS_CALL(SetMainCommentArc, comment) }
ArchiveStatus CKmpEngineLoader::SetFileCommentsArc(FileMaskList* masks, const ArcComment* comment) {
  KMP_STATUS_CALL(SetFileCommentsArc, masks, comment)
}
ArchiveStatus CKmpEngineLoader::SetExtraFeaturesArc(const ArcExtraFeatures* features) {
  KMP_STATUS_CALL(SetExtraFeaturesArc, features)
}
ArchiveStatus CKmpEngineLoader::GetExtraInfoArc(ArcExtraInfo* out) { KMP_STATUS_CALL(GetExtraInfoArc, out) }
