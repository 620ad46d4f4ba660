// The place where search inside archives and ciphered containers attaches. Until the
// archive search is built, no file is taken as an archive and no entry can be extracted.
#pragma once
#include <string>

#include "search_state.h"

namespace search {

// Offered every file of a run with archive search on; false hands the file back to the
// plain filter.
bool SearchInsideArchive(SearchState& st, const std::string& folder,
                         const win::WIN32_FIND_DATAA& fd);

// Extracts the entry of a single run into a new temporary folder and gives the path to
// search; false when it cannot.
bool ExtractSingleEntry(SearchState& st, SingleSearchTarget& target, std::string& pathToSearch);

}  // namespace search
