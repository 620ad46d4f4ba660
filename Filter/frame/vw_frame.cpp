// The viewer frame shared by the plug-ins.
#include "vw_frame.h"

#include <cstring>
#include <vector>

#include "KvxFont.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

IMPLEMENT_DYNAMIC(CFileViewFrame, CWnd)

namespace {

CFileViewApp g_defaultApp;
CFileViewApp* g_app = &g_defaultApp;

// One record a loaded plug-in, its colours from the system at load.
VwRecord& Record() {
  static VwRecord* record = [] {
    auto* r = new VwRecord;
    r->background = ::GetSysColor(COLOR_WINDOW);
    r->text = ::GetSysColor(COLOR_WINDOWTEXT);
    return r;
  }();
  return *record;
}

constexpr const char* kViewerKey = "Software\\Tarvoni\\SharedData\\Viewer\\";
constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 120;

// The plug-in's default font.
void MakeDefaultFont(CFont& font) {
  font.DeleteObject();
  if (g_vwTraits.font == VwTraits::kCourierFont) {
    LOGFONTA lf = {};
    lf.lfHeight = 100;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Courier New");
    font.CreatePointFontIndirect(&lf);
  } else if (g_vwTraits.font == VwTraits::kBoldGuiFont) {
    LOGFONTA lf = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    font.CreateFontIndirect(&lf);
  }
}

}  // namespace

VwRecord& VwSettings() { return Record(); }
CFileViewApp& VwApp() { return *g_app; }
void VwSetApp(CFileViewApp* app) { g_app = app ? app : &g_defaultApp; }

BOOL CFileViewApp::InitInstance() {
  // The host program's satellite: its file name with ".loc", when it has the same version.
  char program[kTvoMaxPath] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, program, sizeof program);
  if (n == 0 || n >= sizeof program) return TRUE;
  char satellite[kTvoMaxPath] = {};
  std::strcpy(satellite, program);
  TvoPathRemoveExtension(satellite);
  if (!TvoPathAddExtension(satellite, ".loc")) return TRUE;
  if (!TvoIsSameFileVersion(program, satellite)) return TRUE;
  m_satellite = ::LoadLibraryExA(satellite, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (m_satellite) m_resources = m_satellite;
  return TRUE;
}

int CFileViewApp::ExitInstance() {
  if (m_satellite) ::FreeLibrary(m_satellite);
  m_satellite = nullptr;
  m_resources = nullptr;
  return 0;
}

CVwModuleGuard::CVwModuleGuard() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  m_instance = state->m_hCurrentInstanceHandle;
  m_resources = state->m_hCurrentResourceHandle;
  state->m_hCurrentInstanceHandle = VwApp().Instance();
  state->m_hCurrentResourceHandle = VwApp().Resources();
}

CVwModuleGuard::~CVwModuleGuard() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = m_instance;
  state->m_hCurrentResourceHandle = m_resources;
}

CString VwLoadString(UINT id) {
  char text[1024] = {};
  if (::LoadStringA(VwApp().Resources(), id, text, sizeof text) <= 0) return CString();
  return CString(text);
}

CString VwToolTipText(UINT id) {
  const CString text = VwLoadString(id);
  const int at = text.Find('\n');
  return at < 0 ? CString() : text.Mid(at + 1);
}

CString VwSettingsKey() {
  if (!g_vwTraits.settingsKey) return CString();
  return CString(kViewerKey) + g_vwTraits.settingsKey;
}

DWORD VwReadDword(const char* name, DWORD fallback) {
  DWORD value = fallback;
  DWORD size = sizeof value;
  DWORD type = 0;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, VwSettingsKey(), 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD read = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof read)
    value = read;
  ::RegCloseKey(key);
  return value;
}

void VwWriteDword(const char* name, DWORD value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, VwSettingsKey(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  ::RegCloseKey(key);
}

void VwLoadViewFont() {
  CFont& font = Record().font;
  if (g_vwTraits.fontCommands) {
    CFont stored;
    if (CKvxFontHelper::ReadRegistryFont(VwSettingsKey(), "Font", stored)) {
      font.DeleteObject();
      font.Attach(stored.Detach());
      return;
    }
  } else if (font.GetSafeHandle()) {
    return;  // made once at load
  }
  MakeDefaultFont(font);
}

void VwSaveViewFont() {
  if (g_vwTraits.fontCommands) CKvxFontHelper::WriteRegistryFont(VwSettingsKey(), "Font", Record().font);
}

namespace {
BOOL CALLBACK SendToChild(HWND child, LPARAM context) {
  // EnumChildWindows walks the whole depth.
  const auto* m = reinterpret_cast<const MSG*>(context);
  ::SendMessageA(child, m->message, m->wParam, m->lParam);
  return TRUE;
}
}  // namespace

void VwSendToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m = {};
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  ::EnumChildWindows(window, SendToChild, reinterpret_cast<LPARAM>(&m));
}

