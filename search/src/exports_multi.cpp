// The multi-folder exports, offered only by the full search library.
#include "run.h"

ZK_EXPORT void InitSearchRun(const SearchOptions* options) {
  search::Guarded([&] { search::InitMultiRun(options); });
}

ZK_EXPORT void RunSearchRun() {
  search::Guarded([] { search::RunMultiRun(); });
}
