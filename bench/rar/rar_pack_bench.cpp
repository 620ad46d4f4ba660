// Speed and ratio of our RAR 2.0 (each rate) and RAR 1.5 compressors, side by side with zlib's
// deflate at level 6 as the nearest peer, on the same data.
// Usage: bench_rar_pack [file...]   (without files: generated text, binary and wave data)
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "rar_pack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class CountSink : public rar::PackedSink {
 public:
  bool Write(const std::uint8_t*, std::size_t n) override {
    bytes += n;
    return true;
  }
  std::size_t bytes = 0;
};

struct Sample {
  std::string name;
  Bytes data;
};

std::vector<Sample> Generated() {
  std::mt19937 rng(1);
  static const char* words[] = {"the ",   "archive ", "engine ", "writes ", "a ",
                                "block ", "of ",      "packed ", "data\n", "window, "};
  Bytes text;
  while (text.size() < 4u << 20) {
    const char* w = words[rng() % 10];
    text.insert(text.end(), w, w + std::char_traits<char>::length(w));
  }
  Bytes bin(4u << 20);
  for (std::size_t i = 0; i < bin.size(); i++) {
    std::uint32_t r = rng();
    bin[i] = (r % 5 == 0) ? static_cast<std::uint8_t>(r >> 8) : static_cast<std::uint8_t>(i >> 7);
    if (i > 4096 && r % 3 == 0) bin[i] = bin[i - 1 - (r >> 12) % 4096];
  }
  Bytes wave(4u << 20);
  for (std::size_t i = 0; i < wave.size(); i++)
    wave[i] = static_cast<std::uint8_t>(128 + 90 * std::sin(static_cast<double>(i / 2) / 17.0) +
                                        static_cast<int>(rng() % 5));
  return {{"text (generated)", text}, {"binary (generated)", bin}, {"wave (generated)", wave}};
}

template <typename F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Row(const char* label, std::size_t in, std::size_t out, double s) {
  std::printf("  %-42s %8.1f MB/s  %6.2f%%\n", label, static_cast<double>(in) / s / 1e6,
              100.0 * static_cast<double>(out) / static_cast<double>(in));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Sample> samples;
  for (int i = 1; i < argc; i++) {
    std::ifstream f(argv[i], std::ios::binary);
    samples.push_back({argv[i], Bytes(std::istreambuf_iterator<char>(f), {})});
  }
  if (samples.empty()) samples = Generated();
  std::printf("packed size in %% of the input; MB/s of input\n");
  for (const Sample& s : samples) {
    if (s.data.empty()) continue;
    std::printf("%s, %zu bytes\n", s.name.c_str(), s.data.size());
    for (int rate = 1; rate <= 4; rate++)
      for (bool mm : {false, true}) {
        if (mm && rate != 1) continue;
        rar::PackOptions o;
        o.rate = rate;
        o.multimedia = mm;
        rar::Rar20Packer p;
        if (!p.Init(o)) return 1;
        CountSink sink;
        double t = Seconds([&] {
          p.StartFile(&sink, false);
          p.Write(s.data.data(), s.data.size());
          p.FinishFile();
        });
        char label[64];
        std::snprintf(label, sizeof label, "ours RAR 2.0, 64 KB, rate %d%s", rate,
                      mm ? ", multimedia" : "");
        Row(label, s.data.size(), sink.bytes, t);
      }
    {
      rar::Rar15Packer p;
      if (!p.Init(2)) return 1;
      CountSink sink;
      double t = Seconds([&] {
        p.StartFile(&sink, false);
        p.Write(s.data.data(), s.data.size());
        p.FinishFile();
      });
      Row("ours RAR 1.5, rate 2", s.data.size(), sink.bytes, t);
    }
    {
      uLongf n = compressBound(static_cast<uLong>(s.data.size()));
      Bytes out(n);
      double t = Seconds([&] { compress2(out.data(), &n, s.data.data(), s.data.size(), 6); });
      Row("peer: zlib deflate level 6", s.data.size(), n, t);
    }
  }
  return 0;
}
