// The cool-look handlers: what each kind does with its control's messages and how it draws
// its flat frame. All colours are system colours.
#include <algorithm>
#include <cstring>

#include "KvxCoolCtrl.h"

namespace {

constexpr int FACE = COLOR_BTNFACE;
constexpr int SHADOW = COLOR_BTNSHADOW;
constexpr int HILITE = COLOR_BTNHIGHLIGHT;
constexpr int DARK = COLOR_3DDKSHADOW;
constexpr int LIGHT = COLOR_3DLIGHT;
constexpr int WINDOW = COLOR_WINDOW;

bool ClassIs(HWND window, LPCSTR wanted) {
  char name[65] = {};
  ::GetClassNameA(window, name, sizeof name - 1);
  return lstrcmpiA(name, wanted) == 0;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE)); }

CKvxCoolHandler* HandlerOf(HWND window) { return window ? g_kvxCoolCtrlManager.FindHandler(window) : nullptr; }

// The cursor in the window's client coordinates.
POINT CursorIn(HWND window) {
  POINT p = {-100000, -100000};
  if (::GetCursorPos(&p)) ::ScreenToClient(window, &p);
  return p;
}

// The up-down control beside an edit whose buddy the edit is, null when none.
HWND BuddyUpDown(HWND edit) {
  HWND next = ::GetWindow(edit, GW_HWNDNEXT);
  if (!next || !ClassIs(next, "msctls_updown32")) return nullptr;
  if (reinterpret_cast<HWND>(::SendMessageA(next, UDM_GETBUDDY, 0, 0)) != edit) return nullptr;
  return next;
}

}  // namespace

namespace {
const COLORREF* g_testColors = nullptr;
}

COLORREF KvxCoolColor(int index) {
  return g_testColors && index >= 0 && index <= COLOR_MENUBAR ? g_testColors[index] : ::GetSysColor(index);
}

void KvxCoolSetColors(const COLORREF* table) { g_testColors = table; }

void KvxCoolFill(HDC dc, int x, int y, int cx, int cy, int color) {
  RECT r = {std::min(x, x + cx), std::min(y, y + cy), std::max(x, x + cx), std::max(y, y + cy)};
  ::SetBkColor(dc, KvxCoolColor(color));
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void KvxCool3dRect(HDC dc, int x, int y, int cx, int cy, int topLeft, int bottomRight) {
  KvxCoolFill(dc, x, y, cx - 1, 1, topLeft);
  KvxCoolFill(dc, x, y, 1, cy - 1, topLeft);
  KvxCoolFill(dc, x + cx, y, -1, cy, bottomRight);
  KvxCoolFill(dc, x, y + cy, cx, -1, bottomRight);
}

namespace {

void Rect3d(HDC dc, const RECT& r, int inset, int topLeft, int bottomRight) {
  KvxCool3dRect(dc, r.left + inset, r.top + inset, r.right - r.left - 2 * inset, r.bottom - r.top - 2 * inset, topLeft,
                bottomRight);
}

}  // namespace

void KvxCoolDoubleFrame(HDC dc, const RECT& r, int c1, int c2, int c3, int c4) {
  Rect3d(dc, r, 0, c1, c2);
  Rect3d(dc, r, 1, c3, c4);
}

void KvxCoolTripleFrame(HDC dc, const RECT& r, int c1, int c2, int c3, int c4, int c5, int c6) {
  KvxCoolDoubleFrame(dc, r, c1, c2, c3, c4);
  Rect3d(dc, r, 2, c5, c6);
}

KvxScrollLayout KvxScrollBarLayout(int length, int arrowSize, int smallestThumb, int thumbWithoutPage,
                                   const SCROLLINFO& info, bool control) {
  KvxScrollLayout out = {arrowSize, 0, 0, false};
  if (length < 2 * arrowSize) out.arrow = length / 2;
  const int range = info.nMax - info.nMin + 1;
  if (range == 0) return out;
  const int track = length - 2 * out.arrow;
  const int page = static_cast<int>(info.nPage);
  int thumb = page ? std::max(smallestThumb, ::MulDiv(page, track, range)) : thumbWithoutPage;
  if (thumb >= track) {
    if (!control) return out;
    thumb = track;
  }
  int position = 0;
  if (page == range) {
    --thumb;
  } else if (range - page > 0) {
    position = ::MulDiv(info.nPos - info.nMin, track - thumb, range - page);
  }
  out.thumbStart = out.arrow + position;
  out.thumbLength = thumb;
  out.thumb = track >= thumb;
  return out;
}

namespace {

// One scroll bar by the rule: its arrow boxes and thumb framed.
void DrawScrollBar(HDC dc, HWND window, const RECT& bar, bool horizontal, bool control, bool active) {
  const int length = horizontal ? bar.right - bar.left : bar.bottom - bar.top;
  const int smallest = (::GetVersion() & 0x80000000) ? ::GetSystemMetrics(SM_CXHSCROLL) / 2 : 8;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  bool known = true;
  if (control && !::IsWindowEnabled(window)) known = false;
  else if (!::GetScrollInfo(window, control ? SB_CTL : (horizontal ? SB_HORZ : SB_VERT), &info)) known = false;
  KvxScrollLayout layout = KvxScrollBarLayout(length, ::GetSystemMetrics(SM_CXHSCROLL), smallest,
                                              ::GetSystemMetrics(SM_CXHTHUMB), info, control);
  auto box = [&](int from, int size) {
    RECT r = bar;
    if (horizontal) r.left = bar.left + from, r.right = r.left + size;
    else r.top = bar.top + from, r.bottom = r.top + size;
    if (active) KvxCoolDoubleFrame(dc, r, FACE, DARK, HILITE, SHADOW);
    else KvxCoolDoubleFrame(dc, r, HILITE, SHADOW, FACE, FACE);
  };
  box(0, layout.arrow);
  box(length - layout.arrow, layout.arrow);
  if (known && layout.thumb) box(layout.thumbStart, layout.thumbLength);
}

}  // namespace

// The base handler.

CKvxCoolHandler::CKvxCoolHandler()
    : m_hWnd(nullptr), m_oldProc(nullptr), m_state(0), m_lastState(0), m_noHover(FALSE), m_noFocus(FALSE),
      m_hotItem(-1) {}

CKvxCoolHandler::~CKvxCoolHandler() = default;

void CKvxCoolHandler::Subclass(HWND window, WNDPROC proc) {
  m_hWnd = window;
  m_oldProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

void CKvxCoolHandler::Restore() {
  if (m_hWnd && m_oldProc && ::IsWindow(m_hWnd))
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
}

BOOL CKvxCoolHandler::IsActive() const {
  return ((m_state & kKvxCoolHot) && !m_noHover) || ((m_state & kKvxCoolFocused) && !m_noFocus);
}

LRESULT CKvxCoolHandler::PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcA(m_oldProc, m_hWnd, message, wParam, lParam);
}

LRESULT CKvxCoolHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw();
      return PassOn(message, wParam, lParam);
    case WM_ENABLE:
    case WM_PAINT:
    case WM_NCPAINT: {
      const LRESULT r = PassOn(message, wParam, lParam);
      Redraw();
      return r;
    }
    case WM_NCDESTROY: {
      const HWND window = m_hWnd;
      const LRESULT r = PassOn(message, wParam, lParam);
      g_kvxCoolCtrlManager.UnsubclassControl(window);  // deletes this handler
      return r;
    }
    default:
      return PassOn(message, wParam, lParam);
  }
}

