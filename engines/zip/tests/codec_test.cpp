// Decoders and streams of the ZIP engine, driven from memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zip_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packed data in memory and the decoded bytes collected.
struct MemIo {
  Bytes in;
  std::size_t pos = 0;
  Bytes out;
  std::vector<std::uint32_t> writes;
  int shortBy = 0;  // writes report this many bytes fewer
  std::vector<int> percents;

  static int Read(void* u, void* buf, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    std::size_t left = m->in.size() - m->pos;
    std::size_t k = n < left ? n : left;
    std::memcpy(buf, m->in.data() + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
  }
  static int Write(void* u, const void* buf, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    auto* p = static_cast<const std::uint8_t*>(buf);
    m->out.insert(m->out.end(), p, p + n);
    m->writes.push_back(n);
    return static_cast<int>(n) - m->shortBy;
  }
  static int Progress(void* u, int percent, int) {
    static_cast<MemIo*>(u)->percents.push_back(percent);
    return 1;
  }
};

struct Decoder {
  zkzip::ZipCodec codec;
  MemIo mem;
  Decoder() {
    codec.io.user = &mem;
    codec.io.read = MemIo::Read;
    codec.io.write = MemIo::Write;
    codec.io.progress = MemIo::Progress;
    codec.AllocInputBuffer();
  }
  void Begin(const Bytes& packed, std::uint32_t size) {
    mem.in = packed;
    mem.pos = 0;
    mem.out.clear();
    mem.writes.clear();
    codec.status = 0;
    codec.BeginEntry(static_cast<std::uint32_t>(packed.size()), size, false);
  }
  Bytes Inflate(const Bytes& packed, std::uint32_t size, bool d64 = false) {
    Begin(packed, size);
    codec.InflateEntry(d64);
    return mem.out;
  }
  std::uint32_t Crc() const { return ~codec.counters.crc; }
};

Bytes ZlibRaw(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -windowBits, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes Sample(const std::string& kind, std::size_t n) {
  Bytes v(n);
  std::mt19937 gen(static_cast<unsigned>(n));
  if (kind == "random") {
    for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  } else if (kind == "zeros") {
  } else if (kind == "text") {
    const char* words[] = {"alpha ", "beta ", "gamma\n", "delta ", "epsilon ", "zeta\t"};
    std::size_t i = 0;
    while (i < n) {
      const char* w = words[gen() % 6];
      for (; *w && i < n; ++w) v[i++] = static_cast<std::uint8_t>(*w);
    }
  } else {  // mixed: runs of text, noise and repeats far apart
    for (std::size_t i = 0; i < n; ++i)
      v[i] = (i / 4096) % 3 == 0 ? static_cast<std::uint8_t>(gen())
                                 : static_cast<std::uint8_t>("mixed data "[i % 11]);
  }
  return v;
}

// LSB-first bit writer for hand-made deflate streams.
struct BitWriter {
  Bytes out;
  std::uint32_t acc = 0;
  int n = 0;
  void Bits(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) {
      acc |= ((v >> i) & 1) << n;
      if (++n == 8) {
        out.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  // Huffman codes go most significant bit first.
  void Code(std::uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  Bytes Done() {
    if (n) out.push_back(static_cast<std::uint8_t>(acc));
    acc = 0;
    n = 0;
    return out;
  }
};

// Fixed-code symbols.
void FixedSym(BitWriter& w, unsigned sym) {
  if (sym < 144) w.Code(0x30 + sym, 8);
  else if (sym < 256) w.Code(0x190 + sym - 144, 9);
  else if (sym < 280) w.Code(sym - 256, 7);
  else w.Code(0xC0 + sym - 280, 8);
}

TEST(Inflate, MatchesZlibAcrossDataAndLevels) {
  Decoder d;
  for (const char* kind : {"text", "random", "zeros", "mixed"}) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{300000}}) {
      Bytes data = Sample(kind, n);
      for (int level : {0, 1, 6, 9}) {
        Bytes packed = ZlibRaw(data, level);
        Bytes out = d.Inflate(packed, static_cast<std::uint32_t>(n));
        SCOPED_TRACE(std::string(kind) + " n=" + std::to_string(n) + " level=" + std::to_string(level));
        EXPECT_EQ(d.codec.status, 0);
        ASSERT_EQ(out.size(), data.size());
        EXPECT_TRUE(out == data);
        EXPECT_EQ(d.Crc(), crc32(0, data.data(), static_cast<uInt>(data.size())));
      }
    }
  }
}

TEST(Inflate, MatchesZlibAcrossStrategies) {
  Decoder d;
  Bytes data = Sample("mixed", 400000);
  struct Case {
    const char* what;
    int strategy, windowBits;
  } cases[] = {{"fixed codes only", Z_FIXED, 15},
               {"run lengths", Z_RLE, 15},
               {"Huffman only", Z_HUFFMAN_ONLY, 15},
               {"filtered", Z_FILTERED, 15},
               {"512-byte window", Z_DEFAULT_STRATEGY, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out = d.Inflate(ZlibRaw(data, 6, c.strategy, c.windowBits), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(d.codec.status, 0);
    EXPECT_TRUE(out == data);
  }
}

TEST(Inflate, ExactWindowIsWrittenInOnePiece) {
  Decoder d;
  Bytes data = Sample("text", 65536);
  d.Inflate(ZlibRaw(data, 6), 65536);
  EXPECT_EQ(d.codec.status, 0);
  // One full window, then the final write of 0 bytes (which writes nothing).
  EXPECT_EQ(d.mem.writes, (std::vector<std::uint32_t>{65536}));
}

TEST(Inflate, Deflate64LongLengthAndMethod8AfterIt) {
  Decoder d;
  // 'A', then symbol 285 with distance 1, then end of block.
  auto stream = [](bool d64Extra) {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    FixedSym(w, 'A');
    FixedSym(w, 285);
    if (d64Extra) w.Bits(0xFFFF, 16);
    w.Code(0, 5);  // distance code 0: distance 1
    FixedSym(w, 256);
    return w.Done();
  };
  Bytes out = d.Inflate(stream(true), 65539, true);
  EXPECT_EQ(d.codec.status, 0);
  EXPECT_EQ(out.size(), 1u + 65538u);
  EXPECT_EQ(out, Bytes(65539, 'A'));
  out = d.Inflate(stream(false), 259, false);
  EXPECT_EQ(d.codec.status, 0);
  EXPECT_EQ(out, Bytes(259, 'A'));
}

// A match may reach back to the first byte of the entry, never before it (nothing of an
// earlier entry or of a stale window may come out).
TEST(Inflate, DistanceBeforeTheStartIsRefused) {
  struct Case {
    const char* literals;
    const char* out;  // null: refused
  } cases[] = {{"AB", "ABABA"}, {"A", nullptr}, {"", nullptr}};
  Decoder d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literals);
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    for (const char* p = c.literals; *p; ++p) FixedSym(w, static_cast<unsigned char>(*p));
    FixedSym(w, 257);  // length 3
    w.Code(1, 5);      // distance 2
    FixedSym(w, 256);
    Bytes out = d.Inflate(w.Done(), 5);
    if (c.out) {
      EXPECT_EQ(d.codec.status, 0);
      EXPECT_EQ(out, Bytes(c.out, c.out + std::strlen(c.out)));
    } else {
      EXPECT_EQ(d.codec.status, zkzip::kStatusBadData);
    }
  }
}

TEST(Inflate, StoredBlockOfLengthZero) {
  Decoder d;
  Bytes out = d.Inflate({0x01, 0x00, 0x00, 0xFF, 0xFF}, 0);
  EXPECT_EQ(d.codec.status, 0);
  EXPECT_TRUE(out.empty());
  d.Inflate({0x01, 0x00, 0x00, 0xFF, 0xFE}, 0);
  EXPECT_EQ(d.codec.status, zkzip::kStatusBadData);
}

// A dynamic block that holds 'A' and the end code (1 bit each) and the given distance lengths.
Bytes DynamicBlock(const std::vector<int>& distLengths, unsigned hlitExtra = 0) {
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(hlitExtra, 5);  // HLIT - 257
  w.Bits(static_cast<std::uint32_t>(distLengths.size() - 1), 5);
  w.Bits(18 - 4, 4);  // HCLEN 18: up to code-length symbol 1
  // Code-length code: symbols 0, 1, 5 and 18 of length 2 (codes 00, 01, 10, 11).
  const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int s : order) w.Bits(s == 0 || s == 1 || s == 5 || s == 18 ? 2 : 0, 3);
  auto zeros = [&](unsigned count) {
    while (count) {
      unsigned k = count > 138 ? 138 : count;
      if (k < 11) {
        for (unsigned i = 0; i < k; ++i) w.Code(0, 2);
      } else {
        w.Code(3, 2);
        w.Bits(k - 11, 7);
      }
      count -= k;
    }
  };
  zeros(65);
  w.Code(1, 2);  // 'A': length 1
  zeros(256 - 66);
  w.Code(1, 2);  // end code: length 1
  for (int l : distLengths) w.Code(l == 0 ? 0 : l == 1 ? 1 : 2, 2);
  w.Code(0, 1);  // 'A'
  w.Code(1, 1);  // end of block
  return w.Done();
}

TEST(Inflate, DynamicBlockCodeSets) {
  struct Case {
    const char* what;
    std::vector<int> dist;
    unsigned hlitExtra;
    bool accepted;
  } cases[] = {
      {"32 distance codes", std::vector<int>(32, 5), 0, true},
      {"one distance code of length 1", {1}, 0, true},
      {"incomplete distance set, unused", {5}, 0, false},
      {"HLIT 287", std::vector<int>(32, 5), 30, false},
  };
  Decoder d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out = d.Inflate(DynamicBlock(c.dist, c.hlitExtra), 1);
    if (c.accepted) {
      EXPECT_EQ(d.codec.status, 0);
      EXPECT_EQ(out, Bytes{'A'});
    } else {
      EXPECT_EQ(d.codec.status, zkzip::kStatusBadData);
    }
  }
}

