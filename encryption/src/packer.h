// The packer of the RAR 2.0-format stream: hash-chain match finder with lazy evaluation over a
// 256 KB window, symbols in blocks of 12,288, each block written with length-limited Huffman
// codes through the packed-stream bit writer.
#pragma once
#include <cstdint>
#include <memory>

#include "packed_io.h"

namespace ace {
struct Tree;
struct TreeBuilder;
}

namespace custra {

class Packer {
 public:
  static constexpr std::uint32_t kWindowSize = 524288;
  static constexpr std::uint32_t kHalf = 262144;
  static constexpr std::uint32_t kMaxDistance = 261882;
  static constexpr std::uint32_t kBlockSymbols = 12288;

  Packer();
  ~Packer();
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // Buffers for a run; false (status 8) when memory runs out, nothing kept.
  bool AllocCodeBuffers();
  void FreeCodeBuffers();
  // Packs the source of io into its bit writer; io is set up (source, output, cipher, totals).
  void PackFile(PackedIo& io);

 private:
  void ResetMatchState();
  void StartMatchWindow();
  void ResetSymbolState();
  void PackStream();
  void Refill();
  void Insert(std::uint32_t position);
  std::uint32_t FindLongestMatch(std::uint32_t candidate);
  void EmitSymbol(std::uint32_t length, std::uint32_t distance);
  void WriteBlock(bool moreFollow);
  void FinishPacking();
  void MakeTree(ace::Tree& t);
  void CountLengthRuns(const std::uint8_t* lengths, int count, ace::Tree& bitTree);
  void WriteLengthRuns(const std::uint8_t* lengths, int count, const ace::Tree& bitTree);
  void PutCode(const ace::Tree& t, int symbol);

  PackedIo* io_ = nullptr;
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint32_t[]> head_, chain_;
  std::uint32_t position_ = 0, lookahead_ = 0;
  bool inputEnded_ = false;
  std::uint32_t hash_ = 0, hashHead_ = 0;
  std::uint32_t prevLength_ = 1, prevMatch_ = 0, matchLength_ = 1, matchStart_ = 0;
  bool literalWaiting_ = false;

  std::unique_ptr<std::uint32_t[]> symbols_, extras_;
  std::uint32_t symbolCount_ = 0;
  std::uint32_t ring_[4] = {};
  std::uint32_t ringPos_ = 0;
  std::uint32_t lastLength_ = 0, lastDistance_ = 0;

  std::unique_ptr<std::uint8_t[]> distSlot_;
  std::uint8_t lenSlot_[256] = {};
  std::unique_ptr<ace::Tree> mainTree_, distTree_, lenTree_, bitTree_;
  std::unique_ptr<ace::TreeBuilder> builder_;
};

}  // namespace custra
