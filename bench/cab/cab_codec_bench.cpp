// MSZIP and LZX folders: encoder and decoder MB/s of source data and the packed size. Every
// folder is decoded and compared with the source before its line is printed.
//
//   bench_cab_codec [MiB of data, default 8] [runs, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "cab_codecs.h"
#include "cab_encoders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes MixedData(std::size_t size) {
  static const char* words[] = {"cabinet ", "folder ", "block ", "the ", "of ", "file\n",
                                "0xE8, ", "return value;\n", "{\n  ", "}\n"};
  std::mt19937 gen(4711);
  Bytes v;
  v.reserve(size + 70000);
  while (v.size() < size) {
    std::size_t block = 1024 + gen() % 65536;
    if (gen() % 3) {
      for (std::size_t i = 0; i < block; ++i)
        for (const char* w = words[gen() % 10]; *w; ++w) v.push_back(static_cast<std::uint8_t>(*w));
    } else {
      for (std::size_t i = 0; i < block; ++i) v.push_back(static_cast<std::uint8_t>(gen()));
    }
  }
  v.resize(size);
  return v;
}

void* Alloc(std::uint32_t n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }

bool Decode(const cab::EncodedFolder& f, const Bytes& want) {
  std::uint32_t max = 0, in = 0;
  void* h = nullptr;
  bool lzx = (f.type & 0x0F) == 3;
  if ((lzx ? cab::LzxCreate(&max, 1u << ((f.type >> 8) & 0x1F), Alloc, Free, &in, &h)
           : cab::MszipCreate(&max, Alloc, Free, &in, &h)) != 0)
    return false;
  static std::uint8_t out[32768];
  std::size_t at = 0;
  bool ok = true;
  for (const auto& b : f.blocks) {
    std::uint32_t n = b.unpacked ? b.unpacked : 32768, got = lzx ? n : 32768;
    int rc = lzx ? cab::LzxDecode(h, b.packed.data(), static_cast<std::uint32_t>(b.packed.size()), out, &got)
                 : cab::MszipDecode(h, b.packed.data(), static_cast<std::uint32_t>(b.packed.size()), out, &got);
    if (rc != 0 || got != n || at + n > want.size()) {
      ok = false;
      break;
    }
    for (std::uint32_t i = 0; i < n && ok; ++i) ok = out[i] == want[at + i];
    at += n;
  }
  if (lzx)
    cab::LzxDestroy(h);
  else
    cab::MszipDestroy(h);
  return ok && at == want.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  Bytes data = MixedData(mib << 20);
  for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{0x1003}, std::uint16_t{0x1403}}) {
    double enc = 1e30, dec = 1e30;
    std::size_t packed = 0;
    for (int r = 0; r < runs; ++r) {
      cab::EncodedFolder f;
      auto t0 = Clock::now();
      if (cab::EncodeFolder(type, data.data(), data.size(), f, nullptr) != 0) return 1;
      auto t1 = Clock::now();
      if (!Decode(f, data)) {
        std::printf("type %04x: decoded data differs\n", type);
        return 1;
      }
      auto t2 = Clock::now();
      enc = std::min(enc, std::chrono::duration<double>(t1 - t0).count());
      dec = std::min(dec, std::chrono::duration<double>(t2 - t1).count());
      packed = 0;
      for (const auto& b : f.blocks) packed += b.packed.size() + 8;
    }
    double mb = static_cast<double>(data.size()) / (1 << 20);
    std::printf("type %04x: %zu -> %zu bytes (%.1f%%), encode %.1f MB/s, decode %.1f MB/s\n", type,
                data.size(), packed, 100.0 * packed / data.size(), mb / enc, mb / dec);
  }
  return 0;
}
