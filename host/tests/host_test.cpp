// zkhost against the engines present in the engines' folder: archives made at test time by
// peer tools, archives written by zkhost and read back by peer tools, and sample files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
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

// A time before 1980 has no DOS date: the listing says so in the date's place.
TEST(HostTest, TimesBefore1980AreNotShownAsDates) {
  if (!EngineBuilt("ZKTar32")) GTEST_SKIP() << "ZKTar32 missing";
  ZK_REQUIRE_TOOL("tar");
  zktest::TempDir work;
  zktest::WriteText(work.path() / "old.txt", "old");
  zktest::WriteText(work.path() / "new.txt", "new");
  ASSERT_EQ(zktest::Run("cd " + Quote(work.str()) + " && touch -d '1975-06-01 12:00:00' old.txt && " +
                        "touch -d '2015-01-11 12:34:56' new.txt && tar -cf t.tar old.txt new.txt"),
            0);
  HostRun list = RunHost(work, "list t.tar");
  ASSERT_EQ(list.code, 0) << list.err;
  std::istringstream lines(list.out);
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("old.txt") != std::string::npos) {
      EXPECT_NE(line.find("before 1980"), std::string::npos) << line;
      EXPECT_EQ(line.find("1980-00-00"), std::string::npos) << line;
      ++seen;
    }
    if (line.find("new.txt") != std::string::npos) {
      EXPECT_NE(line.find("2015-01-11"), std::string::npos) << line;
      ++seen;
    }
  }
  EXPECT_EQ(seen, 2) << list.out;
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

// The cabinet writer's "placed file" lines name the archive (not the temporary file it is
// written to) and are dropped under -q.
TEST(HostTest, CabinetPlacedLinesNameTheArchive) {
  if (!EngineBuilt("ZKCab32")) GTEST_SKIP() << "ZKCab32 missing";
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  HostRun create = RunHost(work, "create -C src a.cab notes.txt");
  ASSERT_EQ(create.code, 0) << create.err;
  EXPECT_NE(create.out.find("placed file 'notes.txt' (size "), std::string::npos) << create.out;
  EXPECT_NE(create.out.find(") on cabinet 'a.cab'"), std::string::npos) << create.out;
  EXPECT_EQ(create.out.find(".$SC"), std::string::npos) << create.out;
  for (const char* quiet : {"-q add -C src a.cab sub", "-q delete a.cab notes.txt"}) {
    HostRun r = RunHost(work, quiet);
    EXPECT_EQ(r.code, 0) << quiet << r.err;
    EXPECT_EQ(r.out, "") << quiet;
  }
}

