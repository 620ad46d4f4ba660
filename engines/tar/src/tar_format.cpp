#include "tar_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace tar {

namespace {

constexpr int kNameOff = offsetof(TarHeader, name), kModeOff = offsetof(TarHeader, mode),
              kUidOff = offsetof(TarHeader, uid), kGidOff = offsetof(TarHeader, gid),
              kSizeOff = offsetof(TarHeader, size), kMtimeOff = offsetof(TarHeader, mtime),
              kSumOff = offsetof(TarHeader, checksum), kTypeOff = offsetof(TarHeader, typeflag),
              kMagicOff = offsetof(TarHeader, magic), kDevMajorOff = offsetof(TarHeader, devmajor),
              kDevMinorOff = offsetof(TarHeader, devminor),
              kPrefixOff = offsetof(TarHeader, prefix);

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t BoundedLength(const char* text, std::size_t max) {
  std::size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return n;
}

}  // namespace

std::int64_t MemorySource::Read(void* buffer, std::int64_t count) {
  if (count < 0) return -1;
  std::int64_t left = Size() - pos_;
  if (left <= 0) return 0;
  if (count > left) count = left;
  std::memcpy(buffer, data_ + pos_, static_cast<std::size_t>(count));
  pos_ += count;
  return count;
}

bool MemorySource::Seek(std::int64_t position) {
  if (position < 0) return false;
  pos_ = position;
  return true;
}

std::int64_t ParseOctalField(int width, const char* field) {
  int i = 0;
  while (i < width && IsSpace(field[i])) ++i;
  if (i == width) return -1;
  std::int64_t value = 0;
  while (i < width && field[i] >= '0' && field[i] <= '7') {
    value = value * 8 + (field[i] - '0');
    ++i;
  }
  if (i < width && field[i] != 0 && !IsSpace(field[i])) return -1;
  return value;
}

void WriteOctalField(std::uint64_t value, int width, char* field) {
  field[width - 2] = ' ';
  int pos = width - 3;
  do {
    field[pos--] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  } while (value != 0 && pos >= 0);
  while (pos >= 0) field[pos--] = ' ';
}

std::uint32_t TarHeaderSum(unsigned char* block) {
  std::memset(block + kSumOff, ' ', 8);
  std::uint32_t sum = 0;
  for (int i = 0; i < kBlock; ++i) sum += block[i];
  return sum;
}

bool TarChecksumOk(const unsigned char* block) {
  unsigned char copy[kBlock];
  std::memcpy(copy, block, kBlock);
  std::int64_t stored = ParseOctalField(8, reinterpret_cast<const char*>(copy + kSumOff));
  std::uint32_t sum = TarHeaderSum(copy);
  return static_cast<std::uint8_t>(sum) == static_cast<std::uint8_t>(stored);
}

bool IsZeroBlock(const unsigned char* block) {
  for (int i = 0; i < kBlock; ++i)
    if (block[i] != 0) return false;
  return true;
}

bool TarNameToLocal(const char* stored, char* out) {
  std::string work;
  // Parts that are "." or ".." name no file of their own: they go before the dot rule.
  for (std::size_t start = 0;;) {
    std::size_t end = start;
    while (stored[end] != 0 && stored[end] != '/' && stored[end] != '\\') ++end;
    std::string part(stored + start, end - start);
    bool last = stored[end] == 0;
    if (part != "." && part != "..") {
      work += part;
      if (!last) work += '\\';
    }
    if (last) break;
    start = end + 1;
  }
  std::size_t dots = 0;
  for (char c : work) dots += c == '.';
  for (std::size_t i = 0; i < work.size() && dots > 1; ++i)
    if (work[i] == '.') {
      work[i] = '_';
      --dots;
    }
  std::size_t from = 0;
  if (from < work.size() && work[from] == '\\') ++from;
  if (from + 1 < work.size() && work[from + 1] == ':') from += std::min<std::size_t>(3, work.size() - from);
  std::size_t n = std::min<std::size_t>(work.size() - from, kNameMax);
  std::memcpy(out, work.data() + from, n);
  out[n] = 0;
  return work.size() - from <= kNameMax;
}

bool IsFileType(char t) { return t == 0 || t == '0' || t == '7'; }

bool IsListedType(char t) {
  return t == 0 || t == '0' || t == '3' || t == '4' || t == '6' || t == '7';
}

