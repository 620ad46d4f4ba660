// Fuzzes what a head program reads of its own file: the trailer (plain or scrambled), the
// texts and settings bounded to their slots, the marker block, the stamp's check, and the names
// of volume pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "box/sfx_layout.h"
#include "frame/sfx_trailer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sfxlayout::TrailerView view;
  if (sfxlayout::ReadTrailer(data, size, view)) {
    for (const auto& s : sfxlayout::kSlots)
      if (view.plain.b1[s.offset + s.size - 1] != 0) std::abort();
    if (std::strlen(reinterpret_cast<const char*>(view.plain.b3 + sfxlayout::kB3Command)) >= 256)
      std::abort();
    sfxtrailer::Stamp st = sfxtrailer::ReadStamp(view.plain);
    std::uint32_t c = sfxtrailer::TrailerChecksum(data, size, view.blocksChecksum);
    (void)(c == st.checksum);
  }
  // Scramble and unscramble are each other's inverse.
  if (size >= sfxtrailer::kTrailerSize) {
    sfxtrailer::Trailer t, s, back;
    std::memcpy(&t, data, sizeof t);
    sfxtrailer::Trailer copy = t;
    sfxtrailer::FinishStamp(copy, 0x12345678u, s);
    sfxtrailer::Unscramble(s, back);
    if (std::memcmp(&back, &copy, sizeof back) != 0) std::abort();
  }
  if (size >= 4) {
    char ext[12];
    sfxlayout::PieceExtension(sfxlayout::Get32(data), ext);
    if (std::strlen(ext) >= sizeof ext || ext[0] != '.') std::abort();
  }
  return 0;
}