BOOL CKvxCoolHandler::IsHoverChanged(POINT) { return g_kvxCoolCtrlManager.GetHotWindow() != m_hWnd; }

void CKvxCoolHandler::GetFrameDC(HDC& dc, RECT& rect) {
  dc = ::GetWindowDC(m_hWnd);
  ::GetWindowRect(m_hWnd, &rect);
  ::OffsetRect(&rect, -rect.left, -rect.top);
}

BOOL CKvxCoolHandler::HasFocus() { return ::GetFocus() == m_hWnd; }

void CKvxCoolHandler::Redraw() {
  HDC dc = nullptr;
  RECT rect = {};
  GetFrameDC(dc, rect);
  if (!dc) return;
  if (::GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    RECT window;
    POINT client = {0, 0};
    ::GetWindowRect(m_hWnd, &window);
    ::ClientToScreen(m_hWnd, &client);
    if (client.x - window.left == 3) ::InflateRect(&rect, -1, -1);
  }
  WORD state = m_state & ~(kKvxCoolFocused | kKvxCoolSmall);
  if (HasFocus()) state |= kKvxCoolFocused;
  if (rect.bottom - rect.top < 30) state |= kKvxCoolSmall;
  m_state = state;
  const WORD both = kKvxCoolHot | kKvxCoolFocused;
  if ((m_lastState & both) != both || (state & both) != both) DrawFrame(dc, rect);
  m_lastState = state;
  ::ReleaseDC(::WindowFromDC(dc), dc);
}

// The plain frame and the window's own scroll bars.
void CKvxCoolHandler::DrawFrame(HDC dc, const RECT& r) {
  if (IsActive()) KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, DARK, LIGHT);
  else if (!::IsWindowEnabled(m_hWnd) || (m_state & kKvxCoolReadOnly)) KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, FACE, FACE);
  else if (m_state & kKvxCoolSmall) KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, HILITE, LIGHT);
  else KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, LIGHT, LIGHT);

  const DWORD style = StyleOf(m_hWnd);
  const bool h = (style & WS_HSCROLL) != 0, v = (style & WS_VSCROLL) != 0;
  const int e = ::GetSystemMetrics(SM_CXEDGE), s = ::GetSystemMetrics(SM_CXHSCROLL);
  const bool active = IsActive();
  if (h) {
    RECT bar = {r.left + e, r.bottom - s - e, v ? r.right - s - e : r.right - e, r.bottom - e};
    DrawScrollBar(dc, m_hWnd, bar, true, false, active);
  }
  if (v) {
    RECT bar = {r.right - s - e, r.top + e, r.right - e, h ? r.bottom - s - e : r.bottom - e};
    DrawScrollBar(dc, m_hWnd, bar, false, false, active);
  }
}

