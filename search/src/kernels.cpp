#include "kernels.h"

#include <algorithm>
#include <cstring>

#include "platform/win_codepage.h"
#include "window.h"

namespace search {

namespace {

inline bool WordOk(const KernelContext& c, std::size_t a, std::size_t b) {
  return (a == 0 || c.delimiter[c.data[a - 1]]) && (b + 1 >= c.n || c.delimiter[c.data[b + 1]]);
}

template <bool Folded>
inline unsigned char At(const KernelContext& c, std::size_t i) {
  if constexpr (Folded)
    return c.fold[c.data[i]];
  else
    return c.data[i];
}

template <bool Folded>
Hit OneByte(const KernelContext& c, const PatternData& pd, std::size_t s, std::size_t end,
            bool ww) {
  const unsigned char b = pd.pattern[0];
  for (std::size_t w = s; w < end; ++w) {
    if constexpr (!Folded) {
      const void* p = std::memchr(c.data + w, b, end - w);
      if (!p) return {};
      w = static_cast<std::size_t>(static_cast<const unsigned char*>(p) - c.data);
    } else if (At<Folded>(c, w) != b) {
      continue;
    }
    if (!ww || WordOk(c, w, w)) return {true, w, w};
  }
  return {};
}

template <bool Folded>
Hit QuickSearch(const KernelContext& c, const PatternData& pd, std::size_t s, std::size_t end,
                bool ww) {
  const std::size_t m = pd.length;
  const std::size_t L = end - m;
  const unsigned char* P = pd.pattern;
  const unsigned char last = P[m - 1];
  const std::size_t g = pd.guard;
  std::size_t w = s;
  while (w <= L) {
    if (At<Folded>(c, w + m - 1) != last) {
      if (w == L) return {};
      w += pd.shift[At<Folded>(c, w + m)];
      continue;
    }
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(m) - 2;
    while (i >= 0 && At<Folded>(c, w + static_cast<std::size_t>(i)) == P[i]) --i;
    if (i < 0 && (!ww || WordOk(c, w, w + m - 1))) return {true, w, w + m - 1};
    if (w + g >= L) return {};
    w = w + g + pd.shift[At<Folded>(c, w + g + m)];
  }
  return {};
}

// Scans for the pattern's rarest byte with memchr and compares the whole pattern there.
template <bool Folded>
Hit RareByte(const KernelContext& c, const PatternData& pd, std::size_t s, std::size_t end,
             bool ww) {
  const std::size_t m = pd.length;
  const std::size_t L = end - m;  // the last start
  const unsigned char* P = pd.pattern;
  const unsigned char* base = c.data + pd.rare;  // base[w]: the rare byte of a match at w
  const std::size_t count = L + 1;               // base[0 .. count) is scanned
  // The next place of each of the rare bytes at or after the scan (count: none).
  std::size_t next[2] = {0, 0};
  bool known[2] = {false, pd.rareCount < 2};
  if (pd.rareCount < 2) next[1] = count;
  std::size_t w = s;
  while (w <= L) {
    for (int b = 0; b < 2; ++b)
      if (!known[b] || next[b] < w) {
        const void* q = std::memchr(base + w, pd.rareBytes[b], count - w);
        next[b] = q ? static_cast<std::size_t>(static_cast<const unsigned char*>(q) - base) : count;
        known[b] = true;
      }
    w = std::min(next[0], next[1]);
    if (w >= count) return {};
    bool same;
    if constexpr (Folded) {
      std::size_t i = 0;
      while (i < m && c.fold[c.data[w + i]] == P[i]) ++i;
      same = i == m;
    } else {
      same = std::memcmp(c.data + w, P, m) == 0;
    }
    if (same && (!ww || WordOk(c, w, w + m - 1))) return {true, w, w + m - 1};
    ++w;
  }
  return {};
}

template <bool Folded>
Hit Wildcard(const KernelContext& c, const PatternData& pd, std::size_t s, std::size_t end,
             bool ww) {
  const std::size_t m = pd.length;
  const std::size_t L = end - m;
  const unsigned char* P = pd.pattern;
  std::size_t w = s;
  while (w <= L) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(m) - 1;
    while (i >= 0 && (P[i] == '?' || At<Folded>(c, w + static_cast<std::size_t>(i)) == P[i])) --i;
    if (i < 0 && (!ww || WordOk(c, w, w + m - 1))) return {true, w, w + m - 1};
    if (w == L) return {};
    w += pd.shift[At<Folded>(c, w + m)];
  }
  return {};
}

template <bool Folded>
Hit QuotedWildcard(const KernelContext& c, const PatternData& pd, std::size_t s,
                   std::size_t end, bool ww) {
  const std::size_t k = pd.logicalLength;
  if (k == 0 || k > end) return {};
  for (std::size_t w = s; w + k <= end; ++w) {
    std::size_t j = 0;
    while (j < k && (pd.any[j] || At<Folded>(c, w + j) == pd.logical[j])) ++j;
    if (j == k && (!ww || WordOk(c, w, w + k - 1))) return {true, w, w + k - 1};
  }
  return {};
}

template <bool Folded>
Hit Dispatch(const KernelContext& c, const PatternData& pd, std::size_t s, std::size_t end,
             bool ww) {
  if (pd.kind == kQuotedWildcard) return QuotedWildcard<Folded>(c, pd, s, end, ww);
  const std::size_t m = pd.length;
  if (m == 0 || end > c.n || m > end || s > end - m) return {};
  if (pd.kind == kWildcard) return Wildcard<Folded>(c, pd, s, end, ww);
  if (m == 1 && !Folded) return OneByte<Folded>(c, pd, s, end, ww);
  if (pd.rareCount != 0) return RareByte<Folded>(c, pd, s, end, ww);
  if (m == 1) return OneByte<Folded>(c, pd, s, end, ww);
  return QuickSearch<Folded>(c, pd, s, end, ww);
}

Hit TermKernelExact(Window& w, const SearchTerm& t, std::uint64_t s) {
  return FindPattern(w, t.data, s, kNoLimit, false, w.ctx.wholeWords);
}
Hit TermKernelFolded(Window& w, const SearchTerm& t, std::uint64_t s) {
  return FindPattern(w, t.data, s, kNoLimit, true, w.ctx.wholeWords);
}
Hit PartsKernelExact(Window& w, const SearchTerm& t, std::uint64_t s) {
  return SearchParts(w, t, s, false);
}
Hit PartsKernelFolded(Window& w, const SearchTerm& t, std::uint64_t s) {
  return SearchParts(w, t, s, true);
}

// How common a byte is in text and data (higher: more common).
int Commonness(unsigned char c) {
  static const char kLower[] = "etaoinsrhldcumfpgwybvkxjqz";
  static const char kUpper[] = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
  if (c == ' ' || c == 0) return 100;
  if (const char* p = std::strchr(kLower, c); p && c) return 90 - static_cast<int>(p - kLower);
  if (c == '\n' || c == '\r' || c == '\t' || c == 0xFF) return 60;
  if (const char* p = std::strchr(kUpper, c); p && c) return 55 - static_cast<int>(p - kUpper);
  if (c == '.' || c == ',' || c == '-' || c == '_' || c == '/' || c == '\\' || c == ':') return 25;
  if (c >= '0' && c <= '9') return 20;
  if (c < 0x20) return 10;
  return c < 0x80 ? 15 : 5;
}

// The byte of a plain pattern to scan for: the least common whose folding class has at most
// two bytes (a folded search scans for each byte that folds to it).
void ChooseRareByte(PatternData& pd, const unsigned char* fold) {
  int best = 1 << 30;
  for (std::uint32_t i = 0; i < pd.length; ++i) {
    const unsigned char b = pd.pattern[i];
    unsigned char bytes[2];
    std::uint32_t count = 0;
    if (!fold) {
      bytes[count++] = b;
    } else {
      for (int x = 0; x < 256; ++x)
        if (fold[x] == b) {
          if (count == 2) {
            count = 3;
            break;
          }
          bytes[count++] = static_cast<unsigned char>(x);
        }
      if (count == 0 || count > 2) continue;  // no byte folds to it, or too many
    }
    int score = 0;
    for (std::uint32_t k = 0; k < count; ++k) score += Commonness(bytes[k]);
    if (score < best) {
      best = score;
      pd.rare = i;
      pd.rareCount = count;
      pd.rareBytes[0] = bytes[0];
      pd.rareBytes[1] = count > 1 ? bytes[1] : bytes[0];
    }
  }
}

}  // namespace

