#include "dialog_driver.h"

#include <windows.h>

namespace searchtest {

namespace {

DialogDriver* g_driver = nullptr;

std::string Text(HWND window) {
  char buffer[1100] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

void CALLBACK OnTimer(HWND dialog, UINT, UINT_PTR id, DWORD) {
  KillTimer(dialog, id);
  if (g_driver) g_driver->Act(dialog);
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    char name[32] = {};
    HWND window = reinterpret_cast<HWND>(wParam);
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770") SetTimer(window, 0x5A4B, 10, OnTimer);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

DialogDriver::DialogDriver(Action action, std::string typed) : action_(action), typed_(std::move(typed)) {
  g_driver = this;
  hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

DialogDriver::~DialogDriver() {
  if (hook_) UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
  g_driver = nullptr;
}

void DialogDriver::Act(void* handle) {
  HWND dialog = static_cast<HWND>(handle);
  Seen s;
  s.caption = Text(dialog);
  s.first = Text(GetDlgItem(dialog, 1001));
  s.second = Text(GetDlgItem(dialog, 1003));
  s.ok = Text(GetDlgItem(dialog, IDOK));
  s.cancel = Text(GetDlgItem(dialog, IDCANCEL));
  // The label has no id of its own: the static control before the edit field.
  HWND label = GetWindow(GetDlgItem(dialog, 1000), GW_HWNDPREV);
  s.label = label ? Text(label) : std::string();
  RECT r{};
  GetWindowRect(dialog, &r);
  s.left = r.left;
  s.top = r.top;
  s.right = r.right;
  s.bottom = r.bottom;
  switch (action_) {
    case Action::Ok:
      SetDlgItemTextA(dialog, 1000, typed_.c_str());
      SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      s.result = 1;
      break;
    case Action::Cancel:
      SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
      s.result = 2;
      break;
    case Action::Escape: {
      HWND focus = GetFocus();
      PostMessageA(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageA(focus ? focus : dialog, WM_KEYUP, VK_ESCAPE, 0);
      s.result = 2;
      break;
    }
    case Action::CloseBox:
      PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      s.result = 2;
      break;
  }
  seen_.push_back(s);
}

void ScreenSize(int& width, int& height) {
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

void* MakeTestWindow(int left, int top, int width, int height) {
  return CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, left, top, width, height,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void DestroyTestWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }

bool SetResourceLanguage(unsigned short language) {
  SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
  return SetThreadUILanguage(language) == language;
}

}  // namespace searchtest
