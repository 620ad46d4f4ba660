// ZKAce32 through its exports: listing and summary, comments, extraction and test of the
// samples (compared with unar), damaged, enciphered and hostile archives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tests/support/zk_test.h"
#include "ace_codec.h"
#include "ace_test_util.h"
#include "frame/engine_api.h"
#include "platform/control.h"
#include "platform/win.h"
#include "../../../tests/support/zk_engine_lib.h"
#include "../../../tests/support/zk_engine_ops.h"

namespace fs = std::filesystem;
using acetest::Bytes;

namespace {

using Engine = zktest::EngineLib;

Engine& Ace() { return zktest::SharedEngine("ZKAce32.dll"); }

using acetest::Expected;
using acetest::Manifest;

#define REQUIRE_ENGINE()                                        \
  ASSERT_NE(Ace().lib, nullptr) << "ZKAce32 not loaded";  \
  ASSERT_EQ(Ace().bound, 45)


using zktest::Listing;

// Every entry with comments and the summary.
Listing List(const std::string& archive, const std::vector<std::string>& masks = {}) {
  return zktest::List(Ace(), archive, masks, true);
}

// Extracts with stored paths into dir; the status.
ArchiveStatus Extract(const std::string& archive, const fs::path& dir,
                      const std::vector<std::string>& masks = {"*.*"}) {
  zktest::ExtractOptions o;
  o.out = dir;
  o.masks = masks;
  return zktest::Extract(Ace(), archive, o);
}

ArchiveStatus TestArchive(const std::string& archive) {
  zktest::ExtractOptions o;
  o.test = true;
  return zktest::Extract(Ace(), archive, o);
}

fs::path OnDisk(const fs::path& dir, const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  return dir / n;
}

std::string Sample(const std::string& name) {
  return (zktest::FixturesDir() / "ace" / name).string();
}

TEST(AceEngine, SamplesListPerManifest) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(m, "ace/MANIFEST.md");
  for (const auto& [sample, expected] : Manifest()) {
    SCOPED_TRACE(sample);
    Listing l = List(Sample(sample));
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.records.size(), expected.size());
    std::map<std::string, const ArcEntryRecord*> byName;
    for (const auto& r : l.records) byName[r.name] = &r;
    for (const auto& x : expected) {
      std::string key = x.dir ? x.name + "\\" : x.name;
      ASSERT_TRUE(byName.count(key)) << key;
      const ArcEntryRecord& r = *byName[key];
      EXPECT_EQ(r.isEntry, 1);
      EXPECT_EQ(r.blockType, 1);
      EXPECT_EQ((r.attributes & 0x10) != 0, x.dir) << key;
      if (x.dir) continue;
      EXPECT_EQ(r.size, x.size) << key;
      EXPECT_EQ(~r.crc32, x.crc) << key;
    }
    EXPECT_EQ(l.summary.word[0], 11);
    EXPECT_EQ(l.summary.word[9], static_cast<int>(expected.size()));
    std::uint32_t unpacked = 0;
    for (const auto& x : expected) unpacked += x.size;
    EXPECT_EQ(static_cast<std::uint32_t>(l.summary.word[11]), unpacked);
    Ace().DoneArcFile();
  }
}

TEST(AceEngine, SummaryAndDescriptorOfASolidArchive) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(p, "ace/zdir.ace");
  Engine& e = Ace();
  Listing l = List(p.string());
  EXPECT_EQ(l.summary.word[7], 1);
  EXPECT_EQ(l.summary.word[1], 1);
  EXPECT_EQ(l.summary.word[2], 0);
  EXPECT_EQ(l.summary.word[6], 0);
  // The descriptor of the open archive.
  e.InitArcFile(p.string().c_str());
  ArcerDesc d{};
  EXPECT_EQ(e.GetArcerDesc(&d), 0);
  EXPECT_EQ(d.word[0], 2047);
  EXPECT_EQ(d.word[8], 4);
  ArcerDesc v{};
  EXPECT_EQ(e.GetArcerVerDesc(25, &v), 9964);
  EXPECT_EQ(e.GetArcerVerDesc(12, &v), 0);
  EXPECT_EQ(v.word[1], 12);
  int codes[4] = {};
  e.GetVersionDesc(codes);
  EXPECT_EQ(codes[0], 12);
  e.DoneArcFile();
}

TEST(AceEngine, MainAndEntryComments) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(p, "ace/ALCHT.ACE");
  Engine& e = Ace();
  Listing l = List(p.string());
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_EQ(l.comments[0], "file comment");
  EXPECT_EQ(l.summary.word[4], 3);
  e.InitArcFile(p.string().c_str());
  ArcComment c{};
  e.GetMainCommentArc(&c);
  ASSERT_NE(c.text, nullptr);
  EXPECT_EQ(std::string(c.text, c.length), "main comment");
  EXPECT_EQ(c.kind, 1);
  std::free(c.text);
  e.DoneArcFile();
}

