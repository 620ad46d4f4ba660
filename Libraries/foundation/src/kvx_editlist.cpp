// The edit list box, the edit list control and their buttons.
#include "KvxEditList.h"

#include "Kvx30Resources.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

// CKvxELBButton.

IMPLEMENT_DYNAMIC(CKvxELBButton, CButton)

BEGIN_MESSAGE_MAP(CKvxELBButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_KILLFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_ENABLE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CKvxELBButton::CKvxELBButton()
    : m_bPressed(FALSE), m_bTracking(FALSE), m_bHot(FALSE), m_bCapture(FALSE), m_bInside(FALSE),
      m_nBitmapWidth(0), m_nBitmapHeight(0), m_hBitmap(nullptr), m_hDisabledBitmap(nullptr),
      m_nPressedOffsetX(2), m_nPressedOffsetY(2) {}

CKvxELBButton::~CKvxELBButton() {
  FreeBitmaps();
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
}

void CKvxELBButton::FreeBitmaps() {
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  if (m_hDisabledBitmap) ::DeleteObject(m_hDisabledBitmap);
  m_hBitmap = m_hDisabledBitmap = nullptr;
}

void CKvxELBButton::PreSubclassWindow() {
  // Owner-drawn, never a default button.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

BOOL CKvxELBButton::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style = (cs.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

BOOL CKvxELBButton::SetBitmap(UINT id) {
  HBITMAP bitmap = KvxLoadSysColorBitmap(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), FALSE);
  if (!bitmap) return FALSE;
  FreeBitmaps();
  m_hBitmap = bitmap;
  BITMAP info = {};
  ::GetObjectA(bitmap, sizeof info, &info);
  m_nBitmapWidth = info.bmWidth;
  m_nBitmapHeight = info.bmHeight;
  if (m_hWnd) SetWindowPos(nullptr, 0, 0, m_nBitmapWidth + 10, m_nBitmapHeight + 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The disabled look: the face colour becomes white, so that only the picture is embossed.
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen);
  HDC to = ::CreateCompatibleDC(screen);
  m_hDisabledBitmap = ::CreateCompatibleBitmap(screen, m_nBitmapWidth, m_nBitmapHeight);
  HGDIOBJ oldFrom = ::SelectObject(from, m_hBitmap);
  HGDIOBJ oldTo = ::SelectObject(to, m_hDisabledBitmap);
  ::BitBlt(to, 0, 0, m_nBitmapWidth, m_nBitmapHeight, from, 0, 0, SRCCOPY);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  if (face != RGB(255, 255, 255)) {
    for (int y = 0; y < m_nBitmapHeight; ++y)
      for (int x = 0; x < m_nBitmapWidth; ++x)
        if (::GetPixel(to, x, y) == face) ::SetPixel(to, x, y, RGB(255, 255, 255));
  }
  ::SelectObject(from, oldFrom);
  ::SelectObject(to, oldTo);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  return TRUE;
}

void CKvxELBButton::SetToolTipText(LPCSTR text) {
  if (!text) {
    if (m_toolTip.m_hWnd) m_toolTip.Activate(FALSE);
    return;
  }
  if (!m_toolTip.m_hWnd) {
    if (!m_toolTip.Create(this)) return;
    m_toolTip.AddTool(this, text);
  } else {
    m_toolTip.UpdateTipText(text, this);
  }
  m_toolTip.Activate(TRUE);
}

BOOL CKvxELBButton::PreTranslateMessage(MSG* msg) {
  if (m_toolTip.m_hWnd && (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP))
    m_toolTip.RelayEvent(msg);
  return CButton::PreTranslateMessage(msg);
}

void CKvxELBButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect r = item->rcItem;
  ::FillRect(item->hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  CPoint offset(0, 0);
  if ((m_bPressed && m_bHot) || (item->itemState & ODS_SELECTED)) {
    dc->Draw3dRect(&r, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    offset = CPoint(m_nPressedOffsetX, m_nPressedOffsetY);
  } else if (m_bHot) {
    dc->Draw3dRect(&r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
  }
  r.DeflateRect(2, 2);
  const int x = r.left + (r.Width() - m_nBitmapWidth) / 2 + offset.x;
  const int y = r.top + (r.Height() - m_nBitmapHeight) / 2 + offset.y;
  CRect picture(x, y, x + m_nBitmapWidth, y + m_nBitmapHeight);
  if (picture.IsRectEmpty() || !m_hBitmap) return;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  ::DrawStateA(item->hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(disabled ? m_hDisabledBitmap : m_hBitmap), 0,
               x, y, m_nBitmapWidth, m_nBitmapHeight, DST_BITMAP | (disabled ? DSS_DISABLED : DSS_NORMAL));
}

void CKvxELBButton::ClearTracking() {
  m_bPressed = m_bTracking = m_bHot = m_bInside = FALSE;
  if (m_bCapture && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bCapture = FALSE;
}

void CKvxELBButton::OnMouseMove(UINT flags, CPoint at) {
  CRect client;
  GetClientRect(&client);
  const BOOL inside = client.PtInRect(at);
  if (inside && !m_bInside) {
    m_bInside = m_bHot = TRUE;
    if (m_bTracking) m_bPressed = TRUE;
    if (::GetCapture() != m_hWnd) SetCapture();
    m_bCapture = TRUE;
    Invalidate(FALSE);
  } else if (!inside && m_bInside) {
    m_bInside = m_bHot = FALSE;
    if (m_bTracking) m_bPressed = FALSE;
    if (!(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)) && m_bCapture) {
      ::ReleaseCapture();
      m_bCapture = FALSE;
    }
    Invalidate(FALSE);
  }
  Default();
}

void CKvxELBButton::OnLButtonDown(UINT, CPoint) {
  m_bPressed = m_bTracking = m_bHot = m_bInside = TRUE;
  Default();
  if (::GetCapture() != m_hWnd) SetCapture();
  m_bCapture = TRUE;
  Invalidate(FALSE);
}

void CKvxELBButton::OnLButtonUp(UINT, CPoint) {
  m_bPressed = m_bTracking = FALSE;
  Invalidate(FALSE);
  Default();  // the button acts (BN_CLICKED when the pointer is still on it)
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bCapture = m_bHot = m_bInside = FALSE;
}

void CKvxELBButton::OnKillFocus(CWnd*) {
  Default();
  ClearTracking();
  Invalidate(FALSE);
}

void CKvxELBButton::OnCancelMode() {
  Default();
  if (m_bCapture) ClearTracking();
}

void CKvxELBButton::OnEnable(BOOL enable) {
  Default();
  if (!enable) ClearTracking();
}

// CKvxEditListBox.

BEGIN_MESSAGE_MAP_DATA(CKvxEditListBox, CStatic)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_SETFOCUS, OnReflectSetFocus)
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP_DATA()

CKvxEditListBox::CKvxEditListBox()
    : m_kinds(10), m_nButtonWidth(0), m_nButtonHeight(0), m_rectStrip(0, 0, 0, 0), m_nButtonMask(0), m_bNewItem(FALSE) {}

CKvxEditListBox::~CKvxEditListBox() {
  for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) delete static_cast<CKvxELBButton*>(m_buttons[i]);
  m_buttons.RemoveAll();
}

void CKvxEditListBox::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  // An existing window (a dialog's static); a window being created is set up in OnCreate.
  if (!AfxGetThreadState()->m_pWndInit) Initialize();
}

int CKvxEditListBox::OnCreate(LPCREATESTRUCTA) {
  if (Default() == -1) return -1;
  Initialize();
  return 0;
}

void CKvxEditListBox::Initialize() {
  if (!CreateList()) return;
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  RecalcLayout();
}

BOOL CKvxEditListBox::CreateButtons(UINT mask) {
  if (!m_hWnd) return FALSE;
  CKvxResourceGuard guard;
  struct Button {
    UINT bit, bitmap, text, key, modifiers;
    int kind;
  };
  static const Button kButtons[] = {
      {kKvxElbNew, IDB_KVX_ELB_NEW, IDS_KVX_ELB_NEW, VK_INSERT, 0, kKvxElbKindNew},
      {kKvxElbDelete, IDB_KVX_ELB_DELETE, IDS_KVX_ELB_DELETE, VK_DELETE, 0, kKvxElbKindDelete},
      {kKvxElbUp, IDB_KVX_ELB_UP, IDS_KVX_ELB_UP, VK_UP, 0x10, kKvxElbKindUp},
      {kKvxElbDown, IDB_KVX_ELB_DOWN, IDS_KVX_ELB_DOWN, VK_DOWN, 0x10, kKvxElbKindDown},
  };
  for (const Button& b : kButtons) {
    if (!(mask & b.bit)) continue;
    CString text;
    text.LoadString(b.text);
    AddButton(b.bitmap, text, b.key, b.modifiers, b.kind);
  }
  m_nButtonMask |= mask;
  return TRUE;
}

BOOL CKvxEditListBox::AddButton(UINT bitmapId, LPCSTR text, UINT key, UINT modifiers, int kind) {
  if (!m_hWnd) return FALSE;
  auto* button = new CKvxELBButton;
  const UINT id = static_cast<UINT>(m_buttons.GetSize()) + 2;  // the list has id 1
  if (!button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, id)) {
    delete button;
    return FALSE;
  }
  button->SetBitmap(bitmapId);
  CString tip(text);
  if (key) {
    // The key as an accelerator entry names it: "Einfg", "Alt+Nach-oben" ...
    ACCEL accel = {};
    accel.fVirt = static_cast<BYTE>(FVIRTKEY | modifiers);
    accel.key = static_cast<WORD>(key);
    char keyText[64] = {};
    TvoGetAccelText(&accel, keyText, sizeof keyText);
    tip += " (";
    tip += keyText;
    tip += ")";
  }
  button->SetToolTipText(tip);
  if (m_buttons.IsEmpty()) {
    CRect r;
    button->GetWindowRect(&r);
    m_nButtonWidth = r.Width();
    m_nButtonHeight = r.Height();
  }
  const INT_PTR index = m_buttons.Add(button);
  m_keys.Add(key ? (modifiers << 16 | key) : 0);
  if (kind) m_kinds.SetAt(static_cast<WORD>(index), reinterpret_cast<void*>(static_cast<INT_PTR>(kind)));
  RecalcLayout();
  return TRUE;
}

