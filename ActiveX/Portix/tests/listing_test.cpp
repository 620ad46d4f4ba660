// The readers of FTP listings: the server's style from the PWD path, the MS-DOS/Windows, OS/2
// and Unix lines with their dates, sizes and attributes, and the lines they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftp_listing.h"

namespace {

TEST(FtpServerType, FromThePathOfPwd) {
  const struct {
    const char* path;
    int type;
  } rows[] = {{"/home/user", FTP_SERVER_UNIX}, {"C:/", FTP_SERVER_DOS},          {"C:", FTP_SERVER_DOS},
              {"\\pub", FTP_SERVER_DOS},       {"pub\\x/y", FTP_SERVER_DOS},      {"DISK$USER:[HOME]", FTP_SERVER_VMS},
              {"pub", FTP_SERVER_UNKNOWN},     {"C:x", FTP_SERVER_UNKNOWN},       {"1:/", FTP_SERVER_UNIX}};
  for (const auto& r : rows) {
    CFtpServerType s(2026, 6);
    s.DetectServerType(r.path);
    EXPECT_EQ(s.Type(), r.type) << r.path;
  }
  CFtpServerType s(2026, 6);
  s.DetectServerType("");
  EXPECT_EQ(s.Type(), FTP_SERVER_UNDETECTED);
}

TEST(FtpServerType, TwoDigitYears) {
  const struct {
    int now, year, widened;
  } rows[] = {{2026, 75, 2075}, {2026, 76, 1976}, {2026, 0, 2000}, {2026, 99, 1999}, {2070, 19, 2119},
              {2070, 20, 2020}, {2070, 99, 2099}, {2049, 99, 1999}, {2026, 1998, 1998}};
  for (const auto& r : rows) EXPECT_EQ(CFtpServerType(r.now, 1).NormalizeYear(r.year), r.widened) << r.now << " " << r.year;
}

struct Expect {
  const char* line;
  int type;
  bool accepted;
  const char* name = "";
  std::uint32_t size = 0;
  std::uint32_t attributes = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

void Check(const Expect& e) {
  CFtpServerType server(2026, 6);
  server.SetType(e.type);
  FtpParsedLine r;
  std::memset(&r, 0x5A, sizeof r);
  const bool accepted = ParseListLine(server, r, e.line, std::strlen(e.line));
  ASSERT_EQ(accepted, e.accepted) << e.line;
  if (!accepted) return;
  EXPECT_STREQ(r.name, e.name) << e.line;
  EXPECT_EQ(r.size, e.size) << e.line;
  EXPECT_EQ(r.attributes, e.attributes) << std::hex << e.line;
  EXPECT_EQ(r.time.wYear, e.year) << e.line;
  EXPECT_EQ(r.time.wMonth, e.month) << e.line;
  EXPECT_EQ(r.time.wDay, e.day) << e.line;
  EXPECT_EQ(r.time.wHour, e.hour) << e.line;
  EXPECT_EQ(r.time.wMinute, e.minute) << e.line;
  EXPECT_EQ(r.time.wSecond, 0) << e.line;
}

constexpr std::uint32_t kDir = 0x10;
constexpr std::uint32_t k755 = FILE_ATTRIBUTE_FTP | 0x40000000 | 0x20000000 | 0x10000000 | 0x8000000 | 0x2000000 |
                               0x1000000 | 0x400000;
constexpr std::uint32_t k644 = FILE_ATTRIBUTE_FTP | 0x40000000 | 0x20000000 | 0x8000000 | 0x1000000;

TEST(FtpListing, DosAndOs2Lines) {
  const Expect rows[] = {
      {"01-15-99  10:30PM       <DIR>          Data", FTP_SERVER_DOS, true, "Data", 0, kDir, 1999, 1, 15, 22, 30},
      {"01-15-03  12:05AM                 1234 readme.txt", FTP_SERVER_DOS, true, "readme.txt", 1234, 0, 2003, 1, 15, 0, 5},
      {"12.31.2025 12:00 pm <dir> My Files", FTP_SERVER_DOS, true, "My Files", 0, kDir, 2025, 12, 31, 12, 0},
      {"1-2-7 1:05 99999999999 big", FTP_SERVER_DOS, true, "big", 0xFFFFFFFFu, 0, 2007, 1, 2, 1, 5},
      {"   1234  A  01-15-99  10:30  README.TXT", FTP_SERVER_DOS, true, "README.TXT", 1234, 0, 1999, 1, 15, 10, 30},
      {"0 DIR 05-01-20 08:00 sub dir", FTP_SERVER_DOS, true, "sub dir", 0, kDir, 2020, 5, 1, 8, 0},
      // Refused: no name, hours out of range, AM with hour 13, a month 13, OS/2 with dots.
      {"01-15-99  10:30PM       <DIR>", FTP_SERVER_DOS, false},
      {"01-15-99  24:30 1 x", FTP_SERVER_DOS, false},
      {"01-15-99  13:30AM 1 x", FTP_SERVER_DOS, false},
      {"13-15-99  10:30 1 x", FTP_SERVER_DOS, false},
      {"1234 A 01.15.99 10:30 x", FTP_SERVER_DOS, false},
      {"1234 A1 01-15-99 10:30 x", FTP_SERVER_DOS, false},
      // A Unix line on a DOS server is read by the other reader.
      {"-rw-r--r-- 1 u g 10 Jan 2 2001 f", FTP_SERVER_DOS, true, "f", 10, k644, 2001, 1, 2, 0, 0},
  };
  for (const Expect& e : rows) Check(e);
}

TEST(FtpListing, UnixLines) {
  const Expect rows[] = {
      {"drwxr-xr-x   2 user     group         512 Mar  3 10:15 src", FTP_SERVER_UNIX, true, "src", 512, kDir | k755,
       2026, 3, 3, 10, 15},
      // A month later than now: last year.
      {"drwxr-xr-x 2 user group 512 Sep 3 10:15 src", FTP_SERVER_UNIX, true, "src", 512, kDir | k755, 2025, 9, 3, 10, 15},
      {"-rw-r--r--   1 user     group     1048576 Dec 24  1998 notes.txt", FTP_SERVER_UNIX, true, "notes.txt", 1048576,
       k644, 1998, 12, 24, 0, 0},
      {"-rw-r--r-- 1 user abcdefghijklm12345678 Dec 24 1998 x", FTP_SERVER_UNIX, true, "x", 12345678, k644, 1998, 12, 24, 0, 0},
      {"lrwxrwxrwx 1 u g 7 Jan 1 2000 link -> target", FTP_SERVER_UNIX, true, "link -> target", 7,
       FILE_ATTRIBUTE_FTP_LINK | FILE_ATTRIBUTE_FTP | 0x7FC00000, 2000, 1, 1, 0, 0},
      // Eleven characters: a folder without permission bits.
      {"drwxr-xr-x+ 3 u g 4096 Jan 5 2020 acl", FTP_SERVER_UNIX, true, "acl", 4096, kDir, 2020, 1, 5, 0, 0},
      {"drwxr-xr-x 3 u g 4096 Jan 5 2020 My Files", FTP_SERVER_UNIX, true, "My Files", 4096, kDir | k755, 2020, 1, 5, 0, 0},
      // A group named like a day: the day turns out to be the size.
      {"-rw-r--r-- 1 u 12 Jan 5 2020 g", FTP_SERVER_UNIX, true, "g", 12, k644, 2020, 1, 5, 0, 0},
      {"-rw-r--r-- 1 u 7 Jan 5 Feb 6 2021 odd", FTP_SERVER_UNIX, true, "odd", 5, k644, 2021, 2, 6, 0, 0},
      // Refused.
      {"total 24", FTP_SERVER_UNIX, false},
      {"-rw-r--r-- 1 u g 10 Jan 2 1969 old", FTP_SERVER_UNIX, false},
      {"-rw-r--r-- 1 u g 10 Jan 2 10:65 bad", FTP_SERVER_UNIX, false},
      {"-rw-r--r-- 1 u g 10 Jan 2 2001", FTP_SERVER_UNIX, false},
      {"-rw-r--r-- 1 u g 10 Jan 2 2001 ", FTP_SERVER_UNIX, false},
      {"-rw-r--r-- 1 u g\t10 Jan 2 2001 tab", FTP_SERVER_UNIX, false},
      {"", FTP_SERVER_UNIX, false},
      // A DOS line on a Unix server.
      {"01-15-99  10:30PM <DIR> Data", FTP_SERVER_UNIX, true, "Data", 0, kDir, 1999, 1, 15, 22, 30},
  };
  for (const Expect& e : rows) Check(e);
}

TEST(FtpListing, OtherStyles) {
  // Before the style is known, and for an unknown one, the whole line is the name.
  for (int type : {FTP_SERVER_UNDETECTED, FTP_SERVER_UNKNOWN})
    Check({"-rw-r--r-- 1 u g 10 Jan 2 2001 f", type, true, "-rw-r--r-- 1 u g 10 Jan 2 2001 f", 0, 0, 0, 0, 0, 0, 0});
  // VMS lines are not read.
  Check({"README.TXT;1            2  15-JAN-1999 10:30 [USER] (RWED,RWED,RE,)", FTP_SERVER_VMS, false});
  // A name longer than the record is cut.
  const std::string longName = "-rw-r--r-- 1 u g 10 Jan 2 2001 " + std::string(400, 'n');
  CFtpServerType server(2026, 6);
  server.SetType(FTP_SERVER_UNIX);
  FtpParsedLine r;
  ASSERT_TRUE(ParseListLine(server, r, longName.c_str(), longName.size()));
  EXPECT_EQ(std::strlen(r.name), 261u);
}

TEST(FtpListing, SizeWords) {
  const struct {
    const char* word;
    bool size;
    std::uint32_t value;
  } rows[] = {{"512", true, 512},          {"0", true, 0},          {"12a", false, 0},
              {"abcdefghi1234567", true, 1234567}, {"abcdefgh1234567", false, 0}, {"abcdefghi0234567", false, 0},
              {"abcdefghi123456", false, 0}, {"group", false, 0},    {"12\x01", false, 0}};
  for (const auto& r : rows) {
    std::uint32_t v = 0;
    EXPECT_EQ(ParseSizeToken(r.word, std::strlen(r.word), v), r.size) << r.word;
    if (r.size) {
      EXPECT_EQ(v, r.value) << r.word;
    }
  }
  EXPECT_EQ(ParseMonthName("dEc", 3), 12);
  EXPECT_EQ(ParseMonthName("Dece", 4), 0);
  EXPECT_EQ(ParseDayNumber("31", 2), 31);
  EXPECT_EQ(ParseDayNumber("32", 2), 0);
  EXPECT_EQ(ParseDayNumber("001", 3), 0);
}

}  // namespace
