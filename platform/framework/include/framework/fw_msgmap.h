// Message maps: one table per class, searched from the object's own class to its bases.
// An entry names the message (or WM_COMMAND / WM_NOTIFY with a notification code and a range
// of control ids) and a small function that unpacks the message for the handler.
#pragma once
#include "framework/fw_object.h"

class CCmdTarget;

// The message being dispatched; a handler stores its answer in result.
struct FwMsg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

// Calls the handler; FALSE when the handler declined (the _EX forms) and the search goes on.
using FwThunk = BOOL (*)(CCmdTarget* target, FwMsg& msg);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the table; WM_REFLECT_BASE + message for reflected ones
  UINT nCode;     // notification code of WM_COMMAND and WM_NOTIFY entries
  UINT nID;       // first and last control id
  UINT nLastID;
  FwThunk pfn;
  const UINT* pRegistered;  // a registered message: its number is read at run time
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages reflected to the control that caused them.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

template <class>
struct FwMemberOf;
template <class C, class R, class... A>
struct FwMemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <class C, class R, class... A>
struct FwMemberOf<R (C::*)(A...) const> {
  using Class = C;
};
template <auto F>
using FwClassOf = typename FwMemberOf<decltype(F)>::Class;
template <auto F>
FwClassOf<F>* FwTarget(CCmdTarget* t) {
  return static_cast<FwClassOf<F>*>(t);
}

// The unpacking functions by handler signature.
template <auto F>
BOOL FwCallVoid(CCmdTarget* t, FwMsg& m) {
  (FwTarget<F>(t)->*F)();
  m.result = 0;
  return TRUE;
}
template <auto F>
BOOL FwCallBoolDone(CCmdTarget* t, FwMsg&) {  // BOOL fn(): FALSE lets the search go on
  return (FwTarget<F>(t)->*F)() ? TRUE : FALSE;
}
template <auto F>
BOOL FwCallCommandId(CCmdTarget* t, FwMsg& m) {
  (FwTarget<F>(t)->*F)(static_cast<UINT>(LOWORD(m.wParam)));
  m.result = 0;
  return TRUE;
}
template <auto F>
BOOL FwCallCommandEx(CCmdTarget* t, FwMsg& m) {
  return (FwTarget<F>(t)->*F)(static_cast<UINT>(LOWORD(m.wParam))) ? TRUE : FALSE;
}
template <auto F>
BOOL FwCallNotify(CCmdTarget* t, FwMsg& m) {
  (FwTarget<F>(t)->*F)(reinterpret_cast<NMHDR*>(m.lParam), &m.result);
  return TRUE;
}
template <auto F>
BOOL FwCallNotifyRange(CCmdTarget* t, FwMsg& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.lParam);
  (FwTarget<F>(t)->*F)(static_cast<UINT>(hdr->idFrom), hdr, &m.result);
  return TRUE;
}
template <auto F>
BOOL FwCallNotifyEx(CCmdTarget* t, FwMsg& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.lParam);
  return (FwTarget<F>(t)->*F)(static_cast<UINT>(hdr->idFrom), hdr, &m.result) ? TRUE : FALSE;
}
template <auto F>
BOOL FwCallNotifyReflectEx(CCmdTarget* t, FwMsg& m) {
  return (FwTarget<F>(t)->*F)(reinterpret_cast<NMHDR*>(m.lParam), &m.result) ? TRUE : FALSE;
}
template <auto F>
BOOL FwCallMessage(CCmdTarget* t, FwMsg& m) {
  m.result = (FwTarget<F>(t)->*F)(m.wParam, m.lParam);
  return TRUE;
}

