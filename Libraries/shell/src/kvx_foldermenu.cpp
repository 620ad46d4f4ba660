// The folder menus: CKvxFavoritesMenuBase, CKvxStartMenu, CKvxDesktopMenu.
#include "KvxFolderMenu.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "KvxFunctions.h"
#include "KvxShellFolder.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"

namespace {

constexpr UINT kNone = static_cast<UINT>(-1);
constexpr UINT kPlaceholderId = 1;
constexpr UINT kFolderImagesBitmap = 19101;

CString LoadText(UINT id) {
  CString text;
  if (id != kNone && id != 0) text.LoadString(id);
  return text;
}

CString SpecialFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (!TvoGetSpecialFolderPath(nullptr, csidl, path, MAX_PATH)) return CString();
  return CString(path);
}

CString Joined(const CString& folder, LPCSTR name) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\') return folder + name;
  return folder + "\\" + name;
}

// The text the manager keeps for a menu item (a command id or a submenu handle).
CString ItemText(CKvxMenuManager& manager, HMENU menu, int position) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_SUBMENU;
  ::GetMenuItemInfoA(menu, position, TRUE, &info);
  const UINT key = info.hSubMenu ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.hSubMenu)) : info.wID;
  return manager.GetItemText(key);
}

CString DisplayName(LPCSTR path) {
  SHFILEINFOA info = {};
  if (!::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return CString(TvoPathFindFileName(path));
  return CString(info.szDisplayName);
}

int SystemIcon(LPCSTR path, bool byExtension) {
  SHFILEINFOA info = {};
  const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (byExtension ? SHGFI_USEFILEATTRIBUTES : 0);
  if (!::SHGetFileInfoA(path, byExtension ? FILE_ATTRIBUTE_NORMAL : 0, &info, sizeof info, flags)) return -1;
  return info.iIcon;
}

// The menus' three pictures from the library's resources (or the program's, when the
// library's code is linked into it).
HIMAGELIST LoadMenuImages() {
  HINSTANCE module = KvxGetResourceModule();
  if (!module) module = AfxGetResourceHandle();
  return ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(kFolderImagesBitmap), 16, 0, RGB(0xFF, 0x00, 0xFF),
                                IMAGE_BITMAP, LR_CREATEDIBSECTION);
}

class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous ? m_previous : ::LoadCursorA(nullptr, IDC_ARROW)); }

 private:
  HCURSOR m_previous;
};

}  // namespace

CKvxFavoritesMenuBase::CKvxFavoritesMenuBase(UINT placeholderId, UINT firstCommandTextId, UINT secondCommandTextId)
    : m_hRootMenu(nullptr), m_hImageList(nullptr), m_dwValue(0), m_bRebuild(1), m_nColumnLimit(0),
      m_strPlaceholder(LoadText(placeholderId)), m_strFirstCommand(LoadText(firstCommandTextId)),
      m_strSecondCommand(LoadText(secondCommandTextId)), m_hWatcher(nullptr), m_hStopEvent(nullptr), m_nNextId(0),
      m_nFirstFixedId(kNone), m_nSecondFixedId(kNone), m_nFirstItemId(0) {}

CKvxFavoritesMenuBase::~CKvxFavoritesMenuBase() {
  StopWatcher();
  if (IsHooked()) {
    HookWindow(nullptr);
    m_menuManager.HookWindow(nullptr);
  }
  if (m_hRootMenu && ::IsMenu(m_hRootMenu)) ClearRoot();
  for (HMENU menu : m_created) ::DestroyMenu(menu);
}

BOOL CKvxFavoritesMenuBase::OrganizeFavorites(HWND) { return FALSE; }

BOOL CKvxFavoritesMenuBase::AddToFavorites(HWND, LPCSTR, LPCSTR) { return FALSE; }

void CKvxFavoritesMenuBase::OnAttach(BOOL) {}

BOOL CKvxFavoritesMenuBase::GetItemInfo(LPCSTR, CString&, CString&, int&, int&) { return FALSE; }

BOOL CKvxFavoritesMenuBase::GetFolderInfo(LPCSTR, CString&, int&, int&) { return FALSE; }