TEST(AceEngine, SamplesExtractByteExactAndMatchUnar) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(m, "ace/MANIFEST.md");
  bool unar = zktest::NeedTool("unar");
  for (const auto& [sample, expected] : Manifest()) {
    SCOPED_TRACE(sample);
    zktest::TempDir dir;
    fs::path ours = dir.path() / "ours";
    fs::create_directories(ours);
    ASSERT_EQ(Extract(Sample(sample), ours), 0);
    for (const auto& x : expected) {
      fs::path f = OnDisk(ours, x.name);
      if (x.dir) {
        EXPECT_TRUE(fs::is_directory(f)) << x.name;
        continue;
      }
      Bytes b = zktest::ReadFile(f);
      EXPECT_EQ(b.size(), x.size) << x.name;
      EXPECT_EQ(acetest::ZipCrc(b), x.crc) << x.name;
    }
    EXPECT_EQ(TestArchive(Sample(sample)), 0);
    if (!unar) continue;
    fs::path theirs = dir.path() / "theirs";
    zktest::Run("unar -q -no-directory -o '" + theirs.string() + "' '" + Sample(sample) +
                "' >/dev/null 2>&1");
    if (!fs::exists(theirs) || fs::is_empty(theirs)) {
      std::cout << "unar reads nothing of " << sample << ": comparison skipped\n";
      continue;
    }
    for (const auto& x : expected) {
      if (x.dir) continue;
      EXPECT_EQ(zktest::ReadFile(OnDisk(ours, x.name)), zktest::ReadFile(OnDisk(theirs, x.name)))
          << x.name;
    }
  }
}

TEST(AceEngine, OneEntryFromTheMiddleOfASolidArchive) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(p, "ace/ZGFX2.ace");
  zktest::TempDir dir;
  ASSERT_EQ(Extract(p.string(), dir.path(), {"ZGFX2\\Map\\mp0705.DSL"}), 0);
  Bytes b = zktest::ReadFile(dir.path() / "ZGFX2/Map/mp0705.DSL");
  EXPECT_EQ(acetest::ZipCrc(b), 0xc26ec111u);
  int files = 0;
  for (auto& it : fs::recursive_directory_iterator(dir.path()))
    if (it.is_regular_file()) files++;
  EXPECT_EQ(files, 1);
}

TEST(AceEngine, FlippedDataByteGivesCrcErrorAndNoFile) {
  REQUIRE_ENGINE();
  struct Case {
    const char* sample;
    const char* entry;
  } cases[] = {{"onefile.ace", "CHANGES.LOG"}, {"Ace.store.ace", "exe\\test.exe"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    ZK_REQUIRE_FIXTURE(p, std::string("ace/") + c.sample);
    zktest::TempDir dir;
    Listing l = List(p.string(), {c.entry});
    Ace().DoneArcFile();
    ASSERT_EQ(l.records.size(), 1u);
    const ArcEntryRecord& r = l.records[0];
    Bytes b = zktest::ReadFile(p);
    b[r.headerOffset + r.headerSize + 4 + r.packedSize / 2] ^= 0x20;
    fs::path bad = dir.path() / "bad.ace";
    zktest::WriteFile(bad, b);
    fs::path out = dir.path() / "out";
    EXPECT_EQ(Extract(bad.string(), out, {c.entry}), 9962);
    EXPECT_FALSE(fs::exists(OnDisk(out, c.entry)));
    EXPECT_EQ(TestArchive(bad.string()), 9962);
    // A file already there stays as it was, and nothing is left beside it.
    fs::path old = OnDisk(out, c.entry);
    fs::create_directories(old.parent_path());
    zktest::WriteFile(old, Bytes{'o', 'l', 'd'});
    EXPECT_EQ(Extract(bad.string(), out, {c.entry}), 9962);
    EXPECT_EQ(zktest::ReadFile(old), (Bytes{'o', 'l', 'd'}));
    int files = 0;
    for (auto& it : fs::recursive_directory_iterator(out))
      if (it.is_regular_file()) files++;
    EXPECT_EQ(files, 1);
  }
}

TEST(AceEngine, HostileNamesStayInsideTheOutputFolder) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  fs::path out = dir.path() / "a" / "out";
  fs::create_directories(out);
  Bytes data{'x', 'y'};
  Bytes arc = acetest::StoredArchive({{"..\\..\\evil1.txt", data},
                                      {"\\evil2.txt", data},
                                      {"C:\\evil3.txt", data},
                                      {"sub\\..\\..\\evil4.txt", data},
                                      {"good.txt", data}});
  fs::path p = dir.path() / "t.ace";
  zktest::WriteFile(p, arc);
  Extract(p.string(), out);
  for (auto& it : fs::recursive_directory_iterator(dir.path())) {
    if (!it.is_regular_file() || it.path() == p) continue;
    std::string rel = fs::relative(it.path(), out).string();
    EXPECT_NE(rel.rfind("..", 0), 0u) << it.path();
  }
  EXPECT_TRUE(fs::exists(out / "good.txt"));
}

