// CKvxFolderSizeTree: a folder as a tree of its subfolders, each labelled with its name and the
// total size of the files below it, biggest first. One worker thread walks the folder, inserts
// the subfolders as it meets them and labels each folder once its total is known; it works the
// tree through messages, which the window's thread serves.
#pragma once
#include "KvxPath.h"
#include "framework/framework.h"

// The folder of one tree item (its lParam).
class CKvxFolderSizeNode : public CObject {
 public:
  explicit CKvxFolderSizeNode(LPCSTR path);
  CString m_path;
  ULONGLONG m_total;
  CString m_displayName;
  int m_icon;
  int m_openIcon;
  BOOL m_hasSubfolders;
};

class CKvxFolderSizeTree : public CTreeCtrl {
  DECLARE_DYNAMIC(CKvxFolderSizeTree)
 public:
  CKvxFolderSizeTree();
  ~CKvxFolderSizeTree() override;

  // Window style the tree is created with.
  static constexpr DWORD kStyle = WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  // Shows and counts the folder; an empty path stops a count and keeps the items (0).
  BOOL SetFolder(LPCSTR path);
  void SetColors(COLORREF text, COLORREF selectedText, COLORREF background, COLORREF selectedBackground);
  // No image list when the window is created (call before).
  void HideIcons();
  // TRUE while a count runs.
  BOOL IsCounting() const;

  CKvxPath m_folder;
  TVINSERTSTRUCTA m_insert;
  HTREEITEM m_root;
  HANDLE m_hThread;
  HANDLE m_hStopEvent;
  volatile LONG m_bFinished;
  BOOL m_bCustomColors;
  BOOL m_bShowIcons;
  COLORREF m_clrText;
  COLORREF m_clrSelText;
  COLORREF m_clrBackground;
  COLORREF m_clrSelBackground;

 protected:
  int OnCreate(LPCREATESTRUCTA create);
  void OnDestroy();
  void OnChar(UINT ch, UINT repeat, UINT flags);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  LRESULT OnFontChanged(WPARAM, LPARAM);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnDeleteItem(NMHDR* header, LRESULT* result);
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void StopWorker();
  static DWORD WINAPI WorkerProc(LPVOID self);
  // 0 when counted, -1 when stopped.
  int CountFolder(HTREEITEM item, CKvxFolderSizeNode* node, CKvxFolderSizeNode* parent);
  BOOL Stopped() const;
  HTREEITEM InsertNode(HTREEITEM parent, CKvxFolderSizeNode* node);
};
