// The encryption wizard walked as a person would: its pages and their routes, what it remembers,
// and the archive it has the real control write, decrypted again.
#include <algorithm>
#include <fstream>
#include <map>

#include "KvxRegKey.h"
#include "VeilorX.h"
#include "VlrArchivClient.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "VlrWizard.h"
#include "ctl_test_util.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
#include "ui_harness.h"
#include "vlr_test_util.h"

namespace {

using namespace ctltest;

// F\a.txt, F\b.dat, F\S\c.txt
struct Tree {
  zktest::TempDir dir;
  std::string f = (dir.path() / "F").string();
  Tree() {
    fs::create_directories(dir.path() / "F" / "S");
    unsigned seed = 1;
    for (const char* n : {"F/a.txt", "F/b.dat", "F/S/c.txt"}) zktest::WriteFile(dir.path() / n, zktest::RandomBytes(3000, seed++));
  }
};

// A step that presses a button of the sheet once it is enabled (the sheet sets its buttons
// after the page is shown).
zkui::Step Press(int id) {
  return [id](HWND w) {
    HWND button = ::GetDlgItem(w, id);
    if (!button || !::IsWindowEnabled(button) || !::IsWindowVisible(button)) return false;
    ::PostMessageA(button, BM_CLICK, 0, 0);
    return true;
  };
}

bool Enabled(HWND sheet, int id) {
  HWND button = ::GetDlgItem(sheet, id);
  return button && ::IsWindowEnabled(button) && ::IsWindowVisible(button);
}

std::vector<std::string> ListTexts(HWND page, int id) {
  HWND list = zkui::Robot::Find(page, id);
  std::vector<std::string> out;
  const int n = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[MAX_PATH] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    out.emplace_back(text);
  }
  return out;
}

std::vector<std::string> ComboTexts(HWND page, int id) { return zkui::ComboItems(zkui::Robot::Find(page, id)); }

// A step that answers the system's file dialog with a name.
zkui::Step FileDialogAnswer(const std::string& name) {
  return [typed = zkui::TypeFileName(name)](HWND w) {
    if (!typed(w)) return false;
    ::PostMessageA(w, WM_COMMAND, IDOK, 0);
    return true;
  };
}

// A step that waits for the page with the control and notes the control's id in the route.
zkui::Step Reached(std::vector<int>& route, int id) {
  return [&route, id](HWND w) {
    if (!zkui::Robot::Find(w, id)) return false;
    route.push_back(id);
    return true;
  };
}

// A step that gives the page holding the control a tool bar command.
zkui::Step Command(int controlId, int command) {
  return [controlId, command](HWND w) {
    HWND control = zkui::Robot::Find(w, controlId);
    if (!control) return false;
    ::PostMessageA(::GetParent(control), WM_COMMAND, command, 0);
    return true;
  };
}

class VlrWizard : public VlrControlTest {
 protected:
  void SetUp() override {
    VlrControlTest::SetUp();
    client.m_strEncryptFolder = t.dir.path().string().c_str();
    ASSERT_TRUE(client.CreateControl());
  }
  // Everything of the archive, decrypted with the password typed into the control, compared
  // byte for byte with the sources (relative to F).
  void ExpectContents(const std::string& archive, const std::vector<std::string>& names) {
    CVlrArchivClient reader(0);
    ASSERT_TRUE(reader.CreateControl());
    ASSERT_TRUE(reader.SetArchive(archive.c_str(), TRUE));
    zktest::TempDir out;
    zkui::Robot robot;
    robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
    ASSERT_TRUE(reader.DecryptFiles(out.path().string().c_str(), Paths{"*.*"})) << robot.Report();
    EXPECT_EQ(zktest::FilesBelow(out.path()), names);
    for (const std::string& name : names)
      EXPECT_EQ(zktest::ReadFile(out.path() / name), sources[name]) << name;
  }
  // The sheet and its pages as the client builds them, run modally.
  INT_PTR RunSheet(CVlrDlgWizSheet& sheet, zkui::Robot& robot) {
    CVlrWizPages pages(VlrWizardPicture());
    pages.AddTo(sheet);
    robot.Start();
    return sheet.DoModal();
  }
  Tree t;
  std::map<std::string, std::vector<unsigned char>> sources{
      {"a.txt", zktest::ReadFile(t.dir.path() / "F" / "a.txt")},
      {"b.dat", zktest::ReadFile(t.dir.path() / "F" / "b.dat")},
      {"S/c.txt", zktest::ReadFile(t.dir.path() / "F" / "S" / "c.txt")}};
  CVlrArchivClient client{0};
};