TEST(AceEngine, StatusesOfUnreadableArchives) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  Engine& e = Ace();
  e.InitArcFile((dir.path() / "missing.ace").string().c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 2);
  e.DoneArcFile();
  fs::path junk = dir.path() / "junk.ace";
  zktest::WriteFile(junk, Bytes(5000, 'A'));
  e.InitArcFile(junk.string().c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 9976);
  e.DoneArcFile();

  // An enciphered entry ends the run; the entries before it are written.
  Bytes data{'a', 'b', 'c'};
  acetest::Item secret{"b.txt", data};
  secret.flags |= 0x4000;
  fs::path enc = dir.path() / "enc.ace";
  zktest::WriteFile(enc, acetest::StoredArchive({{"a.txt", data}, secret, {"c.txt", data}}));
  Listing l = List(enc.string());
  ASSERT_EQ(l.records.size(), 3u);
  EXPECT_EQ(l.records[1].encrypted, 1);
  EXPECT_EQ(l.summary.word[6], 1);
  e.DoneArcFile();
  fs::path out = dir.path() / "out";
  EXPECT_EQ(Extract(enc.string(), out), 9961);
  EXPECT_TRUE(fs::exists(out / "a.txt"));
  EXPECT_FALSE(fs::exists(out / "c.txt"));

  // An unknown method gives 9960 and no file.
  Bytes arc = acetest::StoredArchive({{"m.txt", data}});
  // method byte: header offset + 27; recompute the header CRC.
  const std::size_t h = 31;  // behind the 31-byte main header
  ASSERT_EQ(arc[h + 4], 1);
  arc[h + 27] = 5;
  std::uint16_t hsize = static_cast<std::uint16_t>(arc[h + 2] | (arc[h + 3] << 8));
  std::uint32_t crc = ace::Crc32Update(0xFFFFFFFFu, arc.data() + h + 4, hsize);
  arc[h] = static_cast<std::uint8_t>(crc);
  arc[h + 1] = static_cast<std::uint8_t>(crc >> 8);
  fs::path meth = dir.path() / "meth.ace";
  zktest::WriteFile(meth, arc);
  fs::path out2 = dir.path() / "out2";
  EXPECT_EQ(Extract(meth.string(), out2), 9960);
  EXPECT_FALSE(fs::exists(out2 / "m.txt"));
  EXPECT_EQ(TestArchive(meth.string()), 9960);
}

