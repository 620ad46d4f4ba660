#include "kmp_archiv.h"

#include <cstring>
#include <memory>

#include "TvoUtil.h"
#include "ctl_sfx.h"

namespace {

// "Eine Datei konnte nicht gefunden werden.": a folder or mask to pack that names no file.
constexpr UINT kKmpCodeNothingFound = 1004;

// Every queued message handled (the listing of a large archive keeps the caller's windows
// alive).
void PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

class CWaitCursor {
 public:
  CWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
  ~CWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
};

std::unique_ptr<CKmpEngineLoader> NewLoader() {
  return std::unique_ptr<CKmpEngineLoader>(new (std::nothrow) CKmpEngineLoader(KmpModule().Folder()));
}

// The exports each job needs.
bool HasJobExports(CKmpEngineLoader& loader, int op) {
  if (!loader.Has({"InitArcFile", "DoneArcFile", "GetArchiveStatus", "SetSetFileNameProc", "SetSetProgressProc",
                   "SetOkToReplaceProc"}))
    return false;
  switch (op) {
    case kKmpCompress:
      return loader.Has({"CreateArcFile", "SetSkipFileProc", "SetGetNextDiskProc", "SetRelativePath", "SetCryptKey",
                         "SetExtraFeaturesArc", "CompressFileMaskListArc"});
    case kKmpExtract:
      return loader.Has({"SetSetCryptKeyProc", "SetSkipFileProc", "SetGetNextDiskProc", "SetRelativePath",
                         "ExtractFileMaskListArc"});
    case kKmpDelete:
      return loader.Has({"SetSetCryptKeyProc", "SetGetNextDiskProc", "DeleteFileMaskListArc"});
    case kKmpSfx:
      return loader.Has({"SetSkipFileProc", "SetGetNextDiskProc", "SetRelativePath", "SetCryptKey",
                         "SetExtraFeaturesArc", "CreateArcSfx2"});
    case kKmpTest:
      return loader.Has({"SetSetCryptKeyProc", "SetSkipFileProc", "TestArc"});
    default:
      return true;
  }
}

ArcComment CommentOf(const std::string& text) {
  ArcComment c = {};
  c.text = const_cast<char*>(text.c_str());
  c.length = static_cast<std::int32_t>(text.size());
  return c;
}

}  // namespace

CKompraArchiv::CKompraArchiv(CFwComModule& module)
    : CFwComObjectRoot(module),
      CFwDispatchImpl(module.GetInstance()),
      CCtlControl(module.GetInstance(), CLSID_KompraArchiv, "Tarvoni KompraX V3"),
      m_sfx(CtlNew<CKompraArchivSfx>(module)),
      m_ui(CtlNew<CKompraArchivUI>(module)),
      m_options(CtlNew<CKompraArchivOptions>(module)),
      m_info(CtlNew<CKompraArchivInfo>(module)),
      m_listing({true, true}) {}

CKompraArchiv::~CKompraArchiv() {
  // A client may still hold a sub-object: it lives on by its own references.
  for (CFwComObjectRoot* part : std::initializer_list<CFwComObjectRoot*>{m_sfx, m_ui, m_options, m_info})
    if (part) part->InternalRelease();
}

void* CKompraArchiv::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IKompraArchiv3) return static_cast<IKompraArchiv3*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return ControlInterface(iid);
}

HRESULT CKompraArchiv::Result(UINT code) const { return code == 0 ? S_OK : KmpModule().Fail(code); }

void CKompraArchiv::ResetAfterFailure() {
  m_options->Reset();
  m_info->Reset();
  m_sfx->Reset();
  m_listing.Clear();
  m_initialized = false;
}

// Listing.

