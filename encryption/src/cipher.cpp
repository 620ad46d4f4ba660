#include "cipher.h"

#include <cstring>

#include "platform/win_crt.h"
#include "platform/win_time.h"

namespace custra {

namespace {

void Xor8(std::uint8_t* x, const std::uint8_t* y) {
  for (int i = 0; i < 8; ++i) x[i] ^= y[i];
}

// Kind 1 on one block: DES with A, B, A.
void TripleDes(const CipherState& s, std::uint8_t* x) {
  DesBlock(x, x, s.a);
  DesBlock(x, x, s.b);
  DesBlock(x, x, s.a);
}

void SetKey(CipherState& s, const char* password, std::int32_t kind, bool decrypt) {
  if (kind != kCipherDes && kind != kCipherTripleDes && kind != kCipherIdea) return;
  std::uint8_t digest[16];
  PasswordDigest(password, digest);
  switch (kind) {
    case kCipherDes:
      DesMakeSchedule(digest, s.a, decrypt);
      break;
    case kCipherTripleDes:
      DesMakeSchedule(digest, s.a, decrypt);
      DesMakeSchedule(digest + 8, s.b, !decrypt);
      break;
    default:
      IdeaExpandKey(digest, s.ideaEncrypt);
      if (decrypt) IdeaInvertKey(s.ideaEncrypt, s.ideaDecrypt);
      break;
  }
  WipeBytes(digest, sizeof digest);
}

unsigned CalendarSeconds() {
  win::FILETIME ft;
  win::GetSystemTimeAsFileTime(&ft);
  std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<unsigned>((t - 116444736000000000ull) / 10000000ull);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void CipherSetEncryptKey(CipherState& s, const char* password, std::int32_t kind) {
  SetKey(s, password, kind, false);
}

void CipherSetDecryptKey(CipherState& s, const char* password, std::int32_t kind) {
  SetKey(s, password, kind, true);
}

void CipherMakeIvBlock(CipherState& s, std::uint8_t block[8], std::int32_t kind) {
  unsigned now = CalendarSeconds();
  win::srand(now);
  std::uint32_t w0 = static_cast<std::uint32_t>(win::rand());
  win::srand(now);
  unsigned t = static_cast<unsigned>(win::rand());
  win::srand(now ^ t);
  std::uint32_t w1 = static_cast<std::uint32_t>(win::rand());
  PutLe32(block, w0);
  PutLe32(block + 4, w1);
  if (kind == kCipherTripleDes)
    TripleDes(s, block);
  else if (kind == kCipherIdea)
    IdeaBlock(block, block, s.ideaEncrypt);
  std::memcpy(s.chain, block, 8);
}

void CipherSetIv(CipherState& s, const std::uint8_t block[8]) { std::memcpy(s.chain, block, 8); }

void CipherEncryptBuffer(CipherState& s, std::uint8_t* buffer, std::size_t length, std::int32_t kind) {
  if (!buffer) return;
  for (std::size_t at = 0; at + 8 <= length; at += 8) {
    std::uint8_t* x = buffer + at;
    switch (kind) {
      case kCipherDes:
        DesBlock(x, x, s.a);
        break;
      case kCipherTripleDes:
        Xor8(x, s.chain);
        TripleDes(s, x);
        std::memcpy(s.chain, x, 8);
        break;
      case kCipherIdea:
        Xor8(x, s.chain);
        IdeaBlock(x, x, s.ideaEncrypt);
        std::memcpy(s.chain, x, 8);
        break;
      default:
        return;
    }
  }
}

void CipherDecryptBuffer(CipherState& s, std::uint8_t* buffer, std::size_t length, std::int32_t kind) {
  if (!buffer) return;
  for (std::size_t at = 0; at + 8 <= length; at += 8) {
    std::uint8_t* x = buffer + at;
    std::uint8_t saved[8];
    switch (kind) {
      case kCipherDes:
        DesBlock(x, x, s.a);
        break;
      case kCipherTripleDes:
        std::memcpy(saved, x, 8);
        TripleDes(s, x);
        Xor8(x, s.chain);
        std::memcpy(s.chain, saved, 8);
        break;
      case kCipherIdea:
        std::memcpy(saved, x, 8);
        IdeaBlock(x, x, s.ideaDecrypt);
        Xor8(x, s.chain);
        std::memcpy(s.chain, saved, 8);
        break;
      default:
        return;
    }
  }
}

void CipherWipe(CipherState& s) { WipeBytes(&s, sizeof s); }

}  // namespace custra
