// The dump's layout without windows: bytes a line, number of lines and the cells of one line
// in the character and the hexadecimal mode.
#pragma once
#include <cstdint>
#include <string>

namespace vwdump {

enum class Mode { kText = 0, kHex = 1 };

// Bytes a line for a client area of `columns` characters.
int BytesPerLine(Mode mode, int columns);
// Lines of a file of `size` bytes (-1: the file is not there). The character mode always has
// one line more than full lines.
std::int64_t LineCount(Mode mode, std::int64_t size, int perLine);

// One line's cells, one character a column. `data` holds the bytes of the line that lie in
// the file (`count` of them, at most perLine).
// Character mode: perLine cells, control bytes (below 32 and 127-159) as '.', blanks after
// the end of the file.
std::string TextLine(const unsigned char* data, int count, int perLine);
// Hexadecimal mode: 4 * perLine + 11 cells: the offset in 8 upper-case digits (8 blanks when
// `offsetShown` is false), two blanks, the pairs with a blank between them, two blanks, the
// bytes as characters (bytes below 32 as '.'). Bytes after the end of the file are blanks.
std::string HexLine(std::uint32_t offset, bool offsetShown, const unsigned char* data, int count, int perLine);
// Whether a cell of the hexadecimal line is one the painter fills with the background only.
bool IsHexGap(int column, int perLine);

}  // namespace vwdump
