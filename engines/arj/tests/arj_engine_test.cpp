// ZKArj32 through its exports: descriptors, listing with the summary, comments, extraction and
// test of the samples and of hand-built archives, volume sets and damaged archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tests/support/zk_test.h"
#include "arj_core.h"
#include "frame/engine_api.h"
#include "platform/control.h"
#include "platform/win.h"
#include "../../../tests/support/zk_engine_lib.h"
#include "../../../tests/support/zk_engine_ops.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using Engine = zktest::EngineLib;

Engine& Arj() { return zktest::SharedEngine("ZKArj32.dll"); }

#define REQUIRE_ENGINE()                                        \
  ASSERT_NE(Arj().lib, nullptr) << "ZKArj32 not loaded";  \
  ASSERT_EQ(Arj().bound, 45)

std::uint32_t Crc(const Bytes& b) { return arj::Crc32(b.data(), b.size()); }

// ---------------------------------------------------------------------------------------------
// Hand-built archives

void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
}

struct Member {
  std::string name;
  Bytes data{};        // stored as is (method 0 unless method is set)
  int method = 0;
  int flags = 0;
  int fileType = 0;
  int host = 0;
  unsigned attributes = 0x20;
  std::string comment{};
  bool badCrc = false;  // the data CRC in the header is wrong
  Bytes packed{};       // for a method other than 0: the packed bytes
  std::uint32_t size = 0;
};

Bytes Header(int fileType, int flags, int method, int host, std::uint32_t packed,
             std::uint32_t size, std::uint32_t crc, unsigned attributes, const std::string& name,
             const std::string& comment) {
  Bytes basic = {30, 6, 1, static_cast<unsigned char>(host), static_cast<unsigned char>(flags),
                 static_cast<unsigned char>(method), static_cast<unsigned char>(fileType), 0};
  Put32(basic, 0x5A2E6000);  // 2025-01-14 12:00
  Put32(basic, packed);
  Put32(basic, size);
  Put32(basic, crc);
  Put16(basic, 0);
  Put16(basic, attributes);
  Put16(basic, 0);
  basic.insert(basic.end(), name.begin(), name.end());
  basic.push_back(0);
  basic.insert(basic.end(), comment.begin(), comment.end());
  basic.push_back(0);
  Bytes h = {0x60, 0xEA};
  Put16(h, static_cast<unsigned>(basic.size()));
  h.insert(h.end(), basic.begin(), basic.end());
  Put32(h, arj::Crc32(basic.data(), basic.size()));
  Put16(h, 0);
  return h;
}

Bytes MakeArchive(const std::vector<Member>& members, const std::string& mainComment = "") {
  Bytes out = Header(2, 0, 0, 0, 0, 0, 0, 0, "TEST.ARJ", mainComment);
  for (const Member& m : members) {
    const Bytes& data = m.method == 0 ? m.data : m.packed;
    std::uint32_t size = m.method == 0 ? static_cast<std::uint32_t>(m.data.size()) : m.size;
    std::uint32_t crc = Crc(m.data) ^ (m.badCrc ? 1u : 0u);
    Bytes h = Header(m.fileType, m.flags, m.method, m.host, static_cast<std::uint32_t>(data.size()),
                     size, crc, m.attributes, m.name, m.comment);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  out.insert(out.end(), {0x60, 0xEA, 0, 0});
  return out;
}

std::string Save(const zktest::TempDir& dir, const std::string& name, const Bytes& b) {
  fs::path p = dir.path() / name;
  zktest::WriteFile(p, b);
  return p.string();
}

// ---------------------------------------------------------------------------------------------
// Driving the engine

using zktest::Listing;

Listing List(const std::string& archive, const std::vector<std::string>& masks = {},
             bool comments = true) {
  return zktest::List(Arj(), archive, masks, comments);
}

struct Calls {
  int replaceAnswer = 0;
  int replaceCalls = 0;
  std::vector<std::string> names;
  std::vector<int> progress;  // byte deltas
};
int ProgressProc(void* user, int, int bytes) {
  static_cast<Calls*>(user)->progress.push_back(bytes);
  return 1;
}
int ReplaceProc(void* user, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  auto* c = static_cast<Calls*>(user);
  c->replaceCalls++;
  return c->replaceAnswer;
}
void NameProc(void* user, const char* name, const char*) {
  static_cast<Calls*>(user)->names.push_back(name);
}

struct ExtractOptions {
  std::string outDir;
  bool keepPaths = true;
  std::vector<std::string> masks;
  Calls* calls = nullptr;
  bool test = false;
};

// The callbacks of the calls record, registered once the archive is open.
void Register(zktest::EngineLib& e, Calls* calls, bool progress) {
  e.SetOkToReplaceProc(calls, ReplaceProc);
  e.SetSetFileNameProc(calls, NameProc);
  if (progress) e.SetSetProgressProc(calls, ProgressProc);
}

ArchiveStatus Extract(const std::string& archive, const ExtractOptions& o) {
  zktest::ExtractOptions x;
  x.out = o.outDir;
  x.keepPaths = o.keepPaths;
  x.masks = o.masks;
  x.test = o.test;
  if (o.calls) x.onOpen = [&](zktest::EngineLib& e) { Register(e, o.calls, true); };
  return zktest::Extract(Arj(), archive, x);
}

// Files below a folder, relative path with '/' -> contents.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> out;
  if (!fs::exists(root)) return out;
  for (auto& p : fs::recursive_directory_iterator(root))
    if (p.is_regular_file()) out[fs::relative(p.path(), root).generic_string()] = zktest::ReadFile(p.path());
  return out;
}

