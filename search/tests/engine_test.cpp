// The search libraries through their exports: export sets, multi-folder runs against find
// and grep, callbacks, statuses and single runs.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <chrono>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/win_files.h"
#include "platform/win_module.h"
#include "search/search_api.h"
#include "search_lib.h"
#include "search_test_util.h"
#include "zk_links.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;

using Engine = searchtest::SearchLib;

Engine& Full() {
  static Engine e("Trawlor.dll");
  return e;
}

TEST(SearchExports, FullHasTwelveSingleRunHasTen) {
  Engine full("Trawlor.dll");
  Engine single("Trawlet.dll");
  ASSERT_TRUE(full.module && single.module);
  const char* const singleNames[] = {"InitSingleSearchRun", "RunSingleSearchRun", "GetSearchStatus",
                                     "FreeHitList", "DoneSearchRun", "SetSearchResProc",
                                     "SetSearchProgressProc", "SetSetFileNameProc",
                                     "SetSetDirNameProc", "SetSkipFileProc"};
  for (const char* name : singleNames) {
    EXPECT_NE(win::GetProcAddress(full.module, name), nullptr) << name;
    EXPECT_NE(win::GetProcAddress(single.module, name), nullptr) << name;
  }
  for (const char* name : {"InitSearchRun", "RunSearchRun"}) {
    EXPECT_NE(win::GetProcAddress(full.module, name), nullptr) << name;
    EXPECT_EQ(win::GetProcAddress(single.module, name), nullptr) << name;
  }
  // Each library keeps its own run state.
  full.InitSearchRun(nullptr);
  EXPECT_EQ(full.GetSearchStatus(), SEARCH_ERR_NOFOLDERS);
  EXPECT_EQ(single.GetSearchStatus(), 0);
  full.DoneSearchRun();
  EXPECT_EQ(full.GetSearchStatus(), SEARCH_ERR_NOFOLDERS);
}

using searchtest::List;
using searchtest::Win;

struct Collector {
  std::vector<std::string> paths;
  std::vector<win::WIN32_FIND_DATAA> data;
  std::vector<int> hitCounts;
  std::vector<std::string> folders;
  int activity = 0;
  int cancelAtSignal = -1;  // the activity signal that answers "stop"
  std::vector<std::string> events;  // "R name" for each result, "S" for each activity signal
  int cancelAfter = -1;
  int answer = 1;
  int forbidden = 0;
};

int OnResult(void* user, SearchResult* r) {
  auto* c = static_cast<Collector*>(user);
  EXPECT_EQ(r->zero, 0);
  EXPECT_EQ(r->kind, SEARCH_KIND_FILE);
  EXPECT_EQ(r->innerPath[0], '\0');
  EXPECT_NE(r->findData, nullptr);
  std::string p = r->path;
  std::replace(p.begin(), p.end(), '\\', '/');
  c->paths.push_back(p);
  c->events.push_back("R " + fs::path(p).filename().string());
  c->data.push_back(*r->findData);
  c->hitCounts.push_back(r->hitCount);
  if (c->cancelAfter >= 0 && static_cast<int>(c->paths.size()) >= c->cancelAfter) return c->answer;
  return 1;
}
int OnFolder(void* user, const char* path) {
  static_cast<Collector*>(user)->folders.push_back(path);
  return 1;
}
int OnActivity(void* user, const char* arg) {
  EXPECT_EQ(arg, nullptr);
  auto* c = static_cast<Collector*>(user);
  c->events.push_back("S");
  return ++c->activity == c->cancelAtSignal ? 0 : 1;
}
int OnProgress(void* user, int) {
  ++static_cast<Collector*>(user)->forbidden;
  return 1;
}
int OnSkip(void* user, const char*) {
  ++static_cast<Collector*>(user)->forbidden;
  return 1;
}

struct RunSetup {
  std::uint32_t flags = SO_SUBFOLDERS;
  std::string folders;
  std::string include;
  std::string exclude;
  std::string text;
  std::int32_t sizeLow = 0, sizeHigh = 0;
  win::FILETIME dateLow{}, dateHigh{};
  std::array<std::int32_t, 6> attrs{2, 2, 2, 2, 2, 2};
};

