// The system information object: OS class, image lists, colours with their shades, pens and
// brushes, metrics, UI effects; and its static getters.
#include <algorithm>
#include <cstring>

#include <objbase.h>
#include <shlobj.h>
#include <shlguid.h>

#include "Kvx30Resources.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "framework/fw_wnd.h"

namespace {

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

COLORREF PerChannel(COLORREF a, COLORREF b, int (*f)(int, int)) {
  return RGB(f(Channel(a, 0), Channel(b, 0)), f(Channel(a, 8), Channel(b, 8)), f(Channel(a, 16), Channel(b, 16)));
}

}  // namespace

KvxShades KvxComputeShades(COLORREF window, COLORREF face, COLORREF highlight, int bitsPerPixel) {
  if (bitsPerPixel < 9) return {face, window, window};
  KvxShades s;
  const double factors[3] = {0.976, 0.973, 0.969};
  int w[3];
  for (int i = 0; i < 3; ++i) w[i] = static_cast<int>(Channel(window, 8 * i) * factors[i] + 0.5);
  s.window = RGB(w[0], w[1], w[2]);
  s.face = PerChannel(window, face, [](int win, int btn) { return std::min(255, (win + 3 * btn) / 4 * 98 / 100); });
  s.highlight =
      PerChannel(highlight, s.window, [](int hi, int shade) { return std::min(255, (hi + 2 * shade) / 3 * 112 / 100); });
  return s;
}

DWORD KvxOsCode(const OSVERSIONINFOA& v) {
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (v.dwMinorVersion == 0) return (v.dwBuildNumber & 0xFFFF) < 1000 ? 2 : 3;
      return v.dwMinorVersion == 10 ? 4 : 17;
    case VER_PLATFORM_WIN32_NT:
      if (v.dwMajorVersion == 3) return v.dwMinorVersion == 0 ? 5 : v.dwMinorVersion == 50 ? 6 : 7;
      if (v.dwMajorVersion == 4) return 8;
      if (v.dwMajorVersion == 5) return 9;
      return 0;
    default:
      return 0;
  }
}

