// Inflate for Deflate and Deflate64, the bit reader and the table builder.
#include "zk_inflate.h"

#include <bit>
#include <cstring>
#include <new>

namespace zkinflate {

namespace {

const std::uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                       35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const std::uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                       3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, kOpInvalid, kOpInvalid};
const std::uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                     49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                     2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
const std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
const std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kMaxCodeLength = 16;

}  // namespace

std::uint32_t ReverseBits(std::uint32_t code, int len) {
  std::uint32_t r = 0;
  for (int i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

void FreeHuffmanTable(HuffmanTable& t) {
  std::vector<HuffmanEntry>().swap(t.entries);
}

int BuildHuffmanTable(const std::uint8_t* lengths, unsigned count, unsigned plain,
                      const std::uint16_t* base, const std::uint8_t* extra, HuffmanTable& out,
                      int& lookupBits) {
  out.entries.clear();  // the room stays for the next table
  unsigned perLength[kMaxCodeLength + 1] = {};
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i] > kMaxCodeLength) return kHuffOversubscribed;
    ++perLength[lengths[i]];
  }
  int minLen = 0, maxLen = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    if (perLength[l]) {
      if (!minLen) minLen = l;
      maxLen = l;
    }
  }
  if (maxLen == 0) {
    lookupBits = 0;
    return kHuffComplete;
  }
  // Code space: more codes of a length than it allows is an error; leftovers are incomplete.
  long left = 1;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    left = (left << 1) - static_cast<long>(perLength[l]);
    if (left < 0) return kHuffOversubscribed;
  }
  int result = kHuffComplete;
  if (left > 0 && maxLen != 1) result = kHuffIncomplete;

  int m = lookupBits;
  if (m < minLen) m = minLen;
  if (m > maxLen) m = maxLen;
  lookupBits = m;

  // First canonical code of every length: code(l) = (code(l-1) + count(l-1)) << 1.
  std::uint32_t nextCode[kMaxCodeLength + 1] = {};
  std::uint32_t code = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    code = (code + (l > 1 ? perLength[l - 1] : 0)) << 1;
    nextCode[l] = code;
  }
  unsigned remaining[kMaxCodeLength + 1];
  std::memcpy(remaining, perLength, sizeof remaining);

  auto entryFor = [&](unsigned sym, int bitsToDrop) {
    HuffmanEntry e{};
    e.bits = static_cast<std::uint8_t>(bitsToDrop);
    if (sym < plain) {
      e.op = sym == 256 ? kOpEndOfBlock : kOpLiteral;
      e.value = static_cast<std::uint16_t>(sym);
    } else {
      e.op = extra[sym - plain];
      e.value = base[sym - plain];
    }
    return e;
  };

  ZK_TRY_ALLOC {
    const HuffmanEntry invalid{kOpInvalid, static_cast<std::uint8_t>(m), 0, 0};
    out.entries.assign(std::size_t{1} << m, invalid);
    // Symbols in canonical order: by length, then by symbol.
    for (int l = 1; l <= maxLen; ++l) {
      for (unsigned sym = 0; sym < count; ++sym) {
        if (lengths[sym] != l) continue;
        std::uint32_t rev = ReverseBits(nextCode[l]++, l);
        if (l <= m) {
          --remaining[l];
          HuffmanEntry e = entryFor(sym, l);
          for (std::uint32_t i = rev; i < (1u << m); i += 1u << l) out.entries[i] = e;
          continue;
        }
        std::uint32_t rootIndex = rev & ((1u << m) - 1);
        HuffmanEntry& root = out.entries[rootIndex];
        if (root.op == kOpInvalid) {
          // New sub-table: as large as the codes that follow under this prefix need, the
          // smallest that they fill.
          int subBits = l - m;
          long room = 1L << subBits;
          for (int k = l; k < maxLen; ++k) {
            room -= remaining[k];
            if (room <= 0) break;
            ++subBits;
            room <<= 1;
          }
          std::uint32_t start = static_cast<std::uint32_t>(out.entries.size());
          const HuffmanEntry subInvalid{kOpInvalid, 0, 0, 0};
          out.entries.resize(out.entries.size() + (std::size_t{1} << subBits), subInvalid);
          HuffmanEntry& r = out.entries[rootIndex];
          r.op = static_cast<std::uint8_t>(16 + subBits);
          r.bits = static_cast<std::uint8_t>(m);
          r.value = 0;
          r.sub = start;
        }
        const HuffmanEntry& r = out.entries[rootIndex];
        int subBits = r.op - 16;
        int rest = l - m;
        if (rest > subBits) return kHuffOversubscribed;
        HuffmanEntry e = entryFor(sym, rest);
        std::uint32_t subIndex = rev >> m;
        std::uint32_t start = r.sub;
        for (std::uint32_t i = subIndex; i < (1u << subBits); i += 1u << rest)
          out.entries[start + i] = e;
        --remaining[l];
      }
    }
  } ZK_CATCH_ALLOC {
    FreeHuffmanTable(out);
    return kHuffNoMemory;
  }
  return result;
}