int ReadTarHeader(Source& in, TarBlockInfo& out) {
  std::memset(&out, 0, sizeof out);
  out.headerOffset = in.Tell();
  if (out.headerOffset < 0) return 0;
  // A long name beyond this many bytes makes a local name too long for any entry field.
  constexpr std::int64_t kLongNameMax = 1024;
  char longName[kLongNameMax + 1];
  bool haveLong = false, longCut = false;
  unsigned char block[kBlock];
  const char* h = reinterpret_cast<const char*>(block);
  for (;;) {
    if (in.Read(block, kBlock) != kBlock) return 0;
    if (!TarChecksumOk(block)) return 0;
    out.dataOffset = in.Tell();
    if (IsZeroBlock(block)) {
      out.zero = true;
      out.end = out.dataOffset;
      return 1;
    }
    out.size = ParseOctalField(12, h + kSizeOff);
    if (out.size < 0) return 0;
    out.mtime = ParseOctalField(12, h + kMtimeOff);
    out.mode = ParseOctalField(8, h + kModeOff);
    out.typeflag = h[kTypeOff];
    out.end = out.dataOffset + (out.size + kBlock - 1) / kBlock * kBlock;
    if (out.typeflag != 'L' && out.typeflag != 'K') break;
    // GNU long-name records belong to the header behind them.
    if (out.typeflag == 'L') {
      std::int64_t want = std::min(out.size, kLongNameMax);
      std::memset(longName, 0, sizeof longName);
      if (in.Read(longName, want) != want) return 0;
      haveLong = true;
      longCut = BoundedLength(longName, kLongNameMax) == kLongNameMax;
    }
    if (!in.Seek(out.end)) return 0;
  }

  char stored[kLongNameMax + 1] = {};
  if (haveLong) {
    std::memcpy(stored, longName, sizeof stored);
  } else {
    std::size_t n = 0;
    // POSIX ustar keeps the leading folders of a long name in the prefix field.
    if (std::memcmp(h + kMagicOff, "ustar\0", 6) == 0 && h[kPrefixOff] != 0) {
      n = BoundedLength(h + kPrefixOff, 155);
      std::memcpy(stored, h + kPrefixOff, n);
      stored[n++] = '/';
    }
    std::size_t m = BoundedLength(h + kNameOff, 100);
    std::memcpy(stored + n, h + kNameOff, m);
    stored[n + m] = 0;
  }
  std::size_t length = BoundedLength(stored, kLongNameMax);
  // Old archives mark a folder by the '/' that ends its name alone.
  out.folder = out.typeflag == '5' ||
               (IsFileType(out.typeflag) && length > 0 && stored[length - 1] == '/');
  if (IsListedType(out.typeflag)) out.nameCut = !TarNameToLocal(stored, out.name) || longCut;
  if (!in.Seek(out.end)) return 0;
  return 1;
}

int UstarSplit(const char* name) {
  std::size_t n = BoundedLength(name, kNameMax + 1);
  if (n <= 100) return -1;
  if (n > kNameMax) return -2;
  // The longest prefix that leaves a name part of 1 to 100 characters.
  for (std::size_t i = std::min<std::size_t>(n - 2, 155);; --i) {
    if (name[i] == '/' && n - i - 1 <= 100) return i > 0 ? static_cast<int>(i) : -2;
    if (i == 0 || n - i > 100) return -2;
  }
}

bool BuildTarHeader(unsigned char* block, const char* storedName, std::uint32_t mode,
                    std::uint32_t uid, std::uint32_t gid, std::uint64_t size,
                    std::int64_t mtime) {
  int split = UstarSplit(storedName);
  if (split == -2 || size > kMaxSize) return false;
  std::memset(block, 0, kBlock);
  char* h = reinterpret_cast<char*>(block);
  if (split < 0) {
    std::memcpy(h + kNameOff, storedName, BoundedLength(storedName, 100));
  } else {
    std::memcpy(h + kPrefixOff, storedName, static_cast<std::size_t>(split));
    const char* rest = storedName + split + 1;
    std::memcpy(h + kNameOff, rest, BoundedLength(rest, 100));
  }
  WriteOctalField(mode, 8, h + kModeOff);
  WriteOctalField(uid, 8, h + kUidOff);
  WriteOctalField(gid, 8, h + kGidOff);
  WriteOctalField(size, 13, h + kSizeOff);
  WriteOctalField(mtime < 0 ? 0 : static_cast<std::uint64_t>(mtime), 13, h + kMtimeOff);
  h[kTypeOff] = '0';
  // A prefix is read only behind the POSIX magic "ustar" NUL "00".
  std::memcpy(h + kMagicOff, split < 0 ? "ustar  " : "ustar\0" "00", 8);
  std::memcpy(h + kDevMajorOff, "000000 ", 8);
  std::memcpy(h + kDevMinorOff, "000000 ", 8);
  WriteOctalField(TarHeaderSum(block), 8, h + kSumOff);
  h[kSumOff + 6] = 0;
  return true;
}

}  // namespace tar