// The plain road: name, files, method and passwords, Finish; with an owner window the run
// follows the wizard, without one it runs while the wizard is still open.
TEST_F(VlrWizard, WalkedToAnArchiveThatDecryptsToTheSources) {
  for (const bool owner : {false, true}) {
    SCOPED_TRACE(owner ? "with an owner" : "without an owner");
    Tree sources;
    CWinApp app("VlrWizTest");
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "Host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    if (owner) app.m_pMainWnd = &main;
    CVlrArchivClient fresh(0);
    ASSERT_TRUE(fresh.CreateControl());
    fresh.m_strEncryptFolder = t.dir.path().string().c_str();
    std::string proposed;
    std::vector<std::string> listed;
    bool finishOnMethod = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_VLR_WIZ_NAME).Then([&](HWND w) {
      proposed = zkui::Robot::ItemText(w, IDC_VLR_WIZ_NAME);
      return true;
    });
    robot.Then(Press(ID_WIZNEXT)).WaitFor(IDC_VLR_WIZ_FILES).Then([&](HWND w) {
      listed = ListTexts(w, IDC_VLR_WIZ_FILES);
      return true;
    });
    robot.Then(Press(ID_WIZNEXT)).WaitFor(IDC_VLR_WIZ_PASSWORD).Type(IDC_VLR_WIZ_PASSWORD, "Kennwort");
    robot.Then([&](HWND w) {
      finishOnMethod = Enabled(w, ID_WIZFINISH) && !Enabled(w, ID_WIZNEXT);
      return true;
    });
    robot.Then(Press(ID_WIZFINISH));
    robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
    robot.Start();
    ASSERT_TRUE(fresh.EncryptWizard(Paths{sources.f + "\\a.txt", sources.f + "\\S", sources.f + "\\b.dat"}, nullptr, 0))
        << robot.Report();
    EXPECT_TRUE(robot.Done()) << robot.Report();
    const std::string archive = t.dir.path().string() + "\\F.vlr";
    EXPECT_EQ(proposed, archive);
    // The folder first, then the files (of one folder: in any order).
    ASSERT_EQ(listed.size(), 3u);
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"S", "a.txt", "b.dat"}));
    EXPECT_TRUE(finishOnMethod);
    EXPECT_STREQ(fresh.GetArchiveName(), archive.c_str());
    this->sources = {{"a.txt", zktest::ReadFile(sources.dir.path() / "F" / "a.txt")},
                     {"b.dat", zktest::ReadFile(sources.dir.path() / "F" / "b.dat")},
                     {"S/c.txt", zktest::ReadFile(sources.dir.path() / "F" / "S" / "c.txt")}};
    ExpectContents(archive, {"S/c.txt", "a.txt", "b.dat"});
    fresh.SetArchive("", FALSE);
    fs::remove(archive);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  // The choices are remembered.
  CVlrSettings again;
  again.Load();
  EXPECT_EQ(again.m_bEncMultiVolume, 0);
  EXPECT_EQ(again.m_bEncIncludeFolders, 1);
}

