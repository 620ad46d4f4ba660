// Inflate against zlib. The first byte chooses: odd, the rest is a raw deflate stream that
// both decoders read (whatever zlib decodes to its end, ours must decode to the same bytes);
// even, the rest is data that zlib packs at a level and strategy from that byte, and ours
// must give the data back.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zip_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMaxOut = 1u << 22;

struct Memory {
  const Bytes* in;
  std::size_t pos;
  Bytes* out;
};

// Ours; false when the stream was refused.
bool Ours(const Bytes& packed, Bytes& out) {
  static zkzip::ZipCodec codec;
  static bool ready = codec.AllocInputBuffer();
  if (!ready) std::abort();
  out.clear();
  Memory m{&packed, 0, &out};
  codec.io.user = &m;
  codec.io.read = [](void* u, void* b, std::uint32_t n) {
    auto* mem = static_cast<Memory*>(u);
    std::size_t k = std::min<std::size_t>(n, mem->in->size() - mem->pos);
    if (k) std::memcpy(b, mem->in->data() + mem->pos, k);
    mem->pos += k;
    return static_cast<int>(k);
  };
  codec.io.write = [](void* u, const void* b, std::uint32_t n) {
    auto* mem = static_cast<Memory*>(u);
    if (mem->out->size() + n > kMaxOut) return -1;
    auto* p = static_cast<const std::uint8_t*>(b);
    mem->out->insert(mem->out->end(), p, p + n);
    return static_cast<int>(n);
  };
  codec.io.progress = nullptr;
  codec.status = 0;
  codec.BeginEntry(static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(kMaxOut), false);
  codec.InflateEntry(false);
  if (codec.status != 0) return false;
  if (~codec.counters.crc != crc32(0, out.data(), static_cast<uInt>(out.size()))) std::abort();
  return true;
}

// zlib's; false unless it reached the end of the stream within the limit.
bool Zlib(const Bytes& packed, Bytes& out) {
  out.resize(kMaxOut);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const std::uint8_t mode = data[0];
  Bytes rest(data + 1, data + size), ours, theirs;
  if (mode & 1) {
    if (Zlib(rest, theirs) && (!Ours(rest, ours) || ours != theirs)) std::abort();
    return 0;
  }
  static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  z_stream z{};
  deflateInit2(&z, (mode >> 1) % 10, Z_DEFLATED, -(9 + (mode >> 4) % 7), 8, kStrategies[(mode >> 1) % 5]);
  Bytes packed(deflateBound(&z, rest.size()) + 16);
  z.next_in = rest.data();
  z.avail_in = static_cast<uInt>(rest.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (!Ours(packed, ours) || ours != rest) std::abort();
  return 0;
}
