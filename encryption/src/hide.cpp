// Hiding a file in a BMP, WAV or PCX carrier and taking it out again.
//
// The hidden stream is a 17-byte header (CRC byte and tag, source size, data size, "Vorix"),
// the file packed and enciphered with IDEA, and 64 zero bytes; each carrier unit takes one bit
// in its lowest bit. The carrier is written through a copy beside it that replaces it at the
// end, so that a failure leaves it as it was.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "carriers.h"
#include "container_write.h"
#include "custra_core.h"
#include "packer.h"
#include "platform/win_files.h"
#include "platform/win_time.h"
#include "unpack.h"

namespace custra {

namespace {

constexpr std::uint32_t kStreamHeaderSize = 17;
constexpr std::uint32_t kStreamPadding = 64;
constexpr std::uint32_t kTag = 0x08380000u;
constexpr char kVorix[5] = {'V', 'o', 'r', 'i', 'x'};

struct StreamHeader {
  std::uint8_t crcByte;
  std::uint32_t sourceSize;
  std::uint32_t dataSize;
};

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ParseStreamHeader(const std::vector<std::uint8_t>& b, StreamHeader& h) {
  if (b.size() < kStreamHeaderSize) return false;
  std::uint32_t tag = GetLe32(b.data());
  if ((tag >> 16) != (kTag >> 16) || std::memcmp(b.data() + 12, kVorix, 5) != 0) return false;
  h.crcByte = b[0];
  h.sourceSize = GetLe32(b.data() + 4);
  h.dataSize = GetLe32(b.data() + 8);
  return true;
}

struct Handle {
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  ~Handle() { Close(); }
  void Close() {
    if (frame::IsOpenHandle(h)) win::CloseHandle(h);
    h = win::INVALID_HANDLE_VALUE;
  }
};

// The hidden stream of the source: header, packed or stored data under IDEA, 64 zero bytes.
bool BuildStream(win::HANDLE source, std::uint32_t size, const char* password,
                 std::vector<std::uint8_t>& stream) {
  char temp[frame::kPathSize + 1], work[frame::kPathSize];
  win::DWORD n = win::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp || std::strlen(temp) + 11 > frame::kMaxPath) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  std::strcat(temp, "protect.123");
  Handle out;
  if (!CreateWorkFile(temp, work, &out.h)) return false;
  struct Remove {
    Handle& h;
    const char* path;
    ~Remove() {
      h.Close();
      win::DeleteFileA(path);
    }
  } remove{out, work};
  auto packer = std::make_unique<Packer>();
  std::uint8_t header[kStreamHeaderSize] = {};
  std::uint32_t packed = 0, crc = 0;
  bool ok = Io().AllocPackBuffer() && packer->AllocCodeBuffers() &&
            WriteExact(out.h, header, kStreamHeaderSize) &&
            WriteCipherStream(source, size, out.h, password, kCipherIdea, *packer, &packed, &crc);
  packer->FreeCodeBuffers();
  Io().FreeOutputBuffer();
  if (!ok) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusDiskFull);
    return false;
  }
  if (packed > 0xFFFFFFFFu - kStreamHeaderSize - kStreamPadding) {
    frame::SetStatus(frame::kStatusTooLarge);
    return false;
  }
  PutLe32(header, kTag | (crc & 0xFF));
  PutLe32(header + 4, size);
  PutLe32(header + 8, packed);
  std::memcpy(header + 12, kVorix, 5);
  try {
    stream.assign(kStreamHeaderSize + static_cast<std::size_t>(packed) + kStreamPadding, 0);
  } catch (const std::bad_alloc&) {
    frame::SetStatus(frame::kStatusNoMemory);
    return false;
  }
  std::memcpy(stream.data(), header, kStreamHeaderSize);
  if (!SeekTo(out.h, kStreamHeaderSize) || (packed && !ReadExact(out.h, stream.data() + kStreamHeaderSize, packed))) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

