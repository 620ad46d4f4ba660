// RAR 1.5 compressor: the unpacker's adaptive model run on the encoder's own decisions.
#include <algorithm>
#include <cstring>
#include <new>

#include "rar15_tables.h"
#include "rar_pack.h"

namespace rar {
namespace {

struct Code {
  std::uint8_t bits;
  std::uint32_t value;
};

// The code of number v in a table: the unpacker's lookup run backwards.
Code NumberCode(const Rar15NumberTable& t, std::uint32_t v) {
  std::uint32_t lo = 0;
  for (int i = 0; i < t.count; i++) {
    int s = t.start + i;
    if (s > 16) break;
    std::uint32_t hi = t.lim[i];
    std::uint32_t unit = 1u << (16 - s);
    std::uint32_t n = hi > lo ? (hi - lo + unit - 1) / unit : 0;
    std::uint32_t first = t.pos[s];
    if (v >= first && v - first < n) return {static_cast<std::uint8_t>(s), (lo >> (16 - s)) + (v - first)};
    lo = hi > lo ? hi : lo;
  }
  return {0, 0};
}

constexpr std::uint32_t kW = 0x10000;
constexpr std::uint32_t kMaxMatch = 255;
constexpr std::uint32_t kLookahead = kMaxMatch + 8;
constexpr int kHashBits = 16;

}  // namespace

struct Rar15Packer::Model {
  std::uint16_t litRank[256], distRank[256], flagRank[256];
  std::uint8_t litInv[256], distInv[256];
  std::uint8_t shortDist[256];
  std::uint8_t litCount[256], distCount[256], flagCount[256];
  std::uint32_t avgLiteralPlace, avgDistPlace, avgShortLen, avgLongLen, avgLongLen3;
  std::uint32_t literalCount, literalWeight, lzWeight, maxDist3, shortBonus;
  std::uint32_t ring[4];
  unsigned ringPos;
  std::uint32_t lastDist, lastLen;
  int repeatCount;
  bool literalRun;
  // Window and chains.
  std::uint32_t pos, end;
};

struct Rar15Packer::Impl {
  Model m{};
  Model saved{};
  std::unique_ptr<std::uint8_t[]> win, savedWin;
  std::unique_ptr<std::uint32_t[]> head, prev, savedHead, savedPrev;
  int chainFirst = 5, chainAfter = 6;
  bool afterMatch = false;
  bool havePrev = false;
  std::uint32_t prevLen = 0, prevDist = 0;

  BitWriter bw;
  // Flag byte being filled and the codes it governs.
  std::uint32_t flagByte = 0;
  int flagBits = 0;
  Code queue[128];
  int queued = 0;

  static void Rescale(std::uint16_t* ranking, std::uint8_t* counters) {
    int k = 0;
    for (int c = 7; c >= 0; c--)
      for (int j = 0; j < 32; j++, k++)
        ranking[k] = static_cast<std::uint16_t>((ranking[k] & 0xFF00) | c);
    std::memset(counters, 0, 256);
    for (int c = 6; c >= 0; c--) counters[c] = static_cast<std::uint8_t>((7 - c) * 32);
  }
  // The unpacker's move of the entry at place after it was used; inv follows when given.
  static void Update(std::uint16_t* ranking, std::uint8_t* counters, std::uint8_t* inv,
                     std::uint32_t place, std::uint32_t limit) {
    std::uint32_t entry, newPlace;
    for (;;) {
      entry = ranking[place];
      newPlace = counters[entry & 0xFF]++;
      entry++;
      if (limit == 0 ? (entry & 0xFF) != 0 : (entry & 0xFF) <= limit) break;
      Rescale(ranking, counters);
    }
    ranking[place] = ranking[newPlace];
    ranking[newPlace] = static_cast<std::uint16_t>(entry);
    if (inv) {
      inv[ranking[place] >> 8] = static_cast<std::uint8_t>(place);
      inv[entry >> 8] = static_cast<std::uint8_t>(newPlace);
    }
  }

