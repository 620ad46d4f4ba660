// Method 1 compressor: lazy LZ77 parse over hash chains and static Huffman blocks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "arj_core.h"

namespace arj {

namespace {

constexpr int kNC = 510, kNT = 19, kNP = 17;
constexpr std::uint32_t kHalf = 32768;
constexpr std::uint32_t kMaxMatch = 256;
constexpr std::uint32_t kMaxDistance = 26623;  // bytes back
constexpr std::uint32_t kBufSize = 2 * kHalf + kMaxMatch + 8;
constexpr std::size_t kOutPiece = 16384;
constexpr std::size_t kBlockTokens = 32000;

class BitWriter {
 public:
  BitWriter(ByteSink& out, std::uint32_t limit) : out_(out), limit_(limit) { buf_.reserve(kOutPiece); }
  void Put(int n, std::uint32_t v) {
    for (int i = n - 1; i >= 0; i--) {
      cur_ = static_cast<std::uint8_t>((cur_ << 1) | ((v >> i) & 1));
      if (++bits_ == 8) {
        Byte(cur_);
        cur_ = 0;
        bits_ = 0;
      }
    }
  }
  void Finish() {
    if (bits_) Put(8 - bits_, 0);
    Flush();
  }
  bool larger = false;
  bool stopped = false;
  std::uint32_t written = 0;

 private:
  void Byte(std::uint8_t b) {
    buf_.push_back(b);
    if (buf_.size() == kOutPiece) Flush();
  }
  void Flush() {
    if (buf_.empty() || larger || stopped) {
      buf_.clear();
      return;
    }
    if (written + buf_.size() > limit_) {
      larger = true;
    } else if (!out_.Write(buf_.data(), buf_.size(), false)) {
      stopped = true;
    } else {
      written += static_cast<std::uint32_t>(buf_.size());
    }
    buf_.clear();
  }
  ByteSink& out_;
  std::uint32_t limit_;
  std::vector<std::uint8_t> buf_;
  std::uint8_t cur_ = 0;
  int bits_ = 0;
};

// Code lengths of at most 16 bits for the counts; the symbols that occur get a code.
void BuildLengths(const std::uint32_t* freq, int n, std::uint8_t* len) {
  std::memset(len, 0, static_cast<std::size_t>(n));
  struct Node {
    std::uint64_t freq;
    int left, right;
  };
  std::vector<Node> nodes;
  std::vector<int> heap;
  for (int i = 0; i < n; i++)
    if (freq[i]) {
      nodes.push_back({freq[i], -1, i});
      heap.push_back(static_cast<int>(nodes.size()) - 1);
    }
  if (nodes.size() < 2) return;
  auto cmp = [&](int a, int b) {
    return nodes[a].freq != nodes[b].freq ? nodes[a].freq > nodes[b].freq : a > b;
  };
  std::make_heap(heap.begin(), heap.end(), cmp);
  while (heap.size() > 1) {
    std::pop_heap(heap.begin(), heap.end(), cmp);
    int a = heap.back();
    heap.pop_back();
    std::pop_heap(heap.begin(), heap.end(), cmp);
    int b = heap.back();
    heap.pop_back();
    nodes.push_back({nodes[a].freq + nodes[b].freq, a, b});
    heap.push_back(static_cast<int>(nodes.size()) - 1);
    std::push_heap(heap.begin(), heap.end(), cmp);
  }
  // Leaf depths.
  std::vector<int> depth(nodes.size(), 0);
  std::vector<std::pair<int, int>> leaves;  // depth, symbol
  for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; i--) {
    if (nodes[i].left < 0) {
      leaves.push_back({depth[i], nodes[i].right});
    } else {
      depth[nodes[i].left] = depth[i] + 1;
      depth[nodes[i].right] = depth[i] + 1;
    }
  }
  int count[17] = {};
  for (auto& l : leaves) count[std::min(l.first, 16)]++;
  // Over-full code space after the cut at 16 bits: move codes down a level.
  std::uint32_t kraft = 0;
  for (int i = 1; i <= 16; i++) kraft += static_cast<std::uint32_t>(count[i]) << (16 - i);
  while (kraft > 0x10000u) {
    count[16]--;
    for (int i = 15; i > 0; i--)
      if (count[i]) {
        count[i]--;
        count[i + 1] += 2;
        break;
      }
    kraft = 0;
    for (int i = 1; i <= 16; i++) kraft += static_cast<std::uint32_t>(count[i]) << (16 - i);
  }
  // Longest codes to the rarest symbols.
  std::sort(leaves.begin(), leaves.end(), [&](const auto& a, const auto& b) {
    if (freq[a.second] != freq[b.second]) return freq[a.second] < freq[b.second];
    return a.second > b.second;
  });
  std::size_t k = 0;
  for (int l = 16; l >= 1; l--)
    for (int c = 0; c < count[l]; c++) len[leaves[k++].second] = static_cast<std::uint8_t>(l);
}

void MakeCodes(const std::uint8_t* len, int n, std::uint16_t* code) {
  int count[17] = {};
  for (int i = 0; i < n; i++) count[len[i]]++;
  count[0] = 0;
  std::uint32_t next[18] = {};
  std::uint32_t c = 0;
  for (int l = 1; l <= 16; l++) {
    c = (c + static_cast<std::uint32_t>(count[l - 1])) << 1;
    next[l] = c;
  }
  for (int i = 0; i < n; i++)
    if (len[i]) code[i] = static_cast<std::uint16_t>(next[len[i]]++);
}

int UsedSymbols(const std::uint32_t* freq, int n, int* only) {
  int used = 0;
  *only = 0;
  for (int i = 0; i < n; i++)
    if (freq[i]) {
      used++;
      *only = i;
    }
  return used;
}

class Encoder {
 public:
  Encoder(ByteSource& src, std::uint32_t size, ByteSink& out, int rate)
      : src_(src), size_(size), bw_(out, size) {
    if (rate < 1 || rate > 4) rate = 1;
    static const int budgets[4][2] = {{6, 8}, {5, 16}, {16, 32}, {48, 256}};
    budgetStep_ = budgets[rate - 1][0];
    budgetAfterMatch_ = budgets[rate - 1][1];
    buf_.reset(new std::uint8_t[kBufSize]());
    head_.assign(32768, 0);
    prev_.assign(32768, 0);
  }

