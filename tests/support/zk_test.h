// Shared helpers of the test programs: where the sample files and the engines are, and
// temporary folders that clean up after themselves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace zktest {

inline std::filesystem::path FixturesDir() {
  if (const char* env = std::getenv("ZK_FIXTURES")) return env;
  return ZK_FIXTURES_DEFAULT;
}

inline std::filesystem::path EnginesDir() {
  if (const char* env = std::getenv("ZK_ENGINES_DIR")) return env;
  return ZK_ENGINES_DIR_DEFAULT;
}

// The path of a sample file, or an empty path when the sample folder is absent.
inline std::filesystem::path Fixture(const std::string& relative) {
  auto p = FixturesDir() / relative;
  return std::filesystem::exists(p) ? p : std::filesystem::path();
}

#define ZK_REQUIRE_FIXTURE(var, relative)                                                  \
  auto var = ::zktest::Fixture(relative);                                                  \
  if (var.empty()) GTEST_SKIP() << "sample file " << (relative) << " not found below "     \
                                << ::zktest::FixturesDir() << " (set ZK_FIXTURES)"

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("zktest-" + std::to_string(rd()) + std::to_string(rd()));
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::vector<unsigned char> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& p, const std::vector<unsigned char>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A text file, its folders made first.
inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  WriteFile(p, std::vector<unsigned char>(text.begin(), text.end()));
}

// Names of the files below a folder, relative, with '/', sorted.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_directory()) out.push_back(std::filesystem::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

// Runs a command through the system's shell (sh; cmd.exe on Windows); returns its exit status.
inline int Run(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
#ifdef _WIN32
  // Under Wine on a loaded machine a program's start fails now and then while other programs
  // start: system() answers -1 when it could not start cmd.exe, cmd.exe 9009 when it could not
  // start the program ("not recognized as a command"). Nothing ran then, so only the start is
  // tried again.
  for (int tries = 1; (rc == -1 || rc == 9009) && tries < 4; ++tries) rc = std::system(cmd.c_str());
  return rc;
#else
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#endif
}

// Peer programs are Linux programs driven by sh command lines: a Windows build has none and
// leaves the peer checks out. On Linux every peer is installed by scripts/setup.sh, so a missing
// one is a setup fault: NeedTool fails the running test, naming the program, and returns false.
inline bool PeersRun() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

inline bool ToolInstalled(const std::string& tool) {
  return Run("command -v '" + tool + "' >/dev/null 2>&1") == 0;
}

inline std::string ToolMissing(const std::string& tool) {
  return "peer program " + tool + " not found (scripts/setup.sh installs it)";
}

inline bool NeedTool(const std::string& tool) {
  if (!PeersRun()) return false;
  if (ToolInstalled(tool)) return true;
  ADD_FAILURE() << ToolMissing(tool);
  return false;
}

// The system's temporary folder of the engines pointed at a folder ("" puts back none).
inline void SetTempFolder(const std::string& folder) {
#ifdef _WIN32
  _putenv_s("TMP", folder.c_str());
  _putenv_s("TEMP", folder.c_str());
#else
  if (folder.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", folder.c_str(), 1);
#endif
}

}  // namespace zktest

// For a test (or fixture set-up) that is nothing without its peer: a fatal failure when the
// peer is missing; skipped on Windows.
#define ZK_REQUIRE_TOOL(tool)                                                              \
  do {                                                                                     \
    if (!::zktest::PeersRun()) GTEST_SKIP() << "peer programs run on Linux only";          \
    if (!::zktest::ToolInstalled(tool)) FAIL() << ::zktest::ToolMissing(tool);             \
  } while (0)
