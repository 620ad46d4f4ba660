// The encryption control client: creation of the control, opening archives and the operations
// that need no dialog of their own.
#include "VlrArchivClient.h"

#include <cstdlib>

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "TvoUtil.h"
#include "VeilorX.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "vlr_com.h"
#include "vlr_notify.h"

namespace {

constexpr const char* kProgId = "Tarvoni.VeilorX.1";
constexpr const char* kControlFile = "Tarvoni\\VeilorX\\VeilorX.dll";

// Archive path -> the passwords the control last used on it, for the life of the library.
// Only this thread's client operations touch them; a value is wiped when it leaves.
class CPasswordCache {
 public:
  ~CPasswordCache() { Clear(); }
  BOOL Lookup(LPCSTR path, CString& value) const { return m_map.Lookup(path, value); }
  void Set(LPCSTR path, CString value) {
    Remove(path);
    m_map.SetAt(path, value);
    VlrWipe(value);
  }
  void Remove(LPCSTR path) {
    CString* held = Find(path);
    if (held) VlrWipe(*held);
    m_map.RemoveKey(path);
  }
  void Clear() {
    POSITION p = m_map.GetStartPosition();
    while (p) {
      CString key, value;
      m_map.GetNextAssoc(p, key, value);
      Remove(key);
    }
  }

 private:
  CString* Find(LPCSTR path) {
    CString probe;
    if (!m_map.Lookup(path, probe)) return nullptr;
    return &m_map[path];
  }
  CMapStringToString m_map;
};

CPasswordCache& DataPasswords() {
  static CPasswordCache cache;
  return cache;
}
CPasswordCache& HeaderPasswords() {
  static CPasswordCache cache;
  return cache;
}

IVeilorArchiv* Use(const CKvxComPtr<IVeilorArchiv>& control) {
  if (!control) throw CVlrComError{E_POINTER, CString()};
  return control.Get();
}

unsigned int MainWindowHandle() {
  CWnd* main = AfxGetMainWnd();
  return static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(main ? main->GetSafeHwnd() : nullptr));
}

// A collection of names made by the control, held while the operation runs.
class CNames {
 public:
  explicit CNames(IVeilorArchiv* control) {
    ::VariantInit(&m_var);
    VlrCheck(control->InitFileNameCollection(&m_handle, &m_var));
    if (m_var.vt == VT_DISPATCH && m_var.pdispVal) {
      const HRESULT hr = m_var.pdispVal->QueryInterface(IID_IVeilorFileNameCollection,
                                                        reinterpret_cast<void**>(&m_names));
      if (hr != E_NOINTERFACE) VlrCheck(hr);
    }
  }
  ~CNames() { ::VariantClear(&m_var); }
  CNames(const CNames&) = delete;
  CNames& operator=(const CNames&) = delete;
  void Add(LPCSTR name) { VlrCheck(Names()->AddFileName(CVlrBstr(name))); }
  void Add(LPCSTR name, BOOL folder) { VlrCheck(Names()->AddFileName2(CVlrBstr(name), folder ? 1 : 0)); }
  LONG Handle() const { return m_handle; }

 private:
  IVeilorFileNameCollection* Names() {
    if (!m_names) throw CVlrComError{E_POINTER, CString()};
    return m_names.Get();
  }
  VARIANT m_var;
  LONG m_handle = 0;
  CKvxComPtr<IVeilorFileNameCollection> m_names;
};

void PutCachedPasswords(IVeilorArchiv* control, LPCSTR path) {
  CString text;
  if (DataPasswords().Lookup(path, text)) VlrCheck(control->put_Password1(CVlrBstr(text, true)));
  VlrWipe(text);
  if (HeaderPasswords().Lookup(path, text)) VlrCheck(control->put_PasswordHeader(CVlrBstr(text, true)));
  VlrWipe(text);
}

void StoreHeaderPassword(IVeilorArchiv* control, LPCSTR path) {
  CVlrBstr text;
  text.MarkSecret();
  VlrCheck(control->get_PasswordHeader(text.Out()));
  HeaderPasswords().Set(path, text.Ansi());
}

void StorePasswords(IVeilorArchiv* control, LPCSTR path) {
  CVlrBstr text;
  text.MarkSecret();
  VlrCheck(control->get_Password1(text.Out()));
  DataPasswords().Set(path, text.Ansi());
  StoreHeaderPassword(control, path);
}

template <class Operation>
BOOL Guarded(Operation operation) {
  try {
    return operation();
  } catch (const CVlrComError& error) {
    VlrShowComError(error);
    return FALSE;
  }
}

BOOL CommonFilesFile(char (&path)[kTvoMaxPath + 1]) {
  path[0] = '\0';
  if (!TvoRegReadString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", "",
                        path, kTvoMaxPath + 1) ||
      !path[0])
    return FALSE;
  return TvoPathAppend(path, kControlFile);
}

