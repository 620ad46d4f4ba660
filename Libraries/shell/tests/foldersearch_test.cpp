// The folder searches of the file-operation manager on folders of the test's own.
#include <objbase.h>

#include <string>

#include "KvxShellItem.h"
#include "kvx_fileop.h"
#include "zk_test.h"

namespace {

std::string Current() {
  char path[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, path);
  return path;
}

// A drive letter the prefix does not have.
std::string MissingDrive() {
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (::GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return "";
}

class FolderSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::OleInitialize(nullptr); }
  void SetUp() override {
    ::CreateDirectoryA(a.c_str(), nullptr);
    ::CreateDirectoryA((a + "\\b").c_str(), nullptr);
    zktest::WriteFile(a + "\\b\\f.txt", {1, 2});
    ::SetCurrentDirectoryA(dir.c_str());
  }
  void TearDown() override { ::SetCurrentDirectoryA("C:\\"); }
  zktest::TempDir temp;
  std::string dir = temp.str();
  std::string a = dir + "\\a";
};

TEST_F(FolderSearchTest, DeepestFolder) {
  const std::string missing = MissingDrive();
  ASSERT_FALSE(missing.empty());
  struct Case {
    std::string path;
    int result;
    std::string after;
  } cases[] = {
      {a + "\\x\\y", 3, a},
      {a + "\\b\\f.txt", 3, a + "\\b"},  // a file is no folder
      {a + "\\b", 1, a + "\\b"},
      {a + "\\B\\", 1, a + "\\B\\"},  // the same folder written otherwise
      {"a\\b", 2, "a\\b"},            // relative
      {"", 2, ""},
      {missing + "x", 2, missing + "x"},
  };
  for (const auto& c : cases) {
    CString path(c.path.c_str());
    EXPECT_EQ(g_kvxFileOperation.FindDeepestFolder(path, 0, FALSE), c.result) << c.path;
    EXPECT_STREQ(path, c.after.c_str()) << c.path;
  }
}

TEST_F(FolderSearchTest, ExistingFolder) {
  const std::string missing = MissingDrive();
  struct Case {
    std::string path;
    BOOL flag;
    BOOL result;
    std::string after;
  } cases[] = {
      {a + "\\b", 0, TRUE, a + "\\b"},
      {a + "\\b", 1, TRUE, a + "\\b"},
      {a + "\\gone\\deeper", 0, TRUE, a},
      {a + "\\b\\f.txt", 1, TRUE, a + "\\b"},
      {missing + "x\\y", 0, TRUE, ""},  // not even the root: empty
      {"relative\\x", 0, FALSE, "relative\\x"},
  };
  for (const auto& c : cases) {
    CString path(c.path.c_str());
    EXPECT_EQ(g_kvxFileOperation.FindExistingFolder(path, c.flag), c.result) << c.path;
    EXPECT_STREQ(path, c.after.c_str()) << c.path;
    EXPECT_EQ(Current(), dir) << c.path;  // the current directory as it was
  }
}

TEST_F(FolderSearchTest, CurrentFolder) {
  EXPECT_TRUE(CKvxFileOperation::SetCurrentFolder((a + "\\b").c_str(), FALSE));
  EXPECT_EQ(Current(), a + "\\b");
  EXPECT_FALSE(CKvxFileOperation::SetCurrentFolder((a + "\\gone").c_str(), FALSE));
  EXPECT_EQ(Current(), "C:\\");
  // A shell folder that is no file-system folder is reached through the shell.
  EXPECT_TRUE(CKvxFileOperation::SetCurrentFolder("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", FALSE));
  EXPECT_EQ(Current(), "C:\\");
}

TEST_F(FolderSearchTest, NearestShellFolder) {
  CKvxShellItem root, deepRoot;
  ASSERT_TRUE(root.InitFromPath(dir.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((a + "\\b\\c").c_str(), nullptr));
  zktest::WriteFile(a + "\\b\\c\\g.txt", {3});
  ASSERT_TRUE(deepRoot.InitFromPath((a + "\\b\\c").c_str(), nullptr));
  struct Case {
    std::string path;
    const CKvxShellItem* root;
    std::string after;
  } cases[] = {
      {a + "\\b\\f.txt", &root, a + "\\b"},       // a file: its folder
      {a + "\\b", &root, a + "\\b"},              // a folder stays
      {a + "\\b\\c\\g.txt", &root, a + "\\b"},    // c and g are removed below
      {a + "\\b\\c\\g.txt", &deepRoot, a + "\\b\\c"},  // up to the root, folder or not
  };
  CKvxShellItem items[4];
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(items[i].InitFromPath(cases[i].path.c_str(), nullptr));
  ::DeleteFileA((a + "\\b\\c\\g.txt").c_str());
  ::RemoveDirectoryA((a + "\\b\\c").c_str());
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(CKvxFileOperation::FindExistingShellFolder(items[i], *cases[i].root, FALSE));
    EXPECT_STREQ(items[i].GetPath(), cases[i].after.c_str()) << cases[i].path;
    EXPECT_TRUE(items[i].IsValid());
  }
}

}  // namespace
