// LZX encoder: a binary-tree match finder, an optimal parse over spans of positions priced by
// the encoder's own code lengths, and verbatim, aligned-offset and uncompressed blocks cut into
// frames of 32,768 uncompressed bytes (one cabinet data block each).
#include <algorithm>
#include <cstring>

#include "cab_encoders.h"
#include "cab_huffman.h"

namespace cab {
namespace {

constexpr std::uint32_t kFrame = 32768;
constexpr std::uint32_t kFrameMask = kFrame - 1;
constexpr std::uint32_t kTranslationSize = 12000000;
constexpr std::uint32_t kTranslatedFrames = 32768;
constexpr std::uint32_t kE8Margin = 10;  // the last bytes of a frame are never translated
constexpr int kMinMatch = 2;
constexpr int kMaxMatch = 257;
constexpr int kNiceLength = 64;     // tree compare limit; longer matches are taken at once
constexpr int kTreeDepth = 64;      // nodes visited per search at most
constexpr int kSpanLimit = 3836;    // positions an optimal span may cover
constexpr int kNodes = 4110;
constexpr std::uint32_t kMaxSymbols = 65528;
constexpr std::uint32_t kMaxMatches = 32760;
constexpr std::uint32_t kReparseSymbols = 0xFE00;
constexpr std::uint32_t kReparseMatches = 0x7E00;
constexpr std::uint32_t kFirstRefresh = 4000;
constexpr std::uint32_t kRefreshStep = 4096;
constexpr std::uint32_t kTailPositions = kNiceLength;  // inserted with the next chunk
constexpr std::uint32_t kWindowExtra = 4353;
constexpr std::uint32_t kOutputSize = kMaxBlockOutput + 6144;  // 38,912
constexpr std::uint32_t kOutputLimit = 38848;
constexpr int kMaxSlots = 50;
constexpr int kMainMax = 256 + 8 * kMaxSlots;
constexpr int kLengthSymbols = 249;
constexpr int kAlignedSymbols = 8;
constexpr int kPretreeSymbols = 20;
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kLiteralCode = 0xFFFFFFFFu;  // node step by a literal

struct Node {
  std::uint32_t cost;
  std::uint32_t pred;
  std::uint32_t code;
  std::uint32_t r[3];
};

struct Lzx {
  std::uint32_t window;     // W
  std::uint32_t partition;  // P
  int slots;
  int mainCount;
  std::uint32_t slotBase[kMaxSlots + 1];
  std::uint8_t slotExtra[kMaxSlots + 1];

  std::uint8_t* win;  // W + P + extra; the first byte after a reset lies at W
  std::uint32_t end;  // next byte to fill
  std::uint32_t parsePos;
  std::int64_t folderStart;  // window position of the folder's first byte
  std::uint32_t deferFrom;   // positions from here to end wait for the next chunk
  std::uint32_t* roots;      // 65,536: by the two bytes at a position
  std::uint32_t* left;       // smaller strings
  std::uint32_t* right;      // larger strings

  // buffered symbols
  std::uint8_t* sym;      // literal byte, or match length - 2
  std::uint8_t* isMatch;  // 1 for a match
  std::uint32_t* codes;   // position code per match: 0-2 recent offsets, else distance + 2
  std::uint32_t symCount, matchCount;
  std::uint32_t bufStart;  // window position of the first buffered byte
  std::uint32_t mainFreq[kMainMax], lengthFreq[kLengthSymbols];
  std::uint64_t pendingBits;
  std::uint32_t recorded;  // symbols since the reset
  std::uint32_t refreshAt;
  bool reparsed, blockWritten;
  bool costsLearnt;  // the costs came from data once

  std::uint32_t pr[3];  // recent offsets of the parse
  std::uint32_t wr[3];  // ... of the block writer

  std::uint8_t mainCost[kMainMax], lengthCost[kLengthSymbols];
  std::uint8_t prevMain[kMainMax], prevLength[kLengthSymbols];

  Node* nodes;
  std::uint32_t matchCodes[kMaxMatch + 1];

  std::uint32_t translation;
  std::uint32_t frames;
  bool headerPending;
  bool lastShort;

