// FILETIME, SYSTEMTIME and DOS date/time: the Win32 functions.
#include "platform/win_time.h"

#include "win32.h"

using platform::detail::Same;

namespace win {

void GetSystemTimeAsFileTime(FILETIME* out) {
  ::FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  *out = Same<FILETIME>(ft);
}

void GetSystemTime(SYSTEMTIME* out) {
  ::SYSTEMTIME st{};
  ::GetSystemTime(&st);
  *out = Same<SYSTEMTIME>(st);
}

void GetLocalTime(SYSTEMTIME* out) {
  ::SYSTEMTIME st{};
  ::GetLocalTime(&st);
  *out = Same<SYSTEMTIME>(st);
}

DWORD GetTickCount() { return static_cast<DWORD>(::GetTickCount()); }

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  const ::FILETIME in = Same<::FILETIME>(*utc);
  ::FILETIME out{};
  const BOOL ok = ::FileTimeToLocalFileTime(&in, &out);
  if (ok) *local = Same<FILETIME>(out);
  return ok;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  const ::FILETIME in = Same<::FILETIME>(*local);
  ::FILETIME out{};
  const BOOL ok = ::LocalFileTimeToFileTime(&in, &out);
  if (ok) *utc = Same<FILETIME>(out);
  return ok;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  const ::FILETIME in = Same<::FILETIME>(*ft);
  ::SYSTEMTIME out{};
  const BOOL ok = ::FileTimeToSystemTime(&in, &out);
  if (ok) *st = Same<SYSTEMTIME>(out);
  return ok;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  const ::SYSTEMTIME in = Same<::SYSTEMTIME>(*st);
  ::FILETIME out{};
  const BOOL ok = ::SystemTimeToFileTime(&in, &out);
  if (ok) *ft = Same<FILETIME>(out);
  return ok;
}

BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* dosDate, WORD* dosTime) {
  const ::FILETIME in = Same<::FILETIME>(*ft);
  ::WORD d = 0, t = 0;
  const BOOL ok = ::FileTimeToDosDateTime(&in, &d, &t);
  if (ok) {
    *dosDate = d;
    *dosTime = t;
  }
  return ok;
}

BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* ft) {
  ::FILETIME out{};
  const BOOL ok = ::DosDateTimeToFileTime(dosDate, dosTime, &out);
  if (ok) *ft = Same<FILETIME>(out);
  return ok;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const ::FILETIME x = Same<::FILETIME>(*a);
  const ::FILETIME y = Same<::FILETIME>(*b);
  return static_cast<LONG>(::CompareFileTime(&x, &y));
}

}  // namespace win
