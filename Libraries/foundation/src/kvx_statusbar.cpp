// The progress status bar.
#include <algorithm>
#include <cstdio>

#include "KvxProgressStatusBar.h"

BEGIN_MESSAGE_MAP_DATA(CKvxProgressStatusBar, CStatusBar)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_MESSAGE(WM_KVX_SETPROGRESS, OnSetProgress)
  ON_MESSAGE(WM_USER + 4, OnSetStep)
  ON_MESSAGE(WM_USER + 5, OnStep)
END_MESSAGE_MAP_DATA()

CKvxProgressStatusBar::CKvxProgressStatusBar()
    : m_paneId(1), m_format("%lu%%"), m_value(0), m_marqueeMode(FALSE), m_timer(0), m_position(0), m_step(0) {}

CKvxProgressStatusBar::~CKvxProgressStatusBar() = default;

bool CKvxProgressStatusBar::PaneRect(RECT& rect) const {
  const int index = CommandToIndex(m_paneId);
  if (index < 0) return false;
  GetItemRect(index, &rect);
  return rect.right > rect.left;
}

namespace {

bool ManyColors(HDC dc) {
  const int colors = ::GetDeviceCaps(dc, NUMCOLORS);
  return colors == -1 || colors > 256;
}

// An off-screen bitmap of a rectangle, copied onto the target when it goes.
class Offscreen {
 public:
  Offscreen(HDC target, const RECT& r) : m_target(target), m_rect(r) {
    m_dc = ::CreateCompatibleDC(target);
    m_bitmap = ::CreateCompatibleBitmap(target, Width(), Height());
    m_old = ::SelectObject(m_dc, m_bitmap);
  }
  ~Offscreen() {
    ::BitBlt(m_target, m_rect.left, m_rect.top, Width(), Height(), m_dc, 0, 0, SRCCOPY);
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
  }
  HDC dc() const { return m_dc; }
  int Width() const { return m_rect.right - m_rect.left; }
  int Height() const { return m_rect.bottom - m_rect.top; }
  RECT Local() const { return {0, 0, Width(), Height()}; }

 private:
  HDC m_target;
  RECT m_rect;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};

COLORREF Blend(COLORREF from, COLORREF to, int step, int steps) {
  auto channel = [&](int a, int b) { return a + (b - a) * step / std::max(1, steps); };
  return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
             channel(GetBValue(from), GetBValue(to)));
}

}  // namespace

void CKvxProgressStatusBar::DrawPane(HDC dc) {
  RECT pane;
  if (!PaneRect(pane)) return;
  if (m_value == 0) {
    if (m_timer) {
      KillTimer(m_timer);
      m_timer = 0;
    }
    RECT inner = pane;
    ::InflateRect(&inner, -1, -1);
    ::FillRect(dc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  if (m_value < 0) {
    if (!m_timer) {
      m_position = 0;
      m_timer = SetTimer(kKvxProgressTimer, 100);
    }
    return;
  }
  RECT inner = pane;
  ::InflateRect(&inner, -2, -2);
  Offscreen off(dc, inner);
  const RECT local = off.Local();
  const bool many = ManyColors(dc);
  ::FillRect(off.dc(), &local, many ? ::GetSysColorBrush(COLOR_BTNFACE) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetTextColor(off.dc(), many ? ::GetSysColor(COLOR_BTNTEXT) : RGB(0, 0, 0));
  ::SetBkMode(off.dc(), TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(off.dc(), reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  char text[32];
  std::snprintf(text, sizeof text, static_cast<LPCSTR>(m_format), static_cast<unsigned long>(m_value));
  RECT all = local;
  ::DrawTextA(off.dc(), text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(off.dc(), oldFont);
  RECT done = local;
  done.right = local.left + off.Width() * std::min(m_value, 100) / 100;
  ::InvertRect(off.dc(), &done);
}

void CKvxProgressStatusBar::DrawMarqueeStep(HDC dc) {
  RECT pane;
  if (!PaneRect(pane)) return;
  RECT inner = pane;
  ::InflateRect(&inner, -2, -2);
  Offscreen off(dc, inner);
  const RECT local = off.Local();
  ::FillRect(off.dc(), &local, ::GetSysColorBrush(COLOR_BTNFACE));
  const int w = off.Width(), c = w / 2, d = m_position;
  const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW), face = ::GetSysColor(COLOR_BTNFACE);
  const int steps = ManyColors(dc) ? c : std::min(c, 1);
  for (int i = 0; i < steps; ++i) {
    RECT r = local;
    if (d <= 20) {
      const int end = (w / 20) * d + 1;
      r.left = end - c, r.right = end - i;
    } else {
      const int start = w - (w / 20) * (d - 20) + 1;
      r.left = start + i, r.right = start + c;
    }
    HBRUSH brush = ::CreateSolidBrush(Blend(dark, face, i, c));
    ::FillRect(off.dc(), &r, brush);
    ::DeleteObject(brush);
  }
  m_position = m_position >= 40 ? 0 : m_position + 1;
}

void CKvxProgressStatusBar::Draw() {
  HDC dc = ::GetDC(m_hWnd);
  DrawPane(dc);
  ::ReleaseDC(m_hWnd, dc);
}

int CKvxProgressStatusBar::SetProgress(int value) {
  if (!m_hWnd) return 0;
  if (value == m_value) return value;
  m_value = value == 0 && m_marqueeMode ? -1 : value;
  Draw();
  if (m_value >= 100) {
    m_value = m_marqueeMode ? -1 : 0;
    Draw();
  }
  return m_value;
}

void CKvxProgressStatusBar::StartMarquee() {
  m_marqueeMode = TRUE;
  SetProgress(-1);
}

void CKvxProgressStatusBar::StopMarquee() {
  m_marqueeMode = FALSE;
  SetProgress(0);
}

void CKvxProgressStatusBar::OnPaint() {
  Default();
  Draw();
}

void CKvxProgressStatusBar::OnTimer(UINT_PTR id) {
  if (id != kKvxProgressTimer) {
    Default();
    return;
  }
  if (m_value != -1) return;  // a percentage is shown
  HDC dc = ::GetDC(m_hWnd);
  DrawMarqueeStep(dc);
  ::ReleaseDC(m_hWnd, dc);
}

// WM_USER + 2 and + 4 are also the control's own SB_GETTEXT and SB_SETPARTS, which carry a
// pointer in lParam: those go to the control.
LRESULT CKvxProgressStatusBar::OnSetProgress(WPARAM wParam, LPARAM lParam) {
  if (lParam) return Default();
  SetProgress(static_cast<int>(wParam));
  return 0;
}

LRESULT CKvxProgressStatusBar::OnSetStep(WPARAM wParam, LPARAM lParam) {
  if (lParam) return Default();
  m_step = static_cast<int>(wParam);
  return 0;
}

LRESULT CKvxProgressStatusBar::OnStep(WPARAM, LPARAM) {
  SetProgress(m_value + m_step);
  return 0;
}