BOOL CKvxFavoritesMenuBase::Attach(BOOL attach, HWND window) {
  if (attach) {
    m_menuManager.SetImageList(0, m_hImageList, FALSE);
    m_menuManager.HookWindow(window);
    HookWindow(window);
    StartWatcher();
    OnAttach(TRUE);
  } else {
    StopWatcher();
    HookWindow(nullptr);
    m_menuManager.HookWindow(nullptr);
    OnAttach(FALSE);
  }
  return TRUE;
}

DWORD CKvxFavoritesMenuBase::SetValue(DWORD value) {
  m_dwValue = value;
  m_bRebuild = 1;
  return value;
}

HWND CKvxFavoritesMenuBase::SetFolder(LPCSTR path) {
  m_strFolder = path;
  if (m_hWnd) {
    // The watcher follows the new folder.
    StopWatcher();
    StartWatcher();
    m_bRebuild = 1;
  }
  return m_hWnd;
}

DWORD CKvxFavoritesMenuBase::GetValue() const { return m_dwValue; }

CString CKvxFavoritesMenuBase::GetFolder() const { return m_strFolder; }

CString CKvxFavoritesMenuBase::GetCommandTarget(UINT commandId) const {
  CString target;
  m_commands.Lookup(commandId, target);
  return target;
}

void CKvxFavoritesMenuBase::AppendSeparator(HMENU menu) {
  ::AppendMenuA(menu, MF_SEPARATOR | (g_kvxSysInfo.m_menuStyle == 1 ? MF_OWNERDRAW : 0), 0, nullptr);
}

void CKvxFavoritesMenuBase::ClearRoot() {
  while (::GetMenuItemCount(m_hRootMenu) > 0) ::RemoveMenu(m_hRootMenu, 0, MF_BYPOSITION);
  for (HMENU menu : m_created) ::DestroyMenu(menu);
  m_created.clear();
  m_submenus.RemoveAll();
  m_commands.RemoveAll();
}

LRESULT CKvxFavoritesMenuBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) {
    HMENU popup = reinterpret_cast<HMENU>(wParam);
    CString folder;
    if (popup && popup == m_hRootMenu && m_bRebuild && !m_strFolder.IsEmpty()) {
      ClearRoot();
      WaitCursor wait;
      RebuildRoot();
    } else if (popup && m_submenus.Lookup(popup, folder)) {
      WaitCursor wait;
      if (FillMenu(popup, folder) == 0) {
        ::AppendMenuA(popup, MF_OWNERDRAW | MF_GRAYED, kPlaceholderId, nullptr);
      }
      m_submenus.RemoveKey(popup);
    }
  }
  return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
}

void CKvxFavoritesMenuBase::RebuildRoot() {
  const int height = CKvxMenuManager::GetItemHeight();
  m_nColumnLimit = (::GetSystemMetrics(SM_CYSCREEN) - height) / height - 1;
  if (m_nColumnLimit < 1) m_nColumnLimit = 1;
  bool fixed = false;
  const UINT ids[2] = {m_nFirstFixedId, m_nSecondFixedId};
  const CString* texts[2] = {&m_strFirstCommand, &m_strSecondCommand};
  for (int i = 0; i < 2; ++i) {
    if (ids[i] == kNone) continue;
    m_menuManager.SetItem(0, ids[i], -1, *texts[i]);
    ::AppendMenuA(m_hRootMenu, MF_OWNERDRAW, ids[i], nullptr);
    fixed = true;
  }
  m_menuManager.SetItem(0, kPlaceholderId, -1, m_strPlaceholder);
  if (fixed) AppendSeparator(m_hRootMenu);
  m_nNextId = m_nFirstItemId;
  int added = FillMenu(m_hRootMenu, m_strFolder);
  if (!m_strSecondFolder.IsEmpty()) added += FillMenu(m_hRootMenu, m_strSecondFolder);
  if (added == 0 && fixed) ::RemoveMenu(m_hRootMenu, ::GetMenuItemCount(m_hRootMenu) - 1, MF_BYPOSITION);
  m_bRebuild = 0;
}

