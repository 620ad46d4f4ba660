#include "Kmp3FormatTable.h"

const Kmp3FormatInfo Kmp3FormatTable[16] = {
    //          rate   mem    pw mm solid sfx  recovery
    {"zkx", 1, 0, 1, 4, 1, 1, 1, 1, 1, 0},
    {"zip", 1, 0, 0, 3, 1, 0, 0, 1, 1, 0},
    {"arj", 1, 0, 0, 2, 0, 0, 0, 1, 0, 0},
    {"lzh", 1, 0, 0, 1, 0, 0, 0, 1, 0, 0},
    {"rar", 1, 0, 1, 4, 1, 1, 1, 1, 0, 0},
    {"rar", 1, 0, 0, 3, 1, 0, 1, 0, 0, 0},
    {"cab", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"cab", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"gz", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"tar", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"uue", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"ace", 1, 0, 1, 3, 0, 0, 1, 0, 0, 0},
    {"arc", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"pak", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"zoo", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    {"jar", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
};

int FormatFromPosition(DWORD mask, int position) {
  int visible = 0;
  for (int format = 0; format < 16; ++format) {
    if (mask & (1u << format)) continue;
    if (++visible == position + 1) return format;
  }
  return 16;
}

int PositionFromFormat(DWORD mask, int format) {
  int hidden = 0;
  for (int bit = 0; bit <= format && bit < 16; ++bit)
    if (mask & (1u << bit)) ++hidden;
  return format - hidden;
}

BOOL IsMaskBitSet(DWORD mask, DWORD bit) { return (mask & bit) != 0; }

BOOL IsFormatEnabled(int format, DWORD mask) {
  return format >= 0 && format < 16 && !(mask & 0xFFFF & (1u << format));
}

BOOL Kmp3IsSingleFileFormat(int format) { return format == 8 || format == 10; }
