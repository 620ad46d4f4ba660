// Helpers of the encryption engine's tests: peers that must be there, hex texts, files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zk_test.h"

namespace custratest {

inline std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
inline std::string Hex(const std::vector<std::uint8_t>& v) { return Hex(v.data(), v.size()); }

inline std::vector<std::uint8_t> Unhex(const std::string& s) {
  std::vector<std::uint8_t> v;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return v;
}

// Runs a shell command and gives its standard output; rc gets the exit status.
inline std::string Capture(const std::string& cmd, const std::filesystem::path& scratch, int* rc = nullptr) {
  auto out = scratch / "captured.out";
  int r = zktest::Run(cmd + " > '" + out.string() + "'");
  if (rc) *rc = r;
  auto bytes = zktest::ReadFile(out);
  return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace custratest
