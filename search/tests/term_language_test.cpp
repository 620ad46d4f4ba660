// The search-term language: statuses and compiled terms, and the boolean evaluation against
// an oracle.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "search_test_util.h"

namespace {

using searchtest::Describe;
using searchtest::Prepare;

struct TextCase {
  const char* text;
  std::uint32_t flags;
  std::int32_t status;
  const char* terms;  // Describe() of the compiled text, when status is 0
};

const TextCase kTexts[] = {
    // Plain terms and what makes a text an expression.
    {"e-mail", 0, 0, ".0:e-mail C"},
    {"e-mail address", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"\"e-mail address\"", 0, 0, ".0:e-mail address C"},
    {"brandt smith", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"\"brandt smith\"", 0, 0, ".0:brandt smith C"},
    {"( a )", 0, 0, ".0:( a ) C"},
    {"Hello Mum", 0, 0, ".0:hello mum C"},
    {"Hello World", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"ANDROID", 0, 0, ".0:android C"},
    {"", 0, 0, ""},
    // Operators, priorities and compile order (right operand before left).
    {"a OR b AND c", 0, 0, ".0:c .0:b .0:a C X"},
    {"(a OR b) AND c", 0, 0, ".0:b .0:a .0:c C X"},
    {"a oder b und c", 0, 0, ".0:c .0:b .0:a C X"},
    {"a | b + c", 0, 0, ".0:c .0:b .0:a C X"},
    {"NOT a", 0, 0, "-0:a C"},
    {"nicht a", 0, 0, "-0:a C"},
    {"a NOT b", 0, 0, ".0:b .0:a C X"},
    {"a NICHT b", 0, 0, ".0:b .0:a C X"},
    {"a - -b", 0, 0, "-0:b .0:a C X"},
    {"a AND NOT b", 0, 0, "-0:b .0:a C X"},
    {"NOT (a OR b)", 0, SEARCH_ERR_OPERANDS, nullptr},
    {"a NOT (b OR c)", 0, 0, ".0:c .0:b .0:a C X"},
    {"x ANDROID", 0, 0, ".0:roid .0:x C X"},
    {"a AND", 0, SEARCH_ERR_OPERANDS, nullptr},
    {"a OR b AND", 0, SEARCH_ERR_OPERANDS, nullptr},
    {"AND OR", 0, SEARCH_ERR_OPERANDS, nullptr},
    {"a OR (b) c", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"a OR x (b)", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"a ) OR ( b", 0, SEARCH_ERR_SYNTAX, nullptr},
    {"a OR \"b c\"", 0, 0, ".0:b c .0:a C X"},
    {"a OR \"\"", 0, 0, ".0: .0:a C"},
    // Quotes and parentheses.
    {"a OR \"b", 0, SEARCH_ERR_QUOTE, nullptr},
    {"(a OR b", 0, SEARCH_ERR_OPENPAREN, nullptr},
    {"a OR b)", 0, SEARCH_ERR_CLOSEPAREN, nullptr},
    {"\"(\" OR b", 0, 0, ".0:b .0:( C X"},
    {"a\"\"\"b", 0, 0, ".0:a\"b C"},
    // Stars and question marks.
    {"abc*", 0, 0, ".0:abc C"},
    {"*abc", 0, 0, ".0:abc C"},
    {"*abc", SO_WHOLEWORDS, 0, ".2:*abc[0:,0:abc] C"},
    {"ab*", SO_WHOLEWORDS, 0, ".2:ab*[0:ab] C"},
    {"a*b?c", 0, 0, ".2:a*b?c[0:a,1:b?c] C"},
    {"a**b", 0, 0, ".2:a**b[0:a,0:,0:b] C"},
    {"a\"*\"b", 0, 0, ".0:a*b C"},
    {"a\"?\"b", 0, 0, ".0:a?b C"},
    {"a?b", 0, 0, ".1:a?b C"},
    {"a?b\"?\"", 0, 0, ".4:a?b\"?\" C"},
    {"x*a?b\"?\"", 0, 0, ".2:x*a?b\"?\"[0:x,4:a?b\"?\"] C"},
    // Case, OEM and UTF-16.
    {"ABC", SO_CASESENSITIVE, 0, ".0:ABC C"},
    {"\xC4rger", SO_OEM, 0, ".0:\\x84rger C"},
    {"\xC4rger", 0, 0, ".0:\\xE4rger C"},
    {"Ab", SO_UNICODE, 0, ".0:A\\x00b\\x00 C"},
    {"a*?", SO_UNICODE | SO_WHOLEWORDS, 0, ".0:a\\x00*\\x00?\\x00 C"},
    // Byte strings.
    {"0x4142", SO_BYTESTRING, 0, ".0:AB C"},
    {"4142h", SO_BYTESTRING, 0, ".0:AB C"},
    {"$4142", SO_BYTESTRING, 0, ".0:AB C"},
    {"4142", SO_BYTESTRING, 0, ".0:AB C"},
    {"B0100000101000010", SO_BYTESTRING, 0, ".0:AB C"},
    {"0100000101000010b", SO_BYTESTRING, 0, ".0:AB C"},
    {"101b", SO_BYTESTRING, 0, ".0:\\x05 C"},
    {"BEEF", SO_BYTESTRING, SEARCH_ERR_BINDIGIT, nullptr},
    {"0x41G2", SO_BYTESTRING, SEARCH_ERR_HEXDIGIT, nullptr},
    {"414", SO_BYTESTRING, 0, ".0:\\x04\\x14 C"},
    {"0x", SO_BYTESTRING, 0, ".0:"},
    {"41 OR 0x42", SO_BYTESTRING, 0, ".0:B .0:A C X"},
    {"41 OR zz", SO_BYTESTRING, SEARCH_ERR_HEXDIGIT, nullptr},
};

TEST(TermLanguage, TextsGiveStatusesAndTerms) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(std::string("text: ") + c.text);
    ASSERT_EQ(Prepare(c.text, c.flags), c.status);
    if (c.status == 0) {
      EXPECT_EQ(Describe(search::State().compiled), c.terms);
    }
  }
}

