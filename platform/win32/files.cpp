// File, folder and search calls: the Win32 functions themselves, behind the drive table and
// the armed faults.
#include "platform/win_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"
#include "platform/control.h"
#include "win32.h"

using platform::Fault;
using platform::detail::CopyOut;
using platform::detail::DwordOut;
using platform::detail::FindList;
using platform::detail::FindTable;
using platform::detail::MappedPath;
using platform::detail::Same;
using platform::detail::TakeFault;
using platform::detail::UnmapPath;
using platform::detail::WithFinds;

namespace win {

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
  if (TakeFault(Fault::Open)) return INVALID_HANDLE_VALUE;
  return ::CreateFileA(MappedPath(path).c_str(), access, share,
                       static_cast<LPSECURITY_ATTRIBUTES>(security), disposition,
                       flagsAndAttributes, templateFile);
}

BOOL CloseHandle(HANDLE h) { return ::CloseHandle(h); }

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, DWORD* done, void* overlapped) {
  if (TakeFault(Fault::Read)) {
    if (done) *done = 0;
    return FALSE;
  }
  // The system wants the count's place whenever the call is not overlapped.
  ::DWORD n = 0;
  const BOOL ok = ::ReadFile(h, buffer, count, &n, static_cast<LPOVERLAPPED>(overlapped));
  if (done) *done = static_cast<DWORD>(n);
  return ok;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, DWORD* done, void* overlapped) {
  if (TakeFault(Fault::Write)) {
    if (done) *done = 0;
    return FALSE;
  }
  std::uint32_t shortCount = 0;
  if (TakeFault(Fault::ShortWrite, &shortCount))
    count = shortCount != 0 && shortCount < count ? shortCount : count / 2;
  ::DWORD n = 0;
  const BOOL ok = ::WriteFile(h, buffer, count, &n, static_cast<LPOVERLAPPED>(overlapped));
  if (done) *done = static_cast<DWORD>(n);
  return ok;
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method) {
  ::LONG high = distanceHigh ? *distanceHigh : 0;
  const ::DWORD low = ::SetFilePointer(h, distance, distanceHigh ? &high : nullptr, method);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(high);
  return static_cast<DWORD>(low);
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD method) {
  ::LARGE_INTEGER d;
  d.QuadPart = distance.QuadPart;
  ::LARGE_INTEGER pos;
  pos.QuadPart = 0;
  const BOOL ok = ::SetFilePointerEx(h, d, &pos, method);
  if (ok && newPosition) newPosition->QuadPart = pos.QuadPart;
  return ok;
}

DWORD GetFileSize(HANDLE h, DWORD* sizeHigh) {
  DwordOut high(sizeHigh);
  return static_cast<DWORD>(::GetFileSize(h, high.get()));
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size) {
  ::LARGE_INTEGER s;
  s.QuadPart = 0;
  const BOOL ok = ::GetFileSizeEx(h, &s);
  if (ok && size) size->QuadPart = s.QuadPart;
  return ok;
}

BOOL SetEndOfFile(HANDLE h) { return ::SetEndOfFile(h); }
BOOL FlushFileBuffers(HANDLE h) { return ::FlushFileBuffers(h); }

BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  ::FILETIME c{}, a{}, w{};
  const BOOL ok = ::GetFileTime(h, creation ? &c : nullptr, lastAccess ? &a : nullptr,
                                lastWrite ? &w : nullptr);
  if (ok) {
    if (creation) *creation = Same<FILETIME>(c);
    if (lastAccess) *lastAccess = Same<FILETIME>(a);
    if (lastWrite) *lastWrite = Same<FILETIME>(w);
  }
  return ok;
}

BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  ::FILETIME c{}, a{}, w{};
  if (creation) c = Same<::FILETIME>(*creation);
  if (lastAccess) a = Same<::FILETIME>(*lastAccess);
  if (lastWrite) w = Same<::FILETIME>(*lastWrite);
  return ::SetFileTime(h, creation ? &c : nullptr, lastAccess ? &a : nullptr,
                       lastWrite ? &w : nullptr);
}