BOOL ShowViewerMenu(HWND host, int x, int y) {
  CKvxPath ini;
  {
    CVwModuleGuard guard;
    ini.LoadModuleFolder();
  }
  ini.Append("Filter.ini");
  std::vector<char> keys(2048, 0);
  const DWORD n = ::GetPrivateProfileStringA("Viewer", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                             ini);
  if (n == 0 || keys[0] == 0) return FALSE;
  CKvxPath self;
  {
    CVwModuleGuard guard;
    self.LoadModuleFileName();
  }
  const CString selfName = self.FindFileName();
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return FALSE;
  std::vector<CString> values;
  int checked = 0;
  for (const char* key = keys.data(); *key && key < keys.data() + n; key += std::strlen(key) + 1) {
    const int index = static_cast<int>(values.size());
    char value[261] = {};
    ::GetPrivateProfileStringA("Viewer", key, "", value, sizeof value, ini);
    values.emplace_back(value);
    ::AppendMenuA(menu, MF_STRING, ID_VW_VIEWER_FIRST + index, key);
    if (selfName.CompareNoCase(value) == 0) checked = index;
  }
  ::CheckMenuItem(menu, ID_VW_VIEWER_FIRST + checked, MF_BYCOMMAND | MF_CHECKED);
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, host, nullptr));
  ::DestroyMenu(menu);
  if (chosen == 0 || chosen == static_cast<UINT>(ID_VW_VIEWER_FIRST + checked)) return FALSE;
  const size_t index = chosen - ID_VW_VIEWER_FIRST;
  if (index >= values.size()) return FALSE;
  ::SendMessageA(host, WM_KVX_VIEWERSELECT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(values[index])));
  return TRUE;
}

// The frame.

BEGIN_MESSAGE_MAP(CFileViewFrame, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
  ON_WM_SETFOCUS()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_VW_VIEWER, OnViewerChoice)
  ON_COMMAND(ID_VW_FONT, OnFontDialog)
  ON_COMMAND(ID_VW_FONT_BIGGER, OnFontBigger)
  ON_COMMAND(ID_VW_FONT_SMALLER, OnFontSmaller)
END_MESSAGE_MAP()

BOOL CFileViewFrame::Create(CWnd* host) {
  CVwModuleGuard guard;
  KvxInitControls(kKvxRegisterChildClass);
  RECT rect = {};
  if (host && host->GetSafeHwnd()) ::GetClientRect(host->GetSafeHwnd(), &rect);
  m_created = CWnd::CreateEx(0, "KvxChild", "FileView_Main",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, host, IDC_VW_FRAME);
  return m_created;
}

BOOL CFileViewFrame::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  return CWnd::PreCreateWindow(cs);
}

LRESULT CFileViewFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CVwModuleGuard guard;
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CFileViewFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menu and tool-bar commands go to the view first.
  const UINT id = LOWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  const bool command = !control || (HasToolBar() && control == m_toolBar.GetSafeHwnd());
  if (command) {
    CWnd* view = View();
    FwMsg msg = {WM_COMMAND, wParam, lParam, 0};
    if (view && view->GetSafeHwnd() && view->OnCmdMsg(id, 0, &msg)) return TRUE;
    FwMsg own = {WM_COMMAND, wParam, lParam, 0};
    if (DispatchCommand(WM_COMMAND, 0, id, own)) return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CFileViewFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->code == TBN_GETINFOTIPA) {
    auto* tip = reinterpret_cast<NMTBGETINFOTIPA*>(lParam);
    if (tip->pszText && tip->cchTextMax > 0) {
      const CString text = VwToolTipText(static_cast<UINT>(tip->iItem));
      std::strncpy(tip->pszText, text, static_cast<size_t>(tip->cchTextMax) - 1);
      tip->pszText[tip->cchTextMax - 1] = 0;
    }
  }
  return CWnd::OnNotify(wParam, lParam, result);
}

void CFileViewFrame::PostNcDestroy() {
  // A window that failed in its creation leaves the object to the one who made it.
  if (m_created) delete this;
}

