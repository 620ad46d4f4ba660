// The block decoders on their own: tags, size limits, hand-made streams and damaged input.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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
  // A block of only a match (length 3, distance 3) takes its bytes from the block before;
  // after a damaged block, a reset or as the first block there is nothing to take.
  const unsigned char back[] = {'C', 'K', 0x03, 0x22, 0x00};
  struct Case {
    bool damagedBefore, resetBefore;
    int result;
  };
  for (const Case c : {Case{false, false, 0}, Case{true, false, 4}, Case{false, true, 4}}) {
    n = 32768;
    ASSERT_EQ(cab::MszipDecode(m, stored, sizeof stored, out.data(), &n), 0);
    n = 32768;
    if (c.damagedBefore) {
      EXPECT_EQ(cab::MszipDecode(m, badLen, sizeof badLen, out.data(), &n), 4);
    }
    if (c.resetBefore) {
      EXPECT_EQ(cab::MszipReset(m), 0);
    }
    n = 32768;
    EXPECT_EQ(cab::MszipDecode(m, back, sizeof back, out.data(), &n), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + n), "abc");
    }
  }
  // More output than the caller's buffer holds is damage.
  n = 3;
  EXPECT_EQ(cab::MszipDecode(m, fixed, sizeof fixed, out.data(), &n), 4);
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
#include "cab_test_util.h"

namespace {

using Blocks = std::vector<cab::EncodedBlock>;

using cabtest::TextLike;

// Inputs that reach the encoders' paths: incompressible data, long runs, exactly one frame,
// one byte, call bytes everywhere (also in the last bytes of a frame), text, and text that
// turns into noise halfway through a frame.
std::vector<Bytes> Inputs() {
  std::vector<Bytes> in;
  in.push_back(zktest::RandomBytes(70001, 5));
  in.push_back(Bytes(100000, 0));
  in.push_back(Bytes(32768, 'x'));
  in.push_back(Bytes{42});
  Bytes calls;
  for (int i = 0; i < 40000; ++i) calls.push_back(i % 7 == 0 ? 0xE8 : static_cast<unsigned char>(i * 13));
  for (std::size_t f = 32768 - 12; f < 32768; ++f) calls[f] = 0xE8;
  in.push_back(calls);
  in.push_back(TextLike(100000, 1));
  Bytes mixed = TextLike(50000, 2);
  Bytes noise = zktest::RandomBytes(50000, 9);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  in.push_back(mixed);
  // Many frames: noise (uncompressed blocks starting at odd places of their frames), and text
  // and noise in pieces of odd lengths (every block type, blocks ending anywhere).
  in.push_back(zktest::RandomBytes(300001, 11));
  in.push_back(cabtest::TextAndNoise(400000, 1));
  return in;
}

TEST(CabEncoders, RoundTripThroughTheDecoders) {
  const auto inputs = Inputs();
  std::vector<std::uint16_t> types = {0, 1};
  for (int bits = 15; bits <= 21; ++bits) types.push_back(static_cast<std::uint16_t>(bits << 8 | 3));
  for (std::uint16_t type : types) {
    for (const auto& in : inputs) {
      SCOPED_TRACE(testing::Message() << std::hex << "type " << type << std::dec << " size " << in.size());
      Blocks f;
      ASSERT_EQ(cab::EncodeFolder(type, in.data(), in.size(), f), 0);
      Bytes back;
      EXPECT_TRUE(cab::DecodeFolder(type, f, back));
      EXPECT_EQ(back, in);
      for (std::size_t i = 0; i + 1 < f.size(); ++i) EXPECT_EQ(f[i].unpacked, 32768u);
      // Every LZX frame ends on a 16-bit boundary.
      if ((type & 0x0F) == 3) {
        for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].packed.size() % 2, 0u) << "block " << i;
      }
    }
  }
  Blocks f;
  EXPECT_EQ(cab::EncodeFolder(2, inputs[3].data(), 1, f), 5);  // Quantum is read only
  EXPECT_EQ(cab::EncodeFolder(0x0E03, inputs[3].data(), 1, f), 8);  // window below 2^15
}

int KeepFrame(void* user, const std::uint8_t* data, std::uint32_t n, std::uint32_t) {
  auto* out = static_cast<Bytes*>(user);
  out->insert(out->end(), data, data + n);
  return 0;
}

