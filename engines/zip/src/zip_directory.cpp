// End record search and central directory walk.
#include "zip_directory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "zip_codec.h"

namespace zkzip {

namespace {

constexpr std::uint32_t kSearchSize = 8192;

bool ReadExact(ZipSource& src, void* buf, std::uint32_t n, std::uint16_t& status) {
  int got = src.read(src.user, buf, n);
  if (got < 0) {
    status = kStatusAccess;
    return false;
  }
  if (static_cast<std::uint32_t>(got) != n) {
    status = kStatusBadData;
    return false;
  }
  return true;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The directory read through a window of the file, filled again where the walk leaves it.
class DirectoryWindow {
 public:
  explicit DirectoryWindow(ZipSource& src) : src_(src) {}
  // Up to n bytes at pos (fewer at the end of the file), or -1 when the file cannot be read.
  int Get(std::uint64_t pos, void* out, std::uint32_t n) {
    if (pos >= src_.size) return 0;
    n = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, src_.size - pos));
    if (pos < start_ || pos + n > start_ + have_) {
      if (n > sizeof buf_) {
        if (!src_.seek(src_.user, static_cast<std::uint32_t>(pos))) return -1;
        return src_.read(src_.user, out, n);
      }
      std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof buf_, src_.size - pos));
      have_ = 0;
      if (!src_.seek(src_.user, static_cast<std::uint32_t>(pos))) return -1;
      int got = src_.read(src_.user, buf_, want);
      if (got < 0) return -1;
      start_ = pos;
      have_ = static_cast<std::uint32_t>(got);
      n = std::min(n, have_);
    }
    std::memcpy(out, buf_ + (pos - start_), n);
    return static_cast<int>(n);
  }

 private:
  ZipSource& src_;
  std::uint64_t start_ = 0;
  std::uint32_t have_ = 0;
  std::uint8_t buf_[65536];
};

}  // namespace

void ZipDirectory::Reset() {
  status = 0;
  endRecordPosition = -1;
  end = ZipEndRecord{};
  endLoaded = false;
  std::vector<char>().swap(mainComment);
  firstEntryOffset = 0;
  prefixCorrection = 0;
  prefixCorrected = false;
}

bool ZipDirectory::FindEndOfCentralDirectory(ZipSource& src) {
  if (endRecordPosition >= 0) {
    if (!src.seek(src.user, static_cast<std::uint32_t>(endRecordPosition))) {
      status = kStatusAccess;
      return false;
    }
    return true;
  }
  if (src.size < 22) {
    status = kStatusNotZip;
    return false;
  }
  std::uint32_t start = src.size > kSearchSize ? src.size - kSearchSize : 0;
  std::uint32_t want = src.size - start;
  std::uint8_t buf[kSearchSize];
  if (!src.seek(src.user, start)) {
    status = kStatusAccess;
    return false;
  }
  int got = src.read(src.user, buf, want);
  if (got < 0 || static_cast<std::uint32_t>(got) != want) {
    status = kStatusAccess;
    return false;
  }
  // The last signature in the file wins.
  for (std::int64_t i = static_cast<std::int64_t>(want) - 4; i >= 0; --i) {
    if (Le32(buf + i) == kEndSignature) {
      endRecordPosition = static_cast<std::int64_t>(start) + i + 4;
      if (!src.seek(src.user, static_cast<std::uint32_t>(endRecordPosition))) {
        status = kStatusAccess;
        return false;
      }
      return true;
    }
  }
  status = kStatusNotZip;
  return false;
}

bool ZipDirectory::ReadEndRecord(ZipSource& src) {
  if (endLoaded) return true;
  if (!ReadExact(src, &end, sizeof end, status)) {
    status = kStatusAccess;
    return false;
  }
  if (end.signature != kEndSignature) {
    status = kStatusBadData;
    return false;
  }
  mainComment.clear();
  if (end.commentLength > 0) {
    ZK_TRY_ALLOC {
      mainComment.resize(end.commentLength);
    } ZK_CATCH_ALLOC {
      status = kStatusNoMemory;
      return false;
    }
    // A comment cut short by the end of the file keeps what is there.
    int got = src.read(src.user, mainComment.data(), end.commentLength);
    if (got < 0) {
      status = kStatusAccess;
      return false;
    }
    mainComment.resize(static_cast<std::size_t>(got));
    end.commentLength = static_cast<std::uint16_t>(got);
  }
  endLoaded = true;
  return true;
}

