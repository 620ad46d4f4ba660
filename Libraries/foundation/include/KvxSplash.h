// The splash screen: a bitmap in a borderless topmost window, shown on a user-interface thread
// of its own for a number of seconds; a click shortens it.
#pragma once
#include "framework/framework.h"

class CKvxSplashThread : public CWinThread {
  DECLARE_DYNCREATE(CKvxSplashThread)
 public:
  CKvxSplashThread();
  ~CKvxSplashThread() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  int m_nSeconds;    // -1 until set
  int m_nBitmapId;   // -1 until set
  BOOL m_bWaitCursor;

 private:
  CWnd m_owner;  // invisible: the splash has no button on the task bar
};

// The splash window: it deletes itself when its window goes, and ends its thread then.
class CKvxSplashWnd : public CWnd {
  DECLARE_MESSAGE_MAP_DATA(CKvxSplashWnd)
 public:
  CKvxSplashWnd();
  ~CKvxSplashWnd() override;
  // The bitmap (a compressed DIB of the current resource module) in a topmost popup of its
  // size, centred, in front; FALSE without the bitmap.
  virtual BOOL Create(CWnd* owner, UINT bitmapId);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint at);
  void OnTimer(UINT_PTR id);
  void PostNcDestroy() override;

  CBitmap m_bitmap;
  CPalette m_palette;
  int m_nWidth;
  int m_nHeight;
};

// Starts the splash thread (NULL when it cannot be made); it deletes itself when it ends.
CKvxSplashThread* KvxShowSplash(int bitmapId, int seconds, BOOL waitCursor);
