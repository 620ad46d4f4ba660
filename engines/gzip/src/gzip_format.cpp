#include "gzip_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace gz {

namespace {

constexpr std::size_t kInPiece = 4096;
constexpr std::size_t kOutPiece = 8192;

bool ReadExact(Source& in, void* buffer, std::int64_t count) {
  return in.Read(buffer, count) == count;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads a NUL-terminated text; keeps its first 255 bytes when asked (cut: there were more).
bool ReadZeroText(Source& in, std::string* keep, bool* cut = nullptr) {
  for (;;) {
    std::uint8_t c;
    if (!ReadExact(in, &c, 1)) return false;
    if (c == 0) return true;
    if (!keep) continue;
    if (keep->size() < kNameMax)
      keep->push_back(static_cast<char>(c));
    else if (cut)
      *cut = true;
  }
}

}  // namespace

int ReadGzipHeader(Source& in, MemberHeader& out, std::int64_t at) {
  out = MemberHeader{};
  std::uint8_t h[10];
  if (!in.Seek(at) || !ReadExact(in, h, 4)) return 5;
  out.flags = h[3];
  if (out.flags & kFlagHeaderCrc) return 9960;
  if (!ReadExact(in, h + 4, 6)) return 5;
  out.mtime = Le32(h + 4);
  out.os = h[9];
  if (out.flags & kFlagExtra) {
    std::uint8_t len[2];
    if (!ReadExact(in, len, 2)) return 5;
    std::int64_t skip = len[0] | (len[1] << 8);
    std::int64_t pos = in.Tell();
    if (pos < 0 || pos + skip > in.Size() || !in.Seek(pos + skip)) return 5;
  }
  if (out.flags & kFlagName) {
    out.hasName = true;
    if (!ReadZeroText(in, &out.name, &out.nameCut)) return 5;
  }
  if ((out.flags & kFlagComment) && !ReadZeroText(in, nullptr)) return 5;
  out.dataOffset = in.Tell();
  return out.dataOffset < 0 ? 5 : 0;
}

int HostCode(std::uint8_t os) {
  switch (os) {
    case 1: return 10;
    case 2: return 9;
    case 3: return 5;
    case 4: return 15;
    case 5: return 8;
    case 6: return 2;
    case 7: return 6;
    case 8: return 14;
    case 9: return 13;
    case 11: return 4;
    case 14: return 3;
    case 16: return 16;
    default: return 0;
  }
}

std::vector<std::uint8_t> BuildGzipHeader(std::uint32_t mtime, const std::string& oemName) {
  std::vector<std::uint8_t> h(10 + oemName.size() + 1);
  const std::uint8_t fixed[10] = {0x1F, 0x8B, 8, kFlagName, 0, 0, 0, 0, 0, 14};
  std::copy(std::begin(fixed), std::end(fixed), h.begin());
  PutLe32(h.data() + 4, mtime);
  std::copy(oemName.begin(), oemName.end(), h.begin() + 10);
  return h;
}

namespace {

// One member's data from the current position, at most packedSize bytes, and its trailer;
// next: the position behind the trailer.
int InflateOneMember(Source& in, std::int64_t packedSize, Sink& out, const PieceProc& piece,
                     std::uint32_t& crcAll, std::uint64_t& totalAll, std::int64_t& next) {
  std::int64_t start = in.Tell();
  if (start < 0) return 5;
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return 8;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  std::uint8_t inBuf[kInPiece];
  std::uint8_t outBuf[kOutPiece];
  std::int64_t left = packedSize;
  std::uint32_t crc = crc32(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      if (left == 0) return 9964;  // data end before the stream end
      std::int64_t want = left < static_cast<std::int64_t>(kInPiece) ? left : kInPiece;
      std::int64_t got = in.Read(inBuf, want);
      if (got < 0) return 5;
      if (got == 0) return 9964;
      left -= got;
      zs.next_in = inBuf;
      zs.avail_in = static_cast<uInt>(got);
    }
    zs.next_out = outBuf;
    zs.avail_out = sizeof outBuf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return 9964;
    std::size_t n = sizeof outBuf - zs.avail_out;
    if (rc == Z_BUF_ERROR && n == 0 && zs.avail_in != 0) return 9964;
    if (n > 0) {
      if (!out.Write(outBuf, n)) return 101;
      crc = crc32(crc, outBuf, static_cast<uInt>(n));
      crcAll = crc32(crcAll, outBuf, static_cast<uInt>(n));
      total += n;
      totalAll += n;
      if (piece && !piece(n)) return 2926;
    }
  }
  // The member's own trailer follows its data.
  std::int64_t used = static_cast<std::int64_t>(zs.total_in);
  std::uint8_t trailer[8];
  if (!in.Seek(start + used) || !ReadExact(in, trailer, 8)) return 9964;
  if (Le32(trailer) != crc || Le32(trailer + 4) != static_cast<std::uint32_t>(total))
    return 9962;
  next = start + used + 8;
  return 0;
}

}  // namespace

int InflateMember(Source& in, std::int64_t packedSize, Sink& out, const PieceProc& piece,
                  std::uint32_t* crcOut, std::uint64_t* sizeOut) {
  if (packedSize < 0) return 9964;
  std::int64_t start = in.Tell();
  if (start < 0) return 5;
  // Members written one behind the other are one file, as gzip -d gives it.
  const std::int64_t end = start + packedSize + 8;
  std::uint32_t crc = crc32(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  for (;;) {
    std::int64_t next = 0;
    int rc = InflateOneMember(in, end - 8 - in.Tell(), out, piece, crc, total, next);
    if (rc != 0) return rc;
    if (next >= end) break;
    std::uint8_t magic[3] = {};
    if (in.Read(magic, 3) != 3 || magic[0] != 0x1F || magic[1] != 0x8B || magic[2] != 8) return 9964;
    MemberHeader h;
    rc = ReadGzipHeader(in, h, next);
    if (rc != 0) return rc == 5 ? 9964 : rc;
    if (h.dataOffset > end - 8) return 9964;
  }
  if (crcOut) *crcOut = crc;
  if (sizeOut) *sizeOut = total;
  return 0;
}

int DeflateMember(Source& in, int level, Sink& out, const PieceProc& piece) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 8;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
  std::vector<std::uint8_t> inBuf(32768), outBuf(32768);
  std::uint32_t crc = crc32(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  int flush = Z_NO_FLUSH;
  do {
    std::int64_t got = in.Read(inBuf.data(), static_cast<std::int64_t>(inBuf.size()));
    if (got < 0) return 5;
    if (got == 0) flush = Z_FINISH;
    crc = crc32(crc, inBuf.data(), static_cast<uInt>(got));
    total += static_cast<std::uint64_t>(got);
    if (got > 0 && piece && !piece(static_cast<std::size_t>(got))) return 2926;
    zs.next_in = inBuf.data();
    zs.avail_in = static_cast<uInt>(got);
    do {
      zs.next_out = outBuf.data();
      zs.avail_out = static_cast<uInt>(outBuf.size());
      if (deflate(&zs, flush) == Z_STREAM_ERROR) return 9964;
      std::size_t n = outBuf.size() - zs.avail_out;
      if (n > 0 && !out.Write(outBuf.data(), n)) return 101;
    } while (zs.avail_out == 0);
  } while (flush != Z_FINISH);
  std::uint8_t trailer[8];
  PutLe32(trailer, crc);
  PutLe32(trailer + 4, static_cast<std::uint32_t>(total));
  return out.Write(trailer, 8) ? 0 : 101;
}

}  // namespace gz