STDMETHODIMP CKompraArchiv::Initialize(BSTR fileName) {
  m_listing.Clear();
  m_initialized = false;
  CWaitCursor wait;
  const std::string name = CtlAnsi(fileName);
  auto loader = NewLoader();
  if (!loader) {
    ResetAfterFailure();
    return Result(kmp::kCodeNoMemory);
  }
  UINT code = loader->LoadEngine(name.c_str(), kmp::kFormatUnknown, true, false);
  if (code == 0) code = loader->ListArchive(m_listing, KmpModule(), &PumpMessages);
  if (code != 0) {
    loader.reset();
    ResetAfterFailure();
    return Result(code);
  }
  m_options->Reset();
  m_options->v.archivName = name;
  m_options->v.format2 = loader->m_format;
  m_options->v.compressionRate = loader->m_settings.rate;
  m_options->v.memBlockSize = loader->m_settings.memBlock;
  m_options->v.multimedia = loader->m_settings.multimedia;
  m_options->v.solid = loader->m_settings.solid;
  m_options->v.recoveryData = 0;
  m_options->v.createFolders = loader->OptionsAreOn(arOptKeepPaths) ? 1 : 0;
  m_info->Take(loader->m_summary, loader->m_comment);
  m_sfx->Reset();
  m_initialized = true;
  return S_OK;
}

STDMETHODIMP CKompraArchiv::EnumObjects(BSTR relFolder, KMP3_ENUMOBJECTS flags, VARIANT* result) {
  if (!result) return E_POINTER;
  ::VariantInit(result);
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  const std::string folder = CtlAnsi(relFolder);
  auto* collection = CtlNew<CKompraFindDataCollection>(GetModule());
  if (!collection) return E_OUTOFMEMORY;
  const bool fullPath = (flags & kmpEnum_FullPathName) != 0;
  for (const CtlListEntry* entry : m_listing.Filter(folder.c_str(), static_cast<int>(flags))) {
    auto* item = CtlNew<CKompraFindData>(GetModule(), *entry, fullPath);
    if (!item) {
      collection->InternalRelease();
      return E_OUTOFMEMORY;
    }
    collection->Append(static_cast<IKompraFindData3*>(item));
  }
  result->vt = VT_DISPATCH;
  result->pdispVal = static_cast<IKompraFindDataCollection3*>(collection);
  return S_OK;
}

STDMETHODIMP CKompraArchiv::IsValidArchivFolder(BSTR relFolder) {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  const std::string folder = CtlAnsi(relFolder);
  return folder.empty() || m_listing.HasFolder(folder.c_str()) ? S_OK : S_FALSE;
}

namespace {

// Detection for the two IsArchivFormatSupported forms: the format code or -1.
int Supported(BSTR fileName, LONG testAll, LONG readInfo, CKompraArchivInfo& info) {
  auto loader = NewLoader();
  if (!loader) return kmp::kFormatUnknown;
  const std::string name = CtlAnsi(fileName);
  if (loader->LoadEngine(name.c_str(), kmp::kFormatUnknown, testAll != 0, readInfo != 0) != 0) return kmp::kFormatUnknown;
  info.Take(loader->m_summary, loader->m_comment);
  return loader->m_format;
}

}  // namespace

STDMETHODIMP CKompraArchiv::IsArchivFormatSupported(BSTR fileName, LONG testAll, LONG readInfo, KMP3_FILEFORMAT* format) {
  if (!format) return E_POINTER;
  *format = kmpFileFormat_Unknown;
  const int code = Supported(fileName, testAll, readInfo, *m_info);
  if (code == kmp::kFormatUnknown) return S_FALSE;
  *format = static_cast<KMP3_FILEFORMAT>(code - 1);
  return S_OK;
}

STDMETHODIMP CKompraArchiv::IsArchivFormatSupported2(BSTR fileName, LONG testAll, LONG readInfo, KMP3_FILEFORMAT2* format) {
  if (!format) return E_POINTER;
  *format = kmpFileFormat2_Unknown;
  const int code = Supported(fileName, testAll, readInfo, *m_info);
  if (code == kmp::kFormatUnknown) return S_FALSE;
  *format = static_cast<KMP3_FILEFORMAT2>(code);
  return S_OK;
}

STDMETHODIMP CKompraArchiv::InitFileNameCollection(LONG* handle, VARIANT* collection) {
  if (!handle || !collection) return E_POINTER;
  ::VariantInit(collection);
  *handle = 0;
  auto* names = CtlNew<CKompraFileNameCollection>(GetModule());
  if (!names) return E_OUTOFMEMORY;
  *handle = names->Handle();
  collection->vt = VT_DISPATCH;
  collection->pdispVal = static_cast<IKompraFileNameCollection3*>(names);
  return S_OK;
}

// Worker operations.