  EncodeResult Run() {
    Fill();
    std::uint32_t pos = 0;
    bool pendingValid = false;
    std::uint32_t pendLen = 0, pendDist = 0;
    bool afterMatch = false;
    while (pos < avail_ && !Stop()) {
      if (!eof_ && avail_ - pos < kMaxMatch + 2) {
        pos = Slide(pos);
        continue;
      }
      Insert(pos);
      std::uint32_t curLen = 0, curDist = 0;
      Search(pos, afterMatch ? budgetAfterMatch_ : budgetStep_, curLen, curDist);
      afterMatch = false;
      if (pendingValid && pendLen >= 3 && pendLen >= curLen) {
        Match(pendLen, pendDist);
        std::uint32_t end = pos - 1 + pendLen;
        for (std::uint32_t p = pos + 1; p < end; p++) {
          if (!eof_ && avail_ - p < kMaxMatch + 2) {
            std::uint32_t shift = p - Slide(p);
            p -= shift;
            end -= shift;
          }
          Insert(p);
        }
        pos = end;
        pendingValid = false;
        afterMatch = true;
        continue;
      }
      if (pendingValid) Literal(buf_[pos - 1]);
      pendingValid = true;
      pendLen = curLen;
      pendDist = curDist;
      pos++;
    }
    if (pendingValid && !Stop()) {
      if (pendLen >= 3)
        Match(pendLen, pendDist);
      else
        Literal(buf_[pos - 1]);
    }
    EncodeResult r;
    r.read = read_;
    r.readError = readError_;
    if (!Stop()) {
      // The data end with the last code's byte: a byte more is damage to 7-Zip.
      SendBlock();
      bw_.Finish();
    }
    r.packed = bw_.written;
    r.larger = bw_.larger;
    r.stopped = bw_.stopped;
    return r;
  }

 private:
  bool Stop() const { return bw_.larger || bw_.stopped || readError_; }

  void Fill() {
    while (!eof_ && avail_ < kBufSize) {
      std::uint32_t want = std::min(kBufSize - avail_, size_ - read_);
      if (want == 0) {
        eof_ = true;
        break;
      }
      int n = src_.Read(buf_.get() + avail_, static_cast<int>(want));
      if (n <= 0) {
        if (n < 0) readError_ = true;
        eof_ = true;
        break;
      }
      avail_ += static_cast<std::uint32_t>(n);
      read_ += static_cast<std::uint32_t>(n);
      if (read_ >= size_) eof_ = true;
    }
  }

