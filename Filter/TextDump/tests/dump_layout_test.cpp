// The dump's layout: bytes a line for window widths, line counts and the cells of a line.
#include "dump_layout.h"

#include <gtest/gtest.h>

using vwdump::Mode;

TEST(DumpLayout, BytesPerLineFromTheWidth) {
  struct Case {
    Mode mode;
    int columns;
    int bytes;
  } cases[] = {
      {Mode::kHex, 80, 17},  // (80 - 12) / 4
      {Mode::kHex, 16, 4},   // 16 - 12, not above 5
      {Mode::kHex, 17, 5},
      {Mode::kHex, 18, 1},   // 6 / 4
      {Mode::kHex, 10, 2},   // 10 / 4
      {Mode::kHex, 3, 3},
      {Mode::kHex, 0, 2},    // narrower than a character
      {Mode::kText, 80, 80},
      {Mode::kText, 1, 1},
      {Mode::kText, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vwdump::BytesPerLine(c.mode, c.columns), c.bytes) << static_cast<int>(c.mode) << " " << c.columns;
}

TEST(DumpLayout, LineCounts) {
  struct Case {
    Mode mode;
    std::int64_t size;
    int perLine;
    std::int64_t lines;
  } cases[] = {
      {Mode::kText, 0, 80, 1},  // an empty file has one empty line
      {Mode::kHex, 0, 16, 0},   // and no hexadecimal line
      {Mode::kText, 80, 80, 2},
      {Mode::kText, 79, 80, 1},
      {Mode::kHex, 16, 16, 1},
      {Mode::kHex, 17, 16, 2},
      {Mode::kHex, 0xFFFFFFFFLL, 17, 252645135},
      {Mode::kHex, -1, 16, 0},  // a file that is not there
      {Mode::kText, -1, 16, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vwdump::LineCount(c.mode, c.size, c.perLine), c.lines) << c.size << " / " << c.perLine;
}

TEST(DumpLayout, TextCellsShowControlBytesAsDots) {
  const unsigned char data[] = {'A', 0x0D, 0x0A, 0x1F, ' ', 0x7E, 0x7F, 0x80, 0x9F, 0xA0, 0xE4};
  EXPECT_EQ(vwdump::TextLine(data, sizeof data, 11), std::string("A... ~...\xA0\xE4"));
  // After the end of the file the line is blank.
  EXPECT_EQ(vwdump::TextLine(data, 2, 5), std::string("A.   "));
}

TEST(DumpLayout, HexCellsHoldOffsetPairsAndCharacters) {
  const unsigned char data[] = {0x0D, 0x0A, 0x80, 'z'};
  //                 offset  gap pairs        gap chars
  EXPECT_EQ(vwdump::HexLine(0x1A2B, true, data, 4, 4), std::string("00001A2B  0D 0A 80 7A  ..\x80z"));
  // The last line of a file: blanks past its end.
  EXPECT_EQ(vwdump::HexLine(0xFFFFFFF0u, true, data, 2, 4), std::string("FFFFFFF0  0D 0A        ..  "));
  // A line past the last one: no offset either.
  EXPECT_EQ(vwdump::HexLine(8, false, data, 0, 2), std::string("                   "));
}

TEST(DumpLayout, HexGapsSurroundThePairs) {
  const int n = 4;
  std::string gaps;
  for (int column = 0; column < 4 * n + 13; ++column) gaps += vwdump::IsHexGap(column, n) ? 'g' : '.';
  EXPECT_EQ(gaps, std::string("........gg...........gg....gg"));
}
