// vwDump: any file as a character dump or a hexadecimal dump with offsets. Every paint opens
// the file again and reads just the lines in view.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dump_layout.h"
#include "KvxFunctions.h"
#include "vw_frame.h"

const VwTraits g_vwTraits = {"TextDump", VwTraits::kCourierFont, true, true, false, VwTraits::kPaintNothing, 23, true};

namespace {

using vwdump::Mode;

// A view that scrolls by lines and columns of its own units.
class CDumpScrollBase : public CWnd {
 public:
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override {
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return CWnd::PreCreateWindow(cs);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CVwModuleGuard guard;
    return CWnd::WindowProc(message, wParam, lParam);
  }

  void Scroll(int bar, UINT code) {
    const bool vertical = bar == SB_VERT;
    const int current = vertical ? m_firstLine : m_firstColumn;
    const int page = vertical ? m_pageLines : m_pageColumns;
    const int largest = vertical ? m_largestLine : m_largestColumn;
    int target = current;
    SCROLLINFO info = {sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    switch (code) {
      case SB_LINEUP: target = current - 1; break;
      case SB_LINEDOWN: target = current + 1; break;
      case SB_PAGEUP: target = current - page; break;
      case SB_PAGEDOWN: target = current + page; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK:
        ::GetScrollInfo(m_hWnd, bar, &info);
        target = info.nTrackPos;
        break;
      case SB_TOP: target = 0; break;
      case SB_BOTTOM: target = largest; break;
      default: return;
    }
    if (vertical) ScrollTo(m_firstColumn, target);
    else ScrollTo(target, m_firstLine);
  }

  void ScrollTo(int column, int line) {
    const bool hasV = (GetStyle() & WS_VSCROLL) != 0;
    const bool hasH = (GetStyle() & WS_HSCROLL) != 0;
    column = std::clamp(column, 0, hasH ? std::max(m_largestColumn, 0) : 0);
    line = std::clamp(line, 0, hasV ? std::max(m_largestLine, 0) : 0);
    if (column == m_firstColumn && line == m_firstLine) return;
    const int dx = m_firstColumn - column;
    const int dy = m_firstLine - line;
    if (std::abs(dx) < m_pageColumns && std::abs(dy) < m_pageLines)
      ::ScrollWindow(m_hWnd, dx * m_charWidth, dy * m_lineHeight, nullptr, nullptr);
    else
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
    m_firstColumn = column;
    m_firstLine = line;
    ::SetScrollPos(m_hWnd, SB_HORZ, column, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, line, TRUE);
    ::UpdateWindow(m_hWnd);
  }

  void UpdatePages() {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_pageColumns = std::max<int>(1, (client.right + 1) / std::max(1, m_charWidth) - 1);
    m_pageLines = std::max<int>(1, (client.bottom + 1) / std::max(1, m_lineHeight) - 1);
    SCROLLINFO info = {sizeof info, SIF_PAGE, 0, 0, 0, 0, 0};
    info.nPage = static_cast<UINT>(m_charWidth);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    info.nPage = static_cast<UINT>(m_lineHeight);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  }

  int m_charWidth = 8;
  int m_lineHeight = 16;
  int m_pageColumns = 1;
  int m_pageLines = 1;
  int m_firstColumn = 0;
  int m_firstLine = 0;
  int m_largestColumn = 0;
  int m_largestLine = 0;
};

class CDumpView : public CDumpScrollBase {
 public:
  Mode m_mode = Mode::kText;
  std::int64_t m_size = 0;
  std::int64_t m_lines = 0;
  int m_perLine = 1;

  void Load() {
    WIN32_FIND_DATAA found = {};
    HANDLE search = ::FindFirstFileA(VwSettings().path, &found);
    if (search == INVALID_HANDLE_VALUE) {
      m_size = -1;
    } else {
      m_size = found.nFileSizeLow;
      ::FindClose(search);
    }
    HANDLE file = Open();
    if (file == INVALID_HANDLE_VALUE) m_size = 0;
    else ::CloseHandle(file);
    Layout();
    m_firstColumn = m_firstLine = 0;
    ::SetScrollPos(m_hWnd, SB_HORZ, 0, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
  }

  void SetMode(Mode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    Load();
    VwSaveViewFont();
    VwWriteDword("ViewWnd", mode == Mode::kHex ? 1 : 0);
  }

 protected:
  static HANDLE Open() {
    return ::CreateFileA(VwSettings().path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  void Metrics() {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, VwSettings().font.GetSafeHandle());
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    m_charWidth = std::max<int>(1, tm.tmAveCharWidth);
    m_lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  }

  void Layout() {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_perLine = vwdump::BytesPerLine(m_mode, client.right / m_charWidth);
    m_lines = vwdump::LineCount(m_mode, m_size, m_perLine);
    const bool needV = client.bottom / m_lineHeight < m_lines;
    ::ShowScrollBar(m_hWnd, SB_VERT, needV);
    ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    m_largestColumn = 0;
    m_largestLine = static_cast<int>(std::clamp<std::int64_t>(m_lines - 2, 0, 0x7FFFFFFF));
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, 0, FALSE);
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m_largestLine, TRUE);
    if (m_firstLine > m_largestLine) m_firstLine = m_largestLine;
    UpdatePages();
  }

  int OnCreate(LPCREATESTRUCTA cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    Metrics();
    return 0;
  }

  void OnSize(UINT, int cx, int) {
    Default();
    if (cx != 0) {
      Layout();
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
  }

  void OnVScroll(UINT code, UINT, CScrollBar*) { Scroll(SB_VERT, code); }
  void OnHScroll(UINT code, UINT, CScrollBar*) { Scroll(SB_HORZ, code); }
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }

