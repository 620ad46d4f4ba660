// The codec core: CRC, header search and the compressor against the decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "arj_core.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class MemSource : public arj::ByteSource {
 public:
  explicit MemSource(const Bytes& b, int piece = 1 << 20) : b_(b), piece_(piece) {}
  int Read(std::uint8_t* buffer, int count) override {
    if (count > piece_) count = piece_;
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), b_.size() - pos_);
    std::memcpy(buffer, b_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& b_;
  int piece_;
  std::size_t pos_ = 0;
};

class MemSink : public arj::ByteSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n, bool report) override {
    out.insert(out.end(), d, d + n);
    if (report) reports++;
    return true;
  }
  Bytes out;
  int reports = 0;
};

Bytes Pack(const Bytes& in, int rate, arj::EncodeResult* res = nullptr) {
  MemSource src(in, 7000);
  MemSink sink;
  arj::EncodeResult r = arj::Encode(src, static_cast<std::uint32_t>(in.size()), sink, rate);
  if (res) *res = r;
  EXPECT_EQ(r.packed, sink.out.size());
  return sink.out;
}

Bytes Unpack(const Bytes& packed, std::uint32_t size, int method = 1,
             arj::DecodeResult* result = nullptr) {
  MemSource src(packed);
  MemSink sink;
  arj::DecodeResult r = arj::Decode(method, src, static_cast<std::uint32_t>(packed.size()), sink, size);
  if (result) *result = r;
  return sink.out;
}

Bytes Text(std::size_t n, unsigned seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\r\n", "epsilon ", "zeta ",
                                "eta, ", "theta. "};
  std::mt19937 g(seed);
  Bytes out;
  while (out.size() < n) {
    const char* w = words[g() % 8];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(g());
  return v;
}

TEST(ArjCore, Crc) { EXPECT_EQ(arj::Crc32("123456789", 9), 0xCBF43926u); }

TEST(ArjCore, RoundTripAtEveryRate) {
  Bytes mixed = Text(150000, 1);
  Bytes rnd = Random(3000, 2);
  mixed.insert(mixed.begin() + 70000, rnd.begin(), rnd.end());
  Bytes far(60000);
  Bytes block = Random(1000, 5);
  // A repeat 30,000 bytes back lies beyond the window.
  std::copy(block.begin(), block.end(), far.begin());
  std::copy(block.begin(), block.end(), far.begin() + 31000);
  std::vector<Bytes> inputs = {Bytes{'a', 'b'}, Bytes(10000, 'x'), Text(100, 3), mixed, far,
                               Text(300000, 4)};
  for (int rate : {0, 1, 2, 3, 4, 9}) {
    for (const Bytes& in : inputs) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " size " << in.size());
      arj::EncodeResult r;
      Bytes packed = Pack(in, rate, &r);
      // Tiny inputs grow: the writer stores them.
      if (in.size() < 100) {
        EXPECT_TRUE(r.larger);
        continue;
      }
      ASSERT_FALSE(r.larger);
      EXPECT_EQ(r.read, in.size());
      EXPECT_EQ(Unpack(packed, static_cast<std::uint32_t>(in.size())), in);
    }
  }
  // Equal bytes pack to almost nothing: matches of 256 at distance 1.
  EXPECT_LT(Pack(Bytes(10000, 'x'), 1).size(), 40u);
}

TEST(ArjCore, RandomDataGrowsLarger) {
  arj::EncodeResult r;
  Pack(Random(50000, 7), 1, &r);
  EXPECT_TRUE(r.larger);
  EXPECT_LE(r.packed, 50000u);
}

TEST(ArjCore, DecoderOnBadInput) {
  // Nothing to decode: the decoder stops at the end of the packed data, whatever the size.
  arj::DecodeResult r;
  Bytes out = Unpack(Bytes(), 1000, 1, &r);
  EXPECT_EQ(r, arj::DecodeResult::kTruncated);
  EXPECT_TRUE(out.empty());
  // Code lengths that over-fill the code space.
  Bytes bad = {0x00, 0x10, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Unpack(bad, 1000, 1, &r);
  EXPECT_EQ(r, arj::DecodeResult::kBadTable);
  // Method 4 on noise ends with the packed data, far below a declared size of 1 GiB (a match
  // takes at least 2 bits and gives at most 258 bytes); a smaller size ends at the size.
  Bytes noise = Random(5000, 11);
  Bytes o4 = Unpack(noise, 1u << 30, 4, &r);
  EXPECT_EQ(r, arj::DecodeResult::kTruncated);
  EXPECT_LT(o4.size(), 5000u * 8 * 256);
  EXPECT_EQ(Unpack(noise, 700, 4).size(), 700u);
  for (unsigned seed = 0; seed < 200; seed++) {
    Bytes n = Random(300, seed);
    Bytes o = Unpack(n, 100000, 1, &r);
    EXPECT_LE(o.size(), 100000u);
  }
}

TEST(ArjCore, WindowFlushReports) {
  Bytes in = Text(100000, 9);
  Bytes packed = Pack(in, 1);
  MemSource s2(packed);
  MemSink sink;
  arj::Decode(1, s2, static_cast<std::uint32_t>(packed.size()), sink, 100000);
  EXPECT_EQ(sink.out, in);
  EXPECT_EQ(sink.reports, 3);  // 3 x 26,624 and the rest unreported
}

TEST(ArjCore, HeaderSearch) {
  Bytes b(100, 0);
  b[10] = 0x60;
  b[11] = 0xEA;  // an end marker followed by zeros is no header
  b[20] = 0x60;
  b[21] = 0xEA;
  b[22] = 30;  // a basic size whose CRC does not match
  EXPECT_EQ(arj::FindHeader(b.data(), b.size(), 0), -1);
  Bytes basic(30, 0);
  basic[0] = 30;
  std::uint32_t crc = arj::Crc32(basic.data(), basic.size());
  Bytes h = {0x60, 0xEA, 30, 0};
  h.insert(h.end(), basic.begin(), basic.end());
  for (int i = 0; i < 4; i++) h.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  b.insert(b.begin() + 40, h.begin(), h.end());
  EXPECT_EQ(arj::FindHeader(b.data(), b.size(), 0), 40);
}

}  // namespace
