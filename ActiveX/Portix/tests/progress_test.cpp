// The progress dialog's texts and arithmetic, and the choice of ASCII by the name's ending.
#include <gtest/gtest.h>

#include "ftp_progress.h"

namespace {

TEST(FtpProgress, RateTexts) {
  const struct {
    std::uint32_t rate;
    const char* text;
  } cases[] = {{0, "0 Bytes/s"},         {1023, "1023 Bytes/s"}, {1024, "1.00 KB/s"}, {20479, "20.00 KB/s"},
               {20480, "20 KB/s"},       {1048575, "1023 KB/s"}, {1048576, "1 MB/s"}, {0xFFFFFFFFu, "4095 MB/s"}};
  for (const auto& c : cases) EXPECT_EQ(FtpRateText(c.rate), c.text) << c.rate;
}

TEST(FtpProgress, TimeLeftTexts) {
  const struct {
    std::int32_t seconds;
    std::uint32_t bytes;
    const char* text;
  } cases[] = {
      {0, 0, "0 s     (0 KB)"},
      {59, 1024, "59 s     (1 KB)"},
      {60, 1536, "1 min 0 s     (2 KB)"},
      {3599, 0xFFFFF, "59 min 59 s     (1024 KB)"},
      {3600, 0x100000, "1 h 0 min     (1.00 MB)"},
      {7325, 0x180000, "2 h 2 min     (1.50 MB)"},
      // A negative count read unsigned is hours.
      {-1, 0, "1193046 h 28 min     (0 KB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FtpTimeLeftText(c.seconds, c.bytes), c.text) << c.seconds;
}

TEST(FtpProgress, SecondsLeftAndRate) {
  EXPECT_EQ(FtpSecondsLeft(1048576, 1000, 102400), 9);
  EXPECT_EQ(FtpSecondsLeft(1000, 5000, 1000), 0);
  EXPECT_EQ(FtpSecondsLeft(3000000, 2000, 1000000), 4);
  EXPECT_EQ(FtpRate(102400, 1000), 102400u);
  EXPECT_EQ(FtpRate(1000, 3), 333333u);
}

TEST(FtpProgress, AsciiEndings) {
  const struct {
    const char* name;
    const char* endings;
    bool ascii;
  } cases[] = {
      {"readme.TXT", ".txt|.htm", true}, {"index.htm", ".txt|.htm", true}, {"data.bin", ".txt|.htm", false},
      {".txt", ".txt|.htm", false},      {"a.txt", "", false},             {"a.txt", "|.txt|", true},
      {"x.html", ".txt|.htm", false},    {"t", "t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FtpMatchesAsciiEnding(c.name, c.endings), c.ascii) << c.name << " " << c.endings;
}

}  // namespace
