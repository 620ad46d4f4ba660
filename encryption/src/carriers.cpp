#include "carriers.h"

#include <cstring>

#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace custra {

bool MemoryBytes::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const {
  if (offset > size_ || count > size_ - offset) return false;
  std::memcpy(buffer, data_ + offset, count);
  return true;
}

FileBytes::FileBytes(win::HANDLE h) : h_(h) { ok_ = FileSize64(h, &size_); }

bool FileBytes::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const {
  if (!ok_ || offset > size_ || count > size_ - offset) return false;
  return SeekTo(h_, offset) && ReadExact(h_, buffer, count);
}

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t Le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

CarrierPatch Zero32(std::uint64_t offset) { return {offset, {0, 0, 0, 0}}; }

ArchiveStatus BmpLayout(const CarrierBytes& f, bool hiding, CarrierLayout& out) {
  std::uint8_t h[54] = {};
  if (!f.ReadAt(0, h, 26)) return kStatusBadVersion;
  if (h[1] != 'M' && h[1] != 'A') return kStatusBadVersion;
  std::uint32_t pixels = Le32(h + 10);
  std::uint32_t headerSize = h[14] | (h[15] << 8);
  std::int64_t width, height;
  std::int32_t planes, bits;
  if (headerSize == 12) {
    width = Le16s(h + 18);
    height = static_cast<std::uint16_t>(h[20] | (h[21] << 8));
    planes = Le16s(h + 22);
    bits = Le16s(h + 24);
  } else if (headerSize == 40 || headerSize == 64) {
    if (!f.ReadAt(0, h, 54)) return kStatusBadVersion;
    width = static_cast<std::int32_t>(Le32(h + 18));
    height = static_cast<std::int32_t>(Le32(h + 22));
    if (height < 0) height = -height;  // stored top-down
    planes = Le16s(h + 26);
    bits = Le16s(h + 28);
  } else {
    return kStatusBadVersion;
  }
  if (width <= 0 || height <= 0) return kStatusBadVersion;
  if (planes != 1) return kStatusBadVersion;
  if (bits != 8 && bits != 24) return kStatusCarrierDepth;
  if (headerSize != 12) {
    if (Le32(h + 30) != 0) return kStatusCompressedBmp;
    // Fields that hiding rewrites: the image size and the horizontal resolution.
    if (hiding && h[34] != 0) out.patches.push_back(Zero32(34));
    if (hiding && h[38] != 0) out.patches.push_back(Zero32(38));
  }
  std::uint64_t rowLength = static_cast<std::uint64_t>(width) * (bits == 24 ? 3 : 1);
  std::uint64_t stride = (rowLength + 3) & ~std::uint64_t{3};
  // Every row within the file.
  if (rowLength > 0xFFFFFFFFu || pixels > f.Size() ||
      static_cast<std::uint64_t>(height) > (f.Size() - pixels) / stride)
    return kStatusBadVersion;
  out.unitWidth = 1;
  for (std::int64_t i = 0; i < height; ++i)
    out.segments.push_back({pixels + static_cast<std::uint64_t>(i) * stride, static_cast<std::uint32_t>(rowLength)});
  out.units = rowLength * static_cast<std::uint64_t>(height);
  return 0;
}

// Chunks of a RIFF file from `at` to `end`: the next one with the id, or false.
bool FindChunk(const CarrierBytes& f, std::uint64_t& at, std::uint64_t end, const char* id,
               std::uint64_t* body, std::uint32_t* size) {
  while (at < end) {
    std::uint8_t c[8];
    if (!f.ReadAt(at, c, 8)) return false;
    std::uint32_t n = Le32(c + 4);
    std::uint64_t here = at;
    at += 8 + ((static_cast<std::uint64_t>(n) + 1) & ~std::uint64_t{1});
    if (std::memcmp(c, id, 4) == 0) {
      if (n == 0) return false;
      *body = here + 8;
      *size = n;
      return true;
    }
  }
  return false;
}

