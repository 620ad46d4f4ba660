// ARJ archive core: finding and reading headers, and the decoders of methods 1-3 (LZ77 +
// Huffman, one format) and 4 (LZ77 with Elias-gamma-like codes).
//
// Headers: marker 0x60 0xEA, a 16-bit basic size (0 = end of archive, at most 2,600), the
// basic header, its CRC-32, then extended headers (16-bit size, data, CRC) up to a size of 0.
// A header counts only where its CRC holds, so a scan for one never takes data for a header.
//
// Bits: read most significant bit first from the packed bytes; behind the packed data only
// zero bits, counted, so a stream that needs them shows as cut short (Overrun).
//
// Methods 1-3: blocks of a 16-bit symbol count (0 = 65,536), then three canonical codes:
// code lengths (19 symbols, 5-bit count, 3-bit lengths with 7 extended by a run of 1 bits,
// after the third a 2-bit run of zeros), literals/lengths (510 symbols, 9-bit count; code
// length symbols 0-2 are runs of zeros of 1, 3 + 4 bits, 20 + 9 bits) and positions (17, 5-bit
// count). A count of 0 names a single symbol that takes no bits. Literal symbols 0-255 are
// bytes, 256 + n a match of n + 3 bytes; position symbol p gives a distance of 2^(p-1) + p-1
// bits (0 for p = 0), one less than the real distance back. Codes are decoded bit by bit
// against the per-length counts (at most 16 bits); an incomplete code is a bad table.
//
// Method 4: a length of up to seven 1 bits, a 0 unless seven, then as many value bits, plus
// the 2^k - 1 the 1 bits stand for (0 = a literal of 8 bits; else a match of it + 2 bytes),
// then a distance: up to four 1 bits and 9 to 13 value bits the same way.
//
// State: one entry at a time (no solid archives); the window of kWindowSize bytes is written
// out whenever it fills and at the end; a match never writes past the entry's size.
#include "arj_core.h"

#include <cstring>
#include <vector>

#include "zk_crc32.h"

namespace arj {

namespace {

std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t length) {
  return zkcrc::Update(crc, data, length);
}

bool IsValidHeaderAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
  if (i + 4 > size || data[i] != kMarker0 || data[i + 1] != kMarker1) return false;
  std::uint32_t b = Get16(data + i + 2);
  // A basic size of 0 is the end marker, never a header.
  if (b == 0 || b > kMaxBasicSize || i + 8 + b > size) return false;
  return Crc32(data + i + 4, b) == Get32(data + i + 4 + b);
}

long FindHeader(const std::uint8_t* data, std::size_t size, std::size_t start) {
  for (std::size_t i = start; i + 30 < size; i++)
    if (IsValidHeaderAt(data, size, i)) return static_cast<long>(i);
  return -1;
}