// Self-extractors: create --sfx for the four formats, read back by the peers; sfx of an
// existing archive; a volume set cut to a piece size; the options checked.
TEST(HostTest, MakesSelfExtractors) {
  if (!fs::exists(zktest::EnginesDir() / "TOVBOX32.ZZL")) GTEST_SKIP() << "no TOVBOX32.ZZL";
  struct Case {
    const char* engine;
    const char* tool;
    const char* read;  // the peer on x.exe in the work folder
  };
  const Case cases[] = {
      {"zip", "unzip", "unzip -tq x.exe"},
      {"rar", "lsar", "lsar -t x.exe"},
      {"lha", "lhasa", "lhasa t x.exe"},
      {"arj", "arj", "arj t -y x.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    HostRun r = RunHost(work, std::string("-e ") + c.engine +
                                  " create --sfx --sfx-type 1 --sfx-language en -C src x.exe notes.txt sub");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(RunHost(work, std::string("-e ") + c.engine + " test x.exe").code, 0);
#ifndef _WIN32
    if (!zktest::NeedTool(c.tool)) continue;
    EXPECT_EQ(zktest::Run("cd " + Quote(work.str()) + " && " + c.read + " >/dev/null 2>&1"), 0);
#endif
  }
  zktest::TempDir work;
  MakeTree(work.path() / "src");
  ASSERT_EQ(RunHost(work, "create -C src plain.lzh notes.txt sub").code, 0);
  HostRun sfx = RunHost(work, "sfx plain.lzh made.exe");
  ASSERT_EQ(sfx.code, 0) << sfx.err;
#ifndef _WIN32
  EXPECT_EQ(zktest::Run("cd " + Quote(work.str()) + " && lhasa t made.exe >/dev/null 2>&1"), 0);
#endif
  EXPECT_EQ(RunHost(work, "test made.exe").code, 0);
  HostRun pieces = RunHost(work, "-e zip create --sfx --volume-size 80000 -C src set.exe notes.txt sub");
  ASSERT_EQ(pieces.code, 0) << pieces.err;
  EXPECT_TRUE(fs::exists(work.path() / "set.exe"));
  EXPECT_TRUE(fs::exists(work.path() / "set.ex2"));
  EXPECT_EQ(fs::file_size(work.path() / "set.exe"), 80000u);
  // Bad options and what the engines do not offer.
  EXPECT_EQ(RunHost(work, "-e zip create --sfx --sfx-type 7 -C src y.exe notes.txt").code, 2);
  EXPECT_EQ(RunHost(work, "-e zip create --sfx --volume-size 100 -C src y.exe notes.txt").code, 2);
  EXPECT_EQ(RunHost(work, "-e zip create --sfx --sfx-language fr -C src y.exe notes.txt").code, 2);
  EXPECT_EQ(RunHost(work, "-e gzip create --sfx -C src y.exe notes.txt").code, 3);
  EXPECT_EQ(RunHost(work, "sfx plain.lzh made.exe").code, 2);  // exists already
  EXPECT_FALSE(fs::exists(work.path() / "y.exe"));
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

namespace {

// Text that packs well, a wave that multimedia coding takes, a second text.
void MakeSettingsTree(const fs::path& root) {
  fs::create_directories(root);
  std::string text, other;
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "archive ", "entry ", "window "};
  std::uint32_t x = 1;
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    text += words[(x >> 16) % 7];
    other += words[(x >> 20) % 7];
  }
  zktest::WriteFile(root / "a.txt", std::vector<unsigned char>(text.begin(), text.end()));
  zktest::WriteFile(root / "b.txt", std::vector<unsigned char>(other.begin(), other.end()));
  std::vector<unsigned char> wave(150000);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    x = x * 1103515245u + 12345u;
    wave[i] = static_cast<unsigned char>(128 + ((i / 7) % 64) * 2 - 64 + ((x >> 16) & 3));
  }
  zktest::WriteFile(root / "w.raw", wave);
}

// The archives every writing engine makes of the same two files.
const char* const kWritten[][2] = {
    {"ZKZip32", "w.zip"}, {"ZKRar32", "w.rar"}, {"ZKLha32", "w.lzh"}, {"ZKArj32", "w.arj"},
    {"ZKAce32", "w.ace"}, {"ZKTar32", "w.tar"}, {"ZKCab32", "w.cab"},
};

// An environment setting for one zkhost run, in the form of the system's shell.
std::string WithEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  return "set " + name + "=" + value + "&& ";
#else
  return name + "=" + value + " ";
#endif
}

std::vector<std::string> TempFilesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".$SC") out.push_back(e.path().filename().string());
  return out;
}

}  // namespace

