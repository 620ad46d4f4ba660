// Input: an archive image. The reader walks it (comments included) and every entry is decoded;
// the same bytes are also fed to the decoder as a raw method-1 stream and as a packed comment.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ace_codec.h"
#include "ace_reader.h"

namespace {

constexpr std::uint32_t kMaxOut = 1u << 18;  // per entry, keeps one run fast

class MemFile : public ace::ArchiveFile, public ace::ByteSource {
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

ace::Decoder& Dec() {
  static auto* d = new ace::Decoder();
  return *d;
}

void Drain(ace::Decoder& dec) {
  std::uint8_t chunk[ace::Decoder::kChunk];
  std::uint32_t done = 0;
  while (!dec.Done() && done < kMaxOut) {
    int n = dec.DecodeChunk(chunk);
    if (n <= 0) break;
    done += static_cast<std::uint32_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemFile f(data, size);
  ace::MainHeader mh;
  std::uint16_t st = 0;
  if (ace::FindMainHeader(f, mh, st)) {
    std::string text;
    if (mh.flags & ace::kMainComment) ace::ReadComment(f, mh.commentOffset, text);
    std::uint32_t first = 0;
    std::uint8_t dict = 0;
    if (ace::FindFirstFileHeader(f, mh.offset + mh.totalSize, first, dict)) {
      std::uint64_t offset = first;
      int ordinal = 1;
      for (int i = 0; i < 64 && offset < size; i++) {
        ace::Block b;
        if (ace::ReadBlock(f, static_cast<std::uint32_t>(offset), true, b, st) !=
            ace::BlockResult::kOk)
          break;
        offset = b.next;
        if (b.type != ace::kBlockFile || b.IsDirectory()) continue;
        f.Seek(b.DataOffset());
        Dec().InitEntry(&f, b.size, b.packedSize, (mh.flags & ace::kMainSolid) != 0, ordinal++,
                        b.method);
        Drain(Dec());
      }
    }
  }
  MemFile raw(data, size);
  Dec().InitEntry(&raw, 1u << 16, static_cast<std::uint32_t>(size), false, 1, 1);
  Drain(Dec());
  std::string text;
  ace::DecodeComment(data, size, text);
  return 0;
}
