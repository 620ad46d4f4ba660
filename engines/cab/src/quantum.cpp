// Quantum decoder: LZ77 over a window of 2^10 to 2^21 bytes, every symbol coded by a 16-bit
// arithmetic coder with adaptive frequency models.
//
// Stream: each data block restarts the coder: 16 bits of code value read MSB first, low = 0,
// high = 0xFFFF; then symbols until the block's output length is reached. A selector symbol
// (model of 7) says what follows:
//   0-3  a literal from literal model [sel] (64 symbols each), byte = symbol + 64 * sel;
//   4    a match of 3 bytes, position slot from pos4k (offsets below 4 KiB);
//   5    a match of 4 bytes, position slot from pos256k (below 256 KiB);
//   6    a length slot (model of 27, base + extra bits, + 5), position slot from posAll.
// A position slot gives posBase[slot] + posExtra[slot] plain bits, + 1 = distance back.
// Plain bits come from the same bit reader as the coder's, MSB first.
//
// State kept across the blocks of a folder: the window and its position, and the models
// (QuantumReset at a folder's start). Per block: the coder's low/high/code and the bit reader.
// A model adds 8 to the cumulative counts below the coded symbol; past 3,800 it rescales
// (halves the counts, every 50th time re-sorting symbols by frequency).
//
// Bounds: reads past the block's input count as exhausted (data error), a match longer than
// the output still wanted is a data error, every window access is masked.
#include <cstring>

#include "cab_codecs.h"

