#include "ftp_ui.h"

#include <commctrl.h>
#include <shellapi.h>

#include "PortixResources.h"
#include "TvoUtil.h"
#include "ctl_format.h"
#include "ftp_progress.h"

namespace {

const CCtlFileQuestionDlg::Ids kReplaceIds = {IDD_PTX_REPLACE,        IDC_PTX_REPLACE_TEXT,    IDC_PTX_REPLACE_OLDICON,
                                              IDC_PTX_REPLACE_OLDDATA, IDC_PTX_REPLACE_NEWICON, IDC_PTX_REPLACE_NEWDATA,
                                              IDC_PTX_REPLACE_BYTES,   IDC_PTX_REPLACE_KB,      IDC_PTX_REPLACE_ALL};
const CCtlFileQuestionDlg::Ids kAppendIds = {IDD_PTX_APPEND,        IDC_PTX_APPEND_TEXT,    IDC_PTX_APPEND_OLDICON,
                                             IDC_PTX_APPEND_OLDDATA, IDC_PTX_APPEND_NEWICON, IDC_PTX_APPEND_NEWDATA,
                                             IDC_PTX_APPEND_BYTES,   IDC_PTX_APPEND_KB,      IDC_PTX_APPEND_ALL};

const CtlDialogIds kDeleteIds = {IDD_PTX_DELETE_FILE, IDD_PTX_DELETE_FOLDER, IDD_PTX_DELETE_SEVERAL, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0};

}  // namespace

// Progress.

void CCtlProgressDlg::Reset(HANDLE worker, UINT titleId, UINT oneId, UINT twoId) {
  m_worker = worker;
  m_cancel = 0;
  m_titleId = titleId, m_oneId = oneId, m_twoId = twoId;
  m_one.clear();
  m_two.clear();
}

void CCtlProgressDlg::OnInit() {
  TvoAttachGradientProgress(::GetDlgItem(m_hWnd, IDC_PTX_PROGRESS_BAR));
  ::SendDlgItemMessageA(m_hWnd, IDC_PTX_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  if (m_titleId) ::SetWindowTextA(m_hWnd, String(m_titleId).c_str());
  if (m_twoId) m_two = String(m_twoId);
  if (m_oneId) m_one = String(m_oneId);
  ::PostMessageA(m_hWnd, WM_CTL_RESUMEWORKER, 0, 0);
}

bool CCtlProgressDlg::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != WM_CTL_RESUMEWORKER) return false;
  // The worker was made suspended: it cannot end the dialog before the dialog is up.
  if (m_worker) ::ResumeThread(m_worker);
  return true;
}

bool CCtlProgressDlg::OnCommand(WORD id) {
  if (id != IDCANCEL) return false;
  // The worker ends the dialog at its next look at the flag.
  m_cancel = 1;
  return true;
}

void CCtlProgressDlg::SetPaths(const char* source, const char* target) {
  if (!IsUp()) return;
  SetItemText(IDC_PTX_PROGRESS_FILE, TvoPathFindFileName(source ? source : ""));
  ::SendDlgItemMessageA(m_hWnd, IDC_PTX_PROGRESS_BAR, PBM_SETPOS, 0, 0);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PTX_PROGRESS_TIMELABEL), SW_HIDE);
  SetItemText(IDC_PTX_PROGRESS_TIME, "");
  char from[MAX_PATH] = {}, to[MAX_PATH] = {};
  lstrcpynA(from, source ? source : "", sizeof from);
  lstrcpynA(to, target ? target : "", sizeof to);
  TvoPathRemoveFileSpec(from);
  TvoPathRemoveFileSpec(to);
  SetItemText(IDC_PTX_PROGRESS_PATHS, to[0] ? CtlFormatMessage(m_two, {from, to}) : CtlFormatMessage(m_one, {from}));
}

void CCtlProgressDlg::SetPercent(int percent) {
  if (IsUp()) ::SendDlgItemMessageA(m_hWnd, IDC_PTX_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CCtlProgressDlg::SetRate(DWORD bytesPerSecond) {
  if (!IsUp()) return;
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PTX_PROGRESS_RATELABEL), SW_SHOW);
  SetItemText(IDC_PTX_PROGRESS_RATE, FtpRateText(bytesPerSecond));
}

