// What the encryption front end's tests share: the paths handed to the front end, the settings
// as a new user has them, the control registered, and an archive made and read back through
// the front end with the password typed into the control.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "KvxRegKey.h"
#include "VlrArchivClient.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ctl_test_util.h"
#include "framework/framework.h"
#include "ui_harness.h"

// The paths a test hands to the front end, as the CStringArray its calls take.
struct Paths : CStringArray {
  Paths(std::initializer_list<std::string> paths) {
    for (const std::string& p : paths) Add(p.c_str());
  }
};

// Nothing stored, the defaults loaded.
inline void ResetVlrSettings() {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  key.DeleteKey(HKEY_CURRENT_USER, CVlrSettings::kKey);
  g_vlrSettings = CVlrSettings();
  g_vlrSettings.Load();
}

// COM up, the encryption control registered, the settings new.
class VlrControlTest : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "VeilorX.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ResetVlrSettings();
  }
};

// The files encrypted through the dialog, the password "Kennwort" typed and confirmed.
inline ::testing::AssertionResult EncryptWithPassword(CVlrArchivClient& client, const Paths& files) {
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Click(IDOK);
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.Start();
  if (client.EncryptDialog(files, nullptr, 0)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << robot.Report();
}

// The archive's entries decrypted with "Kennwort", by their paths; empty when that failed.
inline std::map<std::string, std::string> DecryptedContents(CVlrArchivClient& client) {
  namespace fs = std::filesystem;
  zktest::TempDir out;
  zkui::Robot robot;
  robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
  std::map<std::string, std::string> found;
  if (!client.DecryptFiles(out.path().string().c_str(), Paths{"*.*"})) return found;
  for (auto& e : fs::recursive_directory_iterator(out.path()))
    if (e.is_regular_file()) found[fs::relative(e.path(), out.path()).generic_string()] = ctltest::Slurp(e.path());
  return found;
}
