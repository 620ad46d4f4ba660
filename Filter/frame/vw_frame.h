// What every viewer plug-in shares: the settings record, the plug-in's module and resources,
// the frame "FileView_Main" with its tool bar, tool tips, viewer menu and font commands, and
// the plug-in side of FileView_DisplayFile. Each plug-in supplies its traits, its frame class
// (derived from CFileViewFrame) and its settings.
#pragma once
#include "FileViewRequest.h"
#include "framework/framework.h"
#include "vw_ids.h"

// How a plug-in's frame differs from the others.
struct VwTraits {
  enum FontKind { kNoFont, kBoldGuiFont, kCourierFont };
  enum PaintKind { kPaintNothing, kPaintWhileViewHidden, kPaintWhenMessage };
  const char* settingsKey;  // below "Software\Tarvoni\SharedData\Viewer\"; null: none
  FontKind font;
  bool fontCommands;          // 15400-15402 and the stored "Font"
  bool contextMenu;           // first popup of menu 15200 on WM_CONTEXTMENU
  bool fillBackground;        // WM_ERASEBKGND fills before the separator
  PaintKind paint;            // the frame paints the message text
  int toolBarHeight;          // the tool bar's height; the view starts 2 pixels lower
  bool messageFromRequest;    // the record's message starts from the request's msgText
};
extern const VwTraits g_vwTraits;

// The settings record: one for the loaded plug-in.
struct VwRecord {
  CString path;
  BOOL noToolBar = FALSE;
  CString message;
  COLORREF background = 0;
  COLORREF text = 0;
  CFont font;
  HWND host = nullptr;
};
VwRecord& VwSettings();

// The plug-in's module: its instance, its resources (the host's ".loc" satellite when that
// has the host program's file version) and the first-call start-up.
class CFileViewApp {
 public:
  HINSTANCE Instance() const { return m_instance; }
  HINSTANCE Resources() const { return m_resources ? m_resources : m_instance; }
  bool HasSatellite() const { return m_satellite != nullptr; }
  void Attach(HINSTANCE instance) { m_instance = instance; }
  // Once per load, on the first request.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual ~CFileViewApp() = default;
  bool m_initialised = false;

 protected:
  HINSTANCE m_instance = nullptr;
  HINSTANCE m_resources = nullptr;
  HMODULE m_satellite = nullptr;
};
CFileViewApp& VwApp();
// Set by a plug-in with an application object of its own (before its first request).
void VwSetApp(CFileViewApp* app);

// While it lives the framework's instance and resource handles are the plug-in's.
class CVwModuleGuard {
 public:
  CVwModuleGuard();
  ~CVwModuleGuard();
  CVwModuleGuard(const CVwModuleGuard&) = delete;
  CVwModuleGuard& operator=(const CVwModuleGuard&) = delete;

 private:
  HINSTANCE m_instance;
  HINSTANCE m_resources;
};

// A string of the plug-in's resources (at most 1023 characters); empty when missing.
CString VwLoadString(UINT id);
// The part of a string resource behind its "\n" (the tool tip).
CString VwToolTipText(UINT id);
// The registry key of the plug-in's settings ("" without one).
CString VwSettingsKey();
// DWORD setting of the plug-in's key; the default when missing.
DWORD VwReadDword(const char* name, DWORD fallback);
void VwWriteDword(const char* name, DWORD value);
// The record's font: the stored "Font" value of font-capable plug-ins, else the default.
void VwLoadViewFont();
void VwSaveViewFont();
// Sends the message to every window below the given one (the whole depth).
void VwSendToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The viewer choice menu from "Filter.ini" beside the plug-in at (x, y): TRUE when another
// viewer was chosen (the host got WM_KVX_VIEWERSELECT with its library name).
BOOL ShowViewerMenu(HWND host, int x, int y);

class CFileViewFrame : public CWnd {
  DECLARE_DYNAMIC(CFileViewFrame)
 public:
  CFileViewFrame() = default;
  virtual BOOL Create(CWnd* host);
  BOOL HasToolBar() const { return m_toolBar.GetSafeHwnd() != nullptr; }
  CToolBar& ToolBar() { return m_toolBar; }
  // Font commands: +1 / -1 point steps (4 to 120 points) or 0 for the font dialog.
  BOOL ChangeViewFont(int step);

 protected:
  // The view: child 102 of the frame; FALSE ends the frame's creation.
  virtual BOOL CreateView() = 0;
  virtual CWnd* View() = 0;
  // The plug-in's load step, after the view exists.
  virtual void OnViewCreated() {}
  // The view's place; the default puts it below the tool bar or over the whole frame.
  virtual void PlaceView(int cx, int cy);
  // The context menu popup before it is shown (the dump view puts its radio mark).
  virtual void PrepareContextMenu(HMENU) {}

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;

  int OnCreate(LPCREATESTRUCTA cs);
  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnSetFocus(CWnd* old);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnViewerChoice();
  void OnFontDialog();
  void OnFontBigger();
  void OnFontSmaller();
  // The separator under the tool bar (and the fill of plug-ins that fill).
  void DrawBackground(HDC dc);
  void PaintMessage(HDC dc);
  // The frame's own painting (the message text of the plug-ins that paint it).
  void PaintContent(HDC dc);
  LRESULT OnPrintClient(WPARAM dc, LPARAM flags);

  CToolBar m_toolBar;
  BOOL m_created = FALSE;
  DECLARE_MESSAGE_MAP()
};

// FileView_DisplayFile of a plug-in: the general steps around the plug-in's frame.
HWND VwDisplayFile(FileViewRequest* request, CFileViewFrame* (*newFrame)());
// The parts of it: the size and the test-open (FALSE with msgText filled), the record from the
// request, and the frame made on the host (null with msgText filled).
BOOL VwCheckRequest(FileViewRequest* request);
void VwTakeRequest(const FileViewRequest* request);
CFileViewFrame* VwCreateFrame(FileViewRequest* request, CFileViewFrame* (*newFrame)());
// The error text into msgText (511 characters at most and a NUL).
void VwSetRequestText(FileViewRequest* request, const CString& text);

// The plug-in's export and entry point around its frame factory.
#define VW_PLUGIN_ENTRY(newFrame)                                                     \
  extern "C" __declspec(dllexport) HWND FileView_DisplayFile(FileViewRequest* request) { \
    return VwDisplayFile(request, newFrame);                                          \
  }                                                                                   \
  extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {          \
    if (reason == DLL_PROCESS_ATTACH) VwApp().Attach(instance);                       \
    if (reason == DLL_PROCESS_DETACH && VwApp().m_initialised) VwApp().ExitInstance(); \
    return TRUE;                                                                      \
  }
