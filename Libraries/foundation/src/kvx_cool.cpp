// The cool-look manager: the class table, the per-thread hook, the tables of handlers and
// dialog hooks, and the hover timer. The tables are shared by the threads that show
// windows and are guarded by one lock; no window is called while it is held.
#include <cstring>
#include <map>

#include "KvxCoolCtrl.h"

namespace {

class CKvxCoolDialogHook {
 public:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual ~CKvxCoolDialogHook() = default;
  HWND m_hWnd = nullptr;
  WNDPROC m_oldProc = nullptr;
};

// Per thread: its hook, its hover timer and the control the mouse was last seen over.
struct ThreadState {
  HHOOK hook = nullptr;
  bool hooked = false;
  UINT_PTR timer = 0;
  HWND hot = nullptr;
};

struct Shared {
  CRITICAL_SECTION lock;
  std::map<DWORD, ThreadState> threads;
  std::map<HWND, CKvxCoolHandler*> handlers;
  std::map<HWND, CKvxCoolDialogHook*> dialogs;
  BOOL enabled = FALSE;
  Shared() { ::InitializeCriticalSection(&lock); }
};

Shared& State() {
  static auto* shared = new Shared;  // outlives every window
  return *shared;
}

class Lock {
 public:
  Lock() { ::EnterCriticalSection(&State().lock); }
  ~Lock() { ::LeaveCriticalSection(&State().lock); }
};

DWORD ThreadOf(DWORD threadId) { return threadId == DWORD(-1) ? ::GetCurrentThreadId() : threadId; }

bool ClassIs(LPCSTR name, LPCSTR wanted) { return lstrcmpiA(name, wanted) == 0; }

void ClassName(HWND window, char (&name)[65]) {
  name[0] = '\0';
  ::GetClassNameA(window, name, sizeof name - 1);
}

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CKvxCoolHandler* handler = g_kvxCoolCtrlManager.FindHandler(window);
  if (!handler) return ::DefWindowProcA(window, message, wParam, lParam);
  return handler->WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CKvxCoolDialogHook* hook = nullptr;
  {
    Lock hold;
    auto it = State().dialogs.find(window);
    if (it != State().dialogs.end()) hook = it->second;
  }
  if (!hook) return ::DefWindowProcA(window, message, wParam, lParam);
  return hook->WindowProc(message, wParam, lParam);
}

LRESULT CKvxCoolDialogHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = m_hWnd;
  const WNDPROC old = m_oldProc;
  if (message == WM_NCDESTROY) {
    ::CallWindowProcA(old, window, message, wParam, lParam);
    g_kvxCoolCtrlManager.UnsubclassDialog(window);
    return 0;
  }
  if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE)
    g_kvxCoolCtrlManager.SubclassControl(reinterpret_cast<HWND>(lParam), nullptr);
  return ::CallWindowProcA(old, window, message, wParam, lParam);
}

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = nullptr;
  BOOL enabled = FALSE;
  {
    Lock hold;
    auto it = State().threads.find(::GetCurrentThreadId());
    if (it == State().threads.end() || !it->second.hooked) return 0;
    hook = it->second.hook;
    enabled = State().enabled;
  }
  if (code == HC_ACTION && enabled) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (cwp->message == WM_INITDIALOG) {
      g_kvxCoolCtrlManager.SubclassDialog(cwp->hwnd);
    } else if (cwp->message == WM_CREATE && !g_kvxCoolCtrlManager.m_dialogsOnly &&
               (::GetWindowLongA(cwp->hwnd, GWL_STYLE) & WS_CHILD)) {
      char name[65];
      ClassName(cwp->hwnd, name);
      if (std::strcmp(name, "ScrollBar") != 0) g_kvxCoolCtrlManager.SubclassControl(cwp->hwnd, nullptr);
    }
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

void CALLBACK HoverTimer(HWND, UINT, UINT_PTR, DWORD) { g_kvxCoolCtrlManager.HoverStep(); }

// Starts the calling thread's hover timer unless it runs.
void StartTimer() {
  Lock hold;
  ThreadState& t = State().threads[::GetCurrentThreadId()];
  if (!t.timer) t.timer = ::SetTimer(nullptr, 0, 100, &HoverTimer);
}