void CKvxEditListBox::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  int textHeight = 0;
  {
    CClientDC dc(this);
    CWnd* parent = GetParent();
    CFont* font = parent ? parent->GetFont() : nullptr;
    CFont* old = font && font->m_hObject ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc.m_hDC, &tm);
    textHeight = tm.tmHeight;
    if (old) dc.SelectObject(old);
  }
  const int stripHeight = std::max(m_nButtonHeight, textHeight * 4 / 3);
  m_rectStrip.SetRect(client.left, client.top, client.right, client.top + stripHeight);
  // The buttons from the right edge leftwards, the last one created at the right.
  int x = client.right - m_nButtonWidth - 1;
  for (INT_PTR i = m_buttons.GetSize() - 1; i >= 0; --i, x -= m_nButtonWidth) {
    auto* button = static_cast<CKvxELBButton*>(m_buttons[i]);
    button->SetWindowPos(nullptr, x, m_rectStrip.top + 1, m_nButtonWidth, stripHeight - 2,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND list = GetListWnd())
    ::SetWindowPos(list, nullptr, client.left, m_rectStrip.bottom, client.Width(), client.bottom - m_rectStrip.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  AdjustColumn();
}

void CKvxEditListBox::PaintStrip(CDC* dc) {
  ::FillRect(dc->m_hDC, &m_rectStrip, g_kvxSysInfo.m_brushes[kKvxBrBtnFace]);
  dc->Draw3dRect(&m_rectStrip, g_kvxSysInfo.m_colors[kKvxClrBtnShadow], g_kvxSysInfo.m_colors[kKvxClrBtnHighlight]);
  CWnd* parent = GetParent();
  CFont* font = parent ? parent->GetFont() : nullptr;
  CFont* old = font && font->m_hObject ? dc->SelectObject(font) : nullptr;
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF color = dc->SetTextColor(g_kvxSysInfo.m_colors[kKvxClrBtnText]);
  CString caption;
  GetWindowText(caption);
  CRect text = m_rectStrip;
  text.DeflateRect(5, 0);
  dc->DrawText(caption, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  dc->SetTextColor(color);
  dc->SetBkMode(mode);
  if (old) dc->SelectObject(old);
}

void CKvxEditListBox::OnPaint() {
  CPaintDC dc(this);
  PaintStrip(&dc);
}

LRESULT CKvxEditListBox::OnPrintClient(WPARAM dc, LPARAM) {
  PaintStrip(CDC::FromHandle(reinterpret_cast<HDC>(dc)));
  return 0;
}

void CKvxEditListBox::OnSize(UINT, int, int) {
  Default();
  RecalcLayout();
}

BOOL CKvxEditListBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CKvxEditListBox::OnSetFocus(CWnd*) {
  if (HWND list = GetListWnd()) ::SetFocus(list);
}

BOOL CKvxEditListBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const auto from = reinterpret_cast<HWND>(lParam);
  for (INT_PTR i = 0; from && i < m_buttons.GetSize(); ++i) {
    if (static_cast<CKvxELBButton*>(m_buttons[i])->m_hWnd != from) continue;
    if (HIWORD(wParam) != BN_CLICKED) return TRUE;
    if (HWND list = GetListWnd()) ::SetFocus(list);
    OnButton(static_cast<int>(i));
    return TRUE;
  }
  return CStatic::OnCommand(wParam, lParam);
}

void CKvxEditListBox::OnButton(int index) {
  if (!m_nButtonMask) return;
  const int selection = GetCurSel();
  const int kind = GetButtonKind(index);
  switch (kind) {
    case kKvxElbKindNew:
      AddNew();
      return;
    case kKvxElbKindDelete:
      if (selection >= 0 && CanDelete(selection)) {
        DeleteItem(selection);
        OnItemDeleted();
      }
      return;
    case kKvxElbKindUp:
    case kKvxElbKindDown: {
      const bool up = kind == kKvxElbKindUp;
      if (selection < 0 || (up && selection == 0) || (!up && selection == GetCount() - 1)) return;
      SetRedraw(FALSE);
      const CString text = GetItemText(selection);
      const DWORD data = GetItemData(selection);
      DeleteItem(selection);
      const int moved = InsertItem(text, data, up ? selection - 1 : selection + 1);
      SetCurSel(moved);
      SetRedraw(TRUE);
      if (HWND list = GetListWnd()) ::InvalidateRect(list, nullptr, TRUE);
      if (up) OnItemMovedUp(moved);
      else OnItemMovedDown(moved);
      return;
    }
    default:
      return;
  }
}

void CKvxEditListBox::AddNew() {
  const int index = InsertItem("", 0, -1);
  m_bNewItem = TRUE;
  // The new item is the one its label edit ends on.
  SetCurSel(index);
  EditLabel(index);
}

void CKvxEditListBox::OnEndLabelEdit(LPCSTR text) {
  const int selection = GetCurSel();
  if (selection >= 0) {
    if (text && *text) {
      SetItemText(selection, text);
      if (m_bNewItem) OnItemAdded(selection);
      else OnItemChanged(selection);
    } else if (m_bNewItem) {
      DeleteItem(selection);
    }
  }
  m_bNewItem = FALSE;
}

void CKvxEditListBox::OnListKeyDown(UINT key, UINT modifiers) {
  const int selection = GetCurSel();
  if (modifiers || selection < 0) return;
  if (::MapVirtualKeyA(key, MAPVK_VK_TO_CHAR) == ' ' || key == VK_F2) EditLabel(selection);
}

int CKvxEditListBox::GetButtonIndex(UINT maskBit) {
  if (!(m_nButtonMask & maskBit)) return -1;
  const int kind = maskBit == kKvxElbNew      ? kKvxElbKindNew
                   : maskBit == kKvxElbDelete ? kKvxElbKindDelete
                   : maskBit == kKvxElbUp     ? kKvxElbKindUp
                   : maskBit == kKvxElbDown   ? kKvxElbKindDown
                                              : 0;
  return kind ? FindButton(kind) : -1;
}

BOOL CKvxEditListBox::EnableButton(int index, BOOL enable) {
  if (index < 0 || index >= m_buttons.GetSize()) return FALSE;
  static_cast<CKvxELBButton*>(m_buttons[index])->EnableWindow(enable);
  return TRUE;
}

int CKvxEditListBox::GetButtonKind(int index) {
  void* kind = nullptr;
  return index >= 0 && m_kinds.Lookup(static_cast<WORD>(index), kind) ? static_cast<int>(reinterpret_cast<INT_PTR>(kind)) : 0;
}

int CKvxEditListBox::FindButton(int kind) {
  for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i)
    if (GetButtonKind(static_cast<int>(i)) == kind) return static_cast<int>(i);
  return -1;
}

