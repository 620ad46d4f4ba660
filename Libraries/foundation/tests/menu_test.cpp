// The owner-drawn menu manager and the popup menu under a real Win32 (Wine): the item table,
// the image slots, the two looks probed in pixels, and items left to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kvx30Resources.h"
#include "KvxMenu.h"
#include "KvxSysInfo.h"
#include "framework/framework.h"
#include "ui_harness.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

constexpr UINT kOpen = 500, kSave = 501, kUnknown = 502;

// A 16 x 16 image list of one red square.
HIMAGELIST RedSquare() {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT r = {0, 0, 16, 16};
  HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
  ::FillRect(dc, &r, red);
  ::DeleteObject(red);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  ImageList_Add(list, bitmap, nullptr);
  ::DeleteObject(bitmap);
  return list;
}

TEST(Menus, TheItemTableAndTheImageSlots) {
  CKvxMenuManager manager;
  manager.SetItem(0, kOpen, 1, "\xd6" "ffnen");
  manager.SetItem(2, kOpen, 4, "Neu \xf6" "ffnen");
  EXPECT_STREQ(static_cast<LPCSTR>(manager.GetItemText(kOpen)), "Neu \xf6" "ffnen");
  void* found = nullptr;
  ASSERT_TRUE(manager.m_items.Lookup(reinterpret_cast<void*>(static_cast<UINT_PTR>(kOpen)), found));
  EXPECT_EQ(static_cast<MenuItemRecord*>(found)->slot, 2);
  EXPECT_EQ(static_cast<MenuItemRecord*>(found)->image, 4);
  manager.SetItem(0, kSave, 0, std::string(120, 'x').c_str());
  EXPECT_EQ(manager.GetItemText(kSave).GetLength(), 99);
  EXPECT_TRUE(manager.GetItemText(kUnknown).IsEmpty());
  manager.RemoveAllItems();
  EXPECT_TRUE(manager.GetItemText(kOpen).IsEmpty());

  HIMAGELIST shared = RedSquare();
  manager.SetImageList(1, shared, FALSE);
  EXPECT_FALSE(manager.RemoveImageList(1));  // not owned: kept
  EXPECT_EQ(manager.m_slots[1].list, shared);
  manager.SetImageList(1, RedSquare(), TRUE);
  EXPECT_EQ(ImageList_GetImageCount(shared), 1);  // the unowned list lives on
  EXPECT_TRUE(manager.RemoveImageList(1));
  EXPECT_EQ(manager.m_slots[1].list, nullptr);
  ImageList_Destroy(shared);
  // Slots outside 0 to 9 do not exist: nothing is stored or destroyed.
  HIMAGELIST outside = RedSquare();
  manager.SetImageList(10, outside, TRUE);
  EXPECT_FALSE(manager.RemoveImageList(-1));
  EXPECT_EQ(ImageList_GetImageCount(outside), 1);
  ImageList_Destroy(outside);
  EXPECT_GE(CKvxMenuManager::GetItemHeight(), 20);
}

