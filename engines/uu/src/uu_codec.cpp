#include "uu_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace uu {

const char kXXAlphabet[65] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

void Codec::UseUU() {
  alphabet[0] = '`';
  for (int i = 1; i < 64; ++i) alphabet[i] = static_cast<char>(32 + i);
  xx = false;
  BuildReverse();
}

void Codec::UseXX() {
  std::memcpy(alphabet, kXXAlphabet, 64);
  xx = true;
  BuildReverse();
}

bool Codec::UseCustom(const char* table64) {
  std::memcpy(alphabet, table64, 64);
  xx = false;
  return BuildReverse();
}

bool Codec::BuildReverse() {
  std::memset(reverse, kNoEntry, sizeof reverse);
  for (int i = 0; i < 64; ++i) {
    unsigned char c = static_cast<unsigned char>(alphabet[i]) % 128;
    if (reverse[c] != kNoEntry) return false;
    reverse[c] = static_cast<unsigned char>(i);
  }
  if (!xx) reverse[static_cast<unsigned char>(' ')] = 0;
  return true;
}

bool InXXAlphabet(char c) { return c != 0 && std::memchr(kXXAlphabet, c, 64) != nullptr; }

std::size_t EncodeLine(const Codec& codec, const unsigned char* data, int count, char* out) {
  const char* a = codec.alphabet;
  std::size_t n = 0;
  out[n++] = a[count];
  for (int i = 0; i < count; i += 3) {
    unsigned b0 = data[i];
    unsigned b1 = i + 1 < count ? data[i + 1] : 0;
    unsigned b2 = i + 2 < count ? data[i + 2] : 0;
    out[n++] = a[b0 >> 2];
    out[n++] = a[((b0 << 4) & 0x3F) | (b1 >> 4)];
    out[n++] = a[((b1 << 2) & 0x3F) | (b2 >> 6)];
    out[n++] = a[b2 & 0x3F];
  }
  return n;
}

int DecodeLine(const Codec& codec, const char* line, std::size_t length, unsigned char* out) {
  if (length == 0 || !codec.Has(line[0])) return -1;
  const int count = codec.Value(line[0]);
  const int groups = (count + 2) / 3;
  if (length < 1 + 4 * static_cast<std::size_t>(groups)) return -1;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(line) + 1;
  const unsigned char* r = codec.reverse;
  // Values are below 64 and kNoEntry has bit 6 set: one test covers every character.
  unsigned bad = 0;
  unsigned char* o = out;
  for (int g = 0; g < groups; ++g, in += 4) {
    const unsigned v0 = r[in[0]], v1 = r[in[1]], v2 = r[in[2]], v3 = r[in[3]];
    bad |= v0 | v1 | v2 | v3;
    const unsigned char b0 = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
    const unsigned char b1 = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
    const unsigned char b2 = static_cast<unsigned char>((v2 << 6) | v3);
    // The last group of a short line gives fewer bytes.
    const long left = out + count - o;
    *o++ = b0;
    if (left > 1) *o++ = b1;
    if (left > 2) *o++ = b2;
  }
  static_assert((kNoEntry & 0x40) != 0);
  return bad & 0x40 ? -1 : count;
}

bool LineReader::Refill() {
  consumed_ += end_;
  pos_ = 0;
  end_ = Read(buffer_, kBlock);
  if (end_ > kBlock) end_ = 0;
  return end_ > 0;
}

