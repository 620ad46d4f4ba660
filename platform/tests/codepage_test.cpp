#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "test_util.h"

namespace {

using namespace win;

// One byte through glibc iconv; -1 when iconv has no mapping.
int IconvByte(const char* to, const char* from, unsigned char b) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(b)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || op - out != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

// The Unicode value of one byte through iconv; -1 when unmapped.
long IconvToUnicode(const char* from, unsigned char b) {
  iconv_t cd = iconv_open("UTF-32LE", from);
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return -1;
  return out[0] | (out[1] << 8) | (out[2] << 16);
}

bool AnsiUndefined(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

TEST(CodePages, TablesAgreeWithIconvForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char in[1] = {static_cast<char>(b)}, out[1];
    int oem = IconvByte("CP850", "CP1252", static_cast<unsigned char>(b));
    ASSERT_TRUE(CharToOemBuffA(in, out, 1));
    EXPECT_EQ(static_cast<unsigned char>(out[0]), oem < 0 ? '?' : oem);
    int ansi = IconvByte("CP1252", "CP850", static_cast<unsigned char>(b));
    ASSERT_TRUE(OemToCharBuffA(in, out, 1));
    EXPECT_EQ(static_cast<unsigned char>(out[0]), ansi < 0 ? '?' : ansi);

    for (UINT cp : {1252u, 850u}) {
      WCHAR w = 0;
      ASSERT_EQ(MultiByteToWideChar(cp, 0, in, 1, &w, 1), 1);
      long u = IconvToUnicode(cp == 1252 ? "CP1252" : "CP850", static_cast<unsigned char>(b));
      if (cp == 1252 && AnsiUndefined(b))
        EXPECT_EQ(w, b);  // Windows passes the undefined bytes through as C1 controls
      else
        EXPECT_EQ(static_cast<long>(w), u);
      char back = 0;
      BOOL used = TRUE;
      ASSERT_EQ(WideCharToMultiByte(cp, 0, &w, 1, &back, 1, nullptr, &used), 1);
      EXPECT_EQ(static_cast<unsigned char>(back), b);
      EXPECT_FALSE(used);
    }
  }
  char text[] = "Gr\xFC\xDF" "e \x80";
  char oem[sizeof text];
  ASSERT_TRUE(CharToOemA(text, oem));
  EXPECT_STREQ(oem, "Gr\x81\xE1" "e ?");
  ASSERT_TRUE(OemToCharA(oem, oem));
  EXPECT_STREQ(oem, "Gr\xFC\xDF" "e ?");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 850u);
}

TEST(CodePages, UpperAndLowerCaseAsWindows) {
  struct Case {
    unsigned char lower, upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xFE, 0xDE}, {0xFF, 0x9F},
               {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xE4, 0xC4}};
  for (const auto& k : pairs) {
    SCOPED_TRACE(static_cast<int>(k.lower));
    char s[2] = {static_cast<char>(k.lower), 0};
    CharUpperA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), k.upper);
    CharLowerA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), k.lower);
  }
  for (int same : {0xDF, 0xB5, 0xF7, 0xD7, 0x83, 0xAA, 0x31, 0x2E}) {
    char s[2] = {static_cast<char>(same), 0};
    CharUpperA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), same);
    CharLowerA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), same);
  }
  // Every byte against the C library's Unicode case mapping where the result is in 1252.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    char in[1] = {static_cast<char>(b)};
    WCHAR w;
    ASSERT_EQ(MultiByteToWideChar(1252, 0, in, 1, &w, 1), 1);
    for (bool up : {true, false}) {
      WCHAR mapped = static_cast<WCHAR>(up ? std::towupper(w) : std::towlower(w));
      char expected = in[0];
      BOOL used = FALSE;
      char c;
      if (WideCharToMultiByte(1252, 0, &mapped, 1, &c, 1, nullptr, &used) == 1 && !used) expected = c;
      char s[1] = {in[0]};
      if (up)
        CharUpperBuffA(s, 1);
      else
        CharLowerBuffA(s, 1);
      EXPECT_EQ(s[0], expected) << (up ? "upper" : "lower");
    }
    EXPECT_EQ(IsCharAlphaA(in[0]) != FALSE, std::iswalpha(w) != 0);
  }
  std::setlocale(LC_CTYPE, "C");
  // A pointer value below 0x10000 carries one character.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(0xE9))), 0xC9u);
  char text[] = "stra\xDF" "e \xE9t\xE9";
  EXPECT_EQ(CharUpperA(text), text);
  EXPECT_STREQ(text, "STRA\xDF" "E \xC9T\xC9");
}

TEST(CodePages, WideConversionSizesAndErrors) {
  WCHAR w[16];
  // Size query, terminator counting, too small a buffer.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(1250, 0, "abc", -1, w, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\x81", 1, w, 16), 1);
  EXPECT_EQ(w[0], 0xFC);

  // UTF-8: four-byte forms become surrogate pairs, bad bytes U+FFFD or a failure.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", -1, w, 16), 4);
  EXPECT_EQ(w[1], 0xD83D);
  EXPECT_EQ(w[2], 0xDE00);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC0\xAF" "b\xED\xA0\x80", -1, w, 16), 8);
  EXPECT_EQ(w[0], u'a');
  EXPECT_EQ(w[1], 0xFFFD);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, w, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  char out[16];
  const WCHAR greek[] = {u'x', 0x03A9, u'y', 0};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, greek, -1, out, sizeof out, nullptr, &used), 4);
  EXPECT_STREQ(out, "x?y");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, greek, -1, out, sizeof out, "#", nullptr), 4);
  EXPECT_STREQ(out, "x#y");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, greek, -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, greek, -1, out, sizeof out, nullptr, nullptr), 5);
  EXPECT_STREQ(out, "x\xCE\xA9y");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, greek, -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, greek, -1, out, sizeof out, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const WCHAR pair[] = {0xD83D, 0xDE00, 0xDC00};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair, 3, out, sizeof out, nullptr, nullptr), 7);
  EXPECT_EQ(std::string(out, 7), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pair, 3, out, sizeof out, nullptr, &used), 2);
  EXPECT_EQ(std::string(out, 2), "??");  // one '?' for the pair, one for the lone half
}

// The language of user texts follows the first locale variable that is set.
TEST(CodePage, UserLanguageFromTheLocaleVariables) {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    LANGID expected;
  } cases[] = {
      {"de_DE.UTF-8", "en_US.UTF-8", "", 0x0407},
      {"", "de_AT", "en_GB", 0x0407},
      {"", "", "en_GB.UTF-8", 0x0409},
      {"C", "", "de_DE", 0x0409},
      {"", "", "", 0x0409},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.all, c.messages, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i][0]) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    }
    EXPECT_EQ(GetUserDefaultUILanguage(), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i]) setenv(names[i], saved[i].c_str(), 1);
    else unsetenv(names[i]);
  }
}

}  // namespace
