// Control bars.
#include "framework/fw_bars.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  CRect r;
  GetWindowRect(&r);
  if (stretch && GetParent()) {
    CRect parent;
    GetParent()->GetClientRect(&parent);
    return horizontal ? CSize(parent.Width(), r.Height()) : CSize(r.Width(), parent.Height());
  }
  return r.Size();
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  m_dwStyle = style & CBRS_ALIGN_ANY ? style & 0xFFFF : CBRS_BOTTOM;
  const DWORD windowStyle = (style & ~0xFFFFu) | WS_CHILD | CCS_BOTTOM;
  return CreateEx(0, STATUSCLASSNAMEA, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id);
}

void CStatusBar::Layout() {
  if (!m_hWnd || m_panes.empty()) return;
  CRect client;
  GetClientRect(&client);
  CClientDC dc(this);
  CFont* font = GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  // Right edges; the first stretch pane takes what the fixed ones leave.
  std::vector<int> widths(m_panes.size());
  int fixed = 0;
  for (std::size_t i = 0; i < m_panes.size(); ++i) {
    Pane& p = m_panes[i];
    int w = p.width;
    if (w < 0) w = i == 0 ? -1 : dc.GetTextExtent(p.text).cx + 8;
    widths[i] = w;
    if (w > 0) fixed += w;
  }
  if (old) dc.SelectObject(old);
  const int rest = client.Width() - fixed;
  std::vector<int> edges(m_panes.size());
  int x = 0;
  for (std::size_t i = 0; i < m_panes.size(); ++i) {
    x += widths[i] < 0 ? (rest > 0 ? rest : 0) : widths[i];
    edges[i] = x;
  }
  edges.back() = -1;  // the last one reaches the end
  SendMessage(SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
  for (std::size_t i = 0; i < m_panes.size(); ++i)
    SendMessage(SB_SETTEXTA, i | m_panes[i].style, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_panes[i].text)));
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  m_panes.clear();
  for (int i = 0; i < count; ++i) {
    Pane p = {ids[i], 0, -1, CString()};
    if (ids[i] != ID_SEPARATOR && !p.text.LoadString(ids[i])) {
      m_panes.clear();
      return FALSE;
    }
    m_panes.push_back(p);
  }
  Layout();
  return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (std::size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < static_cast<int>(m_panes.size()) ? m_panes[index].id : 0;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  ::SetRectEmpty(rect);
  if (index >= 0 && index < static_cast<int>(m_panes.size())) SendMessage(SB_GETRECT, index, reinterpret_cast<LPARAM>(rect));
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= static_cast<int>(m_panes.size())) return FALSE;
  m_panes[index].text = text;
  SendMessage(SB_SETTEXTA, index | m_panes[index].style, reinterpret_cast<LPARAM>(text));
  if (update) UpdateWindow();
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < static_cast<int>(m_panes.size()) ? m_panes[index].text : CString();
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
  m_panes[index].id = id;
  m_panes[index].style = style;
  m_panes[index].width = width;
  Layout();
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  const CSize size = CControlBar::CalcFixedLayout(stretch, horizontal);
  Layout();
  return size;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, id); }

BOOL CToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, UINT id) {
  m_dwStyle = style & 0xFFFF;
  DWORD windowStyle = (style & ~0xFFFFu) | WS_CHILD | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | controlStyle;
  if (style & CBRS_TOOLTIPS) windowStyle |= TBSTYLE_TOOLTIPS;
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, windowStyle, CRect(0, 0, 100, 30), parent, id)) return FALSE;
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id) {
  // The TOOLBAR resource: the bitmap's button width and height, a count and the command ids,
  // either in 16-bit words behind a version word of 1 or in 32-bit words (as windres writes it).
  const LPCSTR name = MAKEINTRESOURCEA(id);
  const LPCSTR type = MAKEINTRESOURCEA(241);
  HINSTANCE module = AfxFindResourceHandle(name, type);
  // The tool bar takes a null module for a bitmap handle: the program's own module by name.
  if (!module) module = ::GetModuleHandleA(nullptr);
  HRSRC found = ::FindResourceA(module, name, type);
  if (!found) return FALSE;
  const DWORD size = ::SizeofResource(module, found);
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
  if (!bytes || size < 8) return FALSE;
  auto word = [bytes](DWORD i) { return static_cast<DWORD>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
  auto dword = [bytes](DWORD i) { return static_cast<DWORD>(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16) | static_cast<DWORD>(bytes[4 * i + 3]) << 24; };
  std::vector<UINT> ids;
  if (word(0) == 1 && 8 + 2 * word(3) == size) {
    m_sizeImage = CSize(static_cast<int>(word(1)), static_cast<int>(word(2)));
    for (DWORD i = 0; i < word(3); ++i) ids.push_back(word(4 + i));
  } else if (size >= 12 && dword(2) < 0x10000 && 12 + 4 * dword(2) == size) {
    m_sizeImage = CSize(static_cast<int>(dword(0)), static_cast<int>(dword(1)));
    for (DWORD i = 0; i < dword(2); ++i) ids.push_back(dword(3 + i));
  } else {
    return FALSE;  // a damaged resource
  }
  if (m_sizeImage.cx <= 0 || m_sizeImage.cy <= 0 || m_sizeImage.cx > 256 || m_sizeImage.cy > 256) return FALSE;
  int images = 0;
  for (UINT i : ids)
    if (i != ID_SEPARATOR) ++images;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(m_sizeImage.cx, m_sizeImage.cy));
  TBADDBITMAP bitmap = {module, id};
  if (SendMessage(TB_ADDBITMAP, images, reinterpret_cast<LPARAM>(&bitmap)) < 0) return FALSE;
  m_nImages = images;
  return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b = {};
    if (ids[i] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      b.iBitmap = image++;
      b.idCommand = static_cast<int>(ids[i]);
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    }
    buttons.push_back(b);
  }
  if (buttons.empty()) return TRUE;
  return static_cast<BOOL>(SendMessage(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())));
}

