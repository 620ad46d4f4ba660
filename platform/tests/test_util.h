// Helpers of the platform tests: a temporary folder reachable as drive C.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/control.h"
#include "platform/win.h"
#include "zk_test.h"

namespace ptest {

// A temporary folder mapped to drive C for the test's lifetime.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearDrives();
    platform::ClearFaults();
    platform::SetDrive('C', dir_.str());
  }
  void TearDown() override {
    platform::ClearDrives();
    platform::ClearFaults();
  }
  // The host path of a name below the folder.
  std::string Host(const std::string& name) const { return dir_.str() + "/" + name; }
  zktest::TempDir dir_;
};

inline void PutFile(const std::string& hostPath, const std::string& text) {
  zktest::WriteFile(hostPath, std::vector<unsigned char>(text.begin(), text.end()));
}

inline std::string GetFile(const std::string& hostPath) {
  auto v = zktest::ReadFile(hostPath);
  return std::string(v.begin(), v.end());
}

// Keeps the current folder and restores it.
class CwdGuard {
 public:
  CwdGuard() {
    char b[4096];
    if (getcwd(b, sizeof b) != nullptr) saved_ = b;
  }
  ~CwdGuard() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
    }
  }

 private:
  std::string saved_;
};

}  // namespace ptest