// Draws one item into a bitmap through the manager's window procedure.
zkui::Picture DrawItem(CKvxMenuManager& m, UINT id, UINT state, int width = 200) {
  const int height = CKvxMenuManager::GetItemHeight();
  return zkui::Picture::Draw(width, height, [&](HDC dc) {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_MENU;
    item.itemID = id;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = {0, 0, width, height};
    EXPECT_EQ(m.WindowProc(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
  });
}

TEST(Menus, ClassicAndShadedLooksInPixels) {
  CKvxMenuManager m;
  m.SetImageList(0, RedSquare(), TRUE);
  m.SetItem(0, kOpen, 0, "\xd6" "ffnen");
  const int height = CKvxMenuManager::GetItemHeight(), top = (height - 16) / 2;
  const CKvxSysInfo& info = g_kvxSysInfo;
  ASSERT_EQ(info.m_menuStyle, 0);
  zkui::Picture p = DrawItem(m, kOpen, 0);
  EXPECT_EQ(p.Pixel(190, 1), ::GetSysColor(COLOR_MENU));
  EXPECT_EQ(p.Pixel(5, top), RGB(255, 0, 0));   // the image at 5, icon offset
  EXPECT_EQ(p.Pixel(4, top), ::GetSysColor(COLOR_MENU));
  EXPECT_GT(p.Count(::GetSysColor(COLOR_MENUTEXT), RECT{26, 0, 120, height}), 10);
  EXPECT_EQ(p.Count(::GetSysColor(COLOR_MENUTEXT), RECT{21, 0, 26, height}), 0);  // the text starts at 26
  p = DrawItem(m, kOpen, ODS_SELECTED);
  EXPECT_EQ(p.Pixel(190, 1), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(p.Count(::GetSysColor(COLOR_HIGHLIGHTTEXT), RECT{26, 0, 120, height}), 10);
  p = DrawItem(m, kOpen, ODS_GRAYED);
  EXPECT_GT(p.Count(::GetSysColor(COLOR_BTNHIGHLIGHT), RECT{26, 0, 120, height}), 10);
  EXPECT_GT(p.Count(::GetSysColor(COLOR_BTNSHADOW), RECT{26, 0, 120, height}), 10);

  CKvxSysInfo& shaded = g_kvxSysInfo;
  shaded.m_menuStyle = 1;
  p = DrawItem(m, kOpen, 0);
  EXPECT_EQ(p.Pixel(24, 1), shaded.m_colors[kKvxClrFaceShade]);
  EXPECT_EQ(p.Pixel(25, 1), shaded.m_colors[kKvxClrWindowShade]);
  EXPECT_EQ(p.Pixel(190, 1), shaded.m_colors[kKvxClrWindowShade]);
  p = DrawItem(m, 0, 0);  // a separator
  const int y = height / 2 - 1;
  EXPECT_EQ(p.Pixel(27, y), shaded.m_colors[kKvxClrBtnShadow]);
  EXPECT_EQ(p.Pixel(26, y), shaded.m_colors[kKvxClrWindowShade]);
  EXPECT_EQ(p.Pixel(197, y), shaded.m_colors[kKvxClrBtnShadow]);
  EXPECT_EQ(p.Pixel(198, y), shaded.m_colors[kKvxClrWindowShade]);
  p = DrawItem(m, kOpen, ODS_SELECTED);
  EXPECT_EQ(p.Pixel(1, 1), shaded.m_colors[kKvxClrBtnShadow]);
  EXPECT_EQ(p.Pixel(100, 2), shaded.m_colors[kKvxClrHighlightShade]);
  EXPECT_EQ(p.Pixel(0, 0), shaded.m_colors[kKvxClrFaceShade]);
  // A dark highlight shade: every text white.
  const COLORREF saved = shaded.m_colors[kKvxClrHighlightShade];
  shaded.m_colors[kKvxClrHighlightShade] = RGB(200, 100, 200);
  p = DrawItem(m, kOpen, 0);
  EXPECT_GT(p.Count(RGB(255, 255, 255), RECT{31, 0, 120, height}), 10);
  EXPECT_EQ(p.Count(RGB(0, 0, 0), RECT{31, 0, 120, height}), 0);
  shaded.m_colors[kKvxClrHighlightShade] = saved;
  shaded.m_menuStyle = 0;
}

std::vector<UINT>* g_drawn = nullptr;
LRESULT CALLBACK OwnerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) g_drawn->push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID);
  if (message == WM_MEASUREITEM) g_drawn->push_back(1000 + reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemID);
  return ::DefWindowProcA(w, message, wParam, lParam);
}

TEST(Menus, UnknownItemsGoToTheWindowAndMeasuring) {
  std::vector<UINT> drawn;
  g_drawn = &drawn;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &OwnerProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "KvxMenuOwner";
  ::RegisterClassA(&wc);
  HWND owner = ::CreateWindowExA(0, "KvxMenuOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CKvxMenuManager m;
  m.HookWindow(owner);
  m.SetItem(0, kOpen, -1, "\xd6" "ffnen");
  HDC screen = ::GetDC(nullptr);
  DRAWITEMSTRUCT item = {ODT_MENU, 0, kUnknown, ODA_DRAWENTIRE, 0, nullptr, screen, {0, 0, 100, 20}, 0};
  ::SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  item.itemID = kOpen;
  ::SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(drawn, std::vector<UINT>{kUnknown});
  MEASUREITEMSTRUCT measure = {ODT_MENU, 0, kOpen, 0, 0, 0};
  ::SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, static_cast<UINT>(CKvxMenuManager::GetItemHeight()));
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, CKvxMenuManager::GetMenuFont());
  SIZE extent;
  ::GetTextExtentPoint32A(dc, "\xd6" "ffnen", 6, &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  EXPECT_EQ(measure.itemWidth, static_cast<UINT>(extent.cx + 40));
  measure.itemID = kUnknown;
  ::SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(drawn.back(), 1000 + kUnknown);
  m.HookWindow(nullptr);
  ::DestroyWindow(owner);
  g_drawn = nullptr;
}

TEST(Menus, PopupOfAMenuResource) {
  CKvxMenu menu;
  EXPECT_FALSE(menu.LoadPopup(4711u));
  ASSERT_TRUE(menu.LoadPopup(static_cast<UINT>(IDM_KVX_CONTEXT_HELP)));
  CString text;
  menu.GetMenuString(ID_KVX_DIRECT_HELP, text, MF_BYCOMMAND);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "Direkthilfe");
  EXPECT_EQ(menu.GetMenuItemCount(), 1);
}

}  // namespace
