// Text helpers: upper-casing, backslashes, UNC roots and the family-B string routines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"

namespace frame {

char UpperAZ(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

char* StrUpperCopy(const char* text, char* out) {
  if (!out) return out;
  if (!text) {
    out[0] = '\0';
    return out;
  }
  std::size_t n = std::strlen(text);
  if (out != text) std::memmove(out, text, n + 1);
  if (Def().family == Family::A) {
    win::CharUpperA(out);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = UpperAZ(out[i]);
  }
  return out;
}

char* AddBackslash(const char* text, char* out) {
  if (!text || !out) return nullptr;
  std::string s = text;
  bool add;
  if (Def().family == Family::A)
    add = s.empty() || s.back() != '\\';
  else
    add = !s.empty() && s.back() != '\\' && s.back() != ':';
  if (add) s += '\\';
  if (s.size() > kMaxPath) return nullptr;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

char* StripTrailingBackslash(const char* text, char* out) {
  if (!text || !out) return nullptr;
  std::string s = text;
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  if (s.size() > kMaxPath) return nullptr;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

int FindNthBackslash(const char* text, int n) {
  if (!text) return 0;
  int count = 0;
  int i = 0;
  for (; text[i]; ++i)
    if (text[i] == '\\' && ++count == n) return i;
  return i;
}

char* StripUncRoot(const char* path, char* out) {
  if (!out) return out;
  if (!path) {
    out[0] = '\0';
    return out;
  }
  std::string p = path;
  std::string r = p;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    std::size_t server = p.find('\\', 2);
    if (server == std::string::npos) {
      r = p.substr(2);
    } else {
      std::size_t share = p.find('\\', server + 1);
      r = share == std::string::npos ? std::string() : p.substr(share);
    }
  }
  std::memmove(out, r.c_str(), r.size() + 1);
  return out;
}

bool SplitUncRoot(const char* path, char* outRest, char* outRoot) {
  std::string p = path ? path : "";
  std::string root, rest = p;
  bool unc = false;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    std::size_t server = p.find('\\', 2);
    if (server != std::string::npos) {
      std::size_t share = p.find('\\', server + 1);
      if (share == std::string::npos) {
        root = p + '\\';
        rest.clear();
      } else {
        root = p.substr(0, share + 1);
        rest = p.substr(share + 1);
      }
      unc = true;
    }
  }
  if (outRest) std::strcpy(outRest, rest.c_str());
  if (outRoot) std::strcpy(outRoot, root.c_str());
  return unc;
}

void MoveBytes(const void* source, void* destination, std::uint32_t count) {
  if (!source || !destination) return;
  std::memmove(destination, source, count & 0xFFFFu);
}

void InsertString(const char* piece, char* text, int position) {
  if (!piece || !text || !*piece) return;
  std::string t(text, strnlen(text, 256));
  if (position < 0) position = 0;
  std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(position), t.size());
  t.insert(pos, piece);
  if (t.size() > 256) t.resize(256);
  std::memcpy(text, t.c_str(), t.size() + 1);
}

void CopySubstring(const char* text, int start, int count, char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!text || count <= 0 || start < 0) return;
  std::size_t n = std::strlen(text);
  if (static_cast<std::size_t>(start) >= n) return;
  std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(count), n - start);
  std::memmove(out, text + start, len);
  out[len] = '\0';
}

void DeleteSubstring(char* text, int start, int count) {
  if (!text || count <= 0 || start < 0) return;
  std::size_t n = std::strlen(text);
  if (static_cast<std::size_t>(start) >= n) return;
  std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(count), n - start);
  std::memmove(text + start, text + start + len, n - start - len + 1);
}

int CharPos(char c, const char* text) {
  if (!text) return 255;
  for (int i = 0; text[i] && i < 255; ++i)
    if (text[i] == c) return i;
  return 255;
}

char* ExtractFileName(const char* path, char* out) {
  if (!out) return out;
  out[0] = '\0';
  if (!path) return out;
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') start = p + 1;
  std::size_t len = strnlen(start, 256);
  std::memmove(out, start, len);
  out[len] = '\0';
  return out;
}

bool AllocMem(void** out, std::uint32_t size) {
  if (!out) return false;
  *out = std::malloc(std::max<std::uint32_t>(size & 0xFFFFu, 1));
  return *out != nullptr;
}

void FreeMem(void** pointer) {
  if (!pointer) return;
  std::free(*pointer);
  *pointer = nullptr;
}

char* StrDup(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) std::memcpy(p, text, n + 1);
  return p;
}

bool PathExists(const char* path) {
  if (!path || !*path) return false;
  return win::GetFileAttributesA(path) != win::INVALID_FILE_ATTRIBUTES;
}

void FreeMaskDir(FileMaskNode* node) {
  if (!node) return;
  std::free(node->folder);
  node->folder = nullptr;
}

}  // namespace frame
