// File-mask lists and the wildcard rule.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"

namespace frame {

namespace {

std::string Upper(const std::string& s) {
  std::string u = s;
  StrUpperCopy(u.c_str(), u.data());
  return u;
}

void SlashesToBackslashes(std::string& s) {
  for (char& c : s)
    if (c == '/') c = '\\';
}

// Name part of a node: folder + name (+ "." + extension).
std::string NodePath(const FileMaskNode* node) {
  std::string p = node->folder ? node->folder : "";
  p += node->name;
  if (node->extension[0]) {
    p += '.';
    p += node->extension;
  }
  return p;
}

// Drops a UNC root, one leading '\', a leading "X:\" and a leading "..?".
std::string NormaliseMaskPath(const std::string& upper) {
  std::string s = upper;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    std::string out(s.size() + 1, '\0');
    StripUncRoot(s.c_str(), out.data());
    s = out.c_str();
  }
  if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  if (s.size() >= 2 && s[1] == ':') s.erase(0, std::min<std::size_t>(3, s.size()));
  if (s.size() >= 2 && s[0] == '.' && s[1] == '.') s.erase(0, std::min<std::size_t>(3, s.size()));
  return s;
}

std::string RelativePrefix() {
  const char* rel = Settings().relativePath;
  if (!rel[0]) return std::string();
  return std::string(rel) + '\\';
}

// Same length, and '?' or the same character at every position.
bool MatchPart(const std::string& mask, const std::string& part) {
  if (!mask.empty() && mask[0] == '*') return true;
  if (mask.size() != part.size()) return false;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] != '?' && mask[i] != part[i]) return false;
  return true;
}

}  // namespace

void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string p = path ? path : "";
  std::string d, f, n, e;
  std::size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    pos = 2;
  }
  std::size_t lastSep = std::string::npos;
  for (std::size_t i = pos; i < p.size(); ++i)
    if (p[i] == '\\' || p[i] == '/') lastSep = i;
  std::size_t fileStart = pos;
  if (lastSep != std::string::npos) {
    f = p.substr(pos, lastSep + 1 - pos);
    fileStart = lastSep + 1;
  }
  std::string file = p.substr(fileStart);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    n = file;
  } else {
    n = file.substr(0, dot);
    e = file.substr(dot);
  }
  auto put = [](char* out, const std::string& s) {
    if (!out) return;
    std::size_t len = std::min(s.size(), kPathSize - 1);
    std::memcpy(out, s.data(), len);
    out[len] = '\0';
  };
  put(drive, d);
  put(dir, f);
  put(name, n);
  put(ext, e);
}

