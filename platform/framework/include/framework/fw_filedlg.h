// CFileDialog: the system's open and save dialogs, with the explorer-style notifications
// delivered to the object (it becomes the dialog's hook window); CFontDialog: the system's
// font dialog.
#pragma once
#include "framework/fw_dialog.h"

#include <commdlg.h>

#include <vector>

class FW_API CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // filter: "Text (*.txt)|*.txt|All (*.*)|*.*||"
  explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // Multiple selection (OFN_ALLOWMULTISELECT): the chosen files one by one.
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;
  // While the dialog runs: the folder it shows.
  CString GetFolderPath() const;

  // The notifications of the running dialog. OnFileNameOK answers TRUE to refuse the name.
  virtual BOOL OnFileNameOK() { return FALSE; }
  virtual void OnInitDone() {}
  virtual void OnFileNameChange() {}
  virtual void OnFolderChange() {}
  virtual void OnTypeChange() {}
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The record of the first explorer-style systems (76 bytes in the 32-bit build).
  OPENFILENAME_NT4A m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;
  CString m_strDefExt;
  // The file name buffer: large enough for a multiple selection.
  std::vector<char> m_file;
  char m_title[MAX_PATH];
};

// The hook procedure of the framework's file dialogs: gives the dialog's hook window to the
// object waiting for it (the thread's alternate window, or the one of a creation hook).
FW_API UINT_PTR CALLBACK AfxFileDialogHook(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

#if defined(__i386__)
static_assert(sizeof(OPENFILENAME_NT4A) == 76);
#endif

// CFontDialog: the system's font dialog on a LOGFONT.
class FW_API CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(const LOGFONTA* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* printer = nullptr, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  void GetCurrentFont(LOGFONTA* font) const { *font = m_lf; }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point

  CHOOSEFONTA m_cf;
  LOGFONTA m_lf;
};
