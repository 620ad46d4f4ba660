#include "Kmp3ArchivClient.h"

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "TvoUtil.h"
#include "kvx_fileop.h"

namespace {

const char kProgId[] = "Tarvoni.KompraX.3";
const char kControlFile[] = "Tarvoni\\KompraX 3\\KompraX3.dll";

template <class T>
CKvxComPtr<T> SubObject(IKompraArchiv3* control, HRESULT (STDMETHODCALLTYPE IKompraArchiv3::*get)(IDispatch**),
                        const IID& iid) {
  IDispatch* dispatch = nullptr;
  KvxCheck((control->*get)(&dispatch), IID_IKompraArchiv3);
  CKvxComPtr<T> result;
  try {
    result.QueryFrom(dispatch, iid);
  } catch (...) {
    if (dispatch) dispatch->Release();
    throw;
  }
  if (dispatch) dispatch->Release();
  return result;
}

}  // namespace

CKmp3ArchivClient::CKmp3ArchivClient(DWORD disabledFormats)
    : m_bVolumes(0), m_bControlCreated(0), m_info(), m_dwDisabledFormats(disabledFormats) {}

CKmp3ArchivClient::~CKmp3ArchivClient() { ReleaseControl(); }

BOOL CKmp3ArchivClient::RegisterControl() { return KvxRegisterControlFile(kControlFile); }

BOOL CKmp3ArchivClient::CreateControl() {
  if (m_bControlCreated) return TRUE;
  return KvxComGuard([&] {
    KvxCreateControl(kProgId, kControlFile, IID_IKompraArchiv3, reinterpret_cast<void**>(&m_pControl));
    m_bControlCreated = TRUE;
    return TRUE;
  });
}

BOOL CKmp3ArchivClient::ReleaseControl() {
  StopWatches();
  if (m_bControlCreated) m_pControl.Release();
  m_bControlCreated = FALSE;
  return TRUE;
}

BOOL CKmp3ArchivClient::OpenArchiv(LPCSTR path, BOOL showErrors) {
  StopWatches();
  g_kmp3Settings.Load();
  // The path may be this client's own archive path.
  const CString archive = path;
  m_strArchiv = archive;
  try {
    KvxCheck(Control()->Initialize(CKvxBstr(archive)), IID_IKompraArchiv3);
  } catch (const CKvxComError& error) {
    if (showErrors) ShowComError(error);
    m_strArchiv.Empty();
    return FALSE;
  }
  ReadArchivInfo();
  return TRUE;
}

BOOL CKmp3ArchivClient::ReadArchivInfo() {
  m_info = ArchivInfoBlock();
  m_strMainComment.Empty();
  try {
    auto info = SubObject<IKompraArchivInfo3>(Control(), &IKompraArchiv3::get_KompraArchivInfo,
                                              IID_IKompraArchivInfo3);
    const IID& iid = IID_IKompraArchivInfo3;
    auto word = [](auto& value) { return reinterpret_cast<DWORD*>(&value); };
    KvxCheck(info->get_FileFormat2(reinterpret_cast<KMP3_FILEFORMAT2*>(word(m_info.dwFileFormat2))), iid);
    KvxCheck(info->get_ArcerMajorVersion(reinterpret_cast<LONG*>(word(m_info.dwArcerMajorVersion))), iid);
    KvxCheck(info->get_ArcerMinorVersion(reinterpret_cast<LONG*>(word(m_info.dwArcerMinorVersion))), iid);
    KvxCheck(info->get_DictionarySize(reinterpret_cast<KMP3_MEMBLOCKSIZE*>(word(m_info.dwDictionarySize))), iid);
    KvxCheck(info->get_Comment(reinterpret_cast<KMP3_COMMENT*>(word(m_info.dwComment))), iid);
    KvxCheck(info->get_RecoveryLevel(reinterpret_cast<KMP3_RECOVERYLEVEL*>(word(m_info.dwRecoveryLevel))), iid);
    KvxCheck(info->get_Encryption(reinterpret_cast<LONG*>(word(m_info.dwEncryption))), iid);
    KvxCheck(info->get_Solid(reinterpret_cast<KMP3_SOLID*>(word(m_info.dwSolid))), iid);
    KvxCheck(info->get_HostOS(reinterpret_cast<KMP3_HOSTOS*>(word(m_info.dwHostOS))), iid);
    KvxCheck(info->get_TotalFiles(reinterpret_cast<LONG*>(word(m_info.dwTotalFiles))), iid);
    KvxCheck(info->get_CompressedSize(reinterpret_cast<LONG*>(word(m_info.dwCompressedSize))), iid);
    KvxCheck(info->get_UncompressedSize(reinterpret_cast<LONG*>(word(m_info.dwUncompressedSize))), iid);
    KvxCheck(info->get_Ratio(reinterpret_cast<LONG*>(word(m_info.dwRatio))), iid);
    CKvxBstr comment;
    KvxCheck(info->get_MainComment(&comment), iid);
    m_strMainComment = comment.Ansi();
    return TRUE;
  } catch (const CKvxComError& error) {
    ShowComError(error);
    return FALSE;
  }
}

