// A new file written beside its final name and put in place in one step.
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"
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

}  // namespace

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
  handle_ = win::CreateFileA(target_, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                             nullptr, win::CREATE_NEW, win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (!IsOpenHandle(handle_)) {
    handle_ = win::INVALID_HANDLE_VALUE;
    return false;
  }
  direct_ = true;
  std::strcpy(temp_, target_);
  return true;
}

void FileReplacement::Close() {
  if (IsOpenHandle(handle_)) win::CloseHandle(handle_);
  handle_ = win::INVALID_HANDLE_VALUE;
}

void FileReplacement::Discard() {
  Close();
  // The file may have taken its read-only attribute already.
  if (temp_[0] && !win::DeleteFileA(temp_) && win::SetFileAttributesA(temp_, win::FILE_ATTRIBUTE_NORMAL))
    win::DeleteFileA(temp_);
  temp_[0] = '\0';
  direct_ = false;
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
  Close();
  if (!ok) {
    Discard();
    SetStatus(kStatusDiskFull);
    return false;
  }
  if (direct_) {
    temp_[0] = '\0';
    direct_ = false;
    return true;
  }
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
      ok = win::MoveFileExA(temp_, target_,
                            win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_WRITE_THROUGH) != 0;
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
  return true;
}

}  // namespace frame
