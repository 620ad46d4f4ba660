// The decoder of the packed heads over streams built bit by bit: trees of a single code that
// take no bits, matches at distance 0 and from behind the current position, and the failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packed_head.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct BitWriter {
  Bytes out;
  std::uint32_t acc = 0;
  int n = 0;
  BitWriter& Bits(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) {
      acc = (acc << 1) | ((value >> i) & 1);
      if (++n == 8) {
        out.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
    return *this;
  }
  // A block of count codes whose three trees each hold one code: every symbol takes no bits.
  BitWriter& Block(std::uint32_t count, std::uint32_t literal, std::uint32_t position = 0) {
    return Bits(16, count).Bits(5, 0).Bits(5, 0).Bits(9, 0).Bits(9, literal).Bits(5, 0).Bits(5, position);
  }
  Bytes Packed(std::uint32_t unpacked, std::uint32_t statedSize = 0) {
    Bytes s = out;
    if (n) s.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    Bytes h = {'I', 'C', 'E', '!'};
    auto put = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(statedSize ? statedSize : static_cast<std::uint32_t>(s.size()));
    put(unpacked);
    put(0);
    h.insert(h.end(), s.begin(), s.end());
    return h;
  }
};

struct Out {
  Bytes bytes;
  bool refuse = false;
};

std::int32_t Collect(void* user, const void* data, std::uint32_t count) {
  auto* o = static_cast<Out*>(user);
  if (o->refuse) return -1;
  const auto* p = static_cast<const std::uint8_t*>(data);
  o->bytes.insert(o->bytes.end(), p, p + count);
  return static_cast<std::int32_t>(count);
}

TEST(PackedHead, StreamsBuiltByHand) {
  struct Case {
    const char* what;
    Bytes packed;
    std::uint16_t status;
    Bytes expect;
  };
  const Bytes abc3 = {'a', 'b', 'c', 0, 'a', 'b'};
  const Case cases[] = {
      {"a literal tree of one code takes no bits", BitWriter().Block(5, 'A').Packed(5), 0, Bytes(5, 'A')},
      {"distance 0 repeats the byte before", BitWriter().Block(1, 'x').Block(2, 256).Packed(7), 0, Bytes(7, 'x')},
      {"a source behind the position wraps through the window's end",
       // Distance 3 from position 3: the window's last byte (zero), then 'a' and 'b'.
       BitWriter().Block(1, 'a').Block(1, 'b').Block(1, 'c').Block(1, 256, 2).Bits(1, 1).Packed(6), 0, abc3},
      {"a stream shorter than stated ends with status 5", BitWriter().Block(1, 'q').Packed(4, 40), 5, {}},
      {"lengths that leave the code space open stop with 9964",
       BitWriter().Bits(16, 1).Bits(5, 2).Bits(3, 1).Bits(3, 2).Packed(1), 9964, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Out o;
    sfxbox::UnpackResult r = sfxbox::UnpackHead(c.packed.data(), c.packed.size(), Collect, &o);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(o.bytes, c.expect);
      EXPECT_EQ(r.produced, c.expect.size());
    }
  }
}

TEST(PackedHead, HeaderAndWriteFailures) {
  Bytes good = BitWriter().Block(40000, 'z').Packed(40000);
  sfxbox::PackedHeader h{};
  EXPECT_TRUE(sfxbox::ReadPackedHeader(good.data(), good.size(), h));
  EXPECT_EQ(h.unpackedSize, 40000u);
  EXPECT_FALSE(sfxbox::ReadPackedHeader(good.data(), 15, h));
  Bytes wrong = good;
  wrong[3] = '?';
  EXPECT_FALSE(sfxbox::ReadPackedHeader(wrong.data(), wrong.size(), h));
  Out o;
  EXPECT_NE(sfxbox::UnpackHead(wrong.data(), wrong.size(), Collect, &o).status, 0);
  EXPECT_TRUE(o.bytes.empty());
  // The window is written in pieces of 32,768 bytes; a refused write stops with 101.
  Out whole;
  sfxbox::UnpackResult r = sfxbox::UnpackHead(good.data(), good.size(), Collect, &whole);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(whole.bytes, Bytes(40000, 'z'));
  Out refused;
  refused.refuse = true;
  r = sfxbox::UnpackHead(good.data(), good.size(), Collect, &refused);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.produced, 0u);
}

}  // namespace
