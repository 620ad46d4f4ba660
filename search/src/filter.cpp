#include "filter.h"

#include <algorithm>
#include <cstring>

#include "archive_seam.h"
#include "content.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"
#include "platform/win_time.h"

namespace search {

namespace {

std::string Upper(const char* text, std::size_t length) {
  std::string u(text, length);
  if (!u.empty()) win::CharUpperBuffA(u.data(), static_cast<win::DWORD>(u.size()));
  return u;
}

bool MaskMatches(const NameMask& mask, const char* name, const char* ext) {
  if (!MatchName(name, mask.name.c_str())) return false;
  return mask.extension.empty() || MatchName(ext, mask.extension.c_str());
}

const win::FILETIME& TestedTime(const SearchState& st, const win::WIN32_FIND_DATAA& fd) {
  if (st.timeCreation) return fd.ftCreationTime;
  if (st.timeAccess) return fd.ftLastAccessTime;
  return fd.ftLastWriteTime;  // also when no time kind was given
}

bool PassesSizeDateAttributes(const SearchState& st, const win::WIN32_FIND_DATAA& fd) {
  const auto size = static_cast<std::int32_t>(fd.nFileSizeLow);
  const auto& o = st.options;
  if (st.sizeBelow && !(size < o.sizeHigh)) return false;
  if (st.sizeAbove && !(size > o.sizeLow)) return false;
  if (st.sizeBetween && !(o.sizeLow < size && size < o.sizeHigh)) return false;
  if (st.dateFrom || st.dateBetween) {
    const win::FILETIME& t = TestedTime(st, fd);
    if (st.dateFrom && win::CompareFileTime(&t, &o.dateLow) < 0) return false;
    if (st.dateBetween && (win::CompareFileTime(&t, &o.dateLow) < 0 ||
                           win::CompareFileTime(&t, &o.dateHigh) > 0))
      return false;
  }
  if (st.attrFilter && (fd.dwFileAttributes & ~st.attrDontCare) != st.attrMustBeSet) return false;
  return true;
}

bool NeedsFindData(const SearchState& st) {
  return st.sizeBelow || st.sizeAbove || st.sizeBetween || st.dateFrom || st.dateBetween ||
         st.attrFilter;
}

std::size_t NameLength(const win::WIN32_FIND_DATAA& fd) {
  return static_cast<std::size_t>(std::find(fd.cFileName, fd.cFileName + sizeof fd.cFileName, '\0') -
                                  fd.cFileName);
}

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

void SplitName(const std::string& text, std::string& name, std::string& extension) {
  std::size_t from = (text.size() >= 2 && text[1] == ':') ? 2 : 0;
  std::size_t sep = text.find_last_of("\\/");
  if (sep != std::string::npos && sep >= from) from = sep + 1;
  std::string file = text.substr(from);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    name = file;
    extension.clear();
  } else {
    name = file.substr(0, dot);
    extension = file.substr(dot);
  }
}

bool MatchName(const char* text, const char* mask) {
  for (;;) {
    if (*mask == '\0') return *text == '\0';
    if (*mask != '*') {
      if (*text == '\0') return false;
      if (*mask != '?' && *mask != *text) return false;
      ++mask;
      ++text;
      continue;
    }
    const char c = mask[1];
    if (c == '\0') return true;
    for (const char* p = text; *p; ++p)
      if ((*p == c || c == '?') && MatchName(p + 1, mask + 2)) return true;
    return false;
  }
}

std::int32_t BuildMaskList(const char* list, std::vector<NameMask>& masks) {
  masks.clear();
  if (!list) return 0;
  for (const char* p = list; *p; p += std::strlen(p) + 1) {
    std::size_t length = std::strlen(p);
    if (length >= kPathSize) return SEARCH_ERR_TOOLONG;
    NameMask m;
    SplitName(Upper(p, length), m.name, m.extension);
    masks.push_back(std::move(m));
  }
  return 0;
}

namespace {

// The upper-cased name split as SplitName splits it, in place: name, NUL, extension.
struct UpperName {
  char text[sizeof win::WIN32_FIND_DATAA::cFileName + 1];
  char extension[sizeof text + 1];
  const char* name = text;

