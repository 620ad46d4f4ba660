// The packed stub behind the self-extractor launcher: adaptive Huffman trees for literals and
// lengths and for distances, and LZ77 over an 8,192-byte window.
//
// Header only and free of every library (the launcher has no run-time library); the test side
// packs with the same trees.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace launcher {

constexpr uint32_t kWindow = 8192;
constexpr uint32_t kStubOffset = 8192;  // the launcher's own image ends here

struct Node {
  uint32_t weight;
  int32_t parent;  // -1: the root
  int32_t value;   // a leaf's symbol, an internal node's first child
  bool leaf;
};

// One adaptive tree over `symbols` symbols plus a preset and an escape symbol; storage for
// 2 x symbols + 3 nodes and symbols + 2 map entries is the caller's.
class Tree {
 public:
  void Init(Node* nodes, int32_t* map, int symbols, int rawBits, uint32_t limit) {
    nodes_ = nodes;
    map_ = map;
    symbols_ = symbols;
    preset_ = symbols;
    escape_ = symbols + 1;
    rawBits_ = rawBits;
    limit_ = limit;
    for (int i = 0; i < symbols + 2; ++i) map_[i] = -1;
    nodes_[0] = Node{2, -1, 1, false};
    nodes_[1] = Node{1, 0, preset_, true};
    nodes_[2] = Node{1, 0, escape_, true};
    map_[preset_] = 1;
    map_[escape_] = 2;
    count_ = 3;
  }

  int Escape() const { return escape_; }
  int RawBits() const { return rawBits_; }
  int Symbols() const { return symbols_; }
  bool Known(int s) const { return s >= 0 && s < symbols_ + 2 && map_[s] >= 0; }
  int Count() const { return count_; }
  const Node& At(int i) const { return nodes_[i]; }
  int NodeOf(int s) const { return map_[s]; }

  // A new symbol behind the last leaf. False when the tree has no room or knows it already
  // (damaged input).
  bool Insert(int s) {
    if (s < 0 || s >= symbols_ || map_[s] >= 0 || count_ + 2 > 2 * symbols_ + 3) return false;
    int n = count_;
    nodes_[n] = nodes_[n - 1];
    nodes_[n].parent = n - 1;
    map_[nodes_[n].value] = n;
    nodes_[n - 1].leaf = false;
    nodes_[n - 1].value = n;
    nodes_[n + 1] = Node{0, n - 1, s, true};
    map_[s] = n + 1;
    count_ += 2;
    return true;
  }

  void Update(int s) {
    if (nodes_[0].weight >= limit_) Rescale();
    int i = map_[s];
    while (i != -1) {
      uint32_t w = ++nodes_[i].weight;
      int a = i;
      while (a > 0 && nodes_[a - 1].weight < w) --a;
      if (a != i) {
        Swap(i, a);
        i = a;
      }
      i = nodes_[i].parent;
    }
  }

 private:
  void Place(int at) {
    if (nodes_[at].leaf) {
      map_[nodes_[at].value] = at;
    } else {
      nodes_[nodes_[at].value].parent = at;
      nodes_[nodes_[at].value + 1].parent = at;
    }
  }

  void Swap(int i, int a) {
    Node t = nodes_[i];
    int32_t pi = nodes_[i].parent, pa = nodes_[a].parent;
    nodes_[i] = nodes_[a];
    nodes_[a] = t;
    nodes_[i].parent = pi;
    nodes_[a].parent = pa;
    Place(i);
    Place(a);
  }

  void Rescale() {
    // The leaves, in their order, to the end of the array, their weights halved.
    int j = count_ - 1;
    for (int i = count_ - 1; i >= 0; --i) {
      if (!nodes_[i].leaf) continue;
      nodes_[j] = nodes_[i];
      nodes_[j].weight = (nodes_[j].weight + 1) / 2;
      --j;
    }
    // The internal nodes again, from the last pair of children to the root.
    int n = j;
    int c = count_ - 2;
    while (n >= 0) {
      uint32_t w = nodes_[c].weight + nodes_[c + 1].weight;
      int k = n;
      while (k + 1 < count_ && nodes_[k + 1].weight > w) ++k;
      for (int m = n; m < k; ++m) nodes_[m] = nodes_[m + 1];
      nodes_[k] = Node{w, 0, c, false};
      c -= 2;
      --n;
    }
    for (int i = count_ - 1; i >= 0; --i) Place(i);
    nodes_[0].parent = -1;
  }