BOOL CKmp3ArchivClient::GetArchivInfo(ArchivInfoBlock& info) {
  info = m_info;
  return TRUE;
}

CString CKmp3ArchivClient::GetArchivName() { return m_strArchiv; }
CString CKmp3ArchivClient::GetMainComment() { return m_strMainComment; }
CString CKmp3ArchivClient::GetRelativeFolder() { return m_strRelativeFolder; }

void CKmp3ArchivClient::ShowComError(const CKvxComError& error) { KvxShowComError(error); }

IKompraArchiv3* CKmp3ArchivClient::Control() {
  if (!m_pControl) KvxThrowComError(E_POINTER);
  return m_pControl.Get();
}

CKvxComPtr<IKompraArchivOptions3> CKmp3ArchivClient::Options() {
  return SubObject<IKompraArchivOptions3>(Control(), &IKompraArchiv3::get_KompraArchivOptions,
                                          IID_IKompraArchivOptions3);
}

CKvxComPtr<IKompraArchivUI3> CKmp3ArchivClient::UI() {
  return SubObject<IKompraArchivUI3>(Control(), &IKompraArchiv3::get_KompraArchivUI, IID_IKompraArchivUI3);
}

CKvxComPtr<IKompraArchivSfx3> CKmp3ArchivClient::Sfx() {
  return SubObject<IKompraArchivSfx3>(Control(), &IKompraArchiv3::get_KompraArchivSfx, IID_IKompraArchivSfx3);
}

CKvxComPtr<IKompraFileNameCollection3> CKmp3ArchivClient::NewCollection(LONG& handle) {
  VARIANT result;
  ::VariantInit(&result);
  handle = 0;
  KvxCheck(Control()->InitFileNameCollection(&handle, &result), IID_IKompraArchiv3);
  CKvxComPtr<IKompraFileNameCollection3> collection;
  try {
    if (result.vt != VT_DISPATCH) KvxThrowComError(E_NOINTERFACE);
    collection.QueryFrom(result.pdispVal, IID_IKompraFileNameCollection3);
  } catch (...) {
    ::VariantClear(&result);
    throw;
  }
  ::VariantClear(&result);
  return collection;
}

HRESULT CKmp3ArchivClient::AddFileName(IKompraFileNameCollection3* collection, LPCSTR name) {
  if (!collection) KvxThrowComError(E_POINTER);
  return KvxCheck(collection->AddFileName(CKvxBstr(name)), IID_IKompraFileNameCollection3);
}

void CKmp3ArchivClient::TargetFolder(IKompraArchivOptions3* options, LPCSTR folder) {
  if (!options) KvxThrowComError(E_POINTER);
  KvxCheck(options->put_TargetFolder(CKvxBstr(folder)), IID_IKompraArchivOptions3);
}

void CKmp3ArchivClient::AddNames(IKompraFileNameCollection3* collection, const CStringArray& names,
                                 const CWordArray& folders) {
  if (!collection) KvxThrowComError(E_POINTER);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    const LONG folder = i < folders.GetSize() && folders[i] ? 1 : 0;
    KvxCheck(collection->AddFileName2(CKvxBstr(names[i]), folder), IID_IKompraFileNameCollection3);
  }
}

void CKmp3ArchivClient::PutUI(HWND parent, long progress, long confirmDelete, long confirmReplace) {
  auto ui = UI();
  const IID& iid = IID_IKompraArchivUI3;
  KvxCheck(ui->put_UIParentWnd(static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(parent))), iid);
  KvxCheck(ui->put_UIProgressDlg(progress), iid);
  KvxCheck(ui->put_UIConfirmDeleteDlg(confirmDelete), iid);
  KvxCheck(ui->put_UIConfirmReplaceDlg(confirmReplace), iid);
}

HWND CKmp3ArchivClient::MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

CString CKmp3ArchivClient::PersonalFolder() {
  char folder[kTvoMaxPath + 1] = {};
  if (TvoGetSpecialFolderPath(nullptr, 5, folder, sizeof folder) && folder[0]) return folder;
  if (::GetCurrentDirectoryA(sizeof folder, folder)) return folder;
  return CString();
}

void CKmp3ArchivClient::NotifyLocation(int kind, LPCSTR text) {
  HWND main = MainWindow();
  if (!main) return;
  CString location = text;
  if (kind == KVX_LOCATION_FOLDER) {
    char full[MAX_PATH + 1] = {};
    const DWORD n = ::GetFullPathNameA(text, MAX_PATH, full, nullptr);
    if (n > 0 && n < MAX_PATH) location = full;
  }
  ::PostMessageA(main, WM_KVX_LOCATIONCHANGED, static_cast<WPARAM>(kind), static_cast<LPARAM>(g_kvxFileOperation.AddChangedFolder(location)));
}

BOOL CKmp3ArchivClient::ReopenAndNotify() {
  const BOOL reopened = OpenArchiv(m_strArchiv, FALSE);
  NotifyLocation(KVX_LOCATION_ARCHIVE, m_strArchiv);
  return reopened;
}
