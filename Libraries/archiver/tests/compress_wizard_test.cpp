// The compress wizard walked with Next and Back as a person would: the pages each case shows,
// what the pages collect into the sheet, the questions of the finish and what is remembered.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kmp3FileLists.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "Kmp3Wizard.h"
#include "ui_harness.h"
#include "wizard_walk.h"
#include "zk_test.h"

namespace {

using wizwalk::Press;

const char kKey[] = "Software\\Tarvoni\\SharedData\\Kompra 3.1";

// The sheet with the driver replaced: counts the runs and answers as told.
class TestSheet : public CKmp3DlgWizSheet {
 public:
  using CKmp3DlgWizSheet::CKmp3DlgWizSheet;
  BOOL RunOperation() override {
    ++runs;
    return answer;
  }
  int runs = 0;
  BOOL answer = TRUE;
};

// The compress wizard's pages, added as the compress front door adds them.
struct CompressPages {
  CKmp3WizPageName name{IDR_KMP3_WIZARD_96};
  CKmp3WizPageFiles files{IDR_KMP3_WIZARD_96};
  CKmp3WizPageRate rate{IDR_KMP3_WIZARD_96};
  CKmp3WizPageSfxType type{IDR_KMP3_WIZARD_96};
  CKmp3WizPageNormalSfx normal{IDR_KMP3_WIZARD_96};
  CKmp3WizPageSetupSfx setup{IDR_KMP3_WIZARD_96};
  CKmp3WizPageHint hint{IDR_KMP3_WIZARD_96};
  CKmp3WizPageInfo info{IDR_KMP3_WIZARD_96};
  CKmp3WizPageTarget target{IDR_KMP3_WIZARD_96};
  void AddTo(CKmp3DlgWizSheet& sheet, bool newArchive) {
    if (newArchive) sheet.AddPage(&name);
    for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&files, &rate, &type, &normal, &setup, &hint, &info, &target})
      sheet.AddPage(p);
    sheet.m_bNamePage = newArchive;
  }
};

class CompressWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    Fresh();
  }
  // A new sheet and pages for a new archive of one file, from the settings of a first run.
  void Fresh() {
    g_kmp3Settings = CKmp3Settings();
    g_kmp3Settings.Load();
    pages = std::make_unique<CompressPages>();
    sheet = std::make_unique<TestSheet>(nullptr, nullptr, 0);
    sheet->m_bNewArchive = 1;
    sheet->m_strArchivName = Win(dir.path() / "new.zip").c_str();
    sheet->m_files.Add(Win(dir.path() / "a.txt").c_str());
    seen.clear();
  }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

  static std::string Win(const std::filesystem::path& p) {
    std::string s = p.string();
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  // Runs the wizard with the steps; cancels at the end unless the steps finished it.
  INT_PTR Run(const std::function<void(zkui::Robot&)>& steps, bool cancel = true, bool newArchive = true) {
    pages->AddTo(*sheet, newArchive);
    zkui::Robot robot(20000);
    robot.Wait(100);
    steps(robot);
    if (cancel) robot.Then([this](HWND) {
      sheet->PressButton(PSBTN_CANCEL);
      return true;
    });
    robot.Start();
    const INT_PTR result = sheet->DoModal();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    boxes = robot.Boxes();
    return result;
  }

  zktest::TempDir dir;
  std::unique_ptr<TestSheet> sheet;
  std::unique_ptr<CompressPages> pages;
  std::vector<int> seen;
  std::vector<zkui::MessageBoxSeen> boxes;
};

