// The run lifecycle behind the exports.
#pragma once
#include <new>

#include "search/search_api.h"

namespace search {

void InitSingleRun(SingleSearchTarget* target, const SearchOptions* options, SearchHitList* hits);
void RunSingleRun();
std::int32_t Status();
void FreeHits(SearchHitList* hits);
void DoneRun();
void SetCallback(int which, void* user, void* fn);

void InitMultiRun(const SearchOptions* options);
void RunMultiRun();

enum CallbackSlot { kResProc, kProgressProc, kFileNameProc, kDirNameProc, kSkipFileProc };

// Runs an export body; running out of memory sets status 8.
void SetOutOfMemory();

template <typename F>
void Guarded(F&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    SetOutOfMemory();
  }
}

}  // namespace search
