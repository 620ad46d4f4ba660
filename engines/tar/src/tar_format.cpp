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

std::int64_t ParseNumericField(int width, const char* field) {
  auto first = static_cast<unsigned char>(field[0]);
  if (!(first & 0x80)) return ParseOctalField(width, field);
  // Base 256, big-endian, in the bits behind the marker bit; negative values are refused.
  if (first & 0x40) return -1;
  std::uint64_t value = first & 0x3F;
  for (int i = 1; i < width; ++i) {
    if (value >> 55) return -1;
    value = value << 8 | static_cast<unsigned char>(field[i]);
  }
  return value > static_cast<std::uint64_t>(INT64_MAX) ? -1 : static_cast<std::int64_t>(value);
}

std::string TarNameToLocal(const std::string& stored) {
  std::string work;
  // Parts that are "." or ".." name no file of their own: they go before the dot rule.
  for (std::size_t start = 0;;) {
    std::size_t end = start;
    while (end < stored.size() && stored[end] != '/' && stored[end] != '\\') ++end;
    std::string part = stored.substr(start, end - start);
    bool last = end >= stored.size();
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
  // A drive prefix is a letter and a colon, with the backslash behind it when there is one.
  if (from + 1 < work.size() && work[from + 1] == ':' &&
      std::isalpha(static_cast<unsigned char>(work[from]))) {
    from += 2;
    if (from < work.size() && work[from] == '\\') ++from;
  }
  return work.substr(from);
}

bool IsFileType(char t) { return t == 0 || t == '0' || t == '7' || t == 'S'; }

bool IsListedType(char t) {
  return t == 0 || t == '0' || t == '3' || t == '4' || t == '6' || t == '7' || t == 'S';
}

namespace {

// Largest pax record block, long-name record and sparse map the walk takes.
constexpr std::int64_t kRecordMax = 8 << 20;
constexpr std::size_t kLongNameMax = 4096;

// Records of one pax extended header ('x').
struct PaxValues {
  std::string path, sparseName;
  std::int64_t size = -1, mtime = -1, sparseSize = -1;
  bool havePath = false, haveSparseName = false;
  int sparseMajor = -1;
  std::vector<std::int64_t> sparseNumbers;  // offsets and lengths in turn (versions 0.0, 0.1)
  bool sparseMap = false;                   // a 0.0 or 0.1 map was given
};

// Decimal digits of text[from, to): the value, -1 when there are none or they overflow.
std::int64_t Decimal(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to) return -1;
  std::int64_t value = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > (INT64_MAX - 9) / 10) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A pax time: seconds with an optional fraction; negative times count as unreadable.
std::int64_t PaxTime(const std::string& v) {
  std::size_t dot = v.find('.');
  return Decimal(v, 0, dot == std::string::npos ? v.size() : dot);
}

// The comma list of a 0.1 sparse map.
bool SparseMapList(const std::string& v, std::vector<std::int64_t>& out) {
  for (std::size_t start = 0; start <= v.size();) {
    std::size_t comma = v.find(',', start);
    if (comma == std::string::npos) comma = v.size();
    std::int64_t n = Decimal(v, start, comma);
    if (n < 0) return false;
    out.push_back(n);
    start = comma + 1;
  }
  return true;
}

// "length key=value\n" records. False for a record that breaks the form.
bool ParsePax(const std::string& data, PaxValues* values, PaxGlobals* globals) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (data[pos] == 0) break;  // padding behind the last record
    std::size_t space = data.find(' ', pos);
    if (space == std::string::npos) return false;
    std::int64_t length = Decimal(data, pos, space);
    if (length <= 0 || static_cast<std::uint64_t>(length) > data.size() - pos) return false;
    std::size_t end = pos + static_cast<std::size_t>(length);
    std::size_t eq = data.find('=', space + 1);
    if (eq == std::string::npos || eq >= end || data[end - 1] != '\n') return false;
    std::string key = data.substr(space + 1, eq - space - 1);
    std::string value = data.substr(eq + 1, end - 1 - eq - 1);
    pos = end;
    if (key == "path") {
      if (values) values->path = value, values->havePath = true;
      if (globals) globals->path = value, globals->havePath = true;
    } else if (key == "size") {
      std::int64_t& target = values ? values->size : globals->size;
      target = Decimal(value, 0, value.size());
      if (target < 0) return false;
    } else if (key == "mtime") {
      (values ? values->mtime : globals->mtime) = PaxTime(value);
    } else if (!values) {
      continue;  // the sparse records belong to one entry
    } else if (key == "GNU.sparse.name") {
      values->sparseName = value;
      values->haveSparseName = true;
    } else if (key == "GNU.sparse.size" || key == "GNU.sparse.realsize") {
      values->sparseSize = Decimal(value, 0, value.size());
      if (values->sparseSize < 0) return false;
    } else if (key == "GNU.sparse.major") {
      values->sparseMajor = static_cast<int>(Decimal(value, 0, std::min<std::size_t>(value.size(), 4)));
    } else if (key == "GNU.sparse.offset" || key == "GNU.sparse.numbytes") {
      // Version 0.0: one record per number, offsets and lengths in turn.
      bool offset = key == "GNU.sparse.offset";
      if ((values->sparseNumbers.size() % 2 == 0) != offset) return false;
      std::int64_t n = Decimal(value, 0, value.size());
      if (n < 0) return false;
      values->sparseNumbers.push_back(n);
      values->sparseMap = true;
    } else if (key == "GNU.sparse.map") {
      if (!SparseMapList(value, values->sparseNumbers)) return false;
      values->sparseMap = true;
    }
    // linkpath and the other keywords change nothing the engine reads.
  }
  return true;
}

