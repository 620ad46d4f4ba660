// Explode: the decoder of imploded entries (method 6), 4 KB or 8 KB window, two or three
// Shannon-Fano trees.
#include <cstring>

#include "zip_codec.h"

namespace zkzip {

namespace {

struct ExplodeValues {
  std::uint16_t lenBase2[64], lenBase3[64], dist4K[64], dist8K[64];
  std::uint8_t lenExtra[64], noExtra[64];
  ExplodeValues() {
    for (int i = 0; i < 64; ++i) {
      lenBase2[i] = static_cast<std::uint16_t>(i + 2);
      lenBase3[i] = static_cast<std::uint16_t>(i + 3);
      dist4K[i] = static_cast<std::uint16_t>(i * 64 + 1);
      dist8K[i] = static_cast<std::uint16_t>(i * 128 + 1);
      lenExtra[i] = i == 63 ? 8 : 0;
      noExtra[i] = 0;
    }
  }
};
const ExplodeValues& Values() {
  static const ExplodeValues v;
  return v;
}

}  // namespace

int ZipCodec::ReadShannonFanoLengths(std::uint8_t* lengths, unsigned count) {
  unsigned bytes = GetBits(8) + 1;
  unsigned n = 0;
  while (bytes--) {
    unsigned b = GetBits(8);
    unsigned run = (b >> 4) + 1;
    std::uint8_t len = static_cast<std::uint8_t>((b & 15) + 1);
    if (n + run > count) return 4;
    while (run--) lengths[n++] = len;
  }
  if (Overrun()) return 4;
  return n == count ? 0 : 4;
}

void ZipCodec::ExplodeEntry(std::uint16_t flags) { Explode(flags); }

int ZipCodec::Explode(std::uint16_t flags) {
  const ExplodeValues& v = Values();
  const bool literalTree = (flags & 4) != 0;
  const bool window8K = (flags & 2) != 0;
  StartBits();
  std::uint8_t lengths[256];
  HuffmanTable lit, len, dist;
  int bLit = 9, bLen = 7, bDist = 8;
  int r;
  if (literalTree) {
    if ((r = ReadShannonFanoLengths(lengths, 256)) != 0) return r;
    if ((r = BuildHuffmanTable(lengths, 256, 256, nullptr, nullptr, lit, bLit)) != 0) return r;
  }
  if ((r = ReadShannonFanoLengths(lengths, 64)) != 0) return r;
  if ((r = BuildHuffmanTable(lengths, 64, 0, literalTree ? v.lenBase3 : v.lenBase2, v.lenExtra,
                             len, bLen)) != 0)
    return r;
  if ((r = ReadShannonFanoLengths(lengths, 64)) != 0) return r;
  if ((r = BuildHuffmanTable(lengths, 64, 0, window8K ? v.dist8K : v.dist4K, v.noExtra, dist,
                             bDist)) != 0)
    return r;
  return ExplodeLoop(literalTree ? &lit : nullptr, bLit, len, bLen, dist, bDist, window8K ? 7 : 6);
}

int ZipCodec::ExplodeLoop(const HuffmanTable* lit, int bLit, const HuffmanTable& len, int bLen,
                          const HuffmanTable& dist, int bDist, int lowDistBits) {
  std::uint8_t* win = window_.get();
  std::uint32_t w = 0;
  bool wrapped = false;
  std::uint32_t s = counters.bytesTotal;
  auto flush = [&] {
    if (w == kWindowSize) {
      WriteDecodedBytes(win, kWindowSize);
      w = 0;
      wrapped = true;
    }
  };
  while (s > 0) {
    if (Overrun()) return 1;  // truncated or damaged: no more data to decode
    if (status != kStatusOk) return 0;
    if (GetBits(1)) {
      std::uint8_t b;
      if (lit) {
        const HuffmanEntry* e = inflater_.DecodeSymbol(*lit, bLit, true);
        if (!e) return 1;
        b = static_cast<std::uint8_t>(e->value);
      } else {
        b = static_cast<std::uint8_t>(GetBits(8));
      }
      win[w++] = b;
      --s;
      flush();
      continue;
    }
    std::uint32_t low = GetBits(lowDistBits);
    const HuffmanEntry* d = inflater_.DecodeSymbol(dist, bDist, true);
    if (!d) return 1;
    std::uint32_t distance = d->value + low;
    const HuffmanEntry* l = inflater_.DecodeSymbol(len, bLen, true);
    if (!l) return 1;
    std::uint32_t length = l->value + GetBits(l->op);
    s = length >= s ? 0 : s - length;
    std::uint32_t src = (w - distance) & (kWindowSize - 1);
    while (length > 0) {
      std::uint32_t far = src > w ? src : w;
      std::uint32_t piece = kWindowSize - far;
      if (piece > length) piece = length;
      length -= piece;
      if (!wrapped && src >= w) {
        // Reaches before the first byte of the entry.
        std::memset(win + w, 0, piece);
        w += piece;
        src += piece;
      } else {
        for (std::uint32_t k = 0; k < piece; ++k) win[w++] = win[src++];
      }
      src &= kWindowSize - 1;
      flush();
    }
  }
  WriteDecodedBytes(win, w);
  return 0;
}

}  // namespace zkzip
