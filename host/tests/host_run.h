// Running zkhost from the tests: with the null device as input, or on a pseudo terminal.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/support/zk_test.h"

namespace hosttest {

namespace fs = std::filesystem;

// The temporary folder of the programs a test runs (Linux; under Wine, the prefix's own).
inline fs::path TempFolderOf(const zktest::TempDir& work) { return work.path() / "tmp"; }

// Command lines for the system's shell: sh here, cmd.exe in the Windows build, where the peer
// tools are absent and the tests that need them skip.
#ifdef _WIN32
inline const char kModuleSuffix[] = ".dll";
inline const char kHostProgram[] = "zkhost.exe";
inline const char kNoInput[] = " <NUL";
inline std::string Quote(const std::string& s) { return "\"" + s + "\""; }
inline std::string InFolder(const zktest::TempDir& work) { return "cd /d " + Quote(work.str()) + " && "; }
#else
inline const char kModuleSuffix[] = ".so";
inline const char kHostProgram[] = "zkhost";
inline const char kNoInput[] = " </dev/null";
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
// The command runs in the work folder, and zkhost and the engines keep their temporary files
// in TempFolderOf(work).
inline std::string InFolder(const zktest::TempDir& work) {
  fs::create_directories(TempFolderOf(work));
  return "cd " + Quote(work.str()) + " && export TMPDIR=" + Quote(TempFolderOf(work).string()) + " && ";
}
#endif

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::uint32_t Crc32(const std::vector<unsigned char>& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline bool EngineBuilt(const std::string& module) {
  return fs::exists(zktest::EnginesDir() / (module + kModuleSuffix));
}

struct HostRun {
  int code;
  std::string out;
  std::string err;
};

// Runs zkhost with stdin from the null device (no terminal: no questions are asked); the
// environment, when given, is a list of NAME=value words for sh.
inline HostRun RunHost(const zktest::TempDir& work, const std::string& args,
                       const std::string& environment = "") {
  fs::path out = work.path() / "stdout.txt", err = work.path() / "stderr.txt";
  std::string cmd = InFolder(work) + environment + Quote((zktest::EnginesDir() / kHostProgram).string()) + " " +
                    args + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + kNoInput;
  int code = zktest::Run(cmd);
  HostRun r{code, {}, {}};
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Runs zkhost on a pseudo terminal (script(1)); stdout and stderr both end up in out. The input
// is typed once the output shows the prompt (at once when prompt is empty).
inline HostRun RunHostOnTerminal(const zktest::TempDir& work, const std::string& typed,
                                 const std::string& args, const std::string& prompt = "",
                                 const std::string& environment = "") {
  fs::path out = work.path() / "terminal.txt";
  zktest::WriteFile(out, {});
  std::string inner = (environment.empty() ? "" : "env " + environment) +
                      Quote((zktest::EnginesDir() / "zkhost").string()) + " " + args;
  std::string wait = prompt.empty() ? std::string(":")
                                    : "until grep -q " + Quote(prompt) + " " + Quote(out.string()) +
                                          "; do sleep 0.1; done";
  std::string cmd = InFolder(work) + "(" + wait + "; printf '%s' " + Quote(typed) +
                    ") | timeout 60 script -qec " + Quote(inner) + " /dev/null >" +
                    Quote(out.string()) + " 2>&1";
  HostRun r{zktest::Run(cmd), {}, {}};
  r.out = Slurp(out);
  return r;
}

// A small tree: a text file, a binary file and a nested folder.

}  // namespace hosttest
