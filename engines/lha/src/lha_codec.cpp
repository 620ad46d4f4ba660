// LHA codecs: the decoders of -lh0-, -lh1- and -lh4- to -lh6- (DecodeLhStatic: the same
// format with other windows), and the -lh5- encoder (EncodeLhStatic: wider position codes).
//
// Bits: most significant first; the decoders read through an 8,000-byte buffer of at most the
// packed size, zeros behind it counted as padding, so taking bits past the data shows
// (Overrun) and the entry ends with a bad-table status, never reading outside its data.
//
// -lh4- to -lh6- (static Huffman, one format): blocks of a 16-bit symbol count, then three
// canonical codes sent as lengths: the length code (19 symbols, count in 5 bits, lengths in
// 3 bits with 7 extended by 1 bits, a 2-bit run of zeros after the third), the literal/length
// code (510 symbols, 9-bit count, runs of zeros by length symbols 0-2) and the position code
// (np symbols, count in pbit bits: 14/4 for 8 KiB windows, 16/5 for 32 KiB, more for wider).
// A count of 0 names one symbol used throughout. Lookups: a 12-bit (8-bit for positions) table,
// longer codes through a small tree. Symbols 0-255 are bytes, 256 + n a match of n + 3 bytes
// whose position symbol p gives 2^(p-1) + p-1 bits (p < 2: p), one less than the distance.
//
// -lh1-: adaptive Huffman over 314 symbols (256 bytes, lengths 3-60), the tree rebuilt when
// the root's frequency reaches 0x8000; positions: 6 low bits plain, the upper part by a fixed
// code of 3 to 8 bits; a 4 KiB window.
//
// Encoder: hash chains over a 2 x 8 KiB text buffer, match search bounded by the rate's
// limits, symbols buffered (40,960 bytes) into blocks, each block's codes built from its
// frequencies and sent as above.
//
// State: one entry at a time; the window is written out whenever it fills and at the end, the
// CRC-16 (0xA001) runs over every byte written; a match never writes past the entry's size.
#include "lha_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zklha {

namespace {

struct Crc16Table {
  std::uint16_t t[256];
  Crc16Table() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xA001u : v >> 1;
      t[i] = static_cast<std::uint16_t>(v);
    }
  }
};
const Crc16Table kCrc16;

// Output of the decoders: whole pieces to the write call, CRC over every byte.
struct Sink {
  LhaIo& io;
  bool test;
  std::uint32_t total;
  std::uint32_t done = 0;
  std::uint16_t crc = 0;
  std::uint16_t status = kStatusOk;

  Sink(LhaIo& i, bool t, std::uint32_t n) : io(i), test(t), total(n) {}

  bool Put(const std::uint8_t* data, std::uint32_t n) {
    crc = Crc16(crc, data, n);
    if (!test && n > 0) {
      std::int32_t w = io.write ? io.write(io.user, data, n) : -1;
      if (w != static_cast<std::int32_t>(n)) {
        status = kStatusShortWrite;
        return false;
      }
    }
    return true;
  }
  bool Report(std::uint32_t piece) {
    if (io.progress && !io.progress(io.user, done, total, piece)) {
      status = kStatusCancelled;
      return false;
    }
    return true;
  }
};

// Byte input of the decoders through an 8,000-byte read buffer: at most the packed size,
// zeros after it (counted in padding, so that a decoder can tell when it has taken bits
// beyond its data).
struct ByteInput {
  LhaIo& io;
  std::uint32_t left;
  std::uint8_t buf[8000];
  std::uint32_t pos = 0, len = 0;
  bool end = false;
  std::uint64_t padding = 0;

  ByteInput(LhaIo& i, std::uint32_t packed) : io(i), left(packed) {}

  std::uint8_t Next() {
    if (left == 0) {
      ++padding;
      return 0;
    }
    --left;
    if (pos == len) {
      if (end) {
        ++padding;
        return 0;
      }
      std::uint32_t want = sizeof buf;
      if (left + 1 < want) want = left + 1;
      std::int32_t n = io.read ? io.read(io.user, buf, want) : -1;
      if (n <= 0) {
        end = true;
        ++padding;
        return 0;
      }
      len = static_cast<std::uint32_t>(n);
      pos = 0;
    }
    return buf[pos++];
  }
};

// ---------------------------------------------------------------------------------------------
// Static Huffman decoder of -lh4- to -lh6-

constexpr int kNC = 510;
constexpr int kNT = 19;
constexpr int kMaxPt = 19;

class StaticDecoder {
 public:
  StaticDecoder(LhaIo& io, std::uint32_t packed, int np, int pbit)
      : in_(io, packed), np_(np), pbit_(pbit) {
    FillBits(16);
  }

  std::uint16_t status = kStatusOk;

  // More bits were taken than the packed data hold (16 + bitcount_ bits are read ahead).
  bool Overrun() const {
    return in_.padding * 8 > static_cast<std::uint64_t>(16 + bitcount_);
  }