namespace {

// Reads up to count bytes, looping over short reads; -1 on a read error.
int ReadFull(RandomAccess& file, std::uint32_t position, std::uint8_t* buffer, int count) {
  int got = 0;
  while (got < count) {
    int n = file.ReadAt(position + static_cast<std::uint32_t>(got), buffer + got, count - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

ParseResult ReadHeaderAt(RandomAccess& file, std::uint32_t position, bool wantComment,
                         Header& out) {
  out = Header();
  std::uint8_t buf[kWalkReadBytes];
  std::memset(buf, 0, sizeof buf);
  int n = ReadFull(file, position, buf, static_cast<int>(sizeof buf));
  if (n < 0) return ParseResult::kReadError;
  if (n == 0) return ParseResult::kEnd;
  if (n < 4 || buf[0] != kMarker0 || buf[1] != kMarker1) return ParseResult::kDamaged;
  std::uint32_t b = Get16(buf + 2);
  if (b == 0) return ParseResult::kEnd;
  if (b > kMaxBasicSize || static_cast<std::uint32_t>(n) < b + 8 ||
      Crc32(buf + 4, b) != Get32(buf + 4 + b))
    return ParseResult::kDamaged;
  const std::uint8_t* h = buf + 4;
  out.basicSize = b;
  out.firstSize = h[0];
  out.version = h[1];
  out.minVersion = h[2];
  out.hostOs = h[3];
  out.flags = h[4];
  out.method = h[5];
  out.fileType = h[6];
  out.dosStamp = Get32(h + 8);
  out.packedSize = Get32(h + 12);
  out.size = Get32(h + 16);
  out.crc32 = Get32(h + 20);
  out.attributes = Get16(h + 26);
  out.headerCrc = Get32(h + b);
  std::uint32_t at = out.firstSize;
  if (at < b) {
    std::uint32_t end = at;
    while (end < b && h[end] != 0) end++;
    out.name.assign(reinterpret_cast<const char*>(h + at), end - at);
    at = end + 1;
    if (at < b) {
      end = at;
      while (end < b && h[end] != 0) end++;
      if (wantComment && end - at <= kMaxComment)
        out.comment.assign(reinterpret_cast<const char*>(h + at), end - at);
    }
  }
  // Extended headers: size, data, CRC, up to a size of 0.
  std::uint64_t total = b + 10;
  std::uint64_t sizePos = static_cast<std::uint64_t>(position) + 8 + b;
  for (;;) {
    std::uint8_t two[2] = {0, 0};
    if (sizePos > 0xFFFFFFFFu) break;
    int k = ReadFull(file, static_cast<std::uint32_t>(sizePos), two, 2);
    if (k < 0) return ParseResult::kReadError;
    if (k != 2) return ParseResult::kDamaged;
    std::uint32_t ext = Get16(two);
    if (ext == 0) break;
    total += ext + 6;
    sizePos += ext + 6;
    if (total > 0x7FFFFFFFu) break;
  }
  out.totalSize = total > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(total);
  return ParseResult::kOk;
}

long FindMainHeader(RandomAccess& file, std::uint32_t fileSize, bool& readError) {
  readError = false;
  std::uint32_t want = fileSize < kMainSearchBytes ? fileSize : kMainSearchBytes;
  std::vector<std::uint8_t> buf(want);
  int n = want ? ReadFull(file, 0, buf.data(), static_cast<int>(want)) : 0;
  if (n < 0) {
    readError = true;
    return -1;
  }
  return FindHeader(buf.data(), static_cast<std::size_t>(n), 0);
}

long FindFirstLocal(RandomAccess& file, std::uint32_t position, bool& readError) {
  readError = false;
  std::vector<std::uint8_t> buf(kMainSearchBytes);
  int n = ReadFull(file, position, buf.data(), static_cast<int>(buf.size()));
  if (n < 0) {
    readError = true;
    return -1;
  }
  long i = FindHeader(buf.data(), static_cast<std::size_t>(n), 0);
  return i < 0 ? -1 : static_cast<long>(position) + i;
}

// ---------------------------------------------------------------------------------------------
// Decoders

namespace {

constexpr int kNC = 510;  // literal/length codes
constexpr int kNT = 19;   // code-length codes
constexpr int kNP = 17;   // position codes
constexpr std::size_t kInputBuffer = 8000;

class BitReader {
 public:
  BitReader(ByteSource& src, std::uint32_t packed) : src_(src), left_(packed), buf_(kInputBuffer) {}

  std::uint32_t Peek(int n) {
    while (bits_ < n) {
      acc_ = (acc_ << 8) | NextByte();
      bits_ += 8;
    }
    return static_cast<std::uint32_t>((acc_ >> (bits_ - n)) & ((1ull << n) - 1));
  }
  void Skip(int n) { bits_ -= n; }
  // More bits were taken than the packed data hold: the data end too early.
  bool Overrun() const { return padding_ * 8 > static_cast<std::uint64_t>(bits_); }
  std::uint32_t Get(int n) {
    if (n == 0) return 0;
    std::uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  bool readError = false;

 private:
  std::uint32_t NextByte() {
    if (pos_ == len_) {
      // Behind the packed data only zero bits (counted, so that taking them shows).
      if (left_ == 0 || readError) {
        ++padding_;
        return 0;
      }
      int want = left_ < buf_.size() ? static_cast<int>(left_) : static_cast<int>(buf_.size());
      int n = src_.Read(buf_.data(), want);
      if (n <= 0) {
        if (n < 0) readError = true;
        left_ = 0;
        ++padding_;
        return 0;
      }
      left_ -= static_cast<std::uint32_t>(n);
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
    return buf_[pos_++];
  }

  ByteSource& src_;
  std::uint32_t left_;
  std::vector<std::uint8_t> buf_;
  std::size_t pos_ = 0, len_ = 0;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  std::uint64_t padding_ = 0;
};

// Canonical prefix code decoded bit by bit; a single-symbol code takes no bits.
struct Huffman {
  std::uint16_t count[17] = {};
  std::uint16_t symbol[kNC] = {};
  int single = -1;

  bool SetSingle(int sym, int n) {
    if (sym < 0 || sym >= n) return false;
    single = sym;
    return true;
  }
  // False when the lengths do not form a complete prefix code.
  bool Build(const std::uint8_t* lengths, int n) {
    single = -1;
    std::memset(count, 0, sizeof count);
    for (int i = 0; i < n; i++) count[lengths[i]]++;
    count[0] = 0;
    int left = 1;
    for (int len = 1; len <= 16; len++) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;
    }
    if (left != 0) return false;
    std::uint16_t offs[17];
    offs[1] = 0;
    for (int len = 1; len < 16; len++) offs[len + 1] = static_cast<std::uint16_t>(offs[len] + count[len]);
    for (int i = 0; i < n; i++)
      if (lengths[i]) symbol[offs[lengths[i]]++] = static_cast<std::uint16_t>(i);
    return true;
  }
  // -1 when no code matches.
  int Decode(BitReader& in) const {
    if (single >= 0) return single;
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 16; len++) {
      code |= static_cast<int>(in.Get(1));
      int c = count[len];
      if (code - first < c) return symbol[index + code - first];
      index += c;
      first = (first + c) << 1;
      code <<= 1;
    }
    return -1;
  }
};

class Window {
 public:
  Window(ByteSink& out) : out_(out), data_(kWindowSize) {}
  bool Put(std::uint8_t b) {
    data_[pos_++] = b;
    if (pos_ == kWindowSize) {
      pos_ = 0;
      if (!out_.Write(data_.data(), kWindowSize, true)) return false;
    }
    return true;
  }
  bool Copy(std::uint32_t distance, std::uint32_t length) {
    std::uint32_t from = (pos_ + kWindowSize * 3 - distance - 1) % kWindowSize;
    for (std::uint32_t i = 0; i < length; i++) {
      if (!Put(data_[from])) return false;
      if (++from == kWindowSize) from = 0;
    }
    return true;
  }
  bool Finish() { return pos_ == 0 || out_.Write(data_.data(), pos_, false); }

 private:
  ByteSink& out_;
  std::vector<std::uint8_t> data_;
  std::uint32_t pos_ = 0;
};

// Code-length or position code lengths; special: index after which a 2-bit zero run follows.
bool ReadSmallLengths(BitReader& in, Huffman& h, int nn, int nbit, int special) {
  int n = static_cast<int>(in.Get(nbit));
  if (n == 0) return h.SetSingle(static_cast<int>(in.Get(nbit)), nn);
  if (n > nn) return false;
  std::uint8_t len[kNT > kNP ? kNT : kNP] = {};
  int i = 0;
  while (i < n) {
    int c = static_cast<int>(in.Get(3));
    if (c == 7) {
      while (in.Get(1) == 1) {
        if (++c > 16) return false;
      }
    }
    len[i++] = static_cast<std::uint8_t>(c);
    if (i == special) {
      int z = static_cast<int>(in.Get(2));
      while (z-- > 0 && i < nn) len[i++] = 0;
    }
  }
  return h.Build(len, nn);
}

bool ReadLiteralLengths(BitReader& in, const Huffman& pt, Huffman& h) {
  int n = static_cast<int>(in.Get(9));
  if (n == 0) return h.SetSingle(static_cast<int>(in.Get(9)), kNC);
  if (n > kNC) return false;
  std::uint8_t len[kNC] = {};
  int i = 0;
  while (i < n) {
    int c = pt.Decode(in);
    if (c < 0) return false;
    if (c <= 2) {
      int run = c == 0 ? 1 : c == 1 ? static_cast<int>(in.Get(4)) + 3 : static_cast<int>(in.Get(9)) + 20;
      if (i + run > n) return false;
      i += run;  // zeros
    } else {
      len[i++] = static_cast<std::uint8_t>(c - 2);
    }
  }
  return h.Build(len, kNC);
}

DecodeResult DecodeHuffman(BitReader& in, Window& w, std::uint32_t size) {
  Huffman pt, lit, pos;
  std::uint32_t done = 0;
  std::uint32_t blockLeft = 0;
  while (done < size) {
    if (blockLeft == 0) {
      blockLeft = in.Get(16);
      if (blockLeft == 0) blockLeft = 0x10000;
      if (!ReadSmallLengths(in, pt, kNT, 5, 3) || !ReadLiteralLengths(in, pt, lit) ||
          !ReadSmallLengths(in, pos, kNP, 5, -1))
        return DecodeResult::kBadTable;
    }
    blockLeft--;
    int c = lit.Decode(in);
    if (c < 0) return DecodeResult::kBadTable;
    if (in.Overrun()) return DecodeResult::kTruncated;
    if (c < 256) {
      if (!w.Put(static_cast<std::uint8_t>(c))) return DecodeResult::kStopped;
      done++;
      continue;
    }
    std::uint32_t length = static_cast<std::uint32_t>(c) - 253;
    int p = pos.Decode(in);
    if (p < 0) return DecodeResult::kBadTable;
    std::uint32_t distance = p == 0 ? 0 : (1u << (p - 1)) + in.Get(p - 1);
    if (in.Overrun()) return DecodeResult::kTruncated;
    if (length > size - done) length = size - done;
    if (!w.Copy(distance, length)) return DecodeResult::kStopped;
    done += length;
  }
  return DecodeResult::kOk;
}

DecodeResult DecodeFast(BitReader& in, Window& w, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    std::uint32_t c = 0, pwr = 1;
    int width = 0;
    while (width < 7 && in.Get(1) == 1) {
      c += pwr;
      pwr <<= 1;
      width++;
    }
    c += in.Get(width);
    if (c == 0) {
      std::uint8_t literal = static_cast<std::uint8_t>(in.Get(8));
      if (in.Overrun()) return DecodeResult::kTruncated;
      if (!w.Put(literal)) return DecodeResult::kStopped;
      done++;
      continue;
    }
    std::uint32_t length = c + 2;
    std::uint32_t d = 0;
    pwr = 1u << 9;
    width = 9;
    while (width < 13 && in.Get(1) == 1) {
      d += pwr;
      pwr <<= 1;
      width++;
    }
    d += in.Get(width);
    if (in.Overrun()) return DecodeResult::kTruncated;
    if (length > size - done) length = size - done;
    if (!w.Copy(d, length)) return DecodeResult::kStopped;
    done += length;
  }
  return DecodeResult::kOk;
}

}  // namespace

DecodeResult Decode(int method, ByteSource& src, std::uint32_t packedSize, ByteSink& out,
                    std::uint32_t size) {
  BitReader in(src, packedSize);
  Window w(out);
  DecodeResult r = method == 4 ? DecodeFast(in, w, size) : DecodeHuffman(in, w, size);
  if (r == DecodeResult::kStopped) return r;
  // What was decoded is written even after bad tables: the CRC test decides.
  if (!w.Finish()) return DecodeResult::kStopped;
  if (in.readError) return DecodeResult::kReadError;
  if (r == DecodeResult::kOk && in.Overrun()) return DecodeResult::kTruncated;
  return r;
}

}  // namespace arj
