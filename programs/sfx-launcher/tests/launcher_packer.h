// The test side's packer for the launcher: the stub in the launcher's packed form, with the
// same trees as the launcher's decoder. Greedy LZ77 over hash chains.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher_codec.h"

namespace launcher {

class BitWriter {
 public:
  void Bits(int n, std::uint32_t v) {
    for (int i = n - 1; i >= 0; --i) {
      cur_ = static_cast<std::uint8_t>((cur_ << 1) | ((v >> i) & 1u));
      if (++used_ == 8) {
        out.push_back(cur_);
        cur_ = 0;
        used_ = 0;
      }
    }
  }
  void Flush() {
    if (used_) out.push_back(static_cast<std::uint8_t>(cur_ << (8 - used_)));
    used_ = 0;
    cur_ = 0;
  }
  std::vector<std::uint8_t> out;

 private:
  std::uint8_t cur_ = 0;
  int used_ = 0;
};

// The code of a symbol in the tree: the branches from the root down to its leaf.
inline void PutPath(const Tree& t, int node, BitWriter& w) {
  std::uint32_t bits[2 * kLiteralSymbols + 3];
  int n = 0;
  while (t.At(node).parent != -1) {
    int parent = t.At(node).parent;
    bits[n++] = static_cast<std::uint32_t>(node - t.At(parent).value);
    node = parent;
  }
  while (n > 0) w.Bits(1, bits[--n]);
}

inline void EncodeSymbol(Tree& t, BitWriter& w, int s) {
  if (t.Known(s)) {
    PutPath(t, t.NodeOf(s), w);
  } else {
    PutPath(t, t.NodeOf(t.Escape()), w);
    w.Bits(t.RawBits(), static_cast<std::uint32_t>(s));
    t.Insert(s);
  }
  t.Update(s);
}

// A literal byte.
inline void PutLiteral(Trees& tr, BitWriter& w, std::uint8_t b) { EncodeSymbol(tr.literal, w, b); }

// A match; the caller keeps to what the format allows (2: distance <= 256, 3: < 8192).
inline void PutMatch(Trees& tr, BitWriter& w, std::uint32_t length, std::uint32_t distance) {
  int symbol = static_cast<int>(length) + 252 + (distance < kWindow ? 1 : 0) + (distance <= 256 ? 1 : 0);
  EncodeSymbol(tr.literal, w, symbol);
  std::uint32_t d = distance - 1;
  int code = 0;
  while ((d >> code) != 0) ++code;
  EncodeSymbol(tr.distance, w, code);
  if (code > 1) w.Bits(code - 1, d - (1u << (code - 1)));
}

inline int MaxLength(std::uint32_t distance) { return distance <= 256 ? 257 : 258; }

// The packed form: the 32-bit size, then the stream.
inline std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& data) {
  auto tr = std::make_unique<Trees>();
  tr->Init();
  BitWriter w;
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  std::vector<std::int32_t> head(1 << 15, -1), prev(n, -1);
  auto hash = [&](std::uint32_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & 0x7FFF;
  };
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t bestLen = 0, bestDist = 0;
    if (i + 2 < n) {
      int tries = 64;
      for (std::int32_t c = head[hash(i)]; c >= 0 && tries-- > 0; c = prev[c]) {
        std::uint32_t dist = i - static_cast<std::uint32_t>(c);
        if (dist >= kWindow) break;
        std::uint32_t len = 0, max = static_cast<std::uint32_t>(MaxLength(dist));
        while (len < max && i + len < n && data[c + len] == data[i + len]) ++len;
        bool allowed = len >= 4 || (len == 3) || (len == 2 && dist <= 256);
        if (allowed && len > bestLen) {
          bestLen = len;
          bestDist = dist;
        }
      }
    }
    std::uint32_t step = bestLen >= 3 ? bestLen : 1;
    if (bestLen >= 3)
      PutMatch(*tr, w, bestLen, bestDist);
    else
      PutLiteral(*tr, w, data[i]);
    for (std::uint32_t k = 0; k < step; ++k, ++i) {
      if (i + 2 < n) {
        std::uint32_t h = hash(i);
        prev[i] = head[h];
        head[h] = static_cast<std::int32_t>(i);
      }
    }
  }
  w.Flush();
  std::vector<std::uint8_t> out(4);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(n >> (8 * k));
  out.insert(out.end(), w.out.begin(), w.out.end());
  return out;
}

// Unpacks a packed form in memory (the decoder of the launcher); false when it fails.
inline bool Unpack(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& out) {
  struct Source {
    const std::vector<std::uint8_t>* p;
    std::size_t at = 4;
    bool Next(std::uint8_t& b) {
      if (at >= p->size()) return false;
      b = (*p)[at++];
      return true;
    }
  } src{&packed};
  struct Sink {
    std::vector<std::uint8_t>* o;
    std::vector<std::uint32_t> writes;
    bool Write(const std::uint8_t* d, std::uint32_t n) {
      o->insert(o->end(), d, d + n);
      writes.push_back(n);
      return true;
    }
  } sink{&out, {}};
  if (packed.size() < 4) return false;
  std::uint32_t size = packed[0] | (packed[1] << 8) | (packed[2] << 16) |
                       (static_cast<std::uint32_t>(packed[3]) << 24);
  auto tr = std::make_unique<Trees>();
  auto window = std::make_unique<std::uint8_t[]>(kWindow);
  return UnpackStub(*tr, src, size, sink, window.get());
}

}  // namespace launcher
