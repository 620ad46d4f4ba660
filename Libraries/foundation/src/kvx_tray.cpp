// The minimize-to-tray hook and the scroll tip.
#include "KvxTray.h"

#include <shellapi.h>

#include "Kvx30Resources.h"
#include "KvxResourceGuard.h"

#if defined(__i386__)
static_assert(NOTIFYICONDATAA_V2_SIZE == 488);
#endif

CKvxTrayIcon::CKvxTrayIcon(HINSTANCE iconModule, int iconId, LPCSTR tip)
    : m_bHidden(FALSE), m_dwUnused(0), m_hIconModule(iconModule), m_nIconId(iconId), m_strTip(tip) {}

CKvxTrayIcon::~CKvxTrayIcon() = default;

LRESULT CKvxTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE) {
    MinimizeToTray();
    ShowIcon(TRUE);
    return 1;
  }
  if (message == WM_USER && lParam == WM_LBUTTONUP) {
    RestoreFromTray();
    ShowIcon(FALSE);
    return 1;
  }
  return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
}

CRect KvxTrayRect() {
  CRect r;
  if (HWND tray = ::FindWindowA("Shell_TrayWnd", nullptr)) {
    if (HWND notify = ::FindWindowExA(tray, nullptr, "TrayNotifyWnd", nullptr)) {
      ::GetWindowRect(notify, &r);
      return r;
    }
    ::GetWindowRect(tray, &r);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  }
  if (r.Width() > 150) r.left = r.right - 150;
  if (r.Height() > 30) r.top = r.bottom - 30;
  return r;
}

namespace {

// The system's minimize animation, when it is switched on.
void Animate(HWND window, const RECT& from, const RECT& to) {
  ANIMATIONINFO info = {sizeof info, 0};
  if (::SystemParametersInfoA(SPI_GETANIMATION, sizeof info, &info, 0) && info.iMinAnimate)
    ::DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

}  // namespace

void CKvxTrayIcon::MinimizeToTray() {
  CRect window;
  ::GetWindowRect(m_hWnd, &window);
  Animate(m_hWnd, window, KvxTrayRect());
  ::ShowWindow(m_hWnd, SW_HIDE);
  m_bHidden = TRUE;
}

void CKvxTrayIcon::RestoreFromTray() {
  CRect window;
  ::GetWindowRect(m_hWnd, &window);
  Animate(m_hWnd, KvxTrayRect(), window);
  ::ShowWindow(m_hWnd, SW_SHOW);
  m_bHidden = FALSE;
  ::SetActiveWindow(m_hWnd);
  ::SetForegroundWindow(m_hWnd);
}

void CKvxTrayIcon::ShowIcon(BOOL add) {
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = m_hWnd;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_USER;
  data.hIcon = static_cast<HICON>(
      ::LoadImageA(m_hIconModule, MAKEINTRESOURCEA(m_nIconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  lstrcpynA(data.szTip, m_strTip, sizeof data.szTip);
  ::Shell_NotifyIconA(add ? NIM_ADD : NIM_DELETE, &data);
  // The notification area keeps a copy of the icon.
  if (data.hIcon) ::DestroyIcon(data.hIcon);
}

// CKvxScrollTip.

BEGIN_MESSAGE_MAP_DATA(CKvxScrollTip, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP_DATA()

CKvxScrollTip::CKvxScrollTip() = default;
CKvxScrollTip::~CKvxScrollTip() = default;

BOOL CKvxScrollTip::Create(CWnd* parent) {
  return CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CHILD | WS_BORDER, 300, 200, 20, 20,
                  parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CKvxScrollTip::OnEraseBkgnd(CDC* dc) {
  CRect clip;
  dc->GetClipBox(&clip);
  ::FillRect(dc->m_hDC, &clip, ::GetSysColorBrush(COLOR_INFOBK));
  return TRUE;
}

void CKvxScrollTip::Draw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CFont* font = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
  CFont* old = dc->SelectObject(font);
  const CSize extent = dc->GetTextExtent(m_strText);
  const UINT align = dc->SetTextAlign(TA_CENTER | TA_TOP);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF color = dc->SetTextColor(::GetSysColor(COLOR_INFOTEXT));
  dc->TextOut(client.Width() / 2, (client.Height() - extent.cy) / 2, m_strText);
  dc->SetTextColor(color);
  dc->SetBkMode(mode);
  dc->SetTextAlign(align);
  dc->SelectObject(old);
}

void CKvxScrollTip::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

LRESULT CKvxScrollTip::OnPrintClient(WPARAM dc, LPARAM) {
  Draw(CDC::FromHandle(reinterpret_cast<HDC>(dc)));
  return 0;
}

void CKvxScrollTip::ShowPage(UINT page) {
  HWND parent = ::GetParent(m_hWnd);
  if (!m_hWnd || !parent) return;
  {
    CKvxResourceGuard guard;
    m_strText.FormatMessage(IDS_KVX_PAGE, page);
  }
  CClientDC dc(this);
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  const CSize extent = dc.GetTextExtent(m_strText);
  dc.SelectObject(old);
  CRect client;
  ::GetClientRect(parent, &client);
  ::ClientToScreen(parent, reinterpret_cast<POINT*>(&client.right));
  POINT cursor;
  ::GetCursorPos(&cursor);
  SetWindowPos(nullptr, client.right - extent.cx - 40, cursor.y - 10, extent.cx + 10, extent.cy + 6,
               SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNA);
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  ::SendMessageA(::GetAncestor(parent, GA_ROOT), WM_NCACTIVATE, TRUE, 0);
}

void CKvxScrollTip::Hide() { ShowWindow(SW_HIDE); }