TEST(AceEngine, DeleteFromSamplesKeepsTheOthers) {
  REQUIRE_ENGINE();
  // The archives with the 0x1000 mark count as protected; with the mark cleared (and the
  // header CRC made good) the same data can be changed.
  struct Case {
    const char* sample;
    const char* drop;
    bool clearMark;
    ArchiveStatus status;
  } cases[] = {{"Ace.method1.ace", "exe\\test.exe", false, 9954},
               {"Ace.method1.ace", "exe\\test.exe", true, 0},
               {"zdir.ace", "zman\\man8\\e2label.8", true, 0},
               {"ALCHT.ACE", "slots.crd", false, 0},
               {"Ace.store.ace", "exe\\test.exe", true, 9960}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    ZK_REQUIRE_FIXTURE(p, std::string("ace/") + c.sample);
    zktest::TempDir dir;
    fs::path copy = dir.path() / "c.ace";
    Bytes original = zktest::ReadFile(p);
    if (c.clearMark) {
      std::size_t sig = 0;
      while (std::memcmp(original.data() + sig, "**ACE**", 7) != 0) sig++;
      std::size_t h = sig - 7;
      original[h + 6] &= ~0x10;
      std::uint32_t size = original[h + 2] | original[h + 3] << 8;
      std::uint32_t crc = ace::Crc32Update(0xFFFFFFFFu, original.data() + h + 4, size);
      original[h] = static_cast<std::uint8_t>(crc);
      original[h + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    zktest::WriteFile(copy, original);
    std::uint16_t st = 0;
    auto before = acetest::WalkAll(original, st);
    Engine& e = Ace();
    e.InitArcFile(copy.string().c_str());
    FileMaskList ml;
    e.InitFileMaskList(&ml);
    e.AppendFileMask(c.drop, &ml);
    e.DeleteFileMaskListArc(&ml);
    EXPECT_EQ(e.GetArchiveStatus(), c.status);
    e.DoneFileMaskList(&ml);
    e.DoneArcFile();
    if (c.status != 0) {
      EXPECT_EQ(zktest::ReadFile(copy), original);
      continue;
    }
    auto after = acetest::WalkAll(zktest::ReadFile(copy), st);
    std::map<std::string, Bytes> got;
    for (auto& w : after) {
      EXPECT_TRUE(w.crcOk) << w.name;
      got[w.name] = w.data;
    }
    EXPECT_EQ(after.size(), before.size() - 1);
    for (auto& w : before) {
      if (w.name == c.drop) {
        EXPECT_FALSE(got.count(w.name));
        continue;
      }
      ASSERT_TRUE(got.count(w.name)) << w.name;
      EXPECT_EQ(got[w.name], w.data) << w.name;
    }
  }
}


// ---------------------------------------------------------------------------------------------
// Writing


Bytes Text(std::size_t n, unsigned seed) {
  static const char* words[] = {"archive ", "entry ", "folder\n", "bytes ", "stream ", "ACE "};
  Bytes b;
  unsigned x = seed;
  while (b.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 6];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

struct WriteSettings {
  int dictionaryKb = 64;
  int rate = 1;
  bool solid = false;
};

// Adds names (relative to input) to the archive, new or existing; the status.
ArchiveStatus Add(const fs::path& archive, const fs::path& input,
                  const std::vector<std::string>& names, const WriteSettings& s = {},
                  OkToReplaceProc replace = nullptr, void* user = nullptr) {
  zktest::AddOptions o;
  o.input = input;
  o.masks = names;
  o.create = !fs::exists(archive);
  o.dictionary = s.dictionaryKb;
  o.flags = s.solid ? 4 : 0;
  o.rate = s.rate;
  o.replace = replace;
  o.replaceUser = user;
  return zktest::Add(Ace(), archive, o);
}

ArchiveStatus Delete(const fs::path& archive, const std::vector<std::string>& names) {
  return zktest::Delete(Ace(), archive, names);
}

ArchiveStatus MakeFolder(const fs::path& archive, const char* name) {
  Engine& e = Ace();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  e.CreateDirectoryArc(name);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneArcFile();
  return st;
}

// Name -> bytes of every file entry, read back with the core.
std::map<std::string, Bytes> ReadBack(const fs::path& archive, bool* allOk) {
  std::uint16_t st = 0;
  auto w = acetest::WalkAll(zktest::ReadFile(archive), st);
  std::map<std::string, Bytes> out;
  *allOk = st == 0;
  for (auto& e : w) {
    *allOk = *allOk && e.crcOk;
    out[e.name] = e.data;
  }
  return out;
}

std::vector<fs::path> LeftoverTemps(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& it : fs::directory_iterator(dir))
    if (it.path().extension() == ".$SC") out.push_back(it.path());
  return out;
}

struct Tree {
  zktest::TempDir tmp;
  fs::path src;
  std::map<std::string, Bytes> files;
  Tree() {
    src = tmp.path() / "src";
    fs::create_directories(src / "docs");
    files["text.txt"] = Text(60000, 1);
    files["random.bin"] = zktest::RandomBytes(30000, 2);
    files["empty.dat"] = {};
    files["prog.exe"] = Text(20000, 3);
    files["docs\\readme.txt"] = Text(5000, 4);
    for (auto& [n, b] : files) zktest::WriteFile(OnDisk(src, n), b);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (auto& kv : files) v.push_back(kv.first);
    return v;
  }
};

TEST(AceWriter, NewArchivesReadBackByteExact) {
  REQUIRE_ENGINE();
  Tree t;
  struct Case {
    const char* what;
    WriteSettings s;
  } cases[] = {{"plain", {64, 1, false}},
               {"solid 1 MB rate 4", {1024, 4, true}},
               {"solid 256 KB", {256, 2, true}},
               {"odd settings", {100, 9, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = t.tmp.path() / (std::string(c.what) + ".ace");
    std::vector<std::string> names = t.Names();
    names.push_back("docs");
    ASSERT_EQ(Add(archive, t.src, names, c.s), 0);
    Bytes raw = zktest::ReadFile(archive);
    if (c.s.solid) {
      EXPECT_EQ(raw[2] | raw[3] << 8, 29);
      EXPECT_EQ(raw[6], 0x80);
    } else {
      EXPECT_EQ(raw[2] | raw[3] << 8, 58);
      EXPECT_EQ(std::string(raw.begin() + 33, raw.begin() + 61), " Ooops, Kompra was here :-p ");
    }
    bool ok = false;
    auto back = ReadBack(archive, &ok);
    EXPECT_TRUE(ok);
    for (auto& [n, b] : t.files) EXPECT_EQ(back[n], b) << n;
    EXPECT_TRUE(back.count("docs\\"));
    Listing l = List(archive.string());
    Ace().DoneArcFile();
    ASSERT_EQ(l.status, 0);
    int expectCode = c.s.dictionaryKb == 1024 ? 10 : c.s.dictionaryKb == 256 ? 8 : 6;
    for (const auto& r : l.records) {
      std::string n = r.name;
      if (n == "random.bin") {
        EXPECT_EQ(r.method, 0);
        EXPECT_EQ(r.packedSize, r.size);
      }
      if (n == "empty.dat") {
        EXPECT_EQ(r.method, 0);
        EXPECT_EQ(r.crc32, 0xFFFFFFFFu);
      }
      if (n == "text.txt") {
        EXPECT_EQ(r.method, 1);
        EXPECT_LT(r.packedSize, r.size / 2);
      }
      if (n != "docs\\") { EXPECT_EQ(r.extraLength, expectCode) << n; }
    }
    if (c.s.solid) {
      // Programs first in the stream.
      EXPECT_EQ(std::string(l.records[0].name), "prog.exe");
    }
    // Our extraction gives the same bytes.
    fs::path out = t.tmp.path() / (std::string(c.what) + "-out");
    ASSERT_EQ(Extract(archive.string(), out), 0);
    for (auto& [n, b] : t.files) EXPECT_EQ(zktest::ReadFile(OnDisk(out, n)), b) << n;
    // unar, where it reads ACE data at all.
    if (!zktest::NeedTool("unar")) continue;
    fs::path theirs = t.tmp.path() / (std::string(c.what) + "-unar");
    zktest::Run("unar -q -no-directory -o '" + theirs.string() + "' '" + archive.string() +
                "' >/dev/null 2>&1");
    if (!fs::exists(theirs) || fs::is_empty(theirs)) {
      std::cout << "unar reads nothing of this archive: comparison skipped\n";
      continue;
    }
    for (auto& [n, b] : t.files) EXPECT_EQ(zktest::ReadFile(OnDisk(theirs, n)), b) << n;
  }
}

int Keep(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return 1; }

TEST(AceWriter, UpdateAndDeleteKeepTheOtherMembers) {
  REQUIRE_ENGINE();
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    Tree t;
    fs::path archive = t.tmp.path() / "u.ace";
    WriteSettings s;
    s.solid = solid;
    ASSERT_EQ(Add(archive, t.src, t.Names(), s), 0);
    zktest::WriteFile(t.src / "more.txt", Text(9000, 8));
    // An entry already there: kept when the question says so.
    Bytes oldText = t.files["text.txt"];
    zktest::WriteFile(t.src / "text.txt", Text(100, 9));
    ASSERT_EQ(Add(archive, t.src, {"more.txt", "text.txt"}, s, Keep), 0);
    bool ok = false;
    auto back = ReadBack(archive, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back["more.txt"], Text(9000, 8));
    EXPECT_EQ(back["text.txt"], oldText);
    EXPECT_EQ(back["random.bin"], t.files["random.bin"]);
    // Replaced without a question.
    ASSERT_EQ(Add(archive, t.src, {"text.txt"}, s), 0);
    back = ReadBack(archive, &ok);
    EXPECT_EQ(back["text.txt"], Text(100, 9));
    EXPECT_EQ(back.size(), 6u);

    ASSERT_EQ(Delete(archive, {"random.bin", "docs\\readme.txt"}), 0);
    back = ReadBack(archive, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.size(), 4u);
    EXPECT_FALSE(back.count("random.bin"));
    EXPECT_EQ(back["prog.exe"], t.files["prog.exe"]);
    EXPECT_EQ(back["more.txt"], Text(9000, 8));
    EXPECT_TRUE(LeftoverTemps(t.tmp.path()).empty());
    Listing l = List(archive.string());
    Ace().DoneArcFile();
    for (const auto& r : l.records)
      if (solid && r.method == 1 && std::string(r.name) != l.records[0].name) {
        EXPECT_TRUE(r.headerFlags & 0x8000) << r.name;
      }
  }
}

TEST(AceWriter, FolderEntries) {
  REQUIRE_ENGINE();
  Tree t;
  fs::path archive = t.tmp.path() / "f.ace";
  ASSERT_EQ(Add(archive, t.src, {"text.txt"}), 0);
  EXPECT_EQ(MakeFolder(archive, "New"), 0);
  EXPECT_EQ(MakeFolder(archive, "new"), 8904);
  EXPECT_EQ(MakeFolder(archive, "\\Lead"), 0);
  for (const char* bad : {"a\\b", "con", "Aux.txt", "x?y"}) EXPECT_EQ(MakeFolder(archive, bad), 8906) << bad;
  Listing l = List(archive.string());
  Ace().DoneArcFile();
  std::vector<std::string> names;
  for (auto& r : l.records) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"text.txt", "New\\", "Lead\\"}));
  EXPECT_TRUE(l.records[1].attributes & 0x10);
}

