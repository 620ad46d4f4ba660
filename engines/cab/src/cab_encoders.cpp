// MSZIP and LZX encoders and the cabinet assembly.
#include "cab_encoders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <queue>

#include "cab_reader.h"

namespace cab {
namespace {

// ---- shared: Huffman code lengths limited to maxLen, canonical codes (MSB-first numbering)

void HuffLengths(std::vector<std::uint32_t> freq, int maxLen, std::uint8_t* lens) {
  int n = static_cast<int>(freq.size());
  std::fill(lens, lens + n, 0);
  int used = 0;
  for (auto f : freq) used += f ? 1 : 0;
  if (used == 0) return;
  if (used == 1) {
    if (freq[0] == 0)
      freq[0] = 1;
    else
      freq[1] = 1;
  }
  for (;;) {
    using Item = std::pair<std::uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
    std::vector<int> parent(2 * n, -1);
    for (int i = 0; i < n; ++i)
      if (freq[i]) q.push({freq[i], i});
    int next = n;
    while (q.size() > 1) {
      Item a = q.top();
      q.pop();
      Item b = q.top();
      q.pop();
      parent[a.second] = parent[b.second] = next;
      q.push({a.first + b.first, next++});
    }
    int deepest = 0;
    for (int i = 0; i < n; ++i) {
      if (!freq[i]) continue;
      int d = 0;
      for (int p = i; parent[p] != -1; p = parent[p]) ++d;
      lens[i] = static_cast<std::uint8_t>(d);
      deepest = std::max(deepest, d);
    }
    if (deepest <= maxLen) return;
    for (auto& f : freq)
      if (f) f = std::max<std::uint32_t>(1, f >> 1);
  }
}

void CanonicalCodes(const std::uint8_t* lens, int n, std::uint32_t* codes) {
  int counts[17] = {};
  for (int i = 0; i < n; ++i) counts[lens[i]]++;
  counts[0] = 0;
  int next[17] = {};
  int code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + counts[len - 1]) << 1;
    next[len] = code;
  }
  for (int i = 0; i < n; ++i) codes[i] = lens[i] ? static_cast<std::uint32_t>(next[lens[i]]++) : 0;
}

std::uint32_t Reverse(std::uint32_t v, int n) {
  std::uint32_t r = 0;
  for (int i = 0; i < n; ++i) r |= ((v >> i) & 1u) << (n - 1 - i);
  return r;
}

// Hash chains over a byte buffer.
struct Matcher {
  std::vector<std::int32_t> head, prev;
  void Init(std::size_t size) {
    head.assign(1 << 15, -1);
    prev.assign(size, -1);
  }
  static std::uint32_t Hash(const std::uint8_t* p) {
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & 0x7FFF;
  }
  void Insert(const std::uint8_t* buf, std::int32_t pos) {
    std::uint32_t h = Hash(buf + pos);
    prev[pos] = head[h];
    head[h] = pos;
  }
  // Longest match at pos (inserted already excluded), within maxDist and maxLen.
  std::uint32_t Find(const std::uint8_t* buf, std::int32_t pos, std::uint32_t maxLen,
                     std::uint32_t maxDist, std::uint32_t& dist, int chain) const {
    std::uint32_t best = 0;
    if (maxLen < 3) return 0;
    std::int32_t cand = head[Hash(buf + pos)];
    while (cand >= 0 && chain-- > 0) {
      std::uint32_t d = static_cast<std::uint32_t>(pos - cand);
      if (d > maxDist) break;
      if (buf[cand + best] == buf[pos + best]) {
        std::uint32_t l = 0;
        while (l < maxLen && buf[cand + l] == buf[pos + l]) ++l;
        if (l > best) {
          best = l;
          dist = d;
          if (l == maxLen) break;
        }
      }
      cand = prev[cand];
    }
    return best >= 3 ? best : 0;
  }
};

// ---- MSZIP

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

struct MszipEnc {
  std::uint32_t tag;
  bool history;
  std::uint8_t window[65536];
};

