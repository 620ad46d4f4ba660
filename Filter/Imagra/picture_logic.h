// What the picture viewer decides without windows: whether a TIFF is LZW-compressed (its
// first directory), the zoom steps, and turning or mirroring 32-bit pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vwpic {

// TRUE when the first directory of the TIFF in the bytes says compression 5. Anything that
// is no TIFF header, or a read past the end, answers false.
bool IsLzwTiff(const unsigned char* data, std::size_t size);

// The next zoom step above / below the level (10, 25, 50, 100, 200, 300, 400, 500); false
// when there is none (the level stays).
bool ZoomIn(int& level);
bool ZoomOut(int& level);

// Pixels of a picture, one 32-bit word each, top row first.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> data;
};
// Turned clockwise by 90, 180 or 270 degrees.
Pixels Rotate(const Pixels& p, int degrees);
// Mirrored left-right (horizontal) or top-bottom.
Pixels Mirror(const Pixels& p, bool horizontal);

}  // namespace vwpic
