// The cipher layer: keys from passwords, the three cipher kinds in 8-byte blocks, the
// initial-value block of a chained stream.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cipher_primitives.h"

namespace custra {

// Cipher kinds (the numbering of the header word and the settings).
constexpr std::int32_t kCipherNone = -1;
constexpr std::int32_t kCipherDes = 0;
constexpr std::int32_t kCipherTripleDes = 1;
constexpr std::int32_t kCipherIdea = 2;

// Kinds 1 and 2 begin their stream with the initial-value block.
inline bool IsChainedKind(std::int32_t kind) { return kind == kCipherTripleDes || kind == kCipherIdea; }

struct CipherState {
  DesSchedule a;
  DesSchedule b;
  std::uint16_t ideaEncrypt[52];
  std::uint16_t ideaDecrypt[52];
  std::uint8_t chain[8];
};

void CipherSetEncryptKey(CipherState& s, const char* password, std::int32_t kind);
void CipherSetDecryptKey(CipherState& s, const char* password, std::int32_t kind);
// The initial-value block of a kind 1 or 2 stream, enciphered; it becomes the chaining value.
void CipherMakeIvBlock(CipherState& s, std::uint8_t block[8], std::int32_t kind);
void CipherSetIv(CipherState& s, const std::uint8_t block[8]);
// Whole 8-byte blocks of the buffer, from offset 0; a shorter tail is left as it is.
void CipherEncryptBuffer(CipherState& s, std::uint8_t* buffer, std::size_t length, std::int32_t kind);
void CipherDecryptBuffer(CipherState& s, std::uint8_t* buffer, std::size_t length, std::int32_t kind);
void CipherWipe(CipherState& s);

}  // namespace custra
