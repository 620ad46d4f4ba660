// CKvxEditListBox: a list the user edits in place, under a caption strip with up to four small
// bitmap buttons (New, Delete, Up, Down). Every access to the list goes through virtual
// operations and every user action is reported through notification slots that derived
// classes override. CKvxEditListCtrl supplies the list as a one-column report list view;
// CKvxELBButton is the flat bitmap button with a tool tip that the strip uses.
#pragma once
#include "framework/framework.h"

class CKvxELBButton : public CButton {
  DECLARE_DYNAMIC(CKvxELBButton)
  DECLARE_MESSAGE_MAP()
 public:
  CKvxELBButton();
  ~CKvxELBButton() override;
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The bitmap from the current resource module, button colours mapped to the system's; the
  // button sizes itself to it plus 10 pixels each way.
  BOOL SetBitmap(UINT id);
  // The tool tip's text; null switches an existing tool tip off.
  void SetToolTipText(LPCSTR text);

  void OnMouseMove(UINT flags, CPoint at);
  void OnLButtonDown(UINT flags, CPoint at);
  void OnLButtonUp(UINT flags, CPoint at);
  void OnKillFocus(CWnd* newFocus);
  void OnCancelMode();
  void OnEnable(BOOL enable);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }

  BOOL m_bPressed;
  BOOL m_bTracking;
  BOOL m_bHot;
  BOOL m_bCapture;
  BOOL m_bInside;
  int m_nBitmapWidth;
  int m_nBitmapHeight;
  HBITMAP m_hBitmap;
  HBITMAP m_hDisabledBitmap;
  CToolTipCtrl m_toolTip;
  int m_nPressedOffsetX;
  int m_nPressedOffsetY;

 private:
  void FreeBitmaps();
  void ClearTracking();
};

// Button mask bits of CreateButtons and the kinds of the buttons.
enum : UINT { kKvxElbNew = 1, kKvxElbDelete = 2, kKvxElbUp = 4, kKvxElbDown = 8 };
enum : int { kKvxElbKindNew = 1, kKvxElbKindDelete = 2, kKvxElbKindUp = 3, kKvxElbKindDown = 4 };

class CKvxEditListBox : public CStatic {
  DECLARE_MESSAGE_MAP_DATA(CKvxEditListBox)
 public:
  CKvxEditListBox();
  ~CKvxEditListBox() override;  // deletes the buttons

  // The list, supplied by a derived class.
  virtual int InsertItem(LPCSTR text, DWORD data, int index) = 0;  // index < 0: at the end
  virtual void DeleteItem(int index) = 0;
  virtual int GetCount() = 0;
  virtual int GetCurSel() = 0;
  virtual void SetCurSel(int index) = 0;
  virtual CString GetItemText(int index) = 0;
  virtual void SetItemText(int index, LPCSTR text) = 0;
  virtual DWORD GetItemData(int index) = 0;
  virtual void SetItemData(int index, DWORD data) = 0;
  virtual BOOL EditLabel(int index) = 0;
  // What the buttons, keys and label edits do.
  virtual void OnButton(int index);
  virtual void OnListKeyDown(UINT key, UINT modifiers);
  virtual void OnEndLabelEdit(LPCSTR text);  // null when cancelled
  // Notification slots for derived classes.
  virtual int GetItemImage(LVITEMA* item);
  virtual void OnSelChanged();
  virtual BOOL CanDelete(int index);
  virtual void OnItemAdded(int index);
  virtual void OnItemChanged(int index);
  virtual void OnItemMovedUp(int newIndex);
  virtual void OnItemMovedDown(int newIndex);
  virtual void OnItemDeleted();
  virtual void AddNew();
  virtual HWND GetListWnd() = 0;
  virtual CWnd* CreateList() = 0;
  virtual void AdjustColumn() = 0;

  void PreSubclassWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int OnCreate(LPCREATESTRUCTA cs);
  void Initialize();
  // The buttons of the mask (kKvxElbNew ...), New at the left; FALSE without a window.
  BOOL CreateButtons(UINT mask);
  // key: a virtual key, 0 for none; modifiers: 0x04 Shift, 0x08 Ctrl, 0x10 Alt.
  BOOL AddButton(UINT bitmapId, LPCSTR text, UINT key, UINT modifiers, int kind);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void RecalcLayout();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSetFocus(CWnd* oldFocus);
  int GetButtonIndex(UINT maskBit);
  BOOL EnableButton(int index, BOOL enable);
  int GetButtonKind(int index);
  int FindButton(int kind);
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* wnd, CPoint at);
  void OnReflectSetFocus(NMHDR* hdr, LRESULT* result);
  LRESULT OnPrintClient(WPARAM dc, LPARAM flags);

  CPtrArray m_buttons;
  CDWordArray m_keys;
  CMapWordToPtr m_kinds;
  int m_nButtonWidth;
  int m_nButtonHeight;
  CRect m_rectStrip;
  UINT m_nButtonMask;
  BOOL m_bNewItem;

 protected:
  void PaintStrip(CDC* dc);
};

class CKvxEditListCtrl : public CKvxEditListBox {
  DECLARE_MESSAGE_MAP_DATA(CKvxEditListCtrl)
 public:
  CKvxEditListCtrl();
  ~CKvxEditListCtrl() override;

  HWND GetListWnd() override;
  CWnd* CreateList() override;
  int InsertItem(LPCSTR text, DWORD data, int index) override;
  int GetCount() override;
  CString GetItemText(int index) override;
  DWORD GetItemData(int index) override;
  void SetItemData(int index, DWORD data) override;
  int GetCurSel() override;
  void SetCurSel(int index) override;
  void DeleteItem(int index) override;
  BOOL EditLabel(int index) override;
  void AdjustColumn() override;
  void SetItemText(int index, LPCSTR text) override;

  void OnLvnKeyDown(NMHDR* hdr, LRESULT* result);
  void OnNMDblclk(NMHDR* hdr, LRESULT* result);
  void OnLvnGetDispInfo(NMHDR* hdr, LRESULT* result);
  void OnLvnEndLabelEdit(NMHDR* hdr, LRESULT* result);
  void OnLvnItemChanged(NMHDR* hdr, LRESULT* result);

  CListCtrl* m_pList;
};
