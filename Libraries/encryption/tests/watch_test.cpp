// Opening entries with a program: the copies are decrypted, the program started, and once it
// has ended the changed copies are offered back and encrypted into the archive again.
#include "KvxPath.h"
#include "KvxRegKey.h"
#include "VlrArchivClient.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "vlr_test_util.h"

#include <map>

namespace {

using namespace ctltest;

class VlrWatch : public VlrControlTest {
 protected:
  void SetUp() override {
    VlrControlTest::SetUp();
    ::SetEnvironmentVariableA("ZK_EDIT_STUB", nullptr);
    // Encrypting back goes through the dialog.
    g_vlrSettings.m_bWizard = 0;
    g_vlrSettings.SaveDefaults();
    fs::create_directories(dir.path() / "src");
    fs::create_directories(dir.path() / "open");
    zktest::WriteFile(dir.path() / "src" / "a.txt", std::vector<unsigned char>(a.begin(), a.end()));
    zktest::WriteFile(dir.path() / "src" / "b.txt", std::vector<unsigned char>(b.begin(), b.end()));
    client.m_strEncryptFolder = dir.path().string().c_str();
    client.m_strOpenWithFolder = (dir.path() / "open").string().c_str();
    client.m_strEditor = (zktest::EnginesDir() / "zk_edit_stub.exe").string().c_str();
    ASSERT_TRUE(client.CreateControl());
    const std::string src = (dir.path() / "src").string();
    ASSERT_TRUE(EncryptWithPassword(client, Paths{src + "\\a.txt", src + "\\b.txt"}));
  }
  static void Pump(zkui::Robot* robot, DWORD extraMs = 300) { zkui::PumpUntilDone(robot, extraMs); }
  // The archive's entries, decrypted.
  std::map<std::string, std::string> Contents() { return DecryptedContents(client); }
  zktest::TempDir dir;
  const std::string a = "Inhalt von a", b = "Inhalt von b";
  CVlrArchivClient client{0};
};

// Both copies changed by the editor, the first one accepted: only it goes back.
TEST_F(VlrWatch, ChangedCopiesAskedForOneByOne) {
  zkui::Robot robot(30000);
  robot.StepsOnBoxes();
  robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK);  // the control decrypts
  auto answer = [](int button) {
    return [button](HWND w) {
      if (!zkui::Robot::IsMessageBox(w)) return false;
      ::PostMessageA(w, WM_COMMAND, button, 0);
      return true;
    };
  };
  robot.Then(answer(IDYES)).Wait(200).Then(answer(IDNO));
  robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Click(IDOK);
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.OpenEntries(Paths{"a.txt", "b.txt"}, 1)) << robot.Report();
  Pump(&robot);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  const std::string open = (dir.path() / "open").string();
  ASSERT_EQ(robot.Boxes().size(), 2u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(robot.Boxes()[i].text, "Die Datei '" + open + (i ? "\\b.txt" : "\\a.txt") +
                            "' wurde ge\xe4ndert. Soll sie im Archiv aktualisiert werden ?");
  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ(Contents(), (Entries{{"a.txt", "geaendert: " + a}, {"b.txt", b}}));
}

// A program that changes nothing, and one whose watch was ended by reopening the archive
// before it changed its copy: no question, nothing encrypted.
TEST_F(VlrWatch, NothingOfferedWithoutAChangeOrAfterTheWatchEnded) {
  const std::string go = (dir.path() / "go").string();
  struct {
    const char* what;
    std::string editorArgs;
    bool reopen;
  } cases[] = {
      {"nothing changed", "keep=1", false},
      {"watch ended", "wait=" + go, true},
  };
  for (const auto& c : cases) {
    ::SetEnvironmentVariableA("ZK_EDIT_STUB", c.editorArgs.c_str());
    zkui::Robot robot(20000);
    robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
    ASSERT_TRUE(client.OpenEntries(Paths{"a.txt"}, 1)) << c.what << robot.Report();
    if (c.reopen) {
      ASSERT_TRUE(client.SetArchive(client.GetArchiveName(), TRUE)) << c.what;
      zktest::WriteFile(go, std::vector<unsigned char>{'1'});
      // The copy changes after the watch ended.
      const fs::path copy = dir.path() / "open" / "a.txt";
      for (int n = 0; n < 200 && Slurp(copy) == a; ++n) ::Sleep(50);
      EXPECT_EQ(Slurp(copy), "geaendert: " + a) << c.what;
    } else {
      // The watch has compared the copy once its thread is over.
      ASSERT_EQ(client.m_watchThreads.GetSize(), 1) << c.what;
      auto* thread = static_cast<CWinThread*>(client.m_watchThreads[0]);
      EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0) << c.what;
    }
    Pump(nullptr, 500);
    EXPECT_TRUE(robot.Boxes().empty()) << c.what;
    using Entries = std::map<std::string, std::string>;
    EXPECT_EQ(Contents(), (Entries{{"a.txt", a}, {"b.txt", b}})) << c.what;
    fs::remove(go);
  }
  ::SetEnvironmentVariableA("ZK_EDIT_STUB", nullptr);
}

// The viewer is not watched; one that cannot be started shows the system's text and still
// answers TRUE, an editor that cannot be started FALSE.
TEST_F(VlrWatch, ProgramsThatCannotStart) {
  client.m_strViewer = (dir.path() / "fehlt.exe").string().c_str();
  client.m_strEditor = client.m_strViewer;
  for (const int mode : {2, 1}) {
    zkui::Robot robot(20000);
    robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
    EXPECT_EQ(client.OpenEntries(Paths{"b.txt"}, mode), mode == 2) << mode;
    ASSERT_EQ(robot.Boxes().size(), 1u) << mode << robot.Report();
    EXPECT_EQ(Slurp(dir.path() / "open" / "b.txt"), b) << mode;
  }
  EXPECT_EQ(client.m_watchRecords.GetSize(), 0);
}

}  // namespace
