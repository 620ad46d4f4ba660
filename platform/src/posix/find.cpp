// Directory search with Windows wildcard rules.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "internal.h"
#include "platform/control.h"
#include "platform/win_files.h"

namespace platform::posix {
namespace {

// Wildcards as the Windows name matcher sees them.
enum : int { kStar = 256, kDosStar, kDosQm, kDosDot };

std::vector<int> Compile(const std::string& pattern) {
  std::vector<int> out;
  if (pattern == "*.*") return {kStar};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?')
      out.push_back(kDosQm);
    else if (c == '*')
      out.push_back(next == '.' ? kDosStar : kStar);
    else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
      out.push_back(kDosDot);
    else
      out.push_back(static_cast<unsigned char>(c));
  }
  return out;
}

bool Match(const std::vector<int>& p, const std::string& name) {
  if (p.size() == 1 && p[0] == kStar) return true;
  const std::size_t n = name.size();
  const std::size_t lastDot = name.rfind('.');
  // ok[j]: the pattern tokens from i on match name[j..]. Built from the last token back.
  std::vector<char> ok(n + 1, 0), prev(n + 1, 0);
  ok[n] = 1;
  for (std::size_t ii = p.size(); ii-- > 0;) {
    prev.swap(ok);
    std::fill(ok.begin(), ok.end(), 0);
    int t = p[ii];
    for (std::size_t jj = n + 1; jj-- > 0;) {
      bool m = false;
      switch (t) {
        case kStar:
          m = prev[jj] || (jj < n && ok[jj + 1]);
          break;
        case kDosStar: {
          // Any run of characters that stays before the last dot.
          std::size_t limit = lastDot != std::string::npos && lastDot >= jj ? lastDot : n;
          for (std::size_t k = jj; k <= limit && !m; ++k) m = prev[k];
          break;
        }
        case kDosQm:
          m = jj < n && name[jj] != '.' ? prev[jj + 1] : prev[jj];
          break;
        case kDosDot:
          m = jj < n ? (name[jj] == '.' && prev[jj + 1]) : prev[jj];
          break;
        default:
          m = jj < n && static_cast<unsigned char>(name[jj]) == t && prev[jj + 1];
          break;
      }
      ok[jj] = m ? 1 : 0;
    }
  }
  return ok[0] != 0;
}

// Listing order: upper-cased names by Unicode value, as NTFS keeps them. Each byte's place
// in that order (bytes that upper-case alike share one) makes a key that compares bytewise.
const std::array<unsigned char, 256>& SortPlaces() {
  static const std::array<unsigned char, 256> places = [] {
    std::array<char16_t, 256> rank{};
    for (int c = 0; c < 256; ++c) rank[c] = AnsiToUnicode(AnsiUpper(static_cast<unsigned char>(c)));
    std::array<char16_t, 256> sorted = rank;
    std::sort(sorted.begin(), sorted.end());
    const auto end = std::unique(sorted.begin(), sorted.end());
    std::array<unsigned char, 256> p{};
    for (int c = 0; c < 256; ++c)
      p[c] = static_cast<unsigned char>(std::lower_bound(sorted.begin(), end, rank[c]) - sorted.begin());
    return p;
  }();
  return places;
}

std::string SortKey(const std::string& name) {
  const std::array<unsigned char, 256>& place = SortPlaces();
  std::string key(name.size(), '\0');
  for (std::size_t i = 0; i < name.size(); ++i)
    key[i] = static_cast<char>(place[static_cast<unsigned char>(name[i])]);
  return key;
}

std::uint64_t KeyHead(const std::string& key) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i)
    head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return head;
}

bool ListsBefore(const FindEntry& a, const FindEntry& b) {
  if (a.head != b.head) return a.head < b.head;
  if (int c = a.key.compare(b.key)) return c < 0;
  return a.hostName < b.hostName;
}

