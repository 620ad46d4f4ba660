// File handles: open with Windows dispositions and share modes, read, write, seek, size,
// times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "internal.h"
#include "platform/win_files.h"

namespace platform::posix {

bool ShareAllowsLocked(dev_t dev, ino_t ino, bool read, bool write, bool del, DWORD share) {
  if (!read && !write && !del) return true;
  bool allowed = true;
  ForEachObject(Kind::File, [&](Object* o) {
    auto* f = static_cast<FileObject*>(o);
    if (!f->canRead && !f->canWrite && !f->canDelete) return;  // attribute-only opens share all
    if (!f->identityKnown) {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return;
      f->dev = st.st_dev;
      f->ino = st.st_ino;
      f->identityKnown = true;
    }
    if (f->dev != dev || f->ino != ino) return;
    if ((read && !(f->share & FILE_SHARE_READ)) || (write && !(f->share & FILE_SHARE_WRITE)) ||
        (del && !(f->share & FILE_SHARE_DELETE)) || (f->canRead && !(share & FILE_SHARE_READ)) ||
        (f->canWrite && !(share & FILE_SHARE_WRITE)) ||
        (f->canDelete && !(share & FILE_SHARE_DELETE)))
      allowed = false;
  });
  return allowed;
}

namespace {

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// The position a move leads to; false with the error when it is negative or too large.
// Moves from the end look at the size (one fstat).
bool MovePosition(FileObject& f, std::int64_t distance, DWORD method, bool limit32,
                  std::int64_t& position, DWORD& error) {
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = f.position;
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    base = f.isFolder ? 0 : st.st_size;
  } else if (method != FILE_BEGIN) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::int64_t target;
  if (__builtin_add_overflow(base, distance, &target) || (limit32 && target > 0xFFFFFFFFll)) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  if (target < 0) {
    error = ERROR_NEGATIVE_SEEK;
    return false;
  }
  position = target;
  return true;
}

}  // namespace
}  // namespace platform::posix

namespace win {

using namespace platform::posix;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* /*security*/, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return FailHandle(ERROR_INVALID_PARAMETER);
  const bool read = access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
  const bool write = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  const bool del = (access & (DELETE | GENERIC_ALL)) || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
  const bool writeAttributes = write || (access & FILE_WRITE_ATTRIBUTES);
  if (disposition == TRUNCATE_EXISTING && !write) return FailHandle(ERROR_INVALID_PARAMETER);
  if (FaultHits(FaultKind::Open, nullptr)) return INVALID_HANDLE_VALUE;
  std::string host;
  if (DWORD e = MapPath(path, host)) return FailHandle(e);