TEST(TermLanguage, ByteStringAndUnicodeSwitchTextFlagsOff) {
  ASSERT_EQ(Prepare("4142", SO_BYTESTRING | SO_CASESENSITIVE | SO_WHOLEWORDS | SO_OEM), 0);
  auto& st = search::State();
  EXPECT_FALSE(st.caseSensitive || st.wholeWords || st.oem);
  ASSERT_EQ(Prepare("ab", SO_UNICODE | SO_CASESENSITIVE | SO_WHOLEWORDS | SO_OEM), 0);
  EXPECT_FALSE(st.caseSensitive || st.wholeWords || st.oem);
  ASSERT_EQ(Prepare("ab", SO_CASESENSITIVE | SO_WHOLEWORDS | SO_OEM), 0);
  EXPECT_TRUE(st.caseSensitive && st.wholeWords && st.oem);
}

TEST(TermLanguage, OverlongTextsFailWithoutOverrun) {
  const std::string x300(300, 'x');
  const std::string x289(289, 'x');
  const std::string x288(288, 'x');
  const struct {
    std::string text;
    std::uint32_t flags;
    std::int32_t status;
  } cases[] = {
      {x288, 0, 0},
      {x289, 0, SEARCH_ERR_TOOLONG},
      {std::string(2000, 'x'), 0, SEARCH_ERR_TOOLONG},
      {"a OR " + x300, 0, SEARCH_ERR_TOOLONG},
      {"a OR " + std::string(256, 'y'), 0, SEARCH_ERR_TOOLONG},
      {"a OR " + std::string(255, 'y'), 0, 0},
      {"\"" + x300 + " OR b\" OR c", 0, SEARCH_ERR_TOOLONG},
      {std::string(144, 'u'), SO_UNICODE, 0},
      {std::string(145, 'u'), SO_UNICODE, SEARCH_ERR_TOOLONG},
      {std::string(576, 'A'), SO_BYTESTRING, 0},
      {std::string(578, 'A'), SO_BYTESTRING, SEARCH_ERR_TOOLONG},
      {"a*" + x300, 0, SEARCH_ERR_TOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(Prepare(c.text.c_str(), c.flags), c.status);
  }
}

// The expected meaning of an expression built by the generator below.
class Oracle {
 public:
  Oracle(const std::vector<std::string>& tokens, unsigned present)
      : t_(tokens), present_(present) {}
  bool Eval() {
    bool v = Or();
    EXPECT_EQ(p_, t_.size());
    return v;
  }

 private:
  bool Or() {
    bool v = And();
    while (p_ < t_.size() && (t_[p_] == "OR" || t_[p_] == "|" || t_[p_] == "ODER")) {
      ++p_;
      bool r = And();
      v = v || r;
    }
    return v;
  }
  bool And() {
    bool v = Minus();
    while (p_ < t_.size() && (t_[p_] == "AND" || t_[p_] == "+" || t_[p_] == "UND")) {
      ++p_;
      bool r = Minus();
      v = v && r;
    }
    return v;
  }
  bool Minus() {
    bool v = Primary();
    while (p_ < t_.size() && (t_[p_] == "NOT" || t_[p_] == "-" || t_[p_] == "NICHT")) {
      ++p_;
      bool r = Primary();
      v = v && !r;
    }
    return v;
  }
  bool Primary() {
    if (t_[p_] == "(") {
      ++p_;
      bool v = Or();
      ++p_;  // ")"
      return v;
    }
    bool negate = false;
    if (t_[p_] == "NOT" || t_[p_] == "-" || t_[p_] == "NICHT") {
      negate = true;
      ++p_;
    }
    int var = t_[p_][0] - 'p';
    ++p_;
    bool v = (present_ >> var) & 1;
    return negate ? !v : v;
  }
  const std::vector<std::string>& t_;
  unsigned present_;
  std::size_t p_ = 0;
};

void Generate(std::mt19937& gen, int depth, std::vector<std::string>& out) {
  static const char* const kBinary[] = {"OR", "|", "ODER", "AND", "+", "UND", "NOT", "-", "NICHT"};
  static const char* const kVars[] = {"pp", "qq", "rr", "ss"};
  int operands = 1 + static_cast<int>(gen() % 3);
  for (int i = 0; i < operands; ++i) {
    if (i) out.push_back(kBinary[gen() % 9]);
    if (depth > 0 && gen() % 4 == 0) {
      out.push_back("(");
      Generate(gen, depth - 1, out);
      out.push_back(")");
    } else {
      if (gen() % 4 == 0) out.push_back(gen() % 2 ? "NOT" : "-");
      out.push_back(kVars[gen() % 4]);
    }
  }
}

TEST(TermLanguage, BooleanEvaluationAgreesWithTruthTable) {
  std::mt19937 gen(7);
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> tokens;
    Generate(gen, 2, tokens);
    std::string text;
    bool hasOperator = false;
    for (const auto& t : tokens) {
      text += (text.empty() ? "" : " ") + t;
      hasOperator |= t != "(" && t != ")" && !(t.size() == 2 && t[0] == t[1]);
    }
    if (!hasOperator) continue;  // a bracketed word alone is a plain term
    SCOPED_TRACE(text);
    ASSERT_EQ(Prepare(text.c_str(), 0), 0);
    for (unsigned present = 0; present < 16; ++present) {
      std::string data = "start ";
      for (int v = 0; v < 4; ++v)
        if ((present >> v) & 1) data += std::string(2, static_cast<char>('p' + v)) + " ";
      Oracle oracle(tokens, present);
      ASSERT_EQ(searchtest::Search(data), oracle.Eval()) << "present " << present;
      ++checked;
    }
  }
  EXPECT_GT(checked, 200 * 16);
}