Hit SearchPattern(const KernelContext& ctx, const PatternData& pd, std::size_t start,
                  std::size_t end, bool folded, bool wholeWords) {
  if (end > ctx.n) end = ctx.n;
  if (start >= end) return {};
  return folded ? Dispatch<true>(ctx, pd, start, end, wholeWords)
                : Dispatch<false>(ctx, pd, start, end, wholeWords);
}

Hit FindPattern(Window& w, const PatternData& pd, std::uint64_t start, std::uint64_t end,
                bool folded, bool wholeWords) {
  for (std::uint64_t s = start;;) {
    w.Load(s);
    const std::uint64_t stop = std::min(end, w.End());
    if (s >= stop) return {};
    Hit h = SearchPattern(w.ctx, pd, static_cast<std::size_t>(s - w.base),
                          static_cast<std::size_t>(stop - w.base), folded, wholeWords);
    h.first += w.base;
    h.last += w.base;
    // Everything up to end, and the byte after it for the word test, is in the window.
    if (w.atEnd || end < w.End()) return h.found ? h : Hit{};
    // A hit that starts before this place ends, with the byte after it, inside the window;
    // a later one is looked for again in the next window.
    const std::uint64_t complete = w.End() - pd.length;
    if (h.found && h.first < complete) return h;
    s = std::max(s, complete);
  }
}

