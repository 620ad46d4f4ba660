// File, folder and create-folder dialogs, and the document manager with the library's file
// dialog.
#include "KvxDialogs.h"

#include <cstring>

#include "Kvx30Resources.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

#if defined(__i386__)
static_assert(sizeof(OPENFILENAMEA) == 88);
#endif

BEGIN_MESSAGE_MAP_DATA(CKvxFileDialog, CFileDialog)
END_MESSAGE_MAP_DATA()

CKvxFileDialog::CKvxFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                               LPCSTR filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent), m_bForwardInitDone(FALSE),
      m_ofnEx() {}

CKvxFileDialog::~CKvxFileDialog() = default;

INT_PTR CKvxFileDialog::DoModal() {
  // A multiple selection must not end in the text of an earlier run.
  if (m_ofn.lpstrFile && m_ofn.nMaxFile) {
    const size_t used = ::strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile);
    std::memset(m_ofn.lpstrFile + used, 0, m_ofn.nMaxFile - used);
  }
  HWND focus = ::GetFocus();
  HWND owner = PreModal();
  m_ofn.hwndOwner = owner;
  const bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  if (m_ofn.Flags & OFN_EXPLORER)
    AfxGetThreadState()->m_pAlternateWndInit = this;
  else
    AfxHookWindowCreate(this);
  KvxRemoveCbtHook();

  static_assert(sizeof m_ofnEx >= sizeof m_ofn);
  std::memset(&m_ofnEx, 0, sizeof m_ofnEx);
  std::memcpy(&m_ofnEx, &m_ofn, sizeof m_ofn);
  m_ofnEx.lStructSize = g_kvxSysInfo.m_osCode == 9 ? sizeof m_ofnEx : sizeof m_ofn;
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofnEx) : ::GetSaveFileNameA(&m_ofnEx);

  std::memcpy(&m_ofn, &m_ofnEx, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  AfxGetThreadState()->m_pAlternateWndInit = nullptr;
  if (disabled) ::EnableWindow(owner, TRUE);
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  PostModal();
  return ok ? IDOK : IDCANCEL;
}

BOOL CKvxFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The handlers read the framework's record: give them what the system has now.
  std::memcpy(&m_ofn, &m_ofnEx, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  return CFileDialog::OnNotify(wParam, lParam, result);
}

BOOL CKvxFileDialog::OnFileNameOK() { return CFileDialog::OnFileNameOK(); }

void CKvxFileDialog::OnInitDone() {
  if (m_bForwardInitDone) CFileDialog::OnInitDone();
}

void CKvxFileDialog::OnFileNameChange() { CFileDialog::OnFileNameChange(); }
void CKvxFileDialog::OnFolderChange() { CFileDialog::OnFolderChange(); }
void CKvxFileDialog::OnTypeChange() { CFileDialog::OnTypeChange(); }

// The file-name field of the system's explorer-style dialog.
constexpr int kFileNameField = 1152;

BOOL CKvxFolderFrameHook::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    char typed[MAX_PATH] = {};
    ::GetDlgItemTextA(m_hWnd, kFileNameField, typed, sizeof typed);
    if (m_pOwner->AcceptFolder(typed)) {
      ::EndDialog(m_hWnd, IDOK);
      return TRUE;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

CKvxFolderDialog::CKvxFolderDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                                   LPCSTR filter, CWnd* parent)
    : CKvxFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent), m_frameHook(this) {}

CKvxFolderDialog::~CKvxFolderDialog() {
  if (m_frameHook.m_hWnd) m_frameHook.UnsubclassWindow();
}

void CKvxFolderDialog::OnInitDone() {
  if (m_hWnd && !m_frameHook.m_hWnd) m_frameHook.SubclassWindow(::GetParent(m_hWnd));
}

BOOL CKvxFolderDialog::AcceptFolder(LPCSTR typed) {
  if (!typed || !std::strchr(typed, '*')) return FALSE;
  m_strTyped = typed;
  m_strFolder = GetFolderPath();
  return TRUE;
}

BEGIN_MESSAGE_MAP(CKvxCreateFolderDlg, CDialog)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CKvxCreateFolderDlg::CKvxCreateFolderDlg(CWnd* parent) : CDialog(IDD_KVX_CREATE_FOLDER, parent) {}

CKvxCreateFolderDlg::~CKvxCreateFolderDlg() = default;

void CKvxCreateFolderDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_KVX_CURRENT_FOLDER, m_currentFolderText);
  DDX_Text(dx, IDC_KVX_NEW_FOLDER_NAME, m_strName);
  DDV_MaxChars(dx, m_strName, 255);
}

BOOL CKvxCreateFolderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();  // over its owner (the template centres it on the screen)
  TvoSetDlgItemCompactPath(m_hWnd, IDC_KVX_CURRENT_FOLDER, m_strCurrentFolder);
  return TRUE;
}

BOOL CKvxCreateFolderDlg::OnHelpInfo(HELPINFO* info) {
  CKvxResourceGuard guard;
  KvxContextHelp(this, static_cast<UINT>(info->iCtrlId), FALSE);
  return TRUE;
}

void CKvxCreateFolderDlg::OnContextMenu(CWnd* window, CPoint) {
  if (!window || window->m_hWnd == m_hWnd) return;
  CKvxResourceGuard guard;
  KvxContextHelp(this, static_cast<UINT>(::GetDlgCtrlID(window->m_hWnd)), TRUE);
}

IMPLEMENT_DYNAMIC(CKvxDocManager, CDocManager)

CKvxDocManager::CKvxDocManager() = default;
CKvxDocManager::~CKvxDocManager() = default;

CKvxFileDialog* CKvxDocManager::CreateFileDialog(BOOL openFileDialog) {
  return new CKvxFileDialog(openFileDialog, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                            nullptr);
}

BOOL CKvxDocManager::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                      CDocTemplate* docTemplate) {
  CKvxFileDialog* dialog = CreateFileDialog(openFileDialog);
  CString title, filter, extension;
  title.LoadString(titleId);
  dialog->m_ofn.Flags |= flags;
  BuildFilter(docTemplate, filter, extension, dialog->m_ofn);
  if (!extension.IsEmpty()) dialog->m_ofn.lpstrDefExt = extension;
  dialog->m_ofn.lpstrFilter = filter;
  dialog->m_ofn.lpstrTitle = title;
  dialog->m_ofn.lpstrFile = fileName.GetBuffer(MAX_PATH);
  dialog->m_ofn.nMaxFile = MAX_PATH;
  const INT_PTR result = dialog->DoModal();
  fileName.ReleaseBuffer();
  delete dialog;
  return result == IDOK;
}
