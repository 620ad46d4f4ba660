#include "tar_format.h"

#include <cctype>
#include <cstring>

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

void TarNameToLocal(const char* stored, char* out) {
  char work[kNameMax + 1];
  std::size_t n = BoundedLength(stored, kNameMax);
  std::memcpy(work, stored, n);
  work[n] = 0;
  int dots = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (work[i] == '/') work[i] = '\\';
    if (work[i] == '.') ++dots;
  }
  if (dots > 1) {
    for (std::size_t i = 0; i < n && dots > 1; ++i)
      if (work[i] == '.') {
        work[i] = '_';
        --dots;
      }
  }
  const char* p = work;
  if (*p == '\\') ++p;
  if (p[0] != 0 && p[1] == ':') p += BoundedLength(p, 3);
  if (p[0] == '.' && p[1] == '.') p += BoundedLength(p, 3);
  std::memmove(out, p, std::strlen(p) + 1);
}

bool IsFileType(char t) { return t == 0 || t == '0' || t == '7'; }

bool IsListedType(char t) {
  return t == 0 || t == '0' || t == '3' || t == '4' || t == '6' || t == '7';
}

int ReadTarHeader(Source& in, TarBlockInfo& out) {
  std::memset(&out, 0, sizeof out);
  out.headerOffset = in.Tell();
  if (out.headerOffset < 0) return 0;
  char longName[kNameMax + 2];
  bool haveLong = false, longTooLong = false;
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
      std::int64_t want = out.size < kNameMax + 1 ? out.size : kNameMax + 1;
      std::memset(longName, 0, sizeof longName);
      if (in.Read(longName, want) != want) return 0;
      haveLong = true;
      longTooLong = BoundedLength(longName, kNameMax + 1) > kNameMax;
    }
    if (!in.Seek(out.end)) return 0;
  }

  char stored[2 * kNameMax + 2] = {};
  if (haveLong) {
    if (!longTooLong) std::strcpy(stored, longName);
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
    if (n + m > kNameMax) stored[0] = 0;
  }
  if (IsListedType(out.typeflag)) TarNameToLocal(stored, out.name);
  if (!in.Seek(out.end)) return 0;
  return 1;
}

bool BuildTarHeader(unsigned char* block, const char* storedName, std::uint32_t mode,
                    std::uint32_t uid, std::uint32_t gid, std::uint64_t size,
                    std::int64_t mtime) {
  std::size_t n = BoundedLength(storedName, 101);
  if (n > 100 || size > kMaxSize) return false;
  std::memset(block, 0, kBlock);
  char* h = reinterpret_cast<char*>(block);
  std::memcpy(h + kNameOff, storedName, n);
  WriteOctalField(mode, 8, h + kModeOff);
  WriteOctalField(uid, 8, h + kUidOff);
  WriteOctalField(gid, 8, h + kGidOff);
  WriteOctalField(size, 13, h + kSizeOff);
  WriteOctalField(mtime < 0 ? 0 : static_cast<std::uint64_t>(mtime), 13, h + kMtimeOff);
  h[kTypeOff] = '0';
  std::memcpy(h + kMagicOff, "ustar  ", 8);
  std::memcpy(h + kDevMajorOff, "000000 ", 8);
  std::memcpy(h + kDevMinorOff, "000000 ", 8);
  WriteOctalField(TarHeaderSum(block), 8, h + kSumOff);
  h[kSumOff + 6] = 0;
  return true;
}

}  // namespace tar
