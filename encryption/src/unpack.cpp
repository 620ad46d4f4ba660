#include "unpack.h"

#include "frame/frame.h"

namespace custra {

namespace {

class ReaderSource : public rar::PackedSource {
 public:
  explicit ReaderSource(PackedIo& io) : io_(io) {}
  int Read(std::uint8_t* buffer, int count) override {
    return io_.ReadPacked(buffer, static_cast<std::uint32_t>(count));
  }

 private:
  PackedIo& io_;
};

class WriterSink : public rar::UnpackedSink {
 public:
  explicit WriterSink(PackedIo& io) : io_(io) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    io_.WriteUnpacked(data, static_cast<std::uint32_t>(count));
    return frame::Status() == frame::kStatusOk;
  }

 private:
  PackedIo& io_;
};

}  // namespace

UnpackOutcome UnpackStream(rar::RarUnpacker& unpacker, PackedIo& io, std::uint32_t size) {
  ReaderSource in(io);
  WriterSink out(io);
  unpacker.SetZeroedWindow(true);
  switch (unpacker.Unpack20(in, out, size, false)) {
    case rar::UnpackResult::kOk:
      return UnpackOutcome::kOk;
    case rar::UnpackResult::kDamaged:
      return UnpackOutcome::kDamaged;
    default:
      return frame::Status() == frame::kStatusOk ? UnpackOutcome::kDamaged : UnpackOutcome::kStopped;
  }
}

}  // namespace custra