  explicit UpperName(const win::WIN32_FIND_DATAA& fd) {
    const std::size_t length = NameLength(fd);
    std::memcpy(text, fd.cFileName, length);
    text[length] = '\0';
    if (length) win::CharUpperBuffA(text, static_cast<win::DWORD>(length));
    std::size_t from = length >= 2 && text[1] == ':' ? 2 : 0;
    for (std::size_t i = from; i < length; ++i)
      if (text[i] == '\\' || text[i] == '/') from = i + 1;
    name = text + from;
    char* dot = std::strrchr(text + from, '.');
    if (dot) {
      std::memcpy(extension, dot, static_cast<std::size_t>(text + length - dot) + 1);
      *dot = '\0';
    } else {
      extension[0] = '\0';
    }
  }
};

// Does the name pass the include and exclude masks?
bool NamePasses(const SearchState& st, const win::WIN32_FIND_DATAA& fd) {
  const UpperName u(fd);
  bool included = false;
  for (const auto& m : st.includeMasks)
    if (MaskMatches(m, u.name, u.extension)) {
      included = true;
      break;
    }
  if (!included) return false;
  for (const auto& m : st.excludeMasks)
    if (MaskMatches(m, u.name, u.extension)) return false;
  return true;
}

}  // namespace

void FilterFile(SearchState& st, const std::string& folder, const win::WIN32_FIND_DATAA& fd,
                int kind, const std::string& archivePath, std::size_t prefixLength,
                const ListedEntry& entry) {
  const std::size_t nameLength = NameLength(fd);
  const win::WIN32_FIND_DATAA* whole = entry.filled ? entry.filled : entry.find ? nullptr : &fd;
  if (whole && whole->cFileName[0] == '\0') return;  // gone meanwhile
  win::WIN32_FIND_DATAA filled;
  // The rest of the find data, asked once and only when it is needed; an entry that is gone
  // meanwhile is left out.
  auto complete = [&]() -> bool {
    if (!whole) {
      if (!win::FindFillEntriesA(entry.find, &entry.place, 1, &filled) || filled.cFileName[0] == '\0')
        return false;
      whole = &filled;
    }
    return true;
  };
  if (!entry.filled && !NamePasses(st, fd)) return;
  if (NeedsFindData(st) && (!complete() || !PassesSizeDateAttributes(st, *whole))) return;

  std::string full = folder;
  full.append(fd.cFileName, nameLength);
  if (full.size() >= kPathSize) return;  // cannot be reported

  std::int32_t hitCount = 0;
  if (st.compiled.contentSearch) {
    bool hit = whole ? SearchFile(st, full.c_str(), *whole) : SearchFile(st, full.c_str(), fd, false);
    if (st.bytesSearched >= kActivityBytes) SignalActivity();
    if (!hit) return;
    hitCount = static_cast<std::int32_t>(std::max<std::uint32_t>(1, st.lastHitCount));
  }
  if (!st.resProc.fn || !complete()) return;
  SearchResult r{};
  win::WIN32_FIND_DATAA data = *whole;
  r.kind = kind;
  r.hitCount = hitCount;
  r.findData = &data;
  if (kind == SEARCH_KIND_FILE) {
    std::memcpy(r.path, full.data(), full.size());
  } else {
    std::size_t a = std::min(archivePath.size(), kPathSize - 1);
    std::memcpy(r.path, archivePath.data(), a);
    if (prefixLength < full.size()) std::memcpy(r.innerPath, full.data() + prefixLength, full.size() - prefixLength);
  }
  auto fn = reinterpret_cast<SearchResProc>(st.resProc.fn);
  if (fn(st.resProc.user, &r) != 1) st.status = SEARCH_ERR_CANCELLED;
}

int WalkFolder(SearchState& st, std::string& folder, const ExtractedTree* tree) {
  int result = st.subfolders || tree ? 1 : 0;
  // One listing: the files are handled as they come, the subfolders afterwards in the same
  // order.
  std::vector<std::string> subfolders;
  win::WIN32_FIND_DATAA fd;
  std::string pattern = folder + "*.*";
  win::HANDLE h = win::FindFirstNameA(pattern.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    auto handle = [&](const win::WIN32_FIND_DATAA& file, const ListedEntry& entry) {
      if (tree)
        FilterFile(st, folder, file, SEARCH_KIND_ARCHIVED, tree->archive, tree->prefixLength, entry);
      else if (!((st.archives || st.exeArchives) && SearchInsideArchive(st, folder, file)))
        FilterFile(st, folder, file, SEARCH_KIND_FILE, std::string(), 0, entry);
      return st.status == 0;
    };
    // A search by name alone reports every file whose name passes, with its whole data: such
    // files are queued and their data filled together (the platform overlaps the lookups),
    // then they are handled in order, the activity signals that fell between them in their
    // places. Files that may be archives are looked at one by one.
    constexpr win::DWORD kSignal = 0xFFFFFFFFu;
    constexpr std::size_t kMostQueued = 1024;
    const bool queue = !st.compiled.contentSearch && st.resProc.fn && (tree || !(st.archives || st.exeArchives));
    std::vector<win::DWORD> queued, places;  // places of the files, kSignal for a signal
    std::vector<win::WIN32_FIND_DATAA> filled;
    auto handleQueued = [&]() -> bool {
      places.clear();
      for (win::DWORD q : queued)
        if (q != kSignal) places.push_back(q);
      filled.resize(places.size());
      // Entries that cannot be filled are gone and left out.
      const bool ok = places.empty() ||
                      win::FindFillEntriesA(h, places.data(), static_cast<win::DWORD>(places.size()), filled.data());
      const std::uint32_t walked = st.entriesWalked;  // the listing's count since its last signal
      bool going = true;
      std::size_t k = 0;
      for (std::size_t i = 0; going && i < queued.size(); ++i) {
        if (queued[i] == kSignal) {
          going = SignalActivity();
        } else {
          if (ok) going = handle(filled[k], ListedEntry{h, queued[i], &filled[k]});
          ++k;
        }
      }
      queued.clear();
      st.entriesWalked = walked;
      return going;
    };
    win::DWORD place = 0;
    bool going = true;
    do {
      // Links are neither searched nor followed.
      const bool link = fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT;
      const bool isFolder = fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY;
      if (!link && !isFolder) {
        if (!queue)
          going = handle(fd, ListedEntry{h, place, nullptr});
        else if (NamePasses(st, fd))
          queued.push_back(place);
      } else if (!link && result == 1 && !IsDotEntry(fd.cFileName)) {
        subfolders.emplace_back(fd.cFileName, NameLength(fd));
      }
      ++place;
      if (going && ++st.entriesWalked >= kActivityEntries) {
        if (queue) {
          queued.push_back(kSignal);
          st.entriesWalked = 0;  // as the signal leaves it
        } else {
          going = SignalActivity();
        }
      }
      if (going && queued.size() >= kMostQueued) going = handleQueued();
    } while (going && win::FindNextFileA(h, &fd));
    if (going) going = handleQueued();
    win::FindClose(h);
    if (!going) result = 0;
  }
  if (result == 0) return 0;

  for (const std::string& name : subfolders) {
    const std::size_t length = folder.size();
    folder += name;
    folder.push_back('\\');
    if (folder.size() < kPathSize) {
      const std::string shown = tree ? tree->shown + folder.substr(tree->prefixLength) : folder;
      if (!SignalFolder(shown.c_str())) result = 0;
      if (result == 1 && WalkFolder(st, folder, tree) != 1) result = 0;
    }
    folder.resize(length);
    if (result != 1) break;
  }
  return result;
}

}  // namespace search