namespace cab {
namespace {

struct Model {
  int count;
  int countdown;
  std::uint16_t cumFreq[65];
  std::uint16_t symbol[65];
};

struct QuantumState {
  std::uint8_t* window;
  std::uint32_t windowSize, mask, windowPos;
  Model selector, literal[4], length, pos4k, pos256k, posAll;
  int slots4k, slots256k, slotsAll;
  std::uint32_t posBase[42];
  std::uint8_t posExtra[42];
  std::uint32_t lenBase[27];
  std::uint8_t lenExtra[27];
  std::uint16_t high, low, code;
  const std::uint8_t* in;
  std::uint32_t inLen, inPos;
  std::uint32_t bitBuf;
  int bitCount;
  bool exhausted, overlong;
};

struct QuantumHandle {
  std::uint32_t tag;
  AllocFn alloc;
  FreeFn free;
  std::uint32_t maxOutput;
  int cpu;
  QuantumState* state;
};

QuantumHandle* Check(void* h) {
  auto* q = static_cast<QuantumHandle*>(h);
  return (q && q->tag == kTagQuantum) ? q : nullptr;
}

constexpr std::uint8_t kLenExtra[27] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                        3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

void InitModel(Model& m, int n) {
  m.count = n;
  m.countdown = 4;
  for (int i = 0; i <= n; ++i) {
    m.cumFreq[i] = static_cast<std::uint16_t>(n - i);
    m.symbol[i] = static_cast<std::uint16_t>(i);
  }
}

void InitModels(QuantumState& s) {
  InitModel(s.selector, 7);
  for (auto& m : s.literal) InitModel(m, 64);
  InitModel(s.length, 27);
  InitModel(s.pos4k, s.slots4k);
  InitModel(s.pos256k, s.slots256k);
  InitModel(s.posAll, s.slotsAll);
}

int Bit(QuantumState& s) {
  if (s.bitCount == 0) {
    if (s.inPos >= s.inLen) {
      s.exhausted = true;
      return 0;
    }
    s.bitBuf = s.in[s.inPos++];
    s.bitCount = 8;
  }
  s.bitCount--;
  return (s.bitBuf >> s.bitCount) & 1;
}

std::uint32_t Plain(QuantumState& s, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 1) | static_cast<std::uint32_t>(Bit(s));
  return v;
}

void Rescale(Model& m) {
  if (--m.countdown) {
    for (int i = m.count - 1; i >= 0; --i) {
      m.cumFreq[i] = static_cast<std::uint16_t>(m.cumFreq[i] >> 1);
      if (m.cumFreq[i] <= m.cumFreq[i + 1])
        m.cumFreq[i] = static_cast<std::uint16_t>(m.cumFreq[i + 1] + 1);
    }
    return;
  }
  m.countdown = 50;
  for (int i = 0; i < m.count; ++i)
    m.cumFreq[i] = static_cast<std::uint16_t>((m.cumFreq[i] - m.cumFreq[i + 1] + 1) >> 1);
  for (int i = 0; i < m.count - 1; ++i)
    for (int j = i + 1; j < m.count; ++j)
      if (m.cumFreq[i] < m.cumFreq[j]) {
        std::uint16_t f = m.cumFreq[i], y = m.symbol[i];
        m.cumFreq[i] = m.cumFreq[j];
        m.symbol[i] = m.symbol[j];
        m.cumFreq[j] = f;
        m.symbol[j] = y;
      }
  for (int i = m.count - 1; i >= 0; --i)
    m.cumFreq[i] = static_cast<std::uint16_t>(m.cumFreq[i] + m.cumFreq[i + 1]);
}

int Decode(QuantumState& s, Model& m) {
  std::uint32_t total = m.cumFreq[0];
  std::uint32_t range = static_cast<std::uint32_t>((s.high - s.low) & 0xFFFF) + 1;
  int diff = static_cast<int>(s.code) - static_cast<int>(s.low) + 1;
  if (diff < 0) diff &= 0xFFFF;
  std::uint32_t target = ((static_cast<std::uint32_t>(diff) * total - 1) / range) & 0xFFFF;
  int i = 1;
  while (i < m.count && m.cumFreq[i] > target) ++i;
  int sym = m.symbol[i - 1];
  std::uint32_t hi = s.low + (m.cumFreq[i - 1] * range) / total - 1;
  std::uint32_t lo = s.low + (m.cumFreq[i] * range) / total;
  s.high = static_cast<std::uint16_t>(hi);
  s.low = static_cast<std::uint16_t>(lo);
  for (int j = 0; j < i; ++j) m.cumFreq[j] = static_cast<std::uint16_t>(m.cumFreq[j] + 8);
  if (m.cumFreq[0] > 3800) Rescale(m);
  for (;;) {
    if ((s.low & 0x8000) != (s.high & 0x8000)) {
      if ((s.low & 0x4000) && !(s.high & 0x4000)) {
        s.code ^= 0x4000;
        s.low &= 0x3FFF;
        s.high |= 0x4000;
      } else {
        break;
      }
    }
    s.low = static_cast<std::uint16_t>(s.low << 1);
    s.high = static_cast<std::uint16_t>((s.high << 1) | 1);
    s.code = static_cast<std::uint16_t>((s.code << 1) | Bit(s));
    if (s.exhausted) break;
  }
  return sym;
}

}  // namespace

