// CWnd: a framework object over a window. Windows made through the framework (Create,
// dialogs, property sheets) and windows subclassed with SubclassWindow have their messages
// sent through the object's message map; the rest goes to the window's own procedure.
// Notifications of a child (WM_COMMAND, WM_NOTIFY, drawing and colour messages, scroll
// messages) are first offered to the child's object (reflection).
#pragma once
#include <type_traits>

#include "framework/fw_gdi.h"
#include "framework/fw_module.h"
#include "framework/fw_msgmap.h"
#include "framework/fw_string.h"
#include "framework/fw_types.h"

class CDataExchange;
class CMenu;
class CScrollBar;

class FW_API CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;

  static CWnd* FromHandle(HWND wnd);           // a temporary object for a foreign window
  static CWnd* FromHandlePermanent(HWND wnd);  // null unless an object is attached
  BOOL Attach(HWND wnd);
  HWND Detach();
  // Routes the window's messages through this object (the old procedure stays behind it).
  BOOL SubclassWindow(HWND wnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id, void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                        int y, int width, int height, HWND parent, HMENU idOrMenu,
                        LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // Message handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification of this control reflected from its parent; TRUE when handled here.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnFinalRelease() {}
  // The message being handled, sent on to the default procedure.
  LRESULT Default();
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
  }
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                BOOL deep = TRUE) const;

  // Window text and dialog items.
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  int GetWindowText(LPSTR text, int max) const { return ::GetWindowTextA(m_hWnd, text, max); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  CWnd* GetDlgItem(int id) const;
  void GetDlgItem(int id, HWND* wnd) const { *wnd = ::GetDlgItem(m_hWnd, id); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int id);
  void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, LPSTR text, int max) const {
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, text, max));
  }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
  }
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
  }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;

  // Place, size and state.
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsChild(const CWnd* wnd) const { return ::IsChild(m_hWnd, wnd->m_hWnd); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, w, h, repaint);
  }
  void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int w, int h, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, w, h, flags);
  }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(LPRECT r) const;
  void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(LPRECT r) const;
  void MapWindowPoints(CWnd* to, LPRECT r) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(const RECT* rect = nullptr, HRGN rgn = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, rect, rgn, flags);
  }
  void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw, 0); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

  // Relations.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->m_hWnd : nullptr; }
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }
  CWnd* GetNextWindow(UINT flag = GW_HWNDNEXT) const { return GetWindow(flag); }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  static CWnd* FindWindow(LPCSTR className, LPCSTR windowName) {
    return FromHandle(::FindWindowA(className, windowName));
  }
  static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
  // The owner for a modal window: the first window that is no child, from the given one or
  // else the application's main window (the active one without an application). With
  // topLevel, the end of that window's owner chain is disabled when it is another window
  // and enabled, and given back there (null otherwise) for the caller to enable again.
  static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* topLevel = nullptr);
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

  // Timers, fonts, icons, menus, scroll bars.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  void SetFont(CFont* font, BOOL redraw = TRUE) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
  }
  CFont* GetFont() const;
  HICON SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon)));
  }
  HICON GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big, 0));
  }
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* menu);
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  CMenu* GetSystemMenu(BOOL revert) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) {
    return ::SetScrollPos(m_hWnd, bar, pos, redraw);
  }
  int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE) {
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
  }
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) {
    return ::SetScrollInfo(m_hWnd, bar, info, redraw);
  }
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  void ScrollWindow(int dx, int dy, const RECT* rect = nullptr, const RECT* clip = nullptr) {
    ::ScrollWindow(m_hWnd, dx, dy, rect, clip);
  }
  void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, bar, show); }
  void DragAcceptFiles(BOOL accept = TRUE);

  // Drawing.
  CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
  int ReleaseDC(CDC* dc) { return ::ReleaseDC(m_hWnd, dc->m_hDC); }
  CDC* BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
  void EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }
  void Print(CDC* dc, DWORD flags) const {
    ::SendMessageA(m_hWnd, WM_PRINT, reinterpret_cast<WPARAM>(dc->m_hDC), flags);
  }

  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
  // A modal loop for this window until EndModalLoop (used by modeless dialogs made modal).
  int RunModalLoop(DWORD flags = 0);
  void EndModalLoop(int result);

  // Default handlers: each passes the message on to the default procedure.
  int OnCreate(LPCREATESTRUCTA) { return static_cast<int>(Default()); }
  void OnDestroy() { Default(); }
  void OnNcDestroy();
  void OnClose() { Default(); }
  void OnPaint() { Default(); }
  void OnNcPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  void OnSize(UINT, int, int) { Default(); }
  void OnMove(int, int) { Default(); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnKeyUp(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnMButtonDown(UINT, CPoint) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
  int OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  BOOL OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
  void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
  void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnEnable(BOOL) { Default(); }
  void OnSysColorChange() { Default(); }
  void OnSettingChange(UINT, LPCSTR) { Default(); }
  void OnDropFiles(HDROP) { Default(); }
  void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
  void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
  void OnCaptureChanged(CWnd*) { Default(); }
  void OnCancelMode() { Default(); }
  void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  BOOL OnQueryEndSession() { return static_cast<BOOL>(Default()); }
  void OnParentNotify(UINT, LPARAM) { Default(); }
  void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }

  HWND m_hWnd;
  HWND m_hWndOwner;
  WNDPROC m_pfnSuper;  // the procedure behind this object
  int m_nModalResult;
  int m_nFlags;

  // The framework's own window class for plain windows ("FwWnd"), registered on first use.
  static LPCSTR GetFrameworkClassName();

 protected:
  DECLARE_MESSAGE_MAP()
};