  std::uint8_t* out;
  std::uint32_t outLen;
  std::uint64_t bitBuf;
  int bitCount;
  std::uint32_t frameUnc;
  int splits;
  LzxOutputFn emit;
  void* user;
  bool failed;
};

struct LzxHandle {
  std::uint32_t tag;
  Lzx* lzx;
  FreeFn free;
  std::uint32_t maxBlock;
};

LzxHandle* Check(void* h) {
  auto* l = static_cast<LzxHandle*>(h);
  return (l && l->tag == kTagLzxEnc) ? l : nullptr;
}

int SlotOf(std::uint32_t code) {
  if (code < 4) return static_cast<int>(code);
  if (code >= 0x40000) return static_cast<int>((code >> 17) + 34);
  int h = 31 - __builtin_clz(code);
  return 2 * h + static_cast<int>((code >> (h - 1)) & 1);
}

std::uint32_t Distance(std::uint32_t code, const std::uint32_t* r) {
  return code < 3 ? r[code] : code - 2;
}

void ApplyCode(std::uint32_t code, std::uint32_t* r) {
  if (code == 0) return;
  if (code < 3) {
    std::swap(r[0], r[code]);
    return;
  }
  r[2] = r[1];
  r[1] = r[0];
  r[0] = code - 2;
}

int MainSymbol(std::uint32_t length, std::uint32_t code) {
  return 256 + SlotOf(code) * 8 + static_cast<int>(std::min<std::uint32_t>(length - 2, 7));
}

// ---- bit output and frames

void PutByte(Lzx& z, std::uint8_t b) {
  if (z.outLen >= kOutputLimit) {
    z.failed = true;
    z.outLen = 0;
  }
  z.out[z.outLen++] = b;
}

void PutBits(Lzx& z, std::uint32_t value, int n) {
  if (n == 0) return;
  z.bitBuf = (z.bitBuf << n) | (value & ((std::uint64_t{1} << n) - 1));
  z.bitCount += n;
  while (z.bitCount >= 16) {
    std::uint32_t word = static_cast<std::uint32_t>(z.bitBuf >> (z.bitCount - 16)) & 0xFFFF;
    PutByte(z, static_cast<std::uint8_t>(word));
    PutByte(z, static_cast<std::uint8_t>(word >> 8));
    z.bitCount -= 16;
  }
}

void AlignBits(Lzx& z) {
  if (z.bitCount > 0) PutBits(z, 0, 16 - z.bitCount);
}

void CloseFrame(Lzx& z) {
  AlignBits(z);
  if (!z.failed && z.emit(z.user, z.out, z.outLen, z.frameUnc) != 0) z.failed = true;
  z.outLen = 0;
  z.frameUnc = 0;
  z.splits = 0;
}

// Counts uncompressed bytes written; a full frame is closed at once.
void Advance(Lzx& z, std::uint32_t bytes) {
  z.frameUnc += bytes;
  if (z.frameUnc == kFrame) CloseFrame(z);
}

// ---- cost model

void DefaultCosts(Lzx& z) {
  for (int i = 0; i < z.mainCount; ++i) z.mainCost[i] = i < 256 ? 8 : 9;
  for (int i = z.mainCount; i < kMainMax; ++i) z.mainCost[i] = 100;
  std::memset(z.lengthCost, 6, sizeof z.lengthCost);
}

void RefreshCosts(Lzx& z) {
  z.costsLearnt = true;
  std::uint8_t lens[kMainMax];
  BuildCodeLengths(z.mainFreq, z.mainCount, 16, LoneSymbols::kLzx, false, lens);
  for (int i = 0; i < z.mainCount; ++i) z.mainCost[i] = lens[i] ? lens[i] : (i < 256 ? 11 : 12);
  std::uint8_t ll[kLengthSymbols];
  BuildCodeLengths(z.lengthFreq, kLengthSymbols, 16, LoneSymbols::kLzx, false, ll);
  for (int i = 0; i < kLengthSymbols; ++i) z.lengthCost[i] = ll[i] ? ll[i] : 8;
}

std::uint32_t MatchCost(const Lzx& z, std::uint32_t length, std::uint32_t code) {
  int slot = SlotOf(code);
  std::uint32_t c = z.mainCost[256 + slot * 8 + std::min<std::uint32_t>(length - 2, 7)] +
                    z.slotExtra[slot];
  if (length - 2 >= 7) c += z.lengthCost[length - 9];
  return c;
}

// ---- match finder

// How far a and b agree from len on, up to limit; reads up to 7 bytes beyond limit (the window
// has room behind its data).
inline int Agree(const std::uint8_t* a, const std::uint8_t* b, int len, int limit) {
  while (len + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + (__builtin_ctzll(x ^ y) >> 3);
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// The longest match at pos for every length from 2 (codes[len]), with the recent offsets r;
// inserts pos into its tree unless told not to. Lengths stop at the frame end and at the data.
int FindMatches(Lzx& z, std::uint32_t pos, const std::uint32_t* r, bool insert) {
  std::uint32_t dataLeft = z.end - pos;
  std::uint32_t frameLeft = kFrame - (pos & kFrameMask);
  int treeLimit = static_cast<int>(std::min<std::uint32_t>(kMaxMatch, dataLeft));
  int maxLen = static_cast<int>(std::min<std::uint32_t>(treeLimit, frameLeft));
  if (treeLimit < kMinMatch) return 0;
  const std::uint8_t* w = z.win;
  std::uint32_t key = w[pos] | (w[pos + 1] << 8);
  std::uint32_t cur = z.roots[key];
  if (insert) z.roots[key] = pos;
  std::uint32_t lowest = pos > z.window - 4 ? pos - (z.window - 4) : 0;
  int cmpLimit = std::min(kNiceLength, treeLimit);
  std::uint32_t* lessHook = &z.left[pos];
  std::uint32_t* greaterHook = &z.right[pos];
  int lenLess = kMinMatch, lenGreater = kMinMatch;
  int best = 1;
  bool tookOver = false;
  for (int depth = kTreeDepth; cur > lowest && depth > 0; --depth) {
    int len = Agree(w + cur, w + pos, std::min(lenLess, lenGreater), cmpLimit);
    if (len > best || len == cmpLimit) {
      int full = len == cmpLimit ? Agree(w + cur, w + pos, len, treeLimit) : len;
      int reach = std::min(full, maxLen);
      std::uint32_t code = pos - cur + 2;
      for (int l = best + 1; l <= reach; ++l) z.matchCodes[l] = code;
      if (reach > best) best = reach;
    }
    if (len == cmpLimit) {
      if (insert) {
        *lessHook = z.left[cur];
        *greaterHook = z.right[cur];
      }
      tookOver = true;
      break;
    }
    if (w[cur + len] < w[pos + len]) {
      if (insert) {
        *lessHook = cur;
        lessHook = &z.right[cur];
      }
      lenLess = len;
      cur = z.right[cur];
    } else {
      if (insert) {
        *greaterHook = cur;
        greaterHook = &z.left[cur];
      }
      lenGreater = len;
      cur = z.left[cur];
    }
  }
  if (insert && !tookOver) *lessHook = *greaterHook = 0;

  // Recent offsets: each covers the lengths beyond those of the ones before it.
  if (r) {
    std::int64_t history = static_cast<std::int64_t>(pos) - z.folderStart;
    int covered = 1;
    for (std::uint32_t k = 0; k < 3; ++k) {
      std::uint32_t d = r[k];
      if (d == 0 || d > history || d > z.window - 3) continue;
      int len = Agree(w + pos, w + pos - d, 0, maxLen);
      if (len > covered) {
        for (int l = covered + 1; l <= len; ++l) z.matchCodes[l] = k;
        covered = len;
      }
      if (len >= best) {
        best = std::max(best, len);
        break;
      }
      if (k == 0 && len > kNiceLength) break;
    }
  }
  if (best > maxLen) best = maxLen;
  return best >= kMinMatch ? best : 0;
}

void InsertOnly(Lzx& z, std::uint32_t pos) {
  if (pos >= z.deferFrom) return;  // waits for the next chunk
  FindMatches(z, pos, nullptr, true);
}

// ---- window

void Slide(Lzx& z) {
  const std::uint32_t p = z.partition;
  std::memmove(z.win, z.win + p, z.window);
  auto lower = [p](std::uint32_t v) { return v > p ? v - p : 0; };
  for (std::uint32_t i = 0; i < z.window; ++i) {
    z.left[i] = lower(z.left[i + p]);
    z.right[i] = lower(z.right[i + p]);
  }
  for (std::uint32_t i = 0; i < 65536; ++i) z.roots[i] = lower(z.roots[i]);
  z.end -= p;
  z.parsePos -= p;
  z.deferFrom -= p;
  z.folderStart -= p;
  z.bufStart = z.bufStart >= p ? z.bufStart - p : 0;
}

// ---- blocks

// Delta coding of one run of code lengths through a pretree: calls emit(symbol, extra, bits).
template <typename Emit>
void TreeSymbols(const std::uint8_t* lens, const std::uint8_t* prev, int n, Emit emit) {
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && lens[i + run] == lens[i]) ++run;
    if (lens[i] == 0 && run >= 4) {
      int r = std::min(run, 51);
      if (r >= 20)
        emit(18, r - 20, 5);
      else
        emit(17, r - 4, 4);
      i += r;
    } else if (run >= 4) {
      int r = std::min(run, 5);
      emit(19, r - 4, 1);
      emit((prev[i] + 17 - lens[i]) % 17, 0, 0);
      i += r;
    } else {
      emit((prev[i] + 17 - lens[i]) % 17, 0, 0);
      ++i;
    }
  }
}

struct TreePart {
  std::uint8_t preLen[kPretreeSymbols];
  std::uint16_t preCode[kPretreeSymbols];
  std::uint64_t bits;
};

TreePart PlanTree(const std::uint8_t* lens, const std::uint8_t* prev, int n) {
  TreePart t{};
  std::uint32_t freq[kPretreeSymbols] = {};
  TreeSymbols(lens, prev, n, [&](int s, int, int) { freq[s]++; });
  BuildCodeLengths(freq, kPretreeSymbols, 15, LoneSymbols::kLzx, false, t.preLen);
  BuildCanonicalCodes(t.preLen, kPretreeSymbols, false, t.preCode);
  t.bits = 4 * kPretreeSymbols;
  TreeSymbols(lens, prev, n, [&](int s, int, int extraBits) {
    t.bits += t.preLen[s] + static_cast<unsigned>(extraBits);
  });
  return t;
}

void WriteTree(Lzx& z, const TreePart& t, const std::uint8_t* lens, std::uint8_t* prev, int n) {
  for (int i = 0; i < kPretreeSymbols; ++i) PutBits(z, t.preLen[i], 4);
  TreeSymbols(lens, prev, n, [&](int s, int extra, int extraBits) {
    PutBits(z, t.preCode[s], t.preLen[s]);
    PutBits(z, static_cast<std::uint32_t>(extra), extraBits);
  });
  std::memcpy(prev, lens, static_cast<std::size_t>(n));
}

int BitsOf(std::uint32_t x) { return x ? 32 - __builtin_clz(x) : 0; }

// Difference of the symbol statistics of the 1024-symbol windows starting at a and b.
std::uint32_t WindowDifference(const Lzx& z, const std::uint16_t* classes, std::uint32_t a,
                               std::uint32_t b) {
  std::uint32_t ca[kMainMax] = {}, cb[kMainMax] = {};
  for (std::uint32_t i = 0; i < 1024; ++i) {
    ca[classes[a + i]]++;
    cb[classes[b + i]]++;
  }
  std::uint32_t d = 0;
  for (int c = 0; c < z.mainCount; ++c) {
    int x = BitsOf(ca[c]), y = BitsOf(cb[c]);
    d += static_cast<std::uint32_t>(std::abs(x * x - y * y));
  }
  return d;
}

// Where the symbols' statistics change enough that a new block pays: a symbol index, or count.
std::uint32_t SplitPoint(const Lzx& z, std::uint32_t count, std::uint16_t* classes) {
  if (count <= 6143 || z.splits >= 4) return count;
  for (std::uint32_t i = 0, m = 0; i < count; ++i)
    classes[i] = static_cast<std::uint16_t>(z.isMatch[i] ? MainSymbol(z.sym[i] + 2u, z.codes[m++]) : z.sym[i]);
  for (std::uint32_t e = 2048; e + 4096 < count; e += 1024) {
    if (WindowDifference(z, classes, e, e + 1024) <= 1400 ||
        WindowDifference(z, classes, e - 1024, e + 2048) <= 1400 ||
        WindowDifference(z, classes, e - 2048, e + 3072) <= 1400)
      continue;
    std::uint32_t bestAt = 0, bestD = 0;
    for (std::uint32_t q = e + 512; q <= e + 2560; q += 64) {
      std::uint32_t d = WindowDifference(z, classes, q - 1024, q);
      if (d > bestD) {
        bestD = d;
        bestAt = q;
      }
    }
    if (bestD >= 1700 && bestAt > 4095) return bestAt;
  }
  return count;
}

struct BlockPlan {
  std::uint32_t count;    // symbols
  std::uint32_t matches;  // of them matches
  std::uint32_t bytes;    // uncompressed
  std::uint32_t mainF[kMainMax], lengthF[kLengthSymbols], alignedF[kAlignedSymbols];
  std::uint8_t mainLen[kMainMax], lengthLen[kLengthSymbols], alignedLen[kAlignedSymbols];
  int type;  // 1 verbatim, 2 aligned, 3 uncompressed
};

void CountBlock(const Lzx& z, BlockPlan& b) {
  std::memset(b.mainF, 0, sizeof b.mainF);
  std::memset(b.lengthF, 0, sizeof b.lengthF);
  std::memset(b.alignedF, 0, sizeof b.alignedF);
  b.matches = 0;
  b.bytes = 0;
  for (std::uint32_t i = 0; i < b.count; ++i) {
    if (!z.isMatch[i]) {
      b.mainF[z.sym[i]]++;
      b.bytes++;
      continue;
    }
    std::uint32_t len = z.sym[i] + 2u, code = z.codes[b.matches++];
    b.mainF[MainSymbol(len, code)]++;
    if (len - 2 >= 7) b.lengthF[len - 9]++;
    if (code > 15) b.alignedF[code & 7]++;
    b.bytes += len;
  }
}

// Bits of the symbols i in [from, to) (match index m at from) under the plan's codes.
std::uint64_t SymbolBits(const Lzx& z, const BlockPlan& b, std::uint32_t from, std::uint32_t to,
                         std::uint32_t m) {
  std::uint64_t bits = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    if (!z.isMatch[i]) {
      bits += b.mainLen[z.sym[i]];
      continue;
    }
    std::uint32_t len = z.sym[i] + 2u, code = z.codes[m++];
    int slot = SlotOf(code);
    bits += b.mainLen[MainSymbol(len, code)];
    if (len - 2 >= 7) bits += b.lengthLen[len - 9];
    int extra = z.slotExtra[slot];
    if (b.type == 2 && extra >= 3)
      bits += static_cast<unsigned>(extra - 3) + b.alignedLen[code & 7];
    else
      bits += static_cast<unsigned>(extra);
  }
  return bits;
}

// Chooses the block type and trees for the first b.count symbols.
void PlanBlock(Lzx& z, BlockPlan& b, TreePart parts[3]) {
  CountBlock(z, b);
  BuildCodeLengths(b.mainF, z.mainCount, 16, LoneSymbols::kLzx, false, b.mainLen);
  BuildCodeLengths(b.lengthF, kLengthSymbols, 16, LoneSymbols::kLzx, false, b.lengthLen);
  BuildCodeLengths(b.alignedF, kAlignedSymbols, 7, LoneSymbols::kLzx, false, b.alignedLen);
  b.type = 1;
  if (b.matches >= 100) {
    std::uint32_t total = 0, most = 0;
    for (std::uint32_t f : b.alignedF) {
      total += f;
      most = std::max(most, f);
    }
    if (total > 0 && most * 5 > total) b.type = 2;
  }
  parts[0] = PlanTree(b.mainLen, z.prevMain, 256);
  parts[1] = PlanTree(b.mainLen + 256, z.prevMain + 256, z.mainCount - 256);
  parts[2] = PlanTree(b.lengthLen, z.prevLength, kLengthSymbols);
  std::uint64_t bits = 3 + 24 + parts[0].bits + parts[1].bits + parts[2].bits +
                       (b.type == 2 ? 3 * kAlignedSymbols : 0) + SymbolBits(z, b, 0, b.count, 0);
  if ((bits + 7) / 8 >= b.bytes) b.type = 3;
}

// Frames that the block's symbols fall into must each stay close to their raw size: returns a
// shorter symbol count ending on a frame boundary when one would not, else b.count.
std::uint32_t FrameSafeCount(const Lzx& z, const BlockPlan& b, const TreePart parts[3]) {
  std::uint64_t bits = 3 + 24 + parts[0].bits + parts[1].bits + parts[2].bits +
                       (b.type == 2 ? 3 * kAlignedSymbols : 0);
  std::uint32_t frameBytes = z.frameUnc, segStart = 0, segRaw = 0, m = 0, segM = 0;
  bool first = true;
  for (std::uint32_t i = 0; i < b.count; ++i) {
    std::uint32_t len = z.isMatch[i] ? z.sym[i] + 2u : 1u;
    segRaw += len;
    frameBytes += len;
    if (z.isMatch[i]) ++m;
    if (frameBytes == kFrame || i + 1 == b.count) {
      bits += SymbolBits(z, b, segStart, i + 1, segM);
      if (bits / 8 > segRaw + 512u && (i + 1 < b.count || segStart > 0)) {
        // This frame would grow too much: end the block before it, or after it when it is first.
        return first ? i + 1 : segStart;
      }
      bits = 0;
      segStart = i + 1;
      segM = m;
      segRaw = 0;
      frameBytes = 0;
      first = false;
    }
  }
  return b.count;
}

// A frame holds an even number of bytes, so an uncompressed block that starts at an odd place
// of its frame must end inside it and not on its end (there its padding byte would stand in
// the next frame). Returns how many of the block's symbols it may hold: all of them when that
// rule is kept, else the most that end before the frame end, ending on an even place where they
// can (a block behind it may then cross the frame end), 0 when no symbol ends before it.
std::uint32_t UncompressedFit(const Lzx& z, const BlockPlan& b) {
  if ((z.frameUnc & 1) == 0 || z.frameUnc + b.bytes < kFrame) return b.count;
  std::uint32_t at = z.frameUnc, last = 0, lastEven = 0;
  for (std::uint32_t i = 0; i < b.count; ++i) {
    at += z.isMatch[i] ? z.sym[i] + 2u : 1u;
    if (at >= kFrame) break;
    last = i + 1;
    if ((at & 1) == 0) lastEven = i + 1;
  }
  return lastEven ? lastEven : last;
}

void DropSymbols(Lzx& z, std::uint32_t count, std::uint32_t matches, std::uint32_t bytes) {
  std::memmove(z.sym, z.sym + count, z.symCount - count);
  std::memmove(z.isMatch, z.isMatch + count, z.symCount - count);
  std::memmove(z.codes, z.codes + matches, (z.matchCount - matches) * sizeof(std::uint32_t));
  z.symCount -= count;
  z.matchCount -= matches;
  z.bufStart += bytes;
  std::memset(z.mainFreq, 0, sizeof z.mainFreq);
  std::memset(z.lengthFreq, 0, sizeof z.lengthFreq);
  z.pendingBits = 0;
  for (std::uint32_t i = 0, m = 0; i < z.symCount; ++i) {
    if (z.isMatch[i]) {
      std::uint32_t len = z.sym[i] + 2u;
      z.mainFreq[MainSymbol(len, z.codes[m])]++;
      if (len - 2 >= 7) z.lengthFreq[len - 9]++;
      z.pendingBits += MatchCost(z, len, z.codes[m]);
      ++m;
    } else {
      z.mainFreq[z.sym[i]]++;
      z.pendingBits += z.mainCost[z.sym[i]];
    }
  }
}

// Writes the first symbols of the buffer as one block (all of them unless a split point or a
// frame boundary ends it earlier).
void WriteBlock(Lzx& z) {
  static thread_local std::uint16_t classes[kMaxSymbols];
  BlockPlan b;
  TreePart parts[3];
  b.count = SplitPoint(z, z.symCount, classes);
  bool split = b.count < z.symCount;
  for (;;) {
    PlanBlock(z, b, parts);
    if (b.type == 3) {
      std::uint32_t fit = UncompressedFit(z, b);
      if (fit == b.count) break;
      if (fit > 0) {
        b.count = fit;
        continue;
      }
      // Its first symbol already ends the frame: it goes as a verbatim block of its own.
      b.count = 1;
      PlanBlock(z, b, parts);
      if (b.type == 3) b.type = 1;
      break;
    }
    std::uint32_t safe = FrameSafeCount(z, b, parts);
    if (safe == b.count) break;
    b.count = safe;
    split = true;
  }
  if (split) z.splits++;

  PutBits(z, static_cast<std::uint32_t>(b.type), 3);
  PutBits(z, b.bytes >> 16, 8);
  PutBits(z, (b.bytes >> 8) & 0xFF, 8);
  PutBits(z, b.bytes & 0xFF, 8);
  if (b.type == 3) {
    std::uint32_t after[3] = {z.wr[0], z.wr[1], z.wr[2]};
    for (std::uint32_t i = 0; i < b.matches; ++i) ApplyCode(z.codes[i], after);
    if (z.bitCount == 0)
      PutBits(z, 0, 16);
    else
      AlignBits(z);
    for (std::uint32_t v : after)
      for (int k = 0; k < 4; ++k) PutByte(z, static_cast<std::uint8_t>(v >> (8 * k)));
    const std::uint8_t* raw = z.win + z.bufStart;
    for (std::uint32_t i = 0; i < b.bytes;) {
      std::uint32_t n = std::min(b.bytes - i, kFrame - z.frameUnc);
      for (std::uint32_t k = 0; k < n; ++k) PutByte(z, raw[i + k]);
      i += n;
      Advance(z, n);
    }
    if (b.bytes & 1) PutByte(z, 0);
    std::memcpy(z.wr, after, sizeof after);
  } else {
    if (b.type == 2)
      for (int i = 0; i < kAlignedSymbols; ++i) PutBits(z, b.alignedLen[i], 3);
    WriteTree(z, parts[0], b.mainLen, z.prevMain, 256);
    WriteTree(z, parts[1], b.mainLen + 256, z.prevMain + 256, z.mainCount - 256);
    WriteTree(z, parts[2], b.lengthLen, z.prevLength, kLengthSymbols);
    std::uint16_t mainCode[kMainMax], lengthCode[kLengthSymbols], alignedCode[kAlignedSymbols];
    BuildCanonicalCodes(b.mainLen, z.mainCount, false, mainCode);
    BuildCanonicalCodes(b.lengthLen, kLengthSymbols, false, lengthCode);
    BuildCanonicalCodes(b.alignedLen, kAlignedSymbols, false, alignedCode);
    for (std::uint32_t i = 0, m = 0; i < b.count; ++i) {
      if (!z.isMatch[i]) {
        PutBits(z, mainCode[z.sym[i]], b.mainLen[z.sym[i]]);
        Advance(z, 1);
        continue;
      }
      std::uint32_t len = z.sym[i] + 2u, code = z.codes[m++];
      int slot = SlotOf(code);
      int s = MainSymbol(len, code);
      PutBits(z, mainCode[s], b.mainLen[s]);
      if (len - 2 >= 7) PutBits(z, lengthCode[len - 9], b.lengthLen[len - 9]);
      int extra = z.slotExtra[slot];
      std::uint32_t value = code - z.slotBase[slot];
      if (b.type == 2 && extra >= 3) {
        PutBits(z, value >> 3, extra - 3);
        PutBits(z, alignedCode[value & 7], b.alignedLen[value & 7]);
      } else {
        PutBits(z, value, extra);
      }
      ApplyCode(code, z.wr);
      Advance(z, len);
    }
  }
  z.blockWritten = true;
  DropSymbols(z, b.count, b.matches, b.bytes);
}

void WriteAll(Lzx& z) {
  while (z.symCount > 0 && !z.failed) WriteBlock(z);
}

// ---- parse

void Record(Lzx& z, std::uint32_t pos, std::uint32_t length, std::uint32_t code) {
  if (z.symCount == 0) z.bufStart = pos;
  if (length == 1) {
    std::uint8_t b = z.win[pos];
    z.sym[z.symCount] = b;
    z.isMatch[z.symCount] = 0;
    z.mainFreq[b]++;
    z.pendingBits += z.mainCost[b];
  } else {
    z.sym[z.symCount] = static_cast<std::uint8_t>(length - 2);
    z.isMatch[z.symCount] = 1;
    z.codes[z.matchCount++] = code;
    z.mainFreq[MainSymbol(length, code)]++;
    if (length - 2 >= 7) z.lengthFreq[length - 9]++;
    z.pendingBits += MatchCost(z, length, code);
  }
  z.symCount++;
  if (++z.recorded >= z.refreshAt) {
    RefreshCosts(z);
    z.refreshAt += kRefreshStep;
  }
}

void MakeRoom(Lzx& z, std::uint32_t symbols, std::uint32_t matches) {
  while (z.symCount > 0 && !z.failed &&
         (z.symCount + symbols > kMaxSymbols || z.matchCount + matches > kMaxMatches))
    WriteBlock(z);
}

// Takes a long match at once; the positions inside it go into the tree without a search.
void TakeMatch(Lzx& z, std::uint32_t pos, std::uint32_t length, std::uint32_t code) {
  MakeRoom(z, 1, 1);
  Record(z, pos, length, code);
  std::uint32_t distance = Distance(code, z.pr);
  ApplyCode(code, z.pr);
  std::uint32_t stop = distance == 1 && length > 16 ? pos + 2 : pos + length;
  for (std::uint32_t q = pos + 1; q < stop; ++q) InsertOnly(z, q);
  z.parsePos = pos + length;
}

void Relax(Lzx& z, std::uint32_t i, std::uint32_t pos, int best) {
  const Node& from = z.nodes[i];
  std::uint32_t lit = from.cost + z.mainCost[z.win[pos]];
  Node& next = z.nodes[i + 1];
  if (lit < next.cost) {
    next.cost = lit;
    next.pred = i;
    next.code = kLiteralCode;
    std::memcpy(next.r, from.r, sizeof next.r);
  }
  std::uint32_t lastCode = kLiteralCode;
  const std::uint8_t* slotCost = nullptr;
  std::uint32_t extra = 0;
  for (int k = kMinMatch; k <= best; ++k) {
    std::uint32_t code = z.matchCodes[k];
    if (k == 2 && code >= 2048) continue;
    if (code != lastCode) {
      int slot = SlotOf(code);
      slotCost = z.mainCost + 256 + slot * 8;
      extra = z.slotExtra[slot];
      lastCode = code;
    }
    std::uint32_t c = from.cost + extra + (k < 9 ? slotCost[k - 2] : slotCost[7] + z.lengthCost[k - 9]);
    Node& to = z.nodes[i + static_cast<std::uint32_t>(k)];
    if (c < to.cost) {
      to.cost = c;
      to.pred = i;
      to.code = code;
      std::memcpy(to.r, from.r, sizeof to.r);
      ApplyCode(code, to.r);
    }
  }
}

// Records the path that ends at node last.
void RecordPath(Lzx& z, std::uint32_t start, std::uint32_t last) {
  static thread_local std::uint32_t steps[kNodes];
  std::uint32_t n = 0, matches = 0;
  for (std::uint32_t j = last; j > 0; j = z.nodes[j].pred) {
    steps[n++] = j;
    if (z.nodes[j].code != kLiteralCode) ++matches;
  }
  MakeRoom(z, n, matches);
  while (n > 0) {
    std::uint32_t j = steps[--n];
    const Node& node = z.nodes[j];
    std::uint32_t at = start + node.pred;
    if (node.code == kLiteralCode)
      Record(z, at, 1, 0);
    else
      Record(z, at, j - node.pred, node.code);
  }
  std::memcpy(z.pr, z.nodes[last].r, sizeof z.pr);
  z.parsePos = start + last;
}

void StartOver(Lzx& z);

void Parse(Lzx& z) {
  while (z.parsePos < z.end && !z.failed) {
    std::uint32_t p = z.parsePos;
    bool insert = p < z.deferFrom;
    int best = FindMatches(z, p, z.pr, insert);
    if (best < kMinMatch) {
      MakeRoom(z, 1, 0);
      Record(z, p, 1, 0);
      z.parsePos = p + 1;
    } else if (best >= kNiceLength) {
      TakeMatch(z, p, static_cast<std::uint32_t>(best), z.matchCodes[best]);
    } else {
      Node* nodes = z.nodes;
      nodes[0].cost = 0;
      std::memcpy(nodes[0].r, z.pr, sizeof z.pr);
      std::uint32_t span = static_cast<std::uint32_t>(best);
      for (std::uint32_t j = 1; j <= span; ++j) nodes[j].cost = kInfinite;
      Relax(z, 0, p, best);
      std::uint32_t longAt = 0, longLen = 0, longCode = 0;
      for (std::uint32_t i = 1; i < span; ++i) {
        std::uint32_t pos = p + i;
        int bl = FindMatches(z, pos, nodes[i].r, pos < z.deferFrom);
        if (bl > kNiceLength || (bl >= kMinMatch && i + static_cast<std::uint32_t>(bl) > kSpanLimit)) {
          longAt = i;
          longLen = static_cast<std::uint32_t>(bl);
          longCode = z.matchCodes[bl];
          break;
        }
        std::uint32_t reach = i + static_cast<std::uint32_t>(bl);
        if (bl >= kMinMatch && reach > span && (bl > 2 || z.matchCodes[2] < 2048)) {
          for (std::uint32_t j = span + 1; j <= reach; ++j) nodes[j].cost = kInfinite;
          span = reach;
        }
        Relax(z, i, pos, bl);
      }
      if (longAt) {
        RecordPath(z, p, longAt);
        TakeMatch(z, z.parsePos, longLen, longCode);
      } else {
        RecordPath(z, p, span);
      }
    }
    // Once after a reset: parse the first data again with costs learnt from it.
    if (!z.reparsed && !z.blockWritten &&
        (z.symCount >= kReparseSymbols || z.matchCount >= kReparseMatches)) {
      StartOver(z);
    }
  }
}

void StartOver(Lzx& z) {
  RefreshCosts(z);
  z.reparsed = true;
  z.parsePos = z.bufStart;
  z.symCount = z.matchCount = 0;
  std::memset(z.mainFreq, 0, sizeof z.mainFreq);
  std::memset(z.lengthFreq, 0, sizeof z.lengthFreq);
  z.pendingBits = 0;
  std::memset(z.roots, 0, 65536 * sizeof(std::uint32_t));
  z.pr[0] = z.pr[1] = z.pr[2] = 1;
  z.refreshAt = z.recorded + kRefreshStep;
}

void ResetLzx(Lzx& z) {
  std::memset(z.roots, 0, 65536 * sizeof(std::uint32_t));
  z.end = z.parsePos = z.deferFrom = z.window;
  z.folderStart = z.window;
  z.symCount = z.matchCount = 0;
  z.bufStart = z.window;
  std::memset(z.mainFreq, 0, sizeof z.mainFreq);
  std::memset(z.lengthFreq, 0, sizeof z.lengthFreq);
  z.pendingBits = 0;
  z.recorded = 0;
  z.refreshAt = kFirstRefresh;
  z.reparsed = z.blockWritten = false;
  for (int i = 0; i < 3; ++i) z.pr[i] = z.wr[i] = 1;
  // A later folder starts from the costs the last one learnt (mostly closer than the defaults).
  if (!z.costsLearnt) DefaultCosts(z);
  std::memset(z.prevMain, 0, sizeof z.prevMain);
  std::memset(z.prevLength, 0, sizeof z.prevLength);
  z.frames = 0;
  z.headerPending = true;
  z.lastShort = false;
  z.outLen = 0;
  z.bitBuf = 0;
  z.bitCount = 0;
  z.frameUnc = 0;
  z.splits = 0;
  z.failed = false;
}

void Translate(Lzx& z, std::uint8_t* data, std::uint32_t length, std::uint32_t base) {
  if (length <= kE8Margin) return;
  for (std::uint32_t i = 0; i < length - kE8Margin;) {
    if (data[i] != 0xE8) {
      ++i;
      continue;
    }
    std::uint8_t* p = data + i + 1;
    std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                               (static_cast<std::uint32_t>(p[3]) << 24));
    std::int64_t c = static_cast<std::int64_t>(base) + i;
    std::int64_t size = z.translation;
    if (c + v >= 0 && v < size) {
      std::uint32_t u = static_cast<std::uint32_t>(c + v < size ? c + v : v - size);
      p[0] = static_cast<std::uint8_t>(u);
      p[1] = static_cast<std::uint8_t>(u >> 8);
      p[2] = static_cast<std::uint8_t>(u >> 16);
      p[3] = static_cast<std::uint8_t>(u >> 24);
    }
    i += 5;
  }
}

