// ZKZip32 loaded as a library: listing, extraction and test against archives made by zip,
// 7zz and python, and the sample archives.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/control.h"
#include "zk_engine_lib.h"
#include "zk_engine_ops.h"
#include "zk_test.h"
#include "zk_zip_password.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using Engine = zktest::EngineLib;

Engine& Zip() { return zktest::SharedEngine("ZKZip32.dll"); }

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }


std::uint32_t Crc(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

Bytes TextBytes(std::size_t n, unsigned seed) {
  std::string words[] = {"zip ", "entry ", "folder\n", "data ", "window ", "tree\t"};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const std::string& w = words[g() % 6];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

// Source files of the tool-made archives, relative path -> content.
std::map<std::string, Bytes> SourceSet() {
  std::map<std::string, Bytes> m;
  m["text.txt"] = TextBytes(150000, 1);
  m["random.bin"] = zktest::RandomBytes(70000, 2);
  m["empty.dat"] = {};
  m["sub/deeper/zeros.bin"] = Bytes(300000, 0);
  m["sub/mixed.txt"] = TextBytes(70000, 3);
  auto& mixed = m["sub/mixed.txt"];
  auto noise = zktest::RandomBytes(20000, 4);
  std::copy(noise.begin(), noise.end(), mixed.begin() + 30000);
  return m;
}

void WriteSources(const fs::path& dir, const std::map<std::string, Bytes>& files) {
  for (const auto& [name, data] : files) {
    fs::create_directories((dir / name).parent_path());
    zktest::WriteFile(dir / name, data);
  }
}

std::map<std::string, Bytes> ReadTree(const fs::path& dir) {
  std::map<std::string, Bytes> m;
  if (!fs::exists(dir)) return m;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) m[fs::relative(e.path(), dir).generic_string()] = zktest::ReadFile(e.path());
  return m;
}

struct PasswordAsk {
  std::vector<std::string> answers;  // handed out in turn; then refusal
  int calls = 0;
  static int Proc(void* user, char* buffer, const char*) {
    auto* a = static_cast<PasswordAsk*>(user);
    if (a->calls >= static_cast<int>(a->answers.size())) {
      ++a->calls;
      return 0;
    }
    strcpy(buffer, a->answers[a->calls++].c_str());
    return 1;
  }
};

struct ExtractOptions {
  std::string password;          // SetCryptKey
  PasswordAsk* ask = nullptr;    // password callback
  bool keepPaths = true;
  FileMaskList* masks = nullptr;
};

ArchiveStatus Extract(const fs::path& archive, const fs::path& out, const ExtractOptions& o = {}) {
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(archive).c_str());
  if (z.GetArchiveStatus() != 0) return z.GetArchiveStatus();
  z.SetOutputPath(zktest::WinPath(out).c_str());
  if (o.keepPaths)
    z.arOptionsOn(arOptKeepPaths);
  else
    z.arOptionsOff(arOptKeepPaths);
  if (!o.password.empty()) z.SetCryptKey(o.password.c_str());
  if (o.ask) z.SetSetCryptKeyProc(o.ask, PasswordAsk::Proc);
  FileMaskList masks{};
  z.InitFileMaskList(&masks);
  z.ExtractFileMaskListArc(o.masks ? o.masks : &masks);
  ArchiveStatus s = z.GetArchiveStatus();
  z.DoneFileMaskList(&masks);
  z.DoneArcFile();
  return s;
}

ArchiveStatus TestArchive(const fs::path& archive, const std::string& password = "") {
  zktest::ExtractOptions o;
  o.test = true;
  if (!password.empty()) o.password = password.c_str();
  return zktest::Extract(Zip(), archive, o);
}

using zktest::Listing;

Listing List(const fs::path& archive, bool comments = false) {
  return zktest::List(Zip(), archive, {}, comments);
}

Bytes UnzipP(const fs::path& archive, const std::string& name, const std::string& password) {
  fs::path out = archive.string() + ".unzip-p";
  std::string pw = password.empty() ? "" : " -P " + password;
  zktest::Run("unzip -p" + pw + " " + Q(archive) + " " + Q(name) + " > " + Q(out) + " 2>/dev/null");
  Bytes b = zktest::ReadFile(out);
  fs::remove(out);
  return b;
}

class ZipEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Zip().lib) GTEST_SKIP() << "ZKZip32 not found in " << zktest::EnginesDir();
  }
  zktest::TempDir tmp;
};

// ---------------------------------------------------------------------------------------------

struct ToolCase {
  const char* what;
  const char* tool;
  std::string command;  // run in the source folder; $A is the archive
  std::string password;
  bool askPassword;     // through the callback instead of SetCryptKey
};

std::string Subst(std::string cmd, const fs::path& archive) {
  for (std::size_t p; (p = cmd.find("$A")) != std::string::npos;) cmd.replace(p, 2, Q(archive));
  return cmd;
}

