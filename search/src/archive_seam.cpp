#include "archive_seam.h"

namespace search {

bool SearchInsideArchive(SearchState&, const std::string&, const win::WIN32_FIND_DATAA&) {
  return false;
}

bool ExtractSingleEntry(SearchState&, SingleSearchTarget&, std::string&) { return false; }

}  // namespace search