void BitReader::StartInput(RefillFn refill, void* user, const std::uint8_t* data, std::uint32_t size) {
  refill_ = refill;
  refillUser_ = user;
  in_ = data;
  inEnd_ = data ? data + size : nullptr;
  bitBuf_ = 0;
  bitCount_ = 0;
  overrun_ = 0;
}

bool BitReader::Refill() {
  while (in_ == inEnd_) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!refill_ || !refill_(refillUser_, &data, &size)) {
      refill_ = nullptr;
      in_ = inEnd_ = nullptr;
      return false;
    }
    in_ = data;
    inEnd_ = data + size;
  }
  return true;
}

// Takes whole packed bytes while the bit buffer has room; past the end of the data the
// bits that are still needed read as ones.
void BitReader::FillBits(int n) {
  while (bitCount_ <= 56 && (in_ != inEnd_ || Refill())) {
    while (bitCount_ <= 56 && in_ != inEnd_) {
      bitBuf_ |= static_cast<std::uint64_t>(*in_++) << bitCount_;
      bitCount_ += 8;
    }
  }
  while (bitCount_ < n) {
    bitBuf_ |= std::uint64_t{0xFF} << bitCount_;
    bitCount_ += 8;
    ++overrun_;
  }
}

const HuffmanEntry* BitReader::DecodeSymbol(const HuffmanTable& t, int lookupBits, bool invert) {
  if (t.entries.empty()) return nullptr;
  NeedBits(lookupBits);
  std::uint32_t idx = PeekBits(lookupBits);
  if (invert) idx = ~idx & ((1u << lookupBits) - 1);
  const HuffmanEntry* e = &t.entries[idx];
  while (e->op > kOpLiteral) {
    if (e->op == kOpInvalid) return nullptr;
    DropBits(e->bits);
    int sb = e->op - 16;
    NeedBits(sb);
    std::uint32_t sidx = PeekBits(sb);
    if (invert) sidx = ~sidx & ((1u << sb) - 1);
    e = &t.entries[e->sub + sidx];
  }
  if (e->op == kOpInvalid) return nullptr;
  DropBits(e->bits);
  return e;
}

void Inflater::Emit(const std::uint8_t* data, std::uint32_t size) {
  if (stopped_ || size == 0) return;
  streamOut_ += size;
  if (!sink_(sinkUser_, data, size)) stopped_ = true;
}

// Hands out the whole pieces of new output; moves the window to the start of the buffer when
// the next piece would not fit behind it.
void Inflater::FlushOutput() {
  while (outPos_ - outFlushed_ >= kPiece) {
    Emit(out_.get() + outFlushed_, kPiece);
    outFlushed_ += kPiece;
  }
  if (outFlushed_ + kPiece > kBuffer) {
    std::uint32_t from = outPos_ - kHistory;
    std::memmove(out_.get(), out_.get() + from, kHistory);
    outPos_ -= from;
    outFlushed_ -= from;
  }
  flushAt_ = outFlushed_ + kPiece;
}