bool LineReader::Next(std::string_view& line) {
  // A piece that ends with its line end inside the block is handed out where it lies.
  if (pos_ < end_) {
    const char* p = reinterpret_cast<const char*>(buffer_ + pos_);
    const std::size_t avail = end_ - pos_;
    const std::size_t scan = std::min<std::size_t>(kMaxLineRead, avail);
    const void* lf = std::memchr(p, '\n', scan);
    const std::size_t k = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : scan;
    const void* cr = std::memchr(p, '\r', k);
    if (lf && !cr) {
      line = std::string_view(p, k);
      pos_ += k + 1;
      return true;
    }
    const std::size_t c = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : 0;
    if (cr && c + 1 < avail && p[c + 1] == '\n') {
      line = std::string_view(p, c);
      pos_ += c + 2;
      return true;
    }
  }
  if (!Next(piece_)) return false;
  line = piece_;
  return true;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (pos_ == end_ && !Refill()) return false;
  for (;;) {
    // Plain characters up to a line end, a CR or the piece limit, in one step.
    const unsigned char* p = buffer_ + pos_;
    std::size_t room = static_cast<std::size_t>(kMaxLineRead) - line.size();
    std::size_t scan = std::min(room, end_ - pos_);
    std::size_t k = 0;
    while (k < scan && p[k] != '\n' && p[k] != '\r') ++k;
    line.append(reinterpret_cast<const char*>(p), k);
    pos_ += k;
    if (k == scan) {
      if (line.size() >= static_cast<std::size_t>(kMaxLineRead)) return true;
      if (!Refill()) return true;  // the last line has no line end
      continue;
    }
    if (buffer_[pos_++] == '\n') return true;
    // A CR: dropped before LF, else a character of the line.
    if (pos_ == end_ && !Refill()) {
      line.push_back('\r');
      return true;
    }
    if (buffer_[pos_] == '\n') {
      ++pos_;
      return true;
    }
    line.push_back('\r');
    if (line.size() >= static_cast<std::size_t>(kMaxLineRead)) return true;
  }
}

int ReadUuTable(LineReader& in, Codec& codec) {
  char table[64];
  int have = 0;
  std::string line;
  while (have < 64 && in.Next(line)) {
    if (line.compare(0, 6, "begin ") == 0) break;
    for (char c : line) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u == 0 || u >= 0x80) continue;
      if (have < 64) table[have++] = c;
    }
  }
  if (have < 64) return -1;
  return codec.UseCustom(table) ? 0 : -1;
}

int FindUuBegin(LineReader& in, Codec& codec, std::string& name) {
  std::string line;
  while (in.Next(line)) {
    if (line.compare(0, 5, "table") == 0) {
      if (ReadUuTable(in, codec) != 0) return -1;
      continue;
    }
    if (line.compare(0, 6, "begin ") == 0) {
      // A begin line longer than a piece goes on in the next pieces: the piece that is not
      // full ends it.
      for (std::string more = line; more.size() >= static_cast<std::size_t>(kMaxLineRead);) {
        if (!in.Next(more)) break;
        line += more;
      }
      // "begin", the octal mode, and the rest of the line as the name, blanks included.
      std::size_t p = line.find_first_not_of(' ', 6);
      std::size_t q = p == std::string::npos ? p : line.find_first_not_of("01234567", p);
      if (q == std::string::npos || q == p || line[q] != ' ') continue;
      std::size_t start = line.find_first_not_of(' ', q);
      std::size_t end = line.find_last_not_of(" \t\r\n");
      if (start == std::string::npos || end < start) continue;
      name = line.substr(start, end - start + 1);
      return 0;
    }
  }
  return -1;
}

namespace {

// A line that begins with "end" is data when its length character gives bytes and the line
// holds all their characters (an XX line of 42 bytes begins with 'e').
bool IsWholeDataLine(const Codec& codec, std::string_view line) {
  if (line.empty() || !codec.Has(line[0])) return false;
  const int count = codec.Value(line[0]);
  const std::size_t need = 1 + 4 * static_cast<std::size_t>((count + 2) / 3);
  if (count == 0 || line.size() < need) return false;
  for (std::size_t i = 1; i < need; ++i)
    if (!codec.Has(line[i])) return false;
  return true;
}

}  // namespace

int DecodeBody(LineReader& in, Codec& codec, DecodeSink& sink) {
  std::string_view line;
  if (!in.Next(line)) return 9964;
  if (!line.empty() && !codec.Has(line[0]) && InXXAlphabet(line[0])) codec.UseXX();
  if (line.empty() || !codec.Has(line[0])) return 9964;
  // Decoded lines gather in one block that goes to the sink whole.
  constexpr std::size_t kBlock = 16384;
  unsigned char block[kBlock];
  std::size_t filled = 0;
  auto flush = [&] {
    bool ok = filled == 0 || sink.Write(block, filled);
    filled = 0;
    return ok;
  };
  for (;;) {
    if (filled + 64 > kBlock && !flush()) return 101;
    int count = DecodeLine(codec, line.data(), line.size(), block + filled);
    if (count < 0) return flush() ? 9964 : 101;
    filled += static_cast<std::size_t>(count);
    sink.Progress();
    if (!in.Next(line)) return flush() ? 9964 : 101;
    if (line.substr(0, 3) == "end" && !IsWholeDataLine(codec, line)) return flush() ? 0 : 101;
  }
}

}  // namespace uu
