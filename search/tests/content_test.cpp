// Content search of files through the read window: the same answers as a search of the
// whole data as one block, for every kind of term at every place against the window's edges;
// files past 4 GiB.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "content.h"
#include "platform/win_files.h"
#include "search_lib.h"
#include "search_test_util.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using searchtest::Prepare;
using searchtest::Win;

struct Outcome {
  bool found = false;
  std::uint32_t count = 0;
  std::uint64_t bytes = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Outcome& r) {
  o << (r.found ? "found" : "not found") << ", " << r.count << " hits, " << r.bytes << " bytes,";
  for (const auto& [offset, distance] : r.hits) o << " " << offset << "+" << distance;
  return o;
}

enum class Mode { First, CountAll, Record };

// Searches as a multi-folder run (first hit or every hit) or a single run (every hit kept);
// path: the file holding data, else the data as one block.
Outcome SearchOnce(const char* text, std::uint32_t flags, Mode mode, const std::string& data,
            const fs::path* path) {
  auto& st = search::State();
  EXPECT_EQ(Prepare(text, flags | (mode == Mode::CountAll ? SO_COUNTALL : 0)), 0) << text;
  SearchHitList list{};
  if (mode == Mode::Record) {
    st.singleRun = true;
    st.countAll = true;
    st.hitList = &list;
  }
  st.bytesSearched = 0;
  Outcome r;
  if (path) {
    win::WIN32_FIND_DATAA fd{};
    fd.dwFileAttributes = win::FILE_ATTRIBUTE_ARCHIVE;
    fd.nFileSizeLow = static_cast<win::DWORD>(data.size());
    r.found = search::SearchFile(st, Win(*path).c_str(), fd);
  } else {
    r.found = searchtest::Search(data);
  }
  r.count = st.lastHitCount;
  r.bytes = st.bytesSearched;
  for (std::uint32_t i = 0; i < list.count; ++i) r.hits.push_back({list.hits[i].offset, list.hits[i].distance});
  std::free(list.hits);
  st.hitList = nullptr;
  st.singleRun = false;
  return r;
}

// Each term is searched in data made of filler drawn from its alphabet with the body put at
// the start, at the end and at every place of the first bytes; the file is read in steps of
// a few bytes, so that hits, word tests and the parts of a term fall on every side of the
// window's edges.
TEST(ContentSearch, WindowedFileAgreesWithOneBlock) {
  zktest::TempDir dir;
  const fs::path file = dir.path() / "data.bin";
  std::mt19937 gen(3);
  const std::string x30(30, 'x');
  const struct {
    const char* text;
    std::uint32_t flags;
    std::string alphabet;
    std::string body;
  } cases[] = {
      {"needle", 0, "nedlN x", "NeEdle"},
      {"needle", SO_CASESENSITIVE, "nedl x", "needle"},
      {"x", 0, "ab xX", "X"},
      {"ne?dle", 0, "nedl ?", "neXdle"},
      {"n\"?\"e?", 0, "ne?x ", "n?ex"},
      {"ab*cd", 0, "abcd x", "ab" + x30 + "cd"},
      {"ab*cd*ef", 0, "abcdef .", "abXcdY" + x30 + "ef"},
      // The first word holding the first part is longer than a window and lacks the rest.
      {"ab*cd", SO_WHOLEWORDS, "abcdx ", " ab" + x30 + " ab" + x30 + "cd"},
      {"ab*", SO_WHOLEWORDS, "abx .", " abyy "},
      {"ab", SO_WHOLEWORDS, "ab .x", " ab "},
      {"ab?", SO_WHOLEWORDS, "ab .x", "abz"},
      {"aa", 0, "a", "aa"},
      {"aba", SO_CASESENSITIVE, "ab", "aba"},
      {"\xE4", SO_OEM, "\x84\x8E a", "\x8E"},
      {"\xE4x", 0, "\xC4\xE4xX ", "\xC4X"},
      {"ab", SO_UNICODE, std::string("a\0b\0 \0", 6), std::string("a\0b\0", 4)},
      {"6E6565", SO_BYTESTRING, std::string("ne\0\xFF", 4), "nee"},
      {"ab AND NOT cd", 0, "abcd ", "ab"},
      {"(ab OR x?z) AND NOT \"a b\"", 0, "abxz ", "xaz"},
      {"ab NOT c*d", SO_WHOLEWORDS, "abcd ", " ab "},
  };
  const std::size_t steps[] = {1, 2, 3, 5, 8, 13, 0};
  const Mode modes[] = {Mode::First, Mode::CountAll, Mode::Record};
  int compared = 0, found = 0;
  for (const auto& c : cases) {
    for (int variant = 0; variant < 16; ++variant) {
      std::string data(40 + gen() % 40, ' ');
      for (auto& b : data) b = c.alphabet[gen() % c.alphabet.size()];
      const std::size_t at = variant == 0 ? 0 : variant == 1 ? data.size() : static_cast<std::size_t>(variant - 2);
      data.insert(at, c.body);
      std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
      for (Mode mode : modes) {
        const Outcome want = SearchOnce(c.text, c.flags, mode, data, nullptr);
        found += want.found;
        for (std::size_t step : steps) {
          search::SetReadStep(step);
          SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(static_cast<int>(mode)) +
                       " step " + std::to_string(step) + " in " +
                       searchtest::Escape(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
          EXPECT_EQ(SearchOnce(c.text, c.flags, mode, data, &file), want);
          ++compared;
        }
      }
    }
  }
  search::SetReadStep(0);
  EXPECT_GT(found, compared / 14);  // most searches find something
}

// A sparse file of 6 GiB: one word across the 4 GiB line, one past it; the hits are counted
// but cannot be recorded (their offsets do not fit the hit record).
TEST(ContentSearch, FilePastFourGiB) {
  zktest::TempDir dir;
  const fs::path file = dir.path() / "sparse.bin";
  const std::uint64_t size = 6ull << 30;
  {
    std::ofstream out(file, std::ios::binary);
    ASSERT_TRUE(out.good());
  }
  fs::resize_file(file, size);
  {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>((4ull << 30) - 3));
    io.write("needle", 6);
    io.seekp(static_cast<std::streamoff>((5ull << 30) + 12345));
    io.write(" NEEDLE ", 8);
    ASSERT_TRUE(io.good());
  }
  win::WIN32_FIND_DATAA fd{};
  win::HANDLE find = win::FindFirstFileA(Win(file).c_str(), &fd);
  ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
  win::FindClose(find);
  ASSERT_EQ((static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow, size);

  auto& st = search::State();
  ASSERT_EQ(Prepare("needle", SO_COUNTALL | SO_WHOLEWORDS), 0);
  SearchHitList list{};
  st.singleRun = true;
  st.hitList = &list;
  st.bytesSearched = 0;
  EXPECT_TRUE(search::SearchFile(st, Win(file).c_str(), fd));
  EXPECT_EQ(st.lastHitCount, 2u);
  EXPECT_EQ(st.bytesSearched, size);
  EXPECT_EQ(list.count, 0u);
  std::free(list.hits);
  st.hitList = nullptr;
  st.singleRun = false;
}

}  // namespace
