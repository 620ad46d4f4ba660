// The head of ARJ self-extractors: the headers behind the head, every entry decoded by the ARJ
// engine's decoders.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <string.h>

#include "arj_core.h"
#include "head_runtime.h"

namespace head {

namespace {

using namespace sfxlayout;

// The archive behind the head, its main header near position 0.
class View : public arj::RandomAccess {
 public:
  explicit View(Archive& a) : a_(a) {}
  int ReadAt(uint32_t position, uint8_t* buffer, int count) override {
    if (position > a_.size - a_.start || !a_.Seek(a_.start + position)) return -1;
    return a_.Read(buffer, static_cast<uint32_t>(count));
  }
  uint32_t Size() const { return a_.size - a_.start; }

 private:
  Archive& a_;
};

class Input : public arj::ByteSource {
 public:
  Input(Archive& a, uint32_t left) : a_(a), left_(left) {}
  int Read(uint8_t* buffer, int count) override {
    uint32_t n = static_cast<uint32_t>(count) < left_ ? static_cast<uint32_t>(count) : left_;
    if (n == 0) return 0;
    int got = a_.Read(buffer, n);
    if (got > 0) left_ -= static_cast<uint32_t>(got);
    return got;
  }

 private:
  Archive& a_;
  uint32_t left_;
};

class Output : public arj::ByteSink {
 public:
  explicit Output(Sink& s) : sink_(s) {}
  bool Write(const uint8_t* data, size_t count, bool) override {
    crc = arj::UpdateCrc32(crc, data, count);
    if (!sink_.Write(data, static_cast<uint32_t>(count))) {
      failed = true;
      return false;
    }
    return true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  bool failed = false;

 private:
  Sink& sink_;
};

}  // namespace

int ExtractAll(Archive& archive, Sink& sink) {
  View view(archive);
  bool readError = false;
  long main = arj::FindMainHeader(view, view.Size(), readError);
  if (readError) return kReadWriteError;
  if (main < 0) return kBadData;
  arj::Header h;
  if (arj::ReadHeaderAt(view, static_cast<uint32_t>(main), false, h) != arj::ParseResult::kOk)
    return kBadData;
  uint64_t pos = static_cast<uint64_t>(main) + h.totalSize;
  int result = kDone;
  while (pos < view.Size()) {
    arj::ParseResult r = arj::ReadHeaderAt(view, static_cast<uint32_t>(pos), false, h);
    if (r == arj::ParseResult::kEnd) break;
    if (r == arj::ParseResult::kReadError) {
      result = kReadWriteError;
      break;
    }
    if (r == arj::ParseResult::kDamaged) {
      result = kBadData;
      break;
    }
    const uint64_t data = pos + h.totalSize;
    pos = data + h.packedSize;
    if (h.flags & (arj::kFlagVolume | arj::kFlagExtFile)) {
      result = kBadData;
      break;
    }
    char name[260];
    CopyText(name, sizeof name, h.name.c_str());
    OemToCharA(name, name);
    Entry e{name, h.size, h.dosStamp, h.attributes, h.fileType == arj::kTypeDirectory};
    Answer a = sink.Begin(e);
    if (a == Answer::kCancel) {
      result = sink.Failure() ? sink.Failure() : kCancelled;
      break;
    }
    if (a == Answer::kSkip) continue;
    if ((h.flags & arj::kFlagGarbled) || h.method > 4) {
      sink.End(false);
      result = (h.flags & arj::kFlagGarbled) ? kBadPassword : kBadData;
      break;
    }
    if (data > view.Size() || !archive.Seek(archive.start + static_cast<uint32_t>(data))) {
      sink.End(false);
      result = kReadWriteError;
      break;
    }
    Output out(sink);
    Input in(archive, h.packedSize);
    bool good = true;
    if (h.method == 0) {
      uint8_t buffer[4096];
      for (uint32_t left = h.packedSize; left > 0 && good;) {
        int n = in.Read(buffer, left < sizeof buffer ? static_cast<int>(left) : static_cast<int>(sizeof buffer));
        good = n > 0 && out.Write(buffer, static_cast<size_t>(n), true);
        if (good) left -= static_cast<uint32_t>(n);
      }
    } else {
      good = arj::Decode(h.method, in, h.packedSize, out, h.size) == arj::DecodeResult::kOk;
    }
    good = good && !out.failed && ~out.crc == h.crc32;
    sink.End(good);
    if (!good) {
      result = out.failed || sink.Failure() ? (sink.Failure() ? sink.Failure() : kDiskFull)
                                            : kChecksumError;
      break;
    }
  }
  return result;
}

}  // namespace head
