// Encrypting through the dialog: the file list and the proposed name, and the dialog driven as a
// person would, with the real control writing the container.
#include "KvxPath.h"
#include "VeilorX.h"
#include "VlrArchivClient.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "KvxRegKey.h"
#include "ctl_test_util.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
#include "ui_harness.h"
#include "vlr_test_util.h"

namespace {

using namespace ctltest;

std::vector<std::string> Strings(const CStringArray& a) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.emplace_back(static_cast<LPCSTR>(a[i]));
  return out;
}

// F\a.txt, F\b.dat, F\S\c.txt, F\S\T\d.txt
struct Tree {
  zktest::TempDir dir;
  std::string f = (dir.path() / "F").string();
  Tree() {
    fs::create_directories(dir.path() / "F" / "S" / "T");
    for (const char* n : {"F/a.txt", "F/b.dat", "F/S/c.txt", "F/S/T/d.txt"})
      zktest::WriteFile(dir.path() / n, zktest::RandomBytes(100, 3));
  }
};

TEST(VlrFileList, NamesRelativeToTheCommonFolderOrFull) {
  Tree t;
  const std::string& f = t.f;
  zktest::WriteFile(t.dir.path() / "x.txt", zktest::RandomBytes(10, 4));
  const struct {
    const char* what;
    Paths files;
    std::string common;
    BOOL subfolders;
    std::vector<std::string> names;
    std::string commonAfter;
  } cases[] = {
      {"common folder given", {f + "\\a.txt", f + "\\S\\c.txt"}, f, TRUE, {"a.txt", "S\\c.txt"}, f},
      {"none given: full paths", {f + "\\a.txt", f + "\\S\\c.txt"}, "", TRUE, {f + "\\a.txt", f + "\\S\\c.txt"}, ""},
      {"folder without subfolders", {f + "\\S"}, f, FALSE, {"S\\c.txt"}, f},
      {"folder with subfolders", {f + "\\S"}, f, TRUE, {"S\\c.txt", "S\\T\\d.txt"}, f},
      {"wildcard", {f + "\\*.txt"}, "", FALSE, {"a.txt"}, f},
      {"outside the folder", {f + "\\a.txt", t.dir.path().string() + "\\x.txt"}, f, FALSE,
       {f + "\\a.txt", t.dir.path().string() + "\\x.txt"}, ""},
  };
  for (const auto& c : cases) {
    CStringArray names;
    CString common(c.common.c_str());
    CVlrArchivClient::ExpandFileList(c.files, names, common, c.subfolders, FALSE);
    EXPECT_EQ(Strings(names), c.names) << c.what;
    EXPECT_STREQ(common, c.commonAfter.c_str()) << c.what;
  }
}

TEST(VlrFileList, ProposedNames) {
  Tree t;
  const std::string& f = t.f;
  CVlrArchivClient client(0);
  client.m_strEncryptFolder = t.dir.path().string().c_str();
  const std::string enc = t.dir.path().string();
  const struct {
    Paths files;
    std::string expected;
  } cases[] = {
      {{f + "\\S"}, enc + "\\S.vlr"},
      {{f + "\\a.txt"}, enc + "\\a.txt"},
      {{f + "\\a.txt", f + "\\b.dat"}, enc + "\\F"},
      {{"C:\\a.txt", "C:\\b.txt"}, enc + "\\Standard"},
      {{f + "\\S\\*.txt", f + "\\a.txt"}, enc + "\\F"},
  };
  for (const auto& c : cases) EXPECT_STREQ(client.ProposeArchiveName(c.files), c.expected.c_str()) << c.expected;
  // A folder that is gone: its nearest existing parent.
  client.m_strEncryptFolder = (t.dir.path() / "weg" / "auch").string().c_str();
  EXPECT_STREQ(client.ProposeArchiveName(Paths{f + "\\a.txt"}), (enc + "\\a.txt").c_str());
  client.m_strArchive = "X:\\da.vlr";
  EXPECT_STREQ(client.ProposeArchiveName(Paths{f + "\\a.txt"}), "X:\\da.vlr");
}

