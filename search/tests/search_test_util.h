// Helpers of the search tests: compiling texts through the run state and describing terms.
#pragma once
#include <cstdio>
#include <string>

#include "content.h"
#include "search_state.h"
#include "term_compile.h"

namespace searchtest {

// Prepares the global run state for a text as an Init call does; returns the status.
inline std::int32_t Prepare(const char* text, std::uint32_t flags,
                            const char* delimiters = nullptr) {
  auto& st = search::State();
  st.compiled.Clear();
  search::ClearRunState();
  SearchOptions o{};
  o.flags = flags;
  o.delimiters = delimiters;
  search::DecodeOptions(o);
  search::CompileForRun(st, text);
  return st.status;
}

inline std::string Escape(const unsigned char* p, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '\\') {
      r.push_back(static_cast<char>(p[i]));
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", p[i]);
      r += b;
    }
  }
  return r;
}

// Terms in compile order: unary ('.' for none), kind, ':' and the pattern; parts in [].
inline std::string Describe(const search::CompiledText& c) {
  std::string r;
  for (const auto& t : c.terms) {
    if (!r.empty()) r += ' ';
    r += t.unary ? static_cast<char>(t.unary) : '.';
    r += std::to_string(t.data.kind) + ":" + Escape(t.data.pattern, t.data.length);
    if (!t.parts.empty()) {
      r += '[';
      for (std::size_t i = 0; i < t.parts.size(); ++i) {
        if (i) r += ',';
        r += std::to_string(t.parts[i].kind) + ":" +
             Escape(t.parts[i].pattern, t.parts[i].length);
      }
      r += ']';
    }
  }
  if (c.contentSearch) r += " C";
  if (c.expression) r += " X";
  return r;
}

inline bool Search(const std::string& data) {
  return search::SearchData(search::State(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size());
}

}  // namespace searchtest
