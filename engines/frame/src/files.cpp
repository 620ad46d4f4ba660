// Thin wrappers over the Win32 file calls with the engines' failure values.
#include "frame/frame.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace frame {

win::HANDLE ArcOpenFile(const char* path, const char* mode) {
  if (!path || !mode) return win::INVALID_HANDLE_VALUE;
  win::DWORD access, share, disposition;
  switch (mode[0]) {
    case 'r':
      access = win::GENERIC_READ;
      share = win::FILE_SHARE_READ;
      disposition = win::OPEN_EXISTING;
      break;
    case 'w':
      access = win::GENERIC_WRITE;
      share = win::FILE_SHARE_READ;
      disposition = win::CREATE_ALWAYS;
      break;
    case 'v':
      access = win::GENERIC_WRITE;
      share = win::FILE_SHARE_READ;
      disposition = win::OPEN_EXISTING;
      break;
    case 'b':
      access = win::GENERIC_READ | win::GENERIC_WRITE;
      share = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;
      disposition = win::CREATE_ALWAYS;
      break;
    default:
      return win::INVALID_HANDLE_VALUE;
  }
  return win::CreateFileA(path, access, share, nullptr, disposition, win::FILE_ATTRIBUTE_ARCHIVE,
                          nullptr);
}

int ArcCloseFile(win::HANDLE h) { return win::CloseHandle(h) ? 1 : 0; }

std::int32_t ArcReadFile(void* buffer, std::uint32_t count, win::HANDLE h) {
  win::DWORD done = 0;
  if (!win::ReadFile(h, buffer, count, &done, nullptr)) return -1;
  return static_cast<std::int32_t>(done);
}

std::int32_t ArcWriteFile(const void* buffer, std::uint32_t count, win::HANDLE h) {
  win::DWORD done = 0;
  if (!win::WriteFile(h, buffer, count, &done, nullptr)) return -1;
  return static_cast<std::int32_t>(done);
}

std::int32_t ArcSeekFile(win::HANDLE h, std::int32_t distance, int method) {
  win::SetLastError(0);
  win::DWORD pos = win::SetFilePointer(h, distance, nullptr, static_cast<win::DWORD>(method));
  if (pos == win::INVALID_SET_FILE_POINTER && win::GetLastError() != 0) return -1;
  return static_cast<std::int32_t>(pos);
}

std::int32_t ArcTellFile(win::HANDLE h) { return ArcSeekFile(h, 0, win::FILE_CURRENT); }

std::int32_t ArcGetFileSize(win::HANDLE h) {
  win::SetLastError(0);
  win::DWORD size = win::GetFileSize(h, nullptr);
  if (size == win::INVALID_FILE_SIZE && win::GetLastError() != 0) return -1;
  return static_cast<std::int32_t>(size);
}

bool SourceSize32(win::HANDLE h, std::uint32_t* size) {
  win::LARGE_INTEGER s;
  if (!win::GetFileSizeEx(h, &s) || s.QuadPart < 0) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  if (static_cast<std::uint64_t>(s.QuadPart) > kMax32BitSize) {
    SetStatus(kStatusTooLarge);
    return false;
  }
  if (size) *size = static_cast<std::uint32_t>(s.QuadPart);
  return true;
}

win::BOOL ArcDeleteFile(const char* path) { return win::DeleteFileA(path); }

static win::DWORD LastErrorOr(win::DWORD fallback) {
  win::DWORD e = win::GetLastError();
  return e ? e : fallback;
}

win::DWORD ArcSetAttributes(const char* path, win::DWORD attributes) {
  if (win::SetFileAttributesA(path, attributes)) return 0;
  return LastErrorOr(win::ERROR_ACCESS_DENIED);
}

win::DWORD ArcGetAttributes(const char* path, win::DWORD* attributes) {
  win::DWORD a = win::GetFileAttributesA(path);
  if (a == win::INVALID_FILE_ATTRIBUTES) return LastErrorOr(win::ERROR_FILE_NOT_FOUND);
  if (attributes) *attributes = a;
  return 0;
}

win::DWORD ArcGetFileDosTime(win::HANDLE h, win::WORD* date, win::WORD* time) {
  win::FILETIME utc, local;
  win::WORD d = 0, t = 0;
  if (!win::GetFileTime(h, nullptr, nullptr, &utc) || !win::FileTimeToLocalFileTime(&utc, &local) ||
      !win::FileTimeToDosDateTime(&local, &d, &t))
    return LastErrorOr(win::ERROR_INVALID_HANDLE);
  if (date) *date = d;
  if (time) *time = t;
  return 0;
}

bool DosStampToFileTime(std::uint32_t stamp, win::FILETIME* utc) {
  win::FILETIME local;
  return win::DosDateTimeToFileTime(static_cast<win::WORD>(stamp >> 16),
                                    static_cast<win::WORD>(stamp & 0xFFFF), &local) &&
         win::LocalFileTimeToFileTime(&local, utc);
}

win::FILETIME UnixToFileTime(std::int64_t seconds) {
  std::uint64_t v = static_cast<std::uint64_t>((seconds < 0 ? 0 : seconds) + 11644473600LL) *
                    10000000ULL;
  win::FILETIME ft;
  ft.dwLowDateTime = static_cast<win::DWORD>(v);
  ft.dwHighDateTime = static_cast<win::DWORD>(v >> 32);
  return ft;
}

std::int64_t FileTimeToUnix(const win::FILETIME& ft) {
  std::uint64_t v = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(v / 10000000ULL) - 11644473600LL;
}

std::uint32_t UnixToDosStamp(std::int64_t seconds) {
  win::FILETIME utc = UnixToFileTime(seconds), local;
  win::WORD date = 0, time = 0;
  if (!win::FileTimeToLocalFileTime(&utc, &local) ||
      !win::FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

win::DWORD ArcSetFileDosTime(win::HANDLE h, win::WORD date, win::WORD time) {
  win::FILETIME utc;
  if (!DosStampToFileTime((static_cast<std::uint32_t>(date) << 16) | time, &utc) ||
      !win::SetFileTime(h, nullptr, nullptr, &utc))
    return LastErrorOr(win::ERROR_INVALID_PARAMETER);
  return 0;
}

win::DWORD ArcSetOutputStamp(win::HANDLE h, std::uint32_t dosStamp, win::DWORD attributes) {
  win::FILE_BASIC_INFO info{};
  win::FILETIME utc;
  if (DosStampToFileTime(dosStamp, &utc))
    info.LastWriteTime.QuadPart =
        static_cast<win::LONGLONG>((static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
  info.FileAttributes = attributes ? attributes : win::FILE_ATTRIBUTE_NORMAL;
  if (win::SetFileInformationByHandle(h, win::FileBasicInfo, &info, sizeof info)) return 0;
  return LastErrorOr(win::ERROR_ACCESS_DENIED);
}

int ArcGetFileDosStamp(win::HANDLE h, std::uint32_t* stamp) {
  win::WORD d = 0, t = 0;
  if (ArcGetFileDosTime(h, &d, &t) != 0) return -1;
  if (stamp) *stamp = (static_cast<std::uint32_t>(d) << 16) | t;
  return 0;
}

int ArcSetFileDosStamp(win::HANDLE h, const std::uint32_t* stamp) {
  if (!stamp) return -1;
  return ArcSetFileDosTime(h, static_cast<win::WORD>(*stamp >> 16),
                           static_cast<win::WORD>(*stamp & 0xFFFF)) == 0
             ? 0
             : -1;
}

}  // namespace frame
