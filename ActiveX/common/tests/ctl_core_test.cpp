// The controls' window-free helpers: progress arithmetic and the remaining-time line, text
// formats with inserts, self-extractor names and records, and the listing with its filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_format.h"
#include "ctl_listing.h"
#include "ctl_progress.h"
#include "ctl_sfx.h"

namespace {

TEST(CtlProgress, PercentOfTheTotalAndItsBounds) {
  CCtlProgressMath m;
  m.Reset(0, 1000);
  EXPECT_EQ(m.Add(500), 100);  // nothing to count: always whole
  m.Reset(1000, 1000);
  EXPECT_EQ(m.Add(-5), 0);
  EXPECT_EQ(m.Add(250), 25);
  EXPECT_EQ(m.Add(999), 100);  // never past the total
  EXPECT_EQ(m.Done(), 1000u);
  // Totals past 32 bits.
  m.Reset(6ull << 30, 0);
  EXPECT_EQ(m.Add(0x7FFFFFFF), 33);
}

TEST(CtlProgress, RemainingTimeNeedsBytesAndTimeAndLeavesQuestionsOut) {
  CCtlProgressMath m;
  m.Reset(10'000'000, 0);
  m.Add(2'500'000);
  EXPECT_EQ(m.Estimate(9000), 0u);  // not more than 2,500,000 bytes yet
  m.Add(1);
  EXPECT_EQ(m.Estimate(4000), 0u);  // not more than 5 s since the start
  m.Add(2'500'001);
  // 10 s for half of it: 10 s left.
  EXPECT_EQ(m.Estimate(10'000), 9u);
  m.Add(2'500'001);
  EXPECT_EQ(m.Estimate(12'000), 0u);  // within 5 s of the last estimate

  // Ten seconds spent in a question do not count as work.
  m.Reset(10'000'000, 0);
  m.Pause(10'000);
  m.Add(5'000'001);
  EXPECT_EQ(m.Estimate(14'000), 0u);  // 4 s of work only
  m.Add(2'500'001);
  EXPECT_EQ(m.Estimate(20'000), 3u);
}

TEST(CtlProgress, RemainingTimeLine) {
  struct Row {
    DWORD seconds;
    UINT id;
    DWORD value;
  };
  const Row rows[] = {{0, 210, 5},   {3, 210, 5},   {5, 210, 5},   {6, 210, 10}, {56, 210, 60},
                      {59, 210, 60}, {60, 211, 1},  {61, 211, 2},  {75, 211, 2}, {90, 211, 1},
                      {120, 211, 2}, {3601, 211, 61}};
  for (const Row& r : rows) {
    const CtlRemainingText t = CtlRemaining(r.seconds);
    EXPECT_EQ(t.stringId, r.id) << r.seconds;
    EXPECT_EQ(t.value, r.value) << r.seconds;
  }
}

TEST(CtlFormat, InsertsStayText) {
  EXPECT_EQ(CtlFormatPrintf("Soll '%s' wirklich gel\xf6scht werden?", {"a%sb.txt"}),
            "Soll 'a%sb.txt' wirklich gel\xf6scht werden?");
  EXPECT_EQ(CtlFormatPrintf("Nr. %d von %lu, 100%%", {"3"}), "Nr. 3 von , 100%");
  EXPECT_EQ(CtlFormatPrintf("%-5.2f%", {"x"}), "x%");
  EXPECT_EQ(CtlFormatMessage("Von '%1' nach '%2'", {"C:\\a%2", "D:\\"}), "Von 'C:\\a%2' nach 'D:\\'");
  EXPECT_EQ(CtlFormatMessage("%3!d! KB\ngeändert am %1, %2", {"1. Mai", "12:00:00", "7"}),
            "7 KB\ngeändert am 1. Mai, 12:00:00");
  EXPECT_EQ(CtlFormatMessage("%1%n%%%4%", {"a"}), "a\r\n%%");
}

TEST(CtlSfx, NamesAndRecord) {
  EXPECT_EQ(CtlSfxNameOf("C:\\a\\backup.zip"), "C:\\a\\backup.exe");
  EXPECT_EQ(CtlSfxNameOf("C:\\a\\backup"), "C:\\a\\backup.exe");
  EXPECT_EQ(CtlSfxNameOf("C:\\a.b\\backup"), "C:\\a.b\\backup.exe");
  EXPECT_EQ(CtlSfxNameOf(std::string(256, 'x').c_str()), "");
  EXPECT_EQ(CtlSfxNameOf(std::string(300, 'x').c_str()), "");
  EXPECT_EQ(CtlExtensionOf("C:\\a.b\\c.Tar.GZ"), ".GZ");
  EXPECT_EQ(CtlExtensionOf("C:\\a.b\\c"), "");

  CtlSfxSettings s;
  s.system = 2;
  s.hintTitle = "Hinweis";
  s.command = std::string(400, 'c');
  SfxParams p;
  std::memset(&p, 0x5A, sizeof p);
  CtlFillSfxParams(s, p);
  EXPECT_EQ(p.system, 3);
  EXPECT_STREQ(p.hintTitle, "Hinweis");
  EXPECT_EQ(std::strlen(p.command), 255u);
  EXPECT_EQ(p.hintText[0], '\0');
}

ArcEntryRecord Record(const std::string& name, unsigned size, unsigned packed, bool encrypted = false) {
  ArcEntryRecord r = {};
  r.isEntry = 1;
  std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
  r.size = size;
  r.packedSize = packed;
  r.encrypted = encrypted;
  r.attributes = 0x20;
  r.dosStamp = (0x3C21u << 16) | 0x6000u;
  return r;
}

std::vector<std::string> Names(const CCtlListing& l, const char* folder, int flags) {
  std::vector<std::string> out;
  for (const CtlListEntry* e : l.Filter(folder, flags)) out.push_back(std::string(e->folder) + "|" + e->name);
  return out;
}

TEST(CtlListing, EntriesFoldersAndFilter) {
  CCtlListing l({true, true});
  l.Add(Record("a/b.txt", 100, 40));
  l.Add(Record("c.txt", 50, 50, true));
  l.Add(Record("a\\d\\e.txt", 300, 60));
  l.Add(Record("a\\d\\", 0, 0));  // a folder record: no file entry
  ArcEntryRecord skipped = Record("skip.txt", 1, 1);
  skipped.isEntry = 0;
  l.Add(skipped);
  l.SumFolders();

  using V = std::vector<std::string>;
  EXPECT_EQ(Names(l, "", 0), (V{"|a", "|c.txt"}));
  EXPECT_EQ(Names(l, "a", 0), (V{"a|..", "a|b.txt", "a|d"}));
  EXPECT_EQ(Names(l, "A", kCtlEnumOnlyThisFolder), (V{"a|b.txt"}));
  EXPECT_EQ(Names(l, "", kCtlEnumIncludeChilds), (V{"a|b.txt", "|c.txt", "a\\d|e.txt"}));
  EXPECT_EQ(Names(l, "a", kCtlEnumIncludeChilds | kCtlEnumIncludeFolder), (V{"a|b.txt", "a|d", "a\\d|e.txt"}));

  int seen = 0;
  for (const CtlListEntry& e : l.Entries()) {
    if (e.kind == kCtlFolder && std::string(e.name) == "a") {
      EXPECT_EQ(e.size, 400);
      EXPECT_EQ(e.packedSize, 100);
      EXPECT_EQ(e.ratio, 75);
      EXPECT_EQ(e.attributes, 0x10);
      ++seen;
    }
    if (e.kind == kCtlFolder && std::string(e.name) == "d") {
      EXPECT_EQ(e.level, 1);
      EXPECT_EQ(e.size, 300);
      ++seen;
    }
    if (std::string(e.name) == "c.txt") {
      EXPECT_EQ(e.attributes, 0x4020);
      EXPECT_EQ(e.ratio, 0);
      EXPECT_EQ(e.level, 0);
      ++seen;
    }
  }
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(l.HasFolder("A\\D"));
  EXPECT_FALSE(l.HasFolder("b"));
  const CtlListEntry* e = l.Filter("a\\d", kCtlEnumOnlyThisFolder)[0];
  EXPECT_EQ(CCtlListing::NameOf(*e, true), "a\\d\\e.txt");
  EXPECT_EQ(CCtlListing::NameOf(*e, false), "e.txt");
}

TEST(CtlListing, LongAndUnterminatedNamesAreCut) {
  CCtlListing l({false, false});
  ArcEntryRecord r = Record("", 1, 1);
  std::memset(r.name, 'n', sizeof r.name);  // no terminator in the field
  l.Add(r);
  r = Record(std::string(200, 'f') + "\\" + std::string(55, 'g'), 1, 1, true);
  l.Add(r);
  ASSERT_GE(l.Entries().size(), 4u);
  EXPECT_EQ(std::strlen(l.Entries()[0].name), 256u);
  const CtlListEntry& last = l.Entries().back();
  EXPECT_EQ(std::strlen(last.name), 55u);
  EXPECT_EQ(std::strlen(last.folder), 200u);
  EXPECT_EQ(last.attributes, 0x20);  // not marked without the option
  EXPECT_EQ(CtlRatio(5, 0), 0);
  EXPECT_EQ(CtlRatio(0x7FFFFFFF, 1), 0);  // MulDiv overflow
  EXPECT_EQ(CtlRatio(1, 3), 67);
}

}  // namespace
