// The client's doors that add files through the compress dialog, and the watches of programs
// opened on extracted entries, against the real control and engines; archives are read back by
// the peer and compared byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Kmp3ArchivClient.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "ctl_test_util.h"
#include "kvx_fileop.h"
#include "kvx_test_host.h"
#include "ui_harness.h"

namespace {

namespace fs = std::filesystem;
using ctltest::RunPeer;

struct Paths : CStringArray {
  Paths(std::initializer_list<fs::path> paths) {
    for (const fs::path& p : paths) Add(p.string().c_str());
  }
};

class AddDoors : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ResetSettings();
    ::SetEnvironmentVariableA("ZK_EDIT_STUB", nullptr);
    ASSERT_TRUE(host.Make());
    app.m_pMainWnd = &host;
    zktest::WriteText(src / "a.txt", "alpha\n");
    zktest::WriteText(src / "b.txt", "bravo bravo\n");
    zktest::WriteText(src / "docs" / "c.txt", "charlie\n");
    ASSERT_EQ(RunPeer("(cd src && zip -qrD ../a.zip a.txt b.txt docs)", dir.path()), 0);
    fs::create_directories(out);
    fs::create_directories(open);
    client.m_strCompressFolder = out.string().c_str();
    client.m_strOpenWithFolder = open.string().c_str();
    client.m_strEditor = (zktest::EnginesDir() / "zk_edit_stub.exe").string().c_str();
    ASSERT_TRUE(client.CreateControl());
  }
  void TearDown() override {
    client.ReleaseControl();
    ::SetEnvironmentVariableA("ZK_EDIT_STUB", nullptr);
    app.m_pMainWnd = nullptr;
    host.DestroyWindow();
    ResetSettings();
    ComApartment::TearDown();
  }
  static void ResetSettings() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, KMP3_SETTINGS_KEY);
    g_kmp3Settings.~CKmp3Settings();
    new (&g_kmp3Settings) CKmp3Settings;
    g_kmp3Settings.Load();
  }
  // One entry of an archive as the peer unpacks it; "(none)" when it is not there.
  std::string Entry(const fs::path& archive, const std::string& name) {
    std::string text;
    if (RunPeer("unzip -p '" + archive.filename().string() + "' '" + name + "'", archive.parent_path(), &text) != 0 ||
        text.empty())
      return "(none)";
    return text;
  }
  // The folders the change notifications name.
  std::vector<std::string> TakeNotifications() {
    std::vector<std::string> folders;
    for (const auto& posted : host.Take()) folders.push_back(posted.text);
    return folders;
  }
  static void Pump(const zkui::Robot* robot, DWORD extraMs = 300) { zkui::PumpUntilDone(robot, extraMs); }
  static zkui::Step Answer(int button) {
    return [button](HWND w) {
      if (!zkui::Robot::IsMessageBox(w)) return false;
      ::PostMessageA(w, WM_COMMAND, button, 0);
      return true;
    };
  }

  CWinApp app{"Kompra-Test"};
  zktest::TempDir dir;
  const fs::path src = dir.path() / "src", out = dir.path() / "out", open = dir.path() / "open";
  const fs::path archive = dir.path() / "a.zip";
  kvxtest::CHostWindow host;
  CKmp3ArchivClient client{0};
};

// No archive open: the dialog proposes a name after the files' folder in the compress folder,
// the archive is made with the folder structure, opened, and the host told.
TEST_F(AddDoors, TheDialogMakesANewArchiveAndOpensIt) {
  std::string name, what;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_NAME).Then([&](HWND w) {
    name = zkui::Robot::ItemText(w, IDC_KMP3_CMP_NAME);
    what = zkui::Robot::ItemText(w, IDC_KMP3_CMP_WHAT);
    return true;
  });
  robot.Click(IDOK).Start();
  ASSERT_TRUE(client.CompressByDialog(Paths{src / "a.txt", src / "docs"}, nullptr, 0)) << robot.Report();
  const fs::path made = out / "src.zip";
  EXPECT_EQ(name, made.string());
  EXPECT_EQ(what, "Komprimieren von 2 Objekten");
  EXPECT_EQ(Entry(made, "a.txt"), "alpha\n");
  EXPECT_EQ(Entry(made, "docs/c.txt"), "charlie\n");
  EXPECT_EQ(Entry(made, "b.txt"), "(none)");
  EXPECT_EQ(lstrcmpiA(client.GetArchivName(), made.string().c_str()), 0);
  const auto seen = TakeNotifications();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(lstrcmpiA(seen[0].c_str(), out.string().c_str()), 0) << seen[0];
  EXPECT_EQ(lstrcmpiA(seen[1].c_str(), made.string().c_str()), 0) << seen[1];
  EXPECT_TRUE(fs::exists(src / "a.txt")) << "the sources stay";
}

