// The callback protocol: name reports, progress, skip, password, replace and next volume.
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_files.h"

namespace frame {

void ReportFileName(const char* entryName, const char* diskPath) {
  const CallbackSet& c = State().callbacks;
  if (!c.fileName) return;
  std::string n = "\\";
  n += entryName ? entryName : "";
  c.fileName(c.fileNameUser, n.c_str(), diskPath ? diskPath : "");
}

void StartProgressItem() { Arc().progressPrevDone = 0; }

void SetProgressPhase(std::int32_t phase) { Arc().progressPhase = phase; }

bool ReportProgress(std::uint32_t done, std::uint32_t total) {
  const CallbackSet& c = State().callbacks;
  ArcState& a = Arc();
  if (!c.progress) return true;
  if (a.progressPhase != 0) {
    std::int32_t phase = a.progressPhase;
    a.progressPhase = 0;
    c.progress(c.progressUser, phase, 0);
  }
  std::uint32_t d = done, t = total;
  while (d >= 0x1400000u) {
    d >>= 1;
    t >>= 1;
  }
  std::int32_t percent = t == 0 ? 0 : static_cast<std::int32_t>(d) * 100 / static_cast<std::int32_t>(t);
  // A count below the previous one starts a new item.
  std::uint32_t bytes = done >= a.progressPrevDone ? done - a.progressPrevDone : done;
  a.progressPrevDone = done;
  if (c.progress(c.progressUser, percent, static_cast<int>(bytes)) == 0) {
    SetStatus(kStatusCancelled);
    a.cancelRequested = true;
    return false;
  }
  return true;
}

bool ItemProgress::Add(std::int64_t bytes) {
  done_ += bytes;
  const CallbackSet& c = State().callbacks;
  if (!c.progress) return true;
  std::int64_t d = done_, t = total_;
  while (d >= 0x1400000) {
    d >>= 1;
    t >>= 1;
  }
  int percent = t > 0 ? static_cast<int>(d * 100 / t) : 0;
  int piece = static_cast<int>(done_ - reported_);
  reported_ = done_;
  if (c.progress(c.progressUser, percent, piece) == 0) {
    SetStatus(kStatusCancelled);
    return false;
  }
  return true;
}

bool AskSkipFile(const char* path) {
  const CallbackSet& c = State().callbacks;
  int answer = c.skip ? c.skip(c.skipUser, path ? path : "") : 0;
  if (answer == 1) {
    ++Arc().skippedSources;
    return true;
  }
  SetStatus(answer == 2 ? kStatusCancelled : kStatusAccessDenied);
  return false;
}

bool EverySourceLeftOut(const FileMaskList* masks) {
  std::int32_t nodes = 0;
  for (const FileMaskNode* n = masks ? masks->first : nullptr; n; n = n->next) ++nodes;
  if (nodes == 0 || Arc().skippedSources < nodes) return false;
  SetStatus(9967);
  return true;
}

int AskPassword(const char* entryName) {
  const CallbackSet& c = State().callbacks;
  if (!c.cryptKey) return -1;
  char buffer[250] = {};
  std::string name = entryName ? entryName : "";
  int answer = c.cryptKey(c.cryptKeyUser, buffer, name.c_str());
  if (answer == 1) {
    // A text that fills the whole buffer is no password: it is refused, not cut.
    if (strnlen(buffer, sizeof buffer) == sizeof buffer) return 0;
    std::strcpy(Arc().password, buffer);
  }
  return answer;
}

bool EnsurePassword(const char* entryName) {
  if (Arc().password[0]) return true;
  if (AskPassword(entryName) == 1) return true;
  SetStatus(kStatusBadPassword);
  return false;
}

void EntryFindData(const ArcEntryRecord* entry, win::WIN32_FIND_DATAA* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!entry) return;
  out->dwFileAttributes = entry->attributes;
  win::FILETIME ft{};
  DosStampToFileTime(entry->dosStamp, &ft);
  out->ftCreationTime = ft;
  out->ftLastAccessTime = ft;
  out->ftLastWriteTime = ft;
  out->nFileSizeHigh = 0;
  out->nFileSizeLow = entry->size;
  std::size_t n = strnlen(entry->name, sizeof entry->name);
  if (n >= sizeof out->cFileName) n = sizeof out->cFileName - 1;
  std::memcpy(out->cFileName, entry->name, n);
}

