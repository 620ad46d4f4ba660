// Operations on names: delete, move, folders, DOS attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "internal.h"
#include "platform/win_files.h"

namespace platform::posix {
namespace {

constexpr const char* kDosAttrib = "user.dos.attrib";
constexpr DWORD kDosBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Learns from the error of an extended attribute call whether the device keeps them.
void LearnDosBits(dev_t dev, int error) {
  bool keeps;
  if (error == 0 || error == ENODATA)
    keeps = true;
  else if (error == ENOTSUP)
    keeps = false;
  else
    return;
  SharedState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (const auto& d : s.dosBitsDevices)
    if (d.first == dev) return;
  s.dosBitsDevices.emplace_back(dev, keeps);
}

}  // namespace

int KnownDosBits(dev_t dev) {
  SharedState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (const auto& d : s.dosBitsDevices)
    if (d.first == dev) return d.second ? 1 : 0;
  return -1;
}

bool KeepsDosBits(dev_t dev) { return KnownDosBits(dev) != 0; }  // not known yet: ask

namespace {

long DosBitsFrom(ssize_t n, char* text) {
  if (n <= 0) return -1;
  text[n] = '\0';
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (end == text) return -1;
  return static_cast<long>(v & kDosBits);
}

#if defined(__x86_64__) || defined(__i386__)
constexpr long kGetXattrAt = 464;  // the same number on both
#endif

// The attribute of a name relative to a folder, without following a link; -1 with errno
// ENOSYS where the kernel has no such call.
ssize_t GetXattrAt(int folderFd, const char* name, char* text, std::size_t size) {
#if defined(__x86_64__) || defined(__i386__)
  static std::atomic<bool> missing{false};
  if (!missing.load(std::memory_order_relaxed)) {
    struct {
      std::uint64_t value;
      std::uint32_t size;
      std::uint32_t flags;
    } args{reinterpret_cast<std::uintptr_t>(text), static_cast<std::uint32_t>(size), 0};
    long n = syscall(kGetXattrAt, folderFd, name, AT_SYMLINK_NOFOLLOW, kDosAttrib, &args, sizeof args);
    // Kernels before the call answer ENOSYS; filters that do not know it may answer EPERM.
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
    missing = true;
  }
#else
  (void)folderFd, (void)name, (void)text, (void)size;
#endif
  errno = ENOSYS;
  return -1;
}

}  // namespace

long ReadDosBits(dev_t dev, const char* hostPath, int fd) {
  if (!KeepsDosBits(dev)) return -1;
  char text[32];
  ssize_t n = fd >= 0 ? fgetxattr(fd, kDosAttrib, text, sizeof text - 1)
                      : lgetxattr(hostPath, kDosAttrib, text, sizeof text - 1);
  LearnDosBits(dev, n >= 0 ? 0 : errno);
  return DosBitsFrom(n, text);
}

long ReadDosBitsAt(dev_t dev, int folderFd, const std::string& folder, const std::string& name,
                   bool kept) {
  if (!kept && !KeepsDosBits(dev)) return -1;
  char text[32];
  ssize_t n = GetXattrAt(folderFd, name.c_str(), text, sizeof text - 1);
  if (n < 0 && errno == ENOSYS) {
    const std::string full = name == "." ? folder : (folder == "/" ? "" : folder) + "/" + name;
    if (!kept) return ReadDosBits(dev, full.c_str());
    n = lgetxattr(full.c_str(), kDosAttrib, text, sizeof text - 1);
  } else if (!kept) {
    LearnDosBits(dev, n >= 0 ? 0 : errno);
  }
  return DosBitsFrom(n, text);
}

void WriteDosBits(dev_t dev, const char* hostPath, DWORD bits, bool folder, int fd, bool* bare) {
  if (!KeepsDosBits(dev)) return;
  bits &= kDosBits;
  DWORD standard = folder ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  if (bare != nullptr && *bare && bits == standard) return;
  if (bare != nullptr) *bare = false;
  int r;
  if (bits == standard) {
    r = fd >= 0 ? fremovexattr(fd, kDosAttrib) : removexattr(hostPath, kDosAttrib);
  } else {
    char text[16];
    int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    r = fd >= 0 ? fsetxattr(fd, kDosAttrib, text, static_cast<std::size_t>(n), 0)
                : setxattr(hostPath, kDosAttrib, text, static_cast<std::size_t>(n), 0);
  }
  LearnDosBits(dev, r == 0 ? 0 : errno);
}

DWORD WriteAttributes(const struct stat& st, const char* hostPath, int fd, DWORD attributes,
                      bool* bare) {
  if (attributes == FILE_ATTRIBUTE_NORMAL) attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    WriteDosBits(st.st_dev, hostPath, attributes, true, fd, bare);
    return ERROR_SUCCESS;
  }
  auto setMode = [&](mode_t m) { return fd >= 0 ? fchmod(fd, m) : chmod(hostPath, m); };
  // The extended attribute needs write permission: it is written while the file is writable.
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (!(mode & S_IWUSR)) {
    if (setMode(mode | S_IWUSR) != 0) return ErrorFromErrno(errno);
    mode |= S_IWUSR;
  }
  WriteDosBits(st.st_dev, hostPath, attributes, false, fd, bare);
  if (wanted != mode && setMode(wanted) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD AttributesFrom(mode_t mode, long kept) {
  if (S_ISLNK(mode)) return FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY | (kept < 0 ? 0 : static_cast<DWORD>(kept));
  DWORD a = kept < 0 ? FILE_ATTRIBUTE_ARCHIVE : static_cast<DWORD>(kept);
  if (!(mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

DWORD AttributesOf(const std::string& hostPath, const struct stat& st) {
  long kept = S_ISLNK(st.st_mode) ? -1 : ReadDosBits(st.st_dev, hostPath.c_str());
  return AttributesFrom(st.st_mode, kept);
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return lstat(a.c_str(), &x) == 0 && lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

// May the object be deleted or renamed with the handles now open on it, in this process and
// in others?
bool DeleteAllowed(const struct stat& st, const std::string& hostPath) {
  {
    std::lock_guard<std::mutex> g(State().lock);
    if (!ShareAllowsLocked(st.st_dev, st.st_ino, false, false, true,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
      return false;
  }
  return !S_ISREG(st.st_mode) || !DeleteRefusedElsewhere(hostPath);
}

std::string Parent(const std::string& hostPath) {
  std::string p = hostPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto cut = p.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : p.substr(0, cut);
}

// Writes the folder entry of a name to the disk.
void SyncFolder(const std::string& hostPath) {
  int dir = open(Parent(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// Copies a file to a new name on another file system, then removes the source.
DWORD MoveAcross(const std::string& from, const std::string& to, const struct stat& st) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrorFromErrno(errno);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    close(in);
    return e == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrnoPath(e, to);
  }
  char buffer[65536];
  DWORD error = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = ErrorFromErrno(errno);
        break;
      }
      done += w;
    }
    if (error) break;
  }
  if (!error) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    char attr[32];
    ssize_t n = getxattr(from.c_str(), kDosAttrib, attr, sizeof attr);
    if (n > 0) fsetxattr(out, kDosAttrib, attr, static_cast<std::size_t>(n), 0);
  }
  close(in);
  if (close(out) != 0 && !error) error = ErrorFromErrno(errno);
  if (error) {
    unlink(to.c_str());
    return error;
  }
  unlink(from.c_str());
  return ERROR_SUCCESS;
}

// The host paths of a move and the source's status; 0 or the Windows error.
DWORD MovePaths(LPCSTR from, LPCSTR to, std::string& a, std::string& b, struct stat& st) {
  if (DWORD e = MapPath(from, a)) return e;
  if (DWORD e = MapPath(to, b)) return e;
  while (a.size() > 1 && a.back() == '/') a.pop_back();
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  if (lstat(a.c_str(), &st) != 0) return ErrorFromErrnoPath(errno, a);
  if (!DeleteAllowed(st, a)) return ERROR_SHARING_VIOLATION;
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace platform::posix

namespace win {

using namespace platform::posix;

BOOL DeleteFileA(LPCSTR path) {
  if (FaultHits(FaultKind::Delete, nullptr)) return FALSE;
  std::string host;
  if (DWORD e = MapPath(path, host)) return Fail(e);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return Fail(ErrorFromErrnoPath(errno, host));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  if (!DeleteAllowed(st, host)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrnoPath(errno, host));
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) {
  if (FaultHits(FaultKind::Rename, nullptr)) return FALSE;
  std::string a, b;
  struct stat st;
  if (DWORD e = MovePaths(from, to, a, b, st)) return Fail(e);
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  int e = errno;
  if (e == EINVAL && S_ISDIR(st.st_mode) && b.compare(0, a.size() + 1, a + "/") == 0)
    return Fail(ERROR_ACCESS_DENIED);
  if (e == EINVAL || e == ENOSYS) {
    // The file system cannot refuse to replace by itself.
    if (!S_ISDIR(st.st_mode)) {
      if (link(a.c_str(), b.c_str()) == 0) {
        unlink(a.c_str());
        return TRUE;
      }
      e = errno;
      if (e != EPERM && e != EXDEV) return Fail(e == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrnoPath(e, b));
    }
    struct stat target;
    if (lstat(b.c_str(), &target) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (e != EXDEV) {
      if (rename(a.c_str(), b.c_str()) == 0) return TRUE;
      e = errno;
    }
  }
  if (e == EEXIST || e == ENOTEMPTY) return Fail(ERROR_ALREADY_EXISTS);
  if (e == EXDEV) {
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    DWORD r = MoveAcross(a, b, st);
    return r == ERROR_SUCCESS ? TRUE : Fail(r);
  }
  return Fail(ErrorFromErrnoPath(e, b));
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    if (!(flags & MOVEFILE_COPY_ALLOWED)) return MoveFileA(from, to);
  } else if (FaultHits(FaultKind::Rename, nullptr)) {
    return FALSE;
  }
  std::string a, b;
  struct stat st;
  if (DWORD e = MovePaths(from, to, a, b, st)) return Fail(e);
  // Mostly the target is new: then one rename that refuses to replace does it all.
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) {
    if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(b);
    return TRUE;
  }
  struct stat target;
  const bool exists = lstat(b.c_str(), &target) == 0;
  if (exists && !(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
  if (exists) {
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) return TRUE;
    if (S_ISDIR(target.st_mode) || S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(target.st_mode) && !(target.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (!DeleteAllowed(target, b)) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (rename(a.c_str(), b.c_str()) == 0) {
    if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(b);
    return TRUE;
  }
  int e = errno;
  if (e != EXDEV) return Fail(ErrorFromErrnoPath(e, b));
  if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
  if (!exists) {
    DWORD r = MoveAcross(a, b, st);
    return r == ERROR_SUCCESS ? TRUE : Fail(r);
  }
  // The copy goes beside the target first, so that the target is replaced in one step.
  std::string side = b + ".zkmove";
  DWORD r = MoveAcross(a, side, st);
  if (r != ERROR_SUCCESS) return Fail(r);
  if (rename(side.c_str(), b.c_str()) != 0) {
    e = errno;
    unlink(side.c_str());
    return Fail(ErrorFromErrnoPath(e, b));
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, void* /*security*/) {
  std::string host;
  if (DWORD e = MapPath(path, host)) return Fail(e);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // Folders made right in the temporary folder are private to the user.
  mode_t mode = 0777;
  if (SameFile(Parent(host), HostTempFolder())) mode = 0700;
  if (mkdir(host.c_str(), mode) != 0) {
    int e = errno;
    if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (e == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(ErrorFromErrno(e));
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (FaultHits(FaultKind::Delete, nullptr)) return FALSE;
  std::string host;
  if (DWORD e = MapPath(path, host)) return Fail(e);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return Fail(ErrorFromErrnoPath(errno, host));
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Fail(ERROR_DIRECTORY);
    if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (!DeleteAllowed(st, host)) return Fail(ERROR_SHARING_VIOLATION);
  if (rmdir(host.c_str()) != 0) {
    int e = errno;
    if (e == ENOTEMPTY || e == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    return Fail(ErrorFromErrnoPath(e, host));
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  std::string host;
  if (DWORD e = MapPath(path, host)) {
    SetLastError(e);
    return INVALID_FILE_ATTRIBUTES;
  }
  bool trailing = host.size() > 1 && host.back() == '/';
  std::string name = trailing ? host.substr(0, host.size() - 1) : host;
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    SetLastError(ErrorFromErrnoPath(errno, name));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (trailing && !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(name, st);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  std::string host;
  if (DWORD e = MapPath(path, host)) return Fail(e);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return Fail(ErrorFromErrnoPath(errno, host));
  if (S_ISLNK(st.st_mode)) return TRUE;
  if (DWORD e = platform::posix::WriteAttributes(st, host.c_str(), -1, attributes)) return Fail(e);
  return TRUE;
}

}  // namespace win
