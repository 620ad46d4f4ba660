// The encryption control client: creation of the control, opening archives and the operations
// that need no dialog of their own.
#include "VlrArchivClient.h"

#include <cstdlib>
#include <cstring>

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxRunSources.h"
#include "TvoUtil.h"
#include "KvxResourceGuard.h"
#include "VeilorX.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "VlrWizard.h"
#include "vlr_com.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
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
  // What the control reports after an operation. It reports only what was typed since the
  // archive was opened, so an empty report after a run on a remembered password keeps it.
  void Remember(LPCSTR path, CString value) {
    CString held;
    if (value.IsEmpty() && Lookup(path, held) && !held.IsEmpty()) {
      VlrWipe(held);
      return;
    }
    VlrWipe(held);
    Set(path, value);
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
  if (!control) KvxThrowComError(E_POINTER);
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
    KvxCheck(control->InitFileNameCollection(&m_handle, &m_var));
    if (m_var.vt == VT_DISPATCH && m_var.pdispVal) {
      const HRESULT hr = m_var.pdispVal->QueryInterface(IID_IVeilorFileNameCollection,
                                                        reinterpret_cast<void**>(&m_names));
      if (hr != E_NOINTERFACE) KvxCheck(hr);
    }
  }
  ~CNames() { ::VariantClear(&m_var); }
  CNames(const CNames&) = delete;
  CNames& operator=(const CNames&) = delete;
  void Add(LPCSTR name) { KvxCheck(Names()->AddFileName(CKvxBstr(name))); }
  void Add(LPCSTR name, BOOL folder) { KvxCheck(Names()->AddFileName2(CKvxBstr(name), folder ? 1 : 0)); }
  LONG Handle() const { return m_handle; }

 private:
  IVeilorFileNameCollection* Names() {
    if (!m_names) KvxThrowComError(E_POINTER);
    return m_names.Get();
  }
  VARIANT m_var;
  LONG m_handle = 0;
  CKvxComPtr<IVeilorFileNameCollection> m_names;
};

void PutCachedPasswords(IVeilorArchiv* control, LPCSTR path) {
  CString text;
  if (DataPasswords().Lookup(path, text)) KvxCheck(control->put_Password1(CKvxBstr(text, true)));
  VlrWipe(text);
  if (HeaderPasswords().Lookup(path, text)) KvxCheck(control->put_PasswordHeader(CKvxBstr(text, true)));
  VlrWipe(text);
}

void StoreHeaderPassword(IVeilorArchiv* control, LPCSTR path) {
  CKvxBstr text;
  text.MarkSecret();
  KvxCheck(control->get_PasswordHeader(text.Out()));
  HeaderPasswords().Remember(path, text.Ansi());
}

// The control's dialogs, then the run of the collection: a self-extractor or an encrypted
// archive. The header password the control took is kept for the archive.
void RunEncryptCall(IVeilorArchiv* control, LONG handle, unsigned int parent, LONG confirmReplace, BOOL sfx,
                    LPCSTR archive) {
  KvxCheck(control->put_UIParentWnd(parent));
  KvxCheck(control->put_UIProgressDlg(1));
  KvxCheck(control->put_UIConfirmReplaceDlg(confirmReplace));
  KvxRemoveCbtHook();
  if (sfx)
    KvxCheck(control->CreateSfx(handle));
  else
    KvxCheck(control->Encrypt(handle));
  StoreHeaderPassword(control, archive);
}

void StorePasswords(IVeilorArchiv* control, LPCSTR path) {
  CKvxBstr text;
  text.MarkSecret();
  KvxCheck(control->get_Password1(text.Out()));
  DataPasswords().Remember(path, text.Ansi());
  StoreHeaderPassword(control, path);
}

}  // namespace

CVlrArchivClient::CVlrArchivClient(DWORD restrictions)
    : m_bVolumes(FALSE), m_bControlCreated(FALSE), m_dwRestrictions(restrictions) {}

