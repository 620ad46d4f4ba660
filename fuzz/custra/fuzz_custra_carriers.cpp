// Input: a carrier file. The BMP/WAV layout (hiding and unhiding mode) and the PCX load stay
// within the file; the bits gathered never exceed what was asked; a loaded PCX saves and loads
// again to the same picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "carriers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  custra::MemoryBytes bytes(data, size);
  for (bool hiding : {false, true}) {
    custra::CarrierLayout layout;
    if (custra::BmpWavLayout(bytes, hiding, layout) != 0) continue;
    std::uint64_t units = 0;
    for (const auto& s : layout.segments) {
      if (s.offset + s.length > size) std::abort();
      units += s.length / static_cast<std::uint32_t>(layout.unitWidth);
    }
    if (units != layout.units) std::abort();
    for (const auto& p : layout.patches)
      if (p.offset + p.bytes.size() > size) std::abort();
    if (custra::GatherBits(bytes, layout, 81).size() > 81) std::abort();
  }
  frame::SetStatus(0);
  if (custra::IsPcxCarrier(bytes)) {
    custra::PcxImage image;
    if (custra::PcxLoad(bytes, image) == 0) {
      std::vector<std::uint8_t> saved = custra::PcxSave(image);
      custra::MemoryBytes again(saved.data(), saved.size());
      custra::PcxImage reloaded;
      if (custra::PcxLoad(again, reloaded) != 0 || reloaded.image != image.image) std::abort();
    }
  }
  frame::SetStatus(0);
  return 0;
}
