// The settings sheet driven as a person would: the method list without the restricted methods,
// the one self-extractor system, and what OK, Apply and Cancel leave in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvxRegKey.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ui_harness.h"

namespace {

TEST(VlrMethodList, PositionsWithoutTheRestrictedMethods) {
  const struct {
    DWORD flags;
    int positionOf[3];  // -1: not offered
  } cases[] = {
      {0, {0, 1, 2}},    {0x10, {-1, 0, 1}}, {0x20, {0, -1, 1}},
      {0x40, {0, 1, -1}}, {0x30, {-1, -1, 0}}, {0x60, {0, -1, -1}},
  };
  for (const auto& c : cases) {
    for (int method = 0; method < 3; ++method) {
      const int position = c.positionOf[method];
      if (position < 0) continue;
      EXPECT_EQ(VlrMethodToPosition(method, c.flags), position) << c.flags << " method " << method;
      EXPECT_EQ(VlrPositionToMethod(position, c.flags), method) << c.flags << " position " << position;
    }
  }
  // A position past the list gives the first method.
  EXPECT_EQ(VlrPositionToMethod(2, 0x10), 0);
}

std::vector<std::string> ListItems(HWND dialog, int id) { return zkui::ComboItems(zkui::Robot::Find(dialog, id)); }

int Selected(HWND dialog, int id) {
  return static_cast<int>(::SendMessageA(zkui::Robot::Find(dialog, id), CB_GETCURSEL, 0, 0));
}

class VlrSettingsSheet : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    key.DeleteKey(HKEY_CURRENT_USER, CVlrSettings::kKey);
    g_vlrSettings.m_bLoaded = FALSE;
    g_vlrSettings.Load();
  }
  static CVlrSettings Stored() {
    CVlrSettings s;
    s.Load();
    return s;
  }
};

TEST_F(VlrSettingsSheet, RestrictedMethodsLeftOutAndTheChoiceStored) {
  // DES taken out: IDEA is the second entry and is stored as method 2.
  std::vector<std::string> methods, systems;
  std::vector<HICON> icons;
  int header = -1;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_SET_METHOD).Then([&](HWND w) {
    icons = zkui::Robot::Icons(w);
    methods = ListItems(w, IDC_VLR_SET_METHOD);
    systems = ListItems(w, IDC_VLR_SET_SYSTEM);
    header = ::IsWindowEnabled(zkui::Robot::Find(w, IDC_VLR_SET_HEADER));
    return true;
  });
  robot.Pick(IDC_VLR_SET_METHOD, 1).Check(IDC_VLR_SET_HEADER, true).Check(IDC_VLR_SET_WIZARD, false);
  robot.Type(IDC_VLR_SET_FOLDER, "C:\\Ziel").Click(IDOK).Start();
  EXPECT_EQ(VlrSettingsDialog(nullptr, 0x10, -1), IDOK) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(methods, (std::vector<std::string>{"Triple-DES", "IDEA"}));
  EXPECT_EQ(systems, (std::vector<std::string>{"Windows 9x/ME/2000 & NT"}));
  EXPECT_EQ(header, TRUE);
  // The icons of the two groups.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_NE(icons[0], nullptr);
  EXPECT_NE(icons[1], nullptr);
  EXPECT_NE(icons[0], icons[1]);
  const CVlrSettings s = Stored();
  EXPECT_EQ(s.m_formats[0].nEncryptMethod, 2);
  EXPECT_EQ(s.m_formats[0].bEncryptHeader, 1);
  EXPECT_EQ(s.m_bWizard, 0);
  EXPECT_EQ(s.m_nSfxSystem, 2);
  EXPECT_STREQ(s.m_strSfxFolder, "C:\\Ziel");

  // Opened again: IDEA shown; with Triple-DES taken out instead it is still the second entry.
  for (const DWORD flags : {0x10ul, 0x20ul}) {
    std::vector<std::string> shown;
    int selected = -1;
    zkui::Robot again;
    again.WaitFor(IDC_VLR_SET_METHOD).Then([&](HWND w) {
      shown = ListItems(w, IDC_VLR_SET_METHOD);
      selected = Selected(w, IDC_VLR_SET_METHOD);
      return true;
    });
    again.Click(IDCANCEL).Start();
    EXPECT_EQ(VlrSettingsDialog(nullptr, flags, -1), IDCANCEL) << again.Report();
    ASSERT_EQ(shown.size(), 2u) << flags;
    EXPECT_EQ(selected, 1) << flags;
    EXPECT_EQ(shown[1], "IDEA") << flags;
  }
}

TEST_F(VlrSettingsSheet, OneSystemWhateverIsStoredAndApplyStoresIt) {
  g_vlrSettings.m_nSfxSystem = 0;
  g_vlrSettings.m_nSfxVolumeSize = 3;
  g_vlrSettings.SaveDefaults();
  g_vlrSettings.m_bLoaded = FALSE;
  int system = -1, volume = -1;
  BOOL applyBefore = TRUE, applyAfter = FALSE;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_SET_SYSTEM).Then([&](HWND w) {
    system = Selected(w, IDC_VLR_SET_SYSTEM);
    volume = Selected(w, IDC_VLR_SET_VOLUME);
    applyBefore = ::IsWindowEnabled(::GetDlgItem(w, 0x3021));
    return true;
  });
  robot.Check(IDC_VLR_SET_AUTO, true).Then([&](HWND w) {
    applyAfter = ::IsWindowEnabled(::GetDlgItem(w, 0x3021));
    return true;
  });
  robot.Click(0x3021).Wait(50).Click(IDCANCEL).Start();
  EXPECT_EQ(VlrSettingsDialog(nullptr, 0, 0), IDCANCEL) << robot.Report();
  EXPECT_EQ(system, 0);
  EXPECT_EQ(volume, 3);
  EXPECT_FALSE(applyBefore);
  EXPECT_TRUE(applyAfter);
  const CVlrSettings s = Stored();
  EXPECT_EQ(s.m_nSfxSystem, 2);
  EXPECT_EQ(s.m_nSfxVolumeSize, 3);
  EXPECT_EQ(s.m_bSfxAutoDecrypt, 1);
}

TEST_F(VlrSettingsSheet, CancelLeavesEverythingButThePage) {
  g_vlrSettings.m_nLastPage = 5;  // a page that no longer exists
  g_vlrSettings.SaveLastPage();
  g_vlrSettings.m_bLoaded = FALSE;
  const int methodBefore = g_vlrSettings.m_formats[0].nEncryptMethod;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_SET_METHOD).Pick(IDC_VLR_SET_METHOD, methodBefore == 2 ? 1 : 2).Check(IDC_VLR_SET_OVERWRITE, true);
  robot.Type(IDC_VLR_SET_COMMAND, "setup.exe").Click(IDCANCEL).Start();
  EXPECT_EQ(VlrSettingsDialog(nullptr, 0, -1), IDCANCEL) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  const CVlrSettings s = Stored();
  EXPECT_EQ(s.m_nLastPage, 0);
  EXPECT_EQ(s.m_formats[0].nEncryptMethod, 0);
  EXPECT_EQ(s.m_bSfxOverwriteWOPrompt, 0);
  EXPECT_TRUE(s.m_strSfxCommand.IsEmpty());
  EXPECT_EQ(g_vlrSettings.m_formats[0].nEncryptMethod, methodBefore);
}

}  // namespace
