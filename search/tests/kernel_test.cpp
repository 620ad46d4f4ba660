// The pattern kernels against a naive reference search, on data that ends at a page that
// cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kernels.h"
#include "search_test_util.h"
#include "zk_guard_page.h"

namespace {

using search::Hit;
using search::PatternData;
using searchtest::Prepare;

// Data placed flush against an inaccessible page.
class GuardedBuffer {
 public:
  GuardedBuffer() : pages_(2) { EXPECT_TRUE(pages_.ok()) << "guard page not set up"; }
  const unsigned char* Place(const std::string& data) {
    EXPECT_LE(data.size(), 2 * pages_.PageSize());
    unsigned char* p = pages_.End() - data.size();
    std::memcpy(p, data.data(), data.size());
    return p;
  }
  std::size_t Page() const { return pages_.PageSize(); }

 private:
  zktest::GuardedPages pages_;
};

struct Reference {
  const unsigned char* d;
  std::size_t n;
  const unsigned char* fold;
  const bool* delim;
  bool folded, ww;

  unsigned char At(std::size_t i) const { return folded ? fold[d[i]] : d[i]; }
  bool WordOk(std::size_t a, std::size_t b) const {
    return (a == 0 || delim[d[a - 1]]) && (b + 1 == n || delim[d[b + 1]]);
  }
  // The pattern as elements: value, or -1 for any byte.
  static std::vector<int> Elements(const PatternData& pd) {
    std::vector<int> e;
    const unsigned char* p = pd.pattern;
    int i = static_cast<int>(pd.length) - 1;
    while (i >= 0) {
      if (pd.kind == 4 && i >= 2 && p[i] == '"' && p[i - 1] == '?' && p[i - 2] == '"') {
        e.insert(e.begin(), '?');
        i -= 3;
      } else {
        e.insert(e.begin(), (pd.kind != 0 && p[i] == '?') ? -1 : p[i]);
        --i;
      }
    }
    return e;
  }
  Hit Find(const PatternData& pd, std::size_t s, std::size_t end, bool wordTest) const {
    auto e = Elements(pd);
    std::size_t k = e.size();
    if (k == 0 || k > end) return {};
    for (std::size_t w = s; w + k <= end; ++w) {
      bool ok = true;
      for (std::size_t j = 0; j < k && ok; ++j) ok = e[j] < 0 || At(w + j) == e[j];
      if (ok && (!wordTest || WordOk(w, w + k - 1))) return {true, w, w + k - 1};
    }
    return {};
  }
  Hit FindTerm(const search::SearchTerm& t, std::size_t s) const {
    if (t.data.length == 0) return {};
    if (t.data.kind != 2) return Find(t.data, s, n, ww);
    std::vector<const PatternData*> parts;
    for (const auto& p : t.parts)
      if (p.length) parts.push_back(&p);
    if (parts.empty()) return {};
    if (!ww) {
      Hit r;
      std::size_t pos = s;
      for (const auto* p : parts) {
        Hit h = Find(*p, pos, n, false);
        if (!h.found) return {};
        if (!r.found) r.first = h.first;
        r.found = true;
        r.last = h.last;
        pos = h.last + 1;
      }
      return r;
    }
    std::size_t pos = s;
    for (;;) {
      Hit h = Find(*parts[0], pos, n, false);
      if (!h.found) return {};
      pos = h.last + 1;
      if (h.first != 0 && !delim[d[h.first - 1]]) continue;
      std::size_t wordEnd = pos;
      while (wordEnd < n && !delim[d[wordEnd]]) ++wordEnd;
      Hit r = h;
      std::size_t p = pos;
      bool all = true;
      for (std::size_t i = 1; i < parts.size() && all; ++i) {
        Hit x = Find(*parts[i], p, wordEnd, false);
        all = x.found;
        if (all) {
          r.last = x.last;
          p = x.last + 1;
        }
      }
      if (all) return r;
    }
  }
};

// The data as one window in memory.
search::Window Context(const unsigned char* d, std::size_t n) {
  auto& st = search::State();
  search::KernelContext c;
  c.data = d;
  c.n = n;
  c.fold = st.fold;
  c.delimiter = st.delimiter;
  c.wholeWords = st.wholeWords;
  return search::Window(c);
}

std::string RandomText(std::mt19937& gen, std::size_t n, const std::string& alphabet) {
  std::string s(n, ' ');
  for (auto& c : s) c = alphabet[gen() % alphabet.size()];
  return s;
}

TEST(Kernels, AgreeWithNaiveSearchOnRandomData) {
  GuardedBuffer buf;
  std::mt19937 gen(11);
  const std::string dataAlphabet = std::string("abAB .x?\"") + "\x84\x8E\xE4\xC4";
  const std::string patternAlphabet = "abAB.x";
  const std::uint32_t flagSets[] = {0, SO_CASESENSITIVE, SO_WHOLEWORDS,
                                    SO_WHOLEWORDS | SO_CASESENSITIVE, SO_OEM,
                                    SO_OEM | SO_WHOLEWORDS, SO_UNICODE, SO_BYTESTRING};
  int kinds[5] = {};
  for (int round = 0; round < 3000; ++round) {
    const std::uint32_t flags = flagSets[gen() % 8];
    std::string text;
    if (flags & SO_BYTESTRING) {
      static const char* const hex[] = {"61", "6162", "2061", "616161", "41", "8E"};
      text = hex[gen() % 6];
    } else {
      std::size_t len = 1 + gen() % 6;
      for (std::size_t i = 0; i < len; ++i) {
        unsigned r = gen() % 14;
        if (r == 0) text += '?';
        else if (r == 1) text += '*';
        else if (r == 2) text += "\"?\"";
        else text += patternAlphabet[gen() % patternAlphabet.size()];
      }
    }
    if (Prepare(text.c_str(), flags) != 0) continue;
    auto& st = search::State();
    if (st.compiled.terms.empty()) continue;
    const auto& term = st.compiled.terms[0];
    ++kinds[term.data.kind];
    std::size_t n = gen() % 2 ? gen() % 40 : gen() % 300;
    std::string data = RandomText(gen, n, dataAlphabet);
    if (flags & SO_UNICODE)
      for (std::size_t i = 1; i < data.size(); i += 2) data[i] = gen() % 3 ? '\0' : 'a';
    const unsigned char* d = buf.Place(data);
    auto ctx = Context(d, n);
    Reference ref{d, n, st.fold, st.delimiter, term.folded, st.wholeWords};
    SCOPED_TRACE("pattern " + text + " flags " + std::to_string(flags) + " data " + data);
    for (std::size_t s = 0; s < n; ++s) {
      Hit want = ref.FindTerm(term, s);
      Hit got = term.kernel(ctx, term, s);
      ASSERT_EQ(got.found, want.found) << "start " << s;
      if (want.found) {
        ASSERT_EQ(got.first, want.first) << "start " << s;
        ASSERT_EQ(got.last, want.last) << "start " << s;
      }
    }
  }
  for (int k : {0, 1, 2, 4}) EXPECT_GT(kinds[k], 50) << "kind " << k;
}

TEST(Kernels, CountAllRestartRules) {
  GuardedBuffer buf;
  std::mt19937 gen(5);
  auto& st = search::State();
  const struct {
    const char* text;
    std::uint32_t flags;
    bool afterFirstByte;
  } cases[] = {
      {"aa", SO_COUNTALL, true},          {"aba", SO_COUNTALL, true},
      {"a", SO_COUNTALL, false},          {"a?a", SO_COUNTALL, false},
      {"a*a", SO_COUNTALL, false},        {"a?\"?\"", SO_COUNTALL, false},
      {"6161", SO_COUNTALL | SO_BYTESTRING, false},
      {"61", SO_COUNTALL | SO_BYTESTRING, false},
      {"aa", SO_COUNTALL | SO_UNICODE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Prepare(c.text, c.flags), 0);
    const auto& term = st.compiled.terms[0];
    for (int round = 0; round < 50; ++round) {
      std::string data = RandomText(gen, gen() % 200, std::string("ab?\0", 4));
      const unsigned char* d = buf.Place(data);
      Reference ref{d, data.size(), st.fold, st.delimiter, term.folded, false};
      std::uint32_t want = 0;
      for (std::size_t s = 0; s < data.size();) {
        Hit h = ref.FindTerm(term, s);
        if (!h.found) break;
        ++want;
        s = c.afterFirstByte ? h.first + 1 : h.last + 1;
      }
      bool found = search::SearchData(st, d, data.size());
      EXPECT_EQ(found, want > 0);
      EXPECT_EQ(st.lastHitCount, want) << data;
    }
  }
}

TEST(Kernels, EdgeCases) {
  GuardedBuffer buf;
  auto& st = search::State();
  const struct {
    const char* text;
    std::uint32_t flags;
    std::string data;
    bool found;
    std::size_t first;
  } cases[] = {
      {"ab", 0, "bbab", true, 2},
      {"a?b", 0, "ccaab", true, 2},
      {"\"?\"a?", 0, "?ab", true, 0},
      {"\"?\"a?", 0, "xab", false, 0},
      {"ab", SO_WHOLEWORDS, "ab", true, 0},
      {"ab", SO_WHOLEWORDS, "(ab)", true, 1},
      {"ab", SO_WHOLEWORDS, "x ab.", true, 2},
      {"ab", SO_WHOLEWORDS, "abc x", false, 0},
      {"ab", SO_WHOLEWORDS, "x xab", false, 0},
      {"a?", SO_WHOLEWORDS, "xab ab", true, 4},
      {"a", SO_WHOLEWORDS, "a b", true, 0},
      {"a", SO_WHOLEWORDS, "ab", false, 0},
      {"abcdef", 0, "abc", false, 0},
      {"ab*", SO_WHOLEWORDS, "xab abc", true, 4},
      {"ab*", SO_WHOLEWORDS, "xab yab", false, 0},
      {"a*c", SO_WHOLEWORDS, "ab c abc", true, 5},
      {"a*c", 0, "ab\r\nxc", true, 0},
      {"c*a", 0, "abc", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.data);
    ASSERT_EQ(Prepare(c.text, c.flags), 0);
    const unsigned char* d = buf.Place(c.data);
    const auto& term = st.compiled.terms[0];
    auto ctx = Context(d, c.data.size());
    Hit h = term.kernel(ctx, term, 0);
    EXPECT_EQ(h.found, c.found);
    if (c.found) {
      EXPECT_EQ(h.first, c.first);
    }
  }
  // The last two bytes of a page-sized file; nothing behind it is read.
  std::string page(buf.Page(), 'x');
  page[page.size() - 2] = 'a';
  page[page.size() - 1] = 'b';
  for (const char* text : {"ab", "a?", "?b", "x*ab", "\"?\"?b", "AB"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Prepare(text, 0), 0);
    const unsigned char* d = buf.Place(page);
    const auto& term = st.compiled.terms[0];
    auto ctx = Context(d, page.size());
    Hit h = term.kernel(ctx, term, 0);
    EXPECT_EQ(h.found, std::string(text) != "\"?\"?b");
  }
}

TEST(Kernels, RecordingFormOfSingleRuns) {
  auto& st = search::State();
  const struct {
    const char* text;
    std::string data;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;
  } cases[] = {
      {"aa", "aaaa", {{0, 1}, {2, 1}}},
      {"a*c", "xabcabc", {{1, 2}, {4, 2}}},
      {"b?\"?\"", "b??bx?", {{0, 2}, {3, 2}}},
      {"a NOT q", "a.a", {{0, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Prepare(c.text, 0), 0);
    SearchHitList list{};
    st.singleRun = true;
    st.hitList = &list;
    st.countAll = true;
    searchtest::Search(c.data);
    ASSERT_EQ(list.count, c.hits.size());
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
      EXPECT_EQ(list.hits[i].offset, c.hits[i].first);
      EXPECT_EQ(list.hits[i].distance, c.hits[i].second);
    }
    std::free(list.hits);
    st.hitList = nullptr;
  }
  // The list grows by 1024 hits at a time and keeps what it had.
  ASSERT_EQ(Prepare("a", 0), 0);
  SearchHitList list{};
  st.singleRun = true;
  st.hitList = &list;
  st.countAll = true;
  EXPECT_TRUE(searchtest::Search(std::string(2500, 'a')));
  EXPECT_EQ(list.count, 2500u);
  EXPECT_EQ(list.capacity, 3072u);
  EXPECT_EQ(list.hits[2499].offset, 2499u);
  std::free(list.hits);
  st.hitList = nullptr;
  st.singleRun = false;
}

// Plain patterns are found by scanning for one of their bytes: hits at either edge of the
// data (flush against an unreadable page), near misses before them, folded bytes on either
// side, and the hex and Unicode forms; every start is checked against the naive search.
TEST(Kernels, ScanByteAtTheEdges) {
  GuardedBuffer buf;
  auto& st = search::State();
  const struct {
    const char* text;
    std::uint32_t flags;
    std::string data;
    bool found;
    std::size_t first;
  } cases[] = {
      {"needle42", SO_CASESENSITIVE, "needle42", true, 0},
      {"needle42", SO_CASESENSITIVE, "needle42 tail", true, 0},
      {"needle42", SO_CASESENSITIVE, "lead needle42", true, 5},
      {"needle42", SO_CASESENSITIVE, "needle4", false, 0},
      {"needle42", SO_CASESENSITIVE, "xx needle4", false, 0},
      {"needle42", SO_CASESENSITIVE, "42needle4x2 needle42", true, 12},
      {"needle42", SO_CASESENSITIVE, "NEEDLE42", false, 0},
      {"42ab", SO_CASESENSITIVE, "4242ab", true, 2},
      {"ab42", SO_CASESENSITIVE, "ab4ab42", true, 3},
      {"aab", SO_CASESENSITIVE, "aaaab", true, 2},
      {"zq", SO_CASESENSITIVE, "qzzq", true, 2},
      {"needle", 0, "xx NEEDLE", true, 3},
      {"NeEdLe", 0, "neeDLE", true, 0},
      {"needle42", 0, "Needle4 NEEDLE42", true, 8},
      {"\xC4rger", 0, "x \xE4RGER", true, 2},
      {"\xE4x", 0, "\xC4\xC4X", true, 1},
      {"\xE4", SO_OEM, "ab\x8E", true, 2},
      {"ne42", SO_WHOLEWORDS | SO_CASESENSITIVE, "xne42 ne42.", true, 6},
      {"ne42", SO_WHOLEWORDS, "xne42 NE42", true, 6},
      {"ne42", SO_WHOLEWORDS, "xne42 ne42x", false, 0},
      {"6E6565", SO_BYTESTRING, "xnee", true, 1},
      {"4E", SO_BYTESTRING, "n", false, 0},
      {"00FF", SO_BYTESTRING, std::string("\xFF\0\xFF", 3), true, 1},
      {"ab", SO_UNICODE, std::string("xa\0b\0", 5), true, 1},
      {"ab", SO_UNICODE, std::string("a\0B\0", 4), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.data);
    ASSERT_EQ(Prepare(c.text, c.flags), 0);
    const unsigned char* d = buf.Place(c.data);
    const auto& term = st.compiled.terms[0];
    auto ctx = Context(d, c.data.size());
    Hit h = term.kernel(ctx, term, 0);
    EXPECT_EQ(h.found, c.found);
    if (c.found) {
      EXPECT_EQ(h.first, c.first);
    }
    Reference ref{d, c.data.size(), st.fold, st.delimiter, term.folded, st.wholeWords};
    for (std::size_t s = 0; s < c.data.size(); ++s) {
      Hit want = ref.FindTerm(term, s);
      Hit got = term.kernel(ctx, term, s);
      ASSERT_EQ(got.found, want.found) << "start " << s;
      if (want.found) {
        EXPECT_EQ(got.first, want.first) << "start " << s;
        EXPECT_EQ(got.last, want.last) << "start " << s;
      }
    }
  }
}

}  // namespace
