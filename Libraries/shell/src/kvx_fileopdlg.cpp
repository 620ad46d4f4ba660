// The dialogs of the file operations.
#include "kvx_fileopdlg.h"

#include <cstdlib>
#include <cstring>

#include "KvxFunctions.h"
#include "KvxMessageBox.h"
#include "KvxResourceGuard.h"
#include "KvxVersionInfo.h"
#include "TvoUtil.h"
#include "kvx_fileop_core.h"
#include "kvx_fileop_ids.h"

#include <commctrl.h>

namespace {

constexpr UINT kResumeEngine = 0x8064;

// The text as a number of at most three digits and within the bounds.
bool ReadNumber(HWND dialog, int id, DWORD low, DWORD high, DWORD& value) {
  char text[16] = {};
  ::GetDlgItemTextA(dialog, id, text, sizeof text);
  if (!text[0] || std::strlen(text) > 3) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  const DWORD n = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  if (n < low || n > high) return false;
  value = n;
  return true;
}

void SetNumber(HWND dialog, int id, DWORD value) { ::SetDlgItemInt(dialog, id, value, FALSE); }

HICON LibraryIcon(UINT id) {
  return static_cast<HICON>(::LoadImageA(KvxGetResourceModule(), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

HICON ShellIcon(LPCSTR path) {
  SHFILEINFOA info = {};
  if (!::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON)) return nullptr;
  return info.hIcon;
}

}  // namespace

CString KvxFopText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

CString KvxFopName(LPCSTR path) { return CString(TvoPathFindFileName(path ? path : "")); }

// ---- The delete question ----

CKvxFileOpDeleteDlg::CKvxFileOpDeleteDlg(DWORD options, DWORD files, DWORD folders, LPCSTR firstPath,
                                         DWORD quickWipe, DWORD fillByte, DWORD passes, CWnd* parent)
    : CDialog(options & KVX_FOP_WIPE ? IDD_KVX_FOP_DELETE_WIPE : IDD_KVX_FOP_DELETE, parent),
      m_options(options), m_files(files), m_folders(folders), m_firstPath(firstPath ? firstPath : ""),
      m_quickWipe(quickWipe), m_fillByte(fillByte), m_passes(passes) {}

INT_PTR CKvxFileOpDeleteDlg::DoModal() {
  CKvxResourceGuard guard;
  return CDialog::DoModal();
}

BOOL CKvxFileOpDeleteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString title;
  CString text;
  if (m_files == 1 && m_folders == 0) {
    title = KvxFopText(IDS_KVX_FOP_DELETE_FILE_TITLE);
    text.FormatMessage(IDS_KVX_FOP_DELETE_FILE, static_cast<LPCSTR>(KvxFopName(m_firstPath)));
  } else if (m_files == 0 && m_folders == 1) {
    title = KvxFopText(IDS_KVX_FOP_DELETE_FOLDER_TITLE);
    text.FormatMessage(IDS_KVX_FOP_DELETE_FOLDER, static_cast<LPCSTR>(KvxFopName(m_firstPath)));
  } else {
    title = KvxFopText(IDS_KVX_FOP_DELETE_MANY_TITLE);
    text.FormatMessage(IDS_KVX_FOP_DELETE_MANY, static_cast<UINT_PTR>(m_files + m_folders));
  }
  SetWindowText(title);
  SetDlgItemText(IDC_KVX_FOP_TEXT, text);
  SendDlgItemMessage(IDC_KVX_FOP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(LibraryIcon(IDI_KVX_FOP_DELETE)));
  if (WithSettings()) {
    CheckDlgButton(IDC_KVX_FOP_QUICK, m_quickWipe == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_KVX_FOP_DOD, m_quickWipe == 0 ? BST_CHECKED : BST_UNCHECKED);
    SetNumber(m_hWnd, IDC_KVX_FOP_FILL, m_fillByte);
    SendDlgItemMessage(IDC_KVX_FOP_PASSES_SPIN, UDM_SETRANGE32, 1, 10);
    SetNumber(m_hWnd, IDC_KVX_FOP_PASSES, m_passes);
    EnableFill();
  }
  ::SetForegroundWindow(m_hWnd);
  ::SetActiveWindow(m_hWnd);
  return TRUE;
}

void CKvxFileOpDeleteDlg::EnableFill() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_KVX_FOP_FILL), IsDlgButtonChecked(IDC_KVX_FOP_QUICK) == BST_CHECKED);
}