  // Next c symbol (literal or length code); status set on a bad table.
  int DecodeC() {
    if (blockSize_ == 0) {
      blockSize_ = static_cast<std::uint16_t>(GetBits(16));
      if (!ReadPtLengths(kNT, 5, 3) || !ReadCLengths() || !ReadPtLengths(np_, pbit_, -1))
        return -1;
    }
    --blockSize_;
    int j = cTable_[bitbuf_ >> 4];
    if (j >= kNC) {
      unsigned mask = 1u << 3;
      do {
        j = (bitbuf_ & mask) ? cRight_[j] : cLeft_[j];
        mask >>= 1;
      } while (j >= kNC && mask != 0);
      if (j >= kNC) return Bad();
    }
    FillBits(cLen_[j]);
    return j;
  }

  std::uint32_t DecodeP() {
    int j = ptTable_[bitbuf_ >> 8];
    if (j >= np_) {
      unsigned mask = 1u << 7;
      do {
        j = (bitbuf_ & mask) ? ptRight_[j] : ptLeft_[j];
        mask >>= 1;
      } while (j >= np_ && mask != 0);
      if (j >= np_) {
        Bad();
        return 0;
      }
    }
    FillBits(ptLen_[j]);
    if (j == 0) return 0;
    return (1u << (j - 1)) + GetBits(j - 1);
  }

 private:
  int Bad() {
    status = kStatusBadTable;
    return -1;
  }

  void FillBits(int n) {
    bitbuf_ = static_cast<std::uint16_t>(static_cast<unsigned>(bitbuf_) << n);
    while (n > bitcount_) {
      n -= bitcount_;
      bitbuf_ = static_cast<std::uint16_t>(bitbuf_ | (static_cast<unsigned>(subbitbuf_) << n));
      subbitbuf_ = in_.Next();
      bitcount_ = 8;
    }
    bitcount_ -= n;
    bitbuf_ = static_cast<std::uint16_t>(bitbuf_ | (subbitbuf_ >> bitcount_));
  }

  unsigned GetBits(int n) {
    if (n == 0) return 0;
    unsigned x = bitbuf_ >> (16 - n);
    FillBits(n);
    return x;
  }

  // Canonical code table with child nodes for codes longer than tableBits.
  bool MakeTable(int nchar, const std::uint8_t* bitlen, int tableBits, std::uint16_t* table,
                 std::uint16_t* left, std::uint16_t* right, int nodeLimit) {
    std::uint32_t count[17] = {}, weight[17], start[18];
    for (int i = 0; i < nchar; ++i) {
      if (bitlen[i] > 16) return Bad(), false;
      count[bitlen[i]]++;
    }
    start[1] = 0;
    for (int len = 1; len <= 16; ++len) start[len + 1] = start[len] + (count[len] << (16 - len));
    if (start[17] != 0x10000u) return Bad(), false;
    const int jut = 16 - tableBits;
    for (int len = 1; len <= tableBits; ++len) {
      start[len] >>= jut;
      weight[len] = 1u << (tableBits - len);
    }
    for (int len = tableBits + 1; len <= 16; ++len) weight[len] = 1u << (16 - len);
    const std::uint32_t tableSize = 1u << tableBits;
    for (std::uint32_t i = start[tableBits + 1] >> jut; i < tableSize; ++i) table[i] = 0;
    int avail = nchar;
    const std::uint32_t mask = 1u << (15 - tableBits);
    for (int ch = 0; ch < nchar; ++ch) {
      int len = bitlen[ch];
      if (len == 0) continue;
      std::uint32_t k = start[len];
      std::uint32_t next = k + weight[len];
      if (len <= tableBits) {
        if (next > tableSize) return Bad(), false;
        for (std::uint32_t i = k; i < next; ++i) table[i] = static_cast<std::uint16_t>(ch);
      } else {
        if ((k >> jut) >= tableSize) return Bad(), false;
        std::uint16_t* p = &table[k >> jut];
        for (int i = len - tableBits; i > 0; --i) {
          if (*p < nchar) {
            if (avail >= nodeLimit) return Bad(), false;
            left[avail] = right[avail] = 0;
            *p = static_cast<std::uint16_t>(avail++);
          }
          p = (k & mask) ? &right[*p] : &left[*p];
          k <<= 1;
        }
        *p = static_cast<std::uint16_t>(ch);
      }
      start[len] = next;
    }
    return true;
  }

  bool ReadPtLengths(int nn, int nbit, int special) {
    int n = static_cast<int>(GetBits(nbit));
    if (n == 0) {
      int c = static_cast<int>(GetBits(nbit));
      if (c >= nn) return Bad(), false;
      std::fill(ptLen_, ptLen_ + kMaxPt, 0);
      std::fill(ptTable_, ptTable_ + 256, static_cast<std::uint16_t>(c));
      return true;
    }
    if (n > nn) return Bad(), false;
    int i = 0;
    while (i < n) {
      int c = bitbuf_ >> 13;
      if (c == 7) {
        for (unsigned mask = 1u << 12; mask != 0 && (bitbuf_ & mask); mask >>= 1) ++c;
        if (c > 16) return Bad(), false;
      }
      FillBits(c < 7 ? 3 : c - 3);
      ptLen_[i++] = static_cast<std::uint8_t>(c);
      if (i == special) {
        int z = static_cast<int>(GetBits(2));
        while (z-- > 0 && i < nn) ptLen_[i++] = 0;
      }
    }
    while (i < kMaxPt) ptLen_[i++] = 0;
    return MakeTable(nn, ptLen_, 8, ptTable_, ptLeft_, ptRight_, 2 * nn);
  }