namespace {

// Push buttons, check boxes and radio buttons: text and check changes repaint too.
class ButtonHandler : public CKvxCoolHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT || message == BM_SETCHECK) {
      const LRESULT r = PassOn(message, wParam, lParam);
      Redraw();
      return r;
    }
    return CKvxCoolHandler::WindowProc(message, wParam, lParam);
  }
};

void DrawPushButton(CKvxCoolHandler& h, HDC dc, const RECT& r) {
  const bool active = h.IsActive();
  const bool isDefault = (StyleOf(h.m_hWnd) & 0xF) == BS_DEFPUSHBUTTON && ::IsWindowEnabled(h.m_hWnd);
  if (isDefault) {
    if (active) KvxCoolTripleFrame(dc, r, DARK, DARK, HILITE, DARK, LIGHT, SHADOW);
    else KvxCoolTripleFrame(dc, r, DARK, DARK, HILITE, SHADOW, FACE, FACE);
  } else if (::SendMessageA(h.m_hWnd, BM_GETCHECK, 0, 0)) {
    if (active) KvxCoolDoubleFrame(dc, r, DARK, HILITE, SHADOW, LIGHT);
    else KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, FACE, FACE);
  } else {
    if (active) KvxCoolTripleFrame(dc, r, HILITE, DARK, LIGHT, SHADOW, FACE, FACE);
    else KvxCoolTripleFrame(dc, r, HILITE, SHADOW, FACE, FACE, FACE, FACE);
  }
}

// The top of a check box or radio cell by the vertical alignment bits.
int CheckTop(DWORD style, const RECT& r) {
  const DWORD v = style & (BS_TOP | BS_BOTTOM);
  if (v == BS_TOP) return r.top + 1;
  if (v == BS_BOTTOM) return r.bottom - 15;
  return r.top + (r.bottom - r.top - 13) / 2;
}

class PushButtonHandler : public ButtonHandler {
 public:
  void DrawFrame(HDC dc, const RECT& r) override { DrawPushButton(*this, dc, r); }
};

class CheckBoxHandler : public ButtonHandler {
 public:
  BOOL HasFocus() override { return FALSE; }
  void DrawFrame(HDC dc, const RECT& r) override {
    const DWORD style = StyleOf(m_hWnd);
    if (style & BS_PUSHLIKE) return DrawPushButton(*this, dc, r);
    const int left = (style & BS_LEFTTEXT) ? r.right - 13 : r.left;
    const RECT box = {left, CheckTop(style, r), left + 13, CheckTop(style, r) + 13};
    if (m_state & kKvxCoolHot) KvxCoolDoubleFrame(dc, box, DARK, HILITE, SHADOW, FACE);
    else if (!::IsWindowEnabled(m_hWnd)) KvxCoolDoubleFrame(dc, box, SHADOW, HILITE, FACE, FACE);
    else {
      const int x = ::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == BST_INDETERMINATE ? HILITE : WINDOW;
      KvxCoolDoubleFrame(dc, box, SHADOW, HILITE, x, x);
    }
  }
};

struct Pixel {
  int x, y;
};
constexpr Pixel kOuterUpperLeft[] = {{1, 9}, {1, 8}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {1, 3}, {1, 2},
                                     {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}, {9, 1}};
constexpr Pixel kInnerUpperLeft[] = {{2, 8}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {2, 3}, {2, 2},
                                     {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 2}};
constexpr Pixel kInnerLowerRight[] = {{2, 9}, {3, 9}, {4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 9},
                                      {9, 9}, {9, 8}, {10, 7}, {10, 6}, {10, 5}, {10, 4}, {9, 3}};
constexpr Pixel kOuterLowerRight[] = {{2, 10}, {3, 10},  {4, 11},  {5, 11},  {6, 11}, {7, 11}, {8, 10}, {9, 10},
                                      {10, 9}, {10, 8}, {11, 7}, {11, 6}, {11, 5}, {11, 4}, {10, 3}, {10, 2}};

