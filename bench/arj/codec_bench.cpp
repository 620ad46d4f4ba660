// Method 1 compressor at each rate and the decoder over its output: MB/s of source data and
// packed size. Every stream is decoded and compared with the source before its line is printed.
//
//   bench_arj_codec [MiB of data, default 8] [runs, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../support/bench_data.h"
#include "arj_core.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedData(std::size_t size) {
  static const char* const words[10] = {"archive ", "entry ", "window ", "the ", "of ", "header\n",
                                "0x60EA, ", "return status;\n", "{\n  ", "}\n"};
  return zkbench::MixedData(size, words, 30000, 20000);
}

class Source : public arj::ByteSource {
 public:
  explicit Source(const Bytes& b) : b_(b) {}
  int Read(std::uint8_t* out, int count) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), b_.size() - pos_);
    std::memcpy(out, b_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

class Sink : public arj::ByteSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n, bool) override {
    out.insert(out.end(), d, d + n);
    return true;
  }
  Bytes out;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (mib == 0 || mib > 2000) mib = 8;
  if (runs < 1) runs = 1;
  // Entries are limited to one chunk each: the codec works file by file.
  const std::size_t chunk = 1 << 20;
  Bytes data = MixedData(mib << 20);
  double mb = static_cast<double>(data.size()) / 1e6;
  std::printf("%zu MiB of mixed data in %zu KiB entries, best of %d runs\n", mib, chunk >> 10, runs);
  for (int rate = 1; rate <= 4; rate++) {
    double bestEnc = 1e30, bestDec = 1e30;
    std::size_t packed = 0;
    for (int r = 0; r < runs; r++) {
      std::vector<Bytes> streams;
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t off = 0; off < data.size(); off += chunk) {
        Bytes piece(data.begin() + static_cast<long>(off),
                    data.begin() + static_cast<long>(std::min(data.size(), off + chunk)));
        Source src(piece);
        Sink sink;
        arj::EncodeResult e = arj::Encode(src, static_cast<std::uint32_t>(piece.size()), sink, rate);
        streams.push_back(e.larger ? Bytes() : sink.out);
      }
      auto t1 = std::chrono::steady_clock::now();
      packed = 0;
      for (std::size_t i = 0; i < streams.size(); i++) {
        std::size_t off = i * chunk, n = std::min(chunk, data.size() - off);
        if (streams[i].empty()) {
          packed += n;
          continue;
        }
        packed += streams[i].size();
        Source src(streams[i]);
        Sink sink;
        arj::Decode(1, src, static_cast<std::uint32_t>(streams[i].size()), sink,
                    static_cast<std::uint32_t>(n));
        if (sink.out.size() != n || std::memcmp(sink.out.data(), data.data() + off, n) != 0) {
          std::printf("rate %d: stream %zu does not decode to its source\n", rate, i);
          return 1;
        }
      }
      auto t2 = std::chrono::steady_clock::now();
      bestEnc = std::min(bestEnc, Seconds(t0, t1));
      bestDec = std::min(bestDec, Seconds(t1, t2));
    }
    std::printf("rate %d: pack %7.2f MB/s  unpack %7.2f MB/s  size %5.1f%%\n", rate, mb / bestEnc,
                mb / bestDec, 100.0 * static_cast<double>(packed) / static_cast<double>(data.size()));
  }
  return 0;
}
