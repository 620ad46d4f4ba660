// Path fields with browse buttons: CKvxBrowseEdit is an edit with a small tool bar beside it
// (open file, save file, browse for folder); a button shows its dialog, puts the chosen path
// into the field and tells the parent (WM_COMMAND, wParam 0x6FFFF, lParam the field). The
// history combo box of KvxHistory.h has the same tool bar: CKvxBrowseTools holds it once.
#pragma once
#include "framework/framework.h"

// The notification to the parent after a browse put a new path into the field.
constexpr WPARAM KVX_BROWSE_NOTIFICATION = 0x6FFFF;
// The tool bar's own id below the field's parent.
constexpr UINT KVX_BROWSE_BAR_ID = 101;

class CKvxBrowseTools {
 public:
  CKvxBrowseTools(BOOL withToolBar, int position);
  // Builds the tool bar below the parent, owned by the field, and places it beside the field.
  void CreateToolBar(CWnd* field, CWnd* parent);
  // Keeps the first three buttons whose flags are set; hides the bar when none is left.
  void ApplyButtons();
  // All three buttons back from the resource, then ApplyButtons and the placement.
  void RelayoutToolBar(CWnd* field);
  // Only the button shown (0 open, 1 save, 2 folder); the folder mode sets the folder prompt.
  void SetMode(CWnd* field, int button, BOOL flush);
  // The dialogs of the buttons: TRUE when the field got a new path (the parent was told).
  BOOL BrowseFile(CWnd* field, BOOL open);
  BOOL BrowseFolder(CWnd* field);
  // TBN_GETINFOTIPA: the string of the button's command.
  void GetInfoTip(NMHDR* header);
  void Enable(BOOL enable);
  void Destroy();

  CToolBar m_toolBar;
  int m_nToolBarId;  // -1: none
  int m_nPosition;
  BOOL m_bButton[3];
  BOOL m_bFlush;
  CString m_strTitle;
  CString m_strDefExt;
  CString m_strFileName;
  DWORD m_dwFlags;
  CString m_strFilter;
  CWnd* m_pDialogParent;
};

class CKvxBrowseEdit : public CEdit {
  DECLARE_DYNAMIC(CKvxBrowseEdit)
  DECLARE_MESSAGE_MAP_DATA(CKvxBrowseEdit)
 public:
  CKvxBrowseEdit(BOOL withToolBar, int position);
  ~CKvxBrowseEdit() override;
  void PreSubclassWindow() override;
  int OnCreate(CREATESTRUCTA* cs);
  void OnDestroy();
  void OnEnable(BOOL enable);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOpenFile();
  void OnSaveFile();
  void OnBrowseFolder();
  void SetOpenFileMode(BOOL flush);
  void SetSaveFileMode(BOOL flush);
  void SetFolderMode(BOOL flush);
  void SetFileDialogParams(LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent);
  void SetDialogTitle(LPCSTR title);
  BOOL InitControl(CWnd* parent);
  void ApplyButtons();
  void SetButton(int index, BOOL visible);
  BOOL IsButtonShown(int index) const;
  void RelayoutToolBar();
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void DisableAutoComplete();

  BOOL m_bCreated;
  CKvxBrowseTools m_tools;
  BOOL m_bNoAutoComplete;
};
