// Side-by-side timing of the search engine against grep -rlF (content) and find (names) on a
// generated tree, after checking that both report the same files.
// Usage: bench_search [files] [engines folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/win_module.h"
#include "search/search_api.h"

namespace fs = std::filesystem;

namespace {

struct Engine {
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
};

std::string WinPath(const fs::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

int Collect(void* user, SearchResult* r) {
  std::string p = r->path;
  std::replace(p.begin(), p.end(), '\\', '/');
  static_cast<std::set<std::string>*>(user)->insert(p);
  return 1;
}

std::set<std::string> RunEngine(Engine& e, const fs::path& root, const char* include,
                                const char* text, std::uint32_t flags) {
  std::set<std::string> found;
  std::string folders = WinPath(root) + '\0' + '\0';
  std::string masks = std::string(include) + '\0' + '\0';
  SearchOptions o{};
  o.flags = flags | SO_SUBFOLDERS;
  o.startFolders = folders.c_str();
  o.includeMasks = masks.c_str();
  o.searchText = text;
  e.SetSearchResProc(&found, Collect);
  e.InitSearchRun(&o);
  if (e.GetSearchStatus() == 0) e.RunSearchRun();
  int status = e.GetSearchStatus();
  e.DoneSearchRun();
  if (status != 0) std::fprintf(stderr, "search status %d\n", status);
  return found;
}

std::set<std::string> RunTool(const std::string& cmd, const fs::path& out) {
  std::set<std::string> lines;
  if (std::system((cmd + " > '" + out.string() + "'").c_str()) == -1) return lines;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Best of several runs, in milliseconds.
double Time(const std::function<void()>& f, int runs = 5) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

void MakeTree(const fs::path& root, int files) {
  std::mt19937 gen(42);
  static const char* const words[] = {"alpha", "beta", "gamma", "delta", "search", "engine",
                                      "folder", "file", "text", "haystack", "needle", "noodle"};
  static const char* const exts[] = {".txt", ".log", ".dat"};
  for (int i = 0; i < files; ++i) {
    std::string top = "d", sub = "e", name = "f";
    top += std::to_string(i % 10);
    sub += std::to_string(i % 50);
    name += std::to_string(i);
    name += exts[i % 3];
    fs::path dir = root / top / sub;
    fs::create_directories(dir);
    std::string content;
    std::size_t size = 2048 + gen() % 14336;
    while (content.size() < size) {
      content += words[gen() % 12];
      content += gen() % 8 ? ' ' : '\n';
    }
    if (i % 10 == 3) content.insert(gen() % content.size(), " needle42 ");
    std::ofstream(dir / name, std::ios::binary) << content;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  const fs::path engines = argc > 2 ? fs::path(argv[2]) : fs::path(ZK_ENGINES_DIR_DEFAULT);
  Engine e;
  if (!e.Load(engines / "Trawlor.so")) {
    std::fprintf(stderr, "cannot load %s\n", (engines / "Trawlor.so").c_str());
    return 1;
  }
  fs::path root = fs::temp_directory_path() / ("zkbench-search-" + std::to_string(std::random_device{}()));
  fs::create_directories(root);
  MakeTree(root / "tree", files);
  const fs::path tree = root / "tree";
  const fs::path out = root / "tool.out";
  int rc = 0;

  std::printf("tree: %d files below %s\n", files, tree.c_str());
  // Content search.
  auto mine = RunEngine(e, tree, "*", "needle42", SO_CASESENSITIVE);
  auto grep = RunTool("grep -rlF needle42 '" + tree.string() + "'", out);
  if (mine != grep || mine.empty()) {
    std::printf("content search: results differ (engine %zu, grep %zu)\n", mine.size(), grep.size());
    rc = 1;
  } else {
    double a = Time([&] { RunEngine(e, tree, "*", "needle42", SO_CASESENSITIVE); });
    double b = Time([&] { RunTool("grep -rlF needle42 '" + tree.string() + "'", out); });
    std::printf("content search: %zu files; engine %.1f ms, grep -rlF %.1f ms, ratio %.2f\n",
                mine.size(), a, b, a / b);
  }
  // Name search.
  auto names = RunEngine(e, tree, "*.txt", nullptr, 0);
  auto find = RunTool("find '" + tree.string() + "' -type f -name '*.txt'", out);
  if (names != find || names.empty()) {
    std::printf("name search: results differ (engine %zu, find %zu)\n", names.size(), find.size());
    rc = 1;
  } else {
    double a = Time([&] { RunEngine(e, tree, "*.txt", nullptr, 0); });
    double b = Time([&] { RunTool("find '" + tree.string() + "' -type f -name '*.txt'", out); });
    std::printf("name search: %zu files; engine %.1f ms, find %.1f ms, ratio %.2f\n", names.size(),
                a, b, a / b);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  win::FreeLibrary(e.module);
  return rc;
}
