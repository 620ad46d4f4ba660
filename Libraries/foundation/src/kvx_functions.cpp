// The library's plain functions.
#include "KvxFunctions.h"

#include "Kvx30Resources.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"

void KvxRemoveCbtHook() {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (!ts->m_hHookOldCbtFilter) return;
  ::UnhookWindowsHookEx(ts->m_hHookOldCbtFilter);
  ts->m_hHookOldCbtFilter = nullptr;
}

void KvxPlaceToolBar(CControlBar* bar, CWnd* control, int position, BOOL flush) {
  if (!bar || !bar->m_hWnd || !control || !control->m_hWnd || position < 0 || position > 11) return;
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_ORIENT_HORZ);
  const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
  CRect r;
  control->GetWindowRect(&r);
  if (CWnd* parent = control->GetParent()) parent->ScreenToClient(&r);
  const int bl = bar->m_cxLeftBorder, br = bar->m_cxRightBorder;
  const int bt = bar->m_cyTopBorder, bb = bar->m_cyBottomBorder;
  const int f = flush ? 0 : 1;  // a term marked f drops out when flush
  int x = 0, y = 0;
  switch (position / 3) {
    case 0:  // above
    case 1:  // below
      x = position % 3 == 0 ? r.left - bl : position % 3 == 1 ? r.left + (r.Width() - size.cx) / 2 : r.right + br - size.cx;
      y = position < 3 ? r.top - size.cy + f * bt : r.bottom - f * bb;
      break;
    default:  // left or right
      x = position < 9 ? r.left - size.cx + f * bl : r.right - f * br;
      y = position % 3 == 0 ? r.top - bt : position % 3 == 1 ? r.top + (r.Height() - size.cy) / 2 : r.bottom + bb - size.cy;
      break;
  }
  bar->SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  bar->Invalidate();
}

HBITMAP KvxLoadSysColorBitmap(HINSTANCE module, LPCSTR name, BOOL mono) {
  HRSRC found = ::FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP));
  return found ? AfxLoadSysColorBitmap(module, found, mono) : nullptr;
}

void KvxContextHelp(CWnd* window, UINT helpId, BOOL withMenu) {
  if (helpId == 0 || helpId == static_cast<UINT>(-1)) return;
  const HINSTANCE strings = AfxGetResourceHandle();
  HWND owner = window ? window->m_hWnd : nullptr;
  POINT cursor;
  ::GetCursorPos(&cursor);
  if (withMenu) {
    CKvxResourceGuard guard;
    HMENU menu = ::LoadMenuA(KvxGetResourceModule(), MAKEINTRESOURCEA(IDM_KVX_CONTEXT_HELP));
    if (!menu) return;
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_LEFTALIGN,
                                                           cursor.x, cursor.y, 0, owner, nullptr));
    ::DestroyMenu(menu);
    if (chosen != ID_KVX_DIRECT_HELP) return;
  }
  char text[1024] = {};
  if (::LoadStringA(strings, helpId, text, sizeof text) <= 0) return;
  TvoShowContextHelp(owner, text);
}