CKvxSysInfo::CKvxSysInfo()
    : m_osCode(0), m_version(), m_system(), m_smallImages(nullptr), m_largeImages(nullptr), m_viewFont(nullptr),
      m_colors(), m_pens(), m_brushes(), m_sortUp(nullptr), m_sortDown(nullptr), m_screenHeight(0),
      m_screenWidth(0), m_bitsPerPixel(0), m_folderClosedIcon(0), m_folderOpenIcon(0), m_unknownFileIcon(0),
      m_uiEffects(0), m_shellVersion(0), m_comCtlVersion(0), m_shDocVwVersion(0), m_noDrives(0), m_logTrace(0),
      m_historyLimit(0), m_menuStyle(0) {
  ::GetSystemInfo(&m_system);
  m_version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&m_version));
  m_osCode = KvxOsCode(*reinterpret_cast<OSVERSIONINFOA*>(&m_version));
  if (m_osCode == 9) {
    m_version.dwOSVersionInfoSize = sizeof m_version;
    ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&m_version));
  }
  if (m_version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) m_version.dwBuildNumber &= 0xFFFF;

  LPCSTR windows = GetWindowsFolder();
  SHFILEINFOA info = {};
  m_smallImages = reinterpret_cast<HIMAGELIST>(
      ::SHGetFileInfoA(windows, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  m_folderClosedIcon = info.iIcon;
  m_largeImages = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoA(windows, 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  if (m_smallImages) ImageList_SetBkColor(m_smallImages, CLR_NONE);
  if (m_largeImages) ImageList_SetBkColor(m_largeImages, CLR_NONE);
  ::SHGetFileInfoA(windows, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
  m_folderOpenIcon = info.iIcon;
  ::SHGetFileInfoA("x.$__", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  m_unknownFileIcon = info.iIcon;

  m_noDrives = TvoRegReadDword(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
                               "NoDrives", 0);
  m_shellVersion = TvoGetFileVersion("Shell32.dll", nullptr, nullptr, 0);
  m_comCtlVersion = TvoGetFileVersion("ComCtl32.dll", nullptr, nullptr, 0);
  m_shDocVwVersion = TvoGetFileVersion("ShDocVw.dll", nullptr, nullptr, 0);
  UpdateColors();
  UpdateMetrics();
  UpdateUIEffects();
}

CKvxSysInfo::~CKvxSysInfo() {
  for (int i = kKvxBrFaceShade; i <= kKvxBrHighlightShade; ++i)
    if (m_brushes[i]) ::DeleteObject(m_brushes[i]);
  for (HPEN& pen : m_pens)
    if (pen) ::DeleteObject(pen);
  if (m_viewFont) ::DeleteObject(m_viewFont);
  if (m_sortUp) ::DeleteObject(m_sortUp);
  if (m_sortDown) ::DeleteObject(m_sortDown);
}

void CKvxSysInfo::UpdateColors() {
  static const int kSystem[12] = {COLOR_HIGHLIGHTTEXT, COLOR_WINDOWTEXT, COLOR_WINDOW,  COLOR_HIGHLIGHT,
                                  COLOR_3DLIGHT,       COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW,
                                  COLOR_3DDKSHADOW,    COLOR_MENUTEXT,   COLOR_BTNTEXT, COLOR_GRAYTEXT};
  for (int i = 0; i < 12; ++i) m_colors[i] = ::GetSysColor(kSystem[i]);
  HDC screen = ::GetWindowDC(nullptr);
  const int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
  ::ReleaseDC(nullptr, screen);
  const KvxShades shades =
      KvxComputeShades(m_colors[kKvxClrWindow], m_colors[kKvxClrBtnFace], m_colors[kKvxClrHighlight], bits);
  m_colors[kKvxClrFaceShade] = shades.face;
  m_colors[kKvxClrWindowShade] = shades.window;
  m_colors[kKvxClrHighlightShade] = shades.highlight;

  for (int i = kKvxBrFaceShade; i <= kKvxBrHighlightShade; ++i)
    if (m_brushes[i]) ::DeleteObject(m_brushes[i]);
  m_brushes[kKvxBrFaceShade] = ::CreateSolidBrush(shades.face);
  m_brushes[kKvxBrWindowShade] = ::CreateSolidBrush(shades.window);
  m_brushes[kKvxBrHighlightShade] = ::CreateSolidBrush(shades.highlight);
  static const int kBrushes[8] = {COLOR_WINDOW,  COLOR_HIGHLIGHT,    COLOR_MENU,      COLOR_BTNFACE,
                                  COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW};
  for (int i = 0; i < 8; ++i) m_brushes[i] = ::GetSysColorBrush(kBrushes[i]);
  static const int kPens[5] = {kKvxClrHighlight, kKvxClr3dLight, kKvxClrBtnHighlight, kKvxClrBtnShadow,
                               kKvxClr3dDkShadow};
  for (int i = 0; i < 5; ++i) {
    if (m_pens[i]) ::DeleteObject(m_pens[i]);
    m_pens[i] = ::CreatePen(PS_SOLID, 1, m_colors[kPens[i]]);
  }
}

void CKvxSysInfo::UpdateMetrics() {
  HWND desktop = ::GetDesktopWindow();
  HDC dc = ::GetDC(desktop);
  m_screenWidth = ::GetDeviceCaps(dc, HORZRES);
  m_screenHeight = ::GetDeviceCaps(dc, VERTRES);
  m_bitsPerPixel = ::GetDeviceCaps(dc, BITSPIXEL);
  ::ReleaseDC(desktop, dc);
}

void CKvxSysInfo::UpdateUIEffects() {
  DWORD effects = 0;
  BOOL on = FALSE;
  if (::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &on, 0) && on) effects |= kKvxEffectFullDrag;
  on = FALSE;
  if (::SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &on, 0) && on) effects |= kKvxEffectFontSmoothing;
  on = FALSE;
  if (::SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &on, 0) && on) effects |= kKvxEffectGradientCaptions;
  on = FALSE;
  if (::SystemParametersInfoA(SPI_GETSCREENREADER, 0, &on, 0) && on) effects |= kKvxEffectScreenReader;
  if (::GetSystemMetrics(SM_NETWORK) & 1) effects |= kKvxEffectNetwork;
  // The shell's autocomplete object with its second interface (fails without COM on the thread).
  IAutoComplete2* complete = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER, IID_IAutoComplete2,
                                   reinterpret_cast<void**>(&complete))) &&
      complete) {
    complete->Release();
    effects |= kKvxEffectAutoComplete;
  }
  m_uiEffects = effects;
}

