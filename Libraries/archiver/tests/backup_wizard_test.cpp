// The backup wizard walked as a person would: the remembered set opened (or refused), the set
// file written at the finish, the shortcut that runs it, and what is remembered.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kmp3BackupWizard.h"
#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "ui_harness.h"
#include "wizard_walk.h"
#include "zk_test.h"

namespace {

using wizwalk::Press;

const char kKey[] = "Software\\Tarvoni\\SharedData\\Kompra 3.1";

std::string Win(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

class BackupWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    g_kmp3Settings = CKmp3Settings();
  }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

  // A set file with two entries below the test's folder.
  std::string WriteSet(const char* name) {
    Kmp3BackupSet set;
    set.strArchive = Win(dir.path() / "backup.exe").c_str();
    set.files.Add(Win(dir.path() / "docs").c_str());
    set.files.Add(Win(dir.path() / "*.txt").c_str());
    set.bIncludeSubfolders = 0;
    set.nMethod = 0;
    const std::string path = Win(dir.path() / name);
    EXPECT_TRUE(Kmp3WriteBackupSet(path.c_str(), set));
    return path;
  }

  // Builds the sheet from the settings, runs the steps, cancels unless the steps finished.
  INT_PTR Run(const std::function<void(zkui::Robot&, CKmp3DlgBackupSheet&)>& steps, bool cancel = true) {
    g_kmp3Settings.Load();
    CKmp3BackupPageSet setPage(IDR_KMP3_BACKUP_96);
    CKmp3BackupPageMethod methodPage(IDR_KMP3_BACKUP_96);
    CKmp3BackupPageFiles filesPage(IDR_KMP3_BACKUP_96);
    CKmp3DlgBackupSheet sheet(nullptr, 0);
    sheet.AddPage(&setPage);
    sheet.AddPage(&methodPage);
    sheet.AddPage(&filesPage);
    zkui::Robot robot(20000);
    robot.Wait(100);
    steps(robot, sheet);
    if (cancel) robot.Then([&](HWND) {
      sheet.PressButton(PSBTN_CANCEL);
      return true;
    });
    robot.Start();
    const INT_PTR result = sheet.DoModal();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    boxes = robot.Boxes();
    archive = sheet.m_strArchivePath;
    files = static_cast<int>(sheet.m_files.GetSize());
    include = sheet.m_bIncludeFolders;
    method = sheet.m_nMethod;
    setPath = sheet.m_strSetPath;
    return result;
  }

  zktest::TempDir dir;
  std::vector<zkui::MessageBoxSeen> boxes;
  std::vector<int> seen;
  CString archive, setPath;
  int files = -1, include = -1, method = -1;
};

TEST_F(BackupWizard, ARememberedSetThatIsGoneOrDamagedOpensEmptyAfterTheBox) {
  zktest::WriteFile(dir.path() / "damaged.kbs", {0x05, 'a', 'b'});
  for (const char* name : {"gone.kbs", "damaged.kbs"}) {
    SetUp();
    g_kmp3Settings.m_strBackupSet = Win(dir.path() / name).c_str();
    g_kmp3Settings.m_bLoaded = TRUE;
    g_kmp3Settings.m_nBackupMethod = 1;
    g_kmp3Settings.m_bBackupIncludeFolders = 0;
    wizwalk::ButtonState first{};
    Run([&](zkui::Robot& r, CKmp3DlgBackupSheet& sheet) {
      wizwalk::WaitPage(r, sheet, IDD_KMP3_BACKUP_SET);
      r.Wait(100).Then([&](HWND w) {
        first = wizwalk::Offered(w);
        return true;
      });
    });
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0].text, "Die Datei '" + Win(dir.path() / name) + "' ist kein g\xfcltiges Backup-Set !");
    EXPECT_TRUE(setPath.IsEmpty());
    EXPECT_TRUE(archive.IsEmpty());
    EXPECT_EQ(files, 0);
    EXPECT_EQ(include, 1);
    EXPECT_EQ(method, 0);
    EXPECT_FALSE(first.next || first.back || first.finish) << name;
  }
}

TEST_F(BackupWizard, WalkedThroughTheSetIsStoredWithTheSettingsAndTheShortcutIsOffered) {
  const std::string path = WriteSet("my set.kbs");
  g_kmp3Settings.m_strBackupSet = path.c_str();
  g_kmp3Settings.m_bLoaded = TRUE;
  std::string shownArchive;
  wizwalk::ButtonState onFiles{};
  const INT_PTR result = Run(
      [&](zkui::Robot& r, CKmp3DlgBackupSheet& sheet) {
        wizwalk::WaitPage(r, sheet, IDD_KMP3_BACKUP_SET);
        r.Then([&](HWND w) {
          shownArchive = zkui::Robot::ItemText(w, IDC_KMP3_BKP_ARCHIVE);
          return true;
        });
        Press(r, sheet, ID_WIZNEXT, &seen);
        r.Check(IDC_KMP3_BKP_INCREMENTAL, true);
        Press(r, sheet, ID_WIZNEXT, &seen);
        r.Check(IDC_KMP3_BKP_SUBFOLDERS, true);
        r.Wait(100).Then([&](HWND w) {
          onFiles = wizwalk::Offered(w);
          return true;
        });
        Press(r, sheet, ID_WIZFINISH);
        // The shortcut's file dialog: cancelled.
        r.Then([](HWND w) { return zkui::FileNameField(w) != nullptr; });
        r.Click(IDCANCEL);
      },
      false);
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(shownArchive, Win(dir.path() / "backup.exe"));
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_BACKUP_METHOD, IDD_KMP3_BACKUP_FILES}));
  EXPECT_TRUE(onFiles.back && onFiles.finish && !onFiles.next);
  Kmp3BackupSet stored;
  ASSERT_TRUE(Kmp3ReadBackupSet(path.c_str(), stored));
  EXPECT_EQ(stored.nMethod, 1);
  EXPECT_EQ(stored.bIncludeSubfolders, 1);
  EXPECT_EQ(stored.files.GetSize(), 2);
  CKmp3Settings reread;
  reread.Load();
  EXPECT_STREQ(reread.m_strBackupSet, path.c_str());
  EXPECT_EQ(reread.m_nBackupMethod, 1);
  EXPECT_EQ(reread.m_bBackupIncludeFolders, 1);
  EXPECT_TRUE(zktest::FilesBelow(dir.path()).size() == 1) << "no shortcut written";
}

