// The self-extractor file as the head containers write it and the head programs read it:
// the head program (padded to a fixed size), the trailer (frame/sfx_trailer.h) with its text
// block B1, stamp block B2 and settings block B3, for heads with volume pieces a marker
// block, then the archive or container. Pieces of a volume set are named .exe, .ex2 ... .ex9,
// .e10 ... .e99, .100 ... and every piece after the first begins with a marker block.
//
// Header only and free of the standard library (the head programs compile it).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "frame/sfx_trailer.h"

namespace sfxlayout {

// Slots of B1, in table order: offset and size of each text.
enum Slot {
  kOk, kYes, kNo, kCancel, kReplaceAll, kInstall, kExtract, kInfo, kHelp, kBrowse, kCancel2,
  kOverwriteCheck, kRunCheck, kDoneMessage, kPrompt, kPromptLong, kReplaceTitle,
  kReplaceExists, kBlank, kReplaceQuestion1, kReplaceQuestion2, kSizeBytes, kSizeKb,
  kPasswordTitle, kPasswordPrompt, kEmpty, kPasswordLabel, kNewDiskTitle, kNewDiskPrompt,
  kWritingDisk, kChooseFolder, kFolders, kInfoTitle, kAuthFailed, kNoSpace, kFile,
  kFolderLabel, kInstallNotDone, kRunFailed, kCancelled, kDiskFull, kNoMemory, kChecksumError,
  kBadPassword, kBadData, kReadWriteError, kErrorIn, kTitle, kTitleFormat, kSlotCount
};

struct SlotPlace {
  uint16_t offset;
  uint16_t size;
};

constexpr SlotPlace kSlots[kSlotCount] = {
    {0, 15},     {15, 15},    {30, 15},    {45, 15},    {60, 20},    {80, 20},    {100, 20},
    {120, 20},   {140, 20},   {160, 20},   {180, 20},   {200, 50},   {250, 50},   {300, 50},
    {350, 125},  {475, 256},  {731, 50},   {781, 256},  {1037, 256}, {1293, 100}, {1393, 100},
    {1493, 70},  {1563, 70},  {1633, 50},  {1683, 256}, {1939, 35},  {1974, 35},  {2009, 35},
    {2044, 128}, {2172, 25},  {2197, 50},  {2247, 50},  {2297, 50},  {2347, 256}, {2603, 128},
    {2731, 25},  {2756, 25},  {2781, 100}, {2881, 70},  {2951, 35},  {2986, 70},  {3056, 70},
    {3126, 70},  {3196, 70},  {3266, 70},  {3336, 70},  {3406, 50},  {3456, 50},  {3506, 50}};
static_assert(kSlots[kTitleFormat].offset + kSlots[kTitleFormat].size == sfxtrailer::kBlock1Size);

// B3: settings, from the self-extractor parameters.
constexpr uint32_t kB3Type = 0;
constexpr uint32_t kB3Magic = 4;  // the constant 700
constexpr uint32_t kB3MagicValue = 700;
constexpr uint32_t kB3Overwrite = 8;
constexpr uint32_t kB3AutoExtract = 12;
constexpr uint32_t kB3HintTitle = 16;
constexpr uint32_t kB3HintText = 272;
constexpr uint32_t kB3HintButtons = 528;
constexpr uint32_t kB3AboutText = 532;
constexpr uint32_t kB3Folder = 1044;   // type 0: the target folder; others: installation message
constexpr uint32_t kB3Command = 1300;  // type 0: command after extraction; others: installation command
constexpr uint32_t kB3WaitModule = 1556;
constexpr uint32_t kB3TextSize = 256;

// The marker block behind the trailer of a head with volume pieces and at the start of every
// further piece.
constexpr uint8_t kMarker[4] = {'I', 'C', 'E', '!'};
constexpr uint32_t kMarkerSet = 4;
constexpr uint32_t kMarkerPieces = 8;
constexpr uint32_t kMarkerPiece = 12;
constexpr uint32_t kMarkerDataBytes = 16;
constexpr uint32_t kMarkerCrc = 20;
constexpr uint32_t kMarkerOne = 24;

inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline bool IsMarker(const uint8_t* p) {
  return p[0] == kMarker[0] && p[1] == kMarker[1] && p[2] == kMarker[2] && p[3] == kMarker[3];
}

// The extension of piece k (from 1) with its dot; out holds 12 bytes.
inline void PieceExtension(uint32_t k, char* out) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + k % 10);
    k /= 10;
  } while (k > 0 && n < 10);
  int i = 0;
  out[i++] = '.';
  if (n == 1 && digits[0] == '1') {
    out[i++] = 'e';
    out[i++] = 'x';
    out[i++] = 'e';
  } else {
    if (n == 1) {
      out[i++] = 'e';
      out[i++] = 'x';
    } else if (n == 2) {
      out[i++] = 'e';
    }
    while (n > 0 && i < 11) out[i++] = digits[--n];
  }
  out[i] = '\0';
}