BOOL RegisterFile(LPCSTR file) {
  HMODULE module = ::LoadLibraryA(file);
  if (!module) return FALSE;
  using Register = HRESULT(STDAPICALLTYPE*)();
  if (auto proc = reinterpret_cast<Register>(reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer"))))
    proc();
  ::FreeLibrary(module);
  return TRUE;
}

}  // namespace

void VlrClearPasswordCaches() {
  DataPasswords().Clear();
  HeaderPasswords().Clear();
}

CVlrArchivClient::CVlrArchivClient(DWORD restrictions)
    : m_bVolumes(FALSE), m_bControlCreated(FALSE), m_dwRestrictions(restrictions) {}

CVlrArchivClient::~CVlrArchivClient() { ReleaseControl(); }

BOOL CVlrArchivClient::RegisterControl() {
  char path[kTvoMaxPath + 1];
  return CommonFilesFile(path) && RegisterFile(path);
}

BOOL CVlrArchivClient::CreateControl() {
  if (m_bControlCreated) return TRUE;
  return Guarded([&] {
    const CVlrBstr progId(kProgId);
    CLSID clsid = {};
    HRESULT hr = ::CLSIDFromString(progId, &clsid);
    if (FAILED(hr)) {
      const HRESULT lookup = hr;
      char path[kTvoMaxPath + 1];
      if (!CommonFilesFile(path) || !RegisterFile(path)) throw CVlrComError{lookup, CString()};
      VlrCheck(::CLSIDFromString(progId, &clsid));
    }
    CKvxComPtr<IClassFactory> factory;
    VlrCheck(::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)));
    VlrCheck(factory->CreateInstance(nullptr, IID_IVeilorArchiv, reinterpret_cast<void**>(&m_control)));
    m_bControlCreated = TRUE;
    return TRUE;
  });
}

BOOL CVlrArchivClient::ReleaseControl() {
  StopWatchers();
  if (m_bControlCreated) m_control.Release();
  m_bControlCreated = FALSE;
  return TRUE;
}

void CVlrArchivClient::StopWatchers() {
  m_watchThreads.RemoveAll();
  m_watchRecords.RemoveAll();
}

BOOL CVlrArchivClient::SetArchive(LPCSTR path, BOOL showErrors) {
  g_vlrSettings.Load();
  StopWatchers();
  const CString next(path ? path : "");
  if (m_strArchive != next) {
    DataPasswords().Remove(m_strArchive);
    HeaderPasswords().Remove(m_strArchive);
  }
  m_strArchive = next;
  try {
    IVeilorArchiv* control = Use(m_control);
    CString header;
    if (HeaderPasswords().Lookup(m_strArchive, header)) VlrCheck(control->put_PasswordHeader(CVlrBstr(header, true)));
    VlrWipe(header);
    VlrCheck(control->Initialize(CVlrBstr(m_strArchive)));
    StoreHeaderPassword(control, m_strArchive);
    return TRUE;
  } catch (const CVlrComError& error) {
    if (showErrors) VlrShowComError(error);
    m_strArchive.Empty();
    return FALSE;
  }
}

CString CVlrArchivClient::GetArchiveName() { return m_strArchive; }
CString CVlrArchivClient::GetRelativeFolder() { return m_strRelativeFolder; }

BOOL CVlrArchivClient::DeleteEntries(const CStringArray& names, const CWordArray& folderFlags) {
  const BOOL deleted = Guarded([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
      collection.Add(names[i], i < folderFlags.GetSize() && folderFlags[i] != 0);
    VlrCheck(control->put_ArchivName(CVlrBstr(m_strArchive)));
    VlrCheck(control->put_RelativeFolder(CVlrBstr("")));
    VlrCheck(control->put_UIParentWnd(MainWindowHandle()));
    VlrCheck(control->put_UIProgressDlg(1));
    VlrCheck(control->put_UIConfirmDeleteDlg(1));
    KvxRemoveCbtHook();
    VlrCheck(control->Delete(collection.Handle()));
    return TRUE;
  });
  if (!deleted) return FALSE;
  const CString archive = m_strArchive;
  const BOOL reopened = SetArchive(archive, FALSE);
  VlrNotifyLocationChanged(kVlrLocationEncrypted, archive);
  return reopened;
}

BOOL CVlrArchivClient::DecryptFiles(LPCSTR targetFolder, const CStringArray& names) {
  return Guarded([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) collection.Add(names[i]);
    VlrCheck(control->put_ArchivName(CVlrBstr(m_strArchive)));
    VlrCheck(control->put_RelativeFolder(CVlrBstr(m_strRelativeFolder)));
    VlrCheck(control->put_TargetFolder(CVlrBstr(targetFolder)));
    VlrCheck(control->put_UIParentWnd(MainWindowHandle()));
    VlrCheck(control->put_UIProgressDlg(1));
    VlrCheck(control->put_UIConfirmReplaceDlg(0));
    VlrCheck(control->put_CreateFolders(1));
    PutCachedPasswords(control, m_strArchive);
    KvxRemoveCbtHook();
    VlrCheck(control->Decrypt(collection.Handle()));
    StorePasswords(control, m_strArchive);
    VlrNotifyLocationChanged(kVlrLocationFolder, targetFolder);
    return TRUE;
  });
}

