// Input: an archive image. The reader finds the main header and walks the entries; every entry
// is decoded with its method (output capped); the bytes are also fed to both decoders raw.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arj_core.h"

namespace {

class MemFile : public arj::RandomAccess, public arj::ByteSource {
 public:
  MemFile(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  int ReadAt(std::uint32_t p, std::uint8_t* buffer, int count) override {
    pos_ = p;
    return Read(buffer, count);
  }
  int Read(std::uint8_t* buffer, int count) override {
    if (pos_ >= n_ || count <= 0) return 0;
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), n_ - pos_);
    std::memcpy(buffer, d_ + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }
  void Seek(std::size_t p) { pos_ = p; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

class CountSink : public arj::ByteSink {
 public:
  bool Write(const std::uint8_t* d, std::size_t n, bool) override {
    crc = arj::UpdateCrc32(crc, d, n);
    total += n;
    return true;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  std::size_t total = 0;
};

constexpr std::uint32_t kCap = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemFile file(data, size);
  bool err = false;
  long main = arj::FindMainHeader(file, static_cast<std::uint32_t>(size), err);
  if (main >= 0) {
    arj::Header h;
    if (arj::ReadHeaderAt(file, static_cast<std::uint32_t>(main), true, h) == arj::ParseResult::kOk) {
      std::uint64_t pos = static_cast<std::uint64_t>(main) + h.totalSize;
      long first = arj::FindFirstLocal(file, static_cast<std::uint32_t>(pos), err);
      if (first >= 0) pos = static_cast<std::uint64_t>(first);
      for (int n = 0; n < 16 && pos < size; n++) {
        arj::Header e;
        if (arj::ReadHeaderAt(file, static_cast<std::uint32_t>(pos), true, e) != arj::ParseResult::kOk)
          break;
        std::uint64_t dataPos = pos + e.totalSize;
        if (e.method >= 1 && e.method <= 4 && dataPos < size) {
          file.Seek(dataPos);
          CountSink sink;
          arj::Decode(e.method, file, e.packedSize, sink, std::min(e.size, kCap));
        }
        pos = dataPos + e.packedSize;
      }
    }
  }
  for (int method : {1, 4}) {
    file.Seek(0);
    CountSink sink;
    arj::Decode(method, file, static_cast<std::uint32_t>(size), sink, kCap);
  }
  // The compressor on the first bytes: what it writes decodes to the same bytes.
  std::size_t n = std::min<std::size_t>(size, 4096);
  std::vector<std::uint8_t> in(data, data + n);
  class VecSource : public arj::ByteSource {
   public:
    explicit VecSource(const std::vector<std::uint8_t>& v) : v_(v) {}
    int Read(std::uint8_t* b, int c) override {
      std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(c), v_.size() - p_);
      std::memcpy(b, v_.data() + p_, k);
      p_ += k;
      return static_cast<int>(k);
    }
   private:
    const std::vector<std::uint8_t>& v_;
    std::size_t p_ = 0;
  };
  class VecSink : public arj::ByteSink {
   public:
    bool Write(const std::uint8_t* d, std::size_t c, bool) override {
      out.insert(out.end(), d, d + c);
      return true;
    }
    std::vector<std::uint8_t> out;
  };
  VecSource src(in);
  VecSink packed;
  arj::EncodeResult r = arj::Encode(src, static_cast<std::uint32_t>(n), packed, 1 + (n % 4));
  if (!r.larger && n > 0) {
    VecSource psrc(packed.out);
    VecSink plain;
    arj::Decode(1, psrc, static_cast<std::uint32_t>(packed.out.size()), plain,
                static_cast<std::uint32_t>(n));
    if (plain.out != in) __builtin_trap();
  }
  return 0;
}
