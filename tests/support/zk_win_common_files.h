// Windows tests: the system's Common Files folder (HKLM "Software\Microsoft\Windows\CurrentVersion",
// "CommonFilesDir") pointed at a folder of the test for an object's lifetime, for programs the
// test starts as well. The prefix has one registry: tests that use it take turns (a lock).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace zktest {

class CommonFilesDir {
 public:
  explicit CommonFilesDir(const std::filesystem::path& folder) {
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    char old[MAX_PATH] = {};
    DWORD size = sizeof old - 1, type = 0;
    had_ = ::RegQueryValueExA(key_, "CommonFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
           ERROR_SUCCESS;
    old_ = old;
    Set(folder.string());
  }
  ~CommonFilesDir() {
    if (had_)
      Set(old_);
    else
      ::RegDeleteValueA(key_, "CommonFilesDir");
    ::RegCloseKey(key_);
  }
  CommonFilesDir(const CommonFilesDir&) = delete;
  CommonFilesDir& operator=(const CommonFilesDir&) = delete;

 private:
  static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion";
  void Set(const std::string& value) {
    ::RegSetValueExA(key_, "CommonFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  }
  HKEY key_ = nullptr;
  bool had_ = false;
  std::string old_;
};

}  // namespace zktest
