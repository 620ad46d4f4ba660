// The quick-view pane: viewer plug-ins for files, the folder-size tree for folders.
#include "kvx_quickview.h"

#include <cstring>

#include "FileViewRequest.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "kvx_quickview_ids.h"

namespace {

const UINT kFolderTreeId = 101;

struct WaitCursor {
  WaitCursor() : previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(previous); }
  HCURSOR previous;
};

BOOL CALLBACK TellShown(HWND window, LPARAM) {
  ::SendMessageA(window, WM_KVX_VIEWERSHOWN, 0, 0);
  return TRUE;
}

}  // namespace

CKvxQuickView::CKvxQuickView()
    : m_pParent(nullptr),
      m_bFolderControl(FALSE),
      m_currentPath("-1"),
      m_bTemporary(FALSE),
      m_bWipe(FALSE),
      m_hViewer(nullptr),
      m_hPlugin(nullptr),
      m_hProgress(nullptr),
      m_charForward{},
      m_clrBackground(::GetSysColor(COLOR_WINDOW)),
      m_clrText(::GetSysColor(COLOR_WINDOWTEXT)) {
  char common[MAX_PATH] = {0};
  TvoRegReadString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", "", common,
                   MAX_PATH);
  m_viewerFolder = common;
  m_viewerFolder.Append("Tarvoni\\Viewer");
  m_iniPath = m_viewerFolder;
  m_iniPath.Append("Filter.Ini");
}

CKvxQuickView::~CKvxQuickView() { Unload(); }

BOOL CKvxQuickView::Create(CWnd* parent, BOOL withFolderControl) {
  m_pParent = parent;
  m_bFolderControl = withFolderControl;
  m_charForward.receiver = m_hWnd;
  if (!withFolderControl || !parent) return FALSE;
  return m_folderTree.Create(CRect(0, 0, 0, 0), parent, kFolderTreeId);
}

HWND CKvxQuickView::SetProgressWnd(HWND progress) {
  m_hProgress = progress;
  return progress;
}

void CKvxQuickView::SetColors(COLORREF text, COLORREF selectedText, COLORREF background,
                              COLORREF selectedBackground) {
  m_clrText = text;
  m_clrBackground = background;
  m_folderTree.SetColors(text, selectedText, background, selectedBackground);
}

void CKvxQuickView::HideFolderIcons() { m_folderTree.HideIcons(); }

LPCSTR CKvxQuickView::GetViewerFolder() const { return m_viewerFolder; }

void CKvxQuickView::SetPaneText(UINT id, LPCSTR insert) {
  CKvxResourceGuard guard;
  CString text;
  text.LoadString(id);
  if (insert) text.Replace("%1", insert);
  m_paneText = text;
}

int CKvxQuickView::ShowPath(LPCSTR path, BOOL temporary, BOOL wipe) {
  const CString given = path ? path : "";
  if (lstrcmpiA(given, m_currentPath) == 0) return 1;
  if (m_hWnd) ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  if (m_hProgress) ::SendMessageA(m_hProgress, WM_SETREDRAW, TRUE, 0);
  Unload();
  CKvxPath asPath(given);
  if (given.IsEmpty() || (!m_bFolderControl && asPath.DirectoryExists())) {
    HideFolder();
    UnloadViewer(TRUE);
    SetPaneText(IDS_KVX_QV_NOT_POSSIBLE);
  } else if (asPath.DirectoryExists()) {
    ShowFolder(given);
  } else {
    HideFolder();
    UnloadViewer(TRUE);
    if (!DisplayFile(given, nullptr)) {
      if (temporary) TvoDeleteFile(given, wipe, 1, 2, 0);
      if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
      }
    }
  }
  m_currentPath = given;
  m_bTemporary = temporary;
  m_bWipe = wipe;
  RecalcLayout();
  if (m_hWnd) {
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  return 1;
}

BOOL CKvxQuickView::Unload() { return UnloadViewer(TRUE); }