void FreeLzx(Lzx* z, FreeFn free) {
  if (!z) return;
  for (void* p : {static_cast<void*>(z->win), static_cast<void*>(z->roots),
                  static_cast<void*>(z->left), static_cast<void*>(z->right),
                  static_cast<void*>(z->sym), static_cast<void*>(z->isMatch),
                  static_cast<void*>(z->codes), static_cast<void*>(z->nodes),
                  static_cast<void*>(z->out)})
    if (p) free(p);
  free(z);
}

}  // namespace

int LzxEncCreate(std::uint32_t* maxBlock, const LzxEncParams& params, AllocFn alloc, FreeFn free,
                 std::uint32_t* outputSize, void** handle, LzxOutputFn output, void* user) {
  if (!maxBlock || !outputSize || !handle || !output) return kEncNoMemory;
  *maxBlock = kMaxBlockOutput;
  *outputSize = kOutputSize;
  std::uint32_t w = params.windowSize;
  if (w < 0x8000 || w > (1u << 21) || (w & (w - 1))) return kEncNoMemory;
  std::uint32_t p = params.partitionSize & ~kFrameMask;
  if (p < 0x8000) p = 0x8000;
  auto* z = static_cast<Lzx*>(alloc(sizeof(Lzx)));
  if (!z) return kEncNoMemory;
  std::memset(z, 0, sizeof *z);
  z->window = w;
  z->partition = p;
  std::uint32_t base = 0;
  for (int i = 0; i <= kMaxSlots; ++i) {
    int extra = i < 4 ? 0 : (i < 36 ? (i - 2) / 2 : 17);
    z->slotExtra[i] = static_cast<std::uint8_t>(extra);
    z->slotBase[i] = base;
    base += 1u << extra;
  }
  int slots = 4;
  for (std::uint32_t covered = 4; covered < w;) covered += 1u << z->slotExtra[slots++];
  z->slots = slots;
  z->mainCount = 256 + 8 * slots;
  std::size_t positions = static_cast<std::size_t>(w) + p + kWindowExtra;
  z->win = static_cast<std::uint8_t*>(alloc(static_cast<std::uint32_t>(positions)));
  z->roots = static_cast<std::uint32_t*>(alloc(65536 * 4));
  z->left = static_cast<std::uint32_t*>(alloc(static_cast<std::uint32_t>(positions * 4)));
  z->right = static_cast<std::uint32_t*>(alloc(static_cast<std::uint32_t>(positions * 4)));
  z->sym = static_cast<std::uint8_t*>(alloc(kMaxSymbols));
  z->isMatch = static_cast<std::uint8_t*>(alloc(kMaxSymbols));
  z->codes = static_cast<std::uint32_t*>(alloc(kMaxMatches * 4));
  z->nodes = static_cast<Node*>(alloc(kNodes * sizeof(Node)));
  z->out = static_cast<std::uint8_t*>(alloc(kOutputSize));
  if (!z->win || !z->roots || !z->left || !z->right || !z->sym || !z->isMatch || !z->codes ||
      !z->nodes || !z->out) {
    FreeLzx(z, free);
    return kEncNoMemory;
  }
  std::memset(z->win, 0, positions);
  std::memset(z->left, 0, positions * 4);
  std::memset(z->right, 0, positions * 4);
  z->translation = kTranslationSize;
  z->emit = output;
  z->user = user;
  ResetLzx(*z);
  auto* h = static_cast<LzxHandle*>(alloc(sizeof(LzxHandle)));
  if (!h) {
    FreeLzx(z, free);
    return kEncNoMemory;
  }
  h->tag = kTagLzxEnc;
  h->lzx = z;
  h->free = free;
  h->maxBlock = kMaxBlockOutput;
  *handle = h;
  return kEncOk;
}

