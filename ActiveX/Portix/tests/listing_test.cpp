// The readers of FTP listings: the server's style from the PWD path, the MS-DOS/Windows, OS/2,
// Unix and VMS lines with their dates, sizes and attributes, and the lines they refuse.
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

// One line on a server that may have read lines of the same listing before.
void Check(CFtpServerType& server, const Expect& e) {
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

void Check(const Expect& e) {
  CFtpServerType server(2026, 6);
  Check(server, e);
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
  // A name longer than the record is cut.
  const std::string longName = "-rw-r--r-- 1 u g 10 Jan 2 2001 " + std::string(400, 'n');
  CFtpServerType server(2026, 6);
  server.SetType(FTP_SERVER_UNIX);
  FtpParsedLine r;
  ASSERT_TRUE(ParseListLine(server, r, longName.c_str(), longName.size()));
  EXPECT_EQ(std::strlen(r.name), 261u);
}

constexpr std::uint32_t kOwnerRwx = 0x40000000 | 0x20000000 | 0x10000000;
constexpr std::uint32_t kGroupRx = 0x8000000 | 0x2000000;
constexpr std::uint32_t kOtherRx = 0x1000000 | 0x400000;

TEST(FtpListing, VmsListingReadLineByLine) {
  constexpr int V = FTP_SERVER_VMS;
  // One listing, in order: the reader remembers a lone name for the next line and the name
  // last taken for its older versions.
  const Expect rows[] = {
      {"Directory DISK$USER:[ANONYMOUS]", V, false},
      {"", V, false},
      {"AAAREADME.TXT;3             5/6        14-MAR-2001 09:12:44  [SYSTEM]  (RWED,RWED,RE,RE)", V, true,
       "AAAREADME.TXT", 2560, FILE_ATTRIBUTE_FTP | kOwnerRwx | kGroupRx | kOtherRx, 2001, 3, 14, 9, 12},
      // The older version of the same file.
      {"AAAREADME.TXT;2             4/6        02-FEB-2001 17:01:03  [SYSTEM]  (RWED,RWED,RE,RE)", V, false},
      {"PUB.DIR;1                   1/3        28-JAN-1998 17:39:23.00  [ANONYMOUS,FTP]  (RWE,RWE,RE,E)", V, true,
       "PUB", 512, kDir | FILE_ATTRIBUTE_FTP | kOwnerRwx | kGroupRx | 0x400000, 1998, 1, 28, 17, 39},
      // A name too long for its column: the details on the next line.
      {"A_VERY_LONG_FILE_NAME_THAT_DOES_NOT_FIT.DAT;12", V, false},
      {"                         1234/1236     3-JUN-2024 23:59  [1,4]  (RWED,RWED,,)", V, true,
       "A_VERY_LONG_FILE_NAME_THAT_DOES_NOT_FIT.DAT", 1234 * 512, FILE_ATTRIBUTE_FTP | kOwnerRwx, 2024, 6, 3, 23, 59},
      // No owner, no protection, a two-digit year, lower case.
      {"login.com;1 2 5-dec-99 10:21", V, true, "login.com", 1024, 0, 1999, 12, 5, 10, 21},
      // No time.
      {"NOTIME.TXT;1 1 1-JAN-2000", V, true, "NOTIME.TXT", 512, 0, 2000, 1, 1, 0, 0},
      // A file the server cannot describe stays, without its details.
      {"SECRET.DAT;1                %RMS-E-PRV, insufficient privilege", V, true, "SECRET.DAT", 0, 0, 0, 0, 0, 0, 0},
      {"EMPTY.;1 0 1-JAN-2000 00:00", V, true, "EMPTY.", 0, 0, 2000, 1, 1, 0, 0},
      // Blocks past 32 bits of bytes are held at the largest size.
      {"HUGE.BIN;1 99999999 1-JAN-2000 00:00", V, true, "HUGE.BIN", 0xFFFFFFFFu, 0, 2000, 1, 1, 0, 0},
      // A protection of another shape is passed over.
      {"ODD.TXT;1 1 1-JAN-2000 00:00 [X] (RWED)", V, true, "ODD.TXT", 512, 0, 2000, 1, 1, 0, 0},
      {"Total of 6 files, 1247/1257 blocks.", V, false},
  };
  CFtpServerType server(2026, 6);
  for (const Expect& e : rows) Check(server, e);
}

TEST(FtpListing, VmsLinesRefused) {
  constexpr int V = FTP_SERVER_VMS;
  const std::string part39(39, 'N'), part40(40, 'N');
  const std::string longest = part39 + "." + part39 + ";32767 1 1-JAN-2000 00:00";
  const std::string tooLongName = part40 + ".TXT;1 1 1-JAN-2000 00:00";
  const std::string tooLongType = "A." + part40 + ";1 1 1-JAN-2000 00:00";
  Check({longest.c_str(), V, true, (part39 + "." + part39).c_str(), 512, 0, 2000, 1, 1, 0, 0});
  const char* refused[] = {
      tooLongName.c_str(), tooLongType.c_str(),
      "NOVERSION.TXT 1 1-JAN-2000 00:00", "ZERO.TXT;0 1 1-JAN-2000 00:00", "BIG.TXT;32768 1 1-JAN-2000 00:00",
      "BAD..NAME;1 1 1-JAN-2000 00:00", ".;1 1 1-JAN-2000 00:00", "SP ACE.TXT;1 1 1-JAN-2000 00:00",
      "A.TXT;1x 1 1-JAN-2000 00:00", "A.TXT;1 1 32-JAN-2000 00:00", "A.TXT;1 1 1-JUX-2000 00:00",
      "A.TXT;1 1 1-JAN-200 00:00", "A.TXT;1 1 1-JAN-2000 24:00", "A.TXT;1 1 1-JAN-2000 10:60",
      "A.TXT;1 1 1-JAN-2000 10:00:61", "A.TXT;1 1 1-JAN-2000 10:00x", "A.TXT;1 1/ 1-JAN-2000 00:00",
      "A.TXT;1 1-JAN-2000 00:00", "A.TXT;1 1 1-JAN", "A.TXT;1 x 1-JAN-2000",
      // Details without a name before them.
      "          1 1-JAN-2000 00:00",
  };
  for (const char* line : refused) Check({line, V, false});
  // A lone name is forgotten by any line that does not carry its details, and by a new listing.
  CFtpServerType server(2026, 6);
  Check(server, {"LONG.TXT;1", V, false});
  Check(server, {"Total of 1 file.", V, false});
  Check(server, {"   1 1-JAN-2000 00:00", V, false});
  Check(server, {"LONG.TXT;1", V, false});
  server.BeginListing();
  Check(server, {"   1 1-JAN-2000 00:00", V, false});
  // The same name again in the next listing is taken.
  Check(server, {"A.TXT;1 1 1-JAN-2000 00:00", V, true, "A.TXT", 512, 0, 2000, 1, 1, 0, 0});
  server.BeginListing();
  Check(server, {"A.TXT;1 1 1-JAN-2000 00:00", V, true, "A.TXT", 512, 0, 2000, 1, 1, 0, 0});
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
