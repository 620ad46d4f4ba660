// Deleting files and folder trees, with wiping: the contents overwritten before the file goes.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "TvoUtil.h"

namespace {

constexpr DWORD kPiece = 0x10000;

// One wipe at a time in a process: the buffer and the counters are shared.
BYTE g_wipeBuffer[kPiece];
ULONGLONG g_bytesToWrite = 0;
ULONGLONG g_bytesWritten = 0;
DWORD_PTR g_hookUser = 0;
TvoWipeProgressProc g_hook = nullptr;

// Asks the hook; false stops the wipe.
bool Progress() {
  if (!g_hook || g_bytesToWrite == 0) return true;
  ULONGLONG written = g_bytesWritten;
  ULONGLONG total = g_bytesToWrite;
  while (written >= 0x1400000) {
    written /= 2;
    total /= 2;
  }
  const DWORD percent = total ? static_cast<DWORD>(written * 100 / total) : 0;
  return g_hook(g_hookUser, percent) != 0;
}

void RandomFill() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  unsigned value = static_cast<unsigned>(std::rand());
  auto* words = reinterpret_cast<DWORD*>(g_wipeBuffer);
  for (int i = kPiece / 4 - 1; i >= 0; --i) {
    std::srand(value ^ static_cast<unsigned>(std::time(nullptr)));
    value = static_cast<unsigned>(std::rand());
    words[i] = value;
  }
}

// The whole file from offset 0, in pieces of the buffer.
bool WriteWhole(HANDLE file, ULONGLONG size) {
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  for (ULONGLONG done = 0; done < size;) {
    const DWORD n = size - done < kPiece ? static_cast<DWORD>(size - done) : kPiece;
    DWORD wrote = 0;
    if (!::WriteFile(file, g_wipeBuffer, n, &wrote, nullptr) || wrote != n) return false;
    done += n;
    g_bytesWritten += n;
    if (!Progress()) return false;
  }
  return true;
}

HANDLE OpenForWipe(LPCSTR path, DWORD flags) {
  return ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags,
                       nullptr);
}

// The first piece of the file once more through a write-through handle.
bool WriteThrough(LPCSTR path, ULONGLONG size) {
  HANDLE file = OpenForWipe(path, FILE_FLAG_WRITE_THROUGH);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD n = size < kPiece ? static_cast<DWORD>(size) : kPiece;
  DWORD wrote = 0;
  bool ok = n == 0 || (::WriteFile(file, g_wipeBuffer, n, &wrote, nullptr) && wrote == n);
  ok = ::FlushFileBuffers(file) && ok;
  if (ok) g_bytesWritten += n;
  ::CloseHandle(file);
  return ok && Progress();
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// A root or the temporary folder itself is never deleted or wiped.
bool IsProtected(LPCSTR path) {
  char copy[kTvoMaxPath];
  lstrcpynA(copy, path, sizeof copy);
  if (TvoPathIsRoot(copy)) return true;
  if (copy[0]) TvoPathRemoveBackslash(copy);
  char temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return false;
  TvoPathRemoveBackslash(temp);
  return lstrcmpiA(copy, temp) == 0;
}

// pattern: three writes a pass (0x00, 0xFF, random); else the fill byte once a pass.
BOOL Wipe(LPCSTR path, bool pattern, BYTE fill, DWORD passes) {
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return TRUE;  // nothing to wipe
  ::FindClose(find);
  const DWORD attributes = ::GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  if (IsLink(attributes)) return ::DeleteFileA(path);  // the link goes, its target stays untouched
  if (!::SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE)) return FALSE;
  HANDLE file = OpenForWipe(path, 0);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER length = {};
  if (!::GetFileSizeEx(file, &length) || length.QuadPart < 0) {
    ::CloseHandle(file);
    return FALSE;
  }
  const auto size = static_cast<ULONGLONG>(length.QuadPart);
  if (size == 0) passes = 0;
  if (passes < 1) passes = 1;
  g_bytesToWrite = size * passes;
  g_bytesWritten = 0;
  if (!pattern) std::memset(g_wipeBuffer, fill, sizeof g_wipeBuffer);
  for (DWORD pass = 0; pass < passes; ++pass) {
    bool ok = true;
    if (pattern) {
      std::memset(g_wipeBuffer, 0x00, sizeof g_wipeBuffer);
      ok = WriteWhole(file, size);
      std::memset(g_wipeBuffer, 0xFF, sizeof g_wipeBuffer);
      ok = ok && WriteWhole(file, size);
      if (ok) RandomFill();
      ok = ok && WriteWhole(file, size);
    } else {
      ok = WriteWhole(file, size);
    }
    ok = ::FlushFileBuffers(file) && ok;
    ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!ok || !WriteThrough(path, size)) return FALSE;  // the file stays, partly overwritten
    if (pass + 1 < passes) {
      file = OpenForWipe(path, 0);
      if (file == INVALID_HANDLE_VALUE) return FALSE;
    }
  }
  return ::DeleteFileA(path);
}

}  // namespace

void TvoSetWipeProgress(DWORD_PTR user, TvoWipeProgressProc hook) {
  g_hookUser = user;
  g_hook = hook;
}

BOOL TvoWipeFile(const TvoWipeRequest* request) {
  if (!request || !request->path[0]) return TRUE;
  char path[kTvoMaxPath];
  lstrcpynA(path, request->path, sizeof path);
  if (IsProtected(path)) return FALSE;
  if (request->mode) return Wipe(path, false, static_cast<BYTE>(request->fillByte), request->passes);
  return Wipe(path, true, 0, request->passes);
}

BOOL TvoDeleteFile(LPCSTR path, BOOL wipe, DWORD mode, DWORD passes, DWORD fillByte) {
  const DWORD attributes = ::GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  if (IsProtected(path)) return FALSE;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    ::SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!wipe) return ::DeleteFileA(path);
  TvoWipeRequest request = {};
  request.mode = mode;
  request.passes = passes;
  request.fillByte = fillByte;
  lstrcpynA(request.path, path, 260);
  return TvoWipeFile(&request);
}

BOOL TvoDeleteFolderTree(LPCSTR folder, BOOL wipe, DWORD mode, DWORD passes, DWORD fillByte) {
  if (std::strstr(folder, "\\.")) return FALSE;
  if (IsProtected(folder)) return FALSE;
  const DWORD attributes = ::GetFileAttributesA(folder);
  // A folder that is a link (a junction) goes alone: what it points at is not ours.
  if (attributes != INVALID_FILE_ATTRIBUTES && IsLink(attributes)) return ::RemoveDirectoryA(folder);
  char pattern[kTvoMaxPath];
  lstrcpynA(pattern, folder, sizeof pattern);
  if (!TvoPathAppend(pattern, "*.*")) return FALSE;
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(pattern, &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
      char child[kTvoMaxPath];
      lstrcpynA(child, folder, sizeof child);
      if (!TvoPathAppend(child, data.cFileName)) continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        TvoDeleteFolderTree(child, wipe, mode, passes, fillByte);
      } else {
        TvoDeleteFile(child, wipe, mode, passes, fillByte);
      }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
  }
  const DWORD now = ::GetFileAttributesA(folder);
  if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesA(folder, now & ~FILE_ATTRIBUTE_READONLY);
  return ::RemoveDirectoryA(folder);
}