BOOL SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind != FileBasicInfo || info == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (size < sizeof(FILE_BASIC_INFO)) {
    ::SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  ::FILE_BASIC_INFO basic = Same<::FILE_BASIC_INFO>(*static_cast<const FILE_BASIC_INFO*>(info));
  return ::SetFileInformationByHandle(h, ::FileBasicInfo, &basic, sizeof basic);
}

BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
  return ::LockFile(h, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
  return ::UnlockFile(h, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

BOOL DeleteFileA(LPCSTR path) {
  if (TakeFault(Fault::Delete)) return FALSE;
  return ::DeleteFileA(MappedPath(path).c_str());
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) {
  if (TakeFault(Fault::Rename)) return FALSE;
  return ::MoveFileA(MappedPath(from).c_str(), MappedPath(to).c_str());
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (((flags & MOVEFILE_REPLACE_EXISTING) || !(flags & MOVEFILE_COPY_ALLOWED)) &&
      TakeFault(Fault::Rename))
    return FALSE;
  // A read-only target is refused as the other side refuses it, whatever the system allows.
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    const ::DWORD a = ::GetFileAttributesA(MappedPath(to).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  return ::MoveFileExA(MappedPath(from).c_str(), MappedPath(to).c_str(), flags);
}

BOOL CreateDirectoryA(LPCSTR path, void* security) {
  return ::CreateDirectoryA(MappedPath(path).c_str(), static_cast<LPSECURITY_ATTRIBUTES>(security));
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (TakeFault(Fault::Delete)) return FALSE;
  return ::RemoveDirectoryA(MappedPath(path).c_str());
}

DWORD GetFileAttributesA(LPCSTR path) {
  return static_cast<DWORD>(::GetFileAttributesA(MappedPath(path).c_str()));
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  return ::SetFileAttributesA(MappedPath(path).c_str(), attributes);
}

namespace {

// The order NTFS keeps names in: upper-cased, by UTF-16 value; "." and ".." first.
bool ListsBefore(const std::wstring& a, const std::wstring& b, const char* rawA, const char* rawB) {
  if (a != b) return a < b;
  return std::strcmp(rawA, rawB) < 0;
}

std::wstring SortKey(const char* name) {
  std::string upper = name;
  ::CharUpperBuffA(upper.data(), static_cast<::DWORD>(upper.size()));
  std::wstring key(upper.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, upper.c_str(), static_cast<int>(upper.size()),
                                      key.data(), static_cast<int>(key.size()));
  key.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return key;
}

void SortListing(std::vector<WIN32_FIND_DATAA>& entries) {
  auto dots = [](const WIN32_FIND_DATAA& e) {
    return std::strcmp(e.cFileName, ".") == 0 ? 1 : std::strcmp(e.cFileName, "..") == 0 ? 2 : 0;
  };
  std::vector<std::pair<std::wstring, WIN32_FIND_DATAA>> keyed;
  keyed.reserve(entries.size());
  for (const auto& e : entries) keyed.emplace_back(SortKey(e.cFileName), e);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    const int dx = dots(x.second), dy = dots(y.second);
    if (dx != 0 || dy != 0) return dx != 0 && (dy == 0 || dx < dy);
    return ListsBefore(x.first, y.first, x.second.cFileName, y.second.cFileName);
  });
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = keyed[i].second;
}

}  // namespace

// The system's order depends on the file system underneath; the listing is read whole and
// handed out in the order NTFS keeps, as on the other side.
namespace {

HANDLE StartFind(LPCSTR pattern, WIN32_FIND_DATAA* data, bool basic) {
  ::WIN32_FIND_DATAA d{};
  const MappedPath mapped(pattern);
  // The basic information without the short name, fetched in large pieces; systems that do
  // not know that level are asked as FindFirstFileA asks.
  HANDLE h = INVALID_HANDLE_VALUE;
  if (basic)
    h = ::FindFirstFileExA(mapped.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
  if (!basic || (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_INVALID_PARAMETER))
    h = ::FindFirstFileA(mapped.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return h;
  FindList list;
  do {
    list.entries.push_back(Same<WIN32_FIND_DATAA>(d));
  } while (::FindNextFileA(h, &d));
  SortListing(list.entries);
  if (data) *data = list.entries[0];
  list.next = 1;
  WithFinds([&](FindTable& t) { t[h] = std::move(list); });
  ::SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) { return StartFind(pattern, data, false); }

HANDLE FindFirstNameA(LPCSTR pattern, WIN32_FIND_DATAA* data) { return StartFind(pattern, data, true); }

// The listing holds the whole data of every entry already.
BOOL FindFillDataA(HANDLE find, WIN32_FIND_DATAA* data) {
  bool known = false, started = false;
  WithFinds([&](FindTable& t) {
    auto it = t.find(find);
    if (it == t.end()) return;
    known = true;
    started = it->second.next > 0;
  });
  if (!known || data == nullptr) {
    ::SetLastError(known ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!started) {
    ::SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindFillEntriesA(HANDLE find, const DWORD* places, DWORD count, WIN32_FIND_DATAA* data) {
  DWORD error = ERROR_INVALID_HANDLE;
  WithFinds([&](FindTable& t) {
    auto it = t.find(find);
    if (it == t.end()) return;
    const FindList& list = it->second;
    error = ERROR_INVALID_PARAMETER;
    if (data == nullptr || (count != 0 && places == nullptr)) return;
    for (DWORD i = 0; i < count; ++i)
      if (places[i] >= list.next) return;
    for (DWORD i = 0; i < count; ++i) data[i] = list.entries[places[i]];
    error = ERROR_SUCCESS;
  });
  if (error == ERROR_SUCCESS) return TRUE;
  ::SetLastError(error);
  return FALSE;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  int result = -1;  // -1: not a search of the layer
  WithFinds([&](FindTable& t) {
    auto it = t.find(find);
    if (it == t.end()) return;
    FindList& list = it->second;
    if (list.next >= list.entries.size()) {
      result = 0;
      return;
    }
    if (data) *data = list.entries[list.next];
    ++list.next;
    result = 1;
  });
  if (result < 0) {
    ::WIN32_FIND_DATAA d{};
    const BOOL ok = ::FindNextFileA(find, &d);
    if (ok && data) *data = Same<WIN32_FIND_DATAA>(d);
    return ok;
  }
  if (result == 0) {
    ::SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  WithFinds([&](FindTable& t) { t.erase(find); });
  return ::FindClose(find);
}

namespace {

// A path the system reports, through the drive table into the caller's buffer.
template <class Query>
DWORD Reported(DWORD size, LPSTR buffer, Query query) {
  std::string text(32768, '\0');
  const ::DWORD n = query(static_cast<::DWORD>(text.size()), text.data());
  if (n == 0 || n >= text.size()) return 0;
  text.resize(n);
  return CopyOut(UnmapPath(text), size, buffer);
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return Reported(size, buffer, [](::DWORD n, char* t) { return ::GetTempPathA(n, t); });
}

UINT GetDriveTypeA(LPCSTR root) { return ::GetDriveTypeA(MappedPath(root).c_str()); }

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return Reported(size, buffer, [](::DWORD n, char* t) { return ::GetCurrentDirectoryA(n, t); });
}

BOOL SetCurrentDirectoryA(LPCSTR path) { return ::SetCurrentDirectoryA(MappedPath(path).c_str()); }

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  MappedPath mapped(path);
  const DWORD n = Reported(size, buffer, [&](::DWORD room, char* t) {
    return ::GetFullPathNameA(mapped.c_str(), room, t, nullptr);
  });
  if (filePart != nullptr) {
    *filePart = nullptr;
    if (n > 0 && n < size) {
      char* cut = std::strrchr(buffer, '\\');
      if (cut != nullptr && cut[1] != '\0') *filePart = cut + 1;
    }
  }
  return n;
}

}  // namespace win

namespace platform {

// The system makes no file without a name: it is made under its name at once.
win::HANDLE CreateUnnamedFile(const char* path, win::DWORD attributes, bool* named) {
  if (named != nullptr) *named = true;
  return win::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          attributes, nullptr);
}

win::BOOL NameUnnamedFile(win::HANDLE) { return TRUE; }

}  // namespace platform
