// Deflate compressor of the ZIP writer: two LZ77 parsers (lazy hash chains for rates 1 and 2,
// the engine's own chain-limited matcher for rates 3 and 4), dynamic-tree blocks of 16,384
// symbols, and the packed-output buffer with its bit accumulator and optional encryption.
#pragma once
#include <cstdint>
#include <memory>

#include "zip_codec.h"

namespace zkzip {

constexpr std::uint32_t kOutputBufferSize = 16384;
constexpr std::uint32_t kSymbolBufferSize = 16384;

// Where the compressor reads the source, writes packed bytes and reports progress.
struct DeflateIo {
  void* user = nullptr;
  int (*read)(void* user, void* buffer, std::uint32_t count) = nullptr;   // bytes, or -1
  int (*write)(void* user, const void* buffer, std::uint32_t count) = nullptr;  // bytes, or -1
  int (*progress)(void* user, int percent, int bytes) = nullptr;  // 0 cancels; null: none
};

struct TreeEntry {
  std::uint32_t freq;  // frequency, then the code
  std::uint32_t len;   // parent index, then the code length
};
static_assert(sizeof(TreeEntry) == 8);

struct CodeTreeInfo {
  TreeEntry* tree;
  const std::uint8_t* extraBits;
  int extraBase;
  int elements;
  int maxLength;
  int maxCode;
};

class ZipDeflater {
 public:
  ZipDeflater();
  ~ZipDeflater();

  DeflateIo io;
  std::uint16_t status = kStatusOk;
  PackCounters counters{};
  std::uint32_t lastStep = 0;
  bool encryptionOn = false;
  CipherKeys keys{};

  bool AllocDeflateBuffers();
  void FreeDeflateBuffers();
  bool AllocOutputBuffer();
  void FreeOutputBuffer();

  void ResetPackCounters();
  // Source reads for the parsers: CRC, counters, progress; 0 at the end or on failure.
  std::uint32_t ReadPackInput(std::uint8_t* buffer, std::uint32_t count);
  void ReportCodecProgress();

  // One file: the caller has reset the counters and set crc and bytesTotal. rate is word 9
  // of the settings; a value outside 1..4 is replaced by 1 (returned through rate).
  void CompressFile(std::int32_t& rate);

  // Raw bytes through the packed-output buffer (the cipher header); returns false on status.
  bool PutBytes(const std::uint8_t* data, std::uint32_t count);
  void PutBits(std::uint32_t value, int count);
  void DrainBits();
  void FinishBitStream();

 private:
  void ClearBlockCounts();
  void RecordSymbol(std::uint32_t distance, std::uint32_t value);
  void EmitBlock(bool last);
  void EmitLastBlock();
  void BuildCodeTree(CodeTreeInfo& d);
  void SiftDown(TreeEntry* tree, int k);
  void AssignCodeLengths(CodeTreeInfo& d);
  void AssignCanonicalCodes(TreeEntry* tree, int maxCode);
  void LengthRuns(const TreeEntry* tree, int maxCode, bool send);
  int BuildLengthCodeTree();
  void SendTreeHeader(int lcodes, int dcodes, int blcodes);
  void SendBlockSymbols();

  void StartLazyParser(int rate);
  void RefillLazyWindow();
  std::uint32_t FindLazyMatch(std::uint32_t h);
  void DeflateLazy();
  void InsertLazy();

  void DeflateMatcher();
  void FindMatcherMatch();
  void InsertMatcherString();
  void SlideMatcherWindow();
  void ClearMatcherTables();

  void AppendByte(std::uint8_t b);
  void AppendWord(std::uint32_t value, int bytes);
  void FlushOutputBuffer(std::uint32_t pending, int pendingCount);

  // Output buffer and bit accumulator.
  std::unique_ptr<std::uint8_t[]> out_;
  std::uint32_t outFill_ = 0;
  std::uint32_t bitBuf_ = 0;
  int bitCount_ = 0;

  // Trees and symbol buffer.
  std::unique_ptr<TreeEntry[]> litTree_, distTree_, blTree_;
  std::unique_ptr<std::uint32_t[]> distCode_;
  std::unique_ptr<std::uint32_t[]> symValue_, symDist_;
  std::uint32_t symCount_ = 0;
  CodeTreeInfo litDesc_{}, distDesc_{}, blDesc_{};
  int heap_[573] = {};
  int heapLen_ = 0, heapMax_ = 0;
  std::uint8_t depth_[573] = {};
  std::uint16_t blCount_[16] = {};

  // Window and hash.
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint32_t[]> hashHead_, hashChain_;
  std::unique_ptr<std::uint8_t[]> longChain_;
  std::uint32_t hashKey_ = 0;
  std::uint32_t curPos_ = 0, bytesAhead_ = 0, matchPos_ = 0, matchLen_ = 0, prevMatchLen_ = 0;
  bool endOfInput_ = false;
  bool pendingLiteral_ = false;
  std::uint32_t goodLength_ = 0, lazyLimit_ = 0, chainLimit_ = 0, chainAfterMatch_ = 0;
  std::uint32_t chainNow_ = 0;
};

}  // namespace zkzip
