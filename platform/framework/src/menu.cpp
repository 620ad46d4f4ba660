// CMenu.
#include "framework/fw_menu.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu* FwTempMenu(HMENU menu);

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU menu) { return FwTempMenu(menu); }

BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU m = m_hMenu;
  m_hMenu = nullptr;
  return m;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCSTR name) {
  HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_MENU));
  return Attach(::LoadMenuA(module, name));
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  return ::DestroyMenu(Detach());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : nullptr, rect);
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  const int n = ::GetMenuStringA(m_hMenu, id, nullptr, 0, flags);
  if (n <= 0) {
    text.Empty();
    return 0;
  }
  ::GetMenuStringA(m_hMenu, id, text.GetBufferSetLength(n), n + 1, flags);
  text.ReleaseBuffer();
  return text.GetLength();
}
