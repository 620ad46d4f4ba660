// The owner-drawn menu manager and the popup menu.
#include <algorithm>
#include <cstring>

#include "KvxMenu.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "framework/fw_module.h"

namespace {

// The values shared by every manager, set up by the first one.
struct MenuMetrics {
  int itemHeight = 20;
  int iconOffset = 2;
  HFONT font = nullptr;
  MenuMetrics() {
    itemHeight = std::max(::GetSystemMetrics(SM_CYMENU), 20);
    iconOffset = (itemHeight - 16) / 2;
    LOGFONTA lf = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (TvoRegReadBinary(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", "MenuFont", &data, &size)) {
      if (size >= 4) {
        const int n = static_cast<int>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24);
        HDC screen = ::GetDC(nullptr);
        lf.lfHeight = -::MulDiv(n, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
        ::ReleaseDC(nullptr, screen);
      }
      TvoFreeBlock(data);
    }
    font = ::CreateFontIndirectA(&lf);
  }
  ~MenuMetrics() { ::DeleteObject(font); }
};

MenuMetrics& Metrics() {
  static MenuMetrics metrics;
  return metrics;
}

void* Key(UINT id) { return reinterpret_cast<void*>(static_cast<UINT_PTR>(id)); }

}  // namespace

CKvxMenuManager::CKvxMenuManager() : m_slots(), m_noPrefix(FALSE) { Metrics(); }

CKvxMenuManager::~CKvxMenuManager() {
  for (int i = 0; i < 10; ++i) SetImageList(i, nullptr, FALSE);
  RemoveAllItems();
}

void CKvxMenuManager::SetImageList(int slot, HIMAGELIST list, BOOL owned) {
  if (slot < 0 || slot >= 10) return;  // no such slot
  Slot& s = m_slots[slot];
  if (s.owned && s.list && s.list != list) ImageList_Destroy(s.list);
  s.list = list;
  s.owned = owned;
}

BOOL CKvxMenuManager::RemoveImageList(int slot) {
  if (slot < 0 || slot >= 10) return FALSE;
  Slot& s = m_slots[slot];
  if (!s.owned || !s.list) return FALSE;
  ImageList_Destroy(s.list);
  s = {nullptr, FALSE};
  return TRUE;
}

void CKvxMenuManager::SetItem(int slot, UINT commandId, int image, LPCSTR text) {
  CSingleLock hold(&m_lock, TRUE);
  void* found = nullptr;
  auto* record = m_items.Lookup(Key(commandId), found) ? static_cast<MenuItemRecord*>(found) : new MenuItemRecord;
  record->slot = slot;
  record->image = image;
  lstrcpynA(record->text, text ? text : "", sizeof record->text);
  m_items[Key(commandId)] = record;
}

CString CKvxMenuManager::GetItemText(UINT commandId) {
  CSingleLock hold(&m_lock, TRUE);
  void* found = nullptr;
  return m_items.Lookup(Key(commandId), found) ? CString(static_cast<MenuItemRecord*>(found)->text) : CString();
}

void CKvxMenuManager::RemoveAllItems() {
  CSingleLock hold(&m_lock, TRUE);
  POSITION pos = m_items.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_items.GetNextAssoc(pos, key, value);
    delete static_cast<MenuItemRecord*>(value);
  }
  m_items.RemoveAll();
}

int CKvxMenuManager::GetItemHeight() { return Metrics().itemHeight; }

HFONT CKvxMenuManager::GetMenuFont() { return Metrics().font; }

void CKvxMenuManager::SetNoPrefix(BOOL noPrefix) { m_noPrefix = noPrefix; }

LRESULT CKvxMenuManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item.CtlType == ODT_MENU && Measure(item)) return 0;
  } else if (message == WM_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item.CtlType == ODT_MENU && Draw(item)) return 0;
  }
  return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
}

BOOL CKvxMenuManager::Measure(MEASUREITEMSTRUCT& item) {
  char text[100];
  {
    CSingleLock hold(&m_lock, TRUE);
    void* found = nullptr;
    if (!m_items.Lookup(Key(item.itemID), found)) return FALSE;
    std::memcpy(text, static_cast<MenuItemRecord*>(found)->text, sizeof text);
  }
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->m_hWnd : nullptr;
  HDC dc = ::GetDC(owner);
  HGDIOBJ old = ::SelectObject(dc, Metrics().font);
  SIZE extent = {};
  ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(owner, dc);
  item.itemWidth = static_cast<UINT>(extent.cx + 40);
  item.itemHeight = static_cast<UINT>(Metrics().itemHeight);
  return TRUE;
}

