// A new file written beside its final name and put in place in one step.
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/control.h"
#include "platform/win_files.h"

namespace frame {

namespace {

std::string FullPath(const char* path) {
  char full[kPathSize * 2];
  win::DWORD n = win::GetFullPathNameA(path, sizeof full, full, nullptr);
  std::string s = n > 0 && n < sizeof full ? std::string(full, n) : std::string(path);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The folder part of a path ("" for a bare name).
std::string FolderOf(const char* path) {
  char drive[kPathSize], dir[kPathSize];
  SplitPath(path, drive, dir, nullptr, nullptr);
  return std::string(drive) + dir;
}

constexpr win::DWORD kKeptAttributes =
    win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_ARCHIVE;

// The claim's lock: one byte far beyond any archive's data.
constexpr win::DWORD kClaimOffsetHigh = 0x7FF00000;

struct ClaimSlot {
  std::string path;  // full path; empty: a free slot
  win::HANDLE handle = win::INVALID_HANDLE_VALUE;
  int holders = 0;
};
std::vector<ClaimSlot> g_claims;

// The archive InitArcFile opened, as it was then.
struct OpenedArchive {
  std::string path;  // full path; empty: none
  win::DWORD sizeLow = 0, sizeHigh = 0;
  win::FILETIME written{};
};
OpenedArchive g_opened;

bool LookAtFile(const char* path, OpenedArchive& out) {
  win::WIN32_FIND_DATAA fd;
  if (!FileFindData(path, &fd) || (fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) return false;
  out.sizeLow = fd.nFileSizeLow;
  out.sizeHigh = fd.nFileSizeHigh;
  out.written = fd.ftLastWriteTime;
  return true;
}

bool SameLook(const OpenedArchive& a, const OpenedArchive& b) {
  return a.sizeLow == b.sizeLow && a.sizeHigh == b.sizeHigh &&
         a.written.dwLowDateTime == b.written.dwLowDateTime &&
         a.written.dwHighDateTime == b.written.dwHighDateTime;
}

bool SameTextNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (UpperAZ(*a) != UpperAZ(*b)) return false;
  return *a == *b;
}

// A work file name of this system: 1 to 8 digits and the extension.
bool IsWorkFileName(const char* name, const char* extension) {
  std::size_t digits = 0;
  while (name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits > 8) return false;
  const char* rest = name + digits;
  return rest[0] == '.' && SameTextNoCase(rest, extension);
}

}  // namespace

void NoteOpenedArchive(const char* path) {
  g_opened = OpenedArchive{};
  if (!path || !path[0] || !LookAtFile(path, g_opened)) return;
  g_opened.path = FullPath(path);
}

bool ArchiveClaim::Take(const char* path) {
  if (slot_ >= 0) return true;
  if (!path || !path[0]) return true;
  const std::string full = FullPath(path);
  for (std::size_t i = 0; i < g_claims.size(); ++i)
    if (g_claims[i].path == full) {
      ++g_claims[i].holders;
      slot_ = static_cast<int>(i);
      return true;
    }
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ,
                                   win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                   nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpenHandle(h)) {
    const win::DWORD e = win::GetLastError();
    if (e == win::ERROR_FILE_NOT_FOUND || e == win::ERROR_PATH_NOT_FOUND) return true;
    SetStatus(kStatusAccessDenied);
    return false;
  }
  // Another change holds it; or one was done since the archive was opened, and what was read
  // of it then no longer holds.
  OpenedArchive now;
  if (!win::LockFile(h, 0, kClaimOffsetHigh, 1, 0) ||
      (g_opened.path == full && (!LookAtFile(path, now) || !SameLook(now, g_opened)))) {
    win::CloseHandle(h);
    SetStatus(kStatusAccessDenied);
    return false;
  }
  std::size_t i = 0;
  while (i < g_claims.size() && !g_claims[i].path.empty()) ++i;
  if (i == g_claims.size()) g_claims.emplace_back();
  g_claims[i] = ClaimSlot{full, h, 1};
  slot_ = static_cast<int>(i);
  return true;
}

win::HANDLE ArchiveClaim::LockSuccessor(const char* path) {
  if (slot_ < 0) return win::INVALID_HANDLE_VALUE;
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ,
                                   win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                   nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (IsOpenHandle(h) && win::LockFile(h, 0, kClaimOffsetHigh, 1, 0)) return h;
  if (IsOpenHandle(h)) win::CloseHandle(h);
  return win::INVALID_HANDLE_VALUE;
}

void ArchiveClaim::Carry(win::HANDLE successor, bool moved) {
  if (!IsOpenHandle(successor)) return;
  if (slot_ < 0 || !moved) {
    win::CloseHandle(successor);
    return;
  }
  ClaimSlot& c = g_claims[static_cast<std::size_t>(slot_)];
  if (IsOpenHandle(c.handle)) win::CloseHandle(c.handle);
  c.handle = successor;
}

void ArchiveClaim::LetGoOfFile() {
  if (slot_ < 0) return;
  ClaimSlot& c = g_claims[static_cast<std::size_t>(slot_)];
  if (IsOpenHandle(c.handle)) win::CloseHandle(c.handle);
  c.handle = win::INVALID_HANDLE_VALUE;
}

void ArchiveClaim::TakeFileAgain(const char* path) {
  if (slot_ < 0) return;
  ClaimSlot& c = g_claims[static_cast<std::size_t>(slot_)];
  if (IsOpenHandle(c.handle)) return;
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ,
                                   win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                   nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (IsOpenHandle(h) && !win::LockFile(h, 0, kClaimOffsetHigh, 1, 0)) {
    win::CloseHandle(h);
    h = win::INVALID_HANDLE_VALUE;
  }
  c.handle = h;
}

void ArchiveClaim::Release() {
  if (slot_ < 0) return;
  ClaimSlot& c = g_claims[static_cast<std::size_t>(slot_)];
  slot_ = -1;
  if (--c.holders > 0) return;
  // The next change of this process starts from the archive as this one left it.
  if (g_opened.path == c.path && !LookAtFile(c.path.c_str(), g_opened)) g_opened = OpenedArchive{};
  if (IsOpenHandle(c.handle)) win::CloseHandle(c.handle);
  c = ClaimSlot{};
}

void RemoveStaleWorkFiles(const char* path, const char* extension) {
  const std::string folder = FolderOf(path);
  const char* extensions[] = {".$SC", extension};
  for (const char* ext : extensions) {
    if (!ext || ext[0] != '.' || (ext != extensions[0] && SameTextNoCase(ext, extensions[0]))) continue;
    const std::string pattern = folder + "*" + ext;
    if (pattern.size() > kMaxPath) return;
    win::WIN32_FIND_DATAA fd;
    win::HANDLE h = win::FindFirstFileA(pattern.c_str(), &fd);
    if (h == win::INVALID_HANDLE_VALUE) continue;
    do {
      if (fd.dwFileAttributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT))
        continue;
      if (!IsWorkFileName(fd.cFileName, ext)) continue;
      // One in use is open without delete sharing: the delete is refused.
      win::DeleteFileA((folder + fd.cFileName).c_str());
    } while (win::FindNextFileA(h, &fd));
    win::FindClose(h);
  }
}

