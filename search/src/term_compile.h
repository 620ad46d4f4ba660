// Compiled search terms and the compiler of the search-term language.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace search {

constexpr std::size_t kPatternSize = 288;
constexpr std::size_t kOperandSize = 256;
constexpr std::size_t kTokenSize = 272;
constexpr std::size_t kWorkSize = 1024;

enum TermKind : int { kPlain = 0, kWildcard = 1, kParts = 2, kQuotedWildcard = 4 };

// Pattern bytes with the tables a kernel needs; one per term or part.
struct PatternData {
  unsigned char pattern[kPatternSize] = {};
  std::uint32_t length = 0;
  int kind = kPlain;
  std::uint32_t shift[256] = {};
  std::uint32_t guard = 0;
  // Kind 4: the pattern read as logical bytes, '?' without quotes as "any".
  unsigned char logical[kPatternSize] = {};
  bool any[kPatternSize] = {};
  std::uint32_t logicalLength = 0;
  // Plain patterns: the position of the byte the scan looks for first and the bytes that
  // match it (two when the folding maps two bytes to it); 0 bytes: no such scan.
  std::uint32_t rare = 0;
  unsigned char rareBytes[2] = {};
  std::uint32_t rareCount = 0;
};

using SearchTermPart = PatternData;

class Window;
struct SearchTerm;
struct Hit {
  bool found = false;
  std::uint64_t first = 0;  // first byte of the hit
  std::uint64_t last = 0;   // last byte of the hit
};
using PatternKernel = Hit (*)(Window& w, const SearchTerm& term, std::uint64_t start);

enum class Restart { AfterHit, AfterFirstByte };

struct SearchTerm {
  PatternKernel kernel = nullptr;
  PatternData data;
  int unary = 0;  // '-' negates; 0, '+' and '|' leave the result
  bool evaluated = false;
  bool value = false;
  int operandId = 0;
  std::vector<SearchTermPart> parts;  // kind 2 only
  bool byteString = false;
  bool unicode = false;
  bool folded = false;
  Restart restart = Restart::AfterHit;
};

// A value of the expression: a term or the result of an earlier step.
struct ExprRef {
  bool isTerm = true;
  int index = -1;
};

// One reduction of the parse, in the order the parse made it. Op '(' combines nothing; its
// operands are only searched there.
struct ExprStep {
  char op = 0;
  ExprRef left, right;
};

// The flags the compiler reads and may switch off for the rest of the run.
struct TermFlags {
  bool caseSensitive = false;
  bool wholeWords = false;
  bool oem = false;
  bool unicode = false;
  bool byteString = false;
};

struct CompiledText {
  std::string text;
  std::string upper;
  std::vector<SearchTerm> terms;
  std::vector<ExprStep> steps;
  ExprRef result;
  bool contentSearch = false;
  bool expression = false;
  void Clear();
};

// Compiles a search text (null or empty: no content search). Returns the status.
std::int32_t CompileSearchText(const char* text, TermFlags& flags, CompiledText& out);

// Compiles one operand text into a term. Returns the status.
std::int32_t CompileTerm(const std::string& text, int unary, int operandId, TermFlags& flags,
                         SearchTerm& term);

// Parses a byte string in hexadecimal or binary notation. Returns the status.
std::int32_t ParseByteString(const std::string& text, std::vector<unsigned char>& bytes);

// Whether the text is an expression rather than one plain term.
bool IsExpression(const std::string& text, const std::string& upper);

}  // namespace search
