// The records and messages of the file operations: the secure-delete settings, the request of
// one copy, move or delete, the request handed to the shell's own file operation, the state of
// one run, and the two private messages by which an operation meets the host.
#pragma once
#include <cstddef>

#include "framework/fw_base.h"

#include <shellapi.h>

class CObject;
class CKvxFileFilter;
class CKvxFileOpProgressDlg;

// Posted (never sent) to the application's main window after an operation changed a location:
// wParam the kind, lParam the id of the location's text in the manager's ChangedFolderMap.
constexpr UINT WM_KVX_LOCATIONCHANGED = 0x876D;
// To the hidden owner window of a running request: SW_MINIMIZE hides it, SW_RESTORE shows it.
constexpr UINT WM_KVX_SHOWFILEOP = 0x876F;

enum : WPARAM {
  KVX_LOCATION_FOLDER = 0,
  KVX_LOCATION_ARCHIVE = 1,
  KVX_LOCATION_ENCRYPTED = 2,
  KVX_LOCATION_FTP = 3,
};

// Operations of a request.
enum : DWORD { KVX_FOP_COPY = 0, KVX_FOP_MOVE = 1, KVX_FOP_DELETE = 2 };

// Option flags of a request.
enum : DWORD {
  KVX_FOP_AUTORENAME = 0x0001,     // an existing target is never replaced: "name [n].ext"
  KVX_FOP_RECYCLE = 0x0002,        // delete to the recycle bin through the shell
  KVX_FOP_WIPE = 0x0004,           // deletion overwrites first; errors are skipped silently
  KVX_FOP_NEWERONLY = 0x0008,      // an existing target is replaced only by a newer source
  KVX_FOP_CLEARREADONLY = 0x0010,  // copies lose the read-only attribute
  KVX_FOP_TARGETNAMES = 0x0020,    // the request carries target names
  KVX_FOP_COPYSECURITY = 0x0040,   // copies and created folders take the source's security
  KVX_FOP_YESREADONLY = 0x10000,   // read-only files are deleted without the question
  KVX_FOP_YESSYSTEM = 0x20000,     // system and hidden files are deleted without the question
};

// Answers that hold for the rest of a run (FileOpRun::answers).
enum : DWORD {
  KVX_ANSWER_REPLACEALL = 0x01,
  KVX_ANSWER_SKIPALL = 0x02,
  KVX_ANSWER_READONLYALL = 0x08,
  KVX_ANSWER_SYSTEMALL = 0x10,
  KVX_ANSWER_STREAMSALL = 0x20,
  KVX_ANSWER_NOSTREAMSALL = 0x40,
};

// Results of one entry, and of a whole run.
enum : DWORD { KVX_ENTRY_DONE = 0, KVX_ENTRY_CANCEL = 1, KVX_ENTRY_SKIPPED = 2 };

// The secure-delete settings: REG_BINARY "Settings" under HKCU
// "Software\Tarvoni\SharedData\FileOp", three little-endian words.
struct FileOpSettings {
  DWORD quickWipe;  // 1: the fill byte; 0: zeros, 0xFF bytes and random bytes a pass
  DWORD passes;     // 1 to 10
  DWORD fillByte;   // 0 to 255
};
static_assert(sizeof(FileOpSettings) == 12);

// One copy, move or delete. The request and its four texts are locked global blocks; the run
// frees them.
struct FileOpRequest {
  LPSTR sources;       // full paths, each ended by NUL, the list by an empty name
  LPSTR targetFolder;  // one path; not read for delete
  LPSTR pattern;       // target name pattern; "*.*" keeps the names
  LPSTR targetNames;   // null, or names parallel to the sources (KVX_FOP_TARGETNAMES)
  DWORD operation;     // KVX_FOP_COPY, KVX_FOP_MOVE, KVX_FOP_DELETE
  DWORD options;
  HWND owner;          // replaced by the hidden owner window before the run
  HWND progress;       // the progress dialog, written when it starts
  CObject* filter;     // a CKvxFileFilter or null; deleted by the run
  char sourceFolder[260];
  char destFolder[260];
};
#if defined(__i386__)
static_assert(sizeof(FileOpRequest) == 556);
static_assert(offsetof(FileOpRequest, filter) == 32 && offsetof(FileOpRequest, sourceFolder) == 36 &&
              offsetof(FileOpRequest, destFolder) == 296);
#endif

// The shell's file operation with the two folders to report afterwards.
#pragma pack(push, 1)
struct ShellFileOpRequest {
  SHFILEOPSTRUCTA op;
  char sourceFolder[260];
  char destFolder[260];
};
#pragma pack(pop)
#if defined(__i386__)
static_assert(sizeof(SHFILEOPSTRUCTA) == 30);
static_assert(sizeof(ShellFileOpRequest) == 550);
#endif

// The state of one run, shared by the calling thread, the progress dialog and the engine
// thread; zero-filled on the caller's stack.
struct FileOpRun {
  HANDLE thread;
  volatile LONG cancel;
  CKvxFileOpProgressDlg* dialog;
  CKvxFileFilter* filter;
  FARPROC copyFileEx;
  volatile LONG done;
  DWORD operation;
  LPSTR sources;
  LPSTR targetFolder;
  LPSTR pattern;
  LPSTR targetNames;
  DWORD options;
  DWORD answers;  // while running the answers for all files; at the end the run's result
  DWORD sourceVolumeFlags;
  DWORD targetVolumeFlags;
  DWORD filesCounted;
  DWORD filesHandled;
  ULONGLONG bytesTotal;
  ULONGLONG bytesHandled;
  ULONGLONG bytesOfFile;  // counted so far by the CopyFileEx progress routine
  DWORD startTick;
  DWORD pausedMs;
  DWORD lastEstimateTick;
  FileOpSettings wipe;
};
