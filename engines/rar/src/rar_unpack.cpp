// RAR 1.5 and 2.0 decoders over one 1 MiB window.
//
// Bits: most significant first from an input buffer refilled behind the read position (the
// kRefill* marks leave room for the longest step: a table, a length run, a symbol); bits
// taken past the packed data show as Overrun, and the entry is damaged.
//
// RAR 2.0: a table read opens the data and may come again at main symbol 269 (audio symbol
// 256). Its first two bits: audio mode, and keep the old lengths (else they are cleared); in
// audio mode two bits more give 1 to 4 channels. Then 19 four-bit lengths of the length code,
// then the lengths of main (298), distance (48) and length (28) codes, or of 257 symbols per
// audio channel: symbols 0-15 add to the old length modulo 16, 16 repeats the last length
// 3 + 2 bits times, 17 and 18 write 3 + 3 bits or 11 + 7 bits zeros. Main symbols: 0-255
// literals; 256 repeats the last match; 257-260 take the 1st to 4th last distance and a length
// symbol; 261-268 a short match of 2 bytes; 270 and up a length slot and a distance symbol.
// Lengths grow by one from distance 257 (old distances only), 8,193 and 262,145. Audio: each
// symbol is a delta that the channel's adaptive predictor turns into the next byte, channels
// taking turns.
//
// RAR 1.5: no tables; adaptive rankings. A flag byte, itself ranked (flagRank_), says per
// bit pair whether a literal, a long match or a short match comes next; whether 1 means
// literal or match follows the running weights of each. Literals and distances are read
// through one of the fixed number tables (kHf0-kHf4) chosen by the running average of their
// places, and their rankings move the used entry towards the front (rescaled when a counter
// wraps). Runs of literals, repeated short matches and the 3-byte distance limit follow the
// averages kept in the state.
//
// State: across the entries of a solid archive the window and everything above (distances,
// last lengths, old table lengths, audio predictors, the 1.5 averages and rankings) go on;
// a non-solid entry resets them. The window is written out through the sink when it nears a
// wrap and at the end; a match reaching behind what this start wrote is damage unless the
// window is a zeroed one (SetZeroedWindow).
#include "rar_unpack.h"
#include "rar15_tables.h"
#include "rar20_tables.h"

#include <cstdlib>
#include <cstring>