TEST(AceWriter, FailuresLeaveTheArchiveAsItWas) {
  REQUIRE_ENGINE();
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    Tree t;
    fs::path archive = t.tmp.path() / "w.ace";
    WriteSettings s;
    s.solid = solid;
    ASSERT_EQ(Add(archive, t.src, {"text.txt", "random.bin"}, s), 0);
    const Bytes before = zktest::ReadFile(archive);
    zktest::WriteFile(t.src / "more.txt", Text(40000, 9));
    struct Case {
      const char* what;
      platform::Fault fault;
      int nth;
      ArchiveStatus status;
    } cases[] = {
        {"short write", platform::Fault::ShortWrite, 1, 101},
        {"failed write late", platform::Fault::Write, 3, 101},
        {"new file cannot take its place", platform::Fault::Rename, 1, 5},
        {"no file beside the archive", platform::Fault::Open, 2, 5},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      for (int op = 0; op < 3; ++op) {
        if (solid && op == 2) continue;
        platform::ArmFault(c.fault, c.nth);
        ArchiveStatus st = op == 0   ? Add(archive, t.src, {"more.txt"}, s)
                           : op == 1 ? Delete(archive, {"text.txt"})
                                     : MakeFolder(archive, "New");
        platform::ClearFaults();
        if (solid) {
          // The solid rebuild also writes and moves its work files: any failure will do.
          EXPECT_NE(st, 0) << "operation " << op;
        } else {
          EXPECT_EQ(st, c.status) << "operation " << op;
        }
        EXPECT_TRUE(zktest::ReadFile(archive) == before) << "operation " << op;
        EXPECT_TRUE(LeftoverTemps(t.tmp.path()).empty()) << "operation " << op;
      }
    }
    platform::ArmFault(platform::Fault::ShortWrite, 3);
    EXPECT_EQ(Add(t.tmp.path() / "fresh.ace", t.src, {"text.txt", "random.bin"}, s), 101);
    platform::ClearFaults();
    EXPECT_FALSE(fs::exists(t.tmp.path() / "fresh.ace"));
  }
}