int CToolBar::CommandToIndex(UINT id) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id)); }

UINT CToolBar::GetItemID(int index) const {
  TBBUTTON b = {};
  if (!SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b))) return 0;
  return static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  ::SetRectEmpty(rect);
  SendMessage(TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect));
}

UINT CToolBar::GetButtonStyle(int index) const {
  TBBUTTON b = {};
  if (!SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b))) return 0;
  return b.fsStyle | (static_cast<UINT>(b.fsState) << 16);
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  TBBUTTONINFOA info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX;
  info.fsStyle = static_cast<BYTE>(style & 0xFF);
  info.fsState = static_cast<BYTE>((style >> 16) & 0xFF);
  SendMessage(TB_SETBUTTONINFOA, index, reinterpret_cast<LPARAM>(&info));
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  SIZE max = {};
  SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max));
  CSize size(max.cx, max.cy);
  if (stretch && GetParent()) {
    CRect parent;
    GetParent()->GetClientRect(&parent);
    if (horizontal) size.cx = parent.Width();
    else size.cy = parent.Height();
  }
  return size;
}

HBITMAP AfxLoadSysColorBitmap(HINSTANCE module, HRSRC resource, BOOL mono) {
  HGLOBAL loaded = ::LoadResource(module, resource);
  const DWORD size = ::SizeofResource(module, resource);
  const auto* info = loaded ? static_cast<const BITMAPINFOHEADER*>(::LockResource(loaded)) : nullptr;
  return FwSysColorBitmap(info, size, mono);
}

HBITMAP FwSysColorBitmap(const BITMAPINFOHEADER* info, DWORD size, BOOL mono) {
  if (!info || size < sizeof(BITMAPINFOHEADER) || info->biSize < sizeof(BITMAPINFOHEADER) || info->biBitCount > 8)
    return nullptr;
  const DWORD colors = info->biClrUsed ? info->biClrUsed : (1u << info->biBitCount);
  const DWORD header = info->biSize + colors * sizeof(RGBQUAD);
  const long height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  const DWORD stride = ((static_cast<DWORD>(info->biWidth) * info->biBitCount + 31) / 32) * 4;
  if (colors > 256 || info->biWidth <= 0 || header + stride * static_cast<DWORD>(height) > size) return nullptr;
  // A copy of the header with the button colours replaced.
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + header);
  auto* table = reinterpret_cast<RGBQUAD*>(copy.data() + info->biSize);
  const struct {
    COLORREF from;
    int system;
  } kMap[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
              {RGB(128, 128, 128), COLOR_BTNSHADOW},
              {RGB(192, 192, 192), COLOR_BTNFACE},
              {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  for (DWORD i = 0; i < colors && i < 16; ++i) {
    const COLORREF c = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    for (const auto& m : kMap) {
      if (c != m.from) continue;
      const COLORREF to = mono ? (m.system == COLOR_BTNTEXT ? RGB(0, 0, 0) : RGB(255, 255, 255)) : ::GetSysColor(m.system);
      table[i].rgbRed = GetRValue(to);
      table[i].rgbGreen = GetGValue(to);
      table[i].rgbBlue = GetBValue(to);
      break;
    }
  }
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, info->biWidth, height);
  if (bitmap) {
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::StretchDIBits(dc, 0, 0, info->biWidth, height, 0, 0, info->biWidth, height,
                    reinterpret_cast<const BYTE*>(info) + header, reinterpret_cast<BITMAPINFO*>(copy.data()),
                    DIB_RGB_COLORS, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}
