// CView.
#include "framework/fw_view.h"

#include <mutex>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

void CView::OnInitialUpdate() { Invalidate(); }

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs) {
  static const char kName[] = "FwView";
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetFrameworkHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kName;
    ::RegisterClassA(&wc);
  });
  if (!cs.lpszClass) cs.lpszClass = kName;
  if (cs.style & WS_BORDER) {
    cs.style &= ~WS_BORDER;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
  }
  return TRUE;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

LRESULT CView::OnPrintClient(WPARAM dc, LPARAM) {
  CDC* target = CDC::FromHandle(reinterpret_cast<HDC>(dc));
  OnPrepareDC(target);
  OnDraw(target);
  return 0;
}
