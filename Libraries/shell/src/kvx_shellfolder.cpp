// CKvxShellFolder.
#include "KvxShellFolder.h"

#include <shlwapi.h>

namespace {

// The shell's commands start at 1 in our menus, so that 0 stays "nothing chosen".
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;

CString FromStrRet(STRRET* value) {
  char text[MAX_PATH] = {};
  if (FAILED(::StrRetToBufA(value, nullptr, text, MAX_PATH))) return CString();
  return CString(text);
}

}  // namespace

CKvxShellFolder::CKvxShellFolder()
    : m_pFolder(nullptr), m_hMenu(nullptr), m_pContextMenu(nullptr), m_pContextMenu2(nullptr) {}

CKvxShellFolder::~CKvxShellFolder() {
  ReleaseMenu();
  Clear();
}

void CKvxShellFolder::ReleaseMenu() {
  if (m_hMenu) ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  if (m_pContextMenu2) m_pContextMenu2->Release();
  m_pContextMenu2 = nullptr;
  if (m_pContextMenu) m_pContextMenu->Release();
  m_pContextMenu = nullptr;
}

BOOL CKvxShellFolder::Clear() {
  if (m_pFolder) m_pFolder->Release();
  m_pFolder = nullptr;
  m_item.Clear();
  return TRUE;
}

CString CKvxShellFolder::GetLastVerb() const { return m_strLastVerb; }

BOOL CKvxShellFolder::Bind() {
  if (m_pFolder) m_pFolder->Release();
  m_pFolder = nullptr;
  return m_item.BindFolder(&m_pFolder);
}

BOOL CKvxShellFolder::Init(const CKvxShellItem& item) {
  if (&item != &m_item && !m_item.Copy(item)) {
    Clear();
    return FALSE;
  }
  return Bind();
}

BOOL CKvxShellFolder::InitFromPath(LPCSTR path, HWND owner) {
  Clear();
  return m_item.InitFromPath(path, owner) && Bind();
}

BOOL CKvxShellFolder::InitFromCsidl(int csidl, HWND owner) {
  Clear();
  return m_item.InitFromCsidl(csidl, owner) && Bind();
}

LRESULT CALLBACK CKvxShellFolder::MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CKvxShellFolder*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self->m_pContextMenu2) {
    switch (message) {
      case WM_INITMENUPOPUP:
        self->m_pContextMenu2->HandleMenuMsg(message, wParam, lParam);
        return 0;
      case WM_MEASUREITEM:
      case WM_DRAWITEM:
      case WM_DELETEITEM:
        self->m_pContextMenu2->HandleMenuMsg(message, wParam, lParam);
        return TRUE;
      default:
        break;
    }
  }
  return ::CallWindowProcA(self->m_pfnPrevProc, window, message, wParam, lParam);
}

BOOL CKvxShellFolder::ShowContextMenu(HWND owner, int count, LPCITEMIDLIST* items, int x, int y) {
  ReleaseMenu();
  m_strLastVerb.Empty();
  if (count <= 0 || !items || !m_pFolder) return FALSE;
  void* menu = nullptr;
  if (FAILED(m_pFolder->GetUIObjectOf(owner, count, items, IID_IContextMenu, nullptr, &menu)) || !menu)
    return FALSE;
  m_pContextMenu = static_cast<IContextMenu*>(menu);
  m_hMenu = ::CreatePopupMenu();
  if (!m_hMenu || FAILED(m_pContextMenu->QueryContextMenu(m_hMenu, 0, kFirstCommand, kLastCommand, CMF_CANRENAME))) {
    ReleaseMenu();
    return FALSE;
  }
  void* menu2 = nullptr;
  if (SUCCEEDED(m_pContextMenu->QueryInterface(IID_IContextMenu2, &menu2)))
    m_pContextMenu2 = static_cast<IContextMenu2*>(menu2);

  // The owner's procedure hands the owner-drawn submenus' messages to the shell meanwhile.
  UINT command = 0;
  if (owner) {
    const LONG_PTR previousData = ::SetWindowLongPtrA(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnPrevProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuWindowProc)));
    command = static_cast<UINT>(
        ::TrackPopupMenu(m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
    ::SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevProc));
    ::SetWindowLongPtrA(owner, GWLP_USERDATA, previousData);
    m_pfnPrevProc = nullptr;
  }
  if (command == 0) return TRUE;

  const UINT offset = command - kFirstCommand;
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = MAKEINTRESOURCEA(offset);
  info.nShow = SW_SHOWNORMAL;
  m_pContextMenu->InvokeCommand(&info);
  char verb[MAX_PATH] = {};
  if (SUCCEEDED(m_pContextMenu->GetCommandString(offset, GCS_VERBA, nullptr, verb, MAX_PATH))) {
    verb[MAX_PATH - 1] = '\0';
    m_strLastVerb = verb;
  }
  return TRUE;
}