int QuantumCreate(std::uint32_t* maxOutput, int windowBits, AllocFn alloc, FreeFn free,
                  std::uint32_t* inputSize, void** handle) {
  if (windowBits < 10 || windowBits > 21) return kCodecBadWindow;
  if (!maxOutput || !inputSize) return kCodecBadParams;
  if (*maxOutput == 0 || *maxOutput > kMaxBlockOutput) *maxOutput = kMaxBlockOutput;
  *inputSize = *maxOutput + 10240;
  if (!handle) return kCodecOk;
  auto* h = static_cast<QuantumHandle*>(alloc(sizeof(QuantumHandle)));
  if (!h) return kCodecNoMemory;
  auto* s = static_cast<QuantumState*>(alloc(sizeof(QuantumState)));
  std::uint32_t size = 1u << windowBits;
  std::uint8_t* w = s ? static_cast<std::uint8_t*>(alloc(size)) : nullptr;
  if (!w) {
    if (s) free(s);
    free(h);
    return kCodecNoMemory;
  }
  std::memset(s, 0, sizeof *s);
  std::memset(w, 0, size);
  s->window = w;
  s->windowSize = size;
  s->mask = size - 1;
  std::uint32_t base = 0;
  for (int i = 0; i < 42; ++i) {
    s->posExtra[i] = static_cast<std::uint8_t>(i < 2 ? 0 : (i - 2) / 2);
    s->posBase[i] = base;
    base += 1u << s->posExtra[i];
  }
  base = 0;
  for (int i = 0; i < 27; ++i) {
    s->lenExtra[i] = kLenExtra[i];
    s->lenBase[i] = base;
    base += 1u << kLenExtra[i];
  }
  auto slotsBelow = [&](std::uint32_t limit) {
    int n = 0;
    while (n < 42 && s->posBase[n] < limit) ++n;
    return n;
  };
  s->slotsAll = slotsBelow(size);
  s->slots4k = slotsBelow(size < 4096 ? size : 4096);
  s->slots256k = slotsBelow(size < 262144 ? size : 262144);
  InitModels(*s);
  h->tag = kTagQuantum;
  h->alloc = alloc;
  h->free = free;
  h->maxOutput = *maxOutput;
  h->cpu = 0;
  h->state = s;
  *handle = h;
  return kCodecOk;
}

int QuantumDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
                  std::uint8_t* output, std::uint32_t* outputLength) {
  QuantumHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  if (!outputLength || *outputLength > h->maxOutput) return kCodecBadParams;
  QuantumState& s = *h->state;
  s.in = input;
  s.inLen = inputLength;
  s.inPos = 0;
  s.bitCount = 0;
  s.exhausted = s.overlong = false;
  std::uint32_t wanted = *outputLength, done = 0;
  s.code = static_cast<std::uint16_t>(Plain(s, 16));
  s.low = 0;
  s.high = 0xFFFF;
  while (done < wanted && !s.exhausted) {
    int sel = Decode(s, s.selector);
    if (sel < 4) {
      int sym = Decode(s, s.literal[sel]);
      std::uint8_t b = static_cast<std::uint8_t>(sym + 64 * sel);
      s.window[s.windowPos] = b;
      s.windowPos = (s.windowPos + 1) & s.mask;
      output[done++] = b;
      continue;
    }
    std::uint32_t len;
    int slot;
    if (sel == 4) {
      len = 3;
      slot = Decode(s, s.pos4k);
    } else if (sel == 5) {
      len = 4;
      slot = Decode(s, s.pos256k);
    } else {
      int ls = Decode(s, s.length);
      len = s.lenBase[ls] + Plain(s, s.lenExtra[ls]) + 5;
      slot = Decode(s, s.posAll);
    }
    std::uint32_t offset = s.posBase[slot] + Plain(s, s.posExtra[slot]) + 1;
    if (len > wanted - done) {
      s.overlong = true;
      break;
    }
    std::uint32_t src = (s.windowPos - offset) & s.mask;
    for (std::uint32_t i = 0; i < len; ++i) {
      std::uint8_t b = s.window[(src + i) & s.mask];
      s.window[s.windowPos] = b;
      s.windowPos = (s.windowPos + 1) & s.mask;
      output[done++] = b;
    }
  }
  if (s.exhausted || s.overlong || done != wanted) return kCodecDataError;
  return kCodecOk;
}

int QuantumReset(void* handle) {
  QuantumHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  QuantumState& s = *h->state;
  s.windowPos = 0;
  s.exhausted = s.overlong = false;
  InitModels(s);
  return kCodecOk;
}

int QuantumDestroy(void* handle) {
  QuantumHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  h->tag = 0;
  FreeFn free = h->free;
  free(h->state->window);
  free(h->state);
  free(h);
  return kCodecOk;
}

}  // namespace cab