TEST_F(CompressWizard, PlainArchiveGoesNameFilesRateAndFinishesWithTheValues) {
  sheet->m_nFormat = 1;
  const INT_PTR result = Run(
      [&](zkui::Robot& r) {
        wizwalk::WaitPage(r, *sheet, IDD_KMP3_WIZ_NAME);
        r.Pick(IDC_KMP3_WIZ_FORMAT, 4);  // RAR 2.0
        Press(r, *sheet, ID_WIZNEXT, &seen);
        Press(r, *sheet, ID_WIZNEXT, &seen);
        r.Then([&](HWND w) {
          ::SendMessageA(zkui::Robot::Find(w, IDC_KMP3_WIZ_RATE), CB_SETCURSEL, 2, 0);
          ::SetWindowTextA(zkui::Robot::Find(w, IDC_KMP3_WIZ_PASSWORD), "");
          ::SendMessageA(zkui::Robot::Find(w, IDC_KMP3_WIZ_SOLID), BM_SETCHECK, BST_UNCHECKED, 0);
          return true;
        });
        Press(r, *sheet, ID_WIZFINISH);
      },
      false);
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_WIZ_FILES, IDD_KMP3_WIZ_RATE}));
  EXPECT_EQ(sheet->m_nFormat, 4);
  EXPECT_EQ(CString(sheet->m_strArchivName).Right(8), CString("\\new.rar"));
  EXPECT_EQ(sheet->m_nCompRate, 2);
  EXPECT_EQ(sheet->m_nMemBlockSize, 8);  // RAR 2.0's remembered defaults
  EXPECT_FALSE(sheet->m_bSolid);
  EXPECT_EQ(sheet->runs, 1);  // no parent window: the last page ran the driver
  // The choices are remembered.
  CKmp3Settings reread;
  reread.Load();
  EXPECT_EQ(reread.m_nFormat, 4);
  EXPECT_EQ(reread.m_nCompRate, 2);
}

TEST_F(CompressWizard, AFailingRunKeepsTheLastPage) {
  sheet->answer = FALSE;
  Run([&](zkui::Robot& r) {
    Press(r, *sheet, ID_WIZNEXT, &seen);
    Press(r, *sheet, ID_WIZNEXT, &seen);
    Press(r, *sheet, ID_WIZFINISH);
    r.Wait(300);
    r.Then([&](HWND) {
      seen.push_back(wizwalk::ActiveTemplate(*sheet));
      return true;
    });
  });
  EXPECT_EQ(sheet->runs, 1);
  EXPECT_EQ(seen.back(), IDD_KMP3_WIZ_RATE);
}

TEST_F(CompressWizard, SelfExtractorSequencesForEachTypeBothWays) {
  const struct {
    const char* what;
    int type;
    bool autoExtract;
    std::vector<int> pages;  // after the rate page
  } cases[] = {
      {"normal, automatic", 0, true, {IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_NORMAL_SFX, IDD_KMP3_WIZ_TARGET}},
      {"normal", 0, false,
       {IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_NORMAL_SFX, IDD_KMP3_WIZ_HINT, IDD_KMP3_WIZ_INFO, IDD_KMP3_WIZ_TARGET}},
      {"installation", 1, false,
       {IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_SETUP_SFX, IDD_KMP3_WIZ_HINT, IDD_KMP3_WIZ_INFO, IDD_KMP3_WIZ_TARGET}},
      {"list view", 2, false, {IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_TARGET}},
  };
  for (const auto& c : cases) {
    Fresh();
    sheet->m_bSfx = 1;
    sheet->m_nFormat = 1;
    sheet->m_bAutoExtract = c.autoExtract;
    sheet->m_strInstallMsg = "Installieren?";
    sheet->m_strInstallCmd = "setup.exe";
    const int steps = static_cast<int>(c.pages.size());
    Run([&](zkui::Robot& r) {
      Press(r, *sheet, ID_WIZNEXT, &seen);
      Press(r, *sheet, ID_WIZNEXT, &seen);
      Press(r, *sheet, ID_WIZNEXT, &seen);
      r.Check(IDC_KMP3_WIZ_TYPE_NORMAL + c.type, true);
      for (int i = 1; i < steps; ++i) Press(r, *sheet, ID_WIZNEXT, &seen);
      r.Then([&](HWND w) {
        const auto offered = wizwalk::Offered(w);
        EXPECT_TRUE(offered.finish && offered.back) << c.what;
        return true;
      });
      for (int i = 1; i < steps; ++i) Press(r, *sheet, ID_WIZBACK, &seen);
    });
    std::vector<int> expected = {IDD_KMP3_WIZ_FILES, IDD_KMP3_WIZ_RATE};
    expected.insert(expected.end(), c.pages.begin(), c.pages.end());
    for (int i = steps - 2; i >= 0; --i) expected.push_back(c.pages[static_cast<std::size_t>(i)]);
    EXPECT_EQ(seen, expected) << c.what;
  }
}