CVlrArchivClient::~CVlrArchivClient() { ReleaseControl(); }

BOOL CVlrArchivClient::RegisterControl() { return KvxRegisterControlFile(kControlFile); }

BOOL CVlrArchivClient::CreateControl() {
  if (m_bControlCreated) return TRUE;
  return KvxComGuard([&] {
    KvxCreateControl(kProgId, kControlFile, IID_IVeilorArchiv, reinterpret_cast<void**>(&m_control));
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
    if (HeaderPasswords().Lookup(m_strArchive, header)) KvxCheck(control->put_PasswordHeader(CKvxBstr(header, true)));
    VlrWipe(header);
    KvxCheck(control->Initialize(CKvxBstr(m_strArchive)));
    StoreHeaderPassword(control, m_strArchive);
    return TRUE;
  } catch (const CKvxComError& error) {
    if (showErrors) KvxShowComError(error);
    m_strArchive.Empty();
    return FALSE;
  }
}

CString CVlrArchivClient::GetArchiveName() { return m_strArchive; }
CString CVlrArchivClient::GetRelativeFolder() { return m_strRelativeFolder; }

BOOL CVlrArchivClient::DeleteEntries(const CStringArray& names, const CWordArray& folderFlags) {
  const BOOL deleted = KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
      collection.Add(names[i], i < folderFlags.GetSize() && folderFlags[i] != 0);
    KvxCheck(control->put_ArchivName(CKvxBstr(m_strArchive)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr("")));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIConfirmDeleteDlg(1));
    KvxRemoveCbtHook();
    KvxCheck(control->Delete(collection.Handle()));
    return TRUE;
  });
  if (!deleted) return FALSE;
  const CString archive = m_strArchive;
  const BOOL reopened = SetArchive(archive, FALSE);
  VlrNotifyLocationChanged(KVX_LOCATION_ENCRYPTED, archive);
  return reopened;
}

BOOL CVlrArchivClient::DecryptFiles(LPCSTR targetFolder, const CStringArray& names) {
  return KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) collection.Add(names[i]);
    KvxCheck(control->put_ArchivName(CKvxBstr(m_strArchive)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)));
    KvxCheck(control->put_TargetFolder(CKvxBstr(targetFolder)));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIConfirmReplaceDlg(0));
    KvxCheck(control->put_CreateFolders(1));
    PutCachedPasswords(control, m_strArchive);
    KvxRemoveCbtHook();
    KvxCheck(control->Decrypt(collection.Handle()));
    StorePasswords(control, m_strArchive);
    VlrNotifyLocationChanged(KVX_LOCATION_FOLDER, targetFolder);
    return TRUE;
  });
}

BOOL CVlrArchivClient::DecryptEntry(HWND progressWnd, LPCSTR targetFolder, LPCSTR entryName) {
  return KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    char existing[kTvoMaxPath + 1] = {};
    lstrcpynA(existing, targetFolder ? targetFolder : "", kTvoMaxPath + 1);
    if (TvoPathAppend(existing, TvoPathFindFileName(entryName ? entryName : "")) && TvoFileExists(existing))
      ::SetFileAttributesA(existing, FILE_ATTRIBUTE_NORMAL);
    CNames collection(control);
    collection.Add(entryName);
    KvxCheck(control->put_ArchivName(CKvxBstr(m_strArchive)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr("")));
    KvxCheck(control->put_TargetFolder(CKvxBstr(targetFolder)));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(0));
    KvxCheck(control->put_UIConfirmReplaceDlg(0));
    KvxCheck(control->put_CreateFolders(0));
    PutCachedPasswords(control, m_strArchive);
    KvxRemoveCbtHook();
    KvxCheck(control->Decrypt2(collection.Handle(),
                               static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(progressWnd))));
    StorePasswords(control, m_strArchive);
    VlrNotifyLocationChanged(KVX_LOCATION_FOLDER, targetFolder);
    return TRUE;
  });
}

