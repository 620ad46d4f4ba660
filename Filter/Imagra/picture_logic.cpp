#include "picture_logic.h"

#include <iterator>

namespace vwpic {

bool IsLzwTiff(const unsigned char* data, std::size_t size) {
  if (size < 8) return false;
  bool little;
  if (data[0] == 0x49 && data[1] == 0x49) little = true;
  else if (data[0] == 0x4D && data[1] == 0x4D) little = false;
  else return false;
  auto u16 = [&](std::size_t at, std::uint32_t& v) {
    if (at > size || size - at < 2) return false;
    v = little ? (data[at] | data[at + 1] << 8) : (data[at] << 8 | data[at + 1]);
    return true;
  };
  auto u32 = [&](std::size_t at, std::uint32_t& v) {
    if (at > size || size - at < 4) return false;
    v = little ? (data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24)
               : (static_cast<std::uint32_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]);
    return true;
  };
  std::uint32_t magic = 0, directory = 0, entries = 0;
  if (!u16(2, magic) || magic != 42 || !u32(4, directory) || directory == 0 || !u16(directory, entries)) return false;
  std::uint32_t compression = 1;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = static_cast<std::size_t>(directory) + 2 + 12 * static_cast<std::size_t>(i);
    std::uint32_t tag = 0;
    if (!u16(entry, tag)) return false;
    if (tag == 259 && !u16(entry + 8, compression)) return false;
  }
  return compression == 5;
}

namespace {
constexpr int kSteps[] = {10, 25, 50, 100, 200, 300, 400, 500};
}

bool ZoomIn(int& level) {
  if (level >= 500 || level <= 0) return false;
  for (int step : kSteps)
    if (step > level) {
      level = step;
      return true;
    }
  return false;
}

bool ZoomOut(int& level) {
  if (level <= 10 || level > 500) return false;
  for (int i = static_cast<int>(std::size(kSteps)) - 1; i >= 0; --i)
    if (kSteps[i] < level) {
      level = kSteps[i];
      return true;
    }
  return false;
}

Pixels Rotate(const Pixels& p, int degrees) {
  Pixels r;
  const bool quarter = degrees == 90 || degrees == 270;
  r.width = quarter ? p.height : p.width;
  r.height = quarter ? p.width : p.height;
  r.data.assign(p.data.size(), 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int nx = x, ny = y;
      if (degrees == 90) nx = p.height - 1 - y, ny = x;
      else if (degrees == 180) nx = p.width - 1 - x, ny = p.height - 1 - y;
      else if (degrees == 270) nx = y, ny = p.width - 1 - x;
      r.data[static_cast<std::size_t>(ny) * r.width + nx] = p.data[static_cast<std::size_t>(y) * p.width + x];
    }
  return r;
}

Pixels Mirror(const Pixels& p, bool horizontal) {
  Pixels r = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int sx = horizontal ? p.width - 1 - x : x;
      const int sy = horizontal ? y : p.height - 1 - y;
      r.data[static_cast<std::size_t>(y) * p.width + x] = p.data[static_cast<std::size_t>(sy) * p.width + sx];
    }
  return r;
}

}  // namespace vwpic
