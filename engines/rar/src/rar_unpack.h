// RAR 1.5 and RAR 2.0 decoders with their shared window and input buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rar20_tables.h"

namespace rar {

// Packed bytes of the current entry. Read gives the bytes delivered, 0 at the end of the
// entry's data, -1 when reading failed (the caller keeps the reason).
class PackedSource {
 public:
  virtual ~PackedSource() = default;
  virtual int Read(std::uint8_t* buffer, int count) = 0;
};

// Unpacked bytes. Write answers false to stop the decoder (the caller keeps the reason).
class UnpackedSink {
 public:
  virtual ~UnpackedSink() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

enum class UnpackResult {
  kOk,
  kDamaged,  // the packed data are invalid or end too early
  kStopped,  // the source failed or the sink refused
};

class RarUnpacker {
 public:
  static constexpr std::uint32_t kWindowSize = 0x100000;
  static constexpr std::uint32_t kWindowMask = kWindowSize - 1;
  static constexpr int kInputSize = 8192;

  RarUnpacker();
  ~RarUnpacker();
  RarUnpacker(const RarUnpacker&) = delete;
  RarUnpacker& operator=(const RarUnpacker&) = delete;

  // Zeroed window: a fresh (non-solid) entry starts on a window of zeros that copies may reach
  // into, and a leading repeat code in a table section repeats length 0. Otherwise such
  // copies and codes are damage.
  void SetZeroedWindow(bool on) { zeroedWindow_ = on; }

  // Decodes one entry of `size` bytes. solid: continue the previous entry's state.
  UnpackResult Unpack20(PackedSource& in, UnpackedSink& out, std::uint64_t size, bool solid);
  UnpackResult Unpack15(PackedSource& in, UnpackedSink& out, std::uint64_t size, bool solid);

  struct DecodeTable {
    std::uint32_t limit[16];
    std::uint32_t first[16];
    std::uint16_t symbols[298];
    int count;
  };

 private:
  // Input buffer.
  bool FillInputBuffer(bool first);
  std::uint32_t PeekBits() const;
  void SkipBits(int n);
  bool Overrun() const { return pos_ > valid_ || (pos_ == valid_ && bit_ > 0); }
  bool RefillIfPast(int limit);

  // Window.
  void InitUnpackState(bool solid);
  void PutByte(std::uint8_t b);
  bool CopyString(std::uint32_t distance, std::uint32_t length);
  bool FlushWindow();
  bool FlushIfNeeded();

  // 2.0.
  static void BuildDecodeTable(const std::uint8_t* lengths, DecodeTable& t, int count);
  int DecodeSymbol(const DecodeTable& t);
  bool Rar20ReadTables();
  void Rar20ReadLastTables();
  std::uint8_t Rar20DecodeAudio(int delta);
  bool Match20(std::uint32_t distance, std::uint32_t length);

  // 1.5.
  void Rar15Reset(bool solid);
  void Rar15InitRankings();
  std::uint32_t Rar15DecodeNumber(std::uint32_t bits, const struct Rar15NumberTable& t);
  bool Rar15ReadFlags();
  bool Rar15Literal();
  bool Rar15ShortMatch();
  bool Rar15LongMatch();
  static void Rar15Rescale(std::uint16_t* ranking, std::uint8_t* counters);

  PackedSource* in_ = nullptr;
  UnpackedSink* out_ = nullptr;
  bool zeroedWindow_ = false;
  bool failed_ = false;   // source or sink stopped
  bool damaged_ = false;

  std::unique_ptr<std::uint8_t[]> window_;
  std::uint32_t wr_ = 0, flushed_ = 0;
  std::uint64_t history_ = 0;  // bytes in the window since the last clean start
  std::uint64_t size_ = 0, written_ = 0;
  std::int64_t expected_ = 0;

  std::uint8_t input_[kInputSize + 96];
  int pos_ = 0, bit_ = 0, valid_ = 0;
  bool inputEnded_ = false;

  // Shared LZ state.
  std::uint32_t oldDist_[4] = {};
  unsigned oldDistPtr_ = 0;
  std::uint32_t lastDist_ = 0, lastLength_ = 0;

  // 2.0 state.
  DecodeTable mainTable_{}, distTable_{}, lenTable_{}, bitTable_{};
  DecodeTable audioTable_[4]{};
  std::uint8_t oldLengths_[1028] = {};
  bool tablesRead_ = false;
  bool audioMode_ = false;
  int channels_ = 1, curChannel_ = 0;
  AudioChannel audio_[4]{};
  int channelDelta_ = 0;

  // 1.5 state.
  std::uint32_t flagBuf_ = 0;
  int flagCount_ = 0;
  bool literalRun_ = false;
  std::uint32_t literalCount_ = 0;
  std::uint32_t avgLiteralPlace_ = 0x3500, avgDistPlace_ = 0;
  std::uint32_t avgShortLen_ = 0, avgLongLen_ = 0, avgLongLen3_ = 0;
  std::uint32_t lzWeight_ = 0x80, literalWeight_ = 0x80;
  std::uint32_t maxDist3_ = 0x2001;
  std::uint32_t shortBonus_ = 0;
  int repeatCount_ = 0;
  std::uint16_t litRank_[256] = {}, distRank_[256] = {}, flagRank_[256] = {};
  std::uint8_t shortDist_[256] = {};
  std::uint8_t litCount_[256] = {}, distCount_[256] = {}, flagCounters_[256] = {};
};

}  // namespace rar
