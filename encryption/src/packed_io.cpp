#include "packed_io.h"

#include <cstring>
#include <new>

#include "frame/frame.h"

namespace custra {

std::int32_t HandleSource::Read(void* buffer, std::uint32_t count) {
  return frame::ArcReadFile(buffer, count, h_);
}

std::int32_t HandleSink::Write(const void* buffer, std::uint32_t count) {
  return frame::ArcWriteFile(buffer, count, h_);
}

std::uint32_t DataCrc32(std::uint32_t crc, const void* bytes, std::size_t length) {
  return frame::UpdateCrc32(crc, bytes, length);
}

std::uint32_t HeaderCrc32(std::uint32_t crc, const void* bytes, std::uint16_t length) {
  return frame::UpdateCrc32(crc, bytes, length);
}

std::int32_t ProgressPercent(std::uint32_t done, std::uint32_t total) {
  std::int32_t d = static_cast<std::int32_t>(done), t = static_cast<std::int32_t>(total);
  while (static_cast<std::uint32_t>(d) >= 0x1400000u) {
    d = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) >> 1);
    t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) >> 1);
  }
  if (t <= 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(d) * 100 / t);
}

bool CallProgress(std::int32_t percent, std::int32_t value) {
  const frame::CallbackSet& c = frame::State().callbacks;
  if (!c.progress) return true;
  if (c.progress(c.progressUser, percent, value) == 0) {
    frame::SetStatus(frame::kStatusCancelled);
    return false;
  }
  return true;
}

std::int32_t PackedIo::ReadSource(std::uint8_t* buffer, std::uint32_t count) {
  if (!source || count == 0) return 0;
  std::int32_t n = source->Read(buffer, count);
  if (n < 0 || static_cast<std::uint32_t>(n) > count) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusAccessDenied);
    return 0;
  }
  dataCrc = DataCrc32(dataCrc, buffer, static_cast<std::size_t>(n));
  return n;
}

bool PackedIo::AllocPackBuffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kPackBufferSize]());
  if (!buffer_) {
    frame::SetStatus(frame::kStatusNoMemory);
    return false;
  }
  fill_ = 0;
  lastReported_ = 0;
  return true;
}

void PackedIo::FreeOutputBuffer() {
  buffer_.reset();
  fill_ = 0;
  ResetBitWriter();
}

void PackedIo::ResetPackBuffer() {
  fill_ = 0;
  lastReported_ = 0;
  overflow_ = false;
  total_ = 0;
  packedWritten_ = 0;
  firstBlock_ = false;
  kind_ = kCipherNone;
}

void PackedIo::SetPackStream(std::uint32_t total, std::int32_t kind) {
  total_ = total;
  kind_ = kind;
  firstBlock_ = IsChainedKind(kind);
}

void PackedIo::EncipherPackData(std::uint8_t* buffer, std::uint32_t length) {
  if (kind_ != kCipherNone) CipherEncryptBuffer(cipher_, buffer, length, kind_);
}

void PackedIo::PutPackByte(std::uint8_t b) {
  if (fill_ >= kPackBufferSize) {
    FlushPackBuffer(b, 1);
    return;
  }
  buffer_[fill_++] = b;
}

void PackedIo::PutBits(int count, std::uint32_t value) {
  value &= (1u << count) - 1;
  if (count < bitFree_) {
    bitFree_ -= count;
    bitByte_ = static_cast<std::uint8_t>(bitByte_ | (value << bitFree_));
    return;
  }
  int rest = count - bitFree_;
  PutPackByte(static_cast<std::uint8_t>(bitByte_ | (value >> rest)));
  if (rest >= 8) {
    rest -= 8;
    PutPackByte(static_cast<std::uint8_t>(value >> rest));
  }
  bitFree_ = 8 - rest;
  bitByte_ = static_cast<std::uint8_t>(value << bitFree_);
}

void PackedIo::ResetBitWriter() {
  bitByte_ = 0;
  bitFree_ = 8;
}

