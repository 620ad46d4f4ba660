// The registry of a test. On Linux a store of its own in a temporary folder; on Windows the
// system's registry, where the process's HKEY_LOCAL_MACHINE is pointed at a volatile key that
// is removed again (nothing reaches the registry files).
#pragma once
#include <string>

#include "platform/win_registry.h"
#include "zk_test.h"

namespace zktest {

class TestRegistry {
 public:
  TestRegistry();
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  // Sets a text value below HKEY_LOCAL_MACHINE, making the keys; true on success.
  bool SetMachineText(const std::string& key, const std::string& name, const std::string& text);
  bool DeleteMachineValue(const std::string& key, const std::string& name);
  // The Common Files folder of the system (HKLM "Software\Microsoft\Windows\CurrentVersion",
  // "CommonFilesDir"), a Windows path text; empty removes the value.
  bool SetCommonFiles(const std::string& winFolder);
  // The host path of the store (Linux), else empty.
  std::string StorePath() const;

 private:
  TempDir dir_;
  win::HKEY machine_ = nullptr;  // Windows: the volatile key standing in for HKLM
  std::string scratch_;          // Windows: its name below HKEY_CURRENT_USER
};

// Deletes a key with everything below it; true when it is gone.
bool DeleteKeyTree(win::HKEY parent, const std::string& subKey);

}  // namespace zktest