struct LsbWriter {
  std::uint8_t* out;
  std::uint32_t cap, pos = 0;
  std::uint64_t acc = 0;
  int bits = 0;
  bool overflow = false;
  void Put(std::uint32_t v, int n) {
    acc |= static_cast<std::uint64_t>(v) << bits;
    bits += n;
    while (bits >= 8) {
      if (pos < cap)
        out[pos++] = static_cast<std::uint8_t>(acc);
      else
        overflow = true;
      acc >>= 8;
      bits -= 8;
    }
  }
  void Flush() {
    if (bits > 0) Put(0, 8 - bits);
  }
};

void FixedLiteral(LsbWriter& w, int sym) {
  if (sym < 144)
    w.Put(Reverse(0x30 + sym, 8), 8);
  else if (sym < 256)
    w.Put(Reverse(0x190 + sym - 144, 9), 9);
  else if (sym < 280)
    w.Put(Reverse(sym - 256, 7), 7);
  else
    w.Put(Reverse(0xC0 + sym - 280, 8), 8);
}

MszipEnc* CheckMszip(void* h) {
  auto* m = static_cast<MszipEnc*>(h);
  return (m && m->tag == kTagMszipEnc) ? m : nullptr;
}

// ---- LZX

struct MsbWriter {
  Bytes* out;
  std::uint64_t acc = 0;
  int bits = 0;
  void Put(std::uint32_t v, int n) {
    if (n > 16) {
      Put(v >> 16, n - 16);
      Put(v & 0xFFFF, 16);
      return;
    }
    if (n == 0) return;
    acc = (acc << n) | (v & ((1u << n) - 1));
    bits += n;
    while (bits >= 16) {
      std::uint32_t word = static_cast<std::uint32_t>(acc >> (bits - 16)) & 0xFFFF;
      out->push_back(static_cast<std::uint8_t>(word));
      out->push_back(static_cast<std::uint8_t>(word >> 8));
      bits -= 16;
    }
  }
  void Align() {
    if (bits) Put(0, 16 - bits);
  }
};

struct LzxSym {
  std::uint16_t value;  // literal, or length when a match
  std::uint32_t dist;   // 0: literal
};

struct LzxEnc {
  std::uint32_t tag;
  std::uint32_t windowSize;
  std::uint32_t translation;
  int slots;
  std::uint32_t slotBase[51];
  std::uint8_t slotExtra[51];
  Bytes hist;  // the folder's (translated) input
  Matcher matcher;
  std::uint32_t r0, r1, r2;
  std::uint8_t prevMain[256 + 8 * 50], prevLength[249];
  std::uint32_t frames;
  std::uint64_t position;
  bool first;
};

LzxEnc* CheckLzx(void* h) {
  auto* l = static_cast<LzxEnc*>(h);
  return (l && l->tag == kTagLzxEnc) ? l : nullptr;
}

void LzxResetState(LzxEnc& e) {
  e.hist.clear();
  e.matcher.Init(0);
  e.r0 = e.r1 = e.r2 = 1;
  std::memset(e.prevMain, 0, sizeof e.prevMain);
  std::memset(e.prevLength, 0, sizeof e.prevLength);
  e.frames = 0;
  e.position = 0;
  e.first = true;
}

int SlotOf(const LzxEnc& e, std::uint32_t formatted) {
  int s = 3;
  while (s + 1 < e.slots && e.slotBase[s + 1] <= formatted) ++s;
  return s;
}

