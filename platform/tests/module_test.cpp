#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "test_util.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

using AddFn = int (*)(int, int);
using OwnPathFn = unsigned (*)(char*, unsigned);
using OpenFn = HANDLE (*)(const char*, DWORD, DWORD);

const std::string kDir = ZK_TESTMOD_DIR;

template <class T>
T Proc(HMODULE m, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(m, name));
}

class ModuleTest : public ptest::DriveTest {};

TEST_F(ModuleTest, FileNamesMatchWithoutCaseAndDllFindsSo) {
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {kDir + "/ZkTestMod.so", true},
      {kDir + "\\ZKTESTMOD.DLL", true},
      {kDir + "\\zktestmod.so", true},
      {kDir + "\\ZkTestMod", true},  // no extension: ".dll"
      {"ZKTESTMOD.dll", true},       // beside the program
      {kDir + "\\ZkTestMod.", false},  // a final dot: no ".dll" added
      {kDir + "\\ZkTestMod.zzl", false},
      {kDir + "\\missing.dll", false},
      {"\\nofolder\\ZkTestMod.dll", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    HMODULE m = LoadLibraryA(k.name.c_str());
    EXPECT_EQ(m != nullptr, k.found);
    if (m == nullptr) {
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
      continue;
    }
    auto add = Proc<AddFn>(m, "ZkTestAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_TRUE(FreeLibrary(m));
  }
  // Any other suffix is taken as it is.
  fs::copy_file(kDir + "/ZkTestMod.so", Host("Custbox32.zzl"));
  HMODULE m = LoadLibraryA("C:\\custbox32.ZZL");
  ASSERT_NE(m, nullptr);
  char path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(m, path, sizeof path), 16u);
  EXPECT_STREQ(path, "C:\\Custbox32.zzl");
  FreeLibrary(m);
  // A bare name finds a module already loaded from elsewhere.
  fs::copy_file(kDir + "/ZkTestMod.so", Host("Other.so"));
  HMODULE other = LoadLibraryA("C:\\Other.dll");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(LoadLibraryA("OTHER.DLL"), other);
  HMODULE found = nullptr;
  EXPECT_TRUE(GetModuleHandleExA(0, "other", &found));
  EXPECT_EQ(found, other);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(other));
  EXPECT_FALSE(FreeLibrary(other));
  EXPECT_EQ(LoadLibraryA("Other.dll"), nullptr);
  ptest::PutFile(Host("Broken.dll"), "not a module");
  EXPECT_EQ(LoadLibraryA("C:\\broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(platform::LastLoadError().empty());
}

TEST_F(ModuleTest, HandlesCountLoadsAndGoStale) {
  HMODULE a = LoadLibraryA((kDir + "\\ZkTestMod.dll").c_str());
  HMODULE b = LoadLibraryA((kDir + "\\zktestmod.so").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetProcAddress(a, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_NE(Proc<AddFn>(a, "ZkTestAdd"), nullptr);  // one load left
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(GetProcAddress(a, "ZkTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  char path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(a, path, sizeof path), 0u);
  for (HMODULE bad : {reinterpret_cast<HMODULE>(0x4711), INVALID_HANDLE_VALUE})
    EXPECT_EQ(GetProcAddress(bad, "ZkTestAdd"), nullptr);
  // A file handle is no module handle.
  ptest::PutFile(Host("f"), "x");
  HANDLE f = CreateFileA("C:\\f", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(GetProcAddress(f, "ZkTestAdd"), nullptr);
  EXPECT_FALSE(FreeLibrary(f));
  CloseHandle(f);
}

TEST_F(ModuleTest, ModuleFindsItsOwnFile) {
  platform::SetDrive('M', kDir);
  HMODULE m = LoadLibraryA("M:\\zktestmod.dll");
  ASSERT_NE(m, nullptr);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(m, path, sizeof path);
  EXPECT_STREQ(path, "M:\\ZkTestMod.so");
  EXPECT_EQ(n, 15u);
  char own[MAX_PATH] = {};
  EXPECT_EQ(Proc<OwnPathFn>(m, "ZkTestOwnPath")(own, sizeof own), 15u);
  EXPECT_STREQ(own, "M:\\ZkTestMod.so");
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(m, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, "M:\\Z");
  EXPECT_TRUE(FreeLibrary(m));

  n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(std::string(path).ends_with("\\platform_tests"));
  HMODULE self = nullptr;
  static int marker;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&marker), &self));
  char selfPath[MAX_PATH];
  GetModuleFileNameA(self, selfPath, sizeof selfPath);
  EXPECT_STREQ(selfPath, path);
}

TEST_F(ModuleTest, ModuleLoadedByOthersByARelativeNameFindsItsFile) {
  fs::copy_file(kDir + "/ZkTestMod.so", Host("Raw.so"));
  ptest::CwdGuard guard;
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  void* dl = dlopen("./Raw.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dl, nullptr) << dlerror();
  auto own = reinterpret_cast<OwnPathFn>(dlsym(dl, "ZkTestOwnPath"));
  char path[MAX_PATH] = {};
  EXPECT_EQ(own(path, sizeof path), 9u);
  EXPECT_STREQ(path, "C:\\Raw.so");
  dlclose(dl);
}

TEST_F(ModuleTest, EveryCopyOfTheLayerSharesHandlesDrivesAndErrors) {
  HMODULE m = LoadLibraryA((kDir + "\\ZkTestMod.dll").c_str());
  ASSERT_NE(m, nullptr);
  auto open = Proc<OpenFn>(m, "ZkTestOpen");
  ptest::PutFile(Host("shared"), "abc");
  // The module's copy sees this drive; its handle works here.
  HANDLE h = open("C:\\shared", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char b[4] = {};
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, b, 3, &n, nullptr));
  EXPECT_STREQ(b, "abc");
  // A file held here without write sharing cannot be opened for writing there.
  EXPECT_EQ(open("C:\\shared", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(h));
  platform::ArmFault(platform::Fault::Open, 1, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(open("C:\\shared", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
  FreeLibrary(m);
}

}  // namespace
