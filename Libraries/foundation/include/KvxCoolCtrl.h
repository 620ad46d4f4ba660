// The cool look: standard controls drawn with thin flat frames, quiet while the mouse is
// elsewhere and raised or sunken while it hovers over the control or the control has the
// focus. CKvxCoolCtrlManager subclasses the controls it recognises by class and style (from a
// per-thread hook that sees dialogs initialised and windows created); each gets a handler
// that repaints its frame after the control painted itself.
#pragma once
#include "framework/fw_base.h"

// The handler kinds.
enum class KvxCoolKind {
  None,
  Plain,
  PlainNoHover,
  PlainNoFocus,
  PushButton,
  CheckBox,
  Radio,
  Combo,
  Edit,
  SimpleComboEdit,
  DateTime,
  UpDown,
  ScrollBar,
  IpAddress,
  TrackBar,
  Header,
  ToolBar,
  Tab
};

// What the manager does with a control's children besides (or instead of) its own handler.
enum class KvxCoolChildren { None, FirstChild, EveryChildFirst };

struct KvxCoolChoice {
  KvxCoolKind kind;
  KvxCoolChildren children;
};

// The handler kind for a window by its class name and styles (parentClass and parentStyle:
// those of its parent, for an edit inside a combo box).
KvxCoolChoice KvxCoolChoose(LPCSTR className, DWORD style, DWORD exStyle, LPCSTR parentClass, DWORD parentStyle);

// State bits of a handler.
enum : WORD { kKvxCoolHot = 0x1, kKvxCoolSmall = 0x2, kKvxCoolFocused = 0x4, kKvxCoolReadOnly = 0x8 };

class CKvxCoolHandler {
 public:
  CKvxCoolHandler();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL IsHoverChanged(POINT screen);
  virtual void GetFrameDC(HDC& dc, RECT& rect);
  virtual void DrawFrame(HDC dc, const RECT& rect);
  virtual BOOL HasFocus();
  virtual ~CKvxCoolHandler();

  void Subclass(HWND window, WNDPROC proc);
  void Restore();
  void Redraw();
  // Hot or focused, as the no-hover and no-focus flags allow.
  BOOL IsActive() const;

  HWND m_hWnd;
  WNDPROC m_oldProc;
  WORD m_state;
  WORD m_lastState;
  BOOL m_noHover;
  BOOL m_noFocus;
  int m_hotItem;  // headers, tool bars and tab controls: the item under the mouse, -1 none

 protected:
  LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam);
};

// A new handler of the kind (not yet subclassed), null for KvxCoolKind::None.
CKvxCoolHandler* KvxCreateCoolHandler(KvxCoolKind kind);

// The scroll-bar rule: where a bar's arrow boxes end and where its thumb lies, from its
// length and scroll information. False when no thumb is drawn.
struct KvxScrollLayout {
  int arrow;       // length of each arrow box
  int thumbStart;  // from the bar's start
  int thumbLength;
  bool thumb;
};
KvxScrollLayout KvxScrollBarLayout(int length, int arrowSize, int smallestThumb, int thumbWithoutPage,
                                   const SCROLLINFO& info, bool control);

// The system colour of a COLOR_ index; KvxCoolSetColors puts a table of its own (indexed by
// COLOR_ values up to COLOR_MENUBAR) in the system's place, null gives it back (for tests).
COLORREF KvxCoolColor(int index);
void KvxCoolSetColors(const COLORREF* table);

// Frame primitives (colours are COLOR_ indexes).
void KvxCoolFill(HDC dc, int x, int y, int cx, int cy, int color);
void KvxCool3dRect(HDC dc, int x, int y, int cx, int cy, int topLeft, int bottomRight);
void KvxCoolDoubleFrame(HDC dc, const RECT& rect, int c1, int c2, int c3, int c4);
void KvxCoolTripleFrame(HDC dc, const RECT& rect, int c1, int c2, int c3, int c4, int c5, int c6);

class CKvxCoolCtrlManager {
 public:
  CKvxCoolCtrlManager();
  virtual ~CKvxCoolCtrlManager();
  CKvxCoolCtrlManager(const CKvxCoolCtrlManager&) = delete;
  CKvxCoolCtrlManager& operator=(const CKvxCoolCtrlManager&) = delete;

  static CKvxCoolCtrlManager* GetInstance();
  void SubclassDialog(HWND dialog);
  void UnsubclassDialogControls(HWND window);
  void InstallHook(DWORD threadId, BOOL dialogsOnly);
  void RemoveHook(DWORD threadId);
  HHOOK InstallModuleHook(HINSTANCE module, BOOL dialogsOnly);
  BOOL SubclassControl(HWND control, LPCSTR className);
  BOOL UnsubclassControl(HWND control);
  void SubclassDialogWindow(HWND dialog);
  void UnsubclassDialog(HWND dialog);
  static void Enable(BOOL enable);
  BOOL IsEnabled() const;

  // For the library and its tests: the handler of a window (null when none), whether a
  // thread has its hook, the calling thread's hot window and hover timer.
  CKvxCoolHandler* FindHandler(HWND window) const;
  BOOL HasHook(DWORD threadId) const;
  BOOL IsDialogsOnly() const { return m_dialogsOnly; }
  HWND GetHotWindow() const;
  BOOL HasHoverTimer() const;
  // One tick of the hover timer: the window under the cursor, unless a window has the mouse.
  void HoverStep();
  // The hover state moved to the window under a point (of the calling thread's windows).
  void HoverOver(HWND under, POINT screen);

  BOOL m_dialogsOnly;
  HHOOK m_moduleHook;
};

// The library's one manager.
extern CKvxCoolCtrlManager g_kvxCoolCtrlManager;