bool CKvxFileOpDeleteDlg::TakeSettings() {
  DWORD fill = 0;
  if (!ReadNumber(m_hWnd, IDC_KVX_FOP_FILL, 0, 255, fill)) {
    KvxMessageBox(KvxFopText(IDS_KVX_FOP_BAD_FILL), nullptr, MB_OK | MB_ICONWARNING, this);
    SetNumber(m_hWnd, IDC_KVX_FOP_FILL, m_fillByte);
    return false;
  }
  DWORD passes = 0;
  if (!ReadNumber(m_hWnd, IDC_KVX_FOP_PASSES, 1, 10, passes)) {
    KvxMessageBox(KvxFopText(IDS_KVX_FOP_BAD_PASSES), nullptr, MB_OK | MB_ICONWARNING, this);
    SetNumber(m_hWnd, IDC_KVX_FOP_PASSES, m_passes);
    return false;
  }
  m_fillByte = fill;
  m_passes = passes;
  m_quickWipe = IsDlgButtonChecked(IDC_KVX_FOP_QUICK) == BST_CHECKED ? 1 : 0;
  return true;
}

BOOL CKvxFileOpDeleteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDYES) {
      if (!WithSettings() || TakeSettings()) EndDialog(IDYES);
      return TRUE;
    }
    if (id == IDNO || id == IDCANCEL) {
      EndDialog(IDNO);
      return TRUE;
    }
    if (id == IDC_KVX_FOP_QUICK || id == IDC_KVX_FOP_DOD) {
      // The two choices lie in different groups of the dialog: one excludes the other here.
      ::CheckRadioButton(m_hWnd, IDC_KVX_FOP_QUICK, IDC_KVX_FOP_DOD, id);
      EnableFill();
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- The progress dialog ----

BEGIN_MESSAGE_MAP(CKvxFileOpProgressDlg, CDialog)
  ON_MESSAGE(kResumeEngine, OnResumeEngine)
END_MESSAGE_MAP()

CKvxFileOpProgressDlg::CKvxFileOpProgressDlg(FileOpRun* run, HWND* windowOut, CWnd* parent)
    : CDialog(run->operation == KVX_FOP_DELETE ? IDD_KVX_FOP_PROGRESS_DELETE : IDD_KVX_FOP_PROGRESS, parent),
      m_run(run), m_pWindowOut(windowOut), m_hWndSafe(nullptr), m_engineEnded(0) {}

INT_PTR CKvxFileOpProgressDlg::DoModal() {
  const INT_PTR result = CDialog::DoModal();
  m_hWndSafe = nullptr;
  return result;
}

BOOL CKvxFileOpProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_fromTo = KvxFopText(IDS_KVX_FOP_FROM_TO);
  m_from = KvxFopText(IDS_KVX_FOP_FROM);
  m_minutes = KvxFopText(IDS_KVX_FOP_MINUTES);
  m_seconds = KvxFopText(IDS_KVX_FOP_SECONDS);
  if (m_pWindowOut) *m_pWindowOut = m_hWnd;
  m_hWndSafe = m_hWnd;
  const DWORD op = m_run->operation <= KVX_FOP_DELETE ? m_run->operation : KVX_FOP_COPY;
  SetWindowText(KvxFopText(IDS_KVX_FOP_TITLE_COPY + op));
  SetDlgItemText(IDC_KVX_FOP_FOLDER, KvxFopText(IDS_KVX_FOP_PREPARE_COPY + op));
  SetDlgItemText(IDC_KVX_FOP_FILE, "");
  if (HWND bar = ::GetDlgItem(m_hWnd, IDC_KVX_FOP_FILE_BAR)) TvoAttachGradientProgress(bar);
  if (HWND bar = ::GetDlgItem(m_hWnd, IDC_KVX_FOP_TOTAL_BAR)) TvoAttachGradientProgress(bar);
  ShowWindow(SW_SHOW);
  PostMessage(kResumeEngine, 0, 0);
  return TRUE;
}

LRESULT CKvxFileOpProgressDlg::OnResumeEngine(WPARAM, LPARAM) {
  if (m_run->thread) ::ResumeThread(m_run->thread);
  return 0;
}

void CKvxFileOpProgressDlg::OnOK() {
  // Only the engine closes the dialog.
  if (::InterlockedCompareExchange(&m_engineEnded, 0, 0)) EndDialog(IDOK);
}

void CKvxFileOpProgressDlg::OnCancel() { ::InterlockedExchange(&m_run->cancel, 1); }

void CKvxFileOpProgressDlg::EngineEnded() {
  ::InterlockedExchange(&m_engineEnded, 1);
  HWND w = m_hWndSafe;
  if (w && ::IsWindow(w)) ::PostMessageA(w, WM_COMMAND, IDOK, 0);
}

void CKvxFileOpProgressDlg::SetItemText(int id, LPCSTR text) {
  HWND w = m_hWndSafe;
  if (w && ::IsWindow(w)) ::SetDlgItemTextA(w, id, text);
}

void CKvxFileOpProgressDlg::SetFileLine(LPCSTR text) { SetItemText(IDC_KVX_FOP_FILE, text); }

