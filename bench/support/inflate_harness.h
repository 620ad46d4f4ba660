// The ZIP engine's inflate and zlib's over one raw deflate stream in memory, each giving the
// output and its CRC-32 as an entry extraction computes them.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zip_codec.h"

namespace zkbench {

inline std::vector<std::uint8_t> RawDeflate(const std::vector<std::uint8_t>& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Empty output when the stream does not decode.
inline std::uint32_t ZlibInflate(const std::vector<std::uint8_t>& packed, std::size_t size,
                                 std::vector<std::uint8_t>& out) {
  out.resize(size);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(ok ? z.total_out : 0);
  inflateEnd(&z);
  return static_cast<std::uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())));
}

inline std::uint32_t EngineInflate(const std::vector<std::uint8_t>& packed, std::size_t size,
                                   std::vector<std::uint8_t>& out) {
  struct MemIo {
    const std::vector<std::uint8_t>* in;
    std::size_t pos;
    std::vector<std::uint8_t>* out;
  };
  static zkzip::ZipCodec codec;
  static bool ready = codec.AllocInputBuffer();
  if (!ready) std::abort();
  out.clear();
  out.reserve(size);
  MemIo io{&packed, 0, &out};
  codec.io.user = &io;
  codec.io.read = [](void* u, void* b, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    std::size_t k = std::min<std::size_t>(n, m->in->size() - m->pos);
    std::memcpy(b, m->in->data() + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
  };
  codec.io.write = [](void* u, const void* b, std::uint32_t n) {
    auto* m = static_cast<MemIo*>(u);
    auto* p = static_cast<const std::uint8_t*>(b);
    m->out->insert(m->out->end(), p, p + n);
    return static_cast<int>(n);
  };
  codec.io.progress = nullptr;
  codec.status = 0;
  codec.BeginEntry(static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(size), false);
  codec.InflateEntry(false);
  if (codec.status != 0) out.clear();
  return ~codec.counters.crc;
}

}  // namespace zkbench
