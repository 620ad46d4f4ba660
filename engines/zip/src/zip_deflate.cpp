// Deflate compressor and packed-output stream of the ZIP writer.
#include "zip_deflate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "zk_inflate.h"

namespace zkzip {

namespace {

constexpr int kLiteralCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;
constexpr int kHeapSize = 2 * kLiteralCodes + 1;  // 573
constexpr int kEndBlock = 256;

constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kBitLengthExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::uint8_t kBitLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                              11, 4,  12, 3, 13, 2, 14, 1, 15};

// Window sizes: the lazy parser uses 65,536 bytes, the matcher 65,794; the rest is slack for
// the look-ahead reads of hashing and match comparison near the end of the data.
constexpr std::uint32_t kWindowBytes = 65536 + 1024;
constexpr std::uint32_t kHashSize = 32768;
constexpr std::uint32_t kMaxMatch = 258;
constexpr std::uint32_t kLazyMaxDistance = 32506;

struct LengthTables {
  std::uint8_t lengthCode[256];  // by length - 3
  std::uint16_t baseLength[29];
  std::uint16_t baseDistance[30];
  LengthTables() {
    int length = 0;
    for (int code = 0; code < 28; ++code) {
      baseLength[code] = static_cast<std::uint16_t>(length);
      for (int n = 0; n < (1 << kLengthExtra[code]); ++n) lengthCode[length++] = static_cast<std::uint8_t>(code);
    }
    // Length 258 is code 28 of its own, not code 27 with extra value 31.
    lengthCode[255] = 28;
    baseLength[28] = 255;
    int dist = 0;
    for (int code = 0; code < 30; ++code) {
      baseDistance[code] = static_cast<std::uint16_t>(dist);
      dist += 1 << kDistanceExtra[code];
    }
  }
};
const LengthTables& Tables() {
  static const LengthTables t;
  return t;
}

}  // namespace

ZipDeflater::ZipDeflater() = default;
ZipDeflater::~ZipDeflater() = default;

bool ZipDeflater::AllocDeflateBuffers() {
  litTree_.reset(new (std::nothrow) TreeEntry[kHeapSize]);
  distTree_.reset(new (std::nothrow) TreeEntry[2 * kDistanceCodes + 1]);
  blTree_.reset(new (std::nothrow) TreeEntry[2 * kLengthCodes + 1]);
  distCode_.reset(new (std::nothrow) std::uint32_t[32768]);
  symValue_.reset(new (std::nothrow) std::uint32_t[kSymbolBufferSize]);
  symDist_.reset(new (std::nothrow) std::uint32_t[kSymbolBufferSize]);
  window_.reset(new (std::nothrow) std::uint8_t[kWindowBytes]);
  hashHead_.reset(new (std::nothrow) std::uint32_t[kHashSize]);
  hashChain_.reset(new (std::nothrow) std::uint32_t[kHashSize]);
  longChain_.reset(new (std::nothrow) std::uint8_t[kHashSize]);
  if (!litTree_ || !distTree_ || !blTree_ || !distCode_ || !symValue_ || !symDist_ || !window_ ||
      !hashHead_ || !hashChain_ || !longChain_) {
    FreeDeflateBuffers();
    status = kStatusNoMemory;
    return false;
  }
  std::memset(window_.get(), 0, kWindowBytes);
  const LengthTables& t = Tables();
  for (std::uint32_t code = 0; code < 30; ++code) {
    std::uint32_t first = t.baseDistance[code];
    std::uint32_t n = 1u << kDistanceExtra[code];
    for (std::uint32_t i = 0; i < n && first + i < 32768; ++i) distCode_[first + i] = code;
  }
  litDesc_ = {litTree_.get(), kLengthExtra, 257, kLiteralCodes, 15, -1};
  distDesc_ = {distTree_.get(), kDistanceExtra, 0, kDistanceCodes, 15, -1};
  blDesc_ = {blTree_.get(), kBitLengthExtra, 0, kLengthCodes, 7, -1};
  ClearBlockCounts();
  return true;
}

