// LZX: verbatim, aligned and uncompressed blocks over a window that lives across frames.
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

constexpr int kMainLiterals = 256;
constexpr int kMaxSlots = 50;
constexpr int kMainMax = kMainLiterals + 8 * kMaxSlots;
constexpr int kLengthCount = 249;
constexpr std::uint32_t kWindowSlack = 261;

struct LzxState {
  std::uint8_t* window;
  std::uint32_t windowSize, mask;
  int slots;
  std::uint32_t r0, r1, r2;
  std::uint8_t mainLen[kMainMax], lengthLen[kLengthCount], alignedLen[8];
  HuffTable mainT, lengthT, alignedT, preT;
  std::uint32_t mainE[1 << 16], lengthE[1 << 16], alignedE[1 << 16], preE[1 << 16];
  // bit reader over 16-bit little-endian words, most significant bit first
  const std::uint8_t* in;
  std::uint32_t inLen, inPos;
  std::uint32_t bitStart;  // where the bit reader last started: words count from here
  std::uint64_t bitBuf;  // next bit at bit 63
  int bitCount;
  bool bad;
  std::uint32_t windowPos, framePos;
  std::uint32_t e8Size;
  bool headerRead;
  std::uint32_t produced;  // bytes output in this folder
  std::uint32_t frames;
  int blockType;
  std::uint32_t blockSize, blockLeft;
  bool needHeader;
  bool padPending;  // an odd uncompressed block ended where its input did: the pad comes next
  std::uint32_t slotBase[kMaxSlots + 1];
  std::uint8_t slotExtra[kMaxSlots + 1];
};

struct LzxHandle {
  std::uint32_t tag;
  AllocFn alloc;
  FreeFn free;
  std::uint32_t maxOutput;
  std::uint32_t param;
  LzxState* state;
};

LzxHandle* Check(void* h) {
  auto* l = static_cast<LzxHandle*>(h);
  return (l && l->tag == kTagLzx) ? l : nullptr;
}

void StartBits(LzxState& s) {
  s.bitStart = s.inPos;
  s.bitBuf = 0;
  s.bitCount = 0;
}

void Fill(LzxState& s, int n) {
  while (s.bitCount < n) {
    std::uint32_t word = 0;
    if (s.inPos + 1 < s.inLen) {
      word = s.in[s.inPos] | (s.in[s.inPos + 1] << 8);
    } else if (s.inPos < s.inLen) {
      word = s.in[s.inPos];
    }
    s.inPos += 2;
    if (s.inPos > s.inLen + 4) s.bad = true;  // reading limit 4 bytes behind the block
    s.bitBuf |= static_cast<std::uint64_t>(word) << (48 - s.bitCount);
    s.bitCount += 16;
  }
}

std::uint32_t Bits(LzxState& s, int n) {
  if (n == 0) return 0;
  Fill(s, n);
  std::uint32_t v = static_cast<std::uint32_t>(s.bitBuf >> (64 - n));
  s.bitBuf <<= n;
  s.bitCount -= n;
  return v;
}

int Symbol(LzxState& s, const HuffTable& t) {
  if (t.width == 0) {
    s.bad = true;
    return 0;
  }
  Fill(s, t.width);
  std::uint32_t e = t.entries[s.bitBuf >> (64 - t.width)];
  int len = static_cast<int>(e >> 16);
  if (len == 0) {
    s.bad = true;
    return 0;
  }
  s.bitBuf <<= len;
  s.bitCount -= len;
  return static_cast<int>(e & 0xFFFF);
}

// Complete or empty; anything else is a bad tree.
bool Build(HuffTable& t, const std::uint8_t* l, int n) { return BuildHuffTable(t, l, n, false) == 0; }