TEST_F(ZipEngine, ToolArchivesExtractByteIdentical) {
  const std::string py =
      "python3 -c \"import zipfile,os,sys;"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.%s%s);"
      "[z.write(os.path.join(r,f)) for r,d,fs in os.walk('.') for f in sorted(fs)];z.close()\" $A";
  auto pyCmd = [&](const char* method, const char* level) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, py.c_str(), method, level);
    return std::string(buf);
  };
  const ToolCase cases[] = {
      {"zip stored", "zip", "zip -q -r -0 $A .", "", false},
      {"zip deflate -1", "zip", "zip -q -r -1 $A .", "", false},
      {"zip deflate -6", "zip", "zip -q -r -6 $A .", "", false},
      {"zip deflate -9", "zip", "zip -q -r -9 $A .", "", false},
      {"zip with archive comment", "zip", "echo 'the comment' | zip -q -r -z $A .", "", false},
      {"zip -P, key set", "zip", "zip -q -r -P sesame $A .", "sesame", false},
      {"zip -P, key asked", "zip", "zip -q -r -P sesame $A .", "sesame", true},
      {"zip to a pipe (data descriptors)", "zip", "zip -q -r - . | cat > $A", "", false},
      {"zip -P to a pipe (flags 9)", "zip", "zip -q -r -P sesame - . | cat > $A", "sesame", false},
      {"7zz Deflate64", "7zz", "7zz a -bd -bso0 -tzip -mm=Deflate64 $A .", "", false},
      {"7zz Deflate64 -mx9", "7zz", "7zz a -bd -bso0 -tzip -mm=Deflate64 -mx=9 $A .", "", false},
      {"Deflate64 entries by 7zz, then deflated ones by zip", "7zz",
       "7zz a -bd -bso0 -tzip -mm=Deflate64 $A text.txt sub/mixed.txt && zip -q -r $A . -x text.txt sub/mixed.txt", "",
       false},
      {"7zz ZipCrypto deflate", "7zz", "7zz a -bd -bso0 -tzip -mem=ZipCrypto -psesame $A .", "sesame", false},
      {"7zz ZipCrypto Deflate64", "7zz", "7zz a -bd -bso0 -tzip -mm=Deflate64 -mem=ZipCrypto -psesame $A .", "sesame", true},
      {"7zz ZipCrypto stored", "7zz", "7zz a -bd -bso0 -tzip -mm=Copy -mem=ZipCrypto -psesame $A .", "sesame", false},
      {"python stored", "python3", pyCmd("ZIP_STORED", ""), "", false},
      {"python deflate 1", "python3", pyCmd("ZIP_DEFLATED", ",compresslevel=1"), "", false},
      {"python deflate 9", "python3", pyCmd("ZIP_DEFLATED", ",compresslevel=9"), "", false},
  };
  const auto sources = SourceSet();
  const fs::path src = tmp.path() / "src";
  WriteSources(src, sources);
  const bool haveUnzip = zktest::NeedTool("unzip");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!zktest::NeedTool(c.tool)) continue;
    fs::path archive = tmp.path() / ("a" + std::to_string(++n) + ".zip");
    ASSERT_EQ(zktest::Run("cd " + Q(src) + " && (" + Subst(c.command, archive) + ") >/dev/null"), 0);
    fs::path out = tmp.path() / ("out" + std::to_string(n));
    PasswordAsk ask{{c.password}};
    ExtractOptions o;
    if (c.askPassword)
      o.ask = &ask;
    else
      o.password = c.password;
    ASSERT_EQ(Extract(archive, out, o), 0);
    auto got = ReadTree(out);
    EXPECT_EQ(got.size(), sources.size());
    for (const auto& [name, data] : sources) {
      ASSERT_TRUE(got.count(name)) << name;
      EXPECT_TRUE(got[name] == data) << name;
      if (haveUnzip) {
        EXPECT_TRUE(UnzipP(archive, name, c.password) == got[name]) << name << " vs unzip -p";
      }
    }
    if (c.askPassword) {
      EXPECT_EQ(ask.calls, 1);  // one question; the password then serves all
    }
    EXPECT_EQ(TestArchive(archive, c.password), 0);
  }
  // Without the folders: every file lands directly in the output folder.
  fs::path first = tmp.path() / "a1.zip", flat = tmp.path() / "flat";
  if (fs::exists(first)) {
    ExtractOptions o;
    o.keepPaths = false;
    ASSERT_EQ(Extract(first, flat, o), 0);
    auto got = ReadTree(flat);
    EXPECT_EQ(got.size(), sources.size());
    for (const auto& [name, data] : sources) EXPECT_TRUE(got[fs::path(name).filename().string()] == data) << name;
  }
}

// ---------------------------------------------------------------------------------------------

struct FixtureFile {
  std::uint32_t size, crc;
};
struct FixtureCase {
  const char* archive;
  const char* password;
  std::vector<FixtureFile> files;
};