int CFileViewFrame::OnCreate(LPCREATESTRUCTA cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!VwSettings().noToolBar) {
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS,
                            AFX_IDW_TOOLBAR) ||
        !m_toolBar.LoadToolBar(IDR_VW_TOOLBAR)) {
      if (m_toolBar.GetSafeHwnd()) m_toolBar.DestroyWindow();
    }
  }
  if (!CreateView()) return -1;
  OnViewCreated();
  return 0;
}

void CFileViewFrame::PlaceView(int cx, int cy) {
  CWnd* view = View();
  if (!view || !view->GetSafeHwnd()) return;
  const int top = HasToolBar() ? g_vwTraits.toolBarHeight + 2 : 0;
  ::MoveWindow(view->GetSafeHwnd(), 0, top, cx, cy - top, TRUE);
}

void CFileViewFrame::OnSize(UINT type, int cx, int cy) {
  Default();
  (void)type;
  if (HasToolBar()) ::MoveWindow(m_toolBar.GetSafeHwnd(), 0, 0, cx, g_vwTraits.toolBarHeight, TRUE);
  PlaceView(cx, cy);
}

void CFileViewFrame::DrawBackground(HDC dc) {
  RECT client = {};
  ::GetClientRect(m_hWnd, &client);
  if (g_vwTraits.fillBackground) {
    HBRUSH brush = ::CreateSolidBrush(VwSettings().background);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
  }
  if (!HasToolBar()) return;
  RECT bar = {};
  ::GetWindowRect(m_toolBar.GetSafeHwnd(), &bar);
  const int h = bar.bottom - bar.top;
  extern CKvxSysInfo g_kvxSysInfo;
  HGDIOBJ old = ::SelectObject(dc, g_kvxSysInfo.m_pens[kKvxPenBtnShadow]);
  ::MoveToEx(dc, 0, h, nullptr);
  ::LineTo(dc, client.right, h);
  ::SelectObject(dc, g_kvxSysInfo.m_pens[kKvxPen3dLight]);
  ::MoveToEx(dc, 0, h + 1, nullptr);
  ::LineTo(dc, client.right, h + 1);
  ::SelectObject(dc, old);
}

BOOL CFileViewFrame::OnEraseBkgnd(CDC* dc) {
  DrawBackground(dc->GetSafeHdc());
  return TRUE;
}

void CFileViewFrame::PaintMessage(HDC dc) {
  RECT area = {};
  ::GetClientRect(m_hWnd, &area);
  const int bar = HasToolBar() ? g_vwTraits.toolBarHeight : 0;
  area.left += 20;
  area.right -= 20;
  area.bottom -= 20;
  area.top += bar + 20;
  const VwRecord& record = VwSettings();
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, record.text);
  HGDIOBJ old = record.font.GetSafeHandle() ? ::SelectObject(dc, record.font.GetSafeHandle()) : nullptr;
  CString text = record.message;
  ::DrawTextA(dc, text, -1, &area, DT_WORDBREAK | DT_NOPREFIX);
  if (old) ::SelectObject(dc, old);
}

void CFileViewFrame::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  PaintContent(dc);
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CFileViewFrame::OnPrintClient(WPARAM dc, LPARAM) {
  PaintContent(reinterpret_cast<HDC>(dc));
  return 0;
}

void CFileViewFrame::PaintContent(HDC dc) {
  bool paint = false;
  if (g_vwTraits.paint == VwTraits::kPaintWhenMessage) paint = !VwSettings().message.IsEmpty();
  if (g_vwTraits.paint == VwTraits::kPaintWhileViewHidden) {
    CWnd* view = View();
    paint = !view || !view->GetSafeHwnd() || !::IsWindowVisible(view->GetSafeHwnd());
  }
  if (paint) PaintMessage(dc);
}

void CFileViewFrame::OnSetFocus(CWnd*) {
  CWnd* view = View();
  if (view && view->GetSafeHwnd()) ::SetFocus(view->GetSafeHwnd());
}

