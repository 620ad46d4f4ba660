// sfx-launcher under Wine: a stub packed behind it is unpacked, started with the launcher's
// path behind it, waited for and removed; a damaged one is refused with the error box and
// leaves nothing in the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher_packer.h"
#include "zk_win_boxes.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

fs::path Launcher() { return zktest::EnginesDir() / "sfx-launcher.exe"; }

// The ZK3*.tmp files of the temporary folder.
std::vector<std::string> StubFiles() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(temp))
    if (e.path().filename().string().rfind("ZK3", 0) == 0) out.push_back(e.path().string());
  return out;
}

zktest::BoxedRun Start(const fs::path& program) {
  return zktest::RunPressingBoxes("\"" + program.string() + "\"");
}

TEST(Launcher, StartsTheStubBehindIt) {
  Bytes launcher = zktest::ReadFile(Launcher());
  ASSERT_EQ(launcher.size(), 8192u);
  Bytes stub = zktest::ReadFile(zktest::EnginesDir() / "tests" / "launcher_test_stub.exe");
  ASSERT_FALSE(stub.empty());
  zktest::TempDir dir;
  fs::path sfx = dir.path() / "selbst entpacker.exe";
  Bytes file = launcher;
  Bytes packed = launcher::Pack(stub);
  file.insert(file.end(), packed.begin(), packed.end());
  const std::string archive = "the archive the stub reads itself";
  file.insert(file.end(), archive.begin(), archive.end());
  zktest::WriteFile(sfx, file);
  auto before = StubFiles();
  zktest::BoxedRun r = Start(sfx);
  EXPECT_EQ(r.code, 1u) << r.box;
  std::string ran(reinterpret_cast<const char*>(zktest::ReadFile(dir.path() / "stub-ran.txt").data()));
  std::string launcherPath = ran.substr(0, ran.find('\n'));
  std::string stubPath = ran.substr(ran.find('\n') + 1);
  stubPath = stubPath.substr(0, stubPath.find('\n'));
  EXPECT_TRUE(fs::equivalent(fs::path(launcherPath), sfx)) << launcherPath;
  EXPECT_NE(stubPath.find("ZK3"), std::string::npos) << stubPath;
  EXPECT_FALSE(fs::exists(stubPath)) << "the stub was not removed";
  EXPECT_EQ(StubFiles(), before);
}

TEST(Launcher, DamagedStubIsRefused) {
  Bytes launcher = zktest::ReadFile(Launcher());
  Bytes stub = zktest::ReadFile(zktest::EnginesDir() / "tests" / "launcher_test_stub.exe");
  zktest::TempDir dir;
  fs::path sfx = dir.path() / "kaputt.exe";
  Bytes file = launcher;
  Bytes packed = launcher::Pack(stub);
  file.insert(file.end(), packed.begin(), packed.begin() + packed.size() / 3);
  zktest::WriteFile(sfx, file);
  auto before = StubFiles();
  zktest::BoxedRun r = Start(sfx);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.box, "Fehler : Kann SFX-Stub nicht finden\r\nSFX kann nicht gestartet werden");
  EXPECT_FALSE(fs::exists(dir.path() / "stub-ran.txt"));
  EXPECT_EQ(StubFiles(), before);
}

}  // namespace