TEST_F(ZipEngine, SampleArchivesExtractPerManifest) {
  const FixtureCase cases[] = {
      {"zip/SHRUNK.ZIP", "", {{76, 0x393a497a}, {81, 0xd19abf92}}},
      {"zip/test_compat_zip_implode.zip", "",
       {{23303, 0x79b66e25}, {16100, 0xc5ac76b6}, {2752, 0x6c29d4a9}, {18551, 0x3cc85a72}, {2028, 0x5fa4c7ac}}},
      {"zip/imploding-4Kdict-2trees.zip", "", {{818, 0x3222d8c7}}},
      {"zip/imploding-8Kdict-3trees.zip", "", {{11560, 0x495fc599}}},
      {"zip/COMPRESS-380.zip", "", {{3072, 0x2a604090}}},
      {"zip/Zip.deflate64.zip", "", {{45056, 0xcfb109c8}, {40372, 0x088814e3}, {15498, 0x9bd160fa}}},
      {"zip/zipcrypto.zip", "test",
       {{6, 0x5ebc8aea}, {4, 0x1ce2272b}, {4, 0x7bb1e13e}, {6, 0x50e56685}, {5, 0x5e343b10}, {0, 0},
        {6, 0x2aed86fa}, {3, 0x3c456de6}}},
      {"zip/Zip.deflate.pkware.zip", "12345678", {{19, 0x0aec8a95}}},
      {"zip/Zip.EntryComment.zip", "", {{15, 0xd296755a}}},
      {"zip/test_read_format_zip_comment_stored_1.zip", "", {{0, 0}, {23, 0x7dea58ea}}},
      {"zip/test_compat_zip_1.zip", "", {{113, 0x149fd368}, {118, 0x36a6200b}}},
      {"zip/Zip.uncompressed.zip", "", {{5, 0xd27aa25c}, {7, 0xcbb3aae6}, {5, 0xd27aa25c}, {5, 0x3b190769}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    auto archive = zktest::Fixture(c.archive);
    if (archive.empty()) {
      std::printf("skipped: sample file %s not found below %s\n", c.archive, zktest::FixturesDir().string().c_str());
      continue;
    }
    fs::path out = tmp.path() / ("f" + std::to_string(++n));
    ExtractOptions o;
    o.password = c.password;
    ASSERT_EQ(Extract(archive, out, o), 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want, got;
    for (const auto& f : c.files) want.push_back({f.size, f.crc});
    for (const auto& [name, data] : ReadTree(out)) got.push_back({static_cast<std::uint32_t>(data.size()), Crc(data)});
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(TestArchive(archive, c.password), 0);
  }
}

TEST_F(ZipEngine, SampleListingsAndComments) {
  auto comment = zktest::Fixture("zip/Zip.EntryComment.zip");
  auto stored = zktest::Fixture("zip/test_read_format_zip_comment_stored_1.zip");
  auto d64 = zktest::Fixture("zip/Zip.deflate64.zip");
  if (comment.empty() || stored.empty() || d64.empty())
    GTEST_SKIP() << "sample files not found below " << zktest::FixturesDir() << " (set ZK_FIXTURES)";
  Listing l = List(comment, true);
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_STREQ(l.records[0].name, "test.txt");
  EXPECT_EQ(l.comments[0], "This is a comment on test.txt");

  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(stored).c_str());
  ArcComment mc{};
  z.GetMainCommentArc(&mc);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  ASSERT_NE(mc.text, nullptr);
  EXPECT_EQ(std::string(mc.text, mc.length), "This is a sample file for issue 271.");
  std::free(mc.text);
  z.DoneArcFile();

  l = List(d64);
  ASSERT_EQ(l.status, 0);
  std::vector<std::string> folders;
  for (const auto& r : l.records)
    if (r.attributes & 0x10) folders.push_back(r.name);
  EXPECT_EQ(folders, (std::vector<std::string>{"Empty\\", "exe\\", "jpg\\"}));
  for (const auto& r : l.records)
    if (std::string(r.name) == "exe\\test.exe") {
      EXPECT_EQ(r.method, 9);
    }
}

// ---------------------------------------------------------------------------------------------

// A python-made archive; entries as (name, data, method) with method 0 or 8.
void PyZip(const fs::path& archive, const std::vector<std::tuple<std::string, std::string, int>>& entries,
           const std::string& comment = "") {
  fs::path script = archive.string() + ".py";
  std::ofstream s(script);
  s << "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
  for (const auto& [name, data, method] : entries) {
    s << "i=zipfile.ZipInfo(" << "'" << name << "')\ni.compress_type=" << method << "\n";
    s << "i.external_attr=0x20\nz.writestr(i,'" << data << "')\n";
  }
  if (!comment.empty()) s << "z.comment=b'" << comment << "'\n";
  s << "z.close()\n";
  s.close();
  ASSERT_EQ(zktest::Run("python3 " + Q(script) + " " + Q(archive)), 0);
}

TEST_F(ZipEngine, DamagedEntryFailsTestAndLeavesFilesAlone) {
  ZK_REQUIRE_TOOL("zip");
  const fs::path src = tmp.path() / "src";
  WriteSources(src, {{"keep.txt", TextBytes(40000, 9)}});
  fs::path archive = tmp.path() / "a.zip";
  ASSERT_EQ(zktest::Run("cd " + Q(src) + " && zip -q -9 " + Q(archive) + " keep.txt"), 0);
  // Flip one byte in the middle of the packed data.
  Bytes a = zktest::ReadFile(archive);
  a[30 + 8 + 3000] ^= 0x40;
  zktest::WriteFile(archive, a);

  fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  const Bytes old = {'o', 'l', 'd'};
  zktest::WriteFile(out / "keep.txt", old);
  ArchiveStatus s = TestArchive(archive);
  EXPECT_TRUE(s == 9962 || s == 9964) << s;
  EXPECT_EQ(zktest::ReadFile(out / "keep.txt"), old);
  // Extraction over an existing file keeps it as it was when the new data are bad.
  s = Extract(archive, out);
  EXPECT_TRUE(s == 9962 || s == 9964) << s;
  EXPECT_EQ(ReadTree(out), (std::map<std::string, Bytes>{{"keep.txt", old}}));
}

TEST_F(ZipEngine, CrcMismatchIs9962AndWritesNothing) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "s.zip";
  PyZip(archive, {{"plain.txt", "stored bytes of a plain entry", 0}});
  Bytes a = zktest::ReadFile(archive);
  a[30 + 9 + 4] ^= 1;  // a data byte of the stored entry
  zktest::WriteFile(archive, a);
  EXPECT_EQ(TestArchive(archive), 9962);
  fs::path out = tmp.path() / "out";
  EXPECT_EQ(Extract(archive, out), 9962);
  EXPECT_TRUE(ReadTree(out).empty());
  EXPECT_TRUE(ReadTree(tmp.path()).count("plain.txt") == 0);
}

TEST_F(ZipEngine, TraversalNamesStayInsideTheOutputFolder) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "t.zip";
  PyZip(archive, {{"../up.txt", "up", 0},
                  {"../../upup.txt", "upup", 8},
                  {"/abs.txt", "abs", 0},
                  {"C:\\\\drive.txt", "drive", 0},
                  {"a/../../b.txt", "b", 0},
                  {"//server/share/unc.txt", "unc", 0}});
  fs::path out = tmp.path() / "deep" / "out";
  fs::create_directories(out);
  for (bool keep : {true, false}) {
    ExtractOptions o;
    o.keepPaths = keep;
    EXPECT_EQ(Extract(archive, out, o), 0);
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
      if (!e.is_regular_file() || e.path() == archive || e.path().extension() == ".py") continue;
      auto rel = fs::relative(e.path(), out).generic_string();
      EXPECT_NE(rel.substr(0, 2), "..") << e.path();
    }
    auto got = ReadTree(out);
    EXPECT_EQ(got.size(), 6u);
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

TEST_F(ZipEngine, UnsupportedMethodIsReportedAsSuch) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "bz.zip";
  PyZip(archive, {{"a.txt", "bzip2 packed text", 12}});  // method 12: bzip2
  EXPECT_EQ(TestArchive(archive), 9960);
  fs::path out = tmp.path() / "out";
  EXPECT_EQ(Extract(archive, out), 9960);
  EXPECT_TRUE(ReadTree(out).empty());
}