// Puts the stream into the lowest bits of the layout's units in the open copy of the carrier.
bool EmbedBmpWav(win::HANDLE copy, const CarrierLayout& layout, const std::vector<std::uint8_t>& stream) {
  for (const CarrierPatch& p : layout.patches)
    if (!SeekTo(copy, p.offset) || !WriteExact(copy, p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size()))) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
  BitFeeder bits(stream, true);
  std::vector<std::uint8_t> units;
  const std::uint32_t w = static_cast<std::uint32_t>(layout.unitWidth);
  for (const CarrierSegment& s : layout.segments) {
    units.resize(s.length);
    if (!SeekTo(copy, s.offset) || !ReadExact(copy, units.data(), s.length)) {
      frame::SetStatus(frame::kStatusAccessDenied);
      return false;
    }
    for (std::uint32_t i = 0; i + w <= s.length; i += w)
      units[i] = static_cast<std::uint8_t>((units[i] & ~1u) | static_cast<unsigned>(bits.Next()));
    if (!SeekTo(copy, s.offset) || !WriteExact(copy, units.data(), s.length)) {
      frame::SetStatus(frame::kStatusDiskFull);
      return false;
    }
    if (bits.Exhausted()) break;
  }
  return true;
}

// A copy of the carrier beside it, to be changed and moved over it.
bool CopyCarrier(const char* carrier, win::HANDLE from, frame::FileReplacement& copy) {
  if (!copy.Begin(carrier, frame::ReplaceKind::Archive, kWorkExtension)) return false;
  std::uint64_t size = 0;
  if (!FileSize64(from, &size) || !SeekTo(from, 0) || !CopyBytes(from, copy.Handle(), size, 65536)) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusAccessDenied);
    return false;
  }
  return true;
}

void RestoreCarrierTimes(const char* carrier, win::DWORD attributes, std::uint32_t stamp) {
  win::HANDLE h = win::CreateFileA(carrier, win::GENERIC_WRITE, win::FILE_SHARE_WRITE, nullptr,
                                   win::OPEN_EXISTING, 0, nullptr);
  if (h != win::INVALID_HANDLE_VALUE) {
    frame::ArcSetFileDosStamp(h, &stamp);
    win::CloseHandle(h);
  }
  frame::ArcSetAttributes(carrier, attributes);
}

void Hide(const char* carrier, const char* sourcePath) {
  // What the carrier is now, to be given back to it.
  win::DWORD attributes = 0;
  std::uint32_t stamp = 0;
  Handle in;
  in.h = carrier ? frame::ArcOpenFile(carrier, "r") : win::INVALID_HANDLE_VALUE;
  if (in.h == win::INVALID_HANDLE_VALUE || frame::ArcGetAttributes(carrier, &attributes) != 0 ||
      frame::ArcGetFileDosStamp(in.h, &stamp) != 0) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  Handle src;
  src.h = sourcePath ? frame::ArcOpenFile(sourcePath, "r") : win::INVALID_HANDLE_VALUE;
  std::uint64_t size = 0;
  if (src.h == win::INVALID_HANDLE_VALUE || !FileSize64(src.h, &size)) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  if (size == 0) {
    frame::SetStatus(kStatusEmptySource);
    return;
  }
  if (size > 0xFFFFFFFFull - 1024) {
    frame::SetStatus(frame::kStatusTooLarge);
    return;
  }
  std::vector<std::uint8_t> stream;
  if (!BuildStream(src.h, static_cast<std::uint32_t>(size), Run().dataPassword, stream)) return;
  src.Close();
  std::uint64_t workSize = stream.size() - kStreamPadding;
  FileBytes bytes(in.h);
  std::uint64_t carrierSize = bytes.Size();
  if (!bytes.ok() || carrierSize <= 8 * workSize + 1600) {
    frame::SetStatus(bytes.ok() ? kStatusCarrierTooSmall : frame::kStatusAccessDenied);
    return;
  }
  std::uint64_t bitsNeeded = 8 * static_cast<std::uint64_t>(stream.size());
  frame::FileReplacement copy;
  frame::SetStatus(frame::kStatusOk);
  if (IsPcxCarrier(bytes)) {
    PcxImage image;
    if (ArchiveStatus st = PcxLoad(bytes, image)) {
      frame::SetStatus(st);
      return;
    }
    if (image.image.size() < bitsNeeded) {
      frame::SetStatus(kStatusCarrierTooSmall);
      return;
    }
    BitFeeder bits(stream, false);
    for (std::size_t i = 0; i < image.image.size() && !bits.AllBitsUsed(); ++i)
      image.image[i] = static_cast<std::uint8_t>((image.image[i] & ~1u) | static_cast<unsigned>(bits.Next()));
    std::vector<std::uint8_t> saved = PcxSave(image);
    if (!copy.Begin(carrier, frame::ReplaceKind::Archive, kWorkExtension)) return;
    if (!WriteExact(copy.Handle(), saved.data(), static_cast<std::uint32_t>(saved.size()))) {
      frame::SetStatus(frame::kStatusDiskFull);
      return;
    }
  } else {
    if (frame::Status() != frame::kStatusOk) return;  // a PCX that cannot carry
    CarrierLayout layout;
    if (ArchiveStatus st = BmpWavLayout(bytes, true, layout)) {
      frame::SetStatus(st);
      return;
    }
    if ((layout.unitWidth == 2 && carrierSize / 2 <= 8 * workSize + 1600) || layout.units < bitsNeeded) {
      frame::SetStatus(kStatusCarrierTooSmall);
      return;
    }
    if (!CopyCarrier(carrier, in.h, copy) || !EmbedBmpWav(copy.Handle(), layout, stream)) return;
  }
  in.Close();
  if (!copy.Commit()) return;
  RestoreCarrierTimes(carrier, attributes, stamp);
}

