// The archiver front end's dialogs driven as a person would: compress, extract, split, the item
// properties and the settings sheet, with what they leave in the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "framework/fw_module.h"
#include "kvx_test_host.h"
#include "ui_harness.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;

// The sheet's Apply button.
constexpr int kApply = 0x3021;

const auto* const g_library = ::testing::AddGlobalTestEnvironment(new kvxtest::Library);

std::vector<std::string> ListItems(HWND dialog, int id) { return zkui::ComboItems(zkui::Robot::Find(dialog, id)); }

int Selected(HWND dialog, int id) {
  return static_cast<int>(::SendMessageA(zkui::Robot::Find(dialog, id), CB_GETCURSEL, 0, 0));
}
using zkui::Checked;
using zkui::Enabled;

void Touch(const fs::path& p, const std::string& text = "x") {
  zktest::WriteFile(p, std::vector<unsigned char>(text.begin(), text.end()));
}

// Every test starts from an empty key and a settings object that reads it again.
class Kmp3Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, KMP3_SETTINGS_KEY);
    Reload();
  }
  // The settings object as a library loaded again has it.
  static void Reload() {
    g_kmp3Settings.~CKmp3Settings();
    new (&g_kmp3Settings) CKmp3Settings;
  }
  // What another run of the library would read.
  static CKmp3Settings Stored() {
    CKmp3Settings s;
    s.Load();
    return s;
  }
  zktest::TempDir dir;
  std::string Path(const char* name) const { return (dir.path() / name).string(); }
};

// The compress dialog.

class Kmp3Compress : public Kmp3Dialogs {
 protected:
  void Fill(CKmp3DlgCompress& dlg, const std::string& name, int format, BOOL newArchive = TRUE) {
    dlg.m_strArchiveName = name.c_str();
    dlg.m_nFormat = format;
    dlg.m_bNewArchive = newArchive;
    dlg.m_nFileCount = 1;
    dlg.m_strFirstFile = "a.txt";
    dlg.m_strSourceFolder = dir.path().string().c_str();
  }
};

TEST_F(Kmp3Compress, LabelsNameTheFileOrTheCount) {
  const struct {
    int count;
    const char* label;
  } cases[] = {{1, "Komprimieren von 'a.txt'"}, {3, "Komprimieren von 3 Objekten"}};
  for (const auto& c : cases) {
    CKmp3DlgCompress dlg;
    Fill(dlg, Path("x.zip"), 1);
    dlg.m_nFileCount = c.count;
    std::string label, from;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_CMP_WHAT).Then([&](HWND w) {
      label = zkui::Robot::ItemText(w, IDC_KMP3_CMP_WHAT);
      from = zkui::Robot::ItemText(w, IDC_KMP3_CMP_FROM);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(from.rfind("aus ", 0), 0u) << from;
  }
}

TEST_F(Kmp3Compress, FormatFixesTheExtensionAndPasswordFollowsTheFormat) {
  // TAR: no password, the name gets ".tar"; a typed password is not handed back.
  CKmp3DlgCompress dlg;
  Fill(dlg, Path("sicherung.zip"), 1);
  dlg.m_dwDisabledFormats = 0x1;  // ZKX hidden: TAR is at position 8
  std::vector<std::string> formats;
  bool passwordEnabled = true;
  std::string name;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_FORMAT).Then([&](HWND w) {
    formats = ListItems(w, IDC_KMP3_CMP_FORMAT);
    return true;
  });
  robot.Type(IDC_KMP3_CMP_PASSWORD, "geheim").Pick(IDC_KMP3_CMP_FORMAT, 8).Then([&](HWND w) {
    passwordEnabled = Enabled(w, IDC_KMP3_CMP_PASSWORD);
    name = zkui::Robot::ItemText(w, IDC_KMP3_CMP_NAME);
    return true;
  });
  robot.Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  ASSERT_EQ(formats.size(), 15u);
  EXPECT_EQ(formats[0], "ZIP");
  EXPECT_FALSE(passwordEnabled);
  EXPECT_EQ(name, Path("sicherung.tar"));
  EXPECT_EQ(dlg.m_nFormat, 9);
  EXPECT_STREQ(dlg.m_strArchiveName, Path("sicherung.tar").c_str());
  EXPECT_STREQ(dlg.m_strPassword, "");
  EXPECT_TRUE(dlg.m_bNewArchive);
  const CKmp3Settings s = Stored();
  EXPECT_EQ(s.m_nFormat, 9);
  EXPECT_EQ(s.m_bMultiVolume, 0);
}

