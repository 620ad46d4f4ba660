// The archive viewer's table values.
#include "archive_info.h"

#include <gtest/gtest.h>

namespace {

const vwarc::ArchiveTexts kTexts = {
    "ZKX|ZIP|ARJ|LZH|RAR 2.0|RAR 1.5|CAB MSZIP|CAB LZX|GZIP|TAR|UUE|ACE|ARC|PAK|ZOO|JAR",
    "Unbekannt|8 KBytes|16 KBytes|32 KBytes|64 KBytes|128 KBytes|256 KBytes|512 KBytes|1024 KBytes",
    "DOS/Windows|DOS|OS/2|Win32|Windows NT|UNIX|Mac-OS|Windows NT Alpha|Atari|VAX VMS|Amiga|Next|Linux|CPM|ZSYS|VMCMS|BeOS",
    "Nein|Native|Kompra 3",
    "Nein|Ja",
    "Ja",
    "Nein"};

vwarc::ArchiveInfo Zip() { return {1, 2, 0, 4, 0, 0, 0, 0, 5, 3, 1234567, 2000000, 37}; }

}  // namespace

TEST(ArchiveInfo, ListItems) {
  struct Case {
    std::uint32_t index;
    const char* item;
  } cases[] = {{0, "Nein"}, {1, "Native"}, {2, "Kompra 3"}, {3, ""}, {0xFFFFFFFFu, ""}};
  for (const Case& c : cases) EXPECT_EQ(vwarc::ListItem("Nein|Native|Kompra 3", c.index), c.item) << c.index;
  EXPECT_EQ(vwarc::ListItem("", 0), "");
}

TEST(ArchiveInfo, RowsOfAZipArchive) {
  const auto v = vwarc::ArchiveValues(Zip(), "", kTexts);
  const std::array<std::string, 13> expected = {"ZIP", "2.0", "64 KBytes", "Nein", "Nein", "Nein", "UNIX", "3",
                                                "1.234.567 Bytes", "2.000.000 Bytes", "63 %", "Nein", "Nein"};
  EXPECT_EQ(v, expected);
}

TEST(ArchiveInfo, EdgeValues) {
  auto info = Zip();
  info.fileFormat2 = 0xFFFFFFFFu;
  info.ratio = 0xFFFFFFFFu;
  info.encryption = 1;
  info.solid = 1;
  info.comment = 3;
  auto v = vwarc::ArchiveValues(info, "Erste Zeile\r\nZweite Zeile", kTexts);
  EXPECT_EQ(v[0], "");
  EXPECT_EQ(v[10], "0 %");
  EXPECT_EQ(v[4], "Ja");
  EXPECT_EQ(v[5], "Ja");
  EXPECT_EQ(v[11], "Ja");
  EXPECT_EQ(v[12], "Erste Zeile\r\nZweite Zeile");
  // A main comment flag with an empty text, a file comment flag alone.
  info.comment = 1;
  v = vwarc::ArchiveValues(info, "", kTexts);
  EXPECT_EQ(v[11], "Nein");
  EXPECT_EQ(v[12], "Nein");
  info.comment = 2;
  v = vwarc::ArchiveValues(info, "Text", kTexts);
  EXPECT_EQ(v[11], "Ja");
  EXPECT_EQ(v[12], "Nein");
  // An archive larger than its files saves nothing.
  info.ratio = 104;
  EXPECT_EQ(vwarc::ArchiveValues(info, "", kTexts)[10], "0 %");
  info.ratio = 0;
  EXPECT_EQ(vwarc::ArchiveValues(info, "", kTexts)[10], "100 %");
}
