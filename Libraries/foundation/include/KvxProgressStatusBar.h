// CKvxProgressStatusBar: a status bar that shows progress in its pane of id 1: a percentage
// bar with the percentage written in its middle, or a marquee for work of open length. Other
// windows drive it with messages: WM_KVX_SETPROGRESS sets the percentage, WM_USER + 4 a step
// size and WM_USER + 5 advances by one step.
#pragma once
#include "framework/fw_bars.h"

constexpr UINT WM_KVX_SETPROGRESS = WM_USER + 2;
constexpr UINT kKvxProgressTimer = 1966;

class CKvxProgressStatusBar : public CStatusBar {
 public:
  CKvxProgressStatusBar();
  ~CKvxProgressStatusBar() override;

  // 0: nothing, -1: the marquee, 1 to 100: a percentage (100 shows a full bar for an instant).
  int SetProgress(int value);
  void StartMarquee();
  void StopMarquee();

  // The pane drawn into a DC of the bar's client area (the bar's own, or a test's bitmap).
  void DrawPane(HDC dc);
  // One step of the marquee drawn into a DC of the bar's client area.
  void DrawMarqueeStep(HDC dc);

  void OnPaint();
  void OnTimer(UINT_PTR id);
  LRESULT OnSetProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetStep(WPARAM wParam, LPARAM lParam);
  LRESULT OnStep(WPARAM wParam, LPARAM lParam);

  UINT m_paneId;
  CString m_format;
  int m_value;
  BOOL m_marqueeMode;
  UINT_PTR m_timer;
  int m_position;
  int m_step;

  DECLARE_MESSAGE_MAP_DATA(CKvxProgressStatusBar)

 private:
  bool PaneRect(RECT& rect) const;
  void Draw();
};
