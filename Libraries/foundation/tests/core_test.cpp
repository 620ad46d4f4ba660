// The window-free helpers: path texts at their limits, size and number texts, wildcards,
// addresses, the tokenizer and the date.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvxDate.h"
#include "KvxTokenizer.h"
#include "TvoUtil.h"

namespace {

std::string Buf(const char* s) { return s ? std::string(s) : std::string("(null)"); }

// A path buffer of 260 bytes holding the text.
struct Path {
  char text[kTvoMaxPath] = {};
  explicit Path(const std::string& s) { std::strncpy(text, s.c_str(), kTvoMaxPath - 1); }
  std::string str() const { return text; }
};

std::string Long(int n, const char* prefix = "C:\\") {
  std::string s = prefix;
  while (static_cast<int>(s.size()) < n) s += 'a';
  return s.substr(0, n);
}

TEST(PathTexts, ExtensionsAndNames) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\dir\\file.txt", ".txt", "file.txt"},
      {"C:\\dir.x\\file", "", "file"},
      {"C:\\dir\\a.b.c", ".c", "a.b.c"},
      {"C:\\dir\\a. b", "", "a. b"},
      {"C:\\dir\\", "", "dir\\"},
      {"\\\\server", "", "server"},
      {"C:file.ext", ".ext", "file.ext"},
      {"file", "", "file"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Buf(TvoPathFindExtension(c.path)), c.extension) << c.path;
    EXPECT_EQ(Buf(TvoPathFindFileName(c.path)), c.name) << c.path;
  }
}

TEST(PathTexts, LimitsOf258And259) {
  // Append: the two lengths may add up to 258 (the backslash makes 259).
  Path p256(Long(256));
  EXPECT_FALSE(TvoPathAppend(p256.text, "abc"));
  EXPECT_EQ(p256.str(), Long(256));
  EXPECT_TRUE(TvoPathAppend(p256.text, "ab"));
  EXPECT_EQ(p256.str().size(), 259u);
  // AddBackslash refuses beyond 258 characters.
  Path p258(Long(258));
  EXPECT_NE(TvoPathAddBackslash(p258.text), nullptr);
  EXPECT_EQ(p258.str().size(), 259u);
  Path p259(Long(259));
  EXPECT_EQ(TvoPathAddBackslash(p259.text), nullptr);
  // AddExtension: together they must stay below 259; an extension already there refuses.
  Path p254(Long(254));
  EXPECT_TRUE(TvoPathAddExtension(p254.text, ".loc"));
  EXPECT_EQ(p254.str().size(), 258u);
  Path p255(Long(255));
  EXPECT_FALSE(TvoPathAddExtension(p255.text, ".loc"));
  Path named("C:\\x\\Kvx30.dll");
  EXPECT_FALSE(TvoPathAddExtension(named.text, ".loc"));
  EXPECT_EQ(named.str(), "C:\\x\\Kvx30.dll");
  EXPECT_TRUE(TvoPathRemoveExtension(named.text));
  EXPECT_TRUE(TvoPathAddExtension(named.text, ".loc"));
  EXPECT_EQ(named.str(), "C:\\x\\Kvx30.loc");
  // Quoting a path that would not fit its 260 bytes leaves it alone.
  Path p258b(Long(257) + " x");
  TvoPathQuoteSpaces(p258b.text);
  EXPECT_EQ(p258b.str(), Long(257) + " x");
  Path shortOne("C:\\Program Files");
  TvoPathQuoteSpaces(shortOne.text);
  EXPECT_EQ(shortOne.str(), "\"C:\\Program Files\"");
  TvoPathUnquoteSpaces(shortOne.text);
  EXPECT_EQ(shortOne.str(), "C:\\Program Files");
}