// 1 for a whole block, 0 at the end of the data, kTarReadError, or kTarDamaged for a part.
int ReadBlock(Source& in, unsigned char* block) {
  std::int64_t got = in.Read(block, kBlock);
  if (got < 0) return kTarReadError;
  if (got == 0) return 0;
  return got == kBlock ? 1 : kTarDamaged;
}

// count bytes of record data; kTarEntry, kTarReadError or kTarDamaged.
int ReadRecord(Source& in, std::int64_t count, std::string& out) {
  out.assign(static_cast<std::size_t>(count), '\0');
  std::int64_t got = count > 0 ? in.Read(out.data(), count) : 0;
  if (got < 0) return kTarReadError;
  return got == count ? kTarEntry : kTarDamaged;
}

// Checks the runs against the stored data and the file size.
bool RunsFit(const std::vector<SparseRun>& runs, std::int64_t stored, std::int64_t fileSize) {
  std::int64_t pos = 0, total = 0;
  for (const SparseRun& r : runs) {
    if (r.offset < pos || r.size < 0 || r.size > fileSize - r.offset) return false;
    pos = r.offset + r.size;
    total += r.size;
  }
  return total == stored;
}

// Offset and length pairs of the old GNU sparse header: count entries of 24 bytes.
void OldSparseRuns(const char* entries, int count, std::vector<SparseRun>& runs, bool& bad) {
  for (int i = 0; i < count; ++i) {
    const char* e = entries + 24 * i;
    if (e[0] == 0) return;
    std::int64_t offset = ParseNumericField(12, e), size = ParseNumericField(12, e + 12);
    if (offset < 0 || size < 0) {
      bad = true;
      return;
    }
    runs.push_back({offset, size});
  }
}

// The map in front of a version 1.0 sparse file's data: decimal lines, the count first. Reads
// whole blocks; the map's blocks are taken off the data.
int ReadSparseMap(Source& in, TarBlockInfo& out) {
  std::string text;
  std::vector<std::int64_t> numbers;
  std::int64_t count = -1;
  std::size_t pos = 0;
  unsigned char block[kBlock];
  while (count < 0 || static_cast<std::int64_t>(numbers.size()) < 2 * count) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      if (static_cast<std::int64_t>(text.size()) + kBlock > std::min(out.size, kRecordMax)) {
        out.sparseBad = true;
        return kTarEntry;
      }
      int r = ReadBlock(in, block);
      if (r != 1) return r == 0 ? kTarDamaged : r;
      text.append(reinterpret_cast<char*>(block), kBlock);
      continue;
    }
    std::int64_t n = Decimal(text, pos, nl);
    pos = nl + 1;
    if (n < 0 || (count < 0 && n > out.size / 4)) {
      out.sparseBad = true;
      return kTarEntry;
    }
    if (count < 0)
      count = n;
    else
      numbers.push_back(n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) out.runs.push_back({numbers[i], numbers[i + 1]});
  std::int64_t mapBytes = static_cast<std::int64_t>(text.size());
  out.dataOffset += mapBytes;
  out.size -= mapBytes;
  return kTarEntry;
}

}  // namespace

