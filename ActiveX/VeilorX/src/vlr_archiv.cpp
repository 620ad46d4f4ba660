#include "vlr_archiv.h"

#include <cstring>
#include <memory>

#include "TvoUtil.h"
#include "ctl_format.h"
#include "ctl_sfx.h"

namespace {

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

void Wipe(std::string& text) {
  ::SecureZeroMemory(text.data(), text.size());
  text.clear();
}

}  // namespace

CVeilorArchiv::CVeilorArchiv(CFwComModule& module)
    : CFwComObjectRoot(module),
      CFwDispatchImpl(module.GetInstance()),
      CCtlControl(module.GetInstance(), CLSID_VeilorArchiv, "Tarvoni VeilorX"),
      m_sfx(CtlNew<CVeilorArchivSfx>(module)),
      m_listing({false, false}) {}

CVeilorArchiv::~CVeilorArchiv() {
  if (m_sfx) m_sfx->InternalRelease();
  Wipe(m_password1);
  Wipe(m_password2);
  Wipe(m_passwordHeader);
}

void* CVeilorArchiv::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVeilorArchiv) return static_cast<IVeilorArchiv*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return ControlInterface(iid);
}

HRESULT CVeilorArchiv::Result(UINT code) const { return Result(code, m_archivName); }

// The texts of the codes from 161 on name the file.
HRESULT CVeilorArchiv::Result(UINT code, const std::string& file) const {
  if (code == 0) return S_OK;
  const UINT id = vlr::StringOf(code);
  if (code < vlr::kCodeCarrierTooSmall || code > vlr::kCodeNoContainer) return VlrModule().Fail(id);
  return VlrModule().Fail(id, CtlFormatPrintf(VlrModule().String(id), {file, file, file}));
}

void CVeilorArchiv::FreeListing() {
  m_listing.Clear();
  m_initialized = false;
}

STDMETHODIMP CVeilorArchiv::get_UIParentWnd(UINT* v) {
  if (!v) return E_POINTER;
  *v = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_ui.m_parent));
  return S_OK;
}

STDMETHODIMP CVeilorArchiv::put_UIParentWnd(UINT v) {
  m_ui.m_parent = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(v));
  return S_OK;
}

