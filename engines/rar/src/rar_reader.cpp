#include "rar_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rar_crypt.h"
#include "rar_unpack.h"

namespace rar {
namespace {

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ReadExact(RarFile& f, void* buffer, int count) { return f.Read(buffer, count) == count; }

// Packed comment bytes straight from the archive, limited to the comment's packed size.
class LimitedSource : public PackedSource {
 public:
  LimitedSource(RarFile& f, std::int64_t limit) : f_(f), left_(limit) {}
  int Read(std::uint8_t* buffer, int count) override {
    if (left_ <= 0) return 0;
    if (count > left_) count = static_cast<int>(left_);
    int n = f_.Read(buffer, count);
    if (n < 0) return -1;
    left_ -= n;
    return n;
  }

 private:
  RarFile& f_;
  std::int64_t left_;
};

class StringSink : public UnpackedSink {
 public:
  explicit StringSink(std::string& s) : s_(s) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    s_.append(reinterpret_cast<const char*>(data), count);
    return true;
  }

 private:
  std::string& s_;
};

// The checksum of a file header covers its fields and name; later writers cover the whole
// header. The file position is left behind the name.
bool FileHeaderCrcMatches(RarFile& f, std::uint32_t offset, const std::uint8_t* fields,
                          const std::string& name, std::uint16_t headerSize, std::uint16_t stored) {
  std::vector<std::uint8_t> b(fields + 2, fields + 32);
  b.insert(b.end(), name.begin(), name.end());
  if (HeaderCrc(b.data(), b.size()) == stored) return true;
  std::size_t rest = headerSize - 32u - name.size();
  if (rest == 0) return false;
  std::size_t at = b.size();
  b.resize(at + rest);
  bool ok = ReadExact(f, b.data() + at, static_cast<int>(rest)) &&
            HeaderCrc(b.data(), b.size()) == stored;
  f.Seek(offset + 32u + static_cast<std::uint32_t>(name.size()));
  return ok;
}

}  // namespace

bool RarBlock::IsDirectory() const {
  if ((flags & kFileDictMask) == kFileDirectory) return true;
  // A Unix mode word: 0x10 is a permission bit there, the file type says folder.
  if (hostOs == kHostUnix) return (attributes & 0xF000) == 0x4000;
  return (attributes & 0x10) != 0;
}

std::uint32_t RarBlock::DictionaryKb() const {
  unsigned bits = (flags & kFileDictMask) >> 5;
  return (bits >= 1 && bits <= 4) ? (64u << bits) : 64u;
}

bool DecodeCommentData(RarFile& file, std::uint32_t commentOffset, std::int64_t packedSize,
                       std::string& text, bool& packed) {
  text.clear();
  packed = false;
  std::uint8_t h[13];
  if (!file.Seek(commentOffset) || !ReadExact(file, h, 13)) return false;
  if (h[2] != kBlockComment) return false;
  std::uint16_t size = Get16(h + 7);
  std::uint8_t version = h[9];
  std::uint8_t method = h[10];
  if (method == 0x30) {
    std::vector<char> buf(size);
    if (size && !ReadExact(file, buf.data(), size)) return false;
    text.assign(buf.data(), size);
    return true;
  }
  if (packedSize <= 0 || (version != 15 && version != 20)) return false;
  RarUnpacker unpacker;
  LimitedSource src(file, packedSize);
  StringSink sink(text);
  UnpackResult r = version == 15 ? unpacker.Unpack15(src, sink, size, false)
                                 : unpacker.Unpack20(src, sink, size, false);
  if (r != UnpackResult::kOk || text.size() != size) {
    text.clear();
    return false;
  }
  packed = true;
  return true;
}

bool RarReader::FindMainHeader(MainHeaderInfo& out, std::uint16_t& status) {
  status = 0;
  if (!file_.Seek(0)) {
    status = kStatusReadFailed;
    return false;
  }
  std::int64_t size = file_.Size();
  if (size < 0) {
    status = kStatusBadHandle;
    return false;
  }
  // A header at the end of the searched range may reach a little past it.
  constexpr int kSlack = 20;
  int want = static_cast<int>(size < kSearchLimit + kSlack ? size : kSearchLimit + kSlack);
  std::vector<std::uint8_t> buf(want + kSlack, 0);
  int got = want > 0 ? file_.Read(buf.data(), want) : 0;
  if (got < 0) {
    status = kStatusReadFailed;
    return false;
  }
  int scanned = got < kSearchLimit ? got : kSearchLimit;
  for (int i = 0; i < scanned - 13; i++) {
    if (buf[i] != kMarker[0] || buf[i + 9] != kBlockMain || std::memcmp(buf.data() + i, kMarker, 7) != 0)
      continue;
    if (i + 20 > got) break;
    if (Get16(buf.data() + i + 7) != HeaderCrc(buf.data() + i + 9, 11)) continue;
    out.offset = static_cast<std::uint32_t>(i + 7);
    out.flags = Get16(buf.data() + i + 10);
    out.size = Get16(buf.data() + i + 12);
    out.sfxHeadSize = static_cast<std::uint32_t>(i);
    return true;
  }
  return false;
}