  void ResetModel() {
    Model& s = m;
    for (int i = 0; i < 256; i++) {
      s.litRank[i] = s.distRank[i] = static_cast<std::uint16_t>(i << 8);
      s.litInv[i] = s.distInv[i] = static_cast<std::uint8_t>(i);
      s.shortDist[i] = static_cast<std::uint8_t>(i);
      s.flagRank[i] = static_cast<std::uint16_t>(((256 - i) & 0xFF) << 8);
    }
    std::memset(s.litCount, 0, 256);
    std::memset(s.distCount, 0, 256);
    std::memset(s.flagCount, 0, 256);
    Rescale(s.distRank, s.distCount);
    s.avgLiteralPlace = 0x3500;
    s.avgDistPlace = s.avgShortLen = s.avgLongLen = s.avgLongLen3 = 0;
    s.literalCount = 0;
    s.literalWeight = s.lzWeight = 0x80;
    s.maxDist3 = 0x2001;
    s.shortBonus = 0;
    std::memset(s.ring, 0, sizeof s.ring);
    s.ringPos = 0;
    s.lastDist = s.lastLen = 0;
  }

  // Codes of the current item: straight out in literal mode, else behind its flag byte.
  void Emit(Code c) {
    if (c.bits == 0) return;
    if (m.literalRun)
      bw.Put(c.bits, c.value);
    else
      queue[queued++] = c;
  }
  void Emit(int bits, std::uint32_t value) { Emit(Code{static_cast<std::uint8_t>(bits), value}); }

  void WriteFlagByte() {
    std::uint32_t value = flagByte & 0xFF;
    std::uint32_t place = 0;
    while (place < 256 && (m.flagRank[place] >> 8) != value) place++;
    Code c = NumberCode(kHf2, place);
    bw.Put(c.bits, c.value);
    Update(m.flagRank, m.flagCount, nullptr, place, 0);
    for (int i = 0; i < queued; i++) bw.Put(queue[i].bits, queue[i].value);
    queued = 0;
    flagByte = 0;
    flagBits = 0;
  }
  // Flag bits of an item; a byte that fills before the item's codes goes out first.
  void Flags(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; i--) {
      if (flagBits == 8) WriteFlagByte();
      flagByte = (flagByte << 1) | ((bits >> i) & 1);
      flagBits++;
    }
  }
  void AfterItem() {
    if (!m.literalRun && flagBits == 8) WriteFlagByte();
  }

  const Rar15NumberTable& LiteralTable() const {
    std::uint32_t a = m.avgLiteralPlace;
    return a > 0x75FF ? kHf4 : a > 0x5DFF ? kHf3 : a > 0x35FF ? kHf2 : a > 0x0DFF ? kHf1 : kHf0;
  }

  void Literal(std::uint8_t byte) {
    std::uint32_t place = m.litInv[byte];
    if (m.literalRun) {
      Emit(NumberCode(LiteralTable(), place + 1));
    } else {
      Flags(m.lzWeight > m.literalWeight ? 1 : 1, m.lzWeight > m.literalWeight ? 2 : 1);
      Emit(NumberCode(LiteralTable(), place));
      bool full = flagBits == 8;
      if (m.literalCount++ >= 16 && full) {
        WriteFlagByte();
        m.literalRun = true;
      }
    }
    m.avgLiteralPlace += place;
    m.avgLiteralPlace -= m.avgLiteralPlace >> 8;
    m.literalWeight += 16;
    if (m.literalWeight > 0xFF) {
      m.literalWeight = 0x90;
      m.lzWeight >>= 1;
    }
    Update(m.litRank, m.litCount, m.litInv, place, 0xA1);
    AfterItem();
  }

  void Push(std::uint32_t d) {
    m.ring[m.ringPos++ & 3] = d;
    m.ringPos &= 3;
  }
  void ShortCode(int index) {
    const std::uint8_t* lens = m.avgShortLen < 37 ? kShortLen1 : kShortLen2;
    const std::uint8_t* masks = m.avgShortLen < 37 ? kShortMask1 : kShortMask2;
    int len = lens[index];
    if ((m.avgShortLen < 37 && index == 1) || (m.avgShortLen >= 37 && index == 3))
      len = static_cast<int>(m.shortBonus) + 3;
    Emit(len, static_cast<std::uint32_t>(masks[index]) >> (8 - len));
  }
  // Flag 00 and the bit that ends a run of repeats.
  void ShortStart() {
    Flags(0, 2);
    if (m.repeatCount == 2) Emit(1, 0);
    m.repeatCount = 0;
  }

