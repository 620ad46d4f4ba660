// Target name patterns: splitting a pattern, the names it gives and the names it matches.
#include <gtest/gtest.h>

#include <string>

#include "kvx_fileop_core.h"

namespace {

std::string Question(std::size_t n) { return std::string(n, '?'); }

TEST(TargetPattern, SplitIntoNameAndExtensionPatterns) {
  struct Case {
    const char* pattern;
    std::string name;
    std::string extension;
  };
  const Case cases[] = {
      {"*.bak", Question(259), ".bak|"},
      {"*.*", Question(259), "." + Question(258)},
      {"Kopie_*", "Kopie_" + Question(253), "." + Question(258)},
      {"neu.txt", "neu|", ".txt|"},
      {"neu", "neu|", "." + Question(258)},
      {"a*.b*", "a" + Question(258), ".b" + Question(257)},
      {"x.y.z", "x.y|", ".z|"},
      {"a.b*", "a|", ".b" + Question(257)},
  };
  for (const Case& c : cases) {
    CString name, extension;
    KvxSplitTargetPattern(c.pattern, name, extension);
    EXPECT_EQ(std::string(name), c.name) << c.pattern;
    EXPECT_EQ(std::string(extension), c.extension) << c.pattern;
  }
}

TEST(TargetPattern, TargetNamesTakeTheSourcesCharactersByPosition) {
  struct Case {
    const char* pattern;
    const char* source;
    const char* target;
  };
  const Case cases[] = {
      {"*.bak", "report.doc", "report.bak"},
      {"*.bak", "C:\\daten\\report.doc", "report.bak"},
      {"Kopie_*", "report.doc", "Kopie_.doc"},
      {"Kopie_*", "langer-name.txt", "Kopie_-name.txt"},
      {"*.*", "README", "README"},
      {"*.*", "a.b.c", "a.b.c"},
      {"*.bak", "README", "README.bak"},
      {"Kopie_*", "README", "Kopie_"},
      {"neu.txt", "report.doc", "neu.txt"},
      {"r?p*.*", "report.doc", "report.doc"},
      {"??.d*", "report.doc", "re.doc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(KvxTargetNameFor(c.pattern, c.source)), c.target) << c.pattern << " " << c.source;
}

TEST(TargetPattern, MatchingIsByPositionAndCaseSensitive) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.bak", "report.bak", true},       {"*.bak", "C:\\x\\report.bak", true},
      {"*.bak", "report.BAK", false},      {"*.bak", "report.bakk", false},
      {"*.bak", "report.ba", false},       {"*.bak", "report", false},
      {"neu.txt", "neu.txt", true},        {"neu.txt", "neu2.txt", false},
      {"neu.txt", "ne.txt", false},        {"Kopie_*", "Kopie_x.doc", true},
      {"Kopie_*", "kopie_x.doc", false},   {"*.*", "anything", true},
  };
  for (const Case& c : cases) {
    CString name, extension;
    KvxSplitTargetPattern(c.pattern, name, extension);
    EXPECT_EQ(KvxMatchTargetPattern(name, extension, c.path) != FALSE, c.matches) << c.pattern << " " << c.path;
  }
}

}  // namespace

namespace {

TEST(RemainingTime, SecondsInStepsOfFiveAndMinutesRoundedUp) {
  struct Case {
    DWORD seconds;
    DWORD value;
    bool minutes;
  };
  const Case cases[] = {{0, 5, false},  {5, 5, false},   {6, 10, false},  {56, 60, false}, {59, 60, false},
                        {60, 1, true},  {61, 2, true},   {90, 1, true},   {91, 2, true},   {120, 2, true},
                        {150, 2, true}, {151, 3, true},  {3600, 60, true}};
  for (const Case& c : cases) {
    BOOL minutes = !c.minutes;
    EXPECT_EQ(KvxRemainingTimeValue(c.seconds, &minutes), c.value) << c.seconds;
    EXPECT_EQ(minutes != FALSE, c.minutes) << c.seconds;
  }
}

TEST(RemainingTime, EstimateFromTheBytesHandledSoFar) {
  EXPECT_EQ(KvxEstimateRemainingSeconds(1000, 250, 10000), 30u);
  EXPECT_EQ(KvxEstimateRemainingSeconds(1000, 0, 10000), 0u);
  EXPECT_EQ(KvxEstimateRemainingSeconds(1000, 1000, 10000), 0u);
  // Totals far beyond what 64 bits hold once multiplied by the milliseconds.
  EXPECT_EQ(KvxEstimateRemainingSeconds(1ull << 62, 1ull << 61, 60000), 60u);
}

}  // namespace