TEST_F(Kmp3Compress, SelfExtractorBoxGivesExeAndIsStored) {
  CKmp3DlgCompress dlg;
  Fill(dlg, Path("paket.zip"), 1);
  g_kmp3Settings.Load();
  g_kmp3Settings.m_nSfxSystem = 2;  // no hint for the 32-bit system
  std::string withBox, without;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_SFX).Check(IDC_KMP3_CMP_SFX, true).Then([&](HWND w) {
    withBox = zkui::Robot::ItemText(w, IDC_KMP3_CMP_NAME);
    return true;
  });
  robot.Check(IDC_KMP3_CMP_SFX, false).Then([&](HWND w) {
    without = zkui::Robot::ItemText(w, IDC_KMP3_CMP_NAME);
    return true;
  });
  robot.Check(IDC_KMP3_CMP_SFX, true).Check(IDC_KMP3_CMP_RETAIN, false).Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_EQ(withBox, Path("paket.exe"));
  EXPECT_EQ(without, Path("paket.zip"));
  EXPECT_TRUE(dlg.m_bSelfExtractor);
  const CKmp3Settings s = Stored();
  EXPECT_EQ(s.m_bMultiVolume, 1);
  EXPECT_EQ(s.m_bRetainFolders, 0);
  EXPECT_EQ(s.m_nFormat, 1);
}

TEST_F(Kmp3Compress, OpenArchiveKeepsNameAndFormatWithoutAsking) {
  // An existing self-extractor is added to under its own name.
  const std::string archive = Path("alt.exe");
  Touch(archive);
  CKmp3DlgCompress dlg;
  Fill(dlg, archive, 1, FALSE);
  bool name = true, format = true, sfx = true;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_NAME).Then([&](HWND w) {
    name = Enabled(w, IDC_KMP3_CMP_NAME);
    format = Enabled(w, IDC_KMP3_CMP_FORMAT);
    sfx = Enabled(w, IDC_KMP3_CMP_SFX);
    return true;
  });
  robot.Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_TRUE(robot.Boxes().empty());
  EXPECT_FALSE(name || format || sfx);
  EXPECT_STREQ(dlg.m_strArchiveName, archive.c_str());
  EXPECT_FALSE(dlg.m_bNewArchive);
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(Kmp3Compress, ExistingArchiveQuestion) {
  const struct {
    int answer;
    bool stays;        // the dialog stays open (cancelled afterwards)
    bool kept;         // the file is still there
    BOOL newArchive;   // after OK
  } cases[] = {{IDCANCEL, true, true, FALSE}, {IDYES, false, false, TRUE}, {IDNO, false, true, FALSE}};
  for (const auto& c : cases) {
    const std::string archive = Path("da.zip");
    Touch(archive);
    CKmp3DlgCompress dlg;
    Fill(dlg, archive, 1);
    zkui::Robot robot;
    robot.AnswerBoxes(c.answer).WaitFor(IDC_KMP3_CMP_NAME).Click(IDOK);
    if (c.stays) robot.WaitFor(IDC_KMP3_CMP_NAME).Click(IDCANCEL);
    robot.Start();
    EXPECT_EQ(dlg.DoModal(), c.stays ? IDCANCEL : IDOK) << robot.Report();
    ASSERT_EQ(robot.Boxes().size(), 1u) << c.answer;
    EXPECT_EQ(robot.Boxes()[0].text, "Das Archiv existiert bereits. Soll es vorher gel\xF6scht werden ?");
    EXPECT_EQ(robot.Boxes()[0].buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(fs::exists(archive), c.kept) << c.answer;
    if (!c.stays) {
      EXPECT_EQ(dlg.m_bNewArchive, c.newArchive) << c.answer;
    }
    fs::remove(archive);
  }
}

TEST_F(Kmp3Compress, PasswordMustBeTypedAgainExactly) {
  CKmp3DlgCompress dlg;
  Fill(dlg, Path("p.zip"), 1);
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_PASSWORD).Type(IDC_KMP3_CMP_PASSWORD, "Geheim").Click(IDOK);
  // Different only in case: refused, the dialog stays.
  robot.WaitFor(IDC_KMP3_PASSWORD_AGAIN).Type(IDC_KMP3_PASSWORD_AGAIN, "geheim").Click(IDOK);
  robot.WaitFor(IDC_KMP3_CMP_PASSWORD).Click(IDOK);
  // Cancelled: stays too.
  robot.WaitFor(IDC_KMP3_PASSWORD_AGAIN).Click(IDCANCEL);
  robot.WaitFor(IDC_KMP3_CMP_PASSWORD).Click(IDOK);
  robot.WaitFor(IDC_KMP3_PASSWORD_AGAIN).Type(IDC_KMP3_PASSWORD_AGAIN, "Geheim").Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Die Pa\xDFw\xF6rter stimmen nicht \xFC" "berein !");
  EXPECT_STREQ(dlg.m_strPassword, "Geheim");
}

