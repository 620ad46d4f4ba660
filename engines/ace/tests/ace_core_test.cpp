// The ACE core on the samples and on crafted streams: header search, the block walk, the
// decoder (stored, LZ77, solid), comments and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../../../tests/support/zk_test.h"
#include "ace_codec.h"
#include "ace_encoder.h"
#include "ace_reader.h"
#include "ace_test_util.h"

using acetest::Bytes;
using acetest::Expected;
using acetest::Manifest;

namespace {


TEST(AceCore, SamplesDecodeToTheManifestsContents) {
  ZK_REQUIRE_FIXTURE(dir, "ace/MANIFEST.md");
  auto manifest = Manifest();
  ASSERT_EQ(manifest.size(), 6u);
  for (const auto& [sample, expected] : manifest) {
    SCOPED_TRACE(sample);
    Bytes archive = zktest::ReadFile(zktest::FixturesDir() / "ace" / sample);
    std::uint16_t status = 0;
    auto walked = acetest::WalkAll(archive, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(walked.size(), expected.size());
    std::map<std::string, const acetest::Walked*> byName;
    for (const auto& w : walked) byName[w.name] = &w;
    for (const auto& e : expected) {
      std::string key = e.dir ? e.name + "\\" : e.name;
      ASSERT_TRUE(byName.count(key)) << key;
      const auto& w = *byName[key];
      EXPECT_EQ(w.block.IsDirectory(), e.dir) << key;
      if (e.dir) continue;
      EXPECT_TRUE(w.crcOk) << key;
      EXPECT_EQ(w.data.size(), e.size) << key;
      EXPECT_EQ(acetest::ZipCrc(w.data), e.crc) << key;
    }
  }
}

TEST(AceCore, CommentsOfTheSample) {
  ZK_REQUIRE_FIXTURE(path, "ace/ALCHT.ACE");
  acetest::MemFile f(zktest::ReadFile(path));
  ace::MainHeader mh;
  std::uint16_t st = 0;
  ASSERT_TRUE(ace::FindMainHeader(f, mh, st));
  ASSERT_TRUE(mh.flags & ace::kMainComment);
  std::string text;
  ASSERT_TRUE(ace::ReadComment(f, mh.commentOffset, text));
  EXPECT_EQ(text, "main comment");
  std::uint32_t first = 0;
  std::uint8_t dict = 0;
  ASSERT_TRUE(ace::FindFirstFileHeader(f, mh.offset + mh.totalSize, first, dict));
  ace::Block b;
  ASSERT_EQ(ace::ReadBlock(f, first, true, b, st), ace::BlockResult::kOk);
  EXPECT_EQ(b.comment, "file comment");
}

TEST(AceCore, HeaderSearchSkipsAHeadAndFalseSignatures) {
  Bytes plain = acetest::StoredArchive({{"a.txt", Bytes{'h', 'i'}}});
  struct Case {
    std::size_t headSize;
    bool fakeSignature;
    bool found;
  } cases[] = {{0, false, true}, {1000, true, true}, {61000, false, true}, {61440, false, false}};
  for (const Case& c : cases) {
    Bytes b(c.headSize, 'x');
    if (c.fakeSignature) std::memcpy(b.data() + 100, "\0\0\0\0\0\0\0**ACE**", 14);
    b.insert(b.end(), plain.begin(), plain.end());
    acetest::MemFile f(b);
    ace::MainHeader mh;
    std::uint16_t st = 0;
    EXPECT_EQ(ace::FindMainHeader(f, mh, st), c.found) << c.headSize;
    if (c.found) {
      EXPECT_EQ(mh.offset, c.headSize);
    } else {
      EXPECT_EQ(st, ace::kStatusNotAce);
    }
  }
}

TEST(AceCore, DamagedStreamsEndWithoutHanging) {
  ZK_REQUIRE_FIXTURE(path, "ace/Ace.method1.ace");
  Bytes archive = zktest::ReadFile(path);
  // Flip bytes inside the packed data of the first file and cut the archive short.
  for (std::size_t at : {300u, 2000u, 30000u}) {
    Bytes b = archive;
    b[at] ^= 0x55;
    std::uint16_t st = 0;
    auto w = acetest::WalkAll(b, st);
    bool allOk = true;
    for (const auto& e : w) allOk = allOk && e.crcOk;
    EXPECT_FALSE(allOk) << at;
  }
  Bytes cut(archive.begin(), archive.begin() + 20000);
  std::uint16_t st = 0;
  auto w = acetest::WalkAll(cut, st);
  ASSERT_FALSE(w.empty());
  bool allOk = true;
  for (const auto& e : w) allOk = allOk && e.crcOk;
  EXPECT_FALSE(allOk);
}

TEST(AceCore, WidthSortOrdersLargestFirst) {
  std::uint8_t w[] = {3, 1, 3, 2, 0, 3, 1};
  std::uint16_t s[7];
  ace::SortByWidth(w, s, 6);
  for (int i = 1; i < 7; i++) EXPECT_GE(w[i - 1], w[i]);
  std::uint8_t orig[] = {3, 1, 3, 2, 0, 3, 1};
  for (int i = 0; i < 7; i++) EXPECT_EQ(orig[s[i]], w[i]);
}

TEST(AceCore, DecodeTableLimits) {
  std::uint16_t table[2048];
  // A full table ends the fill; further codes are never reached.
  std::uint8_t over[3] = {1, 1, 1};
  EXPECT_TRUE(ace::MakeDecodeTable(11, 2, over, table));
  std::uint8_t tooWide[2] = {12, 1};
  EXPECT_FALSE(ace::MakeDecodeTable(11, 1, tooWide, table));
  // One used symbol fills the table and is read with one bit.
  std::uint8_t single[3] = {0, 5, 0};
  ASSERT_TRUE(ace::MakeDecodeTable(11, 2, single, table));
  EXPECT_EQ(single[1], 1);
  EXPECT_EQ(table[0], 1);
}

}  // namespace

namespace {

class VecSource : public ace::PackSource {
 public:
  explicit VecSource(const Bytes& d) : d_(d) {}
  int Read(void* b, int n) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), d_.size() - pos_);
    std::memcpy(b, d_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& d_;
  std::size_t pos_ = 0;
};
class VecSink : public ace::PackSink {
 public:
  int Write(const void* b, int n) override {
    auto* p = static_cast<const std::uint8_t*>(b);
    out.insert(out.end(), p, p + n);
    return n;
  }
  Bytes out;
};
class BufSource : public ace::ByteSource {
 public:
  explicit BufSource(const Bytes& d) : d_(d) {}
  int Read(void* b, int n) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), d_.size() - pos_);
    std::memcpy(b, d_.data() + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const Bytes& d_;
  std::size_t pos_ = 0;
};

