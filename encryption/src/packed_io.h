// Packed-stream I/O: the source reader with the data CRC, the packer's bit writer and 8 KB
// output buffer with the cipher, the deciphering reader and the unpacked writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cipher.h"
#include "platform/win_types.h"

namespace custra {

// Byte streams. Read: bytes read, 0 at the end, -1 on failure. Write: bytes written, -1 on
// failure.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int32_t Read(void* buffer, std::uint32_t count) = 0;
};
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::int32_t Write(const void* buffer, std::uint32_t count) = 0;
};

class HandleSource : public ByteSource {
 public:
  explicit HandleSource(win::HANDLE h) : h_(h) {}
  std::int32_t Read(void* buffer, std::uint32_t count) override;
 private:
  win::HANDLE h_;
};
class HandleSink : public ByteSink {
 public:
  explicit HandleSink(win::HANDLE h) : h_(h) {}
  std::int32_t Write(const void* buffer, std::uint32_t count) override;
 private:
  win::HANDLE h_;
};

constexpr std::uint32_t kPackBufferSize = 8192;

// CRC-32 (0xEDB88320) without pre- and post-conditioning; callers start at all ones.
std::uint32_t DataCrc32(std::uint32_t crc, const void* bytes, std::size_t length);
std::uint32_t HeaderCrc32(std::uint32_t crc, const void* bytes, std::uint16_t length);

// Percent of done in total as the progress reports give it (both halved while done is
// 0x1400000 or more).
std::int32_t ProgressPercent(std::uint32_t done, std::uint32_t total);
// The registered progress callback, when there is one; false (status 2926) when it cancels.
bool CallProgress(std::int32_t percent, std::int32_t value);

class PackedIo {
 public:
  explicit PackedIo(CipherState& cipher) : cipher_(cipher) {}

  // Streams of the operation under way (not owned).
  ByteSource* source = nullptr;
  ByteSink* output = nullptr;
  ByteSource* packedInput = nullptr;
  ByteSink* unpackedOutput = nullptr;

  std::uint32_t dataCrc = 0xFFFFFFFFu;
  std::uint32_t done = 0;  // progress: bytes consumed or produced

  // Writing side.
  std::int32_t ReadSource(std::uint8_t* buffer, std::uint32_t count);
  bool AllocPackBuffer();
  void FreeOutputBuffer();
  // Clears the counts and flags; then the caller sets total, kind and first-block flag.
  void ResetPackBuffer();
  void SetPackStream(std::uint32_t total, std::int32_t kind);  // also the first-block flag
  void EncipherPackData(std::uint8_t* buffer, std::uint32_t length);
  void PutPackByte(std::uint8_t b);
  void PutBits(int count, std::uint32_t value);
  void ResetBitWriter();
  void FlushPackBuffer(std::uint32_t pendingValue, int pendingCount);
  void FinishPackStream();
  std::uint32_t packedWritten() const { return packedWritten_; }
  bool overflow() const { return overflow_; }

  // Reading side.
  void StartReading(std::uint32_t packedSize, std::uint32_t total, std::int32_t kind);
  std::int32_t ReadPacked(std::uint8_t* buffer, std::uint32_t count);
  std::uint32_t WriteUnpacked(const std::uint8_t* buffer, std::uint32_t count);
  std::uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  CipherState& cipher_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t fill_ = 0;
  std::uint32_t packedWritten_ = 0;
  std::uint32_t total_ = 0;
  bool overflow_ = false;
  bool firstBlock_ = false;
  std::int32_t kind_ = kCipherNone;
  std::uint32_t lastReported_ = 0;
  std::uint8_t bitByte_ = 0;
  int bitFree_ = 8;

  std::uint32_t packedLeft_ = 0;
  std::uint32_t packedRead_ = 0;
  bool readFirstBlock_ = false;
  std::int32_t readKind_ = kCipherNone;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace custra