TEST(AceWriter, ProtectedArchivesRefuseChanges) {
  REQUIRE_ENGINE();
  zktest::TempDir tmp;
  fs::path p = tmp.path() / "p.ace";
  zktest::WriteFile(p, acetest::StoredArchive({{"a.txt", Bytes{'a'}}}, 0x1000));
  const Bytes before = zktest::ReadFile(p);
  EXPECT_EQ(Delete(p, {"a.txt"}), 9954);
  EXPECT_EQ(zktest::ReadFile(p), before);
}

ArchiveStatus SetMain(const fs::path& archive, const std::string& text) {
  Engine& e = Ace();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  ArcComment c{};
  c.text = const_cast<char*>(text.data());
  c.length = static_cast<std::int32_t>(text.size());
  e.SetMainCommentArc(&c);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneArcFile();
  return st;
}

std::string GetMain(const fs::path& archive) {
  Engine& e = Ace();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  ArcComment c{};
  e.GetMainCommentArc(&c);
  std::string out = c.text ? std::string(c.text, c.length) : "";
  std::free(c.text);
  e.DoneArcFile();
  return out;
}

ArchiveStatus SetFileComment(const fs::path& archive, const std::vector<std::string>& names,
                             const std::string& text) {
  Engine& e = Ace();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  for (const auto& n : names) e.AppendFileMask(n.c_str(), &ml);
  ArcComment c{};
  c.text = const_cast<char*>(text.data());
  c.length = static_cast<std::int32_t>(text.size());
  e.SetFileCommentsArc(&ml, &c);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  return st;
}

