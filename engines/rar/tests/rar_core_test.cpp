// The codec and reader core on its own: ciphers, both decoders over the samples, and
// bounded handling of damaged input.
#include <gtest/gtest.h>

#include <cstring>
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
    std::memcpy(buf, b_.data() + pos_, k);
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