TEST_F(Kmp3Compress, LongNamesHintOnlyForOldSystemsWhileWanted) {
  const struct {
    int system;
    int warning;
    bool shown;
  } cases[] = {{0, 1, true}, {1, 1, true}, {2, 1, false}, {3, 1, false}, {0, 0, false}};
  for (const auto& c : cases) {
    Reset();
    g_kmp3Settings.Load();
    g_kmp3Settings.m_nSfxSystem = c.system;
    g_kmp3Settings.m_bSfxShowWarning = c.warning;
    CKmp3DlgCompress dlg;
    Fill(dlg, Path("h.zip"), 1);
    bool hint = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_CMP_SFX).Check(IDC_KMP3_CMP_SFX, true).Click(IDOK);
    if (c.shown) {
      // Cancel keeps the compress dialog open; OK with the box turns the hint off for good.
      robot.WaitFor(IDC_KMP3_LONG_NAMES_OFF).Click(IDCANCEL);
      robot.WaitFor(IDC_KMP3_CMP_SFX).Click(IDOK);
      robot.WaitFor(IDC_KMP3_LONG_NAMES_OFF).Then([&](HWND) { return hint = true; });
      robot.Check(IDC_KMP3_LONG_NAMES_OFF, true).Click(IDOK);
    }
    robot.Start();
    ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report() << " system " << c.system;
    EXPECT_EQ(hint, c.shown) << c.system;
    EXPECT_EQ(Stored().m_bSfxShowWarning, c.shown ? 0 : c.warning) << c.system;
  }
}

