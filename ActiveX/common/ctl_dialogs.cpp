#include "ctl_dialogs.h"

#include <shellapi.h>

#include <cstring>
#include <vector>

#include "TvoUtil.h"
#include "ctl_format.h"
#include "ctl_progress.h"

namespace {

// Posted by the worker: the dialog ends itself on its own thread.
constexpr UINT WM_CTL_ENDPROGRESS = 0x8065;

}  // namespace

INT_PTR CCtlDialog::Run(HWND owner) {
  return ::DialogBoxParamA(m_resources, MAKEINTRESOURCEA(m_template), owner, &CCtlDialog::Proc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CCtlDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CCtlDialog*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    self->m_hWnd = window;
    self->OnInit();
    return TRUE;
  }
  auto* self = reinterpret_cast<CCtlDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  if (!self) return FALSE;
  if (message == WM_NCDESTROY) {
    self->OnMessage(message, wParam, lParam);
    self->m_hWnd = nullptr;
    return FALSE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) <= 1) return self->OnCommand(LOWORD(wParam)) ? TRUE : FALSE;
  return self->OnMessage(message, wParam, lParam) ? TRUE : FALSE;
}

std::string CCtlDialog::ItemText(UINT id) const {
  char text[1024] = {};
  ::GetDlgItemTextA(m_hWnd, static_cast<int>(id), text, sizeof text);
  return text;
}

void CCtlDialog::SetItemText(UINT id, const std::string& text) const {
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(id), text.c_str());
}

std::string CCtlDialog::String(UINT id) const {
  char text[1024] = {};
  const int n = id ? ::LoadStringA(m_resources, id, text, sizeof text) : 0;
  return n > 0 ? std::string(text, n) : std::string();
}

// Delete confirmation.

namespace {

class CCtlDeleteDlg : public CCtlDialog {
 public:
  CCtlDeleteDlg(HINSTANCE resources, UINT templateId, std::string text, UINT textId)
      : CCtlDialog(resources, templateId), m_text(std::move(text)), m_textId(textId) {}

 private:
  void OnInit() override { SetItemText(m_textId, CtlFormatPrintf(ItemText(m_textId), {m_text})); }
  bool OnCommand(WORD id) override {
    if (id != IDYES && id != IDNO) return false;
    ::EndDialog(m_hWnd, id);
    return true;
  }
  std::string m_text;
  UINT m_textId;
};

}  // namespace

BOOL CtlConfirmDelete(HINSTANCE resources, const CtlDialogIds& ids, HWND owner, int count,
                      const std::string& name, bool folder, UINT textId) {
  std::string text;
  UINT templateId = ids.deleteSeveral;
  if (count == 1) {
    SHFILEINFOA info = {};
    ::SHGetFileInfoA(name.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_USEFILEATTRIBUTES);
    text = info.szDisplayName[0] ? info.szDisplayName : name;
    templateId = folder ? ids.deleteFolder : ids.deleteFile;
  } else {
    text = std::to_string(count);
  }
  CCtlDeleteDlg dialog(resources, templateId, text, textId);
  return dialog.Run(owner) == IDYES;
}

bool CtlFreeSpace(const char* path, ULONGLONG& freeBytes) {
  char root[kTvoMaxPath] = {};
  lstrcpynA(root, path ? path : "", sizeof root);
  TvoPathStripToRoot(root);
  if (TvoPathIsUNC(root)) TvoPathAddBackslash(root);
  ULARGE_INTEGER available = {}, total = {}, free = {};
  if (!::GetDiskFreeSpaceExA(root, &available, &total, &free)) return false;
  freeBytes = available.QuadPart;
  return true;
}

// Next disk.

int CKmpNextDiskDlg::AskNextDisk(HWND owner) { return Run(owner) == IDOK ? 1 : 2; }

void CKmpNextDiskDlg::OnInit() {
  SetItemText(kCtlNextDiskText, CtlFormatPrintf(ItemText(kCtlNextDiskText), {std::to_string(m_disk)}));
  ::SendDlgItemMessageA(m_hWnd, kCtlNextDiskPath, EM_LIMITTEXT, 259, 0);
  SetItemText(kCtlNextDiskPath, m_path);
}

