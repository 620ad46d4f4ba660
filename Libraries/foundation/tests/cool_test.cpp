// The cool look under a real Win32 (Wine): which controls get which handler, subclassing
// once, dialogs nested in dialogs, the frames each kind draws in each state (read back from
// pixels), the scroll-bar rule, the per-thread hook and the hover state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvxCoolCtrl.h"
#include "framework/framework.h"
#include "ui_harness.h"

namespace {

using K = KvxCoolKind;
using C = KvxCoolChildren;

TEST(CoolLook, ClassAndStyleChooseTheHandler) {
  struct Case {
    LPCSTR cls;
    DWORD style, exStyle;
    LPCSTR parent;
    DWORD parentStyle;
    K kind;
    C children;
  };
  const DWORD edge = WS_EX_CLIENTEDGE;
  const Case cases[] = {
      {"Button", BS_PUSHBUTTON, 0, "", 0, K::PushButton, C::None},
      {"button", BS_DEFPUSHBUTTON, 0, "", 0, K::PushButton, C::None},
      {"Button", BS_USERBUTTON, 0, "", 0, K::PushButton, C::None},
      {"Button", BS_AUTOCHECKBOX, 0, "", 0, K::CheckBox, C::None},
      {"Button", BS_AUTO3STATE, 0, "", 0, K::CheckBox, C::None},
      {"Button", BS_PUSHBOX, 0, "", 0, K::CheckBox, C::None},
      {"Button", BS_AUTORADIOBUTTON, 0, "", 0, K::Radio, C::None},
      {"Button", BS_GROUPBOX, 0, "", 0, K::None, C::None},
      {"Button", BS_OWNERDRAW, 0, "", 0, K::None, C::None},
      {"Button", BS_PUSHBUTTON | BS_FLAT, 0, "", 0, K::None, C::None},
      {"ComboBox", CBS_DROPDOWNLIST, 0, "", 0, K::Combo, C::None},
      {"ComboBox", CBS_SIMPLE, edge, "", 0, K::None, C::EveryChildFirst},
      {"Edit", 0, edge, "#32770", 0, K::Edit, C::None},
      {"Edit", 0, 0, "#32770", 0, K::None, C::None},
      {"Edit", 0, 0, "ComboBox", CBS_SIMPLE, K::SimpleComboEdit, C::None},
      {"Edit", 0, 0, "ComboBox", CBS_DROPDOWN, K::None, C::None},
      {"ListBox", 0, edge, "", 0, K::Plain, C::None},
      {"ListBox", 0, 0, "", 0, K::None, C::None},
      {"SysListView32", 0, edge, "", 0, K::Plain, C::FirstChild},
      {"SysListView32", 0, 0, "", 0, K::None, C::None},
      {"SHELLDLL_DefView", 0, edge, "", 0, K::None, C::FirstChild},
      {"SysTreeView32", 0, edge, "", 0, K::Plain, C::None},
      {"SysDateTimePick32", 0, edge, "", 0, K::DateTime, C::None},
      {"SysDateTimePick32", DTS_UPDOWN, edge, "", 0, K::DateTime, C::FirstChild},
      {"SysDateTimePick32", 0, 0, "", 0, K::None, C::None},
      {"SysMonthCal32", 0, 0, "", 0, K::Plain, C::None},
      {"msctls_updown32", 0, 0, "", 0, K::UpDown, C::None},
      {"ComboLBox", 0, edge, "", 0, K::Plain, C::None},
      {"ScrollBar", SBS_VERT, 0, "", 0, K::ScrollBar, C::None},
      {"ScrollBar", SBS_SIZEGRIP, 0, "", 0, K::None, C::None},
      {"ScrollBar", SBS_SIZEBOX, 0, "", 0, K::None, C::None},
      {"ComboBoxEx32", 0, edge, "", 0, K::None, C::FirstChild},
      {"msctls_hotkey32", 0, edge, "", 0, K::Plain, C::None},
      {"msctls_hotkey32", 0, 0, "", 0, K::None, C::None},
      {"SysIPAddress32", 0, edge, "", 0, K::IpAddress, C::None},
      {"SysIPAddress32", 0, 0, "", 0, K::None, C::None},
      {"msctls_trackbar32", 0, 0, "", 0, K::TrackBar, C::None},
      {"RichEdit", 0, edge, "", 0, K::Plain, C::None},
      {"RichEdit20W", 0, edge, "", 0, K::Plain, C::None},
      {"RichEdit20W", 0, 0, "", 0, K::None, C::None},
      {"SysHeader32", HDS_BUTTONS, 0, "", 0, K::Header, C::None},
      {"SysHeader32", 0, 0, "", 0, K::None, C::None},
      {"ToolbarWindow32", 0, 0, "", 0, K::ToolBar, C::EveryChildFirst},
      {"ToolbarWindow32", TBSTYLE_FLAT, 0, "", 0, K::None, C::None},
      {"SysTabControl32", 0, 0, "", 0, K::Tab, C::FirstChild},
      {"CoolCtrlNoHoverWindow", 0, 0, "", 0, K::PlainNoHover, C::None},
      {"CoolCtrlNoFocusWindow", 0, 0, "", 0, K::PlainNoFocus, C::None},
      {"Static", 0, edge, "", 0, K::None, C::None},
  };
  for (const Case& c : cases) {
    const KvxCoolChoice choice = KvxCoolChoose(c.cls, c.style, c.exStyle, c.parent, c.parentStyle);
    EXPECT_EQ(choice.kind, c.kind) << c.cls << " style 0x" << std::hex << c.style;
    EXPECT_EQ(choice.children, c.children) << c.cls << " style 0x" << std::hex << c.style;
  }
}

// A top-level window to hold the controls of a test.
struct Host {
  HWND wnd;
  Host() {
    wnd = ::CreateWindowExA(0, CWnd::GetFrameworkClassName(), "Kvx-Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            500, 400, nullptr, nullptr, nullptr, nullptr);
  }
  ~Host() { ::DestroyWindow(wnd); }
  HWND Add(LPCSTR cls, DWORD style, DWORD exStyle, int x, int y, int w, int h, int id = 100, LPCSTR text = "") {
    return ::CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, wnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
};

CKvxCoolCtrlManager& Cool() { return *CKvxCoolCtrlManager::GetInstance(); }

TEST(CoolLook, ControlsAndTheirChildrenGetHandlersOnce) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_USEREX_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  Host host;
  HWND edit = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 10, 100, 22);
  HWND plainEdit = host.Add("Edit", 0, 0, 10, 40, 100, 22);
  HWND simple = host.Add("ComboBox", CBS_SIMPLE, 0, 10, 70, 120, 100);
  HWND ex = host.Add(WC_COMBOBOXEXA, CBS_DROPDOWN, 0, 150, 10, 120, 100);
  ASSERT_TRUE(edit && plainEdit && simple && ex);