  // False: the model cannot express this match now; the caller sends literals.
  bool Codable(std::uint32_t len, std::uint32_t d) const {
    if (len >= 5) return true;
    if (len == 4) return d < 0x8000;
    if (len == 3) return d < m.maxDist3;
    return false;
  }

  void Match(std::uint32_t len, std::uint32_t d) {
    if (m.literalRun) {
      if (d <= 8191 && (len == 3 || len == 4)) {
        Emit(NumberCode(LiteralTable(), 0));
        Emit(1, 0);
        Emit(1, len - 3);
        Emit(NumberCode(kHf2, d >> 5));
        Emit(5, d & 31);
        return;
      }
      Emit(NumberCode(LiteralTable(), 0));
      Emit(1, 1);
      m.literalRun = false;
    }
    m.literalCount = 0;
    if (d == m.lastDist && len == m.lastLen) {
      Flags(0, 2);
      if (m.repeatCount == 2) {
        Emit(1, 1);
      } else {
        m.repeatCount++;
        ShortCode(9);
      }
      AfterItem();
      return;
    }
    int k = 0;
    for (int j = 1; j <= 4; j++)
      if (m.ring[(m.ringPos - j) & 3] == d) {
        k = j;
        break;
      }
    if (k > 0) {
      int c = static_cast<int>(len) - 2 - (d > 256) - (d >= m.maxDist3);
      if (c >= 0 && c <= 253) {
        ShortStart();
        ShortCode(9 + k);
        Emit(NumberCode(kL1, static_cast<std::uint32_t>(c)));
        Push(d);
        m.lastDist = d;
        m.lastLen = len;
        AfterItem();
        return;
      }
    }
    if (len <= 10 && d <= 256) {
      ShortStart();
      int index = static_cast<int>(len) - 2;
      ShortCode(index);
      m.avgShortLen += static_cast<std::uint32_t>(index);
      m.avgShortLen -= m.avgShortLen >> 4;
      std::uint32_t place = 0;
      while (m.shortDist[place] != d - 1) place++;
      Emit(NumberCode(kHf2, place));
      if (place > 0) std::swap(m.shortDist[place], m.shortDist[place - 1]);
      Push(d);
      m.lastDist = d;
      m.lastLen = len;
      AfterItem();
      return;
    }
    if (d >= 0x8000) {
      if (m.shortBonus == 0) {
        ShortStart();
        ShortCode(10);
        Emit(NumberCode(kL1, 255));
        m.shortBonus = 1;
        AfterItem();
      }
      ShortStart();
      ShortCode(14);
      Emit(NumberCode(kL2, len - 5));
      Emit(15, d & 0x7FFF);
      m.lastDist = d;
      m.lastLen = len;
      AfterItem();
      return;
    }
    // Long match.
    bool lzFirst = m.lzWeight > m.literalWeight;
    Flags(lzFirst ? 1 : 1, lzFirst ? 1 : 2);
    m.lzWeight += 16;
    if (m.lzWeight > 0xFF) {
      m.lzWeight = 0x90;
      m.literalWeight >>= 1;
    }
    std::uint32_t oldAvgLongLen = m.avgLongLen;
    std::uint32_t c = len - 3 - (d >= m.maxDist3 ? 1 : 0) - (d <= 256 ? 8 : 0);
    if (m.avgLongLen >= 122) {
      Emit(NumberCode(kL2, c));
    } else if (m.avgLongLen >= 64) {
      Emit(NumberCode(kL1, c));
    } else if (c < 8) {
      Emit(static_cast<int>(c) + 1, 1);
    } else {
      Emit(16, c);
    }
    m.avgLongLen += c;
    m.avgLongLen -= m.avgLongLen >> 5;
    std::uint32_t place = m.distInv[d >> 7];
    const Rar15NumberTable& t = m.avgDistPlace > 0x28FF ? kHf2 : m.avgDistPlace > 0x06FF ? kHf1 : kHf0;
    Emit(NumberCode(t, place));
    m.avgDistPlace += place;
    m.avgDistPlace -= m.avgDistPlace >> 8;
    Update(m.distRank, m.distCount, m.distInv, place, 0);
    Emit(7, d & 0x7F);
    std::uint32_t oldAvg3 = m.avgLongLen3;
    if (c != 1 && c != 4) {
      if (c == 0 && d <= m.maxDist3) {
        m.avgLongLen3++;
        m.avgLongLen3 -= m.avgLongLen3 >> 8;
      } else if (m.avgLongLen3 > 0) {
        m.avgLongLen3--;
      }
    }
    m.maxDist3 = (oldAvg3 > 0xB0 || (m.avgLiteralPlace >= 0x2A00 && oldAvgLongLen < 0x40))
                     ? 0x7F00
                     : 0x2001;
    Push(d);
    m.lastDist = d;
    m.lastLen = len;
    AfterItem();
  }

