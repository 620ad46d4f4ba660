// Huffman code lengths and canonical codes for the cabinet encoders (MSZIP and LZX).
#pragma once
#include <cstdint>

namespace cab {

// What a tree gets when fewer than two of its symbols occur.
enum class LoneSymbols {
  kDeflate,  // up to two codes always: the next symbol after the largest used one while that
             // is below 2, else symbol 0 (no symbol used: symbols 0 and 1)
  kLzx,      // no symbol used: no codes; one used: symbol 0 (1 when 0 is the used one) joins it
};

// Code lengths of at most maxLength bits for freq[0..count) (count at most 656). Equal
// frequencies take the shallower subtree first when tieByDepth is set, else the symbol order.
// Lengths beyond the limit are repaired by moving codes up from the deepest overflowing level.
void BuildCodeLengths(const std::uint32_t* freq, int count, int maxLength, LoneSymbols lone,
                      bool tieByDepth, std::uint8_t* lengths);

// Canonical codes, numbered most significant bit first; reversed: for least-significant-first
// output (deflate).
void BuildCanonicalCodes(const std::uint8_t* lengths, int count, bool reversed,
                         std::uint16_t* codes);

}  // namespace cab
