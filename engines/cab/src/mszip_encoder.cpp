// MSZIP encoder: "CK" and a deflate stream per data block, from a lazy-matching compressor
// with hash chains over a 64 KB window (the previous block below, the current one above).
#include <cstring>

#include "cab_encoders.h"
#include "cab_huffman.h"

namespace cab {
namespace {

constexpr std::uint32_t kWindowHalf = 32768;
constexpr std::uint32_t kHashMask = 0x7FFF;
constexpr std::uint32_t kMaxDistance = 32506;  // half window less the look-ahead
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// Search effort: chain links walked (a quarter of them once the previous match is good), the
// length that ends a search, and the length below which a better match is looked for.
constexpr int kMaxChain = 128;
constexpr int kGoodLength = 8;
constexpr int kNiceLength = 128;
constexpr int kLazyLimit = 16;
constexpr int kFarThree = 4096;  // a length-3 match farther back counts as none
constexpr int kLitBufSize = 32768;

constexpr int kLiterals = 256;
constexpr int kLengthCodes = 29;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;  // 286
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
constexpr int kEndBlock = 256;

constexpr std::uint8_t kExtraLBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kExtraDBits[kDCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kExtraBlBits[kBlCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::uint8_t kBlOrder[kBlCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                             11, 4, 12, 3, 13, 2, 14, 1, 15};

// RFC 1951 tables, built once.
struct Tables {
  std::uint8_t lengthCode[256];  // match length - 3 -> length code
  std::uint8_t distCode[512];    // distance - 1 -> code (two ranges, as the classic sender)
  int baseLength[kLengthCodes];
  int baseDist[kDCodes];
  std::uint8_t staticLLen[kLCodes + 2];
  std::uint16_t staticLCode[kLCodes + 2];
  std::uint8_t staticDLen[kDCodes];
  std::uint16_t staticDCode[kDCodes];
  Tables() {
    int length = 0;
    for (int code = 0; code < kLengthCodes - 1; ++code) {
      baseLength[code] = length;
      for (int n = 0; n < (1 << kExtraLBits[code]); ++n) lengthCode[length++] = static_cast<std::uint8_t>(code);
    }
    lengthCode[length - 1] = kLengthCodes - 1;  // length 258 has a code of its own
    baseLength[kLengthCodes - 1] = 255;
    int dist = 0;
    for (int code = 0; code < 16; ++code) {
      baseDist[code] = dist;
      for (int n = 0; n < (1 << kExtraDBits[code]); ++n) distCode[dist++] = static_cast<std::uint8_t>(code);
    }
    dist >>= 7;
    for (int code = 16; code < kDCodes; ++code) {
      baseDist[code] = dist << 7;
      for (int n = 0; n < (1 << (kExtraDBits[code] - 7)); ++n)
        distCode[256 + dist++] = static_cast<std::uint8_t>(code);
    }
    for (int n = 0; n < kLCodes + 2; ++n)
      staticLLen[n] = n <= 143 ? 8 : n <= 255 ? 9 : n <= 279 ? 7 : 8;
    BuildCanonicalCodes(staticLLen, kLCodes + 2, true, staticLCode);
    for (int n = 0; n < kDCodes; ++n) staticDLen[n] = 5;
    BuildCanonicalCodes(staticDLen, kDCodes, true, staticDCode);
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

inline int DistCode(unsigned dist) {  // dist is distance - 1
  return dist < 256 ? T().distCode[dist] : T().distCode[256 + (dist >> 7)];
}

struct MszipEncoder {
  std::uint32_t tag;
  bool history;  // the last block was a full 32,768 bytes
  FreeFn free;
  std::uint32_t maxBlock;
  std::uint8_t* literals;    // literal byte or match length - 3, one per symbol
  std::uint16_t* distances;  // 0: literal
  std::uint16_t* head;
  std::uint16_t* chain;
  std::uint8_t* window;  // 65,536
  // bit output, least significant first
  std::uint32_t bitBuf;
  int bitCount;
  std::uint8_t* out;
  std::uint32_t outLen, outCap;
  bool overflow;
  // parse
  std::uint32_t strstart, blockStart, lookahead;
  int matchLength, prevLength;
  std::uint32_t matchStart, prevMatch;
  bool matchAvailable;
  std::uint32_t hash;
  // block statistics
  std::uint32_t lFreq[kLCodes + 2], dFreq[kDCodes], blFreq[kBlCodes];
  std::uint32_t symbols, matches;
};

MszipEncoder* Check(void* h) {
  auto* m = static_cast<MszipEncoder*>(h);
  return (m && m->tag == kTagMszipEnc) ? m : nullptr;
}

void PutByte(MszipEncoder& m, std::uint8_t b) {
  if (m.outLen < m.outCap)
    m.out[m.outLen++] = b;
  else
    m.overflow = true;
}

void PutBits(MszipEncoder& m, std::uint32_t value, int n) {
  m.bitBuf |= value << m.bitCount;
  m.bitCount += n;
  while (m.bitCount >= 16) {
    PutByte(m, static_cast<std::uint8_t>(m.bitBuf));
    PutByte(m, static_cast<std::uint8_t>(m.bitBuf >> 8));
    m.bitBuf >>= 16;
    m.bitCount -= 16;
  }
}

void AlignToByte(MszipEncoder& m) {
  if (m.bitCount > 8) {
    PutByte(m, static_cast<std::uint8_t>(m.bitBuf));
    PutByte(m, static_cast<std::uint8_t>(m.bitBuf >> 8));
  } else if (m.bitCount > 0) {
    PutByte(m, static_cast<std::uint8_t>(m.bitBuf));
  }
  m.bitBuf = 0;
  m.bitCount = 0;
}

void ResetStatistics(MszipEncoder& m) {
  std::memset(m.lFreq, 0, sizeof m.lFreq);
  std::memset(m.dFreq, 0, sizeof m.dFreq);
  std::memset(m.blFreq, 0, sizeof m.blFreq);
  m.lFreq[kEndBlock] = 1;
  m.symbols = m.matches = 0;
}

// Records a literal (dist 0) or a match; true when the block should end here.
bool Tally(MszipEncoder& m, unsigned dist, unsigned lc) {
  m.literals[m.symbols] = static_cast<std::uint8_t>(lc);
  m.distances[m.symbols] = static_cast<std::uint16_t>(dist);
  m.symbols++;
  if (dist == 0) {
    m.lFreq[lc]++;
  } else {
    m.matches++;
    m.lFreq[T().lengthCode[lc] + kLiterals + 1]++;
    m.dFreq[DistCode(dist - 1)]++;
  }
  if ((m.symbols & 0xFFF) == 0) {
    std::uint64_t outBits = static_cast<std::uint64_t>(m.symbols) * 8;
    for (int c = 0; c < kDCodes; ++c) outBits += static_cast<std::uint64_t>(m.dFreq[c]) * (5 + kExtraDBits[c]);
    std::uint64_t inBytes = m.strstart - m.blockStart;
    if (m.matches < m.symbols / 2 && (outBits >> 3) < inBytes / 2) return true;
  }
  return m.symbols == kLitBufSize - 1 || m.matches == kLitBufSize;
}

int LargestUsed(const std::uint8_t* len, int n) {
  int last = -1;
  for (int i = 0; i < n; ++i)
    if (len[i]) last = i;
  return last;
}

// The run coding of code lengths: calls emit(symbol, extraValue) per length symbol.
template <typename Emit>
void RunCode(const std::uint8_t* len, int count, Emit emit) {
  int prev = -1;
  int next = len[0];
  int run = 0;
  int maxRun = next == 0 ? 138 : 7, minRun = next == 0 ? 3 : 4;
  for (int n = 0; n < count; ++n) {
    int cur = next;
    next = n + 1 < count ? len[n + 1] : -1;
    if (++run < maxRun && cur == next) continue;
    if (run < minRun) {
      while (run--) emit(cur, 0);
    } else if (cur != 0) {
      if (cur != prev) {
        emit(cur, 0);
        run--;
      }
      emit(16, run - 3);
    } else if (run <= 10) {
      emit(17, run - 3);
    } else {
      emit(18, run - 11);
    }
    run = 0;
    prev = cur;
    if (next == 0) {
      maxRun = 138;
      minRun = 3;
    } else if (cur == next) {
      maxRun = 6;
      minRun = 3;
    } else {
      maxRun = 7;
      minRun = 4;
    }
  }
}

void CompressSymbols(MszipEncoder& m, const std::uint8_t* lLen, const std::uint16_t* lCode,
                     const std::uint8_t* dLen, const std::uint16_t* dCode) {
  const Tables& t = T();
  for (std::uint32_t i = 0; i < m.symbols; ++i) {
    unsigned dist = m.distances[i];
    unsigned lc = m.literals[i];
    if (dist == 0) {
      PutBits(m, lCode[lc], lLen[lc]);
      continue;
    }
    int code = t.lengthCode[lc];
    PutBits(m, lCode[code + kLiterals + 1], lLen[code + kLiterals + 1]);
    if (kExtraLBits[code]) PutBits(m, lc - static_cast<unsigned>(t.baseLength[code]), kExtraLBits[code]);
    dist--;
    code = DistCode(dist);
    PutBits(m, dCode[code], dLen[code]);
    if (kExtraDBits[code]) PutBits(m, dist - static_cast<unsigned>(t.baseDist[code]), kExtraDBits[code]);
  }
  PutBits(m, lCode[kEndBlock], lLen[kEndBlock]);
}

// Writes the buffered symbols as one deflate block covering window[blockStart, strstart).
void EndBlock(MszipEncoder& m, bool final) {
  const Tables& t = T();
  std::uint8_t lLen[kLCodes + 2], dLen[kDCodes], blLen[kBlCodes];
  std::uint16_t lCode[kLCodes + 2], dCode[kDCodes], blCode[kBlCodes];
  BuildCodeLengths(m.lFreq, kLCodes, 15, LoneSymbols::kDeflate, true, lLen);
  BuildCodeLengths(m.dFreq, kDCodes, 15, LoneSymbols::kDeflate, true, dLen);
  int lCount = LargestUsed(lLen, kLCodes) + 1;
  int dCount = LargestUsed(dLen, kDCodes) + 1;
  std::memset(m.blFreq, 0, sizeof m.blFreq);
  auto countBl = [&](int sym, int) { m.blFreq[sym]++; };
  RunCode(lLen, lCount, countBl);
  RunCode(dLen, dCount, countBl);
  BuildCodeLengths(m.blFreq, kBlCodes, 7, LoneSymbols::kDeflate, true, blLen);
  int blCount = kBlCodes - 1;
  while (blCount >= 3 && blLen[kBlOrder[blCount]] == 0) --blCount;
  blCount++;  // at least 4

  std::uint64_t dynBits = 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(blCount);
  std::uint64_t staticBits = 0;
  for (int i = 0; i < kBlCodes; ++i) dynBits += m.blFreq[i] * static_cast<std::uint64_t>(blLen[i] + kExtraBlBits[i]);
  for (int i = 0; i < kLCodes; ++i) {
    std::uint64_t extra = i > kLiterals ? kExtraLBits[i - kLiterals - 1] : 0;
    dynBits += m.lFreq[i] * (lLen[i] + extra);
    staticBits += m.lFreq[i] * (t.staticLLen[i] + extra);
  }
  for (int i = 0; i < kDCodes; ++i) {
    dynBits += m.dFreq[i] * static_cast<std::uint64_t>(dLen[i] + kExtraDBits[i]);
    staticBits += m.dFreq[i] * static_cast<std::uint64_t>(5 + kExtraDBits[i]);
  }
  std::uint64_t optBytes = (dynBits + 3 + 7) >> 3;
  std::uint64_t staticBytes = (staticBits + 3 + 7) >> 3;
  if (staticBytes <= optBytes) optBytes = staticBytes;
  std::uint32_t storedLen = m.strstart - m.blockStart;

  if (storedLen + 4 <= optBytes) {
    PutBits(m, final ? 1 : 0, 3);
    AlignToByte(m);
    PutByte(m, static_cast<std::uint8_t>(storedLen));
    PutByte(m, static_cast<std::uint8_t>(storedLen >> 8));
    PutByte(m, static_cast<std::uint8_t>(~storedLen));
    PutByte(m, static_cast<std::uint8_t>(~storedLen >> 8));
    for (std::uint32_t i = 0; i < storedLen; ++i) PutByte(m, m.window[m.blockStart + i]);
  } else if (staticBytes == optBytes) {
    PutBits(m, (1u << 1) | (final ? 1 : 0), 3);
    CompressSymbols(m, t.staticLLen, t.staticLCode, t.staticDLen, t.staticDCode);
  } else {
    PutBits(m, (2u << 1) | (final ? 1 : 0), 3);
    BuildCanonicalCodes(lLen, kLCodes, true, lCode);
    BuildCanonicalCodes(dLen, kDCodes, true, dCode);
    BuildCanonicalCodes(blLen, kBlCodes, true, blCode);
    PutBits(m, static_cast<std::uint32_t>(lCount - 257), 5);
    PutBits(m, static_cast<std::uint32_t>(dCount - 1), 5);
    PutBits(m, static_cast<std::uint32_t>(blCount - 4), 4);
    for (int i = 0; i < blCount; ++i) PutBits(m, blLen[kBlOrder[i]], 3);
    auto send = [&](int sym, int extra) {
      PutBits(m, blCode[sym], blLen[sym]);
      if (kExtraBlBits[sym]) PutBits(m, static_cast<std::uint32_t>(extra), kExtraBlBits[sym]);
    };
    RunCode(lLen, lCount, send);
    RunCode(dLen, dCount, send);
    CompressSymbols(m, lLen, lCode, dLen, dCode);
  }
  ResetStatistics(m);
  if (final) AlignToByte(m);
}

void InsertString(MszipEncoder& m, std::uint32_t pos, std::uint32_t* candidate) {
  m.hash = ((m.hash << 5) ^ m.window[pos + kMinMatch - 1]) & kHashMask;
  std::uint32_t h = m.head[m.hash];
  m.chain[pos & kHashMask] = static_cast<std::uint16_t>(h);
  m.head[m.hash] = static_cast<std::uint16_t>(pos);
  if (candidate) *candidate = h;
}

int LongestMatch(MszipEncoder& m, std::uint32_t candidate) {
  int chainLength = m.prevLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
  const std::uint8_t* w = m.window;
  const std::uint32_t scan = m.strstart;
  int best = m.prevLength;
  int limitLen = m.lookahead < static_cast<std::uint32_t>(kMaxMatch) ? static_cast<int>(m.lookahead) : kMaxMatch;
  std::uint32_t limit = scan > kMaxDistance ? scan - kMaxDistance : 0;
  do {
    const std::uint32_t c = candidate;
    if (best < limitLen && (w[c + best] != w[scan + best] || w[c + best - 1] != w[scan + best - 1]))
      continue;
    int len = 0;
    while (len < limitLen && w[c + len] == w[scan + len]) ++len;
    if (len > best) {
      m.matchStart = c;
      best = len;
      if (len >= limitLen || len >= kNiceLength) break;
    }
  } while ((candidate = m.chain[candidate & kHashMask]) > limit && --chainLength != 0);
  return best;
}

void Parse(MszipEncoder& m) {
  m.matchLength = m.prevLength = kMinMatch - 1;
  m.matchAvailable = false;
  m.hash = 0;
  if (m.lookahead >= 2) {
    m.hash = m.window[m.strstart];
    m.hash = ((m.hash << 5) ^ m.window[m.strstart + 1]) & kHashMask;
  }
  while (m.lookahead > 0) {
    std::uint32_t candidate = 0;
    if (m.lookahead >= static_cast<std::uint32_t>(kMinMatch)) InsertString(m, m.strstart, &candidate);
    m.prevLength = m.matchLength;
    m.prevMatch = m.matchStart;
    m.matchLength = kMinMatch - 1;
    if (candidate != 0 && m.prevLength < kLazyLimit && m.strstart - candidate <= kMaxDistance &&
        m.strstart < 0xFFFD) {
      m.matchLength = LongestMatch(m, candidate);
      if (m.matchLength <= m.prevLength) m.matchLength = kMinMatch - 1;  // nothing better found
      if (static_cast<std::uint32_t>(m.matchLength) > m.lookahead) m.matchLength = static_cast<int>(m.lookahead);
      if (m.matchLength == kMinMatch && m.strstart - m.matchStart > kFarThree) m.matchLength = kMinMatch - 1;
    }
    if (m.prevLength >= kMinMatch && m.matchLength <= m.prevLength) {
      std::uint32_t maxInsert = m.strstart + m.lookahead - kMinMatch;
      bool flush = Tally(m, m.strstart - 1 - m.prevMatch, static_cast<unsigned>(m.prevLength - kMinMatch));
      m.lookahead -= static_cast<std::uint32_t>(m.prevLength - 1);
      m.prevLength -= 2;
      do {
        if (++m.strstart <= maxInsert) InsertString(m, m.strstart, nullptr);
      } while (--m.prevLength != 0);
      m.matchAvailable = false;
      m.matchLength = kMinMatch - 1;
      m.strstart++;
      if (flush) {
        EndBlock(m, false);
        m.blockStart = m.strstart;
      }
    } else if (m.matchAvailable) {
      if (Tally(m, 0, m.window[m.strstart - 1])) {
        EndBlock(m, false);
        m.blockStart = m.strstart;
      }
      m.strstart++;
      m.lookahead--;
    } else {
      m.matchAvailable = true;
      m.strstart++;
      m.lookahead--;
    }
  }
  if (m.matchAvailable) Tally(m, 0, m.window[m.strstart - 1]);
  EndBlock(m, true);
}

}  // namespace

int MszipEncCreate(std::uint32_t* maxBlock, AllocFn alloc, FreeFn free, std::uint32_t* outputSize,
                   void** handle) {
  if (!maxBlock || !outputSize || !handle) return kEncNoMemory;
  if (*maxBlock == 0 || *maxBlock > kMaxBlockOutput) *maxBlock = kMaxBlockOutput;
  *outputSize = *maxBlock + 12;
  (void)T();
  auto* m = static_cast<MszipEncoder*>(alloc(sizeof(MszipEncoder)));
  if (!m) return kEncNoMemory;
  std::memset(m, 0, sizeof *m);
  m->literals = static_cast<std::uint8_t*>(alloc(kLitBufSize));
  m->distances = static_cast<std::uint16_t*>(alloc(kLitBufSize * 2));
  m->head = static_cast<std::uint16_t*>(alloc(32768 * 2));
  m->chain = static_cast<std::uint16_t*>(alloc(32768 * 2));
  m->window = static_cast<std::uint8_t*>(alloc(2 * kWindowHalf));
  if (!m->literals || !m->distances || !m->head || !m->chain || !m->window) {
    for (void* p : {static_cast<void*>(m->literals), static_cast<void*>(m->distances),
                    static_cast<void*>(m->head), static_cast<void*>(m->chain),
                    static_cast<void*>(m->window)})
      if (p) free(p);
    free(m);
    return kEncNoMemory;
  }
  std::memset(m->head, 0, 32768 * 2);
  std::memset(m->chain, 0, 32768 * 2);
  std::memset(m->window, 0, 2 * kWindowHalf);
  m->tag = kTagMszipEnc;
  m->free = free;
  m->maxBlock = *maxBlock;
  *handle = m;
  return kEncOk;
}

int MszipEncCompress(void* handle, const std::uint8_t* input, std::uint32_t length,
                     std::uint8_t* output, std::uint32_t capacity, std::uint32_t* outLength) {
  MszipEncoder* m = Check(handle);
  if (!m || length > m->maxBlock || capacity < m->maxBlock + 12 || !output || !outLength ||
      (length && !input))
    return kEncBadCall;
  if (m->history) {
    std::memcpy(m->window + kWindowHalf, input, length);
    for (std::uint32_t i = 0; i < 32768; ++i) {
      m->head[i] = static_cast<std::uint16_t>(m->head[i] >= kWindowHalf ? m->head[i] - kWindowHalf : 0);
      m->chain[i] = static_cast<std::uint16_t>(m->chain[i] >= kWindowHalf ? m->chain[i] - kWindowHalf : 0);
    }
  } else {
    std::memcpy(m->window, input, length);
    std::memcpy(m->window + kWindowHalf, m->window, kWindowHalf);
    std::memset(m->head, 0, 32768 * 2);
  }
  m->bitBuf = 0;
  m->bitCount = 0;
  m->out = output;
  m->outLen = 0;
  m->outCap = capacity;
  m->overflow = false;
  ResetStatistics(*m);
  m->strstart = m->blockStart = kWindowHalf;
  m->lookahead = length;
  PutByte(*m, 'C');
  PutByte(*m, 'K');
  Parse(*m);
  if (m->history) std::memcpy(m->window, m->window + kWindowHalf, kWindowHalf);
  m->history = length == kMaxBlockOutput;
  *outLength = m->outLen;
  return m->overflow ? kEncOverflow : kEncOk;
}

int MszipEncReset(void* handle) {
  MszipEncoder* m = Check(handle);
  if (!m) return kEncBadCall;
  m->history = false;
  return kEncOk;
}

int MszipEncDestroy(void* handle) {
  MszipEncoder* m = Check(handle);
  if (!m) return kEncBadCall;
  m->tag = 0;
  FreeFn free = m->free;
  free(m->literals);
  free(m->distances);
  free(m->head);
  free(m->chain);
  free(m->window);
  free(m);
  return kEncOk;
}

}  // namespace cab