TEST_F(CompressWizard, MaskBitsLeaveOutTheFilePageAndTheTypePage) {
  sheet->m_dwMask = kKmp3NoWizardFilePage | kKmp3NoWizardSfxTypePage;
  sheet->m_bSfx = 1;
  sheet->m_nFormat = 1;
  sheet->m_nSfxType = 2;
  sheet->m_nSfxLanguage = 1;
  Run([&](zkui::Robot& r) {
    Press(r, *sheet, ID_WIZNEXT, &seen);
    Press(r, *sheet, ID_WIZNEXT, &seen);
    Press(r, *sheet, ID_WIZBACK, &seen);
    Press(r, *sheet, ID_WIZBACK, &seen);
  });
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_WIZ_RATE, IDD_KMP3_WIZ_NORMAL_SFX, IDD_KMP3_WIZ_RATE, IDD_KMP3_WIZ_NAME}));
  // Only normal German self-extractors without the type page.
  EXPECT_EQ(sheet->m_nSfxType, 0);
  EXPECT_EQ(sheet->m_nSfxLanguage, 0);
}

TEST_F(CompressWizard, AFormatWithoutSelfExtractorsClearsTheBoxAndTakesItsExtension) {
  sheet->m_nFormat = 1;
  sheet->m_bSfx = 1;
  std::string withSfx, afterRar15;
  bool boxEnabled = true, boxChecked = true;
  Run([&](zkui::Robot& r) {
    wizwalk::WaitPage(r, *sheet, IDD_KMP3_WIZ_NAME);
    r.Then([&](HWND w) {
      withSfx = zkui::Robot::ItemText(w, IDC_KMP3_WIZ_NAME);
      return true;
    });
    r.Pick(IDC_KMP3_WIZ_FORMAT, 5);  // RAR 1.5
    r.Then([&](HWND w) {
      afterRar15 = zkui::Robot::ItemText(w, IDC_KMP3_WIZ_NAME);
      HWND box = zkui::Robot::Find(w, IDC_KMP3_WIZ_SFX);
      boxEnabled = ::IsWindowEnabled(box);
      boxChecked = ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      return true;
    });
  });
  EXPECT_EQ(withSfx.substr(withSfx.size() - 8), "\\new.exe");
  EXPECT_EQ(afterRar15.substr(afterRar15.size() - 8), "\\new.rar");
  EXPECT_FALSE(boxEnabled);
  EXPECT_FALSE(boxChecked);
}

TEST_F(CompressWizard, NextNeedsAName) {
  std::vector<wizwalk::ButtonState> states;
  Run([&](zkui::Robot& r) {
    wizwalk::WaitPage(r, *sheet, IDD_KMP3_WIZ_NAME);
    auto set = [&](const char* text) {
      r.Then([&, text](HWND w) {
        HWND combo = zkui::Robot::Find(w, IDC_KMP3_WIZ_NAME);
        ::SetWindowTextA(combo, text);
        ::SendMessageA(::GetParent(combo), WM_COMMAND, MAKEWPARAM(IDC_KMP3_WIZ_NAME, CBN_EDITCHANGE),
                       reinterpret_cast<LPARAM>(combo));
        return true;
      });
      r.Wait(100).Then([&](HWND w) {
        states.push_back(wizwalk::Offered(w));
        return true;
      });
    };
    set("");
    set("C:\\x");
  });
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[0].next);
  EXPECT_TRUE(states[1].next);
}