Hit SearchParts(Window& w, const SearchTerm& term, std::uint64_t start, bool folded) {
  const auto& parts = term.parts;
  std::size_t firstIdx = 0;
  while (firstIdx < parts.size() && parts[firstIdx].length == 0) ++firstIdx;
  if (firstIdx == parts.size()) return {};

  if (!w.ctx.wholeWords) {
    std::uint64_t pos = start;
    Hit result;
    for (std::size_t k = firstIdx; k < parts.size(); ++k) {
      if (parts[k].length == 0) continue;
      Hit h = FindPattern(w, parts[k], pos, kNoLimit, folded, false);
      if (!h.found) return {};
      if (!result.found) result.first = h.first;
      result.found = true;
      result.last = h.last;
      pos = h.last + 1;
    }
    return result;
  }

  // The first part begins a word, the others follow it inside that word. After a first part
  // whose word does not hold the rest, the search goes on right after that first part, which
  // may lie windows back.
  std::uint64_t pos = start;
  for (;;) {
    Hit h = FindPattern(w, parts[firstIdx], pos, kNoLimit, folded, false);
    if (!h.found) return {};
    pos = h.last + 1;
    if (h.first != 0 && !w.ctx.delimiter[w.At(h.first - 1)]) continue;
    std::uint64_t wordEnd = pos;
    for (bool more = true; more;) {
      w.Load(wordEnd);
      const unsigned char* d = w.ctx.data;
      std::size_t i = static_cast<std::size_t>(wordEnd - w.base);
      while (i < w.ctx.n && !w.ctx.delimiter[d[i]]) ++i;
      wordEnd = w.base + i;
      more = i == w.ctx.n && !w.atEnd;
    }
    std::uint64_t p = pos;
    Hit result = h;
    bool all = true;
    for (std::size_t k = firstIdx + 1; k < parts.size() && all; ++k) {
      if (parts[k].length == 0) continue;
      Hit r = FindPattern(w, parts[k], p, wordEnd, folded, false);
      if (!r.found) {
        all = false;
        break;
      }
      result.last = r.last;
      p = r.last + 1;
    }
    if (all) return result;
  }
}