TEST(TermLanguage, ExamplesOfEvaluation) {
  const struct {
    const char* text;
    const char* data;
    bool found;
  } cases[] = {
      {"a OR b AND c", "a", true},     {"a OR b AND c", "b", false},
      {"a OR b AND c", "b c", true},   {"(a OR b) AND c", "a", false},
      {"(a OR b) AND c", "a c", true}, {"NOT a", "xyz", true},
      {"NOT a", "xaz", false},         {"a NOT b", "a", true},
      {"a NOT b", "a b", false},       {"a - -b", "a b", true},
      {"a - -b", "a", false},          {"a NOT (b OR c)", "a", true},
      {"a NOT (b OR c)", "a c", false}, {"\"e-mail address\"", "my e-mail address", true},
      {"\"e-mail address\"", "e-mail", false},
      {"x OR \"\"", "x", true},        {"\"\" OR \"\"", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.data);
    ASSERT_EQ(Prepare(c.text, 0), 0);
    EXPECT_EQ(searchtest::Search(c.data), c.found);
  }
}

TEST(TermLanguage, CountAllSumsEveryTermAlsoUnderNot) {
  auto& st = search::State();
  ASSERT_EQ(Prepare("a OR NOT b", SO_COUNTALL), 0);
  EXPECT_TRUE(searchtest::Search("a a b"));
  EXPECT_EQ(st.lastHitCount, 3u);
  ASSERT_EQ(Prepare("aa", SO_COUNTALL), 0);
  EXPECT_TRUE(searchtest::Search("aaaa"));
  EXPECT_EQ(st.lastHitCount, 3u);
}

TEST(TermLanguage, DelimitersAndFolding) {
  // The default set holds the byte 0; a caller's set does not.
  const std::string nulWord("\0ab\0", 4);
  ASSERT_EQ(Prepare("ab", SO_WHOLEWORDS), 0);
  EXPECT_TRUE(searchtest::Search(nulWord));
  ASSERT_EQ(Prepare("ab", SO_WHOLEWORDS, " "), 0);
  EXPECT_FALSE(searchtest::Search(nulWord));
  EXPECT_TRUE(searchtest::Search("x ab y"));
  // OEM: the lower-case umlaut byte matches its upper-case form.
  ASSERT_EQ(Prepare("\xE4", SO_OEM), 0);
  EXPECT_TRUE(searchtest::Search("x\x8Ey"));
  EXPECT_TRUE(searchtest::Search("x\x84y"));
  ASSERT_EQ(Prepare("Hello", 0), 0);
  EXPECT_TRUE(searchtest::Search("say HELLO"));
  ASSERT_EQ(Prepare("Hello", SO_CASESENSITIVE), 0);
  EXPECT_FALSE(searchtest::Search("say HELLO"));
  EXPECT_TRUE(searchtest::Search("say Hello"));
  ASSERT_EQ(Prepare("Ab", SO_UNICODE), 0);
  EXPECT_TRUE(searchtest::Search(std::string("xA\0b\0", 5)));
  EXPECT_FALSE(searchtest::Search(std::string("xa\0b\0", 5)));
}

}  // namespace