TEST(VlrFileList, ExtensionRule) {
  const struct {
    const char* name;
    BOOL sfx;
    const char* expected;
  } cases[] = {
      {"C:\\x\\brief.txt", FALSE, "C:\\x\\brief.vlr"}, {"C:\\x\\brief.txt", TRUE, "C:\\x\\brief.exe"},
      {"C:\\x.y\\brief", FALSE, "C:\\x.y\\brief.vlr"}, {"brief.tar.gz", FALSE, "brief.tar.vlr"},
  };
  for (const auto& c : cases) EXPECT_STREQ(VlrApplyExtension(c.name, 0, c.sfx), c.expected) << c.name;
}

class VlrEncrypt : public VlrControlTest {
 protected:
  void SetUp() override {
    VlrControlTest::SetUp();
    client.m_strEncryptFolder = t.dir.path().string().c_str();
    ASSERT_TRUE(client.CreateControl());
  }
  std::string ItemText(HWND w, int id) { return zkui::Robot::ItemText(w, id); }
  // Decrypts everything of the client's archive with the password typed into the control.
  void ExpectContents(const std::vector<std::string>& names, const std::string& password = "Kennwort") {
    zktest::TempDir out;
    zkui::Robot robot;
    robot.WaitFor(2402).Type(2402, password).Click(IDOK).Start();
    ASSERT_TRUE(client.DecryptFiles(out.path().string().c_str(), Paths{"*.*"}));
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(out.path()))
      if (e.is_regular_file()) found.push_back(fs::relative(e.path(), out.path()).generic_string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }
  Tree t;
  CVlrArchivClient client{0};
};

TEST_F(VlrEncrypt, DialogProposesConfirmsAndWrites) {
  std::string proposed, withSfx, withoutSfx, what;
  std::vector<HICON> icons;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Then([&](HWND w) {
    icons = zkui::Robot::Icons(w);
    proposed = ItemText(w, IDC_VLR_ENC_NAME);
    what = ItemText(w, IDC_VLR_ENC_WHAT);
    return true;
  });
  robot.Check(IDC_VLR_ENC_VOLUMES, true).Then([&](HWND w) {
    withSfx = ItemText(w, IDC_VLR_ENC_NAME);
    return true;
  });
  robot.Check(IDC_VLR_ENC_VOLUMES, false).Then([&](HWND w) {
    withoutSfx = ItemText(w, IDC_VLR_ENC_NAME);
    return true;
  });
  // No password: told so, the dialog stays.
  robot.Click(IDOK).Wait(100);
  robot.Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Click(IDOK);
  // A different confirmation: told so, the dialog stays; then the right one.
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwurt").Click(IDOK);
  robot.WaitFor(IDC_VLR_ENC_NAME).Click(IDOK);
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.EncryptDialog(Paths{t.f + "\\S"}, nullptr, 0)) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  const std::string name = t.dir.path().string() + "\\S.vlr";
  EXPECT_EQ(proposed, name);
  EXPECT_EQ(withSfx, t.dir.path().string() + "\\S.exe");
  EXPECT_EQ(withoutSfx, name);
  EXPECT_EQ(what, "Verschl\xfcsseln von 'S'");
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_NE(icons[0], nullptr);
  ASSERT_EQ(robot.Boxes().size(), 2u);
  EXPECT_EQ(robot.Boxes()[0].text, "Bitte geben Sie ein Kennwort f\xfcr die Verschl\xfcsselung an.");
  EXPECT_EQ(robot.Boxes()[1].text, "Die Pa\xdfw\xf6rter stimmen nicht \xfc" "berein !");

  // The client now shows the new archive; the structure below the common folder is kept.
  EXPECT_STREQ(client.GetArchiveName(), name.c_str());
  EXPECT_STREQ(client.m_strEncryptFolder, t.dir.path().string().c_str());
  ExpectContents({"S/T/d.txt", "S/c.txt"});
  EXPECT_TRUE(fs::exists(t.dir.path() / "F" / "S" / "c.txt"));  // the sources stay
  // The choices are remembered.
  CVlrSettings again;
  again.Load();
  EXPECT_EQ(again.m_bEncMultiVolume, 0);
  EXPECT_EQ(again.m_bEncRetainFolderStructure, 1);
}