// Lower-cased keys: the peer tool may keep the stored case or not.
std::map<std::string, Bytes> Lower(const std::map<std::string, Bytes>& t) {
  std::map<std::string, Bytes> out;
  for (auto& [k, v] : t) {
    std::string l = k;
    std::transform(l.begin(), l.end(), l.begin(), ::tolower);
    out[l] = v;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Samples

struct Expected {
  const char* name;
  bool dir;
  std::uint32_t size;
  std::uint32_t crc;  // 0: not checked (split parts carry their own CRCs)
  int method;
};

struct SampleCase {
  const char* file;
  const char* mainComment;
  std::vector<Expected> entries;
};

const Expected kText{"TEXT.TXT", false, 15498, 0x9bd160fa, 0};
const Expected kExe{"EXE\\TEST.EXE", false, 45056, 0xcfb109c8, 0};
const Expected kJpg{"JPG\\TEST.JPG", false, 40372, 0x088814e3, 0};

Expected WithMethod(Expected e, int m) {
  e.method = m;
  return e;
}

const char kComment[] =
    "TEST COMMENT\nTEST COMMENT\nTEST COMMENT\nTEST COMMENT\nTEST COMMENT\nTEST COMMENT\nTEST "
    "COMMENT\nTEST COMMENT\nTEST COMMENT\nTEST COMMEN\n";

std::vector<SampleCase> Samples() {
  std::vector<SampleCase> v;
  for (int m = 0; m <= 4; m++) {
    static const char* files[] = {"ARJM0.ARJ", "ARJM1.ARJ", "ARJM2.ARJ", "ARJM3.ARJ", "ARJM4.ARJ"};
    v.push_back({files[m], "",
                 {WithMethod(kText, m), WithMethod(kExe, m), WithMethod(kJpg, m == 4 ? 0 : m)}});
  }
  v.push_back({"ARJCMNT.ARJ", kComment,
               {{"COMMENT.TXT", false, 138, 0xd0ed8967, 1}, WithMethod(kText, 1),
                WithMethod(kExe, 1), WithMethod(kJpg, 1)}});
  v.push_back({"Arj.store.split.arj", "",
               {{"EXE\\TEST.EXE", false, 45056, 0, 0},
                {"JPG\\TEST.JPG", false, 40372, 0, 0},
                {"EXE\\", true, 0, 0, 0},
                {"JPG\\", true, 0, 0, 0},
                {"TECT.TXT", false, 15498, 0, 0}}});
  return v;
}

const std::map<std::string, std::uint32_t> kSplitCrcs = {
    {"EXE/TEST.EXE", 0xcfb109c8}, {"JPG/TEST.JPG", 0x088814e3}, {"TECT.TXT", 0x9bd160fa}};

TEST(ArjEngine, ExportsAndDescriptors) {
  REQUIRE_ENGINE();
  Engine& e = Arj();
  int versions[2] = {0, 0};
  e.GetVersionDesc(versions);
  EXPECT_EQ(versions[0], 25);
  ArcerDesc d{};
  EXPECT_EQ(e.GetArcerDesc(&d), 0);
  const int want[10] = {975, 25, 1, 16, 16, 1, 25, 16, 0, 1};
  for (int i = 0; i < 10; i++) EXPECT_EQ(d.word[i], want[i]) << "word " << i;
  ArcerDesc other{};
  EXPECT_EQ(e.GetArcerVerDesc(25, &other), 0);
  EXPECT_EQ(other.word[0], 975);
  ArcerDesc untouched{};
  EXPECT_EQ(e.GetArcerVerDesc(12, &untouched), 9964);
  EXPECT_EQ(untouched.word[0], 0);
  EXPECT_EQ(e.SetArcerVerStats(12, &d), 9964);
  // Writers not offered.
  e.BuildUnDamagedArc("x", nullptr, nullptr);
  EXPECT_EQ(e.GetArchiveStatus(), 32770);
}

TEST(ArjEngine, SamplesListPerManifest) {
  REQUIRE_ENGINE();
  for (const SampleCase& c : Samples()) {
    SCOPED_TRACE(c.file);
    ZK_REQUIRE_FIXTURE(path, std::string("arj/") + c.file);
    Listing l = List(path.string());
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.records.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); i++) {
      const Expected& x = c.entries[i];
      const ArcEntryRecord& r = l.records[i];
      EXPECT_STREQ(r.name, x.name);
      EXPECT_EQ(r.size, x.size) << x.name;
      if (x.crc) { EXPECT_EQ(r.crc32, x.crc) << x.name; }
      EXPECT_EQ(r.method, x.method) << x.name;
      EXPECT_EQ(r.encrypted, 0);
      EXPECT_EQ(r.isEntry, 1);
    }
    Engine& e = Arj();
    e.InitArcFile(path.string().c_str());
    ArcComment cm{};
    e.GetMainCommentArc(&cm);
    EXPECT_EQ(std::string(cm.text ? cm.text : "", cm.length), c.mainComment);
    std::free(cm.text);
    e.DoneArcFile();
  }
}

TEST(ArjEngine, SummaryOfCommentSample) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "arj/ARJCMNT.ARJ");
  Engine& e = Arj();
  e.InitArcFile(path.string().c_str());
  ArcExtraInfo info;
  std::memset(&info, 0x55, sizeof info);
  e.GetExtraInfoArc(&info);
  ASSERT_EQ(e.GetArchiveStatus(), 0);
  EXPECT_EQ(info.word[0], 2);
  EXPECT_EQ(info.word[1], 1);  // minimum version of the first entry
  EXPECT_EQ(info.word[3], 16);
  EXPECT_EQ(info.word[4], 1);  // main comment only
  EXPECT_EQ(info.word[6], 0);
  EXPECT_EQ(info.word[8], 1);  // MS-DOS
  EXPECT_EQ(info.word[9], 4);
  EXPECT_EQ(info.word[10], 25 + 2752 + 18962 + 38930);
  EXPECT_EQ(info.word[11], 138 + 15498 + 45056 + 40372);
  EXPECT_EQ(info.word[12], (25 + 2752 + 18962 + 38930) * 100 / (138 + 15498 + 45056 + 40372));
  for (int i = 13; i < 23; i++) EXPECT_EQ(info.word[i], 0);
  e.DoneArcFile();
}