// Each write setting changes what the written archive holds: the archive differs from the one
// written with the defaults, and the listing shows it where it says so.
TEST(HostTest, WriteSettingsChangeTheArchive) {
  HostRun help = RunHost(zktest::TempDir(), "--help");
  for (const char* option : {"-1 .. -4", "--solid", "--multimedia", "--dictionary", "--format"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  struct Case {
    const char* engine;
    const char* archive;
    const char* options;
    const char* listed;  // in the listing's summary, or null
  } cases[] = {
      {"ZKRar32", "t.rar", "-4", nullptr},
      {"ZKRar32", "t.rar", "--solid", ", solid"},
      {"ZKRar32", "t.rar", "--multimedia", nullptr},
      {"ZKRar32", "t.rar", "--dictionary 1024", "dictionary 1024 KB"},
      {"ZKRar32", "t.rar", "--format rar15", "format RAR 1.5"},
      {"ZKZip32", "t.zip", "-2", nullptr},
      {"ZKGZip32", "t.gz", "-4", nullptr},
      {"ZKLha32", "t.lzh", "-4", nullptr},
      {"ZKAce32", "t.ace", "-4", nullptr},
      {"ZKAce32", "t.ace", "--solid", ", solid"},
      {"ZKAce32", "t.ace", "--dictionary 256", "dictionary 256 KB"},
      {"ZKArj32", "t.arj", "-4", nullptr},
      {"ZKCab32", "t.cab", "--format mszip", nullptr},
  };
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.options);
    if (!EngineBuilt(c.engine)) continue;
    zktest::TempDir work;
    MakeSettingsTree(work.path() / "src");
    // The GZIP engine takes one file.
    std::string files = std::string(c.archive) == "t.gz" ? "a.txt" : "a.txt b.txt w.raw";
    ASSERT_EQ(RunHost(work, "-q -C src create plain-" + std::string(c.archive) + " " + files).code, 0);
    HostRun set = RunHost(work, std::string("-q -C src ") + c.options + " create " + c.archive +
                                    " " + files);
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_NE(zktest::ReadFile(work.path() / c.archive),
              zktest::ReadFile(work.path() / ("plain-" + std::string(c.archive))));
    HostRun listed = RunHost(work, std::string("list ") + c.archive);
    EXPECT_EQ(listed.code, 0) << listed.err;
    if (c.listed) {
      EXPECT_NE(listed.out.find(c.listed), std::string::npos) << listed.out;
    }
    // And the archive still holds the files.
    ASSERT_EQ(RunHost(work, std::string("-q -o out extract ") + c.archive).code, 0);
    ExpectSameFile(work.path() / "src" / "a.txt", work.path() / "out" / "a.txt");
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no writing engine is present";
}

// A setting the engine has not, a password for an engine that writes plain data, settings
// outside create and add, and several files for a format of one file are refused before
// anything is written.
TEST(HostTest, WriteSettingsTheEngineLacksAreRefused) {
  struct Case {
    const char* engine;
    const char* command;
    const char* message;
  } cases[] = {
      {"ZKTar32", "-4 create t.tar a.txt", "ZKTar32 has no setting for compression rate"},
      {"ZKZip32", "--solid create t.zip a.txt", "ZKZip32 has no setting for solid archives"},
      {"ZKRar32", "--format rar15 --multimedia create t.rar a.txt",
       "ZKRar32 (rar15) has no setting for multimedia"},
      {"ZKRar32", "--dictionary 100 create t.rar a.txt", "64 to 1024 KB, a power of two"},
      {"ZKAce32", "--dictionary 2048 create t.ace a.txt", "64 to 1024 KB"},
      {"ZKCab32", "--format rar20 create t.cab a.txt", "it writes lzx or mszip"},
      {"ZKCab32", "-2 create t.cab a.txt", "ZKCab32 (lzx) has no setting for compression rate"},
      {"ZKArj32", "--password secret create t.arj a.txt", "ZKArj32 writes plain data"},
      {"ZKAce32", "--password secret create t.ace a.txt", "ZKAce32 writes plain data"},
      {"ZKLha32", "--password secret create t.lzh a.txt", "ZKLha32 writes plain data"},
      {"ZKZip32", "-3 list plain.zip", "apply to create and add"},
      {"ZKGZip32", "create t.gz a.txt b.txt", "ZKGZip32 (GZIP) compresses one file only: 2 were given"},
      {"ZKGZip32", "create t.gz .", "compresses one file only"},
      {"ZKUUX32", "-e uu create t.uue a.txt b.txt", "compresses one file only: 2 were given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    if (!EngineBuilt(c.engine)) continue;
    zktest::TempDir work;
    MakeSettingsTree(work.path());
    if (EngineBuilt("ZKZip32")) {
      ASSERT_EQ(RunHost(work, "-q create plain.zip a.txt").code, 0);
    }
    auto before = zktest::FilesBelow(work.path());
    HostRun r = RunHost(work, c.command);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing was written (the outputs of the run itself aside).
    auto after = zktest::FilesBelow(work.path());
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& f) { return f.rfind("std", 0) == 0; }),
                after.end());
    before.erase(std::remove_if(before.begin(), before.end(),
                                [](const std::string& f) { return f.rfind("std", 0) == 0; }),
                 before.end());
    EXPECT_EQ(after, before);
  }
}