TEST(Inflate, DamagedDataEndsWithBoundedOutput) {
  Decoder d;
  // A fixed block that stops after its header: bits past the end must not decode forever.
  Bytes out = d.Inflate({0x03}, 0xFFFFFFFFu);
  EXPECT_EQ(d.codec.status, zkzip::kStatusBadData);
  EXPECT_LT(out.size(), 64u);

  Bytes data = Sample("mixed", 200000);
  Bytes packed = ZlibRaw(data, 6);
  for (std::size_t cut : {std::size_t{1}, packed.size() / 3, packed.size() - 1}) {
    Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
    out = d.Inflate(part, 200000);
    EXPECT_TRUE(d.codec.status != 0 || d.Crc() != crc32(0, data.data(), 200000)) << cut;
    EXPECT_LE(out.size(), data.size() + 65538u) << cut;
  }
  std::mt19937 gen(7);
  for (int round = 0; round < 200; ++round) {
    Bytes junk(1 + gen() % 300);
    for (auto& b : junk) b = static_cast<std::uint8_t>(gen());
    for (bool d64 : {false, true}) {
      out = d.Inflate(junk, 0xFFFFFFFFu, d64);
      EXPECT_LE(out.size(), (junk.size() + 8) * 8 * 65538u);
    }
  }
}