void PackedIo::FlushPackBuffer(std::uint32_t pendingValue, int pendingCount) {
  if (frame::Status() != frame::kStatusOk || !buffer_) return;
  if (firstBlock_) {
    firstBlock_ = false;
    packedWritten_ += 8;
    std::uint8_t iv[8];
    CipherMakeIvBlock(cipher_, iv, kind_);
    if (!output || output->Write(iv, 8) != 8) {
      frame::SetStatus(frame::kStatusDiskFull);
      return;
    }
  }
  std::uint32_t length = fill_;
  if (kind_ != kCipherNone && fill_ > 0) {
    std::uint32_t pad = fill_ < kPackBufferSize ? (8 - fill_ % 8) % 8 : 0;
    length = fill_ + pad;
    EncipherPackData(buffer_.get(), length);
  }
  std::int32_t written = 0;
  if (length > 0) written = output ? output->Write(buffer_.get(), length) : -1;
  if (!CallProgress(ProgressPercent(done, total_), static_cast<std::int32_t>(done - lastReported_)))
    return;
  lastReported_ = done;
  if (written < 0 || static_cast<std::uint32_t>(written) != length) {
    frame::SetStatus(frame::kStatusDiskFull);
    return;
  }
  packedWritten_ += static_cast<std::uint32_t>(written);
  if (packedWritten_ >= total_) overflow_ = true;
  for (int i = 0; i < pendingCount; ++i) buffer_[i] = static_cast<std::uint8_t>(pendingValue >> (8 * i));
  fill_ = static_cast<std::uint32_t>(pendingCount);
}

void PackedIo::FinishPackStream() {
  PutBits(7, 0);
  FlushPackBuffer(0, 0);
}

void PackedIo::StartReading(std::uint32_t packedSize, std::uint32_t total, std::int32_t kind) {
  packedLeft_ = packedSize;
  packedRead_ = 0;
  total_ = total;
  readKind_ = kind;
  readFirstBlock_ = IsChainedKind(kind);
  bytesWritten_ = 0;
  done = 0;
  dataCrc = 0xFFFFFFFFu;
}

std::int32_t PackedIo::ReadPacked(std::uint8_t* buffer, std::uint32_t count) {
  if (!packedInput) return 0;
  if (readFirstBlock_) {
    readFirstBlock_ = false;
    std::uint8_t iv[8];
    std::int32_t got = packedLeft_ < 8 ? 0 : packedInput->Read(iv, 8);
    if (got != 8) {
      packedLeft_ = 0;
      // A read error is the container's status; a short block is damage the CRC shows.
      if (got < 0) frame::SetStatus(frame::kStatusAccessDenied);
      return got < 0 ? -1 : 0;
    }
    packedLeft_ -= 8;
    CipherSetIv(cipher_, iv);
  }
  if (count > packedLeft_) count = packedLeft_;
  if (count == 0) return 0;
  std::int32_t n = packedInput->Read(buffer, count);
  if (n <= 0) {
    packedLeft_ = 0;
    if (n < 0) frame::SetStatus(frame::kStatusAccessDenied);
    return n < 0 ? -1 : 0;
  }
  if (static_cast<std::uint32_t>(n) > count) n = static_cast<std::int32_t>(count);
  packedRead_ += static_cast<std::uint32_t>(n);
  packedLeft_ -= static_cast<std::uint32_t>(n);
  if (readKind_ != kCipherNone) CipherDecryptBuffer(cipher_, buffer, static_cast<std::size_t>(n), readKind_);
  return n;
}

std::uint32_t PackedIo::WriteUnpacked(const std::uint8_t* buffer, std::uint32_t count) {
  std::int32_t n = unpackedOutput ? unpackedOutput->Write(buffer, count) : -1;
  if (n < 0 || static_cast<std::uint32_t>(n) != count) {
    if (frame::Status() == frame::kStatusOk) frame::SetStatus(frame::kStatusDiskFull);
    if (n < 0) n = 0;
  }
  bytesWritten_ += static_cast<std::uint32_t>(n);
  dataCrc = DataCrc32(dataCrc, buffer, static_cast<std::size_t>(n));
  done = static_cast<std::uint32_t>(bytesWritten_);
  CallProgress(ProgressPercent(done, total_), n);
  return static_cast<std::uint32_t>(n);
}

}  // namespace custra
