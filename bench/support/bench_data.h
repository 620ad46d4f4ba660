// Benchmark input: text-like runs of words, incompressible noise and repeats of earlier data,
// in blocks of varying size, the same for every run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace zkbench {

// Repeats start once `repeatAfter` bytes exist and copy from at most `reach` bytes back.
inline std::vector<std::uint8_t> MixedData(std::size_t size, const char* const (&words)[10],
                                           std::size_t repeatAfter, std::size_t reach,
                                           unsigned seed = 12345) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> v;
  v.reserve(size);
  while (v.size() < size) {
    std::size_t block = 1024 + gen() % 65536;
    switch (gen() % 4) {
      case 0:
      case 1:
        for (std::size_t i = 0; i < block; ++i)
          for (const char* w = words[gen() % 10]; *w; ++w) v.push_back(static_cast<std::uint8_t>(*w));
        break;
      case 2:
        for (std::size_t i = 0; i < block; ++i) v.push_back(static_cast<std::uint8_t>(gen()));
        break;
      default:
        if (v.size() > repeatAfter) {
          std::size_t from = v.size() - 1 - gen() % reach;
          for (std::size_t i = 0; i < block; ++i) v.push_back(v[from + i % 3000]);
        }
        break;
    }
  }
  v.resize(size);
  return v;
}

}  // namespace zkbench