// Stops the calling thread's hover timer; the next subclassed control starts a new one.
void StopTimer() {
  Lock hold;
  auto it = State().threads.find(::GetCurrentThreadId());
  if (it == State().threads.end() || !it->second.timer) return;
  ::KillTimer(nullptr, it->second.timer);
  it->second.timer = 0;
  it->second.hot = nullptr;
  if (!it->second.hooked) State().threads.erase(it);
}

}  // namespace

KvxCoolChoice KvxCoolChoose(LPCSTR cls, DWORD style, DWORD exStyle, LPCSTR parentClass, DWORD parentStyle) {
  using K = KvxCoolKind;
  using C = KvxCoolChildren;
  const bool edge = (exStyle & WS_EX_CLIENTEDGE) != 0;
  auto withEdge = [edge](K kind) { return KvxCoolChoice{edge ? kind : K::None, C::None}; };
  if (ClassIs(cls, "Button")) {
    const DWORD type = style & 0xF;
    if (type == 7 || type == 11 || type == 15 || (style & BS_FLAT)) return {K::None, C::None};
    switch (type) {
      case 2: case 3: case 5: case 6: case 10: case 13: case 14:
        return {K::CheckBox, C::None};
      case 4: case 9: case 12:
        return {K::Radio, C::None};
      default:
        return {K::PushButton, C::None};
    }
  }
  if (ClassIs(cls, "ComboBox")) {
    if ((style & 3) == CBS_SIMPLE) return {K::None, C::EveryChildFirst};
    return {K::Combo, C::None};
  }
  if (ClassIs(cls, "Edit")) {
    if (parentClass && ClassIs(parentClass, "ComboBox") && (parentStyle & 3) == CBS_SIMPLE)
      return {K::SimpleComboEdit, C::None};
    return withEdge(K::Edit);
  }
  if (ClassIs(cls, "ListBox") || ClassIs(cls, "SysTreeView32") || ClassIs(cls, "ComboLBox") ||
      ClassIs(cls, "msctls_hotkey32") || ClassIs(cls, "RichEdit") || ClassIs(cls, "RichEdit20W"))
    return withEdge(K::Plain);
  if (ClassIs(cls, "SysListView32")) return edge ? KvxCoolChoice{K::Plain, C::FirstChild} : KvxCoolChoice{K::None, C::None};
  if (ClassIs(cls, "SHELLDLL_DefView") || ClassIs(cls, "ComboBoxEx32")) return {K::None, C::FirstChild};
  if (ClassIs(cls, "SysDateTimePick32")) {
    if (!edge) return {K::None, C::None};
    return {K::DateTime, (style & DTS_UPDOWN) ? C::FirstChild : C::None};
  }
  if (ClassIs(cls, "SysMonthCal32")) return {K::Plain, C::None};
  if (ClassIs(cls, "msctls_updown32")) return {K::UpDown, C::None};
  if (ClassIs(cls, "ScrollBar"))
    return (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) ? KvxCoolChoice{K::None, C::None}
                                                   : KvxCoolChoice{K::ScrollBar, C::None};
  if (ClassIs(cls, "SysIPAddress32")) return withEdge(K::IpAddress);
  if (ClassIs(cls, "msctls_trackbar32")) return {K::TrackBar, C::None};
  if (ClassIs(cls, "SysHeader32"))
    return (style & HDS_BUTTONS) ? KvxCoolChoice{K::Header, C::None} : KvxCoolChoice{K::None, C::None};
  if (ClassIs(cls, "ToolbarWindow32"))
    return (style & TBSTYLE_FLAT) ? KvxCoolChoice{K::None, C::None} : KvxCoolChoice{K::ToolBar, C::EveryChildFirst};
  if (ClassIs(cls, "SysTabControl32")) return {K::Tab, C::FirstChild};
  if (ClassIs(cls, "CoolCtrlNoHoverWindow")) return {K::PlainNoHover, C::None};
  if (ClassIs(cls, "CoolCtrlNoFocusWindow")) return {K::PlainNoFocus, C::None};
  return {K::None, C::None};
}

CKvxCoolCtrlManager::CKvxCoolCtrlManager() : m_dialogsOnly(FALSE), m_moduleHook(nullptr) { State(); }