void WriteTree(MsbWriter& w, const std::uint8_t* lens, std::uint8_t* prev, int n) {
  std::vector<std::uint8_t> syms(static_cast<std::size_t>(n));
  std::vector<std::uint32_t> freq(20, 0);
  for (int i = 0; i < n; ++i) {
    syms[i] = static_cast<std::uint8_t>((prev[i] + 17 - lens[i]) % 17);
    freq[syms[i]]++;
  }
  std::uint8_t pl[20];
  HuffLengths(freq, 15, pl);
  std::uint32_t pc[20];
  CanonicalCodes(pl, 20, pc);
  for (int i = 0; i < 20; ++i) w.Put(pl[i], 4);
  for (int i = 0; i < n; ++i) w.Put(pc[syms[i]], pl[syms[i]]);
  std::memcpy(prev, lens, static_cast<std::size_t>(n));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int MszipEncCreate(void** handle) {
  auto* m = new (std::nothrow) MszipEnc;
  if (!m) return 1;
  m->tag = kTagMszipEnc;
  m->history = false;
  *handle = m;
  return 0;
}

int MszipEncCompress(void* handle, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                     std::uint32_t* outLength) {
  MszipEnc* m = CheckMszip(handle);
  if (!m || length > 32768 || !outLength) return 2;
  std::uint32_t start = m->history ? 32768 : 0;
  std::memcpy(m->window + start, in, length);
  std::uint32_t end = start + length;
  out[0] = 'C';
  out[1] = 'K';
  LsbWriter w{out + 2, length + 5};
  w.Put(1, 1);
  w.Put(1, 2);
  Matcher mt;
  mt.Init(end);
  for (std::uint32_t p = 0; p + 2 < start; ++p) mt.Insert(m->window, static_cast<std::int32_t>(p));
  std::uint32_t p = start;
  while (p < end && !w.overflow) {
    std::uint32_t dist = 0, len = 0;
    std::uint32_t maxLen = std::min<std::uint32_t>(258, end - p);
    if (maxLen >= 3) len = mt.Find(m->window, static_cast<std::int32_t>(p), maxLen, 32768, dist, 32);
    if (len >= 3) {
      int lc = 28;
      while (kLenBase[lc] > len) --lc;
      FixedLiteral(w, 257 + lc);
      w.Put(len - kLenBase[lc], kLenExtra[lc]);
      int dc = 29;
      while (kDistBase[dc] > dist) --dc;
      w.Put(Reverse(static_cast<std::uint32_t>(dc), 5), 5);
      w.Put(dist - kDistBase[dc], kDistExtra[dc]);
      for (std::uint32_t k = 0; k < len; ++k)
        if (p + k + 2 < end) mt.Insert(m->window, static_cast<std::int32_t>(p + k));
      p += len;
    } else {
      FixedLiteral(w, m->window[p]);
      if (p + 2 < end) mt.Insert(m->window, static_cast<std::int32_t>(p));
      ++p;
    }
  }
  FixedLiteral(w, 256);
  w.Flush();
  if (w.overflow) {
    // stored instead
    out[2] = 0x01;
    out[3] = static_cast<std::uint8_t>(length);
    out[4] = static_cast<std::uint8_t>(length >> 8);
    out[5] = static_cast<std::uint8_t>(~length);
    out[6] = static_cast<std::uint8_t>((~length) >> 8);
    std::memcpy(out + 7, in, length);
    *outLength = length + 7;
  } else {
    *outLength = w.pos + 2;
  }
  if (length == 32768) {
    std::memcpy(m->window, m->window + start, 32768);
    m->history = true;
  } else {
    m->history = false;
  }
  return 0;
}

int MszipEncReset(void* handle) {
  MszipEnc* m = CheckMszip(handle);
  if (!m) return 2;
  m->history = false;
  return 0;
}

int MszipEncDestroy(void* handle) {
  MszipEnc* m = CheckMszip(handle);
  if (!m) return 2;
  m->tag = 0;
  delete m;
  return 0;
}

int LzxEncCreate(std::uint32_t windowSize, std::uint32_t translationSize, void** handle) {
  if (windowSize < 0x8000 || windowSize > (1u << 21) || (windowSize & (windowSize - 1))) return 1;
  auto* e = new (std::nothrow) LzxEnc;
  if (!e) return 1;
  e->tag = kTagLzxEnc;
  e->windowSize = windowSize;
  e->translation = translationSize;
  std::uint32_t base = 0;
  for (int i = 0; i <= 50; ++i) {
    int extra = i < 4 ? 0 : (i < 36 ? (i - 2) / 2 : 17);
    e->slotExtra[i] = static_cast<std::uint8_t>(extra);
    e->slotBase[i] = base;
    base += 1u << extra;
  }
  int slots = 4;
  std::uint32_t sum = 4;
  while (sum < windowSize) sum += 1u << e->slotExtra[slots++];
  e->slots = slots;
  LzxResetState(*e);
  *handle = e;
  return 0;
}

int LzxEncCompress(void* handle, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                   std::uint32_t* outLength) {
  LzxEnc* e = CheckLzx(handle);
  if (!e || length == 0 || length > 32768 || !outLength) return 2;
  Bytes chunk(in, in + length);
  if (e->translation && e->frames < 32768 && length > 10) {
    for (std::uint32_t i = 0; i < length - 10;) {
      if (chunk[i] != 0xE8) {
        ++i;
        continue;
      }
      std::uint8_t* p = chunk.data() + i + 1;
      std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                                 (static_cast<std::uint32_t>(p[3]) << 24));
      std::int64_t c = static_cast<std::int64_t>(e->position + i);
      std::int64_t size = e->translation;
      if (c + v >= 0 && v < size) {
        std::int64_t w = (c + v < size) ? c + v : static_cast<std::int64_t>(v) - size;
        std::uint32_t u = static_cast<std::uint32_t>(w);
        p[0] = static_cast<std::uint8_t>(u);
        p[1] = static_cast<std::uint8_t>(u >> 8);
        p[2] = static_cast<std::uint8_t>(u >> 16);
        p[3] = static_cast<std::uint8_t>(u >> 24);
      }
      i += 5;
    }
  }
  e->frames++;
  e->position += length;
  // keep at most two windows of history
  if (e->hist.size() > 2 * static_cast<std::size_t>(e->windowSize)) {
    std::size_t drop = e->hist.size() - e->windowSize;
    e->hist.erase(e->hist.begin(), e->hist.begin() + static_cast<std::ptrdiff_t>(drop));
    e->matcher.Init(e->hist.size() + 32768 + 4);
    for (std::size_t q = 0; q + 2 < e->hist.size(); ++q)
      e->matcher.Insert(e->hist.data(), static_cast<std::int32_t>(q));
  }
  std::size_t start = e->hist.size();
  e->hist.insert(e->hist.end(), chunk.begin(), chunk.end());
  e->hist.push_back(0);  // guard bytes for hashing
  e->hist.push_back(0);
  e->matcher.prev.resize(e->hist.size(), -1);
  const std::uint8_t* buf = e->hist.data();
  std::size_t end = start + length;

  // greedy parse of the frame; no match crosses its end
  std::vector<LzxSym> syms;
  syms.reserve(length);
  std::uint32_t r0 = e->r0;
  std::vector<std::uint32_t> mainFreq(256 + 8 * static_cast<std::size_t>(e->slots), 0),
      lenFreq(249, 0);
  std::size_t p = start;
  std::uint32_t maxDist = e->windowSize - 3;
  while (p < end) {
    std::uint32_t dist = 0;
    std::uint32_t maxLen = static_cast<std::uint32_t>(std::min<std::size_t>(257, end - p));
    std::uint32_t len =
        maxLen >= 3 ? e->matcher.Find(buf, static_cast<std::int32_t>(p), maxLen, maxDist, dist, 48) : 0;
    if (len >= 3) {
      syms.push_back({static_cast<std::uint16_t>(len), dist});
      int slot;
      if (dist == r0) {
        slot = 0;
      } else {
        slot = SlotOf(*e, dist + 2);
        r0 = dist;
      }
      std::uint32_t lh = std::min<std::uint32_t>(len - 2, 7);
      mainFreq[256 + slot * 8 + lh]++;
      if (lh == 7) lenFreq[len - 9]++;
      for (std::uint32_t k = 0; k < len; ++k) e->matcher.Insert(buf, static_cast<std::int32_t>(p + k));
      p += len;
    } else {
      syms.push_back({buf[p], 0});
      mainFreq[buf[p]]++;
      e->matcher.Insert(buf, static_cast<std::int32_t>(p));
      ++p;
    }
  }
  e->hist.resize(end);
  e->matcher.prev.resize(end);

  int mainCount = 256 + 8 * e->slots;
  std::uint8_t mainLen[256 + 8 * 50], lengthLen[249];
  HuffLengths(mainFreq, 16, mainLen);
  HuffLengths(lenFreq, 16, lengthLen);
  std::uint64_t bits = 0;
  for (int i = 0; i < mainCount; ++i) bits += static_cast<std::uint64_t>(mainFreq[i]) * mainLen[i];
  for (int i = 0; i < 249; ++i) bits += static_cast<std::uint64_t>(lenFreq[i]) * lengthLen[i];
  for (const auto& s : syms)
    if (s.dist) bits += e->slotExtra[SlotOf(*e, s.dist + 2)];

  Bytes o;
  MsbWriter w{&o};
  if (e->first) {
    e->first = false;
    w.Put(e->translation ? 1 : 0, 1);
    if (e->translation) {
      w.Put(e->translation >> 16, 16);
      w.Put(e->translation & 0xFFFF, 16);
    }
  }
  if (bits / 8 + 1200 / 8 >= length) {
    // uncompressed block: the R values stay as they were
    w.Put(3, 3);
    w.Put(length >> 16, 8);
    w.Put((length >> 8) & 0xFF, 8);
    w.Put(length & 0xFF, 8);
    if (w.bits == 0)
      w.Put(0, 16);
    else
      w.Align();
    for (std::uint32_t r : {e->r0, e->r1, e->r2})
      for (int k = 0; k < 4; ++k) o.push_back(static_cast<std::uint8_t>(r >> (8 * k)));
    o.insert(o.end(), chunk.begin(), chunk.end());
    if (length & 1) o.push_back(0);
    // the decoder reads the prior block's trees as deltas: an uncompressed block keeps them
  } else {
    w.Put(1, 3);
    w.Put(length >> 16, 8);
    w.Put((length >> 8) & 0xFF, 8);
    w.Put(length & 0xFF, 8);
    WriteTree(w, mainLen, e->prevMain, 256);
    WriteTree(w, mainLen + 256, e->prevMain + 256, mainCount - 256);
    WriteTree(w, lengthLen, e->prevLength, 249);
    std::uint32_t mainCode[256 + 8 * 50], lengthCode[249];
    CanonicalCodes(mainLen, mainCount, mainCode);
    CanonicalCodes(lengthLen, 249, lengthCode);
    std::uint32_t q0 = e->r0, q1 = e->r1, q2 = e->r2;
    for (const auto& s : syms) {
      if (!s.dist) {
        w.Put(mainCode[s.value], mainLen[s.value]);
        continue;
      }
      std::uint32_t len = s.value;
      std::uint32_t lh = std::min<std::uint32_t>(len - 2, 7);
      int slot;
      std::uint32_t extraValue = 0;
      if (s.dist == q0) {
        slot = 0;
      } else {
        slot = SlotOf(*e, s.dist + 2);
        extraValue = s.dist + 2 - e->slotBase[slot];
        q2 = q1;
        q1 = q0;
        q0 = s.dist;
      }
      int sym = 256 + slot * 8 + static_cast<int>(lh);
      w.Put(mainCode[sym], mainLen[sym]);
      if (lh == 7) w.Put(lengthCode[len - 9], lengthLen[len - 9]);
      if (slot >= 3) w.Put(extraValue, e->slotExtra[slot]);
    }
    e->r0 = q0;
    e->r1 = q1;
    e->r2 = q2;
    w.Align();
  }
  if (o.size() > length + 6144) return 4;
  std::memcpy(out, o.data(), o.size());
  *outLength = static_cast<std::uint32_t>(o.size());
  return 0;
}