int LzxEncCompress(void* handle, const std::uint8_t* input, std::uint32_t length,
                   std::uint32_t* pending) {
  LzxHandle* h = Check(handle);
  if (!h || length == 0 || length > h->maxBlock || !input || !pending) return kEncBadCall;
  Lzx& z = *h->lzx;
  if (z.lastShort) return kEncBadCall;  // only the last chunk of a folder may be short
  if (z.failed) return kEncOverflow;
  std::uint8_t* chunk = z.win + z.end;
  std::memcpy(chunk, input, length);
  std::uint32_t base = static_cast<std::uint32_t>(z.end - z.folderStart);
  if (z.translation && z.frames < kTranslatedFrames) Translate(z, chunk, length, base);
  z.frames++;
  if (z.headerPending) {
    PutBits(z, z.translation ? 1 : 0, 1);
    if (z.translation) {
      PutBits(z, z.translation >> 16, 16);
      PutBits(z, z.translation & 0xFFFF, 16);
    }
    z.headerPending = false;
  }
  std::uint32_t tailFrom = z.deferFrom;
  std::uint32_t chunkEnd = z.end + length;
  z.deferFrom = chunkEnd;
  std::uint32_t oldEnd = z.end;
  z.end = chunkEnd;
  // The previous chunk's last positions go into the tree now that their strings continue.
  for (std::uint32_t q = tailFrom; q < oldEnd; ++q) InsertOnly(z, q);
  if (length == kFrame) z.deferFrom = chunkEnd - kTailPositions;
  Parse(z);
  if (length < kFrame) z.lastShort = true;
  if (!z.failed && z.end >= z.window + z.partition) {
    // Everything buffered must stay inside the window (uncompressed blocks copy from it).
    if (z.symCount > 0 && z.bufStart < z.partition) WriteAll(z);
    Slide(z);
  }
  *pending = static_cast<std::uint32_t>((z.pendingBits + 7) / 8);
  return z.failed ? kEncOverflow : kEncOk;
}

int LzxEncFlush(void* handle) {
  LzxHandle* h = Check(handle);
  if (!h) return kEncBadCall;
  Lzx& z = *h->lzx;
  if (z.headerPending) return kEncOk;  // nothing came in
  z.deferFrom = z.end;
  WriteAll(z);
  if (z.frameUnc > 0) CloseFrame(z);
  z.outLen = 0;
  return z.failed ? kEncOverflow : kEncOk;
}

int LzxEncReset(void* handle) {
  LzxHandle* h = Check(handle);
  if (!h) return kEncBadCall;
  ResetLzx(*h->lzx);
  return kEncOk;
}

int LzxEncDestroy(void* handle) {
  LzxHandle* h = Check(handle);
  if (!h) return kEncBadCall;
  h->tag = 0;
  FreeFn free = h->free;
  FreeLzx(h->lzx, free);
  free(h);
  return kEncOk;
}

}  // namespace cab
