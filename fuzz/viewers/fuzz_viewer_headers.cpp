// Any bytes as a TIFF header, a metafile header and the lines of a dump.
#include <cstddef>
#include <cstdint>

#include "dump_layout.h"
#include "picture_logic.h"
#include "wmf_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vwpic::IsLzwTiff(data, size);
  const std::size_t start = vwmeta::MetafileStart(data, size);
  if (start <= size) vwmeta::MetafileBytes(data + start, size - start, size - start);
  const int perLine = size > 0 ? 1 + data[0] % 40 : 1;
  for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(perLine)) {
    const int count = static_cast<int>(size - at < static_cast<std::size_t>(perLine) ? size - at : perLine);
    vwdump::TextLine(data + at, count, perLine);
    vwdump::HexLine(static_cast<std::uint32_t>(at), true, data + at, count, perLine);
  }
  return 0;
}
