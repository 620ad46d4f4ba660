#include "cipher_primitives.h"

#include <array>
#include <cmath>
#include <cstring>

namespace custra {

void WipeBytes(void* p, std::size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

// ---------------------------------------------------------------------------------------------
// MD5

namespace {

struct Md5Tables {
  std::uint32_t t[64];
  Md5Tables() {
    for (int i = 0; i < 64; ++i)
      t[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  }
};

const Md5Tables& Md5T() {
  static const Md5Tables tables;
  return tables;
}

constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  const std::uint32_t* t = Md5T().t;
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | (block[4 * i + 1] << 8) |
           (block[4 * i + 2] << 16) | (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    switch (i / 16) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    std::uint32_t next = b + Rotl(a + f + x[g] + t[i], kMd5Shift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  WipeBytes(x, sizeof x);
}

}  // namespace

void Md5Init(Md5Context& c) {
  c.state[0] = 0x67452301u;
  c.state[1] = 0xEFCDAB89u;
  c.state[2] = 0x98BADCFEu;
  c.state[3] = 0x10325476u;
  c.count[0] = c.count[1] = 0;
  std::memset(c.buffer, 0, sizeof c.buffer);
}

void Md5Update(Md5Context& c, const void* bytes, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::size_t used = (c.count[0] >> 3) & 63;
  std::uint64_t bits = (static_cast<std::uint64_t>(c.count[1]) << 32 | c.count[0]) +
                       (static_cast<std::uint64_t>(length) << 3);
  c.count[0] = static_cast<std::uint32_t>(bits);
  c.count[1] = static_cast<std::uint32_t>(bits >> 32);
  std::size_t room = 64 - used;
  std::size_t i = 0;
  if (length >= room) {
    std::memcpy(c.buffer + used, p, room);
    Md5Transform(c.state, c.buffer);
    for (i = room; i + 63 < length; i += 64) Md5Transform(c.state, p + i);
    used = 0;
  }
  std::memcpy(c.buffer + used, p + i, length - i);
}

void Md5Final(std::uint8_t digest[16], Md5Context& c) {
  std::uint8_t bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<std::uint8_t>(c.count[0] >> (8 * i));
    bits[4 + i] = static_cast<std::uint8_t>(c.count[1] >> (8 * i));
  }
  std::size_t used = (c.count[0] >> 3) & 63;
  static const std::uint8_t kPad[64] = {0x80};
  Md5Update(c, kPad, used < 56 ? 56 - used : 120 - used);
  Md5Update(c, bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(c.state[i] >> (8 * k));
  WipeBytes(&c, sizeof c);
}

void PasswordDigest(const char* password, std::uint8_t digest[16]) {
  char work[256] = {};
  if (password) {
    std::size_t n = strnlen(password, sizeof work - 1);
    std::memcpy(work, password, n);
  }
  Md5Context c;
  Md5Init(c);
  Md5Update(c, work, std::strlen(work));
  Md5Final(digest, c);
  WipeBytes(work, sizeof work);
}

// ---------------------------------------------------------------------------------------------
// DES

namespace {

// Bit numbers of the standard, 1 = most significant bit of byte 0.
constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                   23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                   41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                   44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kSBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4, 7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5, 8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// A 64-bit permutation as eight byte lookups: out = OR of byteTable[j][byte j of in].
struct Permutation64 {
  std::uint64_t byteTable[8][256];
  explicit Permutation64(const std::uint8_t* map) {  // map[k]: source bit of output bit k+1
    std::memset(byteTable, 0, sizeof byteTable);
    for (int k = 0; k < 64; ++k) {
      int src = map[k] - 1;  // 0 = MSB of byte 0
      int j = src / 8, bit = 7 - src % 8;
      for (int v = 0; v < 256; ++v)
        if (v & (1 << bit)) byteTable[j][v] |= std::uint64_t{1} << (63 - k);
    }
  }
  std::uint64_t Apply(std::uint64_t x) const {
    std::uint64_t r = 0;
    for (int j = 0; j < 8; ++j) r |= byteTable[j][(x >> (56 - 8 * j)) & 0xFF];
    return r;
  }
};

struct DesTables {
  std::uint8_t fp[64];
  Permutation64 ip{kIp};
  Permutation64 fpPerm{MakeFp()};
  std::uint32_t sp[8][64];  // S-box i then P, for each 6-bit input

  const std::uint8_t* MakeFp() {
    for (int k = 0; k < 64; ++k) fp[kIp[k] - 1] = static_cast<std::uint8_t>(k + 1);
    return fp;
  }
  DesTables() {
    for (int i = 0; i < 8; ++i)
      for (int v = 0; v < 64; ++v) {
        int row = ((v >> 4) & 2) | (v & 1), col = (v >> 1) & 15;
        std::uint32_t s = static_cast<std::uint32_t>(kSBox[i][row * 16 + col]) << (28 - 4 * i);
        std::uint32_t p = 0;
        for (int k = 0; k < 32; ++k)
          if (s & (1u << (32 - kP[k]))) p |= 1u << (31 - k);
        sp[i][v] = p;
      }
  }
};

// Built at the first use rather than stored in the image: the self-extractor heads that carry
// this code must stay small.
const DesTables& Des() {
  static const DesTables* tables = new DesTables;
  return *tables;
}

std::uint64_t Load64(const std::uint8_t* b) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}

void Store64(std::uint64_t v, std::uint8_t* b) {
  for (int i = 7; i >= 0; --i) {
    b[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

inline std::uint32_t Feistel(std::uint32_t r, std::uint32_t odd, std::uint32_t even,
                             const std::uint32_t (*sp)[64]) {
  // The eight 6-bit groups of the expansion: group i is bits 4i to 4i+5 of
  // (bit 32, bits 1..32, bit 1), counted from 0.
  std::uint64_t w = (static_cast<std::uint64_t>(r & 1) << 33) | (static_cast<std::uint64_t>(r) << 1) |
                    (r >> 31);
  std::uint32_t f = 0;
  for (int i = 0; i < 8; i += 2) {
    std::uint32_t k0 = (even >> (8 * (i / 2))) & 0x3F;
    std::uint32_t k1 = (odd >> (8 * (i / 2))) & 0x3F;
    f |= sp[i][((w >> (28 - 4 * i)) & 0x3F) ^ k0];
    f |= sp[i + 1][((w >> (24 - 4 * i)) & 0x3F) ^ k1];
  }
  return f;
}

}  // namespace

void DesMakeSchedule(const std::uint8_t key[8], DesSchedule& schedule, bool decrypt) {
  std::uint64_t k = Load64(key);
  std::uint32_t c = 0, d = 0;  // 28 bits each
  for (int i = 0; i < 28; ++i) {
    c = (c << 1) | static_cast<std::uint32_t>((k >> (64 - kPc1[i])) & 1);
    d = (d << 1) | static_cast<std::uint32_t>((k >> (64 - kPc1[28 + i])) & 1);
  }
  DesSchedule s{};
  for (int round = 0; round < 16; ++round) {
    for (int n = 0; n < kShifts[round]; ++n) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    std::uint64_t cd = (static_cast<std::uint64_t>(c) << 28) | d;  // bits 1..56, 1 = bit 55
    std::uint64_t sub = 0;
    for (int i = 0; i < 48; ++i) sub = (sub << 1) | ((cd >> (56 - kPc2[i])) & 1);
    std::uint32_t odd = 0, even = 0;
    for (int g = 0; g < 8; ++g) {
      std::uint32_t group = static_cast<std::uint32_t>((sub >> (42 - 6 * g)) & 0x3F);
      if (g % 2 == 0)
        even |= group << (8 * (g / 2));
      else
        odd |= group << (8 * (g / 2));
    }
    int at = decrypt ? 15 - round : round;
    s.odd[at] = odd;
    s.even[at] = even;
  }
  schedule = s;
  WipeBytes(&s, sizeof s);
  c = d = 0;
  k = 0;
}

void DesBlock(const std::uint8_t in[8], std::uint8_t out[8], const DesSchedule& schedule) {
  const DesTables& t = Des();
  std::uint64_t x = t.ip.Apply(Load64(in));
  std::uint32_t l = static_cast<std::uint32_t>(x >> 32), r = static_cast<std::uint32_t>(x);
  for (int round = 0; round < 16; ++round) {
    std::uint32_t next = l ^ Feistel(r, schedule.odd[round], schedule.even[round], t.sp);
    l = r;
    r = next;
  }
  x = (static_cast<std::uint64_t>(r) << 32) | l;
  Store64(t.fpPerm.Apply(x), out);
}

// ---------------------------------------------------------------------------------------------
// IDEA

std::uint16_t IdeaMul(std::uint16_t a, std::uint16_t b) {
  if (a == 0) return static_cast<std::uint16_t>(1 - b);
  if (b == 0) return static_cast<std::uint16_t>(1 - a);
  std::uint32_t p = static_cast<std::uint32_t>(a) * b;
  std::uint16_t lo = static_cast<std::uint16_t>(p), hi = static_cast<std::uint16_t>(p >> 16);
  return static_cast<std::uint16_t>(lo - hi + (lo < hi ? 1 : 0));
}

std::uint16_t IdeaMulInverse(std::uint16_t x) {
  if (x <= 1) return x;
  std::int32_t t0 = 0, t1 = 1, r0 = 65537, r1 = x;
  while (r1 != 0) {
    std::int32_t q = r0 / r1;
    std::int32_t r = r0 - q * r1;
    r0 = r1;
    r1 = r;
    std::int32_t t = t0 - q * t1;
    t0 = t1;
    t1 = t;
  }
  if (t0 < 0) t0 += 65537;
  return static_cast<std::uint16_t>(t0);
}

void IdeaExpandKey(const std::uint8_t key[16], std::uint16_t subkeys[52]) {
  for (int i = 0; i < 8; ++i)
    subkeys[i] = static_cast<std::uint16_t>(key[2 * i] | (key[2 * i + 1] << 8));
  for (int i = 8; i < 52; ++i) {
    int a = i - 7, b = i - 6;
    if (i % 8 == 7) a = i - 15;
    if (i % 8 == 6 || i % 8 == 7) b = i - 14;
    subkeys[i] = static_cast<std::uint16_t>((subkeys[a] << 9) | (subkeys[b] >> 7));
  }
}

void IdeaInvertKey(const std::uint16_t z[52], std::uint16_t inverse[52]) {
  std::uint16_t d[52];
  auto neg = [](std::uint16_t v) { return static_cast<std::uint16_t>(0u - v); };
  d[0] = IdeaMulInverse(z[48]);
  d[1] = neg(z[49]);
  d[2] = neg(z[50]);
  d[3] = IdeaMulInverse(z[51]);
  for (int r = 1; r < 8; ++r) {
    const std::uint16_t* e = z + 6 * (8 - r);
    const std::uint16_t* ma = z + 6 * (8 - r) + 4;
    d[6 * r - 2] = ma[0];
    d[6 * r - 1] = ma[1];
    d[6 * r + 0] = IdeaMulInverse(e[0]);
    d[6 * r + 1] = neg(e[2]);
    d[6 * r + 2] = neg(e[1]);
    d[6 * r + 3] = IdeaMulInverse(e[3]);
  }
  d[46] = z[4];
  d[47] = z[5];
  d[48] = IdeaMulInverse(z[0]);
  d[49] = neg(z[1]);
  d[50] = neg(z[2]);
  d[51] = IdeaMulInverse(z[3]);
  std::memcpy(inverse, d, sizeof d);
  WipeBytes(d, sizeof d);
}

void IdeaBlock(const std::uint8_t in[8], std::uint8_t out[8], const std::uint16_t k[52]) {
  auto word = [&](int i) { return static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8)); };
  std::uint16_t x1 = word(0), x2 = word(1), x3 = word(2), x4 = word(3);
  for (int r = 0; r < 8; ++r, k += 6) {
    x1 = IdeaMul(x1, k[0]);
    x2 = static_cast<std::uint16_t>(x2 + k[1]);
    x3 = static_cast<std::uint16_t>(x3 + k[2]);
    x4 = IdeaMul(x4, k[3]);
    std::uint16_t t0 = IdeaMul(static_cast<std::uint16_t>(x1 ^ x3), k[4]);
    std::uint16_t t1 = IdeaMul(static_cast<std::uint16_t>(t0 + (x2 ^ x4)), k[5]);
    t0 = static_cast<std::uint16_t>(t0 + t1);
    x1 ^= t1;
    x4 ^= t0;
    // The middle words change places.
    std::uint16_t s2 = x2;
    x2 = static_cast<std::uint16_t>(x3 ^ t1);
    x3 = static_cast<std::uint16_t>(s2 ^ t0);
  }
  std::uint16_t y[4] = {IdeaMul(x1, k[0]), static_cast<std::uint16_t>(x3 + k[1]),
                        static_cast<std::uint16_t>(x2 + k[2]), IdeaMul(x4, k[3])};
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(y[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(y[i] >> 8);
  }
}

}  // namespace custra