void ZipDeflater::FreeDeflateBuffers() {
  litTree_.reset();
  distTree_.reset();
  blTree_.reset();
  distCode_.reset();
  symValue_.reset();
  symDist_.reset();
  window_.reset();
  hashHead_.reset();
  hashChain_.reset();
  longChain_.reset();
}

bool ZipDeflater::AllocOutputBuffer() {
  out_.reset(new (std::nothrow) std::uint8_t[kOutputBufferSize]);
  bitBuf_ = 0;
  bitCount_ = 0;
  outFill_ = 0;
  if (!out_) {
    status = kStatusNoMemory;
    return false;
  }
  std::memset(out_.get(), 0, kOutputBufferSize);
  return true;
}

void ZipDeflater::FreeOutputBuffer() {
  out_.reset();
  bitBuf_ = 0;
  bitCount_ = 0;
  outFill_ = 0;
}

void ZipDeflater::ResetPackCounters() {
  counters = PackCounters{};
  lastStep = 0;
  bitBuf_ = 0;
  bitCount_ = 0;
  outFill_ = 0;
}

void ZipDeflater::ReportCodecProgress() {
  if (!io.progress) return;
  std::uint32_t done = counters.bytesDone, total = counters.bytesTotal;
  while (done >= 0x1400000u) {
    done >>= 1;
    total >>= 1;
  }
  int percent = total == 0 ? 0 : static_cast<int>(std::uint64_t{done} * 100 / total);
  if (io.progress(io.user, percent, static_cast<int>(lastStep)) == 0) status = kStatusCancelled;
}

std::uint32_t ZipDeflater::ReadPackInput(std::uint8_t* buffer, std::uint32_t count) {
  if (count == 0) return 0;
  int n = io.read(io.user, buffer, count);
  if (n < 0) {
    status = kStatusAccess;
    return 0;
  }
  if (n > 0) {
    auto got = static_cast<std::uint32_t>(n);
    counters.crc = Crc32Update(counters.crc, buffer, got);
    lastStep = got;
    counters.bytesDone += got;
    ReportCodecProgress();
  }
  return static_cast<std::uint32_t>(n);
}

// ---------------------------------------------------------------------------------------------
// Packed-output buffer

void ZipDeflater::FlushOutputBuffer(std::uint32_t pending, int pendingCount) {
  if (status != kStatusOk) return;
  std::uint32_t written = 0;
  if (outFill_ > 0) {
    if (encryptionOn) EncryptBuffer(keys, out_.get(), outFill_);
    int n = io.write(io.user, out_.get(), outFill_);
    written = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  }
  counters.packedCount += written;
  if (counters.packedCount > counters.bytesTotal) counters.outputExceedsInput = 1;
  if (written < outFill_) {
    status = kStatusDiskFull;
    return;
  }
  for (int i = 0; i < pendingCount; ++i) out_[i] = static_cast<std::uint8_t>(pending >> (8 * i));
  outFill_ = static_cast<std::uint32_t>(pendingCount);
}

void ZipDeflater::AppendWord(std::uint32_t value, int bytes) {
  if (outFill_ + static_cast<std::uint32_t>(bytes) <= kOutputBufferSize) {
    for (int i = 0; i < bytes; ++i) out_[outFill_++] = static_cast<std::uint8_t>(value >> (8 * i));
  } else {
    FlushOutputBuffer(value, bytes);
  }
}

void ZipDeflater::AppendByte(std::uint8_t b) { AppendWord(b, 1); }

bool ZipDeflater::PutBytes(const std::uint8_t* data, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count && status == kStatusOk; ++i) AppendByte(data[i]);
  return status == kStatusOk;
}

void ZipDeflater::PutBits(std::uint32_t value, int n) {
  if (bitCount_ + n <= 32) {
    bitBuf_ |= bitCount_ == 32 ? 0 : value << bitCount_;
    bitCount_ += n;
  } else if (bitCount_ == 32) {
    AppendWord(bitBuf_, 4);
    bitBuf_ = value;
    bitCount_ = n;
  } else {
    int old = bitCount_;
    bitBuf_ |= value << old;
    AppendWord(bitBuf_, 4);
    bitBuf_ = value >> (32 - old);
    bitCount_ = old + n - 32;
  }
}