TEST(ArjEngine, SamplesExtractAndTest) {
  REQUIRE_ENGINE();
  for (const SampleCase& c : Samples()) {
    SCOPED_TRACE(c.file);
    ZK_REQUIRE_FIXTURE(path, std::string("arj/") + c.file);
    zktest::TempDir out;
    ExtractOptions o;
    o.test = true;
    EXPECT_EQ(Extract(path.string(), o), 0);
    EXPECT_TRUE(Tree(out.path()).empty());
    o.test = false;
    o.outDir = out.str();
    ASSERT_EQ(Extract(path.string(), o), 0);
    auto tree = Tree(out.path());
    std::size_t files = 0;
    for (const Expected& x : c.entries) {
      if (x.dir) {
        std::string d = x.name;
        d.pop_back();
        EXPECT_TRUE(fs::is_directory(out.path() / d)) << d;
        continue;
      }
      files++;
      std::string key = x.name;
      std::replace(key.begin(), key.end(), '\\', '/');
      ASSERT_TRUE(tree.count(key)) << key;
      EXPECT_EQ(tree[key].size(), x.size);
      std::uint32_t want = x.crc ? x.crc : kSplitCrcs.at(key);
      EXPECT_EQ(Crc(tree[key]), want) << key;
    }
    EXPECT_EQ(tree.size(), files);
  }
}

// The same bytes as the peer tools extract.
TEST(ArjEngine, SamplesMatchPeerTools) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_TOOL("arj");
  ZK_REQUIRE_TOOL("7z");
  for (const SampleCase& c : Samples()) {
    SCOPED_TRACE(c.file);
    ZK_REQUIRE_FIXTURE(path, std::string("arj/") + c.file);
    zktest::TempDir ours;
    ExtractOptions o;
    o.outDir = ours.str();
    ASSERT_EQ(Extract(path.string(), o), 0);
    auto mine = Lower(Tree(ours.path()));
    {
      zktest::TempDir theirs;
      bool split = std::string(c.file).find("split") != std::string::npos;
      ASSERT_EQ(zktest::Run("cd '" + theirs.str() + "' && arj x -y " + (split ? "-v " : "") +
                            "'" + path.string() +
                            "' >/dev/null 2>&1 </dev/null"),
                0);
      EXPECT_EQ(Lower(Tree(theirs.path())), mine) << "arj";
    }
    if (std::string(c.file).find("split") == std::string::npos) {
      zktest::TempDir theirs;
      ASSERT_EQ(zktest::Run("7z x -y -o'" + theirs.str() + "' '" + path.string() +
                            "' >/dev/null 2>&1 </dev/null"),
                0);
      EXPECT_EQ(Lower(Tree(theirs.path())), mine) << "7z";
    }
  }
}

TEST(ArjEngine, MasksAndFlatExtraction) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "arj/ARJM1.ARJ");
  Listing l = List(path.string(), {"EXE\\*.*"});
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_STREQ(l.records[0].name, "EXE\\TEST.EXE");
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  o.keepPaths = false;
  o.masks = {"EXE\\*.EXE", "TEXT.TXT"};
  Calls calls;
  o.calls = &calls;
  ASSERT_EQ(Extract(path.string(), o), 0);
  auto tree = Tree(out.path());
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(Crc(tree["TEST.EXE"]), 0xcfb109c8u);
  EXPECT_EQ(Crc(tree["TEXT.TXT"]), 0x9bd160fau);
  EXPECT_EQ(calls.names, (std::vector<std::string>{"\\TEXT.TXT", "\\EXE\\TEST.EXE"}));
  // Progress came with byte deltas.
  long long sum = 0;
  for (int b : calls.progress) sum += b;
  EXPECT_GT(sum, 0);

  // Replace question: skip keeps the file, cancel stops with 2926.
  zktest::WriteFile(out.path() / "TEXT.TXT", Bytes{'x'});
  calls = Calls();
  calls.replaceAnswer = 1;
  ASSERT_EQ(Extract(path.string(), o), 0);
  EXPECT_EQ(calls.replaceCalls, 2);
  EXPECT_EQ(zktest::ReadFile(out.path() / "TEXT.TXT"), Bytes{'x'});
  calls = Calls();
  calls.replaceAnswer = 2;
  EXPECT_EQ(Extract(path.string(), o), 2926);
  EXPECT_EQ(zktest::ReadFile(out.path() / "TEXT.TXT"), Bytes{'x'});
}

TEST(ArjEngine, ProgressDeltasOfOneEntry) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  // 100,000 stored bytes: pieces of 65,536.
  Member m{"BIG.BIN", zktest::RandomBytes(100000, 3)};
  std::string a = Save(dir, "p.arj", MakeArchive({m}));
  Calls calls;
  ExtractOptions o;
  o.outDir = (dir.path() / "out").string();
  o.calls = &calls;
  ASSERT_EQ(Extract(a, o), 0);
  EXPECT_EQ(calls.progress, (std::vector<int>{65536, 100000 - 65536}));
}

// ---------------------------------------------------------------------------------------------
// Damage and hostile input

