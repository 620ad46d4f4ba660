// Message maps, CWnd and the window procedure of the framework.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/fw_dialog.h"
#include "framework/fw_except.h"
#include "framework/fw_menu.h"
#include "framework/fw_thread.h"
#include "framework/fw_wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// CCmdTarget: the root of the message maps.

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchMsg(FwMsg& msg) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      const UINT message = e->pRegistered ? *e->pRegistered : e->nMessage;
      if (message != msg.message || e->nCode != 0 || e->nID != 0) continue;
      if (e->pfn(this, msg)) return TRUE;
    }
  }
  return FALSE;
}

BOOL CCmdTarget::DispatchCommand(UINT message, UINT code, UINT id, FwMsg& msg) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != message || e->nCode != code || id < e->nID || id > e->nLastID) continue;
      if (e->pfn(this, msg)) return TRUE;
    }
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, FwMsg* msg) {
  FwMsg local = {WM_COMMAND, MAKEWPARAM(id, code), 0, 0};
  return DispatchCommand(WM_COMMAND, static_cast<UINT>(code), id, msg ? *msg : local);
}

// The maps of window objects: permanent ones for the whole process, temporary ones per thread.

namespace {

// Both live as long as the process: windows may still go away while the program ends.
std::mutex& MapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

struct TempMaps {
  std::unordered_map<HWND, CWnd*> windows;
  std::unordered_map<HGDIOBJ, CGdiObject*> objects;
  std::unordered_map<HDC, CDC*> dcs;
  std::unordered_map<HMENU, CMenu*> menus;
  ~TempMaps() { Clear(); }
  void Clear() {
    for (auto& [h, w] : windows) {
      w->m_hWnd = nullptr;
      delete w;
    }
    for (auto& [h, o] : objects) {
      o->m_hObject = nullptr;
      delete o;
    }
    for (auto& [h, d] : dcs) {
      d->m_hDC = d->m_hAttribDC = nullptr;
      delete d;
    }
    for (auto& [h, m] : menus) {
      m->m_hMenu = nullptr;
      delete m;
    }
    windows.clear();
    objects.clear();
    dcs.clear();
    menus.clear();
  }
};

// A plain pointer a thread: thread-local objects with destructors would run them in the
// thread's exit under the loader lock.
thread_local TempMaps* t_temps = nullptr;

TempMaps& Temps() {
  if (!t_temps) t_temps = new TempMaps;
  return *t_temps;
}

}  // namespace

void AfxDeleteTempMaps() {
  if (t_temps) t_temps->Clear();
}

void FwEndThreadTemps() {
  delete t_temps;
  t_temps = nullptr;
}

CGdiObject* FwTempGdiObject(HGDIOBJ object) {
  if (!object) return nullptr;
  auto& map = Temps().objects;
  auto it = map.find(object);
  if (it != map.end()) return it->second;
  auto* made = new CGdiObject;
  made->m_hObject = object;
  map[object] = made;
  return made;
}

CDC* FwTempDC(HDC dc) {
  if (!dc) return nullptr;
  auto& map = Temps().dcs;
  auto it = map.find(dc);
  if (it != map.end()) return it->second;
  auto* made = new CDC;
  made->m_hDC = made->m_hAttribDC = dc;
  map[dc] = made;
  return made;
}

CMenu* FwTempMenu(HMENU menu) {
  if (!menu) return nullptr;
  auto& map = Temps().menus;
  auto it = map.find(menu);
  if (it != map.end()) return it->second;
  auto* made = new CMenu;
  made->m_hMenu = menu;
  map[menu] = made;
  return made;
}

CWnd::CWnd()
    : m_hWnd(nullptr), m_hWndOwner(nullptr), m_pfnSuper(nullptr), m_nModalResult(0),
      m_nFlags(0) {}

CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // A window that outlives its object: take the object out of its messages.
    if (m_pfnSuper) UnsubclassWindow();
    else Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND wnd) {
  if (!wnd) return nullptr;
  std::lock_guard<std::mutex> hold(MapLock());
  auto it = PermanentMap().find(wnd);
  return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND wnd) {
  if (!wnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(wnd)) return w;
  auto& map = Temps().windows;
  auto it = map.find(wnd);
  if (it != map.end()) return it->second;
  auto* made = new CWnd;
  made->m_hWnd = wnd;
  map[wnd] = made;
  return made;
}

