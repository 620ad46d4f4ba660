// The library's common dialogs: CKvxFileDialog runs the system's open and save dialogs with
// the larger record of the systems with a places bar; CKvxFolderDialog turns it into a folder
// chooser; CKvxCreateFolderDlg asks for the name of a new folder; CKvxDocManager gives a
// host's document manager the library's file dialog.
#pragma once
#include "framework/framework.h"

class CKvxFileDialog : public CFileDialog {
  DECLARE_MESSAGE_MAP_DATA(CKvxFileDialog)
 public:
  CKvxFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                 DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                 CWnd* parent = nullptr);
  ~CKvxFileDialog() override;
  INT_PTR DoModal() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnFileNameOK() override;
  // The base's (nothing) only when the forwarding flag is set.
  void OnInitDone() override;
  void OnFileNameChange() override;
  void OnFolderChange() override;
  void OnTypeChange() override;

  BOOL m_bForwardInitDone;
  // The record the system gets: the framework's and the fields behind it.
  OPENFILENAMEA m_ofnEx;
};

class CKvxFolderDialog;

// Watches the system dialog's frame for its OK button.
class CKvxFolderFrameHook : public CWnd {
 public:
  explicit CKvxFolderFrameHook(CKvxFolderDialog* owner) : m_pOwner(owner) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  CKvxFolderDialog* m_pOwner;
};

class CKvxFolderDialog : public CKvxFileDialog {
 public:
  CKvxFolderDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                   DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                   CWnd* parent = nullptr);
  ~CKvxFolderDialog() override;
  void OnInitDone() override;
  // Only a text with "*" chooses the folder the dialog shows.
  BOOL AcceptFolder(LPCSTR typed);

  CKvxFolderFrameHook m_frameHook;
  CString m_strTyped;
  CString m_strFolder;  // the result
};

class CKvxCreateFolderDlg : public CDialog {
 public:
  explicit CKvxCreateFolderDlg(CWnd* parent = nullptr);
  ~CKvxCreateFolderDlg() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* window, CPoint point);

  CStatic m_currentFolderText;
  CString m_strName;           // at most 255 characters
  CString m_strCurrentFolder;  // set by the caller
  DECLARE_MESSAGE_MAP()
};

class CKvxDocManager : public CDocManager {
  DECLARE_DYNAMIC(CKvxDocManager)
 public:
  CKvxDocManager();
  ~CKvxDocManager() override;
  // A new file dialog of the library (the caller deletes it).
  virtual CKvxFileDialog* CreateFileDialog(BOOL openFileDialog);
  BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                        CDocTemplate* docTemplate) override;
};
