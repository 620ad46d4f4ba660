#include "filter.h"

#include <algorithm>
#include <cstring>

#include "archive_seam.h"
#include "content.h"
#include "platform/control.h"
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

  UpperName(const char* given, std::size_t length) {
    length = std::min(length, sizeof text - 1);
    std::memcpy(text, given, length);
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
bool NamePasses(const SearchState& st, const char* given, std::size_t length) {
  const UpperName u(given, length);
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
  if (!entry.filled && !entry.read && !NamePasses(st, fd.cFileName, nameLength)) return;
  if (NeedsFindData(st) && (!complete() || !PassesSizeDateAttributes(st, *whole))) return;

  std::string full = folder;
  full.append(fd.cFileName, nameLength);
  if (full.size() >= kPathSize) return;  // cannot be reported

  std::int32_t hitCount = 0;
  if (st.compiled.contentSearch) {
    bool hit = entry.read && entry.read->state != FileRead::kLeft ? SearchRead(st, *entry.read)
               : whole ? SearchFile(st, full.c_str(), *whole)
                       : SearchFile(st, full.c_str(), fd, false);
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

namespace {

struct ListedName {
  std::string name;
  win::DWORD attributes;  // its kind: folder, link or else 0
};

bool IsFile(const ListedName& e) {
  return !(e.attributes & (win::FILE_ATTRIBUTE_REPARSE_POINT | win::FILE_ATTRIBUTE_DIRECTORY));
}

// What the files of a listing need of the file system, asked ahead for a run of them at once
// (the platform overlaps the waits): the whole find data where every file whose name passes
// is reported with it (a search by name alone), the content where it is searched and no
// criterion needs the data first. Files that may be archives are looked at one by one.
class Ahead {
 public:
  Ahead(SearchState& st, const std::string& folder, bool tree, win::HANDLE find,
        const std::vector<ListedName>& listing)
      : st_(st), folder_(folder), find_(find), listing_(listing) {
    if (!tree && (st.archives || st.exeArchives)) return;
    if (!st.compiled.contentSearch && st.resProc.fn)
      mode_ = Mode::Fill;
    else if (st.compiled.contentSearch && !NeedsFindData(st))
      mode_ = Mode::Read;
  }

  // Gives the file at place i what was asked ahead for it; false when it is known that its
  // name does not pass.
  bool Take(std::size_t i, ListedEntry& entry) {
    if (mode_ == Mode::None) return true;
    if (i >= scanned_) Start(i);
    if (next_ >= places_.size() || places_[next_] != i) return false;
    if (mode_ == Mode::Fill)
      entry.filled = &filled_[next_];
    else
      entry.read = &reads_[next_];
    ++next_;
    return true;
  }

 private:
  enum class Mode { None, Fill, Read };
  static constexpr std::size_t kMostFilled = 1024, kMostRead = 32;

  // The next run of files whose names pass, from place i on.
  void Start(std::size_t i) {
    places_.clear();
    next_ = 0;
    const std::size_t most = mode_ == Mode::Fill ? kMostFilled : kMostRead;
    for (scanned_ = i; scanned_ < listing_.size() && places_.size() < most; ++scanned_) {
      const ListedName& e = listing_[scanned_];
      if (IsFile(e) && NamePasses(st_, e.name.data(), e.name.size()))
        places_.push_back(static_cast<win::DWORD>(scanned_));
    }
    if (places_.empty()) return;
    if (mode_ == Mode::Fill) {
      filled_.resize(places_.size());
      // Entries that cannot be filled are gone and left out.
      if (!win::FindFillEntriesA(find_, places_.data(), static_cast<win::DWORD>(places_.size()), filled_.data()))
        for (auto& f : filled_) f.cFileName[0] = '\0';
      return;
    }
    if (reads_.size() < places_.size()) reads_.resize(places_.size());
    platform::RunOnHelpers(places_.size(), [&](std::size_t k) {
      const std::string path = folder_ + listing_[places_[k]].name;
      if (path.size() < kPathSize)
        ReadAhead(path.c_str(), reads_[k]);
      else
        reads_[k].state = FileRead::kLeft;  // not searched: it cannot be reported
    });
  }

  SearchState& st_;
  const std::string& folder_;
  win::HANDLE find_;
  const std::vector<ListedName>& listing_;
  Mode mode_ = Mode::None;
  std::size_t scanned_ = 0;  // the names before it were looked at
  std::vector<win::DWORD> places_;  // the run's files whose names pass
  std::size_t next_ = 0;            // the first of them not taken yet
  std::vector<win::WIN32_FIND_DATAA> filled_;
  std::vector<FileRead> reads_;
};

}  // namespace

int WalkFolder(SearchState& st, std::string& folder, const ExtractedTree* tree) {
  int result = st.subfolders || tree ? 1 : 0;
  // One listing: the files are handled as they come, the subfolders afterwards in the same
  // order.
  std::vector<std::string> subfolders;
  win::WIN32_FIND_DATAA fd;
  std::string pattern = folder + "*.*";
  win::HANDLE h = win::FindFirstNameA(pattern.c_str(), &fd);
  if (h != win::INVALID_HANDLE_VALUE) {
    std::vector<ListedName> listing;
    do listing.push_back({std::string(fd.cFileName, NameLength(fd)), fd.dwFileAttributes});
    while (win::FindNextFileA(h, &fd));
    Ahead ahead(st, folder, tree != nullptr, h, listing);
    for (std::size_t i = 0; i < listing.size(); ++i) {
      const ListedName& e = listing[i];
      // Links are neither searched nor followed.
      const bool link = e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT;
      if (IsFile(e)) {
        ListedEntry entry{h, static_cast<win::DWORD>(i)};
        if (ahead.Take(i, entry)) {
          std::memset(&fd, 0, sizeof fd);
          std::memcpy(fd.cFileName, e.name.data(), e.name.size());
          fd.dwFileAttributes = e.attributes;
          if (tree)
            FilterFile(st, folder, fd, SEARCH_KIND_ARCHIVED, tree->archive, tree->prefixLength, entry);
          else if (!((st.archives || st.exeArchives) && SearchInsideArchive(st, folder, fd)))
            FilterFile(st, folder, fd, SEARCH_KIND_FILE, std::string(), 0, entry);
        }
        if (st.status != 0) {
          result = 0;
          break;
        }
      } else if (!link && result == 1 && !IsDotEntry(e.name.c_str())) {
        subfolders.push_back(e.name);
      }
      if (++st.entriesWalked >= kActivityEntries && !SignalActivity()) {
        result = 0;
        break;
      }
    }
    win::FindClose(h);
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
