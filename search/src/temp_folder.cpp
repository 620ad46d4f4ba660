#include "temp_folder.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/win_codepage.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace search {

namespace {

constexpr win::DWORD kTempBuffer = 271;
constexpr std::size_t kMaxTempPath = 270;
constexpr win::DWORD kWipeBlock = 65536;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// The temporary folder without its trailing backslash, or empty.
std::string TempPath() {
  char buffer[kTempBuffer] = {};
  const win::DWORD n = win::GetTempPathA(kTempBuffer, buffer);
  if (n == 0 || n >= kTempBuffer) return {};
  return std::string(buffer, n);
}

// The full form of a path for comparison: separators as backslashes, upper case.
std::string Comparable(const std::string& path) {
  char full[win::MAX_PATH + 1] = {};
  std::string p = path;
  const win::DWORD n = win::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n > 0 && n < sizeof full) p.assign(full, n);
  std::replace(p.begin(), p.end(), '/', '\\');
  p = WithoutTrailingSeparators(p);
  if (!p.empty()) win::CharUpperBuffA(p.data(), static_cast<win::DWORD>(p.size()));
  return p;
}

// Paths that a removal never touches: short ones (drive roots), roots and the temporary
// folder itself.
bool Guarded(const std::string& path) {
  const std::string p = WithoutTrailingSeparators(path);
  if (p.size() <= 3) return true;
  const std::string full = Comparable(p);
  if (full.size() <= 3 || full == "\\") return true;
  const std::string temp = TempPath();
  return !temp.empty() && full == Comparable(temp);
}

// One 64 KiB block of the runtime's generator, reseeded from the tick count for every word.
void FillRandom(std::vector<unsigned char>& block) {
  for (std::size_t i = 0; i + 4 <= block.size(); i += 4) {
    win::srand(win::GetTickCount());
    const int value = win::rand();
    std::memcpy(&block[i], &value, 4);
  }
}

// Writes the block over the first size bytes of the open file.
bool Overwrite(win::HANDLE h, const std::vector<unsigned char>& block, std::uint64_t size) {
  if (win::SetFilePointer(h, 0, nullptr, win::FILE_BEGIN) == win::INVALID_SET_FILE_POINTER)
    return false;
  for (std::uint64_t done = 0; done < size;) {
    const auto piece = static_cast<win::DWORD>(std::min<std::uint64_t>(block.size(), size - done));
    win::DWORD written = 0;
    if (!win::WriteFile(h, block.data(), piece, &written, nullptr) || written != piece) return false;
    done += piece;
  }
  return true;
}

win::HANDLE OpenForWipe(const std::string& path, win::DWORD flags) {
  return win::CreateFileA(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                          win::FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

bool IsLink(win::DWORD attributes) { return attributes & win::FILE_ATTRIBUTE_REPARSE_POINT; }

bool RemoveLink(const std::string& path, win::DWORD attributes) {
  if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) return win::RemoveDirectoryA(path.c_str());
  return win::DeleteFileA(path.c_str());
}

// Removes everything inside the folder (a path without a trailing backslash).
bool RemoveContent(const std::string& folder, bool wipe) {
  win::WIN32_FIND_DATAA fd;
  const std::string pattern = folder + "\\*.*";
  win::HANDLE find = win::FindFirstFileA(pattern.c_str(), &fd);
  if (find == win::INVALID_HANDLE_VALUE) return win::GetLastError() == win::ERROR_FILE_NOT_FOUND;
  bool ok = true;
  std::vector<std::string> folders;
  do {
    const std::string name(fd.cFileName, strnlen(fd.cFileName, sizeof fd.cFileName));
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (IsLink(fd.dwFileAttributes)) {
      ok = RemoveLink(path, fd.dwFileAttributes);
    } else if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back(path);
    } else {
      if (fd.dwFileAttributes & win::FILE_ATTRIBUTE_READONLY)
        win::SetFileAttributesA(path.c_str(), fd.dwFileAttributes & ~win::FILE_ATTRIBUTE_READONLY);
      ok = wipe ? WipeFile(path) : win::DeleteFileA(path.c_str());
    }
  } while (ok && win::FindNextFileA(find, &fd));
  win::FindClose(find);
  for (const std::string& sub : folders) {
    if (!ok) break;
    ok = RemoveContent(sub, wipe) && win::RemoveDirectoryA(sub.c_str());
  }
  return ok;
}

}  // namespace

bool CreateTempFolder(std::string& path) {
  std::string base = TempPath();
  if (base.empty()) return false;
  if (!IsSeparator(base.back())) base += '\\';
  win::srand(static_cast<unsigned>(std::time(nullptr)));
  // A name that another process took in the meantime is drawn again.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string number = std::to_string(win::rand());
    if (number.size() > 8) number.resize(8);
    path = base + number;
    if (path.size() > kMaxTempPath) return false;
    if (win::GetFileAttributesA(path.c_str()) != win::INVALID_FILE_ATTRIBUTES) continue;
    if (win::CreateDirectoryA(path.c_str(), nullptr)) return true;
    if (win::GetLastError() != win::ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool WipeFile(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES) {
    const win::DWORD e = win::GetLastError();
    return e == win::ERROR_FILE_NOT_FOUND || e == win::ERROR_PATH_NOT_FOUND;
  }
  if (IsLink(attributes)) return RemoveLink(path, attributes);
  if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) return false;
  win::SetFileAttributesA(path.c_str(), win::FILE_ATTRIBUTE_ARCHIVE);
  win::HANDLE h = OpenForWipe(path, 0);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  win::LARGE_INTEGER size{};
  if (!win::GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    win::CloseHandle(h);
    return false;
  }
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  bool ok = true;
  if (length > 0) {
    std::vector<unsigned char> block(kWipeBlock, 0x00);
    ok = Overwrite(h, block, length);
    std::fill(block.begin(), block.end(), 0xFF);
    ok = ok && Overwrite(h, block, length);
    FillRandom(block);
    ok = ok && Overwrite(h, block, length);
    win::CloseHandle(h);
    if (!ok) return false;
    h = OpenForWipe(path, win::FILE_FLAG_WRITE_THROUGH);
    if (h == win::INVALID_HANDLE_VALUE) return false;
    ok = Overwrite(h, block, std::min<std::uint64_t>(length, kWipeBlock));
  }
  win::CloseHandle(h);
  return ok && win::DeleteFileA(path.c_str());
}

bool RemoveFolder(const std::string& path, bool wipe) {
  const std::string folder = WithoutTrailingSeparators(path);
  if (Guarded(folder)) return false;
  const win::DWORD attributes = win::GetFileAttributesA(folder.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return false;
  if (IsLink(attributes)) return RemoveLink(folder, attributes);
  if (!(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return false;
  return RemoveContent(folder, wipe) && win::RemoveDirectoryA(folder.c_str());
}

}  // namespace search
