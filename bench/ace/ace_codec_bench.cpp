// Packs and unpacks 8 MB of text-like data at each rate and prints MB/s and the ratio.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ace_codec.h"
#include "ace_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Src : public ace::PackSource, public ace::ByteSource {
 public:
  explicit Src(const Bytes& d) : d_(d) {}
  int Read(void* b, int n) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), d_.size() - pos_);
    std::memcpy(b, d_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& d_;
  std::size_t pos_ = 0;
};
class Sink : public ace::PackSink {
 public:
  int Write(const void* b, int n) override {
    auto* p = static_cast<const std::uint8_t*>(b);
    out.insert(out.end(), p, p + n);
    return n;
  }
  Bytes out;
};

Bytes Data(std::size_t n) {
  static const char* words[] = {"archive ", "entry ", "folder\n", "bytes ", "stream ", "0x1F "};
  Bytes b;
  unsigned x = 1;
  while (b.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 6];
    b.insert(b.end(), w, w + std::strlen(w));
    if ((x >> 8) % 17 == 0) b.push_back(static_cast<std::uint8_t>(x >> 24));
  }
  b.resize(n);
  return b;
}

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main() {
  const Bytes data = Data(8u << 20);
  const double mb = static_cast<double>(data.size()) / (1 << 20);
  for (int dict : {64, 1024}) {
    for (int level = 1; level <= 4; level++) {
      ace::Encoder enc;
      if (!enc.Setup(dict, level)) return 1;
      Src src(data);
      Sink sink;
      auto t0 = std::chrono::steady_clock::now();
      enc.PackFile(&src, &sink, static_cast<std::uint32_t>(data.size()), false);
      double tp = Seconds(t0);
      auto dec = std::make_unique<ace::Decoder>();
      Src packed(sink.out);
      dec->InitEntry(&packed, static_cast<std::uint32_t>(data.size()),
                     static_cast<std::uint32_t>(sink.out.size()), false, 1, 1);
      std::uint8_t chunk[ace::Decoder::kChunk];
      auto t1 = std::chrono::steady_clock::now();
      while (!dec->Done() && dec->DecodeChunk(chunk) > 0) {
      }
      double tu = Seconds(t1);
      std::printf("dict %4d KB rate %d: pack %7.1f MB/s, unpack %7.1f MB/s, ratio %5.1f%%%s\n",
                  dict, level, mb / tp, mb / tu, 100.0 * sink.out.size() / data.size(),
                  dec->crc() == enc.crc ? "" : " CRC MISMATCH");
    }
  }
  return 0;
}
