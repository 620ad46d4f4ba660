// Windows path texts and the host paths they stand for.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "internal.h"
#include "platform/win_files.h"

namespace platform::posix {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsDriveSpec(const char* p) {
  return std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

std::string HostCwd() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

void SplitHost(const std::string& path, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.push_back(part);
    }
    i = j + 1;
  }
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& parts) {
  std::string s = root;
  for (const auto& part : parts) {
    if (s.empty() || s.back() != '/') s += '/';
    s += part;
  }
  return s.empty() ? "/" : s;
}

std::string NormalizeHost(const std::string& path) {
  std::vector<std::string> parts;
  SplitHost(path[0] == '/' ? path : HostCwd() + "/" + path, parts);
  return JoinHost("/", parts);
}

DWORD CheckName(std::string_view name, bool allowWild) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':')
      return ERROR_INVALID_NAME;
    if ((c == '*' || c == '?') && !allowWild) return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD MapPath(const char* winPath, std::string& hostPath, bool allowWild) {
  if (winPath == nullptr || winPath[0] == '\0') return ERROR_PATH_NOT_FOUND;
  std::size_t length = std::strlen(winPath);
  if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (IsSep(winPath[0]) && IsSep(winPath[1])) return ERROR_BAD_NETPATH;

  const char* p = winPath;
  std::string out;
  std::size_t rootLength = 1;  // ".." never climbs above it
  if (IsDriveSpec(p)) {
    out = DriveFolder(p[0]);
    if (out.empty()) return ERROR_PATH_NOT_FOUND;
    rootLength = out.size();
    p += 2;
  } else if (IsSep(p[0])) {
    out = "/";
  } else {
    std::string cwd = HostCwd();
    if (cwd.empty()) return ERROR_PATH_NOT_FOUND;
    std::vector<std::string> parts;
    SplitHost(cwd, parts);
    out = JoinHost("/", parts);
  }
  out.reserve(out.size() + length + 8);
  for (const char* q = p;; ++q) {
    const char* name = q;
    while (*q != '\0' && !IsSep(*q)) ++q;
    const std::size_t n = static_cast<std::size_t>(q - name);
    const bool last = *q == '\0';
    if (n == 2 && name[0] == '.' && name[1] == '.') {
      if (out.size() > rootLength) {
        std::size_t cut = out.rfind('/');
        out.resize(cut == std::string::npos || cut < rootLength ? rootLength : cut);
      }
    } else if (n > 0 && !(n == 1 && name[0] == '.')) {
      const std::string_view text(name, n);
      if (DWORD e = CheckName(text, allowWild && last)) return e;
      if (out.empty() || out.back() != '/') out += '/';
      if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        out += text;  // ASCII is the same in both
      else
        out += AnsiToUtf8(std::string(text));
    }
    if (last) break;
  }
  if (out.empty()) out = "/";
  if (IsSep(winPath[length - 1]) && out.back() != '/') out += '/';
  hostPath = std::move(out);
  return ERROR_SUCCESS;
}

namespace {

bool AnyDrive() {
  std::lock_guard<std::mutex> g(State().lock);
  for (const std::string& f : State().drives)
    if (!f.empty()) return true;
  return false;
}

}  // namespace

std::string HostToWinPath(const std::string& hostPath) {
  std::string best;
  char bestLetter = 0;
  {
    std::lock_guard<std::mutex> g(State().lock);
    for (int i = 0; i < 26; ++i) {
      const std::string& f = State().drives[i];
      if (f.empty() || f.size() <= best.size()) continue;
      bool under = hostPath == f || f == "/" ||
                   (hostPath.size() > f.size() && hostPath.compare(0, f.size(), f) == 0 &&
                    hostPath[f.size()] == '/');
      if (under) {
        best = f;
        bestLetter = static_cast<char>('A' + i);
      }
    }
  }
  std::string text;
  std::string rest = hostPath;
  if (bestLetter != 0) {
    text = std::string(1, bestLetter) + ":";
    rest = best == "/" ? hostPath : hostPath.substr(best.size());
    if (rest.empty()) rest = "/";
  }
  for (char& c : rest)
    if (c == '/') c = '\\';
  return text + Utf8ToAnsi(rest);
}

bool IsRootFolder(const std::string& hostFolder) {
  std::string f = hostFolder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f == "/") return true;
  std::lock_guard<std::mutex> g(State().lock);
  for (const auto& d : State().drives)
    if (!d.empty() && d == f) return true;
  return false;
}

std::string HostTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env != nullptr && env[0] != '\0' ? env : "/tmp";
  return NormalizeHost(folder);
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer) {
  auto length = static_cast<DWORD>(text.size());
  if (buffer == nullptr || size < length + 1) return length + 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace platform::posix

namespace win {

using namespace platform::posix;

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string text = HostToWinPath(HostTempFolder());
  if (text.empty() || text.back() != '\\') text += '\\';
  return CopyOut(text, size, buffer);
}

UINT GetDriveTypeA(LPCSTR root) {
  if (root == nullptr || root[0] == '\0') return DRIVE_FIXED;
  if ((root[0] == '\\' || root[0] == '/') && (root[1] == '\\' || root[1] == '/'))
    return DRIVE_NO_ROOT_DIR;
  if (root[1] != ':') return root[0] == '\\' || root[0] == '/' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
  if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0'))
    return DRIVE_NO_ROOT_DIR;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
  if (DriveFolder(letter).empty()) return DRIVE_NO_ROOT_DIR;
  return letter == 'A' || letter == 'B' ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string cwd = HostCwd();
  if (cwd.empty()) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  return CopyOut(HostToWinPath(cwd), size, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  std::string host;
  if (DWORD e = MapPath(path, host)) return Fail(e);
  if (chdir(host.c_str()) != 0) {
    int err = errno;
    if (err == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return Fail(ErrorFromErrnoPath(err, host));
  }
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart != nullptr) *filePart = nullptr;
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (path[0] == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // prefix: "X:", "\\server\share" or empty; then the folder names below it.
  std::string prefix;
  std::string rest;
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  if (isSep(path[0]) && isSep(path[1])) {
    const char* p = path + 2;
    int seps = 0;
    prefix = "\\\\";
    while (*p != '\0') {
      if (isSep(*p)) {
        if (++seps == 2) break;
        prefix += '\\';
      } else {
        prefix += *p;
      }
      ++p;
    }
    rest = p;
  } else if (IsDriveSpec(path)) {
    prefix.assign(path, 2);
    rest = path + 2;
  } else if (isSep(path[0]) && !AnyDrive()) {
    rest = path;  // rooted: without drives the current folder has no drive letter to give
  } else {
    std::string cwd = HostCwd();
    std::string cwdWin = cwd.empty() ? "\\" : HostToWinPath(cwd);
    if (cwdWin.size() >= 2 && cwdWin[1] == ':') {
      prefix = cwdWin.substr(0, 2);
      cwdWin.erase(0, 2);
    }
    rest = isSep(path[0]) ? std::string(path) : cwdWin + "\\" + path;
  }
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || isSep(rest[i])) {
      if (current == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!current.empty() && current != ".") {
        parts.push_back(current);
      }
      current.clear();
    } else {
      current += rest[i];
    }
  }
  std::string full = prefix;
  for (const auto& part : parts) full += "\\" + part;
  std::size_t length = std::strlen(path);
  if (parts.empty() || isSep(path[length - 1])) full += '\\';
  DWORD n = CopyOut(full, size, buffer);
  if (n < size && filePart != nullptr && full.back() != '\\')
    *filePart = buffer + full.rfind('\\') + 1;
  return n;
}

}  // namespace win