TEST_F(CompressWizard, TargetListLeavesOutHiddenSystemsAndStoresTheCode) {
  sheet->m_dwMask = kKmp3HideSfxWin31;
  sheet->m_bSfx = 1;
  sheet->m_nFormat = 1;
  sheet->m_nSfxType = 2;
  sheet->m_nSfxSystem = 1;  // hidden: the first entry is shown
  std::vector<std::string> offered, offeredForListView;
  auto read = [](HWND w, std::vector<std::string>& into) {
    for (const std::string& text : zkui::ComboItems(zkui::Robot::Find(w, IDC_KMP3_WIZ_SYSTEM))) into.push_back(text);
    return true;
  };
  Run(
      [&](zkui::Robot& r) {
        for (int i = 0; i < 4; ++i) Press(r, *sheet, ID_WIZNEXT, &seen);
        r.Then([&](HWND w) { return read(w, offeredForListView); });
        Press(r, *sheet, ID_WIZBACK, &seen);  // type 2 goes back to the type page
        r.Check(IDC_KMP3_WIZ_TYPE_NORMAL, true);
        Press(r, *sheet, ID_WIZNEXT, &seen);
        r.Check(IDC_KMP3_WIZ_AUTO, true);
        Press(r, *sheet, ID_WIZNEXT, &seen);
        r.Then([&](HWND w) { return read(w, offered); });
        r.Pick(IDC_KMP3_WIZ_SYSTEM, 0);
        r.Pick(IDC_KMP3_WIZ_VOLUME, 4);
        Press(r, *sheet, ID_WIZFINISH);
        // DOS cannot make long names: the hint is confirmed.
        r.WaitFor(IDC_KMP3_LONG_NAMES_OFF).Click(IDOK);
      },
      false);
  EXPECT_EQ(seen.back(), IDD_KMP3_WIZ_TARGET);
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_WIZ_FILES, IDD_KMP3_WIZ_RATE, IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_TARGET,
                                     IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_NORMAL_SFX, IDD_KMP3_WIZ_TARGET}));
  EXPECT_EQ(offeredForListView, (std::vector<std::string>{"Windows 9x/ME/2000 & NT"}));
  EXPECT_EQ(offered, (std::vector<std::string>{"DOS", "Windows 9x/ME/2000 & NT"}));
  EXPECT_EQ(sheet->m_nSfxSystem, 0);
  EXPECT_EQ(sheet->m_nVolumeSize, 4);
}

TEST_F(CompressWizard, AnExistingArchiveTakesTheFormatOfItsExtension) {
  const struct {
    const char* name;
    int format;
  } cases[] = {{"C:\\x.CAB", 6}, {"C:\\x.rar", 4}, {"C:\\x.tar", 9}, {"C:\\x.unknown", 11}, {"C:\\noext", 11}};
  for (const auto& c : cases) {
    TestSheet existing(nullptr, nullptr, 0);
    existing.m_nFormat = 11;
    existing.m_strArchivName = c.name;
    existing.TakeFormatFromName();
    EXPECT_EQ(existing.m_nFormat, c.format) << c.name;
  }
  TestSheet fresh(nullptr, nullptr, 0);
  fresh.m_bNewArchive = 1;
  fresh.m_nFormat = 11;
  fresh.m_strArchivName = "C:\\x.zip";
  fresh.TakeFormatFromName();
  EXPECT_EQ(fresh.m_nFormat, 11);
}

TEST_F(CompressWizard, AnArchiveThatExistsIsDeletedKeptOrTheFinishStops) {
  const struct {
    int answer;
    bool finished, exists;
  } cases[] = {{IDYES, true, false}, {IDNO, true, true}, {IDCANCEL, false, true}};
  for (const auto& c : cases) {
    zktest::WriteFile(dir.path() / "new.zip", {1, 2, 3});
    TestSheet finishing(nullptr, nullptr, 0);
    finishing.m_bNewArchive = 1;
    finishing.m_strArchivName = Win(dir.path() / "new.zip").c_str();
    zkui::Robot robot;
    robot.AnswerBoxes(c.answer);
    robot.Start();
    const BOOL finished = finishing.CheckFinish();
    zkui::PumpFor(50);
    EXPECT_EQ(finished != FALSE, c.finished) << c.answer;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "new.zip"), c.exists) << c.answer;
    ASSERT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(robot.Boxes()[0].text, "Das Archiv existiert bereits. Soll es vorher gel\xf6scht werden ?");
    if (c.finished) {
      EXPECT_EQ(finishing.m_bNewArchive, c.exists ? 0 : 1);
    }
  }
}

TEST_F(CompressWizard, TheWizardBoxIsRememberedWhenCancelled) {
  g_kmp3Settings.m_bWizard = 1;
  Run([&](zkui::Robot& r) { r.Check(IDC_KMP3_WIZ_USE_WIZARD, false); });
  EXPECT_EQ(g_kmp3Settings.m_bWizard, 0);
  CKmp3Settings reread;
  reread.Load();
  EXPECT_EQ(reread.m_bWizard, 0);
}

