// CKvxShellTreeCtrl.
#include "KvxShellTree.h"

#include "KvxSysInfo.h"

namespace {

constexpr DWORD kNameFlags = SHGDN_FORADDRESSBAR;

struct AddContext {
  CKvxShellTreeCtrl* tree;
  HTREEITEM parent;
};

// The wait cursor while the shell is asked, the previous one afterwards.
class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }

 private:
  HCURSOR m_previous;
};

}  // namespace

BEGIN_MESSAGE_MAP_DATA(CKvxShellTreeCtrl, CTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGA, OnItemExpanding)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMA, OnDeleteItem)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
END_MESSAGE_MAP_DATA()

CKvxShellTreeCtrl::CKvxShellTreeCtrl() = default;

CKvxShellTreeCtrl::~CKvxShellTreeCtrl() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DeleteAllItems();
}

void CKvxShellTreeCtrl::SetSystemImageList() {
  SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_kvxSysInfo.m_smallImages));
}

CKvxShellItem* CKvxShellTreeCtrl::GetShellItem(HTREEITEM item) const {
  return item ? reinterpret_cast<CKvxShellItem*>(GetItemData(item)) : nullptr;
}

BOOL CKvxShellTreeCtrl::AddChild(CKvxShellItem* item, LPARAM context) {
  auto* c = reinterpret_cast<AddContext*>(context);
  const ULONG attributes =
      item->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER, FALSE);
  if (!(attributes & SFGAO_FOLDER) || !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) return TRUE;
  auto* own = new CKvxShellItem;
  if (!own->Copy(*item)) {
    delete own;
    return TRUE;
  }
  CString text = own->GetDisplayName(kNameFlags);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = c->parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = text.GetBuffer(0);
  insert.item.iImage = own->GetIconIndex(SHGFI_SMALLICON);
  insert.item.iSelectedImage = own->GetIconIndex(SHGFI_SMALLICON | SHGFI_OPENICON);
  insert.item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(own);
  if (!c->tree->InsertItem(&insert)) delete own;
  return TRUE;
}

int CALLBACK CKvxShellTreeCtrl::CompareItems(LPARAM first, LPARAM second, LPARAM) {
  const auto* a = reinterpret_cast<const CKvxShellItem*>(first);
  const auto* b = reinterpret_cast<const CKvxShellItem*>(second);
  return a->Compare(*b) < 0 ? -1 : 1;
}

void CKvxShellTreeCtrl::AddChildren(HTREEITEM parent, const CKvxShellItem& item) {
  CKvxShellFolder folder;
  if (!folder.Init(item)) return;
  AddContext context{this, parent};
  folder.EnumItems(&AddChild, reinterpret_cast<LPARAM>(&context), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, nullptr);
  TVSORTCB sort = {};
  sort.hParent = parent;
  sort.lpfnCompare = &CompareItems;
  SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void CKvxShellTreeCtrl::FillFromDesktop() {
  SetRedraw(FALSE);
  DeleteAllItems();
  CKvxShellItem desktop;
  if (desktop.InitFromCsidl(CSIDL_DESKTOP, nullptr)) AddChildren(TVI_ROOT, desktop);
  if (HTREEITEM first = GetRootItem()) {
    Expand(first, TVE_EXPAND);
    SelectItem(first);
  }
  SetRedraw(TRUE);
}

void CKvxShellTreeCtrl::OnItemExpanding(NMHDR* header, LRESULT* result) {
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(header);
  *result = 0;  // the expansion goes on
  HTREEITEM item = tree->itemNew.hItem;
  if ((tree->action & TVE_EXPAND) && !(GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) &&
      !GetChildItem(item)) {
    if (CKvxShellItem* shell = GetShellItem(item)) AddChildren(item, *shell);
  }
}

void CKvxShellTreeCtrl::OnDeleteItem(NMHDR* header, LRESULT* result) {
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(header);
  delete reinterpret_cast<CKvxShellItem*>(tree->itemOld.lParam);
  *result = 0;
}

HTREEITEM CKvxShellTreeCtrl::FindItem(HTREEITEM from, const CKvxShellItem& item, const CString& name) const {
  for (HTREEITEM at = from; at; at = GetNextSiblingItem(at)) {
    const CKvxShellItem* shell = GetShellItem(at);
    if (shell && shell->Compare(item) == 0 && shell->GetDisplayName(kNameFlags) == name) return at;
    if (HTREEITEM child = GetChildItem(at)) {
      if (HTREEITEM found = FindItem(child, item, name)) return found;
    }
  }
  return nullptr;
}

BOOL CKvxShellTreeCtrl::SelectPath(LPCSTR path) {
  WaitCursor wait;
  CKvxShellItem target;
  if (!target.InitFromPath(path, nullptr)) return FALSE;
  HTREEITEM current = GetRootItem();
  const int depth = target.GetDepth();
  for (int n = 1; n <= depth; ++n) {
    CKvxShellItemIDList prefix;
    prefix.MakeEmpty();
    for (int i = 0; i < n; ++i) prefix.AppendFirstItem(CKvxShellItemIDList::SkipItems(target.m_absolute.m_pidl, i));
    CKvxShellItem step;
    if (!step.InitFromIDList(prefix, nullptr)) continue;
    const CString name = step.GetDisplayName(kNameFlags);
    HTREEITEM found = FindItem(GetRootItem(), step, name);
    if (!found && current) {
      // Read the current item's children afresh: the folder may be newer than the tree.
      SetRedraw(FALSE);
      Expand(current, TVE_COLLAPSE | TVE_COLLAPSERESET);
      Expand(current, TVE_EXPAND);
      SetRedraw(TRUE);
      found = FindItem(GetRootItem(), step, name);
    }
    if (!found) continue;
    current = found;
    if (n < depth) Expand(current, TVE_EXPAND);
  }
  if (current) {
    SelectItem(current);
    EnsureVisible(current);
  }
  return TRUE;
}

CString CKvxShellTreeCtrl::GetSelectedPath() const {
  const CKvxShellItem* item = GetShellItem(GetSelectedItem());
  return item ? item->GetPath() : CString();
}
