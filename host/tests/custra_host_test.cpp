// zkhost on Custra containers: create, list, extract, add, delete, lock and unlock through the
// command line, the container found by its name or its content, passwords asked without echo.
#include <algorithm>

#include <gtest/gtest.h>

#include "host_run.h"

namespace {

using namespace hosttest;

struct Work {
  zktest::TempDir dir;
  Work() {
    fs::create_directories(dir.path() / "src" / "sub");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Zeile " + std::to_string(i) + " des Beispieltextes\n";
    zktest::WriteFile(dir.path() / "src" / "notes.txt", std::vector<unsigned char>(text.begin(), text.end()));
    zktest::WriteFile(dir.path() / "src" / "sub" / "data.bin", zktest::RandomBytes(30000, 7));
  }
  void ExpectSame(const fs::path& root) const {
    for (const char* n : {"notes.txt", "sub/data.bin"})
      EXPECT_EQ(zktest::ReadFile(root / n), zktest::ReadFile(dir.path() / "src" / n)) << n;
  }
};

#define REQUIRE_CUSTRA_BUILT() \
  if (!EngineBuilt("Custra")) GTEST_SKIP() << "Custra is not built"

TEST(CustraHost, CreateListExtractEveryCipher) {
  REQUIRE_CUSTRA_BUILT();
  for (const char* cipher : {"des", "3des", "idea"}) {
    SCOPED_TRACE(cipher);
    Work w;
    HostRun r = RunHost(w.dir, std::string("-q --password geheim --cipher ") + cipher + " -C src create box.vlr notes.txt sub");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunHost(w.dir, "--password geheim list box.vlr");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("notes.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sub/data.bin"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 entries"), std::string::npos);
    r = RunHost(w.dir, "-q --password geheim -p -o out extract box.vlr");
    ASSERT_EQ(r.code, 0) << r.err;
    w.ExpectSame(w.dir.path() / "out");
    // A wrong password without a terminal: nothing extracted, exit status 1.
    r = RunHost(w.dir, "-q --password falsch -p -o wrong extract box.vlr");
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(fs::exists(w.dir.path() / "wrong" / "notes.txt"));
  }
}

TEST(CustraHost, AddDeleteAndAContainerBehindAHead) {
  REQUIRE_CUSTRA_BUILT();
  Work w;
  ASSERT_EQ(RunHost(w.dir, "-q --password pw -C src create box.vlr notes.txt").code, 0);
  ASSERT_EQ(RunHost(w.dir, "-q --password pw -C src add box.vlr sub").code, 0);
  HostRun r = RunHost(w.dir, "list box.vlr");
  EXPECT_NE(r.out.find("2 entries"), std::string::npos) << r.out << r.err;
  ASSERT_EQ(RunHost(w.dir, "-q delete box.vlr notes.txt").code, 0);
  r = RunHost(w.dir, "list box.vlr");
  EXPECT_EQ(r.out.find("notes.txt"), std::string::npos);
  // An .exe that holds a container behind some other bytes is taken for one.
  auto box = zktest::ReadFile(w.dir.path() / "box.vlr");
  std::vector<unsigned char> exe(5000 + box.size(), 0x90);
  std::copy(box.begin(), box.end(), exe.begin() + 5000);
  zktest::WriteFile(w.dir.path() / "setup.exe", exe);
  r = RunHost(w.dir, "-q --password pw -p -o fromexe extract setup.exe");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(zktest::ReadFile(w.dir.path() / "fromexe" / "sub" / "data.bin"),
            zktest::ReadFile(w.dir.path() / "src" / "sub" / "data.bin"));
  // Any other name with -e custra.
  std::filesystem::copy_file(w.dir.path() / "box.vlr", w.dir.path() / "box.bin");
  EXPECT_EQ(RunHost(w.dir, "-e custra list box.bin").code, 0);
}

TEST(CustraHost, LockAndUnlock) {
  REQUIRE_CUSTRA_BUILT();
  Work w;
  ASSERT_EQ(RunHost(w.dir, "-q --password pw -C src create box.vlr notes.txt sub").code, 0);
  ASSERT_EQ(RunHost(w.dir, "--head-password kopf lock box.vlr").code, 0);
  HostRun r = RunHost(w.dir, "list box.vlr");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("9961"), std::string::npos) << r.err;
  EXPECT_EQ(RunHost(w.dir, "--head-password kopf list box.vlr").code, 0);
  ASSERT_EQ(RunHost(w.dir, "-q --password pw --head-password kopf -p -o out extract box.vlr").code, 0);
  w.ExpectSame(w.dir.path() / "out");
  ASSERT_EQ(RunHost(w.dir, "--head-password kopf unlock box.vlr").code, 0);
  EXPECT_EQ(RunHost(w.dir, "list box.vlr").code, 0);
  // A new container with a head password has locked headers from the start.
  ASSERT_EQ(RunHost(w.dir, "-q --password pw --head-password k2 -C src create locked.vlr notes.txt").code, 0);
  EXPECT_EQ(RunHost(w.dir, "list locked.vlr").code, 1);
  EXPECT_EQ(RunHost(w.dir, "--head-password k2 list locked.vlr").code, 0);
}

TEST(CustraHost, PasswordAskedWithoutEcho) {
  REQUIRE_CUSTRA_BUILT();
  ZK_REQUIRE_TOOL("script");
  Work w;
  ASSERT_EQ(RunHost(w.dir, "-q --password Geheimnis -C src create box.vlr notes.txt").code, 0);
  HostRun r = RunHostOnTerminal(w.dir, "Geheimnis\r", "-q -o out extract box.vlr", "Password");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("Geheimnis"), std::string::npos) << r.out;
  EXPECT_EQ(zktest::ReadFile(w.dir.path() / "out" / "notes.txt"),
            zktest::ReadFile(w.dir.path() / "src" / "notes.txt"));
}