BOOL CKvxEditListBox::OnHelpInfo(HELPINFO*) {
  KvxContextHelp(this, static_cast<UINT>(GetDlgCtrlID()), FALSE);
  return TRUE;
}

void CKvxEditListBox::OnContextMenu(CWnd*, CPoint) { KvxContextHelp(this, static_cast<UINT>(GetDlgCtrlID()), TRUE); }

void CKvxEditListBox::OnReflectSetFocus(NMHDR*, LRESULT* result) { *result = 0; }

int CKvxEditListBox::GetItemImage(LVITEMA*) { return -1; }
void CKvxEditListBox::OnSelChanged() {}
BOOL CKvxEditListBox::CanDelete(int) { return TRUE; }
void CKvxEditListBox::OnItemAdded(int) {}
void CKvxEditListBox::OnItemChanged(int) {}
void CKvxEditListBox::OnItemMovedUp(int) {}
void CKvxEditListBox::OnItemMovedDown(int) {}
void CKvxEditListBox::OnItemDeleted() {}

// CKvxEditListCtrl.

BEGIN_MESSAGE_MAP_DATA(CKvxEditListCtrl, CKvxEditListBox)
  ON_NOTIFY(LVN_KEYDOWN, 1, OnLvnKeyDown)
  ON_NOTIFY(NM_DBLCLK, 1, OnNMDblclk)
  ON_NOTIFY(LVN_GETDISPINFOA, 1, OnLvnGetDispInfo)
  ON_NOTIFY(LVN_ENDLABELEDITA, 1, OnLvnEndLabelEdit)
  ON_NOTIFY(LVN_ITEMCHANGED, 1, OnLvnItemChanged)
