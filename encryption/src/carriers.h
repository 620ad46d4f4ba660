// Carriers of hidden files: the layout of BMP and WAV files (the stretches of units that carry
// one bit each, the header values rewritten when a file is hidden), the PCX load and save, and
// the bit stream that goes into the lowest bits.
#pragma once
#include <cstdint>
#include <vector>

#include "custra_core.h"

namespace custra {

// Random access to a carrier's bytes.
class CarrierBytes {
 public:
  virtual ~CarrierBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly count bytes at offset; false past the end or on an error.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const = 0;
};

class MemoryBytes : public CarrierBytes {
 public:
  MemoryBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class FileBytes : public CarrierBytes {
 public:
  explicit FileBytes(win::HANDLE h);
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const override;
  bool ok() const { return ok_; }

 private:
  win::HANDLE h_;
  std::uint64_t size_ = 0;
  bool ok_ = false;
};

struct CarrierSegment {
  std::uint64_t offset;
  std::uint32_t length;  // bytes; whole units are used
};

struct CarrierPatch {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
};

struct CarrierLayout {
  int unitWidth = 1;  // 1 byte, or 2 for 16-bit samples
  std::vector<CarrierSegment> segments;
  std::vector<CarrierPatch> patches;  // header rewrites, applied when a file is hidden
  std::uint64_t units = 0;            // the capacity in bits
};

// The layout of a BMP ('B') or WAV ('R') carrier; 0 or the status that refuses it.
ArchiveStatus BmpWavLayout(const CarrierBytes& file, bool hiding, CarrierLayout& out);

struct PcxImage {
  std::uint8_t header[128];
  bool encoded = false;
  bool palette = false;  // 256 colours: the 769-byte block behind the data
  std::uint8_t paletteBlock[769];
  std::uint32_t lineLength = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> image;
};

// Whether the file is a PCX carrier: false without a status for another kind; false with 9964
// or 9958 for a PCX that cannot carry.
bool IsPcxCarrier(const CarrierBytes& file);
// Decodes the picture; 0 or the status.
ArchiveStatus PcxLoad(const CarrierBytes& file, PcxImage& out);
// Header, image (run-length coded per scan line when the header says so) and palette block.
std::vector<std::uint8_t> PcxSave(const PcxImage& image);

// The hidden stream going into lowest bits, most significant bit first; after its last byte,
// random bits (when wanted) for the rest of the segment.
class BitFeeder {
 public:
  BitFeeder(const std::vector<std::uint8_t>& stream, bool randomFill);
  int Next();
  bool Exhausted() const { return pos_ >= stream_.size(); }  // the last byte is taken
  bool AllBitsUsed() const { return Exhausted() && count_ == 0; }

 private:
  const std::vector<std::uint8_t>& stream_;
  std::size_t pos_ = 0;
  std::uint32_t reg_ = 0;
  int count_ = 0;
  bool randomFill_;
  bool seeded_ = false;
};

// Lowest bits gathered into bytes until out holds want bytes.
class BitGatherer {
 public:
  explicit BitGatherer(std::size_t want) { out.reserve(want); want_ = want; }
  void Put(unsigned bit);
  bool Full() const { return out.size() >= want_; }
  std::vector<std::uint8_t> out;

 private:
  std::size_t want_;
  unsigned acc_ = 0;
  int bits_ = 0;
};

// Reads the lowest bits of a BMP or WAV layout's units until want bytes are gathered.
std::vector<std::uint8_t> GatherBits(const CarrierBytes& file, const CarrierLayout& layout,
                                     std::size_t want);

}  // namespace custra
