// Block encoders of cabinet folders (MSZIP and LZX) and a folder encoder over them that cuts a
// folder's bytes into data blocks. Handles carry a tag that every call checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cab_codecs.h"

namespace cab {

constexpr std::uint32_t kTagMszipEnc = 0x4349434D;  // "MCIC"
constexpr std::uint32_t kTagLzxEnc = 0x4349434C;    // "LCIC"

// Results of the encoders: 0 ok, 1 out of memory (creation), 2 not a handle of this encoder or
// bad sizes, 4 the output did not fit.
constexpr int kEncOk = 0;
constexpr int kEncNoMemory = 1;
constexpr int kEncBadCall = 2;
constexpr int kEncOverflow = 4;

// MSZIP: each block of at most 32,768 bytes becomes "CK" and a complete deflate stream; full
// blocks of a folder share their history. The output must hold maximum + 12 bytes.
int MszipEncCreate(std::uint32_t* maxBlock, AllocFn alloc, FreeFn free, std::uint32_t* outputSize,
                   void** handle);
int MszipEncCompress(void* handle, const std::uint8_t* input, std::uint32_t length,
                     std::uint8_t* output, std::uint32_t capacity, std::uint32_t* outLength);
int MszipEncReset(void* handle);  // the next block starts without history
int MszipEncDestroy(void* handle);

// LZX: frames of 32,768 uncompressed bytes, each handed to the output routine when complete
// (a non-zero answer stops the encoder: compress and flush return 4).
using LzxOutputFn = int (*)(void* user, const std::uint8_t* data, std::uint32_t compressed,
                            std::uint32_t uncompressed);
struct LzxEncParams {
  std::uint32_t windowSize;     // a power of two, 2^15 to 2^21
  std::uint32_t partitionSize;  // input taken in before the window slides (0x10000)
};
int LzxEncCreate(std::uint32_t* maxBlock, const LzxEncParams& params, AllocFn alloc, FreeFn free,
                 std::uint32_t* outputSize, void** handle, LzxOutputFn output, void* user);
// One chunk of at most 32,768 bytes; every chunk but the last of a folder holds 32,768.
// pending: an estimate of the compressed bytes still buffered.
int LzxEncCompress(void* handle, const std::uint8_t* input, std::uint32_t length,
                   std::uint32_t* pending);
int LzxEncFlush(void* handle);  // writes everything buffered, hands out the last frame
int LzxEncReset(void* handle);  // a new folder: empty history, fresh trees, new header
int LzxEncDestroy(void* handle);

// Writes a folder's data blocks: stored, MSZIP or LZX by the compression type. The sink gets
// each block (compressed bytes, uncompressed size); a non-zero answer stops with that value.
using BlockSink = int (*)(void* user, const std::uint8_t* data, std::uint32_t compressed,
                          std::uint32_t uncompressed);

class FolderEncoder {
 public:
  FolderEncoder() = default;
  ~FolderEncoder() { Stop(); }
  FolderEncoder(const FolderEncoder&) = delete;
  FolderEncoder& operator=(const FolderEncoder&) = delete;

  // Type: method in bits 0-3 (0 stored, 1 MSZIP, 3 LZX), LZX window bits (15 to 21) in bits
  // 8-12. Results: 0, 3 out of memory, 5 unknown type, 8 the encoder could not be made.
  int Start(std::uint16_t type, AllocFn alloc, FreeFn free, BlockSink sink, void* user);
  // Takes bytes in; every full 32,768 bytes are compressed. Results: 0, 8 encoder failure, or
  // the sink's answer.
  int Write(const std::uint8_t* data, std::size_t length);
  // The partial chunk and everything buffered go out; the next byte starts a new folder.
  int Finish();
  void Stop();  // drops the encoder and its buffers

  std::uint16_t Type() const { return type_; }
  bool Active() const { return active_; }
  std::uint32_t Pending() const { return pending_; }  // LZX: buffered estimate
  std::uint32_t Buffered() const { return fill_; }    // bytes waiting for a full chunk
  // A free slot for a fresh input chunk (avoids a copy when reading a source).
  std::uint8_t* InputRoom(std::uint32_t* room);
  int Commit(std::uint32_t added);  // bytes put into InputRoom
  // Uncompressed bytes of the chunk the last Write or Commit compressed (0: none).
  std::uint32_t LastChunk() const { return lastChunk_; }

 private:
  int Chunk();
  static int LzxFrame(void* user, const std::uint8_t* data, std::uint32_t compressed,
                      std::uint32_t uncompressed);

  bool active_ = false;
  std::uint16_t type_ = 15;
  AllocFn alloc_ = nullptr;
  FreeFn free_ = nullptr;
  BlockSink sink_ = nullptr;
  void* user_ = nullptr;
  void* codec_ = nullptr;
  std::uint8_t* input_ = nullptr;   // 32,768 bytes
  std::uint8_t* output_ = nullptr;  // stored and MSZIP blocks
  std::uint32_t outputSize_ = 0;
  std::uint32_t fill_ = 0;
  std::uint32_t pending_ = 0;
  std::uint32_t lastChunk_ = 0;
  int sinkAnswer_ = 0;
};

// A whole folder in memory, for tests, fuzzing and benchmarks: its data blocks, and the bytes
// they decode to again (false when a block does not decode to its stated size).
struct EncodedBlock {
  std::vector<std::uint8_t> packed;
  std::uint32_t unpacked;
};
int EncodeFolder(std::uint16_t type, const std::uint8_t* data, std::size_t length,
                 std::vector<EncodedBlock>& blocks);
bool DecodeFolder(std::uint16_t type, const std::vector<EncodedBlock>& blocks,
                  std::vector<std::uint8_t>& out);

}  // namespace cab
