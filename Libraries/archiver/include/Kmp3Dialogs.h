// The archiver front end's small dialogs.
#pragma once
#include "framework/framework.h"

// Edits the archive's main comment.
class CKmp3DlgMainComment : public CDialog {
 public:
  explicit CKmp3DlgMainComment(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  CString m_strComment;

 protected:
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* window, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Asks for the password once more.
class CKmp3DlgPassword : public CDialog {
 public:
  explicit CKmp3DlgPassword(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  CString m_strPassword;

 protected:
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* window, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// F1 on a control and right-click with the one-item menu: the control's help text.
BOOL Kmp3HelpOnControl(CWnd* dialog, HELPINFO* info);
void Kmp3HelpMenuFor(CWnd* dialog, CWnd* window);
