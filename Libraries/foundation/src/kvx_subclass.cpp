// The window subclass chain.
#include "KvxSubclassWnd.h"

IMPLEMENT_DYNAMIC(CKvxSubclassWnd, CObject)

namespace {

// The newest hook of each hooked window; made on first use, freed when the library unloads.
struct HookMap {
  CMapPtrToPtr* map = nullptr;
  ~HookMap() { delete map; }
  CMapPtrToPtr& Get() {
    if (!map) map = new CMapPtrToPtr(10);
    return *map;
  }
} g_hooks;

CKvxSubclassWnd* NewestHook(HWND window) {
  void* hook = nullptr;
  return g_hooks.Get().Lookup(window, hook) ? static_cast<CKvxSubclassWnd*>(hook) : nullptr;
}

LRESULT CALLBACK ChainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  const MSG saved = ts->m_lastSentMsg;
  ts->m_lastSentMsg.hwnd = window;
  ts->m_lastSentMsg.message = message;
  ts->m_lastSentMsg.wParam = wParam;
  ts->m_lastSentMsg.lParam = lParam;
  LRESULT result = 0;
  CKvxSubclassWnd* hook = NewestHook(window);
  if (!hook) {
    result = ::DefWindowProcA(window, message, wParam, lParam);
  } else if (message == WM_NCDESTROY) {
    // The window goes: every hook leaves, then its own procedure sees the message.
    const WNDPROC old = hook->m_pOldWndProc;
    while (CKvxSubclassWnd* newest = NewestHook(window)) newest->HookWindow(nullptr);
    result = ::CallWindowProcA(old, window, message, wParam, lParam);
  } else {
    result = hook->WindowProc(message, wParam, lParam);
  }
  ts->m_lastSentMsg = saved;
  return result;
}

}  // namespace

CKvxSubclassWnd::CKvxSubclassWnd() : m_hWnd(nullptr), m_pOldWndProc(nullptr), m_pNext(nullptr) {}

CKvxSubclassWnd::~CKvxSubclassWnd() = default;

BOOL CKvxSubclassWnd::HookWindow(HWND window) {
  CMapPtrToPtr& map = g_hooks.Get();
  if (window) {
    CKvxSubclassWnd* newest = NewestHook(window);
    m_pNext = newest;
    map.SetAt(window, this);
    if (newest) {
      m_pOldWndProc = newest->m_pOldWndProc;
    } else {
      m_pOldWndProc = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChainProc)));
    }
    m_hWnd = window;
    return TRUE;
  }
  if (!m_hWnd) return TRUE;
  CKvxSubclassWnd* newest = NewestHook(m_hWnd);
  if (newest == this) {
    if (m_pNext) {
      map.SetAt(m_hWnd, m_pNext);
    } else {
      map.RemoveKey(m_hWnd);
      ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldWndProc));
    }
  } else {
    for (CKvxSubclassWnd* h = newest; h; h = h->m_pNext) {
      if (h->m_pNext == this) {
        h->m_pNext = m_pNext;
        break;
      }
    }
  }
  m_pNext = nullptr;
  m_pOldWndProc = nullptr;
  m_hWnd = nullptr;
  return TRUE;
}

LRESULT CKvxSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pNext) return m_pNext->WindowProc(message, wParam, lParam);
  return ::CallWindowProcA(m_pOldWndProc, m_hWnd, message, wParam, lParam);
}

LRESULT CKvxSubclassWnd::Default() {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return WindowProc(m.message, m.wParam, m.lParam);
}
