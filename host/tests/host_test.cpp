// zkhost against the engines present in the engines' folder: archives made at test time by
// peer tools, archives written by zkhost and read back by peer tools, and sample files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/support/zk_test.h"
#include "host_run.h"

namespace fs = std::filesystem;

namespace {

using namespace hosttest;

void MakeTree(const fs::path& root) {
  fs::create_directories(root / "sub" / "deeper");
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + " of the sample text\n";
  zktest::WriteFile(root / "notes.txt", std::vector<unsigned char>(text.begin(), text.end()));
  zktest::WriteFile(root / "sub" / "data.bin", zktest::RandomBytes(70000, 7));
  zktest::WriteFile(root / "sub" / "deeper" / "small.dat", zktest::RandomBytes(33, 8));
}

void ExpectSameFile(const fs::path& expected, const fs::path& actual) {
  ASSERT_TRUE(fs::exists(actual)) << actual;
  EXPECT_EQ(zktest::ReadFile(expected), zktest::ReadFile(actual)) << actual;
}

// ---------------------------------------------------------------------------------------------

struct PeerArchive {
  const char* engine;
  const char* tool;
  const char* archive;
  const char* make;  // run in the work folder; the tree is in "src"
  std::vector<const char*> files;  // expected below the output folder
};

TEST(HostTest, ReadsArchivesMadeByPeerTools) {
  const PeerArchive cases[] = {
      {"ZKZip32", "zip", "peer.zip", "cd src && zip -qr ../peer.zip notes.txt sub",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKTar32", "tar", "peer.tar", "tar -cf peer.tar -C src notes.txt sub/data.bin sub/deeper/small.dat",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKGZip32", "gzip", "data.bin.gz", "cp src/sub/data.bin . && gzip -9 data.bin",
       {"data.bin"}},
      {"ZKUUX32", "uuencode", "peer.uue", "uuencode src/sub/data.bin data.bin > peer.uue",
       {"data.bin"}},
  };
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    if (!EngineBuilt(c.engine)) {
      std::cout << "[ skipped  ] " << c.archive << ": " << c.engine << " missing\n";
      continue;
    }
    if (!zktest::NeedTool(c.tool)) continue;
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + " && " + c.make), 0);

    HostRun list = RunHost(work, std::string("list ") + c.archive);
    EXPECT_EQ(list.code, 0) << list.err;
    for (const char* f : c.files)
      EXPECT_NE(list.out.find(fs::path(f).filename().string()), std::string::npos) << list.out;

    HostRun test = RunHost(work, std::string("test ") + c.archive);
    EXPECT_TRUE(test.code == 0 || test.code == 3) << test.err;  // 3: the type offers no test

    HostRun extract = RunHost(work, std::string("extract -p -o out ") + c.archive);
    ASSERT_EQ(extract.code, 0) << extract.err;
    for (const char* f : c.files) {
      fs::path expected = work.path() / "src" / f;
      if (!fs::exists(expected)) expected = work.path() / "src" / "sub" / f;
      ExpectSameFile(expected, work.path() / "out" / f);
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no engine with its peer tool is present";
}

struct WrittenArchive {
  const char* engine;
  const char* tool;
  const char* archive;
  const char* sources;  // names below "src"
  const char* read;     // the peer tool, run in the work folder, extracts into "peer"
  std::vector<const char*> files;
};

TEST(HostTest, WritesArchivesThatPeerToolsRead) {
  const WrittenArchive cases[] = {
      {"ZKZip32", "unzip", "new.zip", "notes.txt sub", "unzip -q new.zip -d peer",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKTar32", "tar", "new.tar", "notes.txt sub", "tar -xf new.tar -C peer",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKGZip32", "gzip", "data.bin.gz", "sub/data.bin", "gzip -dc data.bin.gz > peer/data.bin",
       {"data.bin"}},
      {"ZKUUX32", "uudecode", "new.uue", "sub/data.bin", "uudecode -o peer/data.bin new.uue",
       {"data.bin"}},
      {"ZKRar32", "unar", "new.rar", "notes.txt sub", "unar -q -D -o peer new.rar >/dev/null",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKLha32", "lhasa", "new.lzh", "notes.txt sub", "lhasa -xqw=peer new.lzh",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKCab32", "cabextract", "new.cab", "notes.txt sub", "cabextract -q -d peer new.cab",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
      {"ZKArj32", "arj", "new.arj", "notes.txt sub", "arj x -y new.arj peer/ >/dev/null",
       {"notes.txt", "sub/data.bin", "sub/deeper/small.dat"}},
  };
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    if (!EngineBuilt(c.engine)) {
      std::cout << "[ skipped  ] " << c.archive << ": " << c.engine << " missing\n";
      continue;
    }
    if (!zktest::NeedTool(c.tool)) continue;
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    HostRun create = RunHost(work, std::string("create -C src ") + c.archive + " " + c.sources);
    if (create.code == 3) {
      std::cout << "[ skipped  ] " << c.engine << " does not write: " << create.err;
      continue;
    }
    ASSERT_EQ(create.code, 0) << create.out << create.err;
    fs::create_directories(work.path() / "peer");
    ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + " && " + c.read), 0);
    for (const char* f : c.files) {
      fs::path expected = work.path() / "src" / f;
      if (!fs::exists(expected)) expected = work.path() / "src" / "sub" / f;
      ExpectSameFile(expected, work.path() / "peer" / f);
    }
    // A second create over the existing archive is refused before any engine runs.
    EXPECT_EQ(RunHost(work, std::string("create -C src ") + c.archive + " " + c.sources).code, 2);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no writing engine with its peer tool is present";
}

