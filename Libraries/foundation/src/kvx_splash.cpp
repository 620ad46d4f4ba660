// The splash screen and its thread.
#include "KvxSplash.h"

#include "KvxFunctions.h"

namespace {
constexpr UINT_PTR kTimer = 1111;
}

IMPLEMENT_DYNCREATE(CKvxSplashThread, CWinThread)

CKvxSplashThread::CKvxSplashThread() : m_nSeconds(-1), m_nBitmapId(-1), m_bWaitCursor(TRUE) {}

CKvxSplashThread::~CKvxSplashThread() {
  if (m_owner.m_hWnd) m_owner.DestroyWindow();
}

BOOL CKvxSplashThread::InitInstance() {
  if (!m_owner.CreateEx(0, nullptr, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr)) return FALSE;
  auto* splash = new CKvxSplashWnd;
  if (!splash->Create(&m_owner, static_cast<UINT>(m_nBitmapId))) {
    delete splash;
    return FALSE;  // no bitmap: nothing shown, the thread ends
  }
  m_pMainWnd = splash;
  ::SetCursor(::LoadCursorA(nullptr, m_bWaitCursor ? IDC_WAIT : IDC_ARROW));
  splash->SetTimer(kTimer, static_cast<UINT>(m_nSeconds > 0 ? m_nSeconds : 0) * 1000, nullptr);
  SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
  return TRUE;
}

int CKvxSplashThread::ExitInstance() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  if (main && main->m_hWnd && app->m_nCmdShow != SW_SHOWMINNOACTIVE) {
    main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::SetForegroundWindow(main->m_hWnd);
  }
  if (m_pMainWnd && m_pMainWnd->m_hWnd) {
    m_pMainWnd->ShowWindow(SW_HIDE);
    m_pMainWnd->DestroyWindow();
  }
  m_pMainWnd = nullptr;
  return CWinThread::ExitInstance();
}

BEGIN_MESSAGE_MAP_DATA(CKvxSplashWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_TIMER()
END_MESSAGE_MAP_DATA()

CKvxSplashWnd::CKvxSplashWnd() : m_nWidth(0), m_nHeight(0) {}
CKvxSplashWnd::~CKvxSplashWnd() = default;

BOOL CKvxSplashWnd::Create(CWnd* owner, UINT bitmapId) {
  HBITMAP bitmap = KvxLoadCompressedDib(AfxGetResourceHandle(), bitmapId, &m_palette, "RT_COMPFILE");
  if (!bitmap) return FALSE;
  m_bitmap.Attach(bitmap);
  BITMAP info = {};
  m_bitmap.GetObject(sizeof info, &info);
  m_nWidth = info.bmWidth;
  m_nHeight = info.bmHeight;
  // Named after the program (no caption shows it; tools find the window by it).
  const LPCSTR name = AfxGetAppName() ? AfxGetAppName() : "";
  if (!CreateEx(WS_EX_TOPMOST, nullptr, name, WS_POPUP | WS_VISIBLE, 0, 0, m_nWidth, m_nHeight,
                owner ? owner->m_hWnd : nullptr, nullptr))
    return FALSE;
  CenterWindow();
  SetForegroundWindow();
  SetActiveWindow();
  return TRUE;
}

BOOL CKvxSplashWnd::OnEraseBkgnd(CDC* dc) {
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return TRUE;
  HPALETTE oldPalette = nullptr, oldMemoryPalette = nullptr;
  if (m_palette.m_hObject) {
    oldPalette = ::SelectPalette(dc->m_hDC, m_palette, FALSE);
    ::RealizePalette(dc->m_hDC);
    oldMemoryPalette = ::SelectPalette(memory.m_hDC, m_palette, FALSE);
  }
  CBitmap* old = memory.SelectObject(&m_bitmap);
  dc->BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
  if (oldMemoryPalette) ::SelectPalette(memory.m_hDC, oldMemoryPalette, FALSE);
  if (oldPalette) ::SelectPalette(dc->m_hDC, oldPalette, FALSE);
  return TRUE;
}

void CKvxSplashWnd::OnLButtonDown(UINT, CPoint) { SetTimer(kTimer, 100, nullptr); }

void CKvxSplashWnd::OnTimer(UINT_PTR id) {
  if (id != kTimer) return;
  KillTimer(kTimer);
  ShowWindow(SW_HIDE);
  DestroyWindow();
}

void CKvxSplashWnd::PostNcDestroy() {
  // The thread's only window: its loop ends with it.
  if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == this) {
    thread->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  delete this;
}

CKvxSplashThread* KvxShowSplash(int bitmapId, int seconds, BOOL waitCursor) {
  auto* thread = static_cast<CKvxSplashThread*>(
      AfxBeginThread(RUNTIME_CLASS(CKvxSplashThread), THREAD_PRIORITY_ABOVE_NORMAL, 0, CREATE_SUSPENDED));
  if (!thread) return nullptr;
  thread->m_nSeconds = seconds;
  thread->m_nBitmapId = bitmapId;
  thread->m_bWaitCursor = waitCursor;
  thread->ResumeThread();
  return thread;
}
