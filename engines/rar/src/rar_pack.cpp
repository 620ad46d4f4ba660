#include "rar_pack.h"
#include "rar20_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rar {
namespace {

constexpr int kMain = kMainSymbols, kDist = kDistSymbols, kLen = kLenSymbols, kLevel = kBitSymbols,
              kAudio = kAudioSymbols;
constexpr std::uint32_t kMaxMatch = 255;
constexpr std::uint32_t kLookahead = kMaxMatch + 8;
constexpr std::uint32_t kSlack = 512;

int LenSlot(std::uint32_t v) {
  int i = 27;
  while (kLenBase[i] > v) i--;
  return i;
}
int DistSlot(std::uint32_t v) {  // v = distance - 1
  int lo = 0, hi = 47;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (kDistBase[mid] <= v)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}
int ShortSlot(std::uint32_t v) {
  int i = 7;
  while (kShortBase[i] > v) i--;
  return i;
}

// A match the format can express at this distance.
bool Usable(std::uint32_t len, std::uint32_t dist) {
  if (len >= 5) return true;
  if (len == 4) return dist < 0x40000;
  if (len == 3) return dist < 0x2000;
  if (len == 2) return dist <= 256;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bits

void BitWriter::Reset(PackedSink* sink) {
  sink_ = sink;
  n_ = 0;
  acc_ = 0;
  bits_ = 0;
  failed_ = false;
}

void BitWriter::Drain() {
  if (n_ == 0) return;
  if (!failed_ && (!sink_ || !sink_->Write(buf_, n_))) failed_ = true;
  n_ = 0;
}

void BitWriter::Put(int count, std::uint32_t value) {
  if (count <= 0) return;
  acc_ = (acc_ << count) | (value & ((1u << count) - 1));
  bits_ += count;
  while (bits_ >= 8) {
    bits_ -= 8;
    buf_[n_++] = static_cast<std::uint8_t>(acc_ >> bits_);
    if (n_ == sizeof buf_) Drain();
  }
  acc_ &= (1u << bits_) - 1;
}

bool BitWriter::Flush() {
  if (bits_ > 0) Put(8 - bits_, 0);
  Drain();
  return !failed_;
}

// ---------------------------------------------------------------------------------------------
// Huffman codes

void BuildCodeLengths(const std::uint32_t* freq, int count, int maxLength, std::uint8_t* lengths) {
  std::vector<std::uint32_t> f(freq, freq + count);
  int used = 0;
  for (int i = 0; i < count; i++) used += f[i] != 0;
  // Two leaves at least, so that every code has a bit.
  for (int i = 0; used < 2 && i < count; i++)
    if (f[i] == 0) {
      f[i] = 1;
      used++;
    }
  for (int attempt = 0; attempt < 64; attempt++) {
    // Heap-free build: sort the leaves, merge with a second queue.
    struct Node {
      std::uint64_t weight;
      int left, right;
    };
    std::vector<int> leaves;
    for (int i = 0; i < count; i++)
      if (f[i]) leaves.push_back(i);
    std::sort(leaves.begin(), leaves.end(), [&](int a, int b) {
      return f[a] != f[b] ? f[a] < f[b] : a < b;
    });
    std::vector<Node> nodes;
    nodes.reserve(leaves.size() * 2);
    for (int s : leaves) nodes.push_back({f[s], -1, s});
    std::size_t li = 0, qi = leaves.size();
    auto take = [&]() {
      if (li < leaves.size() && (qi >= nodes.size() || nodes[li].weight <= nodes[qi].weight))
        return static_cast<int>(li++);
      return static_cast<int>(qi++);
    };
    for (std::size_t k = 1; k < leaves.size(); k++) {
      int a = take();
      int b = take();
      nodes.push_back({nodes[a].weight + nodes[b].weight, a, b});
    }
    std::vector<int> depth(nodes.size(), 0);
    int maxSeen = 0;
    for (std::size_t k = nodes.size(); k-- > leaves.size();) {
      depth[nodes[k].left] = depth[k] + 1;
      depth[nodes[k].right] = depth[k] + 1;
    }
    std::memset(lengths, 0, static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < leaves.size(); k++) {
      lengths[nodes[k].right] = static_cast<std::uint8_t>(depth[k]);
      maxSeen = std::max(maxSeen, depth[k]);
    }
    if (maxSeen <= maxLength) return;
    // Flatten the statistics and build again.
    for (int i = 0; i < count; i++)
      if (f[i]) f[i] = (f[i] >> 1) | 1;
  }
}

void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  int lenCount[17] = {};
  for (int i = 0; i < count; i++) lenCount[lengths[i]]++;
  lenCount[0] = 0;
  std::uint32_t next[17] = {};
  std::uint32_t code = 0;
  for (int l = 1; l <= 16; l++) {
    code = (code + static_cast<std::uint32_t>(lenCount[l - 1])) << 1;
    next[l] = code;
  }
  for (int i = 0; i < count; i++)
    codes[i] = lengths[i] ? static_cast<std::uint16_t>(next[lengths[i]]++) : 0;
}

// ---------------------------------------------------------------------------------------------
// RAR 2.0

Rar20Packer::Rar20Packer() = default;
Rar20Packer::~Rar20Packer() = default;

bool Rar20Packer::Init(const PackOptions& options) {
  opt_ = options;
  switch (opt_.dictionaryKb) {
    case 64: hashBits_ = 15; break;
    case 128: hashBits_ = 17; break;
    case 256: hashBits_ = 18; break;
    case 512: hashBits_ = 19; break;
    case 1024: hashBits_ = 20; break;
    default: return false;
  }
  if (opt_.rate < 1 || opt_.rate > 4) opt_.rate = 1;
  static const int kFirst[4] = {5, 5, 16, 256}, kAfter[4] = {6, 16, 32, 256};
  chainFirst_ = kFirst[opt_.rate - 1];
  chainAfter_ = kAfter[opt_.rate - 1];
  w_ = static_cast<std::uint32_t>(opt_.dictionaryKb) * 1024u;
  blockLimit_ = opt_.multimedia ? 7168 : 12288;
  try {
    win_.reset(new std::uint8_t[2 * w_ + kSlack]());
    head_.reset(new std::uint32_t[std::size_t{1} << hashBits_]());
    prev_.reset(new std::uint32_t[2 * w_]());
    head2_.reset(new std::uint32_t[65536]());
    itemLen_.assign(blockLimit_, 0);
    itemDist_.assign(blockLimit_, 0);
  } catch (const std::bad_alloc&) {
    win_.reset();
    head_.reset();
    prev_.reset();
    head2_.reset();
    return false;
  }
  return true;
}

void Rar20Packer::StartFile(PackedSink* out, bool continueStream) {
  out_ = out;
  bw_.Reset(out);
  items_ = 0;
  blockBytes_ = 0;
  havePrev_ = false;
  afterMatch_ = false;
  if (!continueStream || !haveTables_) {
    std::memset(head_.get(), 0, sizeof(std::uint32_t) << hashBits_);
    std::memset(head2_.get(), 0, sizeof(std::uint32_t) * 65536);
    pos_ = end_ = 0;
    lz_ = LzState{};
    audio_ = AudioState{};
    lastAudio_ = false;
    haveTables_ = false;
  } else {
    // The previous file's last tables announce the new ones.
    if (lastAudio_)
      bw_.Put(audioLen_[audio_.current][256], audioCode_[audio_.current][256]);
    else
      bw_.Put(mainLen_[269], mainCode_[269]);
  }
  blockStart_ = pos_;
}

std::uint32_t Rar20Packer::HashAt(std::uint32_t p) const {
  std::uint32_t v = (static_cast<std::uint32_t>(win_[p]) << 16) |
                    (static_cast<std::uint32_t>(win_[p + 1]) << 8) | win_[p + 2];
  return (v * 2654435761u) >> (32 - hashBits_);
}

void Rar20Packer::Insert(std::uint32_t p) {
  if (p + 2 < end_) {
    std::uint32_t h = HashAt(p);
    prev_[p] = head_[h];
    head_[h] = p + 1;
  }
  if (p + 1 < end_) head2_[(static_cast<std::uint32_t>(win_[p]) << 8) | win_[p + 1]] = p + 1;
}

void Rar20Packer::FindMatch(std::uint32_t p, int chainLimit, std::uint32_t& len,
                            std::uint32_t& dist) {
  len = 0;
  dist = 0;
  std::uint32_t avail = end_ - p;
  std::uint32_t maxLen = std::min(avail, kMaxMatch);
  if (maxLen >= 3) {
    std::uint32_t lowest = p >= w_ ? p - w_ + 1 : 0;
    std::uint32_t cand = head_[HashAt(p)];
    const std::uint8_t* cur = win_.get() + p;
    for (int budget = chainLimit; cand > 0 && budget > 0; budget--) {
      std::uint32_t c = cand - 1;
      if (c < lowest || c >= p) break;
      const std::uint8_t* s = win_.get() + c;
      if (s[len < maxLen ? len : 0] == cur[len < maxLen ? len : 0]) {
        std::uint32_t j = 0;
        while (j < maxLen && s[j] == cur[j]) j++;
        if (j > len && Usable(j, p - c)) {
          len = j;
          dist = p - c;
          if (j == maxLen) break;
        }
      }
      std::uint32_t nextCand = prev_[c];
      if (nextCand >= cand) break;
      cand = nextCand;
    }
  }
  if (len < 3 && maxLen >= 2) {
    len = 0;
    dist = 0;
    std::uint32_t c = head2_[(static_cast<std::uint32_t>(win_[p]) << 8) | win_[p + 1]];
    if (c > 0 && c - 1 < p && p - (c - 1) <= 256) {
      len = 2;
      dist = p - (c - 1);
    }
  }
}

void Rar20Packer::Slide() {
  // Keeps the last W bytes; positions fall by W, older ones are dropped.
  std::memmove(win_.get(), win_.get() + w_, end_ - w_);
  end_ -= w_;
  pos_ -= w_;
  blockStart_ -= w_;
  auto adj = [&](std::uint32_t v) { return v > w_ ? v - w_ : 0u; };
  std::size_t hs = std::size_t{1} << hashBits_;
  for (std::size_t i = 0; i < hs; i++) head_[i] = adj(head_[i]);
  for (std::uint32_t i = 0; i < w_; i++) prev_[i] = adj(prev_[i + w_]);
  for (std::size_t i = 0; i < 65536; i++) head2_[i] = adj(head2_[i]);
}

bool Rar20Packer::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    if (end_ == 2 * w_) Slide();
    std::size_t n = std::min<std::size_t>(count, 2 * w_ - end_);
    std::memcpy(win_.get() + end_, data, n);
    end_ += static_cast<std::uint32_t>(n);
    data += n;
    count -= n;
    Process(false);
    if (bw_.failed()) return false;
  }
  return !bw_.failed();
}

