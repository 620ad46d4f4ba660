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

void FilterFile(SearchState& st, const std::string& folder, const win::WIN32_FIND_DATAA& fd,
                int kind, const std::string& archivePath, std::size_t prefixLength,
                win::HANDLE find) {
  const std::size_t nameLength = NameLength(fd);
  const win::WIN32_FIND_DATAA* whole = find ? nullptr : &fd;
  win::WIN32_FIND_DATAA filled;
  // The rest of the find data, asked once and only when it is needed; an entry that is gone
  // meanwhile is left out.
  auto complete = [&]() -> bool {
    if (!whole) {
      filled = fd;
      if (!win::FindFillDataA(find, &filled)) return false;
      whole = &filled;
    }
    return true;
  };
  // The upper-cased name split as SplitName splits it, in place: name, NUL, extension.
  char upper[sizeof fd.cFileName + 1];
  std::memcpy(upper, fd.cFileName, nameLength);
  upper[nameLength] = '\0';
  if (nameLength) win::CharUpperBuffA(upper, static_cast<win::DWORD>(nameLength));
  std::size_t from = nameLength >= 2 && upper[1] == ':' ? 2 : 0;
  for (std::size_t i = from; i < nameLength; ++i)
    if (upper[i] == '\\' || upper[i] == '/') from = i + 1;
  char* dot = std::strrchr(upper + from, '.');
  char extension[sizeof upper + 1];
  if (dot) {
    std::memcpy(extension, dot, static_cast<std::size_t>(upper + nameLength - dot) + 1);
    *dot = '\0';
  } else {
    extension[0] = '\0';
  }
  const char* name = upper + from;
  const char* ext = extension;
  bool included = false;
  for (const auto& m : st.includeMasks)
    if (MaskMatches(m, name, ext)) {
      included = true;
      break;
    }
  if (!included) return;
  for (const auto& m : st.excludeMasks)
    if (MaskMatches(m, name, ext)) return;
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
    do {
      // Links are neither searched nor followed.
      const bool link = fd.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT;
      const bool isFolder = fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY;
      if (!link && !isFolder) {
        if (tree)
          FilterFile(st, folder, fd, SEARCH_KIND_ARCHIVED, tree->archive, tree->prefixLength, h);
        else if (!((st.archives || st.exeArchives) && SearchInsideArchive(st, folder, fd)))
          FilterFile(st, folder, fd, SEARCH_KIND_FILE, std::string(), 0, h);
        if (st.status != 0) {
          result = 0;
          break;
        }
      } else if (!link && result == 1 && !IsDotEntry(fd.cFileName)) {
        subfolders.emplace_back(fd.cFileName, NameLength(fd));
      }
      if (++st.entriesWalked >= kActivityEntries && !SignalActivity()) {
        result = 0;
        break;
      }
    } while (win::FindNextFileA(h, &fd));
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
