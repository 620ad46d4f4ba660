// The begin/table search and the line decoder over arbitrary text, read whole and in pieces.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "uu_codec.h"

namespace {

// Hands the data out in reads of at most `piece` bytes.
class Reader : public uu::LineReader {
 public:
  Reader(const std::uint8_t* d, std::size_t n, std::size_t piece) : d_(d), n_(n), piece_(piece) {}

 protected:
  std::size_t Read(unsigned char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, piece_, n_ - pos_});
    if (n) std::memcpy(buffer, d_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

class Sink : public uu::DecodeSink {
 public:
  bool Write(const unsigned char* d, std::size_t n) override {
    bytes.append(reinterpret_cast<const char*>(d), n);
    return true;
  }
  std::string bytes;
};

}  // namespace

namespace {

// The name, status and output of one decode, the stream read in pieces of `piece` bytes.
std::string DecodeText(const std::uint8_t* data, std::size_t size, std::size_t piece) {
  Reader r(data, size, piece);
  uu::Codec codec;
  std::string name;
  if (uu::FindUuBegin(r, codec, name) != 0) return "no begin";
  // The name is the rest of the begin line, which may run over several pieces.
  if (name.empty() || name.size() > size) std::abort();
  Sink sink;
  int rc = uu::DecodeBody(r, codec, sink);
  if (rc != 0 && rc != 9964) std::abort();
  // 63 bytes at most per line of at least two characters.
  if (sink.bytes.size() > size * 32) std::abort();
  return name + '/' + std::to_string(rc) + '/' + sink.bytes;
}

// Reading in small pieces must not change a thing.
void Check(const std::uint8_t* data, std::size_t size) {
  std::string whole = DecodeText(data, size, size + 1);
  std::size_t piece = 1 + (size > 0 ? data[size - 1] % 61 : 0);
  if (DecodeText(data, size, piece) != whole) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(data, size);
  // Once more behind a begin line, so that the body decoder sees every input.
  std::string text = "begin 644 f\n";
  text.append(reinterpret_cast<const char*>(data), size);
  Check(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