bool Inflater::CopyMatch(std::uint32_t distance, std::uint32_t length) {
  if (distance > outPos_) return false;
  while (length > 0) {
    std::uint32_t piece = flushAt_ - outPos_;
    if (piece > length) piece = length;
    std::uint8_t* to = out_.get() + outPos_;
    const std::uint8_t* from = to - distance;
    if (distance >= piece)
      std::memcpy(to, from, piece);
    else
      for (std::uint32_t k = 0; k < piece; ++k) to[k] = from[k];
    outPos_ += piece;
    length -= piece;
    if (outPos_ >= flushAt_) FlushOutput();
  }
  return true;
}

int Inflater::Inflate(bool deflate64, bool keepHistory, SinkFn sink, void* user, std::uint32_t stopAfter) {
  if (!out_) out_.reset(new (std::nothrow) std::uint8_t[kBuffer + kSlack]);
  if (!out_) return kNoMemory;
  deflate64_ = deflate64;
  sink_ = sink;
  sinkUser_ = user;
  stopped_ = false;
  streamOut_ = 0;
  if (!keepHistory) outPos_ = 0;
  outFlushed_ = outPos_;
  FlushOutput();  // room for a piece behind the history
  for (;;) {
    bool last = false;
    int err = DecodeBlock(last);
    if (err != 0) return err;
    if (last || (stopAfter > 0 && streamOut_ + (outPos_ - outFlushed_) >= stopAfter)) break;
  }
  FlushOutput();
  Emit(out_.get() + outFlushed_, outPos_ - outFlushed_);
  outFlushed_ = outPos_;
  return kOk;
}

int Inflater::DecodeBlock(bool& last) {
  last = GetBits(1) != 0;
  std::uint32_t type = GetBits(2);
  int err;
  switch (type) {
    case 0: err = CopyStoredBlock(); break;
    case 1: err = DecodeFixedBlock(); break;
    case 2: err = DecodeDynamicBlock(); break;
    default: err = kBadData; break;
  }
  if (err == 0 && Overrun()) err = 4;
  // Stopped by the sink: no further block.
  if (err == 0 && stopped_) last = true;
  return err;
}

int Inflater::CopyStoredBlock() {
  DropBits(bitCount_ & 7);
  std::uint32_t len = GetBits(16);
  std::uint32_t nlen = GetBits(16);
  if (len != (~nlen & 0xFFFF)) return 1;
  // Whole bytes still in the bit buffer first, then straight from the input buffer.
  while (len > 0 && bitCount_ >= 8) {
    PutOutputByte(static_cast<std::uint8_t>(GetBits(8)));
    --len;
    if (stopped_) return 0;
  }
  if (Overrun()) return 4;
  bitBuf_ = 0;  // no bits of later bytes may stay behind
  bitCount_ = 0;
  while (len > 0) {
    if (in_ == inEnd_ && !Refill()) return 4;
    std::uint32_t piece = static_cast<std::uint32_t>(inEnd_ - in_);
    if (piece > len) piece = len;
    if (piece > flushAt_ - outPos_) piece = flushAt_ - outPos_;
    std::memcpy(out_.get() + outPos_, in_, piece);
    in_ += piece;
    outPos_ += piece;
    len -= piece;
    if (outPos_ >= flushAt_) FlushOutput();
    if (stopped_) return 0;
  }
  return 0;
}

