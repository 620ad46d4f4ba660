// The file-operation manager: the ChangedFolderMap, renames and new folders, drive queries,
// target patterns and the secure-delete settings.
#include "kvx_fileop.h"

#include <cstring>

#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "kvx_fileop_core.h"

namespace {

constexpr char kSettingsKey[] = "Software\\Tarvoni\\SharedData\\FileOp";
constexpr char kSettingsValue[] = "Settings";

// A new name holding one of these is refused.
bool IsValidName(LPCSTR name) {
  return name && *name && std::strpbrk(name, "\"/:<>\\|") == nullptr;
}

// folder\name, or false (with the last error set) when the name is bad or the path too long.
bool JoinChecked(LPCSTR folder, LPCSTR name, CKvxPath& out) {
  if (!IsValidName(name)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  out = folder ? folder : "";
  if (!out.Append(name)) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

// The root of a path for the drive queries; a UNC root gets its backslash.
CKvxPath RootOf(LPCSTR path) {
  CKvxPath root(path ? path : "");
  root.StripToRoot();
  if (root.IsUNC()) root.AddBackslash();
  return root;
}

// The system's text of the last error in a message box; the error stays set for the caller.
BOOL Refuse() {
  const DWORD error = ::GetLastError();
  KvxShowLastError();
  ::SetLastError(error);
  return FALSE;
}

}  // namespace

LONG g_kvxFileOpBusy = 0;

CKvxFileOperation g_kvxFileOperation;

CKvxFileOperation::CKvxFileOperation()
    : m_settings{1, 2, 0}, m_pfnGetDiskFreeSpaceEx(nullptr), m_settingsNotLoaded(TRUE) {
  if (HMODULE kernel = ::GetModuleHandleA("kernel32.dll"))
    m_pfnGetDiskFreeSpaceEx = ::GetProcAddress(kernel, "GetDiskFreeSpaceExA");
  ::InitializeCriticalSection(&m_lock);
}

CKvxFileOperation::~CKvxFileOperation() {
  ::EnterCriticalSection(&m_lock);
  m_changedFolders.RemoveAll();
  SaveSettings();
  ::LeaveCriticalSection(&m_lock);
  ::DeleteCriticalSection(&m_lock);
}

BOOL CKvxFileOperation::Rename(LPCSTR folder, LPCSTR oldName, LPCSTR newName) {
  CKvxPath to;
  if (!JoinChecked(folder, newName, to)) return Refuse();
  CKvxPath from(folder ? folder : "");
  if (!oldName || !*oldName || !from.Append(oldName)) {
    ::SetLastError(oldName && *oldName ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME);
    return Refuse();
  }
  return ::MoveFileA(from, to) ? TRUE : Refuse();
}

BOOL CKvxFileOperation::CreateFolder(LPCSTR parent, LPCSTR name) {
  CKvxPath path;
  if (!JoinChecked(parent, name, path) || !::CreateDirectoryA(path, nullptr)) return Refuse();
  return TRUE;
}

BOOL CKvxFileOperation::IsBusy() { return ::InterlockedCompareExchange(&g_kvxFileOpBusy, 0, 0) > 0; }

CString CKvxFileOperation::GetFirstAccessibleDrive() {
  CKvxPath saved;
  saved.LoadCurrentDirectory();
  CString result("Z:\\");
  for (char drive = 'C'; drive <= 'Y'; ++drive) {
    if (g_kvxSysInfo.m_noDrives & (1u << (drive - 'A'))) continue;
    const char root[4] = {drive, ':', '\\', '\0'};
    if (::SetCurrentDirectoryA(root)) {
      result = root;
      break;
    }
  }
  ::SetCurrentDirectoryA(saved);
  return result;
}

BOOL CKvxFileOperation::QueryDiskFreeSpace(LPCSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                                           DWORD* freeClusters, DWORD* totalClusters) {
  DWORD a = 0, b = 0, c = 0, d = 0;
  const BOOL ok = ::GetDiskFreeSpaceA(RootOf(path), &a, &b, &c, &d);
  if (!ok) a = b = c = d = 0;
  if (sectorsPerCluster) *sectorsPerCluster = a;
  if (bytesPerSector) *bytesPerSector = b;
  if (freeClusters) *freeClusters = c;
  if (totalClusters) *totalClusters = d;
  return ok;
}

BOOL CKvxFileOperation::QueryDiskFreeSpaceEx(LPCSTR path, ULONGLONG* freeForCaller, ULONGLONG* total,
                                             ULONGLONG* free) {
  ULONGLONG caller = 0, all = 0, left = 0;
  const CKvxPath root = RootOf(path);
  BOOL ok;
  if (m_pfnGetDiskFreeSpaceEx) {
    using Proc = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    ULARGE_INTEGER a{}, b{}, c{};
    ok = reinterpret_cast<Proc>(reinterpret_cast<void*>(m_pfnGetDiskFreeSpaceEx))(root, &a, &b, &c);
    if (ok) {
      caller = a.QuadPart;
      all = b.QuadPart;
      left = c.QuadPart;
    }
  } else {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    ok = ::GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters);
    if (ok) {
      // 64-bit products: a volume above 4 GB would wrap.
      const ULONGLONG cluster = static_cast<ULONGLONG>(sectors) * bytes;
      caller = left = cluster * freeClusters;
      all = cluster * clusters;
    }
  }
  if (freeForCaller) *freeForCaller = caller;
  if (total) *total = all;
  if (free) *free = left;
  return ok;
}

BOOL CKvxFileOperation::GetVolumeInfo(LPCSTR path, CString& volumeName, DWORD* serial, DWORD* flags,
                                      CString& fileSystem, UINT* driveType) {
  const CKvxPath root = RootOf(path);
  char name[261] = {};
  char system[261] = {};
  DWORD number = 0, maxLength = 0, bits = 0;
  const BOOL ok = ::GetVolumeInformationA(root, name, 260, &number, &maxLength, &bits, system, 260);
  if (!ok) {
    name[0] = system[0] = '\0';
    number = bits = 0;
  }
  volumeName = name;
  fileSystem = system;
  if (serial) *serial = number;
  if (flags) *flags = bits;
  if (driveType) *driveType = ::GetDriveTypeA(root);
  return ok;
}

DWORD CKvxFileOperation::AddChangedFolder(LPCSTR text) {
  ::EnterCriticalSection(&m_lock);
  DWORD id = ::GetTickCount();
  CString present;
  while (m_changedFolders.Lookup(id, present)) ++id;
  m_changedFolders.SetAt(id, CString(text ? text : ""));
  ::LeaveCriticalSection(&m_lock);
  return id;
}

BOOL CKvxFileOperation::RemoveChangedFolder(DWORD id) {
  ::EnterCriticalSection(&m_lock);
  const BOOL found = m_changedFolders.RemoveKey(id);
  ::LeaveCriticalSection(&m_lock);
  return found;
}

CString CKvxFileOperation::GetChangedFolder(DWORD id, BOOL remove) {
  ::EnterCriticalSection(&m_lock);
  CString text;
  if (m_changedFolders.Lookup(id, text) && remove) m_changedFolders.RemoveKey(id);
  ::LeaveCriticalSection(&m_lock);
  return text;
}

BOOL CKvxFileOperation::SplitTargetPattern(LPCSTR pattern, CString& namePattern, CString& extensionPattern) {
  KvxSplitTargetPattern(pattern, namePattern, extensionPattern);
  return TRUE;
}

BOOL CKvxFileOperation::MatchTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR path) {
  return KvxMatchTargetPattern(namePattern, extensionPattern, path);
}

void CKvxFileOperation::LoadSettings() {
  if (!m_settingsNotLoaded) return;
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  if (!key.Open(kSettingsKey) || !key.ValueExists(kSettingsValue)) return;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (key.ReadBinary(kSettingsValue, data, size) && size == sizeof m_settings)
    std::memcpy(&m_settings, data, sizeof m_settings);
  if (data) TvoFreeBlock(data);
  m_settingsNotLoaded = FALSE;
}

void CKvxFileOperation::SaveSettings() {
  if (m_settingsNotLoaded) return;
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  if (key.Create(kSettingsKey)) key.WriteBinary(kSettingsValue, &m_settings, sizeof m_settings);
}
