// Side-by-side benchmark of the components against their peer tools on a generated corpus.
//
// Every row runs our side and the peer's side on the same input, first once to check that
// both produce the same output (extracted trees compared byte for byte with the corpus,
// created archives read back by the peer, search hits compared as sets), then several times
// in alternating order. Printed per row: median times and the ratio ours/peer as
// min/median/max over the runs (below 1.0 we are faster), against the goal where one is set.
//
//   zkbench [--runs N] [--only TEXT] [--skip TEXT] [--engines DIR] [--work DIR] [--scale F]
//           [--keep] [--verbose]
//
// --only runs the rows whose name contains TEXT, --skip leaves them out (both repeatable);
// --verbose shows the tools' error output; --scale multiplies the corpus
// sizes (1.0: about 100 MB in 4,000 files, and 50,000 small files); --keep leaves the work
// folder in place. Exit status 1 when a row's outputs differ or a tool fails.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/bench_data.h"
#include "../support/inflate_harness.h"
#include "platform/control.h"
#include "platform/win_module.h"
#include "platform/win_registry.h"
#include "search/search_api.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs a program; stdout goes to `out` (or /dev/null), stderr to /dev/null unless verbose.
// Seconds of wall time, or -1 when it could not run or exited with a failure.
bool g_verbose = false;
double Spawn(const Args& argv, const fs::path& cwd = {}, const fs::path& out = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  double t0 = Now();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    int fd = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(127);
    dup2(fd, 1);
    if (!g_verbose) dup2(open("/dev/null", O_WRONLY), 2);
    dup2(open("/dev/null", O_RDONLY), 0);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  double t = Now() - t0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    std::fprintf(stderr, "  command failed (status %d): %s\n", WEXITSTATUS(status), line.c_str());
    return -1;
  }
  return t;
}

void Fresh(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p);
}

void Remove(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::uint8_t* data, std::size_t n) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Regular files below root, relative names.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> v;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) v.push_back(fs::relative(it->path(), root).string());
  std::sort(v.begin(), v.end());
  return v;
}

// Empty when both trees hold the same files with the same bytes, else what differs.
std::string CompareTrees(const fs::path& want, const fs::path& got) {
  auto a = FilesBelow(want), b = FilesBelow(got);
  if (a != b) {
    std::vector<std::string> missing, extra;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(extra));
    std::ostringstream s;
    s << a.size() << " files wanted, " << b.size() << " found";
    if (!missing.empty()) s << "; missing " << missing.front();
    if (!extra.empty()) s << "; extra " << extra.front();
    return s.str();
  }
  for (const auto& name : a)
    if (ReadAll(want / name) != ReadAll(got / name)) return "content differs: " + name;
  return {};
}

// ---------------------------------------------------------------------------------------------
// The corpus

const char* const kWords[10] = {"archive ", "entry ", "window ", "the ", "of ", "folder\n",
                                "0x7FFF, ", "return status;\n", "{\n  ", "}\n"};

// Files of log-spread sizes (100 B .. 2 MB) cut from one pool of mixed data, in nested folders.
void MakeMixed(const fs::path& root, std::size_t total, int files) {
  const Bytes pool = zkbench::MixedData(24u << 20, kWords, 70000, 60000);
  std::mt19937 gen(7);
  std::vector<double> raw(static_cast<std::size_t>(files));
  double sum = 0;
  for (auto& r : raw) sum += r = std::exp(std::log(100.0) + (std::log(2e6) - std::log(100.0)) * (gen() / 4294967296.0));
  for (int i = 0; i < files; ++i) {
    std::size_t size = static_cast<std::size_t>(raw[static_cast<std::size_t>(i)] * static_cast<double>(total) / sum);
    size = std::min<std::size_t>(size, pool.size() / 2);
    std::size_t from = gen() % (pool.size() - size);
    fs::path dir = root / ("set" + std::to_string(i % 8)) / ("part" + std::to_string(i % 5));
    if (i % 3 == 0) dir /= "deep" + std::to_string(i % 7);
    static const char* const exts[] = {".txt", ".bin", ".dat", ".log", ".c"};
    WriteAll(dir / ("file" + std::to_string(i) + exts[i % 5]), pool.data() + from, size);
  }
}