int CKvxFavoritesMenuBase::FillMenu(HMENU menu, const CString& folder) {
  const bool second = !m_strSecondFolder.IsEmpty() && folder.CompareNoCase(m_strSecondFolder) == 0;
  if (second) AppendSeparator(menu);
  const int base = ::GetMenuItemCount(menu);
  int submenus = 0, commands = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(Joined(folder, "*.*"), &data);
  for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = ::FindNextFileA(find, &data)) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    const CString path = Joined(folder, data.cFileName);
    CString text, target;
    int slot = 0, image = -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!std::strcmp(data.cFileName, ".") || !std::strcmp(data.cFileName, "..")) continue;
      if (!GetFolderInfo(path, text, slot, image)) continue;
      HMENU sub = ::CreatePopupMenu();
      if (!sub) continue;
      m_created.push_back(sub);
      m_menuManager.SetItem(slot, static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)), image, text);
      int at = base;
      while (at < base + submenus && ItemText(m_menuManager, menu, at).CompareNoCase(text) < 0) ++at;
      ::InsertMenuA(menu, at, MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), nullptr);
      m_submenus.SetAt(sub, path);
      ++submenus;
    } else {
      if (!GetItemInfo(path, text, target, slot, image)) continue;
      const UINT id = m_nNextId++;
      m_menuManager.SetItem(slot, id, image, text);
      int at = base + submenus;
      while (at < base + submenus + commands && ItemText(m_menuManager, menu, at).CompareNoCase(text) < 0) ++at;
      ::InsertMenuA(menu, at, MF_BYPOSITION | MF_OWNERDRAW, id, nullptr);
      m_commands.SetAt(id, target);
      ++commands;
    }
  }
  if (find != INVALID_HANDLE_VALUE) ::FindClose(find);

  // More items than fit on the screen: every column holds limit + 1 items.
  const int count = ::GetMenuItemCount(menu);
  if (m_nColumnLimit > 0 && count > m_nColumnLimit) {
    for (int at = m_nColumnLimit + 1; at < count; at += m_nColumnLimit + 1) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      ::GetMenuItemInfoA(menu, at, TRUE, &info);
      info.fType |= MFT_MENUBARBREAK;
      ::SetMenuItemInfoA(menu, at, TRUE, &info);
    }
  }
  const int added = submenus + commands;
  if (second && added == 0) ::RemoveMenu(menu, ::GetMenuItemCount(menu) - 1, MF_BYPOSITION);
  return added;
}

DWORD WINAPI CKvxFavoritesMenuBase::WatcherProc(LPVOID parameter) {
  auto* self = static_cast<CKvxFavoritesMenuBase*>(parameter);
  const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
  HANDLE handles[3] = {self->m_hStopEvent, nullptr, nullptr};
  DWORD count = 1;
  handles[1] = ::FindFirstChangeNotificationA(self->m_strFolder, TRUE, filter);
  if (handles[1] != INVALID_HANDLE_VALUE) {
    ++count;
    if (!self->m_strSecondFolder.IsEmpty()) {
      handles[2] = ::FindFirstChangeNotificationA(self->m_strSecondFolder, TRUE, filter);
      if (handles[2] != INVALID_HANDLE_VALUE) ++count;
    }
  }
  for (;;) {
    const DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, 1000);
    if (result == WAIT_TIMEOUT) continue;
    if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) break;
    const DWORD index = result - WAIT_OBJECT_0;
    if (index >= count) break;
    ::InterlockedExchange(&self->m_bRebuild, 1);
    if (!::FindNextChangeNotification(handles[index])) break;
  }
  for (DWORD i = 1; i < count; ++i) ::FindCloseChangeNotification(handles[i]);
  return 0;
}

void CKvxFavoritesMenuBase::StartWatcher() {
  if (m_strFolder.IsEmpty() || m_hWatcher) return;
  m_hStopEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!m_hStopEvent) return;
  DWORD id = 0;
  m_hWatcher = ::CreateThread(nullptr, 0, &WatcherProc, this, CREATE_SUSPENDED, &id);
  if (!m_hWatcher) {
    ::CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    return;
  }
  ::SetThreadPriority(m_hWatcher, THREAD_PRIORITY_IDLE);
  ::ResumeThread(m_hWatcher);
}

void CKvxFavoritesMenuBase::StopWatcher() {
  if (!m_hWatcher) return;
  ::SetEvent(m_hStopEvent);
  KvxWaitWithMessages(m_hWatcher, FALSE, TRUE);
  ::CloseHandle(m_hWatcher);
  ::CloseHandle(m_hStopEvent);
  m_hWatcher = nullptr;
  m_hStopEvent = nullptr;
}