TEST(PathTexts, RemovingComponents) {
  struct Case {
    const char* path;
    bool removed;
    const char* after;
  };
  const Case cases[] = {
      {"C:\\dir\\file", true, "C:\\dir"},  {"C:\\dir", true, "C:\\"},     {"\\dir", true, "\\"},
      {"C:file", true, "C:"},              {"file", true, ""},            {"C:\\", false, "C:\\"},
      {"C:", false, "C:"},                 {"\\", false, "\\"},           {"\\\\srv\\share", true, "\\\\srv"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    Path p(c.path);
    EXPECT_EQ(TvoPathRemoveFileSpec(p.text) != FALSE, c.removed) << c.path;
    EXPECT_EQ(p.str(), c.after) << c.path;
  }
  Path empty("");
  EXPECT_EQ(TvoPathRemoveBackslash(empty.text), empty.text);
  EXPECT_EQ(empty.str(), "");
  Path trailing("C:\\dir\\");
  TvoPathRemoveBackslash(trailing.text);
  EXPECT_EQ(trailing.str(), "C:\\dir");
}

TEST(PathTexts, RootsAndUncNames) {
  struct Case {
    const char* path;
    bool root, unc, server, share, relative, fileSpec;
  };
  const Case cases[] = {
      {"c:\\", true, false, false, false, false, false},
      {"C:", false, false, false, false, false, false},
      {"\\", true, false, false, false, false, false},
      {"\\\\srv", true, true, true, false, false, false},
      {"\\\\srv\\", true, true, true, false, false, false},
      {"\\\\srv\\share", true, true, false, true, false, false},
      {"\\\\srv\\share\\", false, true, false, true, false, false},
      {"\\\\srv\\share\\dir", false, true, false, false, false, false},
      {"dir\\file", false, false, false, false, true, false},
      {"file.txt", false, false, false, false, true, true},
      {"", false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TvoPathIsRoot(c.path) != FALSE, c.root) << c.path;
    EXPECT_EQ(TvoPathIsUNC(c.path) != FALSE, c.unc) << c.path;
    EXPECT_EQ(TvoPathIsUNCServer(c.path) != FALSE, c.server) << c.path;
    EXPECT_EQ(TvoPathIsUNCServerShare(c.path) != FALSE, c.share) << c.path;
    EXPECT_EQ(TvoPathIsRelative(c.path) != FALSE, c.relative) << c.path;
    EXPECT_EQ(TvoPathIsFileSpec(c.path) != FALSE, c.fileSpec) << c.path;
  }
  Path deep("C:\\a\\b\\c.txt");
  EXPECT_TRUE(TvoPathStripToRoot(deep.text));
  EXPECT_EQ(deep.str(), "C:\\");
  Path rel("a\\b");
  EXPECT_FALSE(TvoPathStripToRoot(rel.text));
  EXPECT_EQ(Buf(TvoPathSkipRoot("C:\\dir\\x")), "dir\\x");
  EXPECT_EQ(TvoPathSkipRoot("dir\\x"), nullptr);
  EXPECT_TRUE(TvoPathIsSameRoot("c:\\a", "C:\\b\\c"));
  EXPECT_FALSE(TvoPathIsSameRoot("C:\\a", "D:\\a"));
  char root[8];
  EXPECT_EQ(Buf(TvoPathBuildRoot(root, 25)), "Z:\\");
  EXPECT_EQ(TvoPathBuildRoot(root, 26), nullptr);
  EXPECT_EQ(TvoPathBuildRoot(root, -1), nullptr);
}

TEST(PathTexts, InFolderAndSamePath) {
  EXPECT_TRUE(TvoIsPathInFolder("C:\\Daten\\brief.txt", "c:\\daten"));
  EXPECT_TRUE(TvoIsPathInFolder("C:\\Daten\\alt\\brief.txt", "C:\\Daten"));
  EXPECT_FALSE(TvoIsPathInFolder("C:\\Daten\\brief.txt", "C:\\Daten\\"));
  EXPECT_FALSE(TvoIsPathInFolder("C:\\Datenbank\\x", "C:\\Daten"));
  EXPECT_FALSE(TvoIsPathInFolder("C:\\Daten", "C:\\Daten"));
  EXPECT_TRUE(TvoIsSamePath("C:\\\xc4rger", "c:\\\xe4rger"));
}

TEST(Texts, SizesAndGroupedNumbers) {
  struct Case {
    unsigned long long bytes;
    bool comma;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "0 Bytes"},          {1023, false, "1023 Bytes"},   {1024, false, "1.0 KB"},
      {1536, true, "1,5 KB"},         {102399, false, "100.0 KB"},   {102400, false, "100 KB"},
      {1048575, false, "1023 KB"},    {1048576, false, "1.0 MB"},    {0x3FFFFFFF, false, "1024.0 MB"},
      {0x40000000, false, "1.0 GB"},  {0x180000000ull, true, "6,0 GB"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    TvoFormatFileSize64(c.bytes, buffer, sizeof buffer, c.comma);
    EXPECT_STREQ(buffer, c.text) << c.bytes;
    if (c.bytes <= 0xFFFFFFFFull) {
      TvoFormatFileSize(static_cast<DWORD>(c.bytes), buffer, sizeof buffer, c.comma);
      EXPECT_STREQ(buffer, c.text) << c.bytes;
    }
  }
  char small[5];
  TvoFormatFileSize(1023, small, sizeof small, FALSE);
  EXPECT_STREQ(small, "1023");  // cut to the buffer
  char number[32];
  const std::pair<unsigned long long, const char*> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {4294967295ull, "4.294.967.295"},
      {18446744073709551615ull, "18.446.744.073.709.551.615"}};
  for (const auto& [value, text] : numbers) {
    TvoFormatGroupedNumber64(value, number, sizeof number);
    EXPECT_STREQ(number, text);
  }
  TvoFormatGroupedNumber(1234567, number, sizeof number);
  EXPECT_STREQ(number, "1.234.567");
}

