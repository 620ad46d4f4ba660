// The library's data source for files: the shell's clipboard formats, paste and drop.
#include "kvx_datasource.h"

#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KvxPath.h"
#include "KvxShellItem.h"
#include "TvoUtil.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"

IMPLEMENT_DYNAMIC(CKvxDataSource, COleDataSource)

namespace {

const UINT kBlockFlags = GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE;

// The folder's full path, as the change notification names it.
CString FullPath(LPCSTR folder) {
  char full[MAX_PATH] = {0};
  LPSTR name = nullptr;
  if (!::GetFullPathNameA(folder, MAX_PATH, full, &name)) return CString(folder);
  return CString(full);
}

void PostFolderChanged(LPCSTR folder) {
  CWnd* main = AfxGetMainWnd();
  const UINT id = g_kvxFileOperation.AddChangedFolder(FullPath(folder));
  if (main && main->GetSafeHwnd())
    ::PostMessageA(main->GetSafeHwnd(), WM_KVX_LOCATIONCHANGED, KVX_LOCATION_FOLDER, id);
}

// The folder's own shell drop target receives the data.
BOOL DropOnShellTarget(LPDATAOBJECT data, LPCSTR targetFolder, DROPEFFECT effect) {
  CKvxShellItem folder;
  if (!folder.InitFromPath(targetFolder, nullptr) || !folder.m_pParentFolder) return FALSE;
  LPCITEMIDLIST child = folder.m_relative.m_pidl;
  IDropTarget* target = nullptr;
  if (FAILED(folder.m_pParentFolder->GetUIObjectOf(nullptr, 1, &child, IID_IDropTarget, nullptr,
                                                   reinterpret_cast<void**>(&target))) ||
      !target)
    return FALSE;
  BOOL done = FALSE;
  POINTL at = {0, 0};
  DWORD eff = effect;
  if (SUCCEEDED(target->DragEnter(data, 0, at, &eff))) {
    eff = effect;
    if (SUCCEEDED(target->DragOver(0, at, &eff))) {
      eff = effect;
      done = SUCCEEDED(target->Drop(data, 0, at, &eff));
    } else {
      target->DragLeave();
    }
  }
  target->Release();
  return done;
}

// A wide name of `units` UTF-16 units (unaligned) in the ANSI code page; empty when it does not
// fit MAX_PATH or has a character the code page lacks (the stand-in would name another file).
CString AnsiName(const BYTE* at, SIZE_T units) {
  if (units > MAX_PATH - 1) return CString();  // each unit gives at least one byte
  std::wstring wide(units, L'\0');
  std::memcpy(wide.data(), at, units * 2);
  char ansi[MAX_PATH] = {0};
  BOOL lossy = FALSE;
  // The UTF-8 code page loses nothing and takes no such flag.
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(units), ansi, MAX_PATH - 1, nullptr,
                                      ::GetACP() == CP_UTF8 ? nullptr : &lossy);
  if (n <= 0 || lossy) return CString();
  return CString(ansi, n);
}

// The names of a list of NUL-ended names (ANSI, or UTF-16 when wide) that an empty name ends,
// inside `size` bytes and at most `limit` of them. A name without its NUL before the end is not
// read; an empty string stands for a name that does not fit MAX_PATH (so that names read from
// parallel lists stay in step).
std::vector<CString> ReadNameList(const BYTE* bytes, SIZE_T size, BOOL wide, size_t limit) {
  std::vector<CString> names;
  const SIZE_T unit = wide ? 2 : 1;
  auto isNul = [&](SIZE_T i) { return bytes[i] == 0 && (!wide || bytes[i + 1] == 0); };
  SIZE_T at = 0;
  while (names.size() < limit && at + unit <= size) {
    SIZE_T end = at;
    while (end + unit <= size && !isNul(end)) end += unit;
    if (end == at || end + unit > size) break;  // the list's end, or a name without its NUL
    if (wide)
      names.push_back(AnsiName(bytes + at, (end - at) / 2));
    else
      names.push_back(end - at > MAX_PATH - 1 ? CString()
                                              : CString(reinterpret_cast<const char*>(bytes + at), int(end - at)));
    at = end + unit;
  }
  return names;
}

