// Share modes and range locks between processes, kept as open file description locks.
//
// Every handle with read, write or delete access marks, in a region of the file far beyond any
// data, what it does and what it refuses to share: six regions (read, write and delete access;
// read, write and delete refused), one byte of a region for each handle. A new open looks for
// marks of other handles in the regions it must not meet and marks its own, while it holds the
// file's flock, so that two processes never pass each other's checks at once. The marks go
// with the open file description, that is with the handle's close or the process's end.
// The locks are advisory: reads and writes are never hindered, and programs that do not take
// them (the peer tools) do not see them.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "internal.h"

namespace platform::posix {
namespace {

constexpr off_t kRegionSize = off_t{1} << 40;
// Ranges from here on are the marks'; LockFile ranges must end before.
constexpr off_t kMarksStart = off_t{0x7FFF} << 48;

enum Region { kHasRead, kHasWrite, kHasDelete, kRefusesRead, kRefusesWrite, kRefusesDelete };

// This handle's byte in each region: unique among the live handles of all processes.
off_t NextSlot() {
  static std::atomic<std::uint32_t> serial{0};
  const auto pid = static_cast<std::uint64_t>(getpid()) & 0x3FFFFF;
  return static_cast<off_t>((pid << 18) | (serial.fetch_add(1) & 0x3FFFF));
}

bool Lock(int fd, int command, short type, off_t start, off_t length, struct flock* out = nullptr) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = start;
  l.l_len = length;
  int r;
  do {
    r = fcntl(fd, command, &l);
  } while (r != 0 && errno == EINTR);
  if (out != nullptr) *out = l;
  return r == 0;
}

// A lock of another open file description in the range (false also when none can be asked).
bool HeldElsewhere(int fd, off_t start, off_t length) {
  struct flock l {};
  return Lock(fd, F_OFD_GETLK, F_WRLCK, start, length, &l) && l.l_type != F_UNLCK;
}

bool RegionHeld(int fd, Region r) { return HeldElsewhere(fd, kMarksStart + r * kRegionSize, kRegionSize); }

// The file's flock while the marks are looked at and taken.
class Guard {
 public:
  explicit Guard(int fd) : fd_(fd) {
    int r;
    do {
      r = flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    held_ = r == 0;
  }
  ~Guard() {
    if (held_) flock(fd_, LOCK_UN);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  int fd_;
  bool held_;
};

}  // namespace

bool TakeShareMarks(int fd, bool readable, bool read, bool write, bool del, DWORD share, bool fresh) {
  const bool refuses[3] = {!(share & FILE_SHARE_READ), !(share & FILE_SHARE_WRITE),
                           !(share & FILE_SHARE_DELETE)};
  const bool has[3] = {read, write, del};
  if (!read && !write && !del) return true;  // attribute-only opens share all
  // A write-only descriptor can hold write locks only; each handle's byte is its own.
  const short type = readable ? F_RDLCK : F_WRLCK;
  auto mark = [&](off_t slot) {
    for (int i = 0; i < 3; ++i) {
      if (has[i] && !Lock(fd, F_OFD_SETLK, type, kMarksStart + (kHasRead + i) * kRegionSize + slot, 1))
        return false;
      if (refuses[i] &&
          !Lock(fd, F_OFD_SETLK, type, kMarksStart + (kRefusesRead + i) * kRegionSize + slot, 1))
        return false;
    }
    return true;
  };
  // A file just made exclusively has no other handle yet.
  if (fresh) {
    if (!mark(NextSlot())) Lock(fd, F_OFD_SETLK, F_UNLCK, kMarksStart, 0);
    return true;
  }
  Guard guard(fd);
  // The regions that must hold no other handle's mark, asked a run of neighbours at a time.
  bool meets[6] = {};
  for (int i = 0; i < 3; ++i) {
    meets[kRefusesRead + i] = has[i];
    meets[kHasRead + i] = refuses[i];
  }
  for (int r = 0; r < 6;) {
    if (!meets[r]) {
      ++r;
      continue;
    }
    int end = r + 1;
    while (end < 6 && meets[end]) ++end;
    if (HeldElsewhere(fd, kMarksStart + r * kRegionSize, (end - r) * kRegionSize)) return false;
    r = end;
  }
  // A file system without these locks keeps the share modes of the process only.
  if (!mark(NextSlot())) Lock(fd, F_OFD_SETLK, F_UNLCK, kMarksStart, 0);
  return true;
}

bool DeleteRefusedElsewhere(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool refused = RegionHeld(fd, kRefusesDelete);
  close(fd);
  return refused;
}

DWORD LockRange(int fd, bool readable, std::uint64_t offset, std::uint64_t length) {
  if (length == 0 || offset >= static_cast<std::uint64_t>(kMarksStart) ||
      length > static_cast<std::uint64_t>(kMarksStart) - offset)
    return ERROR_INVALID_PARAMETER;
  const auto start = static_cast<off_t>(offset);
  const auto count = static_cast<off_t>(length);
  Guard guard(fd);
  if (HeldElsewhere(fd, start, count)) return ERROR_LOCK_VIOLATION;
  // A read lock is all a read-only descriptor can hold; the guard makes it exclusive among
  // the callers of this function.
  if (!Lock(fd, F_OFD_SETLK, readable ? F_RDLCK : F_WRLCK, start, count))
    return errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD UnlockRange(int fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0 || offset >= static_cast<std::uint64_t>(kMarksStart) ||
      length > static_cast<std::uint64_t>(kMarksStart) - offset)
    return ERROR_INVALID_PARAMETER;
  if (!Lock(fd, F_OFD_SETLK, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length)))
    return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace platform::posix
