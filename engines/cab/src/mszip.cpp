// MSZIP: "CK" + a deflate stream per block, history in the caller's 32 KB output ring.
#include <cstring>

#include "cab_codecs.h"

namespace cab {

int BuildHuffTable(HuffTable& t, const std::uint8_t* lengths, int count, bool lsbFirst) {
  int counts[17] = {};
  int maxLen = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] > 16) return -1;
    counts[lengths[i]]++;
    if (lengths[i] > maxLen) maxLen = lengths[i];
  }
  t.width = 0;
  if (maxLen == 0) return 0;
  int left = 1;
  for (int len = 1; len <= 16; ++len) {
    left = (left << 1) - counts[len];
    if (left < 0) return -1;
  }
  int next[17] = {};
  int code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + (len > 1 ? counts[len - 1] : 0)) << 1;
    next[len] = code;
  }
  t.width = maxLen;
  std::uint32_t size = 1u << maxLen;
  std::memset(t.entries, 0, size * sizeof(std::uint32_t));
  for (int s = 0; s < count; ++s) {
    int len = lengths[s];
    if (!len) continue;
    std::uint32_t c = static_cast<std::uint32_t>(next[len]++);
    std::uint32_t e = static_cast<std::uint32_t>(s) | (static_cast<std::uint32_t>(len) << 16);
    int fill = maxLen - len;
    if (lsbFirst) {
      std::uint32_t r = 0;
      for (int b = 0; b < len; ++b) r |= ((c >> b) & 1u) << (len - 1 - b);
      for (std::uint32_t k = 0; k < (1u << fill); ++k) t.entries[r | (k << len)] = e;
    } else {
      std::uint32_t base = c << fill;
      for (std::uint32_t k = 0; k < (1u << fill); ++k) t.entries[base + k] = e;
    }
  }
  return left > 0 ? -2 : 0;
}