  EXPECT_FALSE(Cool().SubclassControl(nullptr, nullptr));
  EXPECT_TRUE(Cool().SubclassControl(edit, nullptr));
  CKvxCoolHandler* handler = Cool().FindHandler(edit);
  ASSERT_NE(handler, nullptr);
  const LONG_PTR proc = ::GetWindowLongPtrA(edit, GWLP_WNDPROC);
  EXPECT_FALSE(Cool().SubclassControl(edit, nullptr));  // once
  EXPECT_EQ(Cool().FindHandler(edit), handler);
  EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), proc);
  EXPECT_NE(reinterpret_cast<LONG_PTR>(handler->m_oldProc), proc);

  EXPECT_FALSE(Cool().SubclassControl(plainEdit, nullptr));  // no client edge
  EXPECT_FALSE(Cool().SubclassControl(simple, nullptr));     // only its children
  EXPECT_EQ(Cool().FindHandler(simple), nullptr);
  HWND simpleEdit = ::FindWindowExA(simple, nullptr, "Edit", nullptr);
  ASSERT_NE(simpleEdit, nullptr);
  EXPECT_NE(Cool().FindHandler(simpleEdit), nullptr);
  EXPECT_FALSE(Cool().SubclassControl(ex, nullptr));
  EXPECT_EQ(Cool().FindHandler(ex), nullptr);
  HWND inner = ::GetWindow(ex, GW_CHILD);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(Cool().FindHandler(inner), nullptr);

  // Unsubclassing gives the control its procedure back; a destroyed control leaves the table.
  const WNDPROC before = handler->m_oldProc;
  EXPECT_TRUE(Cool().UnsubclassControl(edit));
  EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(before));
  EXPECT_EQ(Cool().FindHandler(edit), nullptr);
  EXPECT_FALSE(Cool().UnsubclassControl(edit));
  ::DestroyWindow(simple);
  EXPECT_EQ(Cool().FindHandler(simpleEdit), nullptr);
}

