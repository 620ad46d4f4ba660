#include "ftp_text.h"

#include <cstdio>
#include <cstdlib>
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

int ParsePassiveReply(const char* text, char* address, std::size_t size, int& port) {
  port = 0;
  if (address && size) address[0] = '\0';
  const char* open = text ? std::strchr(text, '(') : nullptr;
  if (!open) return 163;
  char parts[6][8] = {};
  for (int k = 0; k < 6; ++k)
    if (GetToken(open, "(),", k, parts[k], sizeof parts[k]) != 0) parts[k][0] = '\0';
  char dotted[40];
  std::snprintf(dotted, sizeof dotted, "%s.%s.%s.%s", parts[0], parts[1], parts[2], parts[3]);
  if (!IsDottedAddress(dotted)) return 164;
  const int value = std::atoi(parts[4]) * 256 + std::atoi(parts[5]);
  if (value < 1 || value > 65535) return 165;
  port = value;
  if (address && size) {
    std::strncpy(address, dotted, size - 1);
    address[size - 1] = '\0';
  }
  return 0;
}
