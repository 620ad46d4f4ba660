// The settings converter's view record under each condition of the machine: settings the
// machine cannot offer are switched off whatever the old profile held.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

#include "converter_settings.h"

namespace {

CWinApp g_app("Kvx-Konvertertest");

TEST(ConverterConditions, ViewSettingsTheMachineCannotOfferAreSwitchedOff) {
  const std::string profile = "Bedingungen" + std::to_string(::GetCurrentProcessId());
  g_app.SetRegistryKey("ZkTest");
  g_app.m_pszProfileName = profile.c_str();
  // The old profile has every one of them on.
  const int offsets[] = {16, 72, 76, 108, 112, 116, 120, 124};
  for (const char* name : {"TahomaFont", "DriveNetwork", "DriveWeb", "TrackSelect", "GridLines", "FullRowSelect",
                           "HeaderDragDrop", "OneClickActivate"})
    ASSERT_TRUE(g_app.WriteProfileInt("Settings\\View", name, 1)) << name;
  const DWORD v469 = 0x40045, v470 = 0x40046;
  struct Case {
    const char* name;
    ConverterConditions conditions;
    const char* kept;  // per offset above: 1 on, 0 switched off
  };
  const Case cases[] = {
      {"alles vorhanden", {TRUE, TRUE, v470, 0x50050}, "11111111"},
      {"ohne Tahoma", {FALSE, TRUE, v470, v470}, "01111111"},
      {"ohne Netzwerk", {TRUE, FALSE, v470, v470}, "10111111"},
      {"Browser 4.69", {TRUE, TRUE, v469, v470}, "11011111"},
      {"Steuerelemente 4.69", {TRUE, TRUE, v470, v469}, "11100000"},
      {"nichts", {FALSE, FALSE, 0, 0}, "00000000"},
  };
  for (const Case& c : cases) {
    ConverterSettings settings;
    settings.LoadView(c.conditions);
    std::string kept;
    for (int offset : offsets) kept += settings.view.Get(offset) ? '1' : '0';
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(settings.view.Get(220), 2000u) << c.name;  // an unconditional default
  }
  ::SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\ZkTest\\" + profile).c_str());
}

}  // namespace