// The hidden stream's first `want` bytes, from a carrier of any kind.
ArchiveStatus ReadHidden(const CarrierBytes& bytes, std::size_t want, std::uint64_t* capacity,
                         std::vector<std::uint8_t>& out) {
  frame::SetStatus(frame::kStatusOk);
  if (IsPcxCarrier(bytes)) {
    PcxImage image;
    if (ArchiveStatus st = PcxLoad(bytes, image)) return st;
    *capacity = image.image.size() / 8;
    BitGatherer g(want);
    for (std::size_t i = 0; i < image.image.size() && !g.Full(); ++i) g.Put(image.image[i]);
    out = std::move(g.out);
    return 0;
  }
  if (ArchiveStatus st = frame::Status()) return st;
  CarrierLayout layout;
  if (ArchiveStatus st = BmpWavLayout(bytes, false, layout)) return st;
  *capacity = layout.units / 8;
  out = GatherBits(bytes, layout, want);
  return 0;
}

class VectorSource : public ByteSource {
 public:
  VectorSource(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::int32_t Read(void* buffer, std::uint32_t count) override {
    std::size_t k = std::min<std::size_t>(count, n_ - pos_);
    std::memcpy(buffer, d_ + pos_, k);
    pos_ += k;
    return static_cast<std::int32_t>(k);
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_, pos_ = 0;
};

void Unhide(const char* carrier, const char* output) {
  Handle in;
  in.h = carrier ? frame::ArcOpenFile(carrier, "r") : win::INVALID_HANDLE_VALUE;
  if (in.h == win::INVALID_HANDLE_VALUE || !output || !*output || std::strlen(output) > frame::kMaxPath) {
    frame::SetStatus(frame::kStatusAccessDenied);
    return;
  }
  FileBytes bytes(in.h);
  std::uint64_t capacity = 0;
  std::vector<std::uint8_t> head;
  if (ArchiveStatus st = ReadHidden(bytes, kStreamHeaderSize + kStreamPadding, &capacity, head)) {
    frame::SetStatus(st);
    return;
  }
  StreamHeader h;
  // The data cannot be more than the carrier holds.
  if (!ParseStreamHeader(head, h) ||
      static_cast<std::uint64_t>(h.dataSize) + kStreamHeaderSize + kStreamPadding > capacity) {
    frame::SetStatus(kStatusNothingHidden);
    return;
  }
  std::vector<std::uint8_t> stream;
  std::uint64_t again = 0;
  if (ArchiveStatus st = ReadHidden(bytes, kStreamHeaderSize + static_cast<std::size_t>(h.dataSize), &again, stream)) {
    frame::SetStatus(st);
    return;
  }
  in.Close();
  if (stream.size() < kStreamHeaderSize + static_cast<std::size_t>(h.dataSize)) {
    frame::SetStatus(kStatusNothingHidden);
    return;
  }
  // The replace question comes first; the output is touched only once the data are verified.
  const frame::CallbackSet& c = frame::State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, (std::string("\\") + output).c_str(), output);
  ArcEntryRecord rec{};
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  win::FILETIME ft;
  win::WORD date = 0, time = 0;
  if (win::SystemTimeToFileTime(&now, &ft)) win::FileTimeToDosDateTime(&ft, &date, &time);
  rec.dosStamp = (static_cast<std::uint32_t>(date) << 16) | time;
  rec.size = h.sourceSize;
  rec.packedSize = h.dataSize;
  rec.attributes = win::FILE_ATTRIBUTE_ARCHIVE;
  const char* slash = std::strrchr(output, '\\');
  std::strncpy(rec.name, slash ? slash + 1 : output, sizeof rec.name - 1);
  int answer = frame::ConfirmReplaceFile(&rec, output);
  if (answer == 1 || answer == 2) {
    frame::SetStatus(frame::kStatusCancelled);
    return;
  }
  frame::FileReplacement target;
  if (!target.Begin(output, frame::ReplaceKind::File, kWorkExtension)) return;
  PackedIo& io = Io();
  VectorSource packed(stream.data() + kStreamHeaderSize, h.dataSize);
  HandleSink sink(target.Handle());
  io.packedInput = &packed;
  io.unpackedOutput = &sink;
  io.StartReading(h.dataSize, h.sourceSize, kCipherIdea);
  CipherSetDecryptKey(Keys(), Run().dataPassword, kCipherIdea);
  bool damaged = false;
  if (h.dataSize < h.sourceSize) {
    auto unpacker = std::make_unique<rar::RarUnpacker>();
    damaged = UnpackStream(*unpacker, io, h.sourceSize) == UnpackOutcome::kDamaged;
  } else {
    std::vector<std::uint8_t> buffer(kStoredPiece);
    std::uint32_t left = h.sourceSize;
    while (left > 0 && frame::Status() == frame::kStatusOk) {
      std::int32_t n = io.ReadPacked(buffer.data(), kStoredPiece);
      if (n <= 0) {
        damaged = true;
        break;
      }
      std::uint32_t take = std::min<std::uint32_t>(static_cast<std::uint32_t>(n), left);
      io.WriteUnpacked(buffer.data(), take);
      left -= take;
    }
  }
  io.packedInput = nullptr;
  io.unpackedOutput = nullptr;
  if (frame::Status() != frame::kStatusOk) return;
  if (damaged || io.bytesWritten() != h.sourceSize || ((~io.dataCrc) & 0xFF) != h.crcByte) {
    frame::SetStatus(frame::kStatusBadPassword);
    return;
  }
  if (!target.Commit()) return;
  frame::ArcSetAttributes(output, win::FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace

void HideInCarrier(const char* carrier, const char* source, const char* password) {
  if (!password || !*password) {
    frame::SetStatus(kStatusEmptyPassword);
    return;
  }
  frame::SetStatus(frame::kStatusOk);
  RunState& r = Run();
  CopyPassword(r.dataPassword, password);
  r.cipherKind = kCipherIdea;
  r.headerEncryption = false;
  Hide(carrier, source);
  WipePasswords();
}

void UnhideFromCarrier(const char* carrier, const char* output, const char* password) {
  frame::SetStatus(frame::kStatusOk);
  RunState& r = Run();
  CopyPassword(r.dataPassword, password);
  r.cipherKind = kCipherIdea;
  r.headerEncryption = false;
  Unhide(carrier, output);
  WipePasswords();
}

}  // namespace custra
