// A program's information screens: CKvxStarFieldView flies through a rotating star field while
// credit lines scroll upwards over it; CKvxAboutDlg lists the program's modules with their file
// versions and languages.
#pragma once
#include "framework/framework.h"

class CKvxStarFieldView : public CView {
  DECLARE_DYNCREATE(CKvxStarFieldView)
  DECLARE_MESSAGE_MAP_DATA(CKvxStarFieldView)
 public:
  static constexpr int kMaxStars = 2000;
  struct Star {
    double x, y, z;
  };
  struct Line : public CObject {
    CString text;
    COLORREF color;
    int font;  // 0, 1, 2: 8, 10, 12 points
  };

  CKvxStarFieldView();
  ~CKvxStarFieldView() override;
  void AddLine(LPCSTR text, COLORREF color, int fontIndex);
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  int OnCreate(CREATESTRUCTA* cs);
  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  // One tick: every star moved and rotated about (0, 0, 1000).
  void Step();

  int m_nStars;
  int m_move[3];    // x, y, z per tick
  int m_rotate[3];  // degrees about the x, y and z axes per tick
  Star m_stars[kMaxStars];
  int m_nZoom;  // percent
  BOOL m_bStarsMade;
  BOOL m_bWrapNeeded;
  CObArray m_lines;
  CString m_strFace;
  CFont m_fonts[3];
  int m_nScroll;
  int m_nWidth;
  int m_nHeight;
  int m_nLineHeight;
};

class CKvxAboutDlg : public CDialog {
  DECLARE_MESSAGE_MAP_DATA(CKvxAboutDlg)
 public:
  CKvxAboutDlg(UINT templateId, CWnd* parent);
  ~CKvxAboutDlg() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void AddModule(LPCSTR path);

  CStatic m_version;   // 1000: "... %s ..." filled with the first module's file version
  CListCtrl m_modules;  // 1001
  CStringList m_paths;
};