bool CKmpNextDiskDlg::OnCommand(WORD id) {
  if (id == kCtlNextDiskBrowse) {
    char folder[kTvoMaxPath] = {};
    ::GetDlgItemTextA(m_hWnd, kCtlNextDiskPath, folder, sizeof folder);
    if (TvoBrowseForFolderTitleId(m_resources, m_hWnd, folder, kCtlStrBrowseTitle)) SetItemText(kCtlNextDiskPath, folder);
    return true;
  }
  if (id == IDOK) {
    char folder[kTvoMaxPath] = {};
    ::GetDlgItemTextA(m_hWnd, kCtlNextDiskPath, folder, sizeof folder);
    ULONGLONG freeBytes = 0;
    // A disk whose free space cannot be read is left to the engine to try.
    if (CtlFreeSpace(folder, freeBytes) && freeBytes < m_bytesNeeded) {
      ::MessageBoxA(m_hWnd, String(kCtlStrNoSpace).c_str(), String(m_ids.boxTitle).c_str(), MB_OK | MB_ICONINFORMATION);
      return true;
    }
    lstrcpynA(m_path, folder, sizeof m_path);
    ::EndDialog(m_hWnd, IDOK);
    return true;
  }
  if (id == IDCANCEL) {
    ::EndDialog(m_hWnd, IDCANCEL);
    return true;
  }
  return false;
}

// Password.

int CKmpPasswordDlg::AskPassword(HWND owner) { return Run(owner) == IDOK ? 1 : 2; }

void CKmpPasswordDlg::OnInit() {
  const std::string format = m_textId ? String(m_textId) : ItemText(kCtlPasswordText);
  SetItemText(kCtlPasswordText, CtlFormatPrintf(format, {m_name}));
  ::SendDlgItemMessageA(m_hWnd, kCtlPasswordEdit, EM_LIMITTEXT, 250, 0);
}

bool CKmpPasswordDlg::OnCommand(WORD id) {
  if (id == IDOK) {
    char typed[256] = {};
    ::GetDlgItemTextA(m_hWnd, kCtlPasswordEdit, typed, sizeof typed);
    lstrcpynA(m_password, typed, 250);
    ::SecureZeroMemory(typed, sizeof typed);
    ::EndDialog(m_hWnd, IDOK);
    return true;
  }
  if (id == IDCANCEL) {
    ::EndDialog(m_hWnd, IDCANCEL);
    return true;
  }
  return false;
}

// Progress.

void CKmpProgressDlg::Prepare(HANDLE worker, UINT templateId, UINT titleId, UINT oneNameId, UINT twoNameId) {
  m_worker = worker;
  m_template = templateId;
  m_cancel = 0;
  SetTextIds(titleId, oneNameId, twoNameId);
  m_oneName.clear();
  m_twoName.clear();
}

void CKmpProgressDlg::SetTextIds(UINT titleId, UINT oneNameId, UINT twoNameId) {
  m_titleId = titleId;
  m_oneNameId = oneNameId;
  m_twoNameId = twoNameId;
}

INT_PTR CKmpProgressDlg::ShowProgress(HWND owner) {
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&classes);
  return Run(owner);
}

void CKmpProgressDlg::OnInit() {
  for (UINT bar : {kCtlProgressFileBar, kCtlProgressTotalBar}) {
    // The one-bar template has no total bar.
    const HWND window = ::GetDlgItem(m_hWnd, static_cast<int>(bar));
    if (!window) continue;
    TvoAttachGradientProgress(window);
    ::SendMessageA(window, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  }
  ApplyTexts();
  ::PostMessageA(m_hWnd, WM_CTL_RESUMEWORKER, 0, 0);
}

bool CKmpProgressDlg::OnCommand(WORD id) {
  if (id != IDCANCEL) return false;
  // The worker stops at its next progress report and ends the dialog then.
  ::InterlockedExchange(&m_cancel, 1);
  return true;
}

bool CKmpProgressDlg::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_CTL_RESUMEWORKER) {
    if (m_worker) ::ResumeThread(m_worker);
    return true;
  }
  if (message == WM_CTL_ENDPROGRESS) {
    ::EndDialog(m_hWnd, static_cast<INT_PTR>(wParam));
    return true;
  }
  return false;
}

void CKmpProgressDlg::ApplyTexts() {
  m_oneName = String(m_oneNameId);
  m_twoName = String(m_twoNameId);
  if (m_hWnd && m_titleId) ::SetWindowTextA(m_hWnd, String(m_titleId).c_str());
}

void CKmpProgressDlg::SetCurrentFile(const std::string& text) {
  if (!m_hWnd) return;
  SetItemText(kCtlProgressFile, text);
  SetFileBar(0);
}