namespace {

template <class Call>
BOOL Stegano(const CKvxComPtr<IVeilorArchiv>& control, Call call) {
  g_vlrSettings.Load();
  return KvxComGuard([&] {
    CKvxComPtr<IDispatch> dispatch;
    KvxCheck(Use(control)->get_VeilorStegano(&dispatch));
    if (!dispatch) KvxThrowComError(E_POINTER);
    CKvxComPtr<IVeilorStegano> stegano;
    KvxCheck(dispatch->QueryInterface(IID_IVeilorStegano, reinterpret_cast<void**>(&stegano)));
    KvxCheck(call(stegano.Get()));
    return TRUE;
  });
}

}  // namespace

BOOL CVlrArchivClient::HideFile(LPCSTR carrierFile, LPCSTR fileToHide, LPCSTR password) {
  return Stegano(m_control, [&](IVeilorStegano* stegano) {
    return stegano->HideFile(CKvxBstr(carrierFile), CKvxBstr(fileToHide), CKvxBstr(password, true));
  });
}

BOOL CVlrArchivClient::UnhideFile(LPCSTR carrierFile, LPCSTR outputFile, LPCSTR password) {
  return Stegano(m_control, [&](IVeilorStegano* stegano) {
    return stegano->UnhideFile(CKvxBstr(carrierFile), CKvxBstr(outputFile), CKvxBstr(password, true));
  });
}

BOOL CVlrArchivClient::IsEncryptedArchive(LPCSTR path) {
  CString extension(TvoPathFindExtension(path ? path : ""));
  if (extension.IsEmpty()) return FALSE;
  extension += ";";
  KvxToLower(extension);
  if (m_strExtensions.Find(extension) < 0) return FALSE;
  try {
    if (Use(m_control)->IsArchivFormatSupported(CKvxBstr(path)) != S_OK) return FALSE;
  } catch (const CKvxComError&) {
    return FALSE;
  }
  if (extension == ".exe;" && AfxMessageBox(IDS_VLR_SHOW_SFX, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
  return TRUE;
}

BOOL CVlrArchivClient::SetRelativeFolder(LPCSTR folder, BOOL set) {
  return KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CKvxPath path(folder ? folder : "");
    for (;;) {
      const HRESULT hr = control->IsValidArchivFolder(CKvxBstr(path));
      if (hr == S_OK) {
        if (set) m_strRelativeFolder = path;
        return TRUE;
      }
      KvxCheck(hr);
      if (path.IsEmpty()) return FALSE;
      if (path.Find('\\') < 0)
        path.Empty();
      else
        path.RemoveFileSpec();
    }
  });
}

BOOL CVlrArchivClient::EnumObjects(VARIANT* out, int flags, LPCSTR folder) {
  return KvxComGuard([&] {
    KvxCheck(Use(m_control)->EnumObjects(CKvxBstr(folder ? folder : static_cast<LPCSTR>(m_strRelativeFolder)),
                                         static_cast<VLR_ENUMOBJECTS>(flags), out));
    return TRUE;
  });
}

// Encrypting through the dialog.

namespace {

BOOL HasWildcard(const CString& path) { return path.Find('*') >= 0; }

CString NamePart(const CString& path) { return CString(TvoPathFindFileName(path)); }

CString WithoutNamePart(const CString& path) {
  CKvxPath folder(path);
  folder.RemoveFileSpec();
  return folder;
}

}  // namespace

void CVlrArchivClient::ExpandFileList(const CStringArray& files, CStringArray& names, CString& commonFolder,
                                      BOOL includeSubfolders, BOOL archiveOnly) {
  names.RemoveAll();
  KvxExpandFileList(files, names, commonFolder, includeSubfolders, archiveOnly);
}

