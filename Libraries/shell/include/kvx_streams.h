// Named streams and security descriptors of the copy engine: before a file goes to a volume
// without named streams its streams and property sets are listed and the user is asked
// whether they may be lost; copies and new folders may take over the source's security.
#pragma once
#include "framework/framework.h"
#include "kvx_fileoprecords.h"

// The system calls behind the stream check and the security copy; by default the system's
// own. A test may put a volume of its own in their place (one with named streams and
// security descriptors) while no run is going.
struct KvxStreamCalls {
  BOOL(WINAPI* getVolumeInformation)(LPCSTR root, LPSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maxLength,
                                     LPDWORD flags, LPSTR system, DWORD systemSize);
  HANDLE(WINAPI* createFile)(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                             DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* backupRead)(HANDLE file, LPBYTE buffer, DWORD size, LPDWORD read, BOOL abort, BOOL security,
                           LPVOID* context);
  BOOL(WINAPI* backupSeek)(HANDLE file, DWORD low, DWORD high, LPDWORD seekedLow, LPDWORD seekedHigh, LPVOID* context);
  BOOL(WINAPI* closeHandle)(HANDLE file);
  BOOL(WINAPI* getFileSecurity)(LPCSTR path, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor, DWORD size,
                                LPDWORD needed);
  BOOL(WINAPI* setFileSecurity)(LPCSTR path, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor);
};
extern KvxStreamCalls g_kvxStreamCalls;

// FILE_NAMED_STREAMS and the other flags of a path's volume (0 when unknown).
DWORD KvxGetVolumeFlags(LPCSTR path);
// 0 go on with the copy, 1 cancel the run, 2 skip this file. Reads the source volume's flags
// into the run; asks with the owner when streams would be lost.
DWORD KvxCheckStreams(FileOpRun* run, LPCSTR path, CWnd* owner);
// The names of the file's named streams (property sets by the names of their kinds); TRUE
// when at least one was added.
BOOL KvxListStreams(LPCSTR path, CStringArray& names);
// The shown name of a property set's stream name (":" + character 5 + name), or empty when
// the name is none.
CString KvxPropertySetName(LPCWSTR streamName, int length);
// Owner, group and DACL of the source given to the target; failures leave it as it was.
void KvxCopySecurity(LPCSTR source, LPCSTR target);