TEST(CabEncoders, HandlesCarryTheirTag) {
  void *m = nullptr, *l = nullptr;
  std::uint32_t max = 0, outSize = 0;
  ASSERT_EQ(cab::MszipEncCreate(&max, Alloc, Free, &outSize, &m), 0);
  EXPECT_EQ(outSize, 32780u);
  Bytes frames;
  ASSERT_EQ(cab::LzxEncCreate(&max, {1u << 16, 0x10000}, Alloc, Free, &outSize, &l, KeepFrame, &frames), 0);
  EXPECT_EQ(outSize, 38912u);
  unsigned char in[4] = {1, 2, 3, 4}, out[40000];
  std::uint32_t n = 0;
  EXPECT_EQ(cab::MszipEncCompress(l, in, 4, out, sizeof out, &n), 2);
  EXPECT_EQ(cab::LzxEncCompress(m, in, 4, &n), 2);
  EXPECT_EQ(cab::LzxEncReset(m), 2);
  EXPECT_EQ(cab::MszipEncCompress(m, in, 40000, out, sizeof out, &n), 2);
  EXPECT_EQ(cab::MszipEncCompress(m, in, 4, out, 100, &n), 2);  // room below maximum + 12
  // The first LZX frame starts with the call-translation bit and 12,000,000 in two halves.
  ASSERT_EQ(cab::LzxEncCompress(l, in, 4, &n), 0);
  EXPECT_EQ(cab::LzxEncCompress(l, in, 4, &n), 2);  // a short chunk was the last one
  ASSERT_EQ(cab::LzxEncFlush(l), 0);
  ASSERT_GE(frames.size(), 6u);
  std::uint32_t w0 = frames[0] | (frames[1] << 8), w1 = frames[2] | (frames[3] << 8), w2 = frames[4] | (frames[5] << 8);
  std::uint64_t bits = (static_cast<std::uint64_t>(w0) << 32) | (w1 << 16) | w2;
  EXPECT_EQ(bits >> 47, 1u);
  EXPECT_EQ((bits >> 15) & 0xFFFFFFFF, 12000000u);
  EXPECT_EQ(cab::LzxEncDestroy(l), 0);
  void* small = nullptr;
  EXPECT_EQ(cab::LzxEncCreate(&max, {1u << 14, 0x10000}, Alloc, Free, &outSize, &small, KeepFrame, &frames), 1);
  EXPECT_EQ(cab::MszipEncDestroy(m), 0);
}

// Bits of an LZX frame, most significant first from 16-bit little-endian words.
std::uint32_t FrameBits(const Bytes& f, int from, int count) {
  std::uint32_t v = 0;
  for (int i = from; i < from + count; ++i) {
    int word = i / 16, bit = 15 - i % 16;
    unsigned w = f[2 * word] | (f[2 * word + 1] << 8);
    v = (v << 1) | ((w >> bit) & 1);
  }
  return v;
}

// The type of the first LZX block: behind the translation bit and its 32-bit size.
TEST(CabEncoders, LzxBlockKinds) {
  Bytes aligned;  // records repeated at distances that are multiples of 8
  {
    std::vector<Bytes> pool;
    for (unsigned i = 0; i < 256; ++i) pool.push_back(zktest::RandomBytes(24, 100 + i));
    std::mt19937 gen(3);
    while (aligned.size() < 60000) {
      const Bytes& r = pool[gen() % pool.size()];
      aligned.insert(aligned.end(), r.begin(), r.end());
    }
  }
  struct Case {
    const char* what;
    Bytes data;
    std::uint32_t type;
  } cases[] = {{"text: verbatim", TextLike(20000, 4), 1},
               {"low offset bits alike: aligned", aligned, 2},
               {"noise of odd length: uncompressed", zktest::RandomBytes(20001, 6), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Blocks f;
    ASSERT_EQ(cab::EncodeFolder(0x1003, c.data.data(), c.data.size(), f), 0);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(FrameBits(f[0].packed, 0, 1), 1u);
    EXPECT_EQ(FrameBits(f[0].packed, 1, 32), 12000000u);
    EXPECT_EQ(FrameBits(f[0].packed, 33, 3), c.type);
    Bytes back;
    EXPECT_TRUE(cab::DecodeFolder(0x1003, f, back));
    EXPECT_EQ(back, c.data);
  }
}

// An LZX folder without call translation made of uncompressed blocks of the given sizes, as
// one byte stream cut into data blocks where each frame's bytes end, at odd lengths too (older
// writers of ours cut frames so). The padding byte of an odd block that ends a frame stands
// in the next data block unless padInFrame.
Blocks UncompressedLzx(const Bytes& data, const std::vector<std::uint32_t>& sizes, bool padInFrame) {
  Bytes stream;
  std::vector<std::size_t> cuts;
  std::uint32_t pos = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    std::uint32_t size = sizes[k];
    std::uint64_t bits = 0;
    int n = 0;
    auto put = [&](std::uint32_t v, int count) {
      bits = bits << count | v;
      n += count;
    };
    if (k == 0) put(0, 1);
    put(3, 3);
    put(size, 24);
    put(0, 16 - n % 16);
    for (int w = n / 16 - 1; w >= 0; --w) cabtest::Put16(stream, static_cast<unsigned>(bits >> (16 * w)) & 0xFFFF);
    for (int r = 0; r < 3; ++r) cabtest::Put32(stream, 1);
    for (std::uint32_t i = 0; i < size; ++i) {
      stream.push_back(data[pos++]);
      bool padHere = padInFrame && i + 1 == size && (size & 1);
      if (pos % 32768 == 0 && !padHere) cuts.push_back(stream.size());
    }
    if (size & 1) {
      stream.push_back(0);
      if (padInFrame && pos % 32768 == 0) cuts.push_back(stream.size());
    }
  }
  if (cuts.empty() || cuts.back() != stream.size()) cuts.push_back(stream.size());
  Blocks f;
  std::size_t from = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    std::uint32_t unpacked = i + 1 < cuts.size() ? 32768u : pos - 32768u * static_cast<std::uint32_t>(i);
    f.push_back({Bytes(stream.begin() + from, stream.begin() + cuts[i]), unpacked});
    from = cuts[i];
  }
  return f;
}

