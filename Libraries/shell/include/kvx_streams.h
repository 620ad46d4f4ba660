// Named streams and security descriptors of the copy engine: before a file goes to a volume
// without named streams its streams and property sets are listed and the user is asked
// whether they may be lost; copies and new folders may take over the source's security.
#pragma once
#include "framework/framework.h"
#include "kvx_fileoprecords.h"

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
