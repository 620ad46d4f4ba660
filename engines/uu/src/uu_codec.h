// UU, XX and table-given alphabets, the reverse table and the line codec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace uu {

constexpr int kLineBytes = 45;     // data bytes of a full line
constexpr int kMaxLineRead = 254;  // characters read per line piece
constexpr unsigned char kNoEntry = 127;

extern const char kXXAlphabet[65];

// The alphabet in force and its reverse table.
struct Codec {
  char alphabet[64];
  bool xx = false;
  unsigned char reverse[256];  // kNoEntry for every character >= 128

  Codec() { UseUU(); }
  void UseUU();
  void UseXX();
  // False when the alphabet repeats a character.
  bool UseCustom(const char* table64);
  bool BuildReverse();
  // 6-bit value of a character, kNoEntry when it has none.
  unsigned char Value(char c) const {
    return reverse[static_cast<unsigned char>(c)];
  }
  bool Has(char c) const { return Value(c) != kNoEntry; }
};

bool InXXAlphabet(char c);

// Encodes up to 45 bytes into one line (no line end); returns the characters written.
// The last group of a short line is padded with the given filler bytes.
std::size_t EncodeLine(const Codec& codec, const unsigned char* data, int count, char* out);

// Decodes one line (without its line end). Returns the byte count, or -1 when a character
// has no entry or the line ends too early.
int DecodeLine(const Codec& codec, const char* line, std::size_t length, unsigned char* out);

// Reads text lines from a byte stream: a line piece holds at most 254 characters, CR before
// LF is dropped. Used for reading files written with either line end. The stream is read in
// large blocks.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Next line piece into line; false at the end of the input.
  bool Next(std::string& line);
  // The same piece without a copy where it lies whole in the block read: valid until the
  // next call.
  bool Next(std::string_view& line);
  // Bytes of the stream taken by the lines so far.
  std::uint64_t Consumed() const { return consumed_ + pos_; }

 protected:
  // Up to size further bytes of the stream; 0 at its end (or on a read error).
  virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;

 private:
  static constexpr std::size_t kBlock = 16384;
  bool Refill();
  unsigned char buffer_[kBlock];
  std::string piece_;  // a piece across blocks, or one with a lone CR
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t consumed_ = 0;  // bytes of the blocks before the current one
};

// Name and the alphabet chosen by the file: 0 found a "begin " line, -1 none (or a bad table).
int FindUuBegin(LineReader& in, Codec& codec, std::string& name);

// Reads the 64 characters behind a "table" line and puts them in force: 0, or -1 for fewer
// than 64 characters or a repeated one.
int ReadUuTable(LineReader& in, Codec& codec);

// Decoder over the lines behind the begin line. Output goes through the sink; answers a
// status: 0, 9964 (invalid data), 101 (a write failed).
class DecodeSink {
 public:
  virtual ~DecodeSink() = default;
  virtual bool Write(const unsigned char* data, std::size_t count) = 0;
  virtual void Progress() {}
};
int DecodeBody(LineReader& in, Codec& codec, DecodeSink& sink);

}  // namespace uu
