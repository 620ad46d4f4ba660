// ZKLha32 loaded as a library: the sample archives, archives written and read back by lhasa
// and jlha, update, delete, damaged data, unsafe names and write failures.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frame/engine_api.h"
#include "lha_codec.h"
#include "lha_header.h"
#include "platform/control.h"
#include "zk_engine_lib.h"
#include "zk_engine_ops.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using Engine = zktest::EngineLib;

Engine& Lha() { return zktest::SharedEngine("ZKLha32.dll"); }

#define REQUIRE_ENGINE() \
  ASSERT_NE(Lha().lib, nullptr) << "ZKLha32 not loadable: " << platform::LastLoadError()

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }
std::uint32_t Crc(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

Bytes Text(std::size_t n, unsigned seed) {
  const char* words[] = {"archive ", "member ", "folder\n", "data ", "window ", "tree\t"};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[g() % 6];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

struct Entry {
  std::string name;
  std::uint32_t size, packed, attributes, headerOffset;
  int method, isEntry;
  std::uint32_t crc16;
};

struct Masks {
  FileMaskList list{};
  explicit Masks(std::vector<std::string> masks) {
    Lha().InitFileMaskList(&list);
    for (auto& m : masks) Lha().AppendFileMask(m.c_str(), &list);
  }
  ~Masks() { Lha().DoneFileMaskList(&list); }
};

std::vector<Entry> List(const fs::path& archive, ArchiveStatus* status = nullptr) {
  zktest::Listing l = zktest::List(Lha(), archive, {"*.*"});
  if (status) *status = l.status;
  std::vector<Entry> out;
  for (const ArcEntryRecord& r : l.records)
    out.push_back({r.name, r.size, r.packedSize, r.attributes, r.headerOffset, r.method, r.isEntry,
                   r.crc32});
  return out;
}

ArchiveStatus Extract(const fs::path& archive, const fs::path& outDir,
                      std::vector<std::string> masks = {"*.*"}, bool test = false) {
  zktest::ExtractOptions o;
  o.out = outDir;
  o.masks = std::move(masks);
  o.test = test;
  return zktest::Extract(Lha(), archive, o);
}

// Adds `names` (relative to `source`) to a new or an existing archive.
ArchiveStatus Add(const fs::path& archive, const fs::path& source, std::vector<std::string> names,
                  bool create, const std::string& relative = "") {
  for (auto& n : names) std::replace(n.begin(), n.end(), '/', '\\');
  zktest::AddOptions o;
  o.input = source;
  o.masks = std::move(names);
  o.create = create;
  o.relative = relative;
  return zktest::Add(Lha(), archive, o);
}

ArchiveStatus Delete(const fs::path& archive, std::vector<std::string> masks) {
  return zktest::Delete(Lha(), archive, masks);
}

std::map<std::string, Bytes> TreeFiles(const fs::path& root) {
  std::map<std::string, Bytes> m;
  for (auto& p : fs::recursive_directory_iterator(root))
    if (p.is_regular_file()) {
      std::string rel = fs::relative(p.path(), root).generic_string();
      // jlha keeps the backslashes of level-1 names inside one file name.
      std::replace(rel.begin(), rel.end(), '\\', '/');
      std::transform(rel.begin(), rel.end(), rel.begin(), ::tolower);
      m[rel] = zktest::ReadFile(p.path());
    }
  return m;
}

// Same names and the same bytes; differences are named, not dumped.
void ExpectSameTree(const fs::path& got, const fs::path& want) {
  auto a = TreeFiles(got), b = TreeFiles(want);
  for (auto& [name, bytes] : b) {
    auto it = a.find(name);
    if (it == a.end()) {
      ADD_FAILURE() << name << " missing";
      continue;
    }
    if (it->second != bytes) {
      std::size_t i = 0;
      while (i < bytes.size() && i < it->second.size() && bytes[i] == it->second[i]) ++i;
      ADD_FAILURE() << name << ": " << it->second.size() << " bytes instead of " << bytes.size()
                    << ", first difference at " << i;
    }
  }
  for (auto& kv : a)
    if (!b.count(kv.first)) ADD_FAILURE() << kv.first << " not expected";
}

// Raw bytes of every member (header and data) by name.
std::map<std::string, Bytes> MemberBytes(const fs::path& archive) {
  Bytes all = zktest::ReadFile(archive);
  std::map<std::string, Bytes> m;
  for (const Entry& e : List(archive)) {
    // Level-1 headers as written here: header size S + 2, packed size includes nothing else.
    std::uint32_t hs = all[e.headerOffset] + 2u;
    m[e.name] = Bytes(all.begin() + e.headerOffset, all.begin() + e.headerOffset + hs + e.packed);
  }
  return m;
}

// ---------------------------------------------------------------------------------------------

struct SampleEntry {
  std::string name;
  std::uint32_t size;
  std::uint32_t crc;
  int method;
  bool folder;
};
struct Sample {
  const char* file;
  std::vector<SampleEntry> entries;
  bool lhasa;  // lhasa reads it
};

std::vector<Sample> Samples() {
  const std::uint32_t gpl = 0x4e46f4a1;
  return {
      {"lharc113-lh0.lzh", {{"GPL-2.GZ", 6829, 0xe4690583, 0, false}}, true},
      {"lharc113-lh1.lzh", {{"GPL-2", 18092, gpl, 1, false}}, true},
      {"lharc113-subdir.lzh", {{"SUBDIR\\SUBDIR2\\HELLO.TXT", 12, 0xaf083b2d, 0, false}}, true},
      {"lha213-lh5.lzh", {{"GPL-2", 18092, gpl, 5, false}}, true},
      {"lha213-subdir.lzh", {{"SUBDIR\\SUBDIR2\\HELLO.TXT", 12, 0xaf083b2d, 0, false}}, true},
      {"lha213-lh5_long.lzh", {{"LONG.TXT", 1241658, 0x06788e85, 5, false}}, true},
      {"lha213-sfx.exe", {{"GPL-2", 18092, gpl, 5, false}}, true},
      {"lha_amiga_122-lh4.lzh", {{"gpl-2", 18092, gpl, 4, false}}, true},
      {"lhmelt_16536-h0_lh6.lzh", {{"gpl-2", 18092, gpl, 6, false}}, true},
      {"explzh_723-h2_lh6.lzh", {{"gpl-2", 18092, gpl, 6, false}}, true},
      {"test-msdos-l2.lha",
       {{"dir1\\", 0, 0, -1, true},
        {"dir1\\dir1-1\\", 0, 0, -1, true},
        {"dir1\\dir1-1\\test1.txt", 14, 0x85892ae0, 0, false},
        {"dir1\\dir1-2\\", 0, 0, -1, true},
        {"dir1\\dir1-2\\test2.txt", 14, 0x85892ae0, 0, false}},
       true},
  };
}

TEST(LhaSamples, ListAndExtractAsTheManifestSays) {
  REQUIRE_ENGINE();
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.file);
    auto path = zktest::Fixture(std::string("lha/") + s.file);
    if (path.empty()) GTEST_SKIP() << "sample folder lha not found below " << zktest::FixturesDir();
    ArchiveStatus st = 1;
    std::vector<Entry> list = List(path, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(list.size(), s.entries.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].name, s.entries[i].name);
      EXPECT_EQ(list[i].isEntry, 1);
      EXPECT_EQ((list[i].attributes & 0x10) != 0, s.entries[i].folder);
      if (!s.entries[i].folder) {
        EXPECT_EQ(list[i].size, s.entries[i].size);
        EXPECT_EQ(list[i].method, s.entries[i].method);
      }
    }
    zktest::TempDir out, test;
    ASSERT_EQ(Extract(path, out.path()), 0);
    EXPECT_EQ(Extract(path, test.path(), {}, true), 0);
    EXPECT_TRUE(fs::is_empty(test.path()));
    for (const SampleEntry& e : s.entries) {
      if (e.folder) continue;
      std::string rel = e.name;
      std::replace(rel.begin(), rel.end(), '\\', '/');
      Bytes got = zktest::ReadFile(out.path() / rel);
      EXPECT_EQ(got.size(), e.size) << rel;
      EXPECT_EQ(Crc(got), e.crc) << rel;
    }
    if (s.lhasa && zktest::NeedTool("lhasa")) {
      zktest::TempDir peer;
      ASSERT_EQ(zktest::Run("cd " + Q(peer.path()) + " && lhasa xq " + Q(path) + " >/dev/null 2>&1"), 0);
      ExpectSameTree(out.path(), peer.path());
      // Times as lhasa sets them (DOS stamps have two-second steps).
      for (auto& p : fs::recursive_directory_iterator(out.path())) {
        if (!p.is_regular_file()) continue;
        fs::path rel = fs::relative(p.path(), out.path());
        std::string lower = rel.string();
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        fs::path peerFile = fs::exists(peer.path() / rel) ? peer.path() / rel : peer.path() / lower;
        if (!fs::exists(peerFile)) continue;
        auto d = fs::last_write_time(p.path()) - fs::last_write_time(peerFile);
        EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(d)).count(), 2) << rel;
      }
    }
  }
}

