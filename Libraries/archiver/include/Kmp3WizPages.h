// The page group bases of the archiver's wizards: pictures from the library's compressed
// resources, context help on F1 and right-click.
#pragma once
#include "CCWizard.h"

// A wizard sheet of the front ends: closing it with the system menu or its box is Cancel, F1 and
// right-click on a control show the control's context help.
class CKvxHelpWizSheet : public CCWizardSheet {
 public:
  using CCWizardSheet::CCWizardSheet;

 protected:
  void OnSysCommand(UINT id, LPARAM lParam);
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* window, CPoint point);
  // The big icon of the library's resources when the sheet is the thread's main window or the
  // thread has none (a shared icon: not freed).
  void SetMainIcon(UINT iconId);
  DECLARE_MESSAGE_MAP()
};

// A page whose picture comes from a compressed resource of the library's resource module and
// that answers F1 and right-click with context help: the pattern of every wizard page group.
class CKvxHelpWizPage : public CCWizardPage {
 public:
  CKvxHelpWizPage(UINT templateId, UINT pictureId) : CCWizardPage(templateId, 0, pictureId) {}
  void SetBitmap(UINT id) override { ReplaceBitmap(id, TRUE); }
  CWnd* GetSheet() { return GetParentSheet(); }

 protected:
  BOOL OnHelpInfo(HELPINFO* info) { return ShowHelpFor(info); }
  void OnContextMenu(CWnd* window, CPoint) { ShowHelpMenuFor(window); }
  DECLARE_MESSAGE_MAP()
};

class CKmp3WizPage : public CKvxHelpWizPage {
 public:
  CKmp3WizPage(UINT templateId, UINT pictureId) : CKvxHelpWizPage(templateId, pictureId) {}
};

class CKmp3BackupWizPage : public CKvxHelpWizPage {
 public:
  CKmp3BackupWizPage(UINT templateId, UINT pictureId) : CKvxHelpWizPage(templateId, pictureId) {}
};
