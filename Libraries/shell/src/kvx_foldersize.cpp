// The folder-size tree and its counting thread.
#include "kvx_foldersize.h"

#include <shellapi.h>

#include "FileViewRequest.h"
#include "KvxFunctions.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

IMPLEMENT_DYNAMIC(CKvxFolderSizeTree, CTreeCtrl)

CKvxFolderSizeNode::CKvxFolderSizeNode(LPCSTR path)
    : m_path(path), m_total(0), m_icon(0), m_openIcon(0), m_hasSubfolders(FALSE) {
  SHFILEINFOA info{};
  if (::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME)) {
    m_displayName = info.szDisplayName;
    m_icon = info.iIcon;
    m_hasSubfolders = (info.dwAttributes & SFGAO_HASSUBFOLDER) != 0;
  }
  if (m_displayName.IsEmpty()) m_displayName = TvoPathFindFileName(path);
  SHFILEINFOA open{};
  if (::SHGetFileInfoA(path, 0, &open, sizeof open, SHGFI_SYSICONINDEX | SHGFI_OPENICON)) m_openIcon = open.iIcon;
}

BEGIN_MESSAGE_MAP(CKvxFolderSizeTree, CTreeCtrl)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CHAR()
  ON_WM_MOUSEWHEEL()
  ON_MESSAGE(WM_KVX_FONTCHANGED, OnFontChanged)
  ON_NOTIFY_REFLECT(TVN_GETDISPINFOA, OnGetDispInfo)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMA, OnDeleteItem)
  ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnKeyDown)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CKvxFolderSizeTree::CKvxFolderSizeTree()
    : m_insert{},
      m_root(nullptr),
      m_hThread(nullptr),
      m_hStopEvent(nullptr),
      m_bFinished(0),
      m_bCustomColors(FALSE),
      m_bShowIcons(TRUE),
      m_clrText(0),
      m_clrSelText(0),
      m_clrBackground(0),
      m_clrSelBackground(0) {
  m_insert.hInsertAfter = TVI_SORT;
  m_insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  m_insert.item.pszText = LPSTR_TEXTCALLBACKA;
  m_insert.item.iImage = I_IMAGECALLBACK;
  m_insert.item.iSelectedImage = I_IMAGECALLBACK;
  m_insert.item.cChildren = I_CHILDRENCALLBACK;
}

CKvxFolderSizeTree::~CKvxFolderSizeTree() {
  StopWorker();
  if (m_hWnd) DestroyWindow();
}

BOOL CKvxFolderSizeTree::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CTreeCtrl::Create(kStyle, rect, parent, id);
}

void CKvxFolderSizeTree::SetColors(COLORREF text, COLORREF selectedText, COLORREF background,
                                   COLORREF selectedBackground) {
  m_clrText = text;
  m_clrSelText = selectedText;
  m_clrBackground = background;
  m_clrSelBackground = selectedBackground;
  m_bCustomColors = TRUE;
}

void CKvxFolderSizeTree::HideIcons() {
  m_bShowIcons = FALSE;
  m_insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
}

BOOL CKvxFolderSizeTree::IsCounting() const { return m_hThread && !m_bFinished && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT; }

int CKvxFolderSizeTree::OnCreate(LPCREATESTRUCTA create) {
  if (CTreeCtrl::OnCreate(create) == -1) return -1;
  if (m_bShowIcons) TreeView_SetImageList(m_hWnd, g_kvxSysInfo.m_smallImages, TVSIL_NORMAL);
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_kvxSysInfo.m_viewFont), FALSE);
  if (m_bCustomColors) {
    TreeView_SetBkColor(m_hWnd, m_clrBackground);
    TreeView_SetTextColor(m_hWnd, m_clrText);
  }
  return 0;
}

void CKvxFolderSizeTree::OnDestroy() {
  StopWorker();
  CTreeCtrl::OnDestroy();
}

BOOL CKvxFolderSizeTree::SetFolder(LPCSTR path) {
  StopWorker();
  m_folder = path ? path : "";
  if (m_folder.IsEmpty() || !m_hWnd) return FALSE;
  DeleteAllItems();
  auto* node = new CKvxFolderSizeNode(m_folder);
  m_root = InsertNode(TVI_ROOT, node);
  CString label;
  label.Format("%s (Z\xE4hle...)", static_cast<LPCSTR>(node->m_displayName));
  SetItemText(m_root, label);
  m_hStopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_bFinished = 0;
  DWORD id = 0;
  m_hThread = ::CreateThread(nullptr, 0, WorkerProc, this, 0, &id);
  return TRUE;
}

void CKvxFolderSizeTree::StopWorker() {
  if (!m_hThread) return;
  ::SetEvent(m_hStopEvent);
  // The worker works the tree through messages: serve them while waiting.
  if (!m_bFinished) KvxWaitWithMessages(m_hThread, TRUE, TRUE);
  ::WaitForSingleObject(m_hThread, INFINITE);
  ::CloseHandle(m_hThread);
  ::CloseHandle(m_hStopEvent);
  m_hThread = nullptr;
  m_hStopEvent = nullptr;
}