// The names of the bytes of a CF_HDROP block as ReadNameList gives them; none when the head
// does not fit or the list does not start inside the block behind it.
std::vector<CString> DropNames(const BYTE* bytes, SIZE_T size) {
  if (!bytes || size < sizeof(DROPFILES)) return {};
  DROPFILES head;
  std::memcpy(&head, bytes, sizeof head);
  if (head.pFiles < sizeof(DROPFILES) || head.pFiles >= size) return {};
  return ReadNameList(bytes + head.pFiles, size - head.pFiles, head.fWide, SIZE_MAX);
}

std::vector<CString> DropNames(HGLOBAL block) {
  if (!block) return {};
  const SIZE_T size = ::GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(::GlobalLock(block));
  if (!bytes) return {};
  std::vector<CString> names = DropNames(bytes, size);
  ::GlobalUnlock(block);
  return names;
}

// The names of a "FileNameMap" (ANSI) or "FileNameMapW" block, at most `limit`.
std::vector<CString> ReadNameMap(HGLOBAL block, BOOL wide, size_t limit) {
  if (!block) return {};
  const SIZE_T size = ::GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(::GlobalLock(block));
  if (!bytes) return {};
  std::vector<CString> names = ReadNameList(bytes, size, wide, limit);
  ::GlobalUnlock(block);
  return names;
}

void Usable(const std::vector<CString>& listed, CStringArray& names) {
  names.RemoveAll();
  for (const CString& name : listed)
    if (!name.IsEmpty()) names.Add(name);
}

// The paths one after another, each ended by NUL, in a zeroed and locked block of 261 bytes
// a path, as the file-operation run takes (and frees) its lists.
LPSTR PackedBlock(const std::vector<CString>& paths, SIZE_T slots) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, slots * (MAX_PATH + 1) + 1);
  auto* text = block ? static_cast<LPSTR>(::GlobalLock(block)) : nullptr;
  if (!text) {
    if (block) ::GlobalFree(block);
    return nullptr;
  }
  LPSTR at = text;
  for (const CString& path : paths) {
    lstrcpynA(at, path, MAX_PATH + 1);
    at += std::strlen(at) + 1;
  }
  return text;
}

}  // namespace

CKvxDataSource::CKvxDataSource() : m_bRenameExisting(0) {
  m_cfIDListArray = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("Shell IDList Array"));
  m_cfFileNameMap = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("FileNameMap"));
  m_cfFileNameMapW = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("FileNameMapW"));
  m_cfFileContents = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("FileContents"));
  m_cfFileGroupDescriptor = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("FileGroupDescriptor"));
  m_cfFileGroupDescriptorW = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("FileGroupDescriptorW"));
  m_cfPreferredDropEffect = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("Preferred DropEffect"));
  m_cfPerformedDropEffect = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("Performed DropEffect"));
  m_cfPasteSucceeded = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("Paste Succeeded"));
}

CKvxDataSource::~CKvxDataSource() = default;

HGLOBAL CKvxDataSource::BuildDropFiles(const CStringArray& list) {
  const INT_PTR count = list.GetSize();
  for (INT_PTR i = 0; i < count; ++i)
    if (list[i].GetLength() > MAX_PATH - 1) return nullptr;  // would name another file cut short
  // One byte more than 260 per path: the list's closing NUL behind a path of full length. An
  // empty list gets a second NUL: a reader that looks for the end behind a first name (Wine's
  // shell does) stays inside the block.
  const SIZE_T size = sizeof(DROPFILES) + 260 * static_cast<SIZE_T>(count) + (count == 0 ? 2 : 1);
  HGLOBAL block = ::GlobalAlloc(kBlockFlags, size);
  if (!block) return nullptr;
  auto* head = static_cast<DROPFILES*>(::GlobalLock(block));
  if (!head) {
    ::GlobalFree(block);
    return nullptr;
  }
  head->pFiles = sizeof(DROPFILES);
  head->pt.x = head->pt.y = 0;
  head->fNC = FALSE;
  head->fWide = FALSE;
  char* at = reinterpret_cast<char*>(head) + sizeof(DROPFILES);
  for (INT_PTR i = 0; i < count; ++i) {
    const int n = list[i].GetLength();
    std::memcpy(at, static_cast<LPCSTR>(list[i]), n);
    at += n + 1;
  }
  ::GlobalUnlock(block);
  return block;
}

void CKvxDataSource::ReadDropFiles(HGLOBAL block, CStringArray& names) { Usable(DropNames(block), names); }

void CKvxDataSource::ReadDropFiles(const void* block, SIZE_T size, CStringArray& names) {
  Usable(DropNames(static_cast<const BYTE*>(block), size), names);
}