TEST(ArjEngine, VolumeSetWithMissingVolume) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(first, "arj/Arj.store.split.arj");
  zktest::TempDir dir;
  for (const char* ext : {".arj", ".a02", ".a03", ".a04", ".a05"}) {
    fs::path from = first;
    from.replace_extension(ext);
    fs::copy_file(from, dir.path() / ("set" + std::string(ext)));
  }
  std::string a = (dir.path() / "set.arj").string();
  Listing l = List(a);
  EXPECT_EQ(l.status, 0);
  ASSERT_GE(l.records.size(), 1u);
  EXPECT_STREQ(l.records[0].name, "EXE\\TEST.EXE");
  // The split file is not written short.
  ExtractOptions o;
  o.outDir = (dir.path() / "out").string();
  EXPECT_EQ(Extract(a, o), 9952);
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "EXE" / "TEST.EXE"));
}

TEST(ArjEngine, FlippedByteGivesCrcError) {
  REQUIRE_ENGINE();
  struct Case {
    const char* file;
    std::size_t offset;  // inside the first entry's data
  };
  for (Case c : {Case{"ARJM0.ARJ", 51 + 50 + 100}, Case{"ARJM1.ARJ", 1501},
                 Case{"ARJM4.ARJ", 1501}}) {
    SCOPED_TRACE(c.file);
    ZK_REQUIRE_FIXTURE(path, std::string("arj/") + c.file);
    zktest::TempDir dir;
    Bytes b = zktest::ReadFile(path);
    b[c.offset] ^= 0x10;
    std::string a = Save(dir, "bad.arj", b);
    ExtractOptions o;
    o.test = true;
    ArchiveStatus st = Extract(a, o);
    EXPECT_TRUE(st == 9962 || st == 9964) << st;
    // The damaged first entry is deleted and the loop ends.
    o.test = false;
    o.outDir = (dir.path() / "out").string();
    st = Extract(a, o);
    EXPECT_TRUE(st == 9962 || st == 9964) << st;
    EXPECT_TRUE(Tree(dir.path() / "out").empty());
  }
  // Stored data: always the CRC.
  ZK_REQUIRE_FIXTURE(path, "arj/ARJM0.ARJ");
  zktest::TempDir dir;
  Bytes b = zktest::ReadFile(path);
  b[51 + 50 + 100] ^= 0x80;
  ExtractOptions o;
  o.test = true;
  EXPECT_EQ(Extract(Save(dir, "bad.arj", b), o), 9962);
}

TEST(ArjEngine, MainHeaderSearch) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  Member m{"A.TXT", Bytes{'h', 'i'}};
  Bytes arc = MakeArchive({m});
  struct Case {
    std::size_t headSize;
    ArchiveStatus status;
  };
  for (Case c : {Case{0, 0}, Case{30000, 0}, Case{70000, 9968}}) {
    SCOPED_TRACE(c.headSize);
    Bytes b = zktest::RandomBytes(c.headSize, 9);
    // A marker pair without a valid header inside the head.
    if (c.headSize > 100) {
      b[50] = 0x60;
      b[51] = 0xEA;
      b[52] = 40;
      b[53] = 0;
    }
    b.insert(b.end(), arc.begin(), arc.end());
    Listing l = List(Save(dir, "s.exe", b));
    EXPECT_EQ(l.status, c.status);
    if (c.status == 0) {
      ASSERT_EQ(l.records.size(), 1u);
      EXPECT_STREQ(l.records[0].name, "A.TXT");
      ExtractOptions o;
      o.outDir = (dir.path() / "out").string();
      EXPECT_EQ(Extract(Save(dir, "s.exe", b), o), 0);
      EXPECT_EQ(zktest::ReadFile(dir.path() / "out" / "A.TXT"), m.data);
      fs::remove_all(dir.path() / "out");
    }
  }
  // A main comment above 2048 characters is not kept.
  Engine& e = Arj();
  e.InitArcFile(Save(dir, "c.arj", MakeArchive({m}, std::string(2049, 'c'))).c_str());
  ArcComment cm{};
  e.GetMainCommentArc(&cm);
  EXPECT_EQ(cm.text, nullptr);
  EXPECT_EQ(cm.length, 0);
  // Extraction after a test in the same opened archive writes files.
  e.TestArc();
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.SetOutputPath((dir.path() / "after").string().c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  e.ExtractFileMaskListArc(&ml);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  EXPECT_EQ(zktest::ReadFile(dir.path() / "after" / "A.TXT"), m.data);
  // Missing file, not an archive, empty archive.
  Listing missing = List((dir.path() / "none.arj").string());
  EXPECT_EQ(missing.status, 2);
  Listing notArj = List(Save(dir, "n.arj", zktest::RandomBytes(5000, 1)));
  EXPECT_EQ(notArj.status, 9968);
  Listing empty = List(Save(dir, "e.arj", MakeArchive({})));
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.records.empty());
}