CString CVlrArchivClient::ProposeArchiveName(const CStringArray& files) {
  if (m_strEncryptFolder.IsEmpty()) {
    char folder[kTvoMaxPath + 1] = {};
    if (TvoGetSpecialFolderPath(nullptr, 5, folder, sizeof folder) && folder[0])
      m_strEncryptFolder = folder;
    else if (::GetCurrentDirectoryA(sizeof folder, folder))
      m_strEncryptFolder = folder;
  }
  if (!g_kvxFileOperation.FindExistingFolder(m_strEncryptFolder, TRUE)) m_strEncryptFolder = "C:\\";
  if (!m_strArchive.IsEmpty()) return m_strArchive;
  CKvxPath name(m_strEncryptFolder);
  if (files.GetSize() == 0) return name;
  CString first = files[0];
  if (HasWildcard(first)) first = WithoutNamePart(first);
  const CString base = WithoutNamePart(first);
  if (files.GetSize() == 1 && !g_vlrSettings.m_bEncUseFolderName) {
    CString part = NamePart(first);
    if (TvoDirectoryExists(first)) part += ".vlr";
    name.Append(part);
  } else if (base.IsEmpty() || TvoPathIsRoot(base)) {
    name.Append("Standard");
  } else {
    name.Append(NamePart(base));
  }
  return name;
}

BOOL CVlrArchivClient::EncryptDialog(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_vlrSettings.Load();
  m_bVolumes = FALSE;
  if (files.GetSize() == 0) return FALSE;

  CKvxRunSources run;
  // Only the common folder is wanted here: the dialog names it.
  run.Expand(files, g_vlrSettings.m_bEncRetainFolderStructure, FALSE, FALSE, "");
  CVlrDlgEncrypt dlg(AfxGetMainWnd());
  dlg.m_strName = ProposeArchiveName(files);
  dlg.m_nFileCount = static_cast<int>(files.GetSize());
  dlg.m_strFirstFile = NamePart(files[0]);
  dlg.m_strCommonFolder = run.m_baseFolder;
  dlg.m_dwRestrictions = m_dwRestrictions;
  dlg.m_bNewArchive = m_strArchive.IsEmpty();
  dlg.m_bRetainStructure = g_vlrSettings.m_bEncRetainFolderStructure;
  dlg.m_bVolumes = dlg.m_bNewArchive ? g_vlrSettings.m_bEncMultiVolume
                                     : CString(TvoPathFindExtension(m_strArchive)).CompareNoCase(".exe") == 0;
  dlg.m_bDeleteSources = g_vlrSettings.m_bEncMoveFiles || (flags & kVlrEncryptDeleteSources);
  dlg.m_nFormat = g_vlrSettings.m_nEncFormat;
  if (!dlg.m_bNewArchive && m_control) {
    VLR_FILEFORMAT format = vlrFileFormat_Veilor;
    if (SUCCEEDED(m_control->get_FileFormat(&format))) dlg.m_nFormat = format;
  }
  if (!(flags & kVlrEncryptNoDialog) && KvxDoModal(dlg) != IDOK) return FALSE;

  run.Expand(files, dlg.m_bRetainStructure, TRUE, FALSE, relativeFolder, dlg.m_bVolumes && dlg.m_bNewArchive);
  const CStringArray& names = run.m_names;

  const CString archive = dlg.m_strName;
  const BOOL encrypted = KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) collection.Add(names[i]);
    const CVlrSettings& s = g_vlrSettings;
    KvxCheck(control->put_ArchivName(CKvxBstr(archive)));
    KvxCheck(control->put_SourceFolder(CKvxBstr(run.m_sourceFolder)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr(relativeFolder ? relativeFolder : "")));
    KvxCheck(control->put_FileFormat(static_cast<VLR_FILEFORMAT>(dlg.m_nFormat)));
    const int row = dlg.m_nFormat >= 0 && dlg.m_nFormat < kVlrFormatCount ? dlg.m_nFormat : 0;
    KvxCheck(control->put_EncryptMethod(static_cast<VLR_ENCRYPTMETHOD>(s.m_formats[row].nEncryptMethod)));
    KvxCheck(control->put_EncryptHeader(dlg.m_bEncryptHeader ? 1 : 0));
    KvxCheck(control->put_Password1(CKvxBstr(dlg.m_strPassword, true)));
    KvxCheck(control->put_PasswordHeader(CKvxBstr(dlg.m_strHeaderPassword, true)));
    KvxCheck(control->put_TargetFolder(CKvxBstr("")));
    KvxCheck(control->put_CreateFolders(1));
    if (dlg.m_bVolumes) {
      CKvxComPtr<IDispatch> dispatch;
      KvxCheck(control->get_VeilorArchivSfx(&dispatch));
      if (!dispatch) KvxThrowComError(E_POINTER);
      CKvxComPtr<IVeilorArchivSfx> sfx;
      KvxCheck(dispatch->QueryInterface(IID_IVeilorArchivSfx, reinterpret_cast<void**>(&sfx)));
      KvxCheck(sfx->put_Type(static_cast<VLR_SFX_TYPE>(s.m_nSfxType)));
      KvxCheck(sfx->put_System(static_cast<VLR_SFX_OS>(s.m_nSfxSystem)));
      KvxCheck(sfx->put_VolumeSize(static_cast<VLR_SFX_VOLUMESIZE>(s.m_nSfxVolumeSize)));
      KvxCheck(sfx->put_Language(static_cast<VLR_SFX_LANGUAGE>(s.m_nSfxLanguage)));
      KvxCheck(sfx->put_OverwriteWithoutPrompt(s.m_bSfxOverwriteWOPrompt));
      KvxCheck(sfx->put_AutoExtract(s.m_bSfxAutoDecrypt));
      KvxCheck(sfx->put_Folder(CKvxBstr(s.m_strSfxFolder)));
      KvxCheck(sfx->put_Command(CKvxBstr(s.m_strSfxCommand)));
    }
    RunEncryptCall(control, collection.Handle(), MainWindowHandle(), (flags & kVlrEncryptNoReplaceQuestion) ? 0 : 1,
                   dlg.m_bVolumes && dlg.m_bNewArchive, archive);
    return TRUE;
  });
  if (!encrypted) return FALSE;
  return AfterEncrypt(run, archive, dlg.m_bDeleteSources, dlg.m_bVolumes && dlg.m_bNewArchive,
                      dlg.m_bVolumes && g_vlrSettings.m_nSfxVolumeSize != 0, flags, dlg.m_strPassword,
                      dlg.m_strHeaderPassword);
}

