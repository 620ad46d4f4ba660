// The head of LHA self-extractors: the headers behind the head, every entry decoded by the LHA
// engine's codecs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <string.h>

#include "head_runtime.h"
#include "lha_codec.h"
#include "lha_header.h"

namespace head {

namespace {

using namespace sfxlayout;

struct Io {
  Archive* archive;
  Sink* sink;
  bool writeFailed;
};

int32_t SourceRead(void* user, void* buffer, uint32_t count) {
  return static_cast<Io*>(user)->archive->Read(buffer, count);
}
bool SourceSeek(void* user, uint32_t at) { return static_cast<Io*>(user)->archive->Seek(at); }
int32_t Write(void* user, const void* data, uint32_t count) {
  auto* io = static_cast<Io*>(user);
  if (!io->sink->Write(data, count)) {
    io->writeFailed = true;
    return -1;
  }
  return static_cast<int32_t>(count);
}

}  // namespace

int ExtractAll(Archive& archive, Sink& sink) {
  Io io{&archive, &sink, false};
  zklha::LhaSource src;
  src.user = &io;
  src.read = SourceRead;
  src.seek = SourceSeek;
  zklha::LhaIo lio;
  lio.user = &io;
  lio.read = SourceRead;
  lio.write = Write;
  uint32_t at = archive.start;
  int result = kDone;
  for (;;) {
    zklha::LhaHeader h;
    zklha::HeaderRead r = zklha::ReadLhaHeader(src, at, h);
    if (r == zklha::HeaderRead::End) break;
    if (r == zklha::HeaderRead::Error) {
      result = kReadWriteError;
      break;
    }
    at = h.NextOffset();
    if (h.name.empty()) continue;
    char name[260];
    CopyText(name, sizeof name, h.name.c_str());
    OemToCharA(name, name);
    Entry e{name, h.size, h.stamp, h.attributes, h.folderEntry};
    Answer a = sink.Begin(e);
    if (a == Answer::kCancel) {
      result = sink.Failure() ? sink.Failure() : kCancelled;
      break;
    }
    if (a == Answer::kSkip) continue;
    if (!archive.Seek(h.DataOffset())) {
      sink.End(false);
      result = kReadWriteError;
      break;
    }
    zklha::DecodeResult d = zklha::DecodeLhaEntry(h.methodValue, lio, h.DataSize(), h.size, false);
    bool good = d.status == 0 && !io.writeFailed && d.crc == h.crc;
    sink.End(good);
    if (!good) {
      if (io.writeFailed || sink.Failure())
        result = sink.Failure() ? sink.Failure() : kDiskFull;
      else
        result = d.status == zklha::kStatusReadError ? kReadWriteError
                 : d.status == zklha::kStatusCrc || d.status == 0 ? kChecksumError
                                                                  : kBadData;
      break;
    }
  }
  return result;
}

}  // namespace head