TEST(LhaSamples, SummaryWords) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(lh6, "lha/lhmelt_16536-h0_lh6.lzh");
  ZK_REQUIRE_FIXTURE(lh5, "lha/lha213-lh5.lzh");
  Engine& e = Lha();
  ArcExtraInfo info{};
  e.InitArcFile(zktest::WinPath(lh6).c_str());
  e.GetExtraInfoArc(&info);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  EXPECT_EQ(info.word[0], 3);
  EXPECT_EQ(info.word[1], 2);
  EXPECT_EQ(info.word[2], 6);
  EXPECT_EQ(info.word[3], 32);
  EXPECT_EQ(info.word[8], 1);  // 'M'
  EXPECT_EQ(info.word[9], 1);
  EXPECT_EQ(info.word[11], 18092);
  EXPECT_EQ(info.word[12], info.word[10] * 100 / 18092);
  e.DoneArcFile();
  e.InitArcFile(zktest::WinPath(lh5).c_str());
  e.GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[3], 8);
  EXPECT_EQ(info.word[1] * 10 + info.word[2], 21);
  e.DoneArcFile();
}

TEST(LhaSamples, SelfExtractorHeadIsSkipped) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(sfx, "lha/lha213-sfx.exe");
  auto list = List(sfx);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].headerOffset, 1636u);
}

