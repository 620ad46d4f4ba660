#include "packed_head.h"

#include <cstring>

#include "frame/frame.h"
#include "lha_codec.h"

namespace sfxbox {

namespace {

std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  std::uint32_t stated;  // stream bytes the header announces
  std::uint32_t taken;
  bool exhausted;
  std::int32_t (*write)(void*, const void*, std::uint32_t);
  void* user;
  std::uint32_t crc;
  std::uint32_t produced;
};

// Stream bytes: those the resource holds, then zeros up to the stated size.
std::int32_t Read(void* user, void* buffer, std::uint32_t count) {
  auto* in = static_cast<Input*>(user);
  std::uint32_t left = in->stated - in->taken;
  if (count > left) count = left;
  std::size_t real = in->size - in->at;
  std::size_t n = count < real ? count : real;
  std::memcpy(buffer, in->data + in->at, n);
  if (n < count) {
    std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, count - n);
    in->exhausted = true;
  }
  in->at += n;
  in->taken += count;
  return static_cast<std::int32_t>(count);
}

std::int32_t Write(void* user, const void* data, std::uint32_t count) {
  auto* in = static_cast<Input*>(user);
  std::int32_t w = in->write(in->user, data, count);
  if (w == static_cast<std::int32_t>(count)) {
    in->crc = frame::UpdateCrc32(in->crc, data, count);
    in->produced += count;
  }
  return w;
}

}  // namespace

bool ReadPackedHeader(const std::uint8_t* data, std::size_t size, PackedHeader& out) {
  if (!data || size < kPackedHeaderSize || std::memcmp(data, "ICE!", 4) != 0) return false;
  out.packedSize = Get32(data + 4);
  out.unpackedSize = Get32(data + 8);
  out.crc = Get32(data + 12);
  return true;
}

UnpackResult UnpackHead(const std::uint8_t* data, std::size_t size,
                        std::int32_t (*write)(void*, const void*, std::uint32_t), void* user) {
  UnpackResult r;
  PackedHeader h{};
  if (!ReadPackedHeader(data, size, h)) {
    r.status = 9964;
    return r;
  }
  Input in{data, size, kPackedHeaderSize, h.packedSize, 0, false, write, user, 0xFFFFFFFFu, 0};
  zklha::LhaIo io;
  io.user = &in;
  io.read = Read;
  io.write = Write;
  zklha::DecodeResult d = zklha::DecodeLhStatic(io, h.packedSize, h.unpackedSize, kPackedWindow,
                                                kPackedPositionCodes, kPackedPositionBits);
  r.status = d.status;
  if (r.status == 0 && in.exhausted) r.status = 5;
  if (r.status == 0 && in.produced != h.unpackedSize) r.status = 9964;
  r.produced = in.produced;
  r.crc = ~in.crc;
  return r;
}

}  // namespace sfxbox
