// Test data for the cabinet engine: text-like bytes, and small cabinets of one stored folder.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cab_reader.h"

namespace cabtest {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Words drawn at random: text that compresses, the same for every seed.
inline Bytes TextLike(std::size_t n, unsigned seed) {
  static const char* words[] = {"cabinet ", "folder ", "the ", "block ", "of ", "data\n",
                                "return value;\n", "window ", "match ", "continued "};
  std::mt19937 gen(seed);
  Bytes v;
  while (v.size() < n)
    for (const char* w = words[gen() % 10]; *w && v.size() < n; ++w) v.push_back(static_cast<unsigned char>(*w));
  return v;
}

// Text and noise in pieces of odd lengths, about n bytes: LZX blocks of every type, cut anywhere.
inline Bytes TextAndNoise(std::size_t n, unsigned seed) {
  Bytes v;
  std::mt19937 gen(seed);
  for (unsigned i = 0; v.size() < n; ++i) {
    if (i % 2) {
      for (unsigned k = 3001 + 7919 * (i % 5); k > 0; --k) v.push_back(static_cast<unsigned char>(gen()));
    } else {
      Bytes t = TextLike(5003 + 9973 * (i % 3), seed + i);
      v.insert(v.end(), t.begin(), t.end());
    }
  }
  return v;
}

struct File {
  std::string name;
  Bytes data;
  std::uint16_t attributes = 0x20;
  std::uint16_t date = 0x5021;  // 2020-01-01
  std::uint16_t time = 0x6000;  // 12:00
};

// One stored folder holding the files one behind the other, one block per 32 KB, checksums on.
inline Bytes StoredCabinet(const std::vector<File>& files) {
  Bytes stream;
  std::vector<std::uint32_t> offsets;
  for (const auto& f : files) {
    offsets.push_back(static_cast<std::uint32_t>(stream.size()));
    stream.insert(stream.end(), f.data.begin(), f.data.end());
  }
  std::uint32_t blocks = static_cast<std::uint32_t>((stream.size() + 32767) / 32768);
  Bytes recs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Put32(recs, static_cast<std::uint32_t>(files[i].data.size()));
    Put32(recs, offsets[i]);
    Put16(recs, 0);
    Put16(recs, files[i].date);
    Put16(recs, files[i].time);
    Put16(recs, files[i].attributes);
    recs.insert(recs.end(), files[i].name.begin(), files[i].name.end());
    recs.push_back(0);
  }
  std::uint32_t fileOffset = 36 + 8;
  std::uint32_t dataOffset = fileOffset + static_cast<std::uint32_t>(recs.size());
  Bytes data;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    std::size_t at = b * 32768u;
    std::size_t n = std::min<std::size_t>(32768, stream.size() - at);
    Bytes hdr;
    Put16(hdr, static_cast<unsigned>(n));
    Put16(hdr, static_cast<unsigned>(n));
    std::uint32_t sum = cab::CabinetChecksum(hdr.data(), 4,
                                             cab::CabinetChecksum(stream.data() + at,
                                                                  static_cast<std::uint32_t>(n), 0));
    Put32(data, sum);
    data.insert(data.end(), hdr.begin(), hdr.end());
    data.insert(data.end(), stream.begin() + at, stream.begin() + at + n);
  }
  Bytes cab{'M', 'S', 'C', 'F'};
  Put32(cab, 0);
  Put32(cab, dataOffset + static_cast<std::uint32_t>(data.size()));
  Put32(cab, 0);
  Put32(cab, fileOffset);
  Put32(cab, 0);
  Put16(cab, 0x0103);
  Put16(cab, 1);
  Put16(cab, static_cast<unsigned>(files.size()));
  Put16(cab, 0);
  Put16(cab, 1234);
  Put16(cab, 0);
  Put32(cab, dataOffset);
  Put16(cab, blocks);
  Put16(cab, 0);
  cab.insert(cab.end(), recs.begin(), recs.end());
  cab.insert(cab.end(), data.begin(), data.end());
  return cab;
}

}  // namespace cabtest
