#include "dump_layout.h"

namespace vwdump {

int BytesPerLine(Mode mode, int columns) {
  int n = columns;
  if (mode == Mode::kText) return n < 1 ? 1 : n;
  if (n > 12) n -= 12;
  if (n > 5) n /= 4;
  if (n <= 0) n = 2;
  return n;
}

std::int64_t LineCount(Mode mode, std::int64_t size, int perLine) {
  if (perLine < 1) perLine = 1;
  if (mode == Mode::kText) return (size + perLine) / perLine;
  const std::int64_t lines = (size + perLine - 1) / perLine;
  return lines < 0 ? 0 : lines;
}

std::string TextLine(const unsigned char* data, int count, int perLine) {
  std::string line(static_cast<std::size_t>(perLine < 0 ? 0 : perLine), ' ');
  for (int j = 0; j < perLine && j < count; ++j) {
    const unsigned char b = data[j];
    line[static_cast<std::size_t>(j)] = (b < 32 || (b >= 127 && b <= 159)) ? '.' : static_cast<char>(b);
  }
  return line;
}

std::string HexLine(std::uint32_t offset, bool offsetShown, const unsigned char* data, int count, int perLine) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (perLine < 1) return std::string();
  std::string line(static_cast<std::size_t>(4 * perLine + 11), ' ');
  if (offsetShown)
    for (int k = 0; k < 8; ++k) line[static_cast<std::size_t>(k)] = kDigits[(offset >> (28 - 4 * k)) & 15];
  for (int j = 0; j < perLine && j < count; ++j) {
    const unsigned char b = data[j];
    line[static_cast<std::size_t>(10 + 3 * j)] = kDigits[b >> 4];
    line[static_cast<std::size_t>(11 + 3 * j)] = kDigits[b & 15];
    line[static_cast<std::size_t>(3 * perLine + 11 + j)] = b > 31 ? static_cast<char>(b) : '.';
  }
  return line;
}

bool IsHexGap(int column, int perLine) {
  return column == 8 || column == 9 || column == 3 * perLine + 9 || column == 3 * perLine + 10 ||
         column >= 4 * perLine + 11;
}

}  // namespace vwdump
