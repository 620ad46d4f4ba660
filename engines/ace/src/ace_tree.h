// The Huffman tree builder of the ACE encoder: a heap of nodes ordered by frequency and depth
// and widths limited to a tree's longest code. The encryption engine's packer builds its codes
// with it too.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ace {

// Heap positions: room for the nodes of the largest alphabet built here (298 symbols).
constexpr int kHeapSize = 597;

// One Huffman tree: symbols first, then inner nodes.
struct Tree {
  int elems = 0;
  int maxWidth = 11;
  int maxCode = 0;
  std::vector<std::uint32_t> freq, parent;
  std::vector<std::uint16_t> code;
  std::vector<std::uint8_t> width;
  Tree(int e, int w) : elems(e), maxWidth(w) {
    freq.assign(2 * e + 1, 0);
    parent.assign(2 * e + 1, 0);
    code.assign(2 * e + 1, 0);
    width.assign(2 * e + 1, 0);
  }
  void Clear() {
    std::fill(freq.begin(), freq.end(), 0);
    std::fill(parent.begin(), parent.end(), 0);
    std::fill(code.begin(), code.end(), 0);
    std::fill(width.begin(), width.end(), 0);
    maxCode = 0;
  }
};

struct TreeBuilder {
  int heap[kHeapSize + 1] = {};
  int heapLen = 0, heapMax = 0;
  std::uint8_t depth[kHeapSize + 1] = {};
  std::uint16_t widthCount[16] = {};

  bool Smaller(const Tree& t, int n, int m) const {
    return t.freq[n] < t.freq[m] || (t.freq[n] == t.freq[m] && depth[n] <= depth[m]);
  }
  void DownHeap(const Tree& t, int k) {
    int v = heap[k];
    int j = k << 1;
    while (j <= heapLen) {
      if (j < heapLen && Smaller(t, heap[j + 1], heap[j])) j++;
      if (Smaller(t, v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
      j <<= 1;
    }
    heap[k] = v;
  }
  void GenBitLengths(Tree& t) {
    std::memset(widthCount, 0, sizeof widthCount);
    t.width[heap[heapMax]] = 0;
    int overflow = 0;
    for (int h = heapMax + 1; h < kHeapSize; h++) {
      int n = heap[h];
      int bits = t.width[t.parent[n]] + 1;
      if (bits > t.maxWidth) {
        bits = t.maxWidth;
        overflow++;
      }
      t.width[n] = static_cast<std::uint8_t>(bits);
      if (n <= t.maxCode) widthCount[bits]++;
    }
    if (overflow == 0) return;
    do {
      int bits = t.maxWidth - 1;
      while (widthCount[bits] == 0) bits--;
      widthCount[bits]--;
      widthCount[bits + 1] += 2;
      widthCount[t.maxWidth]--;
      overflow -= 2;
    } while (overflow > 0);
    int h = kHeapSize;
    for (int bits = t.maxWidth; bits >= 1; bits--) {
      int k = widthCount[bits];
      while (k > 0) {
        int m = heap[--h];
        if (m > t.maxCode) continue;
        t.width[m] = static_cast<std::uint8_t>(bits);
        k--;
      }
    }
  }
  // Widths of at most t.maxWidth bits for the frequencies; widthCount holds the count per
  // width afterwards.
  void BuildWidths(Tree& t) {
    heapLen = 0;
    heapMax = kHeapSize;
    std::memset(depth, 0, sizeof depth);
    int maxCode = -1;
    for (int n = 0; n < t.elems; n++) {
      if (t.freq[n]) {
        heap[++heapLen] = n;
        maxCode = n;
        depth[n] = 0;
      } else {
        t.parent[n] = 0;
        t.width[n] = 0;
      }
    }
    while (heapLen < 2) {
      int node = maxCode < 2 ? ++maxCode : 0;
      heap[++heapLen] = node;
      t.freq[node] = 1;
      depth[node] = 0;
    }
    t.maxCode = maxCode;
    for (int k = heapLen / 2; k >= 1; k--) DownHeap(t, k);
    int next = t.elems;
    do {
      int n = heap[1];
      heap[1] = heap[heapLen--];
      DownHeap(t, 1);
      int m = heap[1];
      heap[--heapMax] = n;
      heap[--heapMax] = m;
      t.freq[next] = t.freq[n] + t.freq[m];
      depth[next] = static_cast<std::uint8_t>(std::max(depth[n], depth[m]) + 1);
      t.parent[n] = t.parent[m] = static_cast<std::uint32_t>(next);
      heap[1] = next++;
      DownHeap(t, 1);
    } while (heapLen >= 2);
    heap[--heapMax] = heap[1];
    GenBitLengths(t);
  }
};

}  // namespace ace