// Pending bits go out in as many bytes as they fill, and no more: a byte behind the end of the
// stream makes some readers report data after the entry.
void ZipDeflater::DrainBits() {
  int bytes = (bitCount_ + 7) / 8;
  if (bytes == 4)
    AppendWord(bitBuf_, 4);
  else if (bytes > 0)
    for (int i = 0; i < bytes; ++i) AppendWord((bitBuf_ >> (8 * i)) & 0xFF, 1);
  FlushOutputBuffer(0, 0);
  bitBuf_ = 0;
  bitCount_ = 0;
}

void ZipDeflater::FinishBitStream() { DrainBits(); }

// ---------------------------------------------------------------------------------------------
// Symbols and blocks

void ZipDeflater::ClearBlockCounts() {
  for (int n = 0; n < kLiteralCodes; ++n) litTree_[n].freq = 0;
  for (int n = 0; n < kDistanceCodes; ++n) distTree_[n].freq = 0;
  for (int n = 0; n < kLengthCodes; ++n) blTree_[n].freq = 0;
  litTree_[kEndBlock].freq = 1;
  symCount_ = 0;
}

void ZipDeflater::RecordSymbol(std::uint32_t distance, std::uint32_t value) {
  if (symCount_ == kSymbolBufferSize) {
    EmitBlock(false);
    ClearBlockCounts();
  }
  if (distance == 0) {
    litTree_[value].freq++;
  } else {
    litTree_[257 + Tables().lengthCode[value]].freq++;
    distTree_[distCode_[distance - 1]].freq++;
  }
  symValue_[symCount_] = value;
  symDist_[symCount_] = distance;
  ++symCount_;
}

void ZipDeflater::SiftDown(TreeEntry* tree, int k) {
  auto less = [&](int a, int b) {
    return tree[a].freq < tree[b].freq || (tree[a].freq == tree[b].freq && depth_[a] <= depth_[b]);
  };
  int v = heap_[k];
  int j = k << 1;
  while (j <= heapLen_) {
    if (j < heapLen_ && less(heap_[j + 1], heap_[j])) ++j;
    if (less(v, heap_[j])) break;
    heap_[k] = heap_[j];
    k = j;
    j <<= 1;
  }
  heap_[k] = v;
}

void ZipDeflater::BuildCodeTree(CodeTreeInfo& d) {
  TreeEntry* tree = d.tree;
  const int elems = d.elements;
  int maxCode = -1;
  heapLen_ = 0;
  heapMax_ = kHeapSize;
  for (int n = 0; n < elems; ++n) {
    if (tree[n].freq != 0) {
      heap_[++heapLen_] = maxCode = n;
      depth_[n] = 0;
    } else {
      tree[n].len = 0;
    }
  }
  while (heapLen_ < 2) {
    int node = maxCode < 2 ? ++maxCode : 0;
    heap_[++heapLen_] = node;
    tree[node].freq = 1;
    depth_[node] = 0;
  }
  d.maxCode = maxCode;
  for (int n = heapLen_ / 2; n >= 1; --n) SiftDown(tree, n);

  int node = elems;
  do {
    int n = heap_[1];
    heap_[1] = heap_[heapLen_--];
    SiftDown(tree, 1);
    int m = heap_[1];
    heap_[--heapMax_] = n;
    heap_[--heapMax_] = m;
    tree[node].freq = tree[n].freq + tree[m].freq;
    depth_[node] = static_cast<std::uint8_t>(std::max(depth_[n], depth_[m]) + 1);
    tree[n].len = tree[m].len = static_cast<std::uint32_t>(node);
    heap_[1] = node++;
    SiftDown(tree, 1);
  } while (heapLen_ >= 2);
  heap_[--heapMax_] = heap_[1];

  AssignCodeLengths(d);
  AssignCanonicalCodes(tree, maxCode);
}

