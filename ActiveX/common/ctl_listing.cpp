#include "ctl_listing.h"

#include <cstring>

namespace {

int Backslashes(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\\';
  return n;
}

CtlListEntry Make(int level, int kind, const std::string& name, const std::string& folder,
                  int attributes, const FILETIME& time) {
  CtlListEntry e = {};
  e.level = level;
  e.kind = kind;
  CtlCopyText(e.name, name.c_str(), 259);
  CtlCopyText(e.folder, folder.c_str(), 259);
  e.attributes = attributes;
  e.time = time;
  return e;
}

bool SameText(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The text begins with the prefix over the prefix's length, ignoring case.
bool BeginsWith(const char* text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (std::strlen(text) < n) return false;
  std::string head(text, n);
  return lstrcmpiA(head.c_str(), prefix) == 0;
}

}  // namespace

int CtlRatio(int packed, int size) {
  const int share = CtlMulDiv(packed, 100, size);
  return share == -1 ? 0 : 100 - share;
}

void CCtlListing::Clear() {
  m_entries.clear();
  m_folders.clear();
}

bool CCtlListing::Known(const std::string& path) const {
  for (const std::string& f : m_folders)
    if (SameText(f.c_str(), path.c_str())) return true;
  return false;
}

void CCtlListing::RegisterFolder(const std::string& folderPath, const FILETIME& time) {
  // From the whole path towards the root, one component less each time.
  std::string path = folderPath;
  while (!path.empty()) {
    const auto cut = path.rfind('\\');
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!Known(path)) {
      const int depth = Backslashes(path);
      m_entries.push_back(Make(depth + 1, kCtlParentLink, "..", path, 0x10, time));
      m_folders.push_back(path);
      m_entries.push_back(Make(depth, kCtlFolder, last, parent, 0x10, time));
    }
    path = parent;
  }
}

void CCtlListing::Add(const ArcEntryRecord& record) {
  if (record.isEntry == 0) return;
  char raw[260] = {};
  // The record's field holds 256 bytes; its end is not trusted to be a terminator.
  std::memcpy(raw, record.name, sizeof record.name);
  std::string name(raw, strnlen(raw, 259));
  for (char& c : name)
    if (c == '/') c = '\\';
  FILETIME time = {};
  DosDateTimeToFileTime(HIWORD(record.dosStamp), LOWORD(record.dosStamp), &time);

  std::string folder;
  std::string file = name;
  const auto cut = name.rfind('\\');
  if (cut != std::string::npos) {
    folder = name.substr(0, cut);
    file = name.substr(cut + 1);
    RegisterFolder(folder, time);
    if (file.empty()) return;  // a folder record
  }
  int attributes = static_cast<int>(record.attributes);
  if (m_options.markEncrypted && record.encrypted) attributes |= 0x4000;
  CtlListEntry e = Make(folder.empty() ? 0 : Backslashes(folder) + 1, kCtlFile, file, folder, attributes, time);
  e.size = static_cast<int>(record.size);
  e.packedSize = static_cast<int>(record.packedSize);
  e.ratio = CtlRatio(e.packedSize, e.size);
  if (m_options.keepComments && record.comment && record.commentLength > 0) {
    e.hasComment = true;
    e.comment.assign(record.comment, strnlen(record.comment, static_cast<std::size_t>(record.commentLength)));
  }
  m_entries.push_back(std::move(e));
}

void CCtlListing::SumFolders() {
  for (CtlListEntry& f : m_entries) {
    if (f.kind != kCtlFolder) continue;
    // The folder's whole path inside the archive.
    const std::string path = f.folder[0] ? std::string(f.folder) + "\\" + f.name : std::string(f.name);
    const std::string below = path + "\\";
    f.size = f.packedSize = 0;
    for (const CtlListEntry& e : m_entries) {
      if (e.kind != kCtlFile || e.level <= f.level) continue;
      if (SameText(e.folder, path.c_str()) || BeginsWith(e.folder, below.c_str())) {
        f.size += e.size;
        f.packedSize += e.packedSize;
      }
    }
    f.ratio = CtlRatio(f.packedSize, f.size);
  }
}

std::vector<const CtlListEntry*> CCtlListing::Filter(const char* relFolder, int flags) const {
  if (flags == 0) flags = kCtlEnumIncludeFolder | kCtlEnumIncludeParent | kCtlEnumOnlyThisFolder;
  if (!relFolder) relFolder = "";
  const std::size_t relLength = std::strlen(relFolder);
  std::vector<const CtlListEntry*> taken;
  for (const CtlListEntry& e : m_entries) {
    if (e.kind == kCtlFolder && !(flags & kCtlEnumIncludeFolder)) continue;
    const bool passes = ((flags & kCtlEnumIncludeParent) || e.kind != kCtlParentLink) &&
                        (!(flags & kCtlEnumOnlyThisFolder) || SameText(e.folder, relFolder)) &&
                        (!(flags & kCtlEnumIncludeChilds) || BeginsWith(e.folder, relFolder));
    if (passes && std::strlen(e.folder) >= relLength) taken.push_back(&e);
  }
  return taken;
}

bool CCtlListing::HasFolder(const char* relFolder) const {
  for (const CtlListEntry& e : m_entries)
    if (SameText(e.folder, relFolder ? relFolder : "")) return true;
  return false;
}

std::string CCtlListing::NameOf(const CtlListEntry& entry, bool fullPath) {
  if (!fullPath) return entry.name;
  char path[kTvoMaxPath] = {};
  CtlCopyText(path, entry.folder, 259);
  if (!TvoPathAppend(path, entry.name)) return std::string(entry.folder) + "\\" + entry.name;
  return path;
}
