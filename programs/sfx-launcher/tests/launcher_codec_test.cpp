// The launcher's decoder on streams built bit by bit for its edge cases, and round trips
// through the test side's packer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher_codec.h"
#include "launcher_packer.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace launcher;

struct Decoded {
  bool ok = false;
  Bytes out;
  std::vector<std::uint32_t> writes;
  std::unique_ptr<Trees> trees = std::make_unique<Trees>();
};

Decoded Decode(const Bytes& stream, std::uint32_t size) {
  struct Source {
    const Bytes* s;
    std::size_t at = 0;
    bool Next(std::uint8_t& b) {
      if (at >= s->size()) return false;
      b = (*s)[at++];
      return true;
    }
  } src{&stream};
  Decoded d;
  struct Sink {
    Decoded* d;
    bool Write(const std::uint8_t* p, std::uint32_t n) {
      d->out.insert(d->out.end(), p, p + n);
      d->writes.push_back(n);
      return true;
    }
  } sink{&d};
  auto window = std::make_unique<std::uint8_t[]>(kWindow);
  d.ok = UnpackStub(*d.trees, src, size, sink, window.get());
  return d;
}

// A stream written with the packer's primitives (the trees kept in step with the decoder's).
struct Stream {
  std::unique_ptr<Trees> trees = std::make_unique<Trees>();
  BitWriter w;
  Stream() { trees->Init(); }
  Stream& Literal(std::uint8_t b) {
    PutLiteral(*trees, w, b);
    return *this;
  }
  Stream& Match(std::uint32_t length, std::uint32_t distance) {
    PutMatch(*trees, w, length, distance);
    return *this;
  }
  Bytes Done() {
    w.Flush();
    return w.out;
  }
};

TEST(LauncherDecoder, EdgeCases) {
  // The escape (the second child of the first tree's root) and the 9 bits of 0x41.
  {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(9, 0x41);
    w.Flush();
    Decoded d = Decode(w.out, 1);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.out, (Bytes{0x41}));
    EXPECT_TRUE(d.trees->literal.Known(65));
    EXPECT_FALSE(d.trees->literal.Known(66));
  }
  struct Case {
    const char* what;
    Bytes stream;
    std::uint32_t size;
    Bytes expect;
  };
  std::vector<Case> cases;
  cases.push_back({"length 2 at distance 1 repeats the last byte twice",
                   Stream().Literal('A').Match(2, 1).Done(), 3, Bytes{'A', 'A', 'A'}});
  cases.push_back({"a distance before the start reads zero bytes",
                   Stream().Literal('x').Match(4, 5).Done(), 5, Bytes{'x', 0, 0, 0, 0}});
  cases.push_back({"length 3 needs a distance below 8192, 4 any",
                   Stream().Literal('a').Literal('b').Match(3, 2).Match(4, 3).Done(), 9,
                   Bytes{'a', 'b', 'a', 'b', 'a', 'a', 'b', 'a', 'a'}});
  cases.push_back({"a match longer than what is left is cut", Stream().Literal('z').Match(10, 1).Done(),
                   4, Bytes{'z', 'z', 'z', 'z'}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d = Decode(c.stream, c.size);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.out, c.expect);
  }
}

TEST(LauncherDecoder, WindowWrites) {
  for (std::uint32_t size : {8192u, 8193u, 16384u}) {
    SCOPED_TRACE(size);
    Stream s;
    s.Literal('q');
    for (std::uint32_t left = size - 1; left > 0;) {
      std::uint32_t n = left < 257 ? left : 257;  // the longest match at a distance of 256 or less
      if (n < 3) {
        s.Literal('q');
        --left;
        continue;
      }
      s.Match(n, 1);
      left -= n;
    }
    Decoded d = Decode(s.Done(), size);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.out, Bytes(size, 'q'));
    std::vector<std::uint32_t> want(size / kWindow, kWindow);
    if (size % kWindow) want.push_back(size % kWindow);
    EXPECT_EQ(d.writes, want);
  }
}

TEST(LauncherDecoder, RescaleAtTheLimit) {
  Stream s;
  for (int i = 0; i < 1023; ++i) s.Literal('A');
  Bytes stream = s.Done();
  Decoded before = Decode(stream, 1022);
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.trees->literal.At(0).weight, 1024u);
  EXPECT_EQ(before.trees->literal.At(before.trees->literal.NodeOf('A')).weight, 1022u);
  // The next update halves every leaf first: 511 + 1 + 1, then counts.
  Decoded after = Decode(stream, 1023);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.trees->literal.At(after.trees->literal.NodeOf('A')).weight, 512u);
  EXPECT_EQ(after.trees->literal.At(0).weight, 514u);
  EXPECT_EQ(after.out, Bytes(1023, 'A'));
}

TEST(LauncherDecoder, DamagedInputStops) {
  Bytes packed = Pack(Bytes(5000, 'k'));
  // Cut short: the decoder ends with the input instead of producing the stated size.
  Bytes cut(packed.begin() + 4, packed.begin() + 6);
  Decoded d = Decode(cut, 5000);
  EXPECT_FALSE(d.ok);
  EXPECT_LT(d.out.size(), 5000u);
  // A huge stated size over a short stream does not run on either.
  Decoded huge = Decode(Bytes(16, 0xFF), 0xFFFFFFFFu);
  EXPECT_FALSE(huge.ok);
}

TEST(LauncherPacker, RoundTrips) {
  std::vector<Bytes> inputs;
  inputs.push_back({});
  inputs.push_back(Bytes{7});
  Bytes text;
  const std::string line = "Der Launcher entpackt den Stub und startet ihn.\r\n";
  while (text.size() < 60000) text.insert(text.end(), line.begin(), line.end());
  inputs.push_back(text);
  Bytes noise(30000);
  std::uint32_t x = 1;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  inputs.push_back(noise);
  Bytes mixed = text;
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  mixed.insert(mixed.end(), text.begin(), text.begin() + 20000);
  inputs.push_back(mixed);
  for (const Bytes& in : inputs) {
    SCOPED_TRACE(in.size());
    Bytes packed = Pack(in);
    Bytes out;
    ASSERT_TRUE(Unpack(packed, out));
    EXPECT_EQ(out, in);
  }
  EXPECT_LT(Pack(text).size(), text.size() / 10);
}

// The launcher as built: exactly 8,192 bytes, a 32-bit Windows program that imports from the
// system's kernel and user libraries only.
TEST(LauncherImage, EightKilobytesWithoutARuntime) {
  Bytes image = zktest::ReadFile(zktest::EnginesDir() / "sfx-launcher.exe");
  ASSERT_EQ(image.size(), 8192u);
  ASSERT_EQ(image[0], 'M');
  ASSERT_EQ(image[1], 'Z');
  std::uint32_t pe = image[60] | (image[61] << 8) | (image[62] << 16) | (image[63] << 24);
  ASSERT_LT(pe + 6, image.size());
  EXPECT_EQ(image[pe + 4] | (image[pe + 5] << 8), 0x14C);  // i386
  std::string text(image.begin(), image.end());
  for (const char* dll : {"msvcrt", "MSVCRT", "libgcc", "libstdc"})
    EXPECT_EQ(text.find(dll), std::string::npos) << dll;
  EXPECT_NE(text.find("KERNEL32.dll"), std::string::npos);
}

}  // namespace