void ZipDeflater::AssignCodeLengths(CodeTreeInfo& d) {
  TreeEntry* tree = d.tree;
  const int limit = d.maxLength;
  for (auto& c : blCount_) c = 0;
  // Lengths in a side array: tree[].len still holds the parents while they are walked.
  std::uint8_t lens[kHeapSize];
  int overflow = 0;
  lens[heap_[heapMax_]] = 0;  // root
  for (int h = heapMax_ + 1; h < kHeapSize; ++h) {
    int n = heap_[h];
    int bits = lens[tree[n].len] + 1;
    if (bits > limit) {
      bits = limit;
      ++overflow;
    }
    lens[n] = static_cast<std::uint8_t>(bits);
    if (n < d.elements) blCount_[bits]++;
  }
  if (overflow > 0) {
    while (overflow > 0) {
      int bits = limit - 1;
      while (blCount_[bits] == 0) --bits;
      blCount_[bits]--;
      blCount_[bits + 1] += 2;
      blCount_[limit]--;
      overflow -= 2;
    }
  }
  // Hand the lengths out again, longest to the least frequent leaves.
  int h = kHeapSize;
  for (int bits = limit; bits >= 1; --bits) {
    int n = blCount_[bits];
    while (n > 0) {
      int m = heap_[--h];
      if (m >= d.elements) continue;
      tree[m].len = static_cast<std::uint32_t>(bits);
      --n;
    }
  }
}