  bool ReadCLengths() {
    int n = static_cast<int>(GetBits(9));
    if (n == 0) {
      int c = static_cast<int>(GetBits(9));
      if (c >= kNC) return Bad(), false;
      std::fill(cLen_, cLen_ + kNC, 0);
      std::fill(cTable_, cTable_ + 4096, static_cast<std::uint16_t>(c));
      return true;
    }
    if (n > kNC) return Bad(), false;
    int i = 0;
    while (i < n) {
      int c = ptTable_[bitbuf_ >> 8];
      if (c >= kNT) {
        unsigned mask = 1u << 7;
        do {
          c = (bitbuf_ & mask) ? ptRight_[c] : ptLeft_[c];
          mask >>= 1;
        } while (c >= kNT && mask != 0);
        if (c >= kNT) return Bad(), false;
      }
      FillBits(ptLen_[c]);
      if (c <= 2) {
        int z = c == 0 ? 1 : c == 1 ? static_cast<int>(GetBits(4)) + 3 : static_cast<int>(GetBits(9)) + 20;
        while (z-- > 0 && i < kNC) cLen_[i++] = 0;
      } else {
        cLen_[i++] = static_cast<std::uint8_t>(c - 2);
      }
    }
    while (i < kNC) cLen_[i++] = 0;
    return MakeTable(kNC, cLen_, 12, cTable_, cLeft_, cRight_, 2 * kNC - 1);
  }

  ByteInput in_;
  int np_, pbit_;
  std::uint16_t bitbuf_ = 0;
  std::uint8_t subbitbuf_ = 0;
  int bitcount_ = 0;
  std::uint16_t blockSize_ = 0;
  std::uint8_t cLen_[kNC] = {};
  std::uint8_t ptLen_[kMaxPt] = {};
  std::uint16_t cTable_[4096] = {};
  std::uint16_t ptTable_[256] = {};
  std::uint16_t cLeft_[2 * kNC] = {}, cRight_[2 * kNC] = {};
  std::uint16_t ptLeft_[2 * kMaxPt + 2] = {}, ptRight_[2 * kMaxPt + 2] = {};
};

void DecodeWindowed(LhaIo& io, std::uint32_t packed, Sink& out, std::uint32_t windowSize, int np,
                    int pbit) {
  auto dec = std::make_unique<StaticDecoder>(io, packed, np, pbit);
  std::vector<std::uint8_t> window(windowSize, 0);
  const std::uint32_t wmask = windowSize - 1;
  std::uint32_t k = 0, produced = 0;
  auto flush = [&]() {
    if (!out.Put(window.data(), windowSize)) return false;
    out.done += windowSize;
    k = 0;
    return out.Report(windowSize);
  };
  while (produced < out.total) {
    int c = dec->DecodeC();
    if (dec->status == kStatusOk && dec->Overrun()) dec->status = kStatusBadTable;
    if (dec->status != kStatusOk) {
      out.status = dec->status;
      return;
    }
    if (c < 256) {
      window[k++] = static_cast<std::uint8_t>(c);
      ++produced;
      if (k == windowSize && !flush()) return;
    } else {
      std::uint32_t length = static_cast<std::uint32_t>(c) - 253;
      std::uint32_t distance = dec->DecodeP();
      if (dec->status == kStatusOk && dec->Overrun()) dec->status = kStatusBadTable;
      if (dec->status != kStatusOk) {
        out.status = dec->status;
        return;
      }
      std::uint32_t from = (k - distance - 1) & wmask;
      while (length-- > 0 && produced < out.total) {
        window[k++] = window[from];
        from = (from + 1) & wmask;
        ++produced;
        if (k == windowSize && !flush()) return;
      }
    }
  }
  out.Put(window.data(), k);
}

// ---------------------------------------------------------------------------------------------
// Adaptive Huffman decoder of -lh1-

class Lh1Decoder {
 public:
  static constexpr int kChars = 314;             // 256 literals + lengths 3 to 60
  static constexpr int kNodes = 2 * kChars - 1;  // 627
  static constexpr int kRoot = kNodes - 1;
  static constexpr unsigned kMaxFreq = 0x8000;

