#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "test_util.h"

namespace {

using namespace win;

class FindTest : public ptest::DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\w", nullptr));
    for (const char* name : {"a", "a.txt", "b.TXT", "README", "x.tar.gz", ".hidden", "file.txt",
                             "file1.txt", "file10.txt", "ab", "c"})
      ptest::PutFile(Host(std::string("w/") + name), name);
    ASSERT_TRUE(CreateDirectoryA("C:\\w\\sub", nullptr));
    ASSERT_EQ(symlink(Host("w/sub").c_str(), Host("w/link").c_str()), 0);
  }
  // Names found for a pattern, in the order reported; empty with the error kept.
  std::vector<std::string> Find(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      if (error != nullptr) *error = GetLastError();
      return names;
    }
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, WildcardsAsWindows) {
  const Names all{".", "..", ".hidden", "a", "a.txt", "ab", "b.TXT", "c", "file.txt",
                  "file1.txt", "file10.txt", "link", "README", "sub", "x.tar.gz"};
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.txt", {"a.txt", "file.txt", "file1.txt", "file10.txt"}},
      {"*.TXT", {"b.TXT"}},
      {"*.", {".", "..", "a", "ab", "c", "link", "README", "sub"}},
      {"a.*", {"a", "a.txt"}},
      {"a*", {"a", "a.txt", "ab"}},
      {"?", {"a", "c"}},
      {"??", {"a", "ab", "c"}},
      {"file?.txt", {"file.txt", "file1.txt"}},
      {"file??.txt", {"file.txt", "file1.txt", "file10.txt"}},
      {"*.gz", {"x.tar.gz"}},
      {"*.tar.*", {"x.tar.gz"}},
      {"x.tar.gz", {"x.tar.gz"}},
      {"README", {"README"}},
      {"readme", {}},
      {"*.tar", {}},
      {"*1*", {"file1.txt", "file10.txt"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pattern);
    DWORD error = 0;
    Names got = Find(std::string("C:\\w\\") + k.pattern, &error);
    EXPECT_EQ(got, k.names);
    if (k.names.empty()) {
      EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    }
  }
}

