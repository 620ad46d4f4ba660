#include "ace_reader.h"

#include <cstring>
#include <vector>

#include "ace_codec.h"

namespace ace {

namespace {

std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

int ReadFully(ArchiveFile& f, void* buffer, int count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  int got = 0;
  while (got < count) {
    int n = f.Read(p + got, count - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

std::int32_t DictionaryKb(std::uint8_t code) {
  return (code >= 7 && code <= 10) ? (1 << code) : 64;
}

bool FindMainHeader(ArchiveFile& f, MainHeader& out, std::uint16_t& status) {
  std::int64_t size = f.Size();
  if (size < 0) {
    status = 6;
    return false;
  }
  std::uint32_t want = size < kScanSize ? static_cast<std::uint32_t>(size) : kScanSize;
  std::vector<std::uint8_t> buf(want + 8, 0);
  if (!f.Seek(0)) {
    status = kStatusIo;
    return false;
  }
  int count = ReadFully(f, buf.data(), static_cast<int>(want));
  if (count < 0) {
    status = kStatusIo;
    return false;
  }
  for (int p = 0; p < count - 33; p++) {
    if (p < 7 || std::memcmp(buf.data() + p, "**ACE**", 7) != 0 || buf[p - 3] != 0) continue;
    std::uint32_t hsize = U16(buf.data() + p - 5);
    if (static_cast<std::uint64_t>(p - 3) + hsize > static_cast<std::uint64_t>(count)) continue;
    std::uint32_t crc = Crc32Update(0xFFFFFFFFu, buf.data() + p - 3, hsize);
    if ((crc & 0xFFFF) != U16(buf.data() + p - 7)) continue;
    const std::uint8_t* h = buf.data() + p - 7;
    out.offset = static_cast<std::uint32_t>(p - 7);
    out.totalSize = hsize + 4;
    out.flags = U16(h + 5);
    out.versionNeeded = h[14];
    out.versionMade = h[15];
    out.host = h[16];
    out.textLength = h[30];
    out.commentOffset = out.offset + 33u + out.textLength;
    return true;
  }
  status = kStatusNotAce;
  return false;
}

bool FindFirstFileHeader(ArchiveFile& f, std::uint32_t start, std::uint32_t& offset,
                         std::uint8_t& dictCode, std::uint16_t* status) {
  std::int64_t size = f.Size();
  if (size < 0 || start >= size) return false;
  std::uint64_t rest = static_cast<std::uint64_t>(size) - start;
  std::uint32_t want = rest < kScanSize ? static_cast<std::uint32_t>(rest) : kScanSize;
  std::vector<std::uint8_t> buf(want + 8, 0);
  if (!f.Seek(start)) return false;
  int count = ReadFully(f, buf.data(), static_cast<int>(want));
  if (count < 0 && status) *status = kStatusIo;
  for (int p = 4; p < count; p++) {
    if (buf[p] != kBlockFile) continue;
    std::uint32_t hsize = U16(buf.data() + p - 2);
    if (static_cast<std::uint64_t>(p) + hsize > static_cast<std::uint64_t>(count)) continue;
    std::uint32_t crc = Crc32Update(0xFFFFFFFFu, buf.data() + p, hsize);
    if ((crc & 0xFFFF) != U16(buf.data() + p - 4)) continue;
    offset = start + static_cast<std::uint32_t>(p - 4);
    dictCode = (p + 25 < count) ? static_cast<std::uint8_t>(buf[p + 25] & 0x0F) : 0;
    return true;
  }
  return false;
}

bool ReadComment(ArchiveFile& f, std::uint32_t offset, std::string& out) {
  std::uint8_t sizeField[2];
  if (offset < 2 || !f.Seek(offset - 2) || ReadFully(f, sizeField, 2) != 2) return false;
  int packed = U16(sizeField);
  if (packed == 0) return false;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(packed), 0);
  int n = ReadFully(f, buf.data(), packed);
  if (n <= 0) return false;
  return DecodeComment(buf.data(), static_cast<std::size_t>(n), out);
}

BlockResult ReadBlock(ArchiveFile& f, std::uint32_t offset, bool loadComments, Block& out,
                      std::uint16_t& status) {
  out = Block();
  out.offset = offset;
  std::uint8_t h[40] = {};
  if (!f.Seek(offset)) return BlockResult::kEnd;
  // The end of the file ends the archive between blocks; inside a header it is damage.
  auto read = [&](void* to, int count) {
    int n = ReadFully(f, to, count);
    if (n < 0) status = kStatusIo;
    return n == count;
  };
  const auto cut = [&] {
    if (!status) status = kStatusNotAce;
    return BlockResult::kError;
  };
  {
    int n = ReadFully(f, h, 7);
    if (n < 0) status = kStatusIo;
    if (n == 0) return BlockResult::kEnd;
    if (n != 7) return cut();
  }
  out.headerCrc = U16(h);
  out.headerSize = U16(h + 2);
  out.type = h[4];
  out.flags = U16(h + 5);
  if (out.type == kBlockRecovery) {
    if (!read(h + 7, 4)) return cut();
    out.packedSize = U32(h + 7);
    out.next = static_cast<std::uint64_t>(offset) + out.headerSize + out.packedSize + 4;
    return BlockResult::kOk;
  }
  if (out.type != kBlockFile) {
    status = kStatusBadTables;
    return BlockResult::kError;
  }
  if (!read(h + 7, 28)) return cut();
  out.packedSize = U32(h + 7);
  out.size = U32(h + 11);
  out.dosStamp = U32(h + 15);
  out.attributes = U32(h + 19);
  out.crc32 = U32(h + 23);
  out.method = h[27];
  out.dictCode = static_cast<std::uint8_t>(U16(h + 29) & 0x0F);
  out.nameLength = U16(h + 33);
  std::string name(out.nameLength, '\0');
  if (out.nameLength && !read(name.data(), out.nameLength)) return cut();
  // A file header that fails its checksum is damage, not an entry.
  if (out.headerSize < 31u + out.nameLength) return cut();
  {
    std::vector<std::uint8_t> all(h + 4, h + 35);
    all.insert(all.end(), name.begin(), name.end());
    std::size_t rest = out.headerSize - all.size();
    all.resize(out.headerSize);
    if (rest && !read(all.data() + all.size() - rest, static_cast<int>(rest))) return cut();
    if ((Crc32Update(0xFFFFFFFFu, all.data(), all.size()) & 0xFFFF) != out.headerCrc)
      return cut();
  }
  // A NUL ends the name; the record holds 255 characters.
  name.resize(std::strlen(name.c_str()));
  bool dir = out.IsDirectory();
  out.nameCut = name.size() + (dir && (name.empty() || name.back() != '\\') ? 1 : 0) > 255;
  std::size_t room = dir ? 254 : 255;
  if (name.size() > room) name.resize(room);
  if (dir && (name.empty() || name.back() != '\\')) name += '\\';
  out.name = name;
  out.hasComment = (out.flags & kFileComment) != 0;
  if (out.hasComment && loadComments) {
    std::uint32_t bits = offset + 37u + out.nameLength;
    std::string text;
    if (ReadComment(f, bits, text)) out.comment = text;
  }
  out.next = static_cast<std::uint64_t>(offset) + out.headerSize + out.packedSize + 4;
  return BlockResult::kOk;
}

}  // namespace ace