class RadioHandler : public ButtonHandler {
 public:
  BOOL HasFocus() override { return FALSE; }
  void DrawFrame(HDC dc, const RECT& r) override {
    const DWORD style = StyleOf(m_hWnd);
    if (style & BS_PUSHLIKE) return DrawPushButton(*this, dc, r);
    const int left = (style & BS_LEFTTEXT) ? r.right - 12 : r.left + 1;
    const int top = CheckTop(style, r);
    const bool hot = (m_state & kKvxCoolHot) != 0, enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
    auto arc = [&](const auto& pixels, int color) {
      for (const Pixel& p : pixels) ::SetPixel(dc, left + p.x, top + p.y, KvxCoolColor(color));
    };
    arc(kOuterUpperLeft, SHADOW);
    arc(kInnerUpperLeft, hot ? DARK : enabled ? WINDOW : FACE);
    arc(kInnerLowerRight, FACE);
    arc(kOuterLowerRight, enabled || hot ? WINDOW : HILITE);
  }
};

// The drop button of a combo box or date-time picker.
void DrawDropButton(CKvxCoolHandler& h, HDC dc, const RECT& r) {
  RECT b = r;
  ::InflateRect(&b, -2, -2);
  b.left = b.right - ::GetSystemMetrics(SM_CXHSCROLL);
  if (!::IsWindowEnabled(h.m_hWnd)) KvxCoolDoubleFrame(dc, b, FACE, FACE, FACE, FACE);
  else if (h.IsActive()) KvxCoolDoubleFrame(dc, b, FACE, DARK, HILITE, SHADOW);
  else KvxCoolDoubleFrame(dc, b, HILITE, SHADOW, FACE, FACE);
}

class ComboHandler : public CKvxCoolHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) || (message == WM_LBUTTONUP && lParam == -1)) {
      Redraw();
      return PassOn(message, wParam, lParam);
    }
    return CKvxCoolHandler::WindowProc(message, wParam, lParam);
  }
  BOOL HasFocus() override {
    if ((StyleOf(m_hWnd) & 3) == CBS_DROPDOWN) {
      HWND edit = ::GetWindow(m_hWnd, GW_CHILD);
      return edit && ::GetFocus() == edit;
    }
    return CKvxCoolHandler::HasFocus();
  }
  void DrawFrame(HDC dc, const RECT& r) override {
    CKvxCoolHandler::DrawFrame(dc, r);
    DrawDropButton(*this, dc, r);
  }
};

class DateTimeHandler : public ComboHandler {
 public:
  void DrawFrame(HDC dc, const RECT& r) override {
    if (StyleOf(m_hWnd) & DTS_UPDOWN) CKvxCoolHandler::DrawFrame(dc, r);
    else ComboHandler::DrawFrame(dc, r);
  }
};

class EditHandler : public CKvxCoolHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENABLE) {
      const LRESULT r = PassOn(message, wParam, lParam);
      Redraw();
      if (HWND updown = BuddyUpDown(m_hWnd)) ::SendMessageA(updown, WM_PAINT, 0, 0);
      return r;
    }
    return CKvxCoolHandler::WindowProc(message, wParam, lParam);
  }
  void DrawFrame(HDC dc, const RECT& r) override {
    RECT frame = r;
    HWND updown = BuddyUpDown(m_hWnd);
    const DWORD udStyle = updown ? StyleOf(updown) : 0;
    if (updown && (udStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
      RECT mine, its;
      ::GetWindowRect(m_hWnd, &mine);
      ::GetWindowRect(updown, &its);
      const int edge = ::GetSystemMetrics(SM_CXEDGE);
      if (udStyle & UDS_ALIGNRIGHT) frame.right = its.right - mine.left - edge;
      else frame.left = its.left - mine.left + edge;
      const int color = !::IsWindowEnabled(m_hWnd) ? FACE : IsActive() ? DARK : HILITE;
      HDC own = ::GetWindowDC(updown);
      const int w = its.right - its.left, hgt = its.bottom - its.top;
      KvxCoolFill(own, 0, 0, w, 1, color);
      if (udStyle & UDS_ALIGNLEFT) KvxCoolFill(own, 0, 0, 1, hgt, color);
      ::ReleaseDC(updown, own);
    }
    if (StyleOf(m_hWnd) & ES_READONLY) m_state |= kKvxCoolReadOnly;
    else m_state &= ~kKvxCoolReadOnly;
    CKvxCoolHandler::DrawFrame(dc, frame);
  }
};

// The edit of a simple combo box draws on its parent, around itself.
class SimpleComboEditHandler : public EditHandler {
 public:
  void GetFrameDC(HDC& dc, RECT& rect) override {
    HWND combo = ::GetParent(m_hWnd);
    RECT mine, parent;
    ::GetWindowRect(m_hWnd, &mine);
    ::GetWindowRect(combo, &parent);
    rect = mine;
    ::InflateRect(&rect, 3, 3);
    ::OffsetRect(&rect, -parent.left, -parent.top);
    dc = ::GetWindowDC(combo);
  }
};

