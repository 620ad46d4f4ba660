// gzip header reading and member inflation over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gzip_format.h"

namespace {

class Mem : public gz::Source {
 public:
  Mem(const std::uint8_t* d, std::size_t n) : d_(d), n_(static_cast<std::int64_t>(n)) {}
  std::int64_t Read(void* b, std::int64_t n) override {
    std::int64_t left = n_ - pos_;
    if (left <= 0) return 0;
    if (n > left) n = left;
    std::memcpy(b, d_ + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  bool Seek(std::int64_t p) override { return p >= 0 && (pos_ = p, true); }
  std::int64_t Tell() override { return pos_; }
  std::int64_t Size() override { return n_; }

 private:
  const std::uint8_t* d_;
  std::int64_t n_;
  std::int64_t pos_ = 0;
};

class Sink : public gz::Sink {
 public:
  bool Write(const void*, std::size_t n) override {
    total += n;
    return total < (std::size_t{64} << 20);
  }
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Mem in(data, size);
  gz::MemberHeader h;
  if (gz::ReadGzipHeader(in, h) != 0) return 0;
  if (h.dataOffset > static_cast<std::int64_t>(size) || h.name.size() > gz::kNameMax) std::abort();
  Sink sink;
  gz::InflateMember(in, static_cast<std::int64_t>(size) - h.dataOffset - 8, sink, nullptr);
  return 0;
}
