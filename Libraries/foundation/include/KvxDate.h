// CKvxDate: a date and time of day that counts in Julian day numbers.
#pragma once
#include "framework/fw_base.h"

class CKvxDate {
 public:
  CKvxDate();
  CKvxDate(int day, int month, int year);
  CKvxDate(int minute, int hour, int day, int month, int year);

  void SetNow(BOOL withTime);
  void AddMinutes(int n);
  void AddHours(int n);
  void AddDays(int n);
  void AddWeeks(int n);
  void AddMonths(int n);
  void AddYears(int n);
  void SubtractMinutes(int n);
  void SubtractHours(int n);
  void SubtractDays(int n);
  void SubtractWeeks(int n);
  void SubtractMonths(int n);
  void SubtractYears(int n);
  void ToSystemTime(SYSTEMTIME& out) const;
#if defined(_WIN32)
  BOOL ToFileTime(FILETIME& out) const;
#endif

  int Day() const { return m_nDay; }
  int Month() const { return m_nMonth; }
  int Year() const { return m_nYear; }
  int Hour() const { return m_nHour; }
  int Minute() const { return m_nMinute; }
  LONG DayNumber() const { return m_lDayNumber; }

  static LONG DayNumberOf(int day, int month, int year);
  static int MonthLength(int month, int year);

 private:
  void FromDayNumber();
  void UpdateDayNumber() { m_lDayNumber = DayNumberOf(m_nDay, m_nMonth, m_nYear); }
  void CutDay();

  int m_nDay;
  int m_nMonth;
  int m_nYear;
  int m_nHour;
  int m_nMinute;
  LONG m_lDayNumber;
};
static_assert(sizeof(CKvxDate) == 24);
