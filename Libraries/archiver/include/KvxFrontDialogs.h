// Pieces that the archiver and the encryption front ends' dialogs share: context help, lists
// filled from a "|"-separated string, the labels naming what is worked on, the confirmation of
// a password, the name with a new extension, and the dialog that asks for a target folder.
#pragma once
#include "KvxHistory.h"
#include "KvxResourceGuard.h"
#include "KvxShellTree.h"
#include "framework/framework.h"

// F1 on a control and right-click with the one-item menu show the library's string of the
// control's id.
BOOL KvxFrontHelpOnControl(CWnd* dialog, HELPINFO* info);
void KvxFrontHelpMenuFor(CWnd* dialog, CWnd* window);

class CKvxHelpDialog : public CDialog {
 public:
  CKvxHelpDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

 protected:
  BOOL OnHelpInfo(HELPINFO* info) { return KvxFrontHelpOnControl(this, info); }
  void OnContextMenu(CWnd* window, CPoint) { KvxFrontHelpMenuFor(this, window); }
  DECLARE_MESSAGE_MAP()
};

// A page of a front end's sheet, with the same help.
class CKvxHelpPage : public CPropertyPage {
  DECLARE_DYNAMIC(CKvxHelpPage)
 public:
  explicit CKvxHelpPage(UINT templateId) : CPropertyPage(templateId) {}

 protected:
  BOOL OnHelpInfo(HELPINFO* info) { return KvxFrontHelpOnControl(this, info); }
  void OnContextMenu(CWnd* window, CPoint) { KvxFrontHelpMenuFor(this, window); }
  DECLARE_MESSAGE_MAP()
};

// A front end's settings sheet: context help on its controls and caption button, and the page
// shown last remembered when the window goes (a modal sheet ends without DestroyWindow).
class CKvxSettingsSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CKvxSettingsSheet)
 public:
  CKvxSettingsSheet(UINT captionId, CWnd* parent, UINT startPage);
  BOOL OnInitDialog() override;

 protected:
  // Once the pages are added: a remembered page that no longer exists opens the first.
  void CheckStartPage();
  virtual void RememberPage(int index) = 0;
  void OnDestroy();
  BOOL OnHelpInfo(HELPINFO* info) { return KvxFrontHelpOnControl(this, info); }
  void OnContextMenu(CWnd* window, CPoint) { KvxFrontHelpMenuFor(this, window); }
  DECLARE_MESSAGE_MAP()
};

// Runs a front end's settings sheet (constructed from parent, flags and the start page) on the
// settings loaded: -1 opens the page shown last, another negative page the first; after OK
// all of the settings are stored.
template <class Sheet, class Settings>
INT_PTR KvxShowSettingsSheet(Settings& settings, CWnd* parent, DWORD flags, int startPage) {
  CKvxResourceGuard guard;
  settings.Load();
  if (startPage == -1) startPage = settings.m_nLastPage;
  if (startPage < 0) startPage = 0;
  Sheet sheet(parent, flags, static_cast<UINT>(startPage));
  const INT_PTR result = sheet.DoModal();
  if (result == IDOK) settings.SaveAll();
  return result;
}

// The files of the folder that match the mask (with archiveOnly only those with the archive
// attribute) as prefix "\\" name (the name alone for an empty prefix); with subfolders those of
// every folder below it too, with its path below the folder added to the prefix.
void KvxAddFolderFiles(CStringArray& names, LPCSTR folder, LPCSTR mask, const CString& prefix, BOOL subfolders,
                       BOOL archiveOnly);

// A size as the properties pages show it: the short form, then the grouped number of bytes in
// brackets and "Bytes"; decimalComma as for TvoFormatFileSize.
CString KvxSizeWithBytes(ULONGLONG bytes, BOOL decimalComma);

// A message box with a text of the library's resources.
int KvxFrontBox(UINT textId, UINT type);
// The entries of the library's "|"-separated string into the list (emptied first).
void KvxFillList(CComboBox& list, UINT textId);

// A name into a combo box of names: its entry selected when the list has it, else typed in.
void KvxShowComboName(CComboBox& combo, const CString& name);
// The name with the extension of its last component (from the last dot) replaced by "." and
// the extension.
CString KvxReplaceExtension(const CString& name, LPCSTR extension);
// "what" label + "'name'" for one file, else + the count text (FormatMessage with the count);
// "from" label + the folder, shortened to the label's width.
void KvxCompleteSubjectLabels(CWnd* dialog, int whatId, int fromId, int fileCount, LPCSTR firstName,
                              LPCSTR folder, UINT countTextId);
// Runs the confirmation dialog, whose typed text ends up in typed; TRUE when it was confirmed
// with exactly the password. A different text shows the mismatch box.
BOOL KvxPasswordConfirmed(CDialog& confirm, const CString& typed, const CString& password, UINT mismatchId);

// Where and what to unpack: a target folder typed or picked in the shell folder tree, which
// entries (the selected ones, all, or those of the masks), whether to restore the folder
// structure and whether to ask before overwriting. The controls' ids follow the first one:
// target, tree, "->", the three radio buttons, masks, ask, structure, "New...".
class CKvxTargetFolderDlg : public CKvxHelpDialog {
 public:
  CKvxTargetFolderDlg(UINT templateId, UINT firstId, CWnd* parent, LPCSTR historyKey, LPCSTR historyValue);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnTreeSelChanged();
  void OnShowInTree();
  void OnNewFolder();

  CKvxShellTreeCtrl m_tree;
  CKvxHistoryCombo m_targetCombo;
  BOOL m_bCreateFolders;
  CString m_strPattern;
  BOOL m_bPromptOverwrite;
  int m_nChoice;  // 0 selected entries, 1 all, 2 named
  CString m_strTarget;
  BOOL m_bNoSelection;
  BOOL m_bNoPattern;

 protected:
  // After OK: the two check boxes into the front end's settings.
  virtual void SaveChoices() = 0;
  UINT Id(int offset) const { return m_nFirstId + offset; }
  UINT m_nFirstId;
};

// The target dialog for whole archives (all of their entries, no choice of them), shown on the
// folder: TRUE with the folder chosen when it was confirmed.
BOOL KvxAskTargetForArchives(CKvxTargetFolderDlg& dialog, CString& folder);
