// The file-operation manager under a real Win32 (Wine): the ChangedFolderMap from several
// threads, renames and new folders with their refusals, the drive queries and the stored
// secure-delete settings.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KvxFunctions.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "kvx_fileop.h"
#include "ui_harness.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

std::string WinPath(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

TEST(ChangedFolderMap, IdsStayUniqueAndTextsComeOutOnce) {
  CKvxFileOperation manager;
  // Many ids within one tick.
  std::set<DWORD> ids;
  for (int i = 0; i < 200; ++i) ids.insert(manager.AddChangedFolder(("C:\\f" + std::to_string(i)).c_str()));
  EXPECT_EQ(ids.size(), 200u);
  const DWORD id = manager.AddChangedFolder("C:\\daten");
  EXPECT_EQ(std::string(manager.GetChangedFolder(id, FALSE)), "C:\\daten");
  EXPECT_EQ(std::string(manager.GetChangedFolder(id, TRUE)), "C:\\daten");
  EXPECT_EQ(std::string(manager.GetChangedFolder(id, TRUE)), "");
  EXPECT_FALSE(manager.RemoveChangedFolder(id));
  const DWORD other = manager.AddChangedFolder("ftp://host/x");
  EXPECT_TRUE(manager.RemoveChangedFolder(other));
  EXPECT_EQ(std::string(manager.GetChangedFolder(other, FALSE)), "");
}

TEST(ChangedFolderMap, ThreadsAddWhileAnotherTakesOut) {
  CKvxFileOperation manager;
  std::vector<std::thread> threads;
  std::vector<std::vector<DWORD>> got(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i)
        got[t].push_back(manager.AddChangedFolder(("T" + std::to_string(t) + "-" + std::to_string(i)).c_str()));
    });
  for (auto& th : threads) th.join();
  std::set<DWORD> all;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 250; ++i) {
      all.insert(got[t][i]);
      EXPECT_EQ(std::string(manager.GetChangedFolder(got[t][i], TRUE)),
                "T" + std::to_string(t) + "-" + std::to_string(i));
    }
  EXPECT_EQ(all.size(), 1000u);
  EXPECT_EQ(manager.m_changedFolders.GetCount(), 0);
}

TEST(FolderNames, RenameAndCreateRefuseBadNamesAndReportFailures) {
  zktest::TempDir dir;
  const std::string folder = WinPath(dir.path());
  zktest::WriteFile(dir.path() / "alt.txt", {'a'});
  struct Case {
    const char* name;
    bool rename;  // else create
    bool ok;
    DWORD error;
  };
  const Case cases[] = {
      {"neu:txt", true, false, ERROR_INVALID_NAME}, {"a|b", true, false, ERROR_INVALID_NAME},
      {"a\\b", false, false, ERROR_INVALID_NAME},   {"<x>", false, false, ERROR_INVALID_NAME},
      {"\"q\"", true, false, ERROR_INVALID_NAME},   {"a/b", false, false, ERROR_INVALID_NAME},
      {"", false, false, ERROR_INVALID_NAME},       {"neu.txt", true, true, 0},
      {"Ordner", false, true, 0},                   {"Ordner", false, false, ERROR_ALREADY_EXISTS},
  };
  for (const Case& c : cases) {
    zkui::Robot robot;
    robot.Start();
    ::SetLastError(0);
    const BOOL ok = c.rename ? CKvxFileOperation::Rename(folder.c_str(), "alt.txt", c.name)
                             : CKvxFileOperation::CreateFolder(folder.c_str(), c.name);
    const DWORD error = ::GetLastError();
    zkui::PumpFor(50);
    EXPECT_EQ(ok != FALSE, c.ok) << c.name;
    if (c.ok) {
      EXPECT_TRUE(robot.Boxes().empty()) << c.name;
      EXPECT_TRUE(std::filesystem::exists(dir.path() / c.name)) << c.name;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
      ASSERT_EQ(robot.Boxes().size(), 1u) << c.name;
      EXPECT_EQ(robot.Boxes()[0].text, std::string(KvxGetSystemErrorText(c.error)).substr(0, robot.Boxes()[0].text.size()))
          << c.name;
      EXPECT_FALSE(robot.Boxes()[0].text.empty()) << c.name;
    }
  }
  // Nothing was moved or made by the refused names.
  EXPECT_EQ(zktest::FilesBelow(dir.path()), std::vector<std::string>{"neu.txt"});
}

TEST(Drives, FirstAccessibleDriveFollowsThePolicyMask) {
  const DWORD saved = g_kvxSysInfo.m_noDrives;
  char current[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, current);
  g_kvxSysInfo.m_noDrives = 0;
  const std::string first(CKvxFileOperation::GetFirstAccessibleDrive());
  EXPECT_EQ(first, "C:\\");
  g_kvxSysInfo.m_noDrives = 0x03FFFFFF;  // every drive hidden
  EXPECT_EQ(std::string(CKvxFileOperation::GetFirstAccessibleDrive()), "Z:\\");
  g_kvxSysInfo.m_noDrives = 1u << 2;  // C: hidden
  const std::string next(CKvxFileOperation::GetFirstAccessibleDrive());
  EXPECT_NE(next, "C:\\");
  g_kvxSysInfo.m_noDrives = saved;
  char after[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, current);
}