void CKompraArchiv::BuildMasks(CKmpEngineLoader& loader, const std::vector<CtlFileName>& names, FileMaskList& masks,
                               const std::string* sourceFolder, std::uint64_t& total) {
  loader.InitFileMaskList(&masks);
  for (const CtlFileName& node : names) {
    if (node.directory) {
      char mask[kTvoMaxPath] = {};
      lstrcpynA(mask, node.name.c_str(), sizeof mask);
      TvoPathAppend(mask, "*.*");
      loader.AppendFileMask(mask, &masks);
      continue;
    }
    loader.AppendFileMask(node.name.c_str(), &masks);
    if (sourceFolder) {
      char path[kTvoMaxPath] = {};
      lstrcpynA(path, sourceFolder->c_str(), sizeof path);
      DWORD high = 0;
      // A file that is not found counts nothing.
      const DWORD low = TvoPathAppend(path, node.name.c_str()) ? TvoGetFileSizeByName(path, &high) : 0xFFFFFFFF;
      if (!(low == 0xFFFFFFFF && high == 0)) total += (static_cast<std::uint64_t>(high) << 32) | low;
    }
  }
}

UINT CKompraArchiv::RunArchiveOperation(int op, LONG collection) {
  if (op < kKmpCompress || op > kKmpTest) return 0;
  const KmpOptions o = m_options->v;  // copies, as the operation began
  CCtlBorrowedNames names(collection);
  auto loader = NewLoader();
  if (!loader) return kmp::kCodeNoMemory;
  UINT code = loader->LoadEngine(o.archivName.c_str(), o.format2, true, false);
  if (code != 0) return code;
  if (!HasJobExports(*loader, op)) return kmp::kCodeNotSupported;

  bool create = false;
  if (op == kKmpCompress || op == kKmpSfx) {
    if (!o.relativeFolder.empty()) loader->m_relativePath = o.relativeFolder;
    if (!o.sourceFolder.empty()) loader->SetInputPath(o.sourceFolder.c_str());
    if (!o.password.empty()) loader->m_password = o.password;
    if (op == kKmpCompress && o.sourceFolder.empty()) loader->OptionsOn(arOptNoInputPath);
    loader->m_settings = {o.compressionRate, o.memBlockSize, o.multimedia, o.solid};
    loader->m_recovery = o.recoveryData;
    if (op == kKmpCompress) create = ::GetFileAttributesA(o.archivName.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (op == kKmpSfx) {
      const std::string exe = CtlSfxNameOf(o.archivName.c_str());
      if (exe.empty()) return 1101;
      loader->m_archive = exe;
    }
  } else if (op == kKmpExtract) {
    loader->SetOutputPath(o.targetFolder.c_str());
    if (o.createFolders) loader->OptionsOn(arOptKeepPaths);
    if (!o.relativeFolder.empty()) loader->m_relativePath = o.relativeFolder;
  }

  FileMaskList masks = {};
  std::uint64_t total = 0;
  const bool withMasks = names.operator bool();
  if (withMasks) {
    const bool packing = op == kKmpCompress || op == kKmpSfx;
    if (packing) {
      // The engines pack named files only: folders and masks become the files they name.
      std::vector<CtlFileName> files;
      if (!CtlExpandSourceNames(o.sourceFolder, names->Names(), files, nullptr)) return kKmpCodeNothingFound;
      BuildMasks(*loader, files, masks, &o.sourceFolder, total);
    } else {
      BuildMasks(*loader, names->Names(), masks, nullptr, total);
    }
  } else {
    loader->InitFileMaskList(&masks);
  }
  SfxParams sfx = {};
  if (op == kKmpSfx) CtlFillSfxParams(m_sfx->settings, sfx);

  UINT templateId = kKmpDialogIds.progressOneBar, title = kCtlStrTitleUnpack;
  UINT twoNames = kCtlStrTwoNames;
  if (op == kKmpCompress || op == kKmpSfx) templateId = kKmpDialogIds.progressTwoBars, title = kCtlStrTitlePack;
  if (op == kKmpDelete) title = kCtlStrTitleDelete, twoNames = kCtlStrOneName;
  if (op == kKmpTest) title = kCtlStrTitleTest;
  // An extraction tries the options' password before it asks (a read-back after a compress).
  if (op == kKmpExtract) m_ui->GivePassword(o.password);
  code = m_ui->RunWorker([&] { return Job(op, *loader, masks, create, sfx); }, templateId, title, kCtlStrOneName,
                         twoNames, total, kmp::kCodeUnknown);
  m_ui->GivePassword("");
  loader->DoneFileMaskList(&masks);
  return code;
}

// On the worker thread.
UINT CKompraArchiv::Job(int op, CKmpEngineLoader& loader, FileMaskList& masks, bool create, const SfxParams& sfx) {
  if (!loader.Loaded()) return kmp::kCodeLibrary;
  void* user = static_cast<CCtlArchiveUI*>(m_ui);
  const char* archive = loader.m_archive.c_str();
  ArchiveStatus status = 0;
  if (op == kKmpSfx) {
    loader.InitArcFile(archive);  // the self-extractor is made anew: its status does not matter
  } else {
    status = op == kKmpCompress && create ? loader.CreateArcFile(archive) : loader.InitArcFile(archive);
    if (status != 0) return kmp::MapStatus(status);
  }
  ArcExtraFeatures features = {};
  features.word[0] = loader.m_recovery;
  switch (op) {
    case kKmpCompress:
      loader.SetCallbacks(user, &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress, &CCtlArchiveUI::CbReplace,
                          nullptr, &CCtlArchiveUI::CbSkip, &CCtlArchiveUI::CbNextDisk);
      loader.SetRelativePath(loader.m_relativePath.c_str());
      loader.SetCryptKey(loader.m_password.c_str());
      loader.WriteSettings(loader.m_settings);
      loader.SetExtraFeaturesArc(&features);
      status = loader.CompressFileMaskListArc(&masks);
      break;
    case kKmpExtract:
      loader.SetCallbacks(user, &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress, &CCtlArchiveUI::CbReplace,
                          &CCtlArchiveUI::CbPassword, &CCtlArchiveUI::CbSkip, &CCtlArchiveUI::CbNextDisk);
      loader.SetRelativePath(loader.m_relativePath.c_str());
      status = loader.ExtractFileMaskListArc(&masks);
      break;
    case kKmpDelete:
      loader.SetCallbacks(user, &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress, &CCtlArchiveUI::CbReplace,
                          &CCtlArchiveUI::CbPassword, nullptr, &CCtlArchiveUI::CbNextDisk);
      status = loader.DeleteFileMaskListArc(&masks);
      break;
    case kKmpSfx:
      loader.SetCallbacks(user, &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress, &CCtlArchiveUI::CbReplace,
                          nullptr, &CCtlArchiveUI::CbSkip, &CCtlArchiveUI::CbNextDisk);
      loader.SetRelativePath(loader.m_relativePath.c_str());
      loader.SetCryptKey(loader.m_password.c_str());
      loader.WriteSettings(loader.m_settings);
      loader.SetExtraFeaturesArc(&features);
      status = loader.CreateArcSfx2(archive, &masks, &sfx);
      break;
    case kKmpTest:
      loader.SetCallbacks(user, &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress, &CCtlArchiveUI::CbReplace,
                          &CCtlArchiveUI::CbPassword, &CCtlArchiveUI::CbSkip, nullptr);
      status = loader.TestArc();
      break;
    default:
      break;
  }
  loader.DoneArcFile();
  return kmp::MapStatus(status);
}

STDMETHODIMP CKompraArchiv::Extract(LONG collection) {
  if (collection == 0 || m_options->v.targetFolder.empty()) return E_INVALIDARG;
  if (!CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunArchiveOperation(kKmpExtract, collection));
}

STDMETHODIMP CKompraArchiv::Extract2(LONG collection, UINT progressWindow) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  m_ui->m_progressWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(progressWindow));
  const UINT code = RunArchiveOperation(kKmpExtract, collection);
  m_ui->m_progressWindow = nullptr;
  return Result(code);
}