void CKvxFileOpProgressDlg::SetFolderLine(LPCSTR text) { SetItemText(IDC_KVX_FOP_FOLDER, text); }

void CKvxFileOpProgressDlg::SetFileBar(int percent) {
  HWND w = m_hWndSafe;
  if (w && ::IsWindow(w) && m_run->operation != KVX_FOP_DELETE)
    ::SendDlgItemMessageA(w, IDC_KVX_FOP_FILE_BAR, PBM_SETPOS, percent, 0);
}

void CKvxFileOpProgressDlg::SetTotalBar(int percent) {
  HWND w = m_hWndSafe;
  if (w && ::IsWindow(w)) ::SendDlgItemMessageA(w, IDC_KVX_FOP_TOTAL_BAR, PBM_SETPOS, percent, 0);
}

void CKvxFileOpProgressDlg::SetRemainingTime(DWORD seconds) {
  BOOL minutes = FALSE;
  const DWORD value = KvxRemainingTimeValue(seconds, &minutes);
  CString text;
  text.FormatMessage(minutes ? static_cast<LPCSTR>(m_minutes) : static_cast<LPCSTR>(m_seconds),
                     static_cast<INT_PTR>(value));
  SetItemText(IDC_KVX_FOP_TIME, text);
}

// ---- The questions of the engine thread ----

CKvxFileOpQuestion::CKvxFileOpQuestion(UINT templateId, FileOpRun* run, CWnd* parent)
    : CDialog(templateId, parent), m_run(run) {}

INT_PTR CKvxFileOpQuestion::DoModal() {
  CKvxResourceGuard guard;
  return CDialog::DoModal();
}

BOOL CKvxFileOpQuestion::OnInitDialog() {
  CDialog::OnInitDialog();
  ::MessageBeep(MB_ICONWARNING);
  return TRUE;
}

BOOL CKvxFileOpQuestion::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED &&
      (id == IDYES || id == IDNO || id == IDC_KVX_FOP_YESALL || id == IDC_KVX_FOP_NOALL)) {
    EndDialog(id);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CKvxFileOpQuestion::SetIcon(HICON icon) {
  SendDlgItemMessage(IDC_KVX_FOP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon));
}

void CKvxFileOpQuestion::Present(const CString& title, UINT textId, LPCSTR path, HICON icon) {
  SetWindowText(title);
  CString text;
  if (path) text.FormatMessage(textId, static_cast<LPCSTR>(KvxFopName(path)));
  else text = KvxFopText(textId);
  SetDlgItemText(IDC_KVX_FOP_TEXT, text);
  SetIcon(icon);
}

CString CKvxFileOpQuestion::Title(UINT copyId) const {
  const DWORD op = m_run->operation <= KVX_FOP_DELETE ? m_run->operation : KVX_FOP_COPY;
  return KvxFopText(copyId + op);
}

