// CMenu over a menu handle.
#pragma once
#include "framework/fw_wnd.h"

class FW_API CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() : m_hMenu(nullptr) {}
  ~CMenu() override;
  static CMenu* FromHandle(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // From the resources found by AfxFindResourceHandle.
  BOOL LoadMenu(LPCSTR name);
  BOOL LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEA(id)); }
  BOOL DestroyMenu();
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect = nullptr);
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::InsertMenuA(m_hMenu, position, flags, id, text);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::ModifyMenuA(m_hMenu, position, flags, id, text);
  }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
  UINT CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
  BOOL SetDefaultItem(UINT item, BOOL byPos = FALSE) {
    return ::SetMenuDefaultItem(m_hMenu, item, byPos);
  }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFOA info, BOOL byPos = FALSE) {
    return ::GetMenuItemInfoA(m_hMenu, item, byPos, info);
  }

  HMENU m_hMenu;
};

template <auto F>
BOOL FwCrackMenuPopup(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CMenu::FromHandle(reinterpret_cast<HMENU>(m.wParam)),
                        static_cast<UINT>(LOWORD(m.lParam)), static_cast<BOOL>(HIWORD(m.lParam)));
}