// Lazy parse: a match is taken unless the next position offers a longer one.
void Rar20Packer::Process(bool final) {
  for (;;) {
    if (pos_ >= end_) break;
    if (!final && end_ - pos_ < kLookahead) break;
    std::uint32_t len, dist;
    FindMatch(pos_, afterMatch_ ? chainAfter_ : chainFirst_, len, dist);
    afterMatch_ = false;
    Insert(pos_);
    if (havePrev_) {
      if (prevLen_ >= 2 && len <= prevLen_) {
        AddItem(prevLen_, prevDist_, prevLen_);
        std::uint32_t stop = pos_ - 1 + prevLen_;
        for (std::uint32_t q = pos_ + 1; q < stop; q++) Insert(q);
        pos_ = stop;
        havePrev_ = false;
        afterMatch_ = true;
        continue;
      }
      AddItem(win_[pos_ - 1], 0, 1);
    }
    prevLen_ = len;
    prevDist_ = dist;
    havePrev_ = true;
    pos_++;
  }
  if (final && havePrev_) {
    if (prevLen_ >= 2)
      AddItem(prevLen_, prevDist_, prevLen_);
    else
      AddItem(win_[pos_ - 1], 0, 1);
    havePrev_ = false;
  }
}

void Rar20Packer::AddItem(std::uint32_t len, std::uint32_t dist, std::uint32_t bytes) {
  if (items_ == blockLimit_) {
    EncodeBlock(true);
    items_ = 0;
  }
  itemLen_[items_] = len;
  itemDist_[items_] = dist;
  items_++;
  blockBytes_ += bytes;
}

