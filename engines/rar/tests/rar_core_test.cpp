// The codec and reader core on its own: ciphers, both decoders over the samples, and
// bounded handling of damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "../../../tests/support/zk_test.h"
#include "rar_crypt.h"
#include "rar_input.h"
#include "rar_reader.h"
#include "rar_test_util.h"
#include "rar_unpack.h"

using rartest::Bytes;
using rartest::MemFile;

namespace {

class VecSink : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n) override {
    data.insert(data.end(), d, d + n);
    return data.size() <= limit;
  }
  Bytes data;
  std::size_t limit = 1u << 28;
};

class BytesSource : public rar::PackedSource {
 public:
  explicit BytesSource(const Bytes& b) : b_(b) {}
  int Read(std::uint8_t* buf, int n) override {
    int k = static_cast<int>(std::min<std::size_t>(n, b_.size() - pos_));
    if (k > 0) std::memcpy(buf, b_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

struct CoreEntry {
  rar::RarBlock block;
  Bytes data;
  rar::UnpackResult result = rar::UnpackResult::kOk;
};

// Walks a single-volume archive with the core alone and decodes every file entry.
std::vector<CoreEntry> CoreExtract(const Bytes& archive, const char* password = nullptr,
                                   std::uint16_t* walkStatus = nullptr) {
  std::vector<CoreEntry> out;
  MemFile file(archive);
  rar::RarReader reader(file);
  rar::MainHeaderInfo main;
  std::uint16_t st = 0;
  if (!reader.FindMainHeader(main, st)) {
    if (walkStatus) *walkStatus = 9970;
    return out;
  }
  rar::FirstHeaderInfo first;
  std::uint32_t offset = main.offset + main.size;
  if (reader.FindFirstFileHeader(offset, first, st)) offset = first.offset;
  rar::RarUnpacker unpacker;
  rar::RarCipher cipher;
  bool solid = (main.flags & rar::kMainSolid) != 0;
  int ordinal = 1;
  for (;;) {
    CoreEntry e;
    auto r = reader.ReadBlock(offset, false, true, e.block, st);
    if (r != rar::BlockResult::kBlock) break;
    offset = static_cast<std::uint32_t>(e.block.next);
    if (!e.block.isEntry || e.block.IsDirectory()) continue;
    int cipherVersion = 0;
    if ((e.block.flags & rar::kFileEncrypted) && password) {
      cipher.Rar20SetKey(password);
      cipherVersion = e.block.version == 15 ? 15 : 20;
    }
    rar::EntryInput in;
    file.Seek(e.block.offset + e.block.headerSize);
    in.Start(&file, e.block.packedSize, false, cipherVersion, &cipher);
    VecSink sink;
    if (e.block.method == 0x30) {
      Bytes buf(e.block.packedSize);
      int n = in.Read(buf.data(), static_cast<int>(buf.size()));
      buf.resize(std::min<std::size_t>(n, e.block.size));
      sink.data = buf;
    } else if (e.block.version == 15) {
      e.result = unpacker.Unpack15(in, sink, e.block.size, solid && ordinal > 1);
    } else {
      e.result = unpacker.Unpack20(in, sink, e.block.size, (e.block.flags & rar::kFileSolid) != 0);
    }
    e.data = sink.data;
    out.push_back(e);
    ordinal++;
  }
  if (walkStatus) *walkStatus = st;
  return out;
}

Bytes Load(const std::filesystem::path& p) { return zktest::ReadFile(p); }

}  // namespace

TEST(RarCipher, Rar15CryptTwiceGivesInputBack) {
  Bytes data = zktest::RandomBytes(1000, 7), copy = data;
  rar::RarCipher a, b;
  a.Rar15SetKey("secret");
  b.Rar15SetKey("secret");
  a.Rar15Crypt(copy.data(), copy.size());
  EXPECT_NE(copy, data);
  b.Rar15Crypt(copy.data(), copy.size());
  EXPECT_EQ(copy, data);
}

TEST(RarCipher, Rar20BlocksRoundTripInAnySplit) {
  Bytes data = zktest::RandomBytes(16352, 3), enc = data;
  rar::RarCipher e;
  e.Rar20SetKey("password");
  for (std::size_t i = 0; i < enc.size(); i += 16) e.Rar20EncryptBlock(enc.data() + i);
  EXPECT_NE(enc, data);
  // Decrypting in one piece and in pieces of 8192 and 8160 bytes gives the same.
  Bytes one = enc, two = enc;
  rar::RarCipher d1, d2;
  d1.Rar20SetKey("password");
  d2.Rar20SetKey("password");
  for (std::size_t i = 0; i < one.size(); i += 16) d1.Rar20DecryptBlock(one.data() + i);
  for (std::size_t i = 0; i < 8192; i += 16) d2.Rar20DecryptBlock(two.data() + i);
  for (std::size_t i = 8192; i < two.size(); i += 16) d2.Rar20DecryptBlock(two.data() + i);
  EXPECT_EQ(one, data);
  EXPECT_EQ(two, data);
}

struct SampleCase {
  const char* file;
  const char* password;
};

class RarCoreSample : public testing::TestWithParam<SampleCase> {};

// Every decodable entry of the samples comes out with its stored size and CRC.
TEST_P(RarCoreSample, DecodesWithStoredCrc) {
  ZK_REQUIRE_FIXTURE(path, std::string("rar/") + GetParam().file);
  std::uint16_t st = 0;
  auto entries = CoreExtract(Load(path), GetParam().password, &st);
  ASSERT_FALSE(entries.empty());
  for (const auto& e : entries) {
    SCOPED_TRACE(e.block.name);
    if (e.block.version != 15 && e.block.version != 20) continue;
    if (e.block.flags & (rar::kFileSplitBefore | rar::kFileSplitAfter)) continue;
    EXPECT_EQ(e.result, rar::UnpackResult::kOk);
    EXPECT_EQ(e.data.size(), e.block.size);
    EXPECT_EQ(rartest::Crc32(e.data), e.block.crc32);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RarCoreSample,
    testing::Values(SampleCase{"rar15-comment.rar", nullptr}, SampleCase{"Rar15.rar", nullptr},
                    SampleCase{"BoatModernEnglish-regular-unpack15-dos.rar", nullptr},
                    SampleCase{"rar15-password-compressed.rar", "password"},
                    SampleCase{"rar20-password-stored.rar", "password"},
                    SampleCase{"test_v2.rar", nullptr}, SampleCase{"test_v2solid5.rar", nullptr},
                    SampleCase{"BoatModernEnglish-audio-text-unpack20.rar", nullptr},
                    SampleCase{"rar202-comment-psw.rar", "password"},
                    SampleCase{"rar202-comment-nopsw.rar", nullptr},
                    SampleCase{"rar2-unix-owner.rar", nullptr},
                    SampleCase{"test_read_format_rar2_v20.rar", nullptr}),
    [](const testing::TestParamInfo<SampleCase>& i) {
      std::string n = i.param.file;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// ---------------------------------------------------------------------------------------------
// RAR 2.0 streams built bit by bit: fixed-length codes for every table, so that the code of
// symbol i is i itself (main 9 bits, distance 6, repeat length 5, bit lengths 5).

namespace {

class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
      if (fill_ == 0) out.push_back(0);
      if ((value >> i) & 1) out.back() |= static_cast<std::uint8_t>(0x80 >> fill_);
      fill_ = (fill_ + 1) & 7;
    }
  }
  Bytes out;

 private:
  int fill_ = 0;
};

struct Stream20 {
  BitWriter w;
  // A table block with the fixed lengths (previous lengths: cleared, or those same lengths).
  void Tables(bool keepOld = false) {
    w.Put(0, 1);                // not audio
    w.Put(keepOld ? 1 : 0, 1);  // keep previous lengths
    for (int i = 0; i < 19; i++) w.Put(5, 4);
    auto put = [&](int len, int count) {
      for (int i = 0; i < count; i++) w.Put(keepOld ? 0 : len, 5);  // deltas against old
    };
    put(9, 298);
    put(6, 48);
    put(5, 28);
  }
  void Literal(std::uint8_t b) { w.Put(b, 9); }
  // Length 3 + base(i) with extra bits, distance slot d with extra bits.
  void Match(int lengthSlot, std::uint32_t lengthExtra, int lengthBits, int distSlot,
             std::uint32_t distExtra, int distBits) {
    w.Put(270 + lengthSlot, 9);
    if (lengthBits) w.Put(lengthExtra, lengthBits);
    w.Put(distSlot, 6);
    if (distBits) w.Put(distExtra, distBits);
  }
  void RepeatDistance(int back, int lengthSlot) {
    w.Put(256 + back, 9);
    w.Put(lengthSlot, 5);
  }
  void Switch() { w.Put(269, 9); }
  Bytes Done() {
    w.Put(0, 16);
    return w.out;
  }
};

Bytes Decode20(rar::RarUnpacker& u, const Bytes& stream, std::size_t size, bool solid,
               rar::UnpackResult* result = nullptr) {
  BytesSource src(stream);
  VecSink sink;
  auto r = u.Unpack20(src, sink, size, solid);
  if (result) *result = r;
  return sink.data;
}

}  // namespace

TEST(RarUnpack20, ShortMatchAtDistanceOneRepeatsTheLastByte) {
  Stream20 s;
  s.Tables();
  s.Literal('a');
  s.Match(0, 0, 0, 0, 0, 0);  // length 3, distance 1
  rar::RarUnpacker u;
  rar::UnpackResult r;
  Bytes out = Decode20(u, s.Done(), 4, false, &r);
  EXPECT_EQ(r, rar::UnpackResult::kOk);
  EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 'a'}));
}

