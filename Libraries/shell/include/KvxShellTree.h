// CKvxShellTreeCtrl: a tree of the shell's folders below the desktop that are file-system
// folders or hold such folders; each tree item owns its CKvxShellItem.
#pragma once
#include "KvxShellFolder.h"

class CKvxShellTreeCtrl : public CTreeCtrl {
 public:
  CKvxShellTreeCtrl();
  ~CKvxShellTreeCtrl() override;

  void SetSystemImageList();
  void FillFromDesktop();
  BOOL SelectPath(LPCSTR path);
  CString GetSelectedPath() const;
  // The shell item of a tree item (owned by the tree), null without one.
  CKvxShellItem* GetShellItem(HTREEITEM item) const;

 protected:
  void OnItemExpanding(NMHDR* header, LRESULT* result);
  void OnDeleteItem(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP_DATA(CKvxShellTreeCtrl)

 private:
  void AddChildren(HTREEITEM parent, const CKvxShellItem& item);
  HTREEITEM FindItem(HTREEITEM from, const CKvxShellItem& item, const CString& name) const;
  static BOOL AddChild(CKvxShellItem* item, LPARAM context);
  static int CALLBACK CompareItems(LPARAM first, LPARAM second, LPARAM);
};
