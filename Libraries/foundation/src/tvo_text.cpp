// Texts for the user: sizes and grouped numbers; wildcard and extension matching; addresses.
#include <cstdio>
#include <cstring>
#include <vector>

#include "TvoUtil.h"

namespace {

void CopyOut(LPCSTR text, LPSTR buffer, int bufferSize) {
  if (buffer && bufferSize > 0) lstrcpynA(buffer, text, bufferSize);
}

void SizeText(ULONGLONG bytes, LPSTR buffer, int bufferSize, BOOL decimalComma) {
  char text[64];
  if (bytes > 0xFFFFFFFFull || bytes >= 0x40000000ull) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1073741824.0);
  } else if (bytes >= 1048576) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  } else if (bytes >= 102400) {
    std::snprintf(text, sizeof text, "%ld KB", static_cast<long>(bytes >> 10));
  } else if (bytes >= 1024) {
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%ld Bytes", static_cast<long>(bytes));
  }
  if (decimalComma)
    for (char* p = text; *p; ++p)
      if (*p == '.') *p = ',';
  CopyOut(text, buffer, bufferSize);
}

void Grouped(ULONGLONG value, LPSTR buffer, int bufferSize) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  char text[48];
  const int n = static_cast<int>(std::strlen(digits));
  int out = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text[out++] = '.';
    text[out++] = digits[i];
  }
  text[out] = '\0';
  CopyOut(text, buffer, bufferSize);
}

// The matcher of the wildcard rules; each (name place, pattern place) is decided once, so
// that patterns full of stars take time in proportion to the two lengths, not exponential.
class Matcher {
 public:
  Matcher(LPCSTR name, LPCSTR pattern)
      : name_(name), pattern_(pattern), n_(std::strlen(name)), p_(std::strlen(pattern)),
        memo_((n_ + 1) * (p_ + 1), -1) {}
  bool Match(std::size_t n, std::size_t p) {
    signed char& known = memo_[n * (p_ + 1) + p];
    if (known < 0) known = Decide(n, p) ? 1 : 0;
    return known != 0;
  }

 private:
  bool Decide(std::size_t n, std::size_t p) {
    if (p == p_) return n == n_;
    const char c = pattern_[p];
    if (c != '*') {
      if (n == n_) return false;
      if (c != '?' && c != name_[n]) return false;
      return Match(n + 1, p + 1);
    }
    // A star: at the end it takes the rest; else the character behind it is taken literally
    // (a "?" as any one) and tried at every place of the name.
    if (p + 1 == p_) return true;
    const char after = pattern_[p + 1];
    for (std::size_t i = n; i < n_; ++i)
      if ((after == '?' || name_[i] == after) && Match(i + 1, p + 2)) return true;
    return false;
  }
  LPCSTR name_;
  LPCSTR pattern_;
  std::size_t n_;
  std::size_t p_;
  std::vector<signed char> memo_;
};

bool Match(LPCSTR name, LPCSTR pattern) { return Matcher(name, pattern).Match(0, 0); }

}  // namespace

void TvoFormatFileSize(DWORD bytes, LPSTR buffer, int bufferSize, BOOL decimalComma) {
  SizeText(bytes, buffer, bufferSize, decimalComma);
}

void TvoFormatFileSize64(ULONGLONG bytes, LPSTR buffer, int bufferSize, BOOL decimalComma) {
  SizeText(bytes, buffer, bufferSize, decimalComma);
}

void TvoFormatGroupedNumber(DWORD value, LPSTR buffer, int bufferSize) { Grouped(value, buffer, bufferSize); }

void TvoFormatGroupedNumber64(ULONGLONG value, LPSTR buffer, int bufferSize) {
  Grouped(value, buffer, bufferSize);
}

BOOL TvoMatchWildcard(LPCSTR name, LPCSTR pattern, BOOL caseSensitive) {
  if (caseSensitive) return Match(name, pattern);
  char n[kTvoMaxPath];
  char p[kTvoMaxPath];
  lstrcpynA(n, name, sizeof n);
  lstrcpynA(p, pattern, sizeof p);
  CharLowerA(n);
  CharLowerA(p);
  return Match(n, p);
}

BOOL TvoMatchExtensionList(LPCSTR path, LPCSTR list) {
  if (std::strlen(list) > 1023) return FALSE;
  LPCSTR dot = TvoPathFindExtension(path);
  if (!*dot) return FALSE;
  LPCSTR extension = dot + 1;
  char entries[1024];
  lstrcpynA(entries, list, sizeof entries);
  for (char* entry = entries; entry;) {
    char* next = std::strchr(entry, ';');
    if (next) *next++ = '\0';
    if (lstrcmpiA(entry, extension) == 0) return TRUE;
    entry = next;
  }
  return FALSE;
}

