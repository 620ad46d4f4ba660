// Build tool: makes a head program ready for a head container.
//   sfxpack IN.exe OUT.exe OUT.pak [SIZE]
//   sfxpack --pad IN.exe OUT.exe SIZE    a program that fills exactly SIZE bytes
// Pads the linked program with zero bytes to SIZE (or to a multiple of 512), writes the padded
// size behind the program's size tag, and packs the result into the container's resource form.
// Fails when the program is larger than SIZE, holds no or several size tags, or holds the
// bytes "ICE!" (a volume marker must never be found inside a head).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "box/sfx_layout.h"
#include "frame/frame.h"
#include "lha_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool ReadFile(const char* path, Bytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const char* path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Io {
  const Bytes* in;
  std::size_t at = 0;
  Bytes out;
};

std::int32_t Read(void* user, void* buffer, std::uint32_t count) {
  auto* io = static_cast<Io*>(user);
  std::size_t n = std::min<std::size_t>(count, io->in->size() - io->at);
  std::memcpy(buffer, io->in->data() + io->at, n);
  io->at += n;
  return static_cast<std::int32_t>(n);
}

std::int32_t Write(void* user, const void* data, std::uint32_t count) {
  auto* io = static_cast<Io*>(user);
  const auto* p = static_cast<const std::uint8_t*>(data);
  io->out.insert(io->out.end(), p, p + count);
  return static_cast<std::int32_t>(count);
}

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "sfxpack: %s: %s\n", path, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--pad") == 0) {
    Bytes image;
    std::size_t size = std::strtoul(argv[4], nullptr, 10);
    if (!ReadFile(argv[2], image) || image.empty()) return Fail("cannot read", argv[2]);
    if (image.size() > size) {
      std::fprintf(stderr, "sfxpack: %s: %zu bytes, more than the %zu bytes of its place\n",
                   argv[2], image.size(), size);
      return 1;
    }
    image.resize(size, 0);
    if (!WriteFile(argv[3], image)) return Fail("cannot write", argv[3]);
    return 0;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: sfxpack IN.exe OUT.exe OUT.pak [SIZE]\n");
    return 2;
  }
  Bytes image;
  if (!ReadFile(argv[1], image) || image.empty()) return Fail("cannot read", argv[1]);
  std::size_t size = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : (image.size() + 511) / 512 * 512;
  if (image.size() > size) {
    std::fprintf(stderr, "sfxpack: %s: %zu bytes, more than the %zu bytes of its place\n", argv[1],
                 image.size(), size);
    return 1;
  }
  std::uint8_t tag[8];
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) tag[4 * i + b] = static_cast<std::uint8_t>(sfxlayout::kImageSizeTag[i] >> (8 * b));
  std::size_t found = 0, at = 0;
  for (std::size_t i = 0; i + 12 <= image.size(); ++i)
    if (std::memcmp(image.data() + i, tag, 8) == 0) {
      ++found;
      at = i + 8;
    }
  if (found != 1) return Fail("needs exactly one size tag", argv[1]);
  image.resize(size, 0);
  for (int b = 0; b < 4; ++b) image[at + b] = static_cast<std::uint8_t>(size >> (8 * b));
  // Nor may a peer tool find an archive's marker in the head and take it for the archive's.
  const std::uint8_t rar[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  for (std::size_t i = 0; i + 7 <= image.size(); ++i) {
    if (sfxlayout::IsMarker(image.data() + i)) return Fail("holds the bytes \"ICE!\"", argv[1]);
    if (std::memcmp(image.data() + i, rar, 7) == 0) return Fail("holds the RAR marker", argv[1]);
  }

  Io io;
  io.in = &image;
  zklha::LhaIo lha;
  lha.user = &io;
  lha.read = Read;
  lha.write = Write;
  zklha::EncodeResult r =
      zklha::EncodeLhStatic(lha, static_cast<std::uint32_t>(image.size()), 4, 17, 5);
  if (r.status != 0) return Fail("cannot pack", argv[1]);
  Bytes packed;
  packed.insert(packed.end(), {'I', 'C', 'E', '!'});
  Put32(packed, static_cast<std::uint32_t>(io.out.size()));
  Put32(packed, static_cast<std::uint32_t>(image.size()));
  Put32(packed, ~frame::UpdateCrc32(0xFFFFFFFFu, image.data(), image.size()));
  packed.insert(packed.end(), io.out.begin(), io.out.end());
  if (!WriteFile(argv[2], image)) return Fail("cannot write", argv[2]);
  if (!WriteFile(argv[3], packed)) return Fail("cannot write", argv[3]);
  std::printf("sfxpack: %s: %zu bytes, packed %zu\n", argv[2], image.size(), packed.size());
  return 0;
}
