// CKvxFileOperation: the file-operation manager. One instance (g_kvxFileOperation) lives in the
// library; it turns copy, move, delete, rename and create-folder requests into runs on threads
// of their own, answers drive and folder questions, keeps the secure-delete settings, and keeps
// the ChangedFolderMap from which the host learns which locations an operation changed.
#pragma once
#include "framework/framework.h"
#include "kvx_fileoprecords.h"

class CKvxFileFilter;
class CKvxShellItem;

// Id to location text; ids stay unique among the entries present.
using CKvxChangedFolderMap = CFwMap<DWORD, CString, DWORD>;

class CKvxFileOperation {
 public:
  CKvxFileOperation();
  virtual ~CKvxFileOperation();
  CKvxFileOperation(const CKvxFileOperation&) = delete;
  CKvxFileOperation& operator=(const CKvxFileOperation&) = delete;

  // Renames folder\oldName to folder\newName; a new name with one of " / : < > \ | is refused
  // (ERROR_INVALID_NAME). Failures are shown with the system's text.
  static BOOL Rename(LPCSTR folder, LPCSTR oldName, LPCSTR newName);
  // Copies or moves the paths into the target path's folder; its last part is the target
  // name pattern. The filter (or null) goes to the run, which deletes it. Always TRUE.
  static BOOL CopyMove(const CStringArray& sources, LPCSTR target, LPCSTR sourceFolder, BOOL move,
                       DWORD options, CKvxFileFilter* filter, BOOL async);
  // Deletes the paths after the delete question (or through the shell's recycle bin).
  BOOL Delete(const CStringArray& sources, LPCSTR folder, DWORD options, BOOL async);
  // Runs a request synchronously. The four texts are locked global blocks that the run frees
  // (targetFolder a single path; targetNames may be null).
  BOOL RunRequest(HWND owner, DWORD operation, DWORD options, LPSTR sources, LPSTR targetFolder,
                  LPSTR pattern, LPSTR targetNames);
  // TRUE while a file operation runs in the process.
  static BOOL IsBusy();
  static BOOL CreateFolder(LPCSTR parent, LPCSTR name);
  // The first root from C:\ to Y:\ that is not hidden by policy and can be entered; else Z:\.
  static CString GetFirstAccessibleDrive();
  static BOOL QueryDiskFreeSpace(LPCSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                                 DWORD* freeClusters, DWORD* totalClusters);
  BOOL QueryDiskFreeSpaceEx(LPCSTR path, ULONGLONG* freeForCaller, ULONGLONG* total, ULONGLONG* free);
  static BOOL GetVolumeInfo(LPCSTR path, CString& volumeName, DWORD* serial, DWORD* flags,
                            CString& fileSystem, UINT* driveType);

  // The ChangedFolderMap, safe from any thread.
  DWORD AddChangedFolder(LPCSTR text);
  BOOL RemoveChangedFolder(DWORD id);
  CString GetChangedFolder(DWORD id, BOOL remove);

  // A pattern such as "*.bak" as a name pattern and an extension pattern (259 characters at
  // most, ended by "|" when shorter). Always TRUE.
  BOOL SplitTargetPattern(LPCSTR pattern, CString& namePattern, CString& extensionPattern);
  static BOOL MatchTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR path);

  // Finding a usable folder for a path (the folder searches).
  static BOOL SetCurrentFolder(LPCSTR path, BOOL allowUI);
  BOOL FindExistingFolder(CString& path, BOOL flag);
  int FindDeepestFolder(CString& path, int unused, BOOL allowUI);
  static BOOL FindExistingShellFolder(CKvxShellItem& item, const CKvxShellItem& root, BOOL flag);

  void LoadSettings();
  void SaveSettings();

  FileOpSettings m_settings;
  FARPROC m_pfnGetDiskFreeSpaceEx;
  CKvxChangedFolderMap m_changedFolders;
  CRITICAL_SECTION m_lock;
  BOOL m_settingsNotLoaded;
};

// The library's one manager (export 3400).
extern CKvxFileOperation g_kvxFileOperation;

// Thread procedures of a request (also called directly): 0 on success, -1 on failure. The
// request block and everything it points to is freed.
UINT FileOpThreadProc(LPVOID request);
UINT ShellFileOpThreadProc(LPVOID request);
// Carries out one request with its progress dialog; TRUE when nothing was cancelled or skipped.
BOOL KvxRunFileOperation(FileOpRequest* request);

// The target name of a source name under the two patterns of SplitTargetPattern.
CString KvxApplyTargetPattern(LPCSTR namePattern, LPCSTR extensionPattern, LPCSTR sourceName);
// Frees a locked text block of a request (null does nothing).
void KvxFreeRequestBlock(void* block);