class UpDownHandler : public CKvxCoolHandler {
 public:
  void DrawFrame(HDC dc, const RECT& r) override {
    const DWORD style = StyleOf(m_hWnd);
    HWND buddy = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0));
    CKvxCoolHandler* buddyHandler = nullptr;
    RECT box = r;
    bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
    if (buddy) enabled = ::IsWindowEnabled(buddy) != FALSE;
    if (buddy && (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
      const bool right = (style & UDS_ALIGNRIGHT) != 0;
      box.bottom -= 2;
      if (right) box.right -= 2;
      else box.left += 2;
      buddyHandler = HandlerOf(buddy);
      if (buddyHandler && !buddyHandler->IsActive()) {
        const bool buddyEnabled = ::IsWindowEnabled(buddy) != FALSE;
        const int light = buddyEnabled ? HILITE : FACE, dark = buddyEnabled ? LIGHT : FACE;
        const int w = r.right - r.left, h = r.bottom - r.top;
        KvxCoolFill(dc, r.left, r.top + 1, w, 1, light);
        if (!right) KvxCoolFill(dc, r.left + 1, r.top, 1, h, light);
        KvxCoolFill(dc, r.left, r.bottom - 2, w, 1, dark);
        if (right) KvxCoolFill(dc, r.right - 2, r.top, 1, h, dark);
      }
      box.top += 2;
    }
    const bool horizontal = (style & UDS_HORZ) != 0;
    const int size = horizontal ? box.right - box.left : box.bottom - box.top;
    const int half = size / 2;
    RECT first = box, second = box;
    if (horizontal) first.right = box.left + half, second.left = box.right - half;
    else first.bottom = box.top + half, second.top = box.bottom - half;
    for (const RECT& b : {first, second}) {
      if (IsActive() && enabled) KvxCoolDoubleFrame(dc, b, FACE, DARK, HILITE, SHADOW);
      else KvxCoolDoubleFrame(dc, b, HILITE, SHADOW, FACE, FACE);
    }
    // The buddy (or the parent) shares the hover state.
    CKvxCoolHandler* share = buddyHandler ? buddyHandler : HandlerOf(::GetParent(m_hWnd));
    if (share && ::IsWindowEnabled(share->m_hWnd)) {
      const WORD before = share->m_state;
      if (IsActive()) share->m_state |= kKvxCoolHot;
      else share->m_state &= ~kKvxCoolHot;
      if (share->m_state != before) share->Redraw();
    }
  }
};

class ScrollBarHandler : public CKvxCoolHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case SBM_SETPOS: {
        const LRESULT r = PassOn(message, wParam, lParam);
        if (lParam && wParam) Redraw();
        return r;
      }
      case SBM_SETRANGEREDRAW: {
        const LRESULT r = PassOn(message, wParam, lParam);
        Redraw();
        return r;
      }
      case SBM_SETSCROLLINFO: {
        const LRESULT r = PassOn(message, wParam, lParam);
        if (wParam) Redraw();
        return r;
      }
      default:
        return CKvxCoolHandler::WindowProc(message, wParam, lParam);
    }
  }
  void DrawFrame(HDC dc, const RECT& r) override {
    DrawScrollBar(dc, m_hWnd, r, !(StyleOf(m_hWnd) & SBS_VERT), true, IsActive() != FALSE);
  }
};

class IpAddressHandler : public CKvxCoolHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && (HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS)) {
      Redraw();
      return PassOn(message, wParam, lParam);
    }
    return CKvxCoolHandler::WindowProc(message, wParam, lParam);
  }
  BOOL HasFocus() override {
    HWND focus = ::GetFocus();
    return focus && ::GetParent(focus) == m_hWnd;
  }
};

// Kinds that draw in their client area, through their own client DC.
class ClientDrawing : public CKvxCoolHandler {
 public:
  void GetFrameDC(HDC& dc, RECT& rect) override {
    dc = ::GetDC(m_hWnd);
    ::GetClientRect(m_hWnd, &rect);
  }
};