HGLOBAL CKvxDataSource::BuildIDListArray(const CStringArray& list) {
  const INT_PTR n = list.GetSize();
  if (n == 0) return nullptr;
  CKvxShellItem first;
  if (!first.InitFromPath(list[0], nullptr)) return nullptr;
  const UINT parentSize = CKvxShellItemIDList::GetSize(first.m_parent.m_pidl);
  if (!parentSize) return nullptr;
  const SIZE_T headSize = 4 * static_cast<SIZE_T>(n) + 8;
  SIZE_T capacity = parentSize * static_cast<SIZE_T>(n + 1) + headSize;
  HGLOBAL block = ::GlobalAlloc(kBlockFlags, capacity);
  if (!block) return nullptr;
  auto* bytes = static_cast<BYTE*>(::GlobalLock(block));
  auto offsets = [&]() { return reinterpret_cast<UINT*>(bytes + 4); };
  offsets()[0] = static_cast<UINT>(headSize);
  std::memcpy(bytes + headSize, first.m_parent.m_pidl, parentSize);
  SIZE_T used = headSize + parentSize;
  UINT written = 0;
  for (INT_PTR i = 0; i < n; ++i) {
    CKvxShellItem item;
    if (!item.InitFromPath(list[i], nullptr)) continue;  // not a shell item: the next takes its slot
    const UINT size = CKvxShellItemIDList::GetSize(item.m_relative.m_pidl);
    if (!size) continue;
    if (used + size > capacity) {
      const SIZE_T grown = used + size * static_cast<SIZE_T>(n - written);
      ::GlobalUnlock(block);
      HGLOBAL bigger = ::GlobalReAlloc(block, grown, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!bigger) {
        ::GlobalFree(block);
        return nullptr;
      }
      block = bigger;
      capacity = grown;
      bytes = static_cast<BYTE*>(::GlobalLock(block));
    }
    std::memcpy(bytes + used, item.m_relative.m_pidl, size);
    offsets()[1 + written] = static_cast<UINT>(used);
    used += size;
    ++written;
  }
  // The count names the items written, so that no offset slot points at nothing.
  *reinterpret_cast<UINT*>(bytes) = written;
  ::GlobalUnlock(block);
  return block;
}

void CKvxDataSource::SetFileList(const CStringArray& list) {
  if (HGLOBAL block = BuildDropFiles(list)) CacheGlobalData(CF_HDROP, block);
}

void CKvxDataSource::SetIDListArray(const CStringArray& list) {
  if (HGLOBAL block = BuildIDListArray(list)) CacheGlobalData(m_cfIDListArray, block);
}

void CKvxDataSource::SetIDListArrayData(HGLOBAL block) {
  if (block) CacheGlobalData(m_cfIDListArray, block);
}

BOOL CKvxDataSource::CanPaste(COleDataObject* data) {
  if (!data) {
    return ::IsClipboardFormatAvailable(CF_HDROP) || ::IsClipboardFormatAvailable(m_cfFileGroupDescriptor) ||
           ::IsClipboardFormatAvailable(m_cfFileGroupDescriptorW);
  }
  return data->IsDataAvailable(CF_HDROP) || data->IsDataAvailable(m_cfFileGroupDescriptor) ||
         data->IsDataAvailable(m_cfFileGroupDescriptorW);
}

BOOL CKvxDataSource::Paste(LPCSTR targetFolder, DROPEFFECT effect) {
  COleDataObject data;
  if (!data.AttachClipboard()) return FALSE;
  const BOOL done = Drop(&data, targetFolder, effect);
  data.Release();
  if (effect & DROPEFFECT_MOVE) ::OleSetClipboard(nullptr);
  return done;
}