TEST(Explode, DamagedDataEnds) {
  Decoder d;
  std::mt19937 gen(11);
  for (int round = 0; round < 200; ++round) {
    Bytes junk(1 + gen() % 400);
    for (auto& b : junk) b = static_cast<std::uint8_t>(gen());
    for (std::uint16_t flags : {0, 2, 4, 6}) {
      d.Begin(junk, 0xFFFFFFFFu);
      d.codec.ExplodeEntry(flags);
      EXPECT_LE(d.mem.out.size(), (junk.size() + 8) * 8 * 321u);
    }
  }
}

// LZW codes for the unshrink decoder, 9 bits unless told.
Bytes ShrinkCodes(const std::vector<std::pair<unsigned, unsigned>>& codes) {
  BitWriter w;
  for (auto [code, bits] : codes) w.Bits(code, static_cast<int>(bits));
  return w.Done();
}

TEST(Unshrink, CodesClearsAndGrowth) {
  struct Case {
    const char* what;
    std::vector<std::pair<unsigned, unsigned>> codes;
    std::string expect;
  } cases[] = {
      {"literals and a defined code", {{'a', 9}, {'b', 9}, {257, 9}}, "abab"},
      {"code equal to the next free one", {{'a', 9}, {257, 9}, {258, 9}}, "aaaaaa"},
      {"partial clear reuses the lowest freed code",
       {{'a', 9}, {'b', 9}, {'c', 9}, {256, 9}, {2, 9}, {'d', 9}, {257, 9}},
       "abcdcd"},
      {"without the clear", {{'a', 9}, {'b', 9}, {'c', 9}, {'d', 9}, {257, 9}}, "abcdab"},
      {"code size grows", {{'x', 9}, {256, 9}, {1, 9}, {'y', 10}, {257, 10}}, "xyxy"},
  };
  Decoder d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.Begin(ShrinkCodes(c.codes), static_cast<std::uint32_t>(c.expect.size()));
    d.codec.UnshrinkEntry();
    EXPECT_EQ(d.codec.status, 0);
    EXPECT_EQ(std::string(d.mem.out.begin(), d.mem.out.end()), c.expect);
  }
}

