// File, folder and directory-search calls with their Win32 behaviour.
// Paths are Windows texts in the ANSI code page ('\' or '/' between folders), at most 259
// characters (ERROR_FILENAME_EXCED_RANGE); "X:" goes through the drive table of control.h
// (no entry: ERROR_PATH_NOT_FOUND), UNC texts fail with ERROR_BAD_NETPATH, and names with
// characters Windows refuses ('?', '*', '<', '>', '"', '|', ':', controls) fail with
// ERROR_INVALID_NAME. "." and ".." are resolved on the text, never above a drive's root.
//
// Share modes hold between all handles of the file (by any name), those of other processes
// that use the layer too: an open that the live handles' share modes do not allow fails with
// ERROR_SHARING_VIOLATION, and DeleteFileA, MoveFileA, MoveFileExA and RemoveDirectoryA need
// FILE_SHARE_DELETE from every handle (on the target too, when MoveFileExA replaces it).
// Between processes they are kept as advisory locks: programs that do not use the layer
// neither see nor respect them.
// A file without its owner's write bit is read-only: it is not opened for writing, replaced
// or deleted (ERROR_ACCESS_DENIED), whoever runs the program. A folder is opened only with
// FILE_FLAG_BACKUP_SEMANTICS (for its times). Objects other than files and folders (devices,
// pipes) are refused. With FILE_FLAG_OPEN_REPARSE_POINT a symbolic link is never followed (the
// open fails with ERROR_CANT_ACCESS_FILE, as a link cannot be opened itself here);
// FILE_FLAG_WRITE_THROUGH writes each write through to the disk.
#pragma once
#include "platform/win_types.h"

namespace win {

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL CloseHandle(HANDLE h);
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, DWORD* done, void* overlapped);
DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
DWORD GetFileSize(HANDLE h, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE h);
BOOL FlushFileBuffers(HANDLE h);
BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// FileBasicInfo only: the last access and write times and the attributes of an open file or
// folder, as SetFileTime and SetFileAttributesA set them (the creation and change times are
// not kept here and are left alone). The handle needs write access.
BOOL SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size);
// A byte range locked for the handle until UnlockFile or its close; fails at once with
// ERROR_LOCK_VIOLATION while another handle (of any process) holds a lock in the range. Here
// the locks are advisory: they keep other locks off, not reads and writes, and a range must end
// before offset 0x7FFF000000000000 (ERROR_INVALID_PARAMETER).
BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh);
BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh);

BOOL DeleteFileA(LPCSTR path);
// Never replaces an existing target (ERROR_ALREADY_EXISTS).
BOOL MoveFileA(LPCSTR from, LPCSTR to);
// With MOVEFILE_REPLACE_EXISTING an existing file at `to` is replaced in one step (a reader
// sees either file, never none); a folder or a read-only file there is not replaced
// (ERROR_ACCESS_DENIED). Across file systems only with MOVEFILE_COPY_ALLOWED. Without the
// flag: MoveFileA.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL CreateDirectoryA(LPCSTR path, void* security);
BOOL RemoveDirectoryA(LPCSTR path);
// Folder from the type, read-only from the owner's write bit (files only), hidden, system and
// archive from the extended attribute "user.dos.attrib" (files without it: archive). A
// symbolic link is FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, never a folder.
DWORD GetFileAttributesA(LPCSTR path);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Wildcards as Windows matches them ('*', '?', "*.*" matches names without a dot).
// Symbolic links are reported with FILE_ATTRIBUTE_REPARSE_POINT and their own type: a link
// to a folder is not reported as a folder.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
// A search that hands out names first: the same entries, order and errors as FindFirstFileA,
// but of each entry only cFileName and its kind in dwFileAttributes (FILE_ATTRIBUTE_DIRECTORY,
// FILE_ATTRIBUTE_REPARSE_POINT for a link, else 0) are sure, unless FindFillDataA fills the
// rest. Where the system gives the whole data at once (Windows) it is there already. Go on
// with FindNextFileA, end with FindClose.
HANDLE FindFirstNameA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// Fills the whole find data of the entry handed out last, as FindFirstFileA reports it;
// FALSE with ERROR_FILE_NOT_FOUND when the entry is gone meanwhile.
BOOL FindFillDataA(HANDLE find, WIN32_FIND_DATAA* data);
// Fills the whole find data of several entries handed out so far, data[i] that of the entry
// at places[i] (0 is the one FindFirstNameA handed out), as FindFillDataA fills one; an entry
// gone meanwhile comes back all zero, its name empty. Long lists are filled on a few threads.
// FALSE with ERROR_INVALID_PARAMETER for a place not handed out yet.
BOOL FindFillEntriesA(HANDLE find, const DWORD* places, DWORD count, WIN32_FIND_DATAA* data);

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
// The kind of the drive of a root ("A:\", "C:"; null: the current folder's). Here a drive of
// the drive table is fixed, A: and B: are removable (floppy disks), a letter without an entry
// and a UNC root have no root folder.
UINT GetDriveTypeA(LPCSTR root);

// The temporary folder with a trailing backslash; length, or 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);

}  // namespace win

namespace platform {

// A new file that gets its name only when it is complete, so that a program ended on the way
// leaves nothing under the name. Made as CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
// FILE_SHARE_READ, nullptr, CREATE_NEW, attributes, nullptr) makes a file, with its errors
// (ERROR_FILE_EXISTS when the name is taken, ERROR_PATH_NOT_FOUND without the folder), but
// without the name: NameUnnamedFile gives it, never in place of a file that took the name
// meanwhile (ERROR_FILE_EXISTS; the file stays without a name). A file closed without a name
// is gone. Where the system has no such files (Windows, some file systems) the file is made
// under its name at once, *named is set, and NameUnnamedFile has nothing to do.
win::HANDLE CreateUnnamedFile(const char* path, win::DWORD attributes, bool* named);
win::BOOL NameUnnamedFile(win::HANDLE h);

}  // namespace platform
