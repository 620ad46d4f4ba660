// Fuzzes the LHA header reader and the decoders. An input holding an LHA header is read as an
// archive and every entry is decoded in test mode; an input starting with 'E' is packed with
// -lh5- and must decode to itself; any other input is packed data for the method chosen by
// its first byte. Output sizes are capped to keep a run fast.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lha_codec.h"
#include "lha_header.h"

namespace {

constexpr std::uint32_t kMaxOutput = 1u << 18;

struct Memory {
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t pos;
  std::vector<std::uint8_t> out;
};

std::int32_t Read(void* user, void* buffer, std::uint32_t count) {
  auto* m = static_cast<Memory*>(user);
  std::uint32_t left = m->size - m->pos;
  std::uint32_t n = count < left ? count : left;
  if (n) std::memcpy(buffer, m->data + m->pos, n);
  m->pos += n;
  return static_cast<std::int32_t>(n);
}
bool Seek(void* user, std::uint32_t position) {
  auto* m = static_cast<Memory*>(user);
  if (position > m->size) return false;
  m->pos = position;
  return true;
}
std::int32_t Write(void* user, const void* buffer, std::uint32_t count) {
  auto* m = static_cast<Memory*>(user);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  m->out.insert(m->out.end(), p, p + count);
  return static_cast<std::int32_t>(count);
}

zklha::LhaIo IoOf(Memory& m) {
  zklha::LhaIo io;
  io.user = &m;
  io.read = Read;
  io.write = Write;
  return io;
}

void ReadArchive(const std::uint8_t* data, std::uint32_t size, std::uint32_t first) {
  Memory m{data, size, 0, {}};
  zklha::LhaSource src{&m, Read, Seek};
  std::uint32_t position = first;
  for (int n = 0; n < 64; ++n) {
    zklha::LhaHeader h;
    if (zklha::ReadLhaHeader(src, position, h) != zklha::HeaderRead::Header) break;
    if (!h.folderEntry && Seek(&m, h.DataOffset())) {
      zklha::LhaIo io = IoOf(m);
      std::uint32_t out = h.size < kMaxOutput ? h.size : kMaxOutput;
      zklha::DecodeResult r = zklha::DecodeLhaEntry(h.methodValue, io, h.DataSize(), out, true);
      if (r.status == zklha::kStatusOk && r.produced > out) std::abort();
    }
    std::uint64_t next = static_cast<std::uint64_t>(h.offset) + h.headerSize + h.packedSize;
    if (next <= position || next > size) break;
    position = static_cast<std::uint32_t>(next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  const auto n = static_cast<std::uint32_t>(size);
  std::uint32_t look = n < zklha::kHeaderSearchSize ? n : zklha::kHeaderSearchSize;
  std::int64_t first = zklha::FindLhaHeader(data, look);
  if (first >= 0) {
    ReadArchive(data, n, static_cast<std::uint32_t>(first));
    return 0;
  }
  if (data[0] == 'E') {
    Memory src{data + 1, n - 1, 0, {}};
    zklha::LhaIo io = IoOf(src);
    zklha::EncodeResult e = zklha::EncodeLh5(io, n - 1, data[1] % 5);
    if (e.status != zklha::kStatusOk) std::abort();
    if (e.crc != zklha::Crc16(0, data + 1, n - 1)) std::abort();
    if (e.noGain && n - 1 >= 8) return 0;
    Memory packed{src.out.data(), static_cast<std::uint32_t>(src.out.size()), 0, {}};
    zklha::LhaIo dio = IoOf(packed);
    zklha::DecodeResult d = zklha::DecodeLhaEntry(5, dio, packed.size, n - 1, false);
    if (d.status != zklha::kStatusOk || packed.out.size() != n - 1 ||
        std::memcmp(packed.out.data(), data + 1, n - 1) != 0)
      std::abort();
    return 0;
  }
  static const int methods[] = {0, 1, 4, 5, 6, 2};
  int method = methods[data[0] % 6];
  std::uint32_t out = (static_cast<std::uint32_t>(data[1]) << 8 | data[2]) * 4;
  Memory m{data + 3, n - 3, 0, {}};
  zklha::LhaIo io = IoOf(m);
  zklha::DecodeResult r = zklha::DecodeLhaEntry(method, io, n - 3, out, data[1] & 1);
  if (m.out.size() > out) std::abort();
  (void)r;
  return 0;
}
