// vwPicture: a picture read through the image-reading library PVW32.DLL beside the plug-in,
// with zoom, fit to the window, zoom to a dragged rectangle, smooth scrolling, turning,
// mirroring and copying; LZW pictures are refused.
#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <cstring>
#include <vector>

#include "KvxPath.h"
#include "picture_logic.h"
#include "pvw32.h"
#include "vw_frame.h"

const VwTraits g_vwTraits = {"Imagra", VwTraits::kBoldGuiFont, false, false, true,
                             VwTraits::kPaintWhileViewHidden, 23, false};

namespace {

enum : UINT {
  IDS_ROTATE = 15301, IDS_ROTATE_90 = 15302, IDS_ROTATE_180 = 15303, IDS_ROTATE_270 = 15304, IDS_MIRROR = 15305,
  IDS_MIRROR_H = 15306, IDS_MIRROR_V = 15307, IDS_ZOOM = 15312, IDS_ZOOM_FIRST = 15313, IDS_FIT = 15321,
  IDS_ALWAYS_FIT = 15322, IDS_TRACK_ZOOM = 15323, IDS_SMOOTH = 15324, IDS_COPY = 15325, IDS_LZW = 15328,
  IDS_NO_PVW32 = 15330
};
enum : UINT {
  ID_ZOOM_FIRST = 1101, ID_ZOOM_100 = 1104, ID_ZOOM_LAST = 1113, ID_FIT = 1114, ID_ALWAYS_FIT = 1115,
  ID_TRACK_ZOOM = 1116, ID_SMOOTH = 1117, ID_ROTATE_90 = 1150, ID_ROTATE_180 = 1151, ID_ROTATE_270 = 1152,
  ID_MIRROR_H = 1153, ID_MIRROR_V = 1154
};
constexpr int kMenuZooms[] = {10, 25, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
constexpr int kLargestZoom = 500;
constexpr int kLineSize = 10;
// A rubber band narrower or lower than this is a click, not a zoom.
constexpr int kBandHandleSize = 5;
// Smooth scrolling: a move of more than a line goes in at most this many steps.
constexpr int kSmoothSteps = 8;
constexpr DWORD kSmoothStepMs = 10;

// The library and its nine entry points, bound once per load.
struct Pvw32 {
  HMODULE module = nullptr;
  PVGetErrorTextFn errorText = nullptr;
  PVOpenImageFn open = nullptr;
  PVCloseImageFn close = nullptr;
  PVSetMaxDIBSizeFn setMaxDib = nullptr;
  PVReadImageFn read = nullptr;
  PVGetHandlesFn handles = nullptr;
  PVOtherFn setBk = nullptr, getMemory = nullptr, setMemory = nullptr;
};

class CPictureApp : public CFileViewApp {
 public:
  int ExitInstance() override {
    if (m_pvw.module) ::FreeLibrary(m_pvw.module);
    m_pvw = Pvw32();
    return CFileViewApp::ExitInstance();
  }
  BOOL BindPvw32() {
    if (m_pvw.module) return TRUE;
    CKvxPath path;
    path.LoadModuleFolder();
    path.Append("PVW32.DLL");
    HMODULE module = ::LoadLibraryA(path);
    if (!module) return FALSE;
    Pvw32 p;
    p.module = module;
    auto bind = [module](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
      return fn != nullptr;
    };
    if (!bind(p.errorText, "PVGetErrorText") || !bind(p.open, "PVOpenImage") || !bind(p.close, "PVCloseImage") ||
        !bind(p.setMaxDib, "PVSetMaxDIBSize") || !bind(p.read, "PVReadImage") || !bind(p.handles, "PVGetHandles") ||
        !bind(p.setBk, "PVSetBkHandle") || !bind(p.getMemory, "PVGetMemoryOptions") ||
        !bind(p.setMemory, "PVSetMemoryOptions")) {
      ::FreeLibrary(module);
      return FALSE;
    }
    m_pvw = p;
    return TRUE;
  }
  Pvw32 m_pvw;
};
CPictureApp g_pictureApp;
const bool g_pictureAppSet = (VwSetApp(&g_pictureApp), true);

// The four stored values of the view.
struct PictureSettings {
  BOOL alwaysFit = FALSE, trackZoom = FALSE, smooth = FALSE;
  int zoom = 0;
};
PictureSettings g_settings;

void LoadPictureSettings() {
  g_settings.alwaysFit = VwReadDword("AlwaysFitToWindow", 0) != 0;
  g_settings.trackZoom = VwReadDword("UseTrackZoom", 0) != 0;
  g_settings.smooth = VwReadDword("SmoothScrolling", 0) != 0;
  g_settings.zoom = static_cast<int>(VwReadDword("ZoomLevel", 0));
}

LONG WINAPI ReadImageProgress(LONG percent, LPARAM user) {
  if (user) ::SendMessageA(reinterpret_cast<HWND>(user), WM_KVX_SETPROGRESS, static_cast<WPARAM>(percent), 0);
  return 0;
}

// The header of 32-bit pixels, top row first.
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixels of a bitmap as 32-bit words, top row first.
vwpic::Pixels PixelsOf(HBITMAP bitmap) {
  vwpic::Pixels p;
  BITMAP bm = {};
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return p;
  p.width = bm.bmWidth;
  p.height = std::abs(bm.bmHeight);
  p.data.assign(static_cast<size_t>(p.width) * p.height, 0);
  BITMAPINFO info = TopDownInfo(p.width, p.height);
  HDC dc = ::GetDC(nullptr);
  ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(p.height), p.data.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, dc);
  return p;
}

class CPictureView : public CWnd {
 public:
  int m_zoom = 100;
  BOOL m_alwaysFit = FALSE, m_trackZoom = FALSE, m_smooth = FALSE;
  BOOL m_contextMenu = TRUE;