// An in-memory dialog template with one push button and, optionally, a nested dialog.
std::vector<WORD> Template(bool control, int buttonId) {
  std::vector<WORD> t;
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto align = [&t] {
    if (t.size() % 2) t.push_back(0);
  };
  dword(control ? (WS_CHILD | WS_VISIBLE | DS_CONTROL) : (WS_POPUP | WS_CAPTION | WS_VISIBLE));
  dword(0);
  t.push_back(1);  // one item
  t.push_back(0), t.push_back(0), t.push_back(control ? 80 : 200), t.push_back(control ? 40 : 120);
  t.push_back(0), t.push_back(0), t.push_back(0);  // menu, class, title
  align();
  dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  dword(0);
  t.push_back(5), t.push_back(5), t.push_back(50), t.push_back(14);
  t.push_back(static_cast<WORD>(buttonId));
  t.push_back(0xFFFF), t.push_back(0x0080);  // Button
  t.push_back(0);                            // no text
  t.push_back(0);                            // no creation data
  return t;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(CoolLook, SubclassingADialogPassesOverANestedDialog) {
  const std::vector<WORD> outerTemplate = Template(false, 10), innerTemplate = Template(true, 20);
  HWND outer = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(outerTemplate.data()), nullptr,
                                            &PlainDialogProc, 0);
  ASSERT_NE(outer, nullptr);
  HWND inner = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(innerTemplate.data()), outer,
                                            &PlainDialogProc, 0);
  ASSERT_NE(inner, nullptr);
  Cool().SubclassDialog(outer);
  HWND button = ::GetDlgItem(outer, 10), nestedButton = ::GetDlgItem(inner, 20);
  CKvxCoolHandler* handler = Cool().FindHandler(button);
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(Cool().FindHandler(inner), nullptr);
  EXPECT_EQ(Cool().FindHandler(nestedButton), nullptr);
  Cool().SubclassDialog(outer);  // the second time changes nothing
  EXPECT_EQ(Cool().FindHandler(button), handler);
  // A control created in a subclassed dialog later is taken too.
  HWND later = ::CreateWindowExA(0, "Button", "Sp\xe4ter", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 60, 80, 14,
                                 outer, reinterpret_cast<HMENU>(30), nullptr, nullptr);
  EXPECT_NE(Cool().FindHandler(later), nullptr);
  ::DestroyWindow(outer);
  EXPECT_EQ(Cool().FindHandler(button), nullptr);
  EXPECT_EQ(Cool().FindHandler(later), nullptr);
}

// A colour for each system colour index, all different, for the drawings below.
struct Colors {
  COLORREF table[COLOR_MENUBAR + 1];
  Colors() {
    for (int i = 0; i <= COLOR_MENUBAR; ++i) table[i] = RGB(10 + 7 * i, 200 - 5 * i, 3 * i);
    KvxCoolSetColors(table);
  }
  ~Colors() { KvxCoolSetColors(nullptr); }
  COLORREF operator()(int index) const { return table[index]; }
};

constexpr COLORREF kMarker = RGB(1, 2, 3);

// What a handler draws into a memory bitmap of the window's size.
zkui::Picture Drawn(CKvxCoolHandler& h, const RECT& r) {
  return zkui::Picture::Draw(r.right, r.bottom, [&](HDC dc) {
    HBRUSH marker = ::CreateSolidBrush(kMarker);
    ::FillRect(dc, &r, marker);
    ::DeleteObject(marker);
    h.DrawFrame(dc, r);
  });
}

// The colours of a double frame at the middle of each edge: outer top-left, outer
// bottom-right, inner top-left, inner bottom-right.
std::vector<COLORREF> Frame(const zkui::Picture& p, const RECT& r) {
  const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  return {p.Pixel(mx, r.top), p.Pixel(mx, r.bottom - 1), p.Pixel(mx, r.top + 1), p.Pixel(mx, r.bottom - 2),
          p.Pixel(r.left, my), p.Pixel(r.right - 1, my), p.Pixel(r.left + 1, my), p.Pixel(r.right - 2, my)};
}

std::vector<COLORREF> Expect(const Colors& c, int outerTL, int outerBR, int innerTL, int innerBR) {
  return {c(outerTL), c(outerBR), c(innerTL), c(innerBR), c(outerTL), c(outerBR), c(innerTL), c(innerBR)};
}

RECT WindowBox(HWND w) {
  RECT r;
  ::GetWindowRect(w, &r);
  ::OffsetRect(&r, -r.left, -r.top);
  return r;
}

constexpr int FACE = COLOR_BTNFACE, SHADOW = COLOR_BTNSHADOW, HILITE = COLOR_BTNHIGHLIGHT, DARK = COLOR_3DDKSHADOW,
              LIGHT = COLOR_3DLIGHT, WINDOW = COLOR_WINDOW;

enum State { kNormal, kHot, kFocused, kDisabled };

// Prepares a handler's state for a drawing.
void Put(CKvxCoolHandler& h, State s, bool small = false) {
  ::EnableWindow(h.m_hWnd, s != kDisabled);
  h.m_state = (s == kHot ? kKvxCoolHot : 0) | (s == kFocused ? kKvxCoolFocused : 0) | (small ? kKvxCoolSmall : 0);
}

