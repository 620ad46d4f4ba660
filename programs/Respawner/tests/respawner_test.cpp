// Respawner under Wine: the running instance (a stand-in with a window) is ended through its
// window and waited for, then the command starts; bad commands and windows end it early.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zk_test.h"
#include "zk_win_boxes.h"

namespace fs = std::filesystem;

namespace {

fs::path InstanceProgram() { return zktest::EnginesDir() / "tests" / "respawner_test_instance.exe"; }

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitFor(const fs::path& file) {
  for (int i = 0; i < 200 && !fs::exists(file); ++i) Sleep(50);
  return fs::exists(file);
}

// The stand-in for the running file manager: its window's handle, its process.
struct Instance {
  PROCESS_INFORMATION pi{};
  std::string window;
  explicit Instance(const fs::path& folder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = "\"" + InstanceProgram().string() + "\" \"" + folder.string() + "\"";
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return;
    if (WaitFor(folder / "window.txt")) window = Text(folder / "window.txt");
  }
  ~Instance() {
    if (pi.hProcess == nullptr) return;
    if (Running()) TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  bool Running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
};

zktest::BoxedRun Respawn(const std::string& command, const std::string& window) {
  return zktest::RunPressingBoxes("\"" + (zktest::EnginesDir() / "Respawner.exe").string() + "\" " +
                                  command + " " + window);
}

struct RestartRow {
  const char* what;
  const char* program;  // the restarted program, below the test's folder
  bool extraQuotes;     // the command comes in one more pair of quotes
};

const RestartRow kRestarts[] = {
    {"PlainPath", "neu\\neu.exe", false},
    {"PathWithBlanks", "mit Leerzeichen\\neu start.exe", false},
    {"QuotedAgain", "mit Leerzeichen\\neu start.exe", true},
};

class Restart : public ::testing::TestWithParam<RestartRow> {};

TEST_P(Restart, EndsTheInstanceFirstThenStartsTheCommand) {
  const RestartRow& row = GetParam();
  zktest::TempDir dir;
  fs::path program = dir.path() / row.program;
  fs::path folder = program.parent_path();
  fs::create_directories(folder);
  fs::copy_file(InstanceProgram(), program);
  Instance instance(folder);
  ASSERT_FALSE(instance.window.empty());
  std::string command = "\"" + program.string() + "\"";
  if (row.extraQuotes) command = "\"\\\"" + program.string() + "\\\"\"";
  zktest::BoxedRun r = Respawn(command, instance.window);
  EXPECT_EQ(r.code, 0u) << r.box;
  EXPECT_EQ(r.box, "");
  EXPECT_FALSE(instance.Running());
  ASSERT_TRUE(WaitFor(folder / "started.txt"));
  EXPECT_EQ(Text(folder / "started.txt"), "after");
}

INSTANTIATE_TEST_SUITE_P(Commands, Restart, ::testing::ValuesIn(kRestarts),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Respawner, CommandsItCannotStartLeaveTheInstanceAlone) {
  zktest::TempDir dir;
  Instance instance(dir.path());
  ASSERT_FALSE(instance.window.empty());
  struct {
    std::string command;
  } rows[] = {{"\"\""}, {"\"\\\"\\\"\""}, {std::string(300, 'x')}};
  for (const auto& row : rows) {
    zktest::BoxedRun r = Respawn(row.command, instance.window);
    EXPECT_EQ(r.code, static_cast<DWORD>(-1)) << row.command.size();
    EXPECT_EQ(r.box, "");
    EXPECT_TRUE(instance.Running());
  }
  // No command at all.
  zktest::BoxedRun r = zktest::RunPressingBoxes("\"" + (zktest::EnginesDir() / "Respawner.exe").string() + "\"");
  EXPECT_EQ(r.code, static_cast<DWORD>(-1));
  EXPECT_TRUE(instance.Running());
}

TEST(Respawner, AWindowOfNoProcessStopsBeforeAnythingStarts) {
  zktest::TempDir dir;
  fs::path program = dir.path() / "neu.exe";
  fs::copy_file(InstanceProgram(), program);
  for (const char* window : {"0", "1234567", "kein"}) {
    zktest::BoxedRun r = Respawn("\"" + program.string() + "\"", window);
    EXPECT_EQ(r.code, 0u) << window;
    EXPECT_EQ(r.box, "Kein Zugriff auf Process!") << window;
  }
  Sleep(300);
  EXPECT_FALSE(fs::exists(dir.path() / "started.txt"));
}

TEST(Respawner, ACommandThatDoesNotStartIsReportedAfterTheInstanceEnded) {
  zktest::TempDir dir;
  Instance instance(dir.path());
  ASSERT_FALSE(instance.window.empty());
  zktest::BoxedRun r = Respawn("\"" + (dir.path() / "fehlt.exe").string() + "\"", instance.window);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.box.rfind("Fehler bei WinExec: ", 0), 0u) << r.box;
  EXPECT_LE(std::stol(r.box.substr(20)), 31);
  EXPECT_FALSE(instance.Running());
}

}  // namespace
