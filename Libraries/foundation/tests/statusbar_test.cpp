// The progress status bar under a real Win32 (Wine): the values its messages set, the
// percentage and the marquee probed in pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KvxProgressStatusBar.h"
#include "framework/framework.h"
#include "ui_harness.h"

namespace {

// Panes without texts of their own; the second becomes the progress pane (id 1).
constexpr UINT kPanes[] = {ID_SEPARATOR, ID_SEPARATOR};

// A frame with a progress status bar whose second pane is the progress pane.
struct Frame {
  CWnd frame;
  CKvxProgressStatusBar bar;
  explicit Frame(bool withProgressPane = true) {
    EXPECT_TRUE(frame.CreateEx(0, nullptr, "Fortschritt", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 200, nullptr,
                               nullptr));
    EXPECT_TRUE(bar.Create(&frame));
    EXPECT_TRUE(bar.SetIndicators(kPanes, withProgressPane ? 2 : 1));
    bar.SetPaneInfo(0, ID_SEPARATOR, 0, 200);
    if (withProgressPane) bar.SetPaneInfo(1, 1, 0, 202);
    CRect client;
    frame.GetClientRect(&client);
    const CSize size = bar.CalcFixedLayout(TRUE, TRUE);
    bar.MoveWindow(0, client.bottom - size.cy, client.right, size.cy);
  }
  ~Frame() { frame.DestroyWindow(); }
  // The pane without its two-pixel edge, in the bar's client coordinates.
  RECT Inner() {
    RECT r = {};
    bar.GetItemRect(1, &r);
    ::InflateRect(&r, -2, -2);
    return r;
  }
  zkui::Picture Drawn(bool marqueeStep = false) {
    CRect client;
    bar.GetClientRect(&client);
    return zkui::Picture::Draw(client.Width(), client.Height(), [&](HDC dc) {
      if (marqueeStep) bar.DrawMarqueeStep(dc);
      else bar.DrawPane(dc);
    });
  }
};

TEST(ProgressStatusBar, MessagesSetTheValue) {
  Frame f;
  EXPECT_EQ(f.bar.m_value, 0);
  f.bar.SendMessage(WM_KVX_SETPROGRESS, 50);
  EXPECT_EQ(f.bar.m_value, 50);
  EXPECT_EQ(f.bar.SetProgress(50), 50);  // the same value: nothing drawn, the value answered
  f.bar.SetProgress(20);
  f.bar.SendMessage(WM_USER + 4, 10);
  for (int i = 0; i < 3; ++i) f.bar.SendMessage(WM_USER + 5);
  EXPECT_EQ(f.bar.m_value, 50);
  // A full bar for an instant, then the pane is cleared.
  EXPECT_EQ(f.bar.SetProgress(100), 0);
  // The control's own messages of those numbers carry a pointer: they still reach it.
  char text[64] = {};
  f.bar.GetStatusBarCtrl().SendMessage(SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Bereit"));
  EXPECT_EQ(LOWORD(f.bar.SendMessage(SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text))), 6);
  EXPECT_STREQ(text, "Bereit");
  EXPECT_EQ(f.bar.m_value, 0);
}

TEST(ProgressStatusBar, MarqueeModeKeepsRunningUntilStopped) {
  Frame f;
  f.bar.StartMarquee();
  EXPECT_EQ(f.bar.m_value, -1);
  EXPECT_NE(f.bar.m_timer, 0u);
  EXPECT_EQ(f.bar.SetProgress(0), -1);  // 0 in marquee mode is the marquee
  EXPECT_EQ(f.bar.SetProgress(100), -1);  // after a full bar the marquee resumes
  EXPECT_NE(f.bar.m_timer, 0u);
  zkui::PumpFor(350);
  EXPECT_GT(f.bar.m_position, 0);  // the timer moves it
  f.bar.StopMarquee();
  EXPECT_EQ(f.bar.m_value, 0);
  EXPECT_EQ(f.bar.m_timer, 0u);
}

TEST(ProgressStatusBar, WithoutTheProgressPaneTheValueIsKept) {
  Frame f(false);
  EXPECT_EQ(f.bar.SetProgress(40), 40);
  EXPECT_EQ(f.bar.m_value, 40);
  const zkui::Picture p = f.Drawn();
  EXPECT_EQ(p.Count(RGB(0, 0, 0), RECT{0, 0, p.Width(), p.Height()}), p.Width() * p.Height());  // untouched
  CKvxProgressStatusBar unmade;
  EXPECT_EQ(unmade.SetProgress(30), 0);  // no window
  EXPECT_EQ(unmade.m_value, 0);
}

TEST(ProgressStatusBar, PercentageInvertsItsShareAndShowsTheNumber) {
  Frame f;
  f.bar.SetProgress(25);
  const RECT in = f.Inner();
  const zkui::Picture p = f.Drawn();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), inverted = face ^ 0xFFFFFF;
  const int w = in.right - in.left, done = in.left + w * 25 / 100;
  EXPECT_EQ(p.Pixel(in.left, in.top + 1), inverted);
  EXPECT_EQ(p.Pixel(done - 1, in.top + 1), inverted);
  EXPECT_EQ(p.Pixel(done, in.top + 1), face);
  EXPECT_EQ(p.Pixel(in.right - 1, in.bottom - 1), face);
  EXPECT_EQ(p.Pixel(in.right, in.top), RGB(0, 0, 0));  // nothing beyond the pane
  // "25%" in the button-text colour in the middle, beyond the inverted quarter.
  const RECT middle = {in.left + w / 3, in.top, in.right - w / 3, in.bottom};
  EXPECT_GT(p.Count(::GetSysColor(COLOR_BTNTEXT), middle), 10);
  EXPECT_EQ(p.Count(::GetSysColor(COLOR_BTNTEXT), RECT{in.right - w / 4, in.top, in.right, in.bottom}), 0);
}