void CCtlProgressDlg::SetTimeLeft(std::int32_t seconds, DWORD bytes) {
  if (!IsUp()) return;
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PTX_PROGRESS_TIMELABEL), SW_SHOW);
  SetItemText(IDC_PTX_PROGRESS_TIME, FtpTimeLeftText(seconds, bytes));
}

void CCtlProgressDlg::End() {
  if (IsUp()) ::EndDialog(m_hWnd, 1);
}

// Replace and append.

int CCtlFileQuestionDlg::Ask(HWND owner, const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other) {
  m_existing = existing;
  m_other = other;
  if (m_all) return 0;
  const INT_PTR answer = Run(owner);
  if (m_icon) ::DestroyIcon(m_icon);
  m_icon = nullptr;
  if (answer == IDNO) return 1;
  if (answer == static_cast<INT_PTR>(m_ids.all)) m_all = 1;
  // A question that could not be shown answers nothing: the transfer stops.
  if (answer != IDYES && answer != static_cast<INT_PTR>(m_ids.all)) return 2;
  return 0;
}

void CCtlFileQuestionDlg::OnInit() {
  const std::string bytes = ItemText(m_ids.bytes), kilobytes = ItemText(m_ids.kilobytes);
  SHFILEINFOA info = {};
  if (::SHGetFileInfoA(m_existing.cFileName, 0, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES) && info.hIcon) {
    m_icon = info.hIcon;
    for (UINT id : {m_ids.oldIcon, m_ids.newIcon})
      ::SendDlgItemMessageA(m_hWnd, static_cast<int>(id), STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
  }
  char name[MAX_PATH] = {};
  lstrcpynA(name, m_existing.cFileName, sizeof name);
  SetItemText(m_ids.text, CtlFormatMessage(ItemText(m_ids.text), {name}));
  SetItemText(m_ids.oldData, CtlFileDataLine(bytes, kilobytes, m_existing));
  SetItemText(m_ids.newData, CtlFileDataLine(bytes, kilobytes, m_other));
}

bool CCtlFileQuestionDlg::OnCommand(WORD id) {
  if (id != IDYES && id != IDNO && id != IDCANCEL && id != m_ids.all) return false;
  ::EndDialog(m_hWnd, id);
  return true;
}

// The host.

CCtlUI::CCtlUI(HINSTANCE resources)
    : m_resources(resources), m_progress(resources), m_replace(resources, kReplaceIds), m_append(resources, kAppendIds) {}

BOOL CCtlUI::PrepareProgress(HANDLE thread, int kind) {
  switch (kind) {
    case 0: m_progress.Reset(thread, 201, 203, 202); break;
    case 1: m_progress.Reset(thread, 206, 203, 202); break;
    case 2: m_progress.Reset(thread, 207, 203, 202); break;
    default: m_progress.Reset(thread, 205, 203, 0); break;
  }
  return TRUE;
}

bool CCtlUI::ShowProgress() { return m_progress.Run(m_parent ? m_parent : ::GetActiveWindow()) != -1; }

LONG CCtlUI::SetPercent(int percent) {
  if (!m_progress.IsUp()) return 0;
  m_progress.SetPercent(percent);
  return m_progress.Cancelled();
}

int CCtlUI::AskReplace(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other) {
  return m_replace.Ask(QuestionOwner(), existing, other);
}

int CCtlUI::AskAppend(const WIN32_FIND_DATAA& existing, const WIN32_FIND_DATAA& other) {
  return m_append.Ask(QuestionOwner(), existing, other);
}

BOOL CCtlUI::ConfirmDelete(const CCtlFileNames& names) {
  const auto& list = names.Names();
  const std::string name = list.size() == 1 ? list.front().name : std::string();
  const bool folder = list.size() == 1 && list.front().directory;
  return CtlConfirmDelete(m_resources, kDeleteIds, m_parent ? m_parent : ::GetActiveWindow(),
                          static_cast<int>(list.size()), name, folder, IDC_PTX_DELETE_TEXT);
}