void CFileViewFrame::OnContextMenu(CWnd*, CPoint point) {
  if (!g_vwTraits.contextMenu) {
    Default();
    return;
  }
  HMENU menu = ::LoadMenuA(VwApp().Resources(), MAKEINTRESOURCEA(IDR_VW_MENU));
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  if (popup) {
    PrepareContextMenu(popup);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
}

void CFileViewFrame::OnViewerChoice() {
  if (!HasToolBar()) {
    ShowViewerMenu(::GetParent(m_hWnd), 0, 0);
    return;
  }
  HWND bar = m_toolBar.GetSafeHwnd();
  RECT button = {};
  ::SendMessageA(bar, TB_GETRECT, ID_VW_VIEWER, reinterpret_cast<LPARAM>(&button));
  ::MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&button), 2);
  ::SendMessageA(bar, TB_SETSTATE, ID_VW_VIEWER, MAKELONG(TBSTATE_ENABLED | TBSTATE_PRESSED, 0));
  ShowViewerMenu(::GetParent(m_hWnd), button.left, button.bottom);
  if (::IsWindow(bar)) ::SendMessageA(bar, TB_SETSTATE, ID_VW_VIEWER, MAKELONG(TBSTATE_ENABLED, 0));
}

BOOL CFileViewFrame::ChangeViewFont(int step) {
  CKvxFontHelper helper;
  helper.m_minPoints = kMinPoints;
  helper.m_maxPoints = kMaxPoints;
  CFont& font = VwSettings().font;
  BOOL changed = FALSE;
  if (step == 0) {
    changed = helper.ChangeFont(font, 0, this, CF_SCREENFONTS | CF_FORCEFONTEXIST | CF_NOSCRIPTSEL);
  } else {
    changed = helper.ChangeFont(font, step, this, 0);
  }
  if (!changed) return FALSE;
  VwSaveViewFont();
  VwSendToDescendants(m_hWnd, WM_KVX_FONTCHANGED, 0, 0);
  return TRUE;
}

void CFileViewFrame::OnFontDialog() {
  if (g_vwTraits.fontCommands) ChangeViewFont(0);
}
void CFileViewFrame::OnFontBigger() {
  if (g_vwTraits.fontCommands) ChangeViewFont(+1);
}
void CFileViewFrame::OnFontSmaller() {
  if (g_vwTraits.fontCommands) ChangeViewFont(-1);
}

void VwSetRequestText(FileViewRequest* request, const CString& text) {
  std::strncpy(request->msgText, text, sizeof request->msgText - 1);
  request->msgText[sizeof request->msgText - 1] = 0;
}

BOOL VwCheckRequest(FileViewRequest* request) {
  CFileViewApp& app = VwApp();
  if (!app.m_initialised) {
    app.m_initialised = true;
    app.InitInstance();
  }
  if (request->cbSize != kFileViewRequestSize) {
    VwSetRequestText(request, KvxGetSystemErrorText(ERROR_INSUFFICIENT_BUFFER));
    return FALSE;
  }
  request->path[sizeof request->path - 1] = 0;
  request->msgText[sizeof request->msgText - 1] = 0;
  HANDLE file = ::CreateFileA(request->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    VwSetRequestText(request, KvxGetSystemErrorText(::GetLastError()));
    return FALSE;
  }
  ::CloseHandle(file);
  return TRUE;
}

void VwTakeRequest(const FileViewRequest* request) {
  VwRecord& record = VwSettings();
  record.path = request->path;
  record.message = g_vwTraits.messageFromRequest ? CString(request->msgText) : CString();
  if (request->flags & FV_COLORS) {
    record.background = request->clrBackground;
    record.text = request->clrText;
  }
  if (request->flags & FV_NOTOOLBAR) record.noToolBar = TRUE;
  record.host = request->hwndHost;
}

CFileViewFrame* VwCreateFrame(FileViewRequest* request, CFileViewFrame* (*newFrame)()) {
  CFileViewFrame* frame = newFrame();
  if (!frame) {
    VwSetRequestText(request, KvxGetSystemErrorText(ERROR_OUTOFMEMORY));
    return nullptr;
  }
  ::SetLastError(0);
  if (!frame->Create(CWnd::FromHandle(request->hwndHost))) {
    const DWORD error = ::GetLastError();
    delete frame;
    VwSetRequestText(request, KvxGetSystemErrorText(error));
    return nullptr;
  }
  return frame;
}

HWND VwDisplayFile(FileViewRequest* request, CFileViewFrame* (*newFrame)()) {
  if (!request) return nullptr;
  CVwModuleGuard guard;
  if (!VwCheckRequest(request)) return nullptr;
  VwLoadViewFont();
  VwTakeRequest(request);
  CFileViewFrame* frame = VwCreateFrame(request, newFrame);
  return frame ? frame->GetSafeHwnd() : nullptr;
}
