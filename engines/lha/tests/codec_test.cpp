// LHA codecs in memory: -lh5- round trips, hand-built streams, damaged tables.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lha_codec.h"
#include "lha_header.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace zklha;

struct MemIo {
  const Bytes* in = nullptr;
  std::size_t pos = 0;
  Bytes out;
  LhaIo io;
  MemIo() {
    io.user = this;
    io.read = [](void* u, void* b, std::uint32_t n) -> std::int32_t {
      auto* m = static_cast<MemIo*>(u);
      std::size_t k = std::min<std::size_t>(n, m->in->size() - m->pos);
      if (k) std::memcpy(b, m->in->data() + m->pos, k);
      m->pos += k;
      return static_cast<std::int32_t>(k);
    };
    io.write = [](void* u, const void* b, std::uint32_t n) -> std::int32_t {
      auto* m = static_cast<MemIo*>(u);
      m->out.insert(m->out.end(), static_cast<const unsigned char*>(b), static_cast<const unsigned char*>(b) + n);
      return static_cast<std::int32_t>(n);
    };
  }
};

EncodeResult Encode(const Bytes& data, Bytes& packed, int rate = 1) {
  MemIo m;
  m.in = &data;
  EncodeResult r = EncodeLh5(m.io, static_cast<std::uint32_t>(data.size()), rate);
  packed = m.out;
  return r;
}

DecodeResult Decode(int method, const Bytes& packed, std::uint32_t size, Bytes& out) {
  MemIo m;
  m.in = &packed;
  DecodeResult r = DecodeLhaEntry(method, m.io, static_cast<std::uint32_t>(packed.size()), size, false);
  out = m.out;
  return r;
}

Bytes Text(std::size_t n, unsigned seed) {
  const char* words[] = {"lha ", "header ", "level\n", "window ", "tree ", "block\t", "crc "};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[g() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// MSB-first bit writer for hand-built streams.
struct Bits {
  Bytes out;
  int used = 0;
  void Put(int n, unsigned v) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 0) out.push_back(0);
      if ((v >> i) & 1) out.back() |= static_cast<unsigned char>(0x80 >> used);
      used = (used + 1) % 8;
    }
  }
};

TEST(LhaCrc16, KnownValue) {
  const char* s = "123456789";
  EXPECT_EQ(Crc16(0, s, 9), 0xBB3D);  // CRC-16/ARC
}

TEST(LhaLh5, RoundTripsAcrossInputsAndRates) {
  struct Case {
    const char* name;
    Bytes data;
  };
  Bytes mixed = Text(90000, 3);
  Bytes noise = zktest::RandomBytes(5000, 9);
  std::copy(noise.begin(), noise.end(), mixed.begin() + 30000);
  std::vector<Case> cases = {
      {"one byte", Bytes{'x'}},
      {"two bytes", Bytes{'a', 'a'}},
      {"text", Text(150000, 1)},
      {"zeros over many windows", Bytes(300000, 0)},
      {"long runs of one symbol", Bytes(70000, 'q')},
      {"mixed", mixed},
  };
  for (const Case& c : cases)
    for (int rate = 1; rate <= 4; ++rate) {
      SCOPED_TRACE(std::string(c.name) + " rate " + std::to_string(rate));
      Bytes packed, out;
      EncodeResult e = Encode(c.data, packed, rate);
      ASSERT_EQ(e.status, kStatusOk);
      // Tiny inputs grow, but their one block is complete.
      ASSERT_TRUE(!e.noGain || c.data.size() < 8);
      EXPECT_EQ(e.crc, Crc16(0, c.data.data(), c.data.size()));
      EXPECT_EQ(e.packed, packed.size());
      DecodeResult d = Decode(5, packed, static_cast<std::uint32_t>(c.data.size()), out);
      ASSERT_EQ(d.status, kStatusOk);
      EXPECT_EQ(d.crc, e.crc);
      ASSERT_EQ(out.size(), c.data.size());
      EXPECT_TRUE(out == c.data);
    }
}

TEST(LhaLh5, TextShrinks) {
  Bytes data = Text(200000, 5), packed;
  Encode(data, packed);
  EXPECT_LT(packed.size(), data.size() / 3);
}

TEST(LhaLh5, RandomDataSetsNoGainAndSkipsLastBlock) {
  Bytes data = zktest::RandomBytes(60000, 2), packed;
  EncodeResult e = Encode(data, packed);
  EXPECT_EQ(e.status, kStatusOk);
  EXPECT_TRUE(e.noGain);
  EXPECT_EQ(e.crc, Crc16(0, data.data(), data.size()));
}

