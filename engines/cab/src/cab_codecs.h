// Block decoders of cabinet folders: MSZIP, Quantum and LZX. Every handle starts with a tag
// that each call checks. Results: 0 ok, 1 out of memory, 2 not a handle of this decoder,
// 3 bad parameters or sizes, 4 data error, 5 Quantum window bits outside 10 to 21.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cab {

using AllocFn = void* (*)(std::uint32_t size);
using FreeFn = void (*)(void* p);

constexpr int kCodecOk = 0;
constexpr int kCodecNoMemory = 1;
constexpr int kCodecBadHandle = 2;
constexpr int kCodecBadParams = 3;
constexpr int kCodecDataError = 4;
constexpr int kCodecBadWindow = 5;

constexpr std::uint32_t kTagMszip = 0x4349444D;    // "MDIC"
constexpr std::uint32_t kTagQuantum = 0x43494451;  // "QDIC"
constexpr std::uint32_t kTagLzx = 0x4349444C;      // "LDIC"

constexpr std::uint32_t kMaxBlockOutput = 32768;

// MSZIP: the output buffer of every call is the same 32,768-byte ring holding the history.
int MszipCreate(std::uint32_t* maxOutput, AllocFn alloc, FreeFn free, std::uint32_t* inputSize,
                void** handle);
int MszipDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
                std::uint8_t* output, std::uint32_t* outputLength);
int MszipReset(void* handle);
int MszipDestroy(void* handle);

int QuantumCreate(std::uint32_t* maxOutput, int windowBits, AllocFn alloc, FreeFn free,
                  std::uint32_t* inputSize, void** handle);
int QuantumDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
                  std::uint8_t* output, std::uint32_t* outputLength);
int QuantumReset(void* handle);
int QuantumDestroy(void* handle);

int LzxCreate(std::uint32_t* maxOutput, std::uint32_t windowSize, AllocFn alloc, FreeFn free,
              std::uint32_t* inputSize, void** handle);
int LzxDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
              std::uint8_t* output, std::uint32_t* outputLength);
int LzxReset(void* handle);
int LzxDestroy(void* handle);

// Canonical Huffman lookup over the longest code's width. Entries: symbol | length << 16,
// length 0 = no code.
struct HuffTable {
  std::uint32_t* entries;  // 1 << 16 entries, owned by the decoder state
  int width;  // 0: empty table
};
// lsbFirst: codes are read least-significant bit first (deflate). Returns 0, -1 over-full,
// -2 incomplete (built anyway, gaps are no code).
int BuildHuffTable(HuffTable& t, const std::uint8_t* lengths, int count, bool lsbFirst);

}  // namespace cab
