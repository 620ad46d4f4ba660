// The head container: the parts that Custbox32.zzl and TOVBOX32.ZZL share, and what each
// deliverable defines for itself (its heads and texts).
#pragma once
#include <cstdint>

#include "box/sfx_layout.h"
#include "frame/engine_api.h"
#include "frame/sfx_trailer.h"

namespace sfxbox {

// The texts of B1 in one language: the slots before the two titles.
using TextTable = const char* const[sfxlayout::kTitle];

struct Flavour {
  // The head for a request: its resource id and whether a marker block follows the
  // trailer; the answer of GetSfxHead2 when there is none (0 refused, 2 not offered).
  bool (*choose)(int kind, const SfxParams& params, unsigned* resource, bool* volumes,
                 int* refusal);
  const TextTable* german;
  const TextTable* english;
  // Titles: the brand's when the calling program is brandProgram, else the defaults.
  const char* brandProgram;
  const char* brandTitle;
  const char* brandTitleFormat;
  const char* title;
  const char* titleFormat;
  // Resource ids of the heads that can carry a marker block, ended by 0: the marker of a
  // self-extractor behind one of them lies at its size + the trailer's.
  const unsigned* volumeHeads;
};

// Defined by each deliverable.
extern const Flavour kFlavour;

// The titles chosen for a calling program's path (the file name compared upper-cased a-z).
void ChooseTitles(const char* programPath, const Flavour& f, const char** title,
                  const char** titleFormat);

// B1: the fill of random words, then the texts of the language (1 English, else German) and
// the two titles. B2: random words with the checksum positions 0. B3: the settings.
// The generator must have been seeded (win::srand).
void BuildTextBlock(std::uint8_t* b1, const Flavour& f, std::int32_t language, const char* title,
                    const char* titleFormat);
void BuildStampBlock(std::uint8_t* b2);
void BuildSettingsBlock(std::uint8_t* b3, const SfxParams& params);

// Cuts a self-extractor into pieces (the export ResizeFile).
struct Callbacks {
  void* nextDiskUser;
  GetNextDiskProc nextDisk;
  void* replaceUser;
  OkToReplaceProc replace;
  void* sfxProgressUser;
  SetSfxProgressProc sfxProgress;
  void* progressUser;
  SetProgressProc progress;
  void* fileNameUser;
  SetFileNameProc fileName;
};
// knownMarkers: offsets where a marker block of the container's heads lies (tried first).
std::uint16_t CutIntoPieces(const char* source, const char* target, std::uint32_t pieceSize,
                            const Callbacks& cb, const std::uint32_t* knownMarkers, int known);

}  // namespace sfxbox