// ---------------------------------------------------------------------------------------------

std::map<std::string, Bytes> SourceSet() {
  std::map<std::string, Bytes> m;
  m["text.txt"] = Text(150000, 1);
  m["random.bin"] = zktest::RandomBytes(70000, 2);
  m["empty.dat"] = {};
  m["one.txt"] = Bytes{'1'};
  m["sub/deeper/zeros.bin"] = Bytes(300000, 0);
  m["sub/mixed.txt"] = Text(70000, 3);
  // Mostly literals: many blocks of the symbol buffer.
  Bytes letters = zktest::RandomBytes(400000, 5);
  for (auto& c : letters) c = static_cast<unsigned char>('a' + (c & 15));
  m["letters.txt"] = letters;
  return m;
}

void WriteTree(const fs::path& root, const std::map<std::string, Bytes>& files) {
  for (auto& [rel, data] : files) {
    fs::create_directories((root / rel).parent_path());
    zktest::WriteFile(root / rel, data);
  }
}

std::vector<std::string> Names(const std::map<std::string, Bytes>& files) {
  std::vector<std::string> v;
  for (auto& kv : files) v.push_back(kv.first);
  return v;
}

TEST(LhaWriter, ArchivesReadBackByOurReaderLhasaAndJlha) {
  REQUIRE_ENGINE();
  zktest::TempDir src, work;
  auto files = SourceSet();
  WriteTree(src.path(), files);
  fs::path arc = work.path() / "new.lzh";
  ASSERT_EQ(Add(arc, src.path(), Names(files), true), 0);

  auto list = List(arc);
  ASSERT_EQ(list.size(), files.size());
  std::map<std::string, int> methods;
  for (auto& e : list) methods[e.name] = e.method;
  EXPECT_EQ(methods["empty.dat"], 0);
  EXPECT_EQ(methods["random.bin"], 0);  // no gain: stored
  EXPECT_EQ(methods["text.txt"], 5);
  EXPECT_EQ(methods["letters.txt"], 5);
  EXPECT_EQ(methods["sub\\deeper\\zeros.bin"], 5);

  zktest::TempDir ours;
  ASSERT_EQ(Extract(arc, ours.path()), 0);
  ExpectSameTree(ours.path(), src.path());

  if (zktest::NeedTool("lhasa")) {
    EXPECT_EQ(zktest::Run("lhasa t " + Q(arc) + " >/dev/null 2>&1"), 0);
    zktest::TempDir peer;
    ASSERT_EQ(zktest::Run("cd " + Q(peer.path()) + " && lhasa xq " + Q(arc) + " >/dev/null 2>&1"), 0);
    ExpectSameTree(peer.path(), src.path());
  }
  if (zktest::NeedTool("7z")) {
    // 7-Zip also insists that the packed data end exactly where the last code ends.
    zktest::TempDir peer;
    EXPECT_EQ(zktest::Run("7z t " + Q(arc) + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(zktest::Run("7z x -o" + Q(peer.path()) + " " + Q(arc) + " >/dev/null 2>&1"), 0);
    ExpectSameTree(peer.path(), src.path());
  }
}

TEST(LhaReader, ArchivesMadeByJlhaAreRead) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_TOOL("jlha");
  zktest::TempDir src, work;
  std::map<std::string, Bytes> files = {{"a.txt", Text(120000, 11)},
                                        {"sub/r.bin", zktest::RandomBytes(5000, 12)},
                                        {"sub/z.bin", Bytes(70000, 0)}};
  WriteTree(src.path(), files);
  for (const char* command : {"a", "ao5", "ao6"}) {
    SCOPED_TRACE(command);
    fs::path arc = work.path() / (std::string(command) + ".lzh");
    ASSERT_EQ(zktest::Run("cd " + Q(src.path()) + " && jlha " + command + "q " + Q(arc) +
                          " a.txt sub/r.bin sub/z.bin >/dev/null 2>&1"), 0);
    auto list = List(arc);
    ASSERT_EQ(list.size(), 3u);
    zktest::TempDir out;
    ASSERT_EQ(Extract(arc, out.path()), 0);
    ExpectSameTree(out.path(), src.path());
    EXPECT_EQ(Extract(arc, out.path(), {}, true), 0);
  }
}

TEST(LhaWriter, DescriptorsAndEveryCompressionRate) {
  REQUIRE_ENGINE();
  Engine& e = Lha();
  ArcerDesc d{};
  EXPECT_EQ(e.GetArcerVerDesc(25, &d), 0);
  const ArcerDesc expected{{975, 25, 1, 8, 8, 1, 25, 8, 0, 1}};
  EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0);
  int versions[2] = {};
  e.GetVersionDesc(versions);
  EXPECT_EQ(versions[0], 25);

  zktest::TempDir src, work;
  Bytes data = Text(200000, 21);
  zktest::WriteFile(src.path() / "t.txt", data);
  std::size_t previous = 0;
  for (int rate = 1; rate <= 4; ++rate) {
    SCOPED_TRACE(rate);
    fs::path arc = work.path() / ("r" + std::to_string(rate) + ".lzh");
    e.CreateArcFile(zktest::WinPath(arc).c_str());
    ArcerDesc settings = expected;
    settings.word[9] = rate;
    e.SetArcerStats(&settings);
    e.SetInputPath((zktest::WinPath(src.path()) + "\\").c_str());
    Masks m({"t.txt"});
    e.CompressFileMaskListArc(&m.list);
    EXPECT_EQ(e.GetArchiveStatus(), 0);
    e.DoneArcFile();
    zktest::TempDir out;
    ASSERT_EQ(Extract(arc, out.path()), 0);
    EXPECT_EQ(zktest::ReadFile(out.path() / "t.txt"), data);
    if (zktest::NeedTool("lhasa")) {
      EXPECT_EQ(zktest::Run("lhasa t " + Q(arc) + " >/dev/null 2>&1"), 0);
    }
    std::size_t size = fs::file_size(arc);
    if (previous) {
      EXPECT_LE(size, previous + previous / 50);  // longer searches never cost much
    }
    previous = size;
  }
}

