// CKvxShellItemIDList and CKvxShellItem.
#include "KvxShellItem.h"

#include "KvxIDListCheck.h"

#include <shlwapi.h>

#include <cstring>
#include <string>

namespace {

IMalloc* ShellAllocator() {
  IMalloc* allocator = nullptr;
  if (FAILED(::SHGetMalloc(&allocator))) return nullptr;
  return allocator;
}

BYTE* Allocate(UINT size) {
  IMalloc* allocator = ShellAllocator();
  if (!allocator) return nullptr;
  void* block = allocator->Alloc(size);
  allocator->Release();
  return static_cast<BYTE*>(block);
}

void Release(LPITEMIDLIST list) {
  if (!list) return;
  IMalloc* allocator = nullptr;
  const HRESULT hr = ::SHGetMalloc(&allocator);
  if (FAILED(hr)) AfxThrowOleException(hr);
  allocator->Free(list);
  allocator->Release();
}

USHORT ItemSize(LPCITEMIDLIST item) {
  USHORT cb;
  std::memcpy(&cb, item, sizeof cb);
  return cb;
}

LPCITEMIDLIST NextItem(LPCITEMIDLIST item) {
  return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(item) + ItemSize(item));
}

// A new list of the given bytes (without terminator) followed by the terminator.
LPITEMIDLIST MakeList(const BYTE* first, UINT firstSize, const BYTE* second, UINT secondSize) {
  BYTE* block = Allocate(firstSize + secondSize + 2);
  if (!block) return nullptr;
  if (firstSize) std::memcpy(block, first, firstSize);
  if (secondSize) std::memcpy(block + firstSize, second, secondSize);
  block[firstSize + secondSize] = 0;
  block[firstSize + secondSize + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(block);
}

UINT ItemsSize(LPCITEMIDLIST list) {
  const UINT size = CKvxShellItemIDList::GetSize(list);
  return size ? size - 2 : 0;
}

UINT FirstItemSize(LPCITEMIDLIST list) { return list ? ItemSize(list) : 0; }

const BYTE* Bytes(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }

CString FromStrRet(STRRET* value, LPCITEMIDLIST item) {
  char text[MAX_PATH] = {};
  if (FAILED(::StrRetToBufA(value, item, text, MAX_PATH))) return CString();
  return CString(text);
}

std::wstring Wide(LPCSTR text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  return wide;
}

}  // namespace

IMPLEMENT_SERIAL(CKvxShellItemIDList, CObject, 1)

CKvxShellItemIDList::CKvxShellItemIDList() : m_pidl(nullptr) {}

CKvxShellItemIDList::~CKvxShellItemIDList() {
  // No throwing from a destructor: a missing allocator leaks the list.
  IMalloc* allocator = m_pidl ? ShellAllocator() : nullptr;
  if (allocator) {
    allocator->Free(m_pidl);
    allocator->Release();
  }
}

void CKvxShellItemIDList::Take(LPITEMIDLIST list) {
  Free();
  m_pidl = list;
}

void CKvxShellItemIDList::Copy(const CKvxShellItemIDList& other) {
  if (&other == this) return;
  Take(CopyRaw(other.m_pidl));
}

void CKvxShellItemIDList::SetRaw(LPCITEMIDLIST list) {
  if (list == m_pidl) return;
  Take(CopyRaw(list));
}

void CKvxShellItemIDList::SetFirstItem(LPCITEMIDLIST list) {
  LPITEMIDLIST first = CopyFirstItem(list);
  Take(first);
}

void CKvxShellItemIDList::Append(const CKvxShellItemIDList& other) { AppendRaw(other.m_pidl); }

void CKvxShellItemIDList::AppendRaw(LPCITEMIDLIST list) {
  LPITEMIDLIST joined = m_pidl ? Concat(m_pidl, list) : CopyRaw(list);
  Take(joined);
}

void CKvxShellItemIDList::AppendFirstItem(LPCITEMIDLIST list) {
  LPITEMIDLIST joined = m_pidl ? ConcatItem(m_pidl, list) : CopyFirstItem(list);
  Take(joined);
}

BOOL CKvxShellItemIDList::Empty() {
  Free();
  return m_pidl == nullptr;
}

void CKvxShellItemIDList::Free() {
  if (!m_pidl) return;
  LPITEMIDLIST list = m_pidl;
  m_pidl = nullptr;
  Release(list);
}

void CKvxShellItemIDList::MakeEmpty() { Take(MakeList(nullptr, 0, nullptr, 0)); }