BOOL CKvxDataSource::Drop(COleDataObject* data, LPCSTR targetFolder, DROPEFFECT effect) {
  if (!data || !data->m_lpDataObject || !targetFolder) return FALSE;
  if (!data->IsDataAvailable(CF_HDROP)) {
    if (!DropOnShellTarget(data->m_lpDataObject, targetFolder, effect)) return FALSE;
    PostFolderChanged(targetFolder);
    return TRUE;
  }
  HGLOBAL drop = data->GetGlobalData(CF_HDROP);
  HGLOBAL map = data->GetGlobalData(m_cfFileNameMap);
  HGLOBAL mapW = map ? nullptr : data->GetGlobalData(m_cfFileNameMapW);
  BOOL result = FALSE;
  // The dropped names in their places (a name left out is empty), for the map to follow them.
  const std::vector<CString> listed = DropNames(drop);
  std::vector<CString> files;
  for (const CString& name : listed)
    if (!name.IsEmpty()) files.push_back(name);
  if (effect & DROPEFFECT_LINK) {
    for (const CString& file : files) {
      CKvxPath name(TvoPathFindFileName(file));
      char bare[MAX_PATH] = {0};
      lstrcpynA(bare, name, MAX_PATH);
      TvoPathRemoveExtension(bare);
      CKvxPath link(targetFolder);
      link.Append(CString(bare) + ".lnk");
      TvoCreateShellLink(link, file, name, "", "");
    }
    PostFolderChanged(targetFolder);
    result = TRUE;
  } else if (!files.empty()) {
    // Copy or move through the manager, which posts its own change notifications. Only the
    // name part of a mapped target is used by the run.
    // A map with a name left out is not used: the files keep their own names.
    const std::vector<CString> mapped =
        map ? ReadNameMap(map, FALSE, listed.size()) : ReadNameMap(mapW, TRUE, listed.size());
    std::vector<CString> targets;
    const bool whole = std::none_of(mapped.begin(), mapped.end(), [](const CString& n) { return n.IsEmpty(); });
    for (size_t i = 0; whole && i < mapped.size(); ++i) {
      if (listed[i].IsEmpty()) continue;
      CKvxPath target(targetFolder);
      target.Append(mapped[i]);
      targets.push_back(target);
    }
    LPSTR sources = PackedBlock(files, files.size());
    LPSTR names = targets.empty() ? nullptr : PackedBlock(targets, files.size());
    LPSTR folder = PackedBlock({CString(targetFolder)}, 1);
    LPSTR pattern = PackedBlock({CString("*.*")}, 1);
    if (sources && folder && pattern && (targets.empty() || names)) {
      CWnd* main = AfxGetMainWnd();
      result = g_kvxFileOperation.RunRequest(main ? main->GetSafeHwnd() : nullptr,
                                             (effect & DROPEFFECT_MOVE) ? DWORD{KVX_FOP_MOVE} : DWORD{KVX_FOP_COPY},
                                             m_bRenameExisting ? DWORD{KVX_FOP_AUTORENAME} : DWORD{0}, sources, folder,
                                             pattern, names);
    } else {
      for (LPSTR text : {sources, names, folder, pattern}) KvxFreeRequestBlock(text);
    }
  }
  if (drop) ::GlobalFree(drop);
  if (map) ::GlobalFree(map);
  if (mapW) ::GlobalFree(mapW);
  return result;
}

BOOL CKvxDataSource::ShowDropMenu(CWnd* window, DROPEFFECT* effect, DROPEFFECT allowed, POINT point) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return FALSE;
  if (allowed & DROPEFFECT_MOVE) ::AppendMenuA(menu, MF_STRING, KVX_DROPMENU_MOVE, "Hierher &verschieben");
  if (allowed & DROPEFFECT_COPY) ::AppendMenuA(menu, MF_STRING, KVX_DROPMENU_COPY, "Hierher &kopieren");
  if (allowed & DROPEFFECT_LINK)
    ::AppendMenuA(menu, MF_STRING, KVX_DROPMENU_LINK, "Verkn\xFCpfung(en) hier &erstellen");
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, KVX_DROPMENU_CANCEL, "Abbrechen");
  const DROPEFFECT incoming = effect ? *effect : DROPEFFECT_NONE;
  UINT def = KVX_DROPMENU_MOVE;
  if (incoming & DROPEFFECT_LINK)
    def = KVX_DROPMENU_LINK;
  else if (incoming & DROPEFFECT_COPY)
    def = KVX_DROPMENU_COPY;
  ::SetMenuDefaultItem(menu, def, FALSE);
  HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
  if (hwnd) ::ClientToScreen(hwnd, &point);
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, hwnd, nullptr));
  ::DestroyMenu(menu);
  DROPEFFECT chosen = DROPEFFECT_NONE;
  switch (command) {
    case KVX_DROPMENU_MOVE: chosen = DROPEFFECT_MOVE; break;
    case KVX_DROPMENU_COPY: chosen = DROPEFFECT_COPY; break;
    case KVX_DROPMENU_LINK: chosen = DROPEFFECT_LINK; break;
    default: return FALSE;
  }
  if (effect) *effect = chosen;
  return TRUE;
}

CKvxDataSource g_kvxDataSource;