// Plain LZW as the shrink format frames it: codes grow by 256,1 when a wider code is due;
// the table fills up to 8,191 and then stays as it is.
Bytes Shrink(const Bytes& data) {
  std::map<std::pair<unsigned, std::uint8_t>, unsigned> dict;
  BitWriter w;
  unsigned size = 9, next = 257;
  auto emit = [&](unsigned code) {
    while (code >= (1u << size)) {
      w.Bits(256, static_cast<int>(size));
      w.Bits(1, static_cast<int>(size));
      ++size;
    }
    w.Bits(code, static_cast<int>(size));
  };
  unsigned cur = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    auto it = dict.find({cur, data[i]});
    if (it != dict.end()) {
      cur = it->second;
      continue;
    }
    emit(cur);
    if (next < 8192) dict[{cur, data[i]}] = next++;
    cur = data[i];
  }
  emit(cur);
  return w.Done();
}

TEST(Unshrink, GrowsTo13BitsAndFillsTheTable) {
  std::mt19937 gen(3);
  Bytes data(400000);
  for (auto& b : data) b = static_cast<std::uint8_t>('a' + gen() % 7);  // fills all 8,192 codes
  Decoder d;
  Bytes packed = Shrink(data);
  d.Begin(packed, static_cast<std::uint32_t>(data.size()));
  d.codec.UnshrinkEntry();
  EXPECT_EQ(d.codec.status, 0);
  EXPECT_TRUE(d.mem.out == data);
}

TEST(Unshrink, DamagedDataEnds) {
  Decoder d;
  std::mt19937 gen(5);
  for (int round = 0; round < 300; ++round) {
    Bytes junk(1 + gen() % 2000);
    for (auto& b : junk) b = static_cast<std::uint8_t>(gen());
    d.Begin(junk, 1000);
    d.codec.UnshrinkEntry();
    EXPECT_LE(d.mem.out.size(), junk.size() * 8 / 9 * 8192 + 1);
  }
}