TEST_F(VlrEncrypt, ExistingFileKeptOrReplacedAndSourcesWiped) {
  for (const int answer : {IDNO, IDYES}) {
    Tree sources;
    CVlrArchivClient fresh(0);
    ASSERT_TRUE(fresh.CreateControl());
    fresh.m_strEncryptFolder = t.dir.path().string().c_str();
    // A first archive of a.txt, then b.dat into the same name.
    const std::string name = t.dir.path().string() + "\\liste.vlr";
    fs::remove(name);
    for (const char* file : {"a.txt", "b.dat"}) {
      zkui::Robot robot;
      robot.AnswerBoxes(answer);
      robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_NAME, name).Type(IDC_VLR_ENC_PASSWORD, "Kennwort");
      robot.Check(IDC_VLR_ENC_DELETE, true).Click(IDOK);
      robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
      robot.Start();
      CVlrArchivClient once(0);
      ASSERT_TRUE(once.CreateControl());
      ASSERT_TRUE(once.EncryptDialog(Paths{sources.f + "\\" + file}, nullptr, 0)) << robot.Report();
      EXPECT_FALSE(fs::exists(sources.dir.path() / "F" / file)) << file;
      if (std::string(file) == "b.dat") {
        ASSERT_EQ(robot.Boxes().size(), 1u);
        EXPECT_EQ(robot.Boxes()[0].text, "Das Archiv existiert bereits. Soll es vorher gel\xf6scht werden ?");
      }
      client.SetArchive(name.c_str(), TRUE);
    }
    if (answer == IDNO)
      ExpectContents({"a.txt", "b.dat"});
    else
      ExpectContents({"b.dat"});
  }
}

TEST_F(VlrEncrypt, HeaderPasswordRemembered) {
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Check(IDC_VLR_ENC_HEADER, true);
  robot.Click(IDOK).Wait(100);  // header password missing
  robot.Type(IDC_VLR_ENC_HEADER_PASSWORD, "Kopf").Click(IDOK);
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.WaitTitle("Kennwortbest\xe4tigung f\xfcr den Dateikopf").Type(IDC_VLR_CONFIRM_PASSWORD, "Kopf").Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.EncryptDialog(Paths{t.f + "\\a.txt", t.f + "\\b.dat"}, nullptr, 0)) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Bitte geben Sie ein Kennwort f\xfcr die Verschl\xfcsselung an.");
  // Reopened without a question for the header password.
  EXPECT_STREQ(client.GetArchiveName(), (t.dir.path().string() + "\\F.vlr").c_str());
  ExpectContents({"a.txt", "b.dat"});
}

