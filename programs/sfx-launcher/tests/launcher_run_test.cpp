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

struct Outcome {
  DWORD code = 0;
  std::string box;  // the text of an error box, pressed away
};

BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
  auto* ctx = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == ctx->first && std::string(cls) == "#32770" && IsWindowVisible(w)) {
    ctx->second = w;
    return FALSE;
  }
  return TRUE;
}

Outcome Start(const fs::path& program) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "\"" + program.string() + "\"";
  Outcome r;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    r.code = 0xFFFF;
    return r;
  }
  for (int i = 0; i < 600 && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; ++i) {
    std::pair<DWORD, HWND> ctx{pi.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&ctx));
    if (ctx.second) {
      char text[512] = {};
      GetDlgItemTextA(ctx.second, 0xFFFF, text, sizeof text);
      r.box = text;
      PostMessageA(ctx.second, WM_COMMAND, IDOK, 0);
    }
  }
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &r.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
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
  Outcome r = Start(sfx);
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
  Outcome r = Start(sfx);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.box, "Fehler : Kann SFX-Stub nicht finden\r\nSFX kann nicht gestartet werden");
  EXPECT_FALSE(fs::exists(dir.path() / "stub-ran.txt"));
  EXPECT_EQ(StubFiles(), before);
}

}  // namespace
