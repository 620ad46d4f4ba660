// CKvxQuickView: the quick-view pane. The host hooks one of its windows with it and hands it
// paths: a folder is shown in a folder-size tree, a file by the viewer plug-in that "Filter.Ini"
// in the viewer folder names for its extension. The pane owns the plug-in's window and the
// loaded plug-in until the next path is shown.
#pragma once
#include "KvxPath.h"
#include "KvxSubclassWnd.h"
#include "kvx_foldersize.h"

// What the subclassed focus window of a viewer needs to forward typed characters to the pane.
struct KvxCharForward {
  HWND receiver;     // the hooked pane window
  HWND focus;        // the viewer's focus window, subclassed
  WNDPROC previous;  // its procedure before
};

class CKvxQuickView : public CKvxSubclassWnd {
 public:
  CKvxQuickView();
  ~CKvxQuickView() override;

  // Hook the pane window first: it becomes the receiver of forwarded characters. With the
  // folder control the folder-size tree is made as child 101 of the parent.
  BOOL Create(CWnd* parent, BOOL withFolderControl);
  HWND SetProgressWnd(HWND progress);
  void SetColors(COLORREF text, COLORREF selectedText, COLORREF background, COLORREF selectedBackground);
  // Before Create: the folder-size tree shows no icons.
  void HideFolderIcons();
  int ShowPath(LPCSTR path, BOOL temporary, BOOL wipe);
  BOOL Unload();
  BOOL DisplayFile(LPCSTR path, LPCSTR dllName);
  int ShowFolder(LPCSTR path);
  // Non-zero when a plug-in was freed; with forget the current path goes (and its temporary
  // file).
  BOOL UnloadViewer(BOOL forget);
  BOOL HideFolder();
  void RecalcLayout();
  LPCSTR GetViewerFolder() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWnd* m_pParent;
  BOOL m_bFolderControl;
  CString m_currentPath;
  BOOL m_bTemporary;
  BOOL m_bWipe;
  CKvxPath m_viewerFolder;
  CKvxPath m_iniPath;
  HWND m_hViewer;
  HINSTANCE m_hPlugin;
  HWND m_hProgress;
  CKvxFolderSizeTree m_folderTree;
  KvxCharForward m_charForward;
  CString m_paneText;
  COLORREF m_clrBackground;
  COLORREF m_clrText;
  CString m_viewerOverride;

 private:
  void SetPaneText(UINT id, LPCSTR insert = nullptr);
  void OnPaint();
};

// The window procedure put in place of the viewer focus window's.
LRESULT CALLBACK QuickViewCharProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