TEST(LhaWriter, LongNamesAreCutTo230) {
  REQUIRE_ENGINE();
  zktest::TempDir src, work;
  // The relative path makes the stored name long while the source path stays short.
  std::string rel = std::string(150, 'a') + "\\" + std::string(70, 'b');
  std::string file = std::string(30, 'c') + ".txt";
  WriteTree(src.path(), {{file, Text(100, 4)}});
  fs::path arc = work.path() / "long.lzh";
  ASSERT_EQ(Add(arc, src.path(), {file}, true, rel), 0);
  auto list = List(arc);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, (rel + "\\" + file).substr(0, 230));
}

TEST(LhaWriter, UpdateAndDeleteKeepOtherMembersByteIdentical) {
  REQUIRE_ENGINE();
  zktest::TempDir src, work;
  auto files = SourceSet();
  WriteTree(src.path(), files);
  fs::path arc = work.path() / "upd.lzh";
  ASSERT_EQ(Add(arc, src.path(), Names(files), true), 0);
  auto before = MemberBytes(arc);

  // Replace one member and add a new one.
  auto changed = Text(50000, 99);
  zktest::WriteFile(src.path() / "sub/mixed.txt", changed);
  zktest::WriteFile(src.path() / "added.txt", Text(3000, 5));
  ASSERT_EQ(Add(arc, src.path(), {"sub/mixed.txt", "added.txt"}, false), 0);
  auto after = MemberBytes(arc);
  EXPECT_EQ(after.size(), files.size() + 1);
  for (auto& [name, bytes] : before)
    if (name != "sub\\mixed.txt") {
      EXPECT_EQ(after[name], bytes) << name;
    }
  zktest::TempDir out;
  ASSERT_EQ(Extract(arc, out.path()), 0);
  EXPECT_EQ(zktest::ReadFile(out.path() / "sub/mixed.txt"), changed);
  if (zktest::NeedTool("lhasa")) {
    EXPECT_EQ(zktest::Run("lhasa t " + Q(arc) + " >/dev/null 2>&1"), 0);
  }

  // Delete two members.
  ASSERT_EQ(Delete(arc, {"text.txt", "sub\\deeper\\*.*"}), 0);
  auto afterDelete = MemberBytes(arc);
  EXPECT_EQ(afterDelete.size(), after.size() - 2);
  for (auto& [name, bytes] : afterDelete) EXPECT_EQ(after[name], bytes) << name;
  if (zktest::NeedTool("lhasa")) {
    EXPECT_EQ(zktest::Run("lhasa t " + Q(arc) + " >/dev/null 2>&1"), 0);
  }
  // No temporary files left beside it.
  int count = 0;
  for (auto& p : fs::directory_iterator(work.path())) ++count, (void)p;
  EXPECT_EQ(count, 1);

  // Deleting the rest removes the archive.
  EXPECT_EQ(Delete(arc, {"*.*"}), 9953);
  EXPECT_FALSE(fs::exists(arc));
}