// Pixels of a rectangle lighter (or darker) than the middle grey.
int CountShade(const zkui::Picture& p, RECT area, bool light) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF c = p.Pixel(x, y);
      const int level = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
      n += light ? level > 128 : level < 128;
    }
  return n;
}

// The number where the bar covers it is inverted with the bar: light on the dark share, dark
// on the light pane beyond it.
TEST(ProgressStatusBar, NumberIsInvertedWhereTheBarCoversIt) {
  struct Case {
    int percent;
    bool textBeyond;  // part of the number lies beyond the covered share
  };
  for (const Case& c : {Case{50, true}, Case{90, false}}) {
    SCOPED_TRACE(c.percent);
    Frame f;
    f.bar.SetProgress(c.percent);
    const RECT in = f.Inner();
    const zkui::Picture p = f.Drawn();
    const int w = in.right - in.left, done = in.left + w * c.percent / 100;
    ASSERT_LT(CountShade(p, RECT{in.left, in.top, in.left + 1, in.bottom}, true), 1);  // the bar is dark
    const RECT covered = {in.left + w / 3, in.top, done, in.bottom};
    const RECT beyond = {done, in.top, in.right - w / 3, in.bottom};
    EXPECT_GT(CountShade(p, covered, true), 5);
    if (c.textBeyond) {
      EXPECT_GT(CountShade(p, beyond, false), 5);
    }
  }
}

TEST(ProgressStatusBar, MarqueeBlockSweepsRightThenBack) {
  Frame f;
  const RECT in = f.Inner();
  const int w = in.right - in.left, c = w / 2;
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), face = ::GetSysColor(COLOR_BTNFACE);
  struct Case {
    int position;
    int darkX;   // the leading edge, in the pane
    int faceX;   // just outside the block, on its leading side
    int behindX; // the block's far end: nearly the face colour
  };
  const int step = w / 20;
  const Case cases[] = {
      {10, step * 10, step * 10 + 1, step * 10 + 1 - c},
      {20, step * 20, step * 20 + 1, step * 20 + 1 - c},
      {30, w - step * 10 + 1, w - step * 10, w - step * 10 + c},
  };
  for (const Case& k : cases) {
    f.bar.m_position = k.position;
    const zkui::Picture p = f.Drawn(true);
    EXPECT_EQ(p.Pixel(in.left + k.darkX, in.top + 2), shadow) << k.position;
    if (k.faceX >= 0 && k.faceX < w) {
      EXPECT_EQ(p.Pixel(in.left + k.faceX, in.top + 2), face) << k.position;
    }
    if (k.behindX >= 0 && k.behindX < w) {
      const COLORREF end = p.Pixel(in.left + k.behindX, in.top + 2);
      EXPECT_LE(std::abs(GetRValue(end) - GetRValue(face)), 3) << k.position;
    }
    EXPECT_EQ(f.bar.m_position, k.position + 1);
  }
  f.bar.m_position = 40;
  f.Drawn(true);
  EXPECT_EQ(f.bar.m_position, 0);  // 41 positions, then from the start
}

}  // namespace