TEST(ArjEngine, EntryKindsAndNames) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  Member folder{"SUB"};
  folder.fileType = 3;
  folder.attributes = 0x10;
  Member longName{std::string(300, 'N')};
  Member name255{std::string(251, 'M') + ".TXT"};
  Member withComment{"C.TXT", Bytes{'c'}};
  withComment.comment = "entry note";
  Member garbled{"G.TXT", Bytes{'g'}};
  garbled.flags = 1;
  std::string a = Save(dir, "k.arj", MakeArchive({folder, longName, name255, withComment, garbled}));
  Listing l = List(a);
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), 5u);
  EXPECT_STREQ(l.records[0].name, "SUB\\");
  EXPECT_EQ(std::string(l.records[1].name), std::string(255, 'N'));
  EXPECT_EQ(std::string(l.records[2].name), name255.name);
  EXPECT_EQ(l.comments[3], "entry note");
  EXPECT_EQ(l.records[4].encrypted, 1);
  // Without entry comments switched on the comment is not loaded.
  Listing plain = List(a, {}, false);
  EXPECT_EQ(plain.records[3].commentLength, 0);

  Engine& e = Arj();
  e.InitArcFile(a.c_str());
  ArcExtraInfo info{};
  e.GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[4], 2);
  EXPECT_EQ(info.word[6], 1);
  e.DoneArcFile();

  // The garbled entry is refused; nothing of it is written and nothing behind it.
  Member after{"AFTER.TXT", Bytes{'a'}};
  a = Save(dir, "g.arj", MakeArchive({folder, withComment, garbled, after}));
  ExtractOptions o;
  o.test = true;
  EXPECT_EQ(Extract(a, o), 9961);
  o.test = false;
  o.outDir = (dir.path() / "out").string();
  EXPECT_EQ(Extract(a, o), 9961);
  EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "SUB"));
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "C.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "G.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "AFTER.TXT"));
}

TEST(ArjEngine, EmptyUnknownMethodAndTruncated) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  Member empty{"EMPTY.TXT"};
  std::string a = Save(dir, "e.arj", MakeArchive({empty}));
  ExtractOptions o;
  o.outDir = (dir.path() / "out").string();
  ASSERT_EQ(Extract(a, o), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "EMPTY.TXT"));
  EXPECT_EQ(fs::file_size(dir.path() / "out" / "EMPTY.TXT"), 0u);

  Member m5{"M5.BIN", Bytes{1, 2, 3}};
  m5.method = 5;
  m5.packed = Bytes{9, 9, 9};
  m5.size = 3;
  std::string b = Save(dir, "m5.arj", MakeArchive({m5}));
  EXPECT_EQ(Extract(b, o), 9962);
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "M5.BIN"));

  // Cut inside the compressed data of the first entry.
  ZK_REQUIRE_FIXTURE(path, "arj/ARJM1.ARJ");
  Bytes cut = zktest::ReadFile(path);
  cut.resize(51 + 50 + 1000);
  ExtractOptions t;
  t.test = true;
  ArchiveStatus st = Extract(Save(dir, "cut.arj", cut), t);
  EXPECT_EQ(st, 9968);
}

