// The self-extractor trailer: the three blocks behind a head program, the stamp that the
// writers put into the middle block (entry count, size, checksum) and the scramble of all
// three. One table of positions, placeholders, start value and keys for every engine that
// stamps, for the head containers and for the head programs that read the stamp back.
//
// Header only and free of the standard library, so that the head programs (small Windows
// programs without the C++ library) compile it as it is.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace sfxtrailer {

constexpr uint32_t kBlock1Size = 3556;  // texts
constexpr uint32_t kBlock2Size = 1599;  // stamp
constexpr uint32_t kBlock3Size = 1812;  // settings
constexpr uint32_t kTrailerSize = kBlock1Size + kBlock2Size + kBlock3Size;  // 6967
constexpr uint32_t kMarkerBlockSize = 28;  // behind the trailer of a head with volume pieces

// Byte positions in block 2, least significant byte first.
constexpr uint16_t kCountPos[4] = {863, 1087, 383, 127};
constexpr uint16_t kSizePos[4] = {255, 1023, 511, 799};
constexpr uint16_t kChecksumPos[4] = {991, 319, 1215, 767};
// Stand in the checksum positions while the checksum is computed.
constexpr uint8_t kPlaceholder[4] = {0x54, 0x76, 0x42, 0x78};  // "TvBx"
constexpr uint32_t kChecksumStart = 0x7A6B5C4Du;

struct Trailer {
  uint8_t b1[kBlock1Size];
  uint8_t b2[kBlock2Size];
  uint8_t b3[kBlock3Size];
};

struct Keys {
  uint8_t k1[32];
  uint8_t k2[32];
};

inline void BuildTrailerKey1(uint8_t* k) {
  k[0] = 0x3B; k[1] = 0xA7; k[2] = 0x19; k[3] = 0xE4; k[4] = 0x52; k[5] = 0x0D; k[6] = 0xC8; k[7] = 0x71;
  k[8] = 0x96; k[9] = 0x2F; k[10] = 0xB3; k[11] = 0x48; k[12] = 0xE1; k[13] = 0x6A; k[14] = 0x07; k[15] = 0xDC;
  k[16] = 0x85; k[17] = 0x3E; k[18] = 0xF9; k[19] = 0x24; k[20] = 0x6B; k[21] = 0xC0; k[22] = 0x1D; k[23] = 0x92;
  k[24] = 0x57; k[25] = 0xAE; k[26] = 0x04; k[27] = 0xD3; k[28] = 0x78; k[29] = 0x2C; k[30] = 0xB5; k[31] = 0x61;
}

inline void BuildTrailerKey2(uint8_t* k) {
  k[0] = 0xC4; k[1] = 0x1F; k[2] = 0x8A; k[3] = 0x35; k[4] = 0xE7; k[5] = 0x59; k[6] = 0x02; k[7] = 0xBD;
  k[8] = 0x6E; k[9] = 0x93; k[10] = 0x27; k[11] = 0xF0; k[12] = 0x4C; k[13] = 0xA1; k[14] = 0x7B; k[15] = 0x16;
  k[16] = 0xD8; k[17] = 0x63; k[18] = 0x0A; k[19] = 0xBF; k[20] = 0x45; k[21] = 0x9C; k[22] = 0x31; k[23] = 0xEA;
  k[24] = 0x7D; k[25] = 0x08; k[26] = 0xC6; k[27] = 0x5B; k[28] = 0x14; k[29] = 0xAF; k[30] = 0x69; k[31] = 0xF2;
}

// For i = 0 to 31 with j = 31 - i: k1[j] ^= k2[i], then k2[i] += k1[j] (8-bit).
inline void MixTrailerKeys(uint8_t* k1, uint8_t* k2) {
  for (int i = 0; i < 32; ++i) {
    int j = 31 - i;
    k1[j] = static_cast<uint8_t>(k1[j] ^ k2[i]);
    k2[i] = static_cast<uint8_t>(k1[j] + k2[i]);
  }
}

inline void BuildKeys(Keys& keys) {
  BuildTrailerKey1(keys.k1);
  BuildTrailerKey2(keys.k2);
  MixTrailerKeys(keys.k1, keys.k2);
}