STDMETHODIMP CKompraArchiv::Compress(LONG collection) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunArchiveOperation(kKmpCompress, collection));
}

STDMETHODIMP CKompraArchiv::Delete(LONG collection) {
  CCtlBorrowedNames names(collection);
  if (collection == 0 || !names) return E_INVALIDARG;
  if (m_ui->m_confirmDelete) {
    const auto& list = names->Names();
    HWND owner = m_ui->m_parent ? m_ui->m_parent : ::GetActiveWindow();
    const std::string single = list.size() == 1 ? list[0].name : std::string();
    const bool folder = list.size() == 1 && list[0].directory;
    if (!CtlConfirmDelete(KmpModule().Resources(), kKmpDialogIds, owner, static_cast<int>(list.size()), single, folder))
      return S_OK;
  }
  return Result(RunArchiveOperation(kKmpDelete, collection));
}

STDMETHODIMP CKompraArchiv::CreateSfx(LONG collection) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunArchiveOperation(kKmpSfx, collection));
}

STDMETHODIMP CKompraArchiv::Test() { return Result(RunArchiveOperation(kKmpTest, 0)); }

STDMETHODIMP CKompraArchiv::ExtractArchiv(LONG archives, LONG masks) {
  if (masks == 0 || archives == 0 || m_options->v.targetFolder.empty()) return E_INVALIDARG;
  CCtlBorrowedNames list(archives);
  if (!list || !CCtlBorrowedNames(masks)) return E_INVALIDARG;
  // A copy: the client's collection may change while the archives are worked on.
  const std::vector<CtlFileName> names = list->Names();
  for (const CtlFileName& archive : names) {
    m_options->v.archivName = archive.name;
    m_options->v.format2 = kmp::kFormatUnknown;
    const UINT code = RunArchiveOperation(kKmpExtract, masks);
    if (code != 0) return Result(code);
  }
  return S_OK;
}