BOOL CVlrArchivClient::DecryptEntry(HWND progressWnd, LPCSTR targetFolder, LPCSTR entryName) {
  return Guarded([&] {
    IVeilorArchiv* control = Use(m_control);
    char existing[kTvoMaxPath + 1] = {};
    lstrcpynA(existing, targetFolder ? targetFolder : "", kTvoMaxPath + 1);
    if (TvoPathAppend(existing, TvoPathFindFileName(entryName ? entryName : "")) && TvoFileExists(existing))
      ::SetFileAttributesA(existing, FILE_ATTRIBUTE_NORMAL);
    CNames collection(control);
    collection.Add(entryName);
    VlrCheck(control->put_ArchivName(CVlrBstr(m_strArchive)));
    VlrCheck(control->put_RelativeFolder(CVlrBstr("")));
    VlrCheck(control->put_TargetFolder(CVlrBstr(targetFolder)));
    VlrCheck(control->put_UIParentWnd(MainWindowHandle()));
    VlrCheck(control->put_UIProgressDlg(0));
    VlrCheck(control->put_UIConfirmReplaceDlg(0));
    VlrCheck(control->put_CreateFolders(0));
    PutCachedPasswords(control, m_strArchive);
    KvxRemoveCbtHook();
    VlrCheck(control->Decrypt2(collection.Handle(),
                               static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(progressWnd))));
    StorePasswords(control, m_strArchive);
    VlrNotifyLocationChanged(kVlrLocationFolder, targetFolder);
    return TRUE;
  });
}

namespace {

template <class Call>
BOOL Stegano(const CKvxComPtr<IVeilorArchiv>& control, Call call) {
  g_vlrSettings.Load();
  return Guarded([&] {
    CKvxComPtr<IDispatch> dispatch;
    VlrCheck(Use(control)->get_VeilorStegano(&dispatch));
    if (!dispatch) throw CVlrComError{E_POINTER, CString()};
    CKvxComPtr<IVeilorStegano> stegano;
    VlrCheck(dispatch->QueryInterface(IID_IVeilorStegano, reinterpret_cast<void**>(&stegano)));
    VlrCheck(call(stegano.Get()));
    return TRUE;
  });
}

}  // namespace

BOOL CVlrArchivClient::HideFile(LPCSTR carrierFile, LPCSTR fileToHide, LPCSTR password) {
  return Stegano(m_control, [&](IVeilorStegano* stegano) {
    return stegano->HideFile(CVlrBstr(carrierFile), CVlrBstr(fileToHide), CVlrBstr(password, true));
  });
}

BOOL CVlrArchivClient::UnhideFile(LPCSTR carrierFile, LPCSTR outputFile, LPCSTR password) {
  return Stegano(m_control, [&](IVeilorStegano* stegano) {
    return stegano->UnhideFile(CVlrBstr(carrierFile), CVlrBstr(outputFile), CVlrBstr(password, true));
  });
}

BOOL CVlrArchivClient::IsEncryptedArchive(LPCSTR path) {
  CString extension(TvoPathFindExtension(path ? path : ""));
  if (extension.IsEmpty()) return FALSE;
  extension += ";";
  KvxToLower(extension);
  if (m_strExtensions.Find(extension) < 0) return FALSE;
  try {
    if (Use(m_control)->IsArchivFormatSupported(CVlrBstr(path)) != S_OK) return FALSE;
  } catch (const CVlrComError&) {
    return FALSE;
  }
  if (extension == ".exe;" && AfxMessageBox(IDS_VLR_SHOW_SFX, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
  return TRUE;
}

BOOL CVlrArchivClient::SetRelativeFolder(LPCSTR folder, BOOL set) {
  return Guarded([&] {
    IVeilorArchiv* control = Use(m_control);
    CKvxPath path(folder ? folder : "");
    for (;;) {
      const HRESULT hr = control->IsValidArchivFolder(CVlrBstr(path));
      if (hr == S_OK) {
        if (set) m_strRelativeFolder = path;
        return TRUE;
      }
      VlrCheck(hr);
      if (path.IsEmpty()) return FALSE;
      if (path.Find('\\') < 0)
        path.Empty();
      else
        path.RemoveFileSpec();
    }
  });
}

BOOL CVlrArchivClient::EnumObjects(VARIANT* out, int flags, LPCSTR folder) {
  return Guarded([&] {
    VlrCheck(Use(m_control)->EnumObjects(CVlrBstr(folder ? folder : static_cast<LPCSTR>(m_strRelativeFolder)),
                                         static_cast<VLR_ENUMOBJECTS>(flags), out));
    return TRUE;
  });
}
