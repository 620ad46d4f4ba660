// Huffman trees built with a heap of nodes; the leaves' depths are the code lengths.
#include "cab_huffman.h"

#include <algorithm>
#include <cstring>

namespace cab {
namespace {

constexpr int kMaxSymbols = 656;
constexpr int kMaxNodes = 2 * kMaxSymbols;

struct Builder {
  std::uint32_t freq[kMaxNodes];
  std::uint8_t depth[kMaxNodes];
  std::int16_t parent[kMaxNodes];
  int heap[kMaxNodes + 1];
  int heapLen = 0;
  bool tieByDepth = false;

  bool Less(int a, int b) const {
    if (freq[a] != freq[b]) return freq[a] < freq[b];
    return tieByDepth && depth[a] <= depth[b];
  }
  void Down(int k) {
    int v = heap[k];
    for (int j = k * 2; j <= heapLen; j *= 2) {
      if (j < heapLen && Less(heap[j + 1], heap[j])) ++j;
      if (Less(v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
    }
    heap[k] = v;
  }
};

}  // namespace

void BuildCodeLengths(const std::uint32_t* freq, int count, int maxLength, LoneSymbols lone,
                      bool tieByDepth, std::uint8_t* lengths) {
  count = std::min(count, kMaxSymbols);
  std::memset(lengths, 0, static_cast<std::size_t>(count));
  Builder b;
  b.tieByDepth = tieByDepth;
  int maxCode = -1;
  for (int i = 0; i < count; ++i) {
    b.freq[i] = freq[i];
    b.depth[i] = 0;
    if (freq[i]) {
      b.heap[++b.heapLen] = i;
      maxCode = i;
    }
  }
  if (lone == LoneSymbols::kLzx) {
    if (b.heapLen == 0) return;
    if (b.heapLen == 1) {
      int extra = b.heap[1] == 0 ? 1 : 0;
      b.freq[extra] = 1;
      b.heap[++b.heapLen] = extra;
    }
  } else {
    while (b.heapLen < 2) {
      int node = maxCode < 2 ? ++maxCode : 0;
      if (node >= count) break;
      b.freq[node] = 1;
      b.heap[++b.heapLen] = node;
    }
    if (b.heapLen < 2) {
      if (b.heapLen == 1) lengths[b.heap[1]] = 1;
      return;
    }
  }
  for (int k = b.heapLen / 2; k >= 1; --k) b.Down(k);

  // Merge the two smallest until one node is left; remember the order nodes left the heap.
  int order[kMaxNodes];
  int orderLen = 0;
  int next = count;
  while (b.heapLen >= 2) {
    int n = b.heap[1];
    b.heap[1] = b.heap[b.heapLen--];
    b.Down(1);
    int m = b.heap[1];
    order[orderLen++] = n;
    order[orderLen++] = m;
    b.freq[next] = b.freq[n] + b.freq[m];
    b.depth[next] = static_cast<std::uint8_t>(std::max(b.depth[n], b.depth[m]) + 1);
    b.parent[n] = b.parent[m] = static_cast<std::int16_t>(next);
    b.heap[1] = next++;
    b.Down(1);
  }
  int root = b.heap[1];
  std::uint8_t len[kMaxNodes];
  len[root] = 0;
  int perLength[17] = {};
  bool overflow = false;
  for (int i = orderLen - 1; i >= 0; --i) {
    int n = order[i];
    int bits = len[b.parent[n]] + 1;
    if (bits > maxLength) {
      bits = maxLength;
      overflow = true;
    }
    len[n] = static_cast<std::uint8_t>(bits);
    if (n < count) perLength[bits]++;
  }
  if (overflow) {
    // The capped lengths over-fill the code space: move codes down from the deepest level
    // below the limit until the Kraft sum fits exactly.
    auto kraft = [&] {
      std::uint64_t sum = 0;
      for (int l = 1; l <= maxLength; ++l) sum += static_cast<std::uint64_t>(perLength[l]) << (maxLength - l);
      return sum;
    };
    const std::uint64_t full = std::uint64_t{1} << maxLength;
    while (kraft() > full) {
      int bits = maxLength - 1;
      while (bits > 0 && perLength[bits] == 0) --bits;
      if (bits == 0) break;
      perLength[bits]--;
      perLength[bits + 1] += 2;
      perLength[maxLength]--;
    }
    // Hand the lengths out again, longest first, in the order the leaves left the heap.
    int at = 0;
    for (int bits = maxLength; bits >= 1; --bits) {
      for (int k = perLength[bits]; k > 0 && at < orderLen;) {
        int n = order[at++];
        if (n >= count) continue;
        len[n] = static_cast<std::uint8_t>(bits);
        --k;
      }
    }
  }
  for (int i = 0; i < orderLen; ++i)
    if (order[i] < count) lengths[order[i]] = len[order[i]];
}

void BuildCanonicalCodes(const std::uint8_t* lengths, int count, bool reversed,
                         std::uint16_t* codes) {
  int perLength[17] = {};
  for (int i = 0; i < count; ++i) perLength[lengths[i]]++;
  perLength[0] = 0;
  std::uint32_t next[18] = {};
  std::uint32_t code = 0;
  for (int l = 1; l <= 16; ++l) {
    code = (code + static_cast<std::uint32_t>(perLength[l - 1])) << 1;
    next[l] = code;
  }
  for (int i = 0; i < count; ++i) {
    int l = lengths[i];
    if (l == 0) {
      codes[i] = 0;
      continue;
    }
    std::uint32_t c = next[l]++;
    if (reversed) {
      std::uint32_t r = 0;
      for (int k = 0; k < l; ++k) r |= ((c >> k) & 1u) << (l - 1 - k);
      c = r;
    }
    codes[i] = static_cast<std::uint16_t>(c);
  }
}

}  // namespace cab
