// The Windows side of the layer: values cross the boundary intact, the drive table and the
// armed faults act inside the wrappers, and modules keep their own state.
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "platform/control.h"
#include "platform/win.h"
#include "zk_test.h"

namespace {

using namespace win;

std::string Join(const zktest::TempDir& dir, const char* name) { return dir.str() + "\\" + name; }

HANDLE Create(const std::string& path, DWORD disposition = CREATE_ALWAYS) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WriteText(const std::string& path, const std::string& text) {
  HANDLE h = Create(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr));
  ASSERT_EQ(done, text.size());
  CloseHandle(h);
}

std::string ModulePath() { return (zktest::EnginesDir() / "ZKProbe32.dll").string(); }

class Win32Layer : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::ClearFaults();
    platform::ClearDrives();
  }
  zktest::TempDir dir_;
};

TEST_F(Win32Layer, RandFollowsTheRuntimeSequenceInEveryThread) {
  win::srand(7);
  std::vector<int> fresh;
  std::thread([&] {
    for (int i = 0; i < 8; ++i) fresh.push_back(win::rand());
  }).join();
  EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}));
  win::srand(1);
  EXPECT_EQ(win::rand(), 41);
}

TEST_F(Win32Layer, DriveLetterMapsOntoFolder) {
  platform::SetDrive('q', dir_.str());
  std::string host;
  ASSERT_TRUE(platform::ToHostPath("Q:\\sub\\a.txt", host));
  EXPECT_EQ(host, dir_.str() + "\\sub\\a.txt");
  ASSERT_TRUE(platform::ToHostPath("C:\\x", host));
  EXPECT_EQ(host, "C:\\x");

  ASSERT_TRUE(CreateDirectoryA("Q:\\sub", nullptr));
  WriteText("Q:\\sub\\a.txt", "abc");
  EXPECT_EQ(GetFileAttributesA(Join(dir_, "sub\\a.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA("Q:\\sub") & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // Paths the system reports come back under the letter.
  char full[MAX_PATH];
  LPSTR part = nullptr;
  ASSERT_EQ(GetFullPathNameA("Q:\\sub\\..\\sub\\a.txt", MAX_PATH, full, &part), 12u);
  EXPECT_STREQ(full, "Q:\\sub\\a.txt");
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "a.txt");
  EXPECT_EQ(GetFullPathNameA("Q:\\sub\\a.txt", 5, full, nullptr), 13u);
  char saved[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA("Q:\\sub"));
  char cwd[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, cwd), 6u);
  EXPECT_STREQ(cwd, "Q:\\sub");
  ASSERT_TRUE(SetCurrentDirectoryA(saved));

  platform::ClearDrives();
  EXPECT_EQ(GetFileAttributesA("Q:\\sub\\a.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32Layer, RealDriveHiddenByTheTableStaysReachable) {
  char real[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, real), 0u);
  ASSERT_EQ(real[1], ':');
  // The test's folder lies inside the temporary folder, so the latter is outside the mapping.
  platform::SetDrive(real[0], dir_.str());
  char shown[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, shown), 0u);
  EXPECT_EQ(std::string(shown), std::string("\\\\?\\") + real);
  const std::string name = "zkwin32-" + dir_.path().filename().string() + ".txt";
  WriteText(shown + name, "x");
  platform::ClearDrives();
  EXPECT_NE(GetFileAttributesA((real + name).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFileA((real + name).c_str()));
}

TEST_F(Win32Layer, ArmedFaultsHitOnlyTheNthCall) {
  const std::string path = Join(dir_, "f.bin");
  WriteText(path, "0123456789");

  platform::ArmFault(platform::Fault::Open, 2);
  HANDLE a = Create(path, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  CloseHandle(a);
  EXPECT_EQ(Create(path, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = Create(path, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  char buf[10];
  DWORD done = 99;
  platform::ArmFault(platform::Fault::Read, 1, ERROR_HANDLE_EOF);
  EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  ASSERT_TRUE(ReadFile(h, buf, 2, &done, nullptr));
  EXPECT_EQ(done, 2u);
  ASSERT_TRUE(ReadFile(h, buf + 2, 2, nullptr, nullptr));  // the count is optional
  EXPECT_EQ(std::string(buf, 4), "0123");

  platform::ArmFault(platform::Fault::ShortWrite, 1);
  EXPECT_TRUE(WriteFile(h, "abcdefgh", 8, &done, nullptr));
  EXPECT_EQ(done, 4u);
  platform::ArmFault(platform::Fault::ShortWrite, 2, 3);
  EXPECT_TRUE(WriteFile(h, "ij", 2, &done, nullptr));
  EXPECT_EQ(done, 2u);
  EXPECT_TRUE(WriteFile(h, "klmnop", 6, &done, nullptr));
  EXPECT_EQ(done, 3u);
  EXPECT_TRUE(WriteFile(h, "qr", 2, &done, nullptr));
  EXPECT_EQ(done, 2u);
  platform::ArmFault(platform::Fault::Write, 1);
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  CloseHandle(h);
  const auto bytes = zktest::ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123abcdijklmqr");

  platform::ArmFault(platform::Fault::Rename, 1);
  EXPECT_FALSE(MoveFileA(path.c_str(), Join(dir_, "g.bin").c_str()));
  platform::ArmFault(platform::Fault::Delete, 1, ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(CreateDirectoryA(Join(dir_, "d").c_str(), nullptr));
  platform::ArmFault(platform::Fault::Delete, 1);
  EXPECT_FALSE(RemoveDirectoryA(Join(dir_, "d").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(Join(dir_, "d").c_str()));
  platform::ClearFaults();
  EXPECT_TRUE(MoveFileA(path.c_str(), Join(dir_, "g.bin").c_str()));
  EXPECT_TRUE(DeleteFileA(Join(dir_, "g.bin").c_str()));
}

TEST_F(Win32Layer, OffsetsBeyondFourGigabytesKeepTheirHighPart) {
  HANDLE h = Create(Join(dir_, "big.bin"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER to;
  to.QuadPart = 0x140000010LL;
  LARGE_INTEGER at;
  at.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 0x140000010LL);
  ASSERT_TRUE(SetEndOfFile(h));

  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 0x40000010u);
  EXPECT_EQ(high, 1u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x140000010LL);

  LONG moveHigh = -1;  // back by 0x20 bytes, as a 64-bit distance
  EXPECT_EQ(SetFilePointer(h, -0x20, &moveHigh, FILE_END), 0x3FFFFFF0u);
  EXPECT_EQ(moveHigh, 1);
  LONG none = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &none, FILE_CURRENT), 0x3FFFFFF0u);
  EXPECT_EQ(none, 1);
  CloseHandle(h);
}

TEST_F(Win32Layer, MoveNeverReplacesAndSearchReportsTheFile) {
  const std::string a = Join(dir_, "a.dat"), b = Join(dir_, "b.dat");
  WriteText(a, "aaa");
  WriteText(b, "bbbbb");
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The replacing move: a read-only target stays, a writable one is replaced; the armed
  // rename fault counts it.
  const std::string c = Join(dir_, "c.dat");
  WriteText(c, "ccc");
  ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(MoveFileExA(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(platform::ArmFaults("rename:1"));
  EXPECT_FALSE(MoveFileExA(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(MoveFileExA(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  const auto moved = zktest::ReadFile(b);
  EXPECT_EQ(std::string(moved.begin(), moved.end()), "ccc");

  WIN32_FIND_DATAA fd{};
  HANDLE f = FindFirstFileA(Join(dir_, "b.*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(fd.cFileName, "b.dat");
  EXPECT_EQ(fd.nFileSizeLow, 3u);
  EXPECT_EQ(fd.nFileSizeHigh, 0u);
  EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_FALSE(FindNextFileA(f, &fd));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(f));
}

TEST_F(Win32Layer, SearchListsInTheOrderNtfsKeeps) {
  for (const char* name : {"c.txt", "_x", "b.txt", "\xE4.txt", "A.txt"}) WriteText(Join(dir_, name), "");
  ASSERT_TRUE(CreateDirectoryA(Join(dir_, "B").c_str(), nullptr));
  std::vector<std::string> seen;
  WIN32_FIND_DATAA fd{};
  HANDLE f = FindFirstFileA(Join(dir_, "*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  do {
    seen.push_back(fd.cFileName);
  } while (FindNextFileA(f, &fd));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(f));
  EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "A.txt", "B", "b.txt", "c.txt", "_x",
                                            "\xE4.txt"}));
}

// The names-first search gives the whole data at once here, in the same order.
TEST_F(Win32Layer, NamesFirstSearchHasTheWholeData) {
  WriteText(Join(dir_, "b.txt"), "12345");
  WriteText(Join(dir_, "a.txt"), "1");
  ASSERT_TRUE(SetFileAttributesA(Join(dir_, "a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CreateDirectoryA(Join(dir_, "sub").c_str(), nullptr));
  std::vector<WIN32_FIND_DATAA> full;
  WIN32_FIND_DATAA fd{};
  HANDLE f = FindFirstFileA(Join(dir_, "*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  do full.push_back(fd);
  while (FindNextFileA(f, &fd));
  FindClose(f);
  ASSERT_EQ(full.size(), 5u);

  f = FindFirstNameA(Join(dir_, "*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  std::size_t i = 0;
  do {
    ASSERT_LT(i, full.size());
    ASSERT_TRUE(FindFillDataA(f, &fd));
    EXPECT_STREQ(fd.cFileName, full[i].cFileName);
    EXPECT_EQ(fd.dwFileAttributes, full[i].dwFileAttributes) << fd.cFileName;
    EXPECT_EQ(fd.nFileSizeLow, full[i].nFileSizeLow) << fd.cFileName;
    EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, full[i].ftLastWriteTime.dwLowDateTime);
    ++i;
  } while (FindNextFileA(f, &fd));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_EQ(i, full.size());
  EXPECT_EQ(full[3].nFileSizeLow, 5u);
  EXPECT_TRUE(full[4].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(FindClose(f));
  EXPECT_FALSE(FindFillDataA(f, &fd));
  EXPECT_EQ(FindFirstNameA(Join(dir_, "*.none").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Layer, FileTimesAndDosStampsRoundTrip) {
  HANDLE h = Create(Join(dir_, "t.bin"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  WORD dosDate = static_cast<WORD>(((2021 - 1980) << 9) | (7 << 5) | 14);
  WORD dosTime = static_cast<WORD>((13 << 11) | (45 << 5) | (58 / 2));
  FILETIME ft{};
  ASSERT_TRUE(DosDateTimeToFileTime(dosDate, dosTime, &ft));
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 2021);
  EXPECT_EQ(st.wMonth, 7);
  EXPECT_EQ(st.wDay, 14);
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wSecond, 58);

  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  FILETIME back{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
  EXPECT_EQ(CompareFileTime(&ft, &back), 0);
  WORD d2 = 0, t2 = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&back, &d2, &t2));
  EXPECT_EQ(d2, dosDate);
  EXPECT_EQ(t2, dosTime);
  CloseHandle(h);
}

TEST_F(Win32Layer, BasicInfoGoesThroughTheHandle) {
  const std::string path = Join(dir_, "b.bin");
  HANDLE h = Create(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME ft{};
  ASSERT_TRUE(DosDateTimeToFileTime(static_cast<WORD>(((2021 - 1980) << 9) | (7 << 5) | 14), 0, &ft));
  FILE_BASIC_INFO info{};
  info.LastWriteTime.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  info.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
  ASSERT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
  EXPECT_FALSE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info - 1));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  FILETIME back{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
  EXPECT_EQ(CompareFileTime(&ft, &back), 0);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(Win32Layer, CodePagesAreThoseOfTheGermanSystem) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 850u);
  char oem[8] = {};
  ASSERT_TRUE(CharToOemA("\xC4\xF8\xE9", oem));  // A-umlaut, o-slash, e-acute
  EXPECT_EQ(std::string(oem), "\x8E\x9B\x82");
  char upper[] = "\xE4\xF8x";
  CharUpperA(upper);
  EXPECT_EQ(std::string(upper), "\xC4\xD8X");
  WCHAR wide[4] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], u'\u20AC');

  // A name beyond ASCII is made and found again with the same ANSI text.
  const std::string name = "\xD4\xD1\xDF\xD4.txt";
  WriteText(Join(dir_, name.c_str()), "x");
  WIN32_FIND_DATAA fd{};
  HANDLE f = FindFirstFileA(Join(dir_, "*.txt").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::string(fd.cFileName), name);
  FindClose(f);
}

TEST_F(Win32Layer, ModulesLoadByAnyCaseAndKeepTheirOwnState) {
  const std::string path = ModulePath();
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  HMODULE m = LoadLibraryA(upper.c_str());
  ASSERT_NE(m, nullptr) << upper << " error " << GetLastError();
  auto next = reinterpret_cast<int (*)()>(GetProcAddress(m, "ProbeNext"));
  auto seed = reinterpret_cast<void (*)(unsigned)>(GetProcAddress(m, "ProbeSeed"));
  ASSERT_NE(next, nullptr);
  ASSERT_NE(seed, nullptr);
  EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  seed(1);
  win::srand(1);
  EXPECT_EQ(next(), 41);
  EXPECT_EQ(win::rand(), 41);
  EXPECT_EQ(win::rand(), 18467);
  EXPECT_EQ(next(), 18467);

  char name[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(m, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::string got(name, n);
  for (char& c : got) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(got.find("ZKPROBE32.DLL"), std::string::npos) << name;
  HMODULE owner = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(next), &owner));
  EXPECT_EQ(owner, m);
  EXPECT_TRUE(FreeLibrary(m));

  EXPECT_EQ(LoadLibraryA(Join(dir_, "Missing32.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  WriteText(Join(dir_, "Broken32.dll"), "not a module");
  EXPECT_EQ(LoadLibraryA(Join(dir_, "Broken32.dll").c_str()), nullptr);
  EXPECT_NE(platform::LastLoadError().find("Broken32.dll"), std::string::npos);
}

TEST_F(Win32Layer, EveryModuleSeesTheProcessSettings) {
  HMODULE m = LoadLibraryA(ModulePath().c_str());
  ASSERT_NE(m, nullptr);
  auto open = reinterpret_cast<DWORD (*)(const char*)>(GetProcAddress(m, "ProbeOpen"));
  ASSERT_NE(open, nullptr);
  WriteText(Join(dir_, "s.txt"), "s");
  EXPECT_NE(open("Q:\\s.txt"), 0u);
  platform::SetDrive('Q', dir_.str());
  EXPECT_EQ(open("Q:\\s.txt"), 0u);
  platform::ArmFault(platform::Fault::Open, 1, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(open("Q:\\s.txt"), ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(open("Q:\\s.txt"), 0u);
  FreeLibrary(m);
}

// The runner gives the program files, not a console: the console calls say so.
TEST(Win32Console, FilesAreNoConsole) {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << which;
    DWORD mode = 0xDEAD;
    EXPECT_FALSE(GetConsoleMode(h, &mode)) << which;
    EXPECT_EQ(mode, 0xDEADu);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_FALSE(GetConsoleScreenBufferInfo(h, &info)) << which;
  }
  EXPECT_FALSE(SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), ENABLE_LINE_INPUT));
}

}  // namespace