CKvxCoolCtrlManager::~CKvxCoolCtrlManager() {
  std::map<DWORD, ThreadState> threads;
  std::map<HWND, CKvxCoolHandler*> handlers;
  std::map<HWND, CKvxCoolDialogHook*> dialogs;
  {
    Lock hold;
    threads.swap(State().threads);
    handlers.swap(State().handlers);
    dialogs.swap(State().dialogs);
  }
  for (auto& [id, t] : threads)
    if (t.hooked && t.hook) ::UnhookWindowsHookEx(t.hook);
  for (auto& [window, handler] : handlers) {
    handler->Restore();
    delete handler;
  }
  for (auto& [window, hook] : dialogs) {
    if (::IsWindow(window)) ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_oldProc));
    delete hook;
  }
}

CKvxCoolCtrlManager* CKvxCoolCtrlManager::GetInstance() { return &g_kvxCoolCtrlManager; }

void CKvxCoolCtrlManager::Enable(BOOL enable) {
  Lock hold;
  State().enabled = enable;
}

BOOL CKvxCoolCtrlManager::IsEnabled() const {
  Lock hold;
  return State().enabled;
}

void CKvxCoolCtrlManager::InstallHook(DWORD threadId, BOOL dialogsOnly) {
  m_dialogsOnly = dialogsOnly;
  const DWORD thread = ThreadOf(threadId);
  Lock hold;
  ThreadState& t = State().threads[thread];
  if (t.hooked) return;
  t.hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &HookProc, nullptr, thread);
  t.hooked = true;
}

void CKvxCoolCtrlManager::RemoveHook(DWORD threadId) {
  const DWORD thread = ThreadOf(threadId);
  {
    Lock hold;
    auto it = State().threads.find(thread);
    if (it == State().threads.end() || !it->second.hooked) return;
    if (it->second.hook) ::UnhookWindowsHookEx(it->second.hook);
    it->second.hook = nullptr;
    it->second.hooked = false;
    if (!it->second.timer) State().threads.erase(it);
  }
  // Only the thread that runs a timer can stop it.
  if (thread == ::GetCurrentThreadId()) StopTimer();
}

BOOL CKvxCoolCtrlManager::HasHook(DWORD threadId) const {
  Lock hold;
  auto it = State().threads.find(ThreadOf(threadId));
  return it != State().threads.end() && it->second.hooked;
}

HHOOK CKvxCoolCtrlManager::InstallModuleHook(HINSTANCE module, BOOL dialogsOnly) {
  m_dialogsOnly = dialogsOnly;
  auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(module, "CCM_CallWndProc")));
  if (!proc) return nullptr;
  m_moduleHook = ::SetWindowsHookExA(WH_CALLWNDPROC, proc, module, 0);
  return m_moduleHook;
}

CKvxCoolHandler* CKvxCoolCtrlManager::FindHandler(HWND window) const {
  Lock hold;
  auto it = State().handlers.find(window);
  return it == State().handlers.end() ? nullptr : it->second;
}

void CKvxCoolCtrlManager::SubclassDialog(HWND dialog) {
  {
    Lock hold;
    if (State().dialogs.count(dialog)) return;
  }
  for (HWND child = ::GetTopWindow(dialog); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char name[65];
    ClassName(child, name);
    if ((::GetWindowLongA(child, GWL_STYLE) & WS_CHILD) && !ClassIs(name, "#32770")) SubclassControl(child, nullptr);
  }
  SubclassDialogWindow(dialog);
  for (HWND child = ::GetTopWindow(dialog); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (CKvxCoolHandler* handler = FindHandler(child)) handler->Redraw();
}

void CKvxCoolCtrlManager::SubclassDialogWindow(HWND dialog) {
  if (!dialog) return;
  {
    Lock hold;
    if (State().dialogs.count(dialog)) return;
  }
  auto* hook = new CKvxCoolDialogHook;
  hook->m_hWnd = dialog;
  hook->m_oldProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(dialog, GWLP_WNDPROC));
  {
    Lock hold;
    State().dialogs[dialog] = hook;
  }
  ::SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogProc));
}

void CKvxCoolCtrlManager::UnsubclassDialog(HWND dialog) {
  CKvxCoolDialogHook* hook = nullptr;
  {
    Lock hold;
    auto it = State().dialogs.find(dialog);
    if (it == State().dialogs.end()) return;
    hook = it->second;
    State().dialogs.erase(it);
  }
  ::SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_oldProc));
  delete hook;
}

