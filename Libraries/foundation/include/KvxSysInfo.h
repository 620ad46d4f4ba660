// CKvxSysInfo: facts about the running system that the library's windows need again and
// again: the operating-system class, the system image lists, system colours with three
// derived shades and their pens and brushes, screen metrics and user-interface effects. One
// global object is built when the library loads; the static getters answer folders, names,
// type texts and bitmaps on demand and cache their first answer. Windows only.
#pragma once
#include "framework/fw_string.h"

#include <commctrl.h>

// The system headers would rename these members.
#undef GetComputerName
#undef GetUserName

// Places in the colour table.
enum KvxSysColor {
  kKvxClrHighlightText,
  kKvxClrWindowText,
  kKvxClrWindow,
  kKvxClrHighlight,
  kKvxClr3dLight,
  kKvxClrBtnHighlight,
  kKvxClrBtnFace,
  kKvxClrBtnShadow,
  kKvxClr3dDkShadow,
  kKvxClrMenuText,
  kKvxClrBtnText,
  kKvxClrGrayText,
  kKvxClrFaceShade,
  kKvxClrWindowShade,
  kKvxClrHighlightShade,
  kKvxColorsUsed
};
// Places in the pen table (one-pixel solid pens).
enum KvxSysPen { kKvxPenHighlight, kKvxPen3dLight, kKvxPenBtnHighlight, kKvxPenBtnShadow, kKvxPen3dDkShadow, kKvxPensUsed };
// Places in the brush table: the system's brushes, then the three shades (made here).
enum KvxSysBrush {
  kKvxBrWindow,
  kKvxBrHighlight,
  kKvxBrMenu,
  kKvxBrBtnFace,
  kKvxBr3dLight,
  kKvxBrBtnHighlight,
  kKvxBrBtnShadow,
  kKvxBr3dDkShadow,
  kKvxBrFaceShade,
  kKvxBrWindowShade,
  kKvxBrHighlightShade,
  kKvxBrushesUsed
};

// UI-effect bits.
enum : DWORD {
  kKvxEffectFullDrag = 1,
  kKvxEffectFontSmoothing = 2,
  kKvxEffectGradientCaptions = 4,
  kKvxEffectScreenReader = 8,
  kKvxEffectNetwork = 16,
  kKvxEffectAutoComplete = 32
};

// The three shades from the window, button-face and highlight colours; below 9 bits per
// pixel they are the window, face and window colours themselves.
struct KvxShades {
  COLORREF face, window, highlight;
};
KvxShades KvxComputeShades(COLORREF window, COLORREF face, COLORREF highlight, int bitsPerPixel);
// The OS code of a version record (see CKvxSysInfo::m_osCode).
DWORD KvxOsCode(const OSVERSIONINFOA& version);

class CKvxSysInfo {
 public:
  CKvxSysInfo();
  ~CKvxSysInfo();
  CKvxSysInfo(const CKvxSysInfo&) = delete;
  CKvxSysInfo& operator=(const CKvxSysInfo&) = delete;

  void UpdateColors();
  void UpdateMetrics();
  void UpdateUIEffects();
  BOOL HasUIEffect(DWORD bits) const;

  static LPCSTR GetWindowsFolder();
  static LPCSTR GetSystemFolder();
  static LPCSTR GetTempFolder();
  static LPCSTR GetComputerName();
  static LPCSTR GetUserName();
  static BOOL IsTahomaInstalled();
  static HBITMAP GetSortUpBitmap();
  static HBITMAP GetSortDownBitmap();
  static LPCSTR GetCommonFilesFolder(BOOL showError);
  // "Dateiordner" and "Datei" from the library's resources, loaded once.
  static CString GetFolderTypeName();
  static CString GetFileTypeName();

  // 1 Win32s; 2, 3, 4, 17 the Windows 95 family; 5 to 9 Windows NT 3.0 to 5.x; 0 others.
  DWORD m_osCode;
  OSVERSIONINFOEXA m_version;
  SYSTEM_INFO m_system;
  HIMAGELIST m_smallImages;
  HIMAGELIST m_largeImages;
  HFONT m_viewFont;  // set by the host, deleted here
  COLORREF m_colors[25];
  HPEN m_pens[15];
  HBRUSH m_brushes[21];
  HBITMAP m_sortUp;
  HBITMAP m_sortDown;
  int m_screenHeight;
  int m_screenWidth;
  int m_bitsPerPixel;
  int m_folderClosedIcon;
  int m_folderOpenIcon;
  int m_unknownFileIcon;
  DWORD m_uiEffects;
  DWORD m_shellVersion;
  DWORD m_comCtlVersion;
  DWORD m_shDocVwVersion;
  DWORD m_noDrives;
  DWORD m_logTrace;   // written by CKvxLogTrace::Enable
  int m_historyLimit; // set by the host; 0: no history saved or loaded
  int m_menuStyle;    // set by the host; 1: the shaded owner-drawn menus
};

// The library's one object (export 10).
extern CKvxSysInfo g_kvxSysInfo;
