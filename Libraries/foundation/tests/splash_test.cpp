// The splash screen against a real Win32 (Wine): shown on its own thread for its seconds or
// until a click, and nothing without its bitmap.
#include <gtest/gtest.h>

#include <vector>

#include "KvxSplash.h"

#define IDR_TEST_SPLASH 970

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

class Library : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr))); }
};
const auto* const g_library = ::testing::AddGlobalTestEnvironment(new Library);

// The splash window of this process: a visible topmost popup.
BOOL CALLBACK FindSplashWindow(HWND w, LPARAM out) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(w, &process);
  const LONG_PTR style = ::GetWindowLongPtrA(w, GWL_STYLE), exStyle = ::GetWindowLongPtrA(w, GWL_EXSTYLE);
  if (process != ::GetCurrentProcessId() || !(style & WS_POPUP) || !(style & WS_VISIBLE) || !(exStyle & WS_EX_TOPMOST))
    return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}

HWND WaitForSplash(DWORD ms) {
  for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms; ::Sleep(20)) {
    HWND found = nullptr;
    ::EnumWindows(&FindSplashWindow, reinterpret_cast<LPARAM>(&found));
    if (found) return found;
  }
  return nullptr;
}

TEST(Splash, ShownForItsSecondsOrUntilAClickAndNothingWithoutItsBitmap) {
  struct Case {
    const char* what;
    int bitmap, seconds;
    bool click;
    DWORD atLeast, atMost;  // how long it stays, in ms
  };
  const std::vector<Case> cases = {
      {"one second", IDR_TEST_SPLASH, 1, false, 900, 5000},
      {"a click", IDR_TEST_SPLASH, 30, true, 0, 3000},
  };
  for (const Case& c : cases) {
    const DWORD start = ::GetTickCount();
    ASSERT_NE(KvxShowSplash(c.bitmap, c.seconds, FALSE), nullptr) << c.what;
    HWND splash = WaitForSplash(3000);
    ASSERT_NE(splash, nullptr) << c.what;
    RECT r = {};
    ::GetWindowRect(splash, &r);
    EXPECT_EQ(r.right - r.left, 9) << c.what;  // the bitmap's size
    if (c.click) ::PostMessageA(splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    while (::IsWindow(splash) && ::GetTickCount() - start < 10000) ::Sleep(20);
    const DWORD shown = ::GetTickCount() - start;
    EXPECT_FALSE(::IsWindow(splash)) << c.what;
    EXPECT_GE(shown, c.atLeast) << c.what;
    EXPECT_LE(shown, c.atMost) << c.what;
  }
  ASSERT_NE(KvxShowSplash(4711, 1, FALSE), nullptr);  // no such bitmap
  EXPECT_EQ(WaitForSplash(500), nullptr);
}

}  // namespace