  // The file is opened first and looked at through the open descriptor: an existing one
  // without creating, a new one exclusively. O_NONBLOCK keeps a pipe from blocking the open;
  // it has no effect on the files and folders that are kept open.
  // With FILE_FLAG_OPEN_REPARSE_POINT a link is never followed: the system opens the link
  // itself, which cannot be done here, so the open is refused.
  const bool noFollow = flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT;
  const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0) |
                   ((flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0);
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  const int mode = write || truncates ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  const mode_t createMode = [&] {
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0666;
    if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~0222;
    // Made writable first when hidden or system bits are to be recorded; see below.
    if (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) mode |= S_IWUSR;
    return mode;
  }();
  const bool mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  const bool folderAllowed = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) &&
                             (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS);
  int fd = -1;
  bool existed = false;
  // Creating first suits CREATE_NEW and CREATE_ALWAYS; OPEN_ALWAYS mostly finds the file.
  bool tryCreate = mayCreate && disposition != OPEN_ALWAYS;
  for (int attempt = 0; fd < 0 && attempt < 3; ++attempt, tryCreate = !tryCreate) {
    if (tryCreate) {
      fd = open(host.c_str(), base | mode | O_CREAT | O_EXCL, createMode);
      if (fd >= 0) break;
      int e = errno;
      if (e == EEXIST && disposition != CREATE_NEW && attempt < 2) continue;
      return FailHandle(e == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrnoPath(e, host));
    }
    existed = true;
    fd = open(host.c_str(), base | mode);
    if (fd < 0 && errno == EISDIR) {
      if (!folderAllowed) return FailHandle(ERROR_ACCESS_DENIED);
      fd = open(host.c_str(), base | O_RDONLY | O_DIRECTORY);
    }
    if (fd >= 0) break;
    int e = errno;
    existed = false;
    if (e == ENOENT && mayCreate && attempt < 2) continue;  // gone meanwhile: create it
    if (e == ENXIO) return FailHandle(ERROR_ACCESS_DENIED);  // a pipe without reader, a socket
    if (e == ELOOP && noFollow) return FailHandle(ERROR_CANT_ACCESS_FILE);
    return FailHandle(ErrorFromErrnoPath(e, host));
  }
  if (fd < 0) return FailHandle(ERROR_FILE_EXISTS);

  // A file made here exclusively is a new, empty regular file that no other handle can be
  // open on: it needs no look, and its identity waits for the first share check that asks.
  const bool made = !existed;
  const bool looked =
      !made || (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  struct stat st {};
  st.st_mode = S_IFREG;
  DWORD refused = 0;
  if (looked && (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))) {
    refused = ERROR_ACCESS_DENIED;
  } else if (S_ISDIR(st.st_mode)) {
    if (!folderAllowed) refused = ERROR_ACCESS_DENIED;
  } else if (existed) {
    if (!(st.st_mode & S_IWUSR) && (write || truncates)) refused = ERROR_ACCESS_DENIED;
    // Replacing a hidden or system file needs those attributes in the request.
    if (!refused && disposition == CREATE_ALWAYS) {
      long kept = ReadDosBits(st.st_dev, nullptr, fd);
      DWORD special = kept < 0 ? 0 : static_cast<DWORD>(kept) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      if ((special & flagsAndAttributes) != special) refused = ERROR_ACCESS_DENIED;
    }
  }
  if (refused) {
    close(fd);
    return FailHandle(refused);
  }

  auto* f = new FileObject();
  f->fd = fd;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->identityKnown = looked;
  f->canRead = read;
  f->canWrite = write;
  f->canDelete = del;
  f->canWriteAttributes = writeAttributes;
  f->isFolder = S_ISDIR(st.st_mode);
  if (looked && existed && !truncates) f->sizeAtOpen = st.st_size;
  f->share = share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  f->deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  f->hostPath = host;

  HANDLE h;
  {
    std::lock_guard<std::mutex> g(State().lock);
    if (!made && !ShareAllowsLocked(f->dev, f->ino, read, write, del, f->share)) {
      h = nullptr;
    } else {
      h = RegisterObjectLocked(f);
      if (h == nullptr) {
        f->deleteOnClose = false;
        DestroyObject(f);
        return FailHandle(ERROR_TOO_MANY_OPEN_FILES);
      }
    }
  }
  if (h == nullptr) {
    f->deleteOnClose = false;
    DestroyObject(f);
    return FailHandle(ERROR_SHARING_VIOLATION);
  }
  // The handles of other processes, before anything of the file is changed.
  if (!f->isFolder && !TakeShareMarks(fd, mode != O_WRONLY, read, write, del, f->share, made)) {
    f->deleteOnClose = false;
    CloseHandle(h);
    return FailHandle(ERROR_SHARING_VIOLATION);
  }
  if (existed && !f->isFolder && truncates && ftruncate(fd, 0) != 0) {
    DWORD e = ErrorFromErrno(errno);
    CloseHandle(h);
    return FailHandle(e);
  }
  if (!existed && (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    DWORD bits = (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_ARCHIVE;
    WriteDosBits(st.st_dev, nullptr, bits, false, fd);
    if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) fchmod(fd, st.st_mode & 07777 & ~0222);
  }
  SetLastError(existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, DWORD* done, void* /*overlapped*/) {
  if (done != nullptr) *done = 0;
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (f->isFolder || !f->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && count > 0) return Fail(ERROR_NOACCESS);
  if (FaultHits(FaultKind::Read, nullptr)) return FALSE;
  auto* p = static_cast<char*>(buffer);
  DWORD total = 0;
  std::lock_guard<std::mutex> g(f->io);
  // Linux hands out at most this much in one read.
  constexpr DWORD kMostPerRead = 0x7FFFF000u;
  while (total < count) {
    const DWORD asked = count - total;
    ssize_t n = pread(f->fd, p + total, asked, f->position);
    if (n < 0) {
      if (errno == EINTR) continue;
      DWORD e = errno == EIO ? ERROR_READ_FAULT : ErrorFromErrno(errno);
      if (done != nullptr) *done = total;
      return Fail(e);
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
    f->position += n;
    // Short at or past the size the file had when it was opened: that is its end, no read
    // more is needed to see it.
    if (static_cast<DWORD>(n) < std::min(asked, kMostPerRead) && f->sizeAtOpen >= 0 &&
        f->position >= f->sizeAtOpen)
      break;
  }
  if (done != nullptr) *done = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, DWORD* done, void* /*overlapped*/) {
  if (done != nullptr) *done = 0;
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (f->isFolder || !f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && count > 0) return Fail(ERROR_NOACCESS);
  if (FaultHits(FaultKind::Write, nullptr)) return FALSE;
  DWORD limit = count;
  std::uint32_t shortCount = 0;
  if (FaultHits(FaultKind::ShortWrite, &shortCount))
    limit = shortCount != 0 && shortCount < count ? shortCount : count / 2;
  auto* p = static_cast<const char*>(buffer);
  DWORD total = 0;
  std::lock_guard<std::mutex> g(f->io);
  while (total < limit) {
    ssize_t n = pwrite(f->fd, p + total, limit - total, f->position);
    if (n < 0) {
      if (errno == EINTR) continue;
      DWORD e = errno == EIO ? ERROR_WRITE_FAULT : ErrorFromErrno(errno);
      if (done != nullptr) *done = total;
      return Fail(e);
    }
    total += static_cast<DWORD>(n);
    f->position += n;
  }
  if (done != nullptr) *done = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return INVALID_SET_FILE_POINTER;
  std::int64_t move = distanceHigh != nullptr
                          ? static_cast<std::int64_t>(
                                (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                static_cast<DWORD>(distance))
                          : distance;
  std::int64_t position = 0;
  DWORD error = 0;
  std::lock_guard<std::mutex> g(f->io);
  if (!MovePosition(*f.get(), move, method, distanceHigh == nullptr, position, error)) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
  }
  f->position = position;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  std::int64_t position = 0;
  DWORD error = 0;
  std::lock_guard<std::mutex> g(f->io);
  if (!MovePosition(*f.get(), distance.QuadPart, method, false, position, error)) return Fail(error);
  f->position = position;
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, DWORD* sizeHigh) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  std::uint64_t size = f->isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size) {
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno));
  size->QuadPart = f->isFolder ? 0 : static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE h) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (f->isFolder || !f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> g(f->io);
  if (ftruncate(f->fd, static_cast<off_t>(f->position)) != 0)
    return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (fsync(f->fd) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  struct statx sx;
  if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return Fail(ErrorFromErrno(errno));
  auto put = [](FILETIME* out, const struct statx_timestamp& t) {
    if (out == nullptr) return;
    struct timespec ts{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
    std::uint64_t ticks = TicksFromTimespec(ts);
    out->dwLowDateTime = static_cast<DWORD>(ticks);
    out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  };
  put(creation, (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  put(lastAccess, sx.stx_atime);
  put(lastWrite, sx.stx_mtime);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (!f->canWriteAttributes) return Fail(ERROR_ACCESS_DENIED);
  auto take = [](const FILETIME* in) {
    struct timespec ts{0, UTIME_OMIT};
    if (in == nullptr || (in->dwLowDateTime == 0 && in->dwHighDateTime == 0) ||
        (in->dwLowDateTime == 0xFFFFFFFFu && in->dwHighDateTime == 0xFFFFFFFFu))
      return ts;
    return TimespecFromTicks((static_cast<std::uint64_t>(in->dwHighDateTime) << 32) |
                             in->dwLowDateTime);
  };
  struct timespec times[2] = {take(lastAccess), take(lastWrite)};
  if (futimens(f->fd, times) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind != FileBasicInfo || info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (size < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (!f->canWriteAttributes) return Fail(ERROR_ACCESS_DENIED);
  const auto* basic = static_cast<const FILE_BASIC_INFO*>(info);
  auto take = [](const LARGE_INTEGER& t) {
    struct timespec ts{0, UTIME_OMIT};
    if (t.QuadPart == 0 || t.QuadPart == -1) return ts;
    return TimespecFromTicks(static_cast<std::uint64_t>(t.QuadPart));
  };
  struct timespec times[2] = {take(basic->LastAccessTime), take(basic->LastWriteTime)};
  if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) && futimens(f->fd, times) != 0)
    return Fail(ErrorFromErrno(errno));
  if (basic->FileAttributes == 0) return TRUE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno));
  // A file without a name yet is this handle's alone: it holds the bits written through it.
  std::lock_guard<std::mutex> g(f->io);
  bool* bare = f->unnamed ? &f->bareOfDosBits : nullptr;
  if (DWORD e = WriteAttributes(st, f->hostPath.c_str(), f->fd, basic->FileAttributes, bare)) return Fail(e);
  return TRUE;
}

}  // namespace win

namespace win {

BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (f->isFolder) return Fail(ERROR_ACCESS_DENIED);
  DWORD e = LockRange(f->fd, f->canRead, (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow,
                      (static_cast<std::uint64_t>(lengthHigh) << 32) | lengthLow);
  return e == ERROR_SUCCESS ? TRUE : Fail(e);
}

BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
  Ref<FileObject> f(AcquireObject(h, Kind::File));
  if (!f) return FALSE;
  if (f->isFolder) return Fail(ERROR_ACCESS_DENIED);
  DWORD e = UnlockRange(f->fd, (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow,
                        (static_cast<std::uint64_t>(lengthHigh) << 32) | lengthLow);
  return e == ERROR_SUCCESS ? TRUE : Fail(e);
}

}  // namespace win

namespace platform {

using posix::FileObject;

win::HANDLE CreateUnnamedFile(const char* path, win::DWORD attributes, bool* named) {
  if (named != nullptr) *named = false;
  auto direct = [&] {
    if (named != nullptr) *named = true;
    return win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                            nullptr, win::CREATE_NEW, attributes, nullptr);
  };
  // Attributes that the name's file would carry from its making go the usual way.
  if (attributes & (win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM |
                    win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_TEMPORARY))
    return direct();
  std::string host;
  if (win::DWORD e = posix::MapPath(path, host)) return posix::FailHandle(e);
  const auto cut = host.rfind('/');
  if (cut == std::string::npos || cut + 1 == host.size()) return direct();
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) return posix::FailHandle(win::ERROR_FILE_EXISTS);
  if (errno != ENOENT) return posix::FailHandle(posix::ErrorFromErrnoPath(errno, host));
  const std::string folder = cut == 0 ? "/" : host.substr(0, cut);
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return posix::FailHandle(win::ERROR_PATH_NOT_FOUND);
    // Kernels and file systems without unnamed files.
    if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return direct();
    return posix::FailHandle(posix::ErrorFromErrno(e));
  }
  if (posix::FaultHits(posix::FaultKind::Open, nullptr)) {
    close(fd);
    return win::INVALID_HANDLE_VALUE;
  }
  auto* f = new FileObject();
  f->fd = fd;
  f->identityKnown = false;
  f->canRead = f->canWrite = f->canWriteAttributes = true;
  f->share = win::FILE_SHARE_READ;
  f->hostPath = host;
  f->unnamed = true;
  f->bareOfDosBits = true;
  posix::TakeShareMarks(fd, true, true, true, false, f->share, true);
  win::HANDLE h = posix::RegisterObject(f);
  if (h != nullptr) win::SetLastError(win::ERROR_SUCCESS);
  return h != nullptr ? h : win::INVALID_HANDLE_VALUE;
}

win::BOOL NameUnnamedFile(win::HANDLE h) {
  posix::Ref<FileObject> f(posix::AcquireObject(h, posix::Kind::File));
  if (!f) return win::FALSE;
  std::lock_guard<std::mutex> g(f->io);
  if (!f->unnamed) return win::TRUE;
  // The name is made as a new link: a file that took it meanwhile stays.
  int r = linkat(f->fd, "", AT_FDCWD, f->hostPath.c_str(), AT_EMPTY_PATH);
  if (r != 0 && errno != EEXIST) {
    const std::string self = "/proc/self/fd/" + std::to_string(f->fd);
    r = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, f->hostPath.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (r != 0) {
    const int e = errno;
    return posix::Fail(e == EEXIST ? win::ERROR_FILE_EXISTS : posix::ErrorFromErrnoPath(e, f->hostPath));
  }
  f->unnamed = false;
  return win::TRUE;
}

}  // namespace platform