void ZipDirectory::ReadCentralDirectory(ZipSource& src,
                                        const std::function<bool(const CentralEntry&)>& onEntry) {
  firstEntryOffset = src.size;
  if (!FindEndOfCentralDirectory(src)) return;
  if (!src.seek(src.user, static_cast<std::uint32_t>(endRecordPosition - 4))) {
    status = kStatusAccess;
    return;
  }
  if (!ReadEndRecord(src)) return;
  // The count is not trusted (zip64 writers leave 0xFFFF there, others the count modulo
  // 65,536): the directory is walked to its end.
  if (end.entriesTotal == 0 && end.centralSize == 0) return;

  std::uint64_t pos = end.centralOffset;
  std::uint32_t correction = prefixCorrection;
  bool headerSeen = false, corrected = prefixCorrected;
  const std::uint64_t endRecordStart = static_cast<std::uint64_t>(endRecordPosition) - 4;
  char name[65536 + 1];
  std::unique_ptr<DirectoryWindow> window(new (std::nothrow) DirectoryWindow(src));
  std::unique_ptr<std::uint8_t[]> extra(new (std::nothrow) std::uint8_t[65536]);
  if (!window || !extra) {
    status = kStatusNoMemory;
    return;
  }
  for (;;) {
    if (pos > 0xFFFFFFFFu) {
      status = kStatusBadData;
      return;
    }
    ZipCentralHeader h{};
    int got = window->Get(pos, &h, sizeof h);
    if (got < 0) {
      status = kStatusAccess;
      return;
    }
    // The end record is shorter than a central header; a zip64 end record stands in front of
    // it where the count did not fit.
    if (got >= 4 && (h.signature == kEndSignature || h.signature == kZip64EndSignature)) return;
    if (static_cast<std::uint32_t>(got) < sizeof h) {
      status = kStatusBadData;  // the directory ends inside a header
      return;
    }
    if (h.signature != kCentralSignature) {
      if (headerSeen || corrected) {
        status = kStatusBadData;
        return;
      }
      if (endRecordStart == static_cast<std::uint64_t>(end.centralOffset) + end.centralSize ||
          end.centralSize > endRecordStart) {
        status = kStatusBadData;
        return;
      }
      // Bytes in front of the archive that its offsets do not count (a head added later).
      std::uint32_t trueStart = static_cast<std::uint32_t>(endRecordStart - end.centralSize);
      correction = trueStart - end.centralOffset;
      end.centralOffset = trueStart;
      corrected = true;
      prefixCorrection = correction;
      prefixCorrected = true;
      pos = trueStart;
      continue;
    }
    headerSeen = true;
    std::memset(name, 0, h.nameLength + 1u);
    if (h.nameLength > 0) {
      got = window->Get(pos + sizeof h, name, h.nameLength);
      if (got != h.nameLength) {
        status = got < 0 ? kStatusAccess : kStatusBadData;
        return;
      }
    }
    if (h.extraLength > 0) {
      got = window->Get(pos + sizeof h + h.nameLength, extra.get(), h.extraLength);
      if (got < 0) {
        status = kStatusAccess;
        return;
      }
      // A field cut by the end of the file reads as empty from there.
      std::memset(extra.get() + got, 0, h.extraLength - static_cast<std::uint32_t>(got));
    }
    CentralEntry e;
    e.header = h;
    e.name = name;
    e.extra = extra.get();
    e.extraPosition = static_cast<std::uint32_t>(pos + sizeof h + h.nameLength);
    e.commentPosition = e.extraPosition + h.extraLength;
    e.headerOffset = h.headerOffset + correction;
    if (!onEntry(e)) return;
    pos += sizeof h + static_cast<std::uint64_t>(h.nameLength) + h.extraLength + h.commentLength;
  }
}

bool FindExtraBlock(const std::uint8_t* extra, std::uint32_t length, std::uint16_t tag,
                    const std::uint8_t*& data, std::uint16_t& size) {
  std::uint32_t at = 0;
  while (at <= length && length - at >= 4) {
    std::uint16_t id = static_cast<std::uint16_t>(extra[at] | extra[at + 1] << 8);
    std::uint16_t n = static_cast<std::uint16_t>(extra[at + 2] | extra[at + 3] << 8);
    if (n > length - at - 4) return false;
    if (id == tag) {
      data = extra + at + 4;
      size = n;
      return true;
    }
    at += 4u + n;
  }
  return false;
}

void NormalizeEntryName(char* name) {
  for (char* p = name; *p; ++p)
    if (*p == '/') *p = '\\';
  if (std::strlen(name) > 3 && name[1] == ':' && name[2] == '\\') std::memmove(name, name + 3, std::strlen(name + 3) + 1);
}

}  // namespace zkzip
