// Entry streams and decoders of the ZIP engine: counters, the deciphering input buffer, the
// output paths of the decoders, traditional ZIP decryption, inflate (Deflate and Deflate64),
// explode and unshrink. One ZipCodec handles one entry at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Allocation failures of the tables: caught here; a build without exceptions (the
// self-extractor heads) has an allocator that ends the program instead.
#if defined(__cpp_exceptions)
#define ZK_TRY_ALLOC try
#define ZK_CATCH_ALLOC catch (const std::bad_alloc&)
#else
#define ZK_TRY_ALLOC if (true)
#define ZK_CATCH_ALLOC else
#endif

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

// Element of a decoding table. op: 0..14 extra bits, 15 end of block, 16 literal,
// 99 invalid, 17 and above a sub-table of (op - 16) bits starting at entry `sub`.
struct HuffmanEntry {
  std::uint8_t op;
  std::uint8_t bits;
  std::uint16_t value;
  std::uint32_t sub;
};
static_assert(sizeof(HuffmanEntry) == 8);

constexpr std::uint8_t kOpEndOfBlock = 15;
constexpr std::uint8_t kOpLiteral = 16;
constexpr std::uint8_t kOpInvalid = 99;

struct HuffmanTable {
  std::vector<HuffmanEntry> entries;  // first level at 0, sub-tables behind it
};

// Results of BuildHuffmanTable.
constexpr int kHuffComplete = 0;
constexpr int kHuffIncomplete = 1;
constexpr int kHuffOversubscribed = 2;
constexpr int kHuffNoMemory = 3;

// Canonical decoding table from code lengths (0..16). Symbols below `plain` are literals
// (256 is the end-of-block code when plain > 256); the others take base/extra at
// symbol - plain. lookupBits is the wanted first-level size in, the one used out.
int BuildHuffmanTable(const std::uint8_t* lengths, unsigned count, unsigned plain,
                      const std::uint16_t* base, const std::uint8_t* extra, HuffmanTable& out,
                      int& lookupBits);
void FreeHuffmanTable(HuffmanTable& t);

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
  int Inflate();
  void ExplodeEntry(std::uint16_t flags);
  int Explode(std::uint16_t flags);
  void UnshrinkEntry();

  std::uint8_t* window() { return window_.get(); }

  // Bytes that a decoder may ask for past the end of its data (look-ahead of a table
  // lookup); beyond that the data are truncated or damaged and decoding stops.
  static constexpr int kMaxOverrun = 4;

 private:
  // Bit reader shared by inflate and explode. Bytes past the end read as all ones.
  void NeedBits(int n) {
    if (bitCount_ < n) FillBits(n);
  }
  void FillBits(int n);
  std::uint32_t PeekBits(int n) const {
    return static_cast<std::uint32_t>(bitBuf_) & ((1u << n) - 1);
  }
  void DropBits(int n) {
    bitBuf_ >>= n;
    bitCount_ -= n;
  }
  std::uint32_t GetBits(int n) {
    if (n == 0) return 0;
    NeedBits(n);
    std::uint32_t v = PeekBits(n);
    DropBits(n);
    return v;
  }
  void ResetBits() {
    bitBuf_ = 0;
    bitCount_ = 0;
    overrun_ = 0;
  }
  bool Overrun() const { return overrun_ > kMaxOverrun; }
  // Decodes one symbol; null on an invalid code. invert: complement bits before lookup.
  const HuffmanEntry* DecodeSymbol(const HuffmanTable& t, int lookupBits, bool invert);

  int DecodeDeflateBlock(bool& last);
  int CopyStoredBlock();
  int DecodeFixedBlock();
  int DecodeDynamicBlock();
  int DecodeBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd);
  int FastBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd);
  void FreeFixedTables();

  // Inflate output: one straight buffer that keeps the last 64 KiB of output (the window)
  // before the new output, so that a match never wraps. New output is written in pieces of
  // 64 KiB; when the buffer fills up, the window moves to its start.
  static constexpr std::uint32_t kInflateHistory = kWindowSize;
  static constexpr std::uint32_t kInflateBuffer = kInflateHistory + 4 * kWindowSize;
  static constexpr std::uint32_t kInflateSlack = 258 + 64;  // a match may pass the flush point
  bool BeginOutput();
  void FlushOutput();
  void PutOutputByte(std::uint8_t b) {
    out_[outPos_++] = b;
    if (outPos_ >= flushAt_) FlushOutput();
  }
  // False for a distance before the start of the output.
  bool CopyMatch(std::uint32_t distance, std::uint32_t length);

  int ReadShannonFanoLengths(std::uint8_t* lengths, unsigned count);
  int ExplodeLoop(const HuffmanTable* lit, int bLit, const HuffmanTable& len, int bLen,
                  const HuffmanTable& dist, int bDist, int lowDistBits);

  std::unique_ptr<std::uint8_t[]> input_;
  int inputPos_ = -1;
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint8_t[]> out_;
  std::uint32_t outPos_ = 0, outFlushed_ = 0, flushAt_ = 0;
  bool deflate64_ = false;
  std::uint64_t bitBuf_ = 0;
  int bitCount_ = 0;
  int overrun_ = 0;
  bool haveFixed_ = false;
  HuffmanTable fixedLit_, fixedDist_;
  int fixedLitBits_ = 7, fixedDistBits_ = 5;
};

}  // namespace zkzip
