#include "ftp_text.h"

#include <cstring>

void StripLineEnd(char* text) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  if (n >= 2 && isEnd(text[n - 2])) text[n - 2] = '\0';
  else if (n >= 1 && isEnd(text[n - 1])) text[n - 1] = '\0';
}

int GetToken(const char* text, const char* delimiters, int index, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  if (!text || !delimiters || !out || size == 0 || index < 0) return 1;
  const char* p = text;
  for (int k = 0;; ++k) {
    p += std::strspn(p, delimiters);
    if (!*p) return 1;
    const std::size_t length = std::strcspn(p, delimiters);
    if (k == index) {
      if (length > size - 1) return 1;
      std::memcpy(out, p, length);
      out[length] = '\0';
      return 0;
    }
    p += length;
  }
}

bool IsDottedAddress(const char* text) {
  if (!text) return false;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*p != '.') return false;
      ++p;
    }
    int value = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (++digits > 3) return false;
      ++p;
    }
    if (digits == 0 || value > 255) return false;
  }
  return *p == '\0';
}