TEST(LhaLh5, EmptyInputProducesNothing) {
  Bytes data, packed;
  EncodeResult e = Encode(data, packed);
  EXPECT_EQ(e.status, kStatusOk);
  EXPECT_TRUE(packed.empty());
}

// A block with a single c symbol and a single p value: every symbol is that literal.
TEST(LhaLh5, SingleSymbolBlockDecodes) {
  Bits b;
  b.Put(16, 5);                      // block size
  b.Put(5, 0), b.Put(5, 0);          // t lengths: one value
  b.Put(9, 0), b.Put(9, 'Z');        // c: the single symbol 'Z'
  b.Put(4, 0), b.Put(4, 0);          // p: single value 0
  Bytes out;
  DecodeResult d = Decode(5, b.out, 5, out);
  ASSERT_EQ(d.status, kStatusOk);
  EXPECT_EQ(out, Bytes(5, 'Z'));
}

// Single c symbol as a match code and a single p value: every match uses that distance code.
TEST(LhaLh5, SingleValuePTableServesEveryDistance) {
  // First block: one literal 'A'; second block: matches of length 3 at distance 0 (code p=0).
  Bits b;
  b.Put(16, 1);
  b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 'A'), b.Put(4, 0), b.Put(4, 0);
  b.Put(16, 3);
  b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 256), b.Put(4, 0), b.Put(4, 0);
  Bytes out;
  DecodeResult d = Decode(5, b.out, 10, out);
  ASSERT_EQ(d.status, kStatusOk);
  EXPECT_EQ(out, Bytes(10, 'A'));
}

TEST(LhaLh6, DistancesBeyondEightKilobytesDecode) {
  // Literals are not encodable by hand cheaply; instead a long literal run through the
  // single-symbol form, then a match with the largest -lh6- distance class.
  Bits b;
  b.Put(16, 20000);
  b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 'B'), b.Put(5, 0), b.Put(5, 0);
  b.Put(16, 1);
  b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 256 + 7), b.Put(5, 0), b.Put(5, 15);
  b.Put(14, 0x3FFF);  // distance (1 << 14) + 0x3FFF = 32767: wraps the 32 KB window
  Bytes out;
  DecodeResult d = Decode(6, b.out, 20010, out);
  ASSERT_EQ(d.status, kStatusOk);
  ASSERT_EQ(out.size(), 20010u);
  for (std::size_t i = 0; i < 20000; ++i) ASSERT_EQ(out[i], 'B');
  // Window position 20000 - 32767 - 1 wraps to 20000: the zero-filled window beyond the data.
  for (std::size_t i = 20000; i < 20010; ++i) EXPECT_EQ(out[i], 0) << i;
}