bool SamePath(const char* a, const char* b) {
  if (!a || !b || !a[0] || !b[0]) return false;
  return FullPath(a) == FullPath(b);
}

TargetLook LookAtTarget(const char* path) {
  TargetLook look;
  look.attributes = win::GetFileAttributesA(path);
  // A missing file (not a missing path) has its folder already.
  look.folderThere = look.Exists() || win::GetLastError() == win::ERROR_FILE_NOT_FOUND;
  return look;
}

bool FileReplacement::Begin(const char* target, ReplaceKind kind, const char* extension,
                            const TargetLook* look) {
  Discard();
  kind_ = kind;
  target_[0] = temp_[0] = '\0';
  if (!target || !CopyText(target_, sizeof target_, target) || !target[0]) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  const TargetLook seen = look ? *look : LookAtTarget(target);
  const win::DWORD attributes = seen.attributes;
  const bool exists = seen.Exists();
  const bool folderThere = seen.folderThere;
  targetExisted_ = exists;
  if (exists && (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    SetStatus(kind == ReplaceKind::File ? kStatusCannotCreate : kStatusAccessDenied);
    return false;
  }
  switch (kind) {
    case ReplaceKind::File: {
      // The archive being read is never the output (a missing target is not the archive).
      if (exists && SamePath(target, Arc().archivePath)) {
        SetStatus(kStatusCannotCreate);
        return false;
      }
      const std::string folder = FolderOf(target);
      if (!folder.empty() && !folderThere && !CreateDirectoryPath(folder.c_str())) {
        SetStatus(kStatusAccessDenied);
        return false;
      }
      break;
    }
    case ReplaceKind::Archive:
      // A read-only archive stays as it is; nothing is written beside it.
      if (!exists || (attributes & win::FILE_ATTRIBUTE_READONLY)) {
        SetStatus(exists ? kStatusAccessDenied : kStatusNotFound);
        return false;
      }
      if (!claim_.Take(target)) return false;
      RemoveStaleWorkFiles(target, extension);
      break;
    case ReplaceKind::NewArchive:
      if (exists) {
        SetStatus(kStatusAccessDenied);
        return false;
      }
      break;
  }
  // A new extracted file is written under its own name, made exclusively: nothing stood
  // there, and Discard removes it again, so that no partial file stays under the name.
  // Something that came meanwhile takes the way beside it.
  if (kind == ReplaceKind::File && !exists && MakeDirect()) return true;
  handle_ = CreateUniqueTempFile(target, temp_, extension);
  if (!IsOpenHandle(handle_)) {
    handle_ = win::INVALID_HANDLE_VALUE;
    temp_[0] = '\0';
    claim_.Release();
    SetStatus(kStatusAccessDenied);
    return false;
  }
  return true;
}

bool FileReplacement::BeginNew(const char* target) {
  Discard();
  kind_ = ReplaceKind::File;
  target_[0] = temp_[0] = '\0';
  if (!target || !target[0] || !CopyText(target_, sizeof target_, target)) return false;
  targetExisted_ = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (MakeDirect()) return true;
    if (attempt > 0 || win::GetLastError() != win::ERROR_PATH_NOT_FOUND) break;
    const std::string folder = FolderOf(target);
    if (folder.empty() || !CreateDirectoryPath(folder.c_str())) break;
  }
  target_[0] = '\0';
  return false;
}