  ~CPictureView() override { FreeImage(); }

  BOOL SetImage(HBITMAP bitmap, HPALETTE palette, HBITMAP mask) {
    // The view takes the handles over: the bitmap lives on as its pixels.
    vwpic::Pixels pixels = PixelsOf(bitmap);
    if (bitmap) ::DeleteObject(bitmap);
    if (pixels.data.empty()) return FALSE;
    m_pixels = std::move(pixels);
    if (palette) m_palette = palette;
    if (mask) m_mask = static_cast<HBITMAP>(::CopyImage(mask, IMAGE_BITMAP, 0, 0, 0));
    m_alwaysFit = g_settings.alwaysFit;
    m_trackZoom = g_settings.trackZoom;
    m_smooth = g_settings.smooth;
    if (m_alwaysFit && m_hWnd) Fit();
    Recalculate();
    return TRUE;
  }
  bool HasImage() const { return !m_pixels.data.empty(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CVwModuleGuard guard;
    return CWnd::WindowProc(message, wParam, lParam);
  }

  void FreeImage() {
    if (m_mask) ::DeleteObject(m_mask);
    if (m_palette) ::DeleteObject(m_palette);
    m_mask = nullptr;
    m_palette = nullptr;
  }

  SIZE Scaled() const {
    return SIZE{std::max(1, m_pixels.width * m_zoom / 100), std::max(1, m_pixels.height * m_zoom / 100)};
  }

  void Fit() {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (!HasImage() || client.right <= 0 || client.bottom <= 0) return;
    const int zx = client.right * 100 / m_pixels.width;
    const int zy = client.bottom * 100 / m_pixels.height;
    m_zoom = std::clamp(std::min(zx, zy), 1, kLargestZoom);
  }

  void Recalculate() {
    if (!m_hWnd) return;
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const SIZE s = Scaled();
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    info.nMax = s.cx - 1;
    info.nPage = static_cast<UINT>(client.right);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    info.nMax = s.cy - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    m_x = std::clamp(m_x, 0, std::max(0, static_cast<int>(s.cx - client.right)));
    m_y = std::clamp(m_y, 0, std::max(0, static_cast<int>(s.cy - client.bottom)));
    ::SetScrollPos(m_hWnd, SB_HORZ, m_x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, m_y, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }

  void SetZoom(int zoom) {
    m_zoom = zoom;
    Recalculate();
  }

  void Draw(HDC dc, const RECT& area) {
    HBRUSH background = ::CreateSolidBrush(VwSettings().background);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, m_mask ? &area : &client, background);
    ::DeleteObject(background);
    if (!HasImage()) {
      DrawBand(dc);
      return;
    }
    const SIZE s = Scaled();
    BITMAPINFO info = TopDownInfo(m_pixels.width, m_pixels.height);
    HPALETTE oldPalette = m_palette ? ::SelectPalette(dc, m_palette, TRUE) : nullptr;
    if (m_palette) ::RealizePalette(dc);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    if (m_mask) {
      HDC maskDc = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(maskDc, m_mask);
      ::StretchBlt(dc, -m_x, -m_y, s.cx, s.cy, maskDc, 0, 0, m_pixels.width, m_pixels.height, SRCAND);
      ::SelectObject(maskDc, old);
      ::DeleteDC(maskDc);
      ::StretchDIBits(dc, -m_x, -m_y, s.cx, s.cy, 0, 0, m_pixels.width, m_pixels.height, m_pixels.data.data(), &info,
                      DIB_RGB_COLORS, SRCINVERT);
    } else {
      ::StretchDIBits(dc, -m_x, -m_y, s.cx, s.cy, 0, 0, m_pixels.width, m_pixels.height, m_pixels.data.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
    }
    if (oldPalette) ::SelectPalette(dc, oldPalette, TRUE);
    DrawBand(dc);
  }

  // The rubber band of a drag, in client coordinates, corners in order.
  RECT Band() const {
    return RECT{std::min(m_bandFrom.x, m_bandTo.x), std::min(m_bandFrom.y, m_bandTo.y),
                std::max(m_bandFrom.x, m_bandTo.x), std::max(m_bandFrom.y, m_bandTo.y)};
  }
  void DrawBand(HDC dc) {
    if (!m_tracking) return;
    const RECT band = Band();
    if (band.right > band.left && band.bottom > band.top) ::DrawFocusRect(dc, &band);
  }
  // Repaints where the band is now at once.
  void RedrawBand() {
    RECT band = Band();
    ::InflateRect(&band, 1, 1);
    ::InvalidateRect(m_hWnd, &band, FALSE);
  }

  // With track zoom on and always-fit off, a drag with the left button zooms to the dragged
  // rectangle and centres it.
  void OnLButtonDown(UINT, CPoint point) {
    if (!m_trackZoom || m_alwaysFit || !HasImage()) {
      Default();
      return;
    }
    ::SetFocus(m_hWnd);
    m_tracking = true;
    m_bandFrom = m_bandTo = POINT{point.x, point.y};
    ::SetCapture(m_hWnd);
  }
  void OnMouseMove(UINT, CPoint point) {
    if (!m_tracking) {
      Default();
      return;
    }
    RedrawBand();
    m_bandTo = InClient(point);
    RedrawBand();
    ::UpdateWindow(m_hWnd);
  }
  void OnLButtonUp(UINT, CPoint point) {
    if (!m_tracking) {
      Default();
      return;
    }
    RedrawBand();
    m_bandTo = InClient(point);
    const RECT band = Band();
    EndTracking();
    if (band.right - band.left < kBandHandleSize || band.bottom - band.top < kBandHandleSize) return;
    ZoomTo(band);
  }
  // The band stays inside the window while the mouse, captured, goes past its edges.
  POINT InClient(CPoint point) const {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    return POINT{std::clamp(static_cast<int>(point.x), 0, static_cast<int>(client.right)),
                 std::clamp(static_cast<int>(point.y), 0, static_cast<int>(client.bottom))};
  }
    void OnCaptureChanged(CWnd*) { EndTracking(); }
  void EndTracking() {
    if (!m_tracking) return;
    RedrawBand();
    m_tracking = false;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }

  // The band's part of the picture fills the window as far as the zoom range allows.
  void ZoomTo(const RECT& band) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int w = band.right - band.left, h = band.bottom - band.top;
    const long long zx = static_cast<long long>(client.right) * m_zoom / w;
    const long long zy = static_cast<long long>(client.bottom) * m_zoom / h;
    const int zoom = static_cast<int>(std::clamp(std::min(zx, zy), 1LL, static_cast<long long>(kLargestZoom)));
    // The band's centre in picture pixels at 100 %, then at the new zoom in the window's centre.
    const long long cx = (m_x + (band.left + band.right) / 2LL) * 100 / m_zoom;
    const long long cy = (m_y + (band.top + band.bottom) / 2LL) * 100 / m_zoom;
    m_zoom = zoom;
    m_x = static_cast<int>(std::clamp(cx * zoom / 100 - client.right / 2, 0LL, 1LL << 30));
    m_y = static_cast<int>(std::clamp(cy * zoom / 100 - client.bottom / 2, 0LL, 1LL << 30));
    Recalculate();
  }

  void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc, ps.rcPaint);
    ::EndPaint(m_hWnd, &ps);
  }
  LRESULT OnPrintClient(WPARAM dc, LPARAM) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    Draw(reinterpret_cast<HDC>(dc), client);
    return 0;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH brush = ::CreateSolidBrush(VwSettings().background);
    ::FillRect(dc->GetSafeHdc(), &client, brush);
    ::DeleteObject(brush);
    return TRUE;
  }

  void OnSize(UINT, int, int) {
    Default();
    if (m_alwaysFit) Fit();
    Recalculate();
  }

  void Scroll(int bar, UINT code) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const SIZE s = Scaled();
    const bool vertical = bar == SB_VERT;
    int& pos = vertical ? m_y : m_x;
    const int page = vertical ? client.bottom : client.right;
    const int largest = std::max(0, static_cast<int>((vertical ? s.cy : s.cx) - page));
    SCROLLINFO info = {sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    const int from = pos;
    switch (code) {
      case SB_LINEUP: pos -= kLineSize; break;
      case SB_LINEDOWN: pos += kLineSize; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = largest; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        ::GetScrollInfo(m_hWnd, bar, &info);
        pos = info.nTrackPos;
        break;
      default: return;
    }
    const int to = std::clamp(pos, 0, largest);
    // Smooth scrolling shows the picture on its way there, except while the thumb is dragged.
    const int distance = std::abs(to - from);
    const int steps = m_smooth && code != SB_THUMBTRACK && distance > kLineSize
                          ? std::min(kSmoothSteps, distance / kLineSize)
                          : 1;
    for (int step = 1; step <= steps; ++step) {
      pos = from + (to - from) * step / steps;
      ::SetScrollPos(m_hWnd, bar, pos, TRUE);
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      if (steps > 1) {
        ::UpdateWindow(m_hWnd);
        if (step < steps) ::Sleep(kSmoothStepMs);
      }
    }
  }
  void OnHScroll(UINT code, UINT, CScrollBar*) { Scroll(SB_HORZ, code); }
  void OnVScroll(UINT code, UINT, CScrollBar*) { Scroll(SB_VERT, code); }

  void OnKeyDown(UINT key, UINT, UINT) {
    switch (key) {
      case VK_ESCAPE: EndTracking(); break;
      case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT); break;
      case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT); break;
      case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); break;
      case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); break;
      case VK_PRIOR: SendMessage(WM_VSCROLL, SB_PAGEUP); break;
      case VK_NEXT: SendMessage(WM_VSCROLL, SB_PAGEDOWN); break;
      case VK_HOME:
        SendMessage(WM_HSCROLL, SB_TOP);
        SendMessage(WM_VSCROLL, SB_TOP);
        break;
      case VK_END:
        SendMessage(WM_HSCROLL, SB_BOTTOM);
        SendMessage(WM_VSCROLL, SB_BOTTOM);
        break;
      default: break;
    }
    Default();
  }

  LRESULT OnViewerShown(WPARAM, LPARAM) {
    if (!m_palette) return 0;
    HDC dc = ::GetDC(m_hWnd);
    HPALETTE old = ::SelectPalette(dc, m_palette, FALSE);
    const UINT changed = ::RealizePalette(dc);
    ::SelectPalette(dc, old, FALSE);
    ::ReleaseDC(m_hWnd, dc);
    if (changed)
      ::RedrawWindow(m_hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW |
                         RDW_FRAME);
    return 0;
  }

  void OnZoomIn() {
    int z = m_zoom;
    if (!vwpic::ZoomIn(z)) ::MessageBeep(0);
    SetZoom(z);
  }
  void OnZoomOut() {
    int z = m_zoom;
    if (!vwpic::ZoomOut(z)) ::MessageBeep(0);
    SetZoom(z);
  }
  void OnFit() {
    Fit();
    Recalculate();
  }
  void OnActualSize() { SetZoom(100); }

  void Transform(UINT id) {
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    switch (id) {
      case ID_ROTATE_90: m_pixels = vwpic::Rotate(m_pixels, 90); break;
      case ID_ROTATE_180: m_pixels = vwpic::Rotate(m_pixels, 180); break;
      case ID_ROTATE_270: m_pixels = vwpic::Rotate(m_pixels, 270); break;
      case ID_MIRROR_H: m_pixels = vwpic::Mirror(m_pixels, true); break;
      case ID_MIRROR_V: m_pixels = vwpic::Mirror(m_pixels, false); break;
      default: break;
    }
    if (m_alwaysFit) Fit();
    Recalculate();
    ::SetCursor(old);
  }
  void OnRotateRight() { Transform(ID_ROTATE_90); }
  void OnRotateLeft() { Transform(ID_ROTATE_270); }
  void OnMirrorH() { Transform(ID_MIRROR_H); }
  void OnMirrorV() { Transform(ID_MIRROR_V); }

  void OnCopy() {
    if (!HasImage()) return;
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    const size_t bytes = m_pixels.data.size() * 4;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(BITMAPINFOHEADER) + bytes);
    if (block) {
      auto* header = static_cast<BITMAPINFOHEADER*>(::GlobalLock(block));
      *header = TopDownInfo(m_pixels.width, m_pixels.height).bmiHeader;
      header->biHeight = m_pixels.height;  // bottom-up
      header->biSizeImage = static_cast<DWORD>(bytes);
      auto* rows = reinterpret_cast<std::uint32_t*>(header + 1);
      for (int y = 0; y < m_pixels.height; ++y)  // bottom-up
        std::memcpy(rows + static_cast<size_t>(m_pixels.height - 1 - y) * m_pixels.width,
                    m_pixels.data.data() + static_cast<size_t>(y) * m_pixels.width, static_cast<size_t>(m_pixels.width) * 4);
      ::GlobalUnlock(block);
      if (::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        if (!::SetClipboardData(CF_DIB, block)) ::GlobalFree(block);
        ::CloseClipboard();
      } else {
        ::GlobalFree(block);
      }
    }
    ::SetCursor(old);
  }

  void OnContextMenu(CWnd*, CPoint point) {
    if (!m_contextMenu) return;
    HMENU menu = ::CreatePopupMenu();
    HMENU zoom = ::CreatePopupMenu();
    for (int i = 0; i < 13; ++i) {
      if (kMenuZooms[i] > kLargestZoom) break;
      ::AppendMenuA(zoom, MF_STRING | (m_zoom == kMenuZooms[i] ? MF_CHECKED : 0), ID_ZOOM_FIRST + i,
                    VwLoadString(IDS_ZOOM_FIRST + i));
    }
    const UINT grey = m_alwaysFit ? MF_GRAYED : 0;
    ::AppendMenuA(menu, MF_POPUP | grey, reinterpret_cast<UINT_PTR>(zoom), VwLoadString(IDS_ZOOM));
    ::AppendMenuA(menu, MF_STRING | grey, ID_FIT, VwLoadString(IDS_FIT));
    if (m_zoom != 100 && !m_alwaysFit) ::AppendMenuA(menu, MF_STRING, ID_ZOOM_100, VwLoadString(IDS_ZOOM_FIRST + 3));
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING | (m_alwaysFit ? MF_CHECKED : 0), ID_ALWAYS_FIT, VwLoadString(IDS_ALWAYS_FIT));
    ::AppendMenuA(menu, MF_STRING | (m_trackZoom ? MF_CHECKED : 0), ID_TRACK_ZOOM, VwLoadString(IDS_TRACK_ZOOM));
    ::AppendMenuA(menu, MF_STRING | (m_smooth ? MF_CHECKED : 0), ID_SMOOTH, VwLoadString(IDS_SMOOTH));
    if (::GetMenuItemCount(menu) > 0) ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    HMENU rotate = ::CreatePopupMenu();
    ::AppendMenuA(rotate, MF_STRING, ID_ROTATE_90, VwLoadString(IDS_ROTATE_90));
    ::AppendMenuA(rotate, MF_STRING, ID_ROTATE_180, VwLoadString(IDS_ROTATE_180));
    ::AppendMenuA(rotate, MF_STRING, ID_ROTATE_270, VwLoadString(IDS_ROTATE_270));
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rotate), VwLoadString(IDS_ROTATE));
    HMENU mirror = ::CreatePopupMenu();
    ::AppendMenuA(mirror, MF_STRING, ID_MIRROR_H, VwLoadString(IDS_MIRROR_H));
    ::AppendMenuA(mirror, MF_STRING, ID_MIRROR_V, VwLoadString(IDS_MIRROR_V));
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(mirror), VwLoadString(IDS_MIRROR));
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, ID_VW_COPY, VwLoadString(IDS_COPY));
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (id >= ID_ZOOM_FIRST && id <= ID_ZOOM_LAST) {
      SetZoom(kMenuZooms[id - ID_ZOOM_FIRST]);
      return TRUE;
    }
    switch (id) {
      case ID_FIT: OnFit(); return TRUE;
      case ID_ALWAYS_FIT:
        m_alwaysFit = !m_alwaysFit;
        if (m_alwaysFit) OnFit();
        return TRUE;
      case ID_TRACK_ZOOM: m_trackZoom = !m_trackZoom; return TRUE;
      case ID_SMOOTH: m_smooth = !m_smooth; return TRUE;
      case ID_ROTATE_90: case ID_ROTATE_180: case ID_ROTATE_270: case ID_MIRROR_H: case ID_MIRROR_V:
        Transform(id);
        return TRUE;
      default: break;
    }
    return CWnd::OnCommand(wParam, lParam);
  }

  void OnDestroy() {
    VwWriteDword("AlwaysFitToWindow", m_alwaysFit ? 1 : 0);
    VwWriteDword("UseTrackZoom", m_trackZoom ? 1 : 0);
    VwWriteDword("SmoothScrolling", m_smooth ? 1 : 0);
    VwWriteDword("ZoomLevel", static_cast<DWORD>(m_zoom));
    Default();
  }

  DECLARE_MESSAGE_MAP()

 private:
  vwpic::Pixels m_pixels;
  HBITMAP m_mask = nullptr;
  HPALETTE m_palette = nullptr;
  int m_x = 0;
  int m_y = 0;
  bool m_tracking = false;
  POINT m_bandFrom = {}, m_bandTo = {};
};

