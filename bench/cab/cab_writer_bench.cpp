// New cabinets through the engine's exports from one large file on disk: time and the peak
// memory of a process that does nothing else (its high-water mark), for LZX (the default) and MSZIP, beside `xz -6`
// and `gzip -9` of the same file. The writer streams: its memory does not grow with the input
// (compare two input sizes).
//
//   bench_cab_writer [MiB of input, default 64]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "frame/engine_api.h"

// The engine's exports, linked in.
#define ZK_DECLARE_EXPORT(ret, name, params) extern "C" ret name params;
ZK_ENGINE_EXPORTS(ZK_DECLARE_EXPORT)
#undef ZK_DECLARE_EXPORT

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Win(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Writes the cabinet of dir/input.bin; the engine's status.
int Write(const fs::path& dir, const fs::path& cab, int version) {
  CreateArcFile(Win(cab).c_str());
  ArcerDesc desc{};
  GetArcerDesc(&desc);
  desc.word[6] = version;
  SetArcerStats(&desc);
  SetInputPath((Win(dir) + "\\").c_str());
  FileMaskList masks{};
  InitFileMaskList(&masks);
  AppendFileMask("input.bin", &masks);
  CompressFileMaskListArc(&masks);
  int status = GetArchiveStatus();
  DoneFileMaskList(&masks);
  DoneArcFile();
  return status;
}

// The peak resident memory of this process in KiB (its high-water mark since it started).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The same in a fresh process (this program run again, which leaves its peak memory in
// dir/peak); the peak in KiB, or -1.
long WriteInChild(const fs::path& dir, const fs::path& cab, int version) {
  std::fflush(stdout);
  std::string v = std::to_string(version);
  const char* args[] = {"bench_cab_writer", "--write", dir.c_str(), cab.c_str(), v.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0)
    return -1;
  int st = 0;
  if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  std::ifstream peak(dir / "peak");
  long kb = -1;
  peak >> kb;
  return kb;
}

const char* const kWords[10] = {"cabinet ", "folder ", "block ", "the ", "of ", "file\n",
                                "0xE8, ", "return value;\n", "{\n  ", "}\n"};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--write") {
    std::freopen("/dev/null", "w", stdout);  // the engine's placement lines
    int status = Write(argv[2], argv[3], std::atoi(argv[4]));
    std::ofstream(fs::path(argv[2]) / "peak") << PeakKb() << "\n";
    return status == 0 ? 0 : 1;
  }
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  fs::path dir = fs::temp_directory_path() / ("bench-cab-writer-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path input = dir / "input.bin";
  {
    // Distinct 8 MiB pieces, so that no window reaches back into an earlier one.
    std::ofstream out(input, std::ios::binary);
    for (std::size_t at = 0; at < mib; at += 8) {
      auto piece = zkbench::MixedData(8u << 20, kWords, 1 << 16, 1 << 15, static_cast<unsigned>(at + 1));
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    }
  }
  auto size = static_cast<double>(fs::file_size(input));
  std::printf("input: %.0f MiB of mixed data\n", size / (1 << 20));
  std::printf("%-22s %12s %10s %12s\n", "", "bytes", "MiB/s", "peak MiB");
  bool ok = true;
  for (int version : {10, 20}) {
    fs::path cab = dir / ("v" + std::to_string(version) + ".cab");
    auto t0 = Clock::now();
    long peak = WriteInChild(dir, cab, version);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const char* name = version == 10 ? "MSZIP cabinet" : "LZX 2^20 cabinet";
    if (peak < 0) {
      std::printf("%s: the engine failed\n", name);
      ok = false;
      continue;
    }
    std::printf("%-22s %12ju %10.2f %12.1f\n", name, static_cast<std::uintmax_t>(fs::file_size(cab)),
                size / (1 << 20) / s, static_cast<double>(peak) / 1024);
    fs::remove(cab);
  }
  for (const char* peer : {"xz -6", "gzip -9"}) {
    fs::path out = dir / "peer.out";
    auto t0 = Clock::now();
    std::string cmd = std::string(peer) + " -c '" + input.string() + "' > '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) ok = false;
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%-22s %12ju %10.2f %12s\n", (std::string(peer) + " (peer)").c_str(),
                static_cast<std::uintmax_t>(fs::file_size(out)), size / (1 << 20) / s, "-");
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
