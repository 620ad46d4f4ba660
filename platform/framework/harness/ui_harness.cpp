// The window test harness.
#include "ui_harness.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <memory>

namespace zkui {

namespace {

Robot* g_robot = nullptr;  // one robot a thread at a time is enough for the tests

bool IsDialogClass(HWND window) {
  char cls[32] = {};
  ::GetClassNameA(window, cls, sizeof cls);
  return std::string(cls) == "#32770";
}

BOOL CALLBACK CollectButton(HWND child, LPARAM list) {
  char cls[32] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  if (_stricmp(cls, "Button") == 0 && ::IsWindowVisible(child))
    reinterpret_cast<std::vector<int>*>(list)->push_back(::GetDlgCtrlID(child));
  return TRUE;
}

struct FindTop {
  HWND found = nullptr;
};

BOOL CALLBACK FindEnabledTop(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindTop*>(data);
  if (::IsWindowVisible(window) && ::IsWindowEnabled(window) && !(::GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
    find->found = window;  // the first in z-order is the topmost
    return FALSE;
  }
  return TRUE;
}

// The topmost enabled window of another thread of this process (a question that a worker
// thread shows while the thread's own modal window waits for it).
BOOL CALLBACK FindEnabledTopOfProcess(HWND window, LPARAM data) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId()) return TRUE;
  return FindEnabledTop(window, data);
}

struct FindItemData {
  int id;
  HWND found;
};

BOOL CALLBACK FindItemProc(HWND child, LPARAM data) {
  auto* find = reinterpret_cast<FindItemData*>(data);
  if (::GetDlgCtrlID(child) == find->id && ::IsWindowVisible(child)) {
    find->found = child;
    return FALSE;
  }
  return TRUE;
}

// The control with the id anywhere below the window (a sheet's page holds its controls).
HWND Item(HWND window, int id) {
  if (HWND direct = ::GetDlgItem(window, id); direct && ::IsWindowVisible(direct)) return direct;
  FindItemData find = {id, nullptr};
  ::EnumChildWindows(window, &FindItemProc, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// A window drawn into a DC whose origin is the window's own top-left corner (of its client
// area for the top window), its children each drawn into a bitmap of its own and copied to
// its place: the controls clip their painting to their own rectangle at the DC's origin, so
// they are given a DC of their own.
void PrintInto(HWND window, HDC dc, bool withFrame) {
  if (withFrame) ::SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT);
  POINT client = {0, 0};
  if (withFrame) {
    RECT wr;
    ::GetWindowRect(window, &wr);
    ::ClientToScreen(window, &client);
    client.x -= wr.left;
    client.y -= wr.top;
  }
  POINT old;
  ::SetViewportOrgEx(dc, client.x, client.y, &old);
  ::SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
  HWND first = ::GetWindow(window, GW_CHILD);
  if (!first) return;
  // From the bottom of the z-order up, so that the top one is drawn last.
  for (HWND child = ::GetWindow(first, GW_HWNDLAST); child; child = ::GetWindow(child, GW_HWNDPREV)) {
    if (!::IsWindowVisible(child)) continue;
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) continue;
    HDC own = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ before = ::SelectObject(own, bitmap);
    PrintInto(child, own, true);
    ::BitBlt(dc, client.x + r.left, client.y + r.top, w, h, own, 0, 0, SRCCOPY);
    ::SelectObject(own, before);
    ::DeleteObject(bitmap);
    ::DeleteDC(own);
  }
}

}  // namespace

Robot::Robot(DWORD timeLimitMs) : limit_(timeLimitMs) {}

Robot::~Robot() {
  if (timer_) ::KillTimer(nullptr, timer_);
  if (g_robot == this) g_robot = nullptr;
}

Robot& Robot::Then(Step step) {
  steps_.emplace_back("step " + std::to_string(steps_.size() + 1), std::move(step));
  return *this;
}

Robot& Robot::Type(int id, const std::string& text) {
  steps_.emplace_back("type into " + std::to_string(id), [id, text](HWND w) {
    HWND edit = Item(w, id);
    if (!edit) return false;
    ::SendMessageA(::GetParent(edit), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, WM_CLEAR, 0, 0);
    for (unsigned char c : text) ::SendMessageA(edit, WM_CHAR, c, 1);
    return true;
  });
  return *this;
}

Robot& Robot::Click(int id) {
  steps_.emplace_back("click " + std::to_string(id), [id](HWND w) {
    HWND button = Item(w, id);
    if (!button || !::IsWindowEnabled(button)) return false;
    ::PostMessageA(button, BM_CLICK, 0, 0);
    return true;
  });
  return *this;
}

