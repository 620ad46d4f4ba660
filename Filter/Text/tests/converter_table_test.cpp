// The converter table's entries from registry texts and WordPad's folder.
#include "converter_table.h"

#include <gtest/gtest.h>

TEST(ConverterTable, RegistryTextsBecomeEntries) {
  EXPECT_EQ(vwtext::Unquoted("\"C:\\Programme\\Conv\\wrd.cnv\""), "C:\\Programme\\Conv\\wrd.cnv");
  EXPECT_EQ(vwtext::Unquoted("C:\\a b\\wrd.cnv"), "C:\\a b\\wrd.cnv");
  EXPECT_EQ(vwtext::Unquoted(""), "");
  EXPECT_EQ(vwtext::Unquoted("\""), "");
  EXPECT_EQ(vwtext::ExtensionList("doc dot rtf"), "doc;dot;rtf");
  EXPECT_EQ(vwtext::ExtensionList("wri"), "wri");
}

TEST(ConverterTable, WordPadConvertersByName) {
  struct Case {
    const char* name;
    const char* extensions;
  } cases[] = {{"write32.wpc", "wri"}, {"WRITE32.WPC", "wri"}, {"mswd6_32.wpc", "doc"},
               {"MsWd6_32.Wpc", "doc"}, {"other.wpc", ""},     {"write32.wpc.bak", ""}};
  for (const Case& c : cases) EXPECT_EQ(vwtext::WordPadConverterExtensions(c.name), c.extensions) << c.name;
  EXPECT_EQ(vwtext::WordPadFolder("\"C:\\Programme\\Zubehör\\WORDPAD.EXE\""), "C:\\Programme\\Zubehör");
  EXPECT_EQ(vwtext::WordPadFolder("C:\\WINDOWS\\WRITE.EXE"), "C:\\WINDOWS");
  EXPECT_EQ(vwtext::WordPadFolder("WORDPAD.EXE"), "");
}
