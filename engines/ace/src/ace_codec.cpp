// ACE 1.x decoder (method 1: LZ77 + Huffman; method 0: stored) and packed comments.
//
// Bits: 32-bit little-endian words, each read from its most significant bit down; BitReader
// keeps a buffer of 1,024 words (refilled keeping the last two, so a peek of 32 bits always
// has them) and counts the bits consumed against the entry's packed size: past it the stream
// is exhausted (Overrun), zero words stand behind a short read.
//
// Blocks: a block opens with two code tables, main (up to 283 symbols) and length (up to
// 256), then 15 bits of symbol count. A table: 9 bits highest symbol, 4 bits width base,
// 4 bits modulus, modulus + 1 three-bit widths of a 7-bit pre-table; the pre-table gives, per
// symbol, a difference added modulo the modulus to the last width (the symbol equal to the
// modulus: a run of 4 + 4 bits zero widths); non-zero widths get the base added. Lookups are
// flat tables of 2^11 (2^7 for the pre-table); widths past 11 are unusable.
//
// Main symbols: 0-255 a literal; 256-259 the 0th to 3rd most recent distance (moved to the
// front), length base 2 for the first two, 3 for the others; 260 + n a new distance of n bits
// (n < 2: the distance is n), length base 2, 3 from distance 256, 4 from 8,192; then a length
// symbol adds to the base. Distances are one less than the real distance back.
//
// State across the entries of a solid archive: the 1 MiB window and its position, reset by
// the first entry or a non-solid one; per entry: the four recent distances, the tables, the
// symbol count and the CRC. Output goes out in chunks of at most 2,048 - 259 bytes, so a match
// never crosses a chunk's buffer; a damaged stream delivers no more than the entry's size.
#include "ace_codec.h"
#include "zk_crc32.h"

#include <algorithm>
#include <cstring>