// Cancelled, nothing given, or two files for a one-file format: FALSE and nothing made or told.
TEST_F(AddDoors, TheDialogDoorRefuses) {
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_CMP_NAME).Click(IDCANCEL).Start();
    EXPECT_FALSE(client.CompressByDialog(Paths{src / "a.txt"}, nullptr, 0)) << robot.Report();
    EXPECT_TRUE(robot.Done()) << robot.Report();
  }
  EXPECT_FALSE(client.CompressByDialog(CStringArray(), nullptr, 0));
  g_kmp3Settings.m_nFormat = 8;  // GZIP
  {
    zkui::Robot robot;
    robot.AnswerBoxes(IDOK).Start();
    EXPECT_FALSE(client.CompressByDialog(Paths{src / "a.txt", src / "b.txt"}, nullptr, 4));
    zkui::PumpFor(50);
    ASSERT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(robot.Boxes()[0].text, "Mit diesem Archivformat kann nur eine Datei komprimiert werden !");
  }
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(client.GetArchivName().IsEmpty());
  EXPECT_TRUE(TakeNotifications().empty());
}

// Into the open archive without the dialog: flag 2 replaces an entry without a question, a
// null folder means the client's folder, flag 1 deletes the sources once they are in.
TEST_F(AddDoors, AddingToTheOpenArchiveWithoutTheDialog) {
  ASSERT_TRUE(client.OpenArchiv(archive.string().c_str(), TRUE));
  zktest::WriteText(src / "a.txt", "alpha, neu\n");
  {
    zkui::Robot robot(5000);
    robot.AnswerBoxes(IDCANCEL).Start();
    ASSERT_TRUE(client.CompressByDialog(Paths{src / "a.txt"}, "", 2 | 4));
    zkui::PumpFor(50);
    EXPECT_TRUE(robot.Boxes().empty()) << robot.Boxes()[0].text;
  }
  EXPECT_EQ(Entry(archive, "a.txt"), "alpha, neu\n");
  EXPECT_TRUE(fs::exists(src / "a.txt"));
  ASSERT_TRUE(client.FindValidFolder("docs", TRUE));
  zktest::WriteText(src / "e.txt", "echo\n");
  ASSERT_TRUE(client.CompressByDialog(Paths{src / "e.txt"}, nullptr, 1 | 4));
  EXPECT_EQ(Entry(archive, "docs/e.txt"), "echo\n");
  EXPECT_EQ(Entry(archive, "docs/c.txt"), "charlie\n");
  EXPECT_FALSE(fs::exists(src / "e.txt"));
  EXPECT_EQ(lstrcmpiA(client.GetArchivName(), archive.string().c_str()), 0);
  ArchivInfoBlock info{};
  client.GetArchivInfo(info);
  EXPECT_EQ(info.dwTotalFiles, 4u) << "reopened";
}

// A self-extractor in volumes is left as it is: the volumes flag is set, nothing is opened or
// told; the compress folder still follows the archive.
TEST_F(AddDoors, ASelfExtractorInVolumesIsNotOpened) {
  g_kmp3Settings.m_bMultiVolume = 1;
  g_kmp3Settings.m_nSfxVolumeSize = 1;
  client.m_strCompressFolder.Empty();
  const fs::path made = out / "sfx" / "teile.exe";
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_NAME).Then([&](HWND w) {
    ::SetDlgItemTextA(w, IDC_KMP3_CMP_NAME, made.string().c_str());
    return true;
  });
  robot.Click(IDOK).Start();
  const BOOL done = client.CompressByDialog(Paths{src / "a.txt", src / "b.txt"}, nullptr, 0);
  zkui::PumpFor(50);
  ASSERT_TRUE(done) << robot.Report() << (robot.Boxes().empty() ? "" : robot.Boxes()[0].text);
  EXPECT_TRUE(client.m_bVolumes);
  EXPECT_TRUE(client.GetArchivName().IsEmpty());
  EXPECT_TRUE(TakeNotifications().empty());
  EXPECT_EQ(lstrcmpiA(client.m_strCompressFolder, made.parent_path().string().c_str()), 0);
  EXPECT_FALSE(fs::is_empty(made.parent_path()));
}