TEST(CompressWizardRows, FileListRowsOfFilesFoldersAndMasks) {
  const struct {
    const char* entry;
    const char* name;
    const char* folder;
    bool folderFlag;
  } cases[] = {
      {"C:\\*.txt", "C:\\*.txt", "C:\\", true},
      {"C:\\data\\*.txt", "data\\*.txt", "C:\\", true},
      {"C:\\data\\sub\\*.*", "sub\\*.*", "C:\\data\\", true},
      {"\\\\server\\share\\*.doc", "\\\\server\\share\\*.doc", "\\\\server\\share\\", true},
      {"C:\\no such folder\\file.txt", "file.txt", "C:\\no such folder\\", false},
  };
  for (const auto& c : cases) {
    const Kmp3FileRow row = Kmp3MakeFileRow(c.entry);
    EXPECT_STREQ(row.strName, c.name) << c.entry;
    EXPECT_STREQ(row.strFolder, c.folder) << c.entry;
    EXPECT_EQ(row.bFolder != FALSE, c.folderFlag) << c.entry;
  }
  EXPECT_TRUE(Kmp3MakeFileRow("C:\\windows").bFolder);
  // Folders first, then by the sort text without regard to case.
  const Kmp3FileRow file = Kmp3MakeFileRow("C:\\a\\z.txt"), mask = Kmp3MakeFileRow("C:\\b\\*.txt");
  EXPECT_TRUE(Kmp3FileRowBefore(mask, file));
  EXPECT_TRUE(Kmp3FileRowBefore(Kmp3MakeFileRow("C:\\A\\x"), Kmp3MakeFileRow("C:\\b\\x")));
}

}  // namespace

namespace {

// Every page of both wizards shows its picture in the pane (the packed resources load). With
// ZK_SCREENSHOTS set, the sheet is also written there once per page for a person to look at.
TEST_F(CompressWizard, EveryPageShowsThePicture) {
  sheet->m_bSfx = 1;
  sheet->m_nFormat = 1;
  sheet->m_strHintTitle = "Hinweis";
  sheet->m_strHintMsg = "Bitte schlie\xdf" "en Sie alle Programme.";
  sheet->m_strInstallMsg = "Installieren?";
  sheet->m_strInstallCmd = "setup.exe";
  const char* folder = std::getenv("ZK_SCREENSHOTS");
  std::vector<int> shown;
  int withPicture = 0;
  auto look = [&](zkui::Robot& r, CPropertySheet& s, const char* prefix) {
    r.Wait(150).Then([&, prefix](HWND w) {
      const int id = wizwalk::ActiveTemplate(s);
      shown.push_back(id);
      // The picture's top is dark blue, well inside the pane.
      const COLORREF c = zkui::Picture::OfClient(s.GetActivePage()->m_hWnd).Pixel(10, 10);
      if (GetRValue(c) < 40 && GetBValue(c) > 60) ++withPicture;
      const zkui::Picture picture = zkui::Picture::OfClient(w);
      if (folder) picture.SaveBmp(std::string(folder) + "\\" + prefix + std::to_string(id) + ".bmp");
      return true;
    });
  };
  int fileButtons = -1;
  bool fileBarAboveList = false;
  auto checkFileBar = [&](zkui::Robot& r) {
      r.Then([&](HWND) {
        CToolBar& bar = pages->files.m_fileList.m_toolBar;
        if (!bar.m_hWnd) return true;
        fileButtons = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
        RECT barRect{}, listRect{};
        bar.GetWindowRect(&barRect);
        pages->files.m_fileList.m_list.GetWindowRect(&listRect);
        fileBarAboveList = barRect.bottom <= listRect.top + 2 && std::abs(barRect.right - listRect.right) < 8;
        return true;
      });
  };
  Run([&](zkui::Robot& r) {
    look(r, *sheet, "compress-");
    // Name, files, rate, type; normal, hint, info, target; back to the type page for the
    // installation page.
    for (int i = 0; i < 3; ++i) {
      Press(r, *sheet, ID_WIZNEXT, &seen);
      look(r, *sheet, "compress-");
      if (i == 0) checkFileBar(r);
    }
    for (int i = 0; i < 4; ++i) {
      Press(r, *sheet, ID_WIZNEXT, &seen);
      look(r, *sheet, "compress-");
    }
    for (int i = 0; i < 4; ++i) Press(r, *sheet, ID_WIZBACK, &seen);
    r.Check(IDC_KMP3_WIZ_TYPE_SETUP, true);
    Press(r, *sheet, ID_WIZNEXT, &seen);
    look(r, *sheet, "compress-");
  });
  EXPECT_EQ(shown, (std::vector<int>{IDD_KMP3_WIZ_NAME, IDD_KMP3_WIZ_FILES, IDD_KMP3_WIZ_RATE, IDD_KMP3_WIZ_SFX_TYPE,
                                     IDD_KMP3_WIZ_NORMAL_SFX, IDD_KMP3_WIZ_HINT, IDD_KMP3_WIZ_INFO, IDD_KMP3_WIZ_TARGET,
                                     IDD_KMP3_WIZ_SETUP_SFX}));
  EXPECT_EQ(withPicture, static_cast<int>(shown.size()));
  EXPECT_EQ(fileButtons, 5);  // four and a separator
  EXPECT_TRUE(fileBarAboveList);
}

}  // namespace