BOOL CVlrArchivClient::AfterEncrypt(const CKvxRunSources& run, const CString& archive, BOOL deleteSources, BOOL sfx,
                                    BOOL volumes, int flags, const CString& password,
                                    const CString& headerPassword) {
  // A self-extractor is written under the archive's name with ".exe".
  CKvxPath written(archive);
  if (sfx) {
    written.RemoveExtension();
    written += ".exe";
  }
  // Every run is read back: a file the engine passed over fails it; a move wipes what it holds.
  const BOOL wiped = run.Settle(
      written, deleteSources, TRUE,
      [&](LPCSTR whole, const CStringArray& entries, LPCSTR folder) {
    return KvxComGuard([&] {
      IVeilorArchiv* control = Use(m_control);
      CNames collection(control);
      for (INT_PTR i = 0; i < entries.GetSize(); ++i) collection.Add(entries[i]);
      KvxCheck(control->put_ArchivName(CKvxBstr(whole)));
      KvxCheck(control->put_RelativeFolder(CKvxBstr("")));
      KvxCheck(control->put_TargetFolder(CKvxBstr(folder)));
      KvxCheck(control->put_UIParentWnd(0));
      KvxCheck(control->put_UIProgressDlg(0));
      KvxCheck(control->put_UIConfirmReplaceDlg(0));
      KvxCheck(control->put_CreateFolders(1));
      KvxCheck(control->put_Password1(CKvxBstr(password, true)));
      KvxCheck(control->put_PasswordHeader(CKvxBstr(headerPassword, true)));
      KvxRemoveCbtHook();
      KvxCheck(control->Decrypt(collection.Handle()));
      return TRUE;
    });
      },
      sfx && volumes);
  m_strEncryptFolder = WithoutNamePart(archive);
  if (volumes) {
    m_bVolumes = TRUE;
    return wiped;
  }
  if (m_strArchive.IsEmpty()) m_strArchive = archive;
  if (!(flags & kVlrEncryptNoReopen) && !SetArchive(m_strArchive, TRUE)) return FALSE;
  VlrNotifyLocationChanged(KVX_LOCATION_FOLDER, m_strEncryptFolder);
  VlrNotifyLocationChanged(KVX_LOCATION_ENCRYPTED, m_strArchive);
  return wiped;
}

