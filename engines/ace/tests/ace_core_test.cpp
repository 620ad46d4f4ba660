// The ACE core on the samples and on crafted streams: header search, the block walk, the
// decoder (stored, LZ77, solid), comments and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../../../tests/support/zk_test.h"
#include "ace_codec.h"
#include "ace_reader.h"
#include "ace_test_util.h"

using acetest::Bytes;

namespace {

struct Expected {
  std::string name;
  bool dir = false;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
};

// The entry tables of the samples' manifest, by sample name.
std::map<std::string, std::vector<Expected>> Manifest() {
  std::map<std::string, std::vector<Expected>> out;
  std::ifstream in(zktest::FixturesDir() / "ace" / "MANIFEST.md");
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("### `", 0) == 0) {
      current = line.substr(5, line.find('`', 5) - 5);
      continue;
    }
    if (current.empty() || line.rfind("| ", 0) != 0 || line.rfind("| Entry", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line.substr(1));
    std::string cell;
    while (std::getline(ss, cell, '|')) {
      std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (cells.size() < 4) continue;
    Expected e;
    e.name = cells[0];
    for (char& c : e.name)
      if (c == '/') c = '\\';
    e.dir = cells[1] == "dir";
    if (!e.dir) {
      e.size = static_cast<std::uint32_t>(std::stoul(cells[2]));
      e.crc = static_cast<std::uint32_t>(std::stoul(cells[3], nullptr, 16));
    }
    out[current].push_back(e);
  }
  return out;
}

TEST(AceCore, SamplesDecodeToTheManifestsContents) {
  ZK_REQUIRE_FIXTURE(dir, "ace/MANIFEST.md");
  auto manifest = Manifest();
  ASSERT_EQ(manifest.size(), 6u);
  for (const auto& [sample, expected] : manifest) {
    SCOPED_TRACE(sample);
    Bytes archive = zktest::ReadFile(zktest::FixturesDir() / "ace" / sample);
    std::uint16_t status = 0;
    auto walked = acetest::WalkAll(archive, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(walked.size(), expected.size());
    std::map<std::string, const acetest::Walked*> byName;
    for (const auto& w : walked) byName[w.name] = &w;
    for (const auto& e : expected) {
      std::string key = e.dir ? e.name + "\\" : e.name;
      ASSERT_TRUE(byName.count(key)) << key;
      const auto& w = *byName[key];
      EXPECT_EQ(w.block.IsDirectory(), e.dir) << key;
      if (e.dir) continue;
      EXPECT_TRUE(w.crcOk) << key;
      EXPECT_EQ(w.data.size(), e.size) << key;
      EXPECT_EQ(acetest::ZipCrc(w.data), e.crc) << key;
    }
  }
}

TEST(AceCore, CommentsOfTheSample) {
  ZK_REQUIRE_FIXTURE(path, "ace/ALCHT.ACE");
  acetest::MemFile f(zktest::ReadFile(path));
  ace::MainHeader mh;
  std::uint16_t st = 0;
  ASSERT_TRUE(ace::FindMainHeader(f, mh, st));
  ASSERT_TRUE(mh.flags & ace::kMainComment);
  std::string text;
  ASSERT_TRUE(ace::ReadComment(f, mh.commentOffset, text));
  EXPECT_EQ(text, "main comment");
  std::uint32_t first = 0;
  std::uint8_t dict = 0;
  ASSERT_TRUE(ace::FindFirstFileHeader(f, mh.offset + mh.totalSize, first, dict));
  ace::Block b;
  ASSERT_EQ(ace::ReadBlock(f, first, true, b, st), ace::BlockResult::kOk);
  EXPECT_EQ(b.comment, "file comment");
}

TEST(AceCore, HeaderSearchSkipsAHeadAndFalseSignatures) {
  Bytes plain = acetest::StoredArchive({{"a.txt", Bytes{'h', 'i'}}});
  struct Case {
    std::size_t headSize;
    bool fakeSignature;
    bool found;
  } cases[] = {{0, false, true}, {1000, true, true}, {61000, false, true}, {61440, false, false}};
  for (const Case& c : cases) {
    Bytes b(c.headSize, 'x');
    if (c.fakeSignature) std::memcpy(b.data() + 100, "\0\0\0\0\0\0\0**ACE**", 14);
    b.insert(b.end(), plain.begin(), plain.end());
    acetest::MemFile f(b);
    ace::MainHeader mh;
    std::uint16_t st = 0;
    EXPECT_EQ(ace::FindMainHeader(f, mh, st), c.found) << c.headSize;
    if (c.found) {
      EXPECT_EQ(mh.offset, c.headSize);
    } else {
      EXPECT_EQ(st, ace::kStatusNotAce);
    }
  }
}

TEST(AceCore, DamagedStreamsEndWithoutHanging) {
  ZK_REQUIRE_FIXTURE(path, "ace/Ace.method1.ace");
  Bytes archive = zktest::ReadFile(path);
  // Flip bytes inside the packed data of the first file and cut the archive short.
  for (std::size_t at : {300u, 2000u, 30000u}) {
    Bytes b = archive;
    b[at] ^= 0x55;
    std::uint16_t st = 0;
    auto w = acetest::WalkAll(b, st);
    bool allOk = true;
    for (const auto& e : w) allOk = allOk && e.crcOk;
    EXPECT_FALSE(allOk) << at;
  }
  Bytes cut(archive.begin(), archive.begin() + 20000);
  std::uint16_t st = 0;
  auto w = acetest::WalkAll(cut, st);
  ASSERT_FALSE(w.empty());
  bool allOk = true;
  for (const auto& e : w) allOk = allOk && e.crcOk;
  EXPECT_FALSE(allOk);
}

TEST(AceCore, WidthSortOrdersLargestFirst) {
  std::uint8_t w[] = {3, 1, 3, 2, 0, 3, 1};
  std::uint16_t s[7];
  ace::SortByWidth(w, s, 6);
  for (int i = 1; i < 7; i++) EXPECT_GE(w[i - 1], w[i]);
  std::uint8_t orig[] = {3, 1, 3, 2, 0, 3, 1};
  for (int i = 0; i < 7; i++) EXPECT_EQ(orig[s[i]], w[i]);
}

TEST(AceCore, DecodeTableLimits) {
  std::uint16_t table[2048];
  // A full table ends the fill; further codes are never reached.
  std::uint8_t over[3] = {1, 1, 1};
  EXPECT_TRUE(ace::MakeDecodeTable(11, 2, over, table));
  std::uint8_t tooWide[2] = {12, 1};
  EXPECT_FALSE(ace::MakeDecodeTable(11, 1, tooWide, table));
  // One used symbol fills the table and is read with one bit.
  std::uint8_t single[3] = {0, 5, 0};
  ASSERT_TRUE(ace::MakeDecodeTable(11, 2, single, table));
  EXPECT_EQ(single[1], 1);
  EXPECT_EQ(table[0], 1);
}

}  // namespace