// Text files of 0.5 to 4 KB in 500 folders; every tenth holds "needle42".
void MakeSmall(const fs::path& root, int files) {
  std::mt19937 gen(42);
  static const char* const words[] = {"alpha", "beta", "gamma", "delta", "search", "engine",
                                      "folder", "file", "text", "haystack", "needle", "noodle"};
  static const char* const exts[] = {".txt", ".log", ".dat"};
  for (int i = 0; i < files; ++i) {
    fs::path dir = root / ("d" + std::to_string(i % 10)) / ("e" + std::to_string(i % 50));
    std::string content;
    std::size_t size = 512 + gen() % 3584;
    while (content.size() < size) {
      content += words[gen() % 12];
      content += gen() % 8 ? ' ' : '\n';
    }
    if (i % 10 == 3) content.insert(gen() % content.size(), " needle42 ");
    WriteAll(dir / ("f" + std::to_string(i) + exts[i % 3]),
             reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  }
}

// ---------------------------------------------------------------------------------------------
// The search engine, loaded as a module

// "archive|entry" with '/' between folders; a GZIP member is its archive alone, as ugrep names
// no member there.
std::string ArchiveHit(std::string archive, std::string entry) {
  std::replace(archive.begin(), archive.end(), '\\', '/');
  std::replace(entry.begin(), entry.end(), '\\', '/');
  if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
  if (archive.size() > 3 && archive.compare(archive.size() - 3, 3, ".gz") == 0) entry.clear();
  return archive + "|" + entry;
}


struct SearchEngine {
#define ZK_DECLARE(ret, name, args) ret(*name) args = nullptr;
  ZK_SEARCH_SINGLE_EXPORTS(ZK_DECLARE)
  ZK_SEARCH_MULTI_EXPORTS(ZK_DECLARE)
#undef ZK_DECLARE
  win::HMODULE module = nullptr;
  bool Load(const fs::path& file) {
    module = win::LoadLibraryA(file.string().c_str());
    if (!module) return false;
#define ZK_BIND(ret, name, args) name = reinterpret_cast<ret(*) args>(win::GetProcAddress(module, #name));
    ZK_SEARCH_SINGLE_EXPORTS(ZK_BIND)
    ZK_SEARCH_MULTI_EXPORTS(ZK_BIND)
#undef ZK_BIND
    return InitSearchRun && RunSearchRun;
  }

  // Hits inside the archives below root as ArchiveHit names them; false on a failure.
  bool RunArchives(const fs::path& root, const char* text, std::set<std::string>& found) {
    found.clear();
    std::string folders = root.string();
    std::replace(folders.begin(), folders.end(), '/', '\\');
    folders += std::string(2, '\0');
    const std::string masks = std::string("*") + std::string(2, '\0');
    SearchOptions o{};
    o.flags = SO_SUBFOLDERS | SO_ARCHIVES | SO_CASESENSITIVE;
    o.startFolders = folders.c_str();
    o.includeMasks = masks.c_str();
    o.searchText = text;
    SetSearchResProc(&found, [](void* user, SearchResult* r) {
      static_cast<std::set<std::string>*>(user)->insert(ArchiveHit(r->path, r->innerPath));
      return 1;
    });
    InitSearchRun(&o);
    if (GetSearchStatus() == 0) RunSearchRun();
    const int status = GetSearchStatus();
    DoneSearchRun();
    return status == 0;
  }

  // Paths of the hits, with '/'; false when the run reported a failure.
  bool Run(const fs::path& root, const char* include, const char* text, std::uint32_t flags,
           std::set<std::string>& found) {
    found.clear();
    std::string folders = root.string();
    std::replace(folders.begin(), folders.end(), '/', '\\');
    folders += std::string(2, '\0');
    std::string masks = std::string(include) + std::string(2, '\0');
    SearchOptions o{};
    o.flags = flags | SO_SUBFOLDERS;
    o.startFolders = folders.c_str();
    o.includeMasks = masks.c_str();
    o.searchText = text;
    SetSearchResProc(&found, [](void* user, SearchResult* r) {
      std::string p = r->path;
      std::replace(p.begin(), p.end(), '\\', '/');
      static_cast<std::set<std::string>*>(user)->insert(p);
      return 1;
    });
    InitSearchRun(&o);
    if (GetSearchStatus() == 0) RunSearchRun();
    int status = GetSearchStatus();
    DoneSearchRun();
    return status == 0;
  }
};

std::set<std::string> Lines(const fs::path& file) {
  std::set<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Search inside archives: the archive engines of the build where the search engine looks for
// them (a registry store of the benchmark's own), and the hits as ugrep -z names them.

std::set<std::string> UgrepHits(const fs::path& file) {
  std::set<std::string> hits;
  for (const std::string& line : std::set<std::string>(Lines(file))) {
    const std::size_t open = line.find('{');
    if (open != std::string::npos && line.back() == '}')
      hits.insert(ArchiveHit(line.substr(0, open), line.substr(open + 1, line.size() - open - 2)));
    else
      hits.insert(ArchiveHit(line, ""));
  }
  return hits;
}

// Folders of the small corpus packed by the peers: as ZIP, as TAR, and their first file as
// GZIP; the engines linked below work/Common Files.
bool MakeArchiveTree(const fs::path& small, const fs::path& archives, const fs::path& engines,
                     const fs::path& work) {
  const fs::path kompra = work / "Common Files" / "Tarvoni" / "KompraX 3";
  fs::create_directories(kompra);
  for (const char* e : {"ZKZip32.so", "ZKTar32.so", "ZKGZip32.so"}) {
    std::error_code ec;
    fs::create_symlink(engines / e, kompra / e, ec);
  }
  platform::SetRegistryStore((work / "registry.db").string());
  win::HKEY key;
  if (win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                           nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return false;
  std::string common = (work / "Common Files").string();
  std::replace(common.begin(), common.end(), '/', '\\');
  const bool set = win::RegSetValueExA(key, "CommonFilesDir", 0, win::REG_SZ,
                                       reinterpret_cast<const win::BYTE*>(common.c_str()),
                                       static_cast<win::DWORD>(common.size() + 1)) == 0;
  win::RegCloseKey(key);
  if (!set) return false;
  fs::create_directories(archives);
  for (int d = 0; d < 10; ++d)
    for (int e = 0; e < 5; ++e) {
      const fs::path folder = small / ("d" + std::to_string(d)) / ("e" + std::to_string(e));
      if (!fs::is_directory(folder)) continue;
      const std::string name = "d" + std::to_string(d) + "e" + std::to_string(e);
      const std::string base = (archives / name).string();
      if (Spawn({"zip", "-q", "-r", base + ".zip", "."}, folder) < 0) return false;
      if (Spawn({"tar", "-cf", base + ".tar", "."}, folder) < 0) return false;
      const std::vector<std::string> files = FilesBelow(folder);
      if (!files.empty() && Spawn({"gzip", "-c", (folder / files.front()).string()}, {}, base + ".gz") < 0)
        return false;
    }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rows

struct Side {
  std::function<void()> reset;  // untimed, before every run
  std::function<bool()> run;    // the timed part
};

struct Row {
  std::string name;
  std::string peer;
  Side ours, theirs;
  std::function<std::string()> verify;  // after one run of each side; empty when equal
  double goal = 0;                       // 0: no goal
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct Outcome {
  bool ok = true;
  int goalsMissed = 0;
};

void Measure(const Row& row, int runs, Outcome& outcome) {
  std::printf("%-34s ", row.name.c_str());
  std::fflush(stdout);
  auto once = [](const Side& s) -> double {
    if (s.reset) s.reset();
    double t0 = Now();
    bool ok = s.run();
    return ok ? Now() - t0 : -1;
  };
  if (once(row.ours) < 0 || (row.theirs.run && once(row.theirs) < 0)) {
    std::printf("FAILED to run\n");
    outcome.ok = false;
    return;
  }
  if (row.verify) {
    std::string why = row.verify();
    if (!why.empty()) {
      std::printf("OUTPUTS DIFFER: %s\n", why.c_str());
      outcome.ok = false;
      return;
    }
  }
  std::vector<double> a, b, ratio;
  for (int i = 0; i < runs; ++i) {
    double x, y = 0;
    if (i % 2 == 0 || !row.theirs.run) {
      x = once(row.ours);
      if (row.theirs.run) y = once(row.theirs);
    } else {
      y = once(row.theirs);
      x = once(row.ours);
    }
    if (x < 0 || y < 0) {
      std::printf("FAILED to run\n");
      outcome.ok = false;
      return;
    }
    a.push_back(x);
    if (row.theirs.run) {
      b.push_back(y);
      ratio.push_back(x / y);
    }
  }
  if (!row.theirs.run) {
    std::printf("%9.1f ms  (no peer: %s)\n", Median(a) * 1e3, row.peer.c_str());
    return;
  }
  double med = Median(ratio);
  std::printf("%9.1f ms %9.1f ms  %5.2f %5.2f %5.2f", Median(a) * 1e3, Median(b) * 1e3,
              *std::min_element(ratio.begin(), ratio.end()), med,
              *std::max_element(ratio.begin(), ratio.end()));
  if (row.goal > 0) {
    bool met = med <= row.goal;
    if (!met) ++outcome.goalsMissed;
    std::printf("  <= %.2f %s", row.goal, met ? "met" : "MISSED");
  }
  std::printf("  vs %s\n", row.peer.c_str());
}

// Top-level names of a folder, for the create commands.
Args TopNames(const fs::path& root) {
  Args v;
  for (const auto& e : fs::directory_iterator(root)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

Args Join(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Peak resident memory in KB of one run of a command, or -1. GNU time reports it: a child of
// the benchmark itself would count the benchmark's memory it was forked with.
long PeakKb(const Args& argv, const fs::path& work) {
  const fs::path report = work / "peak.txt";
  if (Spawn(Join({"time", "-f", "%M", "-o", report.string()}, argv)) < 0) return -1;
  std::ifstream in(report);
  long kb = -1;
  in >> kb;
  return kb;
}

// System calls per file of one command under strace -f -c, or -1.
double CallsPerFile(const Args& argv, const fs::path& work, std::size_t files) {
  fs::path log = work / "strace.txt";
  if (Spawn(Join({"strace", "-f", "-c", "-o", log.string()}, argv)) < 0) return -1;
  std::ifstream in(log);
  double calls = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" total") == std::string::npos) continue;
    std::istringstream s(line);
    double pct, seconds, usecs, count;
    if (s >> pct >> seconds >> usecs >> count) calls = count;
  }
  return calls < 0 ? -1 : calls / static_cast<double>(files);
}

bool Wanted(const std::vector<std::string>& only, const std::vector<std::string>& skip,
            const std::string& name) {
  for (const auto& o : skip)
    if (name.find(o) != std::string::npos) return false;
  if (only.empty()) return true;
  for (const auto& o : only)
    if (name.find(o) != std::string::npos) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Cabinets: create with LZX (the default) beside gcab's MSZIP and wimlib's LZX (the reference
// for an optimal LZX encoder: 1 MB chunks, as our 1 MB window, one thread), create with MSZIP,
// extract of gcab's cabinets of the mixed and the small files, and the peak resident memory of
// create and extract of one large file.

struct CabInputs {
  fs::path work, mixed, small;
  Args mixedTops;
  std::vector<std::string> mixedList, smallList;
  std::string host;
  const Bytes* data;          // mixed data for the large file
  std::uint64_t largeSize;    // the large file's size
};

void AddCabRows(std::vector<Row>& rows, std::map<std::string, std::function<std::string()>>& notes,
                const CabInputs& in) {
  auto ok = [](double t) { return t >= 0; };
  auto zk = [host = in.host](const Args& a) { return Join({host, "-q", "-y"}, a); };
  const fs::path w = in.work;
  const fs::path ours = w / "ours.cab", oursMszip = w / "ours-mszip.cab", peer = w / "peer.cab",
                 wim = w / "peer.wim", smallCab = w / "small.cab";
  const fs::path check = w / "check", outOurs = w / "out-ours", outPeer = w / "out-peer";
  const Args createLzx = Join(zk({"create", "-C", in.mixed.string(), ours.string()}), in.mixedTops);
  const Args createMszip =
      Join(zk({"--format", "mszip", "create", "-C", in.mixed.string(), oursMszip.string()}), in.mixedTops);
  const Args gcab = Join({"gcab", "-c", "-z", peer.string()}, in.mixedList);
  const Args wimcapture = {"wimcapture", in.mixed.string(), wim.string(), "--compress=LZX",
                           "--chunk-size=1M", "--threads=1"};
  const fs::path mixed = in.mixed, small = in.small;
  // Our cabinet read back by cabextract.
  auto readBack = [=](const fs::path& cab) -> std::string {
    Fresh(check);
    if (Spawn({"cabextract", "-q", "-d", check.string(), cab.string()}) < 0) return "cabextract cannot read ours";
    return CompareTrees(mixed, check);
  };
  auto size = [](const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0.0 : static_cast<double>(n);
  };

  rows.push_back({"CAB create", "gcab -c -z",
                  {[=] { Remove(ours); }, [=] { return ok(Spawn(createLzx)); }},
                  {[=] { Remove(peer); }, [=] { return ok(Spawn(gcab, mixed)); }},
                  [=] { return readBack(ours); }, 0});
  notes["CAB create"] = [=]() -> std::string {
    if (!fs::exists(oursMszip)) Spawn(createMszip);
    if (!fs::exists(wim)) Spawn(wimcapture);
    char line[240];
    std::snprintf(line, sizeof line, "sizes: gcab MSZIP %.2f MB, ours MSZIP %.2f MB, ours LZX %.2f MB, wimlib LZX %.2f MB",
                  size(peer) / 1e6, size(oursMszip) / 1e6, size(ours) / 1e6, size(wim) / 1e6);
    return line;
  };
  rows.push_back({"CAB create LZX, reference", "wimcapture LZX, 1 MB chunks, 1 thread",
                  {[=] { Remove(ours); }, [=] { return ok(Spawn(createLzx)); }},
                  {[=] { Remove(wim); }, [=] { return ok(Spawn(wimcapture)); }},
                  [=]() -> std::string {
                    Fresh(outPeer);
                    if (Spawn({"wimapply", wim.string(), "1", outPeer.string()}) < 0) return "wimapply failed";
                    std::string why = CompareTrees(mixed, outPeer);
                    return why.empty() ? readBack(ours) : "wimlib: " + why;
                  },
                  1.0});
  notes["CAB create LZX, reference"] = [=]() -> std::string {
    const double r = size(ours) / size(wim);
    char line[160];
    std::snprintf(line, sizeof line, "size ours/wimlib %.4f  <= 1.01 %s", r, r <= 1.01 ? "met" : "MISSED");
    return line;
  };
  rows.push_back({"CAB create MSZIP", "gcab -c -z",
                  {[=] { Remove(oursMszip); }, [=] { return ok(Spawn(createMszip)); }},
                  {[=] { Remove(peer); }, [=] { return ok(Spawn(gcab, mixed)); }},
                  [=]() -> std::string { return readBack(oursMszip); }, 1.0});
  notes["CAB create MSZIP"] = [=]() -> std::string {
    const double r = size(oursMszip) / size(peer);
    char line[160];
    std::snprintf(line, sizeof line, "size ours/gcab %.4f  <= 1.00 %s", r, r <= 1.0 ? "met" : "MISSED");
    return line;
  };

  // Extraction of gcab's cabinets (MSZIP data).
  auto extractRow = [&](const std::string& name, const fs::path& cab, const fs::path& tree,
                        const Args& make, const fs::path& makeIn) {
    rows.push_back({name, "cabextract",
                    {[=] {
                       if (!fs::exists(cab)) Spawn(make, makeIn);
                       Fresh(outOurs);
                     },
                     [=] { return ok(Spawn(zk({"-p", "-o", outOurs.string(), "extract", cab.string()}))); }},
                    {[=] { Fresh(outPeer); }, [=] { return ok(Spawn({"cabextract", "-q", "-d", outPeer.string(), cab.string()})); }},
                    [=]() -> std::string {
                      std::string why = CompareTrees(tree, outOurs);
                      return why.empty() ? CompareTrees(tree, outPeer) : "ours: " + why;
                    },
                    0.8});
  };
  extractRow("CAB extract", peer, mixed, gcab, mixed);
  extractRow("CAB extract, small files", smallCab, small, Join({"gcab", "-c", "-z", smallCab.string()}, in.smallList),
             small);

  // The large file: 64 KiB of mixed data in every MiB, the rest zero bytes (that LZX packs fast),
  // so that the cabinet still holds several MB.
  const fs::path large = w / "cab-large", largeTenth = w / "cab-large-tenth";
  const Bytes* data = in.data;
  auto makeLarge = [data](const fs::path& folder, std::uint64_t bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / "large.bin", std::ios::binary);
    std::vector<char> piece(1u << 20, 0);
    for (std::uint64_t done = 0, i = 0; done < bytes; ++i) {
      const std::size_t from = static_cast<std::size_t>(i * 65536 % (data->size() - 65536));
      std::memcpy(piece.data(), data->data() + from, 65536);
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes - done));
      out.write(piece.data(), static_cast<std::streamsize>(n));
      done += n;
    }
  };
  const std::uint64_t largeSize = in.largeSize;
  notes["CAB extract"] = [=]() -> std::string {
    long create[2], extract[2];
    const fs::path folders[2] = {large, largeTenth};
    for (int k = 0; k < 2; ++k) {
      makeLarge(folders[k], k == 0 ? largeSize : largeSize / 10);
      const fs::path cab = w / "large.cab";
      Remove(cab);
      create[k] = PeakKb(zk({"create", "-C", folders[k].string(), cab.string(), "large.bin"}), w);
      Fresh(outOurs);
      extract[k] = PeakKb(zk({"-o", outOurs.string(), "extract", cab.string()}), w);
      if (Spawn({"cmp", "-s", (outOurs / "large.bin").string(), (folders[k] / "large.bin").string()}) < 0)
        create[k] = extract[k] = -1;
      Remove(cab);
      Remove(outOurs);
      Remove(folders[k]);
    }
    char line[240];
    if (create[0] < 0 || extract[0] < 0 || create[1] < 0 || extract[1] < 0) return "large file: FAILED or differs";
    std::snprintf(line, sizeof line,
                  "%.0f MB file: peak resident create %.1f MB (%.1f MB for a tenth), extract %.1f MB (%.1f MB)",
                  static_cast<double>(largeSize) / 1e6, create[0] / 1024.0, create[1] / 1024.0,
                  extract[0] / 1024.0, extract[1] / 1024.0);
    return line;
  };
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double scale = 1.0;
  bool keep = false;
  std::vector<std::string> only, skip;
  fs::path engines = ZK_ENGINES_DIR_DEFAULT;
  fs::path base = fs::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zkbench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--runs") runs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--only") only.push_back(next());
    else if (a == "--skip") skip.push_back(next());
    else if (a == "--engines") engines = next();
    else if (a == "--work") base = next();
    else if (a == "--scale") scale = std::atof(next().c_str());
    else if (a == "--keep") keep = true;
    else if (a == "--verbose") g_verbose = true;
    else {
      std::fprintf(stderr,
                   "usage: zkbench [--runs N] [--only TEXT] [--skip TEXT] [--engines DIR] [--work DIR]\n"
                   "               [--scale F] [--keep] [--verbose]\n");
      return 2;
    }
  }
  engines = fs::absolute(engines);
  const std::string host = (engines / "zkhost").string();
  const fs::path work = fs::absolute(base) / ("zkbench-" + std::to_string(getpid()));
  Fresh(work);
  const fs::path mixed = work / "mixed", small = work / "small", single = work / "single";
  const int mixedFiles = std::max(40, static_cast<int>(4000 * scale));
  const int smallFiles = std::max(100, static_cast<int>(50000 * scale));
  double t0 = Now();
  MakeMixed(mixed, static_cast<std::size_t>(100e6 * scale), mixedFiles);
  MakeSmall(small, smallFiles);
  const Bytes one = zkbench::MixedData(static_cast<std::size_t>(32e6 * std::min(1.0, scale)) + 1000, kWords, 70000, 60000);
  WriteAll(single / "big.bin", one.data(), one.size());
  std::printf("corpus: %d mixed files (%.0f MB), %d small files, one file of %.0f MB; made in %.1f s\n",
              mixedFiles, 100 * scale, smallFiles, static_cast<double>(one.size()) / 1e6, Now() - t0);
  std::printf("engines: %s; %d runs per row\n\n", engines.c_str(), runs);
  std::printf("%-34s %12s %12s  %-17s\n", "row", "ours", "peer", "ratio min/med/max");

  const Args mixedTops = TopNames(mixed);
  const Args smallTops = TopNames(small);
  const fs::path outOurs = work / "out-ours", outPeer = work / "out-peer", check = work / "check";
  auto ok = [](double t) { return t >= 0; };
  auto zk = [&](Args a) { return Join({host, "-q", "-y"}, a); };
  std::vector<Row> rows;
  std::map<std::string, std::function<std::string()>> notes;  // printed below their rows

  // Search.
  SearchEngine trawlor;
  const bool haveSearch = trawlor.Load(engines / "Trawlor.so");
  if (!haveSearch) std::fprintf(stderr, "cannot load %s: search rows left out\n", (engines / "Trawlor.so").c_str());
  std::set<std::string> hitsOurs, hitsPeer;
  const fs::path toolOut = work / "tool.out";
  const fs::path archives = work / "archives";
  bool archiveTree = false;
  // One large file with the word at its end: our search through zkhost, so that the peak
  // resident memory is the search's own.
  const fs::path huge = work / "huge";
  const std::uint64_t hugeSize = static_cast<std::uint64_t>(std::min(1.5e9, 3e9 * scale));
  auto makeHuge = [&](const fs::path& file, std::uint64_t size) {
    if (fs::exists(file)) return;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t done = 0; done < size;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(one.size(), size - done));
      out.write(reinterpret_cast<const char*>(one.data()), static_cast<std::streamsize>(n));
      done += n;
    }
    out << " needle42\n";
  };
  auto findHuge = [&](const fs::path& folder) {
    return Args{host, "find", "-c", "--engines", engines.string(), folder.string(), "big.txt", "needle42"};
  };
  const Args grepHuge = {"grep", "-lF", "needle42", (huge / "big.txt").string()};
  if (haveSearch) {
    rows.push_back({"search by name *.txt", "find -type f -name",
                    {nullptr, [&] { return trawlor.Run(small, "*.txt", nullptr, 0, hitsOurs); }},
                    {nullptr, [&] { return ok(Spawn({"find", small.string(), "-type", "f", "-name", "*.txt"}, {}, toolOut)); }},
                    [&]() -> std::string {
                      hitsPeer = Lines(toolOut);
                      if (hitsOurs.empty() || hitsOurs != hitsPeer)
                        return std::to_string(hitsOurs.size()) + " hits, find " + std::to_string(hitsPeer.size());
                      return {};
                    },
                    1.0});
    rows.push_back({"search by content", "grep -rlF",
                    {nullptr, [&] { return trawlor.Run(small, "*", "needle42", SO_CASESENSITIVE, hitsOurs); }},
                    {nullptr, [&] { return ok(Spawn({"grep", "-rlF", "needle42", small.string()}, {}, toolOut)); }},
                    [&]() -> std::string {
                      hitsPeer = Lines(toolOut);
                      if (hitsOurs.empty() || hitsOurs != hitsPeer)
                        return std::to_string(hitsOurs.size()) + " hits, grep " + std::to_string(hitsPeer.size());
                      return {};
                    },
                    1.0});
    rows.push_back({"content search of a large file", "grep -lF",
                    {[&] { makeHuge(huge / "big.txt", hugeSize); },
                     [&] { return ok(Spawn(findHuge(huge), {}, toolOut)); }},
                    {nullptr, [&] { return ok(Spawn(grepHuge, {}, toolOut)); }},
                    [&]() -> std::string {
                      Spawn(findHuge(huge), {}, toolOut);
                      std::ifstream in(toolOut);
                      std::string all((std::istreambuf_iterator<char>(in)), {});
                      if (all.find("big.txt") == std::string::npos) return "our search found nothing";
                      return {};
                    },
                    1.0});
    notes[rows.back().name] = [&]() -> std::string {
      // The same search over a tenth of the file, to show that memory stays flat.
      const fs::path tenth = work / "huge-tenth";
      makeHuge(tenth / "big.txt", hugeSize / 10);
      const long peakTenth = PeakKb(findHuge(tenth), work);
      Remove(tenth);
      const long peakOurs = PeakKb(findHuge(huge), work), peakGrep = PeakKb(grepHuge, work);
      char line[200];
      std::snprintf(line, sizeof line, "%.2f GB: peak resident ours %.1f MB (%.1f MB for a tenth), grep %.1f MB",
                    static_cast<double>(hugeSize) / 1e9, peakOurs / 1024.0, peakTenth / 1024.0,
                    peakGrep / 1024.0);
      return line;
    };
    rows.push_back({"search inside archives", "ugrep -z -rlF",
                    {[&] { archiveTree = archiveTree || MakeArchiveTree(small, archives, engines, work); },
                     [&] { return archiveTree && trawlor.RunArchives(archives, "needle42", hitsOurs); }},
                    {nullptr, [&] { return ok(Spawn({"ugrep", "-z", "-rlF", "needle42", archives.string()}, {}, toolOut)); }},
                    [&]() -> std::string {
                      hitsPeer = UgrepHits(toolOut);
                      if (hitsOurs.empty() || hitsOurs != hitsPeer)
                        return std::to_string(hitsOurs.size()) + " hits, ugrep " + std::to_string(hitsPeer.size());
                      return {};
                    },
                    2.5});
  }

  // Archives of the corpus: made once by the peer (or by us where no peer writes the format),
  // then extracted by both sides.
  struct Format {
    const char* name;
    const char* ext;
    Args peerCreate;  // run in the corpus folder, names appended; empty: no peer writes it
    Args peerNames;   // what the peer's create takes in place of the top-level names
    // The peer's extract command; null: no peer reads the format.
    std::function<Args(const fs::path& archive, const fs::path& out)> extract;
    const char* peerCreateName;
    const char* peerExtractName;
    double extractGoal, createGoal;
  };
  auto arg = [](const fs::path& p) { return p.string(); };
  const std::vector<Format> formats = {
      {"TAR", "tar", {"tar", "-cf"}, {},
       [&](const fs::path& a, const fs::path& o) { return Args{"tar", "-xf", arg(a), "-C", arg(o)}; },
       "tar -cf", "tar -xf", 1.05, 1.05},
      {"ZIP", "zip", {"zip", "-q", "-r"}, {},
       [&](const fs::path& a, const fs::path& o) { return Args{"7zz", "x", "-y", "-bd", "-o" + arg(o), arg(a)}; },
       "zip -r", "7zz x", 1.0, 0},
      {"RAR", "rar", {}, {},
       [&](const fs::path& a, const fs::path& o) { return Args{"unar", "-q", "-f", "-D", "-o", arg(o), arg(a)}; },
       "none", "unar", 0, 0},
      {"LHA", "lzh", {"jlha", "aq"}, {},
       [&](const fs::path& a, const fs::path& o) { return Args{"lhasa", "-xqfw=" + arg(o), arg(a)}; },
       "jlha a", "lhasa x", 0, 0},
      {"ARJ", "arj", {"arj", "a", "-r", "-y", "-i"}, {"*"},
       [&](const fs::path& a, const fs::path& o) { return Args{"arj", "x", "-y", "-i", arg(a), arg(o) + "/"}; },
       "arj a", "arj x", 0, 0},
      {"ACE", "ace", {}, {}, nullptr, "none", "none", 0, 0},
  };
  std::vector<std::string> mixedList = FilesBelow(mixed);
  for (const auto& f : formats) {
    const fs::path peerArchive = work / (std::string("peer.") + f.ext);
    const fs::path ourArchive = work / (std::string("ours.") + f.ext);
    std::string fmt = f.name;
    Args peerCreate;
    if (!f.peerCreate.empty()) {
      peerCreate = Join(Join(f.peerCreate, {arg(peerArchive)}), f.peerNames.empty() ? mixedTops : f.peerNames);
    }
    const Args ourCreate = zk({"create", "-C", arg(mixed), arg(ourArchive)});
    // Without a peer reader our archive is read back by ourselves.
    auto reader = [=](const fs::path& a, const fs::path& o) {
      return f.extract ? f.extract(a, o) : zk({"-p", "-o", arg(o), "extract", arg(a)});
    };
    rows.push_back({fmt + " create", f.peerCreateName,
                    {[=] { Remove(ourArchive); }, [=] { return ok(Spawn(Join(ourCreate, mixedTops))); }},
                    {peerCreate.empty() ? std::function<void()>() : [=] { Remove(peerArchive); },
                     peerCreate.empty() ? std::function<bool()>() : [=] { return ok(Spawn(peerCreate, mixed)); }},
                    [=]() -> std::string {
                      Fresh(check);
                      if (!ok(Spawn(reader(ourArchive, check)))) return "our archive cannot be read back";
                      return CompareTrees(mixed, check);
                    },
                    f.createGoal});
    // Extraction reads the peer's archive where there is one, else ours; made when missing.
    const fs::path source = peerCreate.empty() ? ourArchive : peerArchive;
    auto makeSource = [=] {
      if (fs::exists(source)) return;
      if (peerCreate.empty())
        Spawn(Join(ourCreate, mixedTops));
      else
        Spawn(peerCreate, mixed);
    };
    rows.push_back({fmt + " extract", f.peerExtractName,
                    {[=] { makeSource(); Fresh(outOurs); }, [=] { return ok(Spawn(zk({"-p", "-o", arg(outOurs), "extract", arg(source)}))); }},
                    {f.extract ? std::function<void()>([=] { Fresh(outPeer); }) : nullptr,
                     f.extract ? std::function<bool()>([=] { return ok(Spawn(f.extract(source, outPeer))); }) : nullptr},
                    [=]() -> std::string {
                      std::string why = CompareTrees(mixed, outOurs);
                      if (!why.empty() || !f.extract) return why.empty() ? why : "ours: " + why;
                      return CompareTrees(mixed, outPeer);
                    },
                    f.extractGoal});
    if (fmt == "ZIP") {
      const fs::path stored = work / "stored.zip";
      rows.push_back({"ZIP stored extract", "cp -r",
                      {[=] {
                         Fresh(outOurs);
                         if (!fs::exists(stored)) Spawn(Join({"zip", "-q", "-r", "-0", arg(stored)}, mixedTops), mixed);
                       },
                       [=] { return ok(Spawn(zk({"-p", "-o", arg(outOurs), "extract", arg(stored)}))); }},
                      {[=] { Remove(outPeer); }, [=] { return ok(Spawn({"cp", "-r", arg(mixed), arg(outPeer)})); }},
                      [=]() -> std::string {
                        std::string why = CompareTrees(mixed, outOurs);
                        return why.empty() ? CompareTrees(mixed, outPeer) : "ours: " + why;
                      },
                      1.05});
    }
    if (fmt == "TAR") {
      const fs::path smallTar = work / "small.tar";
      const fs::path ourSmallTar = work / "ours-small.tar", peerSmallTar = work / "peer-small.tar";
      rows.push_back({"TAR create, small files", "tar -cf",
                      {[=] { Remove(ourSmallTar); },
                       [=] { return ok(Spawn(Join(zk({"create", "-C", arg(small), arg(ourSmallTar)}), smallTops))); }},
                      {[=] { Remove(peerSmallTar); },
                       [=] { return ok(Spawn(Join({"tar", "-cf", arg(peerSmallTar)}, smallTops), small)); }},
                      [=]() -> std::string {
                        Fresh(check);
                        if (!ok(Spawn({"tar", "-xf", arg(ourSmallTar), "-C", arg(check)}))) return "tar cannot read ours";
                        return CompareTrees(small, check);
                      },
                      1.0});
      rows.push_back({"TAR extract, small files", "tar -xf",
                      {[=] {
                         Fresh(outOurs);
                         if (!fs::exists(smallTar)) Spawn(Join({"tar", "-cf", arg(smallTar)}, smallTops), small);
                       },
                       [=] { return ok(Spawn(zk({"-p", "-o", arg(outOurs), "extract", arg(smallTar)}))); }},
                      {[=] { Fresh(outPeer); }, [=] { return ok(Spawn({"tar", "-xf", arg(smallTar), "-C", arg(outPeer)})); }},
                      [=]() -> std::string {
                        std::string why = CompareTrees(small, outOurs);
                        return why.empty() ? CompareTrees(small, outPeer) : "ours: " + why;
                      },
                      0});
    }
  }

  AddCabRows(rows, notes,
             {work, mixed, small, mixedTops, mixedList, FilesBelow(small), host, &one,
              static_cast<std::uint64_t>(std::min(500e6, 1e9 * scale))});

  // One-file formats on one large file.
  const fs::path big = single / "big.bin";
  {
    const fs::path peerGz = work / "peer.gz", ourGz = work / "ours.gz";
    rows.push_back({"GZIP create", "gzip -c",
                    {[=] { Remove(ourGz); }, [=] { return ok(Spawn(zk({"create", "-C", arg(single), arg(ourGz), "big.bin"}))); }},
                    {[=] { Remove(peerGz); }, [=] { return ok(Spawn({"gzip", "-c", "-6", arg(big)}, {}, peerGz)); }},
                    [=]() -> std::string {
                      Fresh(check);
                      if (!ok(Spawn({"gzip", "-dc", arg(ourGz)}, {}, check / "big.bin"))) return "gzip cannot read ours";
                      return CompareTrees(single, check);
                    },
                    0});
    rows.push_back({"GZIP extract", "gzip -dc",
                    {[=] {
                       if (!fs::exists(peerGz)) Spawn({"gzip", "-c", "-6", arg(big)}, {}, peerGz);
                       Fresh(outOurs);
                     },
                     [=] { return ok(Spawn(zk({"-o", arg(outOurs), "extract", arg(peerGz)}))); }},
                    {[=] { Fresh(outPeer); }, [=] { return ok(Spawn({"gzip", "-dc", arg(peerGz)}, {}, outPeer / "big.bin")); }},
                    [=]() -> std::string {
                      std::string why = CompareTrees(single, outOurs);
                      return why.empty() ? CompareTrees(single, outPeer) : "ours: " + why;
                    },
                    0});
    const fs::path peerUu = work / "peer.uue", ourUu = work / "ours.uue";
    rows.push_back({"UU encode", "uuencode",
                    {[=] { Remove(ourUu); }, [=] { return ok(Spawn(zk({"create", "-C", arg(single), arg(ourUu), "big.bin"}))); }},
                    {[=] { Remove(peerUu); }, [=] { return ok(Spawn({"uuencode", arg(big), "big.bin"}, {}, peerUu)); }},
                    [=]() -> std::string {
                      Fresh(check);
                      if (!ok(Spawn({"uudecode", "-o", arg(check / "big.bin"), arg(ourUu)}))) return "uudecode cannot read ours";
                      return CompareTrees(single, check);
                    },
                    0});
    rows.push_back({"UU decode", "uudecode",
                    {[=] {
                       if (!fs::exists(peerUu)) Spawn({"uuencode", arg(big), "big.bin"}, {}, peerUu);
                       Fresh(outOurs);
                     },
                     [=] { return ok(Spawn(zk({"-o", arg(outOurs), "extract", arg(peerUu)}))); }},
                    {[=] { Fresh(outPeer); }, [=] { return ok(Spawn({"uudecode", "-o", arg(outPeer / "big.bin"), arg(peerUu)})); }},
                    [=]() -> std::string {
                      std::string why = CompareTrees(single, outOurs);
                      return why.empty() ? CompareTrees(single, outPeer) : "ours: " + why;
                    },
                    0.8});
  }

  // Inflate in process over one stream.
  const Bytes packed = zkbench::RawDeflate(one, 6);
  Bytes inflatedOurs, inflatedPeer;
  std::uint32_t crcOurs = 0, crcPeer = 0;
  rows.push_back({"inflate, one stream", "zlib inflate",
                  {nullptr, [&] { crcOurs = zkbench::EngineInflate(packed, one.size(), inflatedOurs); return true; }},
                  {nullptr, [&] { crcPeer = zkbench::ZlibInflate(packed, one.size(), inflatedPeer); return true; }},
                  [&]() -> std::string {
                    if (inflatedOurs != one) return "ours differs from the source";
                    if (inflatedPeer != one || crcOurs != crcPeer) return "zlib differs from ours";
                    return {};
                  },
                  1.0});

  Outcome outcome;
  for (const auto& row : rows) {
    if (!Wanted(only, skip, row.name)) continue;
    Measure(row, runs, outcome);
    if (notes.count(row.name)) std::printf("%-34s %s\n", "", notes[row.name]().c_str());
  }

  // System calls per file of extracting the corpus's TAR.
  if (Wanted(only, skip, "TAR extract system calls")) {
    const fs::path tarFile = work / "peer.tar";
    if (!fs::exists(tarFile)) Spawn(Join({"tar", "-cf", arg(tarFile)}, mixedTops), mixed);
    Fresh(outOurs);
    Fresh(outPeer);
    double ours = CallsPerFile(zk({"-p", "-o", arg(outOurs), "extract", arg(tarFile)}), work, mixedList.size());
    double peer = CallsPerFile({"tar", "-xf", arg(tarFile), "-C", arg(outPeer)}, work, mixedList.size());
    if (ours < 0 || peer < 0) {
      std::printf("%-34s strace failed\n", "TAR extract system calls/file");
      outcome.ok = false;
    } else {
      bool met = ours <= peer + 2;
      if (!met) ++outcome.goalsMissed;
      std::printf("%-34s %9.1f    %9.1f     difference %.1f  <= 2 %s  vs tar -xf\n",
                  "TAR extract system calls/file", ours, peer, ours - peer, met ? "met" : "MISSED");
    }
  }

  win::FreeLibrary(trawlor.module);
  if (keep)
    std::printf("\nwork folder kept: %s\n", work.c_str());
  else
    Remove(work);
  std::printf("\n%s; %d goal(s) missed\n", outcome.ok ? "all outputs compared equal" : "SOME ROWS FAILED",
              outcome.goalsMissed);
  return outcome.ok ? 0 : 1;
}
