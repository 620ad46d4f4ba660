// The metafile's place in its file and its declared size.
#include "wmf_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A METAHEADER declaring `words` 16-bit words.
std::vector<unsigned char> Header(std::uint32_t words) {
  std::vector<unsigned char> h = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) h[6 + i] = static_cast<unsigned char>(words >> (8 * i));
  return h;
}

}  // namespace

TEST(MetafileHeader, PlaceableKeyMovesTheStart) {
  const unsigned char placeable[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
  const unsigned char plain[] = {1, 0, 9, 0};
  const unsigned char reversed[] = {0x9A, 0xC6, 0xCD, 0xD7};
  EXPECT_EQ(vwmeta::MetafileStart(placeable, sizeof placeable), 22u);
  EXPECT_EQ(vwmeta::MetafileStart(plain, sizeof plain), 0u);
  EXPECT_EQ(vwmeta::MetafileStart(reversed, sizeof reversed), 0u);
  EXPECT_EQ(vwmeta::MetafileStart(placeable, 3), 0u);  // a file of 3 bytes
}

TEST(MetafileHeader, DeclaredSizeBoundedByTheFile) {
  struct Case {
    std::uint32_t words;
    std::uint64_t available;
    std::uint64_t bytes;
  } cases[] = {
      {50, 100, 100},
      {50, 1000, 100},
      {0, 100, 0},                   // an empty metafile
      {51, 100, 0},                  // more than the file holds
      {0x80000001u, 0xFFFFFFFFull, 0},  // twice the words passes 32 bits
  };
  for (const Case& c : cases) {
    const auto h = Header(c.words);
    EXPECT_EQ(vwmeta::MetafileBytes(h.data(), h.size(), c.available), c.bytes) << c.words;
  }
  const auto h = Header(9);
  EXPECT_EQ(vwmeta::MetafileBytes(h.data(), 17, 100), 0u);  // a header cut short
}
