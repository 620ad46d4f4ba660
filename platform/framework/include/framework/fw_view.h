// CView: a child window that draws itself in OnDraw (no document is needed to show it).
#pragma once
#include "framework/fw_wnd.h"

class FW_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  // WM_PAINT: the view draws into the paint DC.
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC*) {}
  // Called once the view is shown for the first time; repaints it.
  virtual void OnInitialUpdate();
  // A class of the framework without a background brush (the view paints everything); a
  // border becomes the sunken client edge.
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnPaint();
  // WM_PRINTCLIENT: the same drawing into the DC given.
  LRESULT OnPrintClient(WPARAM dc, LPARAM flags);

 protected:
  DECLARE_MESSAGE_MAP()
};