void Rar20Packer::WriteTables(const std::uint8_t* lengths, int count) {
  // Level symbols with their extra bits.
  struct Code {
    std::uint8_t sym;
    std::uint8_t extraBits;
    std::uint8_t extra;
  };
  std::vector<Code> seq;
  for (int i = 0; i < count;) {
    std::uint8_t l = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == l) run++;
    if (l == 0 && run >= 3) {
      int k = std::min(run, 138);
      if (k >= 11)
        seq.push_back({18, 7, static_cast<std::uint8_t>(k - 11)});
      else
        seq.push_back({17, 3, static_cast<std::uint8_t>(k - 3)});
      i += k;
      continue;
    }
    seq.push_back({l, 0, 0});
    i++;
    run--;
    while (l != 0 && run >= 3) {
      int k = std::min(run, 6);
      seq.push_back({16, 2, static_cast<std::uint8_t>(k - 3)});
      i += k;
      run -= k;
    }
  }
  std::uint32_t freq[kLevel] = {};
  for (const Code& c : seq) freq[c.sym]++;
  std::uint8_t len[kLevel];
  std::uint16_t code[kLevel];
  BuildCodeLengths(freq, kLevel, 7, len);
  BuildCodes(len, kLevel, code);
  for (int i = 0; i < kLevel; i++) bw_.Put(4, len[i]);
  for (const Code& c : seq) {
    bw_.Put(len[c.sym], code[c.sym]);
    bw_.Put(c.extraBits, c.extra);
  }
}