TEST(AceWriter, CommentsAreSetReadAndRemoved) {
  REQUIRE_ENGINE();
  Tree t;
  fs::path archive = t.tmp.path() / "c.ace";
  ASSERT_EQ(Add(archive, t.src, {"text.txt", "prog.exe"}), 0);
  bool ok = false;
  auto contents = ReadBack(archive, &ok);
  Bytes bigText = Text(20000, 5);
  std::string big(bigText.begin(), bigText.end());
  for (const std::string& text : {std::string("hello ACE"), std::string("Gr\xFC\xDF" "e \xE9t\xE9"), big}) {
    ASSERT_EQ(SetMain(archive, text), 0);
    EXPECT_EQ(GetMain(archive), text);
  }
  ASSERT_EQ(SetFileComment(archive, {"prog.exe"}, "for the program"), 0);
  Listing l = List(archive.string());
  Ace().DoneArcFile();
  ASSERT_EQ(l.records.size(), 2u);
  for (std::size_t i = 0; i < 2; i++)
    EXPECT_EQ(l.comments[i], std::string(l.records[i].name) == "prog.exe" ? "for the program" : "");
  EXPECT_EQ(l.summary.word[4], 3);
  EXPECT_EQ(ReadBack(archive, &ok), contents);
  EXPECT_TRUE(ok);
  // Limits, then removal.
  EXPECT_EQ(SetMain(archive, std::string(32767, 'x')), 9958);
  EXPECT_EQ(SetFileComment(archive, {"prog.exe"}, std::string(4097, 'x')), 9957);
  EXPECT_EQ(SetFileComment(archive, {"prog.exe"}, std::string(4096, 'y')), 0);
  ASSERT_EQ(SetMain(archive, ""), 0);
  ASSERT_EQ(SetFileComment(archive, {"prog.exe"}, ""), 0);
  EXPECT_EQ(GetMain(archive), "");
  l = List(archive.string());
  Ace().DoneArcFile();
  EXPECT_EQ(l.summary.word[4], 0);
  Bytes raw = zktest::ReadFile(archive);
  EXPECT_EQ(raw[2] | raw[3] << 8, 27);
  EXPECT_EQ(ReadBack(archive, &ok), contents);
}


// A solid add or delete packs the unpacked files again: the entries it keeps keep their
// comments, and folder entries, empty or not, stay.
TEST(AceWriter, SolidChangesKeepCommentsAndFolderEntries) {
  REQUIRE_ENGINE();
  Tree t;
  fs::path archive = t.tmp.path() / "s.ace";
  WriteSettings s;
  s.solid = true;
  ASSERT_EQ(Add(archive, t.src, t.Names(), s), 0);
  ASSERT_EQ(MakeFolder(archive, "empty"), 0);
  ASSERT_EQ(MakeFolder(archive, "docs"), 0);
  ASSERT_EQ(SetFileComment(archive, {"prog.exe"}, "for the program"), 0);
  ASSERT_EQ(SetFileComment(archive, {"docs\\readme.txt"}, "read me"), 0);
  ASSERT_EQ(SetFileComment(archive, {"empty\\"}, "nothing inside"), 0);
  auto entries = [&] {
    Listing l = List(archive.string());
    Ace().DoneArcFile();
    std::map<std::string, std::pair<std::string, bool>> out;
    for (std::size_t i = 0; i < l.records.size(); i++)
      out[l.records[i].name] = {l.comments[i], (l.records[i].attributes & 0x10) != 0};
    return out;
  };
  auto before = entries();
  ASSERT_EQ(before.size(), 7u);
  ASSERT_EQ(before["empty\\"], std::make_pair(std::string("nothing inside"), true));
  zktest::WriteFile(t.src / "more.txt", Text(9000, 8));
  ASSERT_EQ(Add(archive, t.src, {"more.txt"}, s), 0);
  auto added = entries();
  EXPECT_EQ(added.size(), 8u);
  for (const auto& [name, k] : before) EXPECT_EQ(added[name], k) << name;
  ASSERT_EQ(Delete(archive, {"random.bin"}), 0);
  auto deleted = entries();
  before.erase("random.bin");
  EXPECT_EQ(deleted.size(), 7u);
  for (const auto& [name, k] : before) EXPECT_EQ(deleted[name], k) << name;
  bool ok = false;
  auto back = ReadBack(archive, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back["prog.exe"], t.files["prog.exe"]);
  EXPECT_EQ(back["more.txt"], Text(9000, 8));
}

