// The single-run exports, offered by both search libraries.
#include "run.h"

ZK_EXPORT void InitSingleSearchRun(SingleSearchTarget* target, const SearchOptions* options,
                                   SearchHitList* hits) {
  search::Guarded([&] { search::InitSingleRun(target, options, hits); });
}

ZK_EXPORT void RunSingleSearchRun() {
  search::Guarded([] { search::RunSingleRun(); });
}

ZK_EXPORT std::int32_t GetSearchStatus() { return search::Status(); }

ZK_EXPORT void FreeHitList(SearchHitList* hits) { search::FreeHits(hits); }

ZK_EXPORT void DoneSearchRun() { search::DoneRun(); }

ZK_EXPORT void SetSearchResProc(void* user, SearchResProc fn) {
  search::SetCallback(search::kResProc, user, reinterpret_cast<void*>(fn));
}

ZK_EXPORT void SetSearchProgressProc(void* user, SearchProgressProc fn) {
  search::SetCallback(search::kProgressProc, user, reinterpret_cast<void*>(fn));
}

ZK_EXPORT void SetSetFileNameProc(void* user, SearchFileNameProc fn) {
  search::SetCallback(search::kFileNameProc, user, reinterpret_cast<void*>(fn));
}

ZK_EXPORT void SetSetDirNameProc(void* user, SetDirNameProc fn) {
  search::SetCallback(search::kDirNameProc, user, reinterpret_cast<void*>(fn));
}

ZK_EXPORT void SetSkipFileProc(void* user, SearchSkipFileProc fn) {
  search::SetCallback(search::kSkipFileProc, user, reinterpret_cast<void*>(fn));
}