  void OnKeyDown(UINT key, UINT, UINT) {
    Default();
    switch (key) {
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
      case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT); break;
      case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT); break;
      case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); break;
      case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); break;
      default: break;
    }
  }

  LRESULT OnFontChanged(WPARAM, LPARAM) {
    Metrics();
    Layout();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
    return 0;
  }

  // One cell of the character grid, its background painted with it.
  void Cell(HDC dc, int column, int y, char c) const {
    RECT cell = {column * m_charWidth, y, (column + 1) * m_charWidth, y + m_lineHeight};
    ::ExtTextOutA(dc, cell.left, y, ETO_OPAQUE, &cell, &c, 1, nullptr);
  }

  void Draw(HDC dc) {
    const VwRecord& record = VwSettings();
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HGDIOBJ oldFont = ::SelectObject(dc, record.font.GetSafeHandle());
    ::SetBkColor(dc, record.background);
    ::SetTextColor(dc, record.text);
    HBRUSH background = ::CreateSolidBrush(record.background);
    HANDLE file = Open();
    if (file == INVALID_HANDLE_VALUE) {
      const CString text = KvxGetSystemErrorText(::GetLastError());
      ::FillRect(dc, &client, background);
      ::InflateRect(&client, -20, -20);
      ::DrawTextA(dc, text, -1, &client, DT_WORDBREAK | DT_NOPREFIX);
    } else {
      const int n = m_perLine;
      const std::int64_t first = m_firstLine;
      const std::int64_t last = first + client.bottom / m_lineHeight + 1;
      std::vector<unsigned char> block;
      std::int64_t have = 0;
      const std::int64_t start = first * n;
      if (start <= m_size) {
        const std::int64_t want = std::min<std::int64_t>(m_size - start, n * (last - first));
        block.assign(static_cast<size_t>(std::max<std::int64_t>(want, 0) + n), 0);
        LONG high = static_cast<LONG>(start >> 32);
        if (::SetFilePointer(file, static_cast<LONG>(start & 0xFFFFFFFF), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
            ::GetLastError() == NO_ERROR) {
          DWORD read = 0;
          if (want > 0 && ::ReadFile(file, block.data(), static_cast<DWORD>(want), &read, nullptr)) have = read;
        }
      }
      for (std::int64_t i = first; i <= last; ++i) {
        const int y = static_cast<int>(i - first) * m_lineHeight;
        const std::int64_t at = (i - first) * n;
        const int count = static_cast<int>(std::clamp<std::int64_t>(have - at, 0, n));
        const unsigned char* bytes = count > 0 ? block.data() + at : nullptr;
        std::string line;
        if (m_mode == Mode::kText) {
          line = vwdump::TextLine(bytes, count, n);
        } else {
          line = vwdump::HexLine(static_cast<std::uint32_t>(i * n), i < m_lines, bytes, count, n);
        }
        for (int column = 0; column < static_cast<int>(line.size()); ++column) {
          if (m_mode == Mode::kHex && vwdump::IsHexGap(column, n)) {
            RECT gap = {column * m_charWidth, y, (column + 1) * m_charWidth, y + m_lineHeight};
            ::FillRect(dc, &gap, background);
          } else {
            Cell(dc, column, y, line[static_cast<size_t>(column)]);
          }
        }
        RECT rest = {static_cast<int>(line.size()) * m_charWidth, y, client.right, y + m_lineHeight};
        if (rest.left < rest.right) ::FillRect(dc, &rest, background);
      }
      ::CloseHandle(file);
    }
    ::DeleteObject(background);
    ::SelectObject(dc, oldFont);
  }

  void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
  }

  LRESULT OnPrintClient(WPARAM dc, LPARAM) {
    Draw(reinterpret_cast<HDC>(dc));
    return 0;
  }

  void OnText() { SetMode(Mode::kText); }
  void OnHex() { SetMode(Mode::kHex); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDumpView, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_PAINT()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
  ON_MESSAGE(WM_KVX_FONTCHANGED, OnFontChanged)
  ON_COMMAND(ID_VW_MODE_1, OnText)
  ON_COMMAND(ID_VW_MODE_2, OnHex)
END_MESSAGE_MAP()

class CDumpFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    m_view.m_mode = VwReadDword("ViewWnd", 0) == 1 ? Mode::kHex : Mode::kText;
    return m_view.CreateEx(0, "KvxChild", "FileView_View", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{}, this,
                           IDC_VW_VIEW);
  }
  CWnd* View() override { return &m_view; }
  void OnViewCreated() override {
    m_view.Load();
    UpdateToolBar();
  }
  void PrepareContextMenu(HMENU popup) override {
    ::CheckMenuRadioItem(popup, ID_VW_MODE_1, ID_VW_MODE_2,
                         m_view.m_mode == Mode::kText ? ID_VW_MODE_1 : ID_VW_MODE_2, MF_BYCOMMAND);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL done = CFileViewFrame::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    if (id == ID_VW_MODE_1 || id == ID_VW_MODE_2) UpdateToolBar();
    return done;
  }
  void UpdateToolBar() {
    if (!HasToolBar()) return;
    const bool text = m_view.m_mode == Mode::kText;
    HWND bar = m_toolBar.GetSafeHwnd();
    ::SendMessageA(bar, TB_SETSTATE, ID_VW_MODE_1, MAKELONG(TBSTATE_ENABLED | (text ? TBSTATE_CHECKED : 0), 0));
    ::SendMessageA(bar, TB_SETSTATE, ID_VW_MODE_2, MAKELONG(TBSTATE_ENABLED | (text ? 0 : TBSTATE_CHECKED), 0));
  }

 private:
  CDumpView m_view;
};

CFileViewFrame* NewFrame() { return new CDumpFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
