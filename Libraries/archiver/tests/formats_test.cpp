// The format table and the mapping between list positions and formats.
#include <gtest/gtest.h>

#include <cstring>

#include "Kmp3FormatTable.h"

namespace {

TEST(FormatTable, PositionsSkipTheHiddenFormatsBothWays) {
  struct Case {
    DWORD mask;
    int position;
    int format;
  };
  const Case cases[] = {
      {0, 0, 0},          {0, 15, 15},       {0x2, 1, 2},  // ZIP hidden: ARJ moves up
      {0x7001, 0, 1},     {0x7001, 10, 11},  {0x7001, 11, 15},
      {0xFFFE, 0, 0},     {0x8000, 14, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFromPosition(c.mask, c.position), c.format) << std::hex << c.mask << " " << c.position;
    EXPECT_EQ(PositionFromFormat(c.mask, c.format), c.position) << std::hex << c.mask << " " << c.format;
  }
}

TEST(FormatTable, PositionsPastTheVisibleFormatsGiveNoFormat) {
  EXPECT_EQ(FormatFromPosition(0, 16), 16);
  EXPECT_EQ(FormatFromPosition(0x7001, 12), 16);
  EXPECT_EQ(FormatFromPosition(0xFFFF, 0), 16);
  EXPECT_EQ(FormatFromPosition(0, -1), 16);
}

TEST(FormatTable, EnabledFormatsAreTheVisibleOnesOfZeroToFifteen) {
  struct Case {
    int format;
    DWORD mask;
    BOOL enabled;
  };
  const Case cases[] = {{0, 0, 1},         {15, 0, 1},        {16, 0, 0},      {-1, 0, 0},
                        {1, 0x2, 0},       {2, 0x2, 1},       {0, 0x7001, 0},  {13, 0x7001, 0},
                        {15, 0x8000, 0},   {3, 0x100000, 1},  {16, 0x10000, 0}, {100, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsFormatEnabled(c.format, c.mask), c.enabled) << c.format << " " << std::hex << c.mask;
  EXPECT_TRUE(IsMaskBitSet(0x1000000 | 0x2, 0x1000000));
  EXPECT_FALSE(IsMaskBitSet(0x2000000, 0x1000000));
}

TEST(FormatTable, CapabilitiesDecideTheDialogsControls) {
  ASSERT_EQ(sizeof Kmp3FormatTable, 16 * 52u);
  const char* const extensions[] = {"zkx", "zip", "arj", "lzh", "rar", "rar", "cab", "cab",
                                    "gz",  "tar", "uue", "ace", "arc", "pak", "zoo", "jar"};
  for (int f = 0; f < 16; ++f) {
    EXPECT_STREQ(Kmp3FormatTable[f].szExtension, extensions[f]);
    // The extension field is zero-filled behind the name.
    for (size_t i = std::strlen(extensions[f]); i < 12; ++i) EXPECT_EQ(Kmp3FormatTable[f].szExtension[i], 0);
  }
  // Passwords: ZKX, ZIP and both RARs only; self-extractors from the first five formats.
  for (int f = 0; f < 16; ++f) {
    EXPECT_EQ(Kmp3FormatTable[f].bPassword, f == 0 || f == 1 || f == 4 || f == 5) << f;
    EXPECT_EQ(Kmp3FormatTable[f].bSfx, f <= 4) << f;
  }
  EXPECT_EQ(Kmp3FormatTable[9].bRateSelectable, 0);   // TAR stores only
  EXPECT_EQ(Kmp3FormatTable[3].nFixedMemBlock, 1);    // LZH
  EXPECT_EQ(Kmp3FormatTable[11].bMemBlockSelectable, 1);  // ACE
  EXPECT_EQ(Kmp3FormatTable[1].bRecoverySelectable, 1);
}

TEST(FormatTable, GzipAndUueTakeOneFileOnly) {
  for (int f = 0; f < 16; ++f) EXPECT_EQ(Kmp3IsSingleFileFormat(f), f == 8 || f == 10) << f;
}

}  // namespace