class TrackBarHandler : public ClientDrawing {
 public:
  void DrawFrame(HDC dc, const RECT&) override {
    const DWORD style = StyleOf(m_hWnd);
    const bool active = IsActive() != FALSE;
    RECT channel = {}, thumb = {};
    ::SendMessageA(m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    ::SendMessageA(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    if (style & TBS_VERT) {
      // The channel is reported lying; stand it upright, centred on the thumb.
      const int w = channel.bottom - channel.top, h = channel.right - channel.left;
      const int x = (thumb.left + thumb.right) / 2 - w / 2;
      channel = {x, channel.left, x + w, channel.left + h};
    }
    if (active) KvxCoolDoubleFrame(dc, channel, SHADOW, HILITE, DARK, LIGHT);
    else KvxCoolDoubleFrame(dc, channel, SHADOW, HILITE, FACE, FACE);
    if (style & TBS_NOTHUMB) return;
    if (style & TBS_BOTH) {
      KvxCoolFill(dc, thumb.left, thumb.top, thumb.right - thumb.left, thumb.bottom - thumb.top, FACE);
      if (active) KvxCoolDoubleFrame(dc, thumb, HILITE, DARK, LIGHT, SHADOW);
      else KvxCoolDoubleFrame(dc, thumb, HILITE, SHADOW, FACE, FACE);
      return;
    }
    DrawPointedThumb(dc, thumb, (style & TBS_VERT) != 0, (style & TBS_TOP) != 0, active);
  }

 private:
  // The thumb's outline as a body and a point: light edges on the sides that face up or
  // left, dark ones on the others; the inner pair one pixel inside.
  static void DrawPointedThumb(HDC dc, const RECT& t, bool vertical, bool toStart, bool active) {
    const int w = t.right - t.left, h = t.bottom - t.top;
    const int depth = (vertical ? h : w) / 2;
    auto at = [&](int along, int across) {
      // along: across the thumb's width; across: towards the point
      POINT p;
      if (!vertical) p = {t.left + along, toStart ? t.bottom - 1 - across : t.top + across};
      else p = {toStart ? t.right - 1 - across : t.left + across, t.top + along};
      return p;
    };
    const int width = vertical ? h : w, length = vertical ? w : h;
    const int body = std::max(0, length - 1 - depth);
    const int mid = (width - 1) / 2;
    for (int inset = 0; inset < 2; ++inset) {
      const POINT outline[5] = {at(inset, inset), at(inset, body), at(mid, length - 1 - inset), at(width - 1 - inset, body),
                                at(width - 1 - inset, inset)};
      if (inset == 0) {
        HBRUSH face = ::CreateSolidBrush(KvxCoolColor(FACE));
        HGDIOBJ oldBrush = ::SelectObject(dc, face);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        ::Polygon(dc, outline, 5);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(face);
      }
      const int light = inset == 0 ? HILITE : (active ? LIGHT : FACE);
      const int dark = inset == 0 ? (active ? DARK : SHADOW) : (active ? SHADOW : FACE);
      // The base and the near side are light when they face up or left.
      const bool baseLight = !toStart;
      auto line = [&](POINT a, POINT b, int color) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, KvxCoolColor(color));
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, a.x, a.y, nullptr);
        ::LineTo(dc, b.x, b.y);
        ::SetPixel(dc, b.x, b.y, KvxCoolColor(color));
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
      };
      line(outline[4], outline[0], baseLight ? light : dark);
      line(outline[0], outline[1], baseLight ? light : dark);
      line(outline[1], outline[2], baseLight ? light : dark);
      line(outline[2], outline[3], baseLight ? dark : light);
      line(outline[3], outline[4], baseLight ? dark : light);
    }
  }
};

// Headers, tool bars and tab controls track the item under the mouse.
class ItemHandler : public ClientDrawing {
 public:
  BOOL IsHoverChanged(POINT screen) override {
    if (g_kvxCoolCtrlManager.GetHotWindow() != m_hWnd) return TRUE;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    return ItemAt(p) != m_hotItem;
  }
  virtual int ItemAt(POINT client) = 0;
};

// Tool bars and tab controls forget their hot item when they paint.
class ItemResetHandler : public ItemHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT || message == WM_NCPAINT) m_hotItem = -1;
    return ItemHandler::WindowProc(message, wParam, lParam);
  }
};

