// The head of RAR self-extractors: the blocks behind the head, every file decoded by the RAR
// engine's unpackers and ciphers.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <string.h>

#include "head_runtime.h"
#include "rar_crypt.h"
#include "rar_input.h"
#include "rar_reader.h"
#include "rar_unpack.h"

namespace head {

namespace {

using namespace sfxlayout;

// The archive behind the head, its marker at position 0.
class View : public rar::RarFile {
 public:
  explicit View(Archive& a) : a_(a) {}
  bool Seek(uint32_t position) override {
    return position <= a_.size - a_.start && a_.Seek(a_.start + position);
  }
  int Read(void* buffer, int count) override { return a_.Read(buffer, static_cast<uint32_t>(count)); }
  int64_t Size() override { return a_.size - a_.start; }

 private:
  Archive& a_;
};

class Output : public rar::UnpackedSink {
 public:
  explicit Output(Sink& s) : sink_(s) {}
  bool Write(const uint8_t* data, size_t count) override {
    crc = rar::UpdateCrc32Bytes(crc, data, count);
    done += static_cast<uint32_t>(count);
    if (discard) return true;
    if (!sink_.Write(data, static_cast<uint32_t>(count))) {
      failed = true;
      return false;
    }
    return true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t done = 0;
  bool discard = false;
  bool failed = false;

 private:
  Sink& sink_;
};

rar::UnpackResult CopyStored(rar::PackedSource& in, rar::UnpackedSink& out, uint32_t size) {
  uint8_t buffer[4096];
  while (size > 0) {
    int n = in.Read(buffer, sizeof buffer);
    if (n < 0) return rar::UnpackResult::kStopped;
    if (n == 0) return rar::UnpackResult::kDamaged;
    uint32_t k = static_cast<uint32_t>(n) < size ? static_cast<uint32_t>(n) : size;
    if (!out.Write(buffer, k)) return rar::UnpackResult::kStopped;
    size -= k;
  }
  return rar::UnpackResult::kOk;
}

}  // namespace

int ExtractAll(Archive& archive, Sink& sink) {
  View file(archive);
  rar::RarReader reader(file);
  // The archive begins right behind the head: the marker and the main header there. (The
  // reader's search is not linked in, so that no marker lies inside the head for a peer to
  // take for the archive's.)
  uint8_t h[20];
  if (!file.Seek(0) || file.Read(h, sizeof h) != sizeof h) return kBadData;
  bool marker = h[0] == 'R' && h[1] == 'a' && h[2] == 'r' && h[3] == '!' && h[4] == 0x1A &&
                h[5] == 0x07 && h[6] == 0x00;
  if (!marker || h[9] != rar::kBlockMain || (h[7] | (h[8] << 8)) != rar::HeaderCrc(h + 9, 11))
    return kBadData;
  rar::MainHeaderInfo main;
  main.offset = 7;
  main.flags = static_cast<uint16_t>(h[10] | (h[11] << 8));
  main.size = static_cast<uint32_t>(h[12] | (h[13] << 8));
  uint16_t status = 0;
  const bool solid = (main.flags & rar::kMainSolid) != 0;
  auto* unpacker = new rar::RarUnpacker();
  rar::RarCipher cipher;
  rar::EntryInput input;
  char password[256] = {};
  bool keyed = false;
  int result = kDone;
  int ordinal = 1;
  uint32_t offset = main.offset + main.size;
  for (;;) {
    rar::RarBlock b;
    rar::BlockResult r = reader.ReadBlock(offset, false, false, b, status);
    if (r == rar::BlockResult::kEnd) break;
    if (r == rar::BlockResult::kError) {
      result = status == rar::kStatusReadFailed ? kReadWriteError : kBadData;
      break;
    }
    offset = static_cast<uint32_t>(b.next);
    if (!b.isEntry) continue;
    if (b.flags & (rar::kFileSplitBefore | rar::kFileSplitAfter)) {
      result = kBadData;
      break;
    }
    char name[260];
    CopyText(name, sizeof name, b.name);
    OemToCharA(name, name);
    Entry e{name, b.size, b.dosStamp, b.attributes, b.IsDirectory()};
    Answer a = sink.Begin(e);
    if (a == Answer::kCancel) {
      result = sink.Failure() ? sink.Failure() : kCancelled;
      break;
    }
    if (e.folder) continue;
    // A skipped file of a solid archive is still decoded: the later ones build on it.
    Output out(sink);
    out.discard = a == Answer::kSkip;
    if (out.discard && !solid) continue;
    const bool encrypted = (b.flags & rar::kFileEncrypted) != 0;
    if (encrypted && !keyed) {
      if (!sink.Password(password, sizeof password, false)) {
        if (!out.discard) sink.End(false);
        result = kCancelled;
        break;
      }
      cipher.Rar20SetKey(password);
      keyed = true;
    } else if (encrypted) {
      cipher.Rar20SetKey(password);
    }
    if ((b.version != 15 && b.version != 20) || !file.Seek(b.offset + b.headerSize)) {
      if (!out.discard) sink.End(false);
      result = kBadData;
      break;
    }
    input.Start(&file, b.packedSize, false, encrypted ? b.version : 0, &cipher);
    rar::UnpackResult u;
    if (b.method == 0x30)
      u = CopyStored(input, out, b.size);
    else if (b.version == 15)
      u = unpacker->Unpack15(input, out, b.size, solid && ordinal > 1);
    else
      u = unpacker->Unpack20(input, out, b.size, (b.flags & rar::kFileSolid) != 0);
    ++ordinal;
    bool good = u == rar::UnpackResult::kOk && !out.failed && ~out.crc == b.crc32 && out.done == b.size;
    if (!out.discard) sink.End(good);
    if (!good) {
      if (out.failed || sink.Failure())
        result = sink.Failure() ? sink.Failure() : kDiskFull;
      else if (input.readFailed)
        result = kReadWriteError;
      else
        result = encrypted ? kBadPassword : kChecksumError;
      break;
    }
  }
  SecureZeroMemory(password, sizeof password);
  delete unpacker;
  return result;
}

}  // namespace head