// The self-extractor road: type and language, the installation page that wants its texts, hint,
// information and target system, each in turn and back again; Cancel keeps what was
// remembered but stores the state of the wizard check box.
TEST_F(VlrWizard, InstallationRouteAndCancel) {
  g_vlrSettings.m_bEncMultiVolume = 1;
  g_vlrSettings.m_strEncSfxHintTitle = "Alt";
  g_vlrSettings.SaveEncrypt();
  CVlrDlgWizSheet sheet(&client, 0, nullptr);
  sheet.m_bNewArchive = TRUE;
  sheet.m_strName = (t.dir.path() / "setup.exe").string().c_str();
  sheet.m_files.Add(t.f.c_str());
  std::vector<int> seen;
  bool nextBeforeTexts = true;
  std::vector<std::string> systems;
  auto at = [&seen](int id) { return Reached(seen, id); };
  zkui::Robot robot;
  robot.Then(at(IDC_VLR_WIZ_NAME)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_FILES)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_PASSWORD)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_SFX_INSTALL)).Check(IDC_VLR_WIZ_SFX_INSTALL, true).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_INSTALL_MSG)).Wait(100).Then([&](HWND w) {
    nextBeforeTexts = Enabled(w, ID_WIZNEXT);
    return true;
  });
  robot.Type(IDC_VLR_WIZ_INSTALL_MSG, "Willkommen").Type(IDC_VLR_WIZ_INSTALL_CMD, "setup.exe").Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_HINT_TITLE)).Type(IDC_VLR_WIZ_HINT_TITLE, "Neu").Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_INFO_TEXT)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_SYSTEM)).Then([&](HWND w) {
    systems = ComboTexts(w, IDC_VLR_WIZ_SYSTEM);
    return true;
  });
  robot.Then(Press(ID_WIZBACK)).Then(at(IDC_VLR_WIZ_INFO_TEXT)).Then(Press(ID_WIZBACK));
  robot.Then(at(IDC_VLR_WIZ_HINT_TITLE)).Then(Press(ID_WIZBACK)).Then(at(IDC_VLR_WIZ_INSTALL_MSG));
  robot.Check(IDC_VLR_WIZ_USE_WIZARD, true).Click(IDCANCEL);
  EXPECT_EQ(RunSheet(sheet, robot), IDCANCEL);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(seen, (std::vector<int>{IDC_VLR_WIZ_NAME, IDC_VLR_WIZ_FILES, IDC_VLR_WIZ_PASSWORD, IDC_VLR_WIZ_SFX_INSTALL,
                                    IDC_VLR_WIZ_INSTALL_MSG, IDC_VLR_WIZ_HINT_TITLE, IDC_VLR_WIZ_INFO_TEXT,
                                    IDC_VLR_WIZ_SYSTEM, IDC_VLR_WIZ_INFO_TEXT, IDC_VLR_WIZ_HINT_TITLE,
                                    IDC_VLR_WIZ_INSTALL_MSG}));
  EXPECT_FALSE(nextBeforeTexts);
  EXPECT_EQ(systems, (std::vector<std::string>{"Windows 9x/ME/2000 & NT"}));
  EXPECT_STREQ(sheet.m_strHintTitle, "Neu");
  EXPECT_EQ(sheet.m_nSfxType, 1);
  CVlrSettings again;
  again.Load();
  EXPECT_STREQ(again.m_strEncSfxHintTitle, "Alt");
  EXPECT_EQ(again.m_nEncSfxType, 0);
  EXPECT_EQ(again.m_bWizard, 1);
}

// Without the type page and with automatic decryption the normal self-extractor goes from its
// page straight to the target system and back; Finish makes the self-extractor.
TEST_F(VlrWizard, SelfExtractorWithoutTypePageSkipsTheTexts) {
  CVlrArchivClient restricted(kVlrNoSfxTypePage | kVlrNoFilePage);
  ASSERT_TRUE(restricted.CreateControl());
  g_vlrSettings.m_bEncMultiVolume = 1;
  g_vlrSettings.m_nEncSfxType = 1;
  g_vlrSettings.m_nEncSfxLanguage = 1;
  g_vlrSettings.m_nEncSfxSystem = 0;
  g_vlrSettings.SaveEncrypt();
  CVlrDlgWizSheet sheet(&restricted, kVlrEncryptNoReopen, nullptr);
  sheet.m_bNewArchive = TRUE;
  const std::string name = (t.dir.path() / "sfx" / "paket.exe").string();
  sheet.m_strName = name.c_str();
  sheet.m_files.Add((t.f + "\\a.txt").c_str());
  std::vector<int> seen;
  auto at = [&seen](int id) { return Reached(seen, id); };
  zkui::Robot robot;
  robot.Then(at(IDC_VLR_WIZ_NAME)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_PASSWORD)).Type(IDC_VLR_WIZ_PASSWORD, "Kennwort").Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_AUTO)).Check(IDC_VLR_WIZ_AUTO, true).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_SYSTEM)).Then(Press(ID_WIZBACK));
  robot.Then(at(IDC_VLR_WIZ_AUTO)).Then(Press(ID_WIZNEXT));
  robot.Then(at(IDC_VLR_WIZ_SYSTEM)).Then(Press(ID_WIZFINISH));
  robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  EXPECT_EQ(RunSheet(sheet, robot), ID_WIZFINISH);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  // A sheet that found an owner leaves the run to its caller.
  if (sheet.m_psh.hwndParent) {
    EXPECT_TRUE(sheet.RunEncrypt());
  }
  EXPECT_EQ(seen, (std::vector<int>{IDC_VLR_WIZ_NAME, IDC_VLR_WIZ_PASSWORD, IDC_VLR_WIZ_AUTO, IDC_VLR_WIZ_SYSTEM,
                                    IDC_VLR_WIZ_AUTO, IDC_VLR_WIZ_SYSTEM}));
  EXPECT_EQ(sheet.m_nSfxType, 0);
  EXPECT_EQ(sheet.m_nSfxLanguage, 0);
  EXPECT_EQ(sheet.m_nSfxSystem, 2);
  // The missing folder was made; the file is a program with the container inside.
  const auto bytes = zktest::ReadFile(name);
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "MZ");
  const std::string marker = "Veilorded!";
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()), bytes.end());
  CVlrSettings again;
  again.Load();
  EXPECT_EQ(again.m_nEncSfxSystem, 2);
  EXPECT_EQ(again.m_bEncSfxAutoDecrypt, 1);
}