class HeaderHandler : public ItemHandler {
 public:
  int ItemAt(POINT p) override {
    HDHITTESTINFO hit = {};
    hit.pt = p;
    const int item = static_cast<int>(::SendMessageA(m_hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return (hit.flags & HHT_ONHEADER) ? item : -1;
  }
  void DrawFrame(HDC dc, const RECT&) override {
    const int before = m_hotItem;
    m_hotItem = -1;
    const POINT cursor = CursorIn(m_hWnd);
    HWND parent = ::GetParent(m_hWnd);
    POINT inParent = cursor;
    ::MapWindowPoints(m_hWnd, parent, &inParent, 1);
    RECT parentClient = {};
    ::GetClientRect(parent, &parentClient);
    const bool inside = ::PtInRect(&parentClient, inParent) != FALSE;
    const int count = static_cast<int>(::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int right = 0;
    for (int i = 0; i < count; ++i) {
      RECT item = {};
      ::SendMessageA(m_hWnd, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
      right = std::max(right, static_cast<int>(item.right));
      if (inside && ::PtInRect(&item, cursor)) {
        m_hotItem = i;
        KvxCoolDoubleFrame(dc, item, HILITE, DARK, LIGHT, SHADOW);
      } else {
        KvxCoolDoubleFrame(dc, item, HILITE, SHADOW, FACE, FACE);
      }
    }
    const RECT rest = {right, client.top, client.right + 10, client.bottom};
    KvxCoolDoubleFrame(dc, rest, HILITE, SHADOW, FACE, FACE);
    if (CKvxCoolHandler* owner = HandlerOf(parent)) {
      if (m_hotItem != -1) {
        owner->m_state |= kKvxCoolHot;
        owner->Redraw();
      } else if (before != -1) {
        owner->m_state &= ~kKvxCoolHot;
        owner->Redraw();
      }
    }
  }
};

class ToolBarHandler : public ItemResetHandler {
 public:
  int ItemAt(POINT p) override {
    const int item = static_cast<int>(::SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
    return item >= 0 ? item : -1;
  }
  void DrawFrame(HDC dc, const RECT&) override {
    if (StyleOf(m_hWnd) & TBSTYLE_FLAT) return;
    m_hotItem = -1;
    const POINT cursor = CursorIn(m_hWnd);
    const int count = static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      TBBUTTON button = {};
      ::SendMessageA(m_hWnd, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
      if (button.fsStyle & TBSTYLE_SEP) continue;
      RECT r = {};
      ::SendMessageA(m_hWnd, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      const bool checked = (button.fsState & TBSTATE_CHECKED) != 0;
      const bool over = ::PtInRect(&r, cursor) && (button.fsState & TBSTATE_ENABLED);
      if (checked && over) KvxCoolDoubleFrame(dc, r, DARK, HILITE, SHADOW, SHADOW);
      else if (checked) KvxCoolDoubleFrame(dc, r, SHADOW, HILITE, FACE, FACE);
      else if (over) {
        m_hotItem = i;
        KvxCoolDoubleFrame(dc, r, HILITE, DARK, LIGHT, SHADOW);
      } else {
        KvxCoolDoubleFrame(dc, r, HILITE, SHADOW, FACE, FACE);
      }
    }
  }
};

class TabHandler : public ItemResetHandler {
 public:
  BOOL HasFocus() override { return FALSE; }
  int ItemAt(POINT p) override {
    TCHITTESTINFO hit = {p, 0};
    return static_cast<int>(::SendMessageA(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  }
  void DrawFrame(HDC dc, const RECT&) override;
};

// Tabs are drawn in their own frame of reference: "along" runs with the row of tabs,
// "across" away from the tabs' outer edge towards the display area.
enum class Side { Top, Bottom, Left, Right };

struct TabSpace {
  Side side;
  RECT client;
  // A run of pixels in tab space: from (along, across), length along or across.
  void Fill(HDC dc, int along, int across, int alongLength, int acrossLength, int color) const {
    int x, y, cx, cy;
    switch (side) {
      case Side::Top:
        x = along, y = across, cx = alongLength, cy = acrossLength;
        break;
      case Side::Bottom:
        x = along, y = client.bottom - across - acrossLength, cx = alongLength, cy = acrossLength;
        break;
      case Side::Left:
        x = across, y = along, cx = acrossLength, cy = alongLength;
        break;
      default:
        x = client.right - across - acrossLength, y = along, cx = acrossLength, cy = alongLength;
        break;
    }
    KvxCoolFill(dc, x, y, cx, cy, color);
  }
  // A window rectangle as along/across extents (across 0 is the outer edge).
  void Extent(const RECT& r, int& a0, int& a1, int& c0, int& c1) const {
    switch (side) {
      case Side::Top:
        a0 = r.left, a1 = r.right, c0 = r.top, c1 = r.bottom;
        break;
      case Side::Bottom:
        a0 = r.left, a1 = r.right, c0 = client.bottom - r.bottom, c1 = client.bottom - r.top;
        break;
      case Side::Left:
        a0 = r.top, a1 = r.bottom, c0 = r.left, c1 = r.right;
        break;
      default:
        a0 = r.top, a1 = r.bottom, c0 = client.right - r.right, c1 = client.right - r.left;
        break;
    }
  }
};

void TabHandler::DrawFrame(HDC dc, const RECT&) {
  const DWORD style = StyleOf(m_hWnd);
  if (style & TCS_BUTTONS) return;
  TabSpace space;
  space.side = (style & TCS_VERTICAL) ? ((style & TCS_RIGHT) ? Side::Right : Side::Left)
                                      : ((style & TCS_BOTTOM) ? Side::Bottom : Side::Top);
  ::GetClientRect(m_hWnd, &space.client);
  const bool lightOuter = space.side == Side::Top || space.side == Side::Left;
  const int count = static_cast<int>(::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
  const int selected = static_cast<int>(::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0));
  RECT selectedRect = {};
  if (selected >= 0) ::SendMessageA(m_hWnd, TCM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&selectedRect));

  // The display area: grown by 4, 2 pixels less on the side of the tabs; shadow lines along
  // its bottom and right edges (broken where the selected tab meets them), a face frame inside.
  RECT area = space.client;
  ::SendMessageA(m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  ::InflateRect(&area, 4, 4);
  switch (space.side) {
    case Side::Top: area.top += 2; break;
    case Side::Bottom: area.bottom -= 2; break;
    case Side::Left: area.left += 2; break;
    case Side::Right: area.right -= 2; break;
  }
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (space.side == Side::Bottom && selected >= 0) {
    KvxCoolFill(dc, area.left, area.bottom - 1, selectedRect.left - 2 - area.left, 1, SHADOW);
    KvxCoolFill(dc, selectedRect.right + 2, area.bottom - 1, area.right - selectedRect.right - 2, 1, SHADOW);
  } else {
    KvxCoolFill(dc, area.left, area.bottom - 1, aw, 1, SHADOW);
  }
  if (space.side == Side::Right && selected >= 0) {
    KvxCoolFill(dc, area.right - 1, area.top, 1, selectedRect.top - 2 - area.top, SHADOW);
    KvxCoolFill(dc, area.right - 1, selectedRect.bottom + 2, 1, area.bottom - selectedRect.bottom - 2, SHADOW);
  } else {
    KvxCoolFill(dc, area.right - 1, area.top, 1, ah, SHADOW);
  }
  const RECT inner = {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  KvxCool3dRect(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, FACE, FACE);

  m_hotItem = -1;
  const POINT cursor = CursorIn(m_hWnd);
  auto drawTab = [&](int i) {
    RECT r = {};
    ::SendMessageA(m_hWnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    const bool over = ::PtInRect(&r, cursor) != FALSE;
    if (over) m_hotItem = i;
    int a0, a1, c0, c1;
    space.Extent(r, a0, a1, c0, c1);
    if (i == selected) a0 -= 2, a1 += 2, c0 -= 2, c1 += 2;
    const int length = c1 - c0;
    // Start edge (towards the row's start), left out right after the selected tab.
    if (i != selected + 1 || i == selected) {
      space.Fill(dc, a0, c0 + 2, 1, length - 2, HILITE);
      space.Fill(dc, a0 + 1, c0 + 2, 1, length - 2, over ? LIGHT : FACE);
    }
    // End edge, left out right before the selected tab.
    if (i != selected - 1 || i == selected) {
      space.Fill(dc, a1 - 1, c0 + 2, 1, length - 2, over ? DARK : SHADOW);
      space.Fill(dc, a1 - 2, c0 + 2, 1, length - 2, over ? SHADOW : FACE);
    }
    // The outer edge and its corner pixels.
    const int outer = lightOuter ? HILITE : (over ? DARK : SHADOW);
    const int outerInner = lightOuter ? (over ? LIGHT : FACE) : (over ? SHADOW : FACE);
    space.Fill(dc, a0 + 2, c0, a1 - a0 - 4, 1, outer);
    space.Fill(dc, a0 + 2, c0 + 1, a1 - a0 - 4, 1, outerInner);
    space.Fill(dc, a0 + 1, c0 + 1, 1, 1, lightOuter ? HILITE : outer);
    space.Fill(dc, a1 - 2, c0 + 1, 1, 1, lightOuter ? SHADOW : outer);
  };
  for (int i = 0; i < count; ++i)
    if (i != selected) drawTab(i);
  if (selected >= 0) {
    drawTab(selected);
    if (selected > 0) {
      const int height = selectedRect.bottom - selectedRect.top + 2;
      if (space.side == Side::Top) KvxCoolFill(dc, 0, 0, 2, height, FACE);
      else if (space.side == Side::Bottom) KvxCoolFill(dc, 0, space.client.bottom - height, 2, height, FACE);
    }
  }
}

}  // namespace

CKvxCoolHandler* KvxCreateCoolHandler(KvxCoolKind kind) {
  using K = KvxCoolKind;
  CKvxCoolHandler* h = nullptr;
  switch (kind) {
    case K::None: return nullptr;
    case K::Plain: h = new CKvxCoolHandler; break;
    case K::PlainNoHover: h = new CKvxCoolHandler; h->m_noHover = TRUE; break;
    case K::PlainNoFocus: h = new CKvxCoolHandler; h->m_noHover = h->m_noFocus = TRUE; break;
    case K::PushButton: h = new PushButtonHandler; break;
    case K::CheckBox: h = new CheckBoxHandler; break;
    case K::Radio: h = new RadioHandler; break;
    case K::Combo: h = new ComboHandler; break;
    case K::Edit: h = new EditHandler; break;
    case K::SimpleComboEdit: h = new SimpleComboEditHandler; break;
    case K::DateTime: h = new DateTimeHandler; break;
    case K::UpDown: h = new UpDownHandler; break;
    case K::ScrollBar: h = new ScrollBarHandler; break;
    case K::IpAddress: h = new IpAddressHandler; break;
    case K::TrackBar: h = new TrackBarHandler; break;
    case K::Header: h = new HeaderHandler; break;
    case K::ToolBar: h = new ToolBarHandler; break;
    case K::Tab: h = new TabHandler; break;
  }
  return h;
}