TEST(Drives, QueriesCutThePathToItsRootAndZeroOnFailure) {
  zktest::TempDir dir;
  const std::string inside = WinPath(dir.path() / "gibt-es-nicht" / "x.txt");
  ULONGLONG callerFree = 0, total = 0, free = 0;
  EXPECT_TRUE(g_kvxFileOperation.QueryDiskFreeSpaceEx(inside.c_str(), &callerFree, &total, &free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  DWORD spc = 0, bps = 0, fc = 0, tc = 0;
  EXPECT_TRUE(CKvxFileOperation::QueryDiskFreeSpace(inside.c_str(), &spc, &bps, &fc, &tc));
  EXPECT_GT(spc * bps, 0u);
  // The fallback without GetDiskFreeSpaceExA gives the same total.
  CKvxFileOperation old;
  old.m_pfnGetDiskFreeSpaceEx = nullptr;
  ULONGLONG oldFree = 0, oldTotal = 0, oldLeft = 0;
  EXPECT_TRUE(old.QueryDiskFreeSpaceEx(inside.c_str(), &oldFree, &oldTotal, &oldLeft));
  EXPECT_EQ(oldTotal, static_cast<ULONGLONG>(spc) * bps * tc);
  EXPECT_EQ(oldFree, oldLeft);
  CString name = "x", system = "x";
  DWORD serial = 1, flags = 1;
  UINT type = 0;
  EXPECT_TRUE(CKvxFileOperation::GetVolumeInfo(inside.c_str(), name, &serial, &flags, system, &type));
  EXPECT_FALSE(system.IsEmpty());
  EXPECT_EQ(type, static_cast<UINT>(DRIVE_FIXED));
  // A drive letter without a drive.
  callerFree = total = free = 7;
  EXPECT_FALSE(g_kvxFileOperation.QueryDiskFreeSpaceEx("Q:\\x", &callerFree, &total, &free));
  EXPECT_EQ(callerFree + total + free, 0u);
  EXPECT_FALSE(CKvxFileOperation::GetVolumeInfo("Q:\\x", name, &serial, &flags, system, &type));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_TRUE(system.IsEmpty());
  EXPECT_EQ(serial + flags, 0u);
  EXPECT_EQ(type, static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

// The stored settings value, put back as it was after the test.
class SettingsValue {
 public:
  SettingsValue() {
    CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
    if (key.Open(kKey) && key.ValueExists("Settings")) {
      BYTE* data = nullptr;
      DWORD size = 0;
      if (key.ReadBinary("Settings", data, size)) saved_.assign(data, data + size), had_ = true;
      if (data) TvoFreeBlock(data);
    }
  }
  ~SettingsValue() {
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    if (had_ && key.Create(kKey)) key.WriteBinary("Settings", saved_.data(), static_cast<DWORD>(saved_.size()));
    if (!had_ && key.Open(kKey)) key.DeleteValue("Settings");
  }
  static void Set(const std::vector<BYTE>& bytes) {
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    ASSERT_TRUE(key.Create(kKey));
    ASSERT_TRUE(key.WriteBinary("Settings", bytes.data(), static_cast<DWORD>(bytes.size())));
  }
  static void Remove() {
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    if (key.Open(kKey)) key.DeleteValue("Settings");
  }
  static std::vector<BYTE> Get() {
    CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
    std::vector<BYTE> out;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (key.Open(kKey) && key.ValueExists("Settings") && key.ReadBinary("Settings", data, size))
      out.assign(data, data + size);
    if (data) TvoFreeBlock(data);
    return out;
  }
  static constexpr const char* kKey = "Software\\Tarvoni\\SharedData\\FileOp";

 private:
  std::vector<BYTE> saved_;
  bool had_ = false;
};

TEST(SecureDeleteSettings, TakenOnlyFromTwelveBytesAndWrittenBackOnlyWhenFound) {
  SettingsValue keep;
  const std::vector<BYTE> stored = {0, 0, 0, 0, 7, 0, 0, 0, 0xAA, 0, 0, 0};
  {
    SettingsValue::Set(stored);
    CKvxFileOperation manager;
    manager.LoadSettings();
    EXPECT_EQ(manager.m_settings.quickWipe, 0u);
    EXPECT_EQ(manager.m_settings.passes, 7u);
    EXPECT_EQ(manager.m_settings.fillByte, 0xAAu);
    manager.m_settings.passes = 3;
    // A second load reads nothing again.
    SettingsValue::Set({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    manager.LoadSettings();
    EXPECT_EQ(manager.m_settings.passes, 3u);
  }
  EXPECT_EQ(SettingsValue::Get(), (std::vector<BYTE>{0, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0, 0, 0}));
  {
    // Eight bytes: the defaults stay, and twelve bytes go back.
    SettingsValue::Set({9, 0, 0, 0, 9, 0, 0, 0});
    CKvxFileOperation manager;
    manager.LoadSettings();
    EXPECT_EQ(manager.m_settings.quickWipe, 1u);
    EXPECT_EQ(manager.m_settings.passes, 2u);
    EXPECT_EQ(manager.m_settings.fillByte, 0u);
  }
  EXPECT_EQ(SettingsValue::Get(), (std::vector<BYTE>{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  {
    // No value: nothing is written back.
    SettingsValue::Remove();
    CKvxFileOperation manager;
    manager.LoadSettings();
    manager.m_settings.passes = 5;
  }
  EXPECT_TRUE(SettingsValue::Get().empty());
}

}  // namespace