END_MESSAGE_MAP_DATA()

CKvxEditListCtrl::CKvxEditListCtrl() : m_pList(nullptr) {}

CKvxEditListCtrl::~CKvxEditListCtrl() {
  if (m_pList && m_pList->m_hWnd) m_pList->DestroyWindow();
  delete m_pList;
}

HWND CKvxEditListCtrl::GetListWnd() { return m_pList ? m_pList->m_hWnd : nullptr; }

CWnd* CKvxEditListCtrl::CreateList() {
  if (!m_hWnd || m_pList) return nullptr;
  auto* list = new CListCtrl;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_NOCOLUMNHEADER | LVS_EDITLABELS | LVS_SHOWSELALWAYS |
                      LVS_SINGLESEL | LVS_REPORT;
  if (!list->CreateEx(WS_EX_CLIENTEDGE, "SysListView32", nullptr, style, CRect(0, 0, 0, 0), this, 1)) {
    delete list;
    return nullptr;
  }
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list->InsertColumn(0, "", LVCFMT_LEFT);
  m_pList = list;
  return list;
}

int CKvxEditListCtrl::InsertItem(LPCSTR text, DWORD data, int index) {
  if (!m_hWnd || !m_pList) return -1;
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index < 0 ? m_pList->GetItemCount() : index;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = I_IMAGECALLBACK;
  item.lParam = static_cast<LPARAM>(data);
  const int inserted = m_pList->InsertItem(&item);
  if (inserted == 0) SetCurSel(0);
  return inserted;
}