CKvxStartMenu::CKvxStartMenu(UINT placeholderId, UINT firstCommandTextId, UINT secondCommandTextId)
    : CKvxFavoritesMenuBase(placeholderId, firstCommandTextId, secondCommandTextId), m_hBitmapImages(nullptr) {
  m_nFirstItemId = 41994;
  m_hImageList = g_kvxSysInfo.m_smallImages;
  m_strFolder = SpecialFolder(CSIDL_STARTMENU);
  m_strSecondFolder = SpecialFolder(CSIDL_COMMON_STARTMENU);
  if (m_strSecondFolder.CompareNoCase(m_strFolder) == 0) m_strSecondFolder.Empty();
}

CKvxStartMenu::~CKvxStartMenu() {
  if (m_hBitmapImages) ::ImageList_Destroy(m_hBitmapImages);
}

void CKvxStartMenu::OnAttach(BOOL attached) {
  if (!attached || m_hBitmapImages) return;
  m_hBitmapImages = LoadMenuImages();
  if (m_hBitmapImages) m_menuManager.SetImageList(1, m_hBitmapImages, FALSE);
}

BOOL CKvxStartMenu::GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) {
  text = DisplayName(path);
  target = path;
  slot = 0;
  image = SystemIcon(path, true);
  return TRUE;
}

BOOL CKvxStartMenu::GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) {
  text = DisplayName(path);
  const CString folder(path);
  if (!m_strSecondFolder.IsEmpty() && folder.GetLength() >= m_strSecondFolder.GetLength() &&
      folder.Left(m_strSecondFolder.GetLength()).CompareNoCase(m_strSecondFolder) == 0) {
    slot = 1;
    image = 2;
  } else {
    slot = 0;
    image = SystemIcon(path, false);
  }
  return TRUE;
}

CKvxFavoritesMenu::CKvxFavoritesMenu(UINT placeholderId, UINT organizeTextId, UINT addTextId)
    : CKvxFavoritesMenuBase(placeholderId, organizeTextId, addTextId) {
  m_nFirstFixedId = 40961;
  m_nSecondFixedId = 40962;
  m_nFirstItemId = 40970;
  m_strFolder = SpecialFolder(CSIDL_FAVORITES);
  m_hImageList = LoadMenuImages();
}

CKvxFavoritesMenu::~CKvxFavoritesMenu() {
  if (m_hImageList) ::ImageList_Destroy(m_hImageList);
}

BOOL CKvxFavoritesMenu::GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) {
  if (CString(TvoPathFindExtension(path)).CompareNoCase(".url") != 0) return FALSE;
  char name[MAX_PATH] = {};
  std::strncpy(name, TvoPathFindFileName(path), MAX_PATH - 1);
  TvoPathRemoveExtension(name);
  text = name;
  char url[2061] = {};
  TvoReadUrlFile(path, url);
  target = url;
  slot = 0;
  image = 1;
  return TRUE;
}

BOOL CKvxFavoritesMenu::GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) {
  text = DisplayName(path);
  slot = 0;
  image = 0;
  return TRUE;
}

BOOL CKvxFavoritesMenu::OrganizeFavorites(HWND owner) {
  HMODULE library = ::LoadLibraryA("SHDOCVW.DLL");
  if (!library) return FALSE;
  using Organize = BOOL(WINAPI*)(HWND, LPSTR);
  auto organize = reinterpret_cast<Organize>(reinterpret_cast<void*>(::GetProcAddress(library, "DoOrganizeFavDlg")));
  if (!organize) {
    ::FreeLibrary(library);
    return FALSE;
  }
  char previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(sizeof previous, previous);
  char folder[MAX_PATH] = {};
  std::strncpy(folder, SpecialFolder(CSIDL_FAVORITES), MAX_PATH - 1);
  ::SetCurrentDirectoryA(folder);
  organize(owner, folder);
  ::FreeLibrary(library);
  ::SetCurrentDirectoryA(previous);
  return TRUE;
}

