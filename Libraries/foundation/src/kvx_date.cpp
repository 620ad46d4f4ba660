// CKvxDate: Gregorian dates through Julian day numbers (1 January 2000 is 2451545).
#include "KvxDate.h"

#if !defined(_WIN32)
#include "platform/win_time.h"
#endif

namespace {

const int kCumulative[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

CKvxDate::CKvxDate() : m_nDay(1), m_nMonth(1), m_nYear(2000), m_nHour(0), m_nMinute(0), m_lDayNumber(0) {
  SetNow(FALSE);
}

CKvxDate::CKvxDate(int day, int month, int year) : CKvxDate(0, 0, day, month, year) {}

CKvxDate::CKvxDate(int minute, int hour, int day, int month, int year)
    : m_nDay(day), m_nMonth(month), m_nYear(year), m_nHour(hour), m_nMinute(minute), m_lDayNumber(0) {
  UpdateDayNumber();
}

LONG CKvxDate::DayNumberOf(int day, int month, int year) {
  long long m = month;
  long long y = year;
  if (month <= 2) {
    m = month + 12;
    y = year - 1;
  }
  return static_cast<LONG>(365 * y + y / 4 - y / 100 + y / 400 + (153 * m - 457) / 5 + day + 1721119);
}

int CKvxDate::MonthLength(int month, int year) {
  if (month < 1 || month > 12) return 31;
  const int length = kCumulative[month - 1] - (month > 1 ? kCumulative[month - 2] : 0);
  return month == 2 && IsLeap(year) ? length + 1 : length;
}

void CKvxDate::FromDayNumber() {
  long long l = static_cast<long long>(m_lDayNumber) + 68569;
  const long long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const long long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long long j = 80 * l / 2447;
  m_nDay = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  m_nMonth = static_cast<int>(j + 2 - 12 * l);
  m_nYear = static_cast<int>(100 * (n - 49) + i + l);
}

void CKvxDate::CutDay() {
  const int length = MonthLength(m_nMonth, m_nYear);
  if (m_nDay > length) m_nDay = length;
}

void CKvxDate::SetNow(BOOL withTime) {
  SYSTEMTIME now;
#if defined(_WIN32)
  ::GetSystemTime(&now);
#else
  win::GetSystemTime(&now);
#endif
  m_nDay = now.wDay;
  m_nMonth = now.wMonth;
  m_nYear = now.wYear;
  m_nHour = withTime ? now.wHour : 0;
  m_nMinute = withTime ? now.wMinute : 0;
  UpdateDayNumber();
}

void CKvxDate::AddMinutes(int n) {
  m_nMinute += n;
  while (m_nMinute >= 60) {
    m_nMinute -= 60;
    AddHours(1);
  }
}

void CKvxDate::AddHours(int n) {
  m_nHour += n;
  while (m_nHour >= 24) {
    m_nHour -= 24;
    AddDays(1);
  }
}

void CKvxDate::AddDays(int n) {
  m_lDayNumber += n;
  FromDayNumber();
}

void CKvxDate::AddWeeks(int n) { AddDays(7 * n); }

void CKvxDate::AddMonths(int n) {
  m_nMonth += n;
  while (m_nMonth > 12) {
    m_nMonth -= 12;
    ++m_nYear;
  }
  CutDay();
  UpdateDayNumber();
}

void CKvxDate::AddYears(int n) {
  m_nYear += n;
  CutDay();
  UpdateDayNumber();
}

void CKvxDate::SubtractMinutes(int n) {
  if (n > 60) {
    SubtractHours(n / 60);
    n %= 60;
  }
  m_nMinute -= n;
  if (m_nMinute < 0) {
    SubtractHours(1);
    m_nMinute += 60;
  }
}

void CKvxDate::SubtractHours(int n) {
  if (n > 24) {
    m_lDayNumber -= n / 24;
    n %= 24;
  }
  m_nHour -= n;
  if (m_nHour < 0) {
    --m_lDayNumber;
    m_nHour += 24;
  }
  FromDayNumber();
}

void CKvxDate::SubtractDays(int n) {
  m_lDayNumber -= n;
  FromDayNumber();
}

void CKvxDate::SubtractWeeks(int n) { SubtractDays(7 * n); }

void CKvxDate::SubtractMonths(int n) {
  if (n > 12) {
    m_nYear -= n / 12;
    n %= 12;
  }
  m_nMonth -= n;
  if (m_nMonth <= 0) {
    m_nMonth += 12;
    --m_nYear;
  }
  CutDay();
  UpdateDayNumber();
}

void CKvxDate::SubtractYears(int n) {
  m_nYear -= n;
  CutDay();
  UpdateDayNumber();
}

void CKvxDate::ToSystemTime(SYSTEMTIME& out) const {
  out = SYSTEMTIME{};
  out.wYear = static_cast<WORD>(m_nYear);
  out.wMonth = static_cast<WORD>(m_nMonth);
  out.wDay = static_cast<WORD>(m_nDay);
  out.wHour = static_cast<WORD>(m_nHour);
  out.wMinute = static_cast<WORD>(m_nMinute);
}

#if defined(_WIN32)
BOOL CKvxDate::ToFileTime(FILETIME& out) const {
  SYSTEMTIME st;
  ToSystemTime(st);
  return ::SystemTimeToFileTime(&st, &out);
}
#endif