namespace rar {
namespace {

constexpr int kRefillMain = 8162;
constexpr int kRefillTables = 8167;
constexpr int kRefillLengths = 8187;
constexpr int kKeepBytes = 32;

}  // namespace

RarUnpacker::RarUnpacker() : window_(new std::uint8_t[kWindowSize]()) {
  std::memset(input_, 0, sizeof input_);
  // A solid 1.5 series whose first entries were stored starts from the initial model.
  Rar15InitRankings();
}

RarUnpacker::~RarUnpacker() = default;

// ---------------------------------------------------------------------------------------------
// Input buffer

bool RarUnpacker::FillInputBuffer(bool first) {
  constexpr int kTotal = static_cast<int>(sizeof(input_));
  if (first) {
    std::memset(input_, 0, sizeof input_);
    int n = in_->Read(input_, kInputSize);
    if (n < 0 || n > kInputSize) {
      failed_ = true;
      return false;
    }
    valid_ = n;
    pos_ = bit_ = 0;
    inputEnded_ = n < kInputSize;
    return true;
  }
  constexpr int kShift = kInputSize - kKeepBytes;
  if (pos_ < kShift) return true;
  std::memmove(input_, input_ + kShift, kTotal - kShift);
  pos_ -= kShift;
  if (!inputEnded_) {
    int n = in_->Read(input_ + kKeepBytes, kShift);
    if (n < 0 || n > kShift) {
      failed_ = true;
      return false;
    }
    valid_ = kKeepBytes + n;
    inputEnded_ = n < kShift;
  } else {
    valid_ = valid_ > kShift ? valid_ - kShift : 0;
  }
  std::memset(input_ + valid_, 0, kTotal - valid_);
  return true;
}

std::uint32_t RarUnpacker::PeekBits() const {
  std::uint32_t v = (static_cast<std::uint32_t>(input_[pos_]) << 16) | (input_[pos_ + 1] << 8) |
                    input_[pos_ + 2];
  return (v >> (8 - bit_)) & 0xFFFF;
}

void RarUnpacker::SkipBits(int n) {
  bit_ += n;
  pos_ += bit_ >> 3;
  bit_ &= 7;
}

bool RarUnpacker::RefillIfPast(int limit) {
  if (pos_ > limit && !FillInputBuffer(false)) return false;
  if (Overrun()) {
    damaged_ = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Window

void RarUnpacker::InitUnpackState(bool solid) {
  pos_ = bit_ = 0;
  if (!solid) {
    std::memset(audio_, 0, sizeof audio_);
    channelDelta_ = 0;
    std::memset(oldDist_, 0, sizeof oldDist_);
    oldDistPtr_ = 0;
    lastDist_ = lastLength_ = 0;
    std::memset(oldLengths_, 0, sizeof oldLengths_);
    // No distance reaches before the bytes written since this start, so the window needs no
    // clearing, unless copies may reach into a zeroed window.
    wr_ = flushed_ = 0;
    history_ = 0;
    if (zeroedWindow_) {
      std::memset(window_.get(), 0, kWindowSize);
      history_ = kWindowSize;
    }
    tablesRead_ = false;
    audioMode_ = false;
    channels_ = 1;
    curChannel_ = 0;
  } else {
    wr_ &= kWindowMask;
    flushed_ = wr_;
  }
}

void RarUnpacker::PutByte(std::uint8_t b) {
  window_[wr_] = b;
  wr_ = (wr_ + 1) & kWindowMask;
  history_++;
  expected_--;
}

bool RarUnpacker::CopyString(std::uint32_t distance, std::uint32_t length) {
  if (length == 0) return true;
  if (distance == 0 || distance > kWindowSize || distance > history_) {
    damaged_ = true;
    return false;
  }
  std::uint8_t* w = window_.get();
  std::uint32_t src = (wr_ - distance) & kWindowMask;
  for (std::uint32_t i = 0; i < length; i++) {
    w[wr_] = w[src];
    wr_ = (wr_ + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
  history_ += length;
  expected_ -= length;
  return true;
}

bool RarUnpacker::FlushWindow() {
  wr_ &= kWindowMask;
  auto emit = [&](std::uint32_t from, std::uint32_t count) {
    std::uint64_t left = size_ - written_;
    if (count > left) count = static_cast<std::uint32_t>(left);
    if (count == 0) return true;
    written_ += count;
    if (!out_->Write(window_.get() + from, count)) {
      failed_ = true;
      return false;
    }
    return true;
  };
  bool ok = true;
  if (wr_ < flushed_) {
    ok = emit(flushed_, kWindowSize - flushed_) && emit(0, wr_);
  } else if (wr_ > flushed_) {
    ok = emit(flushed_, wr_ - flushed_);
  }
  flushed_ = wr_;
  return ok;
}

bool RarUnpacker::FlushIfNeeded() {
  wr_ &= kWindowMask;
  if (((flushed_ - wr_) & kWindowMask) < 270 && flushed_ != wr_) return FlushWindow();
  return true;
}

// ---------------------------------------------------------------------------------------------
// RAR 2.0

void RarUnpacker::BuildDecodeTable(const std::uint8_t* lengths, DecodeTable& t, int count) {
  int lenCount[16] = {};
  int next[16];
  for (int i = 0; i < count; i++) lenCount[lengths[i] & 15]++;
  lenCount[0] = 0;
  std::memset(t.symbols, 0, sizeof t.symbols);
  t.limit[0] = 0;
  t.first[0] = 0;
  next[0] = 0;
  std::uint32_t n = 0;
  for (int l = 1; l < 16; l++) {
    n = 2 * (n + lenCount[l]);
    std::uint32_t m = n << (15 - l);
    t.limit[l] = m > 0xFFFF ? 0xFFFF : m;
    t.first[l] = t.first[l - 1] + lenCount[l - 1];
    next[l] = static_cast<int>(t.first[l]);
  }
  for (int i = 0; i < count; i++) {
    int l = lengths[i] & 15;
    if (l != 0) t.symbols[next[l]++] = static_cast<std::uint16_t>(i);
  }
  t.count = count;
}

int RarUnpacker::DecodeSymbol(const DecodeTable& t) {
  std::uint32_t bits = PeekBits() & 0xFFFE;
  int l = 1;
  while (l < 15 && bits >= t.limit[l]) l++;
  SkipBits(l);
  std::uint32_t index = t.first[l] + ((bits - t.limit[l - 1]) >> (16 - l));
  if (bits < t.limit[l - 1] || index >= static_cast<std::uint32_t>(t.count)) index = 0;
  return t.symbols[index];
}

bool RarUnpacker::Rar20ReadTables() {
  if (!RefillIfPast(kRefillTables)) return false;
  std::uint32_t bits = PeekBits();
  audioMode_ = (bits & 0x8000) != 0;
  if (!(bits & 0x4000)) std::memset(oldLengths_, 0, sizeof oldLengths_);
  SkipBits(2);
  int tableSize;
  if (audioMode_) {
    channels_ = static_cast<int>((bits >> 12) & 3) + 1;
    if (curChannel_ >= channels_) curChannel_ = 0;
    SkipBits(2);
    tableSize = kAudioSymbols * channels_;
  } else {
    tableSize = kMainSymbols + kDistSymbols + kLenSymbols;
  }
  std::uint8_t bitLengths[kBitSymbols];
  for (int i = 0; i < kBitSymbols; i++) {
    bitLengths[i] = static_cast<std::uint8_t>(PeekBits() >> 12);
    SkipBits(4);
  }
  BuildDecodeTable(bitLengths, bitTable_, kBitSymbols);
  std::uint8_t table[1028] = {};
  for (int i = 0; i < tableSize;) {
    if (!RefillIfPast(kRefillLengths)) return false;
    int n = DecodeSymbol(bitTable_);
    if (n < 16) {
      table[i] = static_cast<std::uint8_t>((n + oldLengths_[i]) & 15);
      i++;
    } else if (n == 16) {
      if (i == 0 && !zeroedWindow_) {
        damaged_ = true;
        return false;
      }
      int rep = static_cast<int>(PeekBits() >> 14) + 3;
      SkipBits(2);
      for (; rep > 0 && i < tableSize; rep--, i++) table[i] = i > 0 ? table[i - 1] : 0;
    } else {
      int zeros;
      if (n == 17) {
        zeros = static_cast<int>(PeekBits() >> 13) + 3;
        SkipBits(3);
      } else {
        zeros = static_cast<int>(PeekBits() >> 9) + 11;
        SkipBits(7);
      }
      for (; zeros > 0 && i < tableSize; zeros--) table[i++] = 0;
    }
  }
  if (Overrun()) {
    damaged_ = true;
    return false;
  }
  if (audioMode_) {
    for (int c = 0; c < channels_; c++)
      BuildDecodeTable(table + c * kAudioSymbols, audioTable_[c], kAudioSymbols);
  } else {
    BuildDecodeTable(table, mainTable_, kMainSymbols);
    BuildDecodeTable(table + kMainSymbols, distTable_, kDistSymbols);
    BuildDecodeTable(table + kMainSymbols + kDistSymbols, lenTable_, kLenSymbols);
  }
  std::memcpy(oldLengths_, table, tableSize);
  tablesRead_ = true;
  return true;
}

void RarUnpacker::Rar20ReadLastTables() {
  if (valid_ < pos_ + 5) return;
  if (audioMode_) {
    if (DecodeSymbol(audioTable_[curChannel_]) == 256 && !Rar20ReadTables()) tablesRead_ = false;
  } else if (DecodeSymbol(mainTable_) == 269 && !Rar20ReadTables()) {
    tablesRead_ = false;
  }
}

std::uint8_t RarUnpacker::Rar20DecodeAudio(int delta) {
  AudioChannel& v = audio_[curChannel_];
  std::uint8_t ch = static_cast<std::uint8_t>(v.Predict(channelDelta_) - delta);
  v.Update(ch, static_cast<std::uint8_t>(delta), channelDelta_);
  return ch;
}

bool RarUnpacker::Match20(std::uint32_t distance, std::uint32_t length) {
  oldDist_[oldDistPtr_++ & 3] = distance;
  oldDistPtr_ &= 3;
  lastDist_ = distance;
  lastLength_ = length;
  return CopyString(distance, length);
}

UnpackResult RarUnpacker::Unpack20(PackedSource& in, UnpackedSink& out, std::uint64_t size,
                                   bool solid) {
  in_ = &in;
  out_ = &out;
  failed_ = damaged_ = false;
  size_ = size;
  written_ = 0;
  expected_ = static_cast<std::int64_t>(size);
  InitUnpackState(solid);
  auto result = [&]() {
    return failed_ ? UnpackResult::kStopped : damaged_ ? UnpackResult::kDamaged : UnpackResult::kOk;
  };
  if (!FillInputBuffer(true)) return result();
  if (size == 0 && valid_ == 0) return UnpackResult::kOk;
  if (!solid || !tablesRead_) {
    if (solid && !tablesRead_ && size == 0) return UnpackResult::kOk;
    if (!Rar20ReadTables()) return damaged_ || failed_ ? result() : UnpackResult::kDamaged;
  }
  while (expected_ > 0) {
    if (!RefillIfPast(kRefillMain)) return result();
    if (!FlushIfNeeded()) return result();
    if (audioMode_) {
      int s = DecodeSymbol(audioTable_[curChannel_]);
      if (s == 256) {
        if (!Rar20ReadTables()) return result();
        continue;
      }
      PutByte(Rar20DecodeAudio(s));
      if (++curChannel_ >= channels_) curChannel_ = 0;
      continue;
    }
    int s = DecodeSymbol(mainTable_);
    bool ok = true;
    if (s < 256) {
      PutByte(static_cast<std::uint8_t>(s));
    } else if (s > 269) {
      int i = s - 270;
      if (i >= kLenSymbols) i = kLenSymbols - 1;
      std::uint32_t length = kLenBase[i] + 3;
      if (int b = kLenBits[i]) {
        length += PeekBits() >> (16 - b);
        SkipBits(b);
      }
      int di = DecodeSymbol(distTable_);
      if (di >= kDistSymbols) di = kDistSymbols - 1;
      std::uint32_t distance = kDistBase[di] + 1;
      if (int b = kDistBits[di]) {
        distance += PeekBits() >> (16 - b);
        SkipBits(b);
      }
      if (distance >= 0x2000) {
        length++;
        if (distance >= 0x40000) length++;
      }
      ok = Match20(distance, length);
    } else if (s == 269) {
      ok = Rar20ReadTables();
    } else if (s == 256) {
      ok = Match20(lastDist_, lastLength_);
    } else if (s < 261) {
      std::uint32_t distance = oldDist_[(oldDistPtr_ - (s - 256)) & 3];
      int li = DecodeSymbol(lenTable_);
      if (li >= kLenSymbols) li = kLenSymbols - 1;
      std::uint32_t length = kLenBase[li] + 2;
      if (int b = kLenBits[li]) {
        length += PeekBits() >> (16 - b);
        SkipBits(b);
      }
      if (distance >= 0x101) {
        length++;
        if (distance >= 0x2000) {
          length++;
          if (distance >= 0x40000) length++;
        }
      }
      ok = Match20(distance, length);
    } else {
      int i = s - 261;
      std::uint32_t distance = kShortBase[i] + 1;
      if (int b = kShortBits[i]) {
        distance += PeekBits() >> (16 - b);
        SkipBits(b);
      }
      ok = Match20(distance, 2);
    }
    if (!ok) return result();
  }
  if (Overrun()) {
    damaged_ = true;
    return result();
  }
  Rar20ReadLastTables();
  damaged_ = false;  // the entry itself is complete
  if (!FlushWindow()) return result();
  return UnpackResult::kOk;
}

// ---------------------------------------------------------------------------------------------
// RAR 1.5

void RarUnpacker::Rar15Reset(bool solid) {
  if (!solid) {
    avgDistPlace_ = avgShortLen_ = avgLongLen_ = avgLongLen3_ = 0;
    literalCount_ = 0;
    shortBonus_ = 0;
    avgLiteralPlace_ = 0x3500;
    maxDist3_ = 0x2001;
    lzWeight_ = literalWeight_ = 0x80;
  }
  flagBuf_ = 0;
  flagCount_ = 0;
  literalRun_ = false;
  repeatCount_ = 0;
}

void RarUnpacker::Rar15InitRankings() {
  for (int i = 0; i < 256; i++) {
    litRank_[i] = distRank_[i] = static_cast<std::uint16_t>(i << 8);
    shortDist_[i] = static_cast<std::uint8_t>(i);
    flagRank_[i] = static_cast<std::uint16_t>(((256 - i) & 0xFF) << 8);
  }
  std::memset(litCount_, 0, sizeof litCount_);
  std::memset(distCount_, 0, sizeof distCount_);
  std::memset(flagCounters_, 0, sizeof flagCounters_);
  Rar15Rescale(distRank_, distCount_);
}

void RarUnpacker::Rar15Rescale(std::uint16_t* ranking, std::uint8_t* counters) {
  int k = 0;
  for (int c = 7; c >= 0; c--)
    for (int j = 0; j < 32; j++, k++)
      ranking[k] = static_cast<std::uint16_t>((ranking[k] & 0xFF00) | c);
  std::memset(counters, 0, 256);
  for (int c = 6; c >= 0; c--) counters[c] = static_cast<std::uint8_t>((7 - c) * 32);
}

std::uint32_t RarUnpacker::Rar15DecodeNumber(std::uint32_t bits, const Rar15NumberTable& t) {
  std::uint32_t num = bits & 0xFFF0;
  int i = 0, s = t.start;
  while (t.lim[i] <= num) {
    i++;
    s++;
  }
  SkipBits(s);
  return ((num - (i ? t.lim[i - 1] : 0)) >> (16 - s)) + t.pos[s];
}

bool RarUnpacker::Rar15ReadFlags() {
  std::uint32_t place = Rar15DecodeNumber(PeekBits(), kHf2);
  if (place > 255) {
    damaged_ = true;
    return false;
  }
  std::uint32_t entry, newPlace;
  for (;;) {
    entry = flagRank_[place];
    flagBuf_ = entry >> 8;
    newPlace = flagCounters_[entry & 0xFF]++;
    entry++;
    if ((entry & 0xFF) != 0) break;
    Rar15Rescale(flagRank_, flagCounters_);
  }
  flagRank_[place] = flagRank_[newPlace];
  flagRank_[newPlace] = static_cast<std::uint16_t>(entry);
  return true;
}

bool RarUnpacker::Rar15Literal() {
  std::uint32_t bits = PeekBits();
  std::uint32_t place;
  if (avgLiteralPlace_ > 0x75FF)
    place = Rar15DecodeNumber(bits, kHf4);
  else if (avgLiteralPlace_ > 0x5DFF)
    place = Rar15DecodeNumber(bits, kHf3);
  else if (avgLiteralPlace_ > 0x35FF)
    place = Rar15DecodeNumber(bits, kHf2);
  else if (avgLiteralPlace_ > 0x0DFF)
    place = Rar15DecodeNumber(bits, kHf1);
  else
    place = Rar15DecodeNumber(bits, kHf0);
  place &= 0xFF;
  if (literalRun_) {
    if (place == 0 && bits > 0x0FFF) place = 0x100;
    if (place == 0) {
      std::uint32_t b = PeekBits();
      SkipBits(1);
      if (b & 0x8000) {
        literalCount_ = 0;
        literalRun_ = false;
        return true;
      }
      std::uint32_t length = (b & 0x4000) ? 4 : 3;
      SkipBits(1);
      std::uint32_t distance = Rar15DecodeNumber(PeekBits(), kHf2);
      distance = (distance << 5) | (PeekBits() >> 11);
      SkipBits(5);
      return CopyString(distance, length);
    }
    place--;
  } else if (literalCount_++ >= 16 && flagCount_ == 0) {
    literalRun_ = true;
  }
  avgLiteralPlace_ += place;
  avgLiteralPlace_ -= avgLiteralPlace_ >> 8;
  literalWeight_ += 16;
  if (literalWeight_ > 0xFF) {
    literalWeight_ = 0x90;
    lzWeight_ >>= 1;
  }
  PutByte(static_cast<std::uint8_t>(litRank_[place] >> 8));
  std::uint32_t entry, newPlace;
  for (;;) {
    entry = litRank_[place];
    newPlace = litCount_[entry & 0xFF]++;
    entry++;
    if ((entry & 0xFF) <= 0xA1) break;
    Rar15Rescale(litRank_, litCount_);
  }
  litRank_[place] = litRank_[newPlace];
  litRank_[newPlace] = static_cast<std::uint16_t>(entry);
  return true;
}

bool RarUnpacker::Rar15ShortMatch() {
  literalCount_ = 0;
  std::uint32_t bits = PeekBits();
  if (repeatCount_ == 2) {
    SkipBits(1);
    if (bits >= 0x8000) return CopyString(lastDist_, lastLength_);
    bits <<= 1;
    repeatCount_ = 0;
  }
  bits = (bits >> 8) & 0xFF;
  std::uint8_t len1[16], len2[16];
  std::memcpy(len1, kShortLen1, 16);
  std::memcpy(len2, kShortLen2, 16);
  len1[1] = len2[3] = static_cast<std::uint8_t>(shortBonus_ + 3);
  const std::uint8_t* lens = avgShortLen_ < 37 ? len1 : len2;
  const std::uint8_t* masks = avgShortLen_ < 37 ? kShortMask1 : kShortMask2;
  std::uint32_t code = 0;
  while (code < 15 && ((bits ^ masks[code]) & (~(0xFFu >> lens[code]) & 0xFF)) != 0) code++;
  SkipBits(lens[code]);
  if (code >= 9) {
    if (code == 9) {
      repeatCount_++;
      return CopyString(lastDist_, lastLength_);
    }
    if (code == 14) {
      repeatCount_ = 0;
      std::uint32_t length = Rar15DecodeNumber(PeekBits(), kL2) + 5;
      std::uint32_t distance = (PeekBits() >> 1) | 0x8000;
      SkipBits(15);
      lastLength_ = length;
      lastDist_ = distance;
      return CopyString(distance, length);
    }
    repeatCount_ = 0;
    std::uint32_t distance = oldDist_[(oldDistPtr_ - (code - 9)) & 3];
    std::uint32_t length = Rar15DecodeNumber(PeekBits(), kL1) + 2;
    if (length == 0x101 && code == 10) {
      shortBonus_ ^= 1;
      return true;
    }
    if (distance > 256) length++;
    if (distance >= maxDist3_) length++;
    oldDist_[oldDistPtr_++ & 3] = distance;
    oldDistPtr_ &= 3;
    lastLength_ = length;
    lastDist_ = distance;
    return CopyString(distance, length);
  }
  repeatCount_ = 0;
  avgShortLen_ += code;
  avgShortLen_ -= avgShortLen_ >> 4;
  std::uint32_t place = Rar15DecodeNumber(PeekBits(), kHf2) & 0xFF;
  std::uint32_t distance = shortDist_[place];
  if (place > 0) {
    shortDist_[place] = shortDist_[place - 1];
    shortDist_[place - 1] = static_cast<std::uint8_t>(distance);
  }
  std::uint32_t length = code + 2;
  distance++;
  oldDist_[oldDistPtr_++ & 3] = distance;
  oldDistPtr_ &= 3;
  lastLength_ = length;
  lastDist_ = distance;
  return CopyString(distance, length);
}

bool RarUnpacker::Rar15LongMatch() {
  literalCount_ = 0;
  lzWeight_ += 16;
  if (lzWeight_ > 0xFF) {
    lzWeight_ = 0x90;
    literalWeight_ >>= 1;
  }
  std::uint32_t oldAvgLongLen = avgLongLen_;
  std::uint32_t bits = PeekBits();
  std::uint32_t length;
  if (avgLongLen_ >= 122) {
    length = Rar15DecodeNumber(bits, kL2);
  } else if (avgLongLen_ >= 64) {
    length = Rar15DecodeNumber(bits, kL1);
  } else if (bits < 0x100) {
    length = bits;
    SkipBits(16);
  } else {
    length = 0;
    while (((bits << length) & 0x8000) == 0) length++;
    SkipBits(static_cast<int>(length) + 1);
  }
  avgLongLen_ += length;
  avgLongLen_ -= avgLongLen_ >> 5;
  bits = PeekBits();
  std::uint32_t place;
  if (avgDistPlace_ > 0x28FF)
    place = Rar15DecodeNumber(bits, kHf2);
  else if (avgDistPlace_ > 0x06FF)
    place = Rar15DecodeNumber(bits, kHf1);
  else
    place = Rar15DecodeNumber(bits, kHf0);
  avgDistPlace_ += place;
  avgDistPlace_ -= avgDistPlace_ >> 8;
  place &= 0xFF;
  std::uint32_t entry, newPlace;
  for (;;) {
    entry = distRank_[place];
    newPlace = distCount_[entry & 0xFF]++;
    entry++;
    if ((entry & 0xFF) != 0) break;
    Rar15Rescale(distRank_, distCount_);
  }
  distRank_[place] = distRank_[newPlace];
  distRank_[newPlace] = static_cast<std::uint16_t>(entry);
  std::uint32_t distance = ((entry & 0xFF00) | (PeekBits() >> 8)) >> 1;
  SkipBits(7);
  std::uint32_t oldAvg3 = avgLongLen3_;
  if (length != 1 && length != 4) {
    if (length == 0 && distance <= maxDist3_) {
      avgLongLen3_++;
      avgLongLen3_ -= avgLongLen3_ >> 8;
    } else if (avgLongLen3_ > 0) {
      avgLongLen3_--;
    }
  }
  length += 3;
  if (distance >= maxDist3_) length++;
  if (distance <= 256) length += 8;
  if (oldAvg3 > 0xB0 || (avgLiteralPlace_ >= 0x2A00 && oldAvgLongLen < 0x40))
    maxDist3_ = 0x7F00;
  else
    maxDist3_ = 0x2001;
  oldDist_[oldDistPtr_++ & 3] = distance;
  oldDistPtr_ &= 3;
  lastLength_ = length;
  lastDist_ = distance;
  return CopyString(distance, length);
}

UnpackResult RarUnpacker::Unpack15(PackedSource& in, UnpackedSink& out, std::uint64_t size,
                                   bool solid) {
  in_ = &in;
  out_ = &out;
  failed_ = damaged_ = false;
  size_ = size;
  written_ = 0;
  InitUnpackState(solid);
  Rar15Reset(solid);
  auto result = [&]() {
    return failed_ ? UnpackResult::kStopped : damaged_ ? UnpackResult::kDamaged : UnpackResult::kOk;
  };
  if (!FillInputBuffer(true)) return result();
  if (!solid) Rar15InitRankings();
  expected_ = static_cast<std::int64_t>(size) - 1;
  if (expected_ >= 0) {
    if (!Rar15ReadFlags()) return result();
    flagCount_ = 8;
  }
  auto nextFlag = [&]() {
    if (--flagCount_ < 0) {
      if (!Rar15ReadFlags()) return false;
      flagCount_ = 7;
    }
    return true;
  };
  while (expected_ >= 0) {
    if (!RefillIfPast(kRefillMain)) return result();
    if (!FlushIfNeeded()) return result();
    bool ok;
    if (literalRun_) {
      ok = Rar15Literal();
    } else if (!nextFlag()) {
      return result();
    } else if (flagBuf_ & 0x80) {
      flagBuf_ <<= 1;
      ok = lzWeight_ > literalWeight_ ? Rar15LongMatch() : Rar15Literal();
    } else {
      flagBuf_ <<= 1;
      if (!nextFlag()) return result();
      if (flagBuf_ & 0x80) {
        flagBuf_ <<= 1;
        ok = lzWeight_ > literalWeight_ ? Rar15Literal() : Rar15LongMatch();
      } else {
        flagBuf_ <<= 1;
        ok = Rar15ShortMatch();
      }
    }
    if (!ok) return result();
  }
  if (Overrun()) {
    damaged_ = true;
    return result();
  }
  if (!FlushWindow()) return result();
  return UnpackResult::kOk;
}

}  // namespace rar