int Inflater::DecodeFixedBlock() {
  if (!haveFixed_) {
    std::uint8_t lengths[288];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    fixedLitBits_ = 7;
    int r = BuildHuffmanTable(lengths, 288, 257, kLengthBase, kLengthExtra, fixedLit_, fixedLitBits_);
    if (r != 0) return r;
    for (int i = 0; i < 32; ++i) lengths[i] = 5;
    fixedDistBits_ = 5;
    r = BuildHuffmanTable(lengths, 32, 0, kDistBase, kDistExtra, fixedDist_, fixedDistBits_);
    if (r > 1) return r;
    haveFixed_ = true;
  }
  return DecodeBlockSymbols(fixedLit_, fixedDist_, fixedLitBits_, fixedDistBits_) ? 1 : 0;
}

int Inflater::DecodeDynamicBlock() {
  unsigned hlit = GetBits(5) + 257;
  unsigned hdist = GetBits(5) + 1;
  unsigned hclen = GetBits(4) + 4;
  if (hlit > 286) return 1;
  std::uint8_t lengths[286 + 32] = {};
  for (unsigned i = 0; i < hclen; ++i) lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(GetBits(3));
  HuffmanTable& tcl = lengthsTable_;
  int bcl = 7;
  if (BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, tcl, bcl) != 0) return 1;
  if (Overrun()) return 4;

  unsigned total = hlit + hdist;
  std::memset(lengths, 0, sizeof lengths);
  unsigned i = 0;
  std::uint8_t prev = 0;
  while (i < total) {
    const HuffmanEntry* e = DecodeSymbol(tcl, bcl, false);
    if (!e) return 1;
    unsigned sym = e->value;
    if (sym < 16) {
      lengths[i++] = prev = static_cast<std::uint8_t>(sym);
      continue;
    }
    unsigned repeat;
    std::uint8_t value = 0;
    if (sym == 16) {
      repeat = 3 + GetBits(2);
      value = prev;
    } else if (sym == 17) {
      repeat = 3 + GetBits(3);
      prev = 0;
    } else {
      repeat = 11 + GetBits(7);
      prev = 0;
    }
    if (i + repeat > total) return 1;
    while (repeat--) lengths[i++] = value;
    if (Overrun()) return 4;
  }

  int bl = 10, bd = 9;
  if (BuildHuffmanTable(lengths, hlit, 257, kLengthBase, kLengthExtra, lit_, bl) != 0) return 1;
  if (BuildHuffmanTable(lengths + hlit, hdist, 0, kDistBase, kDistExtra, dist_, bd) != 0) return 1;
  return DecodeBlockSymbols(lit_, dist_, bl, bd) ? 1 : 0;
}

namespace {

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Packed bytes the fast loop needs in the buffer: two refills of 8 bytes.
constexpr std::uint32_t kFastInput = 16;

}  // namespace