// Synchronous operations.

UINT CKompraArchiv::Synchronous(bool detect, const std::function<UINT(CKmpEngineLoader&)>& work) {
  auto loader = NewLoader();
  if (!loader) return kmp::kCodeNoMemory;
  const UINT code = loader->LoadEngine(m_options->v.archivName.c_str(), detect ? kmp::kFormatUnknown : m_options->v.format2,
                                       true, false);
  if (code != 0) return code;
  if (!loader->Loaded()) return kmp::kCodeLibrary;
  return work(*loader);
}

STDMETHODIMP CKompraArchiv::CreateSfx2(BSTR fileName) {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  const std::string target = CtlAnsi(fileName);
  SfxParams sfx = {};
  CtlFillSfxParams(m_sfx->settings, sfx);
  CWaitCursor wait;
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    if (!loader.Has({"InitArcFile", "DoneArcFile", "CreateExeArc"})) return kmp::kCodeNotSupported;
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    loader.SetCallbacks(static_cast<CCtlArchiveUI*>(m_ui), &CCtlArchiveUI::CbFileName, &CCtlArchiveUI::CbProgress,
                        &CCtlArchiveUI::CbReplace, nullptr, &CCtlArchiveUI::CbSkip, &CCtlArchiveUI::CbNextDisk);
    const ArchiveStatus status = loader.CreateExeArc(target.c_str(), &sfx);
    loader.DoneArcFile();
    return kmp::MapStatus(status);
  }));
}

STDMETHODIMP CKompraArchiv::CreateFolder(BSTR folder) {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  const std::string name = CtlAnsi(folder);
  CWaitCursor wait;
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    if (!loader.Has({"InitArcFile", "DoneArcFile", "SetRelativePath", "CreateDirectoryArc"})) return kmp::kCodeNotSupported;
    if (!m_options->v.relativeFolder.empty()) loader.m_relativePath = m_options->v.relativeFolder;
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    loader.SetRelativePath(loader.m_relativePath.c_str());
    const ArchiveStatus status = loader.CreateDirectoryArc(name.c_str());
    loader.DoneArcFile();
    return kmp::MapStatus(status);
  }));
}

STDMETHODIMP CKompraArchiv::SetFileComment(LONG collection, BSTR comment) {
  CCtlBorrowedNames names(collection);
  if (collection == 0 || !names) return E_INVALIDARG;
  const std::string text = CtlAnsi(comment);
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    if (!loader.Has({"InitArcFile", "DoneArcFile", "SetFileCommentsArc"})) return kmp::kCodeNotSupported;
    FileMaskList masks = {};
    std::uint64_t unused = 0;
    BuildMasks(loader, names->Names(), masks, nullptr, unused);
    UINT code = 0;
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) {
      code = kmp::MapStatus(opened);
    } else {
      const ArcComment c = CommentOf(text);
      code = kmp::MapStatus(loader.SetFileCommentsArc(&masks, &c));
      loader.DoneArcFile();
    }
    loader.DoneFileMaskList(&masks);
    return code;
  }));
}

