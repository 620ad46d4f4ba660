// Control bars: the status bar with its panes and the tool bar loaded from a TOOLBAR resource.
#pragma once
#include <vector>

#include "framework/fw_ctrl.h"

// Control bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0040;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

class FW_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar() : m_dwStyle(0) {}
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style; }
  // The gaps between the bar's edges and its contents (none by default).
  void SetBorders(int left, int top, int right, int bottom) {
    m_cxLeftBorder = left, m_cyTopBorder = top, m_cxRightBorder = right, m_cyBottomBorder = bottom;
  }
  // The bar's size when docked: horizontal or vertical, stretched to the frame or not.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);

 protected:
  DWORD m_dwStyle;

 public:
  int m_cxLeftBorder = 0;
  int m_cxRightBorder = 0;
  int m_cyTopBorder = 0;
  int m_cyBottomBorder = 0;
};

class FW_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // The panes by command id; each one's text is the string resource of its id (none for
  // ID_SEPARATOR). The first pane takes the room the others leave.
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  CStatusBarCtrl& GetStatusBarCtrl() const {
    return *static_cast<CStatusBarCtrl*>(const_cast<CWnd*>(static_cast<const CWnd*>(this)));
  }
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

 protected:
  void Layout();
  struct Pane {
    UINT id;
    UINT style;
    int width;  // -1: the rest
    CString text;
  };
  std::vector<Pane> m_panes;
};

class FW_API CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
  // The button ids and the bitmap of a TOOLBAR resource (found by AfxFindResourceHandle).
  BOOL LoadToolBar(UINT id);
  BOOL SetButtons(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  CToolBarCtrl& GetToolBarCtrl() const {
    return *static_cast<CToolBarCtrl*>(const_cast<CWnd*>(static_cast<const CWnd*>(this)));
  }
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

 protected:
  CSize m_sizeImage{16, 15};
  int m_nImages = 0;
};

// A bitmap resource with its button colours (black, grey, light grey, white) replaced by the
// system's (button text, shadow, face, highlight); with mono, all but black become white.
FW_API HBITMAP AfxLoadSysColorBitmap(HINSTANCE module, HRSRC resource, BOOL mono = FALSE);
// The same from a bitmap in memory (header, colour table and bits; size bytes in all).
FW_API HBITMAP FwSysColorBitmap(const BITMAPINFOHEADER* info, DWORD size, BOOL mono = FALSE);
