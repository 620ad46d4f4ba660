// File filter by masks, size, dates and attributes, and the walk of one folder.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "content.h"
#include "search_state.h"

namespace search {

constexpr std::size_t kPathSize = 272;

// Splits a name or mask as the runtime's path splitter does: the name without drive and
// folder, and the extension with its dot.
void SplitName(const std::string& text, std::string& name, std::string& extension);

// Wildcard match of a name part against a mask part (both upper case).
bool MatchName(const char* text, const char* mask);

// Builds a mask list from texts separated by NUL and ended by an empty text.
std::int32_t BuildMaskList(const char* list, std::vector<NameMask>& masks);

// Where the whole find data of a listed file comes from.
struct ListedEntry {
  win::HANDLE find = nullptr;  // the search (FindFirstNameA) that listed it; null: fd is whole
  win::DWORD place = 0;        // its place in that search, to fill the rest when it is needed
  const win::WIN32_FIND_DATAA* filled = nullptr;  // filled ahead, its name passed; empty: gone
  const FileRead* read = nullptr;                 // read ahead, its name passed
};

// The plain filter chain of one file; kind 1 reports archivePath with the path below prefix.
// Of a listed entry fd holds the name and kind, and the rest is asked only when a criterion
// or a hit needs it.
void FilterFile(SearchState& st, const std::string& folder, const win::WIN32_FIND_DATAA& fd,
                int kind, const std::string& archivePath, std::size_t prefixLength,
                const ListedEntry& entry = {});

// The tree that an archive or container was extracted into: its files are reported as files
// of the archive, and every subfolder is entered.
struct ExtractedTree {
  std::string archive;           // the path of the archive or container
  std::string shown;             // that path with a backslash, before a subfolder's own path
  std::size_t prefixLength = 0;  // of the extraction folder with its backslash
};

// Walks a folder (path ending in a backslash); 1 when it completed with subfolders included.
int WalkFolder(SearchState& st, std::string& folder, const ExtractedTree* tree = nullptr);

}  // namespace search
