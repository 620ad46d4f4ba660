// Both compressors against our own decoders: random, text, binary and audio-like data, many
// sizes, window wrap and solid series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "rar_pack.h"
#include "rar_unpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class VecPacked : public rar::PackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return true;
  }
  Bytes data;
};

class VecOut : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return data.size() <= (1u << 26);
  }
  Bytes data;
};

class Src : public rar::PackedSource {
 public:
  explicit Src(const Bytes& b) : b_(b) {}
  int Read(std::uint8_t* buf, int n) override {
    int k = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), b_.size() - pos_));
    if (k > 0) std::memcpy(buf, b_.data() + pos_, static_cast<std::size_t>(k));
    pos_ += static_cast<std::size_t>(k);
    return k;
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes TextBytes(std::size_t n, unsigned seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "the ", "archive ",
                                "window ", "of ", "match ", "literal ", "Huffman, ", "tree. "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 12];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes BinaryBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (std::size_t i = 0; i < n; i++) {
    std::uint32_t r = rng();
    b[i] = (r % 7 == 0) ? static_cast<std::uint8_t>(r >> 8) : static_cast<std::uint8_t>(i / 64);
    if (i >= 300 && r % 5 == 0) b[i] = b[i - 1 - (r >> 20) % 300];
  }
  return b;
}

Bytes WaveBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; i++) {
    double t = static_cast<double>(i / 2);
    double v = (i & 1) ? 60 * std::sin(t / 13.0) : 90 * std::cos(t / 29.0);
    b[i] = static_cast<std::uint8_t>(static_cast<int>(128 + v) & 0xFF);
  }
  return b;
}

struct Packed {
  Bytes data;
  bool solid;
};

std::vector<Packed> Pack20(const std::vector<Bytes>& files, const rar::PackOptions& o, bool solid) {
  rar::Rar20Packer p;
  EXPECT_TRUE(p.Init(o));
  std::vector<Packed> out;
  for (std::size_t i = 0; i < files.size(); i++) {
    VecPacked sink;
    bool cont = solid && i > 0;
    p.StartFile(&sink, cont);
    // Odd piece sizes cross every buffer boundary.
    const Bytes& f = files[i];
    std::size_t at = 0, piece = 1;
    while (at < f.size()) {
      std::size_t k = std::min(piece, f.size() - at);
      EXPECT_TRUE(p.Write(f.data() + at, k));
      at += k;
      piece = piece * 3 + 7;
      if (piece > 70000) piece = 5;
    }
    EXPECT_TRUE(p.FinishFile());
    out.push_back({sink.data, cont});
  }
  return out;
}

void Unpack20All(const std::vector<Bytes>& files, const std::vector<Packed>& packed) {
  rar::RarUnpacker u;
  for (std::size_t i = 0; i < files.size(); i++) {
    Src in(packed[i].data);
    VecOut out;
    ASSERT_EQ(u.Unpack20(in, out, files[i].size(), packed[i].solid), rar::UnpackResult::kOk)
        << "file " << i;
    ASSERT_EQ(out.data, files[i]) << "file " << i;
  }
}

TEST(Rar20Pack, RoundTripSizesAndKinds) {
  const std::size_t sizes[] = {1, 2, 3, 4, 5, 17, 255, 256, 257, 1000, 4096, 65535, 65536,
                               65537, 200000};
  for (int kind = 0; kind < 3; kind++)
    for (std::size_t n : sizes) {
      Bytes b = kind == 0 ? RandomBytes(n, static_cast<unsigned>(n))
                : kind == 1 ? TextBytes(n, static_cast<unsigned>(n))
                            : BinaryBytes(n, static_cast<unsigned>(n));
      rar::PackOptions o;
      auto packed = Pack20({b}, o, false);
      SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << n);
      Unpack20All({b}, packed);
    }
}

TEST(Rar20Pack, EveryRateAndDictionary) {
  Bytes b = TextBytes(300000, 7);
  Bytes r = BinaryBytes(150000, 8);
  b.insert(b.end(), r.begin(), r.end());
  b.insert(b.end(), b.begin(), b.begin() + 100000);  // a repeat far back
  for (int dict : {64, 128, 256, 512, 1024})
    for (int rate = 1; rate <= 4; rate++) {
      rar::PackOptions o;
      o.dictionaryKb = dict;
      o.rate = rate;
      auto packed = Pack20({b}, o, false);
      SCOPED_TRACE(testing::Message() << "dict " << dict << " rate " << rate);
      EXPECT_LT(packed[0].data.size(), b.size() / 2);
      Unpack20All({b}, packed);
    }
}

