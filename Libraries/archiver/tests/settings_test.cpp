// The archiver's settings store against the registry of the test's own Wine prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kmp3Settings.h"
#include "KvxRegKey.h"

namespace {

const char kKey[] = "Software\\Tarvoni\\SharedData\\Kompra 3.1";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

  static void Put(const std::string& subkey, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    const std::string path = subkey.empty() ? kKey : std::string(kKey) + "\\" + subkey;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  static void PutDword(const std::string& subkey, const char* name, DWORD value) {
    Put(subkey, name, REG_DWORD, &value, sizeof value);
  }
  static bool Get(const std::string& subkey, const char* name, DWORD* type, std::vector<BYTE>* data) {
    const std::string path = std::string(kKey) + "\\" + subkey;
    DWORD size = 0;
    if (::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type, nullptr, &size) !=
        ERROR_SUCCESS)
      return false;
    data->resize(size);
    return ::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type, data->data(),
                          &size) == ERROR_SUCCESS;
  }
  static bool KeyExists(const std::string& subkey) {
    HKEY key = nullptr;
    const std::string path = std::string(kKey) + "\\" + subkey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
  }
};

void ExpectDefaultArcers(const CKmp3Settings& s) {
  const Kmp3ArcerDefaults expected[16] = {{3, 8, 1, 1, 0}, {0, 3, 0, 0, 0}, {0, 2, 0, 0, 0}, {0, 1, 0, 0, 0},
                                          {3, 8, 1, 1, 0}, {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0},
                                          {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {3, 8, 0, 0, 0},
                                          {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 3, 0, 0, 0}};
  EXPECT_EQ(std::memcmp(s.m_arcers, expected, sizeof expected), 0);
}

TEST_F(Settings, FirstRunWithoutAKeyGivesTheDefaults) {
  CKmp3Settings s;
  EXPECT_TRUE(s.Load());
  EXPECT_TRUE(s.m_bLoaded);
  ExpectDefaultArcers(s);
  struct Case {
    const char* what;
    int value;
    int expected;
  };
  const Case cases[] = {
      {"LastCnfgPage", s.m_nLastPage, 0},      {"Wizard", s.m_bWizard, 1},
      {"Default SfxSystem", s.m_nSfxSystem, 2}, {"Format2", s.m_nFormat, 1},
      {"MemBlockSize", s.m_nMemBlockSize, 2},  {"MRU-Compress SfxSystem", s.m_nMruSfxSystem, 2},
      {"IncludeFolders", s.m_bIncludeFolders, 1}, {"RetainFolderStructure", s.m_bRetainFolders, 1},
      {"SfxShowWarning", s.m_bSfxShowWarning, 1}, {"PromptOverwrite", s.m_bPromptOverwrite, 1},
      {"CreateFolders", s.m_bCreateFolders, 1}, {"Backup IncludeFolders", s.m_bBackupIncludeFolders, 1},
      {"MRU-Split SfxSystem", s.m_nSplitSystem, 0}, {"MoveFiles", s.m_bMoveFiles, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  EXPECT_FALSE(KeyExists("Default")) << "loading writes nothing";
}

TEST_F(Settings, ValuesWrittenBySectionAreReadBackByTheNextLoad) {
  CKmp3Settings s;
  s.Load();
  s.m_nLastPage = 2;
  s.m_bWizard = 0;
  s.m_arcers[1] = {4, 3, 0, 0, 1};
  s.m_strSfxFolder = "C:\\Programme\\Zielordner";
  s.m_nFormat = 11;
  s.m_strSfxHintMsg = "Bitte schlie\xdf" "en Sie alle Programme.";
  s.m_nMruSfxVolumeSize = 3;
  s.m_strBackupSet = "C:\\Sicherung\\t\xe4glich.kbs";
  s.m_nBackupMethod = 1;
  s.m_nSplitSystem = 2;
  s.m_nSplitVolumeSize = 4;
  s.m_bPromptOverwrite = 0;
  s.SaveAll();
  // The extract dialog's values are its own to write.
  EXPECT_FALSE(KeyExists("MRU-Extract"));
  s.SaveExtract();

  CKmp3Settings r;
  r.Load();
  EXPECT_EQ(r.m_nLastPage, 2);
  EXPECT_EQ(r.m_bWizard, 0);
  EXPECT_EQ(std::memcmp(&r.m_arcers[1], &s.m_arcers[1], sizeof r.m_arcers[1]), 0);
  EXPECT_EQ(r.m_arcers[0].nMemBlockSize, 8);
  EXPECT_STREQ(r.m_strSfxFolder, "C:\\Programme\\Zielordner");
  EXPECT_EQ(r.m_nFormat, 11);
  EXPECT_STREQ(r.m_strSfxHintMsg, s.m_strSfxHintMsg);
  EXPECT_EQ(r.m_nMruSfxVolumeSize, 3);
  EXPECT_EQ(r.m_nSfxVolumeSize, 0) << "the Default and MRU-Compress sets are apart";
  EXPECT_STREQ(r.m_strBackupSet, s.m_strBackupSet);
  EXPECT_EQ(r.m_nBackupMethod, 1);
  EXPECT_EQ(r.m_nSplitSystem, 2);
  EXPECT_EQ(r.m_nSplitVolumeSize, 4);
  EXPECT_EQ(r.m_bPromptOverwrite, 0);

  // Stored forms: DWORDs, strings with their terminator, the formats as 320 bytes.
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(Get("Default", "Arcers", &type, &data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(data.size(), 320u);
  EXPECT_EQ(data[20], 4);  // ZIP's rate, little-endian
  ASSERT_TRUE(Get("MRU-Compress", "Format2", &type, &data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  ASSERT_TRUE(Get("MRU-Backup", "Set", &type, &data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(data.size(), s.m_strBackupSet.GetLength() + 1u);
  // Every value of a section is written, changed or not.
  for (const char* name : {"SfxHintTitle", "SfxInstallWaitFor", "SfxShowWarning", "AlreadyUseFolderName"})
    EXPECT_TRUE(Get("MRU-Compress", name, &type, &data)) << name;
}

TEST_F(Settings, FormatDefaultsOfAnotherSizeAreIgnored) {
  for (DWORD size : {300u, 340u, 0u, 319u}) {
    std::vector<BYTE> bytes(size, 0x07);
    Put("Default", "Arcers", REG_BINARY, bytes.data(), size);
    CKmp3Settings s;
    s.Load();
    ExpectDefaultArcers(s);
  }
  std::vector<BYTE> bytes(320, 0);
  bytes[0] = 9;
  Put("Default", "Arcers", REG_BINARY, bytes.data(), 320);
  CKmp3Settings s;
  s.Load();
  EXPECT_EQ(s.m_arcers[0].nCompRate, 9);
  EXPECT_EQ(s.m_arcers[15].nMemBlockSize, 0);
}

TEST_F(Settings, ValuesOfAnotherTypeAreReadAndMissingOnesKeepTheirDefaults) {
  const BYTE four[4] = {5, 0, 0, 0};
  Put("MRU-Compress", "Format2", REG_BINARY, four, sizeof four);
  ::SetEnvironmentVariableA("KMP3_TEST_FOLDER", "C:\\Daten");
  const char expand[] = "%KMP3_TEST_FOLDER%\\Sfx";
  Put("Default", "SfxFolder", REG_EXPAND_SZ, expand, sizeof expand);
  PutDword("MRU-Split", "SfxVolumeSize2", 3);
  CKmp3Settings s;
  s.Load();
  EXPECT_EQ(s.m_nFormat, 5);
  EXPECT_STREQ(s.m_strSfxFolder, "C:\\Daten\\Sfx");
  EXPECT_EQ(s.m_nSplitVolumeSize, 3);
  EXPECT_EQ(s.m_nSplitSystem, 0);
  EXPECT_EQ(s.m_nMemBlockSize, 2);
  EXPECT_EQ(s.m_bIncludeFolders, 1);
}

TEST_F(Settings, LoadReadsOnceForTheLifeOfTheObject) {
  CKmp3Settings s;
  s.Load();
  PutDword("MRU-Compress", "Format2", 7);
  PutDword("", "LastCnfgPage", 3);
  s.Load();
  EXPECT_EQ(s.m_nFormat, 1);
  EXPECT_EQ(s.m_nLastPage, 0);
  CKmp3Settings fresh;
  fresh.Load();
  EXPECT_EQ(fresh.m_nFormat, 7);
  EXPECT_EQ(fresh.m_nLastPage, 3);
}

TEST_F(Settings, ClearHistoryRemovesEveryHistoryAndNothingElse) {
  const char text[] = "C:\\a.zip|C:\\b.zip";
  Put("History", "Compress", REG_SZ, text, sizeof text);
  Put("History", "Extract", REG_SZ, text, sizeof text);
  Put("History\\Sub", "x", REG_SZ, text, sizeof text);
  PutDword("Default", "Wizard", 0);
  CKmp3Settings::ClearHistory();
  EXPECT_FALSE(KeyExists("History"));
  EXPECT_TRUE(KeyExists("Default"));
  CKmp3Settings::ClearHistory();  // nothing to delete
  CKmp3Settings s;
  s.Load();
  EXPECT_EQ(s.m_bWizard, 0);
}

TEST_F(Settings, TheLibrarysObjectStartsWithTheDefaults) {
  EXPECT_FALSE(g_kmp3Settings.m_bLoaded);
  EXPECT_EQ(g_kmp3Settings.m_nFormat, 1);
  ExpectDefaultArcers(g_kmp3Settings);
}

}  // namespace