ArchiveStatus WavLayout(const CarrierBytes& f, bool hiding, CarrierLayout& out) {
  std::uint8_t h[12];
  if (!f.ReadAt(0, h, 12) || std::memcmp(h + 1, "IFF", 3) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
    return kStatusBadVersion;
  std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(Le32(h + 4)) + 8, f.Size());
  std::uint64_t at = 12, body = 0;
  std::uint32_t size = 0;
  if (!FindChunk(f, at, end, "fmt ", &body, &size)) return frame::kStatusAccessDenied;
  std::uint8_t fmt[16];
  if (size < 16 || !f.ReadAt(body, fmt, 16)) return kStatusBadVersion;
  if ((fmt[0] | (fmt[1] << 8)) != 1) return kStatusBadVersion;
  int bits = Le16s(fmt + 14);
  if (bits == 12 && hiding) {
    // Twelve-bit samples are kept in 16 bits: the header says so once a file is hidden.
    out.patches.push_back({body + 14, {16, 0}});
    bits = 16;
  }
  if (bits != 8 && bits != 16) return kStatusBadVersion;
  out.unitWidth = bits / 8;
  while (FindChunk(f, at, end, "data", &body, &size)) {
    // Only the bytes the file holds.
    std::uint64_t have = body < f.Size() ? f.Size() - body : 0;
    std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, have));
    length -= length % static_cast<std::uint32_t>(out.unitWidth);
    if (length == 0) break;
    out.segments.push_back({body, length});
    out.units += length / static_cast<std::uint32_t>(out.unitWidth);
  }
  return 0;
}

}  // namespace

ArchiveStatus BmpWavLayout(const CarrierBytes& file, bool hiding, CarrierLayout& out) {
  out = CarrierLayout{};
  std::uint8_t first = 0;
  if (!file.ReadAt(0, &first, 1)) return kStatusBadVersion;
  if (first == 'B') return BmpLayout(file, hiding, out);
  if (first == 'R') return WavLayout(file, hiding, out);
  return kStatusBadVersion;
}

// ---------------------------------------------------------------------------------------------
// PCX

namespace {

struct PcxHeader {
  std::int32_t version;
  int colourBits;
  std::int64_t lineLength, height;
};

PcxHeader ReadPcxHeader(const std::uint8_t* h) {
  PcxHeader p;
  p.version = static_cast<std::int8_t>(h[1]);
  p.colourBits = (h[3] * h[65]) & 0xFF;
  p.height = static_cast<std::int64_t>(Le16s(h + 10)) - Le16s(h + 6) + 1;
  p.lineLength = static_cast<std::int64_t>(h[65]) * Le16s(h + 66);
  return p;
}

bool PcxColoursTooFew(const PcxHeader& p) { return (p.colourBits % 32) < 8; }
bool PcxHas256Colours(const PcxHeader& p) { return p.colourBits % 32 == 8; }

}  // namespace

bool IsPcxCarrier(const CarrierBytes& file) {
  std::uint8_t h[128];
  if (!file.ReadAt(0, h, sizeof h) || h[0] != 10) return false;
  PcxHeader p = ReadPcxHeader(h);
  if (p.version < 5) {
    frame::SetStatus(kStatusBadVersion);
    return false;
  }
  if (PcxColoursTooFew(p)) {
    frame::SetStatus(kStatusCarrierDepth);
    return false;
  }
  return true;
}

