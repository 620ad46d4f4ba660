// FILETIME, SYSTEMTIME, local time through the C library's time zone, DOS date and time.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "internal.h"
#include "platform/win_time.h"

namespace platform::posix {
namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01

std::uint64_t Ticks(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void SetTicks(FILETIME& ft, std::uint64_t ticks) {
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Seconds since 1601 of broken-down fields, or -1 when a field is out of range.
std::int64_t FieldSeconds(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                          unsigned s) {
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
    return -1;
  return (DaysFromCivil(y, mo, d) * 86400 + kUnixEpochSeconds) + h * 3600 + mi * 60 + s;
}

void FieldsOf(std::uint64_t ticks, SYSTEMTIME& st) {
  std::int64_t seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kUnixEpochSeconds / 86400, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest / 60 % 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
}

// The C library's time zone follows TZ. tzset is called again only when TZ changed: with
// TZ unset it would look at the zone file every time.
void FollowTimeZone() {
  static std::mutex lock;
  static bool known = false;
  static std::string last;
  const char* tz = std::getenv("TZ");
  std::string now = tz != nullptr ? std::string("=") + tz : std::string();
  std::lock_guard<std::mutex> g(lock);
  if (known && now == last) return;
  tzset();
  last = now;
  known = true;
}

std::int64_t UnixSeconds(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
}

}  // namespace

// Conversions used by the file calls.
std::uint64_t TicksFromTimespec(const struct timespec& ts) {
  return static_cast<std::uint64_t>((ts.tv_sec + kUnixEpochSeconds) * kTicksPerSecond +
                                    ts.tv_nsec / 100);
}

struct timespec TimespecFromTicks(std::uint64_t ticks) {
  struct timespec ts{};
  std::int64_t t = static_cast<std::int64_t>(ticks);
  ts.tv_sec = static_cast<time_t>(t / kTicksPerSecond - kUnixEpochSeconds);
  ts.tv_nsec = static_cast<long>(t % kTicksPerSecond * 100);
  return ts;
}

}  // namespace platform::posix

namespace win {

using namespace platform::posix;

void GetSystemTimeAsFileTime(FILETIME* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  SetTicks(*out, TicksFromTimespec(ts));
}

void GetSystemTime(SYSTEMTIME* out) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FieldsOf(Ticks(ft), *out);
}

void GetLocalTime(SYSTEMTIME* out) {
  FILETIME ft{}, local{};
  GetSystemTimeAsFileTime(&ft);
  if (!FileTimeToLocalFileTime(&ft, &local)) local = ft;
  FieldsOf(Ticks(local), *out);
}

DWORD GetTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                            static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (utc == nullptr || local == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::uint64_t ticks = Ticks(*utc);
  FollowTimeZone();
  time_t t = static_cast<time_t>(UnixSeconds(ticks));
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t shifted = static_cast<std::int64_t>(ticks) + tm.tm_gmtoff * kTicksPerSecond;
  if (shifted < 0) return Fail(ERROR_INVALID_PARAMETER);
  SetTicks(*local, static_cast<std::uint64_t>(shifted));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  if (utc == nullptr || local == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::uint64_t ticks = Ticks(*local);
  FollowTimeZone();
  // The offset in force at the moment sought. Next to a change of offset, a moment that
  // comes twice is taken with the earlier offset, a moment skipped with the offset before
  // the change, as mktime takes them; localtime_r asks nothing of the system, mktime looks
  // at the zone file on every call.
  const std::int64_t seconds = UnixSeconds(ticks);
  bool ok = true;
  auto offsetAt = [&](std::int64_t when) -> std::int64_t {
    time_t probe = static_cast<time_t>(when);
    struct tm tm;
    if (localtime_r(&probe, &tm) == nullptr) ok = false;
    return ok ? tm.tm_gmtoff : 0;
  };
  const std::int64_t before = offsetAt(seconds - 86400), after = offsetAt(seconds + 86400);
  std::int64_t t = seconds - before;
  if (before != after && offsetAt(t) != before && offsetAt(seconds - after) == after) t = seconds - after;
  if (!ok) return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t result = (t + kUnixEpochSeconds) * kTicksPerSecond +
                        static_cast<std::int64_t>(ticks % kTicksPerSecond);
  if (result < 0) return Fail(ERROR_INVALID_PARAMETER);
  SetTicks(*utc, static_cast<std::uint64_t>(result));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (ft == nullptr || st == nullptr || (ft->dwHighDateTime & 0x80000000u))
    return Fail(ERROR_INVALID_PARAMETER);
  FieldsOf(Ticks(*ft), *st);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 ||
      st->wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t s =
      FieldSeconds(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond);
  if (s < 0) return Fail(ERROR_INVALID_PARAMETER);
  SetTicks(*ft, static_cast<std::uint64_t>(s) * kTicksPerSecond +
                    static_cast<std::uint64_t>(st->wMilliseconds) * 10000);
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* dosDate, WORD* dosTime) {
  if (ft == nullptr || dosDate == nullptr || dosTime == nullptr ||
      (ft->dwHighDateTime & 0x80000000u))
    return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st;
  FieldsOf(Ticks(*ft), st);
  if (st.wYear < 1980 || st.wYear > 2107) return Fail(ERROR_INVALID_PARAMETER);
  *dosDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *dosTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* ft) {
  if (ft == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t s = FieldSeconds(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F,
                                dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
  if (s < 0) return Fail(ERROR_INVALID_PARAMETER);
  SetTicks(*ft, static_cast<std::uint64_t>(s) * kTicksPerSecond);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  std::uint64_t x = Ticks(*a), y = Ticks(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace win