TEST(LhaWriter, UpdateKeepsSelfExtractorHead) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(sfx, "lha/lha213-sfx.exe");
  zktest::TempDir src, work;
  fs::path arc = work.path() / "copy.exe";
  fs::copy_file(sfx, arc);
  fs::permissions(arc, fs::perms::owner_write, fs::perm_options::add);
  WriteTree(src.path(), {{"new.txt", Text(5000, 8)}});
  ASSERT_EQ(Add(arc, src.path(), {"new.txt"}, false), 0);
  Bytes original = zktest::ReadFile(sfx), updated = zktest::ReadFile(arc);
  ASSERT_GT(updated.size(), 1636u);
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 1636, updated.begin()));
  auto list = List(arc);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "new.txt");
}

TEST(LhaWriter, WriteFailuresLeaveTheArchiveAsItWas) {
  REQUIRE_ENGINE();
  zktest::TempDir src, work;
  auto files = SourceSet();
  WriteTree(src.path(), files);
  fs::path arc = work.path() / "fault.lzh";
  ASSERT_EQ(Add(arc, src.path(), Names(files), true), 0);
  Bytes original = zktest::ReadFile(arc);
  zktest::WriteFile(src.path() / "text.txt", Text(20000, 77));
  struct Case {
    const char* name;
    platform::Fault fault;
    int nth;
    bool update;
  };
  const Case cases[] = {
      {"first write of an update", platform::Fault::Write, 1, true},
      {"a later write of an update", platform::Fault::Write, 6, true},
      {"short write of an update", platform::Fault::ShortWrite, 3, true},
      {"rename into place", platform::Fault::Rename, 1, true},
      {"first write of a delete", platform::Fault::Write, 1, false},
      {"rename of a delete", platform::Fault::Rename, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ArmFault(c.fault, c.nth);
    ArchiveStatus s = c.update ? Add(arc, src.path(), {"text.txt"}, false) : Delete(arc, {"one.txt"});
    platform::ClearFaults();
    EXPECT_NE(s, 0);
    EXPECT_EQ(zktest::ReadFile(arc), original);
    int count = 0;
    for (auto& p : fs::directory_iterator(work.path())) ++count, (void)p;
    EXPECT_EQ(count, 1) << "temporary files left behind";
  }
}

// ---------------------------------------------------------------------------------------------

// A hand-made archive of stored (-lh0-) level-1 entries with the given raw names.
fs::path StoredArchive(const fs::path& dir, const std::vector<std::pair<std::string, Bytes>>& members,
                       const char* method = "-lh0-") {
  Bytes arc;
  for (auto& [name, data] : members) {
    std::uint16_t crc = zklha::Crc16(0, data.data(), data.size());
    auto h = zklha::BuildLhaHeader(method, static_cast<std::uint32_t>(data.size()),
                                   static_cast<std::uint32_t>(data.size()), 0x5A210000u, 0x20, name, crc);
    arc.insert(arc.end(), h.begin(), h.end());
    arc.insert(arc.end(), data.begin(), data.end());
  }
  arc.push_back(0);
  fs::path p = dir / "made.lzh";
  zktest::WriteFile(p, arc);
  return p;
}

TEST(LhaReader, TraversalNamesStayInsideTheOutputFolder) {
  REQUIRE_ENGINE();
  zktest::TempDir root;
  fs::path out = root.path() / "out";
  fs::create_directories(out);
  Bytes data = Text(100, 1);
  fs::path arc = StoredArchive(root.path(), {{"..\\..\\evil1.txt", data},
                                             {"\\abs\\evil2.txt", data},
                                             {"C:\\evil3.txt", data},
                                             {"../up/evil4.txt", data}});
  ASSERT_EQ(Extract(arc, out), 0);
  for (auto& p : fs::recursive_directory_iterator(root.path())) {
    if (!p.is_regular_file() || p.path() == arc) continue;
    std::string rel = fs::relative(p.path(), out).generic_string();
    EXPECT_NE(rel.substr(0, 2), "..") << p.path();
  }
  EXPECT_TRUE(fs::exists(out / "evil1.txt"));
  EXPECT_TRUE(fs::exists(out / "abs/evil2.txt"));
  EXPECT_TRUE(fs::exists(out / "evil3.txt"));
  EXPECT_TRUE(fs::exists(out / "up/evil4.txt"));
}

TEST(LhaReader, StatusesOfDamagedAndForeignData) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(lh5, "lha/lha213-lh5.lzh");
  zktest::TempDir dir;
  // A flipped data byte: CRC mismatch, the partial file is removed.
  Bytes b = zktest::ReadFile(lh5);
  b[b.size() / 2] ^= 0x01;
  zktest::WriteFile(dir.path() / "flip.lzh", b);
  zktest::TempDir out;
  ArchiveStatus s = Extract(dir.path() / "flip.lzh", out.path());
  EXPECT_TRUE(s == 9962 || s == 9964) << s;
  EXPECT_FALSE(fs::exists(out.path() / "GPL-2"));
  EXPECT_EQ(Extract(dir.path() / "flip.lzh", out.path(), {}, true), s);

  // A stored member with one byte flipped is always a CRC error; a file it was to replace
  // stays as it was, and nothing else is left behind.
  Bytes data = Text(500, 2);
  fs::path stored = StoredArchive(dir.path(), {{"a.txt", data}});
  Bytes sb = zktest::ReadFile(stored);
  sb[sb.size() - 10] ^= 0x40;
  zktest::WriteFile(stored, sb);
  EXPECT_EQ(Extract(stored, out.path(), {}, true), 9962);
  zktest::TempDir keep;
  zktest::WriteFile(keep.path() / "a.txt", Bytes{'k', 'e', 'e', 'p'});
  EXPECT_EQ(Extract(stored, keep.path()), 9962);
  EXPECT_EQ(zktest::ReadFile(keep.path() / "a.txt"), (Bytes{'k', 'e', 'e', 'p'}));
  int count = 0;
  for (auto& p : fs::directory_iterator(keep.path())) ++count, (void)p;
  EXPECT_EQ(count, 1);

  // Not an archive.
  zktest::WriteFile(dir.path() / "plain.lzh", Text(1000, 3));
  ArchiveStatus ls = 0;
  List(dir.path() / "plain.lzh", &ls);
  EXPECT_EQ(ls, 9965);

  // Methods without a decoder.
  for (const char* m : {"-lh2-", "-lh3-", "-lh7-"}) {
    SCOPED_TRACE(m);
    fs::path p = StoredArchive(dir.path(), {{"x.bin", data}}, m);
    auto list = List(p);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].method, m[3] - '0');
    EXPECT_EQ(Extract(p, out.path()), 9960);
  }

  // A header with a wrong checksum ends the listing; the entries before it stay.
  fs::path two = StoredArchive(dir.path(), {{"first.txt", data}, {"second.txt", data}});
  Bytes tb = zktest::ReadFile(two);
  std::size_t second = 27 + 9 + data.size();
  tb[second + 1] ^= 0xFF;
  zktest::WriteFile(two, tb);
  auto list = List(two);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "first.txt");
}