// The loop for the bulk of a block: while the input buffer holds kFastInput bytes and the
// output stays before the flush point, symbols are decoded without further bounds checks
// (the bit buffer is refilled to 56 bits or more from whole words, the tables need no end
// checks, and a match of up to 258 bytes fits in the slack behind the flush point).
// 0: stopped for input or output, 1: end of block, -1: invalid code or distance.
int Inflater::FastBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd) {
  if (td.entries.empty() || inEnd_ - in_ < static_cast<std::ptrdiff_t>(kFastInput)) return 0;
  const std::uint8_t* in = in_;
  const std::uint8_t* const inLimit = inEnd_ - kFastInput;
  const HuffmanEntry* const lit = tl.entries.data();
  const HuffmanEntry* const dist = td.entries.data();
  const std::uint64_t litMask = (std::uint64_t{1} << bl) - 1;
  const std::uint64_t distMask = (std::uint64_t{1} << bd) - 1;
  std::uint8_t* const out = out_.get();
  std::uint32_t pos = outPos_;
  std::uint64_t bits = bitBuf_;
  int count = bitCount_;
  int result = 0;
  auto refill = [&] {
    bits |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
  };
  while (in <= inLimit && pos < flushAt_) {
    refill();
    const HuffmanEntry* e = &lit[bits & litMask];
    if (e->op > kOpLiteral) {
      if (e->op == kOpInvalid) {
        result = -1;
        break;
      }
      bits >>= e->bits;
      count -= e->bits;
      e = &lit[e->sub + (bits & ((std::uint64_t{1} << (e->op - 16)) - 1))];
      if (e->op == kOpInvalid) {
        result = -1;
        break;
      }
    }
    bits >>= e->bits;
    count -= e->bits;
    if (e->op == kOpLiteral) {
      out[pos++] = static_cast<std::uint8_t>(e->value);
      continue;
    }
    if (e->op == kOpEndOfBlock) {
      result = 1;
      break;
    }
    std::uint32_t length = e->value + static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << e->op) - 1));
    bits >>= e->op;
    count -= e->op;
    if (deflate64_ && e->op == 0 && e->value == 258) {
      length = static_cast<std::uint32_t>(bits & 0xFFFF) + 3;
      bits >>= 16;
      count -= 16;
    }
    if (count < 30) refill();
    const HuffmanEntry* d = &dist[bits & distMask];
    if (d->op > kOpLiteral) {
      if (d->op == kOpInvalid) {
        result = -1;
        break;
      }
      bits >>= d->bits;
      count -= d->bits;
      d = &dist[d->sub + (bits & ((std::uint64_t{1} << (d->op - 16)) - 1))];
    }
    if (d->op > 14) {  // no distance code
      result = -1;
      break;
    }
    bits >>= d->bits;
    count -= d->bits;
    const std::uint32_t distance = d->value + static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << d->op) - 1));
    bits >>= d->op;
    count -= d->op;
    if (distance > pos) {
      result = -1;
      break;
    }
    if (length > 258) {  // a long Deflate64 match goes the careful way
      outPos_ = pos;
      CopyMatch(distance, length);
      pos = outPos_;
      if (stopped_) break;
      continue;
    }
    std::uint8_t* to = out + pos;
    const std::uint8_t* from = to - distance;
    pos += length;
    if (distance >= 8) {
      // 8 bytes at a time; up to 7 bytes past the end land in the slack and are overwritten.
      std::uint8_t* const end = to + length;
      do {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
      } while (to < end);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (std::uint32_t k = 0; k < length; ++k) to[k] = from[k];
    }
  }
  in_ = in;
  bitBuf_ = bits;
  bitCount_ = count;
  outPos_ = pos;
  if (outPos_ >= flushAt_) FlushOutput();
  return result;
}

int Inflater::DecodeBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd) {
  if (tl.entries.empty()) return 1;
  const HuffmanEntry* root = tl.entries.data();
  for (;;) {
    int fast = FastBlockSymbols(tl, td, bl, bd);
    if (fast == 1) return 0;
    if (fast < 0) return 1;
    if (stopped_) return 0;
    if (Overrun()) return 1;
    // Near the end of the input buffer, one symbol at a time.
    NeedBits(bl);
    const HuffmanEntry* e = &root[PeekBits(bl)];
    if (e->op == kOpLiteral) {
      DropBits(e->bits);
      PutOutputByte(static_cast<std::uint8_t>(e->value));
      continue;
    }
    e = DecodeSymbol(tl, bl, false);
    if (!e) return 1;
    if (e->op == kOpLiteral) {
      PutOutputByte(static_cast<std::uint8_t>(e->value));
      continue;
    }
    if (e->op == kOpEndOfBlock) return 0;
    std::uint32_t length = e->value + GetBits(e->op);
    // Symbol 285 (base 258, no extra bits) carries 16 extra bits in Deflate64.
    if (deflate64_ && e->op == 0 && e->value == 258) length = GetBits(16) + 3;
    const HuffmanEntry* d = DecodeSymbol(td, bd, false);
    if (!d || d->op > 14) return 1;
    std::uint32_t distance = d->value + GetBits(d->op);
    if (!CopyMatch(distance, length)) return 1;
  }
}

}  // namespace zkinflate
