// The multi-folder run: start-folder and mask lists and the walk over the start folders.
#include <cstring>

#include "content.h"
#include "filter.h"
#include "run.h"
#include "search_state.h"

namespace search {

namespace {

std::int32_t BuildFolderList(const char* list, std::vector<std::string>& folders) {
  folders.clear();
  if (list)
    for (const char* p = list; *p; p += std::strlen(p) + 1) {
      std::size_t length = std::strlen(p);
      if (length >= kPathSize) return SEARCH_ERR_TOOLONG;
      folders.emplace_back(p, length);
    }
  return folders.empty() ? SEARCH_ERR_NOFOLDERS : 0;
}

}  // namespace

void InitMultiRun(const SearchOptions* options) {
  auto& st = State();
  st.startFolders.clear();
  st.includeMasks.clear();
  st.excludeMasks.clear();
  st.compiled.Clear();
  ClearRunState();
  SearchOptions none{};
  const SearchOptions& o = options ? *options : none;
  DecodeOptions(o);
  st.status = BuildFolderList(o.startFolders, st.startFolders);
  if (st.status == 0) st.status = BuildMaskList(o.includeMasks, st.includeMasks);
  if (st.status == 0 && st.includeMasks.empty()) st.includeMasks.push_back({"*", ".*"});
  if (st.status == 0) st.status = BuildMaskList(o.excludeMasks, st.excludeMasks);
  if (st.status == 0) CompileForRun(st, o.searchText);
}

void RunMultiRun() {
  auto& st = State();
  if (st.status != 0) return;
  ResetCounters();
  for (const auto& start : st.startFolders) {
    std::string folder = start;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder.push_back('\\');
    if (!SignalFolder(folder.c_str())) return;
    WalkFolder(st, folder);
    if (st.status != 0) return;
  }
}

}  // namespace search