BOOL CKvxQuickView::DisplayFile(LPCSTR path, LPCSTR dllName) {
  WaitCursor wait;
  if (!path) path = "";
  char plugin[MAX_PATH] = {0};
  if (dllName && *dllName) {
    lstrcpynA(plugin, dllName, MAX_PATH);
  } else {
    LPCSTR ext = TvoPathFindExtension(path);
    if (*ext) GetPrivateProfileStringA("Default", ext + 1, "", plugin, MAX_PATH, m_iniPath);
    if (!*plugin) GetPrivateProfileStringA("Default", "Default", "", plugin, MAX_PATH, m_iniPath);
  }
  if (!*plugin) {
    SetPaneText(IDS_KVX_QV_NO_VIEWER);
    return FALSE;
  }
  CKvxPath library(m_viewerFolder);
  m_hPlugin = library.Append(plugin) ? ::LoadLibraryA(library) : nullptr;
  if (!m_hPlugin) {
    SetPaneText(IDS_KVX_QV_DLL_NOT_LOADED, plugin);
    return FALSE;
  }
  auto display = reinterpret_cast<FileViewDisplayFileProc>(
      reinterpret_cast<void*>(::GetProcAddress(m_hPlugin, "FileView_DisplayFile")));
  if (!display) {
    SetPaneText(IDS_KVX_QV_NO_EXPORT);
    return FALSE;
  }
  if (m_hProgress) {
    ::ShowWindow(m_hProgress, SW_SHOW);
    ::PostMessageA(m_hProgress, WM_KVX_SETPROGRESS, 0, 0);
  }
  FileViewRequest request;
  std::memset(&request, 0, sizeof request);
  request.cbSize = kFileViewRequestSize;
  request.flags = FV_PROGRESSWND | FV_COLORS;
  lstrcpynA(request.path, path, sizeof request.path);
  request.hwndHost = m_hWnd;
  request.hwndProgress = m_hProgress;
  request.clrBackground = m_clrBackground;
  request.clrText = m_clrText;
  m_hViewer = display(&request);
  if (m_hProgress) ::PostMessageA(m_hProgress, WM_KVX_SETPROGRESS, 0, 0);
  if (!m_hViewer) {
    request.msgText[sizeof request.msgText - 1] = '\0';
    if (request.msgText[0])
      m_paneText = request.msgText;
    else
      SetPaneText(IDS_KVX_QV_READ_ERROR);
    return FALSE;
  }
  HWND previous = ::SetFocus(m_hViewer);
  HWND focus = ::GetFocus();
  // Only a window of the viewer is subclassed: the pane itself receives what is forwarded.
  if (focus && (focus == m_hViewer || ::IsChild(m_hViewer, focus))) {
    m_charForward.focus = focus;
    m_charForward.previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(focus, GWLP_WNDPROC));
    ::SetWindowLongPtrA(focus, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_charForward));
    ::SetWindowLongPtrA(focus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QuickViewCharProc));
  }
  ::EnumChildWindows(m_hViewer, TellShown, 0);
  if (previous) ::SetFocus(previous);
  return ::IsWindow(m_hViewer);
}

LRESULT CALLBACK QuickViewCharProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* forward = reinterpret_cast<KvxCharForward*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!forward || !forward->previous) return 0;
  if (message == WM_CHAR && ::SendMessageA(forward->receiver, WM_CHAR, wParam, lParam) == 0) return 0;
  return ::CallWindowProcA(forward->previous, window, message, wParam, lParam);
}