bool ReadLengths(LzxState& s, std::uint8_t* lens, int first, int last) {
  std::uint8_t pre[20];
  for (int i = 0; i < 20; ++i) pre[i] = static_cast<std::uint8_t>(Bits(s, 4));
  if (!Build(s.preT, pre, 20)) return false;
  int x = first;
  while (x < last && !s.bad) {
    int sym = Symbol(s, s.preT);
    if (sym == 17) {
      int run = 4 + static_cast<int>(Bits(s, 4));
      while (run-- && x < last) lens[x++] = 0;
    } else if (sym == 18) {
      int run = 20 + static_cast<int>(Bits(s, 5));
      while (run-- && x < last) lens[x++] = 0;
    } else if (sym == 19) {
      int run = 4 + static_cast<int>(Bits(s, 1));
      int z = Symbol(s, s.preT);
      if (z > 16) return false;
      std::uint8_t v = static_cast<std::uint8_t>((lens[x] + 17 - z) % 17);
      while (run-- && x < last) lens[x++] = v;
    } else {
      lens[x] = static_cast<std::uint8_t>((lens[x] + 17 - sym) % 17);
      ++x;
    }
  }
  return !s.bad;
}

bool ReadBlockHeader(LzxState& s) {
  if (s.padPending) {
    if (s.inPos >= s.inLen) return false;
    s.inPos++;
    s.padPending = false;
    StartBits(s);
  }
  s.blockType = static_cast<int>(Bits(s, 3));
  std::uint32_t hi = Bits(s, 8), mid = Bits(s, 8), lo = Bits(s, 8);
  s.blockSize = (hi << 16) | (mid << 8) | lo;
  s.blockLeft = s.blockSize;
  if (s.bad) return false;
  int mainCount = kMainLiterals + 8 * s.slots;
  switch (s.blockType) {
    case 2:
      for (int i = 0; i < 8; ++i) s.alignedLen[i] = static_cast<std::uint8_t>(Bits(s, 3));
      if (!Build(s.alignedT, s.alignedLen, 8)) return false;
      [[fallthrough]];
    case 1:
      if (!ReadLengths(s, s.mainLen, 0, kMainLiterals) ||
          !ReadLengths(s, s.mainLen, kMainLiterals, mainCount) ||
          !Build(s.mainT, s.mainLen, mainCount) ||
          !ReadLengths(s, s.lengthLen, 0, kLengthCount) ||
          !Build(s.lengthT, s.lengthLen, kLengthCount))
        return false;
      break;
    case 3: {
      // R0..R2 from the 16-bit boundary behind the header (at least one bit of padding)
      std::uint32_t consumed = (s.inPos - s.bitStart) * 8 - static_cast<std::uint32_t>(s.bitCount);
      std::uint32_t pos = s.bitStart + (consumed / 16 + 1) * 2;
      if (pos + 12 > s.inLen) return false;
      std::uint32_t r[3];
      for (int i = 0; i < 3; ++i) {
        const std::uint8_t* p = s.in + pos + 4 * i;
        r[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      }
      s.r0 = r[0];
      s.r1 = r[1];
      s.r2 = r[2];
      s.inPos = pos + 12;
      StartBits(s);
      break;
    }
    default:
      return false;
  }
  s.needHeader = false;
  return !s.bad;
}

inline void Put(LzxState& s, std::uint8_t b) {
  s.window[s.windowPos] = b;
  if (s.windowPos < 257) s.window[s.windowSize + s.windowPos] = b;
  s.windowPos++;
}

// Decodes block bytes until the window position reaches end (a match may run past it, inside
// the block).
bool DecodeRun(LzxState& s, std::uint32_t end) {
  while (s.windowPos < end) {
    if (s.blockLeft == 0) {
      s.needHeader = true;
      return true;
    }
    if (s.needHeader) return true;
    if (s.blockType == 3) {
      std::uint32_t n = end - s.windowPos;
      if (n > s.blockLeft) n = s.blockLeft;
      if (n > s.inLen - (s.inPos < s.inLen ? s.inPos : s.inLen) || s.inPos >= s.inLen)
        return false;
      for (std::uint32_t i = 0; i < n; ++i) Put(s, s.in[s.inPos++]);
      s.blockLeft -= n;
      if (s.blockLeft == 0) {
        // The padding byte of an odd block follows its bytes, in this input or (when the block
        // ended with it) at the start of the next; the bits start again behind it.
        if (s.blockSize & 1) {
          if (s.inPos < s.inLen)
            s.inPos++;
          else
            s.padPending = true;
        }
        StartBits(s);
      }
      continue;
    }
    int sym = Symbol(s, s.mainT);
    if (s.bad) return false;
    if (sym < kMainLiterals) {
      Put(s, static_cast<std::uint8_t>(sym));
      s.blockLeft--;
      continue;
    }
    sym -= kMainLiterals;
    std::uint32_t len = sym & 7;
    if (len == 7) len += static_cast<std::uint32_t>(Symbol(s, s.lengthT));
    len += 2;
    int slot = sym >> 3;
    std::uint32_t offset;
    if (slot == 0) {
      offset = s.r0;
    } else if (slot == 1) {
      offset = s.r1;
      s.r1 = s.r0;
      s.r0 = offset;
    } else if (slot == 2) {
      offset = s.r2;
      s.r2 = s.r0;
      s.r0 = offset;
    } else {
      int extra = s.slotExtra[slot];
      offset = s.slotBase[slot];
      if (s.blockType == 2 && extra >= 3) {
        offset += Bits(s, extra - 3) << 3;
        offset += static_cast<std::uint32_t>(Symbol(s, s.alignedT));
      } else {
        offset += Bits(s, extra);
      }
      s.r2 = s.r1;
      s.r1 = s.r0;
      s.r0 = offset;
    }
    if (s.bad) return false;
    if (offset == 0 || offset > s.windowSize || len > s.blockLeft ||
        s.windowPos + len > s.windowSize)
      return false;
    std::uint32_t src = (s.windowPos - offset) & s.mask;
    for (std::uint32_t i = 0; i < len; ++i) Put(s, s.window[(src + i) & s.mask]);
    s.blockLeft -= len;
  }
  return true;
}

void Translate(LzxState& s, std::uint8_t* data, std::uint32_t length) {
  if (length <= 10) return;
  std::uint32_t base = s.produced;
  for (std::uint32_t i = 0; i < length - 10;) {
    if (data[i] != 0xE8) {
      ++i;
      continue;
    }
    std::uint8_t* p = data + i + 1;
    std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    std::uint32_t pos = base + i;
    std::uint32_t w = v;
    bool change = false;
    if (v < s.e8Size) {
      w = v - pos;
      change = true;
    } else if (static_cast<std::uint32_t>(0u - v) <= pos) {
      w = v + s.e8Size;
      change = true;
    }
    if (change) {
      p[0] = static_cast<std::uint8_t>(w);
      p[1] = static_cast<std::uint8_t>(w >> 8);
      p[2] = static_cast<std::uint8_t>(w >> 16);
      p[3] = static_cast<std::uint8_t>(w >> 24);
    }
    i += 5;
  }
}

void ResetState(LzxState& s) {
  std::memset(s.mainLen, 0, sizeof s.mainLen);
  std::memset(s.lengthLen, 0, sizeof s.lengthLen);
  std::memset(s.alignedLen, 0, sizeof s.alignedLen);
  s.mainT.width = s.lengthT.width = s.alignedT.width = s.preT.width = 0;
  s.r0 = s.r1 = s.r2 = 1;
  s.windowPos = s.framePos = 0;
  s.produced = 0;
  s.frames = 0;
  s.needHeader = true;
  s.padPending = false;
  s.headerRead = false;
  s.bad = false;
  s.blockType = 0;
  s.blockSize = s.blockLeft = 0;
  s.e8Size = 0;
}

}  // namespace

