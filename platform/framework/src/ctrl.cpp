// The control classes.
#include "framework/fw_ctrl.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace {

BOOL CreateControl(CWnd* self, LPCSTR className, LPCSTR text, DWORD style, const RECT& rect,
                   CWnd* parent, UINT id) {
  return self->CreateEx(0, className, text, style | WS_CHILD, rect, parent, id);
}

// Owner-drawn controls draw and measure in their own object.
template <class Control>
BOOL ChildDrawing(Control* self, UINT message, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  if constexpr (requires { self->MeasureItem(nullptr); }) {
    if (message == WM_MEASUREITEM) {
      self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      *result = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, "STATIC", text, style, rect, parent, id);
}

BOOL CButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, "BUTTON", text, style, rect, parent, id);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
    return ChildDrawing(this, message, lParam, result);
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, "EDIT", nullptr, style, rect, parent, id);
}

int CEdit::GetLine(int line, LPSTR buffer, int max) const {
  if (max < 2) return 0;
  *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(max);
  return static_cast<int>(SendMessage(EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer)));
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
  info->cbSize = sizeof *info;
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, "LISTBOX", nullptr, style, rect, parent, id);
}

void CListBox::GetText(int index, CString& text) const {
  const int n = GetTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  GetText(index, text.GetBufferSetLength(n));
  text.ReleaseBuffer();
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) &&
      (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
    return ChildDrawing(this, message, lParam, result);
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, "COMBOBOX", nullptr, style, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const {
  const int n = GetLBTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  GetLBText(index, text.GetBufferSetLength(n));
  text.ReleaseBuffer();
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) &&
      (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
    return ChildDrawing(this, message, lParam, result);
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Image lists: temporary objects per thread, like the GDI objects.

namespace {
thread_local CMapPtrToPtr* t_imageLists = nullptr;
}

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST list) {
  if (!list) return nullptr;
  if (!t_imageLists) t_imageLists = new CMapPtrToPtr;
  void* found = nullptr;
  if (t_imageLists->Lookup(list, found)) return static_cast<CImageList*>(found);
  auto* made = new CImageList;
  made->m_hImageList = list;  // never destroyed through the temporary object
  (*t_imageLists)[list] = made;
  return made;
}

BOOL CImageList::Attach(HIMAGELIST list) {
  if (!list || m_hImageList) return FALSE;
  m_hImageList = list;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  const LPCSTR name = MAKEINTRESOURCEA(bitmapId);
  HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_BITMAP));
  return Attach(ImageList_LoadImageA(module, name, cx, grow, mask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  return ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
  return ImageList_Add(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject),
                       mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject), mask);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, PROGRESS_CLASSA, nullptr, style, rect, parent, id);
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, UPDOWN_CLASSA, nullptr, style, rect, parent, id);
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_LISTVIEWA, nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA col = {};
  col.mask = LVCF_FMT | LVCF_TEXT;
  col.fmt = format;
  col.pszText = const_cast<LPSTR>(heading);
  if (width != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  if (subItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = subItem;
  }
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&col)));
}

int CListCtrl::InsertItem(int item, LPCSTR text, int image) {
  LVITEMA it = {};
  it.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
  it.iItem = item;
  it.pszText = const_cast<LPSTR>(text);
  it.iImage = image;
  return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text) {
  LVITEMA it = {};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  CString text;
  for (int size = 256;; size *= 2) {
    LVITEMA it = {};
    it.iSubItem = subItem;
    it.cchTextMax = size;
    it.pszText = text.GetBuffer(size);
    const int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it)));
    text.ReleaseBuffer(n);
    if (n < size - 1 || size >= 65536) break;
  }
  return text;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA it = {};
  it.state = state;
  it.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA it = {};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA it = {};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  return CImageList::FromHandle(ListView_SetImageList(m_hWnd, list ? list->m_hImageList : nullptr, kind));
}