// A self-extractor for an old target system: the long-name hint comes before encrypting;
// cancelled, the encrypt dialog stays and nothing is written.
TEST_F(VlrEncrypt, LongNameHintCancelledKeepsTheDialog) {
  g_vlrSettings.m_nSfxSystem = 0;
  g_vlrSettings.SaveAll();
  std::vector<HICON> icons;
  bool back = false;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Check(IDC_VLR_ENC_VOLUMES, true);
  robot.Click(IDOK).WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.WaitFor(IDC_VLR_LFN_DONT_SHOW).Then([&](HWND w) {
    icons = zkui::Robot::Icons(w);
    return true;
  });
  robot.Check(IDC_VLR_LFN_DONT_SHOW, true).Click(IDCANCEL).WaitFor(IDC_VLR_ENC_NAME).Then([&](HWND) {
    back = true;
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_FALSE(client.EncryptDialog(Paths{t.f + "\\a.txt"}, nullptr, 0)) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_TRUE(back);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_NE(icons[0], nullptr);
  EXPECT_FALSE(fs::exists(t.dir.path() / "a.exe"));
  CVlrSettings again;
  again.Load();
  EXPECT_EQ(again.m_bEncSfxShowWarning, 1);  // the box counts only with OK
}

TEST_F(VlrEncrypt, CancelChangesNothing) {
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Click(IDCANCEL).Start();
  EXPECT_FALSE(client.EncryptDialog(Paths{t.f + "\\a.txt"}, nullptr, 0));
  EXPECT_FALSE(fs::exists(t.dir.path() / "a.vlr"));
  EXPECT_TRUE(client.GetArchiveName().IsEmpty());
  EXPECT_FALSE(client.EncryptDialog(Paths{}, nullptr, 0));
}

// The options button opens the settings sheet with the client's restrictions; the dialog stays.
TEST_F(VlrEncrypt, OptionsOpenTheSettingsWithTheClientsRestrictions) {
  CVlrArchivClient restricted(0x40);
  ASSERT_TRUE(restricted.CreateControl());
  restricted.m_strEncryptFolder = t.dir.path().string().c_str();
  std::vector<std::string> methods;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Click(IDC_VLR_ENC_OPTIONS);
  robot.WaitFor(IDC_VLR_SET_METHOD).Then([&](HWND w) {
    methods = zkui::ComboItems(zkui::Robot::Find(w, IDC_VLR_SET_METHOD));
    return true;
  });
  robot.Click(IDCANCEL).WaitFor(IDC_VLR_ENC_NAME).Click(IDCANCEL).Start();
  EXPECT_FALSE(restricted.EncryptDialog(Paths{t.f + "\\a.txt"}, nullptr, 0));
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(methods, (std::vector<std::string>{"DES", "Triple-DES"}));
}

// The host's side: a main window that receives the change notifications.
TEST_F(VlrEncrypt, TellsTheHostWhatChanged) {
  CWinApp app("VlrTest");
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "STATIC", "Host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  app.m_pMainWnd = &main;
  auto changes = [&] {
    std::vector<std::pair<WPARAM, std::string>> seen;
    MSG msg;
    while (::PeekMessageA(&msg, main.GetSafeHwnd(), WM_KVX_LOCATIONCHANGED, WM_KVX_LOCATIONCHANGED, PM_REMOVE))
      seen.emplace_back(msg.wParam,
                        static_cast<LPCSTR>(g_kvxFileOperation.GetChangedFolder(static_cast<DWORD>(msg.lParam), TRUE)));
    return seen;
  };
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Click(IDOK);
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  robot.Start();
  ASSERT_TRUE(client.EncryptDialog(Paths{t.f + "\\a.txt", t.f + "\\b.dat"}, nullptr, 0)) << robot.Report();
  const std::string archive = t.dir.path().string() + "\\F.vlr";
  using Seen = std::vector<std::pair<WPARAM, std::string>>;
  EXPECT_EQ(changes(), (Seen{{KVX_LOCATION_FOLDER, t.dir.path().string()}, {KVX_LOCATION_ENCRYPTED, archive}}));

  CWordArray files;
  files.Add(0);
  zkui::Robot yes;
  yes.WaitFor(2101).Click(IDYES).Start();
  ASSERT_TRUE(client.DeleteEntries(Paths{"a.txt"}, files));
  EXPECT_EQ(changes(), (Seen{{KVX_LOCATION_ENCRYPTED, archive}}));

  zktest::TempDir out;
  zkui::Robot password;
  password.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
  ASSERT_TRUE(client.DecryptFiles(out.path().string().c_str(), Paths{"b.dat"}));
  EXPECT_EQ(changes(), (Seen{{KVX_LOCATION_FOLDER, out.path().string()}}));
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
