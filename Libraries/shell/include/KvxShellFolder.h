// CKvxShellFolder: one shell folder: its items, the shell's context menu for some of them,
// verbs and column titles.
#pragma once
#include "KvxShellItem.h"

class CKvxShellFolder : public CObject {
 public:
  // Called for each item of an enumeration; the item is destroyed after the call, the result
  // is not used.
  typedef BOOL (*ENUMPROC)(CKvxShellItem* item, LPARAM user);

  CKvxShellFolder();
  ~CKvxShellFolder() override;

  BOOL Init(const CKvxShellItem& item);
  BOOL InitFromPath(LPCSTR path, HWND owner);
  BOOL InitFromCsidl(int csidl, HWND owner);
  BOOL Clear();

  BOOL ShowContextMenu(HWND owner, int count, LPCITEMIDLIST* items, int x, int y);
  CString GetLastVerb() const;
  BOOL InvokeVerb(HWND owner, int count, LPCITEMIDLIST* items, LPCSTR verb);
  HRESULT HasItems(DWORD flags, HWND owner);
  HRESULT EnumItems(ENUMPROC callback, LPARAM user, DWORD flags, HWND owner);
  BOOL GetColumnTitles(CStringArray& titles);

  IShellFolder* m_pFolder;
  CKvxShellItem m_item;
  HMENU m_hMenu;
  CString m_strLastVerb;
  IContextMenu* m_pContextMenu;
  IContextMenu2* m_pContextMenu2;

 private:
  void ReleaseMenu();
  BOOL Bind();
  static LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC m_pfnPrevProc = nullptr;
};