TEST(CoolLook, PlainFramesByState) {
  Colors c;
  Host host;
  HWND list = host.Add("ListBox", 0, WS_EX_CLIENTEDGE, 10, 10, 120, 80);
  HWND readOnly = host.Add("Edit", ES_READONLY, WS_EX_CLIENTEDGE, 150, 10, 120, 40);
  ASSERT_TRUE(Cool().SubclassControl(list, nullptr));
  ASSERT_TRUE(Cool().SubclassControl(readOnly, nullptr));
  CKvxCoolHandler& h = *Cool().FindHandler(list);
  const RECT r = WindowBox(list);
  struct Case {
    State state;
    bool small;
    std::vector<COLORREF> frame;
  };
  const Case cases[] = {
      {kNormal, false, Expect(c, SHADOW, HILITE, LIGHT, LIGHT)},
      {kNormal, true, Expect(c, SHADOW, HILITE, HILITE, LIGHT)},
      {kHot, false, Expect(c, SHADOW, HILITE, DARK, LIGHT)},
      {kFocused, true, Expect(c, SHADOW, HILITE, DARK, LIGHT)},
      {kDisabled, false, Expect(c, SHADOW, HILITE, FACE, FACE)},
  };
  for (const Case& k : cases) {
    Put(h, k.state, k.small);
    EXPECT_EQ(Frame(Drawn(h, r), r), k.frame) << "state " << k.state << (k.small ? " small" : "");
  }
  CKvxCoolHandler& e = *Cool().FindHandler(readOnly);
  Put(e, kNormal);
  const RECT er = WindowBox(readOnly);
  EXPECT_EQ(Frame(Drawn(e, er), er), Expect(c, SHADOW, HILITE, FACE, FACE)) << "read-only edit";
  Put(e, kFocused);
  EXPECT_EQ(Frame(Drawn(e, er), er), Expect(c, SHADOW, HILITE, DARK, LIGHT)) << "read-only edit with the focus";

  // The windows of the two "CoolCtrl" classes leave out the hover and the focus looks.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  for (LPCSTR name : {"CoolCtrlNoHoverWindow", "CoolCtrlNoFocusWindow"}) {
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
  }
  HWND noHover = host.Add("CoolCtrlNoHoverWindow", 0, 0, 10, 100, 100, 60, 101);
  HWND noFocus = host.Add("CoolCtrlNoFocusWindow", 0, 0, 150, 100, 100, 60, 102);
  ASSERT_TRUE(Cool().SubclassControl(noHover, nullptr));
  ASSERT_TRUE(Cool().SubclassControl(noFocus, nullptr));
  CKvxCoolHandler& a = *Cool().FindHandler(noHover);
  CKvxCoolHandler& b = *Cool().FindHandler(noFocus);
  const RECT ar = WindowBox(noHover);
  const auto quiet = Expect(c, SHADOW, HILITE, LIGHT, LIGHT), active = Expect(c, SHADOW, HILITE, DARK, LIGHT);
  Put(a, kHot);
  EXPECT_EQ(Frame(Drawn(a, ar), ar), quiet);
  Put(a, kFocused);
  EXPECT_EQ(Frame(Drawn(a, ar), ar), active);
  Put(b, kFocused);
  EXPECT_EQ(Frame(Drawn(b, ar), ar), quiet);
}