  // Moves the window down by 32 KB when it has that much behind pos; returns the new pos.
  std::uint32_t Slide(std::uint32_t pos) {
    if (pos >= kHalf) {
      std::memmove(buf_.get(), buf_.get() + kHalf, avail_ - kHalf);
      avail_ -= kHalf;
      pos -= kHalf;
      base_ += kHalf;
      for (auto& h : head_) h = h > kHalf ? h - kHalf : 0;
      for (auto& h : prev_) h = h > kHalf ? h - kHalf : 0;
    }
    Fill();
    return pos;
  }

  std::uint32_t Hash(std::uint32_t p) const {
    return ((((static_cast<std::uint32_t>(buf_[p]) << 5) ^ buf_[p + 1]) << 5) ^ buf_[p + 2]) & 0x7FFF;
  }
  // Positions are stored + 1 (0: none); prev_ is indexed by the absolute position.
  void Insert(std::uint32_t p) {
    if (p + 2 >= avail_) return;
    std::uint32_t h = Hash(p);
    prev_[(base_ + p) & 0x7FFF] = head_[h];
    head_[h] = p + 1;
  }

  void Search(std::uint32_t pos, int budget, std::uint32_t& bestLen, std::uint32_t& bestDist) {
    bestLen = 0;
    std::uint32_t limit = std::min(kMaxMatch, avail_ - pos);
    if (limit < 3) return;
    std::uint32_t cand = prev_[(base_ + pos) & 0x7FFF];
    const std::uint8_t* cur = buf_.get() + pos;
    for (int tries = budget - 1; tries > 0 && cand != 0; tries--) {
      std::uint32_t c = cand - 1;
      if (c >= pos || pos - c > kMaxDistance) break;
      const std::uint8_t* m = buf_.get() + c;
      if (m[bestLen < limit ? bestLen : 0] == cur[bestLen < limit ? bestLen : 0] && m[0] == cur[0]) {
        std::uint32_t l = 0;
        while (l < limit && m[l] == cur[l]) l++;
        std::uint32_t dist = pos - c;
        bool usable = l >= 3 && !(l == 3 && dist > 16384);
        if (usable && l > bestLen) {
          bestLen = l;
          bestDist = dist;
          if (l == limit) break;
        }
      }
      std::uint32_t next = prev_[(base_ + c) & 0x7FFF];
      if (next >= cand) break;  // chains only go back
      cand = next;
    }
  }

  void Literal(std::uint8_t b) { Token(b, 0); }
  void Match(std::uint32_t len, std::uint32_t dist) {
    Token(static_cast<std::uint16_t>(256 + len - 3), static_cast<std::uint16_t>(dist - 1));
  }
  void Token(std::uint16_t sym, std::uint16_t d) {
    sym_.push_back(sym);
    dist_.push_back(d);
    cfreq_[sym]++;
    if (sym >= 256) pfreq_[BitLength(d)]++;
    if (sym_.size() >= kBlockTokens) SendBlock();
  }
  static int BitLength(std::uint32_t v) {
    int n = 0;
    while (v) {
      n++;
      v >>= 1;
    }
    return n;
  }

  void WriteSmallLengths(const std::uint8_t* len, int nn, int nbit, int special) {
    int n = nn;
    while (n > 0 && len[n - 1] == 0) n--;
    bw_.Put(nbit, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
      int k = len[i++];
      if (k <= 6)
        bw_.Put(3, static_cast<std::uint32_t>(k));
      else
        bw_.Put(k - 3, (1u << (k - 3)) - 2);
      if (i == special) {
        while (i < 6 && len[i] == 0) i++;
        bw_.Put(2, static_cast<std::uint32_t>((i - 3) & 3));
      }
    }
  }