Robot& Robot::Check(int id, bool checked) {
  steps_.emplace_back("check " + std::to_string(id), [id, checked](HWND w) {
    HWND button = Item(w, id);
    if (!button) return false;
    for (int i = 0; i < 3 && (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked; ++i)
      ::SendMessageA(button, BM_CLICK, 0, 0);
    return (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked;
  });
  return *this;
}

Robot& Robot::Pick(int id, int index) {
  steps_.emplace_back("pick in " + std::to_string(id), [id, index](HWND w) {
    HWND list = Item(w, id);
    if (!list) return false;
    char cls[32] = {};
    ::GetClassNameA(list, cls, sizeof cls);
    const bool combo = _stricmp(cls, "ComboBox") == 0;
    ::SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
    ::SendMessageA(::GetParent(list), WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    return true;
  });
  return *this;
}

Robot& Robot::Key(UINT virtualKey) {
  steps_.emplace_back("key", [virtualKey](HWND w) {
    HWND focus = ::GetFocus();
    if (!focus) focus = w;
    ::PostMessageA(focus, WM_KEYDOWN, virtualKey, 1);
    ::PostMessageA(focus, WM_KEYUP, virtualKey, 0xC0000001);
    return true;
  });
  return *this;
}

Robot& Robot::Wait(DWORD ms) {
  auto until = std::make_shared<DWORD>(0);
  steps_.emplace_back("wait", [ms, until](HWND) {
    if (*until == 0) *until = ::GetTickCount() + ms;
    return ::GetTickCount() >= *until;
  });
  return *this;
}

Robot& Robot::WaitTitle(const std::string& title) {
  steps_.emplace_back("wait for the title " + title, [title](HWND w) { return Text(w) == title; });
  return *this;
}

Robot& Robot::WaitFor(int id) {
  steps_.emplace_back("wait for control " + std::to_string(id), [id](HWND w) {
    return Item(w, id) != nullptr;
  });
  return *this;
}

Robot& Robot::AnswerBoxes(int button) {
  answer_ = button;
  return *this;
}

Robot& Robot::StepsOnBoxes() {
  boxSteps_ = true;
  return *this;
}

namespace {

BOOL CALLBACK FindPopupMenu(HWND window, LPARAM found) {
  char cls[16] = {};
  ::GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, "#32768") != 0 || !::IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

HWND OwnPopupMenu() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindPopupMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

void Robot::Start() {
  g_robot = this;
  start_ = ::GetTickCount();
  timer_ = ::SetTimer(nullptr, 0, 20, &Robot::Tick);
}

void CALLBACK Robot::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_robot) g_robot->OnTick();
}

HWND Robot::ActiveWindow() {
  HWND active = ::GetActiveWindow();
  if (active && ::IsWindowVisible(active) && ::IsWindowEnabled(active)) return active;
  FindTop find;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindEnabledTop, reinterpret_cast<LPARAM>(&find));
  if (!find.found) ::EnumWindows(&FindEnabledTopOfProcess, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

namespace {

BOOL CALLBACK FindInput(HWND child, LPARAM found) {
  char cls[32] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  for (const char* input : {"Edit", "ComboBox", "ComboBoxEx32", "SHELLDLL_DefView", "ListBox"}) {
    if (_stricmp(cls, input) == 0) {
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

bool Robot::IsMessageBox(HWND window) {
  // The system's message box: a dialog with its icon control (1088) and nothing to type or
  // pick in (common dialogs use the id 1088 too); the library's has its text in 101.
  if (!window || !IsDialogClass(window)) return false;
  if (::GetDlgItem(window, 1088) == nullptr) {
    HWND text = ::GetDlgItem(window, 101);
    char cls[32] = {};
    if (text) ::GetClassNameA(text, cls, sizeof cls);
    if (_stricmp(cls, "Static") != 0 && _strnicmp(cls, "RichEdit", 8) != 0) return false;
  }
  bool input = false;
  ::EnumChildWindows(window, &FindInput, reinterpret_cast<LPARAM>(&input));
  return !input;
}

std::string Robot::Text(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

HWND Robot::Find(HWND window, int id) { return Item(window, id); }

namespace {

BOOL CALLBACK CollectIcon(HWND child, LPARAM icons) {
  char cls[32] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  if (_stricmp(cls, "Static") == 0 && (::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    reinterpret_cast<std::vector<HICON>*>(icons)->push_back(
        reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0)));
  return TRUE;
}

}  // namespace

std::vector<HICON> Robot::Icons(HWND window) {
  std::vector<HICON> icons;
  ::EnumChildWindows(window, &CollectIcon, reinterpret_cast<LPARAM>(&icons));
  return icons;
}

std::string Robot::ItemText(HWND dialog, int id) {
  HWND item = Item(dialog, id);
  return item ? Text(item) : std::string();
}

void Robot::OnTick() {
  if (busy_) return;  // a step that runs a modal loop of its own
  busy_ = true;
  HWND w = ActiveWindow();
  if (IsMessageBox(w)) {
    MessageBoxSeen box;
    box.caption = Text(w);
    box.text = ItemText(w, 0xFFFF);
    if (box.text.empty()) box.text = ItemText(w, 100);
    if (box.text.empty()) box.text = ItemText(w, 101);
    ::EnumChildWindows(w, &CollectButton, reinterpret_cast<LPARAM>(&box.buttons));
    // Seen once: pressing the button ends it. A box of another thread may still be up at the
    // next tick; its handle is remembered besides the mark on the window.
    const bool seen = ::GetPropA(w, "zkui.seen") != nullptr ||
                      std::find(seenBoxes_.begin(), seenBoxes_.end(), w) != seenBoxes_.end();
    if (!seen) {
      ::SetPropA(w, "zkui.seen", reinterpret_cast<HANDLE>(1));
      seenBoxes_.push_back(w);
      boxes_.push_back(box);
      if (!boxSteps_) {
        HWND button = ::GetDlgItem(w, answer_);
        if (button) ::PostMessageA(button, BM_CLICK, 0, 0);
        else ::PostMessageA(w, WM_COMMAND, answer_, 0);
      }
    }
    if (boxSteps_ && next_ < steps_.size() && steps_[next_].second(w)) ++next_;
  } else if (w && next_ < steps_.size()) {
    if (steps_[next_].second(w)) ++next_;
  }
  if (::GetTickCount() - start_ > limit_) Abort();
  busy_ = false;
}

void Robot::Abort() {
  if (timedOut_) return;
  timedOut_ = true;
  // Close whatever modal windows are open, newest first.
  for (int i = 0; i < 10; ++i) {
    HWND w = ActiveWindow();
    if (!w) break;
    if (IsDialogClass(w)) ::EndDialog(w, IDABORT);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    PumpFor(50);
  }
}

std::string Robot::Report() const {
  std::string r;
  if (timedOut_) r += "timed out; ";
  if (next_ < steps_.size()) r += "stopped at " + steps_[next_].first;
  else r += "all steps done";
  return r;
}

// Pictures.

Picture Picture::Draw(int width, int height, const std::function<void(HDC)>& paint) {
  Picture p;
  p.width_ = width;
  p.height_ = height;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    ::DeleteDC(dc);
    return p;
  }
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  paint(dc);
  ::GdiFlush();
  const auto* src = static_cast<const DWORD*>(bits);
  p.pixels_.assign(src, src + static_cast<std::size_t>(width) * height);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return p;
}

Picture Picture::OfClient(HWND window) {
  RECT r = {};
  ::GetClientRect(window, &r);
  return Draw(r.right, r.bottom, [window](HDC dc) { PrintInto(window, dc, false); });
}

Picture Picture::OfWindow(HWND window) {
  RECT r = {};
  ::GetWindowRect(window, &r);
  return Draw(r.right - r.left, r.bottom - r.top, [window](HDC dc) { ::PrintWindow(window, dc, 0); });
}

COLORREF Picture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
  const DWORD v = pixels_[static_cast<std::size_t>(y) * width_ + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

int Picture::Count(COLORREF color, RECT area) const {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (Pixel(x, y) == color) ++n;
  return n;
}

bool Picture::SaveBmp(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int row = (width_ * 3 + 3) & ~3;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + row * height_;
  ih.biSize = sizeof ih;
  ih.biWidth = width_;
  ih.biHeight = height_;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&ih, sizeof ih, 1, f);
  std::vector<unsigned char> line(row, 0);
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const DWORD v = pixels_[static_cast<std::size_t>(y) * width_ + x];
      line[x * 3] = v & 0xFF;
      line[x * 3 + 1] = (v >> 8) & 0xFF;
      line[x * 3 + 2] = (v >> 16) & 0xFF;
    }
    std::fwrite(line.data(), 1, line.size(), f);
  }
  return std::fclose(f) == 0;
}

void PumpFor(DWORD ms) {
  const DWORD end = ::GetTickCount() + ms;
  do {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (static_cast<LONG>(end - ::GetTickCount()) > 0);
}

void PumpUntilDone(const Robot* robot, DWORD extraMs) {
  const DWORD start = ::GetTickCount();
  DWORD doneAt = 0;
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if ((!robot || robot->Done()) && !doneAt) doneAt = ::GetTickCount();
    if (doneAt && ::GetTickCount() - doneAt > extraMs) return;
    if (::GetTickCount() - start > 30000) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool Enabled(HWND window, int id) { return ::IsWindowEnabled(Robot::Find(window, id)) != FALSE; }

bool Checked(HWND window, int id) {
  return ::SendMessageA(Robot::Find(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

namespace {

BOOL CALLBACK FindNameField(HWND child, LPARAM found) {
  char cls[16] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  const int id = ::GetDlgCtrlID(child);
  if (_stricmp(cls, "Edit") == 0 && (id == 1148 || id == 1152)) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  if (!combo) return items;
  const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    std::vector<char> buffer(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
    items.emplace_back(buffer.data());
  }
  return items;
}

HWND FileNameField(HWND window) {
  HWND field = nullptr;
  if (window) ::EnumChildWindows(window, &FindNameField, reinterpret_cast<LPARAM>(&field));
  return field;
}

Step TypeFileName(const std::string& name) {
  return [name](HWND w) {
    HWND field = FileNameField(w);
    if (!field) return false;
    ::SetWindowTextA(field, name.c_str());
    return true;
  };
}

}  // namespace zkui
