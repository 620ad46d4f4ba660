// ACE 1.x method-1 encoder: hash-chain match finder with lazy parse, Huffman block writer,
// and the comment packer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ace {

class PackSource {
 public:
  virtual ~PackSource() = default;
  virtual int Read(void* buffer, int count) = 0;  // 0 at the end, -1 on failure
};
class PackSink {
 public:
  virtual ~PackSink() = default;
  virtual int Write(const void* buffer, int count) = 0;  // bytes written, -1 on failure
};

// Dictionary code of a setting in KB: 128 -> 7 ... 1024 -> 10, else 6.
int DictionaryCode(int dictionaryKb);

class Encoder {
 public:
  // dictionaryKb and level as set (corrected here); false when memory runs out.
  bool Setup(int dictionaryKb, int level);
  // Packs one file. continueStream: the next file of a solid stream (same window).
  void PackFile(PackSource* in, PackSink* out, std::uint32_t size, bool continueStream);

  std::function<bool(std::uint32_t done, std::uint32_t total)> progress;  // false: cancel
  std::uint32_t crc = 0xFFFFFFFFu;  // register over the source bytes read
  std::uint32_t packedWritten = 0;
  std::uint32_t bytesRead = 0;
  bool storedFallback = false;
  std::uint16_t status = 0;  // 5 read failure, 101 short write, 2926 cancelled
  int dictionaryKb() const { return dictKb_; }

 private:
  // match finder
  int ReadInput(std::uint8_t* to, int count);
  void LzStart();
  void LzContinue();
  void LzParse();
  void SlideWindow();
  void Advance();
  void Insert();
  void FindLongestMatch();
  void SearchPass(int k, std::uint32_t h, int maxLen);
  void ClampMatch();
  std::uint32_t Hash3At(std::uint32_t p) const;
  // encoder
  void RecordLiteral(std::uint8_t b);
  void RecordMatch(std::uint32_t lengthCode, std::uint32_t distance);
  void EncodeBlock();
  void Finish();
  // bit writer
  void PutBits(int count, std::uint32_t value);
  void PutWord(std::uint32_t v);
  void FlushBits();
  void FlushOutput();

  PackSource* in_ = nullptr;
  PackSink* out_ = nullptr;
  int dictKb_ = 64;
  int level_ = 1;
  std::uint32_t D_ = 65536;
  std::uint32_t mask_ = 0x7FFF;
  int shift_ = 6;
  bool big_ = false;  // the 1 MB member's clamp
  std::vector<std::uint8_t> window_;
  std::vector<std::uint32_t> head_, chain_;
  std::vector<std::uint8_t> flags_;
  std::uint32_t head2_[256] = {}, chain2_[256] = {};
  std::uint32_t pos_ = 0;
  std::uint32_t floor_ = 0;  // first window position of the stream's data
  std::int32_t lookahead_ = 0;
  std::uint32_t hash3_ = 0, hash2_ = 0;
  std::int32_t matchLength_ = 0;
  std::uint32_t matchStart_ = 0;
  std::int32_t prevLength_ = 0;
  std::uint32_t prevDistance_ = 0;
  int chainLimit_ = 6;
  std::uint32_t bytesTotal_ = 0;
  std::uint32_t bytesDone_ = 0;
  bool started_ = false;

  std::vector<std::uint32_t> symbols_, extra_, extraBits_, lengthSyms_;
  std::uint32_t count_ = 0;
  std::uint32_t recent_[4] = {};
  int recentIndex_ = 0;

  std::vector<std::uint8_t> outBuf_;
  std::uint32_t acc_ = 0;
  int accBits_ = 0;
};

// Packed form of a comment (15-bit length, one table, the symbols); empty when too long.
std::vector<std::uint8_t> PackComment(const std::string& text);

}  // namespace ace