TEST(HostTest, AddsAndDeletesZipEntries) {
  if (!EngineBuilt("ZKZip32")) GTEST_SKIP() << "ZKZip32 missing";
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("unzip");
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + "/src && zip -q ../a.zip notes.txt"), 0);
  HostRun add = RunHost(work, "add -C src a.zip sub/data.bin");
  if (add.code == 3) GTEST_SKIP() << "ZKZip32 does not write: " << add.err;
  ASSERT_EQ(add.code, 0) << add.err;
  HostRun del = RunHost(work, "delete a.zip notes.txt");
  ASSERT_EQ(del.code, 0) << del.err;
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + " && unzip -q a.zip -d peer"), 0);
  EXPECT_FALSE(fs::exists(work.path() / "peer" / "notes.txt"));
  ExpectSameFile(work.path() / "src" / "sub" / "data.bin", work.path() / "peer" / "sub" / "data.bin");
}

TEST(HostTest, SetsTheZipCommentAndFolders) {
  if (!EngineBuilt("ZKZip32")) GTEST_SKIP() << "ZKZip32 missing";
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("unzip");
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + "/src && zip -q ../a.zip notes.txt"), 0);
  HostRun comment = RunHost(work, "comment a.zip 'Kommentar mit Umlaut: \xc3\xa4'");
  if (comment.code == 3) GTEST_SKIP() << "ZKZip32 does not write comments: " << comment.err;
  ASSERT_EQ(comment.code, 0) << comment.err;
  EXPECT_NE(RunHost(work, "comment a.zip").out.find("Kommentar mit Umlaut: \xc3\xa4"),
            std::string::npos);
  HostRun mkdir = RunHost(work, "mkdir a.zip docs");
  EXPECT_EQ(mkdir.code, 0) << mkdir.err;
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + " && unzip -z a.zip > peer.txt && unzip -l a.zip >> peer.txt"), 0);
  std::string peer = Slurp(work.path() / "peer.txt");
  EXPECT_NE(peer.find("Kommentar mit Umlaut"), std::string::npos) << peer;
  EXPECT_NE(peer.find("docs/"), std::string::npos) << peer;
  EXPECT_NE(peer.find("notes.txt"), std::string::npos) << peer;
}

// ---------------------------------------------------------------------------------------------

struct SampleEntry {
  const char* engine;
  const char* fixture;
  const char* entry;  // extracted path below the output folder
  std::size_t size;
  std::uint32_t crc;
  const char* password;  // nullptr: none
};