// The add command shows the wizard or the dialog as the settings say.
TEST_F(AddDoors, AddFilesFollowsTheWizardSetting) {
  const struct {
    int wizard;
    int shown;  // a control of what comes up
  } cases[] = {{1, IDC_KMP3_WIZ_NAME}, {0, IDC_KMP3_CMP_NAME}};
  for (const auto& c : cases) {
    g_kmp3Settings.m_bWizard = c.wizard;
    zkui::Robot robot;
    robot.WaitFor(c.shown).Click(IDCANCEL).Start();
    EXPECT_FALSE(client.AddFiles(Paths{src / "a.txt"}, "", 0)) << c.wizard;
    EXPECT_TRUE(robot.Done()) << c.wizard << robot.Report();
    EXPECT_FALSE(robot.TimedOut()) << c.wizard;
  }
}

// The editor changed both copies; the first is accepted and goes back through the dialog
// without a question about replacing; the reopen ends the watch.
TEST_F(AddDoors, ChangedCopiesAreOfferedOneByOne) {
  g_kmp3Settings.m_bWizard = 0;
  ASSERT_TRUE(client.OpenArchiv(archive.string().c_str(), TRUE));
  zkui::Robot robot(30000);
  robot.StepsOnBoxes();
  robot.Then(Answer(IDYES)).Wait(200).Then(Answer(IDNO));
  robot.WaitFor(IDC_KMP3_CMP_NAME).Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.OpenWithProgram(Paths{"a.txt", "b.txt"}, 1)) << robot.Report();
  EXPECT_EQ(client.m_watchRecords.GetSize(), 1);
  Pump(&robot);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 2u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(robot.Boxes()[i].text, "Die Datei '" + (open / (i ? "b.txt" : "a.txt")).string() +
                                         "' wurde ge\xe4ndert. Soll sie im Archiv aktualisiert werden ?");
  EXPECT_EQ(Entry(archive, "a.txt"), "geaendert: alpha\n");
  EXPECT_EQ(Entry(archive, "b.txt"), "bravo bravo\n");
  EXPECT_EQ(client.m_watchRecords.GetSize(), 0);
  EXPECT_EQ(client.m_watchThreads.GetSize(), 0);
}

// The shell's program for the first entry: all three are extracted, only the first is opened
// and watched, and its change is offered back.
TEST_F(AddDoors, TheShellsProgramOpensOnlyTheFirstEntry) {
  g_kmp3Settings.m_bWizard = 0;
  for (const char* name : {"x.zkedit", "y.zkedit", "z.zkedit"}) zktest::WriteText(src / name, std::string(name) + "\n");
  ASSERT_EQ(RunPeer("(cd src && zip -qD ../e.zip x.zkedit y.zkedit z.zkedit)", dir.path()), 0);
  const fs::path edited = dir.path() / "e.zip";
  // The stand-in editor is the shell's program for a kind of file of the test's own.
  auto setDefault = [](const char* path, const std::string& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    const LONG set = ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
    return set == ERROR_SUCCESS;
  };
  ASSERT_TRUE(setDefault(".zkedit", "ZkEditTest"));
  ASSERT_TRUE(setDefault("ZkEditTest\\shell\\open\\command",
                         "\"" + (zktest::EnginesDir() / "zk_edit_stub.exe").string() + "\" \"%1\""));
  struct Unregister {
    ~Unregister() {
      ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ".zkedit");
      ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "ZkEditTest");
    }
  } unregister;
  ASSERT_TRUE(client.OpenArchiv(edited.string().c_str(), TRUE));
  zkui::Robot robot(30000);
  robot.StepsOnBoxes();
  robot.Then(Answer(IDYES));
  robot.WaitFor(IDC_KMP3_CMP_NAME).Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.OpenWithProgram(Paths{"x.zkedit", "y.zkedit", "z.zkedit"}, 0)) << robot.Report();
  Pump(&robot);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_NE(robot.Boxes()[0].text.find((open / "x.zkedit").string()), std::string::npos) << robot.Boxes()[0].text;
  for (const char* name : {"y.zkedit", "z.zkedit"}) EXPECT_EQ(ctltest::Slurp(open / name), std::string(name) + "\n");
  EXPECT_EQ(Entry(edited, "x.zkedit"), "geaendert: x.zkedit\n");
  EXPECT_EQ(Entry(edited, "y.zkedit"), "y.zkedit\n");
}