  void Item(std::uint32_t len, std::uint32_t d) {
    if (d == 0) {
      Literal(win[m.pos - 1]);
      return;
    }
    if (!Codable(len, d)) {
      // Literals for the bytes the match covers.
      std::uint32_t at = m.pos - 1;
      for (std::uint32_t i = 0; i < len; i++) Literal(win[at + i]);
      return;
    }
    Match(len, d);
  }

  // ---- match finder (64 KB window) ----
  std::uint32_t Hash(std::uint32_t p) const {
    std::uint32_t v = (static_cast<std::uint32_t>(win[p]) << 16) |
                      (static_cast<std::uint32_t>(win[p + 1]) << 8) | win[p + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  void Insert(std::uint32_t p) {
    if (p + 2 >= m.end) return;
    std::uint32_t h = Hash(p);
    prev[p] = head[h];
    head[h] = p + 1;
  }
  void Find(std::uint32_t p, int limit, std::uint32_t& len, std::uint32_t& dist) {
    len = 0;
    dist = 0;
    std::uint32_t maxLen = std::min(m.end - p, kMaxMatch);
    if (maxLen < 3) return;
    std::uint32_t lowest = p >= kW ? p - kW + 1 : 0;
    std::uint32_t cand = head[Hash(p)];
    const std::uint8_t* cur = win.get() + p;
    for (int budget = limit; cand > 0 && budget > 0; budget--) {
      std::uint32_t c = cand - 1;
      if (c < lowest || c >= p) break;
      const std::uint8_t* s = win.get() + c;
      std::uint32_t j = 0;
      while (j < maxLen && s[j] == cur[j]) j++;
      if (j > len && Codable(j, p - c)) {
        len = j;
        dist = p - c;
        if (j == maxLen) break;
      }
      std::uint32_t next = prev[c];
      if (next >= cand) break;
      cand = next;
    }
    if (len < 3) len = 0;
  }
  void Slide() {
    std::memmove(win.get(), win.get() + kW, m.end - kW);
    m.end -= kW;
    m.pos -= kW;
    auto adj = [](std::uint32_t v) { return v > kW ? v - kW : 0u; };
    for (std::size_t i = 0; i < (std::size_t{1} << kHashBits); i++) head[i] = adj(head[i]);
    for (std::uint32_t i = 0; i < kW; i++) prev[i] = adj(prev[i + kW]);
  }
  void Process(bool final) {
    for (;;) {
      if (m.pos >= m.end) break;
      if (!final && m.end - m.pos < kLookahead) break;
      std::uint32_t len, dist;
      Find(m.pos, afterMatch ? chainAfter : chainFirst, len, dist);
      afterMatch = false;
      Insert(m.pos);
      if (havePrev) {
        if (prevLen >= 3 && len <= prevLen) {
          Item(prevLen, prevDist);
          std::uint32_t stop = m.pos - 1 + prevLen;
          for (std::uint32_t q = m.pos + 1; q < stop; q++) Insert(q);
          m.pos = stop;
          havePrev = false;
          afterMatch = true;
          continue;
        }
        Item(1, 0);
      }
      prevLen = len;
      prevDist = dist;
      havePrev = true;
      m.pos++;
    }
    if (final && havePrev) {
      Item(prevLen >= 3 ? prevLen : 1, prevLen >= 3 ? prevDist : 0);
      havePrev = false;
    }
  }
};

Rar15Packer::Rar15Packer() = default;
Rar15Packer::~Rar15Packer() = default;

bool Rar15Packer::Init(int rate) {
  try {
    impl_ = std::make_unique<Impl>();
    Impl& s = *impl_;
    s.win.reset(new std::uint8_t[2 * kW + 512]());
    s.savedWin.reset(new std::uint8_t[2 * kW + 512]());
    s.head.reset(new std::uint32_t[std::size_t{1} << kHashBits]());
    s.savedHead.reset(new std::uint32_t[std::size_t{1} << kHashBits]());
    s.prev.reset(new std::uint32_t[2 * kW]());
    s.savedPrev.reset(new std::uint32_t[2 * kW]());
  } catch (const std::bad_alloc&) {
    impl_.reset();
    return false;
  }
  if (rate < 1 || rate > 4) rate = 1;
  static const int kFirst[4] = {5, 5, 16, 256}, kAfter[4] = {6, 16, 32, 256};
  impl_->chainFirst = kFirst[rate - 1];
  impl_->chainAfter = kAfter[rate - 1];
  impl_->ResetModel();
  return true;
}

void Rar15Packer::StartFile(PackedSink* out, bool continueStream) {
  Impl& s = *impl_;
  s.bw.Reset(out);
  s.flagByte = 0;
  s.flagBits = 0;
  s.queued = 0;
  s.m.literalRun = false;
  s.m.repeatCount = 0;
  s.havePrev = false;
  s.afterMatch = false;
  if (!continueStream) {
    s.ResetModel();
    std::memset(s.head.get(), 0, sizeof(std::uint32_t) << kHashBits);
    s.m.pos = s.m.end = 0;
  }
}

bool Rar15Packer::Write(const std::uint8_t* data, std::size_t count) {
  Impl& s = *impl_;
  while (count > 0) {
    if (s.m.end == 2 * kW) s.Slide();
    std::size_t n = std::min<std::size_t>(count, 2 * kW - s.m.end);
    std::memcpy(s.win.get() + s.m.end, data, n);
    s.m.end += static_cast<std::uint32_t>(n);
    data += n;
    count -= n;
    s.Process(false);
    if (s.bw.failed()) return false;
  }
  return !s.bw.failed();
}

bool Rar15Packer::FinishFile() {
  Impl& s = *impl_;
  s.Process(true);
  if (s.flagBits > 0 || s.queued > 0) {
    s.flagByte <<= (8 - s.flagBits);
    s.WriteFlagByte();
  }
  // Readers that fetch the next flag byte ahead find zero bits, not the end of the data.
  s.bw.Flush();
  s.bw.Put(16, 0);
  return s.bw.Flush();
}

void Rar15Packer::SaveState() {
  Impl& s = *impl_;
  s.saved = s.m;
  std::memcpy(s.savedWin.get(), s.win.get(), 2 * kW + 512);
  std::memcpy(s.savedHead.get(), s.head.get(), sizeof(std::uint32_t) << kHashBits);
  std::memcpy(s.savedPrev.get(), s.prev.get(), sizeof(std::uint32_t) * 2 * kW);
}

void Rar15Packer::RestoreState() {
  Impl& s = *impl_;
  s.m = s.saved;
  std::memcpy(s.win.get(), s.savedWin.get(), 2 * kW + 512);
  std::memcpy(s.head.get(), s.savedHead.get(), sizeof(std::uint32_t) << kHashBits);
  std::memcpy(s.prev.get(), s.savedPrev.get(), sizeof(std::uint32_t) * 2 * kW);
}

}  // namespace rar