Bytes TextLike(std::size_t n, unsigned seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma\n", "delta ", "epsilon, ", "zeta. "};
  Bytes b;
  unsigned x = seed;
  while (b.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 6];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes Decode(const Bytes& packed, std::uint32_t size, ace::Decoder& dec, bool solid, int ordinal,
             std::uint32_t* crc) {
  BufSource src(packed);
  dec.InitEntry(&src, size, static_cast<std::uint32_t>(packed.size()), solid, ordinal, 1);
  Bytes out;
  std::uint8_t chunk[ace::Decoder::kChunk];
  while (!dec.Done()) {
    int n = dec.DecodeChunk(chunk);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  *crc = dec.crc();
  return out;
}

TEST(AceCore, EncoderRoundTripsAcrossDictionariesAndLevels) {
  Bytes runs(70000, 'a');
  for (std::size_t i = 0; i < runs.size(); i += 997) runs[i] = static_cast<std::uint8_t>(i);
  struct Case {
    const char* what;
    Bytes data;
    int dict;
    int level;
  } cases[] = {
      {"tiny", Bytes{'x', 'y'}, 64, 1},
      {"text", TextLike(50000, 1), 64, 1},
      {"text level 4", TextLike(50000, 2), 64, 4},
      {"runs", runs, 64, 2},
      {"slides the window", TextLike(300000, 3), 64, 3},
      {"1 MB", TextLike(400000, 4), 1024, 4},
      {"256 KB", TextLike(600000, 5), 256, 1},
      {"random", zktest::RandomBytes(40000, 7), 128, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ace::Encoder enc;
    ASSERT_TRUE(enc.Setup(c.dict, c.level));
    VecSource src(c.data);
    VecSink sink;
    enc.PackFile(&src, &sink, static_cast<std::uint32_t>(c.data.size()), false);
    ASSERT_EQ(enc.status, 0);
    EXPECT_EQ(enc.crc, ace::Crc32Update(0xFFFFFFFFu, c.data.data(), c.data.size()));
    EXPECT_EQ(enc.packedWritten, sink.out.size());
    EXPECT_EQ(sink.out.size() % 4, 0u);
    auto dec = std::make_unique<ace::Decoder>();
    std::uint32_t crc = 0;
    Bytes back = Decode(sink.out, static_cast<std::uint32_t>(c.data.size()), *dec, false, 1, &crc);
    EXPECT_EQ(back, c.data);
    EXPECT_EQ(crc, enc.crc);
    if (std::string(c.what) == "random") { EXPECT_TRUE(enc.storedFallback); }
    if (std::string(c.what) == "runs") { EXPECT_LT(sink.out.size(), 4000u); }
  }
}

TEST(AceCore, SolidStreamMatchesIntoThePreviousFile) {
  Bytes a = zktest::RandomBytes(30000, 11), b = a;
  b[100] ^= 1;
  ace::Encoder enc;
  ASSERT_TRUE(enc.Setup(64, 2));
  VecSource sa(a), sb(b);
  VecSink pa, pb;
  enc.PackFile(&sa, &pa, 30000, false);
  enc.PackFile(&sb, &pb, 30000, true);
  EXPECT_LT(pb.out.size(), 1000u);
  auto dec = std::make_unique<ace::Decoder>();
  std::uint32_t crc = 0;
  EXPECT_EQ(Decode(pa.out, 30000, *dec, true, 1, &crc), a);
  EXPECT_EQ(Decode(pb.out, 30000, *dec, true, 2, &crc), b);
}

// Files packed one after another by one encoder each start a stream of their own: the window
// still holds the bytes of the earlier files, which a decoder of the entry does not have, so no
// match may reach below the file's first byte. Text of three letters repeats within its first
// bytes, which sends the match finder through the hashes of later positions.
TEST(AceCore, EachNonSolidFileDecodesWithoutTheEarlierFiles) {
  auto letters = [](std::size_t n, unsigned seed) {
    Bytes b(n);
    unsigned x = seed;
    for (auto& c : b) {
      x = x * 1103515245u + 12345u;
      c = static_cast<std::uint8_t>('a' + (x >> 16) % 3);
    }
    return b;
  };
  for (int dict : {64, 128}) {
    SCOPED_TRACE(dict);
    ace::Encoder enc;
    ASSERT_TRUE(enc.Setup(dict, 1));
    // Larger than the window: the window slides and its lower half keeps these bytes.
    const Bytes first = letters(static_cast<std::size_t>(dict) * 1024 + 40000, 1);
    VecSource s0(first);
    VecSink p0;
    enc.PackFile(&s0, &p0, static_cast<std::uint32_t>(first.size()), false);
    int wrong = 0;
    for (unsigned i = 0; i < 60; i++) {
      const Bytes data = letters(100 + 83 * i, 100 + i);
      VecSource src(data);
      VecSink sink;
      enc.PackFile(&src, &sink, static_cast<std::uint32_t>(data.size()), false);
      ASSERT_EQ(enc.status, 0);
      ASSERT_FALSE(enc.storedFallback);
      auto dec = std::make_unique<ace::Decoder>();
      std::uint32_t crc = 0;
      if (Decode(sink.out, static_cast<std::uint32_t>(data.size()), *dec, false, 1, &crc) != data ||
          crc != enc.crc)
        wrong++;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(AceCore, CommentsRoundTrip) {
  std::string hundred(100, 'Q');
  std::string high;
  for (int i = 0; i < 600; i++) high += static_cast<char>(128 + (i * 7) % 128);
  Bytes longText = TextLike(3000, 9);
  for (const std::string& text : {std::string("x"), std::string("main comment"), hundred, high,
                                  std::string(longText.begin(), longText.end())}) {
    Bytes packed = ace::PackComment(text);
    ASSERT_FALSE(packed.empty());
    std::string back;
    ASSERT_TRUE(ace::DecodeComment(packed.data(), packed.size(), back));
    EXPECT_EQ(back, text);
  }
}

}  // namespace
