#include "run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive_seam.h"
#include "content.h"
#include "filter.h"
#include "platform/win_files.h"
#include "search_state.h"
#include "term_compile.h"

namespace search {

void CompileForRun(SearchState& st, const char* text) {
  TermFlags flags{st.caseSensitive, st.wholeWords, st.oem, st.unicode, st.byteString};
  st.status = CompileSearchText(text, flags, st.compiled);
  st.caseSensitive = flags.caseSensitive;
  st.wholeWords = flags.wholeWords;
  st.oem = flags.oem;
  st.contentSearch = st.compiled.contentSearch;
  st.expression = st.compiled.expression;
  if (st.status != 0) return;
  PrepareTerms(st);
}

namespace {

void ReleaseLists(SearchState& st) {
  st.startFolders.clear();
  st.includeMasks.clear();
  st.excludeMasks.clear();
  st.compiled.Clear();
}

}  // namespace

void SetOutOfMemory() { State().status = SEARCH_ERR_MEMORY; }

void InitSingleRun(SingleSearchTarget* target, const SearchOptions* options,
                   SearchHitList* hits) {
  auto& st = State();
  ReleaseLists(st);
  ClearRunState();
  st.singleRun = true;

  std::string path;
  if (!target) {
    st.status = SEARCH_ERR_NOTFOUND;
  } else if (target->entryPath[0] != '\0') {
    if (!ExtractSingleEntry(st, *target, path) && st.status != SEARCH_ERR_CLEANUP)
      st.status = SEARCH_ERR_EXTRACT;
  } else {
    path.assign(target->path, static_cast<std::size_t>(
        std::find(target->path, target->path + sizeof target->path, '\0') - target->path));
  }
  if (st.status == 0) {
    if (path.size() >= sizeof st.singlePath)
      st.status = SEARCH_ERR_TOOLONG;
    else
      std::memcpy(st.singlePath, path.data(), path.size());
  }
  if (st.status == 0) {
    SearchOptions none{};
    DecodeOptions(options ? *options : none);
    st.singleRun = true;
    CompileForRun(st, options ? options->searchText : nullptr);
  }
  if (hits) {
    std::memset(hits, 0, sizeof *hits);
    hits->hits = static_cast<SearchHit*>(std::calloc(1024, sizeof(SearchHit)));
    if (!hits->hits)
      st.status = SEARCH_ERR_MEMORY;
    else
      hits->capacity = 1024;
    st.hitList = hits;
  }
}

void RunSingleRun() {
  auto& st = State();
  if (st.status != 0) return;
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA(st.singlePath, &fd);
  if (h == win::INVALID_HANDLE_VALUE) {
    st.status = SEARCH_ERR_NOTFOUND;
    return;
  }
  win::FindClose(h);
  st.countAll = true;
  if (st.compiled.contentSearch) SearchFile(st, st.singlePath, fd);
}

std::int32_t Status() { return State().status; }

void FreeHits(SearchHitList* hits) {
  if (!hits) return;
  std::free(hits->hits);
  std::memset(hits, 0, sizeof *hits);
}

void DoneRun() {
  auto& st = State();
  ReleaseLists(st);
  st.hitList = nullptr;
  std::vector<unsigned char>().swap(st.fileBuffer);
}

void SetCallback(int which, void* user, void* fn) {
  auto& st = State();
  Callback* slots[] = {&st.resProc, &st.progressProc, &st.fileNameProc, &st.dirNameProc,
                       &st.skipFileProc};
  if (which < 0 || which > kSkipFileProc) return;
  slots[which]->user = user;
  slots[which]->fn = fn;
}

}  // namespace search
