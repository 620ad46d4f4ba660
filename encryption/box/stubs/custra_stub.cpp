// The heads of the encryption engine's self-extracting containers: the container behind the
// head, its entry headers deciphered with the head password when they are locked, every
// entry's data deciphered with the data password and unpacked by the engine's own cipher layer
// and the RAR engine's decoder.
#include "cipher.h"
#include "custra/custra_api.h"
#include "frame/frame.h"
#include "head_runtime.h"
#include "rar_unpack.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <string.h>

namespace head {

namespace {

using namespace sfxlayout;

constexpr uint32_t kMainHeader = sizeof(VeilorMainHeader);
constexpr uint32_t kEntryHeader = sizeof(VeilorEntryHeader);
constexpr uint32_t kStoredPiece = 32512;  // whole cipher blocks

uint32_t HeaderCheck(const VeilorEntryHeader& h) {
  const auto* p = reinterpret_cast<const uint8_t*>(&h);
  return ~frame::UpdateCrc32(0xFFFFFFFFu, p + 8, kEntryHeader - 8);
}

// The entry's data: read, the initial-value block taken first for the chained kinds, deciphered.
class Input : public rar::PackedSource {
 public:
  Input(Archive& a, uint32_t packed, int32_t kind, custra::CipherState& keys)
      : a_(a), left_(packed), kind_(kind), keys_(keys), first_(custra::IsChainedKind(kind)) {}
  int Read(uint8_t* buffer, int count) override {
    if (first_) {
      first_ = false;
      uint8_t iv[8];
      if (left_ < 8 || a_.Read(iv, 8) != 8) {
        left_ = 0;
        return 0;
      }
      left_ -= 8;
      custra::CipherSetIv(keys_, iv);
    }
    uint32_t n = static_cast<uint32_t>(count) < left_ ? static_cast<uint32_t>(count) : left_;
    if (n == 0) return 0;
    int got = a_.Read(buffer, n);
    if (got <= 0) {
      failed = got < 0;
      left_ = 0;
      return got < 0 ? -1 : 0;
    }
    left_ -= static_cast<uint32_t>(got);
    if (kind_ != custra::kCipherNone) custra::CipherDecryptBuffer(keys_, buffer, static_cast<size_t>(got), kind_);
    return got;
  }
  bool failed = false;

 private:
  Archive& a_;
  uint32_t left_;
  int32_t kind_;
  custra::CipherState& keys_;
  bool first_;
};

class Output : public rar::UnpackedSink {
 public:
  explicit Output(Sink& s) : sink_(s) {}
  bool Write(const uint8_t* data, size_t count) override {
    crc = frame::UpdateCrc32(crc, data, count);
    done += static_cast<uint32_t>(count);
    if (!sink_.Write(data, static_cast<uint32_t>(count))) {
      failed = true;
      return false;
    }
    return true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t done = 0;
  bool failed = false;

 private:
  Sink& sink_;
};

bool Copy(Input& in, Output& out, uint32_t size, uint8_t* buffer) {
  while (size > 0) {
    int n = in.Read(buffer, static_cast<int>(kStoredPiece));
    if (n <= 0) return false;
    uint32_t take = static_cast<uint32_t>(n) < size ? static_cast<uint32_t>(n) : size;
    if (!out.Write(buffer, take)) return false;
    size -= take;
  }
  return true;
}

}  // namespace

int ExtractAll(Archive& archive, Sink& sink) {
  VeilorMainHeader main;
  if (!archive.ReadAt(archive.start, &main, kMainHeader) || memcmp(main.marker, "Veilorded!", 10) != 0 ||
      main.magic != 0x1541524Eu || main.version != 77)
    return kBadData;
  const bool locked = (main.flags & 1) != 0;
  auto* keys = new custra::CipherState();
  auto* unpacker = new rar::RarUnpacker();
  unpacker->SetZeroedWindow(true);
  auto* buffer = new uint8_t[kStoredPiece];
  char headPassword[256] = {};
  char password[256] = {};
  int result = kDone;
  uint32_t at = archive.start + kMainHeader;
  while (result == kDone && at + kEntryHeader <= archive.size) {
    VeilorEntryHeader stored, h;
    if (!archive.ReadAt(at, &stored, kEntryHeader)) {
      result = kReadWriteError;
      break;
    }
    h = stored;
    if (locked) {
      // The head password opens the headers; asked again while it does not.
      for (bool again = false;; again = true) {
        if (!sink.Password(headPassword, sizeof headPassword, again, 1)) {
          result = kCancelled;
          break;
        }
        h = stored;
        custra::CipherSetDecryptKey(*keys, headPassword, custra::kCipherDes);
        custra::CipherDecryptBuffer(*keys, reinterpret_cast<uint8_t*>(&h), kEntryHeader, custra::kCipherDes);
        if (h.check == HeaderCheck(h)) break;
      }
      if (result != kDone) break;
    } else if (h.check != HeaderCheck(h)) {
      result = kBadData;
      break;
    }
    if (h.version != 77 || h.headerSize != kEntryHeader) {
      result = kBadData;
      break;
    }
    const uint32_t data = at + kEntryHeader;
    if (h.packedSize > archive.size - data) {
      result = kBadData;
      break;
    }
    at = data + h.packedSize;
    char name[257];
    memcpy(name, h.name, 256);
    name[256] = '\0';
    OemToCharA(name, name);
    Entry e{name, h.size, h.dosStamp, h.attributes, (h.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
    Answer a = sink.Begin(e);
    if (a == Answer::kCancel) {
      result = sink.Failure() ? sink.Failure() : kCancelled;
      break;
    }
    if (a == Answer::kSkip) continue;
    const bool enciphered = h.cipherKind != custra::kCipherNone;
    if (enciphered) {
      if (h.cipherKind < custra::kCipherDes || h.cipherKind > custra::kCipherIdea) {
        sink.End(false);
        result = kBadData;
        break;
      }
      if (!sink.Password(password, sizeof password, false, 0)) {
        sink.End(false);
        result = kCancelled;
        break;
      }
      custra::CipherSetDecryptKey(*keys, password, h.cipherKind);
    }
    if (!archive.Seek(data)) {
      sink.End(false);
      result = kReadWriteError;
      break;
    }
    Input in(archive, h.packedSize, h.cipherKind, *keys);
    Output out(sink);
    bool decoded;
    if (h.size == 0)
      decoded = true;
    else if (h.packedSize < h.size)
      decoded = unpacker->Unpack20(in, out, h.size, false) == rar::UnpackResult::kOk;
    else
      decoded = Copy(in, out, h.size, buffer);
    bool good = decoded && !out.failed && out.done == h.size && ~out.crc == h.crc32;
    sink.End(good);
    if (!good) {
      if (out.failed || sink.Failure())
        result = sink.Failure() ? sink.Failure() : kDiskFull;
      else if (in.failed)
        result = kReadWriteError;
      else
        result = enciphered ? kBadPassword : kChecksumError;
    }
  }
  SecureZeroMemory(password, sizeof password);
  SecureZeroMemory(headPassword, sizeof headPassword);
  custra::CipherWipe(*keys);
  delete keys;
  delete unpacker;
  delete[] buffer;
  return result;
}

}  // namespace head