LPITEMIDLIST CKvxShellItemIDList::CopyRaw(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  return MakeList(Bytes(list), ItemsSize(list), nullptr, 0);
}

UINT CKvxShellItemIDList::GetSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  UINT size = 2;
  for (LPCITEMIDLIST item = list; ItemSize(item); item = NextItem(item)) size += ItemSize(item);
  return size;
}

LPITEMIDLIST CKvxShellItemIDList::CopyFirstItem(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  return MakeList(Bytes(list), FirstItemSize(list), nullptr, 0);
}

LPITEMIDLIST CKvxShellItemIDList::ConcatItem(LPCITEMIDLIST list, LPCITEMIDLIST item) {
  return MakeList(Bytes(list), ItemsSize(list), Bytes(item), FirstItemSize(item));
}

LPITEMIDLIST CKvxShellItemIDList::Concat(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  return MakeList(Bytes(first), ItemsSize(first), Bytes(second), ItemsSize(second));
}

LPCITEMIDLIST CKvxShellItemIDList::SkipItems(LPCITEMIDLIST list, int count) {
  if (!list) return nullptr;
  LPCITEMIDLIST item = list;
  for (int i = 0; i < count && ItemSize(item); ++i) item = NextItem(item);
  return item;
}

BOOL CKvxShellItemIDList::IsWellFormed(const BYTE* bytes, UINT size) {
  return KvxIsWellFormedIDList(bytes, size) ? TRUE : FALSE;
}

int CKvxShellItemIDList::GetItemCount() const {
  int count = 0;
  if (m_pidl)
    for (LPCITEMIDLIST item = m_pidl; ItemSize(item); item = NextItem(item)) ++count;
  return count;
}

CKvxShellItemIDList* CKvxShellItemIDList::GetItem(int n) const {
  auto* result = new CKvxShellItemIDList;
  if (n >= 0 && n < GetItemCount()) result->m_pidl = CopyFirstItem(SkipItems(m_pidl, n));
  return result;
}

CKvxShellItemIDList* CKvxShellItemIDList::GetLastItem() const {
  const int count = GetItemCount();
  if (count == 0) return new CKvxShellItemIDList;
  return GetItem(count - 1);
}

BOOL CKvxShellItemIDList::Split(CKvxShellItemIDList& parent, CKvxShellItemIDList& last) const {
  const int count = GetItemCount();
  LPCITEMIDLIST lastItem = count ? SkipItems(m_pidl, count - 1) : nullptr;
  const UINT parentSize = lastItem ? static_cast<UINT>(Bytes(lastItem) - Bytes(m_pidl)) : 0;
  parent.Take(MakeList(Bytes(m_pidl), parentSize, nullptr, 0));
  if (lastItem) {
    last.Take(CopyFirstItem(lastItem));
  } else {
    last.MakeEmpty();
  }
  return TRUE;
}

BOOL CKvxShellItemIDList::GetPath(CString& text) const {
  char path[MAX_PATH] = {};
  const BOOL ok = m_pidl && ::SHGetPathFromIDListA(m_pidl, path);
  text = ok ? path : "";
  return ok;
}

void CKvxShellItemIDList::DumpText(CString& text) const {
  if (!m_pidl || !ItemSize(m_pidl)) {
    text = "{ Empty }";
    return;
  }
  text.Empty();
  bool first = true;
  for (LPCITEMIDLIST item = m_pidl; ItemSize(item); item = NextItem(item)) {
    text += first ? "{ " : "\\{ ";
    first = false;
    const BYTE* bytes = Bytes(item);
    for (UINT i = 2; i < ItemSize(item); ++i) {
      CString hex;
      hex.Format("%02X ", bytes[i]);
      text += hex;
    }
    text += "}";
  }
}

void CKvxShellItemIDList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    const UINT size = m_pidl ? GetSize(m_pidl) : 0;
    if (size > 0xFFFF) AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    ar << static_cast<WORD>(size);
    if (size) ar.Write(m_pidl, size);
    return;
  }
  WORD size = 0;
  ar >> size;
  Free();
  if (size == 0) return;
  BYTE* block = Allocate(size);
  if (!block) AfxThrowMemoryException();
  if (ar.Read(block, size) != size || !IsWellFormed(block, size)) {
    Release(reinterpret_cast<LPITEMIDLIST>(block));
    AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
  }
  m_pidl = reinterpret_cast<LPITEMIDLIST>(block);
}