TEST(Texts, Wildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool caseSensitive;
    bool match;
  };
  const Case cases[] = {
      {"", "*", false, true},          {"abc", "*", false, true},        {"", "", false, true},
      {"a", "", false, false},         {"ab", "a?b", false, false},      {"axb", "a?b", false, true},
      {"BRIEF.TXT", "*.txt", false, true}, {"brief.txt", "*.TXT", false, true},
      {"brief.txt", "*.TXT", true, false}, {"a.b.c", "*.c", false, true}, {"abc", "a*?", false, true},
      {"ab", "a**", false, false},     {"a*b", "a**b", false, true},     {"readme", "r*e", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TvoMatchWildcard(c.name, c.pattern, c.caseSensitive) != FALSE, c.match)
        << c.name << " / " << c.pattern;
  // Many stars against a long name: each place is decided once (no exponential search).
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "*a";
  EXPECT_FALSE(TvoMatchWildcard(std::string(250, 'a').c_str(), (stars + "*b").c_str(), TRUE));
  EXPECT_TRUE(TvoMatchWildcard((std::string(250, 'a') + "b").c_str(), (stars + "*b").c_str(), TRUE));
  EXPECT_TRUE(TvoMatchExtensionList("C:\\x\\BILD.JPG", "gif;jpg;png"));
  EXPECT_FALSE(TvoMatchExtensionList("C:\\x\\README", "gif;jpg"));
  EXPECT_FALSE(TvoMatchExtensionList("a.jpg", std::string(1024, 'x').c_str()));
}

TEST(Texts, Addresses) {
  struct Case {
    const char* address;
    WORD scheme;
    const char* host;
    const char* path;
  };
  const Case cases[] = {
      {"ftp://ftp.example.de/pub/dateien/?x=1", kTvoUrlFtp, "ftp.example.de", "/pub/dateien/"},
      {"HTTP://www.example.de", kTvoUrlHttp, "www.example.de", ""},
      {"mailto:info@example.de?subject=a/b", kTvoUrlMailto, "", "info@example.de"},
      {"C:\\Daten\\brief.txt", kTvoUrlFile, "", "C:\\Daten\\brief.txt"},
      {"www.example.de:80/x", kTvoUrlUnknown, "", "example.de:80/x"},
      {"file:///C:/a#teil", kTvoUrlFile, "", "/C:/a#teil"},
      {"http://h/a;p=1", kTvoUrlHttp, "h", "/a"},
      {"http://h/%41%42", kTvoUrlHttp, "h", "/AB"},
  };
  for (const Case& c : cases) {
    char host[kTvoUrlBuffer];
    char path[kTvoUrlBuffer];
    WORD scheme = 0;
    ASSERT_TRUE(TvoSplitUrl(c.address, &scheme, host, path)) << c.address;
    EXPECT_EQ(scheme, c.scheme) << c.address;
    EXPECT_STREQ(host, c.host) << c.address;
    EXPECT_STREQ(path, c.path) << c.address;
  }
  EXPECT_FALSE(TvoSplitUrl("x", nullptr, nullptr, nullptr));
  EXPECT_TRUE(TvoPathIsURL("http://www.example.de/"));
  EXPECT_FALSE(TvoPathIsURL("www.example.de:80/x"));
  EXPECT_FALSE(TvoPathIsURL("file://host"));  // the file scheme needs a path
}

TEST(Texts, UnescapeOnceAndHex) {
  char text[kTvoUrlBuffer] = "%41%42 %2541 %4";
  ASSERT_TRUE(TvoUrlUnescape(text, 0));
  EXPECT_STREQ(text, "AB %41 %4");
  char zero[kTvoUrlBuffer] = "a%00b%zzc";
  ASSERT_TRUE(TvoUrlUnescape(zero, 0));
  EXPECT_STREQ(zero, "abc");
  EXPECT_FALSE(TvoUrlUnescape(text, 1));
  EXPECT_EQ(TvoParseHex("1aF", 7), 0x1AFu);
  EXPECT_EQ(TvoParseHex("ffh rest", 7), 0xFFu);
  EXPECT_EQ(TvoParseHex("12x", 7), 7u);
}

std::vector<std::string> Tokens(const char* text, const char* delimiter) {
  CKvxTokenizer t(text, delimiter);
  std::vector<std::string> out;
  for (int guard = 0; t.HasMoreTokens() && guard < 100; ++guard) out.emplace_back(static_cast<LPCSTR>(t.NextToken()));
  return out;
}

