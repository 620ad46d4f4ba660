// TvoUtil functions that create or change windows: the context-help popup and paths shortened
// to fit a dialog control.
#include <algorithm>
#include <cstring>

#include "TvoUtil.h"

namespace {

constexpr char kHelpClass[] = "Tvo_ContextHelpWnd";
constexpr int kShadow = 8;

HFONT GuiFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

// The work area of the monitor nearest to a point.
RECT WorkAreaAt(POINT at) {
  RECT area = {};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (HMONITOR monitor = ::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST); monitor && ::GetMonitorInfoA(monitor, &info))
    return info.rcWork;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// A brush of the 8 x 8 checkerboard (rows 0x55 and 0xAA) in two colours.
void CheckerBlt(HDC dc, const RECT& r, COLORREF set, COLORREF clear, DWORD rop) {
  static const WORD kRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, kRows);
  HBRUSH brush = ::CreatePatternBrush(pattern);
  // A monochrome pattern takes the text colour for its 0 bits and the background for its 1s.
  const COLORREF text = ::SetTextColor(dc, clear);
  const COLORREF back = ::SetBkColor(dc, set);
  HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  ::SelectObject(dc, old);
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, back);
  ::DeleteObject(brush);
  ::DeleteObject(pattern);
}

void CloseHelp(HWND window) {
  if (::GetPropA(window, "Tvo.closing")) return;
  ::SetPropA(window, "Tvo.closing", reinterpret_cast<HANDLE>(1));
  if (::GetCapture() == window) ::ReleaseCapture();
  ::DestroyWindow(window);
}

LRESULT CALLBACK HelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      const auto* text = static_cast<LPCSTR>(cs->lpCreateParams);
      const std::size_t n = std::strlen(text) + 1;
      auto* copy = static_cast<char*>(::HeapAlloc(::GetProcessHeap(), 0, n));
      if (!copy) return -1;
      std::memcpy(copy, text, n);
      ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(copy));
      POINT cursor;
      ::GetCursorPos(&cursor);
      HDC dc = ::GetDC(window);
      HGDIOBJ old = ::SelectObject(dc, GuiFont());
      RECT measure = {0, 0, 300, 0};
      ::DrawTextA(dc, copy, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      ::SelectObject(dc, old);
      ::ReleaseDC(window, dc);
      const int width = measure.right - measure.left + 28;
      const int height = measure.bottom - measure.top + 28;
      const RECT area = WorkAreaAt(cursor);
      int x = std::max<int>(cursor.x - width / 2, area.left);
      if (x + width > area.right) x = area.right - width;
      int y = cursor.y + 20;
      if (y + height > area.bottom) y = area.bottom - height;
      ::SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      ::SetCapture(window);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto dc = reinterpret_cast<HDC>(wParam);
      RECT client;
      ::GetClientRect(window, &client);
      // The shadow: a checkerboard over what the screen shows there, black then highlight.
      RECT shadow = client;
      ::OffsetRect(&shadow, kShadow, kShadow);
      CheckerBlt(dc, shadow, RGB(0, 0, 0), RGB(255, 255, 255), 0x00A000C9);  // DPa
      CheckerBlt(dc, shadow, ::GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 0), 0x00FA0089);  // DPo
      RECT box = {client.left, client.top, client.right - kShadow, client.bottom - kShadow};
      ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_INFOBK));
      ::FrameRect(dc, &box, ::GetSysColorBrush(COLOR_3DDKSHADOW));
      RECT inner = box;
      ::InflateRect(&inner, -1, -1);
      ::FrameRect(dc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
      RECT text = box;
      ::InflateRect(&text, -10, -10);
      HGDIOBJ old = ::SelectObject(dc, GuiFont());
      const int mode = ::SetBkMode(dc, TRANSPARENT);
      const COLORREF color = ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
      ::DrawTextA(dc, reinterpret_cast<LPCSTR>(::GetWindowLongPtrA(window, GWLP_USERDATA)), -1, &text,
                  DT_WORDBREAK | DT_NOPREFIX);
      ::SetTextColor(dc, color);
      ::SetBkMode(dc, mode);
      ::SelectObject(dc, old);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(window, &ps);
      ::EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      return HelpProc(window, WM_ERASEBKGND, wParam, 0);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      CloseHelp(window);
      return 1;
    case WM_NCDESTROY: {
      ::RemovePropA(window, "Tvo.closing");
      if (auto* text = reinterpret_cast<char*>(::GetWindowLongPtrA(window, GWLP_USERDATA)))
        ::HeapFree(::GetProcessHeap(), 0, text);
      ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    }
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterHelpClass() {
  HINSTANCE program = ::GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  if (::GetClassInfoA(program, kHelpClass, &wc)) return true;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &HelpProc;
  wc.hInstance = program;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kHelpClass;
  return ::RegisterClassA(&wc) != 0;
}

}  // namespace

BOOL TvoShowContextHelp(HWND owner, LPCSTR text) {
  if (!text || !*text || !RegisterHelpClass()) return FALSE;
  // An owner may name one of its controls to be repainted around the popup's creation.
  HWND control = nullptr;
  int id = 0;
  if (owner) {
    const LRESULT answer = ::SendMessageA(owner, WM_USER, 0, 0);
    if (HIWORD(answer) == 0x534B) {
      id = LOWORD(answer);
      control = ::GetDlgItem(owner, id);
      ::SendMessageA(owner, WM_USER + 1, 0, 0);
      if (control) ::UpdateWindow(control);
    }
  }
  HWND popup = ::CreateWindowExA(WS_EX_TOOLWINDOW, kHelpClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, owner,
                                 nullptr, ::GetModuleHandleA(nullptr), const_cast<LPSTR>(text));
  if (id) {
    ::SendMessageA(owner, WM_USER + 1, id, 0);
    if (control) ::UpdateWindow(control);
  }
  return popup != nullptr;
}

BOOL TvoCompactPathToWidth(HDC dc, LPSTR text, int width) {
  RECT r = {0, 0, width, 100};
  // DT_MODIFYSTRING may write up to four more characters than the text has.
  const int n = lstrlenA(text);
  char work[kTvoMaxPath + 8] = {};
  lstrcpynA(work, text, kTvoMaxPath);
  ::DrawTextA(dc, work, -1, &r, DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX);
  work[std::min(n, kTvoMaxPath - 1)] = '\0';
  lstrcpyA(text, work);
  return TRUE;
}

void TvoSetDlgItemCompactPath(HWND dialog, int id, LPCSTR path) {
  HWND control = ::GetDlgItem(dialog, id);
  if (!control || !path) return;
  char text[kTvoMaxPath] = {};
  lstrcpynA(text, path, sizeof text);
  RECT client;
  ::GetClientRect(control, &client);
  HDC screen = ::GetDC(control);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
  TvoCompactPathToWidth(dc, text, client.right - client.left);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(control, screen);
  ::SetWindowTextA(control, text);
}