BOOL CKvxSysInfo::HasUIEffect(DWORD bits) const { return (m_uiEffects & bits) != 0; }

namespace {

// A folder read once into a buffer of 261 characters.
template <class Read>
LPCSTR ReadOnce(char (&buffer)[261], bool& done, Read read) {
  if (!done) {
    read(buffer);
    done = true;
  }
  return buffer;
}

HBITMAP LoadSortBitmap(UINT id) {
  return static_cast<HBITMAP>(
      ::LoadImageA(KvxGetResourceModule(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
}

}  // namespace

LPCSTR CKvxSysInfo::GetWindowsFolder() {
  static char buffer[261];
  static bool done = false;
  return ReadOnce(buffer, done, [](char* b) { ::GetWindowsDirectoryA(b, 261); });
}

LPCSTR CKvxSysInfo::GetSystemFolder() {
  static char buffer[261];
  static bool done = false;
  return ReadOnce(buffer, done, [](char* b) { ::GetSystemDirectoryA(b, 261); });
}

LPCSTR CKvxSysInfo::GetTempFolder() {
  static char buffer[261];
  static bool done = false;
  return ReadOnce(buffer, done, [](char* b) {
    if (::GetTempPathA(261, b) > 260) b[0] = '\0';
    if (!TvoPathIsRoot(b)) TvoPathRemoveBackslash(b);
  });
}

LPCSTR CKvxSysInfo::GetComputerName() {
  static char buffer[261];
  static bool done = false;
  return ReadOnce(buffer, done, [](char* b) {
    DWORD size = 16;
    if (!::GetComputerNameA(b, &size)) b[0] = '\0';
  });
}

LPCSTR CKvxSysInfo::GetUserName() {
  static char buffer[261];
  static bool done = false;
  return ReadOnce(buffer, done, [](char* b) {
    DWORD size = 257;
    if (!::GetUserNameA(b, &size)) b[0] = '\0';
  });
}

CString CKvxSysInfo::GetFolderTypeName() {
  static const CString text = KvxLibraryString(IDS_KVX_FOLDER_TYPE);
  return text;
}

CString CKvxSysInfo::GetFileTypeName() {
  static const CString text = KvxLibraryString(IDS_KVX_FILE_TYPE);
  return text;
}

BOOL CKvxSysInfo::IsTahomaInstalled() {
  char fonts[kTvoMaxPath] = {};
  if (!TvoGetSpecialFolderPath(nullptr, CSIDL_FONTS, fonts, sizeof fonts)) return FALSE;
  if (!TvoPathAppend(fonts, "Tahoma.ttf")) return FALSE;
  return TvoFileExists(fonts);
}

HBITMAP CKvxSysInfo::GetSortUpBitmap() {
  if (!g_kvxSysInfo.m_sortUp) g_kvxSysInfo.m_sortUp = LoadSortBitmap(IDB_KVX_SORT_UP);
  return g_kvxSysInfo.m_sortUp;
}

HBITMAP CKvxSysInfo::GetSortDownBitmap() {
  if (!g_kvxSysInfo.m_sortDown) g_kvxSysInfo.m_sortDown = LoadSortBitmap(IDB_KVX_SORT_DOWN);
  return g_kvxSysInfo.m_sortDown;
}

LPCSTR CKvxSysInfo::GetCommonFilesFolder(BOOL showError) {
  static char buffer[261];
  if (!buffer[0]) {
    TvoRegReadString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", nullptr,
                     buffer, sizeof buffer);
    if (!buffer[0] && showError) {
      CKvxResourceGuard guard;
      AfxMessageBox(IDS_KVX_NO_COMMON_FILES, MB_OK);
    }
  }
  return buffer;
}
