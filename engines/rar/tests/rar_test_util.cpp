#include "rar_test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rar_crypt.h"

namespace rartest {
namespace {

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

int MemFile::Read(void* buffer, int count) {
  if (pos_ >= data_.size() || count <= 0) return 0;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return static_cast<int>(n);
}

std::uint32_t Crc32(const Bytes& data) {
  return ~rar::UpdateCrc32Bytes(0xFFFFFFFFu, data.data(), data.size());
}

Bytes MarkerAndMain(std::uint16_t mainFlags) {
  Bytes b = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  Bytes m(13, 0);
  m[2] = 0x73;
  Put16(m, 3, mainFlags);
  Put16(m, 5, 13);
  Put16(m, 0, rar::HeaderCrc(m.data() + 2, 11));
  b.insert(b.end(), m.begin(), m.end());
  return b;
}

Bytes FileHeader(const std::string& name, std::uint32_t packedSize, std::uint32_t size,
                 std::uint32_t crc, std::uint16_t flags, std::uint8_t version, std::uint8_t method,
                 std::uint8_t hostOs, std::uint32_t attributes, std::uint32_t dosStamp) {
  Bytes h(32 + name.size(), 0);
  h[2] = 0x74;
  Put16(h, 3, flags | 0x8000);
  Put16(h, 5, static_cast<std::uint16_t>(h.size()));
  Put32(h, 7, packedSize);
  Put32(h, 11, size);
  h[15] = hostOs;
  Put32(h, 16, crc);
  Put32(h, 20, dosStamp);
  h[24] = version;
  h[25] = method;
  Put16(h, 26, static_cast<std::uint16_t>(name.size()));
  Put32(h, 28, attributes);
  std::memcpy(h.data() + 32, name.data(), name.size());
  Put16(h, 0, rar::HeaderCrc(h.data() + 2, h.size() - 2));
  return h;
}

std::vector<Bytes> WriteStoredArchive(const std::vector<StoredFile>& files,
                                      std::size_t volumeSize) {
  std::vector<Bytes> volumes;
  const std::uint16_t mainFlags = volumeSize ? 0x01 : 0x00;
  volumes.push_back(MarkerAndMain(mainFlags));
  std::size_t used = 0;
  for (const StoredFile& f : files) {
    std::uint32_t crc = Crc32(f.data);
    std::uint16_t dirFlags = f.directory ? 0xE0 : 0x00;
    std::uint32_t attrs = f.directory ? (f.attributes | 0x10) : f.attributes;
    if (f.directory) {
      Bytes h = FileHeader(f.name, 0, 0, 0, dirFlags, 20, 0x30, f.hostOs, attrs, f.dosStamp);
      volumes.back().insert(volumes.back().end(), h.begin(), h.end());
      continue;
    }
    std::size_t off = 0;
    bool first = true;
    do {
      std::size_t room = volumeSize ? (used < volumeSize ? volumeSize - used : 0) : f.data.size();
      if (volumeSize && room == 0) {
        volumes.push_back(MarkerAndMain(mainFlags));
        used = 0;
        room = volumeSize;
      }
      std::size_t part = std::min(room, f.data.size() - off);
      bool last = off + part == f.data.size();
      std::uint16_t flags = dirFlags;
      if (!first) flags |= 0x01;
      if (!last) flags |= 0x02;
      // Only the last part carries the CRC of the whole file; the others that of the part.
      Bytes piece(f.data.begin() + static_cast<long>(off),
                  f.data.begin() + static_cast<long>(off + part));
      std::uint32_t partCrc = last ? crc : Crc32(piece);
      Bytes h = FileHeader(f.name, static_cast<std::uint32_t>(part),
                           static_cast<std::uint32_t>(f.data.size()), partCrc, flags, 20, 0x30,
                           f.hostOs, attrs, f.dosStamp);
      Bytes& v = volumes.back();
      v.insert(v.end(), h.begin(), h.end());
      v.insert(v.end(), piece.begin(), piece.end());
      used += part;
      off += part;
      first = false;
    } while (off < f.data.size());
  }
  return volumes;
}

std::string VolumeName(const std::string& base, int index) {
  if (index == 0) return base + ".rar";
  int i = index - 1;
  char buf[16];
  if (i < 100)
    std::snprintf(buf, sizeof buf, ".r%02d", i);
  else
    std::snprintf(buf, sizeof buf, ".%c%02d", "stuvwxyz"[i / 100 - 1], i % 100);
  return base + buf;
}

}  // namespace rartest