TEST_F(BackupWizard, TheShortcutRunsTheHostWithTheSet) {
  const std::string path = WriteSet("set.kbs");
  g_kmp3Settings.m_strBackupSet = path.c_str();
  g_kmp3Settings.m_bLoaded = TRUE;
  const std::string link = Win(dir.path() / "run backup.lnk");
  Run(
      [&](zkui::Robot& r, CKmp3DlgBackupSheet& sheet) {
        Press(r, sheet, ID_WIZNEXT, &seen);
        Press(r, sheet, ID_WIZNEXT, &seen);
        Press(r, sheet, ID_WIZFINISH);
        r.Then([&](HWND w) {
          HWND field = zkui::FileNameField(w);
          if (!field) return false;
          ::SetWindowTextA(field, link.c_str());
          return true;
        });
        r.Click(IDOK);
      },
      false);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "run backup.lnk"));
  // The shortcut names the running program and the set, quoted for its blank-free path as is.
  const std::vector<unsigned char> bytes = zktest::ReadFile(dir.path() / "run backup.lnk");
  const std::string text(bytes.begin(), bytes.end());
  auto found = [&](const std::string& part) {
    std::string wide;  // the link's strings may be stored as UTF-16
    for (char c : part) wide += std::string{c, '\0'};
    return text.find(part) != std::string::npos || text.find(wide) != std::string::npos;
  };
  EXPECT_TRUE(found(" /B /F " + path));
  EXPECT_TRUE(found("archiver_wizards_test.exe"));
}

TEST_F(BackupWizard, TheFilePageNeedsFilesToFinish) {
  wizwalk::ButtonState empty{};
  Run([&](zkui::Robot& r, CKmp3DlgBackupSheet& sheet) {
    r.Then([&](HWND w) {
      ::SetWindowTextA(zkui::Robot::Find(w, IDC_KMP3_BKP_SET), Win(dir.path() / "s.kbs").c_str());
      ::SetWindowTextA(zkui::Robot::Find(w, IDC_KMP3_BKP_ARCHIVE), Win(dir.path() / "b.exe").c_str());
      return true;
    });
    Press(r, sheet, ID_WIZNEXT, &seen);
    Press(r, sheet, ID_WIZNEXT, &seen);
    r.Wait(100).Then([&](HWND w) {
      empty = wizwalk::Offered(w);
      return true;
    });
  });
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_BACKUP_METHOD, IDD_KMP3_BACKUP_FILES}));
  EXPECT_TRUE(empty.back);
  EXPECT_FALSE(empty.finish);
}

// Every page shows the backup picture (the packed resource loads), the set page its two tool bars.
// With ZK_SCREENSHOTS set, the sheet is also written there once per page.
TEST_F(BackupWizard, EveryPageShowsThePicture) {
  g_kmp3Settings.m_strBackupSet = WriteSet("set.kbs").c_str();
  g_kmp3Settings.m_bLoaded = TRUE;
  const char* folder = std::getenv("ZK_SCREENSHOTS");
  int withPicture = 0, setButtons = -1, archiveButtons = -1;
  Run([&](zkui::Robot& r, CKmp3DlgBackupSheet& sheet) {
    for (int i = 0; i < 3; ++i) {
      if (i > 0) Press(r, sheet, ID_WIZNEXT, &seen);
      r.Wait(150).Then([&](HWND w) {
        CPropertyPage* page = sheet.GetActivePage();
        const COLORREF c = zkui::Picture::OfClient(page->m_hWnd).Pixel(10, 10);
        if (GetRValue(c) < 40 && GetGValue(c) > 60) ++withPicture;
        if (auto* set = dynamic_cast<CKmp3BackupPageSet*>(page)) {
          setButtons = static_cast<int>(set->m_setBar.SendMessage(TB_BUTTONCOUNT));
          archiveButtons = static_cast<int>(set->m_archiveBar.SendMessage(TB_BUTTONCOUNT));
        }
        if (folder)
          zkui::Picture::OfClient(w).SaveBmp(std::string(folder) + "\\backup-" +
                                             std::to_string(wizwalk::ActiveTemplate(sheet)) + ".bmp");
        return true;
      });
    }
  });
  EXPECT_EQ(withPicture, 3);
  EXPECT_EQ(setButtons, 2);
  EXPECT_EQ(archiveButtons, 1);
}

TEST(BackupShortcut, ArgumentsQuoteASetPathWithABlank) {
  EXPECT_STREQ(CKmp3DlgBackupSheet::ShortcutArguments("C:\\sets\\daily.kbs"), " /B /F C:\\sets\\daily.kbs");
  EXPECT_STREQ(CKmp3DlgBackupSheet::ShortcutArguments("C:\\my sets\\daily.kbs"), " /B /F \"C:\\my sets\\daily.kbs\"");
}

}  // namespace