DWORD TvoParseHex(LPCSTR text, DWORD valueOnError) {
  DWORD value = 0;
  for (LPCSTR p = text; *p; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') value = value * 16 + static_cast<DWORD>(c - '0');
    else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<DWORD>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value = value * 16 + static_cast<DWORD>(c - 'A' + 10);
    else if (c == 'h' || c == 'H') return value;
    else return valueOnError;
  }
  return value;
}

BOOL TvoUrlUnescape(LPSTR text, DWORD reserved) {
  if (reserved != 0 || !text || IsBadWritePtr(text, kTvoUrlBuffer)) return FALSE;
  text[kTvoUrlBuffer - 1] = '\0';
  char* out = text;
  for (char* p = text; *p;) {
    if (*p == '%' && p[1] && p[2]) {
      const char hex[3] = {p[1], p[2], '\0'};
      const DWORD code = TvoParseHex(hex, 0);
      if (code) *out++ = static_cast<char>(code);
      p += 3;  // decoded once: the characters behind go on as they are
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return TRUE;
}

BOOL TvoSplitUrl(LPCSTR address, WORD* scheme, LPSTR host, LPSTR path) {
  if (!scheme || !host || !path || !address || IsBadWritePtr(host, kTvoUrlBuffer) ||
      IsBadWritePtr(path, kTvoUrlBuffer))
    return FALSE;
  host[0] = path[0] = '\0';
  *scheme = kTvoUrlUnknown;
  char text[kTvoUrlBuffer];
  lstrcpynA(text, address, kTvoUrlBuffer - 1);
  if (!TvoUrlUnescape(text, 0)) return FALSE;
  if (!std::strchr(text, '/')) {
    lstrcpynA(path, text, kTvoUrlBuffer - 1);
    *scheme = kTvoUrlFile;
    return TRUE;
  }
  char fragment[kTvoUrlBuffer] = "";
  if (char* hash = std::strchr(text, '#')) {
    lstrcpynA(fragment, hash + 1, kTvoUrlBuffer - 1);
    *hash = '\0';
  }
  // The scheme ends at the first ":" unless a punctuation character stands before it.
  char schemeText[kTvoUrlBuffer] = "";
  char* rest = text;
  if (char* colon = std::strchr(text, ':')) {
    static const char kPunctuation[] = "!\"#$%&'()*+,-.;<=>?";
    char* end = colon;
    for (char* p = text; p < colon; ++p) {
      if (std::strchr(kPunctuation, *p)) {
        end = p;
        break;
      }
    }
    std::memcpy(schemeText, text, end - text);
    schemeText[end - text] = '\0';
    CharLowerA(schemeText);
    rest = end + 1;
  }
  char* rest2 = rest;
  if (rest2[0] == '/' && rest2[1] == '/') {
    rest2 += 2;
    char* slash = std::strchr(rest2, '/');
    if (slash) {
      const std::size_t n = static_cast<std::size_t>(slash - rest2);
      std::memcpy(host, rest2, n);
      host[n] = '\0';
      rest2 = slash;
    } else {
      lstrcpynA(host, rest2, kTvoUrlBuffer - 1);
      rest2 += std::strlen(rest2);
    }
  }
  if (char* q = std::strchr(rest2, '?')) *q = '\0';
  if (char* semi = std::strchr(rest2, ';')) *semi = '\0';
  static const struct {
    const char* name;
    WORD code;
  } kSchemes[] = {{"file", kTvoUrlFile},     {"ftp", kTvoUrlFtp},       {"http", kTvoUrlHttp},
                  {"https", kTvoUrlHttps},   {"mailto", kTvoUrlMailto}, {"news", kTvoUrlNews},
                  {"nntp", kTvoUrlNntp},     {"telnet", kTvoUrlTelnet}, {"gopher", kTvoUrlGopher},
                  {"prospero", kTvoUrlProspero}, {"wais", kTvoUrlWais}};
  for (const auto& s : kSchemes)
    if (std::strcmp(schemeText, s.name) == 0) *scheme = s.code;
  lstrcpynA(path, rest2, kTvoUrlBuffer - 1);
  if (*scheme == kTvoUrlFile && fragment[0]) {
    const std::size_t used = std::strlen(path);
    if (used + 1 < kTvoUrlBuffer - 1) {
      path[used] = '#';
      lstrcpynA(path + used + 1, fragment, static_cast<int>(kTvoUrlBuffer - 1 - used - 1));
    }
  }
  return TRUE;
}
