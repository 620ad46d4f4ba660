#include <cstdlib>
#include <cstring>
#include <ctime>

#include "test_util.h"

namespace {

using namespace win;

std::uint64_t Ticks(const FILETIME& f) {
  return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}
FILETIME Ft(std::uint64_t t) { return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

constexpr std::uint64_t kUnix = 116444736000000000ull;  // 1970-01-01 as FILETIME

TEST(Time, SystemTimeConversions) {
  struct Case {
    SYSTEMTIME st;
    std::uint64_t ticks;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, kUnix},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, kUnix + 951827696ull * 10000000 + 7890000},
      {{2026, 12, 6, 26, 23, 59, 59, 999}, kUnix + 1798329599ull * 10000000 + 9990000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&k.st, &ft));
    EXPECT_EQ(Ticks(ft), k.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(std::memcmp(&back, &k.st, sizeof back), 0);
  }
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  FILETIME ft;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FILETIME a = Ft(5), b = Ft(7);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(Time, DosDateAndTime) {
  struct Case {
    SYSTEMTIME st;
    bool ok;
    WORD date, time;
  } cases[] = {
      {{1980, 1, 0, 1, 0, 0, 0, 0}, true, 0x0021, 0x0000},
      {{2107, 12, 0, 31, 23, 59, 58, 0}, true, 0xFF9F, 0xBF7D},
      {{2107, 12, 0, 31, 23, 59, 59, 999}, true, 0xFF9F, 0xBF7D},  // seconds go down to even
      {{2024, 2, 0, 29, 12, 0, 1, 0}, true, 0x585D, 0x6000},
      {{1979, 12, 0, 31, 23, 59, 59, 0}, false, 0, 0},
      {{2108, 1, 0, 1, 0, 0, 0, 0}, false, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&k.st, &ft));
    WORD date = 1, time = 1;
    EXPECT_EQ(FileTimeToDosDateTime(&ft, &date, &time), k.ok ? TRUE : FALSE);
    if (!k.ok) continue;
    EXPECT_EQ(date, k.date);
    EXPECT_EQ(time, k.time);
  }
  // Every valid stamp goes to FILETIME and back unchanged.
  std::srand(7);
  for (int i = 0; i < 2000; ++i) {
    WORD date = static_cast<WORD>((std::rand() % 128) << 9 | (1 + std::rand() % 12) << 5 | (1 + std::rand() % 28));
    WORD time = static_cast<WORD>((std::rand() % 24) << 11 | (std::rand() % 60) << 5 | std::rand() % 30);
    FILETIME ft;
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &ft));
    WORD d2, t2;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &d2, &t2));
    ASSERT_EQ(d2, date);
    ASSERT_EQ(t2, time);
  }
  FILETIME ft;
  EXPECT_FALSE(DosDateTimeToFileTime(0x0000, 0, &ft));     // month 0
  EXPECT_FALSE(DosDateTimeToFileTime(0x0021, 0x001E, &ft));  // 60 seconds
  EXPECT_FALSE(DosDateTimeToFileTime(0x005E, 0, &ft));     // 30 February 1980
}

class LocalTime : public ::testing::Test {
 protected:
  void TearDown() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(LocalTime, FollowsTheTimeZoneOfTheCLibrary) {
  // 2020-01-15 12:00 and 2020-07-15 12:00 UTC.
  const std::uint64_t winter = kUnix + 1579089600ull * 10000000;
  const std::uint64_t summer = kUnix + 1594814400ull * 10000000;
  const std::uint64_t hour = 3600ull * 10000000;
  struct Case {
    const char* tz;
    std::uint64_t utc;
    std::uint64_t local;
  } cases[] = {
      {"UTC", winter, winter},
      {"UTC", summer, summer},
      {"CET-1CEST,M3.5.0,M10.5.0/3", winter, winter + hour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", summer, summer + 2 * hour},
      {"EST5EDT,M3.2.0,M11.1.0", winter, winter - 5 * hour},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tz);
    setenv("TZ", k.tz, 1);
    FILETIME utc = Ft(k.utc), local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local), k.local);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), k.utc);
  }
  // A DOS stamp is local time: 13:00 in Berlin on 15 January is 12:00 UTC.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  FILETIME local, utc;
  ASSERT_TRUE(DosDateTimeToFileTime(static_cast<WORD>((40 << 9) | (1 << 5) | 15), 13 << 11, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  EXPECT_EQ(Ticks(utc), winter);
}

// Local to UTC as the C library's mktime takes it, also in the hours around a change of
// offset (a moment skipped or passed twice).
TEST_F(LocalTime, LocalToUtcAsTheCLibraryAroundOffsetChanges) {
  struct Case {
    const char* tz;
    int year, month, day;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2020, 3, 29},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2020, 10, 25},
      {"EST5EDT,M3.2.0,M11.1.0", 2021, 3, 14},
      {"EST5EDT,M3.2.0,M11.1.0", 2021, 11, 7},
      {"UTC", 2021, 6, 1},
  };
  for (const auto& k : cases) {
    setenv("TZ", k.tz, 1);
    tzset();
    for (int minute = 0; minute < 24 * 60; minute += 15) {
      SCOPED_TRACE(testing::Message() << k.tz << " " << k.year << "-" << k.month << "-" << k.day << " minute " << minute);
      struct tm tm{};
      tm.tm_year = k.year - 1900;
      tm.tm_mon = k.month - 1;
      tm.tm_mday = k.day;
      tm.tm_hour = minute / 60;
      tm.tm_min = minute % 60;
      tm.tm_isdst = -1;
      struct tm fields = tm;
      const std::uint64_t wanted = kUnix + static_cast<std::uint64_t>(mktime(&tm)) * 10000000;
      const std::uint64_t local = kUnix + static_cast<std::uint64_t>(timegm(&fields)) * 10000000;
      FILETIME in = Ft(local), out;
      ASSERT_TRUE(LocalFileTimeToFileTime(&in, &out));
      EXPECT_EQ(Ticks(out), wanted);
    }
  }
}

TEST(Time, ClocksRun) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  EXPECT_GT(Ticks(ft), kUnix + 1700000000ull * 10000000);
  SYSTEMTIME st, lt;
  GetSystemTime(&st);
  GetLocalTime(&lt);
  EXPECT_GE(st.wYear, 2024);
  EXPECT_EQ(st.wYear, lt.wYear);  // TZ=UTC
}

}  // namespace
