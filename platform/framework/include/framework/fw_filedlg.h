// CFileDialog: the system's open and save dialogs.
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

  OPENFILENAMEA m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;
  CString m_strDefExt;
  // The file name buffer: large enough for a multiple selection.
  std::vector<char> m_file;
  char m_title[MAX_PATH];
};