TEST(CabCodecs, LzxUncompressedBlocksOverFrames) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> sizes;
    bool padInFrame;
    bool oddBlock;  // a data block of odd length comes out
  } cases[] = {
      {"blocks starting at odd places cross frame ends", {5, 40000, 30001, 20000}, false, true},
      {"odd block ends a frame, padding in the frame", {5, 32763, 1000, 33001}, true, false},
      {"odd block ends a frame, padding in the next", {5, 32763, 1000, 33001}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t total = 0;
    for (auto n : c.sizes) total += n;
    Bytes data = zktest::RandomBytes(total, 21);
    Blocks f = UncompressedLzx(data, c.sizes, c.padInFrame);
    bool odd = false;
    for (const auto& b : f) odd = odd || (b.packed.size() & 1);
    EXPECT_EQ(odd, c.oddBlock);
    Bytes back;
    EXPECT_TRUE(cab::DecodeFolder(0x1003, f, back));
    EXPECT_EQ(back, data);
  }
}

TEST(CabEncoders, MszipBlockShapes) {
  void* m = nullptr;
  std::uint32_t max = 0, outSize = 0, n = 0;
  ASSERT_EQ(cab::MszipEncCreate(&max, Alloc, Free, &outSize, &m), 0);
  Bytes out(outSize);
  // One value: "CK" and a final compressed block of matches.
  Bytes same(32768, 'q');
  ASSERT_EQ(cab::MszipEncCompress(m, same.data(), 32768, out.data(), outSize, &n), 0);
  EXPECT_EQ(out[0], 'C');
  EXPECT_EQ(out[1], 'K');
  EXPECT_EQ(out[2] & 1, 1);
  EXPECT_NE((out[2] >> 1) & 3, 0);
  EXPECT_LT(n, 200u);
  // Noise: one stored block with its length and complement. A next full block whose first half
  // repeats the second half of the first copies from it; after a reset it is stored again.
  Bytes noise = zktest::RandomBytes(49152, 12);
  ASSERT_EQ(cab::MszipEncReset(m), 0);
  ASSERT_EQ(cab::MszipEncCompress(m, noise.data(), 32768, out.data(), outSize, &n), 0);
  EXPECT_EQ(out[2] & 7, 1);
  EXPECT_EQ(out[3] | (out[4] << 8), 32768);
  EXPECT_EQ(out[5] | (out[6] << 8), 32767);
  EXPECT_EQ(n, 32768u + 7);
  ASSERT_EQ(cab::MszipEncCompress(m, noise.data() + 16384, 32768, out.data(), outSize, &n), 0);
  EXPECT_LT(n, 20000u);
  ASSERT_EQ(cab::MszipEncReset(m), 0);
  ASSERT_EQ(cab::MszipEncCompress(m, noise.data() + 16384, 32768, out.data(), outSize, &n), 0);
  EXPECT_EQ(n, 32768u + 7);
  cab::MszipEncDestroy(m);
}

}  // namespace
