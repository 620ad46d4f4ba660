// The window helpers of the utility functions: the gradient progress bar, two dialog controls
// swapped in place, the wheel's line count.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TvoUtil.h"

#include <commctrl.h>

namespace {

HFONT GuiFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace


// The gradient progress bar.

namespace {

constexpr char kGradientProp[] = "TvoGradientData";

struct TvoGradientData {
  UINT position, minimum, maximum, step;
  BOOL percent;
  COLORREF start, end, text;
  WNDPROC previous;
  int red, green, blue;
  int dRed, dGreen, dBlue;
  int bands;
  float bandWidth;
  float incRed, incGreen, incBlue;
  RECT client;
  HDC gradientDC, frameDC;
  HBITMAP gradient, frame;
  HGDIOBJ gradientOld, frameOld;
};

TvoGradientData* DataOf(HWND bar) { return static_cast<TvoGradientData*>(::GetPropA(bar, kGradientProp)); }

void Layout(HWND bar, TvoGradientData& d) {
  ::GetClientRect(bar, &d.client);
  ++d.client.right;
  d.red = GetRValue(d.start), d.green = GetGValue(d.start), d.blue = GetBValue(d.start);
  d.dRed = GetRValue(d.end) - d.red, d.dGreen = GetGValue(d.end) - d.green, d.dBlue = GetBValue(d.end) - d.blue;
  d.bands = std::max({std::abs(d.dRed), std::abs(d.dGreen), std::abs(d.dBlue)});
  const int width = d.client.right - d.client.left;
  d.bandWidth = d.bands ? static_cast<float>(width + 1) / static_cast<float>(d.bands) : static_cast<float>(width);
  d.incRed = d.bands ? static_cast<float>(d.dRed) / d.bands : 0.0f;
  d.incGreen = d.bands ? static_cast<float>(d.dGreen) / d.bands : 0.0f;
  d.incBlue = d.bands ? static_cast<float>(d.dBlue) / d.bands : 0.0f;
}

void ReleaseSurfaces(TvoGradientData& d) {
  if (d.gradientDC) {
    ::SelectObject(d.gradientDC, d.gradientOld);
    ::DeleteObject(d.gradient);
    ::DeleteDC(d.gradientDC);
  }
  if (d.frameDC) {
    ::SelectObject(d.frameDC, d.frameOld);
    ::DeleteObject(d.frame);
    ::DeleteDC(d.frameDC);
  }
  d.gradientDC = d.frameDC = nullptr;
  d.gradient = d.frame = nullptr;
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  ::SetBkColor(dc, color);
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void PaintGradient(HWND bar, HDC dc, TvoGradientData& d) {
  if (!d.gradientDC) {
    // The client rectangle of the bar, whichever DC it draws into.
    ::GetClientRect(bar, &d.client);
    Layout(bar, d);
    const int w = d.client.right - d.client.left, h = d.client.bottom - d.client.top;
    d.gradientDC = ::CreateCompatibleDC(dc);
    d.frameDC = ::CreateCompatibleDC(dc);
    d.gradient = ::CreateCompatibleBitmap(dc, w, h);
    d.frame = ::CreateCompatibleBitmap(dc, w, h);
    d.gradientOld = ::SelectObject(d.gradientDC, d.gradient);
    d.frameOld = ::SelectObject(d.frameDC, d.frame);
    if (d.start == d.end || d.bands == 0) {
      FillColor(d.gradientDC, d.client, d.start);
    } else {
      for (int i = 0; i < d.bands; ++i) {
        const RECT band = {static_cast<LONG>(i * d.bandWidth), d.client.top,
                           static_cast<LONG>((i + 1) * d.bandWidth), d.client.bottom};
        const int r = (d.red + static_cast<int>(i * d.incRed)) & 0xFF;
        const int g = (d.green + static_cast<int>(i * d.incGreen)) & 0xFF;
        const int b = (d.blue + static_cast<int>(i * d.incBlue)) & 0xFF;
        FillColor(d.gradientDC, band, RGB(r, g, b));
      }
    }
  }
  RECT client;
  ::GetClientRect(bar, &client);
  const int width = client.right - client.left;
  if (d.position <= d.minimum || d.position > d.maximum || d.maximum == 0) {
    FillColor(dc, client, ::GetSysColor(COLOR_BTNFACE));
    return;
  }
  const int length = static_cast<int>(static_cast<double>(d.position) / d.maximum * (width + 1));
  ::BitBlt(d.frameDC, 0, 0, width, client.bottom, d.gradientDC, 0, 0, SRCCOPY);
  const RECT rest = {length, 0, width, client.bottom};
  if (length < width) FillColor(d.frameDC, rest, ::GetSysColor(COLOR_BTNFACE));
  if (d.percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu%%", static_cast<unsigned long>(::MulDiv(100, d.position, d.maximum)));
    HGDIOBJ old = ::SelectObject(d.frameDC, GuiFont());
    ::SetBkMode(d.frameDC, TRANSPARENT);
    ::SetTextColor(d.frameDC, d.text);
    RECT all = client;
    ::DrawTextA(d.frameDC, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(d.frameDC, old);
  }
  ::BitBlt(dc, 0, 0, width, client.bottom, d.frameDC, 0, 0, SRCCOPY);
}

}  // namespace

LRESULT CALLBACK TvoGradientProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  TvoGradientData* d = DataOf(bar);
  if (!d) return ::DefWindowProcA(bar, message, wParam, lParam);
  const WNDPROC previous = d->previous;
  switch (message) {
    case PBM_SETRANGE:
      d->minimum = LOWORD(lParam), d->maximum = HIWORD(lParam);
      break;
    case PBM_SETSTEP:
      d->step = static_cast<UINT>(wParam);
      break;
    case PBM_STEPIT:
      d->position += d->step;
      break;
    case PBM_SETPOS:
      if (d->position == static_cast<UINT>(wParam)) return 0;
      d->position = static_cast<UINT>(wParam);
      break;
    case WM_CLEAR: {
      d->start = static_cast<COLORREF>(wParam), d->end = static_cast<COLORREF>(lParam);
      RECT client;
      ::GetClientRect(bar, &client);
      ::SendMessageA(bar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
      ::InvalidateRect(bar, nullptr, TRUE);
      break;
    }
    case WM_SIZE:
      Layout(bar, *d);
      ReleaseSurfaces(*d);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(bar, &ps);
      PaintGradient(bar, dc, *d);
      ::EndPaint(bar, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintGradient(bar, reinterpret_cast<HDC>(wParam), *d);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATEANDEAT;
    case WM_NCDESTROY:
      ReleaseSurfaces(*d);
      ::RemovePropA(bar, kGradientProp);
      std::free(d);
      ::SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      return ::CallWindowProcA(previous, bar, message, wParam, lParam);
    default:
      break;
  }
  return ::CallWindowProcA(previous, bar, message, wParam, lParam);
}

BOOL TvoAttachGradientProgressEx(HWND bar, COLORREF start, COLORREF end, COLORREF text, BOOL percent) {
  if (!::IsWindow(bar) || DataOf(bar)) return FALSE;
  auto* d = static_cast<TvoGradientData*>(std::calloc(1, sizeof(TvoGradientData)));
  if (!d) return FALSE;
  d->start = start, d->end = end, d->text = text, d->percent = percent;
  d->maximum = 100;
  ::SetPropA(bar, kGradientProp, d);
  d->previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TvoGradientProgressProc)));
  Layout(bar, *d);
  ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ::SendMessageA(bar, PBM_SETPOS, 0, 0);
  return TRUE;
}

BOOL TvoAttachGradientProgress(HWND bar) {
  const char key[] = "Software\\Tarvoni\\SharedData";
  return TvoAttachGradientProgressEx(bar, TvoRegReadDword(HKEY_CURRENT_USER, key, "ProgressStart", 0x80FFFF),
                                     TvoRegReadDword(HKEY_CURRENT_USER, key, "ProgressEnd", 0x0080FF), 0, FALSE);
}

BOOL TvoSwapDlgItems(HWND dialog, int id, int otherId) {
  HWND a = ::GetDlgItem(dialog, id), b = ::GetDlgItem(dialog, otherId);
  if (!a || !b) return FALSE;
  // Each takes the other's place and size in the dialog.
  RECT ra, rb;
  ::GetWindowRect(a, &ra);
  ::GetWindowRect(b, &rb);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ra), 2);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rb), 2);
  ::MoveWindow(a, rb.left, rb.top, rb.right - rb.left, rb.bottom - rb.top, TRUE);
  ::MoveWindow(b, ra.left, ra.top, ra.right - ra.left, ra.bottom - ra.top, TRUE);
  return TRUE;
}

UINT TvoGetMouseScrollLines(BOOL force) {
  static UINT lines = 3;
  static bool valid = false;
  static UINT message = 0;
  static bool registered = false;
  if (valid && !force) return lines;
  if (!registered) {
    message = ::RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    registered = true;
  }
  if (message) {
    if (HWND helper = ::FindWindowA("MouseZ", "Magellan MSWHEEL")) {
      lines = static_cast<UINT>(::SendMessageA(helper, message, 0, 0));
      valid = true;
      return lines;
    }
  }
  lines = 3;
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
  ::GetVersionExA(&v);
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 4) {
    UINT value = 3;
    if (::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &value, 0)) lines = value;
  } else if (v.dwMajorVersion < 4) {
    char text[128] = {};
    if (TvoRegReadString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WheelScrollLines", "3", text, sizeof text))
      lines = static_cast<UINT>(std::strtoul(text, nullptr, 10));
  }
  valid = true;
  return lines;
}