// The window procedure of every window with an object.
FW_API LRESULT CALLBACK AfxWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
// The next window created on this thread is given to the object (its messages go through
// the object from the first one on). AfxUnhookWindowCreate ends the hook: TRUE when the
// window was taken.
FW_API void AfxHookWindowCreate(CWnd* wnd);
FW_API BOOL AfxUnhookWindowCreate();

// A message box over the active window with the application's title.
FW_API int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
FW_API int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));

// The unpacking functions of the ON_WM_ entries.
template <class T>
T FwConv(UINT_PTR v) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(v);
  else return static_cast<T>(v);
}
template <auto F>
BOOL FwCrackVoid(CCmdTarget* t, FwMsg& m) {
  using R = decltype((FwTarget<F>(t)->*F)());
  if constexpr (std::is_void_v<R>) {
    (FwTarget<F>(t)->*F)();
    m.result = 0;
  } else {
    m.result = static_cast<LRESULT>((FwTarget<F>(t)->*F)());
  }
  return TRUE;
}
template <class R, class C, class... A>
constexpr std::size_t FwArity(R (C::*)(A...)) {
  return sizeof...(A);
}
template <class R, class C, class A0, class... A>
A0 FwFirstArg(R (C::*)(A0, A...));
template <class R, class C, class A0, class A1, class... A>
A1 FwSecondArg(R (C::*)(A0, A1, A...));
template <auto F, class... A>
BOOL FwCallStore(CCmdTarget* t, FwMsg& m, A... args) {
  using R = decltype((FwTarget<F>(t)->*F)(args...));
  if constexpr (std::is_void_v<R>) {
    (FwTarget<F>(t)->*F)(args...);
    m.result = 0;
  } else if constexpr (std::is_pointer_v<R>) {
    m.result = reinterpret_cast<LRESULT>((FwTarget<F>(t)->*F)(args...));
  } else {
    m.result = static_cast<LRESULT>((FwTarget<F>(t)->*F)(args...));
  }
  return TRUE;
}
template <auto F>
BOOL FwCrackCreate(CCmdTarget* t, FwMsg& m) {
  FwCallStore<F>(t, m, reinterpret_cast<LPCREATESTRUCTA>(m.lParam));
  m.result = m.result == -1 ? -1 : 0;
  return TRUE;
}
template <auto F>
BOOL FwCrackW(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, FwConv<decltype(FwFirstArg(F))>(m.wParam));
}
template <auto F>
BOOL FwCrackL(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, FwConv<decltype(FwFirstArg(F))>(static_cast<UINT_PTR>(m.lParam)));
}
template <auto F>
BOOL FwCrackWL(CCmdTarget* t, FwMsg& m) {
  BOOL r = FwCallStore<F>(t, m, FwConv<decltype(FwFirstArg(F))>(m.wParam),
                          FwConv<decltype(FwSecondArg(F))>(static_cast<UINT_PTR>(m.lParam)));
  if (m.message == WM_DRAWITEM || m.message == WM_MEASUREITEM) m.result = TRUE;
  return r;
}
template <auto F>
BOOL FwCrackWndW(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CWnd::FromHandle(reinterpret_cast<HWND>(m.wParam)));
}
template <auto F>
BOOL FwCrackWndL(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CWnd::FromHandle(reinterpret_cast<HWND>(m.lParam)));
}
template <auto F>
BOOL FwCrackDc(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CDC::FromHandle(reinterpret_cast<HDC>(m.wParam)));
}
template <auto F>
BOOL FwCrackSize(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(m.wParam), static_cast<int>(LOWORD(m.lParam)),
                        static_cast<int>(HIWORD(m.lParam)));
}
template <auto F>
BOOL FwCrackMove(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<int>(static_cast<short>(LOWORD(m.lParam))),
                        static_cast<int>(static_cast<short>(HIWORD(m.lParam))));
}
template <auto F>
BOOL FwCrackKey(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(m.wParam), static_cast<UINT>(LOWORD(m.lParam)),
                        static_cast<UINT>(HIWORD(m.lParam)));
}
template <auto F>
BOOL FwCrackMouse(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(m.wParam), CPoint(m.lParam));
}
template <auto F>
BOOL FwCrackWheel(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(LOWORD(m.wParam)),
                        static_cast<short>(HIWORD(m.wParam)), CPoint(m.lParam));
}
template <auto F>
BOOL FwCrackWndLoHi(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CWnd::FromHandle(reinterpret_cast<HWND>(m.wParam)),
                        static_cast<UINT>(LOWORD(m.lParam)), static_cast<UINT>(HIWORD(m.lParam)));
}
template <auto F>
BOOL FwCrackWndPoint(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CWnd::FromHandle(reinterpret_cast<HWND>(m.wParam)), CPoint(m.lParam));
}
template <auto F>
BOOL FwCrackPoint(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CPoint(m.lParam));
}
template <auto F>
BOOL FwCrackScroll(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(LOWORD(m.wParam)), static_cast<UINT>(HIWORD(m.wParam)),
                        reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(m.lParam))));
}
template <auto F>
BOOL FwCrackLoHiW(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(LOWORD(m.wParam)), static_cast<UINT>(HIWORD(m.wParam)));
}
template <auto F>
BOOL FwCrackActivate(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(LOWORD(m.wParam)),
                        CWnd::FromHandle(reinterpret_cast<HWND>(m.lParam)),
                        static_cast<BOOL>(HIWORD(m.wParam)));
}
// WM_CTLCOLOR*: the kind (CTLCOLOR_EDIT, ...) is the message's distance from WM_CTLCOLORMSGBOX.
template <auto F>
BOOL FwCrackCtlColor(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, CDC::FromHandle(reinterpret_cast<HDC>(m.wParam)),
                        CWnd::FromHandle(reinterpret_cast<HWND>(m.lParam)),
                        static_cast<UINT>(m.message - WM_CTLCOLORMSGBOX));
}
template <auto F>
BOOL FwCrackCtlColorReflect(CCmdTarget* t, FwMsg& m) {
  FwCallStore<F>(t, m, CDC::FromHandle(reinterpret_cast<HDC>(m.wParam)),
                 static_cast<UINT>(m.message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX));
  return m.result != 0;  // a null brush leaves the colours to the parent
}
template <auto F>
BOOL FwCrackMenuPopup(CCmdTarget* t, FwMsg& m);
template <auto F>
BOOL FwCrackMenuSelect(CCmdTarget* t, FwMsg& m) {
  return FwCallStore<F>(t, m, static_cast<UINT>(LOWORD(m.wParam)), static_cast<UINT>(HIWORD(m.wParam)),
                        reinterpret_cast<HMENU>(m.lParam));
}
