// The TAR header walk over arbitrary bytes: every entry lies inside the input and ahead of
// the previous one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tar_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
  // Blocks get a matching checksum, so that the walk goes past the first header.
  std::vector<std::uint8_t> bytes(raw, raw + size);
  if (size % 512 != 0 && raw[0] != 'x') bytes.resize((size / 512 + 1) * 512, 0);
  size = bytes.size();
  for (std::size_t off = 0; off + 512 <= size; off += 512)
    if (bytes[off + 148] != 'x')
      tar::WriteOctalField(tar::TarHeaderSum(bytes.data() + off), 8,
                           reinterpret_cast<char*>(bytes.data()) + off + 148);
  const std::uint8_t* data = bytes.data();
  tar::MemorySource src(data, size);
  tar::TarBlockInfo info;
  std::int64_t last = -1;
  while (tar::ReadTarHeader(src, info) == 1) {
    if (info.headerOffset <= last || info.dataOffset > static_cast<std::int64_t>(size) ||
        info.end < info.dataOffset || info.size > static_cast<std::int64_t>(size) - info.dataOffset)
      std::abort();
    last = info.headerOffset;
    tar::TarNameToLocal(info.name);
  }
  if (size >= 512) {
    unsigned char block[512];
    std::memcpy(block, data, 512);
    tar::TarChecksumOk(block);
  }
  return 0;
}
