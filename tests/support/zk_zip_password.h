// A wrong password that the first entry of a ZIP archive (traditional cipher, no data
// descriptor) refuses at its check byte. One wrong password in 256 passes that check and only
// fails on the data, so a test that wants the question asked again takes one of these. The test
// links zk_zip_core.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zip_codec.h"
#include "zk_test.h"

namespace zktest {

// base, else base followed by a number; empty when the archive has no checked first entry.
inline std::string RefusedZipPassword(const std::filesystem::path& archive, const std::string& base) {
  const std::vector<unsigned char> a = ReadFile(archive);
  if (a.size() < 30) return {};
  const std::size_t at = 30u + (a[26] | a[27] << 8) + (a[28] | a[29] << 8);
  const std::uint32_t crc = a[14] | a[15] << 8 | a[16] << 16 | static_cast<std::uint32_t>(a[17]) << 24;
  if (a.size() < at + 12 || (a[6] & 8) || crc == 0) return {};
  for (int i = 0; i < 1000; ++i) {
    const std::string password = i ? base + std::to_string(i) : base;
    zkzip::CipherKeys keys;
    if (!zkzip::CheckCryptHeader(keys, password.c_str(), a.data() + at, crc)) return password;
  }
  return {};
}

}  // namespace zktest
