#include "zk_registry.h"

#include <random>
#include <vector>

#include "platform/control.h"

#ifdef _WIN32
// Points a predefined key of this process at another key (advapi32).
extern "C" __declspec(dllimport) long __stdcall RegOverridePredefKey(win::HKEY key, win::HKEY replacement);
#endif

namespace zktest {

namespace {

constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

#ifdef _WIN32
// Keys below the stand-in for HKLM must be volatile like it.
constexpr win::DWORD kOptions = win::REG_OPTION_VOLATILE;
#else
constexpr win::DWORD kOptions = 0;
#endif

}  // namespace

bool DeleteKeyTree(win::HKEY parent, const std::string& subKey) {
  win::HKEY key;
  if (win::RegOpenKeyExA(parent, subKey.c_str(), 0, win::KEY_READ | win::KEY_WRITE, &key) != 0)
    return false;
  std::vector<std::string> children;
  char name[256];
  for (win::DWORD i = 0; win::RegEnumKeyA(key, i, name, sizeof name) == 0; ++i) children.push_back(name);
  bool ok = true;
  for (const auto& c : children) ok = DeleteKeyTree(key, c) && ok;
  win::RegCloseKey(key);
  return win::RegDeleteKeyA(parent, subKey.c_str()) == 0 && ok;
}

TestRegistry::TestRegistry() {
#ifdef _WIN32
  std::random_device rd;
  scratch_ = "Software\\zktest-" + std::to_string(rd()) + std::to_string(rd());
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, scratch_.c_str(), 0, nullptr,
                           win::REG_OPTION_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) == 0) {
    machine_ = key;
    RegOverridePredefKey(win::HKEY_LOCAL_MACHINE, key);
  }
  EXPECT_NE(machine_, nullptr) << "no volatile key for the test's registry";
#else
  platform::SetRegistryStore(dir_.str() + "/registry.db");
#endif
}

TestRegistry::~TestRegistry() {
#ifdef _WIN32
  RegOverridePredefKey(win::HKEY_LOCAL_MACHINE, nullptr);
  if (machine_) {
    win::RegCloseKey(machine_);
    DeleteKeyTree(win::HKEY_CURRENT_USER, scratch_);
  }
#else
  platform::SetRegistryStore("");
#endif
}

std::string TestRegistry::StorePath() const {
#ifdef _WIN32
  return {};
#else
  return dir_.str() + "/registry.db";
#endif
}

bool TestRegistry::SetMachineText(const std::string& key, const std::string& name,
                                  const std::string& text) {
  win::HKEY k;
  if (win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, kOptions,
                           win::KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0)
    return false;
  bool ok = win::RegSetValueExA(k, name.c_str(), 0, win::REG_SZ,
                                reinterpret_cast<const win::BYTE*>(text.c_str()),
                                static_cast<win::DWORD>(text.size() + 1)) == 0;
  win::RegCloseKey(k);
  return ok;
}

bool TestRegistry::DeleteMachineValue(const std::string& key, const std::string& name) {
  win::HKEY k;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, key.c_str(), 0, win::KEY_ALL_ACCESS, &k) != 0)
    return true;
  win::LSTATUS rc = win::RegDeleteValueA(k, name.c_str());
  win::RegCloseKey(k);
  return rc == 0 || rc == win::ERROR_FILE_NOT_FOUND;
}

bool TestRegistry::SetCommonFiles(const std::string& winFolder) {
  if (winFolder.empty()) return DeleteMachineValue(kCurrentVersion, "CommonFilesDir");
  return SetMachineText(kCurrentVersion, "CommonFilesDir", winFolder);
}

}  // namespace zktest