class FW_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  // Searches the message map chain for the message; TRUE when a handler took it.
  BOOL DispatchMsg(FwMsg& msg);
  // A WM_COMMAND or WM_NOTIFY entry for the code and id.
  BOOL DispatchCommand(UINT message, UINT code, UINT id, FwMsg& msg);
  // Routes a command through this object's map (frames route further).
  virtual BOOL OnCmdMsg(UINT id, int code, FwMsg* msg);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    using ThisClass [[maybe_unused]] = theClass;                                  \
    using TheBaseClass = baseClass;                                               \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                  \
  { 0, 0, 0, 0, nullptr, nullptr }                                         \
  }                                                                        \
  ;                                                                        \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                             \
  }

// A message map whose record and entries are named members of the class (a library exports
// them as data, with the getter of the base's map): DECLARE_MESSAGE_MAP_DATA in the class,
// BEGIN_MESSAGE_MAP_DATA ... END_MESSAGE_MAP_DATA around the same entries.
#define DECLARE_MESSAGE_MAP_DATA(theClass)            \
  DECLARE_MESSAGE_MAP()                               \
                                                      \
 public:                                              \
  using ThisClass = theClass;                         \
  static const AFX_MSGMAP* _GetBaseMessageMap();      \
  static const AFX_MSGMAP messageMap;                 \
  static const AFX_MSGMAP_ENTRY _messageEntries[];    \
                                                      \
 protected:

#define BEGIN_MESSAGE_MAP_DATA(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; }     \
  const AFX_MSGMAP* theClass::GetThisMessageMap() { return &theClass::messageMap; }       \
  const AFX_MSGMAP* theClass::_GetBaseMessageMap() { return baseClass::GetThisMessageMap(); } \
  const AFX_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap,                 \
                                           &theClass::_messageEntries[0]};                \
  const AFX_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define END_MESSAGE_MAP_DATA()       \
  { 0, 0, 0, 0, nullptr, nullptr } \
  }                                \
  ;

#define FW_ENTRY(msg, code, id, last, thunk) {msg, code, id, last, thunk, nullptr},

#define ON_MESSAGE(msg, fn) FW_ENTRY(msg, 0, 0, 0, &FwCallMessage<&ThisClass::fn>)
#define ON_REGISTERED_MESSAGE(var, fn) \
  {0xC000, 0, 0, 0, &FwCallMessage<&ThisClass::fn>, &var},
#define ON_COMMAND(id, fn) FW_ENTRY(WM_COMMAND, 0, id, id, &FwCallVoid<&ThisClass::fn>)
#define ON_COMMAND_EX(id, fn) FW_ENTRY(WM_COMMAND, 0, id, id, &FwCallCommandEx<&ThisClass::fn>)
#define ON_COMMAND_RANGE(id, last, fn) \
  FW_ENTRY(WM_COMMAND, 0, id, last, &FwCallCommandId<&ThisClass::fn>)
#define ON_CONTROL(code, id, fn) FW_ENTRY(WM_COMMAND, code, id, id, &FwCallVoid<&ThisClass::fn>)
#define ON_CONTROL_RANGE(code, id, last, fn) \
  FW_ENTRY(WM_COMMAND, code, id, last, &FwCallCommandId<&ThisClass::fn>)
#define ON_NOTIFY(code, id, fn) FW_ENTRY(WM_NOTIFY, code, id, id, &FwCallNotify<&ThisClass::fn>)
#define ON_NOTIFY_RANGE(code, id, last, fn) \
  FW_ENTRY(WM_NOTIFY, code, id, last, &FwCallNotifyRange<&ThisClass::fn>)
#define ON_NOTIFY_EX(code, id, fn) FW_ENTRY(WM_NOTIFY, code, id, id, &FwCallNotifyEx<&ThisClass::fn>)
#define ON_NOTIFY_EX_RANGE(code, id, last, fn) \
  FW_ENTRY(WM_NOTIFY, code, id, last, &FwCallNotifyEx<&ThisClass::fn>)
// Reflected notifications, handled by the control itself. The _EX forms answer FALSE to let
// the parent see the notification too.
#define ON_NOTIFY_REFLECT(code, fn) \
  FW_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, &FwCallNotify<&ThisClass::fn>)