TEST(ArjEngine, TraversalNamesStayInsideOutputFolder) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  std::vector<Member> members;
  for (const char* n : {"../evil1.txt", "..\\..\\evil2.txt", "/abs/evil3.txt", "C:\\evil4.txt",
                        "SUB/../../evil5.txt", "\\\\server\\share\\evil6.txt"})
    members.push_back(Member{n, Bytes{'e'}});
  std::string a = Save(dir, "t.arj", MakeArchive(members));
  fs::path out = dir.path() / "deep" / "out";
  fs::create_directories(out);
  ExtractOptions o;
  o.outDir = out.string();
  Extract(a, o);
  for (auto& p : fs::recursive_directory_iterator(dir.path())) {
    if (!p.is_regular_file() || p.path().filename() == "t.arj") continue;
    std::string rel = fs::relative(p.path(), out).generic_string();
    EXPECT_EQ(rel.rfind("..", 0), std::string::npos) << "written outside: " << p.path();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

struct SourceTree {
  zktest::TempDir dir;
  fs::path src() const { return dir.path() / "src"; }
  void Put(const std::string& rel, const Bytes& data) const {
    fs::path p = src() / rel;
    fs::create_directories(p.parent_path());
    zktest::WriteFile(p, data);
  }
  std::string Archive() const { return (dir.path() / "new.arj").string(); }
};

Bytes TextBytes(std::size_t n, unsigned seed) {
  std::string words[] = {"lorem ", "ipsum ", "dolor ", "sit\n", "amet, ", "consectetur "};
  std::mt19937 g(seed);
  Bytes out;
  while (out.size() < n) {
    const std::string& w = words[g() % 6];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

ArchiveStatus Compress(const std::string& archive, const std::string& input,
                       const std::vector<std::string>& masks, bool create, int rate = 1,
                       Calls* calls = nullptr) {
  zktest::AddOptions o;
  o.input = input;
  o.masks = masks;
  o.create = create;
  o.rate = rate;
  if (calls) o.onOpen = [&](zktest::EngineLib& e) { Register(e, calls, false); };
  return zktest::Add(Arj(), archive, o);
}

ArchiveStatus Delete(const std::string& archive, const std::vector<std::string>& masks) {
  return zktest::Delete(Arj(), archive, masks);
}

// Header and data bytes of each entry, by name.
std::map<std::string, Bytes> RawEntries(const std::string& archive) {
  Listing l = List(archive, {}, false);
  Bytes all = zktest::ReadFile(archive);
  std::map<std::string, Bytes> out;
  for (const ArcEntryRecord& r : l.records) {
    std::size_t from = r.headerOffset, to = from + r.headerSize + r.packedSize;
    out[r.name] = Bytes(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
  }
  return out;
}

// 7zz t finds no error (it takes a byte behind the last code for damage) and 7zz x gives the
// files; arj t passes and arj x gives the files (lower-cased names).
void CheckWithArj(const std::string& archive, const std::map<std::string, Bytes>& want) {
  if (zktest::NeedTool("7zz")) {
    zktest::TempDir out;
    fs::path log = out.path() / "7zz.log";
    EXPECT_EQ(zktest::Run("7zz t '" + archive + "' >'" + log.string() + "' 2>&1"), 0);
    Bytes text = zktest::ReadFile(log);
    std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("Everything is Ok"), std::string::npos) << s;
    fs::path files = out.path() / "x";
    ASSERT_EQ(zktest::Run("7zz x -y -o'" + files.string() + "' '" + archive + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(Lower(Tree(files)), Lower(want)) << "7zz";
  }
  if (!zktest::NeedTool("arj")) return;
  if (zktest::Run("arj t -y '" + archive + "' >/dev/null 2>&1 </dev/null") != 0) {
    zktest::Run("arj t -y '" + archive + "' </dev/null | tail -5");
    ADD_FAILURE() << "arj t failed on " << archive;
  }
  zktest::TempDir out;
  ASSERT_EQ(zktest::Run("cd '" + out.str() + "' && arj x -y '" + archive +
                        "' >/dev/null 2>&1 </dev/null"),
            0);
  // Folders come out as folders: the names hold '/' with the path-separator flag.
  EXPECT_EQ(Lower(Tree(out.path())), Lower(want));
}

std::map<std::string, Bytes> OurExtraction(const std::string& archive) {
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  EXPECT_EQ(Extract(archive, o), 0);
  return Tree(out.path());
}

}  // namespace

TEST(ArjWriter, CreateAtEveryRate) {
  REQUIRE_ENGINE();
  SourceTree t;
  std::map<std::string, Bytes> files = {{"A.TXT", TextBytes(70000, 1)},
                                        {"SUB/RAND.BIN", zktest::RandomBytes(20000, 2)},
                                        {"SUB/TWO.TXT", Bytes{'h', 'i'}},
                                        {"EMPTY.DAT", Bytes()},
                                        {"LONGFILENAME.TXT", TextBytes(3000, 3)}};
  for (auto& [k, v] : files) t.Put(k, v);
  for (int rate = 1; rate <= 4; rate++) {
    SCOPED_TRACE(rate);
    fs::remove(t.Archive());
    Calls calls;
    ASSERT_EQ(Compress(t.Archive(), t.src().string(),
                       {"A.TXT", "SUB\\RAND.BIN", "SUB\\TWO.TXT", "EMPTY.DAT", "LONGFILENAME.TXT"},
                       true, rate, &calls),
              0);
    EXPECT_EQ(calls.names.size(), 5u);
    Listing l = List(t.Archive());
    ASSERT_EQ(l.records.size(), 5u);
    std::map<std::string, const ArcEntryRecord*> byName;
    for (auto& r : l.records) byName[r.name] = &r;
    EXPECT_EQ(byName["A.TXT"]->method, 1);
    EXPECT_LT(byName["A.TXT"]->packedSize, 70000u / 2);
    EXPECT_EQ(byName["SUB\\RAND.BIN"]->method, 0);
    EXPECT_EQ(byName["SUB\\TWO.TXT"]->method, 0);
    EXPECT_EQ(byName["EMPTY.DAT"]->method, 0);
    EXPECT_EQ(byName["A.TXT"]->hostOs, 0);
    EXPECT_EQ(byName["LONGFILENAME.TXT"]->hostOs, 10);
    // No bytes behind the end marker.
    Bytes all = zktest::ReadFile(t.Archive());
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(Bytes(all.end() - 4, all.end()), (Bytes{0x60, 0xEA, 0, 0}));
    EXPECT_EQ(OurExtraction(t.Archive()), files);
    CheckWithArj(t.Archive(), files);
  }
  // Nothing to add; an existing path for CreateArcFile.
  fs::remove(t.Archive());
  EXPECT_EQ(Compress(t.Archive(), t.src().string(), {}, true), 9967);
  EXPECT_FALSE(fs::exists(t.Archive()));
  zktest::WriteFile(t.Archive(), Bytes{1});
  EXPECT_EQ(Compress(t.Archive(), t.src().string(), {"A.TXT"}, true), 5);
  // A missing source without a skip callback: status 5, no archive left.
  fs::remove(t.Archive());
  EXPECT_EQ(Compress(t.Archive(), t.src().string(), {"A.TXT", "MISSING.TXT"}, true), 5);
  EXPECT_FALSE(fs::exists(t.Archive()));
}

TEST(ArjWriter, UpdateDeleteKeepOtherMembers) {
  REQUIRE_ENGINE();
  SourceTree t;
  t.Put("A.TXT", TextBytes(5000, 1));
  t.Put("B.TXT", TextBytes(6000, 2));
  t.Put("C.BIN", zktest::RandomBytes(4000, 3));
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"A.TXT", "B.TXT", "C.BIN"}, true), 0);
  auto before = RawEntries(t.Archive());

  // Replace B, add D.
  t.Put("B.TXT", TextBytes(7000, 9));
  t.Put("D.TXT", TextBytes(100, 4));
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"B.TXT", "D.TXT"}, false), 0);
  auto after = RawEntries(t.Archive());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after["A.TXT"], before["A.TXT"]);
  EXPECT_EQ(after["C.BIN"], before["C.BIN"]);
  std::map<std::string, Bytes> want = Tree(t.src());
  EXPECT_EQ(OurExtraction(t.Archive()), want);
  CheckWithArj(t.Archive(), want);

  // A replace answer of 1 keeps the stored entry and adds nothing.
  Bytes oldB = zktest::ReadFile(t.src() / "B.TXT");
  t.Put("B.TXT", Bytes{'n', 'e', 'w'});
  Calls keep;
  keep.replaceAnswer = 1;
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"B.TXT"}, false, 1, &keep), 0);
  EXPECT_EQ(keep.replaceCalls, 1);
  auto kept = RawEntries(t.Archive());
  EXPECT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept["B.TXT"], after["B.TXT"]);
  Calls cancel;
  cancel.replaceAnswer = 2;
  Bytes image = zktest::ReadFile(t.Archive());
  EXPECT_EQ(Compress(t.Archive(), t.src().string(), {"B.TXT"}, false, 1, &cancel), 2926);
  EXPECT_EQ(zktest::ReadFile(t.Archive()), image);

  // Delete.
  ASSERT_EQ(Delete(t.Archive(), {"B.TXT", "*.BIN"}), 0);
  auto left = RawEntries(t.Archive());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left["A.TXT"], before["A.TXT"]);
  EXPECT_EQ(left["D.TXT"], after["D.TXT"]);
  want.erase("B.TXT");
  want.erase("C.BIN");
  CheckWithArj(t.Archive(), want);
  ASSERT_EQ(Delete(t.Archive(), {"*.*"}), 0);
  Listing none = List(t.Archive());
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.records.empty());
  // The peer tool lists it (and reports "no files" as an error of its own).
  if (zktest::NeedTool("arj")) {
    EXPECT_EQ(zktest::Run("arj l -y '" + t.Archive() + "' </dev/null 2>&1 | grep -q ' 0 file(s)'"), 0);
  }
  // No work files left beside the archive.
  for (auto& p : fs::directory_iterator(t.dir.path()))
    EXPECT_NE(p.path().extension(), ".$SC") << p.path();
}