void ZipDeflater::AssignCanonicalCodes(TreeEntry* tree, int maxCode) {
  std::uint32_t next[16];
  std::uint32_t code = 0;
  next[0] = 0;
  for (int bits = 1; bits <= 15; ++bits) {
    code = (code + blCount_[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int n = 0; n <= maxCode; ++n) {
    int len = static_cast<int>(tree[n].len);
    if (len == 0) continue;
    tree[n].freq = zkinflate::ReverseBits(next[len]++, len);
  }
}

// Run-length coding of one tree's code lengths: counts the symbols into the bit-length tree,
// or sends them with its codes.
void ZipDeflater::LengthRuns(const TreeEntry* tree, int maxCode, bool send) {
  auto emit = [&](int sym) {
    if (send)
      PutBits(blTree_[sym].freq, static_cast<int>(blTree_[sym].len));
    else
      blTree_[sym].freq++;
  };
  int prev = -1;
  int next = static_cast<int>(tree[0].len);
  int count = 0;
  int maxCount = next == 0 ? 138 : 7;
  int minCount = next == 0 ? 3 : 4;
  for (int n = 0; n <= maxCode; ++n) {
    int cur = next;
    next = n + 1 <= maxCode ? static_cast<int>(tree[n + 1].len) : 0xFFFF;  // guard
    if (++count < maxCount && cur == next) continue;
    if (count < minCount) {
      for (int i = 0; i < count; ++i) emit(cur);
    } else if (cur != 0) {
      if (cur != prev) {
        emit(cur);
        --count;
      }
      emit(16);
      if (send) PutBits(static_cast<std::uint32_t>(count - 3), 2);
    } else if (count <= 10) {
      emit(17);
      if (send) PutBits(static_cast<std::uint32_t>(count - 3), 3);
    } else {
      emit(18);
      if (send) PutBits(static_cast<std::uint32_t>(count - 11), 7);
    }
    count = 0;
    prev = cur;
    if (next == 0) {
      maxCount = 138;
      minCount = 3;
    } else if (cur == next) {
      maxCount = 6;
      minCount = 3;
    } else {
      maxCount = 7;
      minCount = 4;
    }
  }
}

int ZipDeflater::BuildLengthCodeTree() {
  LengthRuns(litTree_.get(), litDesc_.maxCode, false);
  LengthRuns(distTree_.get(), distDesc_.maxCode, false);
  BuildCodeTree(blDesc_);
  int index = 18;
  for (; index >= 4; --index)
    if (blTree_[kBitLengthOrder[index]].len != 0) break;
  return index < 4 ? 3 : index;
}

void ZipDeflater::SendTreeHeader(int lcodes, int dcodes, int blcodes) {
  PutBits(static_cast<std::uint32_t>(lcodes - 257), 5);
  PutBits(static_cast<std::uint32_t>(dcodes - 1), 5);
  PutBits(static_cast<std::uint32_t>(blcodes - 4), 4);
  for (int i = 0; i < blcodes; ++i) PutBits(blTree_[kBitLengthOrder[i]].len, 3);
  LengthRuns(litTree_.get(), lcodes - 1, true);
  LengthRuns(distTree_.get(), dcodes - 1, true);
}

void ZipDeflater::SendBlockSymbols() {
  const LengthTables& t = Tables();
  for (std::uint32_t i = 0; i < symCount_; ++i) {
    std::uint32_t value = symValue_[i], dist = symDist_[i];
    if (dist == 0) {
      PutBits(litTree_[value].freq, static_cast<int>(litTree_[value].len));
      continue;
    }
    int code = t.lengthCode[value];
    PutBits(litTree_[257 + code].freq, static_cast<int>(litTree_[257 + code].len));
    if (kLengthExtra[code]) PutBits(value - t.baseLength[code], kLengthExtra[code]);
    std::uint32_t dcode = distCode_[dist - 1];
    PutBits(distTree_[dcode].freq, static_cast<int>(distTree_[dcode].len));
    if (kDistanceExtra[dcode]) PutBits(dist - 1 - t.baseDistance[dcode], kDistanceExtra[dcode]);
  }
  PutBits(litTree_[kEndBlock].freq, static_cast<int>(litTree_[kEndBlock].len));
}

void ZipDeflater::EmitBlock(bool last) {
  BuildCodeTree(litDesc_);
  BuildCodeTree(distDesc_);
  int blIndex = BuildLengthCodeTree();
  PutBits(4u + (last ? 1u : 0u), 3);
  SendTreeHeader(litDesc_.maxCode + 1, distDesc_.maxCode + 1, blIndex + 1);
  SendBlockSymbols();
}

void ZipDeflater::EmitLastBlock() {
  EmitBlock(true);
  FinishBitStream();
}

// ---------------------------------------------------------------------------------------------
// Lazy parser (rates 1 and 2)

void ZipDeflater::StartLazyParser(int rate) {
  if (rate == 2) {
    goodLength_ = 8;
    lazyLimit_ = 16;
    chainLimit_ = 32;
  } else {
    goodLength_ = 4;
    lazyLimit_ = 4;
    chainLimit_ = 16;
  }
  std::fill(hashHead_.get(), hashHead_.get() + kHashSize, 0u);
  std::fill(hashChain_.get(), hashChain_.get() + kHashSize, 0u);
  curPos_ = 0;
  matchPos_ = 0;
  matchLen_ = 2;
  prevMatchLen_ = 2;
  pendingLiteral_ = false;
  endOfInput_ = false;
  bytesAhead_ = ReadPackInput(window_.get(), 65536);
  if (bytesAhead_ == 0) {
    endOfInput_ = true;
    return;
  }
  while (bytesAhead_ < 262 && !endOfInput_) RefillLazyWindow();
  hashKey_ = 0;
  hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ window_[0];
  hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ window_[1];
}

void ZipDeflater::RefillLazyWindow() {
  if (status != kStatusOk || counters.outputExceedsInput) {
    bytesAhead_ = 0;
    endOfInput_ = true;
    return;
  }
  std::uint32_t free = 65536 - bytesAhead_ - curPos_;
  if (curPos_ >= 32768 + kLazyMaxDistance) {
    std::memcpy(window_.get(), window_.get() + 32768, 32768);
    matchPos_ -= 32768;
    curPos_ -= 32768;
    for (std::uint32_t i = 0; i < kHashSize; ++i) {
      hashHead_[i] = hashHead_[i] >= 32768 ? hashHead_[i] - 32768 : 0;
      hashChain_[i] = hashChain_[i] >= 32768 ? hashChain_[i] - 32768 : 0;
    }
    free += 32768;
  }
  if (endOfInput_ || free == 0) return;
  std::uint32_t n = ReadPackInput(window_.get() + curPos_ + bytesAhead_, free);
  if (n == 0)
    endOfInput_ = true;
  else
    bytesAhead_ += n;
}

std::uint32_t ZipDeflater::FindLazyMatch(std::uint32_t h) {
  std::uint32_t chain = prevMatchLen_ >= goodLength_ ? chainLimit_ >> 2 : chainLimit_;
  std::uint32_t best = prevMatchLen_;
  std::uint32_t limit = curPos_ > kLazyMaxDistance ? curPos_ - kLazyMaxDistance : 0;
  const std::uint8_t* w = window_.get();
  const std::uint8_t* scan = w + curPos_;
  std::uint32_t c = h;
  while (chain-- > 0 && c > limit) {
    const std::uint8_t* m = w + c;
    if (m[best - 1] == scan[best - 1] && m[best] == scan[best] && m[0] == scan[0] && m[1] == scan[1]) {
      std::uint32_t len = 2;
      while (len < kMaxMatch && m[len] == scan[len]) ++len;
      if (len > best) {
        best = len;
        matchPos_ = c;
        if (len >= kMaxMatch) break;
      }
    }
    c = hashChain_[c & 0x7FFF];
  }
  return best;
}

void ZipDeflater::InsertLazy() {
  hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ window_[curPos_ + 2];
  std::uint32_t h = hashHead_[hashKey_];
  hashHead_[hashKey_] = curPos_;
  hashChain_[curPos_ & 0x7FFF] = h;
}

void ZipDeflater::DeflateLazy() {
  if (bytesAhead_ == 0) return;
  while (bytesAhead_ > 0) {
    hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ window_[curPos_ + 2];
    std::uint32_t h = hashHead_[hashKey_];
    hashHead_[hashKey_] = curPos_;
    hashChain_[curPos_ & 0x7FFF] = h;

    prevMatchLen_ = matchLen_;
    std::uint32_t prevMatch = matchPos_;
    matchLen_ = 2;
    if (h != 0 && prevMatchLen_ < lazyLimit_ && curPos_ - h <= kLazyMaxDistance) {
      matchLen_ = std::min(FindLazyMatch(h), bytesAhead_);
      if (matchLen_ == 3 && curPos_ - matchPos_ > 4096) matchLen_ = 2;
    }
    if (prevMatchLen_ >= 3 && matchLen_ <= prevMatchLen_) {
      RecordSymbol(curPos_ - 1 - prevMatch, prevMatchLen_ - 3);
      bytesAhead_ -= prevMatchLen_ - 1;
      for (std::uint32_t i = 0; i < prevMatchLen_ - 2; ++i) {
        ++curPos_;
        InsertLazy();
      }
      ++curPos_;
      pendingLiteral_ = false;
      matchLen_ = 2;
    } else if (pendingLiteral_) {
      RecordSymbol(0, window_[curPos_ - 1]);
      ++curPos_;
      --bytesAhead_;
    } else {
      pendingLiteral_ = true;
      ++curPos_;
      --bytesAhead_;
    }
    while (bytesAhead_ < 262 && !endOfInput_) RefillLazyWindow();
  }
  if (pendingLiteral_) RecordSymbol(0, window_[curPos_ - 1]);
  pendingLiteral_ = false;
}

// ---------------------------------------------------------------------------------------------
// Own matcher (rates 3 and 4)

void ZipDeflater::ClearMatcherTables() {
  std::fill(hashHead_.get(), hashHead_.get() + kHashSize, 0u);
  std::fill(longChain_.get(), longChain_.get() + kHashSize, std::uint8_t{0});
  std::fill(hashChain_.get(), hashChain_.get() + kHashSize, 0u);
}

void ZipDeflater::InsertMatcherString() {
  hashChain_[curPos_ & 0x7FFF] = hashHead_[hashKey_];
  hashHead_[hashKey_] = curPos_;
}

void ZipDeflater::SlideMatcherWindow() {
  std::memmove(window_.get(), window_.get() + 32768, 33026);
  std::uint32_t n = ReadPackInput(window_.get() + 33026, 32768);
  bytesAhead_ += n;
  if (status != kStatusOk) bytesAhead_ = 1;
  curPos_ -= 32768;
  for (std::uint32_t i = 0; i < kHashSize; ++i) {
    hashHead_[i] = hashHead_[i] > 32768 ? hashHead_[i] - 32768 : 0;
    hashChain_[i] = hashChain_[i] > 32768 ? hashChain_[i] - 32768 : 0;
  }
}

void ZipDeflater::FindMatcherMatch() {
  const std::uint8_t* w = window_.get();
  std::uint32_t best = std::max<std::uint32_t>(matchLen_, 2);
  matchLen_ = best;
  std::uint32_t stop = kMaxMatch;
  matchPos_ = curPos_;
  std::uint32_t h = hashKey_;
  std::uint32_t o = 0;
  if (longChain_[h]) {
    std::uint32_t k = 1;
    for (; k <= 255; ++k) {
      h = ((h & 0x3FF) << 5) ^ w[curPos_ + k + 2];
      if (!longChain_[h]) break;
    }
    o = k <= 255 ? k : 0;
  }
  const std::uint8_t* scan = w + curPos_;
  for (;;) {
    std::uint32_t limit = curPos_ > 32768 ? curPos_ + o - 32768 : o;
    std::uint32_t countdown = chainNow_;
    std::uint32_t c = hashHead_[h];
    bool cut = false;
    bool stopped = false;
    while (c > limit) {
      if (--countdown == 0) {
        longChain_[h] = 1;
        cut = true;
        break;
      }
      std::uint32_t m = c - o;
      if (w[m + best] == scan[best] && w[m] == scan[0] && w[m + 1] == scan[1] && w[m + 2] == scan[2]) {
        std::uint32_t len = 3;
        while (len < kMaxMatch && w[m + len] == scan[len]) ++len;
        if (len == 3 && curPos_ - m > 12288) len = 2;
        if (len > best) {
          best = len;
          matchLen_ = len;
          matchPos_ = m;
          if (len == stop) {
            stopped = true;
            break;
          }
        }
      }
      c = hashChain_[c & 0x7FFF];
    }
    if (!cut && !stopped) longChain_[h] = 0;
    if (best <= o + 2 && o != 0) {
      stop = o + 2;
      o = 0;
      h = hashKey_;
      continue;
    }
    break;
  }
  InsertMatcherString();
}

void ZipDeflater::DeflateMatcher() {
  ClearMatcherTables();
  bytesAhead_ = ReadPackInput(window_.get() + 32768, 33026);
  curPos_ = 32768;
  matchLen_ = bytesAhead_ < 2 ? bytesAhead_ : 2;
  matchPos_ = curPos_;
  const std::uint8_t* w = window_.get();
  hashKey_ = 0;
  for (int i = 0; i < 3; ++i) hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ w[32768 + i];
  InsertMatcherString();
  auto clip = [&] {
    if (matchLen_ > bytesAhead_) matchLen_ = bytesAhead_;
    if (matchLen_ == 3 && curPos_ - matchPos_ > 12288) matchLen_ = 2;
  };
  auto step = [&] {
    ++curPos_;
    --bytesAhead_;
    if (curPos_ >= 65536) SlideMatcherWindow();
    hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ w[curPos_ + 2];
  };
  while (bytesAhead_ > 0) {
    std::uint32_t p = curPos_;
    prevMatchLen_ = matchLen_;
    std::uint32_t d = p - matchPos_;
    chainNow_ = chainLimit_;
    if (matchLen_ > 0) --matchLen_;
    --bytesAhead_;
    curPos_ = p + 1;
    if (curPos_ >= 65536) SlideMatcherWindow();
    hashKey_ = ((hashKey_ & 0x3FF) << 5) ^ w[curPos_ + 2];
    FindMatcherMatch();
    clip();
    if (matchLen_ > prevMatchLen_ || prevMatchLen_ < 3) {
      RecordSymbol(0, w[curPos_ - 1]);
    } else {
      RecordSymbol(d, prevMatchLen_ - 3);
      for (std::uint32_t i = 0; i < prevMatchLen_ - 2; ++i) {
        step();
        InsertMatcherString();
      }
      step();
      chainNow_ = chainAfterMatch_;
      matchLen_ = 2;
      FindMatcherMatch();
      clip();
    }
  }
}

// ---------------------------------------------------------------------------------------------

void ZipDeflater::CompressFile(std::int32_t& rate) {
  ClearBlockCounts();
  if (rate < 1 || rate > 4) rate = 1;
  if (rate <= 2) {
    StartLazyParser(rate);
    DeflateLazy();
  } else {
    chainLimit_ = rate == 3 ? 16 : 48;
    chainAfterMatch_ = rate == 3 ? 32 : 256;
    DeflateMatcher();
  }
  EmitLastBlock();
}

}  // namespace zkzip