TEST(Tokenizer, Parts) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Tokens("a;b", ";"), (V{"a", "b"}));
  EXPECT_EQ(Tokens("abc", ";"), (V{"abc"}));
  EXPECT_EQ(Tokens("a;", ";"), (V{"a", ""}));
  EXPECT_EQ(Tokens("", ";"), V{});
  EXPECT_EQ(Tokens("a;;b", ";"), (V{"a", "b"}));
  EXPECT_EQ(Tokens(";;a", ";"), (V{"a"}));
  EXPECT_EQ(Tokens(";;", ";"), V{});
  EXPECT_EQ(Tokens("drwxr-xr-x 1 ftp", " "), (V{"drwxr-xr-x", "1", "ftp"}));
  EXPECT_EQ(Tokens("a;b", ""), (V{"a;b"}));
  CKvxTokenizer t("x", ";");
  EXPECT_TRUE(t.HasMoreTokens());
  EXPECT_STREQ(static_cast<LPCSTR>(t.NextToken()), "x");
  EXPECT_STREQ(static_cast<LPCSTR>(t.NextToken()), "");  // nothing left
}

std::string Show(const CKvxDate& d) {
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d", d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute());
  return s;
}

TEST(Dates, DayNumbersAndArithmetic) {
  EXPECT_EQ(CKvxDate(1, 1, 2000).DayNumber(), 2451545);
  EXPECT_EQ(CKvxDate(28, 2, 2000).DayNumber() + 1, CKvxDate(29, 2, 2000).DayNumber());
  struct Case {
    CKvxDate start;
    void (*change)(CKvxDate&);
    const char* after;
  };
  const Case cases[] = {
      {CKvxDate(31, 1, 2001), [](CKvxDate& d) { d.AddMonths(1); }, "2001-02-28 00:00"},
      {CKvxDate(31, 1, 2004), [](CKvxDate& d) { d.AddMonths(1); }, "2004-02-29 00:00"},
      {CKvxDate(1, 3, 2004), [](CKvxDate& d) { d.SubtractDays(1); }, "2004-02-29 00:00"},
      {CKvxDate(1, 3, 1900), [](CKvxDate& d) { d.SubtractDays(1); }, "1900-02-28 00:00"},
      {CKvxDate(59, 23, 31, 12, 1999), [](CKvxDate& d) { d.AddMinutes(1); }, "2000-01-01 00:00"},
      {CKvxDate(59, 23, 30, 4, 2001), [](CKvxDate& d) { d.AddMinutes(1); }, "2001-05-01 00:00"},
      {CKvxDate(0, 0, 1, 1, 2000), [](CKvxDate& d) { d.SubtractMinutes(1); }, "1999-12-31 23:59"},
      {CKvxDate(30, 10, 2, 1, 2000), [](CKvxDate& d) { d.SubtractMinutes(24 * 60 + 31); }, "2000-01-01 09:59"},
      {CKvxDate(0, 5, 1, 1, 2000), [](CKvxDate& d) { d.SubtractHours(30); }, "1999-12-30 23:00"},
      {CKvxDate(15, 3, 2001), [](CKvxDate& d) { d.SubtractMonths(15); }, "1999-12-15 00:00"},
      {CKvxDate(29, 2, 2004), [](CKvxDate& d) { d.AddYears(1); }, "2005-02-28 00:00"},
      {CKvxDate(29, 2, 2004), [](CKvxDate& d) { d.SubtractYears(4); }, "2000-02-29 00:00"},
      {CKvxDate(1, 1, 2000), [](CKvxDate& d) { d.AddWeeks(9); }, "2000-03-04 00:00"},
      {CKvxDate(10, 11, 2000), [](CKvxDate& d) { d.AddMonths(14); }, "2002-01-10 00:00"},
  };
  for (const Case& c : cases) {
    CKvxDate d = c.start;
    c.change(d);
    EXPECT_EQ(Show(d), c.after) << Show(c.start);
    EXPECT_EQ(d.DayNumber(), CKvxDate::DayNumberOf(d.Day(), d.Month(), d.Year())) << Show(c.start);
  }
  SYSTEMTIME st;
  CKvxDate(7, 8, 3, 4, 2005).ToSystemTime(st);
  EXPECT_EQ(st.wYear, 2005);
  EXPECT_EQ(st.wMonth, 4);
  EXPECT_EQ(st.wDay, 3);
  EXPECT_EQ(st.wHour, 8);
  EXPECT_EQ(st.wMinute, 7);
  EXPECT_EQ(st.wSecond, 0);
}

}  // namespace
