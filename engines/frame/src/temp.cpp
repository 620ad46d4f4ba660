// Unique temporary names and temporary work folders.
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace frame {

namespace {

// Attempts with a fresh number before a name is given up.
constexpr int kMaxDraws = 64;

unsigned ClockSeconds() {
  win::FILETIME ft;
  win::GetSystemTimeAsFileTime(&ft);
  std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<unsigned>((t - 116444736000000000ull) / 10000000ull);
}

// The generator's next number, at most 8 digits.
std::string NextNumber() {
  std::string n = std::to_string(win::rand());
  if (n.size() > 8) n.resize(8);
  return n;
}

// One draw of the time-seeded generator.
std::string DrawNumber() {
  win::srand(ClockSeconds());
  return NextNumber();
}

bool IsExistsError(win::DWORD e) {
  return e == win::ERROR_FILE_EXISTS || e == win::ERROR_ALREADY_EXISTS;
}

// Draws until make(candidate) answers 1 (taken: 0 means "exists, draw again", -1 fails).
// Each draw is seeded from the clock, so a taken name is drawn again until the clock moves on;
// with followOn a taken name is followed by the generator's next numbers instead.
template <typename Make>
bool DrawName(const std::string& prefix, const char* suffix, char* out, Make make,
              bool followOn = false) {
  std::string last;
  int draws = 0;
  while (draws < kMaxDraws) {
    std::string n = followOn && draws > 0 ? NextNumber() : DrawNumber();
    if (n == last) continue;  // the clock has not moved on yet
    last = n;
    ++draws;
    std::string path = prefix + n + suffix;
    if (path.size() > kMaxPath) return false;
    int r = make(path);
    if (r < 0) return false;
    if (r > 0) {
      std::memcpy(out, path.c_str(), path.size() + 1);
      return true;
    }
  }
  return false;
}

std::string WithBackslash(const char* folder) {
  std::string f = folder ? folder : "";
  if (f.empty() || f.back() != '\\') f += '\\';
  return f;
}

bool IsDots(const char* name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

bool IsRealFolder(const win::WIN32_FIND_DATAA& fd) {
  return (fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) &&
         !(fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CollectFolderFiles(std::string& folder, const char* pattern, FileMaskList* list) {
  win::WIN32_FIND_DATAA fd;
  std::string search = folder + pattern;
  win::HANDLE h = win::FindFirstFileA(search.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string path = folder + fd.cFileName;
      if (!AddFileMaskNode(path.c_str(), list, 0) || Status() != kStatusOk) {
        win::FindClose(h);
        return false;
      }
    } while (win::FindNextFileA(h, &fd));
    win::FindClose(h);
  }
  search = folder + "*.*";
  h = win::FindFirstFileA(search.c_str(), &fd);
  if (h == win::INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    if (!IsRealFolder(fd) || IsDots(fd.cFileName)) continue;
    std::size_t keep = folder.size();
    folder += fd.cFileName;
    folder += '\\';
    if (folder.size() > kMaxPath) {
      SetStatus(kStatusCannotCreate);
      ok = false;
    } else {
      ok = CollectFolderFiles(folder, pattern, list);
    }
    folder.resize(keep);
  } while (ok && win::FindNextFileA(h, &fd));
  win::FindClose(h);
  return ok;
}

// Removes what lies below folder (ending in '\'); links are removed, never entered.
bool DeleteFolderFiles(std::string& folder, const char* pattern) {
  bool ok = true;
  win::WIN32_FIND_DATAA fd;
  std::string search = folder + pattern;
  win::HANDLE h = win::FindFirstFileA(search.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    do {
      if ((fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) || IsDots(fd.cFileName)) continue;
      std::string path = folder + fd.cFileName;
      bool gone;
      if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT)
        gone = win::DeleteFileA(path.c_str()) || win::RemoveDirectoryA(path.c_str());
      else
        gone = ForceDeleteFile(path.c_str());
      if (!gone) ok = false;
    } while (win::FindNextFileA(h, &fd));
    win::FindClose(h);
  }
  search = folder + "*.*";
  h = win::FindFirstFileA(search.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    do {
      if (IsDots(fd.cFileName) || !(fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) continue;
      std::string sub = folder + fd.cFileName;
      if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!win::DeleteFileA(sub.c_str()) && !win::RemoveDirectoryA(sub.c_str())) ok = false;
        continue;
      }
      std::size_t keep = folder.size();
      folder = sub + '\\';
      if (!DeleteFolderFiles(folder, pattern)) ok = false;
      folder.resize(keep);
      if (!win::RemoveDirectoryA(sub.c_str())) ok = false;
    } while (win::FindNextFileA(h, &fd));
    win::FindClose(h);
  }
  if (!ok) Arc().cleanupFailed = true;
  return ok;
}

}  // namespace

namespace {

// Draws "<folder of template><number><extension>" names; with made, the file is created
// exclusively and its handle (read and write, shared for reading) stored there.
bool DrawTempName(const char* templatePath, char* out, bool reserve, win::HANDLE* made,
                  const char* extension = ".$SC") {
  if (!templatePath || !out || std::strlen(templatePath) > kMaxPath) return false;
  char drive[kPathSize], dir[kPathSize];
  SplitPath(templatePath, drive, dir, nullptr, nullptr);
  std::string prefix = std::string(drive) + dir;
  return DrawName(
      prefix, extension ? extension : ".$SC", out,
      [reserve, made](const std::string& path) {
    if (!reserve) return PathExists(path.c_str()) ? 0 : 1;
    win::DWORD access = made ? win::GENERIC_READ | win::GENERIC_WRITE : win::GENERIC_WRITE;
    win::HANDLE h = win::CreateFileA(path.c_str(), access, made ? win::FILE_SHARE_READ : 0,
                                     nullptr, win::CREATE_NEW, win::FILE_ATTRIBUTE_ARCHIVE,
                                     nullptr);
    if (h != win::INVALID_HANDLE_VALUE) {
      if (made)
        *made = h;
      else
        win::CloseHandle(h);
      return 1;
    }
    return IsExistsError(win::GetLastError()) ? 0 : -1;
      },
      made != nullptr);
}

}  // namespace

bool MakeUniqueTempName(const char* templatePath, char* out, bool reserve, const char* extension) {
  return DrawTempName(templatePath, out, reserve, nullptr, extension);
}

win::HANDLE CreateUniqueTempFile(const char* templatePath, char* out, const char* extension) {
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  if (!DrawTempName(templatePath, out, true, &h, extension)) return win::INVALID_HANDLE_VALUE;
  return h;
}

bool MakeUniqueTempFolderName(const char* base, char* out) {
  if (!base || !out) return false;
  return DrawName(WithBackslash(base), "", out, [](const std::string& path) {
    if (win::CreateDirectoryA(path.c_str(), nullptr)) return 1;
    return IsExistsError(win::GetLastError()) ? 0 : -1;
  });
}

namespace {

constexpr const char* kHolderExtension = ".$WK";

// The holders of this process's work folders: "<folder>.$WK", open without delete sharing.
struct Holder {
  std::string folder;
  win::HANDLE handle;
};
std::vector<Holder> g_holders;

// Removes the work folders whose holders no process keeps open any more.
void RemoveStaleWorkFolders(const std::string& temp) {
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA((temp + "*" + kHolderExtension).c_str(), &fd);
  if (h == win::INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    const std::size_t digits = name.size() - std::strlen(kHolderExtension);
    if (name.size() <= std::strlen(kHolderExtension) || digits > 8 ||
        name.find_first_not_of("0123456789") != digits ||
        (fd.dwFileAttributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    const std::string folder = temp + name.substr(0, digits);
    // One in use is refused.
    if (!win::DeleteFileA((temp + name).c_str())) continue;
    if (DirectoryExists(folder.c_str())) RemoveTempWorkFolder(folder.c_str(), "*.*");
  } while (win::FindNextFileA(h, &fd));
  win::FindClose(h);
}

}  // namespace

bool MakeTempWorkFolderName(char* out, std::size_t size) {
  if (!out || size == 0) return false;
  char temp[kPathSize + 1];
  win::DWORD n = win::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp || n >= size) return false;
  RemoveStaleWorkFolders(temp);
  char folder[kPathSize];
  if (!MakeUniqueTempFolderName(temp, folder)) return false;
  if (std::strlen(folder) >= size) {
    win::RemoveDirectoryA(folder);
    return false;
  }
  // The holder says the folder is in use while this process lives. A stale holder of the name
  // (its folder gone) is taken over.
  const std::string holder = std::string(folder) + kHolderExtension;
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && !IsOpenHandle(h); ++attempt) {
    h = win::CreateFileA(holder.c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                         win::CREATE_NEW, win::FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (!IsOpenHandle(h) && !(IsExistsError(win::GetLastError()) && win::DeleteFileA(holder.c_str())))
      break;
  }
  // A holder this process kept for an earlier folder of the name (one that could not be
  // removed, and was removed by others since) is done with.
  for (std::size_t i = 0; i < g_holders.size(); ++i)
    if (g_holders[i].folder == folder) {
      win::CloseHandle(g_holders[i].handle);
      g_holders.erase(g_holders.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (IsOpenHandle(h)) g_holders.push_back({folder, h});
  std::strcpy(out, folder);
  return true;
}

bool AddFolderFilesToMaskList(const char* folder, const char* pattern, FileMaskList* list) {
  if (!folder || !pattern || !list) return false;
  std::string f = WithBackslash(folder);
  if (f.size() > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  return CollectFolderFiles(f, pattern, list);
}

bool ForceDeleteFile(const char* path) {
  if (!path) return false;
  // A link is removed as it is: its target's attributes stay untouched.
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA(path, &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    win::FindClose(h);
    if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT)
      return win::DeleteFileA(path) != 0;
  }
  if (win::GetFileAttributesA(path) == win::INVALID_FILE_ATTRIBUTES) return true;
  win::SetFileAttributesA(path, win::FILE_ATTRIBUTE_ARCHIVE);
  return win::DeleteFileA(path) != 0;
}

bool RemoveTempWorkFolder(const char* folder, const char* pattern) {
  if (!folder || !pattern) return false;
  std::string f = folder;
  if (f.size() < 4 || f.size() > kMaxPath) return false;
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  // A link given as the folder itself is removed, not entered.
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA(f.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    win::FindClose(h);
    if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT)
      return win::DeleteFileA(f.c_str()) || win::RemoveDirectoryA(f.c_str());
  }
  bool ok = true;
  std::string withSep = f + '\\';
  if (!DeleteFolderFiles(withSep, pattern)) ok = false;
  if (f.size() > 3 && !win::RemoveDirectoryA(f.c_str())) ok = false;
  // The folder is no longer in use: its holder is let go, and goes with it. A folder that could
  // not be removed keeps its holder file, closed, so that a later change removes both.
  for (std::size_t i = 0; i < g_holders.size(); ++i)
    if (g_holders[i].folder == f) {
      win::CloseHandle(g_holders[i].handle);
      if (ok) win::DeleteFileA((f + kHolderExtension).c_str());
      g_holders.erase(g_holders.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return ok;
}

}  // namespace frame
