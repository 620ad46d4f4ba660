// The folder searches of CKvxFileOperation: a usable folder for a path or a shell item.
#include <cstring>

#include "KvxFunctions.h"
#include "KvxShellFolder.h"
#include "TvoUtil.h"
#include "kvx_fileop.h"

namespace {

BOOL IgnoreItem(CKvxShellItem*, LPARAM) { return TRUE; }

CString CurrentDirectory() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = ::GetCurrentDirectoryA(sizeof path, path);
  return n && n < sizeof path ? CString(path) : CString();
}

// The root of a path ("C:\", "\\server\share"), empty when it has none.
CString RootOf(LPCSTR path) {
  if (!path || !TvoPathSkipRoot(path) || std::strlen(path) >= MAX_PATH) return CString();
  char root[MAX_PATH] = {};
  std::strcpy(root, path);
  TvoPathStripToRoot(root);
  return CString(root);
}

// The backslash-separated parts of a path behind its root.
CStringArray* PartsBehindRoot(LPCSTR path, CStringArray& parts) {
  CString rest(TvoPathSkipRoot(path));
  while (!rest.IsEmpty()) {
    const int slash = rest.Find('\\');
    const CString part = slash < 0 ? rest : rest.Left(slash);
    if (!part.IsEmpty()) parts.Add(part);
    rest = slash < 0 ? CString() : rest.Mid(slash + 1);
  }
  return &parts;
}

CString Join(const CString& folder, const CString& part) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\') return folder + part;
  return folder + "\\" + part;
}

// The path without a trailing backslash, unless that is all of its root.
CString WithoutTrailingBackslash(const CString& path) {
  if (path.GetLength() > 1 && path[path.GetLength() - 1] == '\\' && path != RootOf(path))
    return path.Left(path.GetLength() - 1);
  return path;
}

}  // namespace

BOOL CKvxFileOperation::SetCurrentFolder(LPCSTR path, BOOL allowUI) {
  ::SetCurrentDirectoryA("C:\\");
  if (path && *path && ::SetCurrentDirectoryA(path)) return TRUE;
  // Let the shell reach the folder: connect a network folder, ask for a disk or a password.
  CKvxShellFolder folder;
  if (!folder.InitFromPath(path, nullptr)) return FALSE;
  KvxRemoveCbtHook();
  CWnd* main = allowUI ? AfxGetMainWnd() : nullptr;
  const HRESULT hr = folder.EnumItems(&IgnoreItem, 0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                                      main ? main->m_hWnd : nullptr);
  if (hr < 0) return FALSE;
  // A file-system folder counts as reached when it is there now (a shell may parse and
  // enumerate a drive or folder that does not exist).
  const CString fileSystemPath = folder.m_item.GetPath();
  if (fileSystemPath.IsEmpty()) return TRUE;
  const DWORD attributes = ::GetFileAttributesA(fileSystemPath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CKvxFileOperation::FindExistingFolder(CString& path, BOOL flag) {
  const CString root = RootOf(path);
  if (root.IsEmpty()) return FALSE;
  const CString previous = CurrentDirectory();
  if (TvoDirectoryExists(path) && (!flag || SetCurrentFolder(path, FALSE))) {
    ::SetCurrentDirectoryA(previous);
    return TRUE;
  }
  CStringArray parts;
  PartsBehindRoot(path, parts);
  CString current = root, good;
  for (INT_PTR next = 0; SetCurrentFolder(current, TRUE); ++next) {
    good = current;
    if (next >= parts.GetSize()) break;
    current = Join(current, parts[next]);
  }
  ::SetCurrentDirectoryA(previous);
  path = good;
  return TRUE;
}

int CKvxFileOperation::FindDeepestFolder(CString& path, int, BOOL allowUI) {
  const CString root = RootOf(path);
  if (root.IsEmpty() || !SetCurrentFolder(root, allowUI)) return 2;
  CStringArray parts;
  PartsBehindRoot(path, parts);
  CString deepest = root;
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
    const CString next = Join(deepest, parts[i]);
    if (!SetCurrentFolder(next, allowUI)) break;
    deepest = next;
  }
  if (deepest.CompareNoCase(WithoutTrailingBackslash(path)) == 0) return 1;
  path = deepest;
  return 3;
}

BOOL CKvxFileOperation::FindExistingShellFolder(CKvxShellItem& item, const CKvxShellItem& root, BOOL) {
  CKvxShellItem copy;
  copy.Copy(item);
  if (!copy.HasAttributes(SFGAO_FOLDER, TRUE)) {
    while (copy.GetDepth() > 0 && copy.Compare(root) != 0) {
      CKvxShellItem parent;
      if (!parent.InitFromIDList(copy.m_parent, nullptr)) break;
      copy.Copy(parent);
      if (copy.HasAttributes(SFGAO_FOLDER, TRUE)) break;
    }
  }
  item.Copy(copy);
  return TRUE;
}
