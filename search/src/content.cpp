#include "content.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kernels.h"
#include "platform/win_files.h"

namespace search {

namespace {

constexpr std::uint32_t kHitGrowth = 1024;
constexpr std::size_t kReadStep = 1u << 17;  // small enough for the copy to stay in the cache
std::size_t g_readStep = kReadStep;

// Appends a hit; false when the list cannot grow. A hit whose offset or length does not fit
// the record (past 4 GiB) is counted but not recorded.
bool RecordHit(SearchHitList& list, const Hit& h) {
  if (h.last > 0xFFFFFFFFu) return true;
  if (list.count >= list.capacity || !list.hits) {
    std::size_t capacity = static_cast<std::size_t>(list.capacity) + kHitGrowth;
    auto* grown = static_cast<SearchHit*>(std::malloc(capacity * sizeof(SearchHit)));
    if (!grown) return false;
    std::memset(grown, 0, capacity * sizeof(SearchHit));
    if (list.hits && list.count) std::memcpy(grown, list.hits, list.count * sizeof(SearchHit));
    std::free(list.hits);
    list.hits = grown;
    list.capacity = static_cast<std::uint32_t>(capacity);
  }
  SearchHit& out = list.hits[list.count++];
  out.offset = static_cast<std::uint32_t>(h.first);
  out.distance = static_cast<std::uint32_t>(h.last - h.first);
  return true;
}

// Runs one term over the data; counts (and records) hits as the run asks.
bool SearchOneTerm(SearchState& st, Window& w, SearchTerm& term) {
  if (!term.kernel || term.data.length == 0) return false;
  const bool recording = st.singleRun && st.hitList;
  if (!st.countAll && !recording) {
    Hit h = term.kernel(w, term, 0);
    st.bytesSearched += h.found ? h.last + 1 : w.Size();
    return h.found;
  }
  bool found = false;
  std::uint64_t s = 0;
  for (;;) {
    Hit h = term.kernel(w, term, s);
    if (!h.found) break;
    found = true;
    if (recording && !RecordHit(*st.hitList, h)) break;
    ++st.lastHitCount;
    s = (recording || term.restart == Restart::AfterHit) ? h.last + 1 : h.first + 1;
  }
  st.bytesSearched += w.Size();
  return found;
}

bool TermValue(SearchState& st, Window& w, SearchTerm& term) {
  if (!term.evaluated) {
    bool found = SearchOneTerm(st, w, term);
    term.value = term.unary == '-' ? !found : found;
    term.evaluated = true;
  }
  return term.value;
}

// The folding, delimiters and word test of the run.
KernelContext RunContext(const SearchState& st) {
  KernelContext ctx;
  ctx.fold = st.fold;
  ctx.delimiter = st.delimiter;
  ctx.wholeWords = st.wholeWords;
  return ctx;
}

// The length of the longest pattern a search of the terms looks for.
std::size_t LongestPattern(const CompiledText& c) {
  std::size_t longest = 0;
  for (const auto& t : c.terms) {
    if (t.data.kind != kParts) longest = std::max<std::size_t>(longest, t.data.length);
    for (const auto& part : t.parts) longest = std::max<std::size_t>(longest, part.length);
  }
  return longest;
}

// Searches the data the window shows as the content of one file; sets st.lastHitCount. Every
// term is searched from the start of the data.
bool SearchWindow(SearchState& st, Window& w) {
  st.lastHitCount = 0;
  auto& c = st.compiled;
  if (!c.contentSearch || c.terms.empty()) return false;

  if (!c.expression) {
    SearchTerm* term = &c.terms[0];
    for (auto& t : c.terms)
      if (t.data.length != 0) {
        term = &t;
        break;
      }
    bool found = SearchOneTerm(st, w, *term);
    return term->unary == '-' ? !found : found;
  }

  for (auto& t : c.terms) t.evaluated = false;
  std::vector<char> values(c.steps.size(), 0);
  auto value = [&](const ExprRef& r) -> bool {
    if (r.isTerm) return r.index >= 0 && TermValue(st, w, c.terms[static_cast<std::size_t>(r.index)]);
    return r.index >= 0 && values[static_cast<std::size_t>(r.index)];
  };
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const ExprStep& step = c.steps[i];
    bool l = value(step.left);
    bool r = value(step.right);
    switch (step.op) {
      case '|': values[i] = l || r; break;
      case '+': values[i] = l && r; break;
      case '-': values[i] = l && !r; break;
      default: values[i] = 0; break;
    }
  }
  bool result = value(c.result);
  for (auto& t : c.terms) TermValue(st, w, t);
  return result;
}

}  // namespace

