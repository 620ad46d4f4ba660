// Watches on programs started on copies of entries (of an archive, an encrypted archive or a
// server folder). One thread per program, at idle priority, waits until the program ends and
// compares the copies' last-write times; the changed paths go back to the thread that started
// the watch, where the owner asks about them and puts them back. The watch thread calls
// nothing of its owner: the owner's control belongs to the owner's thread.
#pragma once
#include "framework/framework.h"

struct KvxWatchedFile {
  CString path;
  FILETIME written;
};

// Runs on the starting thread with [relative folder, changed path, ...] (at least one path).
using KvxPutBackProc = void (*)(void* owner, const CStringArray& list);

struct KvxWatchRecord {
  HANDLE process = nullptr;
  CString relativeFolder;
  CFwArray<KvxWatchedFile*> files;
  void* owner = nullptr;
  KvxPutBackProc putBack = nullptr;
  // Set by KvxStopWatches: the thread gives up its wait and hands nothing over.
  HANDLE stop = nullptr;
  // A hidden window of the starting thread that receives the changed list.
  HWND window = nullptr;
  CStringArray changed;
};

// Starts a watch of the copies for the process (taken over; null: the program could not be
// told apart, nothing is ever offered back). The copies' times are read now. The owner keeps the
// thread object (not deleted by itself) and the record until KvxStopWatch.
KvxWatchRecord* KvxStartWatch(HANDLE process, LPCSTR relativeFolder, const CStringArray& copies, void* owner,
                              KvxPutBackProc putBack, CWinThread** thread);
// Ends one watch (the started program keeps running) and frees the thread object and the record.
// Runs on the thread that started the watch.
void KvxStopWatch(CWinThread* thread, KvxWatchRecord* record);

// The same for an owner that keeps both in arrays of pointers: appended at the same index.
void KvxStartWatch(CFwArray<void*>& threads, CFwArray<void*>& records, HANDLE process, LPCSTR relativeFolder,
                   const CStringArray& copies, void* owner, KvxPutBackProc putBack);

// Ends every watch of the arrays in index order (the started programs keep running) and empties
// them. Runs on the thread that started the watches.
void KvxStopWatches(CFwArray<void*>& threads, CFwArray<void*>& records);

// Opens copies of entries with a program: mode 0 the first copy with the shell's program, 1 all
// with the editor, 2 all with the viewer (a command line of the quoted program and the quoted
// copies, started in the folder), any other value nothing. Modes 0 and 1 start a watch, whose
// thread and record are appended to the owner's arrays at the same index. The result: FALSE when
// the shell cannot open the copy or the editor cannot be started (its system text shown), TRUE
// otherwise.
BOOL KvxOpenCopies(int mode, const CStringArray& copies, LPCSTR editor, LPCSTR viewer, LPCSTR folder,
                   LPCSTR relativeFolder, void* owner, KvxPutBackProc putBack, CFwArray<void*>& threads,
                   CFwArray<void*>& records);

// The changed copies of a put-back list (the relative folder first, then the copies) that are
// to go back: one yes/no question each, the copy's name in the text of the library's string.
void KvxAskChangedCopies(const CStringArray& list, UINT questionId, CStringArray& chosen);

// The last-write time of a file opened for reading with read sharing; FALSE when it cannot be
// opened.
BOOL KvxReadWriteTime(LPCSTR path, FILETIME& written);