BOOL CKvxQuickView::UnloadViewer(BOOL forget) {
  if (m_charForward.focus && m_charForward.previous && ::IsWindow(m_charForward.focus)) {
    ::SetWindowLongPtrA(m_charForward.focus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_charForward.previous));
    ::SetWindowLongPtrA(m_charForward.focus, GWLP_USERDATA, 0);
  }
  m_charForward.focus = nullptr;
  m_charForward.previous = nullptr;
  if (m_hViewer && ::IsWindow(m_hViewer)) ::DestroyWindow(m_hViewer);
  m_hViewer = nullptr;
  BOOL freed = FALSE;
  if (m_hPlugin) {
    freed = ::FreeLibrary(m_hPlugin);
    m_hPlugin = nullptr;
  }
  if (forget) {
    if (m_bTemporary && !m_currentPath.IsEmpty()) TvoDeleteFile(m_currentPath, m_bWipe, 1, 2, 0);
    m_bTemporary = FALSE;
    m_bWipe = FALSE;
    m_currentPath.Empty();
  }
  return freed;
}

int CKvxQuickView::ShowFolder(LPCSTR path) {
  UnloadViewer(TRUE);
  if (m_folderTree.m_hWnd) {
    m_folderTree.ShowWindow(SW_SHOWNORMAL);
    m_folderTree.SetFolder(path);
  }
  return 1;
}

BOOL CKvxQuickView::HideFolder() {
  if (!m_folderTree.m_hWnd) return FALSE;
  m_folderTree.ShowWindow(SW_HIDE);
  m_folderTree.SetFolder("");
  return TRUE;
}

void CKvxQuickView::RecalcLayout() {
  if (!m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (m_hViewer) ::MoveWindow(m_hViewer, 0, 0, client.right, client.bottom, TRUE);
  if (m_folderTree.m_hWnd) ::MoveWindow(m_folderTree.m_hWnd, 0, 0, client.right, client.bottom, TRUE);
  if (!m_hViewer && m_folderTree.m_hWnd && !m_folderTree.IsWindowVisible()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CKvxQuickView::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT area;
  ::GetClientRect(m_hWnd, &area);
  ::InflateRect(&area, -20, -20);
  ::OffsetRect(&area, 10, 10);
  HGDIOBJ font = g_kvxSysInfo.m_viewFont ? ::SelectObject(dc, g_kvxSysInfo.m_viewFont) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_clrText);
  ::DrawTextA(dc, m_paneText, m_paneText.GetLength(), &area, DT_WORDBREAK);
  if (font) ::SelectObject(dc, font);
  ::EndPaint(m_hWnd, &paint);
}

LRESULT CKvxQuickView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      RecalcLayout();
      break;
    case WM_SETFOCUS:
      if (m_hViewer)
        ::SetFocus(m_hViewer);
      else if (m_folderTree.m_hWnd && m_folderTree.IsWindowVisible())
        m_folderTree.SetFocus();
      break;
    case WM_PAINT:
      if (!m_paneText.IsEmpty()) OnPaint();
      break;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      HBRUSH brush = ::CreateSolidBrush(m_clrBackground);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      ::DeleteObject(brush);
      return 1;
    }
    case WM_QUERYNEWPALETTE:
      if (m_hViewer) return ::SendMessageA(m_hViewer, message, wParam, lParam);
      break;
    case WM_PALETTECHANGED:
      if (m_hViewer) ::SendMessageA(m_hViewer, message, wParam, lParam);
      break;
    case WM_NOTIFY: {
      // The tree's own notifications, when the pane window is no framework window that
      // reflects them.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      LRESULT result = 0;
      if (header && m_folderTree.m_hWnd && header->hwndFrom == m_folderTree.m_hWnd &&
          m_folderTree.OnChildNotify(message, wParam, lParam, &result))
        return result;
      break;
    }
    case WM_KVX_VIEWERSELECT:
      m_viewerOverride = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      ::PostMessageA(m_hWnd, WM_KVX_VIEWERRELOAD, 0, 0);
      return 0;
    case WM_KVX_VIEWERRELOAD:
      UnloadViewer(FALSE);
      DisplayFile(m_currentPath, m_viewerOverride);
      m_viewerOverride.Empty();
      RecalcLayout();
      return 0;
    default:
      break;
  }
  return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
}
