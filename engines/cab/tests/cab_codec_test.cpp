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

#include "cab_encoders.h"

namespace {

// Decodes an encoded folder with the matching decoder.
Bytes DecodeFolder(const cab::EncodedFolder& f) {
  std::uint32_t max = 0, in = 0;
  void* h = nullptr;
  int method = f.type & 0x0F;
  int rc = method == 1 ? cab::MszipCreate(&max, Alloc, Free, &in, &h)
                       : cab::LzxCreate(&max, 1u << ((f.type >> 8) & 0x1F), Alloc, Free, &in, &h);
  EXPECT_EQ(rc, 0);
  Bytes all, out(32768);
  for (const auto& b : f.blocks) {
    std::uint32_t want = b.unpacked ? b.unpacked : 32768;
    std::uint32_t got = method == 1 ? 32768 : want;
    EXPECT_LE(b.packed.size(), in);
    rc = method == 1 ? cab::MszipDecode(h, b.packed.data(), static_cast<std::uint32_t>(b.packed.size()),
                                        out.data(), &got)
                     : cab::LzxDecode(h, b.packed.data(), static_cast<std::uint32_t>(b.packed.size()),
                                      out.data(), &got);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got, want);
    all.insert(all.end(), out.begin(), out.begin() + got);
  }
  if (method == 1) cab::MszipDestroy(h);
  else cab::LzxDestroy(h);
  return all;
}

TEST(CabEncoders, RoundTripThroughTheDecoders) {
  std::vector<Bytes> inputs;
  inputs.push_back(zktest::RandomBytes(70001, 5));  // incompressible: stored / uncompressed blocks
  inputs.push_back(Bytes(100000, 0));               // long runs
  inputs.push_back(Bytes(32768, 'x'));              // exactly one block
  inputs.push_back(Bytes{42});
  Bytes calls;  // call bytes everywhere, also in the last bytes of every frame
  for (int i = 0; i < 40000; ++i) calls.push_back(i % 7 == 0 ? 0xE8 : static_cast<unsigned char>(i * 13));
  for (std::size_t f = 32768 - 12; f < 32768; ++f) calls[f] = 0xE8;
  inputs.push_back(calls);
  for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{0x0F03}, std::uint16_t{0x1403},
                             std::uint16_t{0x1503}}) {
    for (const auto& in : inputs) {
      cab::EncodedFolder f;
      ASSERT_EQ(cab::EncodeFolder(type, in.data(), in.size(), f, nullptr), 0);
      EXPECT_EQ(DecodeFolder(f), in) << std::hex << type << " size " << std::dec << in.size();
      for (std::size_t i = 0; i + 1 < f.blocks.size(); ++i) EXPECT_EQ(f.blocks[i].unpacked, 0x8000);
    }
  }
  cab::EncodedFolder f;
  EXPECT_EQ(cab::EncodeFolder(2, inputs[3].data(), 1, f, nullptr), 5);  // Quantum is read only
  EXPECT_EQ(cab::EncodeFolder(0x0E03, inputs[3].data(), 1, f, nullptr), 8);  // window below 2^15
}

TEST(CabEncoders, HandlesCarryTheirTag) {
  void *m = nullptr, *l = nullptr;
  ASSERT_EQ(cab::MszipEncCreate(&m), 0);
  ASSERT_EQ(cab::LzxEncCreate(1u << 16, 12000000, &l), 0);
  unsigned char in[4] = {1, 2, 3, 4}, out[40000];
  std::uint32_t n = 0;
  EXPECT_EQ(cab::MszipEncCompress(l, in, 4, out, &n), 2);
  EXPECT_EQ(cab::LzxEncCompress(m, in, 4, out, &n), 2);
  EXPECT_EQ(cab::LzxEncReset(m), 2);
  EXPECT_EQ(cab::MszipEncCompress(m, in, 40000, out, &n), 2);
  // The first LZX frame starts with the call-translation bit and 12,000,000 in two halves.
  ASSERT_EQ(cab::LzxEncCompress(l, in, 4, out, &n), 0);
  std::uint32_t w0 = out[0] | (out[1] << 8), w1 = out[2] | (out[3] << 8), w2 = out[4] | (out[5] << 8);
  std::uint64_t bits = (static_cast<std::uint64_t>(w0) << 32) | (w1 << 16) | w2;
  EXPECT_EQ(bits >> 47, 1u);
  EXPECT_EQ((bits >> 15) & 0xFFFFFFFF, 12000000u);
  EXPECT_EQ(cab::LzxEncDestroy(l), 0);
  void* small = nullptr;
  EXPECT_EQ(cab::LzxEncCreate(1u << 14, 0, &small), 1);
  EXPECT_EQ(cab::MszipEncDestroy(m), 0);
}

}  // namespace
