// The files chosen on a wizard's file page as stored on disk: file lists (".kfl": the names and
// whether subfolders count) and backup sets (".kbs": the archive, the names, whether subfolders
// count and the backup method). Both are written with the framework's archive serialisation.
#pragma once
#include "framework/framework_core.h"

// Reads a file list; the framework's file or archive exception ends a file that cannot be
// opened or read, and leaves the arguments as they were.
void Kmp3ReadFileList(LPCSTR path, CStringArray& files, int& includeSubfolders);
// Writes a file list; a failure throws the framework's file or archive exception and leaves
// no partial file under the name.
void Kmp3WriteFileList(LPCSTR path, const CStringArray& files, int includeSubfolders);

struct Kmp3BackupSet {
  CString strArchive;      // the self-extractor the backup writes
  CStringArray files;      // files, folders and masks
  int bIncludeSubfolders = 1;
  int nMethod = 0;         // 0 full, 1 incremental
};

// FALSE for a file that cannot be opened or is not a whole set (the set is then unchanged).
BOOL Kmp3ReadBackupSet(LPCSTR path, Kmp3BackupSet& set);
// FALSE when the set could not be written (nothing is left under the name then).
BOOL Kmp3WriteBackupSet(LPCSTR path, const Kmp3BackupSet& set);