TEST(RarUnpack20, RepeatDistanceLengthGrowsWithTheDistance) {
  struct Case {
    std::uint32_t distance;
    int slot, bits;
    std::uint32_t extra;
    std::size_t repeatLength;  // 2 + bonus
  };
  // Slots: 300 = 257 + 43 (slot 16, 7 bits); 10000 = 8193 + 1807 (slot 26, 12 bits).
  for (Case c : {Case{300, 16, 7, 43, 3}, Case{10000, 26, 12, 1807, 4}}) {
    SCOPED_TRACE(c.distance);
    Stream20 s;
    s.Tables();
    Bytes expect;
    for (std::uint32_t i = 0; i < c.distance; i++) {
      std::uint8_t b = static_cast<std::uint8_t>(i * 7 + 1);
      s.Literal(b);
      expect.push_back(b);
    }
    s.Match(0, 0, 0, c.slot, c.extra, c.bits);  // length 3 (+1 from 8192 on)
    std::size_t matchLength = 3 + (c.distance >= 0x2000 ? 1 : 0);
    for (std::size_t i = 0; i < matchLength; i++) expect.push_back(expect[expect.size() - c.distance]);
    s.RepeatDistance(1, 0);  // the newest distance, length 2 + bonus
    for (std::size_t i = 0; i < c.repeatLength; i++)
      expect.push_back(expect[expect.size() - c.distance]);
    rar::RarUnpacker u;
    rar::UnpackResult r;
    Bytes out = Decode20(u, s.Done(), expect.size(), false, &r);
    EXPECT_EQ(r, rar::UnpackResult::kOk);
    EXPECT_EQ(out, expect);
  }
}

