// The begin/table search and the line decoder over arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uu_codec.h"

namespace {

class Reader : public uu::LineReader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}

 protected:
  int Get() override { return pos_ < n_ ? d_[pos_++] : -1; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

class Sink : public uu::DecodeSink {
 public:
  bool Write(const unsigned char*, std::size_t n) override {
    total += n;
    return true;
  }
  std::size_t total = 0;
};

}  // namespace

namespace {

void DecodeText(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  uu::Codec codec;
  std::string name;
  if (uu::FindUuBegin(r, codec, name) != 0) return;
  if (name.size() > 255) std::abort();
  Sink sink;
  int rc = uu::DecodeBody(r, codec, sink);
  if (rc != 0 && rc != 9964) std::abort();
  // 63 bytes at most per line of at least two characters.
  if (sink.total > size * 32) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeText(data, size);
  // Once more behind a begin line, so that the body decoder sees every input.
  std::string text = "begin 644 f\n";
  text.append(reinterpret_cast<const char*>(data), size);
  DecodeText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