TEST_F(ZipEngine, EntryNamedLikeTheArchiveIsRefused) {
  ZK_REQUIRE_TOOL("python3");
  fs::path dir = tmp.path() / "d";
  fs::create_directories(dir);
  fs::path archive = dir / "self.zip";
  PyZip(archive, {{"self.zip", "not an archive", 0}});
  const Bytes before = zktest::ReadFile(archive);
  ExtractOptions o;
  o.keepPaths = false;
  EXPECT_EQ(Extract(archive, dir, o), 9963);
  EXPECT_EQ(zktest::ReadFile(archive), before);
}

TEST_F(ZipEngine, ReplacesExistingAndReadOnlyFiles) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "r.zip";
  PyZip(archive, {{"r.txt", "new content", 8}});
  fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  zktest::WriteFile(out / "r.txt", {'o', 'l', 'd'});
  fs::permissions(out / "r.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Extract(archive, out), 0);
  auto got = ReadTree(out);
  ASSERT_EQ(got.size(), 1u);  // no temporary file left behind
  EXPECT_EQ(std::string(got["r.txt"].begin(), got["r.txt"].end()), "new content");
}

TEST_F(ZipEngine, PasswordQuestions) {
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("7zz");
  const fs::path src = tmp.path() / "src";
  WriteSources(src, {{"s.txt", TextBytes(5000, 5)}});
  // 7zz writes no data descriptor: the cipher header checks the password.
  fs::path archive = tmp.path() / "p.zip";
  ASSERT_EQ(zktest::Run("cd " + Q(src) + " && 7zz a -bso0 -tzip -mem=ZipCrypto -pright " + Q(archive) + " s.txt"), 0);
  // zip to a pipe writes flags 9: the header cannot check the password.
  fs::path piped = tmp.path() / "pipe.zip";
  ASSERT_EQ(zktest::Run("cd " + Q(src) + " && zip -q -P right - s.txt | cat > " + Q(piped)), 0);

  // Wrong, then right: asked twice, extracted.
  const std::string refused = zktest::RefusedZipPassword(archive, "wrong");
  ASSERT_FALSE(refused.empty());
  PasswordAsk ask{{refused, "right"}};
  ExtractOptions o;
  o.ask = &ask;
  fs::path out = tmp.path() / "o1";
  EXPECT_EQ(Extract(archive, out, o), 0);
  EXPECT_EQ(ask.calls, 2);
  EXPECT_EQ(ReadTree(out).size(), 1u);
  // Refused: 9961 and no file.
  PasswordAsk refuse{};
  o.ask = &refuse;
  out = tmp.path() / "o2";
  EXPECT_EQ(Extract(archive, out, o), 9961);
  EXPECT_EQ(refuse.calls, 1);
  EXPECT_TRUE(ReadTree(out).empty());
  // No callback and no key: 9961; a wrong key without callback: 9961; the right key: done.
  EXPECT_EQ(Extract(archive, out), 9961);
  ExtractOptions wrong;
  wrong.password = refused;
  EXPECT_EQ(Extract(archive, out, wrong), 9961);
  EXPECT_TRUE(ReadTree(out).empty());
  // With a data descriptor any key passes the header; the data then show it was wrong.
  EXPECT_EQ(Extract(piped, out, wrong), 9961);
  EXPECT_TRUE(ReadTree(out).empty());
  ExtractOptions right;
  right.password = "right";
  EXPECT_EQ(Extract(piped, out, right), 0);
  EXPECT_EQ(ReadTree(out).size(), 1u);
}

