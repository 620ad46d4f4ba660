// CRC-32 table and the RAR 1.5 / RAR 2.0 ciphers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rar {

const std::uint32_t* CrcTable();
std::uint32_t UpdateCrc32Bytes(std::uint32_t crc, const void* data, std::size_t length);
// Low 16 bits of the inverted CRC-32 of the bytes (header checksums).
std::uint16_t HeaderCrc(const void* data, std::size_t length);

// Key state of both ciphers; derived from one password.
class RarCipher {
 public:
  // Derives the 1.5 and the 2.0 key from the password.
  void Rar20SetKey(const char* password);
  void Rar15SetKey(const char* password);
  void Rar15Crypt(std::uint8_t* data, std::size_t count);
  void Rar20EncryptBlock(std::uint8_t* block);
  void Rar20DecryptBlock(std::uint8_t* block);

 private:
  std::uint32_t Sub(std::uint32_t t) const;
  void Rar20UpdateKeys(const std::uint8_t* block);

  std::uint32_t key20_[4] = {};
  std::uint8_t subst_[256] = {};
  std::uint16_t key15_[4] = {};
};

}  // namespace rar