bool RarReader::FindFirstFileHeader(std::uint32_t from, FirstHeaderInfo& out,
                                    std::uint16_t& status) {
  status = 0;
  if (file_.Size() < 0) {
    status = kStatusBadHandle;
    return false;
  }
  if (!file_.Seek(from)) {
    status = kStatusReadFailed;
    return false;
  }
  std::vector<std::uint8_t> buf(kSearchLimit);
  int got = file_.Read(buf.data(), kSearchLimit);
  if (got < 0) {
    status = kStatusReadFailed;
    return false;
  }
  for (int i = 0; i + 32 <= got; i++) {
    if (buf[i + 2] != kBlockFile) continue;
    int nameSize = Get16(buf.data() + i + 26);
    if (i + 32 + nameSize > got) continue;
    if (Get16(buf.data() + i) != HeaderCrc(buf.data() + i + 2, 30 + nameSize)) continue;
    out.offset = from + static_cast<std::uint32_t>(i);
    out.version = buf[i + 24];
    out.flags = Get16(buf.data() + i + 3);
    return true;
  }
  return false;
}

bool RarReader::BlocksLeadTo(std::uint32_t from, std::uint32_t to) {
  std::uint32_t at = from;
  while (at < to) {
    std::uint8_t h[11];
    if (!file_.Seek(at) || !ReadExact(file_, h, 7)) return false;
    std::uint16_t size = Get16(h + 5);
    if (h[2] == kBlockFile || size < 7 || size > to - at) return false;
    std::vector<std::uint8_t> b(size);
    std::memcpy(b.data(), h, 7);
    if (!ReadExact(file_, b.data() + 7, size - 7)) return false;
    if (Get16(b.data()) != HeaderCrc(b.data() + 2, size - 2u)) return false;
    std::uint64_t next = static_cast<std::uint64_t>(at) + size;
    if ((Get16(h + 3) & kLongBlock) && size >= 11) next += Get32(b.data() + 7);
    if (next > to) return false;
    at = static_cast<std::uint32_t>(next);
  }
  return at == to;
}

bool RarReader::ReadMainComment(const MainHeaderInfo& main, std::string& text, bool& packed) {
  return DecodeCommentData(file_, main.offset + 13, static_cast<std::int64_t>(main.size) - 26,
                           text, packed);
}

BlockResult RarReader::ReadBlock(std::uint32_t offset, bool continuationAllowed, bool loadComment,
                                 RarBlock& out, std::uint16_t& status) {
  status = 0;
  out = RarBlock();
  out.offset = offset;
  if (!file_.Seek(offset)) {
    status = kStatusReadFailed;
    return BlockResult::kError;
  }
  std::uint8_t h[32];
  int got = file_.Read(h, 2);
  if (got < 0) {
    status = kStatusReadFailed;
    return BlockResult::kError;
  }
  if (got == 0) return BlockResult::kEnd;
  auto bad = [&]() {
    status = kStatusBadData;
    return BlockResult::kError;
  };
  // The file ends inside the header.
  auto cut = [&]() {
    status = kStatusDamaged;
    return BlockResult::kError;
  };
  if (got < 2 || !ReadExact(file_, h + 2, 5)) return cut();
  out.headerCrc = Get16(h);
  out.type = h[2];
  out.flags = Get16(h + 3);
  out.headerSize = Get16(h + 5);
  if (out.headerSize < 7) return bad();
  // The end-of-archive block of later writers closes the walk like the end of the file.
  if (out.type == kBlockEnd) return BlockResult::kEnd;
  if ((out.flags & kFileSplitBefore) && !continuationAllowed && out.type == kBlockFile) {
    status = kStatusLaterVolume;
    return BlockResult::kError;
  }
  std::uint64_t added = 0;
  switch (out.type) {
    case kBlockFile: {
      if (out.headerSize < 32) return bad();
      if (!ReadExact(file_, h + 7, 25)) return cut();
      out.isEntry = true;
      out.packedSize = Get32(h + 7);
      out.size = Get32(h + 11);
      out.hostOs = h[15];
      out.crc32 = Get32(h + 16);
      out.dosStamp = Get32(h + 20);
      out.version = h[24];
      out.method = h[25];
      out.nameSize = Get16(h + 26);
      out.attributes = Get32(h + 28);
      if (out.nameSize == 0 || 32u + out.nameSize > out.headerSize) return bad();
      std::string name(out.nameSize, '\0');
      if (!ReadExact(file_, name.data(), out.nameSize)) return cut();
      if (!FileHeaderCrcMatches(file_, offset, h, name, out.headerSize, out.headerCrc))
        return cut();
      // Later writers put a Unicode form behind a NUL.
      name.resize(std::strlen(name.c_str()));
      if (name.empty()) return bad();
      if (out.IsDirectory() && name.back() != '\\') name += '\\';
      // A longer name is kept cut and marked: such an entry is listed but never made.
      out.nameCut = name.size() > 255;
      name.resize(std::min<std::size_t>(name.size(), 255));
      std::memcpy(out.name, name.c_str(), name.size() + 1);
      added = out.packedSize;
      if ((out.flags & kFileComment) && loadComment) {
        std::int64_t packed = static_cast<std::int64_t>(out.headerSize) - out.nameSize - 45;
        bool wasPacked = false;
        if (32u + out.nameSize + 13 <= out.headerSize &&
            DecodeCommentData(file_, offset + 32 + out.nameSize, packed, out.comment, wasPacked))
          out.hasComment = true;
      }
      break;
    }
    case kBlockComment:
    case kBlockExtra:
      break;
    case kBlockSub:
    case kBlockRecovery:
    case kBlockSign: {
      if (out.type != kBlockSign || (out.flags & kLongBlock)) {
        if (out.headerSize < 11) return bad();
        if (!ReadExact(file_, h + 7, 4)) return cut();
        added = Get32(h + 7);
        out.packedSize = static_cast<std::uint32_t>(added);
      }
      break;
    }
    default:
      return bad();
  }
  out.next = static_cast<std::uint64_t>(offset) + out.headerSize + added;
  return BlockResult::kBlock;
}

}  // namespace rar