TEST(Rar20Pack, RunsLongerThanTheWindowAndWrap) {
  Bytes b(3 * 65536 + 123, 'x');
  Bytes t = TextBytes(5 * 65536 + 77, 3);
  rar::PackOptions o;
  auto packed = Pack20({b, t}, o, false);
  EXPECT_LT(packed[0].data.size(), 4000u);
  Unpack20All({b, t}, packed);
}

TEST(Rar20Pack, SolidSeries) {
  std::vector<Bytes> files;
  for (int i = 0; i < 12; i++) {
    std::size_t n = static_cast<std::size_t>((i * 7919) % 40000 + i);
    files.push_back(i % 3 == 0 ? TextBytes(n, static_cast<unsigned>(i))
                               : BinaryBytes(n, static_cast<unsigned>(i)));
  }
  files.push_back(TextBytes(150000, 99));  // beyond the window
  files.push_back(RandomBytes(50000, 98));
  // All of it a match into the previous file.
  files.push_back(Bytes(files.back().end() - 30000, files.back().end()));
  for (bool mm : {false, true}) {
    rar::PackOptions o;
    o.solid = true;
    o.multimedia = mm;
    auto packed = Pack20(files, o, true);
    SCOPED_TRACE(mm ? "multimedia" : "lz");
    Unpack20All(files, packed);
    auto alone = Pack20({files.back()}, o, false);
    EXPECT_LT(packed.back().data.size(), alone[0].data.size() / 20);
  }
}

TEST(Rar20Pack, MultimediaChoosesAudioForWaves) {
  Bytes wave = WaveBytes(200000);
  Bytes text = TextBytes(60000, 5);
  Bytes mixed = wave;
  mixed.insert(mixed.end(), text.begin(), text.end());
  mixed.insert(mixed.end(), wave.begin(), wave.begin() + 50000);
  rar::PackOptions lzOnly;
  rar::PackOptions mm;
  mm.multimedia = true;
  auto a = Pack20({wave, mixed}, lzOnly, false);
  auto b = Pack20({wave, mixed}, mm, false);
  Unpack20All({wave, mixed}, b);
  // Audio blocks start with the audio bit.
  EXPECT_TRUE(b[0].data[0] & 0x80);
  EXPECT_LT(b[0].data.size(), a[0].data.size());
  for (int solid = 0; solid < 2; solid++) {
    mm.solid = solid != 0;
    auto c = Pack20({text, wave, text, wave}, mm, solid != 0);
    Unpack20All({text, wave, text, wave}, c);
  }
}

TEST(Rar20Pack, ShortMatchesAndRecentDistances) {
  // Length-2 repeats close by, and matches that return to earlier distances.
  Bytes b;
  std::mt19937 rng(11);
  for (int i = 0; i < 50000; i++) {
    int k = static_cast<int>(rng() % 6);
    if (b.size() > 600 && k == 0) {
      std::size_t d = 1 + rng() % 256, n = 2;
      for (std::size_t j = 0; j < n; j++) b.push_back(b[b.size() - d]);
    } else if (b.size() > 9000 && k == 1) {
      static const std::size_t ds[] = {300, 8191, 8192, 8193, 5000};
      std::size_t d = ds[rng() % 5], n = 3 + rng() % 6;
      for (std::size_t j = 0; j < n; j++) b.push_back(b[b.size() - d]);
    } else {
      b.push_back(static_cast<std::uint8_t>(rng() % 40));
    }
  }
  for (int rate = 1; rate <= 4; rate++) {
    rar::PackOptions o;
    o.rate = rate;
    auto packed = Pack20({b}, o, false);
    Unpack20All({b}, packed);
  }
}

TEST(Rar20Pack, BadDictionaryRefused) {
  rar::Rar20Packer p;
  rar::PackOptions o;
  o.dictionaryKb = 100;
  EXPECT_FALSE(p.Init(o));
}