  // Runs of the literal/length lengths as code-length symbols; extra: the value bits.
  template <typename F>
  void WalkLiteralLengths(const std::uint8_t* len, F emit) {
    int n = kNC;
    while (n > 0 && len[n - 1] == 0) n--;
    int i = 0;
    while (i < n) {
      int k = len[i++];
      if (k != 0) {
        emit(k + 2, 0, 0);
        continue;
      }
      int run = 1;
      while (i < n && len[i] == 0) {
        i++;
        run++;
      }
      if (run <= 2) {
        for (int r = 0; r < run; r++) emit(0, 0, 0);
      } else if (run <= 18) {
        emit(1, 4, run - 3);
      } else if (run == 19) {
        emit(0, 0, 0);
        emit(1, 4, 15);
      } else {
        emit(2, 9, run - 20);
      }
    }
  }

  void SendBlock() {
    if (sym_.empty() || Stop()) {
      ClearBlock();
      return;
    }
    std::uint8_t clen[kNC], tlen[kNT] = {}, plen[kNP];
    std::uint16_t ccode[kNC] = {}, tcode[kNT] = {}, pcode[kNP] = {};
    bw_.Put(16, static_cast<std::uint32_t>(sym_.size()));
    int only = 0;
    if (UsedSymbols(cfreq_, kNC, &only) < 2) {
      std::memset(clen, 0, sizeof clen);
      bw_.Put(5, 0);
      bw_.Put(5, 0);
      bw_.Put(9, 0);
      bw_.Put(9, static_cast<std::uint32_t>(only));
    } else {
      BuildLengths(cfreq_, kNC, clen);
      MakeCodes(clen, kNC, ccode);
      std::uint32_t tfreq[kNT] = {};
      WalkLiteralLengths(clen, [&](int sym, int, int) { tfreq[sym]++; });
      int tonly = 0;
      if (UsedSymbols(tfreq, kNT, &tonly) < 2) {
        bw_.Put(5, 0);
        bw_.Put(5, static_cast<std::uint32_t>(tonly));
      } else {
        BuildLengths(tfreq, kNT, tlen);
        MakeCodes(tlen, kNT, tcode);
        WriteSmallLengths(tlen, kNT, 5, 3);
      }
      int n = kNC;
      while (n > 0 && clen[n - 1] == 0) n--;
      bw_.Put(9, static_cast<std::uint32_t>(n));
      WalkLiteralLengths(clen, [&](int sym, int bits, int value) {
        if (tlen[sym]) bw_.Put(tlen[sym], tcode[sym]);
        if (bits) bw_.Put(bits, static_cast<std::uint32_t>(value));
      });
    }
    int ponly = 0;
    bool psingle = UsedSymbols(pfreq_, kNP, &ponly) < 2;
    std::memset(plen, 0, sizeof plen);
    if (psingle) {
      bw_.Put(5, 0);
      bw_.Put(5, static_cast<std::uint32_t>(ponly));
    } else {
      BuildLengths(pfreq_, kNP, plen);
      MakeCodes(plen, kNP, pcode);
      WriteSmallLengths(plen, kNP, 5, -1);
    }
    for (std::size_t i = 0; i < sym_.size(); i++) {
      std::uint16_t s = sym_[i];
      if (clen[s]) bw_.Put(clen[s], ccode[s]);
      if (s >= 256) {
        std::uint32_t d = dist_[i];
        int p = BitLength(d);
        if (plen[p]) bw_.Put(plen[p], pcode[p]);
        if (p > 1) bw_.Put(p - 1, d & ((1u << (p - 1)) - 1));
      }
    }
    ClearBlock();
  }
  void ClearBlock() {
    sym_.clear();
    dist_.clear();
    std::memset(cfreq_, 0, sizeof cfreq_);
    std::memset(pfreq_, 0, sizeof pfreq_);
  }

  ByteSource& src_;
  std::uint32_t size_;
  BitWriter bw_;
  int budgetStep_ = 6, budgetAfterMatch_ = 8;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::uint32_t avail_ = 0;
  std::uint32_t base_ = 0;  // absolute position of buf_[0]
  std::uint32_t read_ = 0;
  bool eof_ = false;
  bool readError_ = false;
  std::vector<std::uint32_t> head_, prev_;
  std::vector<std::uint16_t> sym_, dist_;
  std::uint32_t cfreq_[kNC] = {};
  std::uint32_t pfreq_[kNP] = {};
};

}  // namespace

EncodeResult Encode(ByteSource& src, std::uint32_t size, ByteSink& out, int rate) {
  Encoder e(src, size, out, rate);
  return e.Run();
}

}  // namespace arj