TEST(HostTest, ExtractsSampleFiles) {
  const SampleEntry cases[] = {
      {"ZKRar32", "rar/Rar15.rar", "TECT.TXT", 15498, 0x9bd160fa, nullptr},
      {"ZKRar32", "rar/test_v2solid5.rar", "p5_solid.bin", 16384, 0x10751aba, nullptr},
      {"ZKRar32", "rar/rar20-password-stored.rar", "SECRET.TXT", 87, 0x967e05a2, "password"},
      {"ZKZip32", "zip/SHRUNK.ZIP", "TEST2.XML", 81, 0xd19abf92, nullptr},
      {"ZKZip32", "zip/zipcrypto.zip", "brown.txt", 6, 0x5ebc8aea, "test"},
      {"ZKGZip32", "gz/lorem-ipsum.txt.gz", "lorem-ipsum.txt", 144060, 0xb9034f7e, nullptr},
      {"ZKTar32", "tar/t.tar", "t/t.txt", 2, 0x3224b088, nullptr},
      {"ZKUUX32", "uu/test_read_filter_uudecode_raw.uu", "LICENSE.txt", 465, 0x228dc0f8, nullptr},
      {"ZKUUX32", "uu/lha213-lh5.lzh.xxe", "lh5.lzh", 7037, 0x23bf91da, nullptr},
      {"ZKLha32", "lha/lha213-subdir.lzh", "SUBDIR/SUBDIR2/HELLO.TXT", 12, 0xaf083b2d, nullptr},
      {"ZKCab32", "cab/mszip_lzx_qtm.cab", "lzx.txt", 187, 0x1b19678c, nullptr},
      {"ZKAce32", "ace/Ace.method1.ace", "jpg/test.jpg", 40372, 0x088814e3, nullptr},
      {"ZKArj32", "arj/ARJM1.ARJ", "EXE/TEST.EXE", 45056, 0xcfb109c8, nullptr},
  };
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::path sample = zktest::Fixture(c.fixture);
    if (sample.empty() || !EngineBuilt(c.engine)) {
      std::cout << "[ skipped  ] " << c.fixture << ": sample or " << c.engine << " missing\n";
      continue;
    }
    zktest::TempDir work;
    // The listing shows the entry with its size (UU lists an estimate) and, where the format
    // stores one, its CRC-32.
    HostRun list = RunHost(work, "list " + Quote(sample.string()));
    EXPECT_EQ(list.code, 0) << list.err;
    std::string line;
    std::istringstream lines(list.out);
    while (std::getline(lines, line) && line.find(std::string(" ") + c.entry) == std::string::npos) {
    }
    const std::string engine = c.engine;
    if (engine != "ZKUUX32") {
      EXPECT_NE(line.find(" " + std::to_string(c.size) + " "), std::string::npos) << list.out;
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", c.crc);
    if (engine == "ZKRar32" || engine == "ZKZip32") {
      EXPECT_NE(line.find(crc), std::string::npos) << list.out;
    }

    std::string pw = c.password ? std::string("--password ") + c.password + " " : "";
    HostRun r = RunHost(work, pw + "extract -p -o out " + Quote(sample.string()));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    auto bytes = zktest::ReadFile(work.path() / "out" / c.entry);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Crc32(bytes), c.crc);
    if (c.password) {
      // Without a password nobody answers the question: the engine reports 9961.
      zktest::TempDir again;
      HostRun none = RunHost(again, "extract -o out " + Quote(sample.string()));
      EXPECT_EQ(none.code, 1);
      EXPECT_NE(none.err.find("9961"), std::string::npos) << none.err;
      HostRun wrong = RunHost(again, "-y --password wrong extract -o out " + Quote(sample.string()));
      EXPECT_EQ(wrong.code, 1) << wrong.err;
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no sample with its engine is present";
}

TEST(HostTest, AsksForTheNextVolume) {
  struct Case {
    const char* sample;
    const char* engine;
    const char* entry;  // with '/'
    std::size_t size;
    std::uint32_t crc;
  } cases[] = {{"rar/Rar2.multi.rar", "ZKRar32", "exe/test.exe", 45056, 0xcfb109c8u},
               {"cab/split-1.cab", "ZKCab32", "small2.bin", 8000, 0x7ae7cac3u}};
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    fs::path first = zktest::Fixture(c.sample);
    if (first.empty() || !EngineBuilt(c.engine)) continue;
    // The first volume alone in a folder: the others are found only through the question.
    zktest::TempDir work;
    fs::create_directories(work.path() / "alone");
    std::string name = first.filename().string();
    fs::copy_file(first, work.path() / "alone" / name);
    std::string entry = c.entry;
    HostRun unanswered = RunHost(work, "extract -p -o out1 alone/" + name + " " + entry);
    EXPECT_EQ(unanswered.code, 1);
    EXPECT_NE(unanswered.err.find("2926"), std::string::npos) << unanswered.err;

    HostRun answered = RunHost(work, "--volumes " + Quote(first.parent_path().string()) +
                                         " extract -p -o out2 alone/" + name + " " + entry);
    EXPECT_EQ(answered.code, 0) << answered.err;
    auto bytes = zktest::ReadFile(work.path() / "out2" / entry);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Crc32(bytes), c.crc);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no sample with its engine is present";
}

TEST(HostTest, ReplaceAnswersDecideOverExistingFiles) {
  if (!EngineBuilt("ZKZip32")) GTEST_SKIP() << "ZKZip32 missing";
  ZK_REQUIRE_TOOL("zip");
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + "/src && zip -q ../a.zip notes.txt"), 0);
  fs::path target = work.path() / "out" / "notes.txt";
  ASSERT_EQ(RunHost(work, "extract -o out a.zip").code, 0);
  const std::vector<unsigned char> changed = {'c', 'h', 'a', 'n', 'g', 'e', 'd'};
  struct Case {
    const char* flags;
    bool replaced;
  } cases[] = {{"", false}, {"-n", false}, {"-y", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    zktest::WriteFile(target, changed);
    HostRun r = RunHost(work, std::string(c.flags) + " extract -o out a.zip");
    EXPECT_EQ(r.code, 0) << r.err;
    if (c.replaced)
      ExpectSameFile(work.path() / "src" / "notes.txt", target);
    else
      EXPECT_EQ(zktest::ReadFile(target), changed);
  }
}