void CKvxFileOpQuestion::OneFileLayout() {
  if (m_run->filesCounted >= 2) return;
  auto rectOf = [this](int id) {
    RECT r = {};
    HWND c = ::GetDlgItem(m_hWnd, id);
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  auto place = [this](int id, const RECT& r) {
    ::MoveWindow(::GetDlgItem(m_hWnd, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  HWND noAll = ::GetDlgItem(m_hWnd, IDC_KVX_FOP_NOALL);
  if (noAll) {
    const RECT no = rectOf(IDNO);
    const RECT all = rectOf(IDC_KVX_FOP_NOALL);
    place(IDYES, no);
    place(IDNO, all);
    ::ShowWindow(noAll, SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_KVX_FOP_YESALL), SW_HIDE);
  } else {
    // The error dialog: "OK" takes the place of "OK, alle".
    place(IDOK, rectOf(IDC_KVX_FOP_YESALL));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_KVX_FOP_YESALL), SW_HIDE);
  }
}

CKvxFileOpReadOnlyDlg::CKvxFileOpReadOnlyDlg(FileOpRun* run, LPCSTR path, CWnd* parent)
    : CKvxFileOpQuestion(IDD_KVX_FOP_READONLY, run, parent), m_path(path) {}

BOOL CKvxFileOpReadOnlyDlg::OnInitDialog() {
  CKvxFileOpQuestion::OnInitDialog();
  const DWORD attributes = ::GetFileAttributesA(m_path);
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  Present(KvxFopText(IDS_KVX_FOP_DELETE_FILE_TITLE), readOnly ? IDS_KVX_FOP_READONLY : IDS_KVX_FOP_SYSTEM, m_path,
          LibraryIcon(IDI_KVX_FOP_DELETE));
  OneFileLayout();
  return TRUE;
}

CKvxFileOpErrorDlg::CKvxFileOpErrorDlg(FileOpRun* run, LPCSTR path, DWORD error, CWnd* parent)
    : CKvxFileOpQuestion(IDD_KVX_FOP_ERROR, run, parent), m_path(path), m_error(error) {}

BOOL CKvxFileOpErrorDlg::OnInitDialog() {
  CKvxFileOpQuestion::OnInitDialog();
  SetWindowText(Title(IDS_KVX_FOP_ERROR_TITLE_COPY));
  const CString reason = m_error ? KvxGetSystemErrorText(m_error) : CString();
  CString text;
  text.FormatMessage(Title(IDS_KVX_FOP_ERROR_COPY), static_cast<LPCSTR>(KvxFopName(m_path)), static_cast<LPCSTR>(reason));
  SetDlgItemText(IDC_KVX_FOP_TEXT, text);
  SetIcon(::LoadIconA(nullptr, IDI_HAND));
  OneFileLayout();
  return TRUE;
}

CKvxFileOpTooLargeDlg::CKvxFileOpTooLargeDlg(FileOpRun* run, CWnd* parent)
    : CKvxFileOpQuestion(IDD_KVX_FOP_TOO_LARGE, run, parent) {}

BOOL CKvxFileOpTooLargeDlg::OnInitDialog() {
  CKvxFileOpQuestion::OnInitDialog();
  Present(KvxFopText(m_run->operation == KVX_FOP_MOVE ? IDS_KVX_FOP_ERROR_TITLE_MOVE : IDS_KVX_FOP_ERROR_TITLE_COPY),
          IDS_KVX_FOP_TOO_LARGE, nullptr, ::LoadIconA(nullptr, IDI_HAND));
  return TRUE;
}

CKvxFileOpReplaceDlg::CKvxFileOpReplaceDlg(FileOpRun* run, LPCSTR source, LPCSTR target, CWnd* parent)
    : CKvxFileOpQuestion(IDD_KVX_FOP_REPLACE, run, parent), m_source(source), m_target(target) {}

BOOL CKvxFileOpReplaceDlg::OnInitDialog() {
  CKvxFileOpQuestion::OnInitDialog();
  Present(KvxFopText(IDS_KVX_FOP_REPLACE_TITLE), IDS_KVX_FOP_REPLACE, m_target, LibraryIcon(IDI_KVX_FOP_COPY));
  SendDlgItemMessage(IDC_KVX_FOP_TARGET_ICON, STM_SETICON, reinterpret_cast<WPARAM>(ShellIcon(m_target)));
  SendDlgItemMessage(IDC_KVX_FOP_SOURCE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(ShellIcon(m_source)));
  SetDlgItemText(IDC_KVX_FOP_TARGET_INFO, KvxDescribeFile(m_target));
  SetDlgItemText(IDC_KVX_FOP_SOURCE_INFO, KvxDescribeFile(m_source));
  OneFileLayout();
  return TRUE;
}

CKvxFileOpStreamsDlg::CKvxFileOpStreamsDlg(FileOpRun* run, LPCSTR path, LPCSTR streams, CWnd* parent)
    : CKvxFileOpQuestion(IDD_KVX_FOP_STREAMS, run, parent), m_path(path), m_streams(streams) {}

BOOL CKvxFileOpStreamsDlg::OnInitDialog() {
  CKvxFileOpQuestion::OnInitDialog();
  Present(KvxFopText(IDS_KVX_FOP_STREAMS_TITLE), IDS_KVX_FOP_STREAMS, m_path, LibraryIcon(IDI_KVX_FOP_DELETE));
  SetDlgItemText(IDC_KVX_FOP_STREAMS, m_streams);
  OneFileLayout();
  return TRUE;
}

CString KvxDescribeFile(LPCSTR path) {
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return CString();
  ::FindClose(find);
  FILETIME local;
  SYSTEMTIME when = {};
  ::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  ::FileTimeToSystemTime(&local, &when);
  char date[128] = {};
  char time[64] = {};
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &when, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, &when, nullptr, time, sizeof time);
  CKvxVersionInfo info;
  const CString version = info.Load(path) ? info.GetString("FileVersion") : CString();
  const bool kb = data.nFileSizeLow >= 1024 || data.nFileSizeHigh != 0;
  const INT_PTR size = static_cast<INT_PTR>(kb ? data.nFileSizeLow / 1024 : data.nFileSizeLow);
  const UINT id = kb ? (version.IsEmpty() ? IDS_KVX_FOP_INFO_KB : IDS_KVX_FOP_INFO_KB_VERSION)
                     : (version.IsEmpty() ? IDS_KVX_FOP_INFO_BYTES : IDS_KVX_FOP_INFO_BYTES_VERSION);
  CString text;
  text.FormatMessage(id, date, time, size, static_cast<LPCSTR>(version));
  return text;
}