void CKvxCoolCtrlManager::UnsubclassDialogControls(HWND window) {
  for (HWND child = ::GetTopWindow(window); child;) {
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    if (::GetWindowLongA(child, GWL_STYLE) & WS_CHILD) UnsubclassControl(child);
    child = next;
  }
}

BOOL CKvxCoolCtrlManager::SubclassControl(HWND control, LPCSTR className) {
  if (!control || FindHandler(control)) return FALSE;
  char name[65];
  if (className) lstrcpynA(name, className, sizeof name);
  else ClassName(control, name);
  const DWORD style = static_cast<DWORD>(::GetWindowLongA(control, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(control, GWL_EXSTYLE));
  char parentName[65] = {};
  HWND parent = ::GetParent(control);
  if (parent) ClassName(parent, parentName);
  const KvxCoolChoice choice =
      KvxCoolChoose(name, style, exStyle, parentName, parent ? static_cast<DWORD>(::GetWindowLongA(parent, GWL_STYLE)) : 0);
  auto children = [&](bool all) {
    for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      SubclassControl(child, nullptr);
      if (!all) break;
    }
  };
  if (choice.children == KvxCoolChildren::EveryChildFirst) children(true);
  BOOL made = FALSE;
  if (CKvxCoolHandler* handler = KvxCreateCoolHandler(choice.kind)) {
    bool taken = false;
    {
      Lock hold;
      if (!State().handlers.count(control)) {
        State().handlers[control] = handler;
        taken = true;
      }
    }
    if (taken) {
      handler->Subclass(control, &ControlProc);
      StartTimer();
      made = TRUE;
    } else {
      delete handler;
    }
  }
  if (choice.children == KvxCoolChildren::FirstChild) children(false);
  return made;
}

BOOL CKvxCoolCtrlManager::UnsubclassControl(HWND control) {
  CKvxCoolHandler* handler = nullptr;
  bool empty = false;
  {
    Lock hold;
    auto it = State().handlers.find(control);
    if (it == State().handlers.end()) return FALSE;
    handler = it->second;
    State().handlers.erase(it);
    empty = State().handlers.empty();
    for (auto& [id, t] : State().threads)
      if (t.hot == control) t.hot = nullptr;
  }
  handler->Restore();
  delete handler;
  if (empty) StopTimer();
  return TRUE;
}

HWND CKvxCoolCtrlManager::GetHotWindow() const {
  Lock hold;
  auto it = State().threads.find(::GetCurrentThreadId());
  return it == State().threads.end() ? nullptr : it->second.hot;
}

namespace {

void SetHot(HWND window) {
  Lock hold;
  State().threads[::GetCurrentThreadId()].hot = window;
}

// Clears the hot bit of the thread's hot window (when it still has a handler) and redraws it.
void CoolDown(HWND hot) {
  if (CKvxCoolHandler* previous = g_kvxCoolCtrlManager.FindHandler(hot)) {
    previous->m_state &= ~kKvxCoolHot;
    previous->Redraw();
  }
}

}  // namespace

BOOL CKvxCoolCtrlManager::HasHoverTimer() const {
  Lock hold;
  auto it = State().threads.find(::GetCurrentThreadId());
  return it != State().threads.end() && it->second.timer != 0;
}

void CKvxCoolCtrlManager::HoverStep() {
  {
    Lock hold;
    if (State().handlers.empty()) return;
  }
  if (::GetCapture()) return;
  POINT cursor;
  if (!::GetCursorPos(&cursor)) return;
  HoverOver(::WindowFromPoint(cursor), cursor);
}

void CKvxCoolCtrlManager::HoverOver(HWND under, POINT cursor) {
  // Windows of other threads are theirs to track.
  if (under && ::GetWindowThreadProcessId(under, nullptr) != ::GetCurrentThreadId()) under = nullptr;
  CKvxCoolHandler* found = under ? FindHandler(under) : nullptr;
  if (!found && under) found = FindHandler(::GetParent(under));
  const HWND hot = GetHotWindow();
  if (found) {
    if (!found->IsHoverChanged(cursor)) return;
    if (hot && hot != found->m_hWnd) CoolDown(hot);
    found->m_state |= kKvxCoolHot;
    SetHot(found->m_hWnd);
    found->Redraw();
  } else if (hot) {
    CoolDown(hot);
    SetHot(nullptr);
  }
}
