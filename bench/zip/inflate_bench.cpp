// Inflate speed of the ZIP engine's decoder against zlib over the same deflate stream.
//
// Pattern for codec benchmarks: make the input once, give each contender a function that
// decodes it into a buffer, check that every output equals the first, and print the best
// time of a few runs as MB/s of output and as a ratio to the reference.
//
//   bench_zip_inflate [MiB of data, default 32] [runs, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../support/bench_data.h"
#include "../support/inflate_harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedData(std::size_t size) {
  static const char* const words[10] = {"archive ", "entry ", "window ", "the ", "of ", "deflate\n",
                                "0x7FFF, ", "return status;\n", "{\n  ", "}\n"};
  return zkbench::MixedData(size, words, 70000, 60000);
}

// Both contenders produce the output bytes and their CRC-32, as an entry extraction does.
struct Result {
  Bytes out;
  std::uint32_t crc = 0;
};

struct Contender {
  const char* name;
  std::function<void(Result&)> run;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const Bytes data = MixedData(mib << 20);
  const Bytes packed = zkbench::RawDeflate(data, 6);
  std::printf("input: %zu MiB mixed text/binary, zlib level 6 raw deflate: %zu bytes (%.1f%%)\n", mib,
              packed.size(), 100.0 * static_cast<double>(packed.size()) / static_cast<double>(data.size()));

  const Contender contenders[] = {
      {"zlib inflate", [&](Result& r) { r.crc = zkbench::ZlibInflate(packed, data.size(), r.out); }},
      {"ZIP engine inflate", [&](Result& r) { r.crc = zkbench::EngineInflate(packed, data.size(), r.out); }},
  };
  const std::uint32_t wantCrc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  double reference = 0;
  for (const auto& c : contenders) {
    double best = 1e30;
    Result r;
    for (int i = 0; i < runs; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      c.run(r);
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
      if (r.out != data || r.crc != wantCrc) {
        std::printf("%s: output differs from the source\n", c.name);
        return 1;
      }
    }
    double mbps = static_cast<double>(data.size()) / best / 1e6;
    if (reference == 0) reference = mbps;
    std::printf("%-20s %8.1f MB/s  ratio %.2f (output identical, CRC %08x)\n", c.name, mbps,
                mbps / reference, r.crc);
  }
  return 0;
}
