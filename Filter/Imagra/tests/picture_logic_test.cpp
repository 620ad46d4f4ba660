// The picture viewer's LZW test of TIFF headers, its zoom steps and its turns and mirrors.
#include "picture_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A TIFF header with one directory of `entries` (tag, value) short entries.
std::string Tiff(bool little, std::initializer_list<std::pair<int, int>> entries, std::uint32_t directory = 8) {
  auto u16 = [little](int v) {
    return little ? std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}
                  : std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  };
  auto u32 = [&](std::uint32_t v) { return little ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF); };
  std::string t = (little ? "II" : "MM") + u16(42) + u32(directory) + u16(static_cast<int>(entries.size()));
  for (auto [tag, value] : entries) t += u16(tag) + u16(3) + u32(1) + u16(value) + u16(0);
  return t;
}

bool Lzw(const std::string& t) {
  return vwpic::IsLzwTiff(reinterpret_cast<const unsigned char*>(t.data()), t.size());
}

}  // namespace

TEST(PictureLogic, LzwTiffByItsFirstDirectory) {
  EXPECT_TRUE(Lzw(Tiff(false, {{256, 10}, {259, 5}})));  // big-endian
  EXPECT_TRUE(Lzw(Tiff(true, {{259, 5}, {262, 2}})));
  EXPECT_FALSE(Lzw(Tiff(false, {{259, 1}})));
  EXPECT_FALSE(Lzw(Tiff(false, {{259, 4}})));
  EXPECT_FALSE(Lzw(Tiff(true, {{256, 5}})));  // no compression tag: 1
  EXPECT_TRUE(Lzw(Tiff(true, {{259, 1}, {259, 5}})));  // the last one holds
  // Broken headers are not taken for LZW.
  EXPECT_FALSE(Lzw(Tiff(true, {{259, 5}}, 4000)));  // the directory past the end
  EXPECT_FALSE(Lzw(Tiff(true, {{259, 5}}, 0)));
  std::string cut = Tiff(true, {{256, 1}, {259, 5}});
  EXPECT_FALSE(Lzw(cut.substr(0, cut.size() - 4)));  // the entry cut short
  std::string wrong = Tiff(true, {{259, 5}});
  wrong[2] = 43;
  EXPECT_FALSE(Lzw(wrong));
  EXPECT_FALSE(Lzw("IM*\0\x08\0\0\0"));
  EXPECT_FALSE(Lzw("II"));
}

TEST(PictureLogic, ZoomSteps) {
  struct Case {
    int from;
    bool in;
    bool moves;
    int to;
  } cases[] = {
      {25, true, true, 50},   {30, true, true, 50},    {10, true, true, 25},  {400, true, true, 500},
      {500, true, false, 500}, {0, true, false, 0},    {-5, true, false, -5}, {26, false, true, 25},
      {25, false, true, 10},  {11, false, true, 10},   {500, false, true, 400}, {10, false, false, 10},
      {600, false, false, 600}, {101, false, true, 100},
  };
  for (const Case& c : cases) {
    int level = c.from;
    EXPECT_EQ(c.in ? vwpic::ZoomIn(level) : vwpic::ZoomOut(level), c.moves) << c.from << (c.in ? " in" : " out");
    EXPECT_EQ(level, c.to) << c.from << (c.in ? " in" : " out");
  }
}

TEST(PictureLogic, TurnsAndMirrors) {
  // 3 x 2:  1 2 3 / 4 5 6
  const vwpic::Pixels p = {3, 2, {1, 2, 3, 4, 5, 6}};
  struct Case {
    vwpic::Pixels result;
    int width;
    std::vector<std::uint32_t> data;
  } cases[] = {
      {vwpic::Rotate(p, 90), 2, {4, 1, 5, 2, 6, 3}},
      {vwpic::Rotate(p, 180), 3, {6, 5, 4, 3, 2, 1}},
      {vwpic::Rotate(p, 270), 2, {3, 6, 2, 5, 1, 4}},
      {vwpic::Mirror(p, true), 3, {3, 2, 1, 6, 5, 4}},
      {vwpic::Mirror(p, false), 3, {4, 5, 6, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.width, c.width);
    EXPECT_EQ(c.result.width * c.result.height, 6);
    EXPECT_EQ(c.result.data, c.data);
  }
}
