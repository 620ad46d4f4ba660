// Inflate (Deflate and Deflate64) for the format cores: the ZIP engine's entries and the CAB
// engine's MSZIP blocks. Also the bit reader and the canonical table builder that the ZIP
// engine's explode decoder shares.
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

namespace zkinflate {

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

// The low len bits of code in reverse order (deflate sends codes from their top bit).
std::uint32_t ReverseBits(std::uint32_t code, int len);

// Least-significant-bit-first reader over pieces of packed bytes that a refill routine hands
// out. Bytes past the end read as all ones.
class BitReader {
 public:
  // The next piece of packed bytes; false when there are no more.
  using RefillFn = bool (*)(void* user, const std::uint8_t** data, std::uint32_t* size);

  // Bytes that a decoder may ask for past the end of its data (look-ahead of a table
  // lookup); beyond that the data are truncated or damaged and decoding stops.
  static constexpr int kMaxOverrun = 4;

  // Empties the bit buffer; bytes come from refill (null: only the piece given).
  void StartInput(RefillFn refill, void* user, const std::uint8_t* data = nullptr,
                  std::uint32_t size = 0);

  void NeedBits(int n) {
    if (bitCount_ < n) FillBits(n);
  }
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
  bool Overrun() const { return overrun_ > kMaxOverrun; }
  // Decodes one symbol; null on an invalid code. invert: complement bits before lookup.
  const HuffmanEntry* DecodeSymbol(const HuffmanTable& t, int lookupBits, bool invert);

 protected:
  void FillBits(int n);
  bool Refill();  // false when no bytes are left

  RefillFn refill_ = nullptr;
  void* refillUser_ = nullptr;
  const std::uint8_t* in_ = nullptr;
  const std::uint8_t* inEnd_ = nullptr;
  std::uint64_t bitBuf_ = 0;
  int bitCount_ = 0;
  int overrun_ = 0;
};

// Inflate of one stream after another into one output buffer. The buffer keeps the last
// 64 KiB of output before the new output, so that a match never wraps; new output goes to
// the sink in pieces of 64 KiB and at the end of each stream.
class Inflater : public BitReader {
 public:
  // Output of a stream; false stops decoding (cancelled, a write failed, too much output).
  using SinkFn = bool (*)(void* user, const std::uint8_t* data, std::uint32_t size);

  static constexpr std::uint32_t kHistory = 65536;
  static constexpr std::uint32_t kPiece = 65536;

  // Results of Inflate.
  static constexpr int kOk = 0;
  static constexpr int kBadData = 1;
  static constexpr int kNoMemory = 3;
  static constexpr int kTruncated = 4;

  // Decodes one stream up to its last block, or (stopAfter > 0) up to the first block end at
  // which the stream has given stopAfter bytes or more. keepHistory: matches may reach into
  // the output of the streams before, back to the last start without it. Stopped by the
  // sink: kOk, with stopped() set.
  int Inflate(bool deflate64, bool keepHistory, SinkFn sink, void* user,
              std::uint32_t stopAfter = 0);
  bool stopped() const { return stopped_; }

 private:
  static constexpr std::uint32_t kBuffer = kHistory + 4 * kPiece;
  static constexpr std::uint32_t kSlack = 258 + 64;  // a match may pass the flush point

  int DecodeBlock(bool& last);
  int CopyStoredBlock();
  int DecodeFixedBlock();
  int DecodeDynamicBlock();
  int DecodeBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd);
  int FastBlockSymbols(const HuffmanTable& tl, const HuffmanTable& td, int bl, int bd);

  void FlushOutput();
  void PutOutputByte(std::uint8_t b) {
    out_[outPos_++] = b;
    if (outPos_ >= flushAt_) FlushOutput();
  }
  void Emit(const std::uint8_t* data, std::uint32_t size);
  // False for a distance before the start of the output.
  bool CopyMatch(std::uint32_t distance, std::uint32_t length);

  std::unique_ptr<std::uint8_t[]> out_;
  std::uint32_t outPos_ = 0, outFlushed_ = 0, flushAt_ = 0;
  std::uint64_t streamOut_ = 0;
  SinkFn sink_ = nullptr;
  void* sinkUser_ = nullptr;
  bool stopped_ = false;
  bool deflate64_ = false;
  bool haveFixed_ = false;
  HuffmanTable fixedLit_, fixedDist_, lengthsTable_, lit_, dist_;
  int fixedLitBits_ = 7, fixedDistBits_ = 5;
};

}  // namespace zkinflate
