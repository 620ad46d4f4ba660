// Input: an archive image. The reader walks it (comments included) and every entry is
// decoded with the decoder of its version; the same bytes are also fed to both decoders as a
// raw stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rar_input.h"
#include "rar_reader.h"
#include "rar_unpack.h"

namespace {

class MemFile : public rar::RarFile {
 public:
  MemFile(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool Seek(std::uint32_t p) override {
    pos_ = p;
    return true;
  }
  int Read(void* buffer, int count) override {
    if (pos_ >= n_ || count <= 0) return 0;
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), n_ - pos_);
    std::memcpy(buffer, d_ + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(n_); }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

class CountSink : public rar::UnpackedSink {
 public:
  bool Write(const std::uint8_t*, std::size_t n) override {
    total += n;
    return total < (256u << 10);
  }
  std::size_t total = 0;
};

class RawSource : public rar::PackedSource {
 public:
  RawSource(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  int Read(std::uint8_t* b, int count) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), n_ - pos_);
    std::memcpy(b, d_ + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

rar::RarUnpacker& Unpacker() {
  static rar::RarUnpacker u;
  return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemFile file(data, size);
  rar::RarReader reader(file);
  rar::MainHeaderInfo main;
  std::uint16_t st = 0;
  rar::RarUnpacker& u = Unpacker();
  if (reader.FindMainHeader(main, st)) {
    std::string comment;
    bool packed = false;
    if (main.flags & rar::kMainComment) reader.ReadMainComment(main, comment, packed);
    rar::FirstHeaderInfo first;
    std::uint32_t offset = main.offset + main.size;
    if (reader.FindFirstFileHeader(offset, first, st)) offset = first.offset;
    static const rar::RarCipher keyed = [] {
      rar::RarCipher c;
      c.Rar20SetKey("password");
      return c;
    }();
    rar::RarCipher cipher = keyed;
    for (int n = 0; n < 64; n++) {
      rar::RarBlock b;
      if (reader.ReadBlock(offset, true, true, b, st) != rar::BlockResult::kBlock) break;
      if (b.next <= offset || b.next > 0x7FFFFFFFu) break;
      offset = static_cast<std::uint32_t>(b.next);
      if (!b.isEntry || b.IsDirectory() || b.method == 0x30) continue;
      rar::EntryInput in;
      file.Seek(b.offset + b.headerSize);
      int cv = (b.flags & rar::kFileEncrypted) ? (b.version == 15 ? 15 : 20) : 0;
      in.Start(&file, b.packedSize, false, cv, &cipher);
      CountSink sink;
      bool solid = (b.flags & rar::kFileSolid) != 0;
      if (b.version == 15)
        u.Unpack15(in, sink, b.size, solid);
      else
        u.Unpack20(in, sink, b.size, solid);
    }
  }
  if (size > 4) {
    std::uint32_t claimed = (data[0] | (data[1] << 8)) * 4u + data[2];
    bool solid = (data[3] & 1) != 0;
    CountSink s1, s2;
    RawSource r1(data + 4, size - 4), r2(data + 4, size - 4);
    u.Unpack20(r1, s1, claimed, solid);
    u.Unpack15(r2, s2, claimed, solid);
  }
  return 0;
}