BEGIN_MESSAGE_MAP(CPictureView, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_CAPTURECHANGED()
  ON_WM_CONTEXTMENU()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_KVX_VIEWERSHOWN, OnViewerShown)
  ON_COMMAND(ID_VW_COPY, OnCopy)
  ON_COMMAND(ID_VW_FONT_BIGGER, OnZoomIn)
  ON_COMMAND(ID_VW_FONT_SMALLER, OnZoomOut)
  ON_COMMAND(ID_VW_MODE_1, OnFit)
  ON_COMMAND(ID_VW_MODE_2, OnActualSize)
  ON_COMMAND(ID_VW_CMD_5, OnRotateRight)
  ON_COMMAND(ID_VW_CMD_6, OnRotateLeft)
  ON_COMMAND(ID_VW_CMD_7, OnMirrorH)
  ON_COMMAND(ID_VW_CMD_8, OnMirrorV)
END_MESSAGE_MAP()

class CPictureFrame : public CFileViewFrame {
 public:
  CPictureView m_view;

  // Without a picture the view hides and the picture buttons are disabled.
  void SetPicture(HBITMAP bitmap, HPALETTE palette, HBITMAP mask) {
    if (bitmap && m_view.SetImage(bitmap, palette, mask)) return;
    m_view.ShowWindow(SW_HIDE);
    if (!HasToolBar()) return;
    ::SendMessageA(m_toolBar.GetSafeHwnd(), TB_SETSTATE, ID_VW_COPY, 0);
    for (UINT id = ID_VW_FONT_BIGGER; id <= ID_VW_CMD_8; ++id)
      ::SendMessageA(m_toolBar.GetSafeHwnd(), TB_SETSTATE, id, 0);
  }

