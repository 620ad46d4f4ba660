// gzip member headers, the trailer checks and the raw deflate/inflate pair, in memory.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "gzip_format.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<unsigned char>;

class Mem : public gz::Source {
 public:
  explicit Mem(Bytes d) : d_(std::move(d)) {}
  std::int64_t Read(void* b, std::int64_t n) override {
    std::int64_t left = static_cast<std::int64_t>(d_.size()) - pos_;
    if (left <= 0) return 0;
    if (n > left) n = left;
    std::memcpy(b, d_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  bool Seek(std::int64_t p) override { return p >= 0 && (pos_ = p, true); }
  std::int64_t Tell() override { return pos_; }
  std::int64_t Size() override { return static_cast<std::int64_t>(d_.size()); }

 private:
  Bytes d_;
  std::int64_t pos_ = 0;
};

class Out : public gz::Sink {
 public:
  bool Write(const void* d, std::size_t n) override {
    if (failAfter >= 0 && bytes.size() + n > static_cast<std::size_t>(failAfter)) return false;
    auto p = static_cast<const unsigned char*>(d);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  Bytes bytes;
  long failAfter = -1;
};

Bytes Deflate(const Bytes& data) {
  Mem in(data);
  Out out;
  EXPECT_EQ(gz::DeflateMember(in, 6, out, nullptr), 0);
  return out.bytes;
}

// A member with the given flags and fields in front of the deflate data and trailer.
Bytes Member(std::uint8_t flags, const Bytes& data, const std::string& name = "",
             const Bytes& extra = {}, const std::string& comment = "") {
  Bytes m = {0x1F, 0x8B, 8, flags, 0x10, 0x20, 0x30, 0x40, 0, 3};
  if (flags & gz::kFlagExtra) {
    m.push_back(static_cast<unsigned char>(extra.size()));
    m.push_back(static_cast<unsigned char>(extra.size() >> 8));
    m.insert(m.end(), extra.begin(), extra.end());
  }
  if (flags & gz::kFlagName) {
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
  }
  if (flags & gz::kFlagComment) {
    m.insert(m.end(), comment.begin(), comment.end());
    m.push_back(0);
  }
  Bytes body = Deflate(data);
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

int Inflate(const Bytes& file, Bytes* out = nullptr) {
  Mem in(file);
  gz::MemberHeader h;
  int rc = gz::ReadGzipHeader(in, h);
  if (rc != 0) return rc;
  Out sink;
  rc = gz::InflateMember(in, in.Size() - h.dataOffset - 8, sink, nullptr);
  if (out) *out = sink.bytes;
  return rc;
}

TEST(GzipHeader, FieldsAndFlags) {
  Bytes data = zktest::RandomBytes(3000, 5);
  struct Case {
    std::uint8_t flags;
    bool named;
  } cases[] = {{0, false}, {gz::kFlagName, true}, {gz::kFlagText | gz::kFlagName, true},
               {gz::kFlagExtra | gz::kFlagName | gz::kFlagComment, true},
               {gz::kFlagExtra, false}, {gz::kFlagComment | 0xE0, false}};
  for (const auto& c : cases) {
    Bytes extra(300, 0xEE);
    Bytes f = Member(c.flags, data, "name.txt", extra, "a comment");
    Mem in(f);
    gz::MemberHeader h;
    ASSERT_EQ(gz::ReadGzipHeader(in, h), 0) << int(c.flags);
    EXPECT_EQ(h.hasName, c.named);
    if (c.named) { EXPECT_EQ(h.name, "name.txt"); }
    EXPECT_EQ(h.mtime, 0x40302010u);
    EXPECT_EQ(h.os, 3);
    std::size_t expectOffset = 10 + ((c.flags & gz::kFlagExtra) ? 302 : 0) +
                               (c.named ? 9 : 0) + ((c.flags & gz::kFlagComment) ? 10 : 0);
    EXPECT_EQ(h.dataOffset, static_cast<std::int64_t>(expectOffset));
    Bytes out;
    EXPECT_EQ(Inflate(f, &out), 0);
    EXPECT_EQ(out, data);
  }
}

TEST(GzipHeader, RefusedAndShortHeaders) {
  Bytes f = Member(gz::kFlagName | gz::kFlagHeaderCrc, {1, 2, 3}, "x");
  Mem in(f);
  gz::MemberHeader h;
  EXPECT_EQ(gz::ReadGzipHeader(in, h), 9960);
  for (Bytes shortOne : {Bytes{0x1F, 0x8B, 8}, Bytes{0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3, 'a'},
                         Bytes{0x1F, 0x8B, 8, 4, 0, 0, 0, 0, 0, 3, 9, 0, 1}}) {
    Mem s(shortOne);
    EXPECT_EQ(gz::ReadGzipHeader(s, h), 5);
  }
  std::string longName(400, 'n');
  Bytes named = Member(gz::kFlagName, {1}, longName);
  Mem l(named);
  ASSERT_EQ(gz::ReadGzipHeader(l, h), 0);
  EXPECT_EQ(h.name.size(), 255u);
  EXPECT_EQ(h.dataOffset, 10 + 401);
}

TEST(GzipHeader, WrittenHeaderBytes) {
  Bytes h = gz::BuildGzipHeader(0x01020304, "A.TXT");
  EXPECT_EQ(h, (Bytes{0x1F, 0x8B, 8, 8, 4, 3, 2, 1, 0, 14, 'A', '.', 'T', 'X', 'T', 0}));
  EXPECT_EQ(gz::HostCode(3), 5);
  EXPECT_EQ(gz::HostCode(14), 3);
  EXPECT_EQ(gz::HostCode(0), 0);
  EXPECT_EQ(gz::HostCode(255), 0);
}

TEST(GzipData, TrailerChecks) {
  Bytes data = zktest::RandomBytes(70000, 9);
  Bytes good = Member(gz::kFlagName, data, "d");
  Bytes badCrc = good, badSize = good;
  badCrc[badCrc.size() - 8] ^= 1;
  badSize[badSize.size() - 1] ^= 1;
  EXPECT_EQ(Inflate(good), 0);
  EXPECT_EQ(Inflate(badCrc), 9962);
  EXPECT_EQ(Inflate(badSize), 9962);
  Bytes cut(good.begin(), good.end() - 100);
  EXPECT_EQ(Inflate(cut), 9964);
  Bytes damaged = good;
  damaged[20] ^= 0xFF;
  damaged[21] ^= 0xFF;
  int rc = Inflate(damaged);
  EXPECT_TRUE(rc == 9964 || rc == 9962) << rc;
  Bytes garbage = good;
  garbage.insert(garbage.end(), {0, 0, 0, 0});
  EXPECT_EQ(Inflate(garbage), 9964);
}

// Members one behind the other are one file, as gzip -d makes it; what follows a member and
// is no whole member is damage.
TEST(GzipData, MembersOneBehindTheOther) {
  Bytes a = zktest::RandomBytes(70000, 9), b = {7}, c(30000, 'c');
  Bytes one = Member(gz::kFlagName, a, "d"), two = Member(0, b), three = Member(gz::kFlagComment, c, "", {}, "x");
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  all.insert(all.end(), c.begin(), c.end());
  Bytes joined = one;
  joined.insert(joined.end(), two.begin(), two.end());
  joined.insert(joined.end(), three.begin(), three.end());
  Bytes out;
  EXPECT_EQ(Inflate(joined, &out), 0);
  EXPECT_TRUE(out == all);
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"a second member cut short", Bytes(joined.begin(), joined.end() - 3), 9964},
      {"a second header alone", [&] { Bytes f = one; f.insert(f.end(), two.begin(), two.begin() + 10); return f; }(), 9964},
      {"a second member with a bad trailer", [&] { Bytes f = joined; f[f.size() - 5] ^= 1; return f; }(), 9962},
      {"a second header with a header CRC", [&] { Bytes f = one; Bytes h = Member(gz::kFlagHeaderCrc, b); f.insert(f.end(), h.begin(), h.end()); return f; }(), 9960},
      {"bytes that are no member", [&] { Bytes f = one; f.insert(f.end(), {0x1F, 0x8C, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}); return f; }(), 9964},
  };
  for (const auto& k : cases) EXPECT_EQ(Inflate(k.file), k.status) << k.what;
}

TEST(GzipData, WriteFailureAndCancel) {
  Bytes data = zktest::RandomBytes(50000, 2);
  Bytes f = Member(0, data);
  Mem in(f);
  gz::MemberHeader h;
  ASSERT_EQ(gz::ReadGzipHeader(in, h), 0);
  Out sink;
  sink.failAfter = 1000;
  EXPECT_EQ(gz::InflateMember(in, in.Size() - h.dataOffset - 8, sink, nullptr), 101);
  Mem src(data);
  Out packed;
  packed.failAfter = 10;
  EXPECT_EQ(gz::DeflateMember(src, 4, packed, nullptr), 101);
  Mem src2(data);
  Out packed2;
  EXPECT_EQ(gz::DeflateMember(src2, 4, packed2, [](std::size_t) { return false; }), 2926);
}

TEST(GzipData, SampleFiles) {
  struct Case {
    const char* file;
    int status;
    std::size_t size;
    std::uint32_t crc;
  } cases[] = {{"gz/t.txt.gz", 0, 2, 0x3224b088},
               {"gz/lorem-ipsum.txt.gz", 0, 144060, 0xb9034f7e},
               {"gz/multiple.gz", 0, 2, 0x9e83486d}};  // "a" and "b", as gzip -dc gives them
  for (const auto& c : cases) {
    ZK_REQUIRE_FIXTURE(p, c.file);
    Bytes out;
    EXPECT_EQ(Inflate(zktest::ReadFile(p), &out), c.status) << c.file;
    EXPECT_EQ(out.size(), c.size);
    EXPECT_EQ(crc32(0, out.data(), static_cast<uInt>(out.size())), c.crc);
  }
}

}  // namespace