// Names from an archive reach the terminal with their control characters escaped, as "ls -b"
// shows them, in the listing and in the names of an extraction.
TEST(HostTest, NamesWithControlCharactersAreEscaped) {
  if (!EngineBuilt("ZKZip32")) GTEST_SKIP() << "ZKZip32 missing";
  ZK_REQUIRE_TOOL("python3");
  zktest::TempDir work;
  ASSERT_EQ(zktest::Run(InFolder(work) +
                        "python3 -c \"import zipfile; z=zipfile.ZipFile('c.zip','w'); "
                        "z.writestr('red\\x1b[31m.txt','x'); z.writestr('bell\\x07tab\\t.txt','y'); "
                        "z.close()\""),
            0);
  HostRun listed = RunHost(work, "list c.zip");
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("red\\033[31m.txt"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("bell\\atab\\t.txt"), std::string::npos) << listed.out;
  HostRun extracted = RunHost(work, "-o out extract c.zip");
  EXPECT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(extracted.out.find('\x1b'), std::string::npos) << extracted.out;
  EXPECT_NE(extracted.out.find("red\\033[31m.txt"), std::string::npos) << extracted.out;
  // On disk each control character is a '_'.
  EXPECT_EQ(zktest::FilesBelow(work.path() / "out"),
            (std::vector<std::string>{"bell_tab_.txt", "red_[31m.txt"}));
}

// Names outside the ANSI code page (the engines' names): an add leaves out only that file and
// says so (exit 1); an extraction makes every other entry and names each one it could not make;
// a mask outside the code page is left out and the others are used.
TEST(HostTest, NamesOutsideTheAnsiCodePageAreLeftOutOneByOne) {
  if (!EngineBuilt("ZKTar32")) GTEST_SKIP() << "ZKTar32 missing";
  ZK_REQUIRE_TOOL("tar");
  const std::string omega = "\xCE\xA9mega.txt";
  zktest::TempDir work;
  fs::create_directories(work.path() / "src");
  zktest::WriteFile(work.path() / "src" / omega, {'o'});
  zktest::WriteFile(work.path() / "src" / "plain.txt", {'p'});
  HostRun add = RunHost(work, "create -C src new.tar " + omega + " plain.txt");
  EXPECT_EQ(add.code, 1) << add.err;
  EXPECT_NE(add.err.find("'" + omega + "' holds characters outside the ANSI code page; it is left out"),
            std::string::npos)
      << add.err;
  fs::path listing = work.path() / "listing.txt";
  ASSERT_EQ(zktest::Run(InFolder(work) + "tar -tf new.tar >" + Quote(listing.string())), 0);
  EXPECT_EQ(Slurp(listing), "plain.txt\n");

  ASSERT_EQ(zktest::Run(InFolder(work) + "tar -cf peer.tar -C src " + omega + " plain.txt"), 0);
  HostRun all = RunHost(work, "extract -p -o out peer.tar");
  EXPECT_EQ(all.code, 1) << all.err;
  EXPECT_NE(all.err.find("'?mega.txt' was not extracted: its name holds characters outside the "
                         "ANSI code page"),
            std::string::npos)
      << all.err;
  EXPECT_EQ(zktest::FilesBelow(work.path() / "out"), std::vector<std::string>{"plain.txt"});
  HostRun masked = RunHost(work, "extract -p -o out2 peer.tar " + omega + " plain.txt");
  EXPECT_EQ(masked.code, 1) << masked.err;
  EXPECT_NE(masked.err.find("'" + omega + "' holds characters outside the ANSI code page; it is "
                            "left out"),
            std::string::npos)
      << masked.err;
  EXPECT_EQ(zktest::FilesBelow(work.path() / "out2"), std::vector<std::string>{"plain.txt"});
  EXPECT_EQ(zktest::ReadFile(work.path() / "out2" / "plain.txt"), std::vector<unsigned char>{'p'});
}

