// RAR 2.0 and RAR 1.5 compressors: match finder, block coder, audio coder, adaptive coder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rar20_tables.h"

namespace rar {

// Where packed bytes go. Write answers false to stop the compressor.
class PackedSink {
 public:
  virtual ~PackedSink() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

// Bits most significant first, in 16 KB pieces.
class BitWriter {
 public:
  void Reset(PackedSink* sink);
  void Put(int count, std::uint32_t value);  // count 0..24
  // Pads to a byte and hands everything buffered to the sink.
  bool Flush();
  bool failed() const { return failed_; }

 private:
  void Drain();
  PackedSink* sink_ = nullptr;
  std::uint8_t buf_[16384];
  std::size_t n_ = 0;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
  bool failed_ = false;
};

struct PackOptions {
  int dictionaryKb = 64;  // 64, 128, 256, 512, 1024
  int rate = 1;           // 1..4
  bool multimedia = false;
  bool solid = false;     // the archive is solid: every file leaves a table switch code
};

// Huffman code lengths (at most maxLength bits) for freq; at least two symbols get a code.
void BuildCodeLengths(const std::uint32_t* freq, int count, int maxLength, std::uint8_t* lengths);
// Canonical codes for the lengths, as the decoders assign them.
void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

class Rar20Packer {
 public:
  Rar20Packer();
  ~Rar20Packer();
  // False when the dictionary is none of the five sizes or memory runs out.
  bool Init(const PackOptions& options);
  // continueStream: the file follows the previous one in a solid stream.
  void StartFile(PackedSink* out, bool continueStream);
  bool Write(const std::uint8_t* data, std::size_t count);
  bool FinishFile();

  struct AudioState {
    AudioChannel ch[2];
    int channelDelta;
    int current;
  };
  struct LzState {
    std::uint32_t ring[4];
    unsigned ringPos;
    std::uint32_t lastDist, lastLen;
  };

 private:
  void Process(bool final);
  void Slide();
  std::uint32_t HashAt(std::uint32_t p) const;
  void Insert(std::uint32_t p);
  void FindMatch(std::uint32_t p, int chainLimit, std::uint32_t& len, std::uint32_t& dist);
  void AddItem(std::uint32_t len, std::uint32_t dist, std::uint32_t bytes);
  void EncodeBlock(bool more);
  void WriteTables(const std::uint8_t* lengths, int count);
  std::uint8_t Predict(AudioChannel& v, int& channelDelta, std::uint8_t actual);

  PackOptions opt_;
  std::uint32_t w_ = 0;  // dictionary bytes
  int hashBits_ = 15;
  int chainFirst_ = 5, chainAfter_ = 6;
  std::unique_ptr<std::uint8_t[]> win_;
  std::unique_ptr<std::uint32_t[]> head_, prev_, head2_;
  std::uint32_t pos_ = 0, end_ = 0;
  std::int64_t blockStart_ = 0;
  std::uint32_t blockBytes_ = 0;
  bool havePrev_ = false;
  std::uint32_t prevLen_ = 0, prevDist_ = 0;
  bool afterMatch_ = false;

  std::vector<std::uint32_t> itemLen_, itemDist_;
  std::size_t items_ = 0;
  std::size_t blockLimit_ = 12288;

  LzState lz_{};
  AudioState audio_{};
  bool lastAudio_ = false;
  bool haveTables_ = false;
  std::uint8_t mainLen_[298] = {};
  std::uint16_t mainCode_[298] = {};
  std::uint8_t audioLen_[2][257] = {};
  std::uint16_t audioCode_[2][257] = {};

  BitWriter bw_;
  PackedSink* out_ = nullptr;
};

// RAR 1.5: the adaptive coder over a 64 KB window; the whole state can be saved and restored
// so that a stored file of a solid stream leaves no trace.
class Rar15Packer {
 public:
  Rar15Packer();
  ~Rar15Packer();
  bool Init(int rate);
  void StartFile(PackedSink* out, bool continueStream);
  bool Write(const std::uint8_t* data, std::size_t count);
  bool FinishFile();
  void SaveState();
  void RestoreState();

  struct Model;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rar