// The trailer as a head program finds it behind its image: bytes holds what the file has from
// there on (count of them). The blocks come plain (a head that was not stamped) or scrambled
// (stamped); the texts and settings end inside their slots whatever the file holds. False when
// neither form holds the settings' constant.
struct TrailerView {
  sfxtrailer::Trailer plain;
  uint32_t blocksChecksum;  // of the blocks as found, for the stamp's check
  bool stamped;
  bool volumes;  // a marker block follows the trailer (a head with volume pieces)
  uint8_t marker[sfxtrailer::kMarkerBlockSize];
};

inline bool ReadTrailer(const uint8_t* bytes, size_t count, TrailerView& out) {
  if (count < sfxtrailer::kTrailerSize) return false;
  const auto* raw = reinterpret_cast<const sfxtrailer::Trailer*>(bytes);
  out.stamped = Get32(raw->b3 + kB3Magic) != kB3MagicValue;
  if (out.stamped) {
    sfxtrailer::Unscramble(*raw, out.plain);
    if (Get32(out.plain.b3 + kB3Magic) != kB3MagicValue) return false;
  } else {
    out.plain = *raw;
  }
  out.blocksChecksum = sfxtrailer::BlocksChecksum(out.plain);
  for (const SlotPlace& s : kSlots) out.plain.b1[s.offset + s.size - 1] = 0;
  const uint32_t texts[6] = {kB3HintTitle, kB3HintText, kB3AboutText, kB3Folder, kB3Command, kB3WaitModule};
  for (uint32_t at : texts) out.plain.b3[at + kB3TextSize - 1] = 0;
  out.volumes = false;
  if (count >= sfxtrailer::kTrailerSize + sfxtrailer::kMarkerBlockSize) {
    const uint8_t* m = bytes + sfxtrailer::kTrailerSize;
    for (uint32_t i = 0; i < sfxtrailer::kMarkerBlockSize; ++i) out.marker[i] = m[i];
    out.volumes = IsMarker(m);
  }
  return true;
}

// Whether a stamped self-extractor is whole: its size, and the checksum over the blocks, the
// head in front of them and everything behind the trailer and the marker block, each stretch
// word by word. read(at, buffer, n) reads the file; the buffer holds bufferSize bytes.
template <class Read>
bool StampHolds(const TrailerView& view, uint32_t fileSize, uint32_t imageSize, Read read,
                uint8_t* buffer, uint32_t bufferSize) {
  const uint32_t tail = view.volumes ? sfxtrailer::kMarkerBlockSize : 0;
  const sfxtrailer::Stamp s = sfxtrailer::ReadStamp(view.plain);
  const uint32_t piece = bufferSize & ~3u;
  if (piece == 0 || fileSize < imageSize + sfxtrailer::kTrailerSize + tail || s.size != fileSize - tail)
    return false;
  uint32_t c = view.blocksChecksum;
  const uint32_t stretches[2][2] = {{0, imageSize}, {imageSize + sfxtrailer::kTrailerSize + tail, fileSize}};
  for (const auto& r : stretches) {
    for (uint32_t at = r[0]; at < r[1];) {
      uint32_t n = r[1] - at < piece ? r[1] - at : piece;
      if (!read(at, buffer, n)) return false;
      c = sfxtrailer::TrailerChecksum(buffer, n, c);
      at += n;
    }
  }
  return c == s.checksum;
}

// A head program carries this tag, followed by a 32-bit word that the packer sets to the
// program's padded size: where its trailer begins.
constexpr uint32_t kImageSizeTag[2] = {0x9E3779B9u, 0x5A4B4844u};

}  // namespace sfxlayout