TEST(Crypt, RoundTripAndHeaderCheck) {
  zkzip::CipherKeys k{};
  Bytes plain = Sample("text", 1000);
  Bytes buf = plain;
  zkzip::SeedCipherKeys(k, "secret");
  zkzip::EncryptBuffer(k, buf.data(), static_cast<std::uint32_t>(buf.size()));
  EXPECT_NE(buf, plain);
  zkzip::SeedCipherKeys(k, "secret");
  zkzip::DecryptBuffer(k, buf.data(), static_cast<std::uint32_t>(buf.size()));
  EXPECT_EQ(buf, plain);

  // A header whose last byte carries the top byte of the check value.
  std::uint8_t header[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x34, 0x12};
  zkzip::SeedCipherKeys(k, "pw");
  zkzip::EncryptBuffer(k, header, 12);
  EXPECT_TRUE(zkzip::CheckCryptHeader(k, "pw", header, 0x12340000u));
  EXPECT_FALSE(zkzip::CheckCryptHeader(k, "other", header, 0x12340000u));
  EXPECT_TRUE(zkzip::CheckCryptHeader(k, "other", header, 0));
}

TEST(Streams, ProgressPercentWithLargeSizes) {
  Decoder d;
  struct Case {
    std::uint32_t done, total;
    int percent;
  } cases[] = {{30000000u, 40000000u, 75}, {0xA0000000u, 0xC0000000u, 83}, {0, 0, 0}, {5, 10, 50}};
  for (const auto& c : cases) {
    d.mem.percents.clear();
    d.codec.counters.bytesDone = c.done;
    d.codec.counters.bytesTotal = c.total;
    d.codec.ReportCodecProgress();
    ASSERT_EQ(d.mem.percents.size(), 1u);
    EXPECT_EQ(d.mem.percents[0], c.percent) << c.done << "/" << c.total;
  }
}

TEST(Streams, ShortWriteIsAnError) {
  Decoder d;
  Bytes data = Sample("text", 5000);
  d.mem.shortBy = 1;
  d.Inflate(ZlibRaw(data, 6), 5000);
  EXPECT_EQ(d.codec.status, zkzip::kStatusDiskFull);

  d.Begin(data, 5000);
  d.mem.shortBy = 1;
  d.codec.CopyStoredEntry();
  EXPECT_EQ(d.codec.status, zkzip::kStatusDiskFull);
}

TEST(Streams, EntryLargerThan2GiBCountsUnsigned) {
  // A stored entry of 2.25 GiB of zeros, decoded without writing.
  struct Zeros {
    static int Read(void*, void* b, std::uint32_t n) {
      std::memset(b, 0, n);
      return static_cast<int>(n);
    }
  };
  zkzip::ZipCodec codec;
  std::vector<int> percents;
  codec.io.user = &percents;
  codec.io.read = Zeros::Read;
  codec.io.progress = [](void* u, int p, int) {
    static_cast<std::vector<int>*>(u)->push_back(p);
    return 1;
  };
  codec.testMode = true;
  const std::uint32_t size = 0x90000000u;
  codec.BeginEntry(size, size, false);
  codec.CopyStoredEntry();
  EXPECT_EQ(codec.status, 0);
  EXPECT_EQ(codec.counters.bytesDone, size);
  ASSERT_FALSE(percents.empty());
  for (int p : percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  EXPECT_EQ(percents.back(), 100);

  // The input buffer counts a packed size above 2 GiB down without going negative.
  ASSERT_TRUE(codec.AllocInputBuffer());
  codec.BeginEntry(size, size, false);
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(codec.TakeInputByte(), 0);
  EXPECT_EQ(codec.counters.packedCount, size - 40000u);
  EXPECT_EQ(codec.counters.bytesToRead, size - 3 * zkzip::kInputBufferSize);
}

}  // namespace
