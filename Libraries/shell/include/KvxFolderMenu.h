// Popup menus that mirror folders (the start menu, the desktop and the like): filled when they
// open, drawn with icons by the library's menu manager, watched for changes on an
// idle-priority thread and rebuilt after one.
#pragma once
#include <vector>

#include "KvxMenu.h"

class CKvxFavoritesMenuBase : public CKvxSubclassWnd {
 public:
  // String ids of the placeholder and of the two fixed commands' texts (-1: none).
  CKvxFavoritesMenuBase(UINT placeholderId, UINT firstCommandTextId, UINT secondCommandTextId);
  ~CKvxFavoritesMenuBase() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual BOOL OrganizeFavorites(HWND owner);
  virtual BOOL AddToFavorites(HWND owner, LPCSTR title, LPCSTR url);
  virtual void OnAttach(BOOL attached);
  // Whether a file becomes a command and with what; whether a folder becomes a submenu.
  virtual BOOL GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image);
  virtual BOOL GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image);

  BOOL Attach(BOOL attach, HWND window);
  DWORD SetValue(DWORD value);
  DWORD GetValue() const;
  HWND SetFolder(LPCSTR path);
  CString GetFolder() const;
  CString GetCommandTarget(UINT commandId) const;

  HMENU m_hRootMenu;  // set by the host before the menu first opens

 protected:
  void RebuildRoot();
  int FillMenu(HMENU menu, const CString& folder);
  void AppendSeparator(HMENU menu);
  void ClearRoot();
  void StartWatcher();
  void StopWatcher();
  static DWORD WINAPI WatcherProc(LPVOID self);

  CKvxMenuManager m_menuManager;
  CString m_strFolder;
  CString m_strSecondFolder;
  HIMAGELIST m_hImageList;
  DWORD m_dwValue;
  volatile LONG m_bRebuild;
  int m_nColumnLimit;
  CString m_strPlaceholder;
  CString m_strFirstCommand;
  CString m_strSecondCommand;
  HANDLE m_hWatcher;
  HANDLE m_hStopEvent;
  CFwMap<UINT, CString, UINT> m_commands;
  CFwMap<HMENU, CString, HMENU> m_submenus;
  std::vector<HMENU> m_created;
  UINT m_nNextId;
  UINT m_nFirstFixedId;
  UINT m_nSecondFixedId;
  UINT m_nFirstItemId;
};

// The user's and the common start-menu folders.
class CKvxStartMenu : public CKvxFavoritesMenuBase {
 public:
  CKvxStartMenu(UINT placeholderId, UINT firstCommandTextId = static_cast<UINT>(-1),
                UINT secondCommandTextId = static_cast<UINT>(-1));
  ~CKvxStartMenu() override;
  void OnAttach(BOOL attached) override;
  BOOL GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) override;
  BOOL GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) override;

 protected:
  HIMAGELIST m_hBitmapImages;
};

// The Internet shortcuts below the favourites folder, with the commands to organise the
// favourites (40961) and to add one (40962).
class CKvxFavoritesMenu : public CKvxFavoritesMenuBase {
 public:
  CKvxFavoritesMenu(UINT placeholderId, UINT organizeTextId, UINT addTextId);
  ~CKvxFavoritesMenu() override;
  BOOL OrganizeFavorites(HWND owner) override;
  BOOL AddToFavorites(HWND owner, LPCSTR title, LPCSTR url) override;
  BOOL GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) override;
  BOOL GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) override;
};

// The user's and the common desktop folders.
class CKvxDesktopMenu : public CKvxFavoritesMenuBase {
 public:
  CKvxDesktopMenu(UINT placeholderId, UINT firstCommandTextId = static_cast<UINT>(-1),
                  UINT secondCommandTextId = static_cast<UINT>(-1));
  ~CKvxDesktopMenu() override;
  BOOL GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) override;
  BOOL GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) override;
};

class CKvxShellItem;

// A popup menu of a shell namespace folder given by its CSIDL: folders become submenus,
// other items commands; the whole menu is read afresh each time it opens.
class CKvxShellItemMenu : public CKvxSubclassWnd {
 public:
  CKvxShellItemMenu(UINT placeholderId, int csidl, UINT firstCommandId);
  ~CKvxShellItemMenu() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL Attach(BOOL attach, HWND window);
  void SetMenu(HMENU menu);
  HMENU GetMenu() const;
  // The item of a chosen command (owned by the menu), null when unknown.
  CKvxShellItem* GetItem(UINT commandId) const;

 protected:
  void Clear();
  int FillFromItem(HMENU menu, const CKvxShellItem& item);

  CKvxMenuManager m_menuManager;
  HMENU m_hRootMenu;
  volatile LONG m_bRebuild;
  int m_nColumnLimit;
  CFwMap<UINT, CKvxShellItem*, UINT> m_items;
  CFwMap<HMENU, CKvxShellItem*, HMENU> m_submenus;
  std::vector<HMENU> m_created;
  int m_nAdded;
  UINT m_nNextId;
  BOOL m_bSortByName;
  CString m_strPlaceholder;
  int m_nCsidl;
  UINT m_nFirstId;
};