void PreparePattern(PatternData& pd, const unsigned char* fold) {
  const std::size_t m = pd.length;
  const unsigned char* P = pd.pattern;
  pd.rareCount = 0;
  if (pd.kind == kPlain) ChooseRareByte(pd, fold);
  if (pd.kind == kWildcard) {
    std::size_t lastQ = 0;
    bool haveQ = false;
    for (std::size_t i = 0; i < m; ++i)
      if (P[i] == '?') {
        lastQ = i;
        haveQ = true;
      }
    for (auto& e : pd.shift) e = 1;
    for (std::size_t i = haveQ ? lastQ + 1 : 0; i < m; ++i)
      pd.shift[P[i]] = static_cast<std::uint32_t>(m - i);
    pd.guard = 0;
    return;
  }
  for (auto& e : pd.shift) e = static_cast<std::uint32_t>(m + 1);
  for (std::size_t i = 0; i < m; ++i) pd.shift[P[i]] = static_cast<std::uint32_t>(m - i);
  pd.guard = 0;
  if (m >= 2) {
    pd.guard = static_cast<std::uint32_t>(m - 1);
    for (std::size_t g = 0; g + 2 <= m; ++g)
      if (P[m - 1] == P[m - 2 - g]) {
        pd.guard = static_cast<std::uint32_t>(g);
        break;
      }
  }
  if (pd.kind == kQuotedWildcard) {
    // Read from the end: '"' '?' '"' is one literal '?', a bare '?' any byte.
    unsigned char rev[kPatternSize];
    bool revAny[kPatternSize];
    std::size_t k = 0;
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(m) - 1;
    while (i >= 0) {
      if (i >= 2 && P[i] == '"' && P[i - 1] == '?' && P[i - 2] == '"') {
        rev[k] = '?';
        revAny[k++] = false;
        i -= 3;
      } else {
        rev[k] = P[i];
        revAny[k++] = P[i] == '?';
        --i;
      }
    }
    for (std::size_t j = 0; j < k; ++j) {
      pd.logical[j] = rev[k - 1 - j];
      pd.any[j] = revAny[k - 1 - j];
    }
    pd.logicalLength = static_cast<std::uint32_t>(k);
  }
}

void PrepareTerm(SearchTerm& term, bool caseSensitive, const unsigned char* fold) {
  const bool exact = term.byteString || term.unicode || caseSensitive;
  term.folded = !exact;
  const unsigned char* classes = exact ? nullptr : fold;
  if (term.data.kind == kParts) {
    for (auto& part : term.parts) PreparePattern(part, classes);
    term.kernel = exact ? PartsKernelExact : PartsKernelFolded;
    term.restart = Restart::AfterHit;
    return;
  }
  PreparePattern(term.data, classes);
  term.kernel = exact ? TermKernelExact : TermKernelFolded;
  const bool plainMulti = term.data.kind == kPlain && term.data.length >= 2;
  term.restart = (plainMulti && !term.byteString) ? Restart::AfterFirstByte : Restart::AfterHit;
}

void BuildFoldTable(unsigned char fold[256], bool oem) {
  for (int c = 0; c < 256; ++c) {
    char b = static_cast<char>(c);
    if (oem) {
      char a;
      win::OemToCharBuffA(&b, &a, 1);
      b = a;
    }
    win::CharLowerBuffA(&b, 1);
    if (oem) {
      char o;
      win::CharToOemBuffA(&b, &o, 1);
      b = o;
    }
    fold[c] = static_cast<unsigned char>(b);
  }
  fold[0] = 0;
}

void BuildDelimiterTable(bool delimiter[256], const char* set) {
  for (int i = 0; i < 256; ++i) delimiter[i] = false;
  if (set && *set) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); *p; ++p)
      delimiter[*p] = true;
    return;
  }
  static const unsigned char kDefault[] = {0x20, 0x2E, 0x21, 0x3F, 0x2C, 0x3B, 0x3A, 0x2D, 0x5F,
                                           0x28, 0x29, 0x5B, 0x5D, 0x7B, 0x7D, 0x3D, 0x2A, 0x2B,
                                           0xA7, 0x24, 0x22, 0x27, 0x23, 0x25, 0x5C, 0x2F, 0x5E,
                                           0x7E, 0x3C, 0x3E, 0x7C, 0x40, 0x0A, 0x0D, 0x09};
  static_assert(sizeof(kDefault) == 35);
  for (unsigned char b : kDefault) delimiter[b] = true;
  delimiter[0] = true;
}

}  // namespace search
