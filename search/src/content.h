// Content search of one file: terms, expression, hit counting and recording.
#pragma once
#include <cstddef>
#include <vector>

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
// Files are read through a window of bounded size.
bool SearchFile(SearchState& st, const char* path, const win::WIN32_FIND_DATAA& fd,
                bool sizeListed = true);

// The bytes a file is read by at a time (tests make it small); 0: the default.
void SetReadStep(std::size_t bytes);

// A file read ahead, on another thread, to be searched later as SearchFile with the size
// not listed would search it.
struct FileRead {
  enum State : unsigned char {
    kLeft,    // not read (larger than read-ahead takes): SearchFile reads it
    kRead,    // data holds its size bytes
    kUnread,  // it cannot be opened or read, or it is empty: no hit
  };
  State state = kLeft;
  std::vector<unsigned char> data;
  std::size_t size = 0;
};
constexpr std::size_t kMostReadAhead = 1u << 18;

// Reads a file to its end into out; safe to run for different files at once.
void ReadAhead(const char* path, FileRead& out);
// Searches what ReadAhead read (state kRead or kUnread).
bool SearchRead(SearchState& st, const FileRead& file);

}  // namespace search