// The adaptive model of -lh1- on the encoding side, for hand-made streams.
class Lh1Writer {
 public:
  static constexpr int kChars = 314, kNodes = 627, kRoot = 626;
  Lh1Writer() {
    for (int i = 0; i < kChars; ++i) {
      freq[i] = 1;
      son[i] = i + kNodes;
      parent[i + kNodes] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq[j] = freq[i] + freq[i + 1];
      son[j] = i;
      parent[i] = parent[i + 1] = j;
    }
    freq[kNodes] = 0xFFFF;
    parent[kRoot] = 0;
  }
  void Symbol(int c) {
    std::vector<int> path;
    for (int k = parent[c + kNodes]; k != kRoot; k = parent[k]) path.push_back(k - son[parent[k]]);
    for (auto it = path.rbegin(); it != path.rend(); ++it) bits.Put(1, static_cast<unsigned>(*it));
    Update(c);
  }
  void Position(unsigned pos) {
    // Codes of the upper six bits: lengths 3 to 8 over groups of 1, 3, 8, 12, 24 and 16 values.
    const int groups[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    unsigned upper = pos >> 6, first = 0, u = 0;
    for (auto& g : groups) {
      unsigned span = 1u << (8 - g[1]);
      for (int v = 0; v < g[0]; ++v, ++u, first += span)
        if (u == upper) {
          bits.Put(g[1], first >> (8 - g[1]));
          bits.Put(6, pos & 63);
          return;
        }
    }
  }
  Bits bits;

 private:
  void Update(int c) {
    ASSERT_LT(freq[kRoot], 0x8000u);  // short streams never rebuild
    int k = parent[c + kNodes];
    do {
      unsigned f = ++freq[k];
      int l = k + 1;
      if (f > freq[l]) {
        while (f > freq[l + 1]) ++l;
        freq[k] = freq[l];
        freq[l] = f;
        int i = son[k];
        parent[i] = l;
        if (i < kNodes) parent[i + 1] = l;
        int j = son[l];
        son[l] = i;
        parent[j] = k;
        if (j < kNodes) parent[j + 1] = k;
        son[k] = j;
        k = l;
      }
      k = parent[k];
    } while (k != 0);
  }
  unsigned freq[kNodes + 1] = {};
  int parent[kNodes + kChars] = {};
  int son[kNodes] = {};
};

TEST(LhaLh1, LiteralsAndMatchesIntoTheBlankWindow) {
  {
    Lh1Writer w;
    std::string text = "only literals here";
    for (char c : text) w.Symbol(static_cast<unsigned char>(c));
    Bytes out;
    DecodeResult d = Decode(1, w.bits.out, static_cast<std::uint32_t>(text.size()), out);
    ASSERT_EQ(d.status, kStatusOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
  }
  {
    // A first match of length 5 from far back copies blanks; then a match of the new bytes.
    Lh1Writer w;
    w.Symbol(256 + 2);
    w.Position(1000);
    w.Symbol('a');
    w.Symbol('b');
    w.Symbol(256 + 1);  // length 4 at distance 2: "abab"
    w.Position(1);
    Bytes out;
    DecodeResult d = Decode(1, w.bits.out, 11, out);
    ASSERT_EQ(d.status, kStatusOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "     ababab");
    EXPECT_EQ(d.crc, Crc16(0, "     ababab", 11));
  }
}

TEST(LhaDecoders, BadCodeTablesStopWith9964) {
  struct Case {
    const char* name;
    Bits bits;
  };
  std::vector<Case> cases;
  {
    Bits b;  // t lengths 1,1,1: more codes than a 16-bit code space allows
    b.Put(16, 1), b.Put(5, 3), b.Put(3, 1), b.Put(3, 1), b.Put(3, 1), b.Put(2, 0);
    cases.push_back({"oversubscribed t lengths", b});
  }
  {
    Bits b;  // t count 31 > 19
    b.Put(16, 1), b.Put(5, 31);
    cases.push_back({"t count past the table", b});
  }
  {
    Bits b;  // single c value 510 is no symbol
    b.Put(16, 1), b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 511);
    cases.push_back({"single c value past the alphabet", b});
  }
  {
    Bits b;  // p single value 15 >= NP 14
    b.Put(16, 1), b.Put(5, 0), b.Put(5, 0), b.Put(9, 0), b.Put(9, 'a'), b.Put(4, 0), b.Put(4, 15);
    cases.push_back({"single p value past the alphabet", b});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    DecodeResult d = Decode(5, c.bits.out, 100, out);
    EXPECT_EQ(d.status, kStatusBadTable);
  }
}

TEST(LhaDecoders, DamagedStreamsStayBounded) {
  Bytes data = Text(40000, 7), packed;
  Encode(data, packed);
  for (int method : {1, 4, 5, 6}) {
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, packed.size() / 2}) {
      Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut)), out;
      DecodeResult d = Decode(method, part, 40000, out);
      EXPECT_LE(out.size(), 40000u);
      if (d.status == kStatusOk) {
        EXPECT_EQ(out.size(), 40000u);
      }
    }
    Bytes flipped = packed;
    flipped[flipped.size() / 3] ^= 0x5A;
    Bytes out;
    DecodeResult d = Decode(method, flipped, 40000, out);
    EXPECT_LE(out.size(), 40000u);
    if (method == 5 && d.status == kStatusOk) {
      EXPECT_NE(d.crc, Crc16(0, data.data(), data.size()));
    }
  }
}

TEST(LhaDecoders, UnknownMethodIs9960) {
  Bytes in{1, 2, 3}, out;
  for (int m : {2, 3, 7, 9}) EXPECT_EQ(Decode(m, in, 3, out).status, kStatusMethod);
}

// Headers in memory.
struct MemSource {
  Bytes data;
  std::size_t pos = 0;
  LhaSource src;
  explicit MemSource(Bytes d) : data(std::move(d)) {
    src.user = this;
    src.read = [](void* u, void* b, std::uint32_t n) -> std::int32_t {
      auto* m = static_cast<MemSource*>(u);
      std::size_t k = std::min<std::size_t>(n, m->data.size() - m->pos);
      if (k) std::memcpy(b, m->data.data() + m->pos, k);
      m->pos += k;
      return static_cast<std::int32_t>(k);
    };
    src.seek = [](void* u, std::uint32_t p) {
      auto* m = static_cast<MemSource*>(u);
      if (p > m->data.size()) return false;
      m->pos = p;
      return true;
    };
  }
};

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
Bytes Ext(unsigned char type, const std::string& data) {
  Bytes e(1 + data.size(), type);
  std::copy(data.begin(), data.end(), e.begin() + 1);
  return e;  // the next size follows
}