BOOL CKvxFavoritesMenu::AddToFavorites(HWND owner, LPCSTR title, LPCSTR url) {
  HMODULE library = ::LoadLibraryA("SHDOCVW.DLL");
  if (!library) return FALSE;
  using Add = BOOL(WINAPI*)(HWND, LPSTR, UINT, LPSTR, UINT, LPCITEMIDLIST);
  auto add = reinterpret_cast<Add>(reinterpret_cast<void*>(::GetProcAddress(library, "DoAddToFavDlg")));
  if (!add) {
    ::FreeLibrary(library);
    return FALSE;
  }
  CKvxShellItem favorites;
  favorites.InitFromCsidl(CSIDL_FAVORITES, owner);
  KvxRemoveCbtHook();
  char path[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  if (title) std::strncpy(name, title, MAX_PATH - 1);
  if (add(owner, path, MAX_PATH, name, MAX_PATH, favorites.m_absolute.m_pidl) && path[0]) {
    if (*TvoPathFindExtension(path) == '\0') TvoPathAddExtension(path, ".url");
    TvoWriteUrlFile(path, url ? url : "");
  }
  ::FreeLibrary(library);
  return TRUE;
}

CKvxDesktopMenu::CKvxDesktopMenu(UINT placeholderId, UINT firstCommandTextId, UINT secondCommandTextId)
    : CKvxFavoritesMenuBase(placeholderId, firstCommandTextId, secondCommandTextId) {
  m_nFirstItemId = 43018;
  m_hImageList = g_kvxSysInfo.m_smallImages;
  m_strFolder = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
  m_strSecondFolder = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  if (m_strSecondFolder.CompareNoCase(m_strFolder) == 0) m_strSecondFolder.Empty();
}

CKvxDesktopMenu::~CKvxDesktopMenu() = default;

BOOL CKvxDesktopMenu::GetItemInfo(LPCSTR path, CString& text, CString& target, int& slot, int& image) {
  text = DisplayName(path);
  target = path;
  slot = 0;
  image = SystemIcon(path, true);
  return TRUE;
}

BOOL CKvxDesktopMenu::GetFolderInfo(LPCSTR path, CString& text, int& slot, int& image) {
  text = DisplayName(path);
  slot = 0;
  image = SystemIcon(path, false);
  return TRUE;
}

namespace {

struct Child {
  CKvxShellItem* item;
  CString text;
  bool folder;
};

struct Collected {
  std::vector<Child> children;
};

BOOL CollectChild(CKvxShellItem* item, LPARAM context) {
  auto* c = reinterpret_cast<Collected*>(context);
  auto* own = new CKvxShellItem;
  if (!own->Copy(*item)) {
    delete own;
    return TRUE;
  }
  c->children.push_back({own, own->GetDisplayName(SHGDN_FORADDRESSBAR), own->HasAttributes(SFGAO_FOLDER, FALSE) != 0});
  return TRUE;
}

void SetColumnBreaks(HMENU menu, int limit) {
  const int count = ::GetMenuItemCount(menu);
  if (limit <= 0 || count <= limit) return;
  for (int at = limit + 1; at < count; at += limit + 1) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoA(menu, at, TRUE, &info);
    info.fType |= MFT_MENUBARBREAK;
    ::SetMenuItemInfoA(menu, at, TRUE, &info);
  }
}

}  // namespace

CKvxShellItemMenu::CKvxShellItemMenu(UINT placeholderId, int csidl, UINT firstCommandId)
    : m_hRootMenu(nullptr), m_bRebuild(1), m_nColumnLimit(0), m_nAdded(0), m_nNextId(firstCommandId),
      m_bSortByName(FALSE), m_strPlaceholder(LoadText(placeholderId)), m_nCsidl(csidl), m_nFirstId(firstCommandId) {
  const int height = CKvxMenuManager::GetItemHeight();
  m_nColumnLimit = (::GetSystemMetrics(SM_CYSCREEN) - height) / height - 1;
  if (m_nColumnLimit < 1) m_nColumnLimit = 1;
}

CKvxShellItemMenu::~CKvxShellItemMenu() {
  if (IsHooked()) {
    HookWindow(nullptr);
    m_menuManager.HookWindow(nullptr);
  }
  if (m_hRootMenu && ::IsMenu(m_hRootMenu))
    while (::GetMenuItemCount(m_hRootMenu) > 0) ::RemoveMenu(m_hRootMenu, 0, MF_BYPOSITION);
  Clear();
}

void CKvxShellItemMenu::Clear() {
  for (HMENU menu : m_created) ::DestroyMenu(menu);
  m_created.clear();
  POSITION pos = m_items.GetStartPosition();
  while (pos) {
    UINT id;
    CKvxShellItem* item;
    m_items.GetNextAssoc(pos, id, item);
    delete item;
  }
  m_items.RemoveAll();
  pos = m_submenus.GetStartPosition();
  while (pos) {
    HMENU menu;
    CKvxShellItem* item;
    m_submenus.GetNextAssoc(pos, menu, item);
    delete item;
  }
  m_submenus.RemoveAll();
}

