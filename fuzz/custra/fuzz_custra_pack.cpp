// Input: a file to pack. The packer's stream (enciphered with IDEA) decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/frame.h"
#include "packer.h"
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

class MemSink : public custra::ByteSink {
 public:
  std::int32_t Write(const void* b, std::uint32_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(b);
    out.insert(out.end(), p, p + count);
    return static_cast<std::int32_t>(count);
  }
  std::vector<std::uint8_t> out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static custra::Packer packer;
  static bool ready = packer.AllocCodeBuffers();
  if (!ready) return 0;
  custra::CipherState keys{};
  custra::PackedIo io(keys);
  MemSource in(data, size);
  MemSink packed;
  io.source = &in;
  io.output = &packed;
  frame::SetStatus(0);
  io.AllocPackBuffer();
  io.ResetPackBuffer();
  io.SetPackStream(static_cast<std::uint32_t>(size), custra::kCipherIdea);
  custra::CipherSetEncryptKey(keys, "pw", custra::kCipherIdea);
  packer.PackFile(io);
  std::uint32_t crc = ~io.dataCrc;
  static rar::RarUnpacker unpacker;
  MemSource pin(packed.out.data(), packed.out.size());
  MemSink out;
  custra::PackedIo rio(keys);
  rio.packedInput = &pin;
  rio.unpackedOutput = &out;
  rio.StartReading(static_cast<std::uint32_t>(packed.out.size()), static_cast<std::uint32_t>(size),
                   custra::kCipherIdea);
  custra::CipherSetDecryptKey(keys, "pw", custra::kCipherIdea);
  if (custra::UnpackStream(unpacker, rio, static_cast<std::uint32_t>(size)) != custra::UnpackOutcome::kOk ||
      out.out.size() != size || std::memcmp(out.out.data(), data, size) != 0 || ~rio.dataCrc != crc)
    std::abort();
  return 0;
}
