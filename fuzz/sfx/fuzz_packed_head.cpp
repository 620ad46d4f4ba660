// Fuzzes the head container's decoder of packed heads: any input as a resource (output capped),
// and an input starting with 'E' packed and unpacked again, which must give it back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/frame.h"
#include "lha_codec.h"
#include "packed_head.h"

namespace {

constexpr std::uint32_t kMaxOutput = 1u << 18;

struct Out {
  std::vector<std::uint8_t> bytes;
};

std::int32_t Write(void* user, const void* data, std::uint32_t count) {
  auto* o = static_cast<Out*>(user);
  if (o->bytes.size() + count > kMaxOutput) return -1;
  const auto* p = static_cast<const std::uint8_t*>(data);
  o->bytes.insert(o->bytes.end(), p, p + count);
  return static_cast<std::int32_t>(count);
}

struct In {
  const std::uint8_t* data;
  std::uint32_t size, at;
  std::vector<std::uint8_t> out;
};

std::int32_t InRead(void* user, void* buffer, std::uint32_t count) {
  auto* i = static_cast<In*>(user);
  std::uint32_t n = count < i->size - i->at ? count : i->size - i->at;
  std::memcpy(buffer, i->data + i->at, n);
  i->at += n;
  return static_cast<std::int32_t>(n);
}
std::int32_t InWrite(void* user, const void* data, std::uint32_t count) {
  auto* i = static_cast<In*>(user);
  const auto* p = static_cast<const std::uint8_t*>(data);
  i->out.insert(i->out.end(), p, p + count);
  return static_cast<std::int32_t>(count);
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 'E') {
    In in{data + 1, static_cast<std::uint32_t>(size - 1), 0, {}};
    zklha::LhaIo io;
    io.user = &in;
    io.read = InRead;
    io.write = InWrite;
    zklha::EncodeResult e = zklha::EncodeLhStatic(io, in.size, 1 + data[0] % 4, 17, 5);
    if (e.status != 0 || e.noGain) return 0;
    std::vector<std::uint8_t> packed{'I', 'C', 'E', '!'};
    Put32(packed, static_cast<std::uint32_t>(in.out.size()));
    Put32(packed, in.size);
    Put32(packed, ~frame::UpdateCrc32(0xFFFFFFFFu, data + 1, size - 1));
    packed.insert(packed.end(), in.out.begin(), in.out.end());
    Out o;
    sfxbox::UnpackResult r = sfxbox::UnpackHead(packed.data(), packed.size(), Write, &o);
    if (in.size <= kMaxOutput &&
        (r.status != 0 || o.bytes.size() != in.size || !std::equal(o.bytes.begin(), o.bytes.end(), data + 1)))
      std::abort();
    return 0;
  }
  Out o;
  sfxbox::UnpackResult r = sfxbox::UnpackHead(data, size, Write, &o);
  if (r.produced > kMaxOutput) std::abort();
  return 0;
}
