// CKvxSubclassWnd: hooks that watch and change the messages of one window without being its
// framework object. The hooks of a window form a chain in front of the window's own
// procedure; the newest sees a message first and passes it on. The window is subclassed when
// its first hook arrives and gets its procedure back when the last leaves or it is destroyed.
#pragma once
#include "framework/framework.h"

class CKvxSubclassWnd : public CObject {
  DECLARE_DYNAMIC(CKvxSubclassWnd)
 public:
  CKvxSubclassWnd();
  // Leaves the chain alone: the owner unhooks first (HookWindow(nullptr)).
  ~CKvxSubclassWnd() override;
  // With a window: this hook goes to the front of its chain; with null: out of its chain.
  BOOL HookWindow(HWND window);
  // Passes the message on: to the next hook, or to the window's own procedure.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WindowProc of the message being handled.
  LRESULT Default();
  BOOL IsHooked() const { return m_hWnd != nullptr; }

  HWND m_hWnd;
  WNDPROC m_pOldWndProc;
  CKvxSubclassWnd* m_pNext;
};
