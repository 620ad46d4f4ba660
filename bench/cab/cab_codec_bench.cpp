// Cabinet folders on text, file by file as the engine writes new cabinets (one folder each):
// LZX (2^20 window), LZX (2^16) and MSZIP beside `gzip -9` and `xz -6` of every file, run in
// the same process. Every folder is decoded and compared before it counts.
//
//   bench_cab_codec [MiB of input, default 24] [folder, default /usr/share/doc]
//
// Files ending in ".gz" are read decompressed (through gzip -dc); files that do not look like
// text are passed over. The peers' rates include starting one process per file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cab_encoders.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

bool ReadCommand(const std::string& cmd, Bytes& out) {
  out.clear();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::uint8_t buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.insert(out.end(), buf, buf + n);
  return pclose(p) == 0;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool LooksLikeText(const Bytes& b) {
  if (b.empty()) return false;
  std::size_t odd = 0;
  for (std::uint8_t c : b) odd += (c < 9 || (c > 13 && c < 32)) ? 1 : 0;
  return odd * 100 < b.size();
}

struct Corpus {
  std::vector<fs::path> names;  // as written for the peers
  std::vector<Bytes> files;
  std::size_t bytes = 0;
};

Corpus Collect(const fs::path& root, std::size_t budget, const fs::path& scratch) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  Corpus c;
  for (const auto& p : paths) {
    if (c.bytes >= budget) break;
    Bytes b;
    if (p.extension() == ".gz") {
      if (!ReadCommand("gzip -dc " + Quote(p.string()) + " 2>/dev/null", b)) continue;
    } else {
      std::ifstream in(p, std::ios::binary);
      b.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!LooksLikeText(b) || b.size() > (8u << 20)) continue;
    fs::path name = scratch / ("t" + std::to_string(c.files.size()) + ".txt");
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
    c.bytes += b.size();
    c.names.push_back(name);
    c.files.push_back(std::move(b));
  }
  return c;
}

struct Result {
  std::size_t packed = 0;
  double seconds = 0;
  double decodeSeconds = 0;
  bool ok = true;
};

// Per file: data blocks with their 8-byte headers, a folder record and the file record.
Result RunCodec(std::uint16_t type, const Corpus& c) {
  Result r;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    std::vector<cab::EncodedBlock> blocks;
    auto t0 = Clock::now();
    if (cab::EncodeFolder(type, c.files[i].data(), c.files[i].size(), blocks) != 0) r.ok = false;
    auto t1 = Clock::now();
    Bytes back;
    if (!cab::DecodeFolder(type, blocks, back) || back != c.files[i]) r.ok = false;
    auto t2 = Clock::now();
    r.seconds += std::chrono::duration<double>(t1 - t0).count();
    r.decodeSeconds += std::chrono::duration<double>(t2 - t1).count();
    r.packed += 8 + 16 + c.names[i].filename().string().size() + 1;
    for (const auto& b : blocks) r.packed += 8 + b.packed.size();
  }
  return r;
}

Result RunPeer(const char* command, const Corpus& c) {
  Result r;
  auto t0 = Clock::now();
  for (const auto& name : c.names) {
    Bytes out;
    if (!ReadCommand(std::string(command) + " " + Quote(name.string()), out)) r.ok = false;
    r.packed += out.size();
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
  fs::path root = argc > 2 ? argv[2] : "/usr/share/doc";
  fs::path scratch = fs::temp_directory_path() / ("bench-cab-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  Corpus c = Collect(root, mib << 20, scratch);
  std::printf("%zu text files below %s, %zu bytes\n", c.files.size(), root.c_str(), c.bytes);
  if (c.files.empty()) return 1;
  double mb = static_cast<double>(c.bytes) / (1 << 20);
  Result gz = RunPeer("gzip -9 -c", c);
  Result xz = RunPeer("xz -6 -c", c);
  struct Row {
    const char* name;
    Result r;
  } rows[] = {{"LZX 2^20 (cabinet default)", RunCodec(0x1403, c)},
              {"LZX 2^16", RunCodec(0x1003, c)},
              {"MSZIP", RunCodec(1, c)},
              {"gzip -9 (peer)", gz},
              {"xz -6 (peer)", xz}};
  fs::remove_all(scratch);
  std::printf("%-28s %12s %8s %12s %12s\n", "", "bytes", "of gzip", "pack MB/s", "unpack MB/s");
  bool ok = true;
  for (const auto& row : rows) {
    ok = ok && row.r.ok;
    std::printf("%-28s %12zu %7.1f%% %12.2f", row.name, row.r.packed,
                100.0 * static_cast<double>(row.r.packed) / static_cast<double>(gz.packed),
                mb / row.r.seconds);
    if (row.r.decodeSeconds > 0)
      std::printf(" %12.1f\n", mb / row.r.decodeSeconds);
    else
      std::printf(" %12s\n", "-");
  }
  if (!ok) std::printf("a codec or peer failed\n");
  return ok ? 0 : 1;
}