// Encrypting through the wizard.

BOOL CVlrArchivClient::Encrypt(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_vlrSettings.Load();
  if (g_vlrSettings.m_bWizard) return EncryptWizard(files, relativeFolder, flags);
  return EncryptDialog(files, relativeFolder, flags);
}

BOOL CVlrArchivClient::EncryptWizard(const CStringArray& files, LPCSTR relativeFolder, int flags) {
  g_vlrSettings.Load();
  m_bVolumes = FALSE;
  const CString proposed = ProposeArchiveName(files);
  CVlrDlgWizSheet sheet(this, flags, AfxGetMainWnd());
  if (!m_strArchive.IsEmpty()) {
    sheet.m_strName = m_strArchive;
    try {
      IVeilorArchiv* control = Use(m_control);
      VLR_FILEFORMAT format = vlrFileFormat_Veilor;
      KvxCheck(control->get_FileFormat(&format));
      sheet.m_nFormat = format;
      VLR_ENCRYPTMETHOD method = vlrEncryptMethod_DES;
      KvxCheck(control->get_EncryptMethod(&method));
      sheet.m_nMethod = method;
      long header = 0;
      KvxCheck(control->get_EncryptHeader(&header));
      sheet.m_bEncryptHeader = header != 0;
    } catch (const CKvxComError&) {
    }
  } else {
    sheet.m_strName = proposed;
  }
  sheet.m_files.Copy(files);
  sheet.m_strRelativeFolder = relativeFolder ? relativeFolder : "";
  sheet.m_bDeleteSources = (flags & kVlrEncryptDeleteSources) != 0;
  sheet.m_bNewArchive = m_strArchive.IsEmpty();
  CVlrWizPages pages(VlrWizardPicture());
  pages.AddTo(sheet);
  if (flags & kVlrEncryptNoDialog) {
    sheet.m_psh.hwndParent = KvxForegroundParent();
    return RunEncrypt(&sheet, flags);
  }
  const INT_PTR result = KvxDoModal(sheet);
  if (result != ID_WIZFINISH) return FALSE;
  if (sheet.m_psh.hwndParent) return RunEncrypt(&sheet, flags);
  return TRUE;
}

