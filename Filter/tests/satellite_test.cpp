// The plug-ins take their tool bar, menus and strings from the host program's ".loc"
// satellite when it has the host's file version, and their own otherwise. Two builds of this
// program stand for the host: one beside a satellite of its version, one beside a satellite
// of another version (VW_SATELLITE_IGNORED).
#include <gtest/gtest.h>

#include "vw_test_host.h"

using namespace vwtest;

TEST(Satellite, ToolTipsAndMenuFromTheHostsSatelliteOfTheSameVersion) {
  zktest::TempDir dir;
  Host host;
  WriteFile(dir.path() / "a.txt", "abc");
  Plugin plugin(dir, "vwDump");
  ASSERT_TRUE(plugin.Loaded());
  FileViewRequest r = Request(host.Window(), dir.path() / "a.txt");
  HWND frame = plugin.Display(r);
  ASSERT_NE(frame, nullptr);
  HWND bar = Child(frame, 0xE800);
  ASSERT_NE(bar, nullptr);
  char text[80] = {};
  NMTBGETINFOTIPA tip = {};
  tip.hdr.hwndFrom = bar;
  tip.hdr.idFrom = 0xE800;
  tip.hdr.code = TBN_GETINFOTIPA;
  tip.pszText = text;
  tip.cchTextMax = sizeof text;
  tip.iItem = 15404;
  ::SendMessageA(frame, WM_NOTIFY, 0xE800, reinterpret_cast<LPARAM>(&tip));
  MenuRobot robot(-1);
  RECT rect = {};
  ::GetWindowRect(frame, &rect);
  ::SendMessageA(frame, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frame), MAKELPARAM(rect.left + 40, rect.top + 40));
#ifdef VW_SATELLITE_IGNORED
  EXPECT_STREQ(text, "Hexadezimal-Ansicht");
  ASSERT_FALSE(robot.items.empty());
  EXPECT_EQ(robot.items[0], "&Schriftart");
#else
  EXPECT_STREQ(text, "Hexadecimal view");
  ASSERT_FALSE(robot.items.empty());
  EXPECT_EQ(robot.items[0], "&Font");
#endif
  ::DestroyWindow(frame);
}