std::int32_t RunFull(const RunSetup& s, Collector& c, bool callbacks = true) {
  Engine& e = Full();
  e.SetSearchResProc(&c, callbacks ? OnResult : nullptr);
  e.SetSetDirNameProc(&c, callbacks ? OnFolder : nullptr);
  e.SetSetFileNameProc(&c, callbacks ? OnActivity : nullptr);
  e.SetSearchProgressProc(&c, OnProgress);
  e.SetSkipFileProc(&c, OnSkip);
  SearchOptions o{};
  o.flags = s.flags;
  o.sizeLow = s.sizeLow;
  o.sizeHigh = s.sizeHigh;
  o.dateLow = s.dateLow;
  o.dateHigh = s.dateHigh;
  o.attrArchive = s.attrs[0];
  o.attrReadOnly = s.attrs[1];
  o.attrSystem = s.attrs[2];
  o.attrHidden = s.attrs[3];
  o.attrCompressed = s.attrs[4];
  o.attr40 = s.attrs[5];
  o.startFolders = s.folders.c_str();
  o.includeMasks = s.include.empty() ? nullptr : s.include.c_str();
  o.excludeMasks = s.exclude.empty() ? nullptr : s.exclude.c_str();
  o.searchText = s.text.c_str();
  e.InitSearchRun(&o);
  std::int32_t st = e.GetSearchStatus();
  if (st == 0) {
    e.RunSearchRun();
    st = e.GetSearchStatus();
  }
  e.DoneSearchRun();
  EXPECT_EQ(c.forbidden, 0);
  return st;
}

win::FILETIME FileTime(std::int64_t unixSeconds) {
  std::uint64_t t = static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
  return {static_cast<win::DWORD>(t), static_cast<win::DWORD>(t >> 32)};
}

void SetMtime(const fs::path& p, std::int64_t unixSeconds) {
  const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
  std::error_code ec;
  fs::last_write_time(p, std::chrono::file_clock::from_sys(sys), ec);
  ASSERT_FALSE(ec) << p << ": " << ec.message();
}

void Put(const fs::path& p, const std::string& content, std::int64_t mtime = 1600000000) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  SetMtime(p, mtime);
}

std::set<std::string> Lines(const std::string& cmd) {
  std::set<std::string> r;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return r;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    r.insert(s);
  }
  pclose(f);
  return r;
}

std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

class OracleTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ZK_REQUIRE_TOOL("find");
    ZK_REQUIRE_TOOL("grep");
    const fs::path r = dir_.path();
    Put(r / "readme.txt", "the needle is here\n", 1500000000);
    Put(r / "notes.TXT", "no match in this one\n", 1700000000);
    Put(r / "data.bin", std::string("\x01\x02needle\x03 \x02 needle\n", 19), 1650000000);
    Put(r / "big.log", std::string(5000, 'x') + " NEEDLE alpha\n", 1550000000);
    Put(r / "empty.txt", "", 1600000000);
    Put(r / "noext", "alpha beta\n", 1600000000);
    Put(r / "sub" / "a.txt", "alpha\nneedles everywhere\n", 1580000000);
    Put(r / "sub" / "b.c", "int needle = 1; beta\n", 1620000000);
    Put(r / "sub" / "deep" / "c.txt", "xneedle beta alpha\n", 1690000000);
    Put(r / "sub" / "deep" / "d.md", "needle.\n", 1520000000);
    Put(r / ".a" / "hidden.txt", "alpha needle\n", 1640000000);
    Put(r / "ro.txt", "read only needle\n", 1600000001);
    fs::permissions(r / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ZK_REQUIRE_LINK(zktest::MakeSymlink(r / "sub", r / "loop"));
    ZK_REQUIRE_LINK(zktest::MakeSymlink(r / "readme.txt", r / "link.txt"));
    ZK_REQUIRE_LINK(zktest::MakeDirSymlink(r, r / "sub" / "deep" / "up"));
  }
  std::string Root() const { return dir_.str(); }
  std::set<std::string> Search(RunSetup s) {
    s.folders = List({Win(dir_.path())});
    Collector c;
    EXPECT_EQ(RunFull(s, c), 0);
    EXPECT_EQ(c.paths.size(), Set(c.paths).size()) << "a file reported twice";
    return Set(c.paths);
  }
  zktest::TempDir dir_;
};