TEST_F(ZipEngine, HeadInFrontOfTheArchive) {
  ZK_REQUIRE_TOOL("zip");
  const auto sources = SourceSet();
  const fs::path src = tmp.path() / "src";
  WriteSources(src, sources);
  fs::path plain = tmp.path() / "plain.zip";
  ASSERT_EQ(zktest::Run("cd " + Q(src) + " && zip -q -r " + Q(plain) + " ."), 0);
  Bytes head = zktest::RandomBytes(5000, 8);
  Bytes zipBytes = zktest::ReadFile(plain);
  head.insert(head.end(), zipBytes.begin(), zipBytes.end());
  fs::path sfx = tmp.path() / "sfx.exe";
  zktest::WriteFile(sfx, head);

  Listing a = List(plain), b = List(sfx);
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (std::size_t i = 0; i < a.records.size(); ++i)
    EXPECT_EQ(b.records[i].headerOffset, a.records[i].headerOffset + 5000);

  // Listing first, extraction afterwards: the correction holds for both.
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(sfx).c_str());
  ArcExtraInfo info{};
  z.GetExtraInfoArc(&info);
  fs::path out = tmp.path() / "out";
  z.SetOutputPath(zktest::WinPath(out).c_str());
  z.arOptionsOn(arOptKeepPaths);
  FileMaskList masks{};
  z.ExtractFileMaskListArc(&masks);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  z.DoneArcFile();
  auto got = ReadTree(out);
  EXPECT_EQ(got.size(), sources.size());
  for (const auto& [name, data] : sources) EXPECT_TRUE(got[name] == data) << name;
}

TEST_F(ZipEngine, EndRecordSearchAndSummary) {
  ZK_REQUIRE_TOOL("python3");
  // Only an end record: an empty archive.
  Bytes end = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  fs::path empty = tmp.path() / "empty.zip";
  zktest::WriteFile(empty, end);
  Listing l = List(empty);
  EXPECT_EQ(l.status, 0);
  EXPECT_TRUE(l.records.empty());
  zktest::WriteFile(empty, Bytes(end.begin(), end.end() - 1));
  Zip().InitArcFile(zktest::WinPath(empty).c_str());
  EXPECT_EQ(Zip().GetArchiveStatus(), 9966);
  Zip().DoneArcFile();

  // The end record is found within the last 8192 bytes only.
  for (int len : {8170, 8171}) {
    fs::path c = tmp.path() / ("c" + std::to_string(len) + ".zip");
    PyZip(c, {{"x.txt", "x", 0}}, std::string(static_cast<std::size_t>(len), 'k'));
    Zip().InitArcFile(zktest::WinPath(c).c_str());
    EXPECT_EQ(Zip().GetArchiveStatus(), len == 8170 ? 0 : 9966) << len;
    Zip().DoneArcFile();
  }

  fs::path jar = tmp.path() / "lib.JAR";
  PyZip(jar, {{"a/", "", 0}, {"a/b.txt", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 8}}, "main");
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(jar).c_str());
  ArcExtraInfo info{};
  z.GetExtraInfoArc(&info);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  EXPECT_EQ(info.word[0], 15);
  EXPECT_EQ(info.word[3], 32);
  EXPECT_EQ(info.word[4], 1);
  EXPECT_EQ(info.word[9], 2);
  EXPECT_EQ(info.word[11], 62);
  EXPECT_EQ(info.word[12], info.word[10] * 100 / 62);
  z.DoneArcFile();
}

}  // namespace

namespace {

struct Calls {
  std::vector<std::string> names;
  int replaceAnswer = 0;
  int replaceCalls = 0;
  int progressCalls = 0;
  bool cancel = false;
  static void Name(void* u, const char* inArchive, const char*) {
    static_cast<Calls*>(u)->names.push_back(inArchive);
  }
  static int Replace(void* u, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
    auto* c = static_cast<Calls*>(u);
    ++c->replaceCalls;
    return c->replaceAnswer;
  }
  static int Progress(void* u, int, int) {
    auto* c = static_cast<Calls*>(u);
    ++c->progressCalls;
    return c->cancel ? 0 : 1;
  }
};

ArchiveStatus ExtractWithCalls(const fs::path& archive, const fs::path& out, Calls& calls) {
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(archive).c_str());
  z.SetOutputPath(zktest::WinPath(out).c_str());
  z.arOptionsOn(arOptKeepPaths);
  z.SetSetFileNameProc(&calls, Calls::Name);
  z.SetOkToReplaceProc(&calls, Calls::Replace);
  z.SetSetProgressProc(&calls, Calls::Progress);
  FileMaskList masks{};
  z.ExtractFileMaskListArc(&masks);
  ArchiveStatus s = z.GetArchiveStatus();
  z.DoneArcFile();
  return s;
}