// Level 2 header with the given extended headers (type + data each).
Bytes Level2(const std::vector<Bytes>& exts) {
  Bytes h;
  Put16(h, 0);
  const char* m = "-lh0-";
  h.insert(h.end(), m, m + 5);
  for (int i = 0; i < 8; ++i) h.push_back(0);  // sizes 0
  h.insert(h.end(), {0x00, 0xE1, 0xF5, 0x05});  // Unix time 100000000
  h.push_back(0x20);
  h.push_back(2);
  Put16(h, 0);
  h.push_back('M');
  Put16(h, exts.empty() ? 0 : static_cast<unsigned>(exts[0].size() + 2));
  for (std::size_t i = 0; i < exts.size(); ++i) {
    h.insert(h.end(), exts[i].begin(), exts[i].end());
    Put16(h, i + 1 < exts.size() ? static_cast<unsigned>(exts[i + 1].size() + 2) : 0);
  }
  h[0] = static_cast<unsigned char>(h.size());
  h[1] = static_cast<unsigned char>(h.size() >> 8);
  h.push_back(0);
  return h;
}

TEST(LhaHeaders, NamesFromExtendedHeaders) {
  struct Case {
    const char* name;
    Bytes archive;
    std::string expected;
  };
  // Level 1 with a folder header "docs" (no separator at its end).
  Bytes folder = Ext(2, "docs");
  // The packed size holds the extended header.
  Bytes l1 = BuildLhaHeader("-lh0-", static_cast<std::uint32_t>(folder.size() + 2), 0, 0x5A210000u,
                            0x20, "readme.txt", 0);
  l1[l1.size() - 2] = static_cast<unsigned char>(folder.size() + 2);
  unsigned sum = 0;
  for (std::size_t k = 2; k < l1.size(); ++k) sum += l1[k];
  l1[1] = static_cast<unsigned char>(sum);
  l1.insert(l1.end(), folder.begin(), folder.end());
  Put16(l1, 0);
  l1.push_back(0);
  std::vector<Case> cases = {
      {"level 1 folder", l1, "docs\\readme.txt"},
      {"level 2 name and 0xFF folders", Level2({Ext(1, "b.txt"), Ext(2, "one\xFFtwo\xFF")}), "one\\two\\b.txt"},
      {"level 2 name only", Level2({Ext(1, "c.bin")}), "c.bin"},
      {"level 2 without a name", Level2({Ext(0x40, "  ")}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemSource m(c.archive);
    ASSERT_EQ(FindLhaHeader(c.archive.data(), static_cast<std::uint32_t>(c.archive.size())), 0);
    LhaHeader h;
    ASSERT_EQ(ReadLhaHeader(m.src, 0, h), HeaderRead::Header);
    EXPECT_EQ(h.name, c.expected);
    EXPECT_EQ(ReadLhaHeader(m.src, h.NextOffset(), h), HeaderRead::End);
  }
}

TEST(LhaHeaders, DamagedHeadersEndOrFail) {
  Bytes l2 = Level2({Ext(1, "x")});
  struct Case {
    const char* name;
    Bytes archive;
    HeaderRead expected;
  };
  Bytes shortTotal = l2;
  shortTotal[0] = 10;  // total below the fixed part
  Bytes tinyExt = l2;
  tinyExt[24] = 2;  // an extended header of 2 bytes
  Bytes cut(l2.begin(), l2.begin() + 24);
  Bytes badSum = BuildLhaHeader("-lh5-", 0, 0, 0, 0x20, "a", 0);
  badSum[1] ^= 1;
  Bytes tinyBase = badSum;
  tinyBase[0] = 3;  // a level-0 size too small for the fixed fields
  tinyBase[1] = static_cast<unsigned char>(tinyBase[2] + tinyBase[3] + tinyBase[4]);
  std::vector<Case> cases = {
      {"base header too small", tinyBase, HeaderRead::End},
      {"total too small", shortTotal, HeaderRead::Error},
      {"extended header too small", tinyExt, HeaderRead::Error},
      {"cut inside the header", cut, HeaderRead::Error},
      {"wrong checksum", badSum, HeaderRead::End},
      {"end byte", Bytes{0}, HeaderRead::End},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemSource m(c.archive);
    LhaHeader h;
    EXPECT_EQ(ReadLhaHeader(m.src, 0, h), c.expected);
  }
}

}  // namespace
