// The ShellNew list and new documents and folders, with types of the test's own in the
// registry of the test's Wine prefix and files in the test's own folder.
#include <string>
#include <vector>

#include "KvxShellNew.h"
#include "ui_harness.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<unsigned char>;

void SetValue(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  ::RegCloseKey(k);
}
void SetText(const std::string& key, const char* name, const std::string& text) {
  SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

const char* const kKeys[] = {".kvxsnull", "KvxSn.Null", ".kvxsdata", "KvxSn.Data", ".kvxsclass", "KvxSn.Class",
                             ".kvxsnodesc", ".kvxsmissing", "KvxSn.Missing"};

class ShellNewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TearDown();
    // An empty document, from the extension's own ShellNew key.
    SetText(".kvxsnull", nullptr, "KvxSn.Null");
    SetText("KvxSn.Null", nullptr, "Leeres Dokument");
    SetText(".kvxsnull\\ShellNew", "NullFile", "");
    // Data alone: not offered.
    SetText(".kvxsdata", nullptr, "KvxSn.Data");
    SetText("KvxSn.Data", nullptr, "Nur Daten");
    SetValue(".kvxsdata\\ShellNew", "Data", REG_BINARY, "abc", 3);
    // A template, from the ShellNew key below the class name.
    zktest::WriteFile(dir + "\\vorlage.bin", templateBytes);
    SetText(".kvxsclass", nullptr, "KvxSn.Class");
    SetText("KvxSn.Class", nullptr, "Klassenvorlage");
    SetText(".kvxsclass\\KvxSn.Class\\ShellNew", "FileName", dir + "\\vorlage.bin");
    // No class key: no description, not offered.
    SetText(".kvxsnodesc", nullptr, "KvxSn.NoDesc");
    SetText(".kvxsnodesc\\ShellNew", "NullFile", "");
    // A template that is gone, then data.
    SetText(".kvxsmissing", nullptr, "KvxSn.Missing");
    SetText("KvxSn.Missing", nullptr, "Fehlende Vorlage");
    SetText(".kvxsmissing\\ShellNew", "FileName", dir + "\\gone.bin");
    SetValue(".kvxsmissing\\ShellNew", "Data", REG_BINARY, "DATA", 4);
    list.Refresh();
  }
  void TearDown() override {
    for (const char* key : kKeys) ::RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
  }
  int IndexOf(const char* extension) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetExtension(i) == extension) return i;
    return -1;
  }

  zktest::TempDir temp;
  std::string dir = temp.str();
  Bytes templateBytes{'T', 'P', 'L', 0, 1, 2};
  CKvxShellNew list;
};

TEST_F(ShellNewTest, ListsTypesWithAShellNewKey) {
  struct Case {
    const char* extension;
    const char* description;  // null: not listed
    const char* className;
  } cases[] = {
      {".kvxsnull", "Leeres Dokument", "KvxSn.Null"},
      {".kvxsclass", "Klassenvorlage", "KvxSn.Class"},
      {".kvxsmissing", "Fehlende Vorlage", "KvxSn.Missing"},
      {".kvxsdata", nullptr, nullptr},
      {".kvxsnodesc", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const int i = IndexOf(c.extension);
    if (!c.description) {
      EXPECT_EQ(i, -1) << c.extension;
      continue;
    }
    ASSERT_GE(i, 0) << c.extension;
    EXPECT_STREQ(list.GetDescription(i), c.description);
    EXPECT_STREQ(list.GetClassName(i), c.className);
  }
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_NE(list.GetClassName(i).CompareNoCase("lnkfile"), 0);
  EXPECT_TRUE(list.GetDescription(list.GetCount()).IsEmpty());
  EXPECT_TRUE(list.GetExtension(-1).IsEmpty());
  EXPECT_TRUE(list.CreateNewFile(-1, dir.c_str()).IsEmpty());
}

TEST_F(ShellNewTest, NewDocuments) {
  zkui::Robot robot;
  robot.Start();
  const int empty = IndexOf(".kvxsnull"), copied = IndexOf(".kvxsclass"), fallback = IndexOf(".kvxsmissing");
  ASSERT_TRUE(empty >= 0 && copied >= 0 && fallback >= 0);

  const CString first = list.CreateNewFile(empty, dir.c_str());
  const CString second = list.CreateNewFile(empty, (dir + "\\").c_str());
  EXPECT_STREQ(first, (dir + "\\Neufassung von Leeres Dokument.kvxsnull").c_str());
  EXPECT_STREQ(second, (dir + "\\Neufassung von Leeres Dokument (1).kvxsnull").c_str());
  EXPECT_EQ(zktest::ReadFile(static_cast<LPCSTR>(first)), Bytes());
  EXPECT_EQ(zktest::ReadFile(static_cast<LPCSTR>(second)), Bytes());

  const CString fromTemplate = list.CreateNewFile(copied, dir.c_str());
  EXPECT_STREQ(fromTemplate, (dir + "\\Neufassung von Klassenvorlage.kvxsclass").c_str());
  EXPECT_EQ(zktest::ReadFile(static_cast<LPCSTR>(fromTemplate)), templateBytes);
  EXPECT_TRUE(robot.Boxes().empty());

  // The missing template is told, the data still make the document.
  const CString fromData = list.CreateNewFile(fallback, dir.c_str());
  const std::string expected = dir + "\\Neufassung von Fehlende Vorlage.kvxsmissing";
  EXPECT_STREQ(fromData, expected.c_str());
  EXPECT_EQ(zktest::ReadFile(expected), (Bytes{'D', 'A', 'T', 'A'}));
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Die Datei '" + expected +
                                       "' konnte nicht erstellt werden.\n\nDie Formatvorlagendatei ist nicht "
                                       "auffindbar.");
}

TEST_F(ShellNewTest, DocumentThatCannotBeMade) {
  zkui::Robot robot;
  robot.Start();
  const std::string missing = dir + "\\no\\such\\folder";
  EXPECT_TRUE(list.CreateNewFile(IndexOf(".kvxsnull"), missing.c_str()).IsEmpty());
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text,
            "Die Datei '" + missing + "\\Neufassung von Leeres Dokument.kvxsnull' konnte nicht erstellt werden.");
  EXPECT_TRUE(list.CreateNewFile(IndexOf(".kvxsmissing"), missing.c_str()).IsEmpty());
  EXPECT_EQ(robot.Boxes().size(), 3u);  // the template, then the data file
}

TEST_F(ShellNewTest, NewFolders) {
  zkui::Robot robot;
  robot.Start();
  const std::string names[] = {"Neuer Ordner", "Neuer Ordner (1)", "Neuer Ordner (2)"};
  for (const auto& name : names) {
    const CString made = list.CreateNewFolder(dir.c_str(), 0);
    EXPECT_STREQ(made, (dir + "\\" + name).c_str());
    EXPECT_EQ(::GetFileAttributesA(made) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  }
  // A file of the next name is in the way too.
  zktest::WriteFile(dir + "\\Neuer Ordner (3)", {1});
  EXPECT_STREQ(list.CreateNewFolder(dir.c_str(), 0), (dir + "\\Neuer Ordner (4)").c_str());
  EXPECT_TRUE(robot.Boxes().empty());
  EXPECT_TRUE(list.CreateNewFolder((dir + "\\no\\such").c_str(), 0).IsEmpty());
  EXPECT_EQ(robot.Boxes().size(), 1u);  // the system's text of the error
}

}  // namespace