TEST(RarUnpack20, OutputPastTheWindowSizeFlushesWithoutLoss) {
  Stream20 s;
  s.Tables();
  Bytes expect;
  for (int i = 0; i < 256; i++) {
    s.Literal(static_cast<std::uint8_t>(i));
    expect.push_back(static_cast<std::uint8_t>(i));
  }
  // Length 3 + 224 + 31 = 258 at distance 256, until past 1.5 MB.
  const std::size_t total = 1572864 + 100;
  while (expect.size() < total) {
    s.Match(27, 31, 5, 15, 63, 6);  // 193 + 63
    for (int i = 0; i < 258; i++) expect.push_back(expect[expect.size() - 256]);
  }
  expect.resize(total);
  rar::RarUnpacker u;
  rar::UnpackResult r;
  Bytes out = Decode20(u, s.Done(), total, false, &r);
  EXPECT_EQ(r, rar::UnpackResult::kOk);
  ASSERT_EQ(out.size(), total);
  EXPECT_TRUE(out == expect);
}

TEST(RarUnpack20, TablesReadAtTheEndServeTheNextSolidFile) {
  Stream20 first;
  first.Tables();
  first.Literal('x');
  first.Literal('y');
  first.Switch();           // new tables at the very end of the file
  first.Tables(true);       // the same lengths, sent as deltas 0
  Stream20 second;          // no tables of its own
  second.Literal('z');
  second.Match(0, 0, 0, 1, 0, 0);  // length 3, distance 2
  rar::RarUnpacker u;
  rar::UnpackResult r;
  EXPECT_EQ(Decode20(u, first.Done(), 2, false, &r), (Bytes{'x', 'y'}));
  EXPECT_EQ(r, rar::UnpackResult::kOk);
  EXPECT_EQ(Decode20(u, second.Done(), 4, true, &r), (Bytes{'z', 'y', 'z', 'y'}));
  EXPECT_EQ(r, rar::UnpackResult::kOk);
}

