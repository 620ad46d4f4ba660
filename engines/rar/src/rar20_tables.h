// Tables and the audio model of the RAR 2.0 stream format, shared by the packer and the
// unpacker: bases and extra bits of the length, distance and short-distance slots, the alphabet
// sizes, and one channel of the multimedia predictor.
#pragma once
#include <cstdint>

namespace rar {

inline constexpr std::uint32_t kLenBase[28] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,
                                               12, 14, 16, 20, 24, 28, 32,  40,  48,  56,
                                               64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr std::uint8_t kLenBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                              2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr std::uint32_t kDistBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,    32,    48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,  2048,  3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304, 131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
inline constexpr std::uint8_t kDistBits[48] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
    11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
inline constexpr std::uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Alphabet sizes.
inline constexpr int kMainSymbols = 298, kDistSymbols = 48, kLenSymbols = 28, kBitSymbols = 19;
inline constexpr int kAudioSymbols = 257;

// One channel of the audio model: a byte is predicted from the last one and the last deltas
// with five weights, and every 32 bytes the weight whose change would have predicted best is
// moved by one.
struct AudioChannel {
  int k[5];
  int d1, d2, d3, d4;
  int lastDelta;
  std::uint32_t dif[11];
  std::uint32_t byteCount;
  int lastByte;

  // The next byte's prediction; channelDelta is the delta of the channel coded before.
  std::uint8_t Predict(int channelDelta) {
    byteCount++;
    d4 = d3;
    d3 = d2;
    d2 = lastDelta - d1;
    d1 = lastDelta;
    int p = 8 * lastByte + k[0] * d1 + k[1] * d2 + k[2] * d3 + k[3] * d4 + k[4] * channelDelta;
    return static_cast<std::uint8_t>((p >> 3) & 0xFF);
  }

  // Learns from the byte that came, coded as delta := prediction - byte.
  void Update(std::uint8_t byte, std::uint8_t delta, int& channelDelta) {
    int d = static_cast<std::int8_t>(delta) * 8;
    const int against[11] = {0, d1, -d1, d2, -d2, d3, -d3, d4, -d4, channelDelta, -channelDelta};
    for (int i = 0; i < 11; i++) dif[i] += static_cast<std::uint32_t>(Abs(d - against[i]));
    channelDelta = lastDelta = static_cast<std::int8_t>(byte - lastByte);
    lastByte = byte;
    if ((byteCount & 0x1F) != 0) return;
    std::uint32_t minDif = dif[0];
    int best = 0;
    dif[0] = 0;
    for (int i = 1; i < 11; i++) {
      if (dif[i] < minDif) {
        minDif = dif[i];
        best = i;
      }
      dif[i] = 0;
    }
    if (best == 0) return;
    int& w = k[(best - 1) / 2];
    if (best & 1) {
      if (w >= -16) w--;
    } else if (w < 16) {
      w++;
    }
  }

 private:
  static int Abs(int v) { return v < 0 ? -v : v; }
};

}  // namespace rar
