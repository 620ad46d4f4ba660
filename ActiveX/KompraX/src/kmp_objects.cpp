#include "kmp_objects.h"

#include <cstdlib>
#include <cstring>

#include "KompraXResources.h"
#include "TvoUtil.h"

const CtlDialogIds kKmpDialogIds = {
    CTL_IDD_DELETE_FILE,    CTL_IDD_DELETE_FOLDER, CTL_IDD_DELETE_SEVERAL,  CTL_IDD_NEXTDISK,
    CTL_IDD_PROGRESS2,      CTL_IDD_PROGRESS1,     CTL_IDD_REPLACE,         CTL_IDD_PASSWORD,
    CTL_IDC_PROGRESS_EXTRA, CTL_IDC_REPLACE_ALL,   CTL_IDC_REPLACE_NEWICON, CTL_IDC_REPLACE_NEWDATA,
    CTL_IDC_REPLACE_BYTES,  CTL_IDC_REPLACE_KB,    100};

// File-name collection.

STDMETHODIMP CKompraFileNameCollection::get_FileNameCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(m_names.Names().size());
  return S_OK;
}

STDMETHODIMP CKompraFileNameCollection::get_FileName(LONG item, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (item < 0 || item >= static_cast<LONG>(m_names.Names().size())) return E_INVALIDARG;
  return CtlPutBstr(name, m_names.Names()[static_cast<std::size_t>(item)].name);
}

// Find data.

CKompraFindData::CKompraFindData(CFwComModule& module, const CtlListEntry& entry, bool fullPath)
    : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()), m_entry(entry),
      m_name(CCtlListing::NameOf(entry, fullPath)) {}

void* CKompraFindData::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IKompraFindData3) return static_cast<IKompraFindData3*>(this);
  return nullptr;
}

STDMETHODIMP CKompraFindData::get_Date(DATE* v) {
  if (!v) return E_POINTER;
  *v = CtlVariantDate(m_entry.time);
  return S_OK;
}

// Options.

CKompraArchivOptions::CKompraArchivOptions(CFwComModule& module)
    : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()) {
  Reset();
}

CKompraArchivOptions::~CKompraArchivOptions() { ::SecureZeroMemory(v.password.data(), v.password.size()); }

void* CKompraArchivOptions::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IKompraArchivOptions3)
    return static_cast<IKompraArchivOptions3*>(this);
  return nullptr;
}

void CKompraArchivOptions::Reset() {
  ::SecureZeroMemory(v.password.data(), v.password.size());
  v = KmpOptions();
}

STDMETHODIMP CKompraArchivOptions::put_ArchivName(BSTR value) {
  const std::string name = CtlAnsi(value);
  if (name.empty()) {
    v.archivName.clear();
    return S_OK;
  }
  char full[kTvoMaxPath] = {};
  // A name that cannot be made absolute within the limit names no archive.
  if (!_fullpath(full, name.c_str(), sizeof full)) return E_INVALIDARG;
  v.archivName = full;
  return S_OK;
}

// The first form counts one lower; its "unknown" stays unknown both ways.
STDMETHODIMP CKompraArchivOptions::get_ArchivFormat(KMP3_FILEFORMAT* out) {
  return CtlGet(out, v.format2 == kmp::kFormatUnknown ? kmp::kFormatUnknown : v.format2 - 1);
}

STDMETHODIMP CKompraArchivOptions::put_ArchivFormat(KMP3_FILEFORMAT value) {
  if (value < kmpFileFormat_Unknown || value > kmp::kFormatCount - 2) return E_INVALIDARG;
  v.format2 = value == kmpFileFormat_Unknown ? kmp::kFormatUnknown : static_cast<int>(value) + 1;
  return S_OK;
}

// Self-extractor settings.

STDMETHODIMP CKompraArchivSfx::get_VolumeSize(KMP3_SFX_VOLUMESIZE* v) {
  if (!v) return E_POINTER;
  *v = static_cast<KMP3_SFX_VOLUMESIZE>(settings.volumeCode >= 1 && settings.volumeCode <= 4 ? settings.volumeCode : 0);
  return S_OK;
}

STDMETHODIMP CKompraArchivSfx::put_VolumeSize(KMP3_SFX_VOLUMESIZE v) {
  settings.volumeCode = v >= 1 && v <= 4 ? static_cast<int>(v) : 0;
  return S_OK;
}

// UI switches and the callbacks' answers.

CKompraArchivUI::CKompraArchivUI(CFwComModule& module)
    : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()), CCtlArchiveUI(KmpModule(), kKmpDialogIds) {}

CKompraArchivUI::~CKompraArchivUI() {
  ::SecureZeroMemory(m_password, sizeof m_password);
  ::SecureZeroMemory(m_given, sizeof m_given);
}

void CKompraArchivUI::GivePassword(const std::string& password) {
  ::SecureZeroMemory(m_given, sizeof m_given);
  lstrcpynA(m_given, password.c_str(), 250);
  m_givenTried = false;
}

void* CKompraArchivUI::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IKompraArchivUI3) return static_cast<IKompraArchivUI3*>(this);
  return nullptr;
}

STDMETHODIMP CKompraArchivUI::put_UIParentWnd(UINT window) {
  m_parent = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window));
  return S_OK;
}

STDMETHODIMP CKompraArchivUI::put_UIProgressDlg(LONG on) {
  m_progressDialog = on != 0;
  return S_OK;
}

STDMETHODIMP CKompraArchivUI::put_UIConfirmDeleteDlg(LONG on) {
  m_confirmDelete = on != 0;
  return S_OK;
}

STDMETHODIMP CKompraArchivUI::put_UIConfirmReplaceDlg(LONG on) {
  m_confirmReplace = on != 0;
  m_replace.ForgetReplaceAll();
  return S_OK;
}

int CKompraArchivUI::OnPassword(char* buffer, const char* entry) {
  if (m_given[0] && !m_givenTried) {
    lstrcpynA(buffer, m_given, 250);
    m_givenTried = true;
    return 1;
  }
  // The last password typed is offered once per file before the question comes.
  if (m_password[0] && !m_reuse) {
    lstrcpynA(buffer, m_password, 250);
    m_reuse = true;
    return 1;
  }
  m_reuse = false;
  ::SecureZeroMemory(m_password, sizeof m_password);
  CKmpPasswordDlg dialog(Resources(), m_ids);
  lstrcpynA(dialog.m_name, NamePart(entry).c_str(), sizeof dialog.m_name);
  const int answer = Ask([&] { return dialog.AskPassword(QuestionOwner()); });
  if (answer != 1) return 0;
  lstrcpynA(buffer, dialog.m_password, 250);
  lstrcpynA(m_password, dialog.m_password, 250);
  ::SecureZeroMemory(dialog.m_password, sizeof dialog.m_password);
  return 1;
}

// Archive information.

CKompraArchivInfo::CKompraArchivInfo(CFwComModule& module) : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()) {}

void* CKompraArchivInfo::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IKompraArchivInfo3) return static_cast<IKompraArchivInfo3*>(this);
  return nullptr;
}

void CKompraArchivInfo::Reset() {
  std::memset(&m_summary, 0, sizeof m_summary);
  m_comment.clear();
}

void CKompraArchivInfo::Take(const ArcExtraInfo& summary, const std::string& comment) {
  m_summary = summary;
  m_comment = comment;
}