  Node* nodes_ = nullptr;
  int32_t* map_ = nullptr;
  int symbols_ = 0, preset_ = 0, escape_ = 0, rawBits_ = 0, count_ = 0;
  uint32_t limit_ = 0;
};

constexpr int kLiteralSymbols = 512;  // 0-255 bytes, 256-511 match lengths
constexpr int kLiteralRawBits = 9;
constexpr uint32_t kLiteralLimit = 1024;
constexpr int kDistanceSymbols = 30;
constexpr int kDistanceRawBits = 4;
constexpr uint32_t kDistanceLimit = 256;

// Storage of both trees.
struct Trees {
  Node literalNodes[2 * kLiteralSymbols + 3];
  int32_t literalMap[kLiteralSymbols + 2];
  Node distanceNodes[2 * kDistanceSymbols + 3];
  int32_t distanceMap[kDistanceSymbols + 2];
  Tree literal;
  Tree distance;
  void Init() {
    literal.Init(literalNodes, literalMap, kLiteralSymbols, kLiteralRawBits, kLiteralLimit);
    distance.Init(distanceNodes, distanceMap, kDistanceSymbols, kDistanceRawBits, kDistanceLimit);
  }
};

// The length a symbol of 256 and above stands for at a distance.
inline uint32_t MatchLength(int symbol, uint32_t distance) {
  uint32_t length = static_cast<uint32_t>(symbol) - 252;
  if (distance < kWindow) --length;
  if (distance <= 256) --length;
  return length;
}

// Bits from the most significant bit of each byte down; the source answers the next byte, or
// false at the end of its input.
template <class Source>
class BitReader {
 public:
  explicit BitReader(Source& s) : source_(s) {}
  // False once the input has ended.
  bool Bits(int n, uint32_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
      if (left_ == 0) {
        if (!source_.Next(byte_)) return false;
        left_ = 8;
      }
      --left_;
      out = (out << 1) | ((byte_ >> left_) & 1u);
    }
    return true;
  }

 private:
  Source& source_;
  uint8_t byte_ = 0;
  int left_ = 0;
};

template <class Source>
bool DecodeSymbol(Tree& t, BitReader<Source>& in, int& symbol) {
  int i = 0;
  while (!t.At(i).leaf) {
    uint32_t bit;
    if (!in.Bits(1, bit)) return false;
    i = t.At(i).value + static_cast<int>(bit);
  }
  symbol = t.At(i).value;
  if (symbol == t.Escape()) {
    uint32_t raw;
    if (!in.Bits(t.RawBits(), raw) || !t.Insert(static_cast<int>(raw))) return false;
    symbol = static_cast<int>(raw);
  }
  t.Update(symbol);
  return true;
}

// UnpackStub: decodes `size` bytes into the window, handing every full window and the rest
// at the end to sink.Write(data, n) (false: stop). Stops, answering false, when the input ends
// or holds what no packer writes, so that a damaged file never runs on.
template <class Source, class Sink>
bool UnpackStub(Trees& trees, Source& source, uint32_t size, Sink& sink, uint8_t* window) {
  trees.Init();
  for (uint32_t i = 0; i < kWindow; ++i) window[i] = 0;
  BitReader<Source> in(source);
  uint32_t p = 0;
  uint32_t r = size;
  while (r > 0) {
    int s;
    if (!DecodeSymbol(trees.literal, in, s)) return false;
    if (s <= 255) {
      window[p++] = static_cast<uint8_t>(s);
      --r;
    } else {
      if (s > 511) return false;
      int d;
      if (!DecodeSymbol(trees.distance, in, d) || d >= kDistanceSymbols) return false;
      uint32_t distance = 1;
      if (d > 0) {
        uint32_t extra;
        if (!in.Bits(d - 1, extra)) return false;
        distance = (1u << (d - 1)) + extra + 1;
      }
      uint32_t length = MatchLength(s, distance);
      if (length > r) length = r;
      r -= length;
      while (length-- > 0) {
        window[p] = window[(p - distance) & (kWindow - 1)];
        if (++p == kWindow) {
          if (!sink.Write(window, kWindow)) return false;
          p = 0;
        }
      }
      continue;
    }
    if (p == kWindow) {
      if (!sink.Write(window, kWindow)) return false;
      p = 0;
    }
  }
  return p == 0 || sink.Write(window, p);
}

}  // namespace launcher