void CKmpProgressDlg::SetPathLine(const char* first, const char* second) {
  if (!m_hWnd) return;
  std::string line;
  if (first && *first && (!second || !*second)) line = CtlFormatMessage(m_oneName, {first});
  else if (first && *first) line = CtlFormatMessage(m_twoName, {first, second});
  else if (second) line.assign(second, strnlen(second, 254));
  if (line.size() > 255) line.resize(255);
  SetItemText(kCtlProgressPath, line);
  SetItemText(m_ids.progressExtraLine, "");
}

void CKmpProgressDlg::SetFileBar(int percent) {
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, kCtlProgressFileBar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CKmpProgressDlg::SetTotalBar(int percent) {
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, kCtlProgressTotalBar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CKmpProgressDlg::ShowRemaining(DWORD seconds) {
  if (!m_hWnd) return;
  const CtlRemainingText r = CtlRemaining(seconds);
  SetItemText(kCtlProgressRemaining, CtlFormatPrintf(String(r.stringId), {std::to_string(r.value)}));
}

void CKmpProgressDlg::EndProgress() {
  if (HWND window = m_hWnd) ::PostMessageA(window, WM_CTL_ENDPROGRESS, 1, 0);
}

// Replace.

int CKmpReplaceDlg::AskReplace(HWND owner, const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& replacement) {
  m_existing = existing;
  m_replacement = replacement;
  m_category = (existing.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)     ? kSystem
               : (existing.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? kReadOnly
                                                                       : kPlain;
  if (m_allPlain || (m_category == kSystem && m_allSystem) || (m_category == kReadOnly && m_allReadOnly)) return 0;
  const INT_PTR answer = Run(owner);
  if (m_icon) ::DestroyIcon(m_icon);
  m_icon = nullptr;
  if (answer == IDCANCEL) return 2;
  if (answer == IDNO) return 1;
  if (answer == static_cast<INT_PTR>(m_ids.replaceAll)) {
    (m_category == kSystem ? m_allSystem : m_category == kReadOnly ? m_allReadOnly : m_allPlain) = true;
    return 0;
  }
  return 0;  // "Ja", or a dialog that could not be made
}

std::string CKmpReplaceDlg::DataLine(const WIN32_FIND_DATAA& data) const {
  return CtlFileDataLine(m_bytes, m_kilobytes, data);
}

std::string CtlFileDataLine(const std::string& bytesFormat, const std::string& kilobytesFormat,
                            const WIN32_FIND_DATAA& data) {
  FILETIME local = {};
  SYSTEMTIME st = {};
  ::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  ::FileTimeToSystemTime(&local, &st);
  char date[128] = {}, time[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, &st, nullptr, time, sizeof time);
  const DWORD size = data.nFileSizeLow;
  if (size < 1024) return CtlFormatMessage(bytesFormat, {date, time, std::to_string(size)});
  return CtlFormatMessage(kilobytesFormat, {date, time, std::to_string(size / 1024)});
}

void CKmpReplaceDlg::OnInit() {
  m_bytes = ItemText(m_ids.replaceBytes);
  m_kilobytes = ItemText(m_ids.replaceKilobytes);
  SHFILEINFOA info = {};
  if (::SHGetFileInfoA(m_existing.cFileName, 0, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES) && info.hIcon) {
    ::SendDlgItemMessageA(m_hWnd, kCtlReplaceOldIcon, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
    ::SendDlgItemMessageA(m_hWnd, static_cast<int>(m_ids.replaceNewIcon), STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
    m_icon = info.hIcon;
  }
  const UINT shown = m_category == kSystem ? kCtlReplaceSystem : m_category == kReadOnly ? kCtlReplaceReadOnly : kCtlReplacePlain;
  for (UINT id : {kCtlReplacePlain, kCtlReplaceReadOnly, kCtlReplaceSystem})
    ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), id == shown ? SW_SHOW : SW_HIDE);
  char name[MAX_PATH] = {};
  lstrcpynA(name, m_existing.cFileName, sizeof name);
  SetItemText(shown, CtlFormatMessage(ItemText(shown), {name}));
  SetItemText(kCtlReplaceOldData, DataLine(m_existing));
  SetItemText(m_ids.replaceNewData, DataLine(m_replacement));
}

bool CKmpReplaceDlg::OnCommand(WORD id) {
  if (id != IDYES && id != IDNO && id != IDCANCEL && id != m_ids.replaceAll) return false;
  ::EndDialog(m_hWnd, id);
  return true;
}