  Lh1Decoder(LhaIo& io, std::uint32_t packed) : in_(io, packed) {
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = static_cast<std::int16_t>(i + kNodes);
      parent_[i + kNodes] = static_cast<std::int16_t>(i);
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
      son_[j] = static_cast<std::int16_t>(i);
      parent_[i] = parent_[i + 1] = static_cast<std::int16_t>(j);
    }
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
    BuildPositionTables();
  }

  int DecodeChar() {
    int c = son_[kRoot];
    while (c < kNodes) {
      c += Bit();
      c = son_[c];
    }
    c -= kNodes;
    Update(c);
    return c;
  }

  // More bits were taken than the packed data hold.
  bool Overrun() const { return in_.padding * 8 > static_cast<std::uint64_t>(bits_); }

  unsigned DecodePosition() {
    unsigned i = 0;
    for (int b = 0; b < 8; ++b) i = (i << 1) | Bit();
    unsigned upper = upper_[i] << 6;
    for (int j = length_[i] - 2; j > 0; --j) i = (i << 1) | Bit();
    return upper | (i & 0x3F);
  }

 private:
  unsigned Bit() {
    if (bits_ == 0) {
      acc_ = in_.Next();
      bits_ = 8;
    }
    --bits_;
    return (acc_ >> bits_) & 1u;
  }

  void BuildPositionTables() {
    // Groups of (count of upper values, codes per value, code length).
    struct Group {
      int values, per, len;
    };
    const Group groups[] = {{1, 32, 3}, {3, 16, 4}, {8, 8, 5}, {12, 4, 6}, {24, 2, 7}, {16, 1, 8}};
    int i = 0, u = 0;
    for (const Group& g : groups)
      for (int v = 0; v < g.values; ++v, ++u)
        for (int k = 0; k < g.per; ++k, ++i) {
          upper_[i] = static_cast<std::uint8_t>(u);
          length_[i] = static_cast<std::uint8_t>(g.len);
        }
  }

  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
      if (son_[i] >= kNodes) {
        freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    for (int i = 0, n = kChars; n < kNodes; i += 2, ++n) {
      std::uint16_t f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
      int k = n - 1;
      while (k >= 0 && f < freq_[k]) --k;
      ++k;
      std::memmove(&freq_[k + 1], &freq_[k], static_cast<std::size_t>(n - k) * sizeof freq_[0]);
      freq_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], static_cast<std::size_t>(n - k) * sizeof son_[0]);
      son_[k] = static_cast<std::int16_t>(i);
    }
    for (int i = 0; i < kNodes; ++i) {
      int k = son_[i];
      if (k >= kNodes)
        parent_[k] = static_cast<std::int16_t>(i);
      else
        parent_[k] = parent_[k + 1] = static_cast<std::int16_t>(i);
    }
  }

  void Update(int symbol) {
    if (freq_[kRoot] >= kMaxFreq) Rebuild();
    int c = parent_[symbol + kNodes];
    do {
      unsigned f = ++freq_[c];
      int l = c + 1;
      if (f > freq_[l]) {
        while (f > freq_[l + 1]) ++l;
        freq_[c] = freq_[l];
        freq_[l] = static_cast<std::uint16_t>(f);
        int i = son_[c];
        parent_[i] = static_cast<std::int16_t>(l);
        if (i < kNodes) parent_[i + 1] = static_cast<std::int16_t>(l);
        int j = son_[l];
        son_[l] = static_cast<std::int16_t>(i);
        parent_[j] = static_cast<std::int16_t>(c);
        if (j < kNodes) parent_[j + 1] = static_cast<std::int16_t>(c);
        son_[c] = static_cast<std::int16_t>(j);
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  ByteInput in_;
  unsigned acc_ = 0;
  int bits_ = 0;
  std::uint16_t freq_[kNodes + 1] = {};
  std::int16_t parent_[kNodes + kChars] = {};
  std::int16_t son_[kNodes] = {};
  std::uint8_t upper_[256] = {};
  std::uint8_t length_[256] = {};
};

void DecodeLh1(LhaIo& io, std::uint32_t packed, Sink& out) {
  auto dec = std::make_unique<Lh1Decoder>(io, packed);
  std::uint8_t window[4096];
  std::memset(window, ' ', 4036);
  std::memset(window + 4036, 0, 60);
  std::uint32_t r = 4036;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(16384);
  std::uint32_t produced = 0;
  auto put = [&](std::uint8_t b) {
    window[r] = b;
    r = (r + 1) & 4095;
    buffer.push_back(b);
    ++produced;
    if (produced % 4096 == 0) out.done = produced;
    if (buffer.size() == 16384) {
      if (!out.Put(buffer.data(), 16384)) return false;
      buffer.clear();
      if (out.test && !out.Report(0)) return false;
    }
    return true;
  };
  while (produced < out.total) {
    int c = dec->DecodeChar();
    if (dec->Overrun()) {
      out.status = kStatusBadTable;
      return;
    }
    if (c < 256) {
      if (!put(static_cast<std::uint8_t>(c))) return;
    } else {
      unsigned position = dec->DecodePosition();
      if (dec->Overrun()) {
        out.status = kStatusBadTable;
        return;
      }
      unsigned from = (r - position - 1) & 4095;
      for (int n = c - 253; n > 0 && produced < out.total; --n) {
        std::uint8_t b = window[from];
        from = (from + 1) & 4095;
        if (!put(b)) return;
      }
    }
  }
  out.Put(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

// ---------------------------------------------------------------------------------------------
// -lh5- encoder

constexpr std::uint32_t kDic = 8192;
constexpr std::uint32_t kMaxMatch = 256;
constexpr std::uint32_t kTextSize = 2 * kDic + kMaxMatch;
constexpr std::uint32_t kHashMask = 0x1FFF;
constexpr std::uint32_t kSymbolBuffer = 40960;
constexpr int kNP = 14;

int BitLength(std::uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

class Lh5Encoder {
 public:
  // np position codes whose count is written in pbit bits (-lh5-: 14 and 4).
  Lh5Encoder(LhaIo& io, std::uint32_t size, int rate, int np = kNP, int pbit = 4)
      : io_(io), size_(size), np_(np), pbit_(pbit) {
    static const int limits[5][2] = {{16, 18}, {16, 18}, {16, 32}, {32, 64}, {48, 256}};
    if (rate < 1 || rate > 4) rate = 1;
    limitA_ = limits[rate][0];
    limitB_ = limits[rate][1];
    text_.assign(kTextSize, 0);
    symbols_.assign(kSymbolBuffer, 0);
  }

  EncodeResult Run() {
    Encode();
    if (status_ == kStatusOk && !noGain_ && bufPos_ > 0) {
      SendBlock();
      PutBits(7, 0);
    }
    FlushOutput();
    EncodeResult r;
    r.status = status_;
    r.crc = crc_;
    r.packed = packedTotal_;
    r.noGain = noGain_;
    return r;
  }

 private:
  // Source bytes into text_ at `at`; CRC and progress over them.
  std::uint32_t ReadSource(std::uint32_t at, std::uint32_t want) {
    std::uint32_t got = 0;
    while (got < want && consumed_ < size_) {
      std::uint32_t ask = std::min(want - got, size_ - consumed_);
      std::int32_t n = io_.read ? io_.read(io_.user, &text_[at + got], ask) : -1;
      if (n < 0) {
        status_ = kStatusReadError;
        return got;
      }
      if (n == 0) break;
      got += static_cast<std::uint32_t>(n);
      consumed_ += static_cast<std::uint32_t>(n);
    }
    crc_ = Crc16(crc_, &text_[at], got);
    if (got > 0 && io_.progress && !io_.progress(io_.user, consumed_, size_, got))
      status_ = kStatusCancelled;
    return got;
  }

  void NextHash() { hash_ = ((hash_ << 5) ^ text_[pos_ + 2]) & kHashMask; }
  void Insert() {
    prev_[pos_ & kHashMask] = head_[hash_];
    head_[hash_] = pos_;
  }

  void Slide() {
    std::memmove(&text_[0], &text_[kDic], kDic + kMaxMatch);
    std::uint32_t n = ReadSource(kDic + kMaxMatch, kDic);
    remainder_ += static_cast<std::int32_t>(n);
    pos_ -= kDic;
    for (auto* table : {head_, prev_})
      for (std::uint32_t i = 0; i < kDic; ++i) table[i] = table[i] > kDic ? table[i] - kDic : 0;
  }

  void Advance() {
    --remainder_;
    ++pos_;
    if (pos_ >= 2 * kDic) Slide();
    NextHash();
  }

  void MatchInsert(int limit) {
    if (matchLen_ < 2) matchLen_ = 2;
    matchPos_ = pos_;
    std::uint32_t off = 0, h = hash_;
    while (tooLong_[h] && off < kMaxMatch - 3) {
      ++off;
      h = ((h << 5) ^ text_[pos_ + off + 2]) & kHashMask;
    }
    if (off == kMaxMatch - 3) {
      off = 0;
      h = hash_;
    }
    std::uint32_t max = kMaxMatch;
    for (;;) {
      std::uint32_t scan = head_[h];
      std::uint32_t scanEnd = pos_ > kDic ? pos_ + off - kDic : off;
      int chain = 0;
      while (scan > scanEnd && chain < limit - 1) {
        ++chain;
        if (text_[scan + matchLen_ - off] == text_[pos_ + matchLen_]) {
          const std::uint8_t* a = &text_[scan - off];
          const std::uint8_t* b = &text_[pos_];
          std::uint32_t len = 0;
          while (len < max && a[len] == b[len]) ++len;
          if (len > matchLen_) {
            matchPos_ = scan - off;
            matchLen_ = len;
            if (len == max) break;
          }
        }
        scan = prev_[scan & kHashMask];
      }
      tooLong_[h] = (scan > scanEnd && chain >= limit - 1) ? 1 : 0;
      if (matchLen_ <= off + 2 && off != 0) {
        max = off + 2;
        off = 0;
        h = hash_;
        continue;
      }
      break;
    }
    Insert();
  }

  void Encode() {
    std::memset(head_, 0, sizeof head_);
    std::memset(prev_, 0, sizeof prev_);
    std::memset(tooLong_, 0, sizeof tooLong_);
    remainder_ = static_cast<std::int32_t>(ReadSource(kDic, kDic + kMaxMatch));
    if (status_ != kStatusOk || remainder_ == 0) return;
    pos_ = kDic;
    matchLen_ = std::min<std::uint32_t>(2, static_cast<std::uint32_t>(remainder_));
    matchPos_ = pos_;
    hash_ = ((static_cast<std::uint32_t>(text_[pos_]) << 5 ^ text_[pos_ + 1]) << 5 ^ text_[pos_ + 2]) &
            kHashMask;
    Insert();
    while (remainder_ > 0 && status_ == kStatusOk) {
      std::uint32_t lastLen = matchLen_;
      std::uint32_t distance = pos_ - matchPos_ - 1;
      --matchLen_;
      Advance();
      if (status_ != kStatusOk) return;
      MatchInsert(limitA_);
      ClampMatch();
      if (lastLen < matchLen_ || lastLen < 3) {
        Output(text_[pos_ - 1], 0);
        continue;
      }
      Output(lastLen + 253, distance & (kDic - 1));
      for (std::uint32_t n = lastLen - 2; n > 0; --n) {
        Advance();
        if (status_ != kStatusOk) return;
        Insert();
      }
      Advance();
      if (status_ != kStatusOk) return;
      matchLen_ = 2;
      MatchInsert(limitB_);
      ClampMatch();
    }
  }

  void ClampMatch() {
    if (remainder_ < 0) remainder_ = 0;
    if (matchLen_ > static_cast<std::uint32_t>(remainder_)) matchLen_ = static_cast<std::uint32_t>(remainder_);
  }

  void Output(std::uint32_t c, std::uint32_t distance) {
    flagMask_ >>= 1;
    if (flagMask_ == 0) {
      flagMask_ = 0x80;
      if (bufPos_ >= kSymbolBuffer - 24) {
        SendBlock();
        bufPos_ = 0;
      }
      flagPos_ = bufPos_++;
      symbols_[flagPos_] = 0;
    }
    symbols_[bufPos_++] = static_cast<std::uint8_t>(c);
    cFreq_[c]++;
    if (c >= 256) {
      symbols_[flagPos_] |= flagMask_;
      symbols_[bufPos_++] = static_cast<std::uint8_t>(distance >> 8);
      symbols_[bufPos_++] = static_cast<std::uint8_t>(distance);
      pFreq_[BitLength(distance)]++;
    }
  }

  // Huffman code lengths (at most 16) and canonical codes; returns the root.
  int MakeTree(int n, std::uint32_t* freq, std::uint8_t* len, std::uint16_t* code) {
    std::fill(len, len + n, 0);
    std::fill(code, code + n, 0);
    std::vector<int> heap;
    auto greater = [freq](int a, int b) { return freq[a] != freq[b] ? freq[a] > freq[b] : a > b; };
    for (int i = 0; i < n; ++i)
      if (freq[i] != 0) heap.push_back(i);
    if (heap.size() < 2) return heap.empty() ? 0 : heap[0];
    std::make_heap(heap.begin(), heap.end(), greater);
    std::vector<int> left(2 * n), right(2 * n), order;
    int avail = n;
    auto pop = [&]() {
      std::pop_heap(heap.begin(), heap.end(), greater);
      int v = heap.back();
      heap.pop_back();
      if (v < n) order.push_back(v);
      return v;
    };
    int root = 0;
    while (heap.size() > 1) {
      int a = pop();
      int b = pop();
      root = avail++;
      freq[root] = freq[a] + freq[b];
      left[root] = a;
      right[root] = b;
      heap.push_back(root);
      std::push_heap(heap.begin(), heap.end(), greater);
    }
    std::uint32_t count[17] = {};
    std::vector<std::pair<int, int>> stack{{root, 0}};
    while (!stack.empty()) {
      auto [node, depth] = stack.back();
      stack.pop_back();
      if (node < n) {
        count[std::min(depth, 16)]++;
      } else {
        stack.push_back({left[node], depth + 1});
        stack.push_back({right[node], depth + 1});
      }
    }
    std::uint32_t total = 0;
    for (int d = 1; d <= 16; ++d) total += count[d] << (16 - d);
    while (total != 0x10000u) {
      count[16]--;
      for (int d = 15; d > 0; --d)
        if (count[d] != 0) {
          count[d]--;
          count[d + 1] += 2;
          break;
        }
      --total;
    }
    std::size_t k = 0;
    for (int d = 16; d >= 1; --d)
      for (std::uint32_t c = count[d]; c > 0; --c) len[order[k++]] = static_cast<std::uint8_t>(d);
    std::uint32_t start[18] = {};
    for (int d = 1; d <= 16; ++d) start[d + 1] = (start[d] + count[d]) << 1;
    for (int i = 0; i < n; ++i)
      if (len[i]) code[i] = static_cast<std::uint16_t>(start[len[i]]++);
    return root;
  }

  void CountTFreq() {
    std::fill(tFreq_, tFreq_ + 2 * kNT, 0);
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0) --n;
    for (int i = 0; i < n;) {
      int k = cLen_[i++];
      if (k != 0) {
        tFreq_[k + 2]++;
        continue;
      }
      int run = 1;
      while (i < n && cLen_[i] == 0) ++i, ++run;
      if (run <= 2)
        tFreq_[0] += static_cast<std::uint32_t>(run);
      else if (run <= 18)
        tFreq_[1]++;
      else if (run == 19)
        tFreq_[0]++, tFreq_[1]++;
      else
        tFreq_[2]++;
    }
  }

  void PutCode(const std::uint8_t* len, const std::uint16_t* code, int s) { PutBits(len[s], code[s]); }

  void WritePtLengths(int n, int nbit, int special) {
    while (n > 0 && ptLen_[n - 1] == 0) --n;
    PutBits(nbit, static_cast<std::uint32_t>(n));
    for (int i = 0; i < n;) {
      int k = ptLen_[i++];
      if (k <= 6)
        PutBits(3, static_cast<std::uint32_t>(k));
      else
        PutBits(k - 3, (1u << (k - 3)) - 2);
      if (i == special) {
        int z = 0;
        while (i < 6 && i < n && ptLen_[i] == 0) ++i, ++z;
        PutBits(2, static_cast<std::uint32_t>(z));
      }
    }
  }

  void WriteCLengths() {
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0) --n;
    PutBits(9, static_cast<std::uint32_t>(n));
    for (int i = 0; i < n;) {
      int k = cLen_[i++];
      if (k != 0) {
        PutCode(ptLen_, ptCode_, k + 2);
        continue;
      }
      int run = 1;
      while (i < n && cLen_[i] == 0) ++i, ++run;
      if (run <= 2) {
        for (int r = 0; r < run; ++r) PutCode(ptLen_, ptCode_, 0);
      } else if (run <= 18) {
        PutCode(ptLen_, ptCode_, 1);
        PutBits(4, static_cast<std::uint32_t>(run - 3));
      } else if (run == 19) {
        PutCode(ptLen_, ptCode_, 0);
        PutCode(ptLen_, ptCode_, 1);
        PutBits(4, 15);
      } else {
        PutCode(ptLen_, ptCode_, 2);
        PutBits(9, static_cast<std::uint32_t>(run - 20));
      }
    }
  }

  void SendBlock() {
    int root = MakeTree(kNC, cFreq_, cLen_, cCode_);
    PutBits(16, cFreq_[root]);
    if (root >= kNC) {
      CountTFreq();
      int r = MakeTree(kNT, tFreq_, ptLen_, ptCode_);
      if (r >= kNT) {
        WritePtLengths(kNT, 5, 3);
      } else {
        PutBits(5, 0);
        PutBits(5, static_cast<std::uint32_t>(r));
      }
      WriteCLengths();
    } else {
      PutBits(5, 0);
      PutBits(5, 0);
      PutBits(9, 0);
      PutBits(9, static_cast<std::uint32_t>(root));
    }
    int r = MakeTree(np_, pFreq_, ptLen_, ptCode_);
    if (r >= np_) {
      WritePtLengths(np_, pbit_, -1);
    } else {
      PutBits(pbit_, 0);
      PutBits(pbit_, static_cast<std::uint32_t>(r));
    }
    std::uint32_t p = 0;
    unsigned flags = 0;
    for (std::uint32_t count = 0; p < bufPos_; ++count) {
      if (count % 8 == 0)
        flags = symbols_[p++];
      else
        flags <<= 1;
      if (p >= bufPos_) break;
      if (flags & 0x80) {
        PutCode(cLen_, cCode_, symbols_[p] + 256);
        std::uint32_t d = static_cast<std::uint32_t>(symbols_[p + 1]) << 8 | symbols_[p + 2];
        p += 3;
        int b = BitLength(d);
        PutCode(ptLen_, ptCode_, b);
        if (b > 1) PutBits(b - 1, d & ((1u << (b - 1)) - 1));
      } else {
        PutCode(cLen_, cCode_, symbols_[p++]);
      }
    }
    std::fill(cFreq_, cFreq_ + 2 * kNC, 0);
    std::fill(pFreq_, pFreq_ + 2 * kMaxPt, 0);
  }

  void PutBits(int n, std::uint32_t x) {
    while (n > 0) {
      int take = n < free_ ? n : free_;
      n -= take;
      cur_ = static_cast<std::uint8_t>(cur_ | (((x >> n) & ((1u << take) - 1)) << (free_ - take)));
      free_ -= take;
      if (free_ == 0) {
        PutByte(cur_);
        cur_ = 0;
        free_ = 8;
      }
    }
  }

  void PutByte(std::uint8_t b) {
    out_[outLen_++] = b;
    if (outLen_ == sizeof out_) FlushBuffer();
  }

  void FlushBuffer() {
    if (status_ != kStatusOk) {
      outLen_ = 0;
      return;
    }
    if (outLen_ > 0) {
      std::int32_t w = io_.write ? io_.write(io_.user, out_, outLen_) : -1;
      if (w > 0) packedTotal_ += static_cast<std::uint32_t>(w);
      if (packedTotal_ > size_) noGain_ = true;
      if (w != static_cast<std::int32_t>(outLen_)) status_ = kStatusShortWrite;
    }
    outLen_ = 0;
  }

  // The seven zero bits sent last complete the final byte; what is left over is padding only.
  void FlushOutput() {
    cur_ = 0;
    free_ = 8;
    FlushBuffer();
  }

  LhaIo& io_;
  std::uint32_t size_;
  std::uint32_t consumed_ = 0;
  int limitA_, limitB_;
  std::uint16_t status_ = kStatusOk;
  std::uint16_t crc_ = 0;
  std::uint32_t packedTotal_ = 0;
  bool noGain_ = false;

  std::vector<std::uint8_t> text_;
  std::uint32_t head_[kDic] = {};
  std::uint32_t prev_[kDic] = {};
  std::uint8_t tooLong_[kDic] = {};
  std::int32_t remainder_ = 0;
  std::uint32_t pos_ = 0, hash_ = 0, matchLen_ = 0, matchPos_ = 0;

  std::vector<std::uint8_t> symbols_;
  std::uint32_t bufPos_ = 0, flagPos_ = 0;
  unsigned flagMask_ = 0;
  int np_, pbit_;
  std::uint32_t cFreq_[2 * kNC] = {}, pFreq_[2 * kMaxPt] = {}, tFreq_[2 * kNT] = {};
  std::uint8_t cLen_[kNC] = {}, ptLen_[kNT] = {};
  std::uint16_t cCode_[kNC] = {}, ptCode_[kNT] = {};

  std::uint8_t out_[16384];
  std::uint32_t outLen_ = 0;
  std::uint8_t cur_ = 0;
  int free_ = 8;
};

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i)
    crc = static_cast<std::uint16_t>(kCrc16.t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

DecodeResult CopyLhaData(LhaIo& io, std::uint32_t size, std::uint32_t piece, bool test,
                         bool stopAtEnd) {
  DecodeResult r;
  std::vector<std::uint8_t> buffer(65536);
  if (piece > buffer.size()) piece = static_cast<std::uint32_t>(buffer.size());
  std::uint32_t done = 0;
  while (done < size) {
    std::uint32_t want = std::min(piece, size - done);
    std::int32_t n = io.read ? io.read(io.user, buffer.data(), want) : -1;
    if (n < 0 || (n == 0 && !stopAtEnd)) {
      r.status = kStatusReadError;
      break;
    }
    if (n == 0) break;
    std::uint32_t got = static_cast<std::uint32_t>(n);
    r.crc = Crc16(r.crc, buffer.data(), got);
    if (!test) {
      std::int32_t w = io.write ? io.write(io.user, buffer.data(), got) : -1;
      if (w != n) {
        r.status = kStatusShortWrite;
        break;
      }
    }
    done += got;
    if (io.progress && !io.progress(io.user, done, size, got)) {
      r.status = kStatusCancelled;
      break;
    }
  }
  r.produced = done;
  return r;
}

DecodeResult DecodeLhaEntry(int method, LhaIo& io, std::uint32_t packed, std::uint32_t unpacked,
                            bool test) {
  if (method == 0) {
    // Stored data are the file itself: another size is damage.
    if (packed != unpacked) {
      DecodeResult r;
      r.status = kStatusBadTable;
      return r;
    }
    return CopyLhaData(io, unpacked, 65536, test, true);
  }
  Sink out(io, test, unpacked);
  switch (method) {
    case 1:
      DecodeLh1(io, packed, out);
      break;
    case 4:
    case 5:
      DecodeWindowed(io, packed, out, 8192, 14, 4);
      break;
    case 6:
      DecodeWindowed(io, packed, out, 32768, 16, 5);
      break;
    default:
      out.status = kStatusMethod;
      break;
  }
  DecodeResult r;
  r.status = out.status;
  r.crc = out.crc;
  r.produced = out.done;
  return r;
}

EncodeResult EncodeLh5(LhaIo& io, std::uint32_t size, int rate) {
  auto enc = std::make_unique<Lh5Encoder>(io, size, rate);
  return enc->Run();
}

EncodeResult EncodeLhStatic(LhaIo& io, std::uint32_t size, int rate, int np, int pbit) {
  if (np < kNP || np > kMaxPt || pbit < 4 || pbit > 5) {
    EncodeResult r;
    r.status = kStatusMethod;
    return r;
  }
  auto enc = std::make_unique<Lh5Encoder>(io, size, rate, np, pbit);
  return enc->Run();
}

DecodeResult DecodeLhStatic(LhaIo& io, std::uint32_t packed, std::uint32_t unpacked,
                            std::uint32_t windowSize, int np, int pbit) {
  DecodeResult r;
  if (windowSize < 8192 || windowSize > 65536 || (windowSize & (windowSize - 1)) != 0 ||
      np < 1 || np > kMaxPt || pbit < 4 || pbit > 5) {
    r.status = kStatusMethod;
    return r;
  }
  Sink out(io, false, unpacked);
  DecodeWindowed(io, packed, out, windowSize, np, pbit);
  r.status = out.status;
  r.crc = out.crc;
  r.produced = out.done;
  return r;
}

}  // namespace zklha