TEST_F(OracleTree, NameSizeDateAndAttributeFiltersAgreeWithFind) {
  const std::string f = "find " + Root() + " -type f";
  struct Case {
    const char* what;
    RunSetup run;
    std::string find;
  };
  std::vector<Case> cases;
  {
    RunSetup s;
    s.include = List({"*.txt"});
    cases.push_back({"mask", s, f + " -iname '*.txt'"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.exclude = List({"*.txt", "*.md"});
    cases.push_back({"exclude", s, f + " ! -iname '*.txt' ! -iname '*.md'"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags = 0;
    cases.push_back({"top level", s, f + " -maxdepth 1"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_SIZEBELOW;
    s.sizeHigh = 20;
    cases.push_back({"size below", s, f + " -size -20c"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_SIZEABOVE;
    s.sizeLow = 19;
    cases.push_back({"size above", s, f + " -size +19c"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_SIZEBETWEEN | SO_SIZEBELOW;
    s.sizeLow = 10;
    s.sizeHigh = 22;
    cases.push_back({"size between", s, f + " -size +10c -size -22c"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_DATEFROM | SO_TIMEWRITE;
    s.dateLow = FileTime(1600000000);
    cases.push_back({"date from", s, f + " -newermt @1599999999"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_DATEBETWEEN | SO_TIMEWRITE;
    s.dateLow = FileTime(1550000000);
    s.dateHigh = FileTime(1640000000);
    cases.push_back({"date between", s, f + " -newermt @1549999999 ! -newermt @1640000000"});
  }
  {
    RunSetup s;
    s.include = List({"*.txt"});
    s.flags |= SO_ATTRIBUTES;
    s.attrs[1] = 1;  // read-only set
    cases.push_back({"read-only", s, f + " -iname '*.txt' ! -perm -u+w"});
  }
  {
    RunSetup s;
    s.include = List({"*"});
    s.flags |= SO_ATTRIBUTES;
    s.attrs[1] = 0;  // read-only clear
    cases.push_back({"writable", s, f + " -perm -u+w"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto want = Lines(c.find);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(Search(c.run), want);
  }
}

TEST_F(OracleTree, ContentSearchAgreesWithGrep) {
  const std::string g = "grep -rl" ;
  const std::string r = " " + Root();
  auto both = [](std::set<std::string> a, const std::set<std::string>& b) {
    std::set<std::string> out;
    for (const auto& x : a)
      if (b.count(x)) out.insert(x);
    return out;
  };
  auto minus = [](std::set<std::string> a, const std::set<std::string>& b) {
    for (const auto& x : b) a.erase(x);
    return a;
  };
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::string include;
    std::string text;
    std::set<std::string> want;
  };
  const std::vector<Case> cases = {
      {"case-insensitive", SO_SUBFOLDERS, "", "needle", Lines(g + "iF needle" + r)},
      {"case-sensitive", SO_SUBFOLDERS | SO_CASESENSITIVE, "", "needle", Lines(g + "F needle" + r)},
      {"whole words", SO_SUBFOLDERS | SO_WHOLEWORDS | SO_CASESENSITIVE, "", "needle",
       Lines(g + "wF needle" + r)},
      {"masks", SO_SUBFOLDERS, List({"*.txt"}), "needle",
       Lines(g + "iF --include='*.txt' --include='*.TXT' needle" + r)},
      {"top level", 0, "", "needle", Lines("grep -liF needle $(find" + r + " -maxdepth 1 -type f)")},
      {"and", SO_SUBFOLDERS, "", "alpha AND beta", both(Lines(g + "iF alpha" + r), Lines(g + "iF beta" + r))},
      {"and not", SO_SUBFOLDERS, "", "alpha NOT beta",
       minus(Lines(g + "iF alpha" + r), Lines(g + "iF beta" + r))},
      {"hex", SO_SUBFOLDERS, "", "0x016E", {}},
      {"hex", SO_SUBFOLDERS, "", "026E65", Lines("grep -rlaP '\\x02ne'" + r)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup s;
    s.flags = c.flags | (std::string(c.what) == "hex" ? SO_BYTESTRING : 0);
    s.include = c.include.empty() ? List({"*"}) : c.include;
    s.text = c.text;
    EXPECT_EQ(Search(s), c.want);
  }
}

class WalkTest : public ::testing::Test {
 protected:
  fs::path root() const { return dir_.path(); }
  std::string Folders() const { return List({Win(root())}); }
  zktest::TempDir dir_;
};

TEST_F(WalkTest, MasksAsNamesAreSplit) {
  for (const char* n : {"README.TXT", "README", "readme.doc", "A", "AB", ".x", "x.y.txt"})
    Put(root() / n, "x");
  const struct {
    std::vector<std::string> include, exclude;
    std::set<std::string> names;
  } cases[] = {
      {{"*.TXT"}, {}, {"README.TXT", "x.y.txt"}},
      {{"README"}, {}, {"README.TXT", "README", "readme.doc"}},
      {{}, {}, {"README.TXT", "readme.doc", ".x", "x.y.txt"}},
      {{"*"}, {}, {"README.TXT", "README", "readme.doc", "A", "AB", ".x", "x.y.txt"}},
      {{"*"}, {"*"}, {}},
      {{"A?"}, {}, {"AB"}},
      {{"*?"}, {}, {"README.TXT", "README", "readme.doc", "A", "AB", "x.y.txt"}},
      {{"C:\\any\\folder\\read*.*"}, {"*.doc"}, {"README.TXT"}},
  };
  for (const auto& c : cases) {
    RunSetup s;
    s.flags = 0;
    s.folders = Folders();
    std::string inc, exc;
    for (const auto& m : c.include) inc += m + '\0';
    for (const auto& m : c.exclude) exc += m + '\0';
    s.include = inc.empty() ? "" : inc + '\0';
    s.exclude = exc.empty() ? "" : exc + '\0';
    Collector col;
    ASSERT_EQ(RunFull(s, col), 0);
    std::set<std::string> names;
    for (const auto& p : col.paths) names.insert(fs::path(p).filename().string());
    EXPECT_EQ(names, c.names) << (c.include.empty() ? "default" : c.include[0]);
  }
}

TEST_F(WalkTest, OrderFoldersCallbacksAndCounts) {
  Put(root() / "f1.txt", "aa aa");
  Put(root() / "z" / "f2.txt", "aaaa");
  Put(root() / ".a" / "f3.txt", "nothing");
  Put(root() / "empty.txt", "");
  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  s.text = "aa";
  s.flags = SO_SUBFOLDERS | SO_COUNTALL;
  Collector c;
  ASSERT_EQ(RunFull(s, c), 0);
  // Files of a folder come before its subfolders.
  ASSERT_EQ(c.paths.size(), 2u);
  EXPECT_EQ(fs::path(c.paths[0]).filename(), "f1.txt");
  EXPECT_EQ(c.hitCounts[0], 2);
  EXPECT_EQ(c.hitCounts[1], 3);
  std::set<std::string> folders(c.folders.begin(), c.folders.end());
  EXPECT_EQ(folders, (std::set<std::string>{Win(root()) + "\\", Win(root() / "z") + "\\",
                                            Win(root() / ".a") + "\\"}));
  EXPECT_EQ(c.folders.front(), Win(root()) + "\\");

  // Without count-all a hit counts once; without a text every file counts 0.
  s.flags = SO_SUBFOLDERS;
  Collector once;
  ASSERT_EQ(RunFull(s, once), 0);
  EXPECT_EQ(once.hitCounts, (std::vector<int>{1, 1}));
  s.text.clear();
  Collector names;
  ASSERT_EQ(RunFull(s, names), 0);
  EXPECT_EQ(names.paths.size(), 4u);
  EXPECT_EQ(names.hitCounts, (std::vector<int>(4, 0)));

  // A negated term: the empty file has no hit.
  s.text = "NOT aa";
  Collector negated;
  ASSERT_EQ(RunFull(s, negated), 0);
  ASSERT_EQ(negated.paths.size(), 1u);
  EXPECT_EQ(fs::path(negated.paths[0]).filename(), "f3.txt");
}

TEST_F(WalkTest, StartFoldersInListOrder) {
  Put(root() / "one" / "a", "x");
  Put(root() / "two" / "b", "x");
  RunSetup s;
  s.folders = List({Win(root() / "two"), Win(root() / "missing"), Win(root() / "one") + "\\"});
  s.include = List({"*"});
  Collector c;
  ASSERT_EQ(RunFull(s, c), 0);
  ASSERT_EQ(c.paths.size(), 2u);
  EXPECT_EQ(fs::path(c.paths[0]).filename(), "b");
  EXPECT_EQ(fs::path(c.paths[1]).filename(), "a");
  EXPECT_EQ(c.folders, (std::vector<std::string>{Win(root() / "two") + "\\",
                                                 Win(root() / "missing") + "\\",
                                                 Win(root() / "one") + "\\"}));
}

// The walk lists names first; what a criterion or a hit needs of the find data is the whole
// data as the listing has it, hidden and system bits included.
TEST_F(WalkTest, HitsCarryTheWholeFindData) {
  Put(root() / "a.txt", "a needle here");
  Put(root() / "b.log", "no");
  Put(root() / "sub" / "c.txt", "needle");
  Put(root() / "sub" / "big.txt", std::string(150000, 'x') + "needle");  // past the first read
#ifdef _WIN32
  const bool keeps = true;
#else
  const bool keeps = setxattr((root() / "b.log").c_str(), "user.zkprobe", "1", 1, 0) == 0;
#endif
  if (keeps) {
    ASSERT_TRUE(win::SetFileAttributesA(Win(root() / "a.txt").c_str(),
                                        win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM));
  }
  const struct {
    const char* what;
    const char* text;
    std::uint32_t flags;
    int hidden;  // attribute criterion: 1 set, 0 clear, 2 either
    std::set<std::string> names;
  } cases[] = {
      {"names", "", SO_SUBFOLDERS, 2, {"a.txt", "b.log", "c.txt", "big.txt"}},
      {"content", "needle", SO_SUBFOLDERS, 2, {"a.txt", "c.txt", "big.txt"}},
      {"hidden", "", SO_SUBFOLDERS | SO_ATTRIBUTES, 1, {"a.txt"}},
      {"not hidden", "needle", SO_SUBFOLDERS | SO_ATTRIBUTES, 0, {"c.txt", "big.txt"}},
      {"size", "", SO_SUBFOLDERS | SO_SIZEABOVE, 2, {"a.txt", "big.txt"}},
  };
  for (const auto& c : cases) {
    if (!keeps && c.flags & SO_ATTRIBUTES) continue;
    SCOPED_TRACE(c.what);
    RunSetup s;
    s.flags = c.flags;
    s.folders = Folders();
    s.include = List({"*"});
    s.text = c.text;
    s.sizeLow = 10;
    s.attrs[3] = c.hidden;
    Collector col;
    ASSERT_EQ(RunFull(s, col), 0);
    std::set<std::string> names;
    for (std::size_t i = 0; i < col.paths.size(); ++i) {
      names.insert(fs::path(col.paths[i]).filename().string());
      win::WIN32_FIND_DATAA want;
      win::HANDLE h = win::FindFirstFileA(Win(col.paths[i]).c_str(), &want);
      ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
      win::FindClose(h);
      const win::WIN32_FIND_DATAA& got = col.data[i];
      EXPECT_STREQ(got.cFileName, want.cFileName);
      EXPECT_EQ(got.dwFileAttributes, want.dwFileAttributes) << col.paths[i];
      EXPECT_EQ(got.nFileSizeLow, want.nFileSizeLow) << col.paths[i];
      EXPECT_EQ(got.ftLastWriteTime.dwLowDateTime, want.ftLastWriteTime.dwLowDateTime);
      EXPECT_EQ(got.ftLastWriteTime.dwHighDateTime, want.ftLastWriteTime.dwHighDateTime);
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(WalkTest, SizeModes) {
  Put(root() / "zero", "");
  Put(root() / "five", "12345");
  Put(root() / "ten", "1234567890");
  const struct {
    std::uint32_t flags;
    std::int32_t low, high;
    std::set<std::string> names;
  } cases[] = {
      {SO_SIZEABOVE, 0, 0, {"five", "ten"}},
      {SO_SIZEBELOW | SO_SIZEABOVE, 7, 6, {"zero", "five"}},
      {SO_SIZEBETWEEN, 0, 10, {"five"}},
      {SO_SIZEBELOW, 0, 0, {}},
  };
  for (const auto& c : cases) {
    RunSetup s;
    s.flags = c.flags;
    s.folders = Folders();
    s.include = List({"*"});
    s.sizeLow = c.low;
    s.sizeHigh = c.high;
    Collector col;
    ASSERT_EQ(RunFull(s, col), 0);
    std::set<std::string> names;
    for (const auto& p : col.paths) names.insert(fs::path(p).filename().string());
    EXPECT_EQ(names, c.names) << c.flags;
  }
}

TEST_F(WalkTest, CancelAndStatuses) {
  for (int i = 0; i < 5; ++i) Put(root() / ("f" + std::to_string(i)), "x");
  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  for (int answer : {0, 2}) {
    Collector c;
    c.cancelAfter = 2;
    c.answer = answer;
    EXPECT_EQ(RunFull(s, c), SEARCH_ERR_CANCELLED);
    EXPECT_EQ(c.paths.size(), 2u);
  }
  // A folder callback cancels too; the status outlives DoneSearchRun.
  {
    Engine& e = Full();
    Collector c;
    SearchOptions o{};
    o.startFolders = s.folders.c_str();
    e.SetSearchResProc(&c, OnResult);
    e.SetSetDirNameProc(&c, [](void*, const char*) { return 0; });
    e.InitSearchRun(&o);
    e.RunSearchRun();
    e.DoneSearchRun();
    EXPECT_EQ(e.GetSearchStatus(), SEARCH_ERR_CANCELLED);
    EXPECT_TRUE(c.paths.empty());
  }
  // An empty start-folder list, and a run after a failed Init.
  Collector c;
  s.folders = List({});
  EXPECT_EQ(RunFull(s, c), SEARCH_ERR_NOFOLDERS);
  s.folders = Folders();
  s.text = "a AND";
  Engine& e = Full();
  SearchOptions o{};
  o.flags = SO_SUBFOLDERS;
  o.startFolders = s.folders.c_str();
  o.searchText = s.text.c_str();
  e.SetSearchResProc(&c, OnResult);
  e.InitSearchRun(&o);
  EXPECT_EQ(e.GetSearchStatus(), SEARCH_ERR_OPERANDS);
  e.RunSearchRun();
  EXPECT_EQ(e.GetSearchStatus(), SEARCH_ERR_OPERANDS);
  EXPECT_TRUE(c.paths.empty());
  e.DoneSearchRun();
  // Overlong folder and mask texts.
  s.text.clear();
  s.folders = List({std::string(300, 'f')});
  EXPECT_EQ(RunFull(s, c), SEARCH_ERR_TOOLONG);
  s.folders = Folders();
  s.include = List({std::string(300, 'm')});
  EXPECT_EQ(RunFull(s, c), SEARCH_ERR_TOOLONG);
}

TEST_F(WalkTest, ActivitySignalEvery129Entries) {
  for (int i = 0; i < 300; ++i) Put(root() / ("f" + std::to_string(i)), "x");
  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  s.flags = 0;
  Collector c;
  ASSERT_EQ(RunFull(s, c), 0);
  EXPECT_EQ(c.paths.size(), 300u);
  EXPECT_EQ(c.activity, 302 / 129);  // "." and ".." count as entries
}

// A long folder: the results in listing order with their whole data, the activity signals
// between them where the entries fall, and a stop from either callback ends both there.
TEST_F(WalkTest, LongFolderReportsInListingOrderBetweenSignals) {
  for (int i = 0; i < 2400; ++i)
    Put(root() / ("f" + std::to_string(i) + (i % 4 == 3 ? ".log" : ".txt")), std::string(static_cast<std::size_t>(i % 50), 'x'));
  fs::create_directory(root() / "d.txt");
  fs::create_directory(root() / "e");
  // What the listing says: the order, the data, and where the signals fall.
  std::vector<std::string> want;
  std::vector<win::WIN32_FIND_DATAA> wantData;
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA((Win(root()) + "\\*").c_str(), &fd);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  int entries = 0;
  do {
    const std::string name = fd.cFileName;
    if (!(fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".txt") == 0) {
      want.push_back("R " + name);
      wantData.push_back(fd);
    }
    if (++entries % 129 == 0) want.push_back("S");
  } while (win::FindNextFileA(h, &fd));
  win::FindClose(h);
  ASSERT_EQ(entries, 2404);

  RunSetup s;
  s.folders = Folders();
  s.include = List({"*.txt"});
  s.flags = 0;
  Collector all;
  ASSERT_EQ(RunFull(s, all), 0);
  ASSERT_EQ(all.events, want);
  ASSERT_EQ(all.data.size(), wantData.size());
  for (std::size_t i = 0; i < wantData.size(); ++i) {
    EXPECT_STREQ(all.data[i].cFileName, wantData[i].cFileName);
    EXPECT_EQ(all.data[i].nFileSizeLow, wantData[i].nFileSizeLow) << wantData[i].cFileName;
    EXPECT_EQ(all.data[i].dwFileAttributes, wantData[i].dwFileAttributes) << wantData[i].cFileName;
    EXPECT_EQ(all.data[i].ftLastWriteTime.dwLowDateTime, wantData[i].ftLastWriteTime.dwLowDateTime);
  }

  Collector bySignal;
  bySignal.cancelAtSignal = 15;
  EXPECT_EQ(RunFull(s, bySignal), SEARCH_ERR_CANCELLED);
  const auto stop = std::find_if(want.begin(), want.end(), [n = 0](const std::string& e) mutable {
    return e == "S" && ++n == 15;
  });
  ASSERT_NE(stop, want.end());
  EXPECT_EQ(bySignal.events, std::vector<std::string>(want.begin(), stop + 1));

  Collector byResult;
  byResult.cancelAfter = 1400;
  byResult.answer = 0;
  EXPECT_EQ(RunFull(s, byResult), SEARCH_ERR_CANCELLED);
  ASSERT_EQ(byResult.paths.size(), 1400u);
  const auto last = std::find(want.begin(), want.end(), byResult.events.back());
  ASSERT_NE(last, want.end());
  EXPECT_EQ(byResult.events, std::vector<std::string>(want.begin(), last + 1));
}

// The same for a content search: hits and their counts in listing order, a file larger than
// a small read (its needles at the end), empty files, and a stop from the activity signal.
TEST_F(WalkTest, ContentHitsInListingOrderBetweenSignals) {
  std::map<std::string, int> needles;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "c" + std::to_string(i);
    std::string text(static_cast<std::size_t>(i % 37), '.');
    const int n = i % 3 == 0 ? i % 4 + 1 : 0;
    for (int k = 0; k < n; ++k) text += " needle";
    if (i == 200) text = std::string(300000, 'x') + "needle needle";
    if (i % 50 == 7) text.clear();
    Put(root() / name, text);
    needles[name] = i == 200 ? 2 : text.empty() ? 0 : n;
  }
  std::vector<std::string> want;
  std::vector<int> wantCounts;
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA((Win(root()) + "\\*").c_str(), &fd);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  int entries = 0;
  do {
    if (needles[fd.cFileName] > 0) {
      want.push_back(std::string("R ") + fd.cFileName);
      wantCounts.push_back(needles[fd.cFileName]);
    }
    if (++entries % 129 == 0) want.push_back("S");
  } while (win::FindNextFileA(h, &fd));
  win::FindClose(h);
  ASSERT_EQ(entries, 402);

  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  s.text = "needle";
  s.flags = SO_COUNTALL;
  Collector all;
  ASSERT_EQ(RunFull(s, all), 0);
  EXPECT_EQ(all.events, want);
  EXPECT_EQ(all.hitCounts, wantCounts);

  Collector bySignal;
  bySignal.cancelAtSignal = 2;
  EXPECT_EQ(RunFull(s, bySignal), SEARCH_ERR_CANCELLED);
  const auto stop = std::find_if(want.begin(), want.end(), [n = 0](const std::string& e) mutable {
    return e == "S" && ++n == 2;
  });
  ASSERT_NE(stop, want.end());
  EXPECT_EQ(bySignal.events, std::vector<std::string>(want.begin(), stop + 1));
}

TEST_F(WalkTest, ActivitySignalAfterTenMegabytesSearched) {
  Put(root() / "big", std::string(10485760, 'x'));
  Put(root() / "small", "x");
  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  s.flags = 0;
  s.text = "y";
  Collector c;
  ASSERT_EQ(RunFull(s, c), 0);
  EXPECT_EQ(c.activity, 1);
}

TEST_F(WalkTest, PipesLinksAndLoopsDoNotHangTheWalk) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in the file system (FIFOs) do not exist on Windows";
#else
  Put(root() / "a.txt", "needle");
  ASSERT_EQ(mkfifo((root() / "pipe.txt").c_str(), 0600), 0);
  fs::create_directory(root() / "sub");
  ZK_REQUIRE_LINK(zktest::MakeDirSymlink(root(), root() / "sub" / "back"));
  ZK_REQUIRE_LINK(zktest::MakeSymlink(root() / "pipe.txt", root() / "sub" / "pipelink.txt"));
  RunSetup s;
  s.folders = Folders();
  s.include = List({"*"});
  s.text = "needle";
  Collector c;
  ASSERT_EQ(RunFull(s, c), 0);
  ASSERT_EQ(c.paths.size(), 1u);
  EXPECT_EQ(fs::path(c.paths[0]).filename(), "a.txt");
#endif
}

class SingleRun : public ::testing::Test {
 protected:
  void Run(Engine& e, const std::string& path, const char* text, std::uint32_t flags = 0) {
    SingleSearchTarget t{};
    std::snprintf(t.path, sizeof t.path, "%s", path.c_str());
    SearchOptions o{};
    o.flags = flags;
    o.searchText = text;
    e.InitSingleSearchRun(&t, &o, &hits_);
    initStatus_ = e.GetSearchStatus();
    e.RunSingleSearchRun();
    status_ = e.GetSearchStatus();
  }
  void TearDown() override {
    for (Engine* e : {&Full(), &Single()}) {
      e->FreeHitList(&hits_);
      e->DoneSearchRun();
    }
  }
  static Engine& Single() {
    static Engine e("Trawlet.dll");
    return e;
  }
  zktest::TempDir dir_;
  SearchHitList hits_{};
  std::int32_t initStatus_ = -1, status_ = -1;
};

TEST_F(SingleRun, RecordsEveryHitAfterTheLastByte) {
  Put(dir_.path() / "f.txt", "aaaa xaa");
  Run(Single(), Win(dir_.path() / "f.txt"), "aa");
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(hits_.capacity, 1024u);
  ASSERT_EQ(hits_.count, 3u);
  EXPECT_EQ(hits_.hits[0].offset, 0u);
  EXPECT_EQ(hits_.hits[1].offset, 2u);
  EXPECT_EQ(hits_.hits[2].offset, 6u);
  EXPECT_EQ(hits_.hits[2].distance, 1u);
  Single().FreeHitList(&hits_);
  const SearchHitList zero{};
  EXPECT_EQ(std::memcmp(&hits_, &zero, sizeof zero), 0);
  Single().FreeHitList(&hits_);
  EXPECT_EQ(std::memcmp(&hits_, &zero, sizeof zero), 0);
}

TEST_F(SingleRun, MissingFileAndArchiveEntry) {
  Run(Full(), Win(dir_.path() / "missing.txt"), "aa");
  EXPECT_EQ(initStatus_, 0);
  EXPECT_EQ(status_, SEARCH_ERR_NOTFOUND);
  EXPECT_EQ(hits_.count, 0u);
  Single().FreeHitList(&hits_);
  // Entries inside archives cannot be extracted by this build.
  SingleSearchTarget t{};
  std::snprintf(t.path, sizeof t.path, "%s", Win(dir_.path() / "a.zip").c_str());
  std::snprintf(t.entryPath, sizeof t.entryPath, "inner.txt");
  SearchOptions o{};
  Single().InitSingleSearchRun(&t, &o, &hits_);
  EXPECT_EQ(Single().GetSearchStatus(), SEARCH_ERR_EXTRACT);
  EXPECT_EQ(t.tempFolder[0], '\0');
}

// A file that is shorter than its listing says is read only as far as it goes.
TEST(ContentSearch, FileThatShrankAfterListing) {
  zktest::TempDir dir;
  const fs::path p = dir.path() / "shrunk.txt";
  Put(p, "0123 needle");
  win::WIN32_FIND_DATAA fd{};
  fd.dwFileAttributes = win::FILE_ATTRIBUTE_ARCHIVE;
  fd.nFileSizeLow = 1 << 20;
  auto& st = search::State();
  ASSERT_EQ(searchtest::Prepare("needle", SO_COUNTALL), 0);
  EXPECT_TRUE(search::SearchFile(st, Win(p).c_str(), fd));
  EXPECT_EQ(st.lastHitCount, 1u);
  ASSERT_EQ(searchtest::Prepare("NOT needle", 0), 0);
  EXPECT_FALSE(search::SearchFile(st, Win(p).c_str(), fd));
  // A file that grew is searched as far as it was listed.
  fd.nFileSizeLow = 8;
  ASSERT_EQ(searchtest::Prepare("need", 0), 0);
  EXPECT_FALSE(search::SearchFile(st, Win(p).c_str(), fd));
  fd.nFileSizeLow = 9;
  EXPECT_TRUE(search::SearchFile(st, Win(p).c_str(), fd));
}

}  // namespace