namespace ace {

namespace {

void SortWidthRange(std::uint8_t* w, std::uint16_t* s, int left, int right) {
  for (;;) {
    const std::uint8_t pivot = w[right];
    int l = left, r = right;
    do {
      while (l < right && w[l] > pivot) l++;
      while (r > left && w[r] < pivot) r--;
      if (l <= r) {
        std::swap(w[l], w[r]);
        std::swap(s[l], s[r]);
        l++;
        r--;
      }
    } while (l < r);
    if (r > left) {
      if (r - 1 > left) {
        SortWidthRange(w, s, left, r);
      } else if (w[r] > w[left]) {
        std::swap(w[left], w[r]);
        std::swap(s[left], s[r]);
      }
    }
    if (l < right) {
      if (right - 1 > l) {
        left = l;
        continue;
      }
      if (w[l] < w[right]) {
        std::swap(w[l], w[right]);
        std::swap(s[l], s[right]);
      }
    }
    return;
  }
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length) {
  return zkcrc::Update(crc, data, length);
}

// ---------------------------------------------------------------------------------------------
// Bit reader

void BitReader::Load(std::size_t wordIndex, int bytes) {
  std::uint8_t raw[kWords * 4];
  int got = 0;
  int want = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(bytes), left_));
  while (got < want && in_) {
    int n = in_->Read(raw + got, want - got);
    if (n <= 0) break;
    got += n;
  }
  left_ -= static_cast<std::uint32_t>(got);
  // A short read leaves zero words behind the data.
  std::memset(raw + got, 0, static_cast<std::size_t>(bytes - got));
  for (int i = 0; i < bytes / 4; i++) {
    const std::uint8_t* b = raw + 4 * i;
    words_[wordIndex + static_cast<std::size_t>(i)] =
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
}

void BitReader::Start(ByteSource* in, std::uint32_t limit) {
  in_ = in;
  left_ = limit;
  consumedBits_ = 0;
  limitBits_ = static_cast<std::uint64_t>(limit) * 8;
  readPos_ = 0;
  bitPos_ = 0;
  Load(0, kWords * 4);
  Recompute();
}

void BitReader::Recompute() {
  window_ = words_[readPos_] << bitPos_;
  if (bitPos_ != 0) window_ |= words_[readPos_ + 1] >> (32 - bitPos_);
}

void BitReader::Refill() {
  readPos_ -= kWords - 2;
  words_[0] = words_[kWords - 2];
  words_[1] = words_[kWords - 1];
  Load(2, (kWords - 2) * 4);
}

void BitReader::Skip(int count) {
  consumedBits_ += static_cast<std::uint64_t>(count);
  bitPos_ += count;
  readPos_ += bitPos_ >> 5;
  bitPos_ &= 31;
  if (readPos_ >= kWords - 2) {
    Refill();
  }
  Recompute();
}

// ---------------------------------------------------------------------------------------------
// Tables

void SortByWidth(std::uint8_t* sortWidths, std::uint16_t* sortSymbols, int maxSymbol) {
  for (int i = maxSymbol; i >= 0; i--) sortSymbols[i] = static_cast<std::uint16_t>(i);
  SortWidthRange(sortWidths, sortSymbols, 0, maxSymbol);
}

bool MakeDecodeTable(int maxWidth, int maxSymbol, std::uint8_t* widths, std::uint16_t* table) {
  std::uint8_t sw[300];
  std::uint16_t ss[300];
  std::memcpy(sw, widths, static_cast<std::size_t>(maxSymbol) + 1);
  if (maxSymbol > 0)
    SortByWidth(sw, ss, maxSymbol);
  else
    ss[0] = 0;
  sw[maxSymbol + 1] = 0;
  int used = 0;
  while (sw[used] != 0) used++;
  if (used < 2) {
    widths[ss[0]] = 1;
    if (used == 0) used = 1;
  }
  const std::uint32_t size = 1u << maxWidth;
  std::uint32_t c = 0;
  for (int i = used - 1; i >= 0; i--) {
    if (c == size) return true;
    if (sw[i] > maxWidth) return false;
    std::uint32_t span = 1u << (maxWidth - sw[i]);
    if (c + span > size) return false;
    std::fill(table + c, table + c + span, ss[i]);
    c += span;
  }
  return true;
}

bool ReadCodeWidths(BitReader& bits, DecodeTable& t, int maxElems) {
  std::memset(t.widths, 0, sizeof t.widths);
  std::memset(t.table, 0, sizeof t.table);
  int maxSymbol = static_cast<int>(bits.Bits(9));
  if (maxSymbol > maxElems) maxSymbol = maxElems;
  const std::uint32_t base = bits.Bits(4);
  const int modulus = static_cast<int>(bits.Bits(4));
  std::uint8_t widthWidths[20] = {};
  for (int i = 0; i <= modulus; i++) widthWidths[i] = static_cast<std::uint8_t>(bits.Bits(3));
  if (!MakeDecodeTable(7, modulus, widthWidths, t.table)) return false;
  std::uint8_t diff[300] = {};
  int j = 0;
  while (j <= maxSymbol) {
    int c = t.table[bits.Peek() >> 25];
    bits.Skip(widthWidths[c]);
    if (c < modulus) {
      diff[j++] = static_cast<std::uint8_t>(c);
    } else {
      int run = static_cast<int>(bits.Bits(4)) + 4;
      while (run-- > 0 && j <= maxSymbol) diff[j++] = 0;
    }
  }
  t.widths[0] = diff[0];
  for (int i = 1; i <= maxSymbol; i++)
    t.widths[i] = modulus ? static_cast<std::uint8_t>((t.widths[i - 1] + diff[i]) % modulus)
                          : diff[i];
  for (int i = 0; i <= maxSymbol; i++)
    if (t.widths[i]) t.widths[i] = static_cast<std::uint8_t>(t.widths[i] + base);
  return MakeDecodeTable(11, maxSymbol, t.widths, t.table);
}

// ---------------------------------------------------------------------------------------------
// Decoder

Decoder::Decoder() : dict_(kDictSize, 0) {}

void Decoder::InitEntry(ByteSource* in, std::uint32_t size, std::uint32_t packedSize, bool solid,
                        int ordinal, int method) {
  in_ = in;
  bytesLeft_ = size;
  crc_ = 0xFFFFFFFFu;
  method_ = method;
  status_ = 0;
  stopped_ = false;
  storedLeft_ = packedSize;
  if (method == 1) {
    bits_.Start(in, packedSize);
    blockSymbolsLeft_ = 0;
  }
  if (!solid || ordinal == 1) dictPos_ = 0;
  recentIndex_ = 0;
  std::memset(recent_, 0, sizeof recent_);
}

int Decoder::DecodeChunk(std::uint8_t* out) {
  if (stopped_ || bytesLeft_ == 0) return 0;
  int n = 0;
  if (method_ == 0) {
    n = CopyStored(out);
  } else if (method_ == 1) {
    n = DecodeLz(out);
  } else {
    status_ = kStatusMethod;
  }
  if (n <= 0) {
    stopped_ = true;
    return 0;
  }
  crc_ = Crc32Update(crc_, out, static_cast<std::size_t>(n));
  return n;
}

int Decoder::CopyStored(std::uint8_t* out) {
  std::uint32_t want = std::min<std::uint32_t>(kChunk, bytesLeft_);
  want = std::min(want, storedLeft_);
  if (want == 0) return 0;
  int n = in_ ? in_->Read(out, static_cast<int>(want)) : -1;
  if (n < 0) {
    status_ = kStatusIo;
    return 0;
  }
  if (n == 0) return 0;
  bytesLeft_ -= static_cast<std::uint32_t>(n);
  storedLeft_ -= static_cast<std::uint32_t>(n);
  for (int i = 0; i < n; i++) {
    dict_[dictPos_] = out[i];
    dictPos_ = (dictPos_ + 1) & kDictMask;
  }
  return n;
}

int Decoder::DecodeLz(std::uint8_t* out) {
  const std::uint32_t start = dictPos_;
  decodeLimit_ = std::min<std::uint32_t>(kChunk - 259, bytesLeft_);
  decodedCount_ = 0;
  DecodeSymbols();
  if (status_ != 0) return 0;
  // A damaged stream may overrun the entry: deliver no more than it holds.
  std::uint32_t n = std::min(decodedCount_, bytesLeft_);
  std::uint32_t first = std::min(n, kDictSize - start);
  std::memcpy(out, dict_.data() + start, first);
  if (n > first) std::memcpy(out + first, dict_.data(), n - first);
  bytesLeft_ -= n;
  if (bits_.Overrun()) stopped_ = true;
  return static_cast<int>(n);
}

bool Decoder::ReadBlockTables() {
  if (!ReadCodeWidths(bits_, main_, 282) || !ReadCodeWidths(bits_, length_, 255)) return false;
  blockSymbolsLeft_ = static_cast<std::int32_t>(bits_.Bits(15));
  return true;
}

void Decoder::CopyMatch(std::uint32_t distance, std::uint32_t length) {
  std::uint32_t src = (dictPos_ - distance) & kDictMask;
  decodedCount_ += length;
  std::uint8_t* d = dict_.data();
  for (std::uint32_t i = 0; i < length; i++) {
    d[dictPos_] = d[src];
    dictPos_ = (dictPos_ + 1) & kDictMask;
    src = (src + 1) & kDictMask;
  }
}

void Decoder::DecodeSymbols() {
  while (decodedCount_ < decodeLimit_) {
    if (bits_.Overrun()) break;
    if (blockSymbolsLeft_ == 0 && !ReadBlockTables()) {
      status_ = kStatusBadTables;
      return;
    }
    std::uint32_t s = main_.table[bits_.Peek() >> 21];
    bits_.Skip(main_.widths[s]);
    blockSymbolsLeft_--;
    if (s < 256) {
      dict_[dictPos_] = static_cast<std::uint8_t>(s);
      dictPos_ = (dictPos_ + 1) & kDictMask;
      decodedCount_++;
      continue;
    }
    std::uint32_t d, base;
    if (s < 260) {
      int j = static_cast<int>(s - 256);
      d = recent_[(recentIndex_ - j) & 3];
      for (int m = j; m >= 0; m--) recent_[(recentIndex_ - m) & 3] = recent_[(recentIndex_ - m + 1) & 3];
      recent_[recentIndex_] = d;
      base = j < 2 ? 2 : 3;
    } else {
      int n = static_cast<int>(s - 260);
      if (n > 1) {
        d = (bits_.Peek() >> (33 - n)) + (1u << (n - 1));
        bits_.Skip(n - 1);
      } else {
        d = static_cast<std::uint32_t>(n);
      }
      recentIndex_ = (recentIndex_ + 1) & 3;
      recent_[recentIndex_] = d;
      base = d > 8191 ? 4 : (d > 255 ? 3 : 2);
    }
    std::uint32_t len = length_.table[bits_.Peek() >> 21];
    bits_.Skip(length_.widths[len]);
    CopyMatch(d + 1, len + base);
  }
}

// ---------------------------------------------------------------------------------------------
// Comments

namespace {
class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  int Read(void* buffer, int count) override {
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(count), n_ - pos_);
    if (k) std::memcpy(buffer, d_ + pos_, k);
    pos_ += k;
    return static_cast<int>(k);
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};
}  // namespace