TEST_F(ZipEngine, CallbacksDecideAndCancel) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "c.zip";
  PyZip(archive, {{"d/one.txt", "first entry", 8}, {"two.txt", "second entry", 0}});
  fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  zktest::WriteFile(out / "two.txt", {'o', 'l', 'd'});

  Calls skip;
  skip.replaceAnswer = 1;  // keep the existing file
  EXPECT_EQ(ExtractWithCalls(archive, out, skip), 0);
  EXPECT_EQ(skip.names, (std::vector<std::string>{"\\d\\one.txt", "\\two.txt"}));
  EXPECT_EQ(skip.replaceCalls, 1);  // asked only where a file exists
  EXPECT_EQ(zktest::ReadFile(out / "two.txt"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(ReadTree(out).size(), 2u);

  Calls stop;
  stop.replaceAnswer = 2;
  EXPECT_EQ(ExtractWithCalls(archive, out, stop), 2926);
  EXPECT_EQ(zktest::ReadFile(out / "two.txt"), (Bytes{'o', 'l', 'd'}));

  fs::path fresh = tmp.path() / "fresh";
  Calls cancel;
  cancel.cancel = true;
  EXPECT_EQ(ExtractWithCalls(archive, fresh, cancel), 2926);
  EXPECT_GE(cancel.progressCalls, 1);
  EXPECT_TRUE(ReadTree(fresh).empty());  // the cancelled entry leaves no file
}

TEST_F(ZipEngine, Descriptors) {
  Engine& z = Zip();
  int versions[2] = {0, 0};
  z.GetVersionDesc(versions);
  EXPECT_EQ(versions[0], 20);
  ArcerDesc d{};
  z.GetArcerDesc(&d);
  const ArcerDesc want{{1023, 20, 1, 32, 32, 1, 20, 32, 0, 1}};
  EXPECT_EQ(std::memcmp(&d, &want, sizeof d), 0);
  z.SetArchiveStatus(0);
  EXPECT_EQ(z.GetArcerVerDesc(15, &d), 9964);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  EXPECT_EQ(z.GetArcerVerDesc(20, &d), 0);
  // Damage protection without an open archive cannot read one, nor can a self-extractor be
  // made of it.
  z.AddDamageShieldrxArc();
  EXPECT_EQ(z.GetArchiveStatus(), 5);
  z.CreateExeArc("x.exe", nullptr);
  EXPECT_EQ(z.GetArchiveStatus(), 2);
}

}  // namespace

namespace {

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// CRC-32 of n zero bytes, n a multiple of 64 KiB.
std::uint32_t ZeroCrc(std::uint64_t n) {
  Bytes block(65536, 0);
  uLong one = crc32(0, block.data(), 65536), crc = 0;
  for (std::uint64_t done = 0; done < n; done += 65536) crc = crc32_combine(crc, one, 65536);
  return static_cast<std::uint32_t>(crc);
}

TEST_F(ZipEngine, StoredEntryAbove2GiB) {
  // One stored entry of 2.25 GiB of zeros in a sparse file: sizes, the CRC register and the
  // directory offset all lie above 2^31.
  const std::uint32_t size = 0x90000000u;
  const std::uint32_t crc = ZeroCrc(size);
  const std::string name = "big.bin";
  Bytes local;
  Put32(local, 0x04034B50u);
  Put16(local, 10);
  Put16(local, 0);
  Put16(local, 0);
  Put16(local, 0);
  Put16(local, 0x21);
  Put32(local, crc);
  Put32(local, size);
  Put32(local, size);
  Put16(local, static_cast<unsigned>(name.size()));
  Put16(local, 0);
  local.insert(local.end(), name.begin(), name.end());
  Bytes central;
  Put32(central, 0x02014B50u);
  Put16(central, 10);
  Put16(central, 10);
  Put16(central, 0);
  Put16(central, 0);
  Put16(central, 0);
  Put16(central, 0x21);
  Put32(central, crc);
  Put32(central, size);
  Put32(central, size);
  Put16(central, static_cast<unsigned>(name.size()));
  Put16(central, 0);
  Put16(central, 0);
  Put16(central, 0);
  Put16(central, 0);
  Put32(central, 0x20);
  Put32(central, 0);
  central.insert(central.end(), name.begin(), name.end());
  const std::uint32_t cdOffset = static_cast<std::uint32_t>(local.size()) + size;
  Bytes end;
  Put32(end, 0x06054B50u);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, 1);
  Put16(end, 1);
  Put32(end, static_cast<std::uint32_t>(central.size()));
  Put32(end, cdOffset);
  Put16(end, 0);

  fs::path archive = tmp.path() / "big.zip";
  {
    std::ofstream f(archive, std::ios::binary);
    f.write(reinterpret_cast<const char*>(local.data()), static_cast<std::streamsize>(local.size()));
    f.seekp(static_cast<std::streamoff>(cdOffset));
    f.write(reinterpret_cast<const char*>(central.data()), static_cast<std::streamsize>(central.size()));
    f.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
    ASSERT_TRUE(f.good()) << "no room for a sparse file of 2.25 GiB";
  }
  Listing l = List(archive);
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_EQ(l.records[0].size, size);
  EXPECT_EQ(TestArchive(archive), 0);
}

}  // namespace

