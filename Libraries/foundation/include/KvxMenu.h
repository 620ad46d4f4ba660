// CKvxMenuManager measures and draws owner-drawn menu items with an icon (from one of ten
// image lists) and a text, registered per command id; it is hooked onto the window that
// receives the menu's WM_MEASUREITEM and WM_DRAWITEM. Two looks: the classic one and, with
// the system-information object's menu style 1, the shaded one. CKvxMenu keeps the first
// popup of a menu resource (for context menus).
#pragma once
#include "KvxSubclassWnd.h"
#include "framework/fw_menu.h"
#include "framework/fw_thread.h"

#include <commctrl.h>

struct MenuItemRecord {
  int image;  // -1: none
  int slot;   // image-list slot 0-9, -1: none
  char text[100];
};

class CKvxMenuManager : public CKvxSubclassWnd {
 public:
  CKvxMenuManager();
  ~CKvxMenuManager() override;

  void SetImageList(int slot, HIMAGELIST list, BOOL owned);
  void SetItem(int slot, UINT commandId, int image, LPCSTR text);
  CString GetItemText(UINT commandId);
  void RemoveAllItems();
  static int GetItemHeight();
  void SetNoPrefix(BOOL noPrefix);
  BOOL RemoveImageList(int slot);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The font the menus draw with (set up by the first manager).
  static HFONT GetMenuFont();

  struct Slot {
    HIMAGELIST list;
    BOOL owned;
  };
  Slot m_slots[10];
  CMapPtrToPtr m_items;  // command id -> MenuItemRecord
  CCriticalSection m_lock;
  BOOL m_noPrefix;

 private:
  BOOL Measure(MEASUREITEMSTRUCT& item);
  BOOL Draw(const DRAWITEMSTRUCT& item);
};

class CKvxMenu : public CMenu {
 public:
  CKvxMenu();
  ~CKvxMenu() override;
  BOOL LoadPopup(LPCSTR name);
  BOOL LoadPopup(UINT id);
};
