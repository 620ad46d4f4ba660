// Content search of one file: terms, expression, hit counting and recording.
#pragma once
#include <cstddef>

#include "platform/win_types.h"
#include "search_state.h"

namespace search {

// Compiles the search text and prepares its terms; the outcome is in the status.
void CompileForRun(SearchState& st, const char* text);

// Builds the folding table and every term's tables and kernel.
void PrepareTerms(SearchState& st);

// Searches a block of bytes as the content of one file; sets st.lastHitCount.
bool SearchData(SearchState& st, const unsigned char* data, std::size_t n);

// Opens a regular file and searches its content; a file that cannot be read has no hit.
// With sizeListed the listed size is read (no more); else the file is read to its end.
bool SearchFile(SearchState& st, const char* path, const win::WIN32_FIND_DATAA& fd,
                bool sizeListed = true);

}  // namespace search