void CKvxEditListCtrl::DeleteItem(int index) {
  if (!m_pList) return;
  const bool wasSelected = GetCurSel() == index;
  m_pList->DeleteItem(index);
  const int count = m_pList->GetItemCount();
  if (wasSelected && count > 0) SetCurSel(index < count ? index : count - 1);
}

int CKvxEditListCtrl::GetCount() { return m_pList ? m_pList->GetItemCount() : -1; }
int CKvxEditListCtrl::GetCurSel() { return m_pList ? m_pList->GetNextItem(-1, LVNI_SELECTED) : -1; }

void CKvxEditListCtrl::SetCurSel(int index) {
  if (m_pList && m_pList->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
    m_pList->EnsureVisible(index, FALSE);
}

CString CKvxEditListCtrl::GetItemText(int index) { return m_pList ? m_pList->GetItemText(index, 0) : CString(); }

void CKvxEditListCtrl::SetItemText(int index, LPCSTR text) {
  if (m_pList) m_pList->SetItemText(index, 0, text);
}

DWORD CKvxEditListCtrl::GetItemData(int index) {
  return m_pList ? static_cast<DWORD>(m_pList->GetItemData(index)) : 0;
}

void CKvxEditListCtrl::SetItemData(int index, DWORD data) {
  if (m_pList) m_pList->SetItemData(index, data);
}

BOOL CKvxEditListCtrl::EditLabel(int index) {
  if (!m_pList) return FALSE;
  m_pList->SetFocus();
  CEdit* edit = m_pList->EditLabel(index);
  if (!edit) return FALSE;
  CRect r, client;
  edit->GetWindowRect(&r);
  GetClientRect(&client);
  edit->SetWindowPos(nullptr, 0, 0, client.Width() - 10, r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CKvxEditListCtrl::AdjustColumn() {
  if (!m_pList) return;
  CRect client;
  GetClientRect(&client);
  m_pList->SetColumnWidth(0, client.Width() - 2 * ::GetSystemMetrics(SM_CXEDGE) - ::GetSystemMetrics(SM_CXVSCROLL));
}

void CKvxEditListCtrl::OnNMDblclk(NMHDR*, LRESULT* result) {
  const int selection = GetCurSel();
  if (selection < 0) {
    if (FindButton(kKvxElbKindNew) >= 0) AddNew();
  } else {
    EditLabel(selection);
  }
  *result = 0;
}

void CKvxEditListCtrl::OnLvnGetDispInfo(NMHDR* hdr, LRESULT* result) {
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(hdr);
  if (info->item.mask & LVIF_IMAGE) info->item.iImage = GetItemImage(&info->item);
  *result = 0;
}

void CKvxEditListCtrl::OnLvnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
  OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOA*>(hdr)->item.pszText);
  *result = 0;
}

void CKvxEditListCtrl::OnLvnItemChanged(NMHDR* hdr, LRESULT* result) {
  const auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
  if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) OnSelChanged();
  *result = 0;
}

void CKvxEditListCtrl::OnLvnKeyDown(NMHDR* hdr, LRESULT* result) {
  const UINT key = reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey;
  UINT modifiers = 0;
  if (::GetAsyncKeyState(VK_CONTROL) & 0x8000) modifiers |= 0x08;
  if (::GetAsyncKeyState(VK_MENU) & 0x8000) modifiers |= 0x10;
  if (::GetAsyncKeyState(VK_SHIFT) & 0x8000) modifiers |= 0x04;
  const DWORD code = modifiers << 16 | key;
  *result = 0;
  for (INT_PTR i = 0; i < m_keys.GetSize(); ++i) {
    if (m_keys[i] == code) {
      OnButton(static_cast<int>(i));
      return;
    }
  }
  OnListKeyDown(key, modifiers);
}