TEST(ArjWriter, FailuresLeaveTheArchiveAsItWas) {
  REQUIRE_ENGINE();
  SourceTree t;
  t.Put("A.TXT", TextBytes(50000, 1));
  t.Put("B.TXT", TextBytes(60000, 2));
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"A.TXT"}, true), 0);
  Bytes image = zktest::ReadFile(t.Archive());
  struct Case {
    platform::Fault fault;
    int nth;
  };
  for (Case c : {Case{platform::Fault::Write, 1}, Case{platform::Fault::Write, 3},
                 Case{platform::Fault::ShortWrite, 2}, Case{platform::Fault::Rename, 1},
                 Case{platform::Fault::Open, 2}, Case{platform::Fault::Read, 2}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.fault) << "/" << c.nth);
    platform::ArmFault(c.fault, c.nth);
    ArchiveStatus st = Compress(t.Archive(), t.src().string(), {"B.TXT"}, false);
    platform::ClearFaults();
    EXPECT_NE(st, 0);
    EXPECT_EQ(zktest::ReadFile(t.Archive()), image);
    for (auto& p : fs::directory_iterator(t.dir.path()))
      EXPECT_NE(p.path().extension(), ".$SC") << p.path();
  }
  platform::ArmFault(platform::Fault::Write, 2);
  EXPECT_NE(Delete(t.Archive(), {"A.TXT"}), 0);
  platform::ClearFaults();
  EXPECT_EQ(zktest::ReadFile(t.Archive()), image);
}

TEST(ArjWriter, CommentsAndFolders) {
  REQUIRE_ENGINE();
  SourceTree t;
  t.Put("A.TXT", TextBytes(3000, 1));
  t.Put("B.TXT", TextBytes(2000, 2));
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"A.TXT", "B.TXT"}, true), 0);
  auto before = RawEntries(t.Archive());
  Engine& e = Arj();
  std::string text = "first line\nsecond line";
  ArcComment c{};
  c.text = text.data();
  c.length = static_cast<int>(text.size());
  e.InitArcFile(t.Archive().c_str());
  e.SetMainCommentArc(&c);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneArcFile();
  e.InitArcFile(t.Archive().c_str());
  ArcComment got{};
  e.GetMainCommentArc(&got);
  EXPECT_EQ(std::string(got.text ? got.text : "", got.length), text);
  std::free(got.text);
  // Too long: 9956, the archive untouched.
  Bytes image = zktest::ReadFile(t.Archive());
  std::string longText(2049, 'x');
  ArcComment lc{};
  lc.text = longText.data();
  lc.length = 2049;
  e.SetMainCommentArc(&lc);
  EXPECT_EQ(e.GetArchiveStatus(), 9956);
  EXPECT_EQ(zktest::ReadFile(t.Archive()), image);
  e.DoneArcFile();
  auto withComment = RawEntries(t.Archive());
  EXPECT_EQ(withComment, before);
  CheckWithArj(t.Archive(), Tree(t.src()));

  // Entry comment on B only.
  std::string note = "note for b";
  ArcComment fc{};
  fc.text = note.data();
  fc.length = static_cast<int>(note.size());
  e.InitArcFile(t.Archive().c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  e.AppendFileMask("B.TXT", &ml);
  e.SetFileCommentsArc(&ml, &fc);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  Listing l = List(t.Archive());
  ASSERT_EQ(l.records.size(), 2u);
  EXPECT_EQ(l.comments[0], "");
  EXPECT_EQ(l.comments[1], note);
  EXPECT_EQ(RawEntries(t.Archive())["A.TXT"], before["A.TXT"]);
  CheckWithArj(t.Archive(), Tree(t.src()));

  // Removing the main comment.
  ArcComment empty{};
  e.InitArcFile(t.Archive().c_str());
  e.SetMainCommentArc(&empty);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneArcFile();
  e.InitArcFile(t.Archive().c_str());
  ArcComment none{};
  e.GetMainCommentArc(&none);
  EXPECT_EQ(none.length, 0);
  e.DoneArcFile();

  // Folder entries.
  struct Case {
    const char* name;
    ArchiveStatus status;
  };
  for (Case fcase : {Case{"A*B", 8906}, Case{"CON", 8906}, Case{"x\\y", 8906}, Case{"NEWDIR", 0},
                     Case{"newdir", 8904}}) {
    SCOPED_TRACE(fcase.name);
    Bytes img = zktest::ReadFile(t.Archive());
    e.InitArcFile(t.Archive().c_str());
    e.CreateDirectoryArc(fcase.name);
    EXPECT_EQ(e.GetArchiveStatus(), fcase.status);
    e.DoneArcFile();
    if (fcase.status != 0) { EXPECT_EQ(zktest::ReadFile(t.Archive()), img); }
  }
  Listing withDir = List(t.Archive());
  ASSERT_EQ(withDir.records.size(), 3u);
  EXPECT_STREQ(withDir.records[2].name, "NEWDIR\\");
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  EXPECT_EQ(Extract(t.Archive(), o), 0);
  EXPECT_TRUE(fs::is_directory(out.path() / "NEWDIR"));
  if (zktest::NeedTool("arj")) {
    EXPECT_EQ(zktest::Run("arj t -y '" + t.Archive() + "' >/dev/null 2>&1 </dev/null"), 0);
  }
}

