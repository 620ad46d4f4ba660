// Input: 4 bytes of size, 1 byte of cipher kind, then a packed stream. It is decoded as it is
// and, for the cipher kinds, deciphered under a password that did not make it; the output never
// exceeds the size asked for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/frame.h"
#include "unpack.h"

namespace {

class MemSource : public custra::ByteSource {
 public:
  MemSource(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::int32_t Read(void* b, std::uint32_t count) override {
    std::size_t k = std::min<std::size_t>(count, n_ - pos_);
    std::memcpy(b, d_ + pos_, k);
    pos_ += k;
    return static_cast<std::int32_t>(k);
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_, pos_ = 0;
};

class CountSink : public custra::ByteSink {
 public:
  std::int32_t Write(const void*, std::uint32_t count) override {
    total += count;
    return static_cast<std::int32_t>(count);
  }
  std::uint64_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::uint32_t want;
  std::memcpy(&want, data, 4);
  want %= 2u << 20;
  std::int32_t kind = static_cast<std::int32_t>(data[4] % 4) - 1;
  static rar::RarUnpacker unpacker;
  custra::CipherState keys{};
  custra::PackedIo io(keys);
  MemSource in(data + 5, size - 5);
  CountSink out;
  io.packedInput = &in;
  io.unpackedOutput = &out;
  frame::SetStatus(0);
  io.StartReading(static_cast<std::uint32_t>(size - 5), want, kind);
  custra::CipherSetDecryptKey(keys, "not the password", kind);
  custra::UnpackStream(unpacker, io, want);
  if (out.total > want) std::abort();
  return 0;
}
