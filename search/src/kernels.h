// Pattern kernels: find the next occurrence of a term's pattern in a block of bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "term_compile.h"
#include "window.h"

namespace search {

// Shift table, guard distance and logical form of kind 4, for a pattern of kind 0, 1 or 4;
// for kind 0 also the byte to scan for (fold: the folding table of a folded search).
void PreparePattern(PatternData& pd, const unsigned char* fold = nullptr);

// Prepares a term and its parts and chooses its kernel and restart rule.
void PrepareTerm(SearchTerm& term, bool caseSensitive, const unsigned char* fold);

// Searches one pattern from start within data[0 .. end); folded compares through the folding
// table; wholeWords applies the word test against the whole data.
Hit SearchPattern(const KernelContext& ctx, const PatternData& pd, std::size_t start,
                  std::size_t end, bool folded, bool wholeWords);

// The first hit of one pattern that starts at or after start and ends before end (kNoLimit:
// the end of the data), moving the window along as far as needed.
Hit FindPattern(Window& w, const PatternData& pd, std::uint64_t start, std::uint64_t end,
                bool folded, bool wholeWords);

// The multi-part search of a kind-2 term.
Hit SearchParts(Window& w, const SearchTerm& term, std::uint64_t start, bool folded);

// The folding table: CharLowerA per byte, or through the ANSI code page for OEM data.
void BuildFoldTable(unsigned char fold[256], bool oem);
// The delimiter table from the caller's set, or the default set when null or empty.
void BuildDelimiterTable(bool delimiter[256], const char* set);

}  // namespace search