TEST_F(FindTest, FindDataIsFilledFully) {
  int fd = open(Host("w/big").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 5000000000LL), 0);
  struct timespec times[2] = {{1000000000, 0}, {1100000000, 250000000}};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
  ptest::PutFile(Host("w/caf\xC3\xA9"), "x");
  ptest::PutFile(Host("w/\xCE\xA9.txt"), "x");  // Greek omega: not in Windows-1252
  ptest::PutFile(Host("w/bad\xFF"), "x");      // not UTF-8 at all

  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\w\\big", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(d.nFileSizeHigh, 1u);
  EXPECT_EQ(d.nFileSizeLow, 0x2A05F200u);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  std::uint64_t write = (static_cast<std::uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) |
                        d.ftLastWriteTime.dwLowDateTime;
  std::uint64_t access = (static_cast<std::uint64_t>(d.ftLastAccessTime.dwHighDateTime) << 32) |
                         d.ftLastAccessTime.dwLowDateTime;
  EXPECT_EQ(write, (1100000000ull + 11644473600ull) * 10000000ull + 2500000ull);
  EXPECT_EQ(access, (1000000000ull + 11644473600ull) * 10000000ull);
  EXPECT_STREQ(d.cAlternateFileName, "");

  h = FindFirstFileA("C:\\w\\link", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  h = FindFirstFileA("C:\\w\\sub", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(d.nFileSizeLow, 0u);

  Names got = Find("C:\\w\\*.txt");
  EXPECT_NE(std::find(got.begin(), got.end(), "?.txt"), got.end());
  got = Find("C:\\w\\caf*");
  EXPECT_EQ(got, Names{"caf\xE9"});
  got = Find("C:\\w\\bad*");
  EXPECT_EQ(got, Names{"bad?"});
  // The listed ANSI name opens the file; the name shown with '?' cannot be opened.
  HANDLE f = CreateFileA("C:\\w\\caf\xE9", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  EXPECT_EQ(CreateFileA("C:\\w\\?.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

// The listing reports the kept DOS bits of files, folders and the folder itself (".").
TEST_F(FindTest, ListedAttributesAreTheKeptOnes) {
  if (setxattr(Host("w/a").c_str(), "user.zkprobe", "1", 1, 0) != 0)
    GTEST_SKIP() << "no extended attributes on this file system";
  ASSERT_TRUE(SetFileAttributesA("C:\\w\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA("C:\\w\\ab", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesA("C:\\w\\sub", FILE_ATTRIBUTE_HIDDEN));
  struct Case {
    const char* pattern;
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"C:\\w\\a.txt", "a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"C:\\w\\ab", "ab", FILE_ATTRIBUTE_READONLY},
      {"C:\\w\\c", "c", FILE_ATTRIBUTE_ARCHIVE},
      {"C:\\w\\sub", "sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"C:\\w\\sub\\*", ".", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"C:\\w\\link", "link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pattern);
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(k.pattern, &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_STREQ(d.cFileName, k.name);
    EXPECT_EQ(d.dwFileAttributes, k.attributes);
    EXPECT_EQ(GetFileAttributesA(k.pattern[std::strlen(k.pattern) - 1] == '*' ? "C:\\w\\sub" : k.pattern),
              k.attributes);
  }
}

TEST_F(FindTest, RootsFailuresAndVanishingEntries) {
  Names root = Find("C:\\*");
  EXPECT_EQ(root, Names{"w"});  // a drive root has no "." and ".."
  Names sub = Find("C:\\w\\sub\\*");
  EXPECT_EQ(sub, (Names{".", ".."}));

  DWORD error = 0;
  Find("C:\\nofolder\\*", &error);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  Find("C:\\w\\", &error);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  Find("Q:\\*", &error);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  Find("\\\\server\\share\\*", &error);
  EXPECT_EQ(error, ERROR_BAD_NETPATH);

  // Entries removed while the search runs are skipped.
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\w\\*.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "a.txt");
  for (const char* name : {"file.txt", "file1.txt"})
    ASSERT_TRUE(DeleteFileA((std::string("C:\\w\\") + name).c_str()));
  ASSERT_TRUE(FindNextFileA(h, &d));
  EXPECT_STREQ(d.cFileName, "file10.txt");
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));  // a search handle is no file handle
}

}  // namespace

namespace {

using namespace win;

class FindNamesTest : public ptest::DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\n", nullptr));
    ptest::PutFile(Host("n/file.txt"), "twelve bytes");
    ptest::PutFile(Host("n/hidden.txt"), "x");
    ASSERT_TRUE(CreateDirectoryA("C:\\n\\sub", nullptr));
    ASSERT_EQ(symlink(Host("n/sub").c_str(), Host("n/tosub").c_str()), 0);
    ASSERT_EQ(mkfifo(Host("n/pipe").c_str(), 0600), 0);
  }
  void TearDown() override {
    platform::IgnoreListedTypes(false);
    DriveTest::TearDown();
  }
};

// Names and kinds first, the same entries and order as the full listing, and the rest of the
// data on request: from the entry types, and asked of each entry where the types are unknown.
TEST_F(FindNamesTest, KindsFirstThenTheWholeData) {
  const bool keeps = setxattr(Host("n/file.txt").c_str(), "user.zkprobe", "1", 1, 0) == 0;
  if (keeps) {
    ASSERT_TRUE(SetFileAttributesA("C:\\n\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  }
  const struct {
    const char* name;
    DWORD kind;
  } want[] = {{".", FILE_ATTRIBUTE_DIRECTORY},   {"..", FILE_ATTRIBUTE_DIRECTORY},
              {"file.txt", 0},                   {"hidden.txt", 0},
              {"pipe", 0},                       {"sub", FILE_ATTRIBUTE_DIRECTORY},
              {"tosub", FILE_ATTRIBUTE_REPARSE_POINT}};
  for (bool unknownTypes : {false, true}) {
    SCOPED_TRACE(unknownTypes ? "types asked" : "types listed");
    platform::IgnoreListedTypes(unknownTypes);
    std::vector<WIN32_FIND_DATAA> full;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("C:\\n\\*", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do full.push_back(d);
    while (FindNextFileA(h, &d));
    FindClose(h);

    h = FindFirstNameA("C:\\n\\*", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::size_t i = 0;
    do {
      ASSERT_LT(i, std::size(want));
      EXPECT_STREQ(d.cFileName, want[i].name);
      EXPECT_EQ(d.dwFileAttributes, want[i].kind) << d.cFileName;
      ASSERT_TRUE(FindFillDataA(h, &d));
      EXPECT_STREQ(d.cFileName, full[i].cFileName);
      EXPECT_EQ(d.dwFileAttributes, full[i].dwFileAttributes) << d.cFileName;
      EXPECT_EQ(d.nFileSizeLow, full[i].nFileSizeLow) << d.cFileName;
      EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, full[i].ftLastWriteTime.dwLowDateTime);
      EXPECT_EQ(d.dwReserved0, full[i].dwReserved0) << d.cFileName;
      ++i;
    } while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(i, std::size(want));
    EXPECT_EQ(full.size(), std::size(want));
    EXPECT_TRUE(FindClose(h));
  }
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstNameA("C:\\n\\file.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FindFillDataA(h, &d));
  FindClose(h);
  EXPECT_EQ(d.nFileSizeLow, 12u);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  if (keeps) {
    h = FindFirstNameA("C:\\n\\hid*", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, 0u);  // not read yet
    ASSERT_TRUE(FindFillDataA(h, &d));
    FindClose(h);
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
}

TEST_F(FindNamesTest, ErrorsAndEntriesGoneMeanwhile) {
  DWORD e;
  WIN32_FIND_DATAA d;
  EXPECT_EQ(FindFirstNameA("C:\\nofolder\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstNameA("C:\\n\\*.none", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FindFillDataA(reinterpret_cast<HANDLE>(0x7777), &d));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Gone after the listing: the name is still handed out, its data cannot be had.
  HANDLE h = FindFirstNameA("C:\\n\\*.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "file.txt");
  ASSERT_TRUE(DeleteFileA("C:\\n\\hidden.txt"));
  ASSERT_TRUE(FindNextFileA(h, &d));
  EXPECT_STREQ(d.cFileName, "hidden.txt");
  EXPECT_FALSE(FindFillDataA(h, &d));
  e = GetLastError();
  EXPECT_EQ(e, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FindFillDataA(h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_TRUE(FindClose(h));

  // Where the kind has to be asked, an entry gone meanwhile is skipped.
  platform::IgnoreListedTypes(true);
  h = FindFirstNameA("C:\\n\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(RemoveDirectoryA("C:\\n\\sub"));
  std::vector<std::string> names{d.cFileName};
  while (FindNextFileA(h, &d)) names.push_back(d.cFileName);
  FindClose(h);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "file.txt", "pipe", "tosub"}));
}

// Many entries filled at once, in any order of places, as the full listing has them; the
// places count the entries handed out, also where one was skipped as gone.
TEST_F(FindNamesTest, SeveralEntriesFilledAtOnce) {
  const bool keeps = setxattr(Host("n/file.txt").c_str(), "user.zkprobe", "1", 1, 0) == 0;
  ASSERT_TRUE(CreateDirectoryA("C:\\m", nullptr));
  for (int i = 0; i < 300; ++i) {
    const std::string name = "m/f" + std::to_string(i);
    ptest::PutFile(Host(name), std::string(static_cast<std::size_t>(i), 'x'));
    if (keeps && i % 7 == 3) {
      ASSERT_TRUE(SetFileAttributesA(("C:\\" + name).c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
    if (i % 11 == 5) {
      ASSERT_EQ(chmod(Host(name).c_str(), 0444), 0);
    }
  }
  ASSERT_TRUE(CreateDirectoryA("C:\\m\\sub", nullptr));
  ASSERT_EQ(symlink(Host("m/f1").c_str(), Host("m/link").c_str()), 0);
  std::vector<WIN32_FIND_DATAA> full;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\m\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do full.push_back(d);
  while (FindNextFileA(h, &d));
  FindClose(h);
  ASSERT_EQ(full.size(), 304u);

  h = FindFirstNameA("C:\\m\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD handed = 1;
  DWORD early = 1;
  EXPECT_FALSE(FindFillEntriesA(h, &early, 1, &d));  // not handed out yet
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  while (FindNextFileA(h, &d)) ++handed;
  ASSERT_EQ(handed, full.size());
  std::vector<DWORD> places;
  for (DWORD i = handed; i-- > 0;) places.push_back(i);
  for (DWORD i = 0; i < handed; i += 2) places.push_back(i);
  std::vector<WIN32_FIND_DATAA> got(places.size());
  ASSERT_TRUE(FindFillEntriesA(h, places.data(), static_cast<DWORD>(places.size()), got.data()));
  for (std::size_t i = 0; i < places.size(); ++i) {
    const WIN32_FIND_DATAA& want = full[places[i]];
    SCOPED_TRACE(want.cFileName);
    EXPECT_STREQ(got[i].cFileName, want.cFileName);
    EXPECT_EQ(got[i].dwFileAttributes, want.dwFileAttributes);
    EXPECT_EQ(got[i].nFileSizeLow, want.nFileSizeLow);
    EXPECT_EQ(got[i].ftLastWriteTime.dwLowDateTime, want.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(got[i].ftCreationTime.dwHighDateTime, want.ftCreationTime.dwHighDateTime);
    EXPECT_EQ(got[i].dwReserved0, want.dwReserved0);
  }

  // Gone meanwhile: all zero, the others filled; bad arguments.
  ASSERT_TRUE(DeleteFileA("C:\\m\\f10"));
  std::vector<DWORD> some;
  for (DWORD i = 0; i < handed; ++i)
    if (std::strcmp(full[i].cFileName, "f10") == 0 || std::strcmp(full[i].cFileName, "f11") == 0) some.push_back(i);
  ASSERT_EQ(some.size(), 2u);
  WIN32_FIND_DATAA two[2];
  ASSERT_TRUE(FindFillEntriesA(h, some.data(), 2, two));
  EXPECT_EQ(two[0].cFileName[0], '\0');
  EXPECT_EQ(two[0].dwFileAttributes, 0u);
  EXPECT_EQ(two[0].nFileSizeLow, 0u);
  EXPECT_STREQ(two[1].cFileName, "f11");
  EXPECT_EQ(two[1].nFileSizeLow, 11u);
  EXPECT_TRUE(FindFillEntriesA(h, nullptr, 0, two));
  EXPECT_FALSE(FindFillEntriesA(h, &handed, 1, two));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FindFillEntriesA(h, some.data(), 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindFillEntriesA(h, some.data(), 1, two));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A folder gone before it was handed out is skipped: the places go on after it.
  platform::IgnoreListedTypes(true);
  h = FindFirstNameA("C:\\n\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(RemoveDirectoryA("C:\\n\\sub"));
  std::vector<std::string> names{d.cFileName};
  while (FindNextFileA(h, &d)) names.push_back(d.cFileName);
  ASSERT_EQ(names, (std::vector<std::string>{".", "..", "file.txt", "hidden.txt", "pipe", "tosub"}));
  const DWORD after[] = {5, 2};
  ASSERT_TRUE(FindFillEntriesA(h, after, 2, two));
  EXPECT_STREQ(two[0].cFileName, "tosub");
  EXPECT_EQ(two[0].dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_STREQ(two[1].cFileName, "file.txt");
  EXPECT_EQ(two[1].nFileSizeLow, 12u);
  FindClose(h);
}

}  // namespace
