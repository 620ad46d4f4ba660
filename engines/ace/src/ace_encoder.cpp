#include "ace_encoder.h"

#include <algorithm>
#include <cstring>

#include "ace_codec.h"
#include "ace_tree.h"

namespace ace {

namespace {

constexpr int kBlockSymbols = 16384;
constexpr std::size_t kOutBuffer = 16384;

// ACE's code assignment: codes of each width handed out in the order of the width sort.
void AssignCodes(Tree& t, const std::uint16_t* widthCount) {
  std::uint16_t next[16] = {};
  std::uint32_t c = 0;
  for (int bits = 1; bits <= 11; bits++) {
    c = (c + widthCount[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(c);
  }
  std::uint8_t sw[300] = {};
  std::uint16_t ss[300] = {};
  for (int i = 0; i <= t.maxCode; i++) sw[i] = t.width[i];
  SortByWidth(sw, ss, t.maxCode);
  for (int k = 0; k <= t.maxCode; k++) {
    int s = ss[t.maxCode - k];
    int w = t.width[s];
    if (w > 0) t.code[s] = next[w]++;
  }
}

// A tree's widths and codes.
void Build(Tree& t, TreeBuilder& b) {
  b.BuildWidths(t);
  AssignCodes(t, b.widthCount);
}

// Writes MSB-first bits into 32-bit little-endian words.
class BitSink {
 public:
  virtual ~BitSink() = default;
  virtual void Put(int count, std::uint32_t value) = 0;
};

// Width table of a built tree: 9 bits maxCode, base 0, modulus 12, the width code, the
// differences.
void WriteWidths(BitSink& out, const Tree& t, TreeBuilder& b) {
  Tree wt(13, 7);
  std::uint8_t diff[300] = {};
  diff[0] = t.width[0];
  for (int i = 1; i <= t.maxCode; i++) {
    int d = static_cast<int>(t.width[i]) - static_cast<int>(t.width[i - 1]);
    diff[i] = static_cast<std::uint8_t>(d < 0 ? d + 12 : d);
  }
  for (int i = 0; i < 13; i++) wt.freq[i] = 1;
  for (int i = 0; i <= t.maxCode; i++) wt.freq[diff[i]]++;
  Build(wt, b);
  out.Put(9, static_cast<std::uint32_t>(t.maxCode));
  out.Put(4, 0);
  out.Put(4, 12);
  for (int i = 0; i < 13; i++) out.Put(3, wt.width[i]);
  for (int i = 0; i <= t.maxCode; i++) out.Put(wt.width[diff[i]], wt.code[diff[i]]);
}

std::uint32_t BitLength(std::uint32_t d) {
  std::uint32_t n = 0;
  while (d) {
    n++;
    d >>= 1;
  }
  return n;
}

}  // namespace

int DictionaryCode(int kb) {
  switch (kb) {
    case 128: return 7;
    case 256: return 8;
    case 512: return 9;
    case 1024: return 10;
    default: return 6;
  }
}

// ---------------------------------------------------------------------------------------------
// Set-up

bool Encoder::Setup(int dictionaryKb, int level) {
  if (dictionaryKb < 64 || dictionaryKb > 1024) dictionaryKb = 64;
  if (dictionaryKb != 64 && dictionaryKb != 128 && dictionaryKb != 256 && dictionaryKb != 512 &&
      dictionaryKb != 1024)
    dictionaryKb = 64;
  if (level < 1 || level > 4) level = 1;
  dictKb_ = dictionaryKb;
  level_ = level;
  D_ = static_cast<std::uint32_t>(dictionaryKb) * 1024;
  switch (dictionaryKb) {
    case 64: mask_ = 0x7FFF; shift_ = 6; break;
    case 128: mask_ = 0x1FFFF; shift_ = 6; break;
    case 256: mask_ = 0x3FFFF; shift_ = 6; break;
    case 512: mask_ = 0x7FFFF; shift_ = 7; break;
    default: mask_ = 0xFFFFF; shift_ = 7; break;
  }
  big_ = dictionaryKb == 1024;
  static const int kLimits[5] = {6, 6, 16, 32, 256};
  chainLimit_ = kLimits[level];
  try {
    window_.assign(2 * D_ + 600, 0);
    head_.assign(std::max<std::uint32_t>(D_, mask_ + 1), 0);
    chain_.assign(D_, 0);
    flags_.assign(std::max<std::uint32_t>(D_, mask_ + 1) + 300, 0);
    symbols_.assign(kBlockSymbols, 0);
    extra_.assign(kBlockSymbols, 0);
    extraBits_.assign(kBlockSymbols, 0);
    lengthSyms_.assign(kBlockSymbols, 0);
    outBuf_.reserve(kOutBuffer + 8);
  } catch (...) {
    return false;
  }
  started_ = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Match finder

int Encoder::ReadInput(std::uint8_t* to, int count) {
  int got = 0;
  while (got < count && status == 0) {
    int n = in_->Read(to + got, count - got);
    if (n < 0) {
      status = 5;
      break;
    }
    if (n == 0) break;
    got += n;
  }
  crc = Crc32Update(crc, to, static_cast<std::size_t>(got));
  bytesRead += static_cast<std::uint32_t>(got);
  return got;
}

std::uint32_t Encoder::Hash3At(std::uint32_t p) const {
  return ((((static_cast<std::uint32_t>(window_[p]) << shift_) ^ window_[p + 1]) << shift_) ^
          window_[p + 2]) &
         mask_;
}

void Encoder::LzStart() {
  std::fill(head_.begin(), head_.end(), 0);
  std::fill(flags_.begin(), flags_.end(), 0);
  std::fill(chain_.begin(), chain_.end(), 0);
  std::memset(head2_, 0, sizeof head2_);
  std::memset(chain2_, 0, sizeof chain2_);
  lookahead_ = ReadInput(window_.data() + D_, static_cast<int>(D_));
  pos_ = D_;
  floor_ = D_;
  matchLength_ = lookahead_ < 1 ? lookahead_ : 1;
  hash2_ = 0;
  hash3_ = Hash3At(D_);
  Insert();
}

void Encoder::LzContinue() {
  std::fill(flags_.begin(), flags_.end(), 0);
  if (pos_ < 2 * D_)
    lookahead_ += ReadInput(window_.data() + pos_, static_cast<int>(2 * D_ - pos_));
  else
    SlideWindow();
  hash2_ = 0;
  hash3_ = Hash3At(pos_);
  matchLength_ = lookahead_ < 1 ? lookahead_ : 1;
}

void Encoder::SlideWindow() {
  std::memmove(window_.data(), window_.data() + D_, D_);
  lookahead_ += ReadInput(window_.data() + D_, static_cast<int>(D_));
  pos_ -= D_;
  floor_ = floor_ > D_ ? floor_ - D_ : 0;
  std::fill(flags_.begin(), flags_.end(), 0);
  for (auto& v : head_) v = v > D_ ? v - D_ : 0;
  for (auto& v : chain_) v = v > D_ ? v - D_ : 0;
  std::memset(head2_, 0, sizeof head2_);
  std::memset(chain2_, 0, sizeof chain2_);
}

void Encoder::Advance() {
  lookahead_--;
  pos_++;
  if (pos_ >= 2 * D_) SlideWindow();
  hash3_ = ((hash3_ << shift_) ^ window_[pos_ + 2]) & mask_;
  hash2_ = ((hash2_ << 4) ^ window_[pos_ + 1]) & 255;
}

void Encoder::Insert() {
  chain_[pos_ & (D_ - 1)] = head_[hash3_];
  head_[hash3_] = pos_;
  chain2_[pos_ & 255] = head2_[hash2_];
  head2_[hash2_] = pos_;
}

void Encoder::SearchPass(int k, std::uint32_t h, int maxLen) {
  int count = chainLimit_;
  std::uint32_t cur = head_[h];
  // Candidates lie within the dictionary and not before the stream's first byte: the bytes
  // below it are left over from an earlier stream, which a decoder does not have. A candidate
  // found through the hash of a later position (k > 0) may start before that position's data.
  const std::uint32_t oldest = std::max(pos_ > D_ ? pos_ - D_ : 0, floor_ ? floor_ - 1 : 0);
  std::uint32_t limit = static_cast<std::uint32_t>(k) + oldest;
  bool full = false;
  const std::uint8_t* w = window_.data();
  while (cur > limit) {
    if (--count == 0) break;
    std::uint32_t cand = cur - static_cast<std::uint32_t>(k);
    if (cand < pos_ && w[cand + matchLength_] == w[pos_ + matchLength_]) {
      int len = 0;
      while (len < maxLen && w[cand + len] == w[pos_ + len]) len++;
      if (len < 5) {
        std::uint32_t dist = pos_ - cand;
        if (dist >= 524288) len = 1;
        if (len <= 3 && dist > 8192) len = 1;
      }
      if (len > matchLength_) {
        matchLength_ = len;
        matchStart_ = cand;
        if (len == maxLen) {
          full = true;
          break;
        }
      }
    }
    cur = chain_[cur & (D_ - 1)];
  }
  if (count == 0)
    flags_[h] = 1;
  else if (!full)
    flags_[h] = 0;
}

void Encoder::FindLongestMatch() {
  if (matchLength_ < 2) matchLength_ = 2;
  int maxLen = 256;
  matchStart_ = pos_;
  int k = 0;
  std::uint32_t h = hash3_;
  while (flags_[h] && k < 253) {
    k++;
    h = ((h << shift_) ^ window_[pos_ + k + 2]) & mask_;
  }
  if (k == 253)
    flags_[h] = 0;
  else
    SearchPass(k, h, maxLen);
  if (!(matchLength_ > k + 2 || k == 0)) {
    maxLen = k + 2;
    SearchPass(0, hash3_, maxLen);
  }
  if (matchStart_ == pos_ || matchLength_ < 3) {
    matchLength_ = 1;
    if (pos_ > D_ + 256) {
      std::uint32_t p = head2_[hash2_];
      for (int guard = 0; guard < 256 && p > pos_ - 256 && p < pos_; guard++) {
        if (window_[p] == window_[pos_] && window_[p + 1] == window_[pos_ + 1]) {
          matchLength_ = 2;
          matchStart_ = p;
          break;
        }
        p = chain2_[p & 255];
      }
    }
  }
  Insert();
}

void Encoder::ClampMatch() {
  std::uint32_t dist = pos_ - matchStart_;
  if (matchLength_ > lookahead_) {
    if (lookahead_ > 3)
      matchLength_ = lookahead_;
    else if (lookahead_ == 3 && dist - 1 < 8191)
      matchLength_ = 3;
    else
      matchLength_ = 1;
  }
  if (matchLength_ <= 4) {
    if (big_ ? dist - 1 >= 524288 : dist >= 524288) matchLength_ = 1;
    if ((big_ ? matchLength_ == 3 : matchLength_ <= 3) && dist - 1 > 8191) matchLength_ = 1;
  }
  if (matchLength_ < 1) matchLength_ = 1;
}

void Encoder::LzParse() {
  bytesDone_ = 0;
  while (lookahead_ > 0) {
    prevLength_ = matchLength_;
    matchLength_--;
    prevDistance_ = pos_ - matchStart_;
    Advance();
    FindLongestMatch();
    ClampMatch();
    if (prevLength_ >= matchLength_ && prevLength_ >= 2) {
      std::uint32_t k = prevDistance_ - 1 > 8191 ? 2 : (prevDistance_ - 1 > 255 ? 1 : 0);
      RecordMatch(static_cast<std::uint32_t>(prevLength_) - k - 2, prevDistance_);
      bytesDone_ += static_cast<std::uint32_t>(prevLength_);
      for (int i = 0; i < prevLength_ - 2; i++) {
        Advance();
        Insert();
      }
      Advance();
      matchLength_ = 1;
      FindLongestMatch();
      ClampMatch();
    } else {
      RecordLiteral(window_[pos_ - 1]);
      bytesDone_++;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Symbols and blocks

void Encoder::RecordLiteral(std::uint8_t b) {
  if (symbols_.size() == 0) return;
  if (static_cast<int>(count_) == kBlockSymbols) {
    EncodeBlock();
    count_ = 0;
  }
  symbols_[count_] = b;
  extra_[count_] = 0;
  extraBits_[count_] = 0;
  lengthSyms_[count_] = 0;
  count_++;
}

void Encoder::RecordMatch(std::uint32_t lengthCode, std::uint32_t distance) {
  if (static_cast<int>(count_) == kBlockSymbols) {
    EncodeBlock();
    count_ = 0;
  }
  std::uint32_t d = distance - 1;
  std::uint32_t k = d > 8191 ? 2 : (d > 255 ? 1 : 0);
  int j = -1;
  for (int m = 0; m < 4; m++)
    if (recent_[(recentIndex_ - m) & 3] == d) {
      j = m;
      break;
    }
  if (j >= 0 && !(j >= 2 && lengthCode == 0)) {
    std::uint32_t L = lengthCode + 2 + k;
    if (!(L == 258 && j < 2)) {
      for (int m = j; m >= 0; m--)
        recent_[(recentIndex_ - m) & 3] = recent_[(recentIndex_ - m + 1) & 3];
      recent_[recentIndex_] = d;
      symbols_[count_] = 256 + static_cast<std::uint32_t>(j);
      extra_[count_] = 0;
      extraBits_[count_] = 0;
      lengthSyms_[count_] = j < 2 ? L - 2 : L - 3;
      count_++;
      return;
    }
  }
  std::uint32_t n = BitLength(d);
  recentIndex_ = (recentIndex_ + 1) & 3;
  recent_[recentIndex_] = d;
  symbols_[count_] = 260 + n;
  extra_[count_] = d;
  extraBits_[count_] = n;
  lengthSyms_[count_] = lengthCode;
  count_++;
}

namespace {
class EncoderBits : public BitSink {
 public:
  explicit EncoderBits(std::function<void(int, std::uint32_t)> f) : f_(std::move(f)) {}
  void Put(int count, std::uint32_t value) override { f_(count, value); }

 private:
  std::function<void(int, std::uint32_t)> f_;
};
}  // namespace

void Encoder::EncodeBlock() {
  Tree mainTree(282, 11), lenTree(256, 11);
  TreeBuilder b;
  for (std::uint32_t i = 0; i < count_; i++) {
    mainTree.freq[symbols_[i]]++;
    if (symbols_[i] >= 256) lenTree.freq[lengthSyms_[i]]++;
  }
  EncoderBits bits([this](int c, std::uint32_t v) { PutBits(c, v); });
  Build(mainTree, b);
  WriteWidths(bits, mainTree, b);
  Build(lenTree, b);
  WriteWidths(bits, lenTree, b);
  PutBits(15, count_ & 0x7FFF);
  for (std::uint32_t i = 0; i < count_; i++) {
    std::uint32_t s = symbols_[i];
    PutBits(mainTree.width[s], mainTree.code[s]);
    if (s >= 260 && extraBits_[i] > 1) {
      int n = static_cast<int>(extraBits_[i]) - 1;
      PutBits(n, extra_[i] & ((1u << n) - 1));
    }
    if (s >= 256) PutBits(lenTree.width[lengthSyms_[i]], lenTree.code[lengthSyms_[i]]);
  }
}

void Encoder::Finish() {
  EncodeBlock();
  count_ = 0;
  FlushBits();
}

// ---------------------------------------------------------------------------------------------
// Bit writer

void Encoder::PutWord(std::uint32_t v) {
  if (outBuf_.size() + 4 > kOutBuffer) FlushOutput();
  outBuf_.push_back(static_cast<std::uint8_t>(v));
  outBuf_.push_back(static_cast<std::uint8_t>(v >> 8));
  outBuf_.push_back(static_cast<std::uint8_t>(v >> 16));
  outBuf_.push_back(static_cast<std::uint8_t>(v >> 24));
}

void Encoder::PutBits(int count, std::uint32_t value) {
  if (count <= 0) return;
  if (accBits_ + count <= 32) {
    acc_ = count == 32 ? value : (acc_ << count) | value;
    accBits_ += count;
  } else if (accBits_ != 32) {
    int over = accBits_ + count - 32;
    acc_ = (acc_ << (32 - accBits_)) | (value >> over);
    PutWord(acc_);
    accBits_ = over;
    acc_ = value & ((1u << over) - 1);
  } else {
    PutWord(acc_);
    acc_ = value;
    accBits_ = count;
  }
}

void Encoder::FlushBits() {
  if (accBits_ != 32) PutBits(32 - accBits_, 0);
  if (accBits_ != 0) PutWord(acc_);
  FlushOutput();
  acc_ = 0;
  accBits_ = 0;
}

void Encoder::FlushOutput() {
  if (status != 0) {
    outBuf_.clear();
    return;
  }
  int n = outBuf_.empty() ? 0 : out_->Write(outBuf_.data(), static_cast<int>(outBuf_.size()));
  if (n > 0) packedWritten += static_cast<std::uint32_t>(n);
  if (progress && !progress(bytesDone_, bytesTotal_)) {
    status = 2926;
    lookahead_ = std::min(lookahead_, 300);
  }
  if (static_cast<std::int64_t>(packedWritten) > static_cast<std::int64_t>(bytesTotal_))
    storedFallback = true;
  if (n != static_cast<int>(outBuf_.size())) status = 101;
  outBuf_.clear();
}

// ---------------------------------------------------------------------------------------------

void Encoder::PackFile(PackSource* in, PackSink* out, std::uint32_t size, bool continueStream) {
  in_ = in;
  out_ = out;
  crc = 0xFFFFFFFFu;
  packedWritten = 0;
  bytesRead = 0;
  storedFallback = false;
  status = 0;
  outBuf_.clear();
  acc_ = 0;
  accBits_ = 0;
  if (continueStream && started_)
    LzContinue();
  else
    LzStart();
  started_ = true;
  count_ = 0;
  recentIndex_ = 0;
  std::memset(recent_, 0, sizeof recent_);
  bytesTotal_ = size;
  LzParse();
  Finish();
}

// ---------------------------------------------------------------------------------------------
// Comments

namespace {
class VectorBits : public BitSink {
 public:
  void Put(int count, std::uint32_t value) override {
    if (count <= 0) return;
    if (bits + count <= 32) {
      acc = count == 32 ? value : (acc << count) | value;
      bits += count;
    } else if (bits != 32) {
      int over = bits + count - 32;
      acc = (acc << (32 - bits)) | (value >> over);
      Word(acc);
      bits = over;
      acc = value & ((1u << over) - 1);
    } else {
      Word(acc);
      acc = value;
      bits = count;
    }
  }
  void Word(std::uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Flush() {
    if (bits != 32) Put(32 - bits, 0);
    if (bits != 0) Word(acc);
    acc = 0;
    bits = 0;
  }
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
};
}  // namespace

std::vector<std::uint8_t> PackComment(const std::string& text) {
  const std::size_t length = text.size();
  if (length == 0 || length > 32766) return {};
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::vector<std::uint32_t> syms;
  std::uint32_t table[511] = {};
  std::size_t i = 0;
  while (i < length) {
    std::size_t count = 0;
    if (i >= 2) {
      unsigned h = static_cast<unsigned>(s[i - 2]) + s[i - 1];
      std::uint32_t p = table[h];
      table[h] = static_cast<std::uint32_t>(i);
      if (length - i > 24 && p < i) {
        while (count < 24 && s[p + count] == s[i + count]) count++;
      }
    }
    if (count >= 2) {
      syms.push_back(static_cast<std::uint32_t>(count) + 254);
      i += count;
    } else {
      syms.push_back(s[i]);
      i++;
    }
  }
  Tree t(282, 11);
  for (std::uint32_t v : syms) t.freq[v]++;
  TreeBuilder b;
  Build(t, b);
  VectorBits bits;
  bits.Put(15, static_cast<std::uint32_t>(length));
  WriteWidths(bits, t, b);
  for (std::uint32_t v : syms) bits.Put(t.width[v], t.code[v]);
  bits.Flush();
  return bits.out;
}

}  // namespace ace