namespace {
int SkipAnswer = 1;
int SkipProc(void*, const char*) { return SkipAnswer; }
}  // namespace

TEST(ArjWriter, MissingSourceAndSkipAnswers) {
  REQUIRE_ENGINE();
  SourceTree t;
  t.Put("A.TXT", TextBytes(1000, 1));
  struct Case {
    int answer;
    ArchiveStatus status;
    bool archiveLeft;
  };
  for (Case c : {Case{1, 0, true}, Case{2, 2926, false}, Case{0, 5, false}}) {
    SCOPED_TRACE(c.answer);
    fs::remove(t.Archive());
    Engine& e = Arj();
    e.CreateArcFile(t.Archive().c_str());
    e.SetInputPath(t.src().string().c_str());
    SkipAnswer = c.answer;
    e.SetSkipFileProc(nullptr, SkipProc);
    FileMaskList ml;
    e.InitFileMaskList(&ml);
    e.AppendFileMask("MISSING.TXT", &ml);
    e.AppendFileMask("A.TXT", &ml);
    e.CompressFileMaskListArc(&ml);
    e.DoneFileMaskList(&ml);
    EXPECT_EQ(e.GetArchiveStatus(), c.status);
    e.DoneArcFile();
    EXPECT_EQ(fs::exists(t.Archive()), c.archiveLeft);
    if (c.archiveLeft) {
      Listing l = List(t.Archive());
      ASSERT_EQ(l.records.size(), 1u);
      EXPECT_STREQ(l.records[0].name, "A.TXT");
    }
  }
}

TEST(ArjWriter, DecodingReportsEveryFullWindow) {
  REQUIRE_ENGINE();
  SourceTree t;
  t.Put("BIG.TXT", TextBytes(100000, 5));
  ASSERT_EQ(Compress(t.Archive(), t.src().string(), {"BIG.TXT"}, true), 0);
  Listing l = List(t.Archive());
  ASSERT_EQ(l.records.size(), 1u);
  ASSERT_EQ(l.records[0].method, 1);
  Calls calls;
  ExtractOptions o;
  o.outDir = (t.dir.path() / "out").string();
  o.calls = &calls;
  ASSERT_EQ(Extract(t.Archive(), o), 0);
  EXPECT_EQ(calls.progress, (std::vector<int>{26624, 26624, 26624}));
  EXPECT_EQ(zktest::ReadFile(t.dir.path() / "out" / "BIG.TXT"), TextBytes(100000, 5));
}

// The Unix build of arj writes host 2 and a Unix time in the date field: listed and set as
// `arj l` shows it, for dates that read as impossible DOS dates too.
TEST(ArjEngine, UnixMadeArchivesListTheTimesArjShows) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_TOOL("arj");
  zktest::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "2015-01-11 12:34:56"}, {"b.txt", "1999-12-31 23:59:58"},
      {"c.txt", "2024-06-30 00:00:02"}, {"d.txt", "1987-03-04 05:06:08"}};
  std::string names;
  for (const auto& [name, when] : files) {
    zktest::WriteText(dir.path() / name, name);
    ASSERT_EQ(zktest::Run("touch -d '" + when + "' '" + (dir.path() / name).string() + "'"), 0);
    names += " " + name;
  }
  fs::path archive = dir.path() / "unix.arj";
  fs::path shown = dir.path() / "l.txt";
  ASSERT_EQ(zktest::Run("cd '" + dir.str() + "' && arj a unix.arj" + names + " >/dev/null 2>&1 </dev/null"), 0);
  ASSERT_EQ(zktest::Run("arj l '" + archive.string() + "' >'" + shown.string() + "' 2>&1 </dev/null"), 0);
  Bytes text = zktest::ReadFile(shown);
  std::string arjList(text.begin(), text.end());
  Listing l = List(archive.string());
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), files.size());
  for (const ArcEntryRecord& r : l.records) {
    EXPECT_EQ(r.hostOs, 2);
    unsigned date = r.dosStamp >> 16, time = r.dosStamp & 0xFFFF;
    char ours[32];
    std::snprintf(ours, sizeof ours, "%02u-%02u-%02u %02u:%02u:%02u", (1980 + (date >> 9)) % 100,
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    // arj's line: name, sizes, ratio, date, time.
    std::size_t at = arjList.find("\n" + std::string(r.name) + " ");
    ASSERT_NE(at, std::string::npos) << r.name;
    std::istringstream line(arjList.substr(at + 1, arjList.find('\n', at + 1) - at - 1));
    std::string name, size, packed, ratio, day, clock;
    line >> name >> size >> packed >> ratio >> day >> clock;
    EXPECT_EQ(ours, day + " " + clock) << r.name;
  }
  // The extracted files get the same times.
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  ASSERT_EQ(Extract(archive.string(), o), 0);
  for (const auto& [name, when] : files)
    EXPECT_EQ(fs::last_write_time(out.path() / name), fs::last_write_time(dir.path() / name))
        << name;
}
