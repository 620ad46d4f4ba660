// The packer's streams decode to the same bytes with Custra's decoder and with the RAR engine's
// 2.0 unpacker, and, put into a RAR 2.0 file header, with unar.
#include <cstring>

#include "custra_test_util.h"
#include "frame/frame.h"
#include "packer.h"
#include "rar_test_util.h"
#include "rar_unpack.h"
#include "unpack.h"

namespace {

using namespace custra;
using Bytes = std::vector<std::uint8_t>;

class MemSource : public ByteSource {
 public:
  explicit MemSource(const Bytes& b) : b_(b) {}
  std::int32_t Read(void* buffer, std::uint32_t count) override {
    std::size_t n = std::min<std::size_t>(count, b_.size() - pos_);
    std::memcpy(buffer, b_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::int32_t>(n);
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

class MemSink : public ByteSink {
 public:
  std::int32_t Write(const void* buffer, std::uint32_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    out.insert(out.end(), p, p + count);
    return static_cast<std::int32_t>(count);
  }
  Bytes out;
};

// The packed stream of data (no cipher).
Bytes Pack(const Bytes& data, std::int32_t kind = kCipherNone, const char* password = "") {
  frame::SetStatus(0);
  CipherState keys{};
  PackedIo io(keys);
  MemSource in(data);
  MemSink out;
  io.source = &in;
  io.output = &out;
  Packer packer;
  EXPECT_TRUE(io.AllocPackBuffer());
  EXPECT_TRUE(packer.AllocCodeBuffers());
  io.ResetPackBuffer();
  io.SetPackStream(static_cast<std::uint32_t>(data.size()), kind);
  CipherSetEncryptKey(keys, password, kind);
  packer.PackFile(io);
  EXPECT_EQ(frame::Status(), 0);
  return out.out;
}

Bytes CustraUnpack(const Bytes& packed, std::size_t size, std::int32_t kind = kCipherNone,
                   const char* password = "") {
  frame::SetStatus(0);
  CipherState keys{};
  PackedIo io(keys);
  MemSource in(packed);
  MemSink out;
  io.packedInput = &in;
  io.unpackedOutput = &out;
  io.StartReading(static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(size), kind);
  CipherSetDecryptKey(keys, password, kind);
  rar::RarUnpacker unpacker;
  EXPECT_EQ(UnpackStream(unpacker, io, static_cast<std::uint32_t>(size)), UnpackOutcome::kOk);
  EXPECT_EQ(~io.dataCrc, rartest::Crc32(out.out));
  return out.out;
}

class BytesSource : public rar::PackedSource {
 public:
  explicit BytesSource(const Bytes& b) : b_(b) {}
  int Read(std::uint8_t* buffer, int count) override {
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), b_.size() - pos_);
    std::memcpy(buffer, b_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

class BytesSink : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t count) override {
    out.insert(out.end(), data, data + count);
    return true;
  }
  Bytes out;
};

Bytes RarEngineUnpack(const Bytes& packed, std::size_t size) {
  rar::RarUnpacker unpacker;
  BytesSource in(packed);
  BytesSink out;
  EXPECT_EQ(unpacker.Unpack20(in, out, size, false), rar::UnpackResult::kOk);
  return out.out;
}

Bytes Text(std::size_t n) {
  std::string s;
  const char* words[] = {"Verschlüsselung ", "container ", "entry ", "header ", "the ", "of ",
                         "Daten ", "and ", "packed ", "stream\n"};
  for (unsigned i = 0; s.size() < n; ++i) s += words[(i * 7 + i / 3) % 10];
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

Bytes Mixed(std::size_t n) {
  Bytes out;
  unsigned seed = 1;
  while (out.size() < n) {
    Bytes piece = (seed % 3 == 0) ? zktest::RandomBytes(3000 + seed * 17 % 5000, seed) : Text(9000 + seed % 7 * 1000);
    if (seed % 5 == 0) piece.assign(4000 + seed * 31 % 3000, static_cast<std::uint8_t>(seed));
    out.insert(out.end(), piece.begin(), piece.end());
    // Repeats from far back, across the window's slide point.
    if (out.size() > 300000 && seed % 4 == 1)
      out.insert(out.end(), out.end() - 250000, out.end() - 248000);
    ++seed;
  }
  out.resize(n);
  return out;
}

struct Corpus {
  const char* name;
  Bytes data;
};

std::vector<Corpus> MakeCorpus() {
  return {
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"run of 1000", Bytes(1000, 0x61)},
      {"runs", [] {
         Bytes b;
         for (int i = 0; i < 200; ++i) b.insert(b.end(), 1 + i % 300, static_cast<std::uint8_t>(i));
         return b;
       }()},
      {"text", Text(50000)},
      {"random", zktest::RandomBytes(40000, 3)},
      {"12288 literals", zktest::RandomBytes(12288, 4)},
      {"12289 literals", zktest::RandomBytes(12289, 5)},
      {"three bytes far back", [] {
         Bytes b = zktest::RandomBytes(20000, 6);
         std::memcpy(b.data() + 15000, b.data() + 4000, 3);
         std::memcpy(b.data() + 17000, b.data() + 6000, 4);
         return b;
       }()},
      {"mixed 1.3 MiB", Mixed(1300000)},
  };
}

TEST(Packer, StreamsDecodeWithBothDecoders) {
  for (const Corpus& c : MakeCorpus()) {
    SCOPED_TRACE(c.name);
    Bytes packed = Pack(c.data);
    EXPECT_EQ(CustraUnpack(packed, c.data.size()), c.data);
    EXPECT_EQ(RarEngineUnpack(packed, c.data.size()), c.data);
  }
}

TEST(Packer, CompressesWhatRepeats) {
  Bytes run(1000, 0x61);
  EXPECT_LT(Pack(run).size(), 120u);
  Bytes text = Text(100000);
  EXPECT_LT(Pack(text).size(), text.size() / 4);
}

TEST(Packer, EnciphersEveryKind) {
  Bytes data = Text(30000);
  for (std::int32_t kind : {kCipherDes, kCipherTripleDes, kCipherIdea}) {
    Bytes packed = Pack(data, kind, "geheim");
    EXPECT_EQ(packed.size() % 8, 0u);
    EXPECT_EQ(CustraUnpack(packed, data.size(), kind, "geheim"), data) << kind;
  }
}

TEST(Packer, UnarReadsTheStreamsInARarFileHeader) {
  ZK_REQUIRE_TOOL("unar");
  zktest::TempDir dir;
  int i = 0;
  for (const Corpus& c : MakeCorpus()) {
    SCOPED_TRACE(c.name);
    Bytes packed = Pack(c.data);
    std::string name = "f" + std::to_string(i++) + ".bin";
    Bytes archive = rartest::MarkerAndMain(0);
    Bytes header = rartest::FileHeader(name, static_cast<std::uint32_t>(packed.size()),
                                       static_cast<std::uint32_t>(c.data.size()),
                                       rartest::Crc32(c.data), 0, 20, 0x33);
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    auto rar = dir.path() / (name + ".rar");
    zktest::WriteFile(rar, archive);
    auto out = dir.path() / ("out" + std::to_string(i));
    ASSERT_EQ(zktest::Run("unar -q -o '" + out.string() + "' '" + rar.string() + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(zktest::ReadFile(out / name), c.data);
  }
}

}  // namespace