BOOL CKvxShellItemIDList::WriteProfile(LPCSTR section, LPCSTR entry) const {
  CWinApp* app = AfxGetApp();
  if (!app || !m_pidl) return FALSE;
  return app->WriteProfileBinary(section, entry, Bytes(m_pidl), GetSize(m_pidl));
}

BOOL CKvxShellItemIDList::GetProfile(LPCSTR section, LPCSTR entry) {
  CWinApp* app = AfxGetApp();
  BYTE* data = nullptr;
  UINT size = 0;
  if (!app || !app->GetProfileBinary(section, entry, &data, &size)) return FALSE;
  BOOL ok = FALSE;
  if (size && IsWellFormed(data, size)) {
    BYTE* block = Allocate(size);
    if (block) {
      std::memcpy(block, data, size);
      Take(reinterpret_cast<LPITEMIDLIST>(block));
      ok = TRUE;
    }
  }
  delete[] data;
  return ok;
}

IMPLEMENT_SERIAL(CKvxShellItem, CObject, 1)

CKvxShellItem::CKvxShellItem() : m_pParentFolder(nullptr) {}

CKvxShellItem::~CKvxShellItem() {
  if (m_pParentFolder) m_pParentFolder->Release();
}

BOOL CKvxShellItem::Clear() {
  if (m_pParentFolder) m_pParentFolder->Release();
  m_pParentFolder = nullptr;
  m_absolute.Free();
  m_parent.Free();
  m_relative.Free();
  return TRUE;
}

BOOL CKvxShellItem::IsValid() const { return m_pParentFolder != nullptr; }

int CKvxShellItem::GetDepth() const { return m_absolute.GetItemCount(); }

BOOL CKvxShellItem::SplitAndBind(IShellFolder* parent) {
  m_absolute.Split(m_parent, m_relative);
  if (parent) {
    parent->AddRef();
    m_pParentFolder = parent;
    return TRUE;
  }
  IShellFolder* desktop = nullptr;
  if (FAILED(::SHGetDesktopFolder(&desktop))) return FALSE;
  if (m_parent.IsEmptyList()) {
    m_pParentFolder = desktop;
    return TRUE;
  }
  void* bound = nullptr;
  const HRESULT hr = desktop->BindToObject(m_parent.m_pidl, nullptr, IID_IShellFolder, &bound);
  desktop->Release();
  if (FAILED(hr) || !bound) return FALSE;
  m_pParentFolder = static_cast<IShellFolder*>(bound);
  return TRUE;
}

BOOL CKvxShellItem::InitFromIDList(const CKvxShellItemIDList& absolute, IShellFolder* parent) {
  if (&absolute == &m_absolute) {
    CKvxShellItemIDList copy;
    copy.Copy(absolute);
    return InitFromIDList(copy, parent);
  }
  if (parent) parent->AddRef();  // the caller may hand in the own folder
  Clear();
  m_absolute.Copy(absolute);
  BOOL ok = m_absolute.m_pidl && SplitAndBind(parent);
  if (parent) parent->Release();
  return ok;
}

BOOL CKvxShellItem::Copy(const CKvxShellItem& other) {
  if (&other == this) return other.IsValid();
  return InitFromIDList(other.m_absolute, other.m_pParentFolder);
}

BOOL CKvxShellItem::InitFromPath(LPCSTR path, HWND owner) {
  Clear();
  if (!path || !*path) return FALSE;
  IShellFolder* desktop = nullptr;
  if (FAILED(::SHGetDesktopFolder(&desktop))) return FALSE;
  std::wstring wide = Wide(path);
  LPITEMIDLIST list = nullptr;
  ULONG eaten = 0;
  const HRESULT hr = desktop->ParseDisplayName(owner, nullptr, wide.data(), &eaten, &list, nullptr);
  desktop->Release();
  if (FAILED(hr) || !list) return FALSE;
  m_absolute.m_pidl = list;
  return SplitAndBind(nullptr);
}

BOOL CKvxShellItem::InitFromCsidl(int csidl, HWND owner) {
  Clear();
  LPITEMIDLIST list = nullptr;
  if (FAILED(::SHGetSpecialFolderLocation(owner, csidl, &list)) || !list) return FALSE;
  m_absolute.m_pidl = list;
  if (csidl != CSIDL_CONTROLS && csidl != CSIDL_PRINTERS) return SplitAndBind(nullptr);
  // These two hang below the desktop as a whole: the desktop is their parent.
  m_parent.MakeEmpty();
  m_relative.Copy(m_absolute);
  return SUCCEEDED(::SHGetDesktopFolder(&m_pParentFolder));
}