int LzxCreate(std::uint32_t* maxOutput, std::uint32_t windowSize, AllocFn alloc, FreeFn free,
              std::uint32_t* inputSize, void** handle) {
  if (!maxOutput || !inputSize) return kCodecNoMemory;
  if (*maxOutput == 0 || *maxOutput > kMaxBlockOutput) *maxOutput = kMaxBlockOutput;
  *inputSize = *maxOutput + 6144;
  if (!handle) return kCodecOk;
  if (windowSize < (1u << 15) || windowSize > (1u << 21) || (windowSize & (windowSize - 1)))
    return kCodecNoMemory;
  auto* h = static_cast<LzxHandle*>(alloc(sizeof(LzxHandle)));
  if (!h) return kCodecNoMemory;
  auto* s = static_cast<LzxState*>(alloc(sizeof(LzxState)));
  std::uint8_t* w = s ? static_cast<std::uint8_t*>(alloc(windowSize + kWindowSlack)) : nullptr;
  if (!w) {
    if (s) free(s);
    free(h);
    return kCodecNoMemory;
  }
  std::memset(s, 0, sizeof *s);
  std::memset(w, 0, windowSize + kWindowSlack);
  s->window = w;
  s->windowSize = windowSize;
  s->mask = windowSize - 1;
  s->mainT.entries = s->mainE;
  s->lengthT.entries = s->lengthE;
  s->alignedT.entries = s->alignedE;
  s->preT.entries = s->preE;
  std::uint32_t base = 0;
  for (int i = 0; i <= kMaxSlots; ++i) {
    int extra = i < 4 ? 0 : (i < 36 ? (i - 2) / 2 : 17);
    s->slotExtra[i] = static_cast<std::uint8_t>(extra);
    s->slotBase[i] = base - 2;
    base += 1u << extra;
  }
  int slots = 4;
  std::uint32_t sum = 4;
  while (sum < windowSize) sum += 1u << s->slotExtra[slots++];
  s->slots = slots;
  ResetState(*s);
  h->tag = kTagLzx;
  h->alloc = alloc;
  h->free = free;
  h->maxOutput = *maxOutput;
  h->param = 0;
  h->state = s;
  *handle = h;
  return kCodecOk;
}

int LzxDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
              std::uint8_t* output, std::uint32_t* outputLength) {
  LzxHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  if (!outputLength || *outputLength > h->maxOutput) return kCodecBadParams;
  LzxState& s = *h->state;
  std::uint32_t n = *outputLength;
  s.in = input;
  s.inLen = inputLength;
  s.inPos = 0;
  s.bad = false;
  StartBits(s);
  if (!s.headerRead) {
    s.headerRead = true;
    if (Bits(s, 1)) {
      std::uint32_t hi = Bits(s, 16), lo = Bits(s, 16);
      s.e8Size = (hi << 16) | lo;
    }
  }
  std::uint32_t end = s.framePos + n;
  if (end > s.windowSize) return kCodecDataError;
  while (s.windowPos < end) {
    if (s.needHeader || s.blockLeft == 0) {
      if (!ReadBlockHeader(s)) return kCodecDataError;
    }
    if (!DecodeRun(s, end)) return kCodecDataError;
    if (s.bad) return kCodecDataError;
  }
  if (s.blockLeft == 0) s.needHeader = true;
  std::memcpy(output, s.window + s.framePos, n);
  if (s.e8Size && s.frames < 32768) Translate(s, output, n);
  s.frames++;
  s.produced += n;
  s.framePos = end;
  if (s.framePos == s.windowSize) {
    s.framePos = 0;
    if (s.windowPos >= s.windowSize) s.windowPos -= s.windowSize;
  }
  return kCodecOk;
}

int LzxReset(void* handle) {
  LzxHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  ResetState(*h->state);
  return kCodecOk;
}

int LzxDestroy(void* handle) {
  LzxHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  h->tag = 0;
  FreeFn free = h->free;
  free(h->state->window);
  free(h->state);
  free(h);
  return kCodecOk;
}

}  // namespace cab