// The method list without the restricted method keeps the stored method's number.
TEST_F(VlrWizard, MethodListWithoutARestrictedMethod) {
  CVlrArchivClient restricted(0x20);
  ASSERT_TRUE(restricted.CreateControl());
  g_vlrSettings.m_nEncMethod = 2;
  g_vlrSettings.SaveEncrypt();
  CVlrDlgWizSheet sheet(&restricted, 0, nullptr);
  sheet.m_files.Add((t.f + "\\a.txt").c_str());
  std::vector<std::string> methods;
  std::string shown;
  bool backWithoutNamePage = true;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_WIZ_FILES).Wait(100).Then([&](HWND w) {
    backWithoutNamePage = Enabled(w, ID_WIZBACK);
    return true;
  });
  robot.Then(Press(ID_WIZNEXT)).WaitFor(IDC_VLR_WIZ_METHOD).Then([&](HWND w) {
    methods = ComboTexts(w, IDC_VLR_WIZ_METHOD);
    shown = zkui::Robot::ItemText(w, IDC_VLR_WIZ_METHOD);
    return true;
  });
  robot.Then(Press(ID_WIZBACK)).WaitFor(IDC_VLR_WIZ_FILES).Click(IDCANCEL);
  EXPECT_EQ(RunSheet(sheet, robot), IDCANCEL);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(backWithoutNamePage);
  EXPECT_EQ(methods, (std::vector<std::string>{"DES", "IDEA"}));
  EXPECT_EQ(shown, "IDEA");
  EXPECT_EQ(sheet.m_nMethod, 2);
}

// Deleting the sources wipes them once the archive is written; a failing run shows one box,
// keeps the wizard open and the sources where they are.
TEST_F(VlrWizard, SourcesWipedOnlyAfterASuccessfulRun) {
  const struct {
    const char* what;
    std::string name;
    bool ok;
  } cases[] = {
      {"a drive that is not there", "Q:\\nirgends\\weg.vlr", false},
      {"a new archive", (t.dir.path() / "weg.vlr").string(), true},
  };
  for (const auto& c : cases) {
    Tree sources;
    CVlrArchivClient fresh(0);
    ASSERT_TRUE(fresh.CreateControl());
    fresh.m_strEncryptFolder = t.dir.path().string().c_str();
    zkui::Robot robot;
    robot.WaitFor(IDC_VLR_WIZ_NAME).Then([&](HWND w) {
      ::SetWindowTextA(zkui::Robot::Find(w, IDC_VLR_WIZ_NAME), c.name.c_str());
      return true;
    });
    robot.Then(Press(ID_WIZNEXT)).WaitFor(IDC_VLR_WIZ_FILES).Then(Press(ID_WIZNEXT));
    robot.WaitFor(IDC_VLR_WIZ_PASSWORD).Type(IDC_VLR_WIZ_PASSWORD, "Kennwort").Then([&](HWND w) {
      return ::SendMessageA(zkui::Robot::Find(w, IDC_VLR_WIZ_DELETE), BM_GETCHECK, 0, 0) == BST_CHECKED;
    });
    robot.Then(Press(ID_WIZFINISH));
    robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
    if (!c.ok) robot.WaitFor(IDC_VLR_WIZ_PASSWORD).Click(IDCANCEL);
    robot.Start();
    const BOOL done = fresh.EncryptWizard(Paths{sources.f + "\\S", sources.f + "\\a.txt"}, nullptr, kVlrEncryptDeleteSources);
    EXPECT_EQ(done, c.ok) << c.what << robot.Report();
    EXPECT_TRUE(robot.Done()) << c.what << robot.Report();
    EXPECT_EQ(robot.Boxes().size(), c.ok ? 0u : 1u) << c.what;
    EXPECT_EQ(fs::exists(sources.dir.path() / "F" / "S"), !c.ok) << c.what;
    EXPECT_EQ(fs::exists(sources.dir.path() / "F" / "a.txt"), !c.ok) << c.what;
    EXPECT_TRUE(fs::exists(sources.dir.path() / "F" / "b.dat")) << c.what;
  }
}