CImageList* CListCtrl::GetImageList(int kind) const {
  return CImageList::FromHandle(ListView_GetImageList(m_hWnd, kind));
}

CEdit* CListCtrl::EditLabel(int item) {
  return static_cast<CEdit*>(FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, item))));
}

CEdit* CListCtrl::GetEditControl() const {
  return static_cast<CEdit*>(FromHandle(ListView_GetEditControl(m_hWnd)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  return static_cast<CHeaderCtrl*>(FromHandle(ListView_GetHeader(m_hWnd)));
}

int CListCtrl::HitTest(CPoint p, UINT* flags) const {
  LVHITTESTINFO info = {};
  info.pt = p;
  const int i = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (flags) *flags = info.flags;
  return i;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(-1, LVNI_SELECTED) + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int item = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(item, LVNI_SELECTED) + 1));
  return item;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_TREEVIEWA, nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA ins = {};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPSTR>(text);
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
  TVINSERTSTRUCTA ins = {};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<LPSTR>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return InsertItem(&ins);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMA it = {};
  it.mask = TVIF_CHILDREN;
  it.hItem = item;
  GetItem(&it);
  return it.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  CString text;
  TVITEMA it = {};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.cchTextMax = 1024;
  it.pszText = text.GetBuffer(1024);
  GetItem(&it);
  text.ReleaseBuffer();
  return text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  TVITEMA it = {};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = const_cast<LPSTR>(text);
  return SetItem(&it);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA it = {};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  const BOOL ok = GetItem(&it);
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMA it = {};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  return SetItem(&it);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMA it = {};
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.state = state;
  it.stateMask = mask;
  return SetItem(&it);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  return CImageList::FromHandle(TreeView_SetImageList(m_hWnd, list ? list->m_hImageList : nullptr, kind));
}

HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
  TVHITTESTINFO info = {};
  info.pt = p;
  HTREEITEM item = TreeView_HitTest(m_hWnd, &info);
  if (flags) *flags = info.flags;
  return item;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
  return static_cast<CEdit*>(FromHandle(reinterpret_cast<HWND>(
      SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)))));
}

BOOL CStatusBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, STATUSCLASSNAMEA, nullptr, style, rect, parent, id);
}

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateControl(this, TOOLBARCLASSNAMEA, nullptr, style, rect, parent, id)) return FALSE;
  SetButtonStructSize(sizeof(TBBUTTON));
  return TRUE;
}

BOOL CToolBarCtrl::AddButtons(int count, LPTBBUTTON buttons) {
  return static_cast<BOOL>(SendMessage(TB_ADDBUTTONSA, count, reinterpret_cast<LPARAM>(buttons)));
}

int CToolBarCtrl::AddBitmap(int count, UINT bitmapId) {
  TBADDBITMAP add = {};
  add.hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(bitmapId), reinterpret_cast<LPCSTR>(RT_BITMAP));
  add.nID = bitmapId;
  return static_cast<int>(SendMessage(TB_ADDBITMAP, count, reinterpret_cast<LPARAM>(&add)));
}

CImageList* CToolBarCtrl::SetImageList(CImageList* list) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | style,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, const RECT* rect, UINT_PTR id) {
  TTTOOLINFOA info = {};
  info.cbSize = sizeof info;
  info.hwnd = wnd->m_hWnd;
  info.uFlags = rect || id ? 0 : (TTF_IDISHWND | TTF_SUBCLASS);
  info.uId = rect || id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  if (rect) info.rect = *rect;
  info.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id) {
  TTTOOLINFOA info = {};
  info.cbSize = sizeof info;
  info.hwnd = wnd->m_hWnd;
  info.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  info.uFlags = id ? 0 : TTF_IDISHWND;
  info.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  static HMODULE library = ::LoadLibraryA("riched20.dll");
  if (!library) return FALSE;
  return CreateControl(this, RICHEDIT_CLASSA, nullptr, style, rect, parent, id);
}