#define ON_NOTIFY_REFLECT_EX(code, fn) \
  FW_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, &FwCallNotifyReflectEx<&ThisClass::fn>)
#define ON_CONTROL_REFLECT(code, fn) \
  FW_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, &FwCallVoid<&ThisClass::fn>)
#define ON_CONTROL_REFLECT_EX(code, fn) \
  FW_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, &FwCallBoolDone<&ThisClass::fn>)
#define ON_WM_CTLCOLOR_REFLECT() FW_WM(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, CtlColor, CtlColorReflect)
#define ON_WM_DRAWITEM_REFLECT() FW_WM(WM_REFLECT_BASE + WM_DRAWITEM, DrawItem, L)
#define ON_WM_MEASUREITEM_REFLECT() FW_WM(WM_REFLECT_BASE + WM_MEASUREITEM, MeasureItem, L)
#define ON_WM_HSCROLL_REFLECT() FW_WM(WM_REFLECT_BASE + WM_HSCROLL, HScroll, LoHiW)
#define ON_WM_VSCROLL_REFLECT() FW_WM(WM_REFLECT_BASE + WM_VSCROLL, VScroll, LoHiW)

#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)

// Window messages with unpacked arguments (the handler names are fixed); the FwCrack
// functions that unpack them are in fw_wnd.h.
#define FW_WM(msg, fn, how) FW_ENTRY(msg, 0, 0, 0, &FwCrack##how<&ThisClass::fn>)
#define ON_WM_CREATE() FW_WM(WM_CREATE, OnCreate, Create)
#define ON_WM_DESTROY() FW_WM(WM_DESTROY, OnDestroy, Void)
#define ON_WM_NCDESTROY() FW_WM(WM_NCDESTROY, OnNcDestroy, Void)
#define ON_WM_CLOSE() FW_WM(WM_CLOSE, OnClose, Void)
#define ON_WM_PAINT() FW_WM(WM_PAINT, OnPaint, Void)
#define ON_WM_NCPAINT() FW_WM(WM_NCPAINT, OnNcPaint, Void)
#define ON_WM_ERASEBKGND() FW_WM(WM_ERASEBKGND, OnEraseBkgnd, Dc)
#define ON_WM_SIZE() FW_WM(WM_SIZE, OnSize, Size)
#define ON_WM_MOVE() FW_WM(WM_MOVE, OnMove, Move)
#define ON_WM_TIMER() FW_WM(WM_TIMER, OnTimer, W)
#define ON_WM_SETFOCUS() FW_WM(WM_SETFOCUS, OnSetFocus, WndW)
#define ON_WM_KILLFOCUS() FW_WM(WM_KILLFOCUS, OnKillFocus, WndW)
#define ON_WM_KEYDOWN() FW_WM(WM_KEYDOWN, OnKeyDown, Key)
#define ON_WM_KEYUP() FW_WM(WM_KEYUP, OnKeyUp, Key)
#define ON_WM_CHAR() FW_WM(WM_CHAR, OnChar, Key)
#define ON_WM_SYSKEYDOWN() FW_WM(WM_SYSKEYDOWN, OnSysKeyDown, Key)
#define ON_WM_LBUTTONDOWN() FW_WM(WM_LBUTTONDOWN, OnLButtonDown, Mouse)
#define ON_WM_LBUTTONUP() FW_WM(WM_LBUTTONUP, OnLButtonUp, Mouse)
#define ON_WM_LBUTTONDBLCLK() FW_WM(WM_LBUTTONDBLCLK, OnLButtonDblClk, Mouse)
#define ON_WM_RBUTTONDOWN() FW_WM(WM_RBUTTONDOWN, OnRButtonDown, Mouse)
#define ON_WM_RBUTTONUP() FW_WM(WM_RBUTTONUP, OnRButtonUp, Mouse)
#define ON_WM_MBUTTONDOWN() FW_WM(WM_MBUTTONDOWN, OnMButtonDown, Mouse)
#define ON_WM_MOUSEMOVE() FW_WM(WM_MOUSEMOVE, OnMouseMove, Mouse)
#define ON_WM_MOUSEWHEEL() FW_WM(WM_MOUSEWHEEL, OnMouseWheel, Wheel)
#define ON_WM_MOUSEACTIVATE() FW_WM(WM_MOUSEACTIVATE, OnMouseActivate, WndLoHi)
#define ON_WM_SETCURSOR() FW_WM(WM_SETCURSOR, OnSetCursor, WndLoHi)
#define ON_WM_CONTEXTMENU() FW_WM(WM_CONTEXTMENU, OnContextMenu, WndPoint)
#define ON_WM_HELPINFO() FW_WM(WM_HELP, OnHelpInfo, L)
#define ON_WM_CTLCOLOR() FW_WM(WM_CTLCOLORSTATIC, OnCtlColor, CtlColor)
#define ON_WM_DRAWITEM() FW_WM(WM_DRAWITEM, OnDrawItem, WL)
#define ON_WM_MEASUREITEM() FW_WM(WM_MEASUREITEM, OnMeasureItem, WL)
#define ON_WM_HSCROLL() FW_WM(WM_HSCROLL, OnHScroll, Scroll)
#define ON_WM_VSCROLL() FW_WM(WM_VSCROLL, OnVScroll, Scroll)
#define ON_WM_SYSCOMMAND() FW_WM(WM_SYSCOMMAND, OnSysCommand, WL)
#define ON_WM_SHOWWINDOW() FW_WM(WM_SHOWWINDOW, OnShowWindow, WL)
#define ON_WM_GETMINMAXINFO() FW_WM(WM_GETMINMAXINFO, OnGetMinMaxInfo, L)
#define ON_WM_GETDLGCODE() FW_WM(WM_GETDLGCODE, OnGetDlgCode, Void)
#define ON_WM_NCHITTEST() FW_WM(WM_NCHITTEST, OnNcHitTest, Point)
#define ON_WM_ACTIVATE() FW_WM(WM_ACTIVATE, OnActivate, Activate)
#define ON_WM_ENABLE() FW_WM(WM_ENABLE, OnEnable, W)
#define ON_WM_SYSCOLORCHANGE() FW_WM(WM_SYSCOLORCHANGE, OnSysColorChange, Void)
#define ON_WM_SETTINGCHANGE() FW_WM(WM_SETTINGCHANGE, OnSettingChange, WL)
#define ON_WM_DROPFILES() FW_WM(WM_DROPFILES, OnDropFiles, W)
#define ON_WM_INITMENUPOPUP() FW_WM(WM_INITMENUPOPUP, OnInitMenuPopup, MenuPopup)
#define ON_WM_MENUSELECT() FW_WM(WM_MENUSELECT, OnMenuSelect, MenuSelect)
#define ON_WM_CAPTURECHANGED() FW_WM(WM_CAPTURECHANGED, OnCaptureChanged, WndL)
#define ON_WM_CANCELMODE() FW_WM(WM_CANCELMODE, OnCancelMode, Void)
#define ON_WM_WINDOWPOSCHANGED() FW_WM(WM_WINDOWPOSCHANGED, OnWindowPosChanged, L)
#define ON_WM_QUERYENDSESSION() FW_WM(WM_QUERYENDSESSION, OnQueryEndSession, Void)
#define ON_WM_PARENTNOTIFY() FW_WM(WM_PARENTNOTIFY, OnParentNotify, WL)
#define ON_WM_NCCALCSIZE() FW_WM(WM_NCCALCSIZE, OnNcCalcSize, WL)
#define ON_WM_WINDOWPOSCHANGING() FW_WM(WM_WINDOWPOSCHANGING, OnWindowPosChanging, L)
