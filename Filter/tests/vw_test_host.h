// What the viewer tests share: a plug-in copied into the test's own folder (so that its
// "Filter.ini" is the test's) and loaded from there, a host window that records the
// messages the plug-in sends it, requests, menus chosen from a timer and message counts.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FileViewRequest.h"
#include "ui_harness.h"
#include "zk_test.h"

namespace vwtest {

inline std::string SystemText(DWORD code) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = n && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  return result;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void DeleteSettings(const char* key) {
  ::RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\Tarvoni\\SharedData\\Viewer\\") + key).c_str());
}

inline bool ReadDword(const char* key, const char* name, DWORD& value) {
  DWORD size = sizeof value;
  return ::RegGetValueA(HKEY_CURRENT_USER, (std::string("Software\\Tarvoni\\SharedData\\Viewer\\") + key).c_str(),
                        name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

inline std::string ReadString(const char* key, const char* name) {
  char text[512] = {};
  DWORD size = sizeof text;
  if (::RegGetValueA(HKEY_CURRENT_USER, (std::string("Software\\Tarvoni\\SharedData\\Viewer\\") + key).c_str(), name,
                     RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return std::string();
  return text;
}

// The host window: WM_KVX_VIEWERSELECT's library names are recorded.
class Host {
 public:
  explicit Host(int width = 640, int height = 400) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "VwTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::RegisterClassA(&wc);
    window_ = ::CreateWindowExA(0, "VwTestHost", "Schnellansicht", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width,
                                height, nullptr, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RECT r = {0, 0, width, height};
    ::GetClientRect(window_, &r);
    // The client area is what the test asked for.
    RECT outer = {};
    ::GetWindowRect(window_, &outer);
    ::SetWindowPos(window_, nullptr, 0, 0, (outer.right - outer.left) + width - r.right,
                   (outer.bottom - outer.top) + height - r.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  ~Host() { ::DestroyWindow(window_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  HWND Window() const { return window_; }
  std::vector<std::string> selected;
  std::vector<int> progress;  // WM_KVX_SETPROGRESS percentages

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Host*>(::GetWindowLongPtrA(w, GWLP_USERDATA));
    if (m == WM_KVX_VIEWERSELECT && self) {
      self->selected.emplace_back(reinterpret_cast<const char*>(lp));
      return 0;
    }
    if (m == WM_KVX_SETPROGRESS && self) self->progress.push_back(static_cast<int>(wp));
    return ::DefWindowProcA(w, m, wp, lp);
  }
  HWND window_;
};

// A plug-in loaded from a copy in the test's folder.
class Plugin {
 public:
  Plugin(const zktest::TempDir& dir, const std::string& name) {
    const auto source = zktest::EnginesDir() / (name + ".dll");
    path_ = dir.path() / (name + ".dll");
    std::filesystem::copy_file(source, path_, std::filesystem::copy_options::overwrite_existing);
    module_ = ::LoadLibraryA(path_.string().c_str());
    if (module_)
      display_ = reinterpret_cast<FileViewDisplayFileProc>(
          reinterpret_cast<void*>(::GetProcAddress(module_, "FileView_DisplayFile")));
  }
  ~Plugin() {
    if (module_) ::FreeLibrary(module_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  bool Loaded() const { return module_ && display_; }
  HWND Display(FileViewRequest& request) { return display_(&request); }
  HMODULE Module() const { return module_; }

 private:
  std::filesystem::path path_;
  HMODULE module_ = nullptr;
  FileViewDisplayFileProc display_ = nullptr;
};

// A request as the pane builds it.
inline FileViewRequest Request(HWND host, const std::filesystem::path& file, DWORD flags = FV_COLORS,
                               COLORREF background = RGB(255, 255, 0), COLORREF text = RGB(0, 0, 128)) {
  FileViewRequest r = {};
  r.cbSize = kFileViewRequestSize;
  r.flags = flags;
  r.hwndHost = host;
  const std::string p = file.string();
  p.copy(r.path, sizeof r.path - 1);
  r.clrBackground = background;
  r.clrText = text;
  return r;
}

inline HWND Child(HWND parent, int id) { return ::GetDlgItem(parent, id); }

inline std::string ClassOf(HWND w) {
  char name[128] = {};
  ::GetClassNameA(w, name, sizeof name);
  return name;
}

inline std::string TitleOf(HWND w) {
  char name[256] = {};
  ::GetWindowTextA(w, name, sizeof name);
  return name;
}

inline RECT RectIn(HWND child, HWND parent) {
  RECT r = {};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Acts on the next popup menu from a timer: records its items and their check marks, then
// chooses the item at position `choose` (or cancels with -1).
class MenuRobot {
 public:
  explicit MenuRobot(int choose) : choose_(choose) {
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 50, Tick);
  }
  ~MenuRobot() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<std::string> items;
  std::vector<bool> grayed;
  int checked = -1;
  bool seen = false;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    MenuRobot* self = current_;
    if (!self || self->seen) return;
    HWND popup = zkui::OwnPopupMenu();
    if (!popup) return;
    auto menu = reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
    if (!menu) return;
    self->seen = true;
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
      char text[128] = {};
      ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      self->items.emplace_back(text);
      const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      self->grayed.push_back((state & MF_GRAYED) != 0);
      if (state & MF_CHECKED) self->checked = i;
    }
    if (self->choose_ < 0) {
      ::PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    }
    // The keys pass over separators.
    for (int i = 0; i <= self->choose_ && i < n; ++i)
      if (!(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
        ::PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
  }
  static inline MenuRobot* current_ = nullptr;
  int choose_;
  UINT_PTR timer_;
};

// Counts the messages of one kind that windows of this thread receive.
class MessageCounter {
 public:
  explicit MessageCounter(UINT message) {
    message_ = message;
    counts_.clear();
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, Proc, nullptr, ::GetCurrentThreadId());
  }
  ~MessageCounter() { ::UnhookWindowsHookEx(hook_); }
  int Count(HWND w) const { return counts_.count(w) ? counts_.at(w) : 0; }
  int Total() const {
    int n = 0;
    for (auto& [w, c] : counts_) n += c;
    return n;
  }

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
      auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
      if (m->message == message_) ++counts_[m->hwnd];
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
  }
  static inline UINT message_ = 0;
  static inline std::map<HWND, int> counts_;
  HHOOK hook_;
};

// Pixels of a picture that are not of the colour, in an area.
inline int Differing(const zkui::Picture& p, COLORREF colour, RECT area) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (p.Pixel(x, y) != colour && p.Pixel(x, y) != 0xFFFFFFFF) ++n;
  return n;
}

}  // namespace vwtest