STDMETHODIMP CKompraArchiv::SetMainComment(BSTR comment) {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  const std::string text = CtlAnsi(comment);
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    if (!loader.Has({"InitArcFile", "DoneArcFile", "SetMainCommentArc"})) return kmp::kCodeNotSupported;
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    const ArcComment c = CommentOf(text);
    const ArchiveStatus status = loader.SetMainCommentArc(&c);
    loader.DoneArcFile();
    if (status != 0) return kmp::MapStatus(status);
    const UINT code = loader.ReadEngineInfo();
    if (code == 0) m_info->Take(loader.m_summary, loader.m_comment);
    return code;
  }));
}

STDMETHODIMP CKompraArchiv::AddDamageShieldrix() {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    const ArchiveStatus status = loader.AddDamageShieldrxArc();
    loader.DoneArcFile();
    return kmp::MapStatus(status);
  }));
}

STDMETHODIMP CKompraArchiv::StripDamageShieldrix() {
  if (!Initialized()) return Result(kmp::kCodeNotInitialized);
  return Result(Synchronous(false, [&](CKmpEngineLoader& loader) -> UINT {
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    const ArchiveStatus status = loader.StripDamageShieldrxArc();
    loader.DoneArcFile();
    return kmp::MapStatus(status);
  }));
}

STDMETHODIMP CKompraArchiv::BuildUnDamagedArchiv(BSTR repairedName, LONG filesGood, LONG filesBad) {
  if (filesGood == 0 || filesBad == 0) return E_INVALIDARG;
  CCtlHandleTable::Found good = CtlHandles().Lookup(filesGood);
  CCtlHandleTable::Found bad = CtlHandles().Lookup(filesBad);
  IKompraFileNameCollection3* goodNames = nullptr;
  IKompraFileNameCollection3* badNames = nullptr;
  if (good.owner) good.owner->QueryInterface(IID_IKompraFileNameCollection3, reinterpret_cast<void**>(&goodNames));
  if (bad.owner) bad.owner->QueryInterface(IID_IKompraFileNameCollection3, reinterpret_cast<void**>(&badNames));
  if (good.owner) good.owner->Release();
  if (bad.owner) bad.owner->Release();
  auto release = [&] {
    if (goodNames) goodNames->Release();
    if (badNames) badNames->Release();
  };
  if (!goodNames || !badNames) {
    release();
    return E_INVALIDARG;
  }
  const std::string target = CtlAnsi(repairedName);
  const UINT code = Synchronous(true, [&](CKmpEngineLoader& loader) -> UINT {
    if (!loader.Has({"InitArcFile", "DoneArcFile", "InitArcFileList", "DoneArcFileList", "BuildUnDamagedArc"}))
      return kmp::kCodeNotSupported;
    ArcFileList saved = {}, lost = {};
    loader.InitArcFileList(&saved);
    loader.InitArcFileList(&lost);
    const ArchiveStatus opened = loader.InitArcFile(loader.m_archive.c_str());
    if (opened != 0) return kmp::MapStatus(opened);
    const ArchiveStatus status = loader.BuildUnDamagedArc(target.c_str(), &saved, &lost);
    if (status == 0) {
      for (auto [list, names] : {std::pair{&saved, goodNames}, std::pair{&lost, badNames}}) {
        int n = 0;
        for (const ArcEntryRecord* r = list->first; r && n < list->count; r = r->next, ++n) {
          const std::string name(r->name, strnlen(r->name, sizeof r->name));
          if (name.empty() || name.back() == '\\' || name.back() == '/') continue;  // folders
          BSTR text = CtlBstr(name);
          names->AddFileName(text);
          ::SysFreeString(text);
        }
      }
    }
    loader.DoneArcFile();
    loader.DoneArcFileList(&saved);
    loader.DoneArcFileList(&lost);
    return kmp::MapStatus(status);
  });
  release();
  return Result(code);
}