// A program that changes nothing, and programs whose watch was ended by reopening the archive
// or releasing the control before they changed the copy: no question, nothing put back.
TEST_F(AddDoors, NothingOfferedWithoutAChangeOrAfterTheWatchEnded) {
  g_kmp3Settings.m_bWizard = 0;
  const std::string go = (dir.path() / "go").string();
  enum End { kNone, kReopen, kRelease };
  const struct {
    const char* what;
    std::string editorArgs;
    End end;
  } cases[] = {
      {"nothing changed", "keep=1", kNone},
      {"archive reopened", "wait=" + go, kReopen},
      {"control released", "wait=" + go, kRelease},
  };
  for (const auto& c : cases) {
    ::SetEnvironmentVariableA("ZK_EDIT_STUB", c.editorArgs.c_str());
    ASSERT_TRUE(client.CreateControl()) << c.what;
    ASSERT_TRUE(client.OpenArchiv(archive.string().c_str(), TRUE)) << c.what;
    zkui::Robot robot(5000);
    robot.AnswerBoxes(IDNO).Start();
    ASSERT_TRUE(client.OpenWithProgram(Paths{"a.txt"}, 1)) << c.what;
    ASSERT_EQ(client.m_watchThreads.GetSize(), 1) << c.what;
    auto* thread = static_cast<CWinThread*>(client.m_watchThreads[0]);
    if (c.end == kNone) {
      EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0) << c.what;
    } else {
      if (c.end == kReopen) ASSERT_TRUE(client.OpenArchiv(archive.string().c_str(), TRUE)) << c.what;
      else ASSERT_TRUE(client.ReleaseControl()) << c.what;
      EXPECT_EQ(client.m_watchThreads.GetSize(), 0) << c.what;
      zktest::WriteFile(go, std::vector<unsigned char>{'1'});
      const fs::path copy = open / "a.txt";
      for (int n = 0; n < 200 && ctltest::Slurp(copy) == "alpha\n"; ++n) ::Sleep(50);
      EXPECT_EQ(ctltest::Slurp(copy), "geaendert: alpha\n") << c.what;
    }
    Pump(nullptr, 500);
    EXPECT_TRUE(robot.Boxes().empty()) << c.what;
    EXPECT_EQ(Entry(archive, "a.txt"), "alpha\n") << c.what;
    fs::remove(go);
  }
}

// A viewer that cannot start shows the system's text and answers TRUE, an editor FALSE;
// another mode only extracts, from the client's folder. Nothing is watched.
TEST_F(AddDoors, ProgramsThatCannotStartAndExtractingOnly) {
  ASSERT_TRUE(client.OpenArchiv(archive.string().c_str(), TRUE));
  client.m_strViewer = (dir.path() / "fehlt.exe").string().c_str();
  client.m_strEditor = client.m_strViewer;
  for (const int mode : {2, 1}) {
    zkui::Robot robot;
    robot.AnswerBoxes(IDOK).Start();
    EXPECT_EQ(client.OpenWithProgram(Paths{"b.txt"}, mode), mode == 2) << mode;
    zkui::PumpFor(50);
    ASSERT_EQ(robot.Boxes().size(), 1u) << mode;
    EXPECT_FALSE(robot.Boxes()[0].text.empty());
    EXPECT_EQ(ctltest::Slurp(open / "b.txt"), "bravo bravo\n") << mode;
  }
  ASSERT_TRUE(client.FindValidFolder("docs", TRUE));
  EXPECT_TRUE(client.OpenWithProgram(Paths{"docs\\c.txt"}, 3));
  EXPECT_EQ(ctltest::Slurp(open / "c.txt"), "charlie\n");
  EXPECT_EQ(client.m_watchRecords.GetSize(), 0);
  // The copies go with the client.
  client.m_tempFiles.DeleteAll();
  EXPECT_FALSE(fs::exists(open / "b.txt"));
  EXPECT_FALSE(fs::exists(open / "c.txt"));
}

// No archive open: the extraction fails with the control's error box and nothing starts.
TEST_F(AddDoors, OpeningWithoutAnArchiveShowsTheError) {
  zkui::Robot robot;
  robot.AnswerBoxes(IDOK).Start();
  EXPECT_FALSE(client.OpenWithProgram(Paths{"a.txt"}, 1));
  zkui::PumpFor(50);
  EXPECT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(client.m_watchRecords.GetSize(), 0);
}

}  // namespace