bool FileReplacement::MakeDirect() {
  // Without a name until it is complete, where the system can: a program ended on the way
  // leaves nothing under the name.
  bool named = true;
  handle_ = platform::CreateUnnamedFile(target_, win::FILE_ATTRIBUTE_ARCHIVE, &named);
  if (!IsOpenHandle(handle_)) {
    handle_ = win::INVALID_HANDLE_VALUE;
    return false;
  }
  direct_ = true;
  unnamed_ = !named;
  nameTaken_ = false;
  std::strcpy(temp_, target_);
  return true;
}

bool FileReplacement::Name() {
  if (!unnamed_) return !nameTaken_;
  unnamed_ = false;
  nameTaken_ = !platform::NameUnnamedFile(handle_);
  return !nameTaken_;
}

void FileReplacement::Close() {
  if (IsOpenHandle(handle_)) {
    if (unnamed_) Name();
    win::CloseHandle(handle_);
  }
  handle_ = win::INVALID_HANDLE_VALUE;
}

void FileReplacement::Discard() {
  // A file without a name goes with its handle; one whose name another file took is not there.
  const bool named = temp_[0] && !unnamed_ && !nameTaken_;
  if (IsOpenHandle(handle_)) win::CloseHandle(handle_);
  handle_ = win::INVALID_HANDLE_VALUE;
  // The file may have taken its read-only attribute already.
  if (named && !win::DeleteFileA(temp_) && win::SetFileAttributesA(temp_, win::FILE_ATTRIBUTE_NORMAL))
    win::DeleteFileA(temp_);
  temp_[0] = '\0';
  direct_ = unnamed_ = nameTaken_ = false;
  claim_.Release();
}

