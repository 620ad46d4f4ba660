// Round trip of the ZIP writer's deflate: the input (after a first byte choosing the rate) is
// compressed and inflated again by the engine's own decoder; any difference aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zip_codec.h"
#include "zip_deflate.h"

namespace {

struct Memory {
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t pos;
  std::vector<std::uint8_t>* out;
};

int Read(void* user, void* buffer, std::uint32_t count) {
  auto* m = static_cast<Memory*>(user);
  std::uint32_t left = m->size - m->pos;
  std::uint32_t n = count < left ? count : left;
  if (n) std::memcpy(buffer, m->data + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}
int Write(void* user, const void* buffer, std::uint32_t count) {
  auto* m = static_cast<Memory*>(user);
  auto* p = static_cast<const std::uint8_t*>(buffer);
  m->out->insert(m->out->end(), p, p + count);
  return static_cast<int>(count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 18)) return 0;
  static zkzip::ZipDeflater z;
  static zkzip::ZipCodec codec;
  static bool ready = z.AllocDeflateBuffers() && z.AllocOutputBuffer() && codec.AllocInputBuffer();
  if (!ready) return 0;
  std::int32_t rate = data[0] % 5;  // 0 stands for an out-of-range rate
  std::vector<std::uint8_t> packed, plain;
  Memory in{data + 1, static_cast<std::uint32_t>(size - 1), 0, &packed};
  z.io.user = &in;
  z.io.read = Read;
  z.io.write = Write;
  z.io.progress = nullptr;
  z.status = 0;
  z.ResetPackCounters();
  z.counters.crc = 0xFFFFFFFFu;
  z.counters.bytesTotal = 0xFFFFFFFFu;
  z.CompressFile(rate);
  if (z.status != 0) std::abort();

  Memory back{packed.data(), static_cast<std::uint32_t>(packed.size()), 0, &plain};
  codec.io.user = &back;
  codec.io.read = Read;
  codec.io.write = Write;
  codec.io.progress = nullptr;
  codec.status = 0;
  codec.testMode = false;
  codec.BeginEntry(static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(size - 1), false);
  codec.InflateEntry(false);
  if (codec.status != 0 || plain.size() != size - 1 ||
      (size > 1 && std::memcmp(plain.data(), data + 1, size - 1) != 0) ||
      ~codec.counters.crc != ~z.counters.crc)
    std::abort();
  return 0;
}