BOOL CKvxMenuManager::Draw(const DRAWITEMSTRUCT& item) {
  const CKvxSysInfo& info = g_kvxSysInfo;
  UINT id = item.itemID;
  if (info.m_version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) id &= 0xFFFF;
  MenuItemRecord record = {-1, -1, ""};
  {
    CSingleLock hold(&m_lock, TRUE);
    void* found = nullptr;
    if (m_items.Lookup(Key(id), found)) record = *static_cast<MenuItemRecord*>(found);
    else if (id != 0) return FALSE;
  }
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool grey = (item.itemState & ODS_GRAYED) != 0;
  const bool shaded = info.m_menuStyle == 1;
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  ::SelectObject(dc, Metrics().font);
  COLORREF textColor;
  int textLeft;
  if (!shaded) {
    ::FillRect(dc, &r, info.m_brushes[selected ? kKvxBrHighlight : kKvxBrMenu]);
    textColor = info.m_colors[selected ? kKvxClrHighlightText : kKvxClrMenuText];
    textLeft = r.left + 26;
    if (id == 0) {
      ::RestoreDC(dc, saved);
      return TRUE;
    }
  } else {
    RECT column = r, rest = r;
    column.right = r.left + 25;
    rest.left = column.right;
    ::FillRect(dc, &column, info.m_brushes[kKvxBrFaceShade]);
    ::FillRect(dc, &rest, info.m_brushes[kKvxBrWindowShade]);
    if (id == 0) {
      const int y = (r.top + r.bottom) / 2 - 1;
      HGDIOBJ old = ::SelectObject(dc, info.m_pens[kKvxPenBtnShadow]);
      ::MoveToEx(dc, r.left + 27, y, nullptr);
      ::LineTo(dc, r.right - 2, y);
      ::SelectObject(dc, old);
      ::RestoreDC(dc, saved);
      return TRUE;
    }
    if (selected) {
      RECT box = r;
      ::InflateRect(&box, -1, -1);
      ::FillRect(dc, &box, info.m_brushes[kKvxBrHighlightShade]);
      ::FrameRect(dc, &box, info.m_brushes[kKvxBrBtnShadow]);
    }
    const COLORREF shade = info.m_colors[kKvxClrHighlightShade];
    const bool dark = GetRValue(shade) < 129 || GetGValue(shade) < 129 || GetBValue(shade) < 129;
    textColor = dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
    textLeft = r.left + 31;
  }
  if (record.image >= 0 && record.slot >= 0 && record.slot < 10 && m_slots[record.slot].list)
    ImageList_Draw(m_slots[record.slot].list, record.image, dc, r.left + 5, r.top + Metrics().iconOffset,
                   ILD_TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | (m_noPrefix ? DT_NOPREFIX : 0);
  RECT textRect = {textLeft, r.top, r.right, r.bottom};
  if (grey) {
    if (!selected) {
      RECT raised = textRect;
      ::OffsetRect(&raised, 1, 1);
      ::SetTextColor(dc, info.m_colors[kKvxClrBtnHighlight]);
      ::DrawTextA(dc, record.text, -1, &raised, format);
    }
    textColor = info.m_colors[kKvxClrBtnShadow];
  }
  ::SetTextColor(dc, textColor);
  ::DrawTextA(dc, record.text, -1, &textRect, format);
  ::RestoreDC(dc, saved);
  return TRUE;
}

// The popup menu.

CKvxMenu::CKvxMenu() = default;

CKvxMenu::~CKvxMenu() { DestroyMenu(); }

BOOL CKvxMenu::LoadPopup(LPCSTR name) {
  HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_MENU));
  HMENU bar = ::LoadMenuA(module, name);
  if (!bar) return FALSE;
  HMENU popup = ::GetSubMenu(bar, 0);
  if (popup) ::RemoveMenu(bar, 0, MF_BYPOSITION);
  ::DestroyMenu(bar);
  if (!popup) return FALSE;
  DestroyMenu();
  Attach(popup);
  return TRUE;
}

BOOL CKvxMenu::LoadPopup(UINT id) { return LoadPopup(MAKEINTRESOURCEA(id)); }