int LzxEncReset(void* handle) {
  LzxEnc* e = CheckLzx(handle);
  if (!e) return 2;
  LzxResetState(*e);
  return 0;
}

int LzxEncDestroy(void* handle) {
  LzxEnc* e = CheckLzx(handle);
  if (!e) return 2;
  e->tag = 0;
  delete e;
  return 0;
}

// ---------------------------------------------------------------------------------------------

int EncodeFolder(std::uint16_t type, const std::uint8_t* data, std::size_t length,
                 EncodedFolder& out, const BlockProgress& progress) {
  out.type = type;
  out.blocks.clear();
  int method = type & 0x0F;
  void* h = nullptr;
  if (method == 1) {
    if (MszipEncCreate(&h) != 0) return 8;
  } else if (method == 3) {
    int bits = (type >> 8) & 0x1F;
    if (bits < 15 || bits > 21 || LzxEncCreate(1u << bits, 12000000, &h) != 0) return 8;
  } else if (method != 0) {
    return 5;
  }
  std::vector<std::uint8_t> buf(32768 + 6144 + 16);
  int rc = 0;
  for (std::size_t at = 0; at < length && rc == 0; at += 32768) {
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(32768, length - at));
    DataBlock b;
    b.unpacked = static_cast<std::uint16_t>(n);  // 32768 wraps to 0x8000
    std::uint32_t packed = 0;
    if (method == 0) {
      b.packed.assign(data + at, data + at + n);
    } else {
      int r = method == 1 ? MszipEncCompress(h, data + at, n, buf.data(), &packed)
                          : LzxEncCompress(h, data + at, n, buf.data(), &packed);
      if (r != 0) {
        rc = 8;
        break;
      }
      b.packed.assign(buf.begin(), buf.begin() + packed);
    }
    out.blocks.push_back(std::move(b));
    if (progress && !progress(at + n)) rc = 7;
  }
  if (method == 1) MszipEncDestroy(h);
  if (method == 3) LzxEncDestroy(h);
  return rc;
}

