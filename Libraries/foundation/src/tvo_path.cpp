// Path texts: extensions, names, separators, roots and UNC names. Scans step by character, so
// that a trail byte of a double-byte character is never taken for a separator.
#include <cstring>

#include "TvoUtil.h"

namespace {

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

LPSTR Next(LPCSTR p) { return CharNextA(p); }

// The last character of a non-empty text.
LPSTR Last(LPCSTR text) {
  LPCSTR end = text + std::strlen(text);
  return CharPrevA(text, end);
}

int Length(LPCSTR text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

LPSTR TvoPathFindExtension(LPCSTR path) {
  LPCSTR dot = nullptr;
  LPCSTR p = path;
  for (; *p; p = Next(p)) {
    if (*p == '.') dot = p;
    else if (*p == ' ' || *p == '\\') dot = nullptr;
  }
  return const_cast<LPSTR>(dot ? dot : p);
}

BOOL TvoPathAddExtension(LPSTR path, LPCSTR extension) {
  if (!path || !extension || IsBadWritePtr(path, kTvoMaxPath)) return FALSE;
  if (Length(path) + Length(extension) >= 259) return FALSE;
  if (*TvoPathFindExtension(path)) return FALSE;
  std::strcat(path, extension);
  return TRUE;
}

BOOL TvoPathRemoveExtension(LPSTR path) {
  LPSTR dot = TvoPathFindExtension(path);
  if (!*dot) return FALSE;
  *dot = '\0';
  return TRUE;
}

LPSTR TvoPathFindFileName(LPCSTR path) {
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p = Next(p)) {
    if (*p == ':' || *p == '\\') {
      LPCSTR after = Next(p);
      if (*after && *after != '\\') name = after;
    }
  }
  return const_cast<LPSTR>(name);
}

LPSTR TvoPathAddBackslash(LPSTR path) {
  const int n = Length(path);
  if (n > 258) return nullptr;
  if (n == 0) return path;
  LPSTR end = path + n;
  if (*Last(path) != '\\') {
    *end++ = '\\';
    *end = '\0';
  }
  return end;
}

LPSTR TvoPathRemoveBackslash(LPSTR path) {
  if (!*path) return path;
  LPSTR last = Last(path);
  if (*last == '\\') {
    *last = '\0';
    return last;
  }
  return last;
}

BOOL TvoPathAppend(LPSTR path, LPCSTR part) {
  if (Length(path) + Length(part) > 258) return FALSE;
  if (!TvoPathAddBackslash(path)) return FALSE;
  std::strcat(path, part);
  return TRUE;
}

BOOL TvoPathRemoveFileSpec(LPSTR path) {
  LPSTR cut = path;
  for (LPSTR p = path; *p; p = Next(p)) {
    if (*p == '\\') {
      cut = p;
    } else if (*p == ':') {
      cut = Next(p);
      if (*cut == '\\') {
        p = cut;
        cut = Next(cut);
      }
    }
  }
  if (!*cut) return FALSE;  // a drive root, or a drive letter with its colon alone
  if (cut == path && *cut == '\\') {
    cut = Next(cut);
    if (!*cut) return FALSE;  // a lone backslash stays
  }
  *cut = '\0';
  return TRUE;
}

BOOL TvoPathIsRoot(LPCSTR path) {
  if (!*path) return FALSE;
  if (!IsLead(path[0]) && path[1] == ':' && path[2] == '\\' && path[3] == '\0') return TRUE;
  if (path[0] == '\\' && path[1] == '\0') return TRUE;
  if (path[0] != '\\' || path[1] != '\\') return FALSE;
  int backslashes = 0;
  for (LPCSTR p = path + 2; *p; p = Next(p))
    if (*p == '\\') ++backslashes;
  return backslashes <= 1;
}

BOOL TvoPathStripToRoot(LPSTR path) {
  while (!TvoPathIsRoot(path)) {
    if (!TvoPathRemoveFileSpec(path)) return FALSE;
  }
  return TRUE;
}

LPSTR TvoPathSkipRoot(LPCSTR path) {
  char copy[kTvoMaxPath];
  lstrcpynA(copy, path, sizeof copy);
  if (!TvoPathStripToRoot(copy)) return nullptr;
  return const_cast<LPSTR>(path) + Length(copy);
}

BOOL TvoPathIsSameRoot(LPCSTR path, LPCSTR other) {
  char a[kTvoMaxPath];
  char b[kTvoMaxPath];
  lstrcpynA(a, path, sizeof a);
  lstrcpynA(b, other, sizeof b);
  TvoPathStripToRoot(a);
  TvoPathStripToRoot(b);
  return lstrcmpiA(a, b) == 0;
}

BOOL TvoPathIsUNC(LPCSTR path) { return path[0] == '\\' && path[1] == '\\'; }

namespace {

// Backslashes behind the first two, one trailing backslash not counted.
int UncSeparators(LPCSTR path) {
  int count = 0;
  LPCSTR last = nullptr;
  for (LPCSTR p = path + 2; *p; p = Next(p)) {
    if (*p == '\\') {
      ++count;
      last = p;
    }
  }
  if (last && last[1] == '\0') --count;
  return count;
}

}  // namespace

BOOL TvoPathIsUNCServer(LPCSTR path) { return TvoPathIsUNC(path) && UncSeparators(path) == 0; }

BOOL TvoPathIsUNCServerShare(LPCSTR path) { return TvoPathIsUNC(path) && UncSeparators(path) == 1; }

BOOL TvoPathIsRelative(LPCSTR path) {
  if (path[0] == '\\') return FALSE;
  if (path[0] && !IsLead(path[0]) && path[1] == ':') return FALSE;
  return TRUE;
}

BOOL TvoPathIsFileSpec(LPCSTR path) {
  for (LPCSTR p = path; *p; p = Next(p))
    if (*p == ':' || *p == '\\') return FALSE;
  return TRUE;
}

LPSTR TvoPathBuildRoot(LPSTR buffer, int drive) {
  if (drive < 0 || drive > 25 || !buffer || IsBadWritePtr(buffer, 5)) return nullptr;
  buffer[0] = static_cast<char>('A' + drive);
  buffer[1] = ':';
  buffer[2] = '\\';
  buffer[3] = '\0';
  return buffer;
}

void TvoPathQuoteSpacesIn(LPSTR path, int bufferSize) {
  const int n = Length(path);
  if (!std::strchr(path, ' ') || n + 3 > bufferSize) return;
  std::memmove(path + 1, path, n);
  path[0] = '"';
  path[n + 1] = '"';
  path[n + 2] = '\0';
}

void TvoPathQuoteSpaces(LPSTR path) { TvoPathQuoteSpacesIn(path, kTvoMaxPath); }

void TvoPathUnquoteSpaces(LPSTR path) {
  const int n = Length(path);
  if (n >= 2 && path[0] == '"' && path[n - 1] == '"') {
    std::memmove(path, path + 1, n - 2);
    path[n - 2] = '\0';
  }
}

BOOL TvoIsSamePath(LPCSTR path, LPCSTR other) { return lstrcmpiA(path, other) == 0; }

BOOL TvoIsPathInFolder(LPCSTR path, LPCSTR folder) {
  const int n = Length(folder);
  if (n == 0 || Length(path) <= n || n >= kTvoMaxPath) return FALSE;
  char prefix[kTvoMaxPath];
  std::memcpy(prefix, path, n);
  prefix[n] = '\0';
  return lstrcmpiA(prefix, folder) == 0 && path[n] == '\\';
}

BOOL TvoPathIsURL(LPCSTR text) {
  char host[kTvoUrlBuffer];
  char rest[kTvoUrlBuffer];
  WORD scheme = kTvoUrlUnknown;
  if (!TvoSplitUrl(text, &scheme, host, rest)) return FALSE;
  if (scheme == kTvoUrlUnknown) return FALSE;
  return scheme != kTvoUrlFile || rest[0] != '\0';
}