BOOL CKvxShellItem::BindFolder(IShellFolder** folder) const {
  *folder = nullptr;
  IShellFolder* desktop = nullptr;
  if (!IsValid() || FAILED(::SHGetDesktopFolder(&desktop))) return FALSE;
  if (m_relative.IsEmptyList()) {
    *folder = desktop;
    return TRUE;
  }
  void* bound = nullptr;
  const HRESULT hr = desktop->BindToObject(m_absolute.m_pidl, nullptr, IID_IShellFolder, &bound);
  desktop->Release();
  if (FAILED(hr) || !bound) return FALSE;
  *folder = static_cast<IShellFolder*>(bound);
  return TRUE;
}

BOOL CKvxShellItem::SetName(HWND owner, LPCSTR name) {
  if (!IsValid() || !name) return FALSE;
  wchar_t wide[256] = {};
  ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 256);
  wide[255] = 0;
  LPITEMIDLIST renamed = nullptr;
  if (FAILED(m_pParentFolder->SetNameOf(owner, m_relative.m_pidl, wide, SHGDN_INFOLDER, &renamed)) || !renamed)
    return FALSE;
  m_relative.Free();
  m_relative.m_pidl = renamed;
  m_absolute.Copy(m_parent);
  m_absolute.Append(m_relative);
  return TRUE;
}

CString CKvxShellItem::GetDisplayName(DWORD flags) const {
  if (!IsValid()) return CString();
  STRRET value = {};
  if (FAILED(m_pParentFolder->GetDisplayNameOf(m_relative.m_pidl, flags, &value))) return CString();
  return FromStrRet(&value, m_relative.m_pidl);
}

ULONG CKvxShellItem::GetAttributes(ULONG mask, BOOL validate) const {
  if (!IsValid()) return 0;
  ULONG attributes = mask | (validate ? SFGAO_VALIDATE : 0);
  LPCITEMIDLIST item = m_relative.m_pidl;
  if (FAILED(m_pParentFolder->GetAttributesOf(1, &item, &attributes))) return 0;
  // Validating asks whether the item is still there; for files and folders that is the file
  // system's answer (some shells answer from the item's stored data alone).
  if (validate && (attributes & SFGAO_FILESYSTEM)) {
    const CString path = GetPath();
    if (!path.IsEmpty() && ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
  }
  return attributes;
}

ULONG CKvxShellItem::HasAttributes(ULONG mask, BOOL validate) const {
  return GetAttributes(mask, validate) & mask;
}

int CKvxShellItem::GetExeType(int* major, int* minor) const {
  if (major) *major = 0;
  if (minor) *minor = 0;
  const ULONG attributes = GetAttributes(SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_HASSUBFOLDER, FALSE);
  if (!(attributes & SFGAO_FILESYSTEM) || (attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER))) return 0;
  const CString path = GetPath();
  if (path.IsEmpty()) return 0;
  const DWORD_PTR info = ::SHGetFileInfoA(path, 0, nullptr, 0, SHGFI_EXETYPE);
  const WORD magic = LOWORD(info), version = HIWORD(info);
  if (major) *major = HIBYTE(version);
  if (minor) *minor = LOBYTE(version);
  switch (magic) {
    case 0x4550: return version ? 1 : 3;  // "PE"
    case 0x454E: return 2;                // "NE"
    case 0x5A4D: case 0x4D5A: return 4;   // "MZ", read either way round
    default: return 0;
  }
}

int CKvxShellItem::GetIconIndex(UINT flags) const {
  if (!m_absolute.m_pidl) return 0;
  SHFILEINFOA info = {};
  if (!::SHGetFileInfoA(reinterpret_cast<LPCSTR>(m_absolute.m_pidl), 0, &info, sizeof info,
                        flags | SHGFI_SYSICONINDEX | SHGFI_PIDL))
    return 0;
  return info.iIcon;
}

CString CKvxShellItem::GetTypeName() const {
  if (!m_absolute.m_pidl) return CString();
  SHFILEINFOA info = {};
  if (!::SHGetFileInfoA(reinterpret_cast<LPCSTR>(m_absolute.m_pidl), 0, &info, sizeof info,
                        SHGFI_TYPENAME | SHGFI_PIDL))
    return CString();
  return CString(info.szTypeName);
}