BOOL CKvxFolderSizeTree::Stopped() const { return ::WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0; }

DWORD WINAPI CKvxFolderSizeTree::WorkerProc(LPVOID self) {
  auto* tree = static_cast<CKvxFolderSizeTree*>(self);
  ::InterlockedExchange(&tree->m_bFinished, 0);
  auto* root = reinterpret_cast<CKvxFolderSizeNode*>(tree->GetItemData(tree->m_root));
  if (root && tree->CountFolder(tree->m_root, root, nullptr) == 0) ::InterlockedExchange(&tree->m_bFinished, 1);
  return 0;
}

HTREEITEM CKvxFolderSizeTree::InsertNode(HTREEITEM parent, CKvxFolderSizeNode* node) {
  TVINSERTSTRUCTA insert = m_insert;
  insert.hParent = parent;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  HTREEITEM item = InsertItem(&insert);
  if (!item) delete node;
  return item;
}

namespace {

int CALLBACK BySize(LPARAM a, LPARAM b, LPARAM) {
  const auto* x = reinterpret_cast<const CKvxFolderSizeNode*>(a);
  const auto* y = reinterpret_cast<const CKvxFolderSizeNode*>(b);
  const DWORD xHigh = static_cast<DWORD>(x->m_total >> 32), yHigh = static_cast<DWORD>(y->m_total >> 32);
  if (xHigh != yHigh) return xHigh > yHigh ? -1 : 1;
  const DWORD xLow = static_cast<DWORD>(x->m_total), yLow = static_cast<DWORD>(y->m_total);
  if (xLow != yLow) return xLow > yLow ? -1 : 1;
  return lstrcmpA(x->m_displayName, y->m_displayName);
}

}  // namespace

int CKvxFolderSizeTree::CountFolder(HTREEITEM item, CKvxFolderSizeNode* node, CKvxFolderSizeNode* parent) {
  if (Stopped()) return -1;
  CKvxPath pattern(node->m_path);
  pattern.Append("*.*");
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA(pattern, &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!lstrcmpA(found.cFileName, ".") || !lstrcmpA(found.cFileName, "..")) continue;
        CKvxPath sub(node->m_path);
        if (!sub.Append(found.cFileName)) continue;
        auto* child = new CKvxFolderSizeNode(sub);
        // The walk knows better than the shell's attributes that this folder has subfolders.
        node->m_hasSubfolders = TRUE;
        HTREEITEM childItem = InsertNode(item, child);
        if (!childItem) continue;
        if (CountFolder(childItem, child, node) == -1) {
          ::FindClose(find);
          return -1;
        }
        if (item == m_root) Expand(m_root, TVE_EXPAND);
      } else {
        node->m_total += (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      }
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
  }
  if (Stopped()) return -1;
  char size[64] = {0};
  TvoFormatFileSize64(node->m_total, size, sizeof size, FALSE);
  CString label;
  label.Format("%s (%s)", static_cast<LPCSTR>(node->m_displayName), size);
  SetItemText(item, label);
  TVSORTCB sort = {item, BySize, 0};
  SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  if (parent) parent->m_total += node->m_total;
  return 0;
}

void CKvxFolderSizeTree::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
  const auto* node = reinterpret_cast<const CKvxFolderSizeNode*>(info->item.lParam);
  if (node) {
    if (info->item.mask & TVIF_TEXT) lstrcpynA(info->item.pszText, node->m_displayName, info->item.cchTextMax);
    if (info->item.mask & TVIF_IMAGE) info->item.iImage = node->m_icon;
    if (info->item.mask & TVIF_SELECTEDIMAGE) info->item.iSelectedImage = node->m_openIcon;
    if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = node->m_hasSubfolders ? 1 : 0;
  }
  *result = 0;
}

void CKvxFolderSizeTree::OnDeleteItem(NMHDR* header, LRESULT* result) {
  auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
  delete reinterpret_cast<CKvxFolderSizeNode*>(view->itemOld.lParam);
  *result = 0;
}

void CKvxFolderSizeTree::OnKeyDown(NMHDR*, LRESULT* result) { *result = 0; }

void CKvxFolderSizeTree::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
  } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && m_bCustomColors) {
    const HTREEITEM item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    const BOOL selected = (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    draw->clrText = selected ? m_clrSelText : m_clrText;
    draw->clrTextBk = selected ? m_clrSelBackground : m_clrBackground;
  }
}

void CKvxFolderSizeTree::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CHAR, ch, MAKELPARAM(repeat, flags));
  if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) return;
  Default();
}

BOOL CKvxFolderSizeTree::OnMouseWheel(UINT, short delta, CPoint) {
  if (Default()) return TRUE;
  const UINT lines = TvoGetMouseScrollLines(FALSE);
  if (lines == static_cast<UINT>(-1)) {
    PostMessage(WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    for (UINT i = 0; i < lines; ++i) PostMessage(WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  return TRUE;
}

LRESULT CKvxFolderSizeTree::OnFontChanged(WPARAM, LPARAM) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_kvxSysInfo.m_viewFont), TRUE);
  Invalidate();
  return 0;
}