// XOR of the length / 4 little-endian 32-bit words of data into start; the last
// length % 4 bytes are not read.
inline uint32_t TrailerChecksum(const uint8_t* data, size_t length, uint32_t start) {
  for (size_t i = 0; i + 4 <= length; i += 4)
    start ^= static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
             (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
  return start;
}

// out[i] = ((in[j] ^ (j & 0xFF)) ^ k1[i & 31]) - k2[i & 31] with j = n - 1 - i: the block comes
// out reversed. out and in must not overlap.
inline void ScrambleTrailerBlock(uint8_t* out, const uint8_t* in, size_t n, const Keys& keys) {
  for (size_t i = 0; i < n; ++i) {
    size_t j = n - 1 - i;
    uint8_t b = static_cast<uint8_t>(in[j] ^ (j & 0xFF));
    b = static_cast<uint8_t>(b ^ keys.k1[i & 31]);
    out[i] = static_cast<uint8_t>(b - keys.k2[i & 31]);
  }
}

// The inverse: in[j] = (((out[i] + k2) ^ k1) ^ (j & 0xFF)).
inline void UnscrambleTrailerBlock(uint8_t* plain, const uint8_t* scrambled, size_t n,
                                   const Keys& keys) {
  for (size_t i = 0; i < n; ++i) {
    size_t j = n - 1 - i;
    uint8_t b = static_cast<uint8_t>(scrambled[i] + keys.k2[i & 31]);
    b = static_cast<uint8_t>(b ^ keys.k1[i & 31]);
    plain[j] = static_cast<uint8_t>(b ^ (j & 0xFF));
  }
}

inline void PutValue(uint8_t* b2, const uint16_t* pos, uint32_t value) {
  for (int i = 0; i < 4; ++i) b2[pos[i]] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetValue(const uint8_t* b2, const uint16_t* pos) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b2[pos[i]]) << (8 * i);
  return v;
}

// Count and size into block 2, the placeholders into the checksum positions; the checksum
// over the three blocks so far.
inline uint32_t BeginStamp(Trailer& t, uint32_t count, uint32_t size) {
  PutValue(t.b2, kCountPos, count);
  PutValue(t.b2, kSizePos, size);
  for (int i = 0; i < 4; ++i) t.b2[kChecksumPos[i]] = kPlaceholder[i];
  uint32_t c = TrailerChecksum(t.b1, kBlock1Size, kChecksumStart);
  c = TrailerChecksum(t.b2, kBlock2Size, c);
  return TrailerChecksum(t.b3, kBlock3Size, c);
}

// The checksum into block 2, then the three blocks scrambled into out.
inline void FinishStamp(Trailer& t, uint32_t checksum, Trailer& out) {
  PutValue(t.b2, kChecksumPos, checksum);
  Keys keys;
  BuildKeys(keys);
  ScrambleTrailerBlock(out.b1, t.b1, kBlock1Size, keys);
  ScrambleTrailerBlock(out.b2, t.b2, kBlock2Size, keys);
  ScrambleTrailerBlock(out.b3, t.b3, kBlock3Size, keys);
}

// The reader's side: the three blocks as they lie in the file, unscrambled into plain.
inline void Unscramble(const Trailer& scrambled, Trailer& plain) {
  Keys keys;
  BuildKeys(keys);
  UnscrambleTrailerBlock(plain.b1, scrambled.b1, kBlock1Size, keys);
  UnscrambleTrailerBlock(plain.b2, scrambled.b2, kBlock2Size, keys);
  UnscrambleTrailerBlock(plain.b3, scrambled.b3, kBlock3Size, keys);
}

struct Stamp {
  uint32_t count;
  uint32_t size;
  uint32_t checksum;
};

inline Stamp ReadStamp(const Trailer& plain) {
  return Stamp{GetValue(plain.b2, kCountPos), GetValue(plain.b2, kSizePos),
               GetValue(plain.b2, kChecksumPos)};
}

// The checksum of the blocks as BeginStamp computed it: the stored checksum replaced by the
// placeholders. The reader continues it over the head and the archive and compares.
inline uint32_t BlocksChecksum(const Trailer& plain) {
  uint8_t b2[kBlock2Size];
  for (uint32_t i = 0; i < kBlock2Size; ++i) b2[i] = plain.b2[i];
  for (int i = 0; i < 4; ++i) b2[kChecksumPos[i]] = kPlaceholder[i];
  uint32_t c = TrailerChecksum(plain.b1, kBlock1Size, kChecksumStart);
  c = TrailerChecksum(b2, kBlock2Size, c);
  return TrailerChecksum(plain.b3, kBlock3Size, c);
}

}  // namespace sfxtrailer
