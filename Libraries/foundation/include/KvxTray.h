// CKvxTrayIcon: minimizing a window hides it behind an icon in the task bar's notification
// area, and a click on the icon brings it back. CKvxScrollTip: the page number shown beside
// the cursor while a scroll bar is dragged.
#pragma once
#include "KvxSubclassWnd.h"

class CKvxTrayIcon : public CKvxSubclassWnd {
 public:
  CKvxTrayIcon(HINSTANCE iconModule, int iconId, LPCSTR tip);
  ~CKvxTrayIcon() override;
  // SC_MINIMIZE and the icon's clicks (WM_USER with WM_LBUTTONUP); the rest goes on.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void MinimizeToTray();
  void RestoreFromTray();
  // Adds the icon to the notification area, or removes it.
  void ShowIcon(BOOL add);

  BOOL m_bHidden;
  DWORD m_dwUnused;
  HINSTANCE m_hIconModule;
  int m_nIconId;
  CString m_strTip;
};

// The rectangle the window flies into: the notification area, else the task bar's corner,
// else the corner of the work area.
CRect KvxTrayRect();

class CKvxScrollTip : public CWnd {
  DECLARE_MESSAGE_MAP_DATA(CKvxScrollTip)
 public:
  CKvxScrollTip();
  ~CKvxScrollTip() override;
  // A topmost tip owned by the parent's window (none without a parent).
  BOOL Create(CWnd* parent);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  LRESULT OnPrintClient(WPARAM dc, LPARAM flags);
  // "Seite n" beside the cursor at the parent's right edge.
  void ShowPage(UINT page);
  void Hide();

  CString m_strText;

 private:
  void Draw(CDC* dc);
};
