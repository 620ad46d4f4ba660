// File-system queries of the path helpers.
#include <cstring>

#include "TvoUtil.h"

BOOL TvoDirectoryExists(LPCSTR path) {
  char current[MAX_PATH + 1] = {};
  const DWORD n = ::GetCurrentDirectoryA(sizeof current, current);
  if (!::SetCurrentDirectoryA(path)) return FALSE;
  if (n > 0 && n < sizeof current) ::SetCurrentDirectoryA(current);
  return TRUE;
}

BOOL TvoFileExists(LPCSTR path) {
  if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return TRUE;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

DWORD TvoGetFileSizeByName(LPCSTR path, DWORD* high) {
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) {
    if (high) *high = 0;
    return 0xFFFFFFFF;
  }
  ::FindClose(find);
  if (high) *high = data.nFileSizeHigh;
  return data.nFileSizeLow;
}

int TvoCompareFileTimeCoarse(const FILETIME* a, const FILETIME* b) {
  FILETIME coarse[2];
  const FILETIME* in[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    SYSTEMTIME st;
    ::FileTimeToSystemTime(in[i], &st);
    st.wMilliseconds = 0;
    st.wSecond = static_cast<WORD>(st.wSecond - st.wSecond % 10);
    ::SystemTimeToFileTime(&st, &coarse[i]);
  }
  return ::CompareFileTime(&coarse[0], &coarse[1]);
}

BOOL TvoCreateFolderPath(LPCSTR path) {
  char root[kTvoMaxPath];
  char rest[kTvoMaxPath];
  lstrcpynA(root, path, sizeof root);
  lstrcpynA(rest, path, sizeof rest);
  // A path without a root names nothing to create.
  if (!TvoPathStripToRoot(root)) return FALSE;
  LPSTR parts = TvoPathSkipRoot(rest);
  if (!parts) return FALSE;
  for (char* part = parts; *part;) {
    char* next = part;
    while (*next && *next != '\\') next = CharNextA(next);
    const bool last = *next == '\0';
    *next = '\0';
    if (*part) {
      if (!TvoPathAppend(root, part)) return FALSE;
      if (!TvoFileExists(root) && !::CreateDirectoryA(root, nullptr)) return FALSE;
    }
    if (last) break;
    part = next + 1;
  }
  return TRUE;
}

int TvoAnsiToWide(LPCSTR ansi, LPWSTR wide, int size) {
  return ::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi, -1, wide, size);
}

int TvoWideToAnsi(LPCWSTR wide, LPSTR ansi, int size) {
  return ::WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, size, nullptr, nullptr);
}
