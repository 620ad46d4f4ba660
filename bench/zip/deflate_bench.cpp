// Deflate of the ZIP engine against zlib's deflate over the same data at matching levels:
// speed in MB/s of input and packed size side by side. Every stream is inflated by zlib and
// compared with the source before its numbers are printed.
//
//   bench_zip_deflate [MiB of data, default 16] [runs, default 3]
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "../support/bench_data.h"
#include "zip_deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedData(std::size_t size) {
  static const char* const words[10] = {"archive ", "entry ", "window ", "the ", "of ", "deflate\n",
                                "0x7FFF, ", "return status;\n", "{\n  ", "}\n"};
  return zkbench::MixedData(size, words, 70000, 60000);
}

void ZlibDeflate(const Bytes& data, int level, Bytes& out) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  out.resize(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
}

struct MemIo {
  const Bytes* in;
  std::size_t pos;
  Bytes* out;
};

void ZipDeflate(const Bytes& data, int rate, Bytes& out) {
  static zkzip::ZipDeflater z;
  static bool ready = z.AllocDeflateBuffers() && z.AllocOutputBuffer();
  if (!ready) std::abort();
  out.clear();
  MemIo io{&data, 0, &out};
  z.io.user = &io;
  z.io.read = [](void* u, void* b, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    std::size_t k = std::min<std::size_t>(n, m->in->size() - m->pos);
    std::memcpy(b, m->in->data() + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
  };
  z.io.write = [](void* u, const void* b, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    auto* p = static_cast<const std::uint8_t*>(b);
    m->out->insert(m->out->end(), p, p + n);
    return static_cast<int>(n);
  };
  z.io.progress = nullptr;
  z.status = 0;
  z.ResetPackCounters();
  z.counters.crc = 0xFFFFFFFFu;
  z.counters.bytesTotal = 0xFFFFFFFFu;
  std::int32_t r = rate;
  z.CompressFile(r);
  if (z.status != 0) std::abort();
}

bool InflatesTo(const Bytes& packed, const Bytes& data) {
  Bytes out(data.size());
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.total_out == data.size() && out == data;
}

double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const Bytes data = MixedData(mib << 20);
  std::printf("input: %zu MiB mixed text/binary\n", mib);
  std::printf("%-6s %-14s %10s %8s   %-14s %10s %8s\n", "rate", "ZIP engine", "MB/s", "size %", "zlib level",
              "MB/s", "size %");
  // The engine's rates beside the zlib levels of similar effort.
  const struct {
    int rate;
    int level;
  } pairs[] = {{1, 4}, {2, 6}, {3, 6}, {4, 9}};
  for (const auto& p : pairs) {
    Bytes ours, theirs;
    double tOurs = Best(runs, [&] { ZipDeflate(data, p.rate, ours); });
    double tZlib = Best(runs, [&] { ZlibDeflate(data, p.level, theirs); });
    if (!InflatesTo(ours, data) || !InflatesTo(theirs, data)) {
      std::printf("rate %d: a stream does not inflate to the source\n", p.rate);
      return 1;
    }
    double n = static_cast<double>(data.size());
    std::printf("%-6d %-14s %10.1f %7.2f%%   level %-8d %10.1f %7.2f%%\n", p.rate, "deflate",
                n / tOurs / 1e6, 100.0 * static_cast<double>(ours.size()) / n, p.level, n / tZlib / 1e6,
                100.0 * static_cast<double>(theirs.size()) / n);
  }
  return 0;
}