int CancelAtOnce(void*, int, int) { return 0; }
int AnswerCancel(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return 2; }
int AnswerSkip(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return 1; }

TEST(LhaReader, CallbackAnswers) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(long5, "lha/lha213-lh5_long.lzh");
  Engine& e = Lha();
  {
    // A cancel from the progress report stops with 2926 and leaves no partial file.
    zktest::TempDir out;
    e.InitArcFile(zktest::WinPath(long5).c_str());
    e.SetOutputPath(zktest::WinPath(out.path()).c_str());
    e.SetSetProgressProc(nullptr, CancelAtOnce);
    Masks m({"*.*"});
    e.ExtractFileMaskListArc(&m.list);
    EXPECT_EQ(e.GetArchiveStatus(), 2926);
    e.DoneArcFile();
    EXPECT_FALSE(fs::exists(out.path() / "LONG.TXT"));
  }
  struct Answer {
    OkToReplaceProc proc;
    ArchiveStatus status;
    const char* name;
  };
  for (const Answer& a : {Answer{AnswerCancel, 2926, "cancel"}, Answer{AnswerSkip, 0, "skip"}}) {
    auto [answer, status, name] = a;
    SCOPED_TRACE(name);
    zktest::TempDir out;
    zktest::WriteFile(out.path() / "LONG.TXT", Bytes{'o', 'l', 'd'});
    e.InitArcFile(zktest::WinPath(long5).c_str());
    e.SetOutputPath(zktest::WinPath(out.path()).c_str());
    e.SetOkToReplaceProc(nullptr, answer);
    Masks m({"*.*"});
    e.ExtractFileMaskListArc(&m.list);
    EXPECT_EQ(e.GetArchiveStatus(), status);
    e.DoneArcFile();
    EXPECT_EQ(zktest::ReadFile(out.path() / "LONG.TXT"), (Bytes{'o', 'l', 'd'}));
  }
  // Without a question an existing read-only file is replaced.
  zktest::TempDir out;
  zktest::WriteFile(out.path() / "LONG.TXT", Bytes{'o', 'l', 'd'});
  fs::permissions(out.path() / "LONG.TXT", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(Extract(long5, out.path()), 0);
  EXPECT_EQ(Crc(zktest::ReadFile(out.path() / "LONG.TXT")), 0x06788e85u);
  int count = 0;
  for (auto& p : fs::directory_iterator(out.path())) ++count, (void)p;
  EXPECT_EQ(count, 1);
}