std::vector<Packed> Pack15(const std::vector<Bytes>& files, int rate, bool solid) {
  rar::Rar15Packer p;
  EXPECT_TRUE(p.Init(rate));
  std::vector<Packed> out;
  for (std::size_t i = 0; i < files.size(); i++) {
    VecPacked sink;
    bool cont = solid && i > 0;
    p.StartFile(&sink, cont);
    const Bytes& f = files[i];
    std::size_t at = 0, piece = 3;
    while (at < f.size()) {
      std::size_t k = std::min(piece, f.size() - at);
      EXPECT_TRUE(p.Write(f.data() + at, k));
      at += k;
      piece = piece * 5 + 1;
      if (piece > 50000) piece = 2;
    }
    EXPECT_TRUE(p.FinishFile());
    p.SaveState();
    out.push_back({sink.data, cont});
  }
  return out;
}

void Unpack15All(const std::vector<Bytes>& files, const std::vector<Packed>& packed) {
  rar::RarUnpacker u;
  for (std::size_t i = 0; i < files.size(); i++) {
    Src in(packed[i].data);
    VecOut out;
    ASSERT_EQ(u.Unpack15(in, out, files[i].size(), packed[i].solid), rar::UnpackResult::kOk)
        << "file " << i;
    ASSERT_EQ(out.data, files[i]) << "file " << i;
  }
}

TEST(Rar15Pack, RoundTripSizesKindsAndRates) {
  const std::size_t sizes[] = {1, 2, 3, 16, 17, 40, 255, 4096, 65536, 70001, 200000};
  for (int kind = 0; kind < 3; kind++)
    for (std::size_t n : sizes)
      for (int rate : {1, 4}) {
        Bytes b = kind == 0 ? RandomBytes(n, static_cast<unsigned>(n))
                  : kind == 1 ? TextBytes(n, static_cast<unsigned>(n))
                              : BinaryBytes(n, static_cast<unsigned>(n));
        SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << n << " rate " << rate);
        Unpack15All({b}, Pack15({b}, rate, false));
      }
}

TEST(Rar15Pack, LongDistancesRepeatsAndSolidSeries) {
  // Matches beyond 0x8000, runs of one repeated match, literal runs between them.
  Bytes b = RandomBytes(40000, 5);
  Bytes t = TextBytes(30000, 6);
  b.insert(b.end(), t.begin(), t.end());
  Bytes far(b.end() - 40000, b.end() - 36000);  // distance 40000
  b.insert(b.end(), far.begin(), far.end());
  for (int i = 0; i < 50; i++) b.insert(b.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
  Bytes r = RandomBytes(3000, 7);
  b.insert(b.end(), r.begin(), r.end());
  b.insert(b.end(), r.begin(), r.end());
  auto one = Pack15({b}, 2, false);
  Unpack15All({b}, one);
  EXPECT_LT(one[0].data.size(), b.size() * 3 / 4);
  std::vector<Bytes> files;
  for (int i = 0; i < 10; i++)
    files.push_back(i % 2 ? TextBytes(static_cast<std::size_t>(i) * 3000 + 1, static_cast<unsigned>(i))
                          : BinaryBytes(static_cast<std::size_t>(i) * 5000 + 7, static_cast<unsigned>(i)));
  files.push_back(files[7]);
  Unpack15All(files, Pack15(files, 3, true));
}

TEST(HuffmanLengths, LimitedAndComplete) {
  std::vector<std::uint32_t> f(298);
  for (std::size_t i = 0; i < f.size(); i++) f[i] = static_cast<std::uint32_t>(1u << (i % 31));
  std::uint8_t len[298];
  rar::BuildCodeLengths(f.data(), 298, 15, len);
  double kraft = 0;
  for (auto l : len) {
    ASSERT_GE(l, 1);
    ASSERT_LE(l, 15);
    kraft += std::ldexp(1.0, -l);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  std::uint32_t one[19] = {};
  one[7] = 100;
  std::uint8_t l19[19];
  rar::BuildCodeLengths(one, 19, 7, l19);
  int coded = 0;
  for (auto l : l19) coded += l != 0;
  EXPECT_EQ(coded, 2);
  EXPECT_EQ(l19[7], 1);
}

}  // namespace