void PrepareTerms(SearchState& st) {
  BuildFoldTable(st.fold, st.oem);
  for (auto& term : st.compiled.terms) PrepareTerm(term, st.caseSensitive, st.fold);
}

bool SearchData(SearchState& st, const unsigned char* data, std::size_t n) {
  KernelContext block = RunContext(st);
  block.data = data;
  block.n = n;
  Window w(block);
  return SearchWindow(st, w);
}

void SetReadStep(std::size_t bytes) { g_readStep = bytes ? bytes : kReadStep; }

namespace {

// Reads the whole file into the buffer in large reads; false when it cannot be read, is
// empty or larger than the limit (4 GiB - 1 at most), tooLarge telling the last.
bool ReadToEnd(win::HANDLE h, std::vector<unsigned char>& buffer, std::size_t& have,
               std::size_t limit = 0xFFFFFFFFu, bool* tooLarge = nullptr) {
  const std::size_t kLimit = std::min<std::size_t>(limit, 0xFFFFFFFFu);
  have = 0;
  bool asked = false;
  try {
    if (buffer.size() < (1u << 16)) buffer.resize(1u << 16);
    for (;;) {
      if (have == buffer.size()) {
        if (have >= kLimit) {
          unsigned char more;
          win::DWORD got = 0;
          if (!win::ReadFile(h, &more, 1, &got, nullptr)) return false;
          if (got != 0 && tooLarge) *tooLarge = true;
          return got == 0;
        }
        // A file larger than the buffer: sized by its length once, then by doubling.
        win::LARGE_INTEGER size{};
        std::size_t grown = buffer.size() > kLimit / 2 ? kLimit : buffer.size() * 2;
        if (!asked && win::GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
            static_cast<std::uint64_t>(size.QuadPart) >= have)
          grown = static_cast<std::uint64_t>(size.QuadPart) >= kLimit
                      ? kLimit
                      : static_cast<std::size_t>(size.QuadPart) + 1;
        asked = true;
        buffer.resize(std::max(grown, have + 1));
      }
      const auto want = static_cast<win::DWORD>(std::min<std::size_t>(buffer.size() - have, 1u << 30));
      win::DWORD got = 0;
      if (!win::ReadFile(h, buffer.data() + have, want, &got, nullptr)) return false;
      have += got;
      if (got < want) break;  // ReadFile stops short only at the end
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return have != 0;
}

win::HANDLE OpenToSearch(const char* path) {
  return win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                          win::FILE_FLAG_RANDOM_ACCESS, nullptr);
}

}  // namespace

bool SearchFile(SearchState& st, const char* path, const win::WIN32_FIND_DATAA& fd, bool sizeListed) {
  st.lastHitCount = 0;
  // Folders and links are not opened; the platform refuses pipes and devices.
  if (fd.dwFileAttributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  const std::uint64_t listed = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  if (sizeListed && listed == 0) return false;
  win::HANDLE h = OpenToSearch(path);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  // The listed size is read (a file that shrank meanwhile ends early), else the file to its
  // end; in steps through one buffer, so memory does not grow with the file.
  bool hit = false;
  try {
    Window w(h, sizeListed ? listed : kNoLimit, st.fileBuffer, g_readStep,
             LongestPattern(st.compiled), RunContext(st));
    w.Load(0);
    if (w.ctx.n != 0) hit = SearchWindow(st, w);
    // Without a listed size a file that cannot be read to its end has no hit.
    if (!sizeListed && w.failed) {
      hit = false;
      st.lastHitCount = 0;
    }
  } catch (const std::bad_alloc&) {
    hit = false;
  }
  win::CloseHandle(h);
  return hit;
}

void ReadAhead(const char* path, FileRead& out) {
  out.state = FileRead::kLeft;
  win::HANDLE h = OpenToSearch(path);
  if (h == win::INVALID_HANDLE_VALUE) {
    out.state = FileRead::kUnread;
    return;
  }
  bool tooLarge = false;
  const bool read = ReadToEnd(h, out.data, out.size, kMostReadAhead, &tooLarge);
  win::CloseHandle(h);
  out.state = read ? FileRead::kRead : tooLarge ? FileRead::kLeft : FileRead::kUnread;
}

bool SearchRead(SearchState& st, const FileRead& file) {
  st.lastHitCount = 0;
  return file.state == FileRead::kRead && SearchData(st, file.data.data(), file.size);
}

}  // namespace search
