// The deflate compressor of the writer: its streams decode with zlib and with our own inflate,
// at every rate, over data of many kinds and sizes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zip_codec.h"
#include "zip_deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Mem {
  const Bytes* in = nullptr;
  std::size_t pos = 0;
  Bytes out;
  int failWriteAt = -1;  // the nth write (0-based) returns half its count
  int writes = 0;
  std::vector<int> percents;
  int cancelAt = -1;

  static int Read(void* u, void* buf, std::uint32_t n) {
    auto* m = static_cast<Mem*>(u);
    std::size_t left = m->in->size() - m->pos;
    std::size_t k = n < left ? n : left;
    if (k) std::memcpy(buf, m->in->data() + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
  }
  static int Write(void* u, const void* buf, std::uint32_t n) {
    auto* m = static_cast<Mem*>(u);
    auto* p = static_cast<const std::uint8_t*>(buf);
    std::uint32_t k = m->writes++ == m->failWriteAt ? n / 2 : n;
    m->out.insert(m->out.end(), p, p + k);
    return static_cast<int>(k);
  }
  static int Progress(void* u, int percent, int) {
    auto* m = static_cast<Mem*>(u);
    m->percents.push_back(percent);
    return static_cast<int>(m->percents.size()) == m->cancelAt ? 0 : 1;
  }
};

struct Packer {
  zkzip::ZipDeflater z;
  Mem mem;
  Packer() {
    z.io.user = &mem;
    z.io.read = Mem::Read;
    z.io.write = Mem::Write;
    z.io.progress = Mem::Progress;
    EXPECT_TRUE(z.AllocDeflateBuffers());
    EXPECT_TRUE(z.AllocOutputBuffer());
  }
  Bytes Pack(const Bytes& data, int rate) {
    mem = Mem{};
    mem.in = &data;
    z.status = 0;
    z.ResetPackCounters();
    z.counters.crc = 0xFFFFFFFFu;
    // A huge total keeps the no-gain flag off, so incompressible data run through too.
    z.counters.bytesTotal = 0xFFFFFFFFu;
    std::int32_t r = rate;
    z.CompressFile(r);
    return mem.out;
  }
};