TEST(CustraHost, HideAndUnhide) {
  REQUIRE_CUSTRA_BUILT();
  ZK_REQUIRE_TOOL("sox");
  Work w;
  ASSERT_EQ(zktest::Run("sox -n -r 22050 -b 16 -c 1 " + Quote((w.dir.path() / "c.wav").string()) +
                        " synth 4 sine 300"),
            0);
  HostRun r = RunHost(w.dir, "-q --password pw hide c.wav src/notes.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunHost(w.dir, "-q --password pw unhide c.wav got.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(zktest::ReadFile(w.dir.path() / "got.txt"), zktest::ReadFile(w.dir.path() / "src" / "notes.txt"));
  // A wrong password: exit status 1, the existing output kept.
  r = RunHost(w.dir, "-q -y --password falsch unhide c.wav got.txt");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("9961"), std::string::npos) << r.err;
  EXPECT_EQ(zktest::ReadFile(w.dir.path() / "got.txt"), zktest::ReadFile(w.dir.path() / "src" / "notes.txt"));
  // Without a terminal and without -y the existing output is kept.
  r = RunHost(w.dir, "-q --password pw unhide c.wav got.txt");
  EXPECT_EQ(r.code, 1);
}

// create --sfx: a self-extracting container, read back as a container; with a volume size its
// pieces beside it; --sfx only with create.
TEST(CustraHost, SelfExtractingContainer) {
  REQUIRE_CUSTRA_BUILT();
  Work w;
  HostRun r = RunHost(w.dir, "-e custra -q --password pw --sfx-language en --sfx-type 1 -C src create --sfx x.exe notes.txt sub");
  ASSERT_EQ(r.code, 0) << r.err;
  auto b = zktest::ReadFile(w.dir.path() / "x.exe");
  ASSERT_GT(b.size(), 56832u + 6967u + 10u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "MZ");
  EXPECT_EQ(std::string(b.begin() + 56832 + 6967, b.begin() + 56832 + 6967 + 10), "Veilorded!");
  ASSERT_EQ(RunHost(w.dir, "-q --password pw -p -o out extract x.exe").code, 0);
  w.ExpectSame(w.dir.path() / "out");

  r = RunHost(w.dir, "-e custra -q --password pw --volume-size 80000 -C src create --sfx set.exe notes.txt sub");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(fs::file_size(w.dir.path() / "set.exe"), 80000u);
  EXPECT_TRUE(fs::exists(w.dir.path() / "set.ex2"));

  EXPECT_EQ(RunHost(w.dir, "-e custra -q --password pw -C src add --sfx x.exe notes.txt").code, 2);
  EXPECT_EQ(RunHost(w.dir, "-e custra -q --password pw --sfx-type 9 -C src create --sfx y.exe notes.txt").code, 2);
  EXPECT_FALSE(fs::exists(w.dir.path() / "y.exe"));
}

}  // namespace