bool DecodeComment(const std::uint8_t* data, std::size_t size, std::string& out) {
  out.clear();
  // The whole packed form is read, also beyond the first 4 KB.
  if (size > 0x10000) size = 0x10000;
  MemorySource src(data, size);
  BitReader bits;
  bits.Start(&src, static_cast<std::uint32_t>(size));
  const std::uint32_t length = bits.Bits(15);
  DecodeTable t;
  if (!ReadCodeWidths(bits, t, 282)) return false;
  std::vector<std::uint8_t> buf(65536, 0);
  std::uint16_t hash[511] = {};
  std::uint32_t pos = 0, o = 0;
  while (o < length) {
    if (bits.Overrun()) return false;
    if (o > 1) {
      unsigned h = static_cast<unsigned>(buf[o - 2]) + buf[o - 1];
      pos = hash[h];
      hash[h] = static_cast<std::uint16_t>(o);
    }
    std::uint32_t s = t.table[bits.Peek() >> 21];
    bits.Skip(t.widths[s]);
    if (s > 255) {
      for (std::uint32_t k = s - 254; k > 0; k--) buf[o++] = buf[pos++];
    } else {
      buf[o++] = static_cast<std::uint8_t>(s);
    }
  }
  out.assign(reinterpret_cast<const char*>(buf.data()), length);
  return true;
}

}  // namespace ace
