// CKvxShellNew: the document types of the shell's New menu (file types with a ShellNew key),
// new documents and new folders under fresh names.
#pragma once
#include "framework/framework.h"

#ifdef GetClassName
#undef GetClassName  // the member below, not the window function
#endif

class CKvxShellNew : public CObject {
 public:
  CKvxShellNew();
  ~CKvxShellNew() override;

  void Refresh();
  int GetCount();
  CString GetDescription(int index);
  CString GetClassName(int index);
  CString GetExtension(int index);
  CString MakeUniqueName(LPCSTR folder, LPCSTR description, LPCSTR extension);
  CString MakeUniqueFolderName(LPCSTR folder, UINT stringId);
  CString CreateNewFile(int index, LPCSTR folder);
  CString CreateNewFolder(LPCSTR folder, UINT stringId);
  BOOL RunNewShortcutWizard(LPCSTR folder);

  CStringArray m_descriptions;
  CStringArray m_classNames;
  CStringArray m_extensions;

 private:
  void Fill();
};

// The library's one list (built when it loads).
extern CKvxShellNew g_kvxShellNew;
