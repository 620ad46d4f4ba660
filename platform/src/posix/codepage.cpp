// Windows-1252 (ANSI) and code page 850 (OEM): fixed tables, conversion, upper-casing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "platform/win_codepage.h"

namespace platform::posix {
namespace {

// Unicode values of the bytes 0x80..0xFF. Bytes that Windows-1252 leaves undefined map to
// the C1 control of the same value, as Windows does.
constexpr char16_t kAnsiHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

bool AnsiUndefined(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

char16_t ToUnicode(const char16_t* high, unsigned char b) {
  return b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
}

// The byte of a Unicode value, or -1.
int FromUnicode(const char16_t* high, char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (high[i] == u) return 0x80 + i;
  return -1;
}

struct Tables {
  unsigned char ansiToOem[256];
  unsigned char oemToAnsi[256];
  unsigned char upper[256];
  unsigned char lower[256];
  bool alpha[256];
  Tables() {
    for (int b = 0; b < 256; ++b) {
      auto c = static_cast<unsigned char>(b);
      int o = AnsiUndefined(c) ? -1 : FromUnicode(kOemHigh, ToUnicode(kAnsiHigh, c));
      ansiToOem[b] = static_cast<unsigned char>(o < 0 ? '?' : o);
      int a = FromUnicode(kAnsiHigh, ToUnicode(kOemHigh, c));
      if (a >= 0 && AnsiUndefined(static_cast<unsigned char>(a))) a = -1;
      oemToAnsi[b] = static_cast<unsigned char>(a < 0 ? '?' : a);
      upper[b] = lower[b] = c;
      alpha[b] = false;
    }
    for (int b = 'a'; b <= 'z'; ++b) {
      upper[b] = static_cast<unsigned char>(b - 0x20);
      lower[b - 0x20] = static_cast<unsigned char>(b);
    }
    for (int b = 0xE0; b <= 0xFE; ++b) {
      if (b == 0xF7) continue;
      upper[b] = static_cast<unsigned char>(b - 0x20);
      lower[b - 0x20] = static_cast<unsigned char>(b);
    }
    const unsigned char pairs[][2] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const auto& p : pairs) {
      upper[p[0]] = p[1];
      lower[p[1]] = p[0];
    }
    for (int b = 0; b < 256; ++b)
      alpha[b] = upper[b] != b || lower[b] != b;
    for (int b : {0x83, 0x88, 0xAA, 0xB5, 0xBA, 0xDF}) alpha[b] = true;
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i. kBad for an invalid sequence (i then
// passes the lead byte and the continuation bytes that fitted).
char32_t DecodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i) {
  unsigned char b = s[i++];
  if (b < 0x80) return b;
  int extra;
  char32_t u;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, u = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, u = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, u = b & 0x07, min = 0x10000;
  } else {
    return kBad;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= n || (s[i] & 0xC0) != 0x80) return kBad;
    char32_t next = (u << 6) | (s[i] & 0x3F);
    // Reject overlong forms, surrogates and values past U+10FFFF as early as the second byte.
    if (k == 0) {
      if ((extra == 2 && next < (min >> 6)) || (extra == 3 && next < (min >> 12)) ||
          (extra == 2 && b == 0xED && (s[i] & 0x20)) || (extra == 3 && next > 0x10F))
        return kBad;
    }
    u = next;
    ++i;
  }
  if (u < min || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return kBad;
  return u;
}

const char16_t* HighTable(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case 3:  // CP_THREAD_ACP
    case 1252: return kAnsiHigh;
    case CP_OEMCP:
    case 850: return kOemHigh;
    default: return nullptr;
  }
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) AppendUtf8(out, ToUnicode(kAnsiHigh, c));
  return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return utf8;  // ASCII is the same in both
  std::string out;
  out.reserve(utf8.size());
  auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t u = DecodeUtf8(s, utf8.size(), i);
    int b = u == kBad ? -1 : FromUnicode(kAnsiHigh, u);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

unsigned char AnsiUpper(unsigned char c) { return T().upper[c]; }

char16_t AnsiToUnicode(unsigned char c) { return ToUnicode(kAnsiHigh, c); }

}  // namespace platform::posix

namespace win {

using namespace platform::posix;

UINT GetACP() { return 1252; }
UINT GetOEMCP() { return 850; }

namespace {

BOOL Translate(const unsigned char* table, LPCSTR src, LPSTR dst, std::size_t length) {
  if (src == nullptr || dst == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  for (std::size_t i = 0; i < length; ++i)
    dst[i] = static_cast<char>(table[static_cast<unsigned char>(src[i])]);
  return TRUE;
}

// A pointer whose upper bits are zero carries a single character.
bool IsCharValue(const void* p) { return reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

}  // namespace

BOOL CharToOemA(LPCSTR src, LPSTR dst) {
  if (src == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return Translate(T().ansiToOem, src, dst, std::strlen(src) + 1);
}

BOOL OemToCharA(LPCSTR src, LPSTR dst) {
  if (src == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return Translate(T().oemToAnsi, src, dst, std::strlen(src) + 1);
}

BOOL CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  return Translate(T().ansiToOem, src, dst, length);
}

BOOL OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  return Translate(T().oemToAnsi, src, dst, length);
}

LPSTR CharUpperA(LPSTR text) {
  if (IsCharValue(text)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(T().upper[c]));
  }
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(T().upper[static_cast<unsigned char>(*p)]);
  return text;
}

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  if (text == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i)
    text[i] = static_cast<char>(T().upper[static_cast<unsigned char>(text[i])]);
  return length;
}

LPSTR CharLowerA(LPSTR text) {
  if (IsCharValue(text)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(T().lower[c]));
  }
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(T().lower[static_cast<unsigned char>(*p)]);
  return text;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  if (text == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i)
    text[i] = static_cast<char>(T().lower[static_cast<unsigned char>(text[i])]);
  return length;
}

BOOL IsCharAlphaA(CHAR c) { return T().alpha[static_cast<unsigned char>(c)] ? TRUE : FALSE; }

BOOL IsCharAlphaNumericA(CHAR c) {
  return IsCharAlphaA(c) || (c >= '0' && c <= '9') ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, WCHAR* dst,
                        int dstLength) {
  if (src == nullptr || srcLength == 0 || srcLength < -1 || dstLength < 0 ||
      (dst == nullptr && dstLength > 0) || (dst != nullptr && static_cast<const void*>(dst) == src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = srcLength == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLength);
  auto* s = reinterpret_cast<const unsigned char*>(src);
  std::u16string out;
  out.reserve(n);
  if (codePage == CP_UTF8) {
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    std::size_t i = 0;
    while (i < n) {
      char32_t u = DecodeUtf8(s, n, i);
      if (u == kBad) {
        if (flags & MB_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        out += u'\xFFFD';
      } else if (u >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(u);
      }
    }
  } else {
    const char16_t* high = HighTable(codePage);
    if (high == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    for (std::size_t i = 0; i < n; ++i) out += ToUnicode(high, s[i]);
  }
  if (dstLength == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(dstLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefault) {
  if (src == nullptr || srcLength == 0 || srcLength < -1 || dstLength < 0 ||
      (dst == nullptr && dstLength > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (srcLength == -1) {
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(srcLength);
  }
  std::string out;
  out.reserve(n);
  if (codePage == CP_UTF8) {
    if (defaultChar != nullptr || usedDefault != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      char32_t u = src[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        u = 0xFFFD;
      }
      AppendUtf8(out, u);
    }
  } else {
    const char16_t* high = HighTable(codePage);
    if (high == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    char fallback = defaultChar != nullptr ? *defaultChar : '?';
    bool used = false;
    for (std::size_t i = 0; i < n; ++i) {
      int b = FromUnicode(high, src[i]);
      if (b < 0) {
        used = true;
        out += fallback;
        if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 &&
            src[i + 1] <= 0xDFFF)
          ++i;
      } else {
        out += static_cast<char>(b);
      }
    }
    if (usedDefault != nullptr) *usedDefault = used ? TRUE : FALSE;
  }
  if (dstLength == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(dstLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace win

namespace win {

LANGID GetUserDefaultUILanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] == '\0') continue;
    return std::strncmp(v, "de", 2) == 0 ? 0x0407 : 0x0409;
  }
  return 0x0409;
}

}  // namespace win
