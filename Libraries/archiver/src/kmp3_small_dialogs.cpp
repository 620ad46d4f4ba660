#include "Kmp3Dialogs.h"

#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "Kmp3Resources.h"

BOOL Kmp3HelpOnControl(CWnd* dialog, HELPINFO* info) {
  CKvxResourceGuard guard;
  KvxContextHelp(dialog, static_cast<UINT>(info->iCtrlId), FALSE);
  return TRUE;
}

void Kmp3HelpMenuFor(CWnd* dialog, CWnd* window) {
  if (!window || window->m_hWnd == dialog->m_hWnd) return;
  CKvxResourceGuard guard;
  KvxContextHelp(dialog, static_cast<UINT>(::GetDlgCtrlID(window->m_hWnd)), TRUE);
}

BEGIN_MESSAGE_MAP(CKmp3DlgMainComment, CDialog)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CKmp3DlgMainComment::CKmp3DlgMainComment(CWnd* parent) : CDialog(IDD_KMP3_MAIN_COMMENT, parent) {}

void CKmp3DlgMainComment::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_KMP3_MAIN_COMMENT, m_strComment); }

BOOL CKmp3DlgMainComment::OnHelpInfo(HELPINFO* info) { return Kmp3HelpOnControl(this, info); }
void CKmp3DlgMainComment::OnContextMenu(CWnd* window, CPoint) { Kmp3HelpMenuFor(this, window); }

BEGIN_MESSAGE_MAP(CKmp3DlgPassword, CDialog)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CKmp3DlgPassword::CKmp3DlgPassword(CWnd* parent) : CDialog(IDD_KMP3_PASSWORD, parent) {}

void CKmp3DlgPassword::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_KMP3_PASSWORD_AGAIN, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
}

BOOL CKmp3DlgPassword::OnHelpInfo(HELPINFO* info) { return Kmp3HelpOnControl(this, info); }
void CKmp3DlgPassword::OnContextMenu(CWnd* window, CPoint) { Kmp3HelpMenuFor(this, window); }
