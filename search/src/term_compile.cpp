#include "term_compile.h"

#include <algorithm>
#include <cstring>

#include "platform/win_codepage.h"
#include "search/search_api.h"

namespace search {

namespace {

struct OperatorEntry {
  const char* text;
  std::size_t length;
  char symbol;
  int priority;
};

// Looked up in this order; an entry matches when the text begins with it.
constexpr OperatorEntry kOperators[] = {
    {"|", 1, '|', 2},    {"+", 1, '+', 3},   {"-", 1, '-', 4},    {"(", 1, '(', 0},
    {")", 1, ')', 99},   {"OR", 2, '|', 2},  {"AND", 3, '+', 3},  {"NOT", 3, '-', 4},
    {"ODER", 4, '|', 2}, {"UND", 3, '+', 3}, {"NICHT", 5, '-', 4},
};

int Priority(char symbol) {
  switch (symbol) {
    case '|': return 2;
    case '+': return 3;
    case '-': return 4;
    case '(': return 0;
    default: return 99;
  }
}

const OperatorEntry* MatchOperator(const char* upper) {
  for (const auto& op : kOperators)
    if (std::strncmp(upper, op.text, op.length) == 0) return &op;
  return nullptr;
}

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBinaryOp(char c) { return c == '+' || c == '-' || c == '|'; }

struct Operand {
  std::string text;
  int unary = 0;
  bool combined = false;
  int id = 0;
  ExprRef ref;
};

class Parser {
 public:
  Parser(const std::string& text, const std::string& upper, bool compiling, TermFlags& flags,
         CompiledText& out)
      : text_(text), upper_(upper), compiling_(compiling), flags_(flags), out_(out) {}

  std::int32_t Run() {
    std::size_t p = 0;
    SkipWhite(p);
    bool expectOperand = true;
    bool seenOperand = false;
    int opsSinceOperand = 0;
    while (p < text_.size() && status_ == 0) {
      if (expectOperand) {
        std::string token;
        const OperatorEntry* lead = nullptr;
        if (!ReadToken(p, token, lead)) return status_;
        if (lead && token.size() == lead->length) {
          ops_.push_back(lead->symbol);
          ++operatorTokens_;
          ++opsSinceOperand;
        } else {
          if (token.size() >= kOperandSize) return status_ = SEARCH_ERR_TOOLONG;
          Operand o;
          o.text = token;
          if (!seenOperand) {
            if (!ops_.empty() && IsBinaryOp(ops_.back())) {
              o.unary = ops_.back();
              ops_.pop_back();
            }
          } else if (opsSinceOperand >= 2 && ops_.size() >= 2 && IsBinaryOp(ops_.back())) {
            char below = ops_[ops_.size() - 2];
            if (IsBinaryOp(below) || below == '(') {
              o.unary = ops_.back();
              ops_.pop_back();
            }
          }
          o.id = static_cast<int>(operands_.size());
          operands_.push_back(o);
          seenOperand = true;
          opsSinceOperand = 0;
          expectOperand = false;
        }
      } else {
        const OperatorEntry* op = MatchOperator(upper_.c_str() + p);
        if (!op) return status_ = SEARCH_ERR_SYNTAX;
        p += op->length;
        ++operatorTokens_;
        if (op->symbol == ')') {
          for (;;) {
            if (ops_.empty()) return status_ = SEARCH_ERR_SYNTAX;
            char top = ops_.back();
            ops_.pop_back();
            if (!Reduce(top)) return status_;
            if (top == '(') break;
          }
        } else {
          while (!ops_.empty() && Priority(ops_.back()) >= op->priority) {
            char top = ops_.back();
            ops_.pop_back();
            if (!Reduce(top)) return status_;
          }
          ops_.push_back(op->symbol);
          ++opsSinceOperand;
          expectOperand = true;
        }
      }
      SkipWhite(p);
    }
    if (status_ != 0) return status_;
    while (operands_.size() > 1) {
      if (ops_.empty()) return status_ = SEARCH_ERR_SYNTAX;
      char top = ops_.back();
      ops_.pop_back();
      if (!Reduce(top)) return status_;
    }
    if (!ops_.empty() || operands_.empty()) return status_ = SEARCH_ERR_OPERANDS;
    if (!CompileOperand(operands_.back())) return status_;
    out_.result = operands_.back().ref;
    return status_;
  }