BOOL CWnd::Attach(HWND wnd) {
  if (!wnd || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> hold(MapLock());
  PermanentMap()[wnd] = this;
  m_hWnd = wnd;
  // A temporary object for the same window is no longer needed.
  auto& temps = Temps().windows;
  auto it = temps.find(wnd);
  if (it != temps.end()) {
    it->second->m_hWnd = nullptr;
    delete it->second;
    temps.erase(it);
  }
  return TRUE;
}

HWND CWnd::Detach() {
  HWND wnd = m_hWnd;
  if (wnd) {
    std::lock_guard<std::mutex> hold(MapLock());
    auto it = PermanentMap().find(wnd);
    if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
  }
  m_hWnd = nullptr;
  return wnd;
}

BOOL CWnd::SubclassWindow(HWND wnd) {
  if (!Attach(wnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) m_pfnSuper = old;
  if (!m_pfnSuper) m_pfnSuper = ::DefWindowProcA;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper)
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Window creation: the CBT hook hands the new window to the waiting object.

namespace {

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (code == HCBT_CREATEWND && ts->m_pWndInit) {
    auto wnd = reinterpret_cast<HWND>(wParam);
    CWnd* object = ts->m_pWndInit;
    ts->m_pWndInit = nullptr;
    object->SubclassWindow(wnd);
  }
  return ::CallNextHookEx(ts->m_hHookOldCbtFilter, code, wParam, lParam);
}

}  // namespace

void AfxHookWindowCreate(CWnd* wnd) {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (!ts->m_hHookOldCbtFilter)
    ts->m_hHookOldCbtFilter = ::SetWindowsHookExA(WH_CBT, &CbtFilterHook, nullptr,
                                                  ::GetCurrentThreadId());
  ts->m_pWndInit = wnd;
}

BOOL AfxUnhookWindowCreate() {
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  if (ts->m_hHookOldCbtFilter) {
    ::UnhookWindowsHookEx(ts->m_hHookOldCbtFilter);
    ts->m_hHookOldCbtFilter = nullptr;
  }
  const BOOL taken = ts->m_pWndInit == nullptr;
  ts->m_pWndInit = nullptr;
  return taken;
}

LPCSTR CWnd::GetFrameworkClassName() {
  static const char kName[] = "FwWnd";
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetFrameworkHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kName;
    ::RegisterClassA(&wc);
  });
  return kName;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) cs.lpszClass = GetFrameworkClassName();
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  CREATESTRUCTA cs = {};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND wnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                               cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                               cs.lpCreateParams);
  AfxUnhookWindowCreate();
  if (!wnd) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Dispatch.

LRESULT CALLBACK AfxWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = CWnd::FromHandlePermanent(wnd);
  if (!object) return ::DefWindowProcA(wnd, message, wParam, lParam);
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  const MSG saved = ts->m_lastSentMsg;
  ts->m_lastSentMsg.hwnd = wnd;
  ts->m_lastSentMsg.message = message;
  ts->m_lastSentMsg.wParam = wParam;
  ts->m_lastSentMsg.lParam = lParam;
  LRESULT result;
  if (message == WM_NCDESTROY) {
    object->OnNcDestroy();
    result = 0;
  } else {
    // A handler's file or archive failure does not unwind through the system's frames: the
    // user sees it in the framework's error box (a user exception was shown already).
    try {
      result = object->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
      if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_OK | MB_ICONEXCLAMATION);
      e->Delete();
      result = 0;
    }
  }
  ts->m_lastSentMsg = saved;
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

void CWnd::OnNcDestroy() {
  // The window goes: the procedure behind the object sees WM_NCDESTROY, then the object
  // lets go of the window and may delete itself (PostNcDestroy).
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  WNDPROC super = m_pfnSuper;
  HWND wnd = m_hWnd;
  if (super) {
    ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    ::CallWindowProcA(super, wnd, WM_NCDESTROY, m.wParam, m.lParam);
  } else {
    ::DefWindowProcA(wnd, WM_NCDESTROY, m.wParam, m.lParam);
  }
  m_pfnSuper = nullptr;
  Detach();
  PostNcDestroy();
}