std::uint8_t Rar20Packer::Predict(AudioChannel& v, int& channelDelta, std::uint8_t actual) {
  std::uint8_t delta = static_cast<std::uint8_t>(v.Predict(channelDelta) - actual);
  v.Update(actual, delta, channelDelta);
  return delta;
}

void Rar20Packer::EncodeBlock(bool more) {
  // Symbols of the buffered items against a working copy of the distance state.
  struct Sym {
    std::uint16_t sym;
    std::uint32_t value;
  };
  std::vector<Sym> syms(items_);
  LzState st = lz_;
  auto push = [&](std::uint32_t d) { st.ring[st.ringPos++ & 3] = d; };
  for (std::size_t i = 0; i < items_; i++) {
    std::uint32_t len = itemLen_[i], d = itemDist_[i];
    if (d == 0) {
      syms[i] = {static_cast<std::uint16_t>(len), 0};
      continue;
    }
    std::uint32_t n = len - (d >= 0x2000) - (d >= 0x40000);
    if (n == st.lastLen && d == st.lastDist) {
      syms[i] = {256, 0};
      push(d);
      continue;
    }
    int k = 0;
    for (int j = 1; j <= 4; j++)
      if (st.ring[(st.ringPos - j) & 3] == d) {
        k = j;
        break;
      }
    if (k > 0 && n >= 3) {
      syms[i] = {static_cast<std::uint16_t>(256 + k), n - 2 - (d >= 257)};
    } else if (n == 2) {
      syms[i] = {static_cast<std::uint16_t>(261 + ShortSlot(d - 1)), d};
    } else {
      syms[i] = {static_cast<std::uint16_t>(270 + LenSlot(n - 3)), (n - 3) | (d << 8)};
    }
    push(d);
    st.lastDist = d;
    st.lastLen = n;
  }
  bool last = !more;
  std::uint32_t mf[kMain] = {}, df[kDist] = {}, lf[kLen] = {};
  if (more || opt_.solid) mf[269]++;
  if (last) mf[0]++;
  for (const Sym& s : syms) {
    mf[s.sym]++;
    if (s.sym >= 257 && s.sym <= 260) lf[LenSlot(s.value)]++;
    if (s.sym >= 270) df[DistSlot((s.value >> 8) - 1)]++;
  }
  std::uint8_t lengths[kMain + kDist + kLen];
  BuildCodeLengths(mf, kMain, 15, lengths);
  BuildCodeLengths(df, kDist, 15, lengths + kMain);
  BuildCodeLengths(lf, kLen, 15, lengths + kMain + kDist);

  bool audio = false;
  std::vector<std::uint8_t> deltas;
  AudioState trial = audio_;
  std::uint8_t alen[2][kAudio];
  if (opt_.multimedia && blockStart_ >= 0 && blockBytes_ > 0 &&
      static_cast<std::uint64_t>(blockStart_) + blockBytes_ <= end_) {
    std::uint64_t lzBits = 0;
    for (const Sym& s : syms) {
      lzBits += lengths[s.sym];
      if (s.sym >= 257 && s.sym <= 260) {
        int ls = LenSlot(s.value);
        lzBits += lengths[kMain + kDist + ls] + kLenBits[ls];
      } else if (s.sym >= 261 && s.sym <= 268) {
        lzBits += kShortBits[s.sym - 261];
      } else if (s.sym >= 270) {
        int ds = DistSlot((s.value >> 8) - 1);
        lzBits += kLenBits[s.sym - 270] + lengths[kMain + ds] + kDistBits[ds];
      }
    }
    try {
      deltas.resize(blockBytes_);
    } catch (const std::bad_alloc&) {
      deltas.clear();
    }
    if (deltas.size() == blockBytes_) {
      std::uint32_t af[2][kAudio] = {};
      const std::uint8_t* src = win_.get() + blockStart_;
      int ch = trial.current;
      for (std::uint32_t i = 0; i < blockBytes_; i++) {
        deltas[i] = Predict(trial.ch[ch], trial.channelDelta, src[i]);
        af[ch][deltas[i]]++;
        ch = ch + 1 == 2 ? 0 : ch + 1;
      }
      trial.current = ch;
      for (int c = 0; c < 2; c++) {
        if (more || opt_.solid) af[c][256]++;
        if (last) af[c][0]++;
        BuildCodeLengths(af[c], kAudio, 15, alen[c]);
      }
      std::uint64_t audioBits = 0;
      ch = audio_.current;
      for (std::uint32_t i = 0; i < blockBytes_; i++) {
        audioBits += alen[ch][deltas[i]];
        ch = ch + 1 == 2 ? 0 : ch + 1;
      }
      audio = audioBits + 2056 < lzBits + 1496;
    }
  }

  if (audio) {
    std::memcpy(audioLen_, alen, sizeof alen);
    for (int c = 0; c < 2; c++) BuildCodes(audioLen_[c], kAudio, audioCode_[c]);
    bw_.Put(2, 2);
    bw_.Put(2, 1);
    std::uint8_t both[2 * kAudio];
    std::memcpy(both, audioLen_[0], kAudio);
    std::memcpy(both + kAudio, audioLen_[1], kAudio);
    WriteTables(both, 2 * kAudio);
    int ch = audio_.current;
    for (std::uint32_t i = 0; i < blockBytes_; i++) {
      bw_.Put(audioLen_[ch][deltas[i]], audioCode_[ch][deltas[i]]);
      ch = ch + 1 == 2 ? 0 : ch + 1;
    }
    audio_ = trial;
    lastAudio_ = true;
    int c = audio_.current;
    if (more)
      bw_.Put(audioLen_[c][256], audioCode_[c][256]);
    else
      bw_.Put(audioLen_[c][0], audioCode_[c][0]);
  } else {
    lz_ = st;
    lastAudio_ = false;
    std::memcpy(mainLen_, lengths, kMain);
    BuildCodes(mainLen_, kMain, mainCode_);
    std::uint16_t dcode[kDist], lcode[kLen];
    BuildCodes(lengths + kMain, kDist, dcode);
    BuildCodes(lengths + kMain + kDist, kLen, lcode);
    const std::uint8_t* dlen = lengths + kMain;
    const std::uint8_t* llen = lengths + kMain + kDist;
    bw_.Put(2, 0);
    WriteTables(lengths, kMain + kDist + kLen);
    for (const Sym& s : syms) {
      bw_.Put(mainLen_[s.sym], mainCode_[s.sym]);
      if (s.sym >= 257 && s.sym <= 260) {
        int ls = LenSlot(s.value);
        bw_.Put(llen[ls], lcode[ls]);
        bw_.Put(kLenBits[ls], s.value - kLenBase[ls]);
      } else if (s.sym >= 261 && s.sym <= 268) {
        int ss = s.sym - 261;
        bw_.Put(kShortBits[ss], s.value - 1 - kShortBase[ss]);
      } else if (s.sym >= 270) {
        int ls = s.sym - 270;
        std::uint32_t n3 = s.value & 0xFF;
        bw_.Put(kLenBits[ls], n3 - kLenBase[ls]);
        std::uint32_t d1 = (s.value >> 8) - 1;
        int ds = DistSlot(d1);
        bw_.Put(dlen[ds], dcode[ds]);
        bw_.Put(kDistBits[ds], d1 - kDistBase[ds]);
      }
    }
    bw_.Put(mainLen_[more ? 269 : 0], mainCode_[more ? 269 : 0]);
  }
  haveTables_ = true;
  blockStart_ += blockBytes_;
  blockBytes_ = 0;
}

bool Rar20Packer::FinishFile() {
  Process(true);
  if (items_ > 0) EncodeBlock(false);
  items_ = 0;
  bool ok = bw_.Flush();
  blockStart_ = pos_;
  return ok;
}

}  // namespace rar
