// CRC-32 (reflected 0xEDB88320), 16 bytes a step by tables or 64 by carry-less
// multiplication where the processor has it.
#include "zk_crc32.h"

namespace zkcrc {

namespace {

// The register after one byte, made by the compiler.
struct ByteTable {
  std::uint32_t t[256];
  constexpr ByteTable() : t() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
  }
};
constexpr ByteTable kByte;

}  // namespace

}  // namespace zkcrc

#if defined(ZK_CRC_SMALL)

namespace zkcrc {

// The self-extractor heads: one byte a step.
std::uint32_t Update(std::uint32_t crc, const void* data, std::size_t length) {
  if (!data) return crc;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kByte.t[(crc ^ p[i]) & 0xFF];
  return crc;
}

}  // namespace zkcrc

#else

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZK_CRC_CLMUL 1
#endif

namespace zkcrc {

namespace {

// t[k][b]: the register after byte b followed by k zero bytes, for 16 bytes a step.
struct CrcTables {
  std::uint32_t t[16][256];
  CrcTables() {
    for (std::uint32_t i = 0; i < 256; ++i) t[0][i] = kByte.t[i];
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

inline std::uint32_t Load32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t TableCrc(std::uint32_t crc, const unsigned char* p, std::size_t length) {
  const auto& t = Tables().t;
  while (length >= 16) {
    std::uint32_t a = crc ^ Load32(p), b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    length -= 16;
  }
  while (length--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

#ifdef ZK_CRC_CLMUL
#define ZK_CLMUL __attribute__((target("pclmul,sse4.1")))

ZK_CLMUL inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x's two halves times the two constants of k, added to next.
ZK_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Carry-less multiplication folds 64 bytes a step into four 128-bit lanes, the lanes into
// one, then a Barrett reduction gives the register. length: at least 64, a multiple of 16.
// The constants are x^n mod P for the fold distances, bit-reflected.
ZK_CLMUL std::uint32_t ClmulCrc(std::uint32_t crc, const unsigned char* p, std::size_t length) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);  // mu, P'
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  length -= 64;
  while (length >= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
    p += 64;
    length -= 64;
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (length >= 16) {
    x1 = Fold(x1, k3k4, Load(p));
    p += 16;
    length -= 16;
  }
  // 128 bits to 64, then to 32 + 32, then the reduction.
  __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), _mm_srli_si128(x, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool HaveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return have;
}
#endif

}  // namespace

std::uint32_t Update(std::uint32_t crc, const void* data, std::size_t length) {
  if (!data) return crc;
  const auto* p = static_cast<const unsigned char*>(data);
#ifdef ZK_CRC_CLMUL
  if (length >= 64 && HaveClmul()) {
    const std::size_t wide = length & ~static_cast<std::size_t>(15);
    crc = ClmulCrc(crc, p, wide);
    p += wide;
    length -= wide;
  }
#endif
  return TableCrc(crc, p, length);
}

}  // namespace zkcrc

#endif