BOOL CKvxShellItemMenu::Attach(BOOL attach, HWND window) {
  if (attach) {
    m_menuManager.SetImageList(0, g_kvxSysInfo.m_smallImages, FALSE);
    m_menuManager.HookWindow(window);
    HookWindow(window);
  } else {
    HookWindow(nullptr);
    m_menuManager.HookWindow(nullptr);
  }
  return TRUE;
}

void CKvxShellItemMenu::SetMenu(HMENU menu) {
  if (m_hRootMenu && ::IsMenu(m_hRootMenu))
    while (::GetMenuItemCount(m_hRootMenu) > 0) ::RemoveMenu(m_hRootMenu, 0, MF_BYPOSITION);
  Clear();
  m_bRebuild = 1;
  m_hRootMenu = menu;
}

HMENU CKvxShellItemMenu::GetMenu() const { return m_hRootMenu; }

CKvxShellItem* CKvxShellItemMenu::GetItem(UINT commandId) const {
  CKvxShellItem* item = nullptr;
  m_items.Lookup(commandId, item);
  return item;
}

LRESULT CKvxShellItemMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) {
    HMENU popup = reinterpret_cast<HMENU>(wParam);
    CKvxShellItem* item = nullptr;
    if (popup && popup == m_hRootMenu && m_bRebuild) {
      WaitCursor wait;
      ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
      while (::GetMenuItemCount(m_hRootMenu) > 0) ::RemoveMenu(m_hRootMenu, 0, MF_BYPOSITION);
      Clear();
      m_menuManager.SetItem(0, kPlaceholderId, -1, m_strPlaceholder);
      m_nNextId = m_nFirstId;
      CKvxShellItem root;
      m_nAdded = root.InitFromCsidl(m_nCsidl, nullptr) ? FillFromItem(m_hRootMenu, root) : 0;
      if (m_nAdded == 0) ::AppendMenuA(m_hRootMenu, MF_OWNERDRAW | MF_GRAYED, kPlaceholderId, nullptr);
      m_bRebuild = 0;
      ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    } else if (popup && m_submenus.Lookup(popup, item)) {
      WaitCursor wait;
      m_nAdded = FillFromItem(popup, *item);
      if (m_nAdded == 0) ::AppendMenuA(popup, MF_OWNERDRAW | MF_GRAYED, kPlaceholderId, nullptr);
      m_submenus.RemoveKey(popup);
      delete item;
    }
  } else if (message == WM_EXITMENULOOP) {
    m_bRebuild = 1;
  }
  return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
}

int CKvxShellItemMenu::FillFromItem(HMENU menu, const CKvxShellItem& item) {
  CKvxShellFolder folder;
  if (!folder.Init(item)) return 0;
  m_bSortByName = item.HasAttributes(SFGAO_FILESYSANCESTOR, FALSE) == 0;
  Collected collected;
  folder.EnumItems(&CollectChild, reinterpret_cast<LPARAM>(&collected), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, nullptr);
  const bool byName = m_bSortByName != FALSE;
  std::stable_sort(collected.children.begin(), collected.children.end(), [byName](const Child& a, const Child& b) {
    if (a.folder != b.folder) return a.folder;  // submenus first
    return byName ? a.text.CompareNoCase(b.text) < 0 : a.item->Compare(*b.item) < 0;
  });
  for (const Child& child : collected.children) {
    if (child.folder) {
      HMENU sub = ::CreatePopupMenu();
      if (!sub) {
        delete child.item;
        continue;
      }
      m_created.push_back(sub);
      m_menuManager.SetItem(0, static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)),
                            child.item->GetIconIndex(SHGFI_SMALLICON), child.text);
      ::AppendMenuA(menu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), nullptr);
      m_submenus.SetAt(sub, child.item);
    } else {
      const UINT id = m_nNextId++;
      const CString path = child.item->GetPath();
      const int icon = path.IsEmpty() ? child.item->GetIconIndex(SHGFI_SMALLICON) : SystemIcon(path, true);
      m_menuManager.SetItem(0, id, icon, child.text);
      ::AppendMenuA(menu, MF_OWNERDRAW, id, nullptr);
      m_items.SetAt(id, child.item);
    }
  }
  SetColumnBreaks(menu, m_nColumnLimit);
  return static_cast<int>(collected.children.size());
}