 protected:
  BOOL CreateView() override {
    return m_view.CreateEx(0, "KvxChild", "FileView_View",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL, RECT{}, this,
                           IDC_VW_VIEW);
  }
  CWnd* View() override { return &m_view; }
};

CFileViewFrame* NewFrame() { return new CPictureFrame; }

HWND CreatePictureFrame(FileViewRequest* request, HBITMAP bitmap, HPALETTE palette, HBITMAP mask) {
  CFileViewFrame* frame = VwCreateFrame(request, NewFrame);
  if (!frame) return nullptr;
  static_cast<CPictureFrame*>(frame)->SetPicture(bitmap, palette, mask);
  return frame->GetSafeHwnd();
}

}  // namespace

// Whether the TIFF file's first directory says LZW; any failure answers FALSE.
static BOOL IsLzwTiff(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BOOL lzw = FALSE;
  LARGE_INTEGER size = {};
  HANDLE mapping = ::GetFileSizeEx(file, &size) && size.QuadPart > 0
                       ? ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                       : nullptr;
  if (mapping) {
    const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view) {
      lzw = vwpic::IsLzwTiff(static_cast<const unsigned char*>(view), static_cast<size_t>(size.QuadPart));
      ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
  }
  ::CloseHandle(file);
  return lzw;
}

