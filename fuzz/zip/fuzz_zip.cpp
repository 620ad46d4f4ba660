// Fuzzes the ZIP reader and the decoders. An input that starts with "PK" is read as an
// archive and every listed entry is decoded; any other input is packed data for the decoder
// chosen by its first byte.
#include <cstdint>
#include <cstring>

#include "zip_codec.h"
#include "zip_directory.h"

namespace {

struct Memory {
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t pos;
};

int Read(void* user, void* buffer, std::uint32_t count) {
  auto* m = static_cast<Memory*>(user);
  std::uint32_t left = m->size - m->pos;
  std::uint32_t n = count < left ? count : left;
  std::memcpy(buffer, m->data + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}
bool Seek(void* user, std::uint32_t position) {
  auto* m = static_cast<Memory*>(user);
  if (position > m->size) return false;
  m->pos = position;
  return true;
}
int Discard(void*, const void*, std::uint32_t count) { return static_cast<int>(count); }

// Output limit for decoders whose stream has no end of its own (explode runs to the size).
constexpr std::uint32_t kMaxSize = 1u << 20;

void Decode(zkzip::ZipCodec& codec, int method, std::uint16_t flags, std::uint32_t packed,
            std::uint32_t size) {
  codec.status = 0;
  codec.testMode = false;
  codec.BeginEntry(packed, size < kMaxSize ? size : kMaxSize, false);
  switch (method) {
    case 0: codec.CopyStoredEntry(); break;
    case 1: codec.UnshrinkEntry(); break;
    case 6: codec.ExplodeEntry(flags); break;
    case 8: codec.InflateEntry(false); break;
    case 9: codec.InflateEntry(true); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  static zkzip::ZipCodec codec;
  static bool ready = codec.AllocInputBuffer();
  (void)ready;
  Memory mem{data, static_cast<std::uint32_t>(size), 0};
  codec.io.user = &mem;
  codec.io.read = Read;
  codec.io.write = Discard;
  codec.io.progress = nullptr;

  if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
    zkzip::ZipSource src;
    src.user = &mem;
    src.read = Read;
    src.seek = Seek;
    src.size = static_cast<std::uint32_t>(size);
    zkzip::ZipDirectory dir;
    int entries = 0;
    dir.ReadCentralDirectory(src, [&](const zkzip::CentralEntry& e) {
      char name[70000];
      std::strcpy(name, e.name);
      zkzip::NormalizeEntryName(name);
      // The extra-field blocks the listing reads.
      const std::uint8_t* block = nullptr;
      std::uint16_t blockSize = 0;
      for (std::uint16_t tag : {zkzip::kExtraUnixTime, zkzip::kExtraUnicodePath})
        if (zkzip::FindExtraBlock(e.extra, e.header.extraLength, tag, block, blockSize) && blockSize > 0) {
          volatile std::uint8_t last = block[blockSize - 1];  // inside the field
          (void)last;
        }
      if (++entries > 64) return false;
      std::uint32_t back = mem.pos;
      zkzip::ZipLocalHeader local;
      if (Seek(&mem, e.headerOffset) && Read(&mem, &local, sizeof local) == sizeof local &&
          Seek(&mem, static_cast<std::uint32_t>(
                         (static_cast<std::uint64_t>(e.headerOffset) + sizeof local + local.nameLength +
                          local.extraLength) & 0xFFFFFFFFu)))
        Decode(codec, e.header.method, e.header.flags, e.header.packedSize, e.header.size);
      mem.pos = back;
      return true;
    });
    return 0;
  }
  static const int kMethods[5] = {8, 9, 6, 1, 0};
  int method = kMethods[data[0] % 5];
  std::uint16_t flags = static_cast<std::uint16_t>((data[0] >> 3) & 6);
  mem.pos = 1;
  Decode(codec, method, flags, static_cast<std::uint32_t>(size - 1), kMaxSize);
  return 0;
}
