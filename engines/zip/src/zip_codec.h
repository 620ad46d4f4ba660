// Entry streams and decoders of the ZIP engine: counters, the deciphering input buffer, the
// output paths of the decoders, traditional ZIP decryption, inflate (Deflate and Deflate64),
// explode and unshrink. One ZipCodec handles one entry at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "zk_inflate.h"

namespace zkzip {

// Status words the codecs set.
constexpr std::uint16_t kStatusOk = 0;
constexpr std::uint16_t kStatusAccess = 5;
constexpr std::uint16_t kStatusNoMemory = 8;
constexpr std::uint16_t kStatusDiskFull = 101;
constexpr std::uint16_t kStatusCancelled = 2926;
constexpr std::uint16_t kStatusBadData = 9964;

// Counters of the entry being unpacked. Sizes are unsigned so that entries of 2 to 4 GiB
// count correctly.
struct PackCounters {
  std::uint32_t crc;
  std::uint32_t bytesToRead;
  std::uint32_t outputExceedsInput;
  std::uint32_t bytesDone;
  std::uint32_t bytesTotal;
  std::uint32_t packedCount;
};
static_assert(sizeof(PackCounters) == 24);

struct CipherKeys {
  std::uint32_t key0, key1, key2;
};

void SeedCipherKeys(CipherKeys& k, const char* password);
void StepCipherKeys(CipherKeys& k, std::uint8_t plain);
std::uint8_t CipherStreamByte(const CipherKeys& k);
void EncryptBuffer(CipherKeys& k, std::uint8_t* buf, std::uint32_t count);
void DecryptBuffer(CipherKeys& k, std::uint8_t* buf, std::uint32_t count);
// Keys from the password; TRUE when the header fits the check value (0: no check).
bool CheckCryptHeader(CipherKeys& k, const char* password, const std::uint8_t header[12],
                      std::uint32_t checkValue);

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length);

using zkinflate::BuildHuffmanTable;
using zkinflate::FreeHuffmanTable;
using zkinflate::HuffmanEntry;
using zkinflate::HuffmanTable;

// Where the codecs read packed data, write decoded data and report progress.
struct CodecIo {
  void* user = nullptr;
  // Archive reads: bytes read, or -1.
  int (*read)(void* user, void* buffer, std::uint32_t count) = nullptr;
  // Output writes: bytes written, or -1.
  int (*write)(void* user, const void* buffer, std::uint32_t count) = nullptr;
  // Progress: 0 cancels. Null: nothing reported.
  int (*progress)(void* user, int percent, int bytes) = nullptr;
};

constexpr std::uint32_t kInputBufferSize = 16384;
constexpr std::uint32_t kWindowSize = 65536;

class ZipCodec {
 public:
  ZipCodec();

  CodecIo io;
  std::uint16_t status = kStatusOk;
  PackCounters counters{};
  std::uint32_t lastStep = 0;
  bool encryptionOn = false;
  bool testMode = false;  // decode without writing
  CipherKeys keys{};

  // Per-entry set-up: counters from the sizes, CRC register all ones, input buffer empty.
  void BeginEntry(std::uint32_t packedSize, std::uint32_t unpackedSize, bool encrypted);

  bool AllocInputBuffer();
  void FreeInputBuffer();
  void EmptyInputBuffer() { inputPos_ = -1; }
  bool LoadInputBuffer();
  // Next packed byte, or -1 when the entry's data are used up.
  int TakeInputByte() {
    if (counters.packedCount == 0) return -1;
    if (inputPos_ < 0 || inputPos_ >= static_cast<int>(kInputBufferSize)) {
      if (!LoadInputBuffer()) return -1;
    }
    --counters.packedCount;
    return input_[inputPos_++];
  }

  void ReportCodecProgress();
  void WriteDecodedBytes(const std::uint8_t* buf, std::uint32_t count);

  // Decoders; the caller compares ~counters.crc with the entry's CRC afterwards.
  void CopyStoredEntry();
  void InflateEntry(bool deflate64);
  void ExplodeEntry(std::uint16_t flags);
  int Explode(std::uint16_t flags);
  void UnshrinkEntry();

  std::uint8_t* window() { return window_.get(); }

 private:
  // The bit reader's input: what is left of the entry's data in the input buffer.
  static bool RefillBits(void* self, const std::uint8_t** data, std::uint32_t* size);
  static bool TakeInflated(void* self, const std::uint8_t* data, std::uint32_t size);
  void StartBits() { inflater_.StartInput(&ZipCodec::RefillBits, this); }
  std::uint32_t GetBits(int n) { return inflater_.GetBits(n); }
  bool Overrun() const { return inflater_.Overrun(); }

  int ReadShannonFanoLengths(std::uint8_t* lengths, unsigned count);
  int ExplodeLoop(const HuffmanTable* lit, int bLit, const HuffmanTable& len, int bLen,
                  const HuffmanTable& dist, int bDist, int lowDistBits);

  std::unique_ptr<std::uint8_t[]> input_;
  int inputPos_ = -1;
  std::unique_ptr<std::uint8_t[]> window_;
  zkinflate::Inflater inflater_;  // also the bit reader of explode
};

}  // namespace zkzip