namespace {

bool IsReflected(UINT message) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

// The child window a reflected message is about.
HWND ChildOf(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      return reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
    case WM_MEASUREITEM: {
      // The item's control by its id (menus have no window).
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      return mi->CtlType == ODT_MENU ? nullptr : ::GetDlgItem(parent, static_cast<int>(mi->CtlID));
    }
    case WM_DELETEITEM:
      return reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem;
    case WM_COMPAREITEM:
      return reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    default:
      (void)wParam;
      return reinterpret_cast<HWND>(lParam);
  }
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  if (IsReflected(message) && ReflectChildNotify(message, wParam, lParam, result)) return TRUE;
  FwMsg msg = {message, wParam, lParam, 0};
  // The colour messages share one entry.
  UINT key = message;
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) key = WM_CTLCOLORSTATIC;
  else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC)
    key = WM_REFLECT_BASE + WM_CTLCOLORSTATIC;
  if (key != message) {
    // The unpacking function takes the colour kind from the real message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
      for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
        if (e->nMessage != key || e->nCode || e->nID) continue;
        if (e->pfn(this, msg)) {
          *result = msg.result;
          return TRUE;
        }
      }
    }
    return FALSE;
  }
  if (DispatchMsg(msg)) {
    *result = msg.result;
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  if (control) {
    if (ReflectChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  } else {
    code = 0;  // a menu command or an accelerator
  }
  FwMsg msg = {WM_COMMAND, wParam, lParam, 0};
  return DispatchCommand(WM_COMMAND, code, id, msg);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr->hwndFrom && ReflectChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result)) return TRUE;
  FwMsg msg = {WM_NOTIFY, hdr->idFrom, lParam, 0};
  if (DispatchCommand(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), msg)) {
    *result = msg.result;
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND child = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom
               : message == WM_COMMAND ? reinterpret_cast<HWND>(lParam)
                                       : ChildOf(m_hWnd, message, wParam, lParam);
  CWnd* object = FromHandlePermanent(child);
  if (!object || object == this) return FALSE;
  LRESULT local = 0;
  return object->OnChildNotify(message, wParam, lParam, result ? result : &local);
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  CWnd* object = FromHandlePermanent(child);
  if (!object) return FALSE;
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  LRESULT local = 0;
  return object->OnChildNotify(m.message, m.wParam, m.lParam, result ? result : &local);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  FwMsg msg = {WM_REFLECT_BASE + message, wParam, lParam, 0};
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    handled = DispatchCommand(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, msg);
  } else if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    handled = DispatchCommand(WM_REFLECT_BASE + WM_NOTIFY, hdr->code, 0, msg);
  } else {
    handled = OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &msg.result);
  }
  if (handled) *result = msg.result;
  return handled;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();  // the user was told
    return FALSE;
  }
  return TRUE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) const {
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageA(child, message, wParam, lParam);
    if (deep && ::GetTopWindow(child)) {
      CWnd w;
      w.m_hWnd = child;
      w.SendMessageToDescendants(message, wParam, lParam, TRUE);
      w.m_hWnd = nullptr;
    }
  }
}

void CWnd::GetWindowText(CString& text) const {
  const int n = ::GetWindowTextLengthA(m_hWnd);
  ::GetWindowTextA(m_hWnd, text.GetBufferSetLength(n), n + 1);
  text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  text.Empty();
  if (!item) return 0;
  const int n = ::GetWindowTextLengthA(item);
  ::GetWindowTextA(item, text.GetBufferSetLength(n), n + 1);
  text.ReleaseBuffer();
  return text.GetLength();
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::SetDlgCtrlID(int id) {
  return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, id));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

void CWnd::ClientToScreen(LPRECT r) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::ScreenToClient(LPRECT r) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  HWND owner = alternateOwner ? alternateOwner->m_hWnd
               : (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd)
                                         : ::GetWindow(m_hWnd, GW_OWNER);
  RECT area;
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  if (GetStyle() & WS_CHILD) ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&area), 2);
  CRect me;
  GetWindowRect(&me);
  int x = (area.left + area.right - me.Width()) / 2;
  int y = (area.top + area.bottom - me.Height()) / 2;
  if (!(GetStyle() & WS_CHILD)) {
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    x = std::max<int>(work.left, std::min<int>(x, work.right - me.Width()));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - me.Height()));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topLevel) {
  HWND owner = parent ? parent->m_hWnd : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : ::GetActiveWindow();
  }
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  if (topLevel) {
    HWND top = owner;
    for (HWND next = top; next; next = ::GetWindow(next, GW_OWNER)) top = next;
    if (top && top != owner && ::IsWindowEnabled(top)) {
      ::EnableWindow(top, FALSE);
      *topLevel = top;
    } else {
      *topLevel = nullptr;
    }
  }
  return FromHandle(owner);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetStyle();
  const DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetExStyle();
  const DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* parent) {
  return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr));
}
CWnd* CWnd::GetOwner() const {
  return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}
CWnd* CWnd::GetTopLevelParent() const {
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  return FromHandle(top ? top : m_hWnd);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
  info->cbSize = sizeof *info;
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, bar, info);
}

void CWnd::DragAcceptFiles(BOOL accept) { ModifyStyleEx(accept ? 0 : WS_EX_ACCEPTFILES, accept ? WS_EX_ACCEPTFILES : 0); }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  if (!caption) caption = AfxGetAppName();
  return ::MessageBoxA(m_hWnd, text, caption, type);
}

int CWnd::RunModalLoop(DWORD) {
  m_nFlags |= 0x10;  // in a modal loop
  MSG msg;
  while (m_nFlags & 0x10) {
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!AfxGetThread() || !AfxGetThread()->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  return m_nModalResult;
}

void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  if (m_nFlags & 0x10) {
    m_nFlags &= ~0x10;
    ::PostMessageA(nullptr, WM_NULL, 0, 0);
  }
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// The message box of the framework.

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  HWND owner = ::GetActiveWindow();
  if (owner) owner = ::GetLastActivePopup(owner);
  LPCSTR caption = AfxGetAppName();
  char name[MAX_PATH] = {};
  if (!caption) {
    ::GetModuleFileNameA(nullptr, name, MAX_PATH);
    char* base = std::strrchr(name, '\\');
    caption = base ? base + 1 : name;
  }
  return ::MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  return AfxMessageBox(text, type, helpId == UINT(-1) ? textId : helpId);
}
