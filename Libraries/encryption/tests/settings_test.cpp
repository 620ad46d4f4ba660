// The encryption front end's settings store against the registry of the test's Wine prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvxRegKey.h"
#include "VlrSettings.h"

namespace {

const std::string kKey = CVlrSettings::kKey;

void DeleteTree(const std::string& path) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  key.DeleteKey(HKEY_CURRENT_USER, path.c_str());
}

DWORD StoredType(const std::string& subkey, const char* value, DWORD* size = nullptr) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, (kKey + subkey).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD type = 0, length = 0;
  const LONG r = ::RegQueryValueExA(k, value, nullptr, &type, nullptr, &length);
  ::RegCloseKey(k);
  if (size) *size = length;
  return r == ERROR_SUCCESS ? type : 0;
}

void Store(const std::string& subkey, const char* value, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (kKey + subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(k, value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  ::RegCloseKey(k);
}

class VlrSettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTree(kKey); }
  void TearDown() override { DeleteTree(kKey); }
};

TEST_F(VlrSettingsStore, FirstRunGivesTheDefaults) {
  CVlrSettings s;
  EXPECT_EQ(s.Load(), 1);
  EXPECT_TRUE(s.m_bLoaded);
  const struct {
    const char* name;
    int value, expected;
  } cases[] = {
      {"LastCnfgPage", s.m_nLastPage, 0},          {"Wizard", s.m_bWizard, 1},
      {"SfxType", s.m_nSfxType, 0},                {"SfxLanguage", s.m_nSfxLanguage, 0},
      {"SfxSystem", s.m_nSfxSystem, 2},            {"SfxVolumeSize", s.m_nSfxVolumeSize, 0},
      {"SfxOverwriteWOPrompt", s.m_bSfxOverwriteWOPrompt, 0}, {"SfxAutoDecrypt", s.m_bSfxAutoDecrypt, 0},
      {"Format", s.m_nEncFormat, 0},               {"MultiVolume", s.m_bEncMultiVolume, 0},
      {"SelectFilesView", s.m_nEncSelectFilesView, 0}, {"IncludeFolders", s.m_bEncIncludeFolders, 1},
      {"RetainFolderStructure", s.m_bEncRetainFolderStructure, 1}, {"EncryptMethod", s.m_nEncMethod, 0},
      {"EncryptHeader", s.m_bEncHeader, 0},        {"MoveFiles", s.m_bEncMoveFiles, 0},
      {"AlreadyUseFolderName", s.m_bEncUseFolderName, 0}, {"MRU SfxSystem", s.m_nEncSfxSystem, 2},
      {"SfxHintBtn", s.m_nEncSfxHintBtn, 0},       {"SfxShowWarning", s.m_bEncSfxShowWarning, 1},
      {"PromptOverwrite", s.m_bDecPromptOverwrite, 1}, {"CreateFolders", s.m_bDecCreateFolders, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  for (const VlrFormatDefaults& f : s.m_formats) {
    EXPECT_EQ(f.nEncryptMethod, 0);
    EXPECT_EQ(f.bEncryptHeader, 0);
  }
  for (const CString* text : {&s.m_strSfxFolder, &s.m_strEncSfxHintTitle, &s.m_strEncSfxInstallWaitFor})
    EXPECT_TRUE(text->IsEmpty());
  // Reading wrote nothing.
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  EXPECT_FALSE(key.Open(kKey.c_str()));
}

TEST_F(VlrSettingsStore, EverySectionReadsBackInTheNextLoad) {
  {
    CVlrSettings s;
    s.Load();
    s.m_nLastPage = 1;
    s.m_bWizard = 0;
    s.m_formats[0] = {2, 1};
    s.m_formats[10] = {1, 0};
    s.m_nSfxSystem = 1;
    s.m_strSfxFolder = "C:\\Ziel";
    s.m_strSfxCommand = "setup.exe";
    s.m_bSfxAutoDecrypt = 1;
    s.m_nEncFormat = 3;
    s.m_bEncIncludeFolders = 0;
    s.m_nEncMethod = 2;
    s.m_bEncHeader = 1;
    s.m_strEncSfxHintTitle = "Hinweis \xfc";
    s.m_strEncSfxInstallWaitFor = "setup.exe";
    s.m_nEncSfxVolumeSize = 4;
    s.m_bEncSfxShowWarning = 0;
    s.m_bDecPromptOverwrite = 0;
    s.m_bDecCreateFolders = 0;
    s.SaveAll();
  }
  CVlrSettings t;
  t.Load();
  EXPECT_EQ(t.m_nLastPage, 1);
  EXPECT_EQ(t.m_bWizard, 0);
  EXPECT_EQ(t.m_formats[0].nEncryptMethod, 2);
  EXPECT_EQ(t.m_formats[0].bEncryptHeader, 1);
  EXPECT_EQ(t.m_formats[10].nEncryptMethod, 1);
  EXPECT_EQ(t.m_nSfxSystem, 1);
  EXPECT_STREQ(t.m_strSfxFolder, "C:\\Ziel");
  EXPECT_STREQ(t.m_strSfxCommand, "setup.exe");
  EXPECT_EQ(t.m_bSfxAutoDecrypt, 1);
  EXPECT_EQ(t.m_nEncFormat, 3);
  EXPECT_EQ(t.m_bEncIncludeFolders, 0);
  EXPECT_EQ(t.m_nEncMethod, 2);
  EXPECT_EQ(t.m_bEncHeader, 1);
  EXPECT_STREQ(t.m_strEncSfxHintTitle, "Hinweis \xfc");
  EXPECT_STREQ(t.m_strEncSfxInstallWaitFor, "setup.exe");
  EXPECT_EQ(t.m_nEncSfxVolumeSize, 4);
  EXPECT_EQ(t.m_nEncSfxSystem, 2);  // the Default set's system is a field of its own
  EXPECT_EQ(t.m_bEncSfxShowWarning, 0);
  EXPECT_EQ(t.m_bDecPromptOverwrite, 0);
  EXPECT_EQ(t.m_bDecCreateFolders, 0);

  // The stored forms.
  DWORD size = 0;
  EXPECT_EQ(StoredType("", "LastCnfgPage"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(StoredType("\\Default", "Parameter", &size), static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 88u);
  EXPECT_EQ(StoredType("\\Default", "SfxFolder", &size), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 8u);  // with its terminator
  EXPECT_EQ(StoredType("\\MRU-Encrypt", "SfxShowWarning"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(StoredType("\\MRU-Decrypt", "CreateFolders"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(StoredType("\\MRU-Decrypt", "SfxType"), 0u);
}

TEST_F(VlrSettingsStore, EachSectionWriterWritesOnlyItsSection) {
  const struct {
    void (CVlrSettings::*save)();
    const char* subkey;
    const char* value;
  } cases[] = {
      {&CVlrSettings::SaveLastPage, "", "LastCnfgPage"},
      {&CVlrSettings::SaveDefaults, "\\Default", "Wizard"},
      {&CVlrSettings::SaveEncrypt, "\\MRU-Encrypt", "Format"},
      {&CVlrSettings::SaveDecrypt, "\\MRU-Decrypt", "PromptOverwrite"},
  };
  for (const auto& c : cases) {
    DeleteTree(kKey);
    CVlrSettings s;
    (s.*c.save)();
    for (const auto& other : cases)
      EXPECT_EQ(StoredType(other.subkey, other.value) != 0, &other == &c) << c.subkey << " / " << other.value;
  }
}

TEST_F(VlrSettingsStore, FormatDefaultsOnlyFromAValueOfExactSize) {
  std::vector<unsigned char> bytes(96, 0);
  for (size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 1;
  for (const DWORD size : {80u, 96u, 87u, 0u, 88u}) {
    Store("\\Default", "Parameter", REG_BINARY, bytes.data(), size);
    CVlrSettings s;
    s.Load();
    const int expected = size == 88 ? 1 : 0;
    for (const VlrFormatDefaults& f : s.m_formats) {
      EXPECT_EQ(f.nEncryptMethod, expected) << size;
      EXPECT_EQ(f.bEncryptHeader, expected) << size;
    }
  }
}

TEST_F(VlrSettingsStore, ValuesMissingOrOfAnotherKindLeaveTheField) {
  const DWORD zero = 0;
  const WORD shortValue = 0;
  Store("\\MRU-Decrypt", "CreateFolders", REG_DWORD, &zero, sizeof zero);
  Store("\\MRU-Decrypt", "PromptOverwrite", REG_BINARY, &shortValue, sizeof shortValue);
  const char expand[] = "%WINDIR%\\x";
  Store("\\Default", "SfxFolder", REG_EXPAND_SZ, expand, sizeof expand);
  CVlrSettings s;
  s.Load();
  EXPECT_EQ(s.m_bDecCreateFolders, 0);
  EXPECT_EQ(s.m_bDecPromptOverwrite, 1);
  EXPECT_EQ(s.m_bWizard, 1);
  char windir[MAX_PATH] = {};
  ::ExpandEnvironmentStringsA("%WINDIR%\\x", windir, MAX_PATH);
  EXPECT_STREQ(s.m_strSfxFolder, windir);

  // Loaded once: a later change in the registry is not seen.
  const DWORD one = 1;
  Store("\\MRU-Decrypt", "CreateFolders", REG_DWORD, &one, sizeof one);
  s.Load();
  EXPECT_EQ(s.m_bDecCreateFolders, 0);
}

TEST_F(VlrSettingsStore, ClearingTheHistoryKeepsTheOtherSections) {
  const char text[] = "a|b";
  Store("\\History", "Encrypt", REG_SZ, text, sizeof text);
  Store("\\History\\Tiefer", "Decrypt", REG_SZ, text, sizeof text);
  CVlrSettings s;
  s.SaveDecrypt();
  CVlrSettings::ClearHistory();
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  EXPECT_FALSE(key.KeyExists((kKey + "\\History").c_str()));
  EXPECT_EQ(StoredType("\\MRU-Decrypt", "CreateFolders"), static_cast<DWORD>(REG_DWORD));
  CVlrSettings::ClearHistory();  // nothing left to delete
}

}  // namespace