ArchiveStatus PcxLoad(const CarrierBytes& file, PcxImage& out) {
  if (!file.ReadAt(0, out.header, 128) || out.header[0] != 10) return kStatusBadVersion;
  PcxHeader p = ReadPcxHeader(out.header);
  if (p.version < 5) return kStatusBadVersion;
  if (PcxColoursTooFew(p)) return kStatusCarrierDepth;
  if (p.height <= 0 || p.lineLength <= 0) return kStatusBadVersion;
  out.encoded = out.header[2] != 0;
  out.palette = PcxHas256Colours(p);
  std::uint64_t tail = out.palette ? 769 : 0;
  if (file.Size() < 128 + tail) return kStatusBadVersion;
  std::uint64_t dataLength = file.Size() - 128 - tail;
  std::uint64_t imageSize = static_cast<std::uint64_t>(p.lineLength) * static_cast<std::uint64_t>(p.height);
  // A run holds at most 63 bytes in two: no picture may be larger than its data can decode to.
  if (imageSize > (out.encoded ? dataLength * 32 + 64 : dataLength) || imageSize > 0x7FFFFFFFu)
    return kStatusBadVersion;
  out.lineLength = static_cast<std::uint32_t>(p.lineLength);
  out.height = static_cast<std::uint32_t>(p.height);
  try {
    out.image.assign(static_cast<std::size_t>(imageSize), 0);
  } catch (const std::bad_alloc&) {
    return frame::kStatusNoMemory;
  }
  if (!out.encoded) {
    if (!file.ReadAt(128, out.image.data(), static_cast<std::uint32_t>(imageSize))) return kStatusBadVersion;
  } else {
    std::vector<std::uint8_t> data;
    try {
      data.resize(static_cast<std::size_t>(dataLength));
    } catch (const std::bad_alloc&) {
      return frame::kStatusNoMemory;
    }
    if (dataLength && !file.ReadAt(128, data.data(), static_cast<std::uint32_t>(dataLength)))
      return kStatusBadVersion;
    std::size_t o = 0;
    for (std::size_t i = 0; i < data.size() && o < out.image.size(); ++i) {
      std::uint8_t b = data[i];
      if ((b & 0xC0) == 0xC0) {
        if (i + 1 >= data.size()) break;
        std::uint8_t v = data[++i];
        for (int k = b & 0x3F; k > 0 && o < out.image.size(); --k) out.image[o++] = v;
      } else {
        out.image[o++] = b;
      }
    }
  }
  if (out.palette && !file.ReadAt(file.Size() - 769, out.paletteBlock, 769)) return kStatusBadVersion;
  return 0;
}

std::vector<std::uint8_t> PcxSave(const PcxImage& img) {
  std::vector<std::uint8_t> out(img.header, img.header + 128);
  if (!img.encoded) {
    out.insert(out.end(), img.image.begin(), img.image.end());
  } else {
    out.reserve(128 + img.image.size() * 2 + 769);
    for (std::size_t line = 0; line + img.lineLength <= img.image.size(); line += img.lineLength) {
      const std::uint8_t* p = img.image.data() + line;
      for (std::uint32_t i = 0; i < img.lineLength;) {
        std::uint8_t v = p[i];
        std::uint32_t run = 1;
        while (i + run < img.lineLength && p[i + run] == v && run < 63) ++run;
        if (run == 1 && (v & 0xC0) != 0xC0) {
          out.push_back(v);
        } else {
          out.push_back(static_cast<std::uint8_t>(0xC0 | run));
          out.push_back(v);
        }
        i += run;
      }
    }
  }
  if (img.palette) out.insert(out.end(), img.paletteBlock, img.paletteBlock + 769);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Bits

BitFeeder::BitFeeder(const std::vector<std::uint8_t>& stream, bool randomFill)
    : stream_(stream), randomFill_(randomFill) {}

int BitFeeder::Next() {
  if (--count_ < 0) {
    std::uint32_t b;
    if (pos_ < stream_.size()) {
      b = stream_[pos_++];
    } else {
      if (!seeded_) {
        win::FILETIME ft;
        win::GetSystemTimeAsFileTime(&ft);
        std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        win::srand(static_cast<unsigned>((t - 116444736000000000ull) / 10000000ull));
        seeded_ = true;
      }
      b = randomFill_ ? (static_cast<std::uint32_t>(win::rand()) >> 7) & 0xFF : 0;
    }
    reg_ = (reg_ << 8) | b;
    count_ += 8;
  }
  return static_cast<int>((reg_ >> count_) & 1);
}

void BitGatherer::Put(unsigned bit) {
  acc_ = (acc_ << 1) | (bit & 1);
  if (++bits_ == 8) {
    if (out.size() < want_) out.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
  }
}

std::vector<std::uint8_t> GatherBits(const CarrierBytes& file, const CarrierLayout& layout,
                                     std::size_t want) {
  BitGatherer g(want);
  std::vector<std::uint8_t> row;
  for (const CarrierSegment& s : layout.segments) {
    row.resize(s.length);
    if (!file.ReadAt(s.offset, row.data(), s.length)) break;
    for (std::uint32_t i = 0; i + static_cast<std::uint32_t>(layout.unitWidth) <= s.length && !g.Full();
         i += static_cast<std::uint32_t>(layout.unitWidth))
      g.Put(row[i]);  // the low byte of a 16-bit sample holds its bit 0
    if (g.Full()) break;
  }
  return std::move(g.out);
}

}  // namespace custra
