// Pieces the wizards' pages share: the file page's list of files, folders and masks with its
// tool bar (choose, remove, load and save a file list), and the text tool bar that loads a page's
// text from a file or saves it.
#pragma once
#include <functional>
#include <vector>

#include "framework/framework.h"

// The record behind a row of the file list.
struct Kmp3FileItem {
  char szPath[261];
  char szSortText[261];
  int bFolder;
};

// One row as the list shows it: the name part and the folder part of the entry; a mask entry
// counts as a folder.
struct Kmp3FileRow {
  CString strName;
  CString strFolder;
  CString strSortText;
  BOOL bFolder;
  BOOL bMask;
};
// Entries without "*" are folders when such a folder exists; the icon is not part of it.
Kmp3FileRow Kmp3MakeFileRow(const CString& entry);
// Folders first, then by sort text without regard to case.
bool Kmp3FileRowBefore(const Kmp3FileRow& a, const Kmp3FileRow& b);

// The resources a wizard's file page and its text tool bars take: each front end's wizard has
// its own tool bars, commands and strings of the same kind.
struct Kmp3WizFileListIds {
  UINT bar, choose, remove, load, save;            // the tool bar and its commands
  UINT columnName, columnFolder;                   // the list's column headings
  UINT chooseFilter, chooseTitle, listFilter;      // the choose dialog and the file-list dialogs
};
struct Kmp3WizTextToolIds {
  UINT bar, load, save, filter;
};
// The archiver's wizards' resources.
extern const Kmp3WizFileListIds kKmp3WizFileListIds;
extern const Kmp3WizTextToolIds kKmp3WizTextToolIds;

// The list control of a file page bound to the files and the include-subfolders value of a
// wizard sheet. The page forwards its tool bar commands and the list's notifications.
class CKvxWizFileList {
 public:
  // Columns, the system's small icons, the rows of the files, the view style and the tool bar
  // above the list at its right end.
  void Init(CWnd* page, UINT listId, int view, CStringArray* files, int* includeSubfolders,
            const Kmp3WizFileListIds& ids = kKmp3WizFileListIds);
  void Fill();
  void SetView(BOOL details);
  int GetCount() const;
  // The tool bar's commands: FALSE for other ids. A file that cannot be read or written ends the
  // command with the framework's error box; the files stay as they were.
  BOOL OnCommand(UINT id);
  // LVN_DELETEITEM: the row's record goes with it.
  void OnDeleteItem(NMHDR* header);
  // The framework's tool tips of the bar.
  BOOL OnToolTip(NMHDR* header, LRESULT* result);
  // What a file page forwards: its commands (the bar's: TRUE; a click on one of the view buttons
  // switches the view, and the page goes on with it) and its notifications (the list's deleted
  // rows; the bar's tool tips: TRUE).
  BOOL OnPageCommand(WPARAM wParam, UINT listViewId, UINT detailsViewId);
  BOOL OnPageNotify(NMHDR* header, LRESULT* result);
  // Called after a change of the rows (the page sets its buttons there).
  std::function<void()> m_onChanged;
  // Called before a file list is saved (the page takes its data back) and after one was loaded
  // (the page reloads its controls).
  std::function<void()> m_onSaving;
  std::function<void()> m_onLoaded;

  CListCtrl m_list;
  CToolBar m_toolBar;

 private:
  void ChooseFiles();
  void RemoveSelected();
  void LoadList();
  void SaveList();

  CWnd* m_pPage = nullptr;
  UINT m_listId = 0;
  CStringArray* m_pFiles = nullptr;
  int* m_pInclude = nullptr;
  Kmp3WizFileListIds m_ids = kKmp3WizFileListIds;
};

// The text tool bar below a multi-line field: "load" puts at most the first 255 bytes of a text
// file into the text, "save" writes the text (at most 259 characters) into a new file.
class CKvxWizTextTools {
 public:
  void Init(CWnd* page, UINT fieldId, const Kmp3WizTextToolIds& ids = kKmp3WizTextToolIds);
  // TRUE when the text was changed (load) or the command was handled (save). A file that cannot
  // be opened ends the command with the framework's error box.
  BOOL OnCommand(UINT id, CString& text);
  BOOL OnToolTip(NMHDR* header, LRESULT* result);

  CToolBar m_toolBar;

 private:
  CWnd* m_pPage = nullptr;
  Kmp3WizTextToolIds m_ids = kKmp3WizTextToolIds;
};

// The text stored by the text tool bar: the first 255 bytes of the file; the file written with
// at most 259 characters of the text. Both throw the framework's file exception.
CString Kmp3ReadTextFile(LPCSTR path);
void Kmp3WriteTextFile(LPCSTR path, const CString& text);