STDMETHODIMP CVeilorArchiv::get_VeilorArchivSfx(IDispatch** out) {
  if (!out) return E_POINTER;
  return m_sfx->InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

STDMETHODIMP CVeilorArchiv::get_VeilorStegano(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* stegano = CtlNew<CVeilorStegano>(GetModule());
  if (!stegano) return E_OUTOFMEMORY;
  *out = static_cast<IVeilorStegano*>(stegano);
  return S_OK;
}

// Listing.

STDMETHODIMP CVeilorArchiv::Initialize(BSTR fileName) {
  Wipe(m_password1);
  Wipe(m_password2);
  m_ui.ForgetPasswords();
  FreeListing();
  CWaitCursor wait;
  const std::string name = CtlAnsi(fileName);
  std::unique_ptr<CVlrEngineLoader> loader;
  UINT code = ChooseLoader(VlrModule().Folder(), name.c_str(), loader);
  if (code == 0) code = loader->LoadEngine(name.c_str());
  if (code == 0) {
    loader->m_headPassword = m_passwordHeader;
    code = loader->ListArchive(m_ui, m_listing, &PumpMessages);
  }
  if (code != 0) {
    FreeListing();
    return Result(code, name);
  }
  m_createFolders = loader->OptionsAreOn(arOptKeepPaths) ? 1 : 0;
  m_passwordHeader = m_ui.m_headPassword;
  m_initialized = true;
  return S_OK;
}

STDMETHODIMP CVeilorArchiv::EnumObjects(BSTR relFolder, VLR_ENUMOBJECTS flags, VARIANT* result) {
  if (!result) return E_POINTER;
  ::VariantInit(result);
  if (!m_initialized) return Result(vlr::kCodeNotInitialized);
  const std::string folder = CtlAnsi(relFolder);
  auto* collection = CtlNew<CVeilorFindDataCollection>(GetModule());
  if (!collection) return E_OUTOFMEMORY;
  const bool fullPath = (flags & vlrEnum_FullPathName) != 0;
  for (const CtlListEntry* entry : m_listing.Filter(folder.c_str(), static_cast<int>(flags))) {
    auto* item = CtlNew<CVeilorFindData>(GetModule(), *entry, fullPath);
    if (!item) {
      collection->InternalRelease();
      return E_OUTOFMEMORY;
    }
    collection->Append(static_cast<IVeilorFindData*>(item));
  }
  result->vt = VT_DISPATCH;
  result->pdispVal = static_cast<IVeilorFindDataCollection*>(collection);
  return S_OK;
}

STDMETHODIMP CVeilorArchiv::IsValidArchivFolder(BSTR relFolder) {
  if (!m_initialized) return Result(vlr::kCodeNotInitialized);
  const std::string folder = CtlAnsi(relFolder);
  return m_listing.HasFolder(folder.c_str()) ? S_OK : S_FALSE;
}

STDMETHODIMP CVeilorArchiv::IsArchivFormatSupported(BSTR fileName) {
  const std::string name = CtlAnsi(fileName);
  std::unique_ptr<CVlrEngineLoader> loader;
  return ChooseLoader(VlrModule().Folder(), name.c_str(), loader) == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CVeilorArchiv::InitFileNameCollection(LONG* handle, VARIANT* collection) {
  if (!handle || !collection) return E_POINTER;
  ::VariantInit(collection);
  *handle = 0;
  auto* names = CtlNew<CVeilorFileNameCollection>(GetModule());
  if (!names) return E_OUTOFMEMORY;
  *handle = names->Handle();
  collection->vt = VT_DISPATCH;
  collection->pdispVal = static_cast<IVeilorFileNameCollection*>(names);
  return S_OK;
}

// Worker operations.

UINT CVeilorArchiv::RunVeilorOperation(int op, LONG collection) {
  if (op < kVlrEncrypt || op > kVlrSfx) return 0;
  CCtlBorrowedNames names(collection);
  if (!names) return vlr::kCodeUnknown;
  const std::string archive = m_archivName, relative = m_relativeFolder, source = m_sourceFolder,
                    target = m_targetFolder;
  std::unique_ptr<CVlrEngineLoader> loader;
  UINT code = 0;
  if (m_fileFormat == -1) {
    code = ChooseLoader(VlrModule().Folder(), archive.c_str(), loader);
  } else if (m_fileFormat == 0) {
    loader.reset(new (std::nothrow) CVlrArchiveLoader(VlrModule().Folder()));
    if (!loader) code = vlr::kCodeNoMemory;
  } else {
    code = vlr::kCodeNoMemory;
  }
  if (code == 0) code = loader->LoadEngine(archive.c_str());
  if (code != 0) return code;

  bool create = false;
  if (op == kVlrEncrypt || op == kVlrSfx) {
    if (!relative.empty()) loader->m_relativePath = relative;
    if (!source.empty()) loader->SetInputPath(source.c_str());
    if (op == kVlrEncrypt && source.empty()) loader->OptionsOn(arOptNoInputPath);
    if (op == kVlrEncrypt) create = ::GetFileAttributesA(archive.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (op == kVlrSfx) {
      const std::string exe = CtlSfxNameOf(archive.c_str());
      if (exe.empty()) return vlr::kCodeBadName;
      loader->m_container = exe;
      create = true;
    }
  } else if (op == kVlrDecrypt) {
    loader->SetOutputPath(target.c_str());
    if (m_createFolders) loader->OptionsOn(arOptKeepPaths);
    if (!relative.empty()) loader->m_relativePath = relative;
  }

  // Custra packs named files only: folders and masks become the files they name.
  std::vector<CtlFileName> files;
  const bool packing = op == kVlrEncrypt || op == kVlrSfx;
  if (packing && !CtlExpandSourceNames(source, names->Names(), files, nullptr)) return vlr::kCodeNothingFound;
  FileMaskList masks;
  loader->InitFileMaskList(&masks);
  std::uint64_t total = 0;
  for (const CtlFileName& node : packing ? files : names->Names()) {
    char mask[kTvoMaxPath] = {};
    lstrcpynA(mask, node.name.c_str(), sizeof mask);
    if (node.directory) {
      TvoPathAppend(mask, "*.*");
      loader->AppendFileMask(mask, &masks);
      continue;
    }
    loader->AppendFileMask(mask, &masks);
    char path[kTvoMaxPath] = {};
    lstrcpynA(path, source.c_str(), sizeof path);
    DWORD high = 0;
    // A file that is not found counts nothing.
    const DWORD low = TvoPathAppend(path, node.name.c_str()) ? TvoGetFileSizeByName(path, &high) : 0xFFFFFFFF;
    if (!(low == 0xFFFFFFFF && high == 0)) total += (static_cast<std::uint64_t>(high) << 32) | low;
  }

  HidSettings settings;
  std::memset(&settings, 0, sizeof settings);
  if (op == kVlrEncrypt || op == kVlrSfx) {
    settings.cipherKind = static_cast<std::uint32_t>(m_encryptMethod);
    settings.headerEncryption = m_encryptHeader ? 1 : 0;
    settings.selfExtractor = op == kVlrSfx ? 1 : 0;
    if (op == kVlrSfx) CtlFillSfxParams(m_sfx->settings, settings.sfx);
    CtlCopyText(settings.password, m_password1.c_str(), 255);
    CtlCopyText(settings.headPassword, m_passwordHeader.c_str(), 255);
  } else if (op == kVlrDecrypt) {
    loader->m_password = m_password1;
    loader->m_headPassword = m_passwordHeader;
  }

  UINT templateId = kVlrDialogIds.progressOneBar, title = kCtlStrTitleUnpack, twoNames = kCtlStrTwoNames;
  if (op == kVlrEncrypt) templateId = kVlrDialogIds.progressTwoBars, title = kCtlStrTitlePack;
  if (op == kVlrSfx) title = kCtlStrTitlePack;
  if (op == kVlrDelete) title = kCtlStrTitleDelete, twoNames = kCtlStrOneName;
  m_ui.m_confirmReplace = m_confirmReplace;
  code = m_ui.RunWorker(
      [&]() -> UINT {
        switch (op) {
          case kVlrEncrypt:
          case kVlrSfx:
            return loader->CompressJob(m_ui, masks, settings, create);
          case kVlrDecrypt:
            return loader->ExtractJob(m_ui, masks);
          case kVlrDelete:
            return loader->DeleteJob(m_ui, masks);
          default:
            return 0;
        }
      },
      templateId, title, kCtlStrOneName, twoNames, total, vlr::kCodeUnknown);
  m_ui.m_confirmReplace = false;
  ::SecureZeroMemory(&settings, sizeof settings);
  // What was typed during the operation (nothing: empty).
  if (op == kVlrDecrypt || op == kVlrSfx) {
    m_password1 = m_ui.m_filePassword;
    m_passwordHeader = m_ui.m_headPassword;
  }
  loader->DoneFileMaskList(&masks);
  return code;
}

STDMETHODIMP CVeilorArchiv::Decrypt(LONG collection) {
  if (collection == 0 || m_targetFolder.empty() || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunVeilorOperation(kVlrDecrypt, collection));
}

STDMETHODIMP CVeilorArchiv::Decrypt2(LONG collection, UINT progressWindow) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  m_ui.m_progressWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(progressWindow));
  const UINT code = RunVeilorOperation(kVlrDecrypt, collection);
  m_ui.m_progressWindow = nullptr;
  return Result(code);
}

STDMETHODIMP CVeilorArchiv::Encrypt(LONG collection) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunVeilorOperation(kVlrEncrypt, collection));
}

STDMETHODIMP CVeilorArchiv::CreateSfx(LONG collection) {
  if (collection == 0 || !CCtlBorrowedNames(collection)) return E_INVALIDARG;
  return Result(RunVeilorOperation(kVlrSfx, collection));
}

STDMETHODIMP CVeilorArchiv::Delete(LONG collection) {
  CCtlBorrowedNames names(collection);
  if (collection == 0 || !names) return E_INVALIDARG;
  if (m_ui.m_confirmDelete) {
    const auto& list = names->Names();
    HWND owner = m_ui.m_parent ? m_ui.m_parent : ::GetActiveWindow();
    const std::string single = list.size() == 1 ? list[0].name : std::string();
    const bool folder = list.size() == 1 && list[0].directory;
    if (!CtlConfirmDelete(VlrModule().Resources(), kVlrDialogIds, owner, static_cast<int>(list.size()), single, folder))
      return S_OK;
  }
  return Result(RunVeilorOperation(kVlrDelete, collection));
}
