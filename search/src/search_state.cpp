#include "search_state.h"

#include <cstring>
#include <utility>

#include "engines.h"
#include "kernels.h"

namespace search {

SearchState& State() {
  static SearchState state;
  return state;
}

void ResetCounters() {
  auto& st = State();
  st.entriesWalked = 0;
  st.bytesSearched = 0;
  st.engineNameCalls = 0;
}

bool SignalActivity() {
  auto& st = State();
  ResetCounters();
  if (!st.fileNameProc.fn) return true;
  auto fn = reinterpret_cast<SearchFileNameProc>(st.fileNameProc.fn);
  if (fn(st.fileNameProc.user, nullptr) == 1) return true;
  st.status = SEARCH_ERR_CANCELLED;
  return false;
}

bool SignalFolder(const char* path) {
  auto& st = State();
  if (!st.dirNameProc.fn) return true;
  ResetCounters();
  auto fn = reinterpret_cast<SetDirNameProc>(st.dirNameProc.fn);
  if (fn(st.dirNameProc.user, path) == 1) return true;
  st.status = SEARCH_ERR_CANCELLED;
  return false;
}

void ClearRunState() {
  auto& st = State();
  st.options = SearchOptions{};
  st.ownerWindow = nullptr;
  std::memset(st.singlePath, 0, sizeof st.singlePath);
  st.status = 0;
  st.singleRun = false;
  st.caseSensitive = st.wholeWords = st.oem = st.unicode = st.byteString = false;
  st.sizeBelow = st.sizeAbove = st.sizeBetween = false;
  st.dateFrom = st.dateBetween = false;
  st.timeWrite = st.timeCreation = st.timeAccess = false;
  st.attrFilter = st.archives = st.exeArchives = st.subfolders = st.countAll = false;
  st.attrMustBeSet = st.attrDontCare = 0;
  st.contentSearch = st.expression = st.passwordTyped = false;
  st.hitList = nullptr;
  st.lastHitCount = 0;
}

void DecodeOptions(const SearchOptions& o) {
  auto& st = State();
  st.options = o;
  // The lists and texts are read during the Init call only.
  st.options.startFolders = st.options.includeMasks = st.options.excludeMasks = nullptr;
  st.options.searchText = st.options.delimiters = nullptr;
  st.ownerWindow = o.ownerWindow;
  const std::uint32_t f = o.flags;
  st.caseSensitive = f & SO_CASESENSITIVE;
  st.wholeWords = f & SO_WHOLEWORDS;
  st.oem = f & SO_OEM;
  st.unicode = f & SO_UNICODE;
  st.byteString = f & SO_BYTESTRING;
  st.sizeBetween = f & SO_SIZEBETWEEN;
  st.sizeBelow = !st.sizeBetween && (f & SO_SIZEBELOW);
  st.sizeAbove = !st.sizeBetween && !st.sizeBelow && (f & SO_SIZEABOVE);
  st.dateFrom = f & SO_DATEFROM;
  st.dateBetween = !st.dateFrom && (f & SO_DATEBETWEEN);
  st.timeWrite = f & SO_TIMEWRITE;
  st.timeCreation = !st.timeWrite && (f & SO_TIMECREATION);
  st.timeAccess = !st.timeWrite && !st.timeCreation && (f & SO_TIMEACCESS);
  st.archives = f & SO_ARCHIVES;
  st.exeArchives = f & SO_EXEARCHIVES;
  st.subfolders = f & SO_SUBFOLDERS;
  st.countAll = f & SO_COUNTALL;
  // Without the engine folders nothing can be opened: the plain filter serves.
  if ((st.archives || st.exeArchives) && !ReadEngineFolders()) st.archives = st.exeArchives = false;
  if (f & SO_ATTRIBUTES) {
    std::uint32_t dontCare = ~0x867u, mustBeSet = 0;
    const std::pair<std::int32_t, std::uint32_t> tri[] = {
        {o.attrArchive, 0x20}, {o.attrReadOnly, 0x1},    {o.attrSystem, 0x4},
        {o.attrHidden, 0x2},   {o.attrCompressed, 0x800}, {o.attr40, 0x40}};
    for (const auto& [value, bit] : tri) {
      if (value == SO_ATTR_ANY) dontCare |= bit;
      if (value == SO_ATTR_SET) mustBeSet |= bit;
    }
    st.attrDontCare = dontCare;
    st.attrMustBeSet = mustBeSet;
    st.attrFilter = dontCare != 0xFFFFFFFFu;
  }
  BuildDelimiterTable(st.delimiter, o.delimiters);
}

}  // namespace search