TEST(RarUnpack20, DamagedStreamsEndWithAStatus) {
  struct Case {
    const char* what;
    std::function<Bytes()> build;
    std::size_t size;
  };
  std::vector<Case> cases = {
      {"distance before the first byte",
       [] {
         Stream20 s;
         s.Tables();
         s.Literal('a');
         s.Match(0, 0, 0, 3, 0, 0);  // distance 4
         return s.Done();
       },
       10},
      {"repeat of a length code with nothing before it",
       [] {
         BitWriter w;
         w.Put(0, 2);
         for (int i = 0; i < 19; i++) w.Put(5, 4);
         w.Put(16, 5);
         w.Put(0, 16);
         return w.out;
       },
       10},
      {"stream ends early",
       [] {
         Stream20 s;
         s.Tables();
         s.Literal('a');
         Bytes b = s.w.out;
         return b;
       },
       100000},
      {"empty stream", [] { return Bytes(); }, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rar::RarUnpacker u;
    rar::UnpackResult r;
    Bytes out = Decode20(u, c.build(), c.size, false, &r);
    EXPECT_EQ(r, rar::UnpackResult::kDamaged);
    EXPECT_LT(out.size(), c.size);
  }
}

// Four audio channels with the starting weights (all 0): each byte is its channel's previous
// byte minus the delta, so byte i comes from channel i mod 4.
TEST(RarUnpack20, AudioChannelsInterleave) {
  BitWriter w;
  w.Put(1, 1);  // audio
  w.Put(0, 1);  // fresh lengths
  w.Put(3, 2);  // four channels
  for (int i = 0; i < 19; i++) w.Put(5, 4);
  for (int i = 0; i < 4 * 257; i++) w.Put(9, 5);  // every delta code 9 bits long
  const std::uint8_t delta[4] = {255, 0, 254, 1};
  const int perChannel = 31;  // the weights first move after 32 bytes of a channel
  Bytes expect;
  for (int n = 1; n <= perChannel; n++)
    for (int c = 0; c < 4; c++) {
      w.Put(delta[c], 9);
      const std::uint8_t v[4] = {static_cast<std::uint8_t>(n), 0, static_cast<std::uint8_t>(2 * n),
                                 static_cast<std::uint8_t>(256 - n)};
      expect.push_back(v[c]);
    }
  w.Put(0, 16);
  rar::RarUnpacker u;
  rar::UnpackResult r;
  Bytes out = Decode20(u, w.out, expect.size(), false, &r);
  EXPECT_EQ(r, rar::UnpackResult::kOk);
  EXPECT_EQ(out, expect);
}