Bytes ZlibInflate(const Bytes& packed, std::size_t expect, int* rc, unsigned* left = nullptr) {
  z_stream s{};
  inflateInit2(&s, -15);
  Bytes out(expect + 64);
  s.next_in = const_cast<Bytef*>(packed.data());
  s.avail_in = static_cast<uInt>(packed.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  *rc = inflate(&s, Z_FINISH);
  if (left) *left = s.avail_in;
  out.resize(s.total_out);
  inflateEnd(&s);
  return out;
}

struct Sink {
  Bytes in;
  std::size_t pos = 0;
  Bytes out;
  static int Read(void* u, void* buf, std::uint32_t n) {
    auto* m = static_cast<Sink*>(u);
    std::size_t k = std::min<std::size_t>(n, m->in.size() - m->pos);
    if (k) std::memcpy(buf, m->in.data() + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
  }
  static int Write(void* u, const void* buf, std::uint32_t n) {
    auto* m = static_cast<Sink*>(u);
    auto* p = static_cast<const std::uint8_t*>(buf);
    m->out.insert(m->out.end(), p, p + n);
    return static_cast<int>(n);
  }
};

Bytes OwnInflate(const Bytes& packed, std::uint32_t size, std::uint32_t* crc) {
  zkzip::ZipCodec c;
  Sink s;
  s.in = packed;
  c.io.user = &s;
  c.io.read = Sink::Read;
  c.io.write = Sink::Write;
  c.AllocInputBuffer();
  c.BeginEntry(static_cast<std::uint32_t>(packed.size()), size, false);
  c.InflateEntry(false);
  *crc = ~c.counters.crc;
  EXPECT_EQ(c.status, 0);
  return s.out;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g());
  return b;
}

Bytes Text(std::size_t n, unsigned seed) {
  static const char* words[] = {"deflate ", "window ", "match ", "the ", "tree\n", "block, ", "zip "};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[g() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// Structured binary: records with small counters, runs and noise.
Bytes Binary(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b;
  std::uint32_t counter = 0;
  while (b.size() < n) {
    switch (g() % 4) {
      case 0:
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(counter >> (8 * i)));
        counter += g() % 7;
        break;
      case 1:
        b.insert(b.end(), g() % 300, static_cast<std::uint8_t>(g()));
        break;
      case 2:
        for (int i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(g()));
        break;
      default:
        if (b.size() > 100) {
          std::size_t from = b.size() - 1 - g() % std::min<std::size_t>(b.size() - 1, 40000);
          std::size_t len = 3 + g() % 300;
          for (std::size_t i = 0; i < len; ++i) b.push_back(b[from + i]);
        }
    }
  }
  b.resize(n);
  return b;
}

std::uint32_t ZCrc(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

void ExpectRoundTrip(Packer& p, const Bytes& data, int rate, const std::string& what) {
  SCOPED_TRACE(what + " rate " + std::to_string(rate) + " size " + std::to_string(data.size()));
  Bytes packed = p.Pack(data, rate);
  ASSERT_EQ(p.z.status, 0);
  EXPECT_EQ(~p.z.counters.crc, ZCrc(data));
  EXPECT_EQ(p.z.counters.packedCount, packed.size());
  int rc = 0;
  unsigned left = 1;
  Bytes viaZlib = ZlibInflate(packed, data.size(), &rc, &left);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(left, 0u);  // nothing behind the end of the stream
  EXPECT_TRUE(viaZlib == data);
  std::uint32_t crc = 0;
  Bytes own = OwnInflate(packed, static_cast<std::uint32_t>(data.size()), &crc);
  EXPECT_TRUE(own == data);
  EXPECT_EQ(crc, ZCrc(data));
}

TEST(Deflate, RoundTripsEveryRateKindAndSize) {
  Packer p;
  const std::size_t sizes[] = {0, 1, 2, 3, 4, 100, 257, 258, 259, 1000, 16384, 32767,
                               32768, 32769, 65535, 65536, 65537, 100000, 300000};
  for (int rate = 1; rate <= 4; ++rate) {
    for (std::size_t n : sizes) {
      ExpectRoundTrip(p, Random(n, 11 + static_cast<unsigned>(n)), rate, "random");
      ExpectRoundTrip(p, Text(n, 3), rate, "text");
      ExpectRoundTrip(p, Binary(n, 5), rate, "binary");
      ExpectRoundTrip(p, Bytes(n, 0x41), rate, "one value");
    }
  }
}

TEST(Deflate, LongInputsCrossWindowSlides) {
  Packer p;
  Bytes data = Binary(1500000, 9);
  auto t = Text(700000, 8);
  data.insert(data.end(), t.begin(), t.end());
  for (int rate = 1; rate <= 4; ++rate) ExpectRoundTrip(p, data, rate, "mixed");
}

TEST(Deflate, CompressesAndRateOutsideRangeCountsAsOne) {
  Packer p;
  Bytes text = Text(200000, 4);
  std::size_t sizes[5];
  for (int rate = 1; rate <= 4; ++rate) {
    sizes[rate] = p.Pack(text, rate).size();
    EXPECT_LT(sizes[rate], text.size() / 2) << "rate " << rate;
  }
  for (int bad : {0, 5, -1}) {
    std::int32_t r = bad;
    p.mem = Mem{};
    p.mem.in = &text;
    p.z.ResetPackCounters();
    p.z.counters.crc = 0xFFFFFFFFu;
    p.z.counters.bytesTotal = 0xFFFFFFFFu;
    p.z.CompressFile(r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p.mem.out.size(), sizes[1]);
  }
}

TEST(Deflate, RepeatedByteIsTwoLiteralsAndOneMatch) {
  // 100 equal bytes, lazy parser: literals at 0 and 1, then a match of 98 at distance 1.
  Packer p;
  Bytes data(100, 'x');
  Bytes packed = p.Pack(data, 1);
  int rc = 0;
  EXPECT_TRUE(ZlibInflate(packed, 100, &rc) == data);
  // One dynamic final block: the first three bits are BFINAL=1, BTYPE=2.
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed[0] & 7, 5);
  EXPECT_LT(packed.size(), 40u);
}

TEST(Deflate, NoGainFlagIsSetWhenOutputPassesTheSource) {
  Packer p;
  Bytes data = Random(1000000, 1);
  p.mem = Mem{};
  p.mem.in = &data;
  p.z.ResetPackCounters();
  p.z.counters.crc = 0xFFFFFFFFu;
  p.z.counters.bytesTotal = static_cast<std::uint32_t>(data.size());
  std::int32_t r = 1;
  p.z.CompressFile(r);
  EXPECT_EQ(p.z.counters.outputExceedsInput, 1u);
  EXPECT_EQ(p.z.status, 0);
}

TEST(Deflate, ShortWriteAndCancelAreReported) {
  Packer p;
  Bytes data = Text(100000, 2);
  p.mem = Mem{};
  p.mem.in = &data;
  p.mem.failWriteAt = 0;
  p.z.status = 0;
  p.z.ResetPackCounters();
  p.z.counters.bytesTotal = 0xFFFFFFFFu;
  std::int32_t r = 3;
  p.z.CompressFile(r);
  EXPECT_EQ(p.z.status, zkzip::kStatusDiskFull);

  Bytes big = Text(300000, 7);
  p.mem = Mem{};
  p.mem.in = &big;
  p.mem.cancelAt = 1;
  p.z.status = 0;
  p.z.ResetPackCounters();
  p.z.counters.bytesTotal = static_cast<std::uint32_t>(big.size());
  r = 1;
  p.z.CompressFile(r);
  EXPECT_EQ(p.z.status, zkzip::kStatusCancelled);
}

TEST(Deflate, EncryptedOutputDecryptsToTheSameStream) {
  Packer p;
  Bytes data = Text(50000, 6);
  Bytes plain = p.Pack(data, 2);
  p.z.encryptionOn = true;
  zkzip::SeedCipherKeys(p.z.keys, "secret");
  Bytes enc = p.Pack(data, 2);
  p.z.encryptionOn = false;
  ASSERT_EQ(enc.size(), plain.size());
  EXPECT_FALSE(enc == plain);
  zkzip::CipherKeys k;
  zkzip::SeedCipherKeys(k, "secret");
  zkzip::DecryptBuffer(k, enc.data(), static_cast<std::uint32_t>(enc.size()));
  EXPECT_TRUE(enc == plain);
}

TEST(Deflate, ProgressAndNoGainCountUnsignedPast2GiB) {
  Packer p;
  p.mem = Mem{};
  p.z.ResetPackCounters();
  p.z.counters.bytesTotal = 4000000000u;
  p.z.counters.bytesDone = 3000000000u;
  p.z.ReportCodecProgress();
  ASSERT_EQ(p.mem.percents.size(), 1u);
  EXPECT_EQ(p.mem.percents[0], 75);
  // A packed count above 2^31 but below the source size is no loss.
  Bytes data = Text(1000, 1);
  p.mem = Mem{};
  p.mem.in = &data;
  p.z.ResetPackCounters();
  p.z.counters.bytesTotal = 3000000000u;
  p.z.counters.packedCount = 2500000000u;
  std::int32_t r = 1;
  p.z.CompressFile(r);
  EXPECT_EQ(p.z.counters.outputExceedsInput, 0u);
}

}  // namespace