namespace {

TEST_F(ZipEngine, FailedWriteOrRenameKeepsTheOldFile) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "f.zip";
  PyZip(archive, {{"r.txt", "new content of the file", 8}});
  fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  const Bytes old = {'o', 'l', 'd'};
  zktest::WriteFile(out / "r.txt", old);
  const std::map<std::string, Bytes> before = {{"r.txt", old}};
  struct Case {
    const char* what;
    platform::Fault fault;
    int nth;
    ArchiveStatus status;
  } cases[] = {
      {"short write", platform::Fault::ShortWrite, 1, 101},
      {"failed write", platform::Fault::Write, 1, 101},
      {"new file cannot take its place", platform::Fault::Rename, 1, 9963},
      {"no file beside the target", platform::Fault::Open, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ArmFault(c.fault, c.nth);
    EXPECT_EQ(Extract(archive, out), c.status);
    platform::ClearFaults();
    EXPECT_EQ(ReadTree(out), before);
  }
  EXPECT_EQ(Extract(archive, out), 0);
  auto got = ReadTree(out);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::string(got["r.txt"].begin(), got["r.txt"].end()), "new content of the file");
}

}  // namespace

namespace {

TEST_F(ZipEngine, ListedNamesFoldersAndRecords) {
  ZK_REQUIRE_TOOL("python3");
  fs::path archive = tmp.path() / "n.zip";
  fs::path script = tmp.path() / "n.py";
  std::ofstream(script) << "import zipfile,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "i=zipfile.ZipInfo('C:\\\\data\\\\a.txt');z.writestr(i,'a')\n"
                           "i=zipfile.ZipInfo('dir/');z.writestr(i,'')\n"
                           "i=zipfile.ZipInfo('flagged');i.external_attr=0x10;z.writestr(i,'')\n"
                           "z.close()\n";
  ASSERT_EQ(zktest::Run("python3 " + Q(script) + " " + Q(archive)), 0);
  Listing l = List(archive);
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), 3u);
  EXPECT_STREQ(l.records[0].name, "data\\a.txt");
  EXPECT_STREQ(l.records[1].name, "dir\\");
  EXPECT_TRUE(l.records[1].attributes & 0x10);
  EXPECT_STREQ(l.records[2].name, "flagged\\");

  // A record other than the end record behind the central directory.
  Bytes a = zktest::ReadFile(archive);
  std::size_t end = a.size() - 22;
  ASSERT_EQ(a[end + 2], 5);
  a.insert(a.begin() + static_cast<long>(end), {0x50, 0x4B, 0x05, 0x05, 0, 0});
  fs::path signed_ = tmp.path() / "signed.zip";
  zktest::WriteFile(signed_, a);
  EXPECT_EQ(List(signed_).status, 9964);

  auto crypt = zktest::Fixture("zip/zipcrypto.zip");
  if (!crypt.empty()) {
    l = List(crypt);
    ASSERT_EQ(l.status, 0);
    for (const auto& r : l.records) {
      EXPECT_EQ(r.encrypted, 1) << r.name;
      EXPECT_EQ(r.packedSize, r.size + 12) << r.name;
    }
  }
}

}  // namespace