TEST(CoolLook, ButtonFrames) {
  Colors c;
  Host host;
  HWND push = host.Add("Button", BS_PUSHBUTTON, 0, 10, 10, 90, 26, 10, "Weiter");
  HWND def = host.Add("Button", BS_DEFPUSHBUTTON, 0, 110, 10, 90, 26, 11, "OK");
  HWND like = host.Add("Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 210, 10, 90, 26, 12, "Fest");
  for (HWND w : {push, def, like}) ASSERT_TRUE(Cool().SubclassControl(w, nullptr));
  const RECT r = WindowBox(push);
  auto triple = [&](HWND w, State s) {
    CKvxCoolHandler& h = *Cool().FindHandler(w);
    Put(h, s);
    const zkui::Picture p = Drawn(h, r);
    const int mx = r.right / 2;
    return std::vector<COLORREF>{p.Pixel(mx, 0), p.Pixel(mx, r.bottom - 1), p.Pixel(mx, 1),
                                 p.Pixel(mx, r.bottom - 2), p.Pixel(mx, 2), p.Pixel(mx, r.bottom - 3)};
  };
  using V = std::vector<COLORREF>;
  EXPECT_EQ(triple(push, kNormal), (V{c(HILITE), c(SHADOW), c(FACE), c(FACE), c(FACE), c(FACE)}));
  EXPECT_EQ(triple(push, kHot), (V{c(HILITE), c(DARK), c(LIGHT), c(SHADOW), c(FACE), c(FACE)}));
  EXPECT_EQ(triple(def, kNormal), (V{c(DARK), c(DARK), c(HILITE), c(SHADOW), c(FACE), c(FACE)}));
  EXPECT_EQ(triple(def, kFocused), (V{c(DARK), c(DARK), c(HILITE), c(DARK), c(LIGHT), c(SHADOW)}));
  ::SendMessageA(like, BM_SETCHECK, BST_CHECKED, 0);
  V pushed = triple(like, kNormal);
  pushed.resize(4);
  EXPECT_EQ(pushed, (V{c(SHADOW), c(HILITE), c(FACE), c(FACE)}));
  pushed = triple(like, kHot);
  pushed.resize(4);
  EXPECT_EQ(pushed, (V{c(DARK), c(HILITE), c(SHADOW), c(LIGHT)}));
}

TEST(CoolLook, CheckBoxAndRadioCells) {
  Colors c;
  Host host;
  HWND check = host.Add("Button", BS_AUTO3STATE, 0, 10, 10, 120, 20, 10, "Pr\xfc" "fen");
  HWND radio = host.Add("Button", BS_AUTORADIOBUTTON, 0, 10, 40, 120, 20, 11, "W\xe4hlen");
  HWND left = host.Add("Button", BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_TOP, 0, 10, 70, 120, 30, 12, "Links");
  for (HWND w : {check, radio, left}) ASSERT_TRUE(Cool().SubclassControl(w, nullptr));
  const RECT r = WindowBox(check);
  const int top = (r.bottom - 13) / 2;
  const RECT box = {0, top, 13, top + 13};
  CKvxCoolHandler& h = *Cool().FindHandler(check);
  EXPECT_FALSE(h.HasFocus());
  Put(h, kNormal);
  EXPECT_EQ(Frame(Drawn(h, r), box), Expect(c, SHADOW, HILITE, WINDOW, WINDOW));
  ::SendMessageA(check, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(Frame(Drawn(h, r), box), Expect(c, SHADOW, HILITE, HILITE, HILITE));
  Put(h, kHot);
  EXPECT_EQ(Frame(Drawn(h, r), box), Expect(c, DARK, HILITE, SHADOW, FACE));
  Put(h, kDisabled);
  EXPECT_EQ(Frame(Drawn(h, r), box), Expect(c, SHADOW, HILITE, FACE, FACE));
  // Text on the left, box at the top.
  CKvxCoolHandler& l = *Cool().FindHandler(left);
  Put(l, kNormal);
  const RECT lr = WindowBox(left);
  const RECT lbox = {lr.right - 13, 1, lr.right, 14};
  EXPECT_EQ(Frame(Drawn(l, lr), lbox), Expect(c, SHADOW, HILITE, WINDOW, WINDOW));

  // The radio cell's four arcs: (0,5) outer upper-left, (1,5) inner upper-left, (10,5) inner
  // lower-right, (11,5) outer lower-right.
  CKvxCoolHandler& g = *Cool().FindHandler(radio);
  auto arcs = [&](State s) {
    Put(g, s);
    const zkui::Picture p = Drawn(g, r);
    const int x = 1, y = (r.bottom - 13) / 2;
    return std::vector<COLORREF>{p.Pixel(x + 0, y + 5), p.Pixel(x + 1, y + 5), p.Pixel(x + 10, y + 5),
                                 p.Pixel(x + 11, y + 5), p.Pixel(x + 5, y + 0), p.Pixel(x + 5, y + 11)};
  };
  using V = std::vector<COLORREF>;
  EXPECT_EQ(arcs(kNormal), (V{c(SHADOW), c(WINDOW), c(FACE), c(WINDOW), c(SHADOW), c(WINDOW)}));
  EXPECT_EQ(arcs(kHot), (V{c(SHADOW), c(DARK), c(FACE), c(WINDOW), c(SHADOW), c(WINDOW)}));
  EXPECT_EQ(arcs(kDisabled), (V{c(SHADOW), c(FACE), c(FACE), c(HILITE), c(SHADOW), c(HILITE)}));
}

TEST(CoolLook, ComboBoxDropButton) {
  Colors c;
  Host host;
  HWND combo = host.Add("ComboBox", CBS_DROPDOWNLIST, 0, 10, 10, 150, 120);
  ASSERT_TRUE(Cool().SubclassControl(combo, nullptr));
  CKvxCoolHandler& h = *Cool().FindHandler(combo);
  const RECT r = WindowBox(combo);
  RECT button = r;
  ::InflateRect(&button, -2, -2);
  button.left = button.right - ::GetSystemMetrics(SM_CXHSCROLL);
  Put(h, kNormal);
  EXPECT_EQ(Frame(Drawn(h, r), button), Expect(c, HILITE, SHADOW, FACE, FACE));
  Put(h, kHot);
  EXPECT_EQ(Frame(Drawn(h, r), button), Expect(c, FACE, DARK, HILITE, SHADOW));
  Put(h, kDisabled);
  EXPECT_EQ(Frame(Drawn(h, r), button), Expect(c, FACE, FACE, FACE, FACE));
  EXPECT_EQ(Frame(Drawn(h, r), r), Expect(c, SHADOW, HILITE, FACE, FACE));  // the plain frame around it
}

TEST(CoolLook, ScrollBarRule) {
  struct Case {
    int length, min, max, page, pos;
    bool control;
    KvxScrollLayout want;
  };
  // Arrows of 17, smallest thumb 8, thumb without a page 17.
  const Case cases[] = {
      {200, 0, 99, 10, 0, true, {17, 17, 17, true}},     // page 10 of 100 on a track of 166: 16.6
      {200, 0, 99, 10, 90, true, {17, 166, 17, true}},   // at the end: 17 + 149
      {200, 0, 99, 10, 45, true, {17, 92, 17, true}},    // halfway: MulDiv(45, 149, 90) = 74.5
      {200, 0, 999, 1, 0, true, {17, 17, 8, true}},      // the smallest thumb
      {200, 0, 99, 0, 50, true, {17, 92, 17, true}},     // no page: MulDiv(50, 149, 100) = 74.5
      {200, 0, 99, 100, 0, true, {17, 17, 165, true}},   // the page covers all: one pixel shorter
      {200, 0, 99, 100, 0, false, {17, 0, 0, false}},    // a window bar shows no thumb then
      {20, 0, 99, 10, 0, true, {10, 10, 0, true}},       // short: the arrows take half each
      {200, 5, 4, 0, 0, true, {17, 0, 0, false}},        // an empty range
  };
  for (const Case& c : cases) {
    SCROLLINFO info = {sizeof info, SIF_ALL, c.min, c.max, static_cast<UINT>(c.page), c.pos, 0};
    const KvxScrollLayout got = KvxScrollBarLayout(c.length, 17, 8, 17, info, c.control);
    SCOPED_TRACE(testing::Message() << "length " << c.length << " page " << c.page << " pos " << c.pos);
    EXPECT_EQ(got.arrow, c.want.arrow);
    EXPECT_EQ(got.thumb, c.want.thumb);
    if (c.want.thumb) {
      EXPECT_EQ(got.thumbStart, c.want.thumbStart);
      EXPECT_EQ(got.thumbLength, c.want.thumbLength);
    }
  }
}

TEST(CoolLook, ScrollBarControlDrawsArrowsAndThumb) {
  Colors c;
  Host host;
  HWND bar = host.Add("ScrollBar", SBS_HORZ, 0, 10, 10, 200, 17);
  ASSERT_TRUE(Cool().SubclassControl(bar, nullptr));
  SCROLLINFO info = {sizeof info, SIF_ALL, 0, 99, 10, 45, 0};
  ::SetScrollInfo(bar, SB_CTL, &info, FALSE);
  CKvxCoolHandler& h = *Cool().FindHandler(bar);
  Put(h, kNormal);
  const RECT r = WindowBox(bar);
  const zkui::Picture p = Drawn(h, r);
  const int a = std::min(::GetSystemMetrics(SM_CXHSCROLL), 100);
  SCROLLINFO now = {};
  now.cbSize = sizeof now;
  now.fMask = SIF_ALL;
  ::GetScrollInfo(bar, SB_CTL, &now);
  const KvxScrollLayout l = KvxScrollBarLayout(200, a, 8, ::GetSystemMetrics(SM_CXHTHUMB), now, true);
  ASSERT_TRUE(l.thumb);
  EXPECT_EQ(p.Pixel(2, 0), c(HILITE));         // the first arrow box
  EXPECT_EQ(p.Pixel(a - 1, 5), c(SHADOW));
  EXPECT_EQ(p.Pixel(l.thumbStart, 5), c(HILITE));  // the thumb's left edge
  EXPECT_EQ(p.Pixel(l.thumbStart - 1, 5), kMarker);
  EXPECT_EQ(p.Pixel(l.thumbStart + l.thumbLength - 1, 5), c(SHADOW));
  EXPECT_EQ(p.Pixel(199, 5), c(SHADOW));      // the last arrow box
}

TEST(CoolLook, CommonControlFrames) {
  Colors c;
  Host host;
  HWND edit = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 22, 10);
  HWND updown = host.Add(UPDOWN_CLASSA, UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 0, 0, 0, 11);
  ::SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  HWND track = host.Add(TRACKBAR_CLASSA, TBS_BOTH, 0, 10, 50, 200, 30, 12);
  HWND header = host.Add(WC_HEADERA, HDS_BUTTONS, 0, 10, 90, 300, 20, 13);
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.cxy = 100;
  item.pszText = const_cast<LPSTR>("Name");
  ::SendMessageA(header, HDM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  for (HWND w : {edit, updown, track, header}) ASSERT_TRUE(Cool().SubclassControl(w, nullptr));

  // Up-down beside its buddy: two arrow buttons, each half of the box below the lines.
  CKvxCoolHandler& u = *Cool().FindHandler(updown);
  Put(u, kNormal);
  const RECT ur = WindowBox(updown);
  const zkui::Picture up = Drawn(u, ur);
  RECT box = ur;
  box.bottom -= 2, box.right -= 2, box.top += 2;
  const int half = (box.bottom - box.top) / 2;
  EXPECT_EQ(up.Pixel(box.left + 2, box.top), c(HILITE));
  EXPECT_EQ(up.Pixel(box.left + 2, box.top + half - 1), c(SHADOW));
  EXPECT_EQ(up.Pixel(box.left + 2, box.bottom - half), c(HILITE));
  Put(u, kHot);
  EXPECT_EQ(Drawn(u, ur).Pixel(box.left + 2, box.top), c(FACE));
  EXPECT_NE(Cool().FindHandler(edit)->m_state & kKvxCoolHot, 0);  // the buddy shares the hover
  Put(u, kNormal);
  Drawn(u, ur);
  EXPECT_EQ(Cool().FindHandler(edit)->m_state & kKvxCoolHot, 0);

  // Track bar: the channel, and a thumb box for TBS_BOTH.
  CKvxCoolHandler& t = *Cool().FindHandler(track);
  RECT channel = {}, thumb = {};
  ::SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  ::SendMessageA(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT client;
  ::GetClientRect(track, &client);
  Put(t, kNormal);
  zkui::Picture tp = Drawn(t, client);
  EXPECT_EQ(tp.Pixel(channel.right - 3, channel.top), c(SHADOW));  // away from the thumb
  EXPECT_EQ(tp.Pixel(thumb.left, (thumb.top + thumb.bottom) / 2), c(HILITE));
  EXPECT_EQ(tp.Pixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), c(FACE));
  Put(t, kHot);
  tp = Drawn(t, client);
  EXPECT_EQ(tp.Pixel(channel.right - 3, channel.top + 1), c(DARK));
  EXPECT_EQ(tp.Pixel(thumb.right - 1, (thumb.top + thumb.bottom) / 2), c(DARK));

  // Header: each item framed, the rest too.
  CKvxCoolHandler& hd = *Cool().FindHandler(header);
  ::GetClientRect(header, &client);
  Put(hd, kNormal);
  const zkui::Picture hp = Drawn(hd, client);
  EXPECT_EQ(hp.Pixel(50, 0), c(HILITE));
  EXPECT_EQ(hp.Pixel(99, 10), c(SHADOW));
  EXPECT_EQ(hp.Pixel(100, 10), c(HILITE));  // the space right of the last item
}

TEST(CoolLook, TabsAndToolBars) {
  Colors c;
  Host host;
  HWND tab = host.Add(WC_TABCONTROLA, 0, 0, 10, 10, 300, 150, 10);
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  for (LPCSTR text : {"Allgemein", "Erweitert", "Sicherheit"}) {
    item.pszText = const_cast<LPSTR>(text);
    ::SendMessageA(tab, TCM_INSERTITEMA, 10, reinterpret_cast<LPARAM>(&item));
  }
  ::SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  HWND bar = host.Add(TOOLBARCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 10, 200, 200, 30, 11);
  ::SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[3] = {};
  buttons[0] = {0, 1, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  buttons[1] = {0, 0, 0, TBSTYLE_SEP, {}, 0, 0};
  buttons[2] = {0, 2, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {}, 0, 0};
  ::SendMessageA(bar, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
  ASSERT_TRUE(Cool().SubclassControl(tab, nullptr));
  ASSERT_TRUE(Cool().SubclassControl(bar, nullptr));

  CKvxCoolHandler& t = *Cool().FindHandler(tab);
  EXPECT_FALSE(t.HasFocus());
  RECT client, selected = {}, first = {};
  ::GetClientRect(tab, &client);
  ::SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&selected));
  ::SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  Put(t, kNormal);
  const zkui::Picture tp = Drawn(t, client);
  const int mid = (selected.left + selected.right) / 2;
  EXPECT_EQ(tp.Pixel(mid, selected.top - 2), c(HILITE));       // the selected tab's top, 2 higher
  EXPECT_EQ(tp.Pixel(selected.left - 2, selected.top + 4), c(HILITE));
  EXPECT_EQ(tp.Pixel(selected.right + 1, selected.top + 4), c(SHADOW));
  EXPECT_EQ(tp.Pixel((first.left + first.right) / 2, first.top), c(HILITE));
  EXPECT_EQ(tp.Pixel(0, 1), c(FACE));  // the strip at the left edge

  CKvxCoolHandler& b = *Cool().FindHandler(bar);
  ::GetClientRect(bar, &client);
  RECT r0 = {}, r2 = {};
  ::SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  ::SendMessageA(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  Put(b, kNormal);
  const zkui::Picture bp = Drawn(b, client);
  EXPECT_EQ(Frame(bp, r0), Expect(c, HILITE, SHADOW, FACE, FACE));
  EXPECT_EQ(Frame(bp, r2), Expect(c, SHADOW, HILITE, FACE, FACE));  // pushed in
}

TEST(CoolLook, RedrawSkippedWhileHotAndFocused) {
  struct Counting : CKvxCoolHandler {
    int draws = 0;
    void DrawFrame(HDC, const RECT&) override { ++draws; }
  };
  Host host;
  HWND edit = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 10, 100, 22);
  Counting h;
  h.m_hWnd = edit;
  ::SetFocus(edit);
  h.m_state = kKvxCoolHot;
  h.Redraw();
  h.Redraw();
  EXPECT_EQ(h.draws, 1);
  EXPECT_EQ(h.m_state & (kKvxCoolHot | kKvxCoolFocused | kKvxCoolSmall), kKvxCoolHot | kKvxCoolFocused | kKvxCoolSmall);
  h.m_state &= ~kKvxCoolHot;
  h.Redraw();
  EXPECT_EQ(h.draws, 2);
}

TEST(CoolLook, TheHookTakesDialogsAndNewControls) {
  CKvxCoolCtrlManager::Enable(TRUE);
  Cool().InstallHook(DWORD(-1), FALSE);
  EXPECT_TRUE(Cool().HasHook(DWORD(-1)));
  Host host;
  HWND edit = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 10, 100, 22);
  HWND bar = host.Add("ScrollBar", SBS_VERT, 0, 200, 10, 17, 100);
  EXPECT_NE(Cool().FindHandler(edit), nullptr);
  EXPECT_EQ(Cool().FindHandler(bar), nullptr);  // a scroll bar on its own is left alone

  // Dialogs only: new controls outside dialogs are left alone, a dialog's are taken.
  Cool().InstallHook(DWORD(-1), TRUE);
  HWND later = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 40, 100, 22, 101);
  EXPECT_EQ(Cool().FindHandler(later), nullptr);
  const std::vector<WORD> t = Template(false, 10);
  HWND dialog = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr,
                                             &PlainDialogProc, 0);
  EXPECT_NE(Cool().FindHandler(::GetDlgItem(dialog, 10)), nullptr);
  ::DestroyWindow(dialog);

  // Switched off, the hook does nothing.
  CKvxCoolCtrlManager::Enable(FALSE);
  dialog = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr,
                                        &PlainDialogProc, 0);
  EXPECT_EQ(Cool().FindHandler(::GetDlgItem(dialog, 10)), nullptr);
  ::DestroyWindow(dialog);
  Cool().RemoveHook(DWORD(-1));
  EXPECT_FALSE(Cool().HasHook(DWORD(-1)));
}