TEST(AceWriter, SolidRebuildOfEncipheredEntries) {
  REQUIRE_ENGINE();
  Tree t;
  Bytes data{'a', 'b', 'c'};
  acetest::Item secret{"b.txt", data};
  secret.flags |= 0x4000;
  fs::path p = t.tmp.path() / "s.ace";
  zktest::WriteFile(p, acetest::StoredArchive({{"a.txt", data}, secret}, 0x8000));
  const Bytes before = zktest::ReadFile(p);
  Engine& e = Ace();
  for (bool password : {true, false}) {
    e.InitArcFile(zktest::WinPath(p).c_str());
    if (password) e.SetCryptKey("secret");
    FileMaskList ml;
    e.InitFileMaskList(&ml);
    e.AppendFileMask("a.txt", &ml);
    e.DeleteFileMaskListArc(&ml);
    EXPECT_EQ(e.GetArchiveStatus(), password ? 9959 : 9961);
    e.DoneFileMaskList(&ml);
    e.DoneArcFile();
    EXPECT_EQ(zktest::ReadFile(p), before);
  }
  EXPECT_TRUE(LeftoverTemps(t.tmp.path()).empty());
}


TEST(AceEngine, ReplacedFilesLoseReadOnlyHiddenAndSystem) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  fs::path p = dir.path() / "r.ace";
  zktest::WriteFile(p, acetest::StoredArchive({{"a.txt", Bytes{'n', 'e', 'w'}}}));
  fs::path out = dir.path() / "out";
  fs::create_directories(out);
  zktest::WriteFile(out / "a.txt", Bytes{'o', 'l', 'd'});
  std::string target = zktest::WinPath(out / "a.txt");
  ASSERT_TRUE(win::SetFileAttributesA(target.c_str(), win::FILE_ATTRIBUTE_READONLY |
                                                          win::FILE_ATTRIBUTE_HIDDEN |
                                                          win::FILE_ATTRIBUTE_SYSTEM));
  ASSERT_EQ(Extract(p.string(), out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "a.txt"), (Bytes{'n', 'e', 'w'}));
  win::DWORD a = win::GetFileAttributesA(target.c_str());
  EXPECT_EQ(a & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN |
                 win::FILE_ATTRIBUTE_SYSTEM),
            0u);
}


int SkipAnswer = 1;
int SkipProc(void*, const char*) { return SkipAnswer; }

// Names listed after adding with the given options.
std::vector<std::string> AddAndList(const fs::path& archive, const fs::path& input,
                                    const std::vector<std::string>& masks, bool noInputPath,
                                    const char* relative, ArchiveStatus* status) {
  Engine& e = Ace();
  fs::remove(archive);
  e.CreateArcFile(zktest::WinPath(archive).c_str());
  e.SetInputPath((zktest::WinPath(input) + "\\").c_str());
  if (noInputPath) e.arOptionsOn(arOptNoInputPath);
  if (relative) e.SetRelativePath(relative);
  e.SetSkipFileProc(nullptr, SkipProc);
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  for (const auto& m : masks) e.AppendFileMask(m.c_str(), &ml);
  e.CompressFileMaskListArc(&ml);
  *status = e.GetArchiveStatus();
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  std::vector<std::string> names;
  if (*status == 0)
    for (auto& r : List(archive.string()).records) names.push_back(r.name);
  Ace().DoneArcFile();
  return names;
}

TEST(AceWriter, StoredNamesAndMissingSources) {
  REQUIRE_ENGINE();
  Tree t;
  fs::path archive = t.tmp.path() / "n.ace";
  ArchiveStatus st = 0;
  EXPECT_EQ(AddAndList(archive, t.src, {"docs\\readme.txt"}, false, nullptr, &st),
            (std::vector<std::string>{"docs\\readme.txt"}));
  EXPECT_EQ(AddAndList(archive, t.src, {"docs\\readme.txt"}, false, "backup", &st),
            (std::vector<std::string>{"backup\\docs\\readme.txt"}));
  // Without the input path the source is the mask itself.
  std::string full = zktest::WinPath(t.src / "docs" / "readme.txt");
  EXPECT_EQ(AddAndList(archive, t.src, {full}, true, nullptr, &st),
            (std::vector<std::string>{"readme.txt"}));
  SkipAnswer = 1;
  EXPECT_EQ(AddAndList(archive, t.src, {"gone.txt", "text.txt"}, false, nullptr, &st),
            (std::vector<std::string>{"text.txt"}));
  EXPECT_EQ(st, 0);
  SkipAnswer = 0;
  AddAndList(archive, t.src, {"gone.txt", "text.txt"}, false, nullptr, &st);
  EXPECT_EQ(st, 5);
  EXPECT_FALSE(fs::exists(archive));
  SkipAnswer = 1;

  // InitArcFile on a missing path leaves status 2: nothing is written until it is cleared.
  Engine& e = Ace();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 2);
  e.SetInputPath((zktest::WinPath(t.src) + "\\").c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  e.AppendFileMask("text.txt", &ml);
  e.CompressFileMaskListArc(&ml);
  EXPECT_EQ(e.GetArchiveStatus(), 2);
  EXPECT_FALSE(fs::exists(archive));
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
}

}  // namespace