bool FileReplacement::Commit() {
  if (!temp_[0]) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  bool ok = true;
  // A rewritten archive reaches the disk before it takes the old one's place. A new one
  // replaces nothing; a caller that deletes its sources flushes it first.
  if (kind_ == ReplaceKind::Archive && IsOpenHandle(handle_)) ok = win::FlushFileBuffers(handle_) != 0;
  if (!ok) {
    Discard();
    SetStatus(kStatusDiskFull);
    return false;
  }
  if (direct_) {
    // A file that took the name meanwhile is not replaced.
    if ((IsOpenHandle(handle_) && !Name()) || nameTaken_) {
      Discard();
      SetStatus(kStatusCannotCreate);
      return false;
    }
    Close();
    temp_[0] = '\0';
    direct_ = false;
    return true;
  }
  Close();
  // A target that was not there at the start mostly is not there now either: then the file
  // goes in place in one step that would refuse to replace one.
  if (kind_ == ReplaceKind::File && !targetExisted_) {
    if (win::MoveFileA(temp_, target_)) {
      temp_[0] = '\0';
      return true;
    }
    if (win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
      Discard();
      SetStatus(kStatusCannotCreate);
      return false;
    }
  }
  win::DWORD old = win::GetFileAttributesA(target_);
  const bool exists = old != win::INVALID_FILE_ATTRIBUTES;
  bool madeWritable = false;
  switch (kind_) {
    case ReplaceKind::File:
      // Overwriting was agreed: a read-only file is replaced too, and keeps its attribute
      // when the new one cannot take its place.
      if (exists && (old & win::FILE_ATTRIBUTE_READONLY)) {
        madeWritable = win::SetFileAttributesA(target_, old & ~win::FILE_ATTRIBUTE_READONLY) != 0;
      }
      ok = win::MoveFileExA(temp_, target_, win::MOVEFILE_REPLACE_EXISTING) != 0;
      break;
    case ReplaceKind::Archive:
      // The archive keeps its hidden, system and archive bits.
      if (exists) win::SetFileAttributesA(temp_, old & kKeptAttributes);
      {
        // The new archive holds the claim before it takes the old one's place; where open
        // files cannot be replaced, the claim takes it right after.
        const bool handlesStay = platform::OpenFilesCanBeReplaced();
        win::HANDLE successor = handlesStay ? claim_.LockSuccessor(temp_) : win::INVALID_HANDLE_VALUE;
        if (!handlesStay) claim_.LetGoOfFile();
        ok = win::MoveFileExA(temp_, target_,
                              win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_WRITE_THROUGH) != 0;
        if (handlesStay)
          claim_.Carry(successor, ok);
        else
          claim_.TakeFileAgain(target_);
      }
      break;
    case ReplaceKind::NewArchive:
      ok = win::MoveFileA(temp_, target_) != 0;
      break;
  }
  if (!ok) {
    if (madeWritable) win::SetFileAttributesA(target_, old);
    Discard();
    SetStatus(kind_ == ReplaceKind::File ? kStatusCannotCreate : kStatusAccessDenied);
    return false;
  }
  temp_[0] = '\0';
  claim_.Release();
  return true;
}

}  // namespace frame