// A list saved by the file page loads again with the same files and include flag; removing
// every entry leaves no button; a damaged list is reported once and changes nothing.
TEST_F(VlrWizard, FileListSavedRemovedAndLoaded) {
  CVlrDlgWizSheet sheet(&client, 0, nullptr);
  sheet.m_files.Add((t.f + "\\a.txt").c_str());
  sheet.m_files.Add((t.f + "\\S").c_str());
  sheet.m_bIncludeFolders = FALSE;
  const std::string list = (t.dir.path() / "liste.kfl").string();
  const std::string damaged = (t.dir.path() / "kaputt.kfl").string();
  zktest::WriteFile(damaged, {5, 0, 3, 'a', 'b'});
  size_t afterRemove = 99, afterLoad = 0, afterDamaged = 0;
  bool buttonsAfterRemove = true;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_WIZ_FILES).Then(Command(IDC_VLR_WIZ_FILES, ID_VLR_WIZ_SAVE_LIST));
  robot.Then(FileDialogAnswer(list)).WaitFor(IDC_VLR_WIZ_FILES).Then([](HWND w) {
    LVITEMA all = {};
    all.stateMask = all.state = LVIS_SELECTED;
    ::SendMessageA(zkui::Robot::Find(w, IDC_VLR_WIZ_FILES), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&all));
    return true;
  });
  robot.Then(Command(IDC_VLR_WIZ_FILES, ID_VLR_WIZ_REMOVE)).Wait(200).Then([&](HWND w) {
    afterRemove = ListTexts(w, IDC_VLR_WIZ_FILES).size();
    buttonsAfterRemove = Enabled(w, ID_WIZNEXT) || Enabled(w, ID_WIZBACK);
    return true;
  });
  robot.Check(IDC_VLR_WIZ_INCLUDE, true).Then(Command(IDC_VLR_WIZ_FILES, ID_VLR_WIZ_LOAD_LIST));
  robot.Then(FileDialogAnswer(list)).WaitFor(IDC_VLR_WIZ_FILES).Wait(200).Then([&](HWND w) {
    afterLoad = ListTexts(w, IDC_VLR_WIZ_FILES).size();
    return true;
  });
  robot.Then(Command(IDC_VLR_WIZ_FILES, ID_VLR_WIZ_LOAD_LIST)).Then(FileDialogAnswer(damaged));
  robot.WaitFor(IDC_VLR_WIZ_FILES).Wait(300).Then([&](HWND w) {
    afterDamaged = ListTexts(w, IDC_VLR_WIZ_FILES).size();
    return true;
  });
  robot.Then(Press(ID_WIZNEXT)).WaitFor(IDC_VLR_WIZ_PASSWORD).Click(IDCANCEL);
  EXPECT_EQ(RunSheet(sheet, robot), IDCANCEL);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(afterRemove, 0u);
  EXPECT_FALSE(buttonsAfterRemove);
  EXPECT_EQ(afterLoad, 2u);
  EXPECT_EQ(afterDamaged, 2u);
  EXPECT_EQ(robot.Boxes().size(), 1u);
  ASSERT_EQ(sheet.m_files.GetSize(), 2);
  EXPECT_STREQ(sheet.m_files[0], (t.f + "\\a.txt").c_str());
  EXPECT_STREQ(sheet.m_files[1], (t.f + "\\S").c_str());
  EXPECT_EQ(sheet.m_bIncludeFolders, FALSE);  // as the list stored it
  const auto bytes = zktest::ReadFile(list);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 0);
}

// The front door takes the dialog or the wizard by the setting.
TEST_F(VlrWizard, EncryptChoosesDialogOrWizardBySetting) {
  for (const BOOL wizard : {FALSE, TRUE}) {
    g_vlrSettings.m_bWizard = wizard;
    g_vlrSettings.SaveDefaults();
    const int id = wizard ? IDC_VLR_WIZ_NAME : IDC_VLR_ENC_NAME;
    zkui::Robot robot;
    robot.WaitFor(id).Click(IDCANCEL).Start();
    EXPECT_FALSE(client.Encrypt(Paths{t.f + "\\a.txt"}, nullptr, 0)) << wizard;
    EXPECT_TRUE(robot.Done()) << wizard << robot.Report();
  }
}

}  // namespace
