// The archiver control's fixed tables and its translations to and from the engines' records.
#include <gtest/gtest.h>

#include <cstring>

#include "kmp_tables.h"

namespace {

TEST(KmpTables, EngineFilesAndStatusCodes) {
  EXPECT_STREQ(kmp::EngineFileOf(0), "ZKZkx32.dll");
  EXPECT_STREQ(kmp::EngineFileOf(5), "ZKRar32.dll");
  EXPECT_STREQ(kmp::EngineFileOf(15), "ZKZip32.dll");
  EXPECT_STREQ(kmp::EngineFileOf(16), "ZKZkx32.dll");
  EXPECT_EQ(kmp::EngineFileOf(-1), nullptr);
  EXPECT_EQ(kmp::EngineFileOf(17), nullptr);
  // The variants that share an engine with the default version.
  for (int format = -1; format <= 17; ++format)
    EXPECT_EQ(kmp::WriteVersionOf(format), format == 5 ? 15 : format == 6 ? 10 : 0) << format;

  const struct {
    ArchiveStatus status;
    UINT code;
  } rows[] = {{0, 0},         {1, 1030},     {8, 1002},     {2926, 1009},  {9899, 1041},  {9961, 1021},
              {9963, 1023},   {9964, 1024},  {9976, 1117},  {32769, 1026}, {32770, 1027}, {32771, 1052},
              {40968, 1061},  {7, 1001},     {9905, 1001},  {65535, 1001}};
  for (const auto& r : rows) EXPECT_EQ(kmp::MapStatus(r.status), r.code) << r.status;
}

TEST(KmpTables, CompressionSettingsBothWays) {
  const int kb[] = {0, 8, 16, 32, 64, 128, 256, 512, 1024};
  for (int code = 0; code < 9; ++code) {
    EXPECT_EQ(kmp::KbFromMemBlock(code), kb[code]);
    EXPECT_EQ(kmp::MemBlockFromKb(kb[code]), code);
  }
  EXPECT_EQ(kmp::MemBlockFromKb(4096), -1);
  EXPECT_EQ(kmp::KbFromMemBlock(9), -1);
  EXPECT_EQ(kmp::KbFromMemBlock(-1), -1);

  ArcerDesc desc = {};
  desc.word[7] = 256;
  desc.word[8] = 4 | 8;
  desc.word[9] = 3;
  kmp::CompressionSettings s = kmp::SettingsFromDesc(desc);
  EXPECT_EQ(s.rate, 2);
  EXPECT_EQ(s.memBlock, 6);
  EXPECT_EQ(s.multimedia, 0);
  EXPECT_EQ(s.solid, 1);

  // Bits the engine set stay; the two flags are only ever added.
  kmp::SettingsIntoDesc({4, 1, 1, 0}, desc);
  EXPECT_EQ(desc.word[9], 5);
  EXPECT_EQ(desc.word[7], 8);
  EXPECT_EQ(desc.word[8], 2 | 4 | 8);
  kmp::SettingsIntoDesc({0, 12, 0, 0}, desc);
  EXPECT_EQ(desc.word[7], -1);
  EXPECT_EQ(desc.word[8], 2 | 4 | 8);
}

TEST(KmpTables, ExtensionsBeforeProbing) {
  EXPECT_STREQ(kmp::kExtensionTable[0].extension, ".zkx");
  EXPECT_EQ(kmp::kExtensionTable[12].format, 15);
  EXPECT_STREQ(kmp::kProbeTable[0].engine, "ZKZkx32.dll");
  EXPECT_EQ(kmp::kProbeTable[6].format, 15);
  EXPECT_STREQ(kmp::kProbeTable[10].engine, "ZKUUX32.dll");
}

}  // namespace