namespace {
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
}  // namespace

bool AssembleCabinet(const std::vector<EncodedFolder>& folders,
                     const std::vector<CabFileEntry>& files, std::uint16_t setId, Bytes& out) {
  if (folders.size() > 0xFFFD || files.size() > 0xFFFF) return false;
  Bytes recs;
  for (const auto& f : files) {
    if (f.name.empty() || f.name.size() > 255) return false;
    Put32(recs, f.size);
    Put32(recs, f.offset);
    Put16(recs, f.folder);
    Put16(recs, f.date);
    Put16(recs, f.time);
    Put16(recs, f.attributes);
    recs.insert(recs.end(), f.name.begin(), f.name.end());
    recs.push_back(0);
  }
  std::uint64_t fileOffset = 36 + 8 * folders.size();
  std::uint64_t dataAt = fileOffset + recs.size();
  Bytes folderRecs, data;
  for (const auto& f : folders) {
    if (f.blocks.size() > 0xFFFF) return false;
    Put32(folderRecs, static_cast<std::uint32_t>(dataAt + data.size()));
    Put16(folderRecs, static_cast<unsigned>(f.blocks.size()));
    Put16(folderRecs, f.type);
    for (const auto& b : f.blocks) {
      if (b.packed.size() > 0xFFFF) return false;
      Bytes hdr;
      Put16(hdr, static_cast<unsigned>(b.packed.size()));
      Put16(hdr, b.unpacked);
      std::uint32_t sum = CabinetChecksum(
          hdr.data(), 4,
          CabinetChecksum(b.packed.data(), static_cast<std::uint32_t>(b.packed.size()), 0));
      Put32(data, sum);
      data.insert(data.end(), hdr.begin(), hdr.end());
      data.insert(data.end(), b.packed.begin(), b.packed.end());
    }
    if (dataAt + data.size() > 0x7FFFFFFF) return false;
  }
  out.clear();
  for (char c : {'M', 'S', 'C', 'F'}) out.push_back(static_cast<std::uint8_t>(c));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(dataAt + data.size()));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(fileOffset));
  Put32(out, 0);
  Put16(out, 0x0103);
  Put16(out, static_cast<unsigned>(folders.size()));
  Put16(out, static_cast<unsigned>(files.size()));
  Put16(out, 0);
  Put16(out, setId);
  Put16(out, 0);
  out.insert(out.end(), folderRecs.begin(), folderRecs.end());
  out.insert(out.end(), recs.begin(), recs.end());
  out.insert(out.end(), data.begin(), data.end());
  return true;
}

}  // namespace cab
