// The settings of the file manager's two panes and of the splitter between them, carried
// over with their names and types.
#pragma once

#include <windows.h>

#include "KvxShellItem.h"
#include "framework/framework.h"

// Widths and positions of one kind of view's columns, each stored as one binary value.
struct FolderColumns {
  const char* widthValue;
  const char* orderValue;
  int count;
  int width[7];
  int order[7];
};

class CFolderWndSettings : public CObject {
  DECLARE_DYNAMIC(CFolderWndSettings)
 public:
  CFolderWndSettings(UINT id, LPCSTR sectionName);

  void Load();        // from the application's current profile
  void Save() const;  // into it

  UINT m_id;
  CString m_sectionName;
  int m_folderType = 0;
  int m_windowType = 0;
  int m_listViewStyle = 3;
  int m_fileFilter = 0;
  int m_treeEnabled = 0;
  int m_treeSplitter = 35;
  int m_statusEnabled = 1;
  int m_statusSplitter = 35;
  CString m_folderUNC;
  int m_networkFolderType = 0;
  CString m_networkFolderUNC;
  CKvxShellItem m_networkFolderShell;
  CString m_urlHttp;
  int m_sortOrder = 0;
  int m_sortDirection = 0;
  FolderColumns m_columns[5];

 private:
  CString Section() const;
};

class SmartSetSettings {
 public:
  SmartSetSettings();
  void Load();
  void Save() const;

  int m_splitter = 50;
  CFolderWndSettings m_left;
  CFolderWndSettings m_right;
};

extern SmartSetSettings g_smartSetSettings;