namespace {

constexpr std::uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                        15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                         17,   25,   33,   49,   65,   97,    129,   193,
                                         257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kClenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

struct MszipState {
  const std::uint8_t* in;
  std::uint32_t inLen, inPos;
  std::uint32_t bitBuf;
  int bitCount;
  std::uint32_t overrun;  // zero bytes supplied past the input
  std::uint8_t* out;
  std::uint32_t outPos, wanted;
  HuffTable lit, dist, clen;
  std::uint32_t litEntries[1 << 16];
  std::uint32_t distEntries[1 << 16];
  std::uint32_t clenEntries[1 << 16];
};

struct MszipHandle {
  std::uint32_t tag;
  MszipState* state;
  FreeFn free;
  std::uint32_t maxOutput;
};

MszipHandle* Check(void* h) {
  auto* m = static_cast<MszipHandle*>(h);
  return (m && m->tag == kTagMszip) ? m : nullptr;
}

bool Need(MszipState& s, int n) {
  while (s.bitCount < n) {
    std::uint32_t byte = 0;
    if (s.inPos < s.inLen)
      byte = s.in[s.inPos++];
    else if (++s.overrun > 8)
      return false;
    s.bitBuf |= byte << s.bitCount;
    s.bitCount += 8;
  }
  return true;
}

bool Bits(MszipState& s, int n, std::uint32_t& v) {
  if (n == 0) {
    v = 0;
    return true;
  }
  if (!Need(s, n)) return false;
  v = s.bitBuf & ((1u << n) - 1);
  s.bitBuf >>= n;
  s.bitCount -= n;
  return true;
}

// -1 on no code or input run out.
int Symbol(MszipState& s, const HuffTable& t) {
  if (t.width == 0) return -1;
  // Peek as many bits as are available up to the width (zero padded).
  while (s.bitCount < t.width) {
    std::uint32_t byte = 0;
    if (s.inPos < s.inLen)
      byte = s.in[s.inPos++];
    else if (++s.overrun > 8)
      return -1;
    s.bitBuf |= byte << s.bitCount;
    s.bitCount += 8;
  }
  std::uint32_t e = t.entries[s.bitBuf & ((1u << t.width) - 1)];
  int len = static_cast<int>(e >> 16);
  if (len == 0) return -1;
  s.bitBuf >>= len;
  s.bitCount -= len;
  return static_cast<int>(e & 0xFFFF);
}

bool Codes(MszipState& s) {
  for (;;) {
    if (s.outPos >= s.wanted) return true;  // output full: the block ends here
    int sym = Symbol(s, s.lit);
    if (sym < 0) return false;
    if (sym < 256) {
      if (s.outPos >= s.wanted) return false;
      s.out[s.outPos++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    if (sym == 256) return true;
    sym -= 257;
    if (sym >= 29) return false;
    std::uint32_t extra;
    if (!Bits(s, kLenExtra[sym], extra)) return false;
    std::uint32_t len = kLenBase[sym] + extra;
    int d = Symbol(s, s.dist);
    if (d < 0 || d >= 30) return false;
    if (!Bits(s, kDistExtra[d], extra)) return false;
    std::uint32_t distance = kDistBase[d] + extra;
    if (len > s.wanted - s.outPos) len = s.wanted - s.outPos;
    for (std::uint32_t i = 0; i < len; ++i) {
      s.out[s.outPos] = s.out[(s.outPos - distance) & (kMaxBlockOutput - 1)];
      ++s.outPos;
    }
  }
}

bool Stored(MszipState& s) {
  s.bitBuf >>= (s.bitCount & 7);
  s.bitCount -= (s.bitCount & 7);
  if (s.bitCount != 0) return false;  // read-ahead bits must not remain
  if (s.inPos + 4 > s.inLen) return false;
  std::uint32_t len = s.in[s.inPos] | (s.in[s.inPos + 1] << 8);
  std::uint32_t nlen = s.in[s.inPos + 2] | (s.in[s.inPos + 3] << 8);
  s.inPos += 4;
  if ((len ^ 0xFFFF) != nlen) return false;
  if (len > s.inLen - s.inPos) return false;
  if (len > s.wanted - s.outPos) len = s.wanted - s.outPos;
  std::memcpy(s.out + s.outPos, s.in + s.inPos, len);
  s.inPos += len;
  s.outPos += len;
  return true;
}

bool FixedTables(MszipState& s) {
  std::uint8_t l[288];
  for (int i = 0; i < 144; ++i) l[i] = 8;
  for (int i = 144; i < 256; ++i) l[i] = 9;
  for (int i = 256; i < 280; ++i) l[i] = 7;
  for (int i = 280; i < 288; ++i) l[i] = 8;
  if (BuildHuffTable(s.lit, l, 288, true) != 0) return false;
  std::uint8_t d[30];
  std::memset(d, 5, sizeof d);
  return BuildHuffTable(s.dist, d, 30, true) >= -2;  // incomplete accepted
}

// Dynamic sets: incomplete only for a single code of length 1.
bool DynamicOk(int rc, const std::uint8_t* l, int n) {
  if (rc == 0) return true;
  if (rc != -2) return false;
  int maxLen = 0;
  for (int i = 0; i < n; ++i)
    if (l[i] > maxLen) maxLen = l[i];
  return maxLen == 1;
}

bool DynamicTables(MszipState& s) {
  std::uint32_t hlit, hdist, hclen;
  if (!Bits(s, 5, hlit) || !Bits(s, 5, hdist) || !Bits(s, 4, hclen)) return false;
  hlit += 257;
  hdist += 1;
  hclen += 4;
  if (hlit > 286 || hdist > 30) return false;
  std::uint8_t cl[19] = {};
  for (std::uint32_t i = 0; i < hclen; ++i) {
    std::uint32_t v;
    if (!Bits(s, 3, v)) return false;
    cl[kClenOrder[i]] = static_cast<std::uint8_t>(v);
  }
  if (!DynamicOk(BuildHuffTable(s.clen, cl, 19, true), cl, 19)) return false;
  std::uint8_t lengths[316] = {};
  std::uint32_t total = hlit + hdist, n = 0;
  while (n < total) {
    int sym = Symbol(s, s.clen);
    if (sym < 0) return false;
    if (sym < 16) {
      lengths[n++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint32_t rep, v;
    std::uint8_t value = 0;
    if (sym == 16) {
      if (n == 0 || !Bits(s, 2, v)) return false;
      value = lengths[n - 1];
      rep = 3 + v;
    } else if (sym == 17) {
      if (!Bits(s, 3, v)) return false;
      rep = 3 + v;
    } else {
      if (!Bits(s, 7, v)) return false;
      rep = 11 + v;
    }
    if (n + rep > total) return false;
    while (rep--) lengths[n++] = value;
  }
  if (lengths[256] == 0) return false;
  if (!DynamicOk(BuildHuffTable(s.lit, lengths, static_cast<int>(hlit), true), lengths,
                 static_cast<int>(hlit)))
    return false;
  return DynamicOk(BuildHuffTable(s.dist, lengths + hlit, static_cast<int>(hdist), true),
                   lengths + hlit, static_cast<int>(hdist));
}

}  // namespace

int MszipCreate(std::uint32_t* maxOutput, AllocFn alloc, FreeFn free, std::uint32_t* inputSize,
                void** handle) {
  if (!maxOutput || !inputSize) return kCodecBadParams;
  if (*maxOutput == 0 || *maxOutput > kMaxBlockOutput) *maxOutput = kMaxBlockOutput;
  *inputSize = *maxOutput + 12;
  if (!handle) return kCodecOk;
  auto* h = static_cast<MszipHandle*>(alloc(sizeof(MszipHandle)));
  if (!h) return kCodecNoMemory;
  auto* s = static_cast<MszipState*>(alloc(sizeof(MszipState)));
  if (!s) {
    free(h);
    return kCodecNoMemory;
  }
  std::memset(s, 0, sizeof *s);
  s->lit.entries = s->litEntries;
  s->dist.entries = s->distEntries;
  s->clen.entries = s->clenEntries;
  h->tag = kTagMszip;
  h->state = s;
  h->free = free;
  h->maxOutput = *maxOutput;
  *handle = h;
  return kCodecOk;
}

int MszipDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
                std::uint8_t* output, std::uint32_t* outputLength) {
  MszipHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  if (inputLength > h->maxOutput + 12 || !outputLength) return kCodecBadParams;
  if (inputLength < 2 || input[0] != 'C' || input[1] != 'K') return kCodecDataError;
  MszipState& s = *h->state;
  s.in = input + 2;
  s.inLen = inputLength - 2;
  s.inPos = 0;
  s.bitBuf = 0;
  s.bitCount = 0;
  s.overrun = 0;
  s.out = output;
  s.outPos = 0;
  s.wanted = *outputLength < h->maxOutput ? *outputLength : h->maxOutput;
  bool final = false;
  while (!final && s.outPos < s.wanted) {
    std::uint32_t f, type;
    if (!Bits(s, 1, f) || !Bits(s, 2, type)) return kCodecDataError;
    final = f != 0;
    bool ok = false;
    if (type == 0)
      ok = Stored(s);
    else if (type == 1)
      ok = FixedTables(s) && Codes(s);
    else if (type == 2)
      ok = DynamicTables(s) && Codes(s);
    if (!ok) return kCodecDataError;
  }
  *outputLength = s.outPos;
  return kCodecOk;
}

int MszipReset(void* handle) { return Check(handle) ? kCodecOk : kCodecBadHandle; }

int MszipDestroy(void* handle) {
  MszipHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  h->tag = 0;
  FreeFn free = h->free;
  free(h->state);
  free(h);
  return kCodecOk;
}

}  // namespace cab