CString CKvxShellItem::GetPath() const {
  CString path;
  if (IsValid()) m_absolute.GetPath(path);
  return path;
}

BOOL CKvxShellItem::GetFindData(WIN32_FIND_DATAA* data) const {
  std::memset(data, 0, sizeof *data);
  if (!IsValid()) return FALSE;
  return SUCCEEDED(::SHGetDataFromIDListA(m_pParentFolder, m_relative.m_pidl, SHGDFIL_FINDDATA, data,
                                          sizeof *data));
}

BOOL CKvxShellItem::GetNetResource(void* buffer) const {
  if (!IsValid()) return FALSE;
  return SUCCEEDED(::SHGetDataFromIDListA(m_pParentFolder, m_relative.m_pidl, SHGDFIL_NETRESOURCE, buffer, 1056));
}

CString CKvxShellItem::GetDetailsText(int column) const {
  if (!IsValid()) return CString();
  SHELLDETAILS details = {};
  HRESULT hr = E_FAIL;
  IShellFolder2* folder2 = nullptr;
  if (SUCCEEDED(m_pParentFolder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&folder2)))) {
    hr = folder2->GetDetailsOf(m_relative.m_pidl, column, &details);
    folder2->Release();
  } else {
    IShellDetails* view = nullptr;
    if (SUCCEEDED(m_pParentFolder->CreateViewObject(nullptr, IID_IShellDetails, reinterpret_cast<void**>(&view)))) {
      hr = view->GetDetailsOf(m_relative.m_pidl, column, &details);
      view->Release();
    }
  }
  if (FAILED(hr)) return CString();
  return FromStrRet(&details.str, m_relative.m_pidl);
}

short CKvxShellItem::Compare(const CKvxShellItem& other) const {
  if (!IsValid() || !other.IsValid()) return 0;
  HRESULT hr;
  if (m_pParentFolder == other.m_pParentFolder) {
    hr = m_pParentFolder->CompareIDs(0, m_relative.m_pidl, other.m_relative.m_pidl);
  } else {
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop))) return 0;
    hr = desktop->CompareIDs(0, m_absolute.m_pidl, other.m_absolute.m_pidl);
    desktop->Release();
  }
  if (FAILED(hr)) return 0;
  return static_cast<short>(HRESULT_CODE(hr));
}

void CKvxShellItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_absolute.Serialize(ar);
    return;
  }
  CKvxShellItemIDList list;
  list.Serialize(ar);
  InitFromIDList(list, nullptr);
}

BOOL CKvxShellItem::WriteProfile(LPCSTR section, LPCSTR entry) const { return m_absolute.WriteProfile(section, entry); }

BOOL CKvxShellItem::GetProfile(LPCSTR section, LPCSTR entry) {
  CKvxShellItemIDList list;
  return list.GetProfile(section, entry) && InitFromIDList(list, nullptr);
}

namespace {

// The library's two global items, made on first use and destroyed when it unloads.
struct GlobalItem {
  CKvxShellItem* Get(int csidl) {
    if (!item) {
      item = new CKvxShellItem;
      item->InitFromCsidl(csidl, nullptr);
    }
    return item;
  }
  ~GlobalItem() { delete item; }
  CKvxShellItem* item = nullptr;
};
GlobalItem g_desktopItem;
GlobalItem g_networkItem;

BOOL SameAs(const CKvxShellItem& item, CKvxShellItem* global) {
  return item.IsValid() && global->IsValid() && item.Compare(*global) == 0;
}

}  // namespace

CKvxShellItem* CKvxShellItem::GetDesktopItem() { return g_desktopItem.Get(CSIDL_DESKTOP); }

CKvxShellItem* CKvxShellItem::GetNetworkItem() { return g_networkItem.Get(CSIDL_NETWORK); }

BOOL CKvxShellItem::IsDesktop(const CKvxShellItem& item) { return SameAs(item, GetDesktopItem()); }

BOOL CKvxShellItem::IsNetwork(const CKvxShellItem& item) { return SameAs(item, GetNetworkItem()); }

BOOL CKvxShellItem::IsDesktopIDList(const CKvxShellItemIDList& list) {
  CKvxShellItem item;
  return item.InitFromIDList(list, nullptr) && IsDesktop(item);
}

BOOL CKvxShellItem::IsNetworkIDList(const CKvxShellItemIDList& list) {
  CKvxShellItem item;
  return item.InitFromIDList(list, nullptr) && IsNetwork(item);
}
