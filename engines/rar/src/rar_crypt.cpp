#include "rar_crypt.h"

#include <cstring>

#include "zk_crc32.h"

namespace rar {
namespace {

struct Table {
  std::uint32_t v[256];
  Table() {
    for (std::uint32_t i = 0; i < 256; i++) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      v[i] = c;
    }
  }
};

const Table& TheTable() {
  static const Table t;
  return t;
}

const std::uint8_t kInitialSubst[256] = {
#include "rar_subst_table.inc"
};

inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint16_t Ror16(std::uint16_t x) {
  return static_cast<std::uint16_t>((x >> 1) | (x << 15));
}
inline std::uint32_t Load32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

const std::uint32_t* CrcTable() { return TheTable().v; }

std::uint32_t UpdateCrc32Bytes(std::uint32_t crc, const void* data, std::size_t length) {
  return zkcrc::Update(crc, data, length);
}

std::uint16_t HeaderCrc(const void* data, std::size_t length) {
  return static_cast<std::uint16_t>(~UpdateCrc32Bytes(0xFFFFFFFFu, data, length));
}

void RarCipher::Rar15SetKey(const char* password) {
  const std::uint32_t* t = CrcTable();
  std::size_t len = std::strlen(password);
  std::uint32_t c = UpdateCrc32Bytes(0xFFFFFFFFu, password, len);
  key15_[0] = static_cast<std::uint16_t>(c);
  key15_[1] = static_cast<std::uint16_t>(c >> 16);
  key15_[2] = key15_[3] = 0;
  for (std::size_t i = 0; i < len; i++) {
    std::uint8_t ch = static_cast<std::uint8_t>(password[i]);
    key15_[2] = static_cast<std::uint16_t>(key15_[2] ^ ch ^ static_cast<std::uint16_t>(t[ch]));
    key15_[3] = static_cast<std::uint16_t>(key15_[3] + ch + static_cast<std::uint16_t>(t[ch] >> 16));
  }
}

void RarCipher::Rar15Crypt(std::uint8_t* data, std::size_t count) {
  const std::uint32_t* t = CrcTable();
  for (std::size_t i = 0; i < count; i++) {
    key15_[0] = static_cast<std::uint16_t>(key15_[0] + 0x1234);
    std::uint32_t v = t[(key15_[0] & 0x1FE) >> 1];
    key15_[1] = static_cast<std::uint16_t>(key15_[1] ^ static_cast<std::uint16_t>(v));
    key15_[2] = static_cast<std::uint16_t>(key15_[2] - static_cast<std::uint16_t>(v >> 16));
    key15_[0] = static_cast<std::uint16_t>(key15_[0] ^ key15_[2]);
    key15_[3] = Ror16(static_cast<std::uint16_t>(Ror16(key15_[3]) ^ key15_[1]));
    key15_[0] = static_cast<std::uint16_t>(key15_[0] ^ key15_[3]);
    data[i] ^= static_cast<std::uint8_t>(key15_[0] >> 8);
  }
}

void RarCipher::Rar20SetKey(const char* password) {
  Rar15SetKey(password);
  key20_[0] = 0xD3A3B879u;
  key20_[1] = 0x3F6D12F7u;
  key20_[2] = 0x7515A235u;
  key20_[3] = 0xA4E7F123u;
  std::uint8_t p[256 + 16] = {};
  std::size_t len = std::strlen(password);
  if (len > 255) len = 255;
  std::memcpy(p, password, len);
  std::memcpy(subst_, kInitialSubst, sizeof subst_);
  const std::uint32_t* t = CrcTable();
  for (int j = 0; j < 256; j++) {
    for (std::size_t i = 0; i < len; i += 2) {
      std::uint32_t u = t[(p[i] - j) & 0xFF] & 0xFF;
      std::uint32_t w = t[(p[i + 1] + j) & 0xFF] & 0xFF;
      for (std::uint32_t k = 1; u != w; u = (u + 1) & 0xFF, k++) {
        std::uint8_t tmp = subst_[u];
        subst_[u] = subst_[(u + i + k) & 0xFF];
        subst_[(u + i + k) & 0xFF] = tmp;
      }
    }
  }
  for (std::size_t i = 0; i < len; i += 16) Rar20EncryptBlock(p + i);
}

std::uint32_t RarCipher::Sub(std::uint32_t t) const {
  return subst_[t & 0xFF] | (subst_[(t >> 8) & 0xFF] << 8) | (subst_[(t >> 16) & 0xFF] << 16) |
         (static_cast<std::uint32_t>(subst_[t >> 24]) << 24);
}

void RarCipher::Rar20UpdateKeys(const std::uint8_t* b) {
  const std::uint32_t* t = CrcTable();
  for (int g = 0; g < 16; g += 4)
    for (int n = 0; n < 4; n++) key20_[n] ^= t[b[g + n]];
}

void RarCipher::Rar20EncryptBlock(std::uint8_t* block) {
  std::uint32_t a = Load32(block) ^ key20_[0], b = Load32(block + 4) ^ key20_[1];
  std::uint32_t c = Load32(block + 8) ^ key20_[2], d = Load32(block + 12) ^ key20_[3];
  for (int r = 0; r < 32; r++) {
    std::uint32_t k = key20_[r & 3];
    std::uint32_t ta = a ^ Sub(k ^ (c + Rol(d, 11)));
    std::uint32_t tb = b ^ Sub(k + (d ^ Rol(c, 17)));
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  Store32(block, c ^ key20_[0]);
  Store32(block + 4, d ^ key20_[1]);
  Store32(block + 8, a ^ key20_[2]);
  Store32(block + 12, b ^ key20_[3]);
  Rar20UpdateKeys(block);
}

void RarCipher::Rar20DecryptBlock(std::uint8_t* block) {
  std::uint8_t saved[16];
  std::memcpy(saved, block, 16);
  std::uint32_t a = Load32(block) ^ key20_[0], b = Load32(block + 4) ^ key20_[1];
  std::uint32_t c = Load32(block + 8) ^ key20_[2], d = Load32(block + 12) ^ key20_[3];
  for (int r = 31; r >= 0; r--) {
    std::uint32_t k = key20_[r & 3];
    std::uint32_t ta = a ^ Sub(k ^ (c + Rol(d, 11)));
    std::uint32_t tb = b ^ Sub(k + (d ^ Rol(c, 17)));
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  Store32(block, c ^ key20_[0]);
  Store32(block + 4, d ^ key20_[1]);
  Store32(block + 8, a ^ key20_[2]);
  Store32(block + 12, b ^ key20_[3]);
  Rar20UpdateKeys(saved);
}

}  // namespace rar
