// File lists and backup sets on disk: the stored bytes, round trips, and files that are not
// lists or sets refused without touching what the caller holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kmp3FileLists.h"
#include "zk_test.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Le16(unsigned v) { return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)}; }
Bytes Le32(unsigned v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A small set: archive "a.exe", files "x" and "yz", subfolders 1, incremental.
Bytes SmallSet() {
  return Bytes{5} + Text("a.exe") + Le16(2) + Bytes{1} + Text("x") + Bytes{2} + Text("yz") + Le32(1) + Le32(1);
}

class FileLists : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir.path() / name).string(); }
  zktest::TempDir dir;
};

TEST_F(FileLists, SetIsStoredAsCountedStringsArrayAndTwoInts) {
  Kmp3BackupSet set;
  set.strArchive = "a.exe";
  set.files.Add("x");
  set.files.Add("yz");
  set.bIncludeSubfolders = 1;
  set.nMethod = 1;
  ASSERT_TRUE(Kmp3WriteBackupSet(Path("s.kbs").c_str(), set));
  EXPECT_EQ(zktest::ReadFile(dir.path() / "s.kbs"), SmallSet());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.kbs.tmp"));
}

TEST_F(FileLists, LargeCountsAndLongNamesUseTheWiderForms) {
  Kmp3BackupSet set;
  set.strArchive = CString('p', 300);
  for (int i = 0; i < 300; ++i) set.files.Add("f");
  ASSERT_TRUE(Kmp3WriteBackupSet(Path("big.kbs").c_str(), set));
  const Bytes stored = zktest::ReadFile(dir.path() / "big.kbs");
  ASSERT_GT(stored.size(), 306u);
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 3), (Bytes{0xFF, 0x2C, 0x01}));
  EXPECT_EQ(Bytes(stored.begin() + 303, stored.begin() + 305), Le16(300));

  Kmp3BackupSet read;
  ASSERT_TRUE(Kmp3ReadBackupSet(Path("big.kbs").c_str(), read));
  EXPECT_EQ(read.strArchive.GetLength(), 300);
  EXPECT_EQ(read.files.GetSize(), 300);
  EXPECT_EQ(read.bIncludeSubfolders, 1);
  EXPECT_EQ(read.nMethod, 0);
}

TEST_F(FileLists, SetReadsBackWhatWasWritten) {
  zktest::WriteFile(dir.path() / "s.kbs", SmallSet());
  Kmp3BackupSet set;
  set.bIncludeSubfolders = 0;
  ASSERT_TRUE(Kmp3ReadBackupSet(Path("s.kbs").c_str(), set));
  EXPECT_STREQ(set.strArchive, "a.exe");
  ASSERT_EQ(set.files.GetSize(), 2);
  EXPECT_STREQ(set.files[1], "yz");
  EXPECT_EQ(set.bIncludeSubfolders, 1);
  EXPECT_EQ(set.nMethod, 1);
}

TEST_F(FileLists, WhatIsNotAWholeSetIsRefusedAndLeavesTheSetAlone) {
  const Bytes whole = SmallSet();
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty file", {}},
      {"cut in the method", Bytes(whole.begin(), whole.end() - 1)},
      {"cut in a name", Bytes(whole.begin(), whole.begin() + 10)},
      {"count larger than the file", Bytes{0} + Le16(0xFFFE)},
      {"32-bit count beyond the file", Bytes{0} + Le16(0xFFFF) + Le32(0x7FFFFFFF)},
      {"string length beyond the file", Bytes{0xFF} + Le16(0xFFFF) + Le32(0x40000000)},
      {"a text file", Text("hello world, not a set\r\n")},
  };
  for (const auto& c : cases) {
    zktest::WriteFile(dir.path() / "bad.kbs", c.bytes);
    Kmp3BackupSet set;
    set.strArchive = "kept";
    set.files.Add("kept");
    set.nMethod = 1;
    EXPECT_FALSE(Kmp3ReadBackupSet(Path("bad.kbs").c_str(), set)) << c.what;
    EXPECT_STREQ(set.strArchive, "kept") << c.what;
    EXPECT_EQ(set.files.GetSize(), 1) << c.what;
    EXPECT_EQ(set.nMethod, 1) << c.what;
  }
  Kmp3BackupSet set;
  EXPECT_FALSE(Kmp3ReadBackupSet(Path("missing.kbs").c_str(), set));
}

TEST_F(FileLists, AFailedWriteLeavesTheOldFileAndNoPartOne) {
  zktest::WriteFile(dir.path() / "s.kbs", SmallSet());
  Kmp3BackupSet set;
  EXPECT_FALSE(Kmp3WriteBackupSet(Path("no-folder/s.kbs").c_str(), set));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-folder"));
  // A folder under the name is not replaced.
  std::filesystem::create_directory(dir.path() / "taken.kbs");
  EXPECT_FALSE(Kmp3WriteBackupSet(Path("taken.kbs").c_str(), set));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.kbs"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.kbs.tmp"));
  EXPECT_EQ(zktest::ReadFile(dir.path() / "s.kbs"), SmallSet());
}

TEST_F(FileLists, FileListHoldsTheNamesAndTheSubfolderFlag) {
  CStringArray none;
  Kmp3WriteFileList(Path("empty.kfl").c_str(), none, 1);
  EXPECT_EQ(zktest::ReadFile(dir.path() / "empty.kfl"), Le16(0) + Le32(1));

  CStringArray files;
  files.Add("C:\\data\\*.txt");
  files.Add("C:\\a b\\c.doc");
  Kmp3WriteFileList(Path("two.kfl").c_str(), files, 0);
  CStringArray read;
  read.Add("old");
  int include = 7;
  Kmp3ReadFileList(Path("two.kfl").c_str(), read, include);
  ASSERT_EQ(read.GetSize(), 2);
  EXPECT_STREQ(read[0], "C:\\data\\*.txt");
  EXPECT_STREQ(read[1], "C:\\a b\\c.doc");
  EXPECT_EQ(include, 0);
}

TEST_F(FileLists, AFileListThatCannotBeReadThrowsAndKeepsTheNames) {
  zktest::WriteFile(dir.path() / "cut.kfl", Le16(3) + Bytes{1} + Text("a"));
  for (const char* name : {"cut.kfl", "missing.kfl"}) {
    CStringArray files;
    files.Add("kept");
    int include = 1;
    bool thrown = false;
    try {
      Kmp3ReadFileList(Path(name).c_str(), files, include);
    } catch (CException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown) << name;
    ASSERT_EQ(files.GetSize(), 1) << name;
    EXPECT_STREQ(files[0], "kept") << name;
  }
}

}  // namespace