  int OperatorTokens() const { return operatorTokens_; }

 private:
  void SkipWhite(std::size_t& p) const {
    while (p < text_.size() && IsWhite(text_[p])) ++p;
  }

  // Reads one operand token; lead is the operator that matched at the token's start.
  bool ReadToken(std::size_t& p, std::string& token, const OperatorEntry*& lead) {
    const std::size_t start = p;
    bool quoted = false;
    lead = nullptr;
    while (p < text_.size()) {
      char c = text_[p];
      if (c == '"') {
        if (p + 2 < text_.size() && text_[p + 1] == '"' && text_[p + 2] == '"') {
          token.append(text_, p, 3);
          p += 3;
        } else {
          quoted = !quoted;
          token.push_back(c);
          ++p;
        }
      } else {
        if (!quoted) {
          if (IsWhite(c)) break;
          const OperatorEntry* op = MatchOperator(upper_.c_str() + p);
          if (op) {
            if (p == start) {
              lead = op;
              if (op->length == 1) {
                token.push_back(c);
                ++p;
                return true;
              }
              std::size_t after = p + op->length;
              if (after < text_.size() && IsWhite(text_[after])) {
                token.append(text_, p, op->length);
                p = after;
                return true;
              }
            } else if (op->length == 1) {
              break;
            }
          }
        }
        token.push_back(c);
        ++p;
      }
      if (token.size() >= kTokenSize) {
        status_ = SEARCH_ERR_TOOLONG;
        return false;
      }
    }
    return true;
  }

  bool CompileOperand(Operand& o) {
    if (o.combined) return true;
    o.combined = true;
    if (!compiling_) return true;
    SearchTerm term;
    status_ = CompileTerm(o.text, o.unary, o.id, flags_, term);
    if (status_ != 0) return false;
    out_.terms.push_back(std::move(term));
    o.ref = {true, static_cast<int>(out_.terms.size() - 1)};
    return true;
  }

  bool Reduce(char op) {
    if (operands_.empty()) {
      status_ = SEARCH_ERR_OPERANDS;
      return false;
    }
    Operand right = operands_.back();
    operands_.pop_back();
    if (operands_.empty()) {
      // A bracketed operand met alone.
      if (!CompileOperand(right)) return false;
      operands_.push_back(right);
      return true;
    }
    Operand left = operands_.back();
    operands_.pop_back();
    if (!CompileOperand(right) || !CompileOperand(left)) return false;
    if (compiling_) out_.steps.push_back({IsBinaryOp(op) ? op : '(', left.ref, right.ref});
    if (IsBinaryOp(op)) {
      Operand c;
      c.combined = true;
      c.id = left.id;
      c.ref = {false, static_cast<int>(out_.steps.size()) - 1};
      operands_.push_back(c);
    } else {
      operands_.push_back(left);
      operands_.push_back(right);
    }
    return true;
  }

  const std::string& text_;
  const std::string& upper_;
  bool compiling_;
  TermFlags& flags_;
  CompiledText& out_;
  std::vector<char> ops_;
  std::vector<Operand> operands_;
  int operatorTokens_ = 0;
  std::int32_t status_ = 0;
};

std::int32_t CheckQuotesAndParens(const std::string& upper) {
  int open = 0, close = 0;
  std::size_t i = 0;
  while (i < upper.size()) {
    char c = upper[i];
    if (c == '"') {
      if (i + 2 < upper.size() && upper[i + 1] == '"' && upper[i + 2] == '"') {
        i += 3;
        continue;
      }
      std::size_t end = upper.find('"', i + 1);
      if (end == std::string::npos) return SEARCH_ERR_QUOTE;
      i = end + 1;
      continue;
    }
    if (c == '(') ++open;
    if (c == ')') ++close;
    ++i;
  }
  if (open > close) return SEARCH_ERR_OPENPAREN;
  if (close > open) return SEARCH_ERR_CLOSEPAREN;
  return 0;
}

bool QuotedAt(const std::string& t, std::size_t i) {
  return i > 0 && i + 1 < t.size() && t[i - 1] == '"' && t[i + 1] == '"';
}

// Removes the quoting of a piece without unquoted '*'. keepQuotedQm keeps "?" as three bytes.
std::string Unquote(const std::string& t, bool keepQuotedQm) {
  std::string r;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '"' && i + 2 < t.size() && (t[i + 1] == '*' || t[i + 1] == '?') &&
        t[i + 2] == '"') {
      if (t[i + 1] == '?' && keepQuotedQm)
        r.append(t, i, 3);
      else
        r.push_back(t[i + 1]);
      i += 3;
    } else if (t[i] == '"' && i + 2 < t.size() && t[i + 1] == '"' && t[i + 2] == '"') {
      r.push_back('"');
      i += 3;
    } else if (t[i] == '"') {
      ++i;
    } else {
      r.push_back(t[i++]);
    }
  }
  return r;
}