TEST(CoolLook, HoverMovesFromControlToControl) {
  Host host;
  HWND a = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 10, 100, 22, 10);
  HWND b = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 60, 100, 22, 11);
  ASSERT_TRUE(Cool().SubclassControl(a, nullptr));
  ASSERT_TRUE(Cool().SubclassControl(b, nullptr));
  EXPECT_TRUE(Cool().HasHoverTimer());
  // The window under the mouse is given: other programs on the desktop move the cursor too.
  auto over = [](HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    Cool().HoverOver(w, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  auto hot = [](HWND w) { return (Cool().FindHandler(w)->m_state & kKvxCoolHot) != 0; };
  over(a);
  EXPECT_EQ(Cool().GetHotWindow(), a);
  EXPECT_TRUE(hot(a));
  over(b);
  EXPECT_EQ(Cool().GetHotWindow(), b);
  EXPECT_FALSE(hot(a));
  EXPECT_TRUE(hot(b));
  // A child of a handled control counts as the control.
  HWND inner = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 2, 2, 10, 10, a, nullptr, nullptr, nullptr);
  Cool().HoverOver(inner, POINT{0, 0});
  EXPECT_EQ(Cool().GetHotWindow(), a);
  // While a window holds the mouse, the timer's step changes nothing.
  ::SetCapture(host.wnd);
  Cool().HoverStep();
  EXPECT_EQ(Cool().GetHotWindow(), a);
  ::ReleaseCapture();
  // Outside every handled control nothing is hot.
  Cool().HoverOver(host.wnd, POINT{0, 0});
  EXPECT_EQ(Cool().GetHotWindow(), nullptr);
  EXPECT_FALSE(hot(a));
  Cool().UnsubclassControl(a);
  Cool().UnsubclassControl(b);
  EXPECT_FALSE(Cool().HasHoverTimer());  // the last handler went

  // After the last hook went and a new one came, a new control gets the hover look again.
  Cool().InstallHook(DWORD(-1), FALSE);
  Cool().RemoveHook(DWORD(-1));
  EXPECT_FALSE(Cool().HasHoverTimer());
  Cool().InstallHook(DWORD(-1), FALSE);
  CKvxCoolCtrlManager::Enable(TRUE);
  HWND fresh = host.Add("Edit", 0, WS_EX_CLIENTEDGE, 10, 110, 100, 22, 12);
  ASSERT_NE(Cool().FindHandler(fresh), nullptr);
  EXPECT_TRUE(Cool().HasHoverTimer());
  over(fresh);
  EXPECT_TRUE(hot(fresh));
  CKvxCoolCtrlManager::Enable(FALSE);
  Cool().RemoveHook(DWORD(-1));
}

}  // namespace