// ZK_FAULT arms the platform's faults for a whole command: a change that fails leaves the
// archive as it was, an extraction onto a full disk says so (101) and keeps the old file.
TEST(HostTest, WholeCommandsUnderArmedFaults) {
  int ran = 0;
  for (const auto& [engine, archive] : kWritten) {
    if (!EngineBuilt(engine)) continue;
    SCOPED_TRACE(archive);
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    ASSERT_EQ(RunHost(work, std::string("create -C src ") + archive + " notes.txt").code, 0);
    const auto image = zktest::ReadFile(work.path() / archive);
    for (const char* fault : {"write:1", "short:1", "rename:1", "open:2"}) {
      HostRun add = RunHost(work, std::string("add -C src ") + archive + " sub/data.bin",
                            WithEnv("ZK_FAULT", fault));
      EXPECT_EQ(add.code, 1) << fault << ": " << add.out << add.err;
      EXPECT_EQ(zktest::ReadFile(work.path() / archive), image) << fault;
      EXPECT_TRUE(TempFilesIn(work.path()).empty()) << fault;
    }
    fs::create_directories(work.path() / "out");
    zktest::WriteFile(work.path() / "out" / "notes.txt", {'o', 'l', 'd'});
    HostRun full = RunHost(work, std::string("extract -y -o out ") + archive,
                           WithEnv("ZK_FAULT", "write:1:112"));
    EXPECT_EQ(full.code, 1) << full.err;
    EXPECT_NE(full.err.find("status 101"), std::string::npos) << full.err;
    EXPECT_EQ(zktest::ReadFile(work.path() / "out" / "notes.txt"),
              (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_TRUE(TempFilesIn(work.path() / "out").empty());
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no writing engine is built";
}

// A process killed at any rename of a change leaves the old or the new archive under its
// name, never none.
TEST(HostTest, KillAtEachRenameLeavesAnArchive) {
  ZK_REQUIRE_TOOL("strace");
  int ran = 0;
  for (const auto& [engine, archive] : kWritten) {
    if (!EngineBuilt(engine)) continue;
    SCOPED_TRACE(archive);
    zktest::TempDir work;
    MakeTree(work.path() / "src");
    ASSERT_EQ(RunHost(work, std::string("create -C src ") + archive + " notes.txt sub").code, 0);
    const auto image = zktest::ReadFile(work.path() / archive);
    zktest::WriteFile(work.path() / "src" / "notes.txt", {'n', 'e', 'w'});
    for (const char* change : {"add -C src %s notes.txt", "delete %s notes.txt"}) {
      char args[256];
      std::snprintf(args, sizeof args, change, archive);
      SCOPED_TRACE(args);
      bool finished = false;
      for (int n = 1; n <= 8 && !finished; ++n) {
        zktest::WriteFile(work.path() / archive, image);
        // The leak check of a sanitizer build does not work under a tracer.
        std::string strace = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null "
                             "-e trace=rename,renameat,renameat2 "
                             "-e inject=rename,renameat,renameat2:signal=KILL:when=" +
                             std::to_string(n) + " ";
        fs::path err = work.path() / "stderr.txt";
        int code = zktest::Run(InFolder(work) + strace +
                               Quote((zktest::EnginesDir() / kHostProgram).string()) + " " + args +
                               " >/dev/null 2>" + Quote(err.string()) + kNoInput);
        finished = code == 0;
        ASSERT_TRUE(fs::exists(work.path() / archive)) << "rename " << n;
        if (zktest::ReadFile(work.path() / archive) == image) continue;
        // The new archive: complete, it lists.
        EXPECT_EQ(RunHost(work, std::string("list ") + archive).code, 0) << "rename " << n;
      }
      EXPECT_TRUE(finished) << "more renames than expected";
      for (const auto& t : TempFilesIn(work.path())) fs::remove(work.path() / t);
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no writing engine is built";
}

namespace {

// The engines that change archives, Custra among them: the engine, the archive and the options
// its writing runs take.
struct Changer {
  const char* engine;
  const char* archive;
  const char* options;
};
constexpr Changer kChangers[] = {
    {"ZKZip32", "c.zip", ""}, {"ZKRar32", "c.rar", ""}, {"ZKLha32", "c.lzh", ""},
    {"ZKArj32", "c.arj", ""}, {"ZKAce32", "c.ace", ""}, {"ZKTar32", "c.tar", ""},
    {"ZKCab32", "c.cab", ""}, {"Custra", "c.vlr", "--password pw "},
};

std::string HostCommand() { return Quote((zktest::EnginesDir() / kHostProgram).string()); }

// Work files of changes and work folders of rebuilds: beside the archive and in the temporary
// folder of the runs.
std::vector<std::string> LeftOver(const zktest::TempDir& work) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(work.path())) {
    const std::string ext = e.path().extension().string();
    if (ext == ".$SC" || ext == ".$CT") out.push_back(e.path().filename().string());
  }
  if (fs::exists(TempFolderOf(work)))
    for (const auto& e : fs::directory_iterator(TempFolderOf(work)))
      out.push_back("tmp/" + e.path().filename().string());
  return out;
}

// Runs body(changer) for every writing engine that is built; the test is skipped when none is.
template <class Body>
void ForEachBuiltChanger(Body body) {
  int ran = 0;
  for (const auto& c : kChangers) {
    if (!EngineBuilt(c.engine)) continue;
    SCOPED_TRACE(c.archive);
    body(c);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no writing engine is built";
}

// A command prefix that sends `signal` to the command at its third positioned write (the leak
// check of a sanitizer build does not work under a tracer).
std::string SignalAtThirdWrite(const std::string& signal) {
  return "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=" +
         signal + ":when=3 ";
}

}  // namespace

// Two processes add to one archive at once: every round ends with both files in the archive, or
// with one of them refused (status 5, the archive being changed) and the other one in it.
TEST(HostTest, ChangesAtOnceLoseNothing) {
  ZK_REQUIRE_TOOL("sh");
  ForEachBuiltChanger([&](const Changer& c) {
    zktest::TempDir work;
    fs::create_directories(work.path() / "src");
    zktest::WriteFile(work.path() / "src" / "base.txt", zktest::RandomBytes(20000, 1));
    zktest::WriteFile(work.path() / "src" / "a.txt", zktest::RandomBytes(300000, 2));
    zktest::WriteFile(work.path() / "src" / "b.txt", zktest::RandomBytes(300000, 3));
    HostRun create = RunHost(work, std::string("-q ") + c.options + "-C src create " + c.archive + " base.txt");
    ASSERT_EQ(create.code, 0) << create.err;
    fs::copy_file(work.path() / c.archive, work.path() / "base.img");
    constexpr int kRounds = 20;
    const std::string add = HostCommand() + " -q " + c.options + "-C src add " + c.archive;
    const std::string script =
        InFolder(work) + "for r in $(seq 1 " + std::to_string(kRounds) + "); do cp base.img " +
        c.archive + "; " + add + " a.txt >/dev/null 2>a.err$r </dev/null & p=$!; " + add +
        " b.txt >/dev/null 2>b.err$r </dev/null; echo $? >b.code$r; wait $p; echo $? >a.code$r; " +
        HostCommand() + " list " + c.archive + " >list$r 2>&1 </dev/null; echo $? >>list$r; done";
    ASSERT_EQ(zktest::Run(script), 0);
    int refused = 0;
    for (int r = 1; r <= kRounds; ++r) {
      SCOPED_TRACE(r);
      const auto file = [&](const std::string& name) { return Slurp(work.path() / (name + std::to_string(r))); };
      const int a = std::atoi(file("a.code").c_str()), b = std::atoi(file("b.code").c_str());
      const std::string list = file("list");
      EXPECT_NE(list.find("base.txt"), std::string::npos) << list;
      EXPECT_TRUE(a == 0 || b == 0) << file("a.err") << file("b.err");
      for (const auto& [code, name, err] : {std::tuple{a, "a.txt", file("a.err")}, std::tuple{b, "b.txt", file("b.err")}}) {
        if (code == 0) {
          EXPECT_NE(list.find(name), std::string::npos) << name << " lost: " << list;
        } else {
          ++refused;
          EXPECT_EQ(code, 1) << err;
          EXPECT_NE(err.find("status 5"), std::string::npos) << err;
          EXPECT_EQ(list.find(name), std::string::npos) << list;
        }
      }
    }
    std::cout << "[          ] " << c.archive << ": " << refused << " of " << kRounds
              << " rounds with one change refused\n";
    EXPECT_TRUE(LeftOver(work).empty());
  });
}

// SIGTERM and SIGHUP during an extraction end it as a cancel does, and kill -9 leaves no file
// under its name that is not complete: the signal comes at the output's third write.
TEST(HostTest, SignalsDuringExtractionLeaveNoPartialFile) {
  ZK_REQUIRE_TOOL("strace");
  ForEachBuiltChanger([&](const Changer& c) {
    zktest::TempDir work;
    fs::create_directories(work.path() / "src");
    zktest::WriteFile(work.path() / "src" / "first.bin", zktest::RandomBytes(50000, 4));
    zktest::WriteFile(work.path() / "src" / "large.bin", zktest::RandomBytes(3000000, 5));
    HostRun create = RunHost(work, std::string("-q ") + c.options + "-C src create " + c.archive +
                                       " first.bin large.bin");
    ASSERT_EQ(create.code, 0) << create.err;
    for (const char* signal : {"TERM", "HUP", "KILL"}) {
      SCOPED_TRACE(signal);
      fs::remove_all(work.path() / "out");
      int code = zktest::Run(InFolder(work) + SignalAtThirdWrite(signal) + HostCommand() + " -q " + c.options +
                             "-p -o out extract " + c.archive + " >/dev/null 2>&1" + kNoInput);
      EXPECT_NE(code, 0);
      int complete = 0;
      if (fs::exists(work.path() / "out"))
        for (const auto& e : fs::recursive_directory_iterator(work.path() / "out")) {
          if (!e.is_regular_file()) continue;
          EXPECT_EQ(zktest::ReadFile(e.path()), zktest::ReadFile(work.path() / "src" / e.path().filename()))
              << e.path();
          ++complete;
        }
      // The cabinet engine asks its progress callback only when a file is complete, so its
      // cancel comes behind the file being written (here the last one).
      if (std::string(c.engine) != "ZKCab32") {
        EXPECT_LT(complete, 2);
      }
    }
  });
}

// A change killed on the way leaves its work file (and a rebuild its work folder); the next
// change of the archive removes them.
TEST(HostTest, TheNextChangeRemovesWorkFilesOfAKilledOne) {
  ZK_REQUIRE_TOOL("strace");
  ForEachBuiltChanger([&](const Changer& c) {
    zktest::TempDir work;
    fs::create_directories(work.path() / "src");
    // The archive's data stay in one frame of a cabinet.
    zktest::WriteFile(work.path() / "src" / "first.bin", zktest::RandomBytes(30000, 6));
    zktest::WriteFile(work.path() / "src" / "second.bin", zktest::RandomBytes(400000, 7));
    zktest::WriteFile(work.path() / "src" / "third.bin", zktest::RandomBytes(1000, 8));
    ASSERT_EQ(RunHost(work, std::string("-q ") + c.options + "-C src create " + c.archive + " first.bin").code, 0);
    zktest::Run(InFolder(work) + SignalAtThirdWrite("KILL") + HostCommand() + " -q " + c.options + "-C src add " +
                c.archive + " second.bin >/dev/null 2>&1" + kNoInput);
    EXPECT_FALSE(LeftOver(work).empty()) << "the kill came too late";
    HostRun next = RunHost(work, std::string("-q ") + c.options + "-C src add " + c.archive + " third.bin");
    EXPECT_EQ(next.code, 0) << next.err;
    const std::vector<std::string> left = LeftOver(work);
    EXPECT_TRUE(left.empty()) << left.front();
    HostRun list = RunHost(work, "list " + std::string(c.archive));
    EXPECT_NE(list.out.find("first.bin"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("third.bin"), std::string::npos) << list.out;
  });
}
