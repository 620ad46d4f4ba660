#include "Kmp3Dialogs.h"

#include "Kmp3Resources.h"

CKmp3DlgMainComment::CKmp3DlgMainComment(CWnd* parent) : CKvxHelpDialog(IDD_KMP3_MAIN_COMMENT, parent) {}

void CKmp3DlgMainComment::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_KMP3_MAIN_COMMENT, m_strComment); }

CKmp3DlgPassword::CKmp3DlgPassword(CWnd* parent) : CKvxHelpDialog(IDD_KMP3_PASSWORD, parent) {}

void CKmp3DlgPassword::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_KMP3_PASSWORD_AGAIN, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
}

CKmp3DlgLongNames::CKmp3DlgLongNames(CWnd* parent) : CDialog(IDD_KMP3_LONG_NAMES, parent), m_bDontShowAgain(FALSE) {}

void CKmp3DlgLongNames::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, IDC_KMP3_LONG_NAMES_OFF, m_bDontShowAgain); }
