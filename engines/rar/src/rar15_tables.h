// Fixed tables of the RAR 1.5 stream format: the limits and first numbers of the number codes
// and the short-match codes, shared by the packer and the unpacker.
#pragma once
#include <cstdint>

namespace rar {

inline constexpr std::uint32_t kHf0Lim[] = {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF};
inline constexpr std::uint32_t kHf0Pos[] = {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33};
inline constexpr std::uint32_t kHf1Lim[] = {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF};
inline constexpr std::uint32_t kHf1Pos[] = {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127};
inline constexpr std::uint32_t kHf2Lim[] = {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr std::uint32_t kHf2Pos[] = {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0};
inline constexpr std::uint32_t kHf3Lim[] = {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr std::uint32_t kHf3Pos[] = {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0};
inline constexpr std::uint32_t kHf4Lim[] = {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr std::uint32_t kHf4Pos[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
inline constexpr std::uint32_t kL1Lim[] = {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00,
                                0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF};
inline constexpr std::uint32_t kL1Pos[] = {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32};
inline constexpr std::uint32_t kL2Lim[] = {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00,
                                0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF};
inline constexpr std::uint32_t kL2Pos[] = {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36};

inline constexpr std::uint8_t kShortLen1[16] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4, 0};
inline constexpr std::uint8_t kShortMask1[16] = {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE,
                                      0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0, 0x00};
inline constexpr std::uint8_t kShortLen2[16] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4, 0};
inline constexpr std::uint8_t kShortMask2[16] = {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8,
                                      0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0, 0x00};

// A number code: the limits of its code ranges (16-bit left-aligned), the first number of each
// code length, the shortest code length and the count of limits.
struct Rar15NumberTable {
  const std::uint32_t* lim;
  const std::uint32_t* pos;
  int start;
  int count;
};
inline constexpr Rar15NumberTable kHf0{kHf0Lim, kHf0Pos, 4, 9}, kHf1{kHf1Lim, kHf1Pos, 5, 8},
    kHf2{kHf2Lim, kHf2Pos, 5, 8}, kHf3{kHf3Lim, kHf3Pos, 6, 7}, kHf4{kHf4Lim, kHf4Pos, 8, 6},
    kL1{kL1Lim, kL1Pos, 2, 11}, kL2{kL2Lim, kL2Pos, 3, 10};

}  // namespace rar
