// -lh5- encoder at each compression rate and the -lh5- decoder over mixed data: MB/s of
// source bytes and the packed size. Every stream is decoded and compared before printing.
//
//   bench_lha_codec [MiB of data, default 8] [runs, default 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "lha_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedData(std::size_t size) {
  static const char* words[] = {"archive ", "member ", "window ", "the ", "of ", "header\n",
                                "0x1FFF, ", "return status;\n", "{\n  ", "}\n"};
  std::mt19937 gen(4242);
  Bytes v;
  v.reserve(size);
  while (v.size() < size) {
    std::size_t block = 1024 + gen() % 32768;
    if (gen() % 4 == 0) {
      for (std::size_t i = 0; i < block; ++i) v.push_back(static_cast<std::uint8_t>(gen()));
    } else {
      for (std::size_t i = 0; i < block / 6; ++i)
        for (const char* w = words[gen() % 10]; *w; ++w) v.push_back(static_cast<std::uint8_t>(*w));
    }
  }
  v.resize(size);
  return v;
}

struct Memory {
  const Bytes* in;
  std::size_t pos = 0;
  Bytes out;
};

zklha::LhaIo IoOf(Memory& m) {
  zklha::LhaIo io;
  io.user = &m;
  io.read = [](void* u, void* b, std::uint32_t n) -> std::int32_t {
    auto* m = static_cast<Memory*>(u);
    std::size_t k = std::min<std::size_t>(n, m->in->size() - m->pos);
    if (k) std::memcpy(b, m->in->data() + m->pos, k);
    m->pos += k;
    return static_cast<std::int32_t>(k);
  };
  io.write = [](void* u, const void* b, std::uint32_t n) -> std::int32_t {
    auto* m = static_cast<Memory*>(u);
    const auto* p = static_cast<const std::uint8_t*>(b);
    m->out.insert(m->out.end(), p, p + n);
    return static_cast<std::int32_t>(n);
  };
  return io;
}

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  Bytes data = MixedData(mib << 20);
  const double mb = static_cast<double>(data.size()) / 1e6;
  std::printf("%zu MiB of mixed data, best of %d runs\n", mib, runs);
  for (int rate = 1; rate <= 4; ++rate) {
    double bestEnc = 1e9, bestDec = 1e9;
    std::size_t packedSize = 0;
    for (int r = 0; r < runs; ++r) {
      Memory src{&data, 0, {}};
      zklha::LhaIo io = IoOf(src);
      auto t0 = std::chrono::steady_clock::now();
      zklha::EncodeResult e = zklha::EncodeLh5(io, static_cast<std::uint32_t>(data.size()), rate);
      bestEnc = std::min(bestEnc, Seconds(t0));
      if (e.status != 0 || e.noGain) {
        std::printf("rate %d: encoder status %u no-gain %d\n", rate, e.status, e.noGain);
        return 1;
      }
      packedSize = src.out.size();
      Memory packed{&src.out, 0, {}};
      zklha::LhaIo dio = IoOf(packed);
      auto t1 = std::chrono::steady_clock::now();
      zklha::DecodeResult d = zklha::DecodeLhaEntry(5, dio, static_cast<std::uint32_t>(packedSize),
                                                    static_cast<std::uint32_t>(data.size()), false);
      bestDec = std::min(bestDec, Seconds(t1));
      if (d.status != 0 || packed.out != data) {
        std::printf("rate %d: round trip failed\n", rate);
        return 1;
      }
    }
    std::printf("rate %d: encode %7.1f MB/s  decode %7.1f MB/s  packed %5.1f%%\n", rate,
                mb / bestEnc, mb / bestDec, 100.0 * static_cast<double>(packedSize) / static_cast<double>(data.size()));
  }
  return 0;
}