bool AddFileMaskNode(const char* mask, FileMaskList* list, int /*flag*/) {
  if (!mask || !list) return false;
  std::string m = mask;
  if (m.size() > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  SlashesToBackslashes(m);
  char drive[kPathSize], dir[kPathSize], name[kPathSize], ext[kPathSize];
  SplitPath(m.c_str(), drive, dir, name, ext);
  const char* extText = ext[0] == '.' ? ext + 1 : ext;
  if (std::strlen(name) > kMaxName || std::strlen(extText) > kMaxName) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  std::string folder = std::string(drive) + dir;
  char* folderCopy = static_cast<char*>(std::malloc(folder.size() + 1));
  auto* node = static_cast<FileMaskNode*>(std::calloc(1, sizeof(FileMaskNode)));
  if (!folderCopy || !node) {
    std::free(folderCopy);
    std::free(node);
    SetStatus(kStatusNoMemory);
    return false;
  }
  std::memcpy(folderCopy, folder.c_str(), folder.size() + 1);
  node->folder = folderCopy;
  std::strcpy(node->name, name);
  std::strcpy(node->extension, extText);
  node->next = nullptr;
  if (!list->first) {
    list->first = list->last = node;
  } else {
    list->last->next = node;
    list->last = node;
  }
  return true;
}

void FreeMaskList(FileMaskList* list) {
  if (!list) return;
  FileMaskNode* n = list->first;
  while (n) {
    FileMaskNode* next = n->next;
    std::free(n->folder);
    std::free(n);
    n = next;
  }
  list->first = list->last = nullptr;
}

bool MatchFileMaskList(const char* name, const FileMaskList* list) {
  if (!list || !list->first) return true;
  std::string n = name ? name : "";
  SlashesToBackslashes(n);
  n = Upper(n);
  for (const FileMaskNode* node = list->first; node; node = node->next)
    if (MatchFileMask(n.c_str(), node)) return true;
  return false;
}

bool MatchFileMask(const char* upperName, const FileMaskNode* node) {
  if (!upperName || !node) return false;
  std::string full = upperName;
  if (full.size() > kMaxPath) return false;
  char drive[kPathSize], dir[kPathSize], name[kPathSize], ext[kPathSize];
  SplitPath(full.c_str(), drive, dir, name, ext);
  std::string folder = Upper(std::string(drive) + dir);
  std::string base = Upper(name);
  std::string extension = Upper(ext[0] == '.' ? ext + 1 : ext);
  std::string maskFolder = Upper(node->folder ? node->folder : "");
  std::string maskName = Upper(node->name);
  std::string maskExt = Upper(node->extension);

  if (!maskName.empty() && maskName[0] == '*' && !maskExt.empty() && maskExt[0] == '*') {
    // "*.*" takes every entry in the mask's folder and below it.
    if (maskFolder.empty()) return true;
    return folder.compare(0, maskFolder.size(), maskFolder) == 0;
  }
  if (folder != maskFolder) return false;
  return MatchPart(maskName, base) && MatchPart(maskExt, extension);
}

bool MaskNodePath(const FileMaskNode* node, char* out) {
  if (!node || !out) return false;
  return CopyText(out, kPathSize, NodePath(node).c_str());
}

bool FindMaskPathsForEntry(const char* entry, const FileMaskList* list, char* outArcName,
                           char* outSourcePath) {
  if (!list) return false;
  std::string upperEntry = Upper(entry ? entry : "");
  for (const FileMaskNode* node = list->first; node; node = node->next) {
    std::string plain = NodePath(node);
    std::string arcName = RelativePrefix() + plain;
    std::string source = std::string(Settings().inputPath) + plain;
    if (arcName.size() > kMaxPath || source.size() > kMaxPath) continue;
    if (outArcName) std::strcpy(outArcName, arcName.c_str());
    if (outSourcePath) std::strcpy(outSourcePath, source.c_str());
    if (NormaliseMaskPath(Upper(arcName)) == upperEntry) return true;
  }
  return false;
}

bool FindMaskForEntry(const char* entry, const FileMaskList* list, char* outMaskPath) {
  if (!list) return false;
  std::string e = Upper(RelativePrefix() + (entry ? entry : ""));
  for (const FileMaskNode* node = list->first; node; node = node->next) {
    std::string m = NodePath(node);
    if (m.size() > kMaxPath) continue;
    if (outMaskPath) std::strcpy(outMaskPath, m.c_str());
    if (NormaliseMaskPath(Upper(m)) == e) return true;
  }
  return false;
}

bool IsEntryInList(const char* name, const ArcFileList* list) {
  if (!list || !name) return false;
  std::string n = Upper(name);
  for (const ArcEntryRecord* r = list->first; r; r = r->next) {
    if (r->blockType != 0x74) continue;
    std::string rn(r->name, strnlen(r->name, sizeof r->name));
    if (Upper(rn) == n) return true;
  }
  return false;
}

void NameListToMaskList(const ArcFileList* names, FileMaskList* masks) {
  if (!names || !masks) return;
  for (const ArcEntryRecord* r = names->first; r; r = r->next) {
    std::string rn(r->name, strnlen(r->name, sizeof r->name));
    AddFileMaskNode(rn.c_str(), masks, 0);
    if (Status() != kStatusOk) return;
  }
}

}  // namespace frame