TEST_F(Kmp3Compress, EmptyNameDisablesOk) {
  CKmp3DlgCompress dlg;
  Fill(dlg, Path("n.zip"), 1);
  bool before = false, emptied = true, typed = false;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_CMP_NAME).Then([&](HWND w) {
    before = Enabled(w, IDOK);
    return true;
  });
  robot.Then([&](HWND w) {
    // Emptied as by the keyboard: the text goes, the combo tells its dialog.
    HWND combo = zkui::Robot::Find(w, IDC_KMP3_CMP_NAME);
    ::SetWindowTextA(combo, "");
    ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_KMP3_CMP_NAME, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
    emptied = Enabled(w, IDOK);
    return true;
  });
  robot.Type(IDC_KMP3_CMP_NAME, "y").Then([&](HWND w) {
    typed = Enabled(w, IDOK);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
  EXPECT_TRUE(before);
  EXPECT_FALSE(emptied);
  EXPECT_TRUE(typed);
}

// The extract dialog.

TEST_F(Kmp3Dialogs, ExtractWithoutSelectionOrMasks) {
  const struct {
    BOOL noSelection;
    BOOL wholeArchives;
    bool selectedEnabled, masksEnabled, allChosen;
  } cases[] = {{FALSE, FALSE, true, true, false}, {TRUE, FALSE, false, true, true}, {TRUE, TRUE, false, false, true}};
  for (const auto& c : cases) {
    CKmp3DlgExtract dlg;
    dlg.m_strTarget = dir.path().string().c_str();
    dlg.m_bNoSelection = c.noSelection;
    dlg.m_bNoPattern = c.wholeArchives;
    bool selected = false, masks = false, named = false, all = false;
    std::string target;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Then([&](HWND w) {
      selected = Enabled(w, IDC_KMP3_EXT_SELECTED);
      masks = Enabled(w, IDC_KMP3_EXT_MASKS);
      named = Enabled(w, IDC_KMP3_EXT_NAMED);
      all = Checked(w, IDC_KMP3_EXT_ALL);
      target = zkui::Robot::ItemText(w, IDC_KMP3_EXT_TARGET);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    EXPECT_EQ(selected, c.selectedEnabled);
    EXPECT_EQ(masks, c.masksEnabled);
    EXPECT_EQ(named, c.masksEnabled);
    EXPECT_EQ(all, c.allChosen);
    EXPECT_EQ(target, dir.path().string());
  }
}

TEST_F(Kmp3Dialogs, ExtractRemembersTheBoxesOnlyAfterOk) {
  {
    CKmp3DlgExtract dlg;
    dlg.m_strTarget = dir.path().string().c_str();
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Check(IDC_KMP3_EXT_OVERWRITE, false).Check(IDC_KMP3_EXT_STRUCTURE, false);
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    const CKmp3Settings s = Stored();
    EXPECT_EQ(s.m_bPromptOverwrite, 1);
    EXPECT_EQ(s.m_bCreateFolders, 1);
  }
  CKmp3DlgExtract dlg;
  dlg.m_strTarget = dir.path().string().c_str();
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_EXT_TREE).Check(IDC_KMP3_EXT_OVERWRITE, false).Check(IDC_KMP3_EXT_STRUCTURE, false);
  robot.Check(IDC_KMP3_EXT_NAMED, true).Type(IDC_KMP3_EXT_MASKS, "*.txt;*.doc").Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_EQ(dlg.m_nChoice, 2);
  EXPECT_STREQ(dlg.m_strPattern, "*.txt;*.doc");
  const CKmp3Settings s = Stored();
  EXPECT_EQ(s.m_bPromptOverwrite, 0);
  EXPECT_EQ(s.m_bCreateFolders, 0);
  // The next dialog, also of a library loaded again, starts with them.
  Reload();
  CKmp3DlgExtract next;
  EXPECT_FALSE(next.m_bPromptOverwrite);
  EXPECT_FALSE(next.m_bCreateFolders);
}

TEST_F(Kmp3Dialogs, ExtractNewFolder) {
  fs::create_directories(dir.path() / "Vorhanden");
  const struct {
    const char* name;
    bool made;
  } cases[] = {{"Neu", true}, {"Vorhanden", false}};
  for (const auto& c : cases) {
    CKmp3DlgExtract dlg;
    dlg.m_strTarget = dir.path().string().c_str();
    std::string target;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Click(IDC_KMP3_EXT_NEW);
    robot.Then([&](HWND w) {
      // The library's create-folder dialog: its one edit takes the name.
      HWND edit = ::FindWindowExA(w, nullptr, "Edit", nullptr);
      if (!edit || ::GetDlgItem(w, IDC_KMP3_EXT_TREE)) return false;
      ::SetWindowTextA(edit, c.name);
      ::SendMessageA(w, WM_COMMAND, IDOK, 0);
      return true;
    });
    robot.WaitFor(IDC_KMP3_EXT_TREE).Then([&](HWND w) {
      target = zkui::Robot::ItemText(w, IDC_KMP3_EXT_TARGET);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    const std::string made = (dir.path() / c.name).string();
    EXPECT_TRUE(fs::is_directory(made)) << c.name;
    EXPECT_EQ(target, c.made ? made : dir.path().string()) << c.name;
    EXPECT_EQ(robot.Boxes().size(), c.made ? 0u : 1u) << c.name;
  }
}

// The split dialog.

TEST_F(Kmp3Dialogs, SplitTargetNames) {
  const struct {
    const char* file;
    const char* proposed;
    const char* expected;
  } cases[] = {
      {"setup.exe", "setup.exe", "setup(1).exe"},
      {"SETUP.EXE", "setup.exe", "setup(1).exe"},
      {"setup.exe", "setup2.exe", "setup2.exe"},
      {"data.bin", "data.bin", "data.exe"},
      {"archiv.zip", "archiv", "archiv.exe"},
  };
  for (const auto& c : cases) {
    Reset();
    CKmp3DlgSplit dlg(0);
    dlg.m_strFileName = c.file;
    dlg.m_strSourceFolder = "C:\\Quelle";
    dlg.m_strTarget = Path(c.proposed).c_str();
    std::string shown, what;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_SPLIT_TARGET).Then([&](HWND w) {
      shown = zkui::Robot::ItemText(w, IDC_KMP3_SPLIT_TARGET);
      what = zkui::Robot::ItemText(w, IDC_KMP3_SPLIT_WHAT);
      return true;
    });
    robot.Click(IDOK).Start();
    ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
    EXPECT_EQ(shown, Path(c.expected)) << c.file;
    EXPECT_STREQ(dlg.m_strTarget, Path(c.expected).c_str()) << c.file;
    EXPECT_EQ(what, std::string("Trennen von '") + c.file + "'");
  }
}

TEST_F(Kmp3Dialogs, SplitListsAndTheirSettings) {
  // The first run offers DOS and 360 KB; the choice is what the next run offers.
  for (int run = 0; run < 2; ++run) {
    CKmp3DlgSplit dlg(0);
    dlg.m_strFileName = "f.dat";
    dlg.m_strTarget = Path("f.exe").c_str();
    int system = -1, volume = -1;
    std::vector<std::string> volumes;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_SPLIT_VOLUME).Then([&](HWND w) {
      system = Selected(w, IDC_KMP3_SPLIT_SYSTEM);
      volume = Selected(w, IDC_KMP3_SPLIT_VOLUME);
      volumes = ListItems(w, IDC_KMP3_SPLIT_VOLUME);
      return true;
    });
    robot.Pick(IDC_KMP3_SPLIT_SYSTEM, 2).Pick(IDC_KMP3_SPLIT_VOLUME, 12).Click(IDOK).Start();
    ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
    EXPECT_EQ(system, run ? 2 : 0);
    EXPECT_EQ(volume, run ? 12 : 0);
    ASSERT_EQ(volumes.size(), 13u);
    EXPECT_EQ(volumes.front(), "360 KB");
    EXPECT_EQ(volumes.back(), "CDR 700 MB");
    const CKmp3Settings s = Stored();
    EXPECT_EQ(s.m_nSplitSystem, 2);
    EXPECT_EQ(s.m_nSplitVolumeSize, 12);
  }
}

TEST_F(Kmp3Dialogs, SplitExistingTargetAndEmptyName) {
  const std::string target = Path("teile.exe");
  Touch(target, "alt");
  ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
  auto split = [&](CKmp3DlgSplit& dlg) {
    dlg.m_strFileName = "teile.dat";
    dlg.m_strTarget = target.c_str();
  };
  {
    // No keeps the dialog open and the file as it was.
    CKmp3DlgSplit dlg(0);
    split(dlg);
    bool kept = false;
    zkui::Robot robot;
    robot.AnswerBoxes(IDNO).WaitFor(IDC_KMP3_SPLIT_TARGET).Click(IDOK);
    robot.WaitFor(IDC_KMP3_SPLIT_TARGET).Then([&](HWND) {
      kept = fs::exists(target);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    EXPECT_TRUE(kept);
    ASSERT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(robot.Boxes()[0].text, "Das Archiv existiert bereits. Soll es \xFC" "berschrieben werden ?");
    EXPECT_EQ(robot.Boxes()[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(zktest::ReadFile(target).size(), 3u);
  }
  // An empty name is refused; then Yes deletes the read-only file.
  CKmp3DlgSplit dlg(0);
  split(dlg);
  zkui::Robot robot;
  robot.AnswerBoxes(IDYES).WaitFor(IDC_KMP3_SPLIT_TARGET).Type(IDC_KMP3_SPLIT_TARGET, "\b").Click(IDOK);
  robot.WaitFor(IDC_KMP3_SPLIT_TARGET).Type(IDC_KMP3_SPLIT_TARGET, target).Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 2u);
  EXPECT_EQ(robot.Boxes()[0].text, "Sie m\xFCssen einen g\xFCltigen Datei- oder Ordnernamen angeben !");
  EXPECT_FALSE(fs::exists(target));
}

// The item properties.

struct Item : Kmp3PropItem {
  Item(const char* name, DWORD attributes, DWORD size, const char* comment = "") {
    strName = name;
    pszTypeSource = name;
    strLocation = "C:\\Archiv.zip\\Ordner";
    dwUnused = 0;
    SYSTEMTIME when = {2026, 3, 0, 14, 10, 30, 0, 0};
    ::SystemTimeToFileTime(&when, &ftModified);
    dwSize = size;
    dwCompressed = size / 2;
    dwAttributes = attributes;
    strComment = comment;
  }
};

struct Shown {
  std::string caption, name, type, size, compressed, comment;
  bool modifiedShown = false;
  bool boxes[4] = {};  // read-only, hidden, archive, system
  bool commentEnabled = false;
};

// Runs the sheet: reads what it shows, then acts.
BOOL ShowAndAct(CPtrArray& entries, BOOL editable, Shown& shown, const std::function<void(zkui::Robot&)>& act) {
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_PROP_COMMENT).Then([&](HWND w) {
    shown.caption = zkui::Robot::Text(w);
    shown.name = zkui::Robot::ItemText(w, IDC_KMP3_PROP_NAME);
    shown.type = zkui::Robot::ItemText(w, IDC_KMP3_PROP_TYPE);
    shown.size = zkui::Robot::ItemText(w, IDC_KMP3_PROP_SIZE);
    shown.compressed = zkui::Robot::ItemText(w, IDC_KMP3_PROP_COMPRESSED);
    shown.comment = zkui::Robot::ItemText(w, IDC_KMP3_PROP_COMMENT);
    shown.modifiedShown = zkui::Robot::Find(w, IDC_KMP3_PROP_MODIFIED) != nullptr;
    const int ids[4] = {IDC_KMP3_PROP_READONLY, IDC_KMP3_PROP_HIDDEN, IDC_KMP3_PROP_ARCHIVE, IDC_KMP3_PROP_SYSTEM};
    for (int i = 0; i < 4; ++i) shown.boxes[i] = Checked(w, ids[i]);
    shown.commentEnabled = Enabled(w, IDC_KMP3_PROP_COMMENT);
    return true;
  });
  act(robot);
  robot.Start();
  const BOOL result = ShowArchivProperties(entries, editable);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  return result;
}

TEST_F(Kmp3Dialogs, PropertiesOfOneEntry) {
  const struct {
    const char* name;
    DWORD attributes;
    const char* type;  // nullptr: the shell's name of the type
  } cases[] = {{"Bilder", 0x10, "Dateiordner"}, {"LIESMICH", 0x21, nullptr}};
  for (const auto& c : cases) {
    Item item(c.name, c.attributes, 2000, "alt");
    CPtrArray entries;
    entries.Add(&item);
    Shown shown;
    const BOOL changed = ShowAndAct(entries, TRUE, shown, [](zkui::Robot& r) { r.Click(IDOK); });
    EXPECT_FALSE(changed);
    EXPECT_EQ(shown.caption, std::string("Eigenschaften von ") + c.name);
    EXPECT_EQ(shown.name, c.name);
    if (c.type) {
      EXPECT_EQ(shown.type, c.type);
    } else {
      EXPECT_FALSE(shown.type.empty());
      EXPECT_NE(shown.type, "Dateiordner");
    }
    EXPECT_EQ(shown.size, "2.0 KB (2.000 Bytes)");
    EXPECT_EQ(shown.compressed, "1000 Bytes (1.000 Bytes)");
    EXPECT_TRUE(shown.modifiedShown);
    EXPECT_EQ(shown.boxes[0], (c.attributes & 1) != 0) << c.name;
    EXPECT_EQ(shown.boxes[2], (c.attributes & 0x20) != 0) << c.name;
    EXPECT_FALSE(shown.boxes[1] || shown.boxes[3]);
    EXPECT_STREQ(item.strComment, "alt");
  }
}

TEST_F(Kmp3Dialogs, PropertiesCommentChanges) {
  const struct {
    const char* typed;  // nullptr: not touched
    int button;
    BOOL editable;
    BOOL result;
    const char* after;
  } cases[] = {
      {"neu", IDOK, TRUE, TRUE, "neu"},
      {"alt", IDOK, TRUE, TRUE, "alt"},  // typed back as it was: still a change
      {"neu", IDCANCEL, TRUE, FALSE, "alt"},
      {nullptr, IDOK, FALSE, FALSE, "alt"},
  };
  for (const auto& c : cases) {
    Item item("brief.txt", 0x20, 10, "alt");
    CPtrArray entries;
    entries.Add(&item);
    Shown shown;
    const BOOL result = ShowAndAct(entries, c.editable, shown, [&](zkui::Robot& r) {
      if (c.typed) r.Type(IDC_KMP3_PROP_COMMENT, c.typed);
      r.Click(c.button);
    });
    EXPECT_EQ(result, c.result) << (c.typed ? c.typed : "-");
    EXPECT_STREQ(item.strComment, c.after);
    EXPECT_EQ(shown.commentEnabled, c.editable != FALSE);
  }
}

TEST_F(Kmp3Dialogs, PropertiesOfSeveralEntries) {
  {
    // Sizes that sum to 5 GB (and compressed sizes to 2.5 GB).
    Item first("a.iso", 0x20, 2684354560u), second("b.iso", 0x20, 2684354560u);
    CPtrArray entries;
    entries.Add(&first);
    entries.Add(&second);
    Shown shown;
    ShowAndAct(entries, TRUE, shown, [](zkui::Robot& r) { r.Click(IDCANCEL); });
    EXPECT_EQ(shown.size, "5.0 GB (5.368.709.120 Bytes)");
    EXPECT_EQ(shown.compressed, "2.5 GB (2.684.354.560 Bytes)");
  }
  {
    Item file("a.txt", 0x21, 1000), folder("Ordner", 0x31, 24);
    CPtrArray entries;
    entries.Add(&file);
    entries.Add(&folder);
    Shown shown;
    EXPECT_FALSE(ShowAndAct(entries, TRUE, shown, [](zkui::Robot& r) { r.Click(IDOK); }));
    EXPECT_EQ(shown.caption, "Eigenschaften von a.txt, Ordner");
    EXPECT_EQ(shown.name, "1 Dateien, 1 Ordner");
    EXPECT_EQ(shown.type, "Mehrere Typen");
    EXPECT_EQ(shown.size, "1.0 KB (1.024 Bytes)");
    EXPECT_FALSE(shown.modifiedShown);
    EXPECT_TRUE(shown.boxes[0]);   // read-only on both
    EXPECT_TRUE(shown.boxes[2]);   // archive on both
  }
  // Three files of one type, different comments: none shown; the typed one goes to the first.
  Item a("a.qqz", 0x20, 1, "eins"), b("b.qqz", 0x00, 1, "zwei"), c("c.qqz", 0x20, 1, "zwei");
  CPtrArray entries;
  entries.Add(&a);
  entries.Add(&b);
  entries.Add(&c);
  Shown shown;
  EXPECT_TRUE(ShowAndAct(entries, TRUE, shown, [](zkui::Robot& r) { r.Type(IDC_KMP3_PROP_COMMENT, "drei").Click(IDOK); }));
  EXPECT_EQ(shown.name, "3 Dateien, 0 Ordner");
  EXPECT_EQ(shown.type.rfind("Alle vom Typ ", 0), 0u) << shown.type;
  EXPECT_EQ(shown.comment, "");
  EXPECT_FALSE(shown.boxes[2]);
  EXPECT_STREQ(a.strComment, "drei");
  EXPECT_STREQ(b.strComment, "zwei");
  EXPECT_STREQ(c.strComment, "zwei");
}

// The settings sheet.

struct Record {
  int rate, memBlock, recovery;
  bool multimedia, solid;
  bool rateOn, memBlockOn, recoveryOn, multimediaOn, solidOn;
};

Record ReadRecord(HWND w) {
  return {Selected(w, IDC_KMP3_SET_RATE),        Selected(w, IDC_KMP3_SET_MEMBLOCK),  Selected(w, IDC_KMP3_SET_RECOVERY),
          Checked(w, IDC_KMP3_SET_MULTIMEDIA),   Checked(w, IDC_KMP3_SET_SOLID),      Enabled(w, IDC_KMP3_SET_RATE),
          Enabled(w, IDC_KMP3_SET_MEMBLOCK),     Enabled(w, IDC_KMP3_SET_RECOVERY),   Enabled(w, IDC_KMP3_SET_MULTIMEDIA),
          Enabled(w, IDC_KMP3_SET_SOLID)};
}

TEST_F(Kmp3Dialogs, SettingsRecordsPerFormatKeptUntilOk) {
  Record zip{}, zkxAgain{};
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_SET_FORMAT).Pick(IDC_KMP3_SET_RATE, 1).Pick(IDC_KMP3_SET_MEMBLOCK, 5);
  robot.Check(IDC_KMP3_SET_SOLID, false).Pick(IDC_KMP3_SET_FORMAT, 1).Then([&](HWND w) {
    zip = ReadRecord(w);
    return true;
  });
  robot.Pick(IDC_KMP3_SET_RATE, 2).Pick(IDC_KMP3_SET_FORMAT, 0).Then([&](HWND w) {
    zkxAgain = ReadRecord(w);
    return true;
  });
  robot.Check(IDC_KMP3_SET_WIZARD, false).Click(IDOK).Start();
  ASSERT_EQ(ShowArchivSettings(nullptr, 0, -1), IDOK) << robot.Report();
  // ZIP: its memory block is fixed (list shown disabled with the stored value).
  EXPECT_EQ(zip.memBlock, 3);
  EXPECT_FALSE(zip.memBlockOn);
  EXPECT_TRUE(zip.rateOn);
  EXPECT_FALSE(zip.solidOn);
  EXPECT_EQ(zkxAgain.rate, 1);
  EXPECT_EQ(zkxAgain.memBlock, 5);
  EXPECT_FALSE(zkxAgain.solid);
  EXPECT_TRUE(zkxAgain.memBlockOn && zkxAgain.solidOn && zkxAgain.multimediaOn && zkxAgain.recoveryOn);
  const CKmp3Settings s = Stored();
  EXPECT_EQ(s.m_arcers[0].nCompRate, 1);
  EXPECT_EQ(s.m_arcers[0].nMemBlockSize, 5);
  EXPECT_EQ(s.m_arcers[0].bSolid, 0);
  EXPECT_EQ(s.m_arcers[1].nCompRate, 2);
  EXPECT_EQ(s.m_arcers[1].nMemBlockSize, 3);
  EXPECT_EQ(s.m_bWizard, 0);
}

TEST_F(Kmp3Dialogs, SettingsCancelLeavesEverything) {
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_SET_FORMAT).Pick(IDC_KMP3_SET_RATE, 1).Pick(IDC_KMP3_SET_FORMAT, 1);
  robot.Pick(IDC_KMP3_SET_RATE, 3).Pick(IDC_KMP3_SET_VOLUME, 4).Click(IDCANCEL).Start();
  ASSERT_EQ(ShowArchivSettings(nullptr, 0, -1), IDCANCEL) << robot.Report();
  const CKmp3Settings fresh;
  const CKmp3Settings s = Stored();
  EXPECT_EQ(std::memcmp(s.m_arcers, fresh.m_arcers, sizeof fresh.m_arcers), 0);
  EXPECT_EQ(std::memcmp(g_kmp3Settings.m_arcers, fresh.m_arcers, sizeof fresh.m_arcers), 0);
  EXPECT_EQ(s.m_nSfxVolumeSize, 0);
}

TEST_F(Kmp3Dialogs, SettingsMaskHidesFormatsAndSystems) {
  const struct {
    DWORD mask;
    std::vector<std::string> systems;
    int pick;            // the system list position chosen
    int stored;          // "SfxSystem" after OK
    const char* first;   // the first format offered
  } cases[] = {
      {0, {"DOS", "Windows 3.1", "Windows 9x/ME/2000 & NT"}, 0, 0, "ZKX"},
      {0x100000 | 0x1, {"Windows 3.1", "Windows 9x/ME/2000 & NT"}, 0, 2, "ZIP"},
      {0x400000, {"DOS", "Windows 3.1"}, 1, 1, "ZKX"},
  };
  for (const auto& c : cases) {
    Reset();
    std::vector<std::string> systems, formats;
    Record shown{};
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_SET_SYSTEM).Then([&](HWND w) {
      systems = ListItems(w, IDC_KMP3_SET_SYSTEM);
      formats = ListItems(w, IDC_KMP3_SET_FORMAT);
      shown = ReadRecord(w);
      return true;
    });
    robot.Pick(IDC_KMP3_SET_SYSTEM, c.pick).Click(IDOK).Start();
    ASSERT_EQ(ShowArchivSettings(nullptr, c.mask, -1), IDOK) << robot.Report();
    EXPECT_EQ(systems, c.systems) << c.mask;
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats[0], c.first) << c.mask;
    // The first format's record is shown: ZIP's memory block is fixed, ZKX's is not.
    EXPECT_EQ(shown.memBlockOn, std::string(c.first) == "ZKX") << c.mask;
    EXPECT_EQ(Stored().m_nSfxSystem, c.stored) << c.mask;
  }
}