namespace {

// Answers the system's file dialog with the path once it is the active window.
void AnswerFileDialog(zkui::Robot& r, const std::string& path) {
  r.Then(zkui::TypeFileName(path));
  r.Click(IDOK);
}

TEST_F(CompressWizard, TheFilePageRemovesRowsAndLoadsAFileList) {
  sheet->m_files.RemoveAll();
  for (const char* name : {"C:\\b\\two.txt", "C:\\a\\one.txt", "C:\\c\\three.txt"}) sheet->m_files.Add(name);
  CStringArray listed;
  listed.Add("D:\\x\\*.doc");
  const std::string list = Win(dir.path() / "chosen.kfl");
  Kmp3WriteFileList(list.c_str(), listed, 0);
  zktest::WriteFile(dir.path() / "damaged.kfl", {5, 0, 1});
  std::vector<std::string> afterRemove;
  int rowsAfterLoad = -1, rowsAfterDamaged = -1;
  bool subfoldersAfterLoad = true;
  Run([&](zkui::Robot& r) {
    Press(r, *sheet, ID_WIZNEXT, &seen);
    r.Then([&](HWND) {
      CListCtrl& rows = pages->files.m_fileList.m_list;
      rows.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // the second row: "one.txt" sorts first
      pages->files.SendMessage(WM_COMMAND, ID_KMP3_FILES_REMOVE);
      for (INT_PTR i = 0; i < sheet->m_files.GetSize(); ++i) afterRemove.push_back(static_cast<LPCSTR>(sheet->m_files[i]));
      pages->files.PostMessage(WM_COMMAND, ID_KMP3_FILES_LOAD);
      return true;
    });
    AnswerFileDialog(r, list);
    r.Wait(200).Then([&](HWND) {
      rowsAfterLoad = pages->files.m_fileList.GetCount();
      subfoldersAfterLoad = pages->files.IsDlgButtonChecked(IDC_KMP3_WIZ_SUBFOLDERS) == BST_CHECKED;
      pages->files.PostMessage(WM_COMMAND, ID_KMP3_FILES_LOAD);
      return true;
    });
    AnswerFileDialog(r, Win(dir.path() / "damaged.kfl"));
    r.Wait(300).Then([&](HWND) {
      rowsAfterDamaged = pages->files.m_fileList.GetCount();
      return true;
    });
  });
  // Rows are sorted by folder; the second row is "two.txt" in C:\b.
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"C:\\a\\one.txt", "C:\\c\\three.txt"}));
  EXPECT_EQ(rowsAfterLoad, 1);
  EXPECT_FALSE(subfoldersAfterLoad);
  // The damaged list is reported in the framework's box and changes nothing.
  EXPECT_EQ(rowsAfterDamaged, 1);
  ASSERT_EQ(sheet->m_files.GetSize(), 1);
  EXPECT_STREQ(sheet->m_files[0], "D:\\x\\*.doc");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CompressWizard, TheSelfExtractorWizardNamesAnExeAndGoesOnToTheType) {
  CKmp3WizPageSfxName name(IDR_KMP3_WIZARD_96);
  CKmp3WizPageSfxType type(IDR_KMP3_WIZARD_96);
  CKmp3WizPageTarget target(IDR_KMP3_WIZARD_96);
  TestSheet sfx(nullptr, nullptr, 0);
  sfx.AddPage(&name);
  sfx.AddPage(&type);
  sfx.AddPage(&target);
  sfx.m_nFormat = 1;
  sfx.m_bSfxFromArchive = 1;
  sfx.m_strArchivName = "C:\\archive.zip";
  sfx.m_nSfxType = 2;
  bool formatEnabled = true, boxEnabled = true, boxChecked = false;
  std::string shownName;
  wizwalk::ButtonState first{};
  zkui::Robot robot(20000);
  robot.Wait(150).Then([&](HWND w) {
    first = wizwalk::Offered(w);
    shownName = zkui::Robot::ItemText(w, IDC_KMP3_WIZ_NAME);
    formatEnabled = ::IsWindowEnabled(zkui::Robot::Find(w, IDC_KMP3_WIZ_FORMAT));
    HWND box = zkui::Robot::Find(w, IDC_KMP3_WIZ_SFX);
    boxEnabled = ::IsWindowEnabled(box);
    boxChecked = ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return true;
  });
  Press(robot, sfx, ID_WIZNEXT, &seen);
  Press(robot, sfx, ID_WIZNEXT, &seen);
  robot.Then([&](HWND) {
    sfx.PressButton(PSBTN_CANCEL);
    return true;
  });
  robot.Start();
  sfx.DoModal();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_TRUE(first.next && !first.back && !first.finish);
  EXPECT_EQ(shownName, "C:\\archive.exe");
  EXPECT_FALSE(formatEnabled);
  EXPECT_FALSE(boxEnabled);
  EXPECT_TRUE(boxChecked);
  EXPECT_EQ(seen, (std::vector<int>{IDD_KMP3_WIZ_SFX_TYPE, IDD_KMP3_WIZ_TARGET}));
  EXPECT_STREQ(sfx.m_strArchivName, "C:\\archive.exe");
}