namespace {

// The JDK's own jar tool (its package's program, not the alternatives link).
const char kJar[] = "/usr/lib/jvm/java-17-openjdk-amd64/bin/jar";

// Entry names outside ASCII as 7zz, Python and the JDK write them (flag bit 11), and as a
// Unicode path field gives them: extracted under their names. Names the system's code page
// cannot hold are not made (9963), so two of them never land on one file.
TEST_F(ZipEngine, NonAsciiNamesExtractUnderTheirNames) {
  ZK_REQUIRE_TOOL("python3");
  ZK_REQUIRE_TOOL("7zz");
  ZK_REQUIRE_TOOL(kJar);
  const std::map<std::string, Bytes> held = {{"Grüße.txt", {'g'}},
                                             {"€uro – „x“.txt", {'e'}},
                                             {"café/naïve.txt", TextBytes(5000, 7)}};
  const std::map<std::string, Bytes> lost = {{"αβ.txt", {'a'}}, {"γδ.txt", {'c'}}};
  const fs::path src = tmp.path() / "src";
  WriteSources(src, held);
  WriteSources(src, lost);
  struct Case {
    const char* what;
    std::string command;  // run in the source folder; $A is the archive
  } cases[] = {
      {"7zz", "7zz a -bd -bso0 -tzip $A ."},
      {"python", "python3 -c \"import zipfile,os,sys;z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED);"
                 "[z.write(os.path.join(r,f)) for r,d,fs in os.walk('.') for f in sorted(fs)];z.close()\" $A"},
      {"jar", std::string(kJar) + " cfM $A ."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp.path() / ("u" + std::to_string(++n) + ".zip");
    ASSERT_EQ(zktest::Run("cd " + Q(src) + " && (" + Subst(c.command, archive) + ") >/dev/null"), 0);
    fs::path out = tmp.path() / ("out" + std::to_string(n));
    EXPECT_EQ(Extract(archive, out), 9963);
    EXPECT_EQ(ReadTree(out), held);
    EXPECT_EQ(TestArchive(archive), 0);
  }

  // A name in the OEM code page with a Unicode path field made for it (zip on Windows writes
  // both): the field gives the name. A field made for other name bytes (the name was changed
  // by a tool that does not know it) is not taken.
  fs::path script = tmp.path() / "upath.py";
  std::ofstream(script) << "import zipfile,zlib,struct,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "def put(name,unicode,crcof,data):\n"
                           "  i=zipfile.ZipInfo(name)\n"
                           "  u=unicode.encode('utf-8')\n"
                           "  i.extra=struct.pack('<HHBI',0x7075,5+len(u),1,zlib.crc32(crcof))+u\n"
                           "  z.writestr(i,data)\n"
                           "put('GRUSS.TXT','Grüße.txt',b'GRUSS.TXT','g')\n"
                           "put('renamed.txt','old.txt',b'old.txt','r')\n"
                           "z.close()\n";
  fs::path upath = tmp.path() / "upath.zip", out = tmp.path() / "out-upath";
  ASSERT_EQ(zktest::Run("python3 " + Q(script) + " " + Q(upath)), 0);
  ASSERT_EQ(Extract(upath, out), 0);
  EXPECT_EQ(ReadTree(out), (std::map<std::string, Bytes>{{"Grüße.txt", {'g'}}, {"renamed.txt", {'r'}}}));
}

// Archives of the JDK (deflated folder entries without a folder attribute) and Python's folder
// entries extract completely, byte for byte as unzip extracts them.
TEST_F(ZipEngine, JdkAndPythonFolderEntriesExtractAsUnzipDoes) {
  ZK_REQUIRE_TOOL("unzip");
  ZK_REQUIRE_TOOL("python3");
  ZK_REQUIRE_TOOL(kJar);
  const auto sources = SourceSet();
  const fs::path src = tmp.path() / "src";
  WriteSources(src, sources);
  fs::create_directories(src / "empty" / "inner");
  struct Case {
    const char* what;
    std::string command;
  } cases[] = {
      {"jar cf", std::string(kJar) + " cf $A ."},
      {"jar cf0 (stored)", std::string(kJar) + " cf0 $A ."},
      {"jar cfM (no manifest)", std::string(kJar) + " cfM $A sub empty text.txt"},
      {"python mkdir and deflated folder", "python3 -c \"import zipfile,sys;z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED);"
                                           "z.mkdir('made');i=zipfile.ZipInfo('deflated/');i.compress_type=zipfile.ZIP_DEFLATED;"
                                           "z.writestr(i,b'');z.write('text.txt');z.close()\" $A"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp.path() / ("j" + std::to_string(++n) + ".zip");
    ASSERT_EQ(zktest::Run("cd " + Q(src) + " && (" + Subst(c.command, archive) + ") >/dev/null"), 0);
    fs::path ours = tmp.path() / ("ours" + std::to_string(n)), peer = tmp.path() / ("peer" + std::to_string(n));
    ASSERT_EQ(Extract(archive, ours), 0);
    ASSERT_EQ(zktest::Run("unzip -q " + Q(archive) + " -d " + Q(peer)), 0);
    auto mine = ReadTree(ours);
    EXPECT_FALSE(mine.empty());
    EXPECT_EQ(mine, ReadTree(peer));
    std::vector<std::string> foldersOurs, foldersPeer;
    for (const auto& e : fs::recursive_directory_iterator(ours))
      if (e.is_directory()) foldersOurs.push_back(fs::relative(e.path(), ours).generic_string());
    for (const auto& e : fs::recursive_directory_iterator(peer))
      if (e.is_directory()) foldersPeer.push_back(fs::relative(e.path(), peer).generic_string());
    std::sort(foldersOurs.begin(), foldersOurs.end());
    std::sort(foldersPeer.begin(), foldersPeer.end());
    EXPECT_EQ(foldersOurs, foldersPeer);
    EXPECT_EQ(TestArchive(archive), 0);
    for (const auto& r : List(archive).records) {
      std::string name = r.name;
      if (!name.empty() && name.back() == '\\') {
        EXPECT_TRUE(r.attributes & 0x10) << name;
      }
    }
  }
}

// The extended time stamp (UTC) gives the time, not the DOS time of the zone the archive was
// made in: a file zipped three hours east of here gets the time unzip gives it.
TEST_F(ZipEngine, ExtendedTimeStampGivesTheTime) {
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("unzip");
  const fs::path src = tmp.path() / "src";
  fs::create_directories(src);
  zktest::WriteFile(src / "t.txt", {'t'});
  ASSERT_EQ(zktest::Run("TZ=UTC touch -m -d '2021-03-04 05:06:08' " + Q(src / "t.txt")), 0);
  fs::path archive = tmp.path() / "t.zip";
  ASSERT_EQ(zktest::Run("cd " + Q(src) + " && TZ=EAST-3 zip -q " + Q(archive) + " t.txt"), 0);
  fs::path ours = tmp.path() / "ours", peer = tmp.path() / "peer";
  ASSERT_EQ(Extract(archive, ours), 0);
  ASSERT_EQ(zktest::Run("TZ=UTC unzip -q " + Q(archive) + " -d " + Q(peer)), 0);
  EXPECT_EQ(fs::last_write_time(ours / "t.txt"), fs::last_write_time(peer / "t.txt"));
  EXPECT_EQ(fs::last_write_time(ours / "t.txt"), fs::last_write_time(src / "t.txt"));
  Listing l = List(archive);
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_EQ(l.records[0].dosStamp, ((2021u - 1980u) << 25 | 3u << 21 | 4u << 16 | 5u << 11 | 6u << 5 | 4u));
}

}  // namespace
