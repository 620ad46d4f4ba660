// The head of ZIP self-extractors: the central directory behind the head, every entry decoded
// by the ZIP engine's codecs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <string.h>

#include "head_runtime.h"
#include "zip_codec.h"
#include "zip_directory.h"

namespace head {

namespace {

using namespace sfxlayout;

struct Io {
  Archive* archive;
  Sink* sink;
  bool writeFailed;
};

int SourceRead(void* user, void* buffer, uint32_t count) {
  return static_cast<Io*>(user)->archive->Read(buffer, count);
}
bool SourceSeek(void* user, uint32_t at) { return static_cast<Io*>(user)->archive->Seek(at); }
int CodecRead(void* user, void* buffer, uint32_t count) {
  return static_cast<Io*>(user)->archive->Read(buffer, count);
}
int CodecWrite(void* user, const void* data, uint32_t count) {
  auto* io = static_cast<Io*>(user);
  if (!io->sink->Write(data, count)) {
    io->writeFailed = true;
    return -1;
  }
  return static_cast<int>(count);
}

struct Item {
  zkzip::ZipCentralHeader header;
  uint32_t offset;
  char name[260];
};

}  // namespace

int ExtractAll(Archive& archive, Sink& sink) {
  Io io{&archive, &sink, false};
  zkzip::ZipSource src;
  src.user = &io;
  src.read = SourceRead;
  src.seek = SourceSeek;
  src.size = archive.size;
  zkzip::ZipDirectory dir;
  // The listing first: the codec moves the file position.
  Item* items = nullptr;
  uint32_t count = 0, capacity = 0;
  bool listed = true;
  dir.ReadCentralDirectory(src, [&](const zkzip::CentralEntry& e) {
    if (count == capacity) {
      uint32_t more = capacity ? capacity * 2 : 64;
      auto* bigger = new Item[more];
      if (items) memcpy(bigger, items, sizeof(Item) * count);
      delete[] items;
      items = bigger;
      capacity = more;
    }
    Item& it = items[count++];
    it.header = e.header;
    it.offset = e.headerOffset;
    CopyText(it.name, sizeof it.name, e.name);
    return true;
  });
  if (dir.status != 0) listed = false;

  zkzip::ZipCodec codec;
  codec.io.user = &io;
  codec.io.read = CodecRead;
  codec.io.write = CodecWrite;
  int result = listed ? kDone : kBadData;
  if (listed && !codec.AllocInputBuffer()) result = kNoMemory;
  char password[256] = {};
  for (uint32_t i = 0; i < count && result == kDone; ++i) {
    Item& it = items[i];
    zkzip::NormalizeEntryName(it.name);
    OemToCharA(it.name, it.name);
    Entry e{it.name, it.header.size,
            (static_cast<uint32_t>(it.header.date) << 16) | it.header.time,
            it.header.externalAttributes & 0xFF, false};
    size_t n = strlen(it.name);
    e.folder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) || (n > 0 && (it.name[n - 1] == '\\'));
    Answer a = sink.Begin(e);
    if (a == Answer::kCancel) {
      result = sink.Failure() ? sink.Failure() : kCancelled;
      break;
    }
    if (a == Answer::kSkip) continue;
    zkzip::ZipLocalHeader local;
    bool ok = archive.ReadAt(it.offset, &local, sizeof local) &&
              local.signature == zkzip::kLocalSignature &&
              archive.Seek(it.offset + sizeof local + local.nameLength + local.extraLength);
    if (!ok) {
      sink.End(false);
      result = kBadData;
      break;
    }
    const bool encrypted = (local.flags & 1) != 0;
    codec.status = 0;
    codec.testMode = false;
    codec.BeginEntry(it.header.packedSize, it.header.size, encrypted);
    const bool unchecked = (local.flags & 8) != 0;
    if (encrypted) {
      uint8_t check[12];
      if (!archive.ReadAt(archive.position, check, sizeof check)) {
        sink.End(false);
        result = kBadData;
        break;
      }
      bool again = false;
      for (;;) {
        if (!sink.Password(password, sizeof password, again)) {
          result = kCancelled;
          break;
        }
        if (zkzip::CheckCryptHeader(codec.keys, password, check, unchecked ? 0 : it.header.crc32))
          break;
        again = true;
      }
      if (result != kDone) {
        sink.End(false);
        break;
      }
    }
    codec.EmptyInputBuffer();
    switch (it.header.method) {
      case 0: codec.CopyStoredEntry(); break;
      case 1: codec.UnshrinkEntry(); break;
      case 6: codec.ExplodeEntry(it.header.flags); break;
      case 8: codec.InflateEntry(false); break;
      case 9: codec.InflateEntry(true); break;
      default: codec.status = zkzip::kStatusBadData; break;
    }
    bool good = codec.status == 0 && !io.writeFailed && ~codec.counters.crc == it.header.crc32;
    sink.End(good);
    if (!good) {
      if (io.writeFailed || sink.Failure())
        result = sink.Failure() ? sink.Failure() : kDiskFull;
      else
        result = encrypted ? kBadPassword : kChecksumError;
    }
  }
  SecureZeroMemory(password, sizeof password);
  codec.FreeInputBuffer();
  delete[] items;
  return result;
}

}  // namespace head