TEST_F(CompressWizard, TextFilesGiveAtMost255BytesAndTakeAtMost259) {
  const std::string path = Win(dir.path() / "text.txt");
  zktest::WriteFile(dir.path() / "text.txt", std::vector<unsigned char>(300, 'a'));
  EXPECT_EQ(Kmp3ReadTextFile(path.c_str()).GetLength(), 255);
  zktest::WriteFile(dir.path() / "text.txt", {'h', 'i', 0, 'x'});
  EXPECT_STREQ(Kmp3ReadTextFile(path.c_str()), "hi");
  Kmp3WriteTextFile(path.c_str(), CString('b', 300));
  EXPECT_EQ(zktest::ReadFile(dir.path() / "text.txt").size(), 259u);
  Kmp3WriteTextFile(path.c_str(), "kurz");
  EXPECT_EQ(zktest::ReadFile(dir.path() / "text.txt"), (std::vector<unsigned char>{'k', 'u', 'r', 'z'}));
  bool thrown = false;
  try {
    Kmp3ReadTextFile(Win(dir.path() / "missing.txt").c_str());
  } catch (CFileException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace

namespace {

TEST_F(CompressWizard, TheFormatListLeavesOutTheHiddenFormats) {
  sheet->m_dwMask = 0x7001;  // ZKX, ARC, PAK and ZOO hidden
  sheet->m_nFormat = 15;
  std::vector<std::string> formats;
  std::string shown;
  Run([&](zkui::Robot& r) {
    wizwalk::WaitPage(r, *sheet, IDD_KMP3_WIZ_NAME);
    r.Then([&](HWND w) {
      HWND list = zkui::Robot::Find(w, IDC_KMP3_WIZ_FORMAT);
      for (const std::string& text : zkui::ComboItems(list)) formats.push_back(text);
      char text[32] = {};
      ::GetWindowTextA(list, text, sizeof text);
      shown = text;
      return true;
    });
    r.Pick(IDC_KMP3_WIZ_FORMAT, 0);
    Press(r, *sheet, ID_WIZNEXT, &seen);
  });
  ASSERT_EQ(formats.size(), 12u);
  EXPECT_EQ(formats.front(), "ZIP");
  EXPECT_EQ(formats.back(), "JAR");
  EXPECT_EQ(shown, "JAR");  // format 15 at position 11
  EXPECT_EQ(sheet->m_nFormat, 1);
}

}  // namespace