void PutTime(FILETIME& out, const struct statx_timestamp& t) {
  struct timespec ts{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
  std::uint64_t ticks = TicksFromTimespec(ts);
  out.dwLowDateTime = static_cast<DWORD>(ticks);
  out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// What is known of one device's DOS bits (KnownDosBits), handed to fills on other threads.
struct KnownBits {
  dev_t dev = 0;
  int known = -1;
};

// Fills data from the entry as the file system has it now; false when it is gone. Its device
// is what the file system says of it (an entry may be another's mount point).
bool FillEntry(const FindObject& f, const FindEntry& e, WIN32_FIND_DATAA* data, KnownBits* bits = nullptr) {
  struct statx sx;
  if (statx(f.folderFd, e.hostName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  const dev_t dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  const int known = bits && bits->dev == dev ? bits->known : -1;
  long kept = -1;
  if (!S_ISLNK(sx.stx_mode) && known != 0)
    kept = ReadDosBitsAt(dev, f.folderFd, f.hostFolder, e.hostName, known == 1);
  if (bits && bits->known < 0) *bits = {dev, KnownDosBits(dev)};
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = AttributesFrom(sx.stx_mode, kept);
  PutTime(data->ftCreationTime, (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  PutTime(data->ftLastAccessTime, sx.stx_atime);
  PutTime(data->ftLastWriteTime, sx.stx_mtime);
  std::uint64_t size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  if (S_ISLNK(sx.stx_mode)) data->dwReserved0 = 0xA000000Cu;  // symbolic link tag
  std::size_t len = std::min<std::size_t>(e.winName.size(), MAX_PATH - 1);
  std::memcpy(data->cFileName, e.winName.data(), len);
  return true;
}

// The entry's name and kind (folder, link or else 0); false when its type had to be asked
// and it is gone.
bool FillName(const FindObject& f, const FindEntry& e, WIN32_FIND_DATAA* data) {
  unsigned char type = State().ignoreListedTypes ? static_cast<unsigned char>(DT_UNKNOWN) : e.type;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (fstatat(f.folderFd, e.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    type = static_cast<unsigned char>(S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
  }
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = type == DT_DIR   ? FILE_ATTRIBUTE_DIRECTORY
                           : type == DT_LNK ? FILE_ATTRIBUTE_REPARSE_POINT
                                            : 0;
  std::size_t len = std::min<std::size_t>(e.winName.size(), MAX_PATH - 1);
  std::memcpy(data->cFileName, e.winName.data(), len);
  return true;
}

// Fills data from the next entry that still exists; false at the end.
bool FillNext(FindObject& f, WIN32_FIND_DATAA* data) {
  while (f.next < f.entries.size()) {
    const FindEntry& e = f.entries[f.next++];
    if (f.namesOnly ? FillName(f, e, data) : FillEntry(f, e, data)) {
      f.handed.push_back(f.next - 1);
      return true;
    }
  }
  return false;
}

// Reads the names of a folder that match the pattern; false with errno set.
bool ReadFolder(int fd, const std::vector<int>& pattern, bool root, std::vector<FindEntry>& entries,
                std::vector<FindEntry>& dots) {
  alignas(8) char buffer[32768];
  for (;;) {
    ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      const char* name = d->d_name;
      bool dot = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
      if (dot && root) continue;
      FindEntry entry{name, dot ? std::string(name) : Utf8ToAnsi(name), d->d_type, {}};
      if (!Match(pattern, entry.winName)) continue;
      if (!dot) {
        entry.key = SortKey(entry.winName);
        entry.head = KeyHead(entry.key);
      }
      (dot ? dots : entries).push_back(std::move(entry));
    }
  }
}

}  // namespace
}  // namespace platform::posix

namespace win {

using namespace platform::posix;

namespace {

HANDLE StartFind(LPCSTR pattern, WIN32_FIND_DATAA* data, bool namesOnly) {
  auto fail = [](DWORD e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  };
  if (pattern == nullptr || data == nullptr) return fail(ERROR_INVALID_PARAMETER);
  std::string text = pattern;
  if (text.empty()) return fail(ERROR_PATH_NOT_FOUND);
  std::size_t cut = text.find_last_of("\\/");
  std::string folder, name;
  if (cut != std::string::npos) {
    folder = text.substr(0, cut + 1);
    name = text.substr(cut + 1);
  } else if (text.size() >= 2 && text[1] == ':') {
    folder = text.substr(0, 2);
    name.assign(text.begin() + 2, text.end());
  } else {
    folder = ".";
    name = text;
  }
  std::string host;
  if (DWORD e = MapPath(text.c_str(), host, true)) return fail(e);
  if (name.empty()) return fail(ERROR_FILE_NOT_FOUND);
  if (DWORD e = MapPath(folder.c_str(), host)) return fail(e);
  while (host.size() > 1 && host.back() == '/') host.pop_back();

  int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e));
  }
  auto* f = new FindObject();
  f->hostFolder = host;
  f->folderFd = fd;
  f->namesOnly = namesOnly;
  std::vector<FindEntry> dots;
  if (!ReadFolder(fd, Compile(name), IsRootFolder(host), f->entries, dots)) {
    DWORD e = ErrorFromErrno(errno);
    DestroyObject(f);
    return fail(e);
  }
  // The order is found on the keys' heads beside indexes, then the entries are moved once.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order(f->entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = {f->entries[i].head, static_cast<std::uint32_t>(i)};
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return ListsBefore(f->entries[a.second], f->entries[b.second]);
  });
  std::vector<FindEntry> sorted;
  sorted.reserve(dots.size() + order.size());
  std::sort(dots.begin(), dots.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.hostName.size() < b.hostName.size(); });
  for (FindEntry& d : dots) sorted.push_back(std::move(d));
  for (const auto& o : order) sorted.push_back(std::move(f->entries[o.second]));
  f->entries.swap(sorted);
  if (!FillNext(*f, data)) {
    DestroyObject(f);
    return fail(ERROR_FILE_NOT_FOUND);
  }
  HANDLE h = RegisterObject(f);
  return h != nullptr ? h : INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  return StartFind(pattern, data, false);
}

HANDLE FindFirstNameA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  return StartFind(pattern, data, true);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  Ref<FindObject> f(AcquireObject(find, Kind::Find));
  if (!f) return FALSE;
  if (!FillNext(*f.get(), data)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindFillDataA(HANDLE find, WIN32_FIND_DATAA* data) {
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  Ref<FindObject> f(AcquireObject(find, Kind::Find));
  if (!f) return FALSE;
  if (f->next == 0) return Fail(ERROR_NO_MORE_FILES);
  if (!f->namesOnly) return TRUE;  // filled as it was handed out
  if (!FillEntry(*f.get(), f->entries[f->next - 1], data)) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

BOOL FindFillEntriesA(HANDLE find, const DWORD* places, DWORD count, WIN32_FIND_DATAA* data) {
  if (data == nullptr || (count != 0 && places == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  Ref<FindObject> f(AcquireObject(find, Kind::Find));
  if (!f) return FALSE;
  const FindObject& o = *f.get();
  for (DWORD i = 0; i < count; ++i)
    if (places[i] >= o.handed.size()) return Fail(ERROR_INVALID_PARAMETER);
  // The first entries learn what their device keeps; the rest are filled on that knowledge,
  // which asks the shared state nothing.
  KnownBits bits;
  auto fill = [&](std::size_t i, KnownBits* b) {
    if (!FillEntry(o, o.entries[o.handed[places[i]]], &data[i], b)) std::memset(&data[i], 0, sizeof data[i]);
  };
  DWORD first = 0;
  while (first < count && bits.known < 0) fill(first++, &bits);
  platform::RunOnHelpers(count - first, [&](std::size_t i) {
    KnownBits mine = bits;
    fill(first + i, &mine);
  });
  return TRUE;
}

BOOL FindClose(HANDLE find) { return CloseObject(find, Kind::Find) ? TRUE : FALSE; }

}  // namespace win