int KindOfPiece(const std::string& t) {
  bool bare = false, quoted = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '?') continue;
    if (QuotedAt(t, i))
      quoted = true;
    else
      bare = true;
  }
  if (bare && quoted) return kQuotedWildcard;
  if (bare) return kWildcard;
  return kPlain;
}

// Fills a pattern from a piece of text; false when it does not fit.
bool FillPiece(const std::string& piece, PatternData& pd) {
  pd.kind = KindOfPiece(piece);
  std::string pattern = Unquote(piece, pd.kind == kQuotedWildcard);
  if (pattern.size() > kPatternSize) return false;
  std::memcpy(pd.pattern, pattern.data(), pattern.size());
  pd.length = static_cast<std::uint32_t>(pattern.size());
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void CompiledText::Clear() {
  text.clear();
  upper.clear();
  terms.clear();
  steps.clear();
  result = {};
  contentSearch = false;
  expression = false;
}

std::int32_t ParseByteString(const std::string& text, std::vector<unsigned char>& bytes) {
  std::string u = text;
  if (!u.empty()) win::CharUpperBuffA(u.data(), static_cast<win::DWORD>(u.size()));
  bool binary = false;
  std::string digits;
  if (!u.empty() && u.front() == 'B') {
    binary = true;
    digits = u.substr(1);
  } else if (!u.empty() && u.back() == 'B') {
    binary = true;
    digits = u.substr(0, u.size() - 1);
  } else if (!u.empty() && u.back() == 'H') {
    digits = u.substr(0, u.size() - 1);
  } else if (!u.empty() && u.front() == '$') {
    digits = u.substr(1);
  } else if (u.size() >= 2 && u[0] == '0' && u[1] == 'X') {
    digits = u.substr(2);
  } else {
    digits = u;
  }
  bytes.clear();
  if (binary) {
    for (char c : digits)
      if (c != '0' && c != '1') return SEARCH_ERR_BINDIGIT;
    if (digits.size() % 8) digits.insert(0, 8 - digits.size() % 8, '0');
    for (std::size_t i = 0; i < digits.size(); i += 8) {
      unsigned v = 0;
      for (std::size_t j = 0; j < 8; ++j) v = (v << 1) | static_cast<unsigned>(digits[i + j] - '0');
      bytes.push_back(static_cast<unsigned char>(v));
    }
  } else {
    for (char c : digits)
      if (HexValue(c) < 0) return SEARCH_ERR_HEXDIGIT;
    if (digits.size() % 2) digits.insert(0, 1, '0');
    for (std::size_t i = 0; i < digits.size(); i += 2)
      bytes.push_back(static_cast<unsigned char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
  }
  return 0;
}

std::int32_t CompileTerm(const std::string& text, int unary, int operandId, TermFlags& flags,
                         SearchTerm& term) {
  if (text.size() >= kWorkSize) return SEARCH_ERR_TOOLONG;
  std::string t = text;
  term.unary = unary;
  term.operandId = operandId;
  term.data.kind = kPlain;
  term.data.length = 0;

  if (flags.byteString) {
    flags.oem = flags.caseSensitive = flags.wholeWords = false;
    std::vector<unsigned char> bytes;
    std::int32_t st = ParseByteString(t, bytes);
    if (st != 0) return st;
    if (bytes.size() > kPatternSize) return SEARCH_ERR_TOOLONG;
    if (!bytes.empty()) std::memcpy(term.data.pattern, bytes.data(), bytes.size());
    term.data.length = static_cast<std::uint32_t>(bytes.size());
    term.byteString = true;
    return 0;
  }

  if (!flags.wholeWords) {
    if (!t.empty() && t.front() == '*') t.erase(0, 1);
    if (!t.empty() && t.back() == '*') t.pop_back();
  }

  if (flags.unicode) {
    flags.oem = flags.caseSensitive = flags.wholeWords = false;
    term.unicode = true;
    if (t.empty()) return 0;
    if (t.size() > kPatternSize / 2) return SEARCH_ERR_TOOLONG;
    win::WCHAR wide[kPatternSize / 2];
    constexpr win::DWORD kPrecomposed = 0x1;
    int count = win::MultiByteToWideChar(win::CP_ACP, kPrecomposed, t.data(),
                                         static_cast<int>(t.size()), wide,
                                         static_cast<int>(kPatternSize / 2));
    if (count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
      term.data.pattern[2 * i] = static_cast<unsigned char>(wide[i] & 0xFF);
      term.data.pattern[2 * i + 1] = static_cast<unsigned char>(wide[i] >> 8);
    }
    term.data.length = static_cast<std::uint32_t>(2 * count);
    return 0;
  }

  if (!t.empty()) {
    if (!flags.caseSensitive) win::CharLowerBuffA(t.data(), static_cast<win::DWORD>(t.size()));
    if (flags.oem) {
      std::string o(t.size(), '\0');
      win::CharToOemBuffA(t.data(), o.data(), static_cast<win::DWORD>(t.size()));
      t = o;
    }
  }
  if (t.empty()) return 0;

  std::vector<std::size_t> stars;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '*' && !QuotedAt(t, i)) stars.push_back(i);

  if (stars.empty()) {
    if (!FillPiece(t, term.data)) return SEARCH_ERR_TOOLONG;
    return 0;
  }

  // Kind 2: the term keeps the whole text, the parts are the pieces between stars.
  if (t.size() > kPatternSize) return SEARCH_ERR_TOOLONG;
  term.data.kind = kParts;
  std::memcpy(term.data.pattern, t.data(), t.size());
  term.data.length = static_cast<std::uint32_t>(t.size());
  term.parts.reserve(stars.size() + 1);
  std::size_t from = 0;
  for (std::size_t k = 0; k <= stars.size(); ++k) {
    std::size_t to = k < stars.size() ? stars[k] : t.size();
    if (k == stars.size() && from == t.size()) break;  // a star at the very end
    SearchTermPart part;
    if (!FillPiece(t.substr(from, to - from), part)) return SEARCH_ERR_TOOLONG;
    term.parts.push_back(part);
    from = to + 1;
  }
  return 0;
}

bool IsExpression(const std::string& text, const std::string& upper) {
  if (text.find(' ') == std::string::npos) return false;
  static const char* const kWords[] = {"NICHT", "NOT", "-", "UND", "AND", "+", "ODER", "OR", "|"};
  for (const char* w : kWords) {
    std::size_t pos = upper.find(w);
    if (pos != std::string::npos && (pos == 0 || upper[pos - 1] != '"')) return true;
  }
  return false;
}

std::int32_t CompileSearchText(const char* text, TermFlags& flags, CompiledText& out) {
  out.Clear();
  if (!text || !*text) return 0;
  out.text = text;
  out.upper = out.text;
  win::CharUpperBuffA(out.upper.data(), static_cast<win::DWORD>(out.upper.size()));

  if (!IsExpression(out.text, out.upper)) {
    SearchTerm term;
    std::int32_t st = CompileTerm(out.text, 0, 0, flags, term);
    if (st != 0) return st;
    out.contentSearch = term.data.length != 0;
    out.terms.push_back(std::move(term));
    out.result = {true, 0};
    return 0;
  }

  std::int32_t st = CheckQuotesAndParens(out.upper);
  if (st != 0) return st;
  {
    CompiledText dry;
    TermFlags dryFlags = flags;
    Parser check(out.text, out.upper, false, dryFlags, dry);
    st = check.Run();
    if (st != 0) return st;
    out.terms.reserve(static_cast<std::size_t>(std::max(2, 2 * check.OperatorTokens())));
  }
  Parser parse(out.text, out.upper, true, flags, out);
  st = parse.Run();
  if (st != 0) return st;
  int nonEmpty = 0;
  for (const auto& t : out.terms)
    if (t.data.length != 0) ++nonEmpty;
  out.contentSearch = nonEmpty >= 1;
  out.expression = nonEmpty >= 2;
  return 0;
}

}  // namespace search
