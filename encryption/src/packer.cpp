#include "packer.h"

#include <cstring>
#include <new>

#include "ace_tree.h"
#include "frame/frame.h"
#include "rar20_tables.h"

namespace custra {

namespace {

constexpr std::uint32_t kHashMask = 0x3FFFF;
constexpr std::uint32_t kSymbolRoom = 14336;
constexpr std::uint32_t kWindowSlack = 512;  // compares and hash feeds past the data
constexpr std::uint32_t kMaxMatch = 258;
constexpr std::uint32_t kMinLookahead = 262;

template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

}  // namespace

Packer::Packer() = default;
Packer::~Packer() = default;

bool Packer::AllocCodeBuffers() {
  try {
    window_ = Allocate<std::uint8_t>(kWindowSize + kWindowSlack);
    head_ = Allocate<std::uint32_t>(kHalf);
    chain_ = Allocate<std::uint32_t>(kHalf);
    symbols_ = Allocate<std::uint32_t>(kSymbolRoom);
    extras_ = Allocate<std::uint32_t>(kSymbolRoom);
    distSlot_ = Allocate<std::uint8_t>(kHalf);
    mainTree_ = std::make_unique<ace::Tree>(rar::kMainSymbols, 15);
    distTree_ = std::make_unique<ace::Tree>(rar::kDistSymbols, 15);
    lenTree_ = std::make_unique<ace::Tree>(rar::kLenSymbols, 15);
    bitTree_ = std::make_unique<ace::Tree>(rar::kBitSymbols, 7);
    builder_ = std::make_unique<ace::TreeBuilder>();
  } catch (const std::bad_alloc&) {
    window_.reset();
  }
  if (!window_ || !head_ || !chain_ || !symbols_ || !extras_ || !distSlot_ || !builder_) {
    FreeCodeBuffers();
    frame::SetStatus(frame::kStatusNoMemory);
    return false;
  }
  for (int slot = 0, v = 0; slot < rar::kLenSymbols; ++slot)
    for (std::uint32_t k = 0; k < (1u << rar::kLenBits[slot]) && v < 256; ++k) lenSlot_[v++] = static_cast<std::uint8_t>(slot);
  for (int slot = 0; slot <= 35; ++slot) {
    std::uint32_t base = rar::kDistBase[slot];
    for (std::uint32_t k = 0; k < (1u << rar::kDistBits[slot]) && base + k < kHalf; ++k)
      distSlot_[base + k] = static_cast<std::uint8_t>(slot);
  }
  return true;
}

void Packer::FreeCodeBuffers() {
  window_.reset();
  head_.reset();
  chain_.reset();
  symbols_.reset();
  extras_.reset();
  distSlot_.reset();
  mainTree_.reset();
  distTree_.reset();
  lenTree_.reset();
  bitTree_.reset();
  builder_.reset();
}

void Packer::PackFile(PackedIo& io) {
  if (!window_) return;
  io_ = &io;
  ResetMatchState();
  StartMatchWindow();
  ResetSymbolState();
  io.ResetBitWriter();
  PackStream();
  FinishPacking();
  io_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Match finder

void Packer::ResetMatchState() {
  prevLength_ = 1;
  matchLength_ = 1;
  literalWaiting_ = false;
  inputEnded_ = false;
  hashHead_ = 0;
}

void Packer::StartMatchWindow() {
  std::memset(head_.get(), 0, kHalf * sizeof(std::uint32_t));
  std::memset(chain_.get(), 0, kHalf * sizeof(std::uint32_t));
  position_ = 0;
  lookahead_ = 0;
  hash_ = 0;
  std::int32_t n = io_->ReadSource(window_.get(), kHalf);
  if (n <= 0) {
    inputEnded_ = true;
    return;
  }
  lookahead_ = static_cast<std::uint32_t>(n);
  if (lookahead_ < kHalf) inputEnded_ = true;
  while (lookahead_ < kMinLookahead && !inputEnded_) Refill();
  hash_ = ((hash_ << 6) ^ window_[0]) & kHashMask;
  hash_ = ((hash_ << 6) ^ window_[1]) & kHashMask;
}

void Packer::ResetSymbolState() {
  symbolCount_ = 0;
  std::memset(ring_, 0, sizeof ring_);
  ringPos_ = 0;
  lastLength_ = lastDistance_ = 0;
}

void Packer::Refill() {
  std::uint32_t free = kWindowSize - lookahead_ - position_;
  if (position_ >= kHalf + kMaxDistance) {
    std::memmove(window_.get(), window_.get() + kHalf, kHalf);
    position_ -= kHalf;
    matchStart_ = matchStart_ >= kHalf ? matchStart_ - kHalf : 0;
    for (std::uint32_t i = 0; i < kHalf; ++i) {
      head_[i] = head_[i] > kHalf ? head_[i] - kHalf : 0;
      chain_[i] = chain_[i] > kHalf ? chain_[i] - kHalf : 0;
    }
    free += kHalf;
  }
  if (inputEnded_) return;
  if (free == 0) return;
  std::int32_t n = io_->ReadSource(window_.get() + position_ + lookahead_, free);
  if (n <= 0 || static_cast<std::uint32_t>(n) < free) inputEnded_ = true;
  if (n > 0) lookahead_ += static_cast<std::uint32_t>(n);
}

void Packer::Insert(std::uint32_t position) {
  hash_ = ((hash_ << 6) ^ window_[position + 2]) & kHashMask;
  hashHead_ = head_[hash_];
  chain_[position & kHashMask] = hashHead_;
  head_[hash_] = position;
}

std::uint32_t Packer::FindLongestMatch(std::uint32_t candidate) {
  int left = prevLength_ >= 8 ? 32 : 128;
  std::uint32_t limit = position_ > kMaxDistance ? position_ - kMaxDistance : 0;
  std::uint32_t best = prevLength_;
  const std::uint8_t* scan = window_.get() + position_;
  for (;;) {
    const std::uint8_t* m = window_.get() + candidate;
    if (m[best - 1] == scan[best - 1] && m[best] == scan[best] && m[0] == scan[0] &&
        m[1] == scan[1]) {
      std::uint32_t len = 2;
      while (len < kMaxMatch && m[len] == scan[len]) ++len;
      if (len > best) {
        best = len;
        matchStart_ = candidate;
        if (best >= kMaxMatch) break;
      }
    }
    if (--left == 0) break;
    candidate = chain_[candidate & kHashMask];
    if (candidate <= limit) break;
  }
  return best;
}

void Packer::PackStream() {
  io_->done = 0;
  while (lookahead_ != 0) {
    if (frame::Status() != frame::kStatusOk) return;  // nothing more would be written
    Insert(position_);
    prevLength_ = matchLength_;
    prevMatch_ = matchStart_;
    matchLength_ = 1;
    if (hashHead_ != 0 && prevLength_ < 16 && position_ - hashHead_ <= kMaxDistance) {
      matchLength_ = FindLongestMatch(hashHead_);
      if (matchLength_ > lookahead_) matchLength_ = lookahead_;
      if (matchLength_ > 256) matchLength_ = 256;
      if (matchLength_ < 3)
        matchLength_ = 1;
      else if (matchLength_ == 3 && position_ - matchStart_ >= 8192)
        matchLength_ = 1;
    }
    if (prevLength_ >= 2 && prevLength_ >= matchLength_) {
      EmitSymbol(prevLength_, position_ - 1 - prevMatch_);
      // The match's first byte was counted when it became the waiting literal.
      io_->done += prevLength_ - 1;
      lookahead_ -= prevLength_ - 1;
      for (std::uint32_t k = 0; k + 2 < prevLength_; ++k) Insert(++position_);
      literalWaiting_ = false;
      matchLength_ = 1;
      ++position_;
    } else if (literalWaiting_) {
      EmitSymbol(window_[position_ - 1], 0);
      ++position_;
      --lookahead_;
      ++io_->done;
    } else {
      literalWaiting_ = true;
      ++position_;
      --lookahead_;
      ++io_->done;
    }
    while (lookahead_ < kMinLookahead && !inputEnded_) Refill();
  }
  if (literalWaiting_) EmitSymbol(window_[position_ - 1], 0);
}

void Packer::EmitSymbol(std::uint32_t length, std::uint32_t distance) {
  if (symbolCount_ >= kBlockSymbols) {
    WriteBlock(true);
    symbolCount_ = 0;
  }
  std::uint32_t symbol, extra = 0;
  if (distance == 0) {
    symbol = length;
  } else {
    std::uint32_t adjusted = distance >= 8192 ? length - 1 : length;
    int k = 0;
    for (int i = 1; i <= 4 && !k; ++i)
      if (ring_[(ringPos_ - static_cast<std::uint32_t>(i)) & 3] == distance) k = i;
    if (adjusted == lastLength_ && distance == lastDistance_) {
      symbol = 256;
    } else if (k) {
      symbol = 256 + static_cast<std::uint32_t>(k);
      extra = adjusted - 2 - (distance >= 257 ? 1 : 0);
    } else {
      symbol = 270 + adjusted;
      extra = distance;
    }
    ring_[ringPos_++ & 3] = distance;
    lastLength_ = adjusted;
    lastDistance_ = distance;
  }
  symbols_[symbolCount_] = symbol;
  extras_[symbolCount_] = extra;
  ++symbolCount_;
}

// ---------------------------------------------------------------------------------------------
// Block writer

void Packer::MakeTree(ace::Tree& t) {
  builder_->BuildWidths(t);
  std::uint16_t next[16] = {};
  std::uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + builder_->widthCount[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (int n = 0; n <= t.maxCode; ++n)
    if (t.width[n]) t.code[n] = next[t.width[n]]++;
}

void Packer::PutCode(const ace::Tree& t, int symbol) { io_->PutBits(t.width[symbol], t.code[symbol]); }

// One walk over a list of lengths; emit(symbol, extraBits, extraValue) takes each piece.
template <typename Emit>
static void WalkLengthRuns(const std::uint8_t* lengths, int count, Emit emit) {
  int prev = -1, next = lengths[0], run = 0;
  int maxRun = next == 0 ? 138 : 7, minRun = next == 0 ? 3 : 4;
  for (int n = 0; n < count; ++n) {
    int cur = next;
    next = n + 1 < count ? lengths[n + 1] : 0xFFFF;
    if (++run < maxRun && cur == next) continue;
    if (run < minRun) {
      while (run-- > 0) emit(cur, 0, 0);
    } else if (cur != 0) {
      if (cur != prev) {
        emit(cur, 0, 0);
        --run;
      }
      emit(16, 2, run - 3);
    } else if (run <= 10) {
      emit(17, 3, run - 3);
    } else {
      emit(18, 7, run - 11);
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

void Packer::CountLengthRuns(const std::uint8_t* lengths, int count, ace::Tree& bitTree) {
  WalkLengthRuns(lengths, count, [&](int symbol, int, int) { bitTree.freq[symbol]++; });
}

void Packer::WriteLengthRuns(const std::uint8_t* lengths, int count, const ace::Tree& bitTree) {
  WalkLengthRuns(lengths, count, [&](int symbol, int bits, int value) {
    PutCode(bitTree, symbol);
    if (bits) io_->PutBits(bits, static_cast<std::uint32_t>(value));
  });
}

void Packer::WriteBlock(bool moreFollow) {
  ace::Tree& main = *mainTree_;
  ace::Tree& dist = *distTree_;
  ace::Tree& len = *lenTree_;
  ace::Tree& bits = *bitTree_;
  main.Clear();
  dist.Clear();
  len.Clear();
  bits.Clear();
  int end = moreFollow ? 269 : 0;
  main.freq[end]++;
  for (std::uint32_t i = 0; i < symbolCount_; ++i) {
    std::uint32_t s = symbols_[i], e = extras_[i];
    if (s <= 256) {
      main.freq[s]++;
    } else if (s <= 260) {
      main.freq[s]++;
      len.freq[lenSlot_[e]]++;
    } else {
      main.freq[270 + lenSlot_[s - 273]]++;
      dist.freq[distSlot_[e - 1]]++;
    }
  }
  MakeTree(main);
  MakeTree(dist);
  MakeTree(len);
  CountLengthRuns(main.width.data(), rar::kMainSymbols, bits);
  CountLengthRuns(dist.width.data(), rar::kDistSymbols, bits);
  CountLengthRuns(len.width.data(), rar::kLenSymbols, bits);
  MakeTree(bits);

  io_->PutBits(2, 0);
  for (int i = 0; i < rar::kBitSymbols; ++i) io_->PutBits(4, bits.width[i]);
  WriteLengthRuns(main.width.data(), rar::kMainSymbols, bits);
  WriteLengthRuns(dist.width.data(), rar::kDistSymbols, bits);
  WriteLengthRuns(len.width.data(), rar::kLenSymbols, bits);

  for (std::uint32_t i = 0; i < symbolCount_; ++i) {
    std::uint32_t s = symbols_[i], e = extras_[i];
    if (s <= 256) {
      PutCode(main, static_cast<int>(s));
    } else if (s <= 260) {
      PutCode(main, static_cast<int>(s));
      int slot = lenSlot_[e];
      PutCode(len, slot);
      if (rar::kLenBits[slot]) io_->PutBits(rar::kLenBits[slot], e - rar::kLenBase[slot]);
    } else {
      std::uint32_t v = s - 273;
      int slot = lenSlot_[v];
      PutCode(main, 270 + slot);
      if (rar::kLenBits[slot]) io_->PutBits(rar::kLenBits[slot], v - rar::kLenBase[slot]);
      int ds = distSlot_[e - 1];
      PutCode(dist, ds);
      if (rar::kDistBits[ds]) io_->PutBits(rar::kDistBits[ds], e - 1 - rar::kDistBase[ds]);
    }
  }
  PutCode(main, end);
}

void Packer::FinishPacking() {
  WriteBlock(false);
  io_->FinishPackStream();
}

}  // namespace custra