int ReadTarHeader(Source& in, TarBlockInfo& out, PaxGlobals* globals) {
  out = TarBlockInfo{};
  out.headerOffset = in.Tell();
  const std::int64_t sourceSize = in.Size();
  if (out.headerOffset < 0 || sourceSize < 0) return kTarReadError;
  std::string longName, record;
  bool haveLong = false, prefixed = false;  // records of the entry were read
  PaxValues pax;
  unsigned char block[kBlock];
  const char* h = reinterpret_cast<const char*>(block);
  for (;;) {
    int r = ReadBlock(in, block);
    if (r != 1) return r == 0 ? (prefixed ? kTarDamaged : kTarEnd) : r;
    if (!TarChecksumOk(block)) return prefixed ? kTarDamaged : kTarEnd;
    out.dataOffset = in.Tell();
    if (out.dataOffset < 0) return kTarReadError;
    if (IsZeroBlock(block)) {
      if (prefixed) return kTarDamaged;
      out.zero = true;
      out.end = out.dataOffset;
      return kTarEntry;
    }
    out.size = ParseNumericField(12, h + kSizeOff);
    if (out.size < 0) return prefixed ? kTarDamaged : kTarEnd;
    out.typeflag = h[kTypeOff];
    out.end = out.dataOffset + (out.size + kBlock - 1) / kBlock * kBlock;
    // 'X': the extended header of older Solaris tar, read as 'x'.
    if (out.typeflag == 'X') out.typeflag = 'x';
    bool isRecord = out.typeflag == 'L' || out.typeflag == 'K' || out.typeflag == 'x' ||
                    out.typeflag == 'g';
    if (!isRecord) break;
    if (out.size > sourceSize - out.dataOffset) return kTarDamaged;
    // GNU long names and pax records belong to the header behind them; a global header is a
    // group of its own.
    if (out.typeflag == 'L') {
      int rr = ReadRecord(in, std::min<std::int64_t>(out.size, kLongNameMax), longName);
      if (rr != kTarEntry) return rr;
      longName.resize(std::strlen(longName.c_str()));
      haveLong = true;
    } else if (out.typeflag == 'x' || out.typeflag == 'g') {
      if (out.size > kRecordMax) return kTarDamaged;
      int rr = ReadRecord(in, out.size, record);
      if (rr != kTarEntry) return rr;
      if (out.typeflag == 'g') {
        PaxGlobals ignored;
        if (!ParsePax(record, nullptr, globals ? globals : &ignored)) return kTarDamaged;
        if (!in.Seek(out.end)) return kTarReadError;
        out.mtime = -1;
        return kTarEntry;
      }
      if (!ParsePax(record, &pax, nullptr)) return kTarDamaged;
    }
    prefixed = true;
    if (!in.Seek(out.end)) return kTarReadError;
  }

  out.mtime = ParseNumericField(12, h + kMtimeOff);
  out.mode = ParseOctalField(8, h + kModeOff);
  if (globals && globals->mtime >= 0) out.mtime = globals->mtime;
  if (pax.mtime >= 0) out.mtime = pax.mtime;
  std::int64_t size = pax.size >= 0 ? pax.size : globals && globals->size >= 0 ? globals->size : -1;
  if (size >= 0) {
    out.size = size;
    out.end = out.dataOffset + (out.size + kBlock - 1) / kBlock * kBlock;
  }

  std::string stored;
  if (pax.haveSparseName) {
    stored = pax.sparseName;
  } else if (pax.havePath) {
    stored = pax.path;
  } else if (globals && globals->havePath) {
    stored = globals->path;
  } else if (haveLong) {
    stored = longName;
  } else {
    // POSIX ustar keeps the leading folders of a long name in the prefix field.
    if (std::memcmp(h + kMagicOff, "ustar\0", 6) == 0 && h[kPrefixOff] != 0)
      stored.assign(h + kPrefixOff, BoundedLength(h + kPrefixOff, 155)) += '/';
    stored.append(h + kNameOff, BoundedLength(h + kNameOff, 100));
  }
  // Old archives mark a folder by the '/' that ends its name alone. A folder's size moves
  // nothing: no data follow it.
  out.folder = out.typeflag == '5' ||
               (IsFileType(out.typeflag) && !stored.empty() && stored.back() == '/');
  if (out.folder) {
    out.size = 0;
    out.end = out.dataOffset;
  }

  // Sparse files: the old GNU header with its extension blocks, or the pax forms.
  if (out.typeflag == 'S' && !out.folder) {
    out.sparse = true;
    OldSparseRuns(h + 386, 4, out.runs, out.sparseBad);
    out.fileSize = ParseNumericField(12, h + 483);
    bool extended = block[482] != 0;
    while (extended) {
      int r = ReadBlock(in, block);
      if (r != 1) return r == 0 ? kTarDamaged : r;
      if (out.runs.size() > static_cast<std::size_t>(kRecordMax)) return kTarDamaged;
      OldSparseRuns(h, 21, out.runs, out.sparseBad);
      extended = block[504] != 0;
      out.dataOffset += kBlock;
      out.end += kBlock;
    }
  } else if (!out.folder && (pax.sparseMajor == 1 || pax.sparseMap)) {
    out.sparse = true;
    out.fileSize = pax.sparseSize;
    if (out.size > sourceSize - out.dataOffset) return kTarDamaged;
    if (pax.sparseMajor == 1) {
      int r = ReadSparseMap(in, out);
      if (r != kTarEntry) return r;
    } else if (pax.sparseNumbers.size() % 2 != 0) {
      out.sparseBad = true;
    } else {
      for (std::size_t i = 0; i < pax.sparseNumbers.size(); i += 2)
        out.runs.push_back({pax.sparseNumbers[i], pax.sparseNumbers[i + 1]});
    }
  }
  if (out.sparse) {
    if (out.fileSize < 0) {
      out.sparseBad = true;
      out.fileSize = 0;
    }
    if (!out.sparseBad) out.sparseBad = !RunsFit(out.runs, out.size, out.fileSize);
  } else {
    out.fileSize = out.size;
  }
  if (out.size > sourceSize - out.dataOffset) return kTarDamaged;

  if (IsListedType(out.typeflag)) {
    out.name = TarNameToLocal(stored);
    out.nameCut = out.name.size() > static_cast<std::size_t>(kNameMax);
  }
  if (!in.Seek(out.end)) return kTarReadError;
  return kTarEntry;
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