TEST(LhaWriter, StatusesOfTheWriter) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  Engine& e = Lha();
  // An existing file cannot be created anew.
  zktest::WriteFile(dir.path() / "exists.lzh", Bytes{1});
  e.CreateArcFile(zktest::WinPath(dir.path() / "exists.lzh").c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 5);
  e.DoneArcFile();
  // An empty list writes nothing.
  e.CreateArcFile(zktest::WinPath(dir.path() / "none.lzh").c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  FileMaskList empty{};
  e.InitFileMaskList(&empty);
  e.CompressFileMaskListArc(&empty);
  EXPECT_EQ(e.GetArchiveStatus(), 9967);
  e.DoneArcFile();
  EXPECT_FALSE(fs::exists(dir.path() / "none.lzh"));
  // A missing source with nobody to ask stops, and the new archive is removed.
  EXPECT_EQ(Add(dir.path() / "missing.lzh", dir.path(), {"not-there.txt"}, true), 5);
  EXPECT_FALSE(fs::exists(dir.path() / "missing.lzh"));
  // A write failure while creating removes the new archive.
  zktest::WriteFile(dir.path() / "src.txt", Text(30000, 6));
  platform::ArmFault(platform::Fault::Write, 2);
  EXPECT_NE(Add(dir.path() / "failed.lzh", dir.path(), {"src.txt"}, true), 0);
  platform::ClearFaults();
  EXPECT_FALSE(fs::exists(dir.path() / "failed.lzh"));
  // Unsupported operations.
  e.InitArcFile(zktest::WinPath(dir.path() / "exists.lzh").c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 9965);
  e.CreateDirectoryArc("x");
  EXPECT_EQ(e.GetArchiveStatus(), 32770);
  e.DoneArcFile();
}

TEST(LhaReader, TestThenExtractWritesFiles) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(lh1, "lha/lharc113-lh1.lzh");
  zktest::TempDir out;
  Engine& e = Lha();
  e.InitArcFile(zktest::WinPath(lh1).c_str());
  e.SetOutputPath(zktest::WinPath(out.path()).c_str());
  e.TestArc();
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  Masks m({"*.*"});
  e.ExtractFileMaskListArc(&m.list);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneArcFile();
  EXPECT_EQ(Crc(zktest::ReadFile(out.path() / "GPL-2")), 0x4e46f4a1u);
}

}  // namespace
