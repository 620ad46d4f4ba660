// MD5 (RFC 1321), DES (FIPS 46) and IDEA with little-endian 16-bit words.
#pragma once
#include <cstddef>
#include <cstdint>

namespace custra {

struct Md5Context {
  std::uint32_t state[4];
  std::uint32_t count[2];  // message bits, low word first
  std::uint8_t buffer[64];
};

void Md5Init(Md5Context& c);
void Md5Update(Md5Context& c, const void* bytes, std::size_t length);
// Pads, writes the 16-byte digest and clears the context.
void Md5Final(std::uint8_t digest[16], Md5Context& c);
// MD5 of the password's bytes before its NUL (at most 255 of them).
void PasswordDigest(const char* password, std::uint8_t digest[16]);

// The 16 round subkeys in order of use; each holds its eight 6-bit groups, the odd-numbered
// ones in `odd`, the even-numbered ones in `even`, one group a byte.
struct DesSchedule {
  std::uint32_t odd[16];
  std::uint32_t even[16];
};

void DesMakeSchedule(const std::uint8_t key[8], DesSchedule& schedule, bool decrypt);
// One DES pass; in and out may be the same block.
void DesBlock(const std::uint8_t in[8], std::uint8_t out[8], const DesSchedule& schedule);

// Multiplication modulo 65537 with 0 standing for 65536, and its inverse.
std::uint16_t IdeaMul(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaMulInverse(std::uint16_t x);
void IdeaExpandKey(const std::uint8_t key[16], std::uint16_t subkeys[52]);
void IdeaInvertKey(const std::uint16_t subkeys[52], std::uint16_t inverse[52]);
void IdeaBlock(const std::uint8_t in[8], std::uint8_t out[8], const std::uint16_t subkeys[52]);

// Overwrites memory with zeros in a way the compiler keeps.
void WipeBytes(void* p, std::size_t n);

}  // namespace custra
