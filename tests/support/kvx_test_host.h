// Windows tests of the class library's front ends: the library attached to the test program
// (which carries its resources), and a host main window that collects the change
// notifications with their texts.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "kvx_fileop.h"
#include "ui_harness.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace kvxtest {

// Registered once per test program: ::testing::AddGlobalTestEnvironment(new kvxtest::Library).
class Library : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr))); }
};

// One change notification: its kind and the folder or location it names.
struct Posted {
  WPARAM kind;
  std::string text;
  bool operator==(const Posted& o) const { return kind == o.kind && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& out, const Posted& p) { return out << p.kind << ":" << p.text; }

// The host's main window, visible as the host's is: it owns the control's dialogs and collects
// the change notifications.
class CHostWindow : public CWnd {
 public:
  BOOL Make() { return CreateEx(0, "Static", "Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KVX_LOCATIONCHANGED) {
      seen.push_back({wParam, static_cast<LPCSTR>(
                                  g_kvxFileOperation.GetChangedFolder(static_cast<DWORD>(lParam), TRUE))});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // The notifications that came since the last call, after the messages posted so far ran.
  std::vector<Posted> Take() {
    zkui::PumpFor(20);
    std::vector<Posted> out;
    out.swap(seen);
    return out;
  }
  std::vector<Posted> seen;
};

}  // namespace kvxtest