bool FileFindData(const char* path, win::WIN32_FIND_DATAA* out) {
  if (!path || !out) return false;
  std::memset(out, 0, sizeof *out);
  win::HANDLE h = win::FindFirstFileA(path, out);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  win::FindClose(h);
  return true;
}

bool SourcePathForEntry(const char* entryName, char* out) {
  if (!out) return false;
  out[0] = '\0';
  std::string name = entryName ? entryName : "";
  std::size_t relLen = std::strlen(Settings().relativePath);
  if (relLen > 0 && relLen < name.size()) name.erase(0, relLen + 1);
  std::string path = OptionOn(arOptNoInputPath) ? name : std::string(Settings().inputPath) + name;
  return CopyText(out, kPathSize, path.c_str());
}

int ConfirmReplaceFile(const ArcEntryRecord* entry, const char* targetPath, TargetLook* look) {
  TargetLook own;
  if (!look) {
    own = LookAtTarget(targetPath);
    look = &own;
  }
  if (!look->Exists()) return 0;
  const CallbackSet& c = State().callbacks;
  int answer = 0;
  if (c.replace) {
    win::WIN32_FIND_DATAA existing, replacement;
    FileFindData(targetPath, &existing);
    EntryFindData(entry, &replacement);
    answer = c.replace(c.replaceUser, &existing, &replacement);
  }
  if (answer == 1 || answer == 2) return answer;
  // Overwrite: a read-only file must not stop it. The question may have changed the target.
  *look = LookAtTarget(targetPath);
  win::DWORD a = look->attributes;
  if (a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY) &&
      (a & win::FILE_ATTRIBUTE_READONLY) &&
      win::SetFileAttributesA(targetPath, a & ~win::FILE_ATTRIBUTE_READONLY))
    look->attributes = a & ~win::FILE_ATTRIBUTE_READONLY;
  return 0;
}

int ConfirmReplaceEntry(const ArcEntryRecord* entry, const char* entryName) {
  char source[kPathSize];
  if (!SourcePathForEntry(entryName, source) || !FileExists(source)) return 0;
  const CallbackSet& c = State().callbacks;
  if (!c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  EntryFindData(entry, &existing);
  FileFindData(source, &replacement);
  return c.replace(c.replaceUser, &existing, &replacement);
}

int ConfirmReplaceFileData(const char* filePath, const AddListNode* node) {
  if (!node) return 0;
  char name[sizeof node->storedName + 1];
  std::size_t n = strnlen(node->storedName, sizeof node->storedName);
  std::memcpy(name, node->storedName, n);
  name[n] = '\0';
  char source[kPathSize];
  if (!SourcePathForEntry(name, source) || !FileExists(source) || !FileExists(filePath)) return 0;
  const CallbackSet& c = State().callbacks;
  if (!c.replace) return 0;
  win::WIN32_FIND_DATAA existing, replacement;
  FileFindData(filePath, &existing);
  FileFindData(source, &replacement);
  return c.replace(c.replaceUser, &existing, &replacement);
}

bool AskNextVolume(const char* expectedPath, int volume, char* outPath) {
  if (!expectedPath || !outPath) return false;
  if (std::strlen(expectedPath) > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  if (FileExists(expectedPath)) return CopyText(outPath, kPathSize, expectedPath);
  const CallbackSet& c = State().callbacks;
  if (!c.nextDisk) {
    SetStatus(kStatusLastVolumeMissing);
    return false;
  }
  char drive[kPathSize], dir[kPathSize], name[kPathSize], ext[kPathSize];
  SplitPath(expectedPath, drive, dir, name, ext);
  std::string fileName = std::string(name) + ext;
  std::string folder = std::string(drive) + dir;
  char buffer[kPathSize + 1];
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, folder.c_str(), std::min(folder.size(), kMaxPath - 1));
    if (c.nextDisk(c.nextDiskUser, buffer, 0, volume, volume) != 0) {
      SetStatus(kStatusCancelled);
      return false;
    }
    buffer[kMaxPath] = '\0';
    folder = buffer;
    std::string path = folder;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += fileName;
    if (path.size() <= kMaxPath && FileExists(path.c_str())) {
      std::strcpy(outPath, path.c_str());
      return true;
    }
  }
}

}  // namespace frame