TEST(HostTest, AsksAtTheTerminal) {
  ZK_REQUIRE_TOOL("script");
  ZK_REQUIRE_TOOL("timeout");
  int ran = 0;
  if (EngineBuilt("ZKZip32") && zktest::NeedTool("zip")) {
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + "/src && zip -q ../a.zip notes.txt"), 0);
    ASSERT_EQ(RunHost(work, "extract -o out a.zip").code, 0);
    fs::path target = work.path() / "out" / "notes.txt";
    const std::vector<unsigned char> changed = {'c', 'h', 'a', 'n', 'g', 'e', 'd'};
    struct Case {
      const char* typed;
      bool replaced;
      int code;
    } cases[] = {{"y\n", true, 0}, {"n\n", false, 0}, {"x\nc\n", false, 1}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      zktest::WriteFile(target, changed);
      HostRun r = RunHostOnTerminal(work, c.typed, "extract -o out a.zip");
      EXPECT_EQ(r.code, c.code) << r.out;
      EXPECT_NE(r.out.find("[y]es, [n]o, [a]ll, [c]ancel?"), std::string::npos) << r.out;
      if (c.replaced) {
        ExpectSameFile(work.path() / "src" / "notes.txt", target);
      } else {
        EXPECT_EQ(zktest::ReadFile(target), changed);
      }
      if (c.code != 0) {
        EXPECT_NE(r.out.find("2926"), std::string::npos) << r.out;
      }
    }
    ++ran;
  }
  fs::path locked = zktest::Fixture("rar/rar20-password-stored.rar");
  if (!locked.empty() && EngineBuilt("ZKRar32")) {
    // The password is typed without echo.
    zktest::TempDir work;
    HostRun r = RunHostOnTerminal(work, "password\n", "extract -o out " + Quote(locked.string()),
                                  "Password for");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Password for SECRET.TXT"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("password"), std::string::npos) << r.out;
    EXPECT_EQ(Crc32(zktest::ReadFile(work.path() / "out" / "SECRET.TXT")), 0x967e05a2u);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no engine for the questions is present";
}

TEST(HostTest, FindsTheEngineByContentOrByName) {
  if (!EngineBuilt("ZKZip32") || !EngineBuilt("ZKTar32")) GTEST_SKIP() << "ZKZip32 or ZKTar32 missing";
  ZK_REQUIRE_TOOL("zip");
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + "/src && zip -q ../archive.dat notes.txt"), 0);
  // No engine for the extension: every engine is asked until one accepts the file.
  HostRun probed = RunHost(work, "list archive.dat");
  EXPECT_EQ(probed.code, 0) << probed.err;
  EXPECT_NE(probed.out.find("(ZKZip32)"), std::string::npos) << probed.out;
  EXPECT_NE(probed.out.find("notes.txt"), std::string::npos) << probed.out;
  // A named engine is the only one asked.
  HostRun named = RunHost(work, "-e tar list archive.dat");
  EXPECT_EQ(named.code, 1);
  EXPECT_NE(named.err.find("9972"), std::string::npos) << named.err;
}

TEST(HostTest, ExplainsWhatIsMissing) {
  zktest::TempDir work;
  zktest::WriteFile(work.path() / "a.zip", zktest::RandomBytes(600, 3));
  zktest::WriteFile(work.path() / "noise.bin", zktest::RandomBytes(600, 4));
  fs::create_directories(work.path() / "empty");

  HostRun noEngines = RunHost(work, "--engines empty list a.zip");
  EXPECT_EQ(noEngines.code, 4);
  EXPECT_NE(noEngines.err.find("ZKZip32"), std::string::npos) << noEngines.err;
  EXPECT_NE(noEngines.err.find("not built"), std::string::npos) << noEngines.err;

  HostRun usage = RunHost(work, "frobnicate a.zip");
  EXPECT_EQ(usage.code, 2);

  if (EngineBuilt("ZKZip32")) {
    // The extension's engine refuses the file: its status is shown.
    HostRun refused = RunHost(work, "list a.zip");
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_NE(refused.err.find("9966"), std::string::npos) << refused.err;
  }
  HostRun unknown = RunHost(work, "list noise.bin");
  EXPECT_NE(unknown.code, 0);
  EXPECT_NE(unknown.err.find("no engine accepts"), std::string::npos) << unknown.err;
}

}  // namespace