TEST_F(Kmp3Dialogs, SettingsApplyWritesAtOnce) {
  bool before = true, after = false;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_SET_FOLDER).Then([&](HWND w) {
    before = Enabled(w, kApply);
    return true;
  });
  robot.Type(IDC_KMP3_SET_FOLDER, "C:\\Ziel").Then([&](HWND w) {
    after = Enabled(w, kApply);
    return true;
  });
  robot.Click(kApply).Then([&](HWND) {
    const CKmp3Settings s = Stored();
    return std::strcmp(s.m_strSfxFolder, "C:\\Ziel") == 0;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(ShowArchivSettings(nullptr, 0, 0), IDCANCEL) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_STREQ(Stored().m_strSfxFolder, "C:\\Ziel");
}

TEST_F(Kmp3Dialogs, SettingsRememberTheShownPage) {
  // A remembered page that is not there opens the first, which is remembered on closing.
  g_kmp3Settings.Load();
  g_kmp3Settings.m_nLastPage = 3;
  g_kmp3Settings.SaveLastPage();
  std::string title;
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_SET_FORMAT).Then([&](HWND w) {
    title = zkui::Robot::Text(w);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(ShowArchivSettings(nullptr, 0, -1), IDCANCEL) << robot.Report();
  EXPECT_EQ(title, "Komprimierungseinstellungen");
  EXPECT_EQ(Stored().m_nLastPage, 0);
}

// For a person's look (scripts/windows/screenshot.sh): each dialog shown until it is closed.
// Run with --gtest_also_run_disabled_tests --gtest_filter=Kmp3ForReview.DISABLED_<name>.

TEST(Kmp3ForReview, DISABLED_Compress) {
  CKmp3DlgCompress dlg;
  dlg.m_strArchiveName = "C:\\Daten\\Jahresabschluss 2026.zip";
  dlg.m_nFormat = 1;
  dlg.m_bNewArchive = TRUE;
  dlg.m_nFileCount = 3;
  dlg.m_strSourceFolder = "C:\\Daten\\Buchhaltung\\Jahresabschluss\\Entw\xFCrfe und Anh\xE4nge";
  dlg.m_bRetainFolders = TRUE;
  dlg.DoModal();
}

TEST(Kmp3ForReview, DISABLED_Extract) {
  CKmp3DlgExtract dlg;
  dlg.m_strTarget = "C:\\windows";
  dlg.DoModal();
}

TEST(Kmp3ForReview, DISABLED_Split) {
  CKmp3DlgSplit dlg(0);
  dlg.m_strFileName = "Installation.exe";
  dlg.m_strSourceFolder = "C:\\Programme\\Werkzeuge";
  dlg.m_strTarget = "C:\\Programme\\Werkzeuge\\Installation.exe";
  dlg.DoModal();
}

TEST(Kmp3ForReview, DISABLED_LongNames) {
  CKmp3DlgLongNames dlg;
  dlg.DoModal();
}

TEST(Kmp3ForReview, DISABLED_Password) {
  CKmp3DlgPassword dlg;
  dlg.DoModal();
}

TEST(Kmp3ForReview, DISABLED_MainComment) {
  CKmp3DlgMainComment dlg;
  dlg.m_strComment = "Sicherung vom 27.12.2026\r\nVollst\xE4ndig";
  dlg.DoModal();
}

}  // namespace
