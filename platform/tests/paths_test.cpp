#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace {

using namespace win;

class PathsTest : public ptest::DriveTest {};

TEST_F(PathsTest, MapsWindowsTextsToHostPaths) {
  const std::string c = dir_.str();
  struct Case {
    std::string win;
    std::string host;  // empty: refused
    DWORD error;
  } cases[] = {
      {"C:\\a\\b.txt", c + "/a/b.txt", 0},
      {"c:/a/b.txt", c + "/a/b.txt", 0},
      {"C:", c, 0},
      {"C:\\", c + "/", 0},
      {"C:\\sub\\", c + "/sub/", 0},
      {"C:\\a\\.\\b\\..\\x", c + "/a/x", 0},
      {"C:\\..\\..\\escape", c + "/escape", 0},
      {"\\tmp\\x", "/tmp/x", 0},
      {"/tmp//x/./y", "/tmp/x/y", 0},
      {"C:\\caf\xE9\\\x80", c + "/caf\xC3\xA9/\xE2\x82\xAC", 0},
      {"D:\\x", "", ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\x", "", ERROR_BAD_NETPATH},
      {"//server/share", "", ERROR_BAD_NETPATH},
      {"\\/server", "", ERROR_BAD_NETPATH},
      {"", "", ERROR_PATH_NOT_FOUND},
      {"C:\\a?b", "", ERROR_INVALID_NAME},
      {"C:\\a*", "", ERROR_INVALID_NAME},
      {"C:\\a|b", "", ERROR_INVALID_NAME},
      {"C:\\" + std::string(256, 'n'), c + "/" + std::string(256, 'n'), 0},
      {"C:\\" + std::string(257, 'n'), "", ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.win);
    std::string host;
    SetLastError(0);
    bool ok = platform::ToHostPath(k.win.c_str(), host);
    if (k.host.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), k.error);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(host, k.host);
    }
  }
}

TEST_F(PathsTest, RelativeTextsFollowTheCurrentFolder) {
  ptest::CwdGuard guard;
  ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
  char buffer[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 7u);
  EXPECT_STREQ(buffer, "C:\\work");
  EXPECT_EQ(GetCurrentDirectoryA(7, buffer), 8u);  // too small: size with terminator
  std::string host;
  ASSERT_TRUE(platform::ToHostPath("x\\..\\..\\y.txt", host));
  EXPECT_EQ(host, dir_.str() + "/y.txt");

  EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, FullPathNamesAreLexical) {
  ptest::CwdGuard guard;
  ASSERT_TRUE(CreateDirectoryA("C:\\cur", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\cur"));
  struct Case {
    const char* in;
    const char* out;
    const char* file;  // null: no file part
  } cases[] = {
      {"C:\\a\\..\\b", "C:\\b", "b"},
      {"x\\y.txt", "C:\\cur\\x\\y.txt", "y.txt"},
      {"..\\..\\..\\z", "C:\\z", "z"},
      {"\\q", "C:\\q", "q"},
      {"C:/a/", "C:\\a\\", nullptr},
      {"E:\\x\\.\\y", "E:\\x\\y", "y"},
      {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b", "b"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.in);
    char buffer[MAX_PATH];
    char* file = reinterpret_cast<char*>(1);
    DWORD n = GetFullPathNameA(k.in, sizeof buffer, buffer, &file);
    EXPECT_EQ(n, std::strlen(k.out));
    EXPECT_STREQ(buffer, k.out);
    if (k.file == nullptr)
      EXPECT_EQ(file, nullptr);
    else
      EXPECT_STREQ(file, k.file);
  }
  char small[4];
  EXPECT_EQ(GetFullPathNameA("C:\\abc", sizeof small, small, nullptr), 7u);
  // Without drives a rooted path keeps no drive letter, wherever the current folder is.
  platform::ClearDrives();
  char buffer[MAX_PATH];
  EXPECT_EQ(GetFullPathNameA("\\q\\..\\r", sizeof buffer, buffer, nullptr), 2u);
  EXPECT_STREQ(buffer, "\\r");
}

TEST_F(PathsTest, TempPathIsAWindowsFolderText) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", (dir_.str() + "/t/").c_str(), 1);
  char buffer[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "C:\\t\\");
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(GetTempPathA(3, buffer), 6u);
  platform::ClearDrives();
  n = GetTempPathA(sizeof buffer, buffer);
  std::string expected = dir_.str() + "/t/";
  for (char& ch : expected)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(std::string(buffer, n), expected);
  unsetenv("TMPDIR");
  GetTempPathA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "\\tmp\\");
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