BOOL CKvxShellFolder::InvokeVerb(HWND owner, int count, LPCITEMIDLIST* items, LPCSTR verb) {
  ReleaseMenu();
  if (count <= 0 || !items || !verb || !m_pFolder) return FALSE;
  void* menu = nullptr;
  if (FAILED(m_pFolder->GetUIObjectOf(owner, count, items, IID_IContextMenu, nullptr, &menu)) || !menu)
    return FALSE;
  m_pContextMenu = static_cast<IContextMenu*>(menu);
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.nShow = SW_SHOWNORMAL;
  return SUCCEEDED(m_pContextMenu->InvokeCommand(&info));
}

HRESULT CKvxShellFolder::HasItems(DWORD flags, HWND owner) {
  if (!m_pFolder) return E_FAIL;
  IEnumIDList* list = nullptr;
  HRESULT hr = m_pFolder->EnumObjects(owner, flags, &list);
  if (FAILED(hr)) return hr;
  if (hr != S_OK || !list) return S_FALSE;  // S_FALSE: nothing to enumerate
  LPITEMIDLIST child = nullptr;
  ULONG fetched = 0;
  hr = list->Next(1, &child, &fetched);
  list->Release();
  if (child) ::CoTaskMemFree(child);
  if (FAILED(hr)) return hr;
  return hr == S_OK && fetched == 1 ? S_OK : S_FALSE;
}

HRESULT CKvxShellFolder::EnumItems(ENUMPROC callback, LPARAM user, DWORD flags, HWND owner) {
  if (!m_pFolder) return E_FAIL;
  IEnumIDList* list = nullptr;
  const HRESULT hr = m_pFolder->EnumObjects(owner, flags, &list);
  if (FAILED(hr)) return hr;
  if (hr != S_OK || !list) return 0;
  LPITEMIDLIST child = nullptr;
  ULONG fetched = 0;
  while (list->Next(1, &child, &fetched) == S_OK && fetched == 1 && child) {
    CKvxShellItemIDList absolute;
    absolute.Copy(m_item.m_absolute);
    absolute.AppendRaw(child);
    ::CoTaskMemFree(child);
    child = nullptr;
    auto* item = new CKvxShellItem;
    if (item->InitFromIDList(absolute, m_pFolder) && callback) callback(item, user);
    delete item;
  }
  list->Release();
  return 0;
}

BOOL CKvxShellFolder::GetColumnTitles(CStringArray& titles) {
  if (!m_pFolder) return FALSE;
  IShellFolder2* folder2 = nullptr;
  IShellDetails* details = nullptr;
  if (FAILED(m_pFolder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&folder2)))) {
    folder2 = nullptr;
    if (FAILED(m_pFolder->CreateViewObject(nullptr, IID_IShellDetails, reinterpret_cast<void**>(&details))))
      return FALSE;
  }
  for (UINT column = 0; column < 1000; ++column) {
    SHELLDETAILS info = {};
    const HRESULT hr = folder2 ? folder2->GetDetailsOf(nullptr, column, &info)
                               : details->GetDetailsOf(nullptr, column, &info);
    if (FAILED(hr)) break;
    titles.Add(FromStrRet(&info.str));
  }
  if (folder2) folder2->Release();
  if (details) details->Release();
  return TRUE;
}