BOOL CVlrArchivClient::RunEncrypt(CVlrDlgWizSheet* sheet, int flags) {
  CKvxRunSources run;
  run.Expand(sheet->m_files, sheet->m_bRetainStructure, sheet->m_bIncludeFolders, FALSE, sheet->m_strRelativeFolder,
             sheet->m_bSelfExtractor && sheet->m_bNewArchive);
  const CStringArray& names = run.m_names;
  const CString archive = sheet->m_strName;
  const CString folder = WithoutNamePart(archive);
  if (!folder.IsEmpty() && !TvoDirectoryExists(folder)) TvoCreateFolderPath(folder);
  const BOOL encrypted = KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) collection.Add(names[i]);
    KvxCheck(control->put_ArchivName(CKvxBstr(archive)));
    KvxCheck(control->put_SourceFolder(CKvxBstr(run.m_sourceFolder)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr(sheet->m_strRelativeFolder)));
    KvxCheck(control->put_FileFormat(static_cast<VLR_FILEFORMAT>(sheet->m_nFormat)));
    KvxCheck(control->put_TargetFolder(CKvxBstr("")));
    KvxCheck(control->put_CreateFolders(1));
    KvxCheck(control->put_EncryptMethod(static_cast<VLR_ENCRYPTMETHOD>(sheet->m_nMethod)));
    KvxCheck(control->put_EncryptHeader(sheet->m_bEncryptHeader ? 1 : 0));
    KvxCheck(control->put_Password1(CKvxBstr(sheet->m_strPassword, true)));
    KvxCheck(control->put_PasswordHeader(CKvxBstr(sheet->m_strHeaderPassword, true)));
    if (sheet->m_bSelfExtractor) {
      CKvxComPtr<IDispatch> dispatch;
      KvxCheck(control->get_VeilorArchivSfx(&dispatch));
      if (!dispatch) KvxThrowComError(E_POINTER);
      CKvxComPtr<IVeilorArchivSfx> sfx;
      KvxCheck(dispatch->QueryInterface(IID_IVeilorArchivSfx, reinterpret_cast<void**>(&sfx)));
      KvxCheck(sfx->put_Type(static_cast<VLR_SFX_TYPE>(sheet->m_nSfxType)));
      KvxCheck(sfx->put_System(static_cast<VLR_SFX_OS>(sheet->m_nSfxSystem)));
      KvxCheck(sfx->put_VolumeSize(static_cast<VLR_SFX_VOLUMESIZE>(sheet->m_nSfxVolumeSize)));
      KvxCheck(sfx->put_Language(static_cast<VLR_SFX_LANGUAGE>(sheet->m_nSfxLanguage)));
      KvxCheck(sfx->put_HintTitle(CKvxBstr(sheet->m_strHintTitle)));
      KvxCheck(sfx->put_HintMsg(CKvxBstr(sheet->m_strHintMsg)));
      KvxCheck(sfx->put_HintBtn(static_cast<VLR_SFX_HINTBTN>(sheet->m_nHintBtn)));
      KvxCheck(sfx->put_InfoAboutMsg(CKvxBstr(sheet->m_strInfoAboutMsg)));
      KvxCheck(sfx->put_OverwriteWithoutPrompt(sheet->m_bOverwriteWOPrompt ? 1 : 0));
      KvxCheck(sfx->put_AutoExtract(sheet->m_bAutoDecrypt ? 1 : 0));
      KvxCheck(sfx->put_Folder(CKvxBstr(sheet->m_strSfxFolder)));
      KvxCheck(sfx->put_Command(CKvxBstr(sheet->m_strSfxCommand)));
      KvxCheck(sfx->put_InstallMsg(CKvxBstr(sheet->m_strInstallMsg)));
      KvxCheck(sfx->put_InstallCmd(CKvxBstr(sheet->m_strInstallCmd)));
      KvxCheck(sfx->put_InstallWaitFor(CKvxBstr(sheet->m_strInstallWaitFor)));
    }
    // The open wizard, the foreground window of a run without the wizard, none after it closed.
    HWND parent = sheet->GetSafeHwnd();
    if (!parent && (flags & kVlrEncryptNoDialog)) parent = sheet->m_psh.hwndParent;
    RunEncryptCall(control, collection.Handle(), static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(parent)), 1,
                   sheet->m_bSelfExtractor && sheet->m_bNewArchive, archive);
    return TRUE;
  });
  if (!encrypted) return FALSE;
  return AfterEncrypt(run, archive, sheet->m_bDeleteSources, sheet->m_bSelfExtractor && sheet->m_bNewArchive,
                      sheet->m_bSelfExtractor && sheet->m_nSfxVolumeSize != 0, flags, sheet->m_strPassword,
                      sheet->m_strHeaderPassword);
}

// Decrypting through the dialog.

void CVlrArchivClient::DefaultDecryptFolder() {
  if (!m_strDecryptFolder.IsEmpty()) return;
  char folder[kTvoMaxPath + 1] = {};
  if (TvoGetSpecialFolderPath(nullptr, 5, folder, sizeof folder) && folder[0])
    m_strDecryptFolder = folder;
  else if (::GetCurrentDirectoryA(sizeof folder, folder))
    m_strDecryptFolder = folder;
}