extern "C" __declspec(dllexport) HWND FileView_DisplayFile(FileViewRequest* request) {
  if (!request) return nullptr;
  CVwModuleGuard guard;
  if (!VwCheckRequest(request)) return nullptr;
  if (!g_pictureApp.BindPvw32()) {
    VwSetRequestText(request, VwLoadString(IDS_NO_PVW32));
    return nullptr;
  }
  const Pvw32& pv = g_pictureApp.m_pvw;
  const HWND progress = (request->flags & FV_PROGRESSWND) ? request->hwndProgress : nullptr;
  LoadPictureSettings();
  VwLoadViewFont();
  VwTakeRequest(request);
  VwRecord& record = VwSettings();
  HANDLE image = nullptr;
  DWORD info[kPvw32InfoSize / 4] = {};
  info[1] = info[2] = 0x80000000u;
  const LONG opened = pv.open(&image, record.path, info, kPvw32InfoSize);
  if (opened != 0) {
    record.message = pv.errorText(opened);
    return CreatePictureFrame(request, nullptr, nullptr, nullptr);
  }
  const DWORD type = info[kPvw32TypeWord];
  if (type == kPvw32TypeLzw || (type == kPvw32TypeTiff && IsLzwTiff(record.path))) {
    pv.close(image);
    record.message = VwLoadString(IDS_LZW);
    return CreatePictureFrame(request, nullptr, nullptr, nullptr);
  }
  Pvw32Handles block = {};
  Pvw32Handles* handles = &block;
  LONG result = pv.setMaxDib(image, -1);
  if (result == 0) result = pv.read(image, 0, 0, 0, ReadImageProgress, reinterpret_cast<LPARAM>(progress), 0);
  if (result == 0) result = pv.handles(image, &handles);
  if (result != 0 || !handles) {
    record.message = pv.errorText(result);
    pv.close(image);
    return CreatePictureFrame(request, nullptr, nullptr, nullptr);
  }
  HBITMAP bitmap = handles->bitmap ? *handles->bitmap : nullptr;
  HWND frame = CreatePictureFrame(request, bitmap, handles->palette, handles->mask);
  pv.close(image);
  return frame;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) VwApp().Attach(instance);
  if (reason == DLL_PROCESS_DETACH && VwApp().m_initialised) VwApp().ExitInstance();
  return TRUE;
}
