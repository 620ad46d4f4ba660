// The block decoders on their own: tags, size limits, hand-made streams and damaged input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cab_codecs.h"
#include "cab_reader.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<unsigned char>;
void* Alloc(std::uint32_t n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }

TEST(CabCodecs, HandlesCarryTheirTag) {
  std::uint32_t max = 0, in = 0;
  void *m = nullptr, *q = nullptr, *l = nullptr;
  ASSERT_EQ(cab::MszipCreate(&max, Alloc, Free, &in, &m), 0);
  EXPECT_EQ(max, 32768u);
  EXPECT_EQ(in, 32780u);
  ASSERT_EQ(cab::QuantumCreate(&max, 18, Alloc, Free, &in, &q), 0);
  EXPECT_EQ(in, 43008u);
  ASSERT_EQ(cab::LzxCreate(&max, 1u << 20, Alloc, Free, &in, &l), 0);
  EXPECT_EQ(in, 38912u);
  Bytes out(32768);
  std::uint32_t n = 10;
  const unsigned char ck[] = {'C', 'K', 3, 0};
  // Each decoder refuses the others' handles.
  EXPECT_EQ(cab::MszipDecode(l, ck, 4, out.data(), &n), 2);
  EXPECT_EQ(cab::QuantumDecode(m, ck, 4, out.data(), &n), 2);
  EXPECT_EQ(cab::LzxDecode(q, ck, 4, out.data(), &n), 2);
  EXPECT_EQ(cab::LzxReset(m), 2);
  n = 40000;
  EXPECT_EQ(cab::LzxDecode(l, ck, 4, out.data(), &n), 3);
  EXPECT_EQ(cab::MszipDestroy(m), 0);
  EXPECT_EQ(cab::QuantumDestroy(q), 0);
  EXPECT_EQ(cab::LzxDestroy(l), 0);
  EXPECT_EQ(cab::QuantumCreate(&max, 9, Alloc, Free, &in, nullptr), 5);
  EXPECT_EQ(cab::QuantumCreate(&max, 22, Alloc, Free, &in, nullptr), 5);
}

TEST(CabCodecs, MszipBlocks) {
  std::uint32_t max = 0, in = 0;
  void* m = nullptr;
  ASSERT_EQ(cab::MszipCreate(&max, Alloc, Free, &in, &m), 0);
  Bytes out(32768);
  // Stored final block "abc".
  const unsigned char stored[] = {'C', 'K', 0x01, 3, 0, 0xFC, 0xFF, 'a', 'b', 'c'};
  std::uint32_t n = 32768;
  ASSERT_EQ(cab::MszipDecode(m, stored, sizeof stored, out.data(), &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::memcmp(out.data(), "abc", 3), 0);
  unsigned char badLen[sizeof stored];
  std::memcpy(badLen, stored, sizeof stored);
  badLen[5] = 0xFD;
  n = 32768;
  EXPECT_EQ(cab::MszipDecode(m, badLen, sizeof badLen, out.data(), &n), 4);
  const unsigned char noCk[] = {'C', 'X', 0x03, 0x00};
  n = 32768;
  EXPECT_EQ(cab::MszipDecode(m, noCk, sizeof noCk, out.data(), &n), 4);
  // Fixed-table block: literal 'a', then a match of length 3 at distance 1 -> "aaaa".
  // bits: final 1, type 01, 'a' (0x61 -> code 0x91, 8 bits), len 257 (7 bits 0000001),
  // dist code 0 (5 bits), end 256 (7 bits 0).
  const unsigned char fixed[] = {'C', 'K', 0x4B, 0x04, 0x02, 0x00, 0x00};
  n = 32768;
  ASSERT_EQ(cab::MszipDecode(m, fixed, sizeof fixed, out.data(), &n), 0);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(std::memcmp(out.data(), "aaaa", 4), 0);
  cab::MszipDestroy(m);
}

TEST(CabCodecs, Checksum) {
  const unsigned char d[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(cab::CabinetChecksum(d, 4, 0), 0x04030201u);
  EXPECT_EQ(cab::CabinetChecksum(d, 7, 0), 0x04030201u ^ 0x050607u);
  EXPECT_EQ(cab::CabinetChecksum(d, 6, 0), 0x04030201u ^ 0x0506u);
  EXPECT_EQ(cab::CabinetChecksum(d, 5, 1), 0x04030201u ^ 0x05u ^ 1u);
}

// Garbage of every length must end with a result, never hang or overrun.
TEST(CabCodecs, RandomInputIsRefusedOrDecodedWithinBounds) {
  for (int method = 0; method < 3; ++method) {
    std::uint32_t max = 0, in = 0;
    void* h = nullptr;
    int rc = method == 0   ? cab::MszipCreate(&max, Alloc, Free, &in, &h)
             : method == 1 ? cab::QuantumCreate(&max, 15, Alloc, Free, &in, &h)
                           : cab::LzxCreate(&max, 1u << 15, Alloc, Free, &in, &h);
    ASSERT_EQ(rc, 0);
    Bytes out(32768);
    for (unsigned seed = 1; seed < 60; ++seed) {
      Bytes data = zktest::RandomBytes(seed * 37 % 3000 + 1, seed);
      if (method == 0 && data.size() > 2) data[0] = 'C', data[1] = 'K';
      std::uint32_t n = 32768;
      if (method == 0)
        cab::MszipDecode(h, data.data(), static_cast<std::uint32_t>(data.size()), out.data(), &n);
      else if (method == 1)
        cab::QuantumDecode(h, data.data(), static_cast<std::uint32_t>(data.size()), out.data(), &n);
      else
        cab::LzxDecode(h, data.data(), static_cast<std::uint32_t>(data.size()), out.data(), &n);
      EXPECT_LE(n, 32768u);
    }
    if (method == 0) cab::MszipDestroy(h);
    if (method == 1) cab::QuantumDestroy(h);
    if (method == 2) cab::LzxDestroy(h);
  }
}

}  // namespace