BOOL CVlrArchivClient::DecryptDialog(const CStringArray& names, int options) {
  DefaultDecryptFolder();
  CVlrDlgDecrypt dlg(AfxGetMainWnd());
  dlg.m_strTarget = m_strDecryptFolder;
  dlg.m_bNoSelection = names.GetSize() == 0;
  if (options & kVlrDecryptAskOverwrite) dlg.m_bPromptOverwrite = TRUE;
  if (dlg.m_bNoSelection) dlg.m_nChoice = 1;
  if (!(options & kVlrDecryptNoDialog) && KvxDoModal(dlg) != IDOK) return FALSE;
  m_strDecryptFolder = dlg.m_strTarget;
  return KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    CNames collection(control);
    if (dlg.m_nChoice == 0) {
      for (INT_PTR i = 0; i < names.GetSize(); ++i) collection.Add(names[i]);
    } else if (dlg.m_nChoice == 1) {
      collection.Add("*.*");
    } else {
      const CString pattern = dlg.m_strPattern.Left(259);
      for (int start = 0; start <= pattern.GetLength();) {
        int end = pattern.Find(';', start);
        if (end < 0) end = pattern.GetLength();
        if (end > start) collection.Add(pattern.Mid(start, end - start));
        start = end + 1;
      }
    }
    KvxCheck(control->put_ArchivName(CKvxBstr(m_strArchive)));
    KvxCheck(control->put_RelativeFolder(CKvxBstr("")));
    KvxCheck(control->put_TargetFolder(CKvxBstr(m_strDecryptFolder)));
    KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
    KvxCheck(control->put_UIProgressDlg(1));
    KvxCheck(control->put_UIConfirmReplaceDlg(dlg.m_bPromptOverwrite ? 1 : 0));
    KvxCheck(control->put_CreateFolders(dlg.m_bCreateFolders ? 1 : 0));
    if (dlg.m_nChoice != 1) KvxCheck(control->put_RelativeFolder(CKvxBstr(m_strRelativeFolder)));
    PutCachedPasswords(control, m_strArchive);
    KvxRemoveCbtHook();
    KvxCheck(control->Decrypt(collection.Handle()));
    StorePasswords(control, m_strArchive);
    VlrNotifyLocationChanged(KVX_LOCATION_FOLDER, m_strDecryptFolder);
    return TRUE;
  });
}

BOOL CVlrArchivClient::DecryptArchives(const CStringArray& archives) {
  g_vlrSettings.Load();
  DefaultDecryptFolder();
  CVlrDlgDecrypt dlg(AfxGetMainWnd());
  if (!KvxAskTargetForArchives(dlg, m_strDecryptFolder)) return FALSE;
  const BOOL done = KvxComGuard([&] {
    IVeilorArchiv* control = Use(m_control);
    for (INT_PTR i = 0; i < archives.GetSize(); ++i) {
      CNames collection(control);
      collection.Add("*.*");
      KvxCheck(control->put_FileFormat(vlrFileFormat_Unknown));
      KvxCheck(control->put_ArchivName(CKvxBstr(archives[i])));
      KvxCheck(control->put_RelativeFolder(CKvxBstr("")));
      KvxCheck(control->put_TargetFolder(CKvxBstr(m_strDecryptFolder)));
      KvxCheck(control->put_UIParentWnd(MainWindowHandle()));
      KvxCheck(control->put_UIProgressDlg(1));
      KvxCheck(control->put_UIConfirmReplaceDlg(1));
      KvxCheck(control->put_CreateFolders(1));
      KvxRemoveCbtHook();
      KvxCheck(control->Decrypt(collection.Handle()));
    }
    return TRUE;
  });
  if (!done) return FALSE;
  VlrNotifyLocationChanged(KVX_LOCATION_FOLDER, m_strDecryptFolder);
  return TRUE;
}
