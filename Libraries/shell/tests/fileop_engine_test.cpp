// Copies, moves and deletes through the file-operation manager under a real Win32 (Wine), on
// real files in the test's own temporary folder, with the questions answered as a person
// would: trees, replace questions, read-only files, cancel in the middle, wiping shown through
// a hard link, a drive too small, the change notifications a main window receives, and the
// stream-loss question and the security copy on a volume of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "KvxSysInfo.h"
#include "framework/framework.h"
// after the system headers the framework brings
#include <sddl.h>
#include "kvx_filefilter.h"
#include "kvx_fileop.h"
#include "kvx_fileop_ids.h"
#include "kvx_streams.h"
#include "ui_harness.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace fs = std::filesystem;

namespace {

const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

// The host's main window: it records the change notifications it gets.
class MainWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KVX_LOCATIONCHANGED) {
      kinds.push_back(wParam);
      paths.push_back(std::string(g_kvxFileOperation.GetChangedFolder(static_cast<DWORD>(lParam), TRUE)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> kinds;
  std::vector<std::string> paths;
};

CWinApp g_app("Kvx-Dateitest");

std::string Win(const fs::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The questions a run asked: their titles and texts.
struct Asked {
  std::vector<std::string> titles;
  std::vector<std::string> texts;
};

// Answers the next question that holds the control by clicking the button.
// Answers a question once: the engine thread shows it, so it may still be up at the robot's
// next tick after the click was posted, and the next answer must wait for the next question.
zkui::Step Answer(int control, int button, Asked* asked) {
  return [=](HWND w) {
    if (::GetPropA(w, "fileop.answered") || !zkui::Robot::Find(w, control)) return false;
    HWND target = zkui::Robot::Find(w, button);
    if (!target) return false;
    asked->titles.push_back(zkui::Robot::Text(w));
    asked->texts.push_back(zkui::Robot::ItemText(w, IDC_KVX_FOP_TEXT));
    ::SetPropA(w, "fileop.answered", reinterpret_cast<HANDLE>(1));
    ::PostMessageA(target, BM_CLICK, 0, 0);
    return true;
  };
}

BOOL CALLBACK FindProgress(HWND w, LPARAM found) {
  if (::GetDlgItem(w, IDC_KVX_FOP_TOTAL_BAR)) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}

// The progress dialog of the run (this thread's).
HWND ProgressDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindProgress, reinterpret_cast<LPARAM>(&found));
  return found;
}

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_attached);
    ASSERT_TRUE(main_.CreateEx(0, nullptr, "Kvx-Host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
    g_app.m_pMainWnd = &main_;
    src_ = dir_.path() / "quelle";
    dst_ = dir_.path() / "ziel";
    fs::create_directories(src_);
    fs::create_directories(dst_);
  }
  void TearDown() override {
    // The settings the runs read are not written back when the test ends.
    g_kvxFileOperation.m_settingsNotLoaded = TRUE;
    g_app.m_pMainWnd = nullptr;
    main_.DestroyWindow();
  }
  const CStringArray& List(const std::vector<fs::path>& paths) {
    list_.RemoveAll();
    for (const fs::path& p : paths) list_.Add(Win(p).c_str());
    return list_;
  }
  BOOL Copy(const std::vector<fs::path>& paths, bool move = false, DWORD options = 0, CKvxFileFilter* filter = nullptr,
            const char* pattern = "*.*") {
    // CopyMove always answers TRUE: a run that went through is told by its notification.
    main_.paths.clear();
    EXPECT_TRUE(CKvxFileOperation::CopyMove(List(paths), Win(dst_ / pattern).c_str(), Win(src_).c_str(), move, options,
                                            filter, FALSE));
    zkui::PumpFor(100);
    return !main_.paths.empty();
  }
  BOOL Delete(const std::vector<fs::path>& paths, DWORD options = 0) {
    const BOOL ok = g_kvxFileOperation.Delete(List(paths), Win(src_).c_str(), options, FALSE);
    zkui::PumpFor(100);
    return ok;
  }
  // No copy in the making was left behind.
  void ExpectNoTemporaryFiles() {
    for (auto& e : fs::recursive_directory_iterator(dir_.path()))
      EXPECT_EQ(e.path().filename().string().rfind("kvx", 0), std::string::npos) << e.path();
  }

  zktest::TempDir dir_;
  fs::path src_, dst_;
  MainWindow main_;
  CStringArray list_;
};

TEST_F(FileOps, CopyMoveAndDeleteTreesAndTellTheMainWindow) {
  const std::string big(300000, 'b');  // more than two blocks of the copy loop
  Put(src_ / "baum" / "a.txt", "alpha");
  Put(src_ / "baum" / "leer.txt", "");
  Put(src_ / "baum" / "unter" / "tief" / "b.bin", big);
  Put(src_ / "einzeln.txt", "eins");
  const DWORD platform = g_kvxSysInfo.m_version.dwPlatformId;
  for (DWORD id : {DWORD(VER_PLATFORM_WIN32_NT), DWORD(VER_PLATFORM_WIN32_WINDOWS)}) {
    // NT copies through CopyFileExA, the other family through the block loop.
    g_kvxSysInfo.m_version.dwPlatformId = id;
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    main_.kinds.clear();
    main_.paths.clear();
    EXPECT_TRUE(Copy({src_ / "baum", src_ / "einzeln.txt"}));
    EXPECT_EQ(zktest::FilesBelow(dst_), (std::vector<std::string>{"baum/a.txt", "baum/leer.txt", "baum/unter/tief/b.bin", "einzeln.txt"}));
    EXPECT_TRUE(Content(dst_ / "baum" / "unter" / "tief" / "b.bin") == big);
    EXPECT_EQ(Content(dst_ / "baum" / "a.txt"), "alpha");
    EXPECT_EQ(main_.kinds, std::vector<WPARAM>{KVX_LOCATION_FOLDER});
    EXPECT_EQ(main_.paths, std::vector<std::string>{Win(dst_)});
  }
  g_kvxSysInfo.m_version.dwPlatformId = platform;
  EXPECT_TRUE(fs::exists(src_ / "baum" / "a.txt"));

  // A move: the source goes, two notifications, the source folder first.
  fs::remove_all(dst_);
  fs::create_directories(dst_);
  main_.paths.clear();
  EXPECT_TRUE(Copy({src_ / "baum"}, true));
  EXPECT_FALSE(fs::exists(src_ / "baum"));
  EXPECT_TRUE(Content(dst_ / "baum" / "unter" / "tief" / "b.bin") == big);
  EXPECT_EQ(main_.paths, (std::vector<std::string>{Win(src_), Win(dst_)}));

  // A delete after "Ja": one notification with the source folder.
  Put(dst_ / "einzeln.txt", "eins");
  main_.paths.clear();
  Asked asked;
  zkui::Robot robot;
  robot.Then(Answer(IDC_KVX_FOP_TEXT, IDYES, &asked)).Start();
  EXPECT_TRUE(Delete({dst_ / "baum", dst_ / "einzeln.txt"}));
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(asked.titles, std::vector<std::string>{"L\xf6schen von mehreren Dateien best\xe4tigen"});
  EXPECT_EQ(asked.texts, std::vector<std::string>{"M\xf6""chten Sie diese 2 Objekte wirklich l\xf6schen?"});
  EXPECT_TRUE(zktest::FilesBelow(dst_).empty());
  EXPECT_FALSE(fs::exists(dst_ / "baum"));
  EXPECT_EQ(main_.paths, std::vector<std::string>{Win(src_)});
  ExpectNoTemporaryFiles();
}

TEST_F(FileOps, DeleteQuestionNamesWhatGoesAndNoKeepsEverything) {
  Put(src_ / "nur.txt", "x");
  Put(src_ / "ordner" / "drin.txt", "y");
  struct Case {
    std::vector<fs::path> paths;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {{src_ / "nur.txt"}, "L\xf6schen von Dateien best\xe4tigen", "M\xf6""chten Sie 'nur.txt' wirklich l\xf6schen?"},
      {{src_ / "ordner"}, "L\xf6schen von Ordnern best\xe4tigen",
       "Soll der Ordner 'ordner' wirklich gel\xf6scht und sein ganzer Inhalt endg\xfcltig gel\xf6scht werden?"},
  };
  for (const Case& c : cases) {
    Asked asked;
    zkui::Robot robot;
    robot.Then(Answer(IDC_KVX_FOP_TEXT, IDNO, &asked)).Start();
    EXPECT_FALSE(Delete(c.paths));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_EQ(asked.titles, std::vector<std::string>{c.title});
    EXPECT_EQ(asked.texts, std::vector<std::string>{c.text});
  }
  EXPECT_EQ(zktest::FilesBelow(src_), (std::vector<std::string>{"nur.txt", "ordner/drin.txt"}));
  EXPECT_TRUE(main_.paths.empty());
}

TEST_F(FileOps, ReplaceQuestionsAndTheirAnswersForAllFiles) {
  struct Case {
    const char* name;
    int files;                     // sources, each with an existing target
    std::vector<int> answers;      // the buttons pressed, one a question
    std::string expected;          // per file: n new, o old
    BOOL result;
  };
  const Case cases[] = {
      {"Ja", 1, {IDYES}, "n", TRUE},
      {"Nein", 1, {IDNO}, "o", FALSE},
      {"Abbrechen", 1, {IDCANCEL}, "o", FALSE},
      {"Ja, alle", 3, {IDC_KVX_FOP_YESALL}, "nnn", TRUE},
      {"Nein, alle", 3, {IDC_KVX_FOP_NOALL}, "ooo", FALSE},
      {"Nein, dann Ja", 2, {IDNO, IDYES}, "on", TRUE},
      {"Abbrechen beim zweiten", 3, {IDYES, IDCANCEL}, "noo", FALSE},
  };
  for (const Case& c : cases) {
    fs::remove_all(src_);
    fs::remove_all(dst_);
    std::vector<fs::path> paths;
    for (int i = 0; i < c.files; ++i) {
      const std::string name = "datei" + std::to_string(i) + ".txt";
      Put(src_ / name, "neu");
      Put(dst_ / name, "alt");
      paths.push_back(src_ / name);
    }
    Asked asked;
    zkui::Robot robot;
    for (int button : c.answers) robot.Then(Answer(IDC_KVX_FOP_TARGET_INFO, button, &asked));
    robot.Start();
    main_.paths.clear();
    EXPECT_EQ(Copy(paths), c.result) << c.name;
    EXPECT_TRUE(robot.Done()) << c.name << ": " << robot.Report();
    EXPECT_EQ(asked.titles.size(), c.answers.size()) << c.name;
    for (const std::string& t : asked.titles) EXPECT_EQ(t, "Ersetzen von Dateien best\xe4tigen") << c.name;
    if (!asked.texts.empty()) {
      EXPECT_EQ(asked.texts[0], "Dieser Ordner enth\xe4lt bereits eine Datei namens 'datei0.txt'.");
    }
    std::string got;
    for (int i = 0; i < c.files; ++i) got += Content(dst_ / ("datei" + std::to_string(i) + ".txt")) == "neu" ? 'n' : 'o';
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(main_.paths.size(), c.result ? 1u : 0u) << c.name;
    ExpectNoTemporaryFiles();
  }
}

TEST_F(FileOps, QuestionsForOneFileShowNoButtonsForAll) {
  Put(src_ / "a.txt", "neu");
  Put(dst_ / "a.txt", "alt");
  bool yesAll = true, noAll = true, yes = false;
  RECT yesRect = {}, noRect = {};
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    if (!zkui::Robot::Find(w, IDC_KVX_FOP_TARGET_INFO)) return false;
    yesAll = zkui::Robot::Find(w, IDC_KVX_FOP_YESALL) != nullptr;
    noAll = zkui::Robot::Find(w, IDC_KVX_FOP_NOALL) != nullptr;
    yes = zkui::Robot::Find(w, IDYES) != nullptr;
    ::GetWindowRect(::GetDlgItem(w, IDYES), &yesRect);
    ::GetWindowRect(::GetDlgItem(w, IDNO), &noRect);
    ::PostMessageA(::GetDlgItem(w, IDNO), BM_CLICK, 0, 0);
    return true;
  }).Start();
  EXPECT_FALSE(Copy({src_ / "a.txt"}));
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(yesAll);
  EXPECT_FALSE(noAll);
  EXPECT_TRUE(yes);
  EXPECT_LT(yesRect.right, noRect.left);  // "Ja" moved right beside "Nein"
  EXPECT_LT(noRect.left - yesRect.right, 20);
}

TEST_F(FileOps, CopiesOntoThemselvesAndIntoTheirOwnFolders) {
  Put(src_ / "bericht.doc", "b");
  Put(src_ / "X" / "x.txt", "x");
  // A file onto itself: a numbered copy without a question.
  EXPECT_TRUE(CKvxFileOperation::CopyMove(List({src_ / "bericht.doc"}), Win(src_ / "*.*").c_str(), Win(src_).c_str(),
                                          FALSE, 0, nullptr, FALSE));
  EXPECT_EQ(Content(src_ / "bericht [1].doc"), "b");
  // A folder into its own parent: "X [1]".
  EXPECT_TRUE(CKvxFileOperation::CopyMove(List({src_ / "X"}), Win(src_ / "*.*").c_str(), Win(src_).c_str(), FALSE, 0,
                                          nullptr, FALSE));
  EXPECT_EQ(Content(src_ / "X [1]" / "x.txt"), "x");
  // A folder into one of its subfolders, or into itself: refused with a message.
  struct Case {
    fs::path target;
    const char* reason;
  };
  fs::create_directories(src_ / "X" / "sub");
  for (const Case& c : {Case{src_ / "X" / "sub", "Der Zielorder ist dem Quellordner untergeordnet!"},
                        Case{src_ / "X", "Quell- und Zielordner sind gleich!"}}) {
    zkui::Robot robot;
    robot.Start();
    CKvxFileOperation::CopyMove(List({src_ / "X"}), Win(c.target / "*.*").c_str(), Win(src_).c_str(), FALSE, 0,
                                nullptr, FALSE);
    zkui::PumpFor(100);
    ASSERT_EQ(robot.Boxes().size(), 1u) << c.reason;
    EXPECT_EQ(robot.Boxes()[0].caption, "Fehler beim Kopieren der Datei oder des Ordners");
    EXPECT_EQ(robot.Boxes()[0].text, "'" + Win(src_ / "X") + "' kann nicht kopiert werden.\r\n\r\n" + c.reason);
  }
  EXPECT_EQ(zktest::FilesBelow(src_ / "X"), std::vector<std::string>{"x.txt"});
}

// A source longer than a request's places is refused before anything is touched: cut at 259
// characters on a separator it would name its folder, and a delete would take the folder.
TEST_F(FileOps, OverlongSourcesAreRefused) {
  fs::path folder = src_;
  while (258 - Win(folder).size() > 42) folder /= std::string(40, 'o');
  folder /= std::string(258 - Win(folder).size() - 1, 'o');
  ASSERT_EQ(Win(folder).size(), 258u);
  Put(folder / "bleibt.txt", "b");
  const fs::path overlong = folder / std::string(41, 'x');
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "delete");
    zkui::Robot robot;
    robot.Start();
    EXPECT_FALSE(move ? CKvxFileOperation::CopyMove(List({overlong}), Win(dst_ / "*.*").c_str(), Win(src_).c_str(),
                                                    TRUE, 0, nullptr, FALSE)
                      : g_kvxFileOperation.Delete(List({overlong}), Win(src_).c_str(), 0, FALSE));
    zkui::PumpFor(100);
    EXPECT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(Content(folder / "bleibt.txt"), "b");
    EXPECT_TRUE(fs::is_empty(dst_));
  }
}

TEST_F(FileOps, ReadOnlyFilesOnBothSides) {
  Put(src_ / "schutz.txt", "neu");
  Put(dst_ / "schutz.txt", "alt");
  ::SetFileAttributesA(Win(src_ / "schutz.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ::SetFileAttributesA(Win(dst_ / "schutz.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  {
    // A read-only target is replaced after "Ja"; the copy keeps the source's read-only bit.
    Asked asked;
    zkui::Robot robot;
    robot.Then(Answer(IDC_KVX_FOP_TARGET_INFO, IDYES, &asked)).Start();
    EXPECT_TRUE(Copy({src_ / "schutz.txt"}));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_EQ(Content(dst_ / "schutz.txt"), "neu");
    EXPECT_TRUE(::GetFileAttributesA(Win(dst_ / "schutz.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  }
  {
    // With KVX_FOP_CLEARREADONLY the copy loses it.
    fs::path other = dst_ / "frei";
    fs::create_directories(other);
    EXPECT_TRUE(CKvxFileOperation::CopyMove(List({src_ / "schutz.txt"}), Win(other / "*.*").c_str(), Win(src_).c_str(),
                                            FALSE, KVX_FOP_CLEARREADONLY, nullptr, FALSE));
    EXPECT_FALSE(::GetFileAttributesA(Win(other / "schutz.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  }
  // Deleting a read-only file asks; "Nein" keeps it, "Ja" deletes it, KVX_FOP_YESREADONLY does not ask.
  struct Case {
    DWORD options;
    int answer;  // 0: no question expected
    bool deleted;
  };
  for (const Case& c : {Case{0, IDNO, false}, Case{0, IDYES, true}, Case{KVX_FOP_YESREADONLY, 0, true}}) {
    Put(src_ / "weg.txt", "w");
    ::SetFileAttributesA(Win(src_ / "weg.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Asked asked;
    zkui::Robot robot;
    robot.Then(Answer(IDC_KVX_FOP_TEXT, IDYES, &asked));  // the delete question
    if (c.answer) robot.Then(Answer(IDC_KVX_FOP_ICON, c.answer, &asked));
    robot.Start();
    Delete({src_ / "weg.txt"}, c.options);
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_EQ(!fs::exists(src_ / "weg.txt"), c.deleted) << c.options << " " << c.answer;
    ASSERT_EQ(asked.texts.size(), c.answer ? 2u : 1u);
    if (c.answer) {
      EXPECT_EQ(asked.texts[1], "Die Datei 'weg.txt' ist schreibgesch\xfctzt.\r\n\r\nM\xf6""chten Sie den L\xf6schvorgang wirklich durchf\xfchren?");
    }
    if (fs::exists(src_ / "weg.txt")) ::SetFileAttributesA(Win(src_ / "weg.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  ::SetFileAttributesA(Win(src_ / "schutz.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesA(Win(dst_ / "schutz.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileOps, CancelInTheMiddleLosesNothingAndLeavesNoPartialFile) {
  const std::string big(1000000, 'g');
  const DWORD platform = g_kvxSysInfo.m_version.dwPlatformId;
  struct Case {
    DWORD platform;
    bool move;
  };
  for (const Case& c : {Case{VER_PLATFORM_WIN32_NT, false}, Case{VER_PLATFORM_WIN32_WINDOWS, false},
                        Case{VER_PLATFORM_WIN32_NT, true}}) {
    g_kvxSysInfo.m_version.dwPlatformId = c.platform;
    fs::remove_all(src_);
    fs::remove_all(dst_);
    Put(src_ / "1-erste.txt", "eins");
    Put(src_ / "2-gross.bin", big);
    Put(src_ / "3-dritte.txt", "drei");
    Put(dst_ / "2-gross.bin", "das alte Ziel");
    // While the replace question is open the user presses Abbrechen in the progress dialog,
    // then answers the question with Ja: the transfer that starts is cancelled at once.
    Asked asked;
    zkui::Robot robot;
    robot.Then([](HWND w) {
      if (!zkui::Robot::Find(w, IDC_KVX_FOP_TARGET_INFO)) return false;
      HWND progress = ProgressDialog();
      if (!progress) return false;
      ::SendMessageA(::GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
      return true;
    });
    robot.Then(Answer(IDC_KVX_FOP_TARGET_INFO, IDYES, &asked)).Start();
    main_.paths.clear();
    EXPECT_FALSE(Copy({src_ / "1-erste.txt", src_ / "2-gross.bin", src_ / "3-dritte.txt"}, c.move));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_EQ(Content(dst_ / "1-erste.txt"), "eins");
    EXPECT_EQ(Content(dst_ / "2-gross.bin"), "das alte Ziel");
    EXPECT_FALSE(fs::exists(dst_ / "3-dritte.txt"));
    EXPECT_TRUE(Content(src_ / "2-gross.bin") == big);
    EXPECT_EQ(fs::exists(src_ / "1-erste.txt"), !c.move);
    EXPECT_TRUE(fs::exists(src_ / "3-dritte.txt"));
    EXPECT_TRUE(main_.paths.empty());
    ExpectNoTemporaryFiles();
  }
  g_kvxSysInfo.m_version.dwPlatformId = platform;
}

// Presses Abbrechen as the progress dialog opens, before the engine starts counting.
LRESULT CALLBACK CancelOnOpen(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG && ::GetDlgItem(call->hwnd, IDC_KVX_FOP_TOTAL_BAR))
    ::SendMessageA(call->hwnd, WM_COMMAND, IDCANCEL, 0);
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(FileOps, CancelWhileCountingAsksNothing) {
  for (int i = 0; i < 40; ++i) Put(src_ / "viele" / ("d" + std::to_string(i / 10)) / ("f" + std::to_string(i)), "z");
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &CancelOnOpen, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  zkui::Robot robot;
  robot.Start();
  EXPECT_FALSE(Copy({src_ / "viele"}));
  ::UnhookWindowsHookEx(hook);
  EXPECT_TRUE(robot.Boxes().empty());
  EXPECT_FALSE(fs::exists(dst_ / "viele"));
}

TEST_F(FileOps, WipingOverwritesTheDataThatAHardLinkStillShows) {
  const std::string secret(150000, 's');
  struct Case {
    bool quick;
    const char* fill;
  };
  for (const Case& c : {Case{true, "90"}, Case{false, "0"}}) {
    Put(src_ / "geheim.txt", secret);
    ASSERT_TRUE(::CreateHardLinkA(Win(dst_ / "zweiter-name.txt").c_str(), Win(src_ / "geheim.txt").c_str(), nullptr));
    Asked asked;
    zkui::Robot robot;
    robot.Then([&](HWND w) {
      if (!zkui::Robot::Find(w, IDC_KVX_FOP_PASSES)) return false;
      ::SendMessageA(::GetDlgItem(w, c.quick ? IDC_KVX_FOP_QUICK : IDC_KVX_FOP_DOD), BM_CLICK, 0, 0);
      ::SetDlgItemTextA(w, IDC_KVX_FOP_FILL, c.fill);
      ::SetDlgItemTextA(w, IDC_KVX_FOP_PASSES, "1");
      return true;
    });
    robot.Then(Answer(IDC_KVX_FOP_PASSES, IDYES, &asked)).Start();
    EXPECT_TRUE(Delete({src_ / "geheim.txt"}, KVX_FOP_WIPE));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_FALSE(fs::exists(src_ / "geheim.txt"));
    const std::string left = Content(dst_ / "zweiter-name.txt");
    ASSERT_EQ(left.size(), secret.size());
    EXPECT_EQ(left.find('s'), c.quick ? std::string::npos : left.find('s'));
    if (c.quick) {
      EXPECT_EQ(left, std::string(secret.size(), static_cast<char>(90)));
    } else {
      EXPECT_NE(left, secret);
    }
    EXPECT_EQ(g_kvxFileOperation.m_settings.quickWipe, c.quick ? 1u : 0u);
    EXPECT_EQ(g_kvxFileOperation.m_settings.passes, 1u);
    fs::remove(dst_ / "zweiter-name.txt");
  }
}

TEST_F(FileOps, WipingSkipsWhatItCannotDeleteWithoutAsking) {
  Put(src_ / "offen.txt", "gesperrt");
  Put(src_ / "frei.txt", "frei");
  HANDLE locked = ::CreateFileA(Win(src_ / "offen.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  Asked asked;
  zkui::Robot robot;
  robot.Then(Answer(IDC_KVX_FOP_PASSES, IDYES, &asked)).Start();
  Delete({src_ / "offen.txt", src_ / "frei.txt"}, KVX_FOP_WIPE);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  ::CloseHandle(locked);
  EXPECT_EQ(asked.titles.size(), 1u);  // only the delete question
  EXPECT_TRUE(fs::exists(src_ / "offen.txt"));
  EXPECT_FALSE(fs::exists(src_ / "frei.txt"));
}

TEST_F(FileOps, ErrorQuestionForAFileThatCannotBeRead) {
  Put(src_ / "gesperrt.txt", "g");
  Put(src_ / "gut.txt", "g");
  HANDLE locked = ::CreateFileA(Win(src_ / "gesperrt.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  struct Case {
    int answer;
    bool rest;  // the file behind it copied
  };
  for (const Case& c : {Case{IDOK, true}, Case{IDCANCEL, false}}) {
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    Asked asked;
    zkui::Robot robot;
    robot.Then(Answer(IDC_KVX_FOP_ICON, c.answer, &asked)).Start();
    Copy({src_ / "gesperrt.txt", src_ / "gut.txt"});
    EXPECT_TRUE(robot.Done()) << robot.Report();
    ASSERT_EQ(asked.titles.size(), 1u);
    EXPECT_EQ(asked.titles[0], "Fehler beim Kopieren der Datei oder des Ordners");
    EXPECT_EQ(asked.texts[0].rfind("'gesperrt.txt' kann nicht kopiert werden.", 0), 0u) << asked.texts[0];
    EXPECT_FALSE(fs::exists(dst_ / "gesperrt.txt"));
    EXPECT_EQ(fs::exists(dst_ / "gut.txt"), c.rest);
  }
  ::CloseHandle(locked);
}

TEST_F(FileOps, ADriveTooSmallIsNamedAndCancelCopiesNothing) {
  // A sparse file larger than the free space of any test machine.
  HANDLE file = ::CreateFileA(Win(src_ / "riesig.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 1ll << 40;
  ASSERT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(file));
  ::CloseHandle(file);
  Asked asked;
  zkui::Robot robot;
  robot.Then(Answer(IDC_KVX_FOP_ICON, IDCANCEL, &asked)).Start();
  EXPECT_FALSE(Copy({src_ / "riesig.bin"}));
  EXPECT_TRUE(robot.Done()) << robot.Report();
  ASSERT_EQ(asked.texts.size(), 1u);
  EXPECT_EQ(asked.texts[0], "Die Dateien sind f\xfcr das Ziellaufwerk zu gro\xdf.\n\nLegen Sie nach M\xf6glichkeit einen Datentr\xe4ger mit h\xf6herer Speicherkapazit\xe4t ein.");
  EXPECT_FALSE(fs::exists(dst_ / "riesig.bin"));
  ExpectNoTemporaryFiles();
}

TEST_F(FileOps, FilterPatternTargetNamesAndNewerOnly) {
  Put(src_ / "t" / "a.txt", "a");
  Put(src_ / "t" / "b.doc", "b");
  Put(src_ / "t" / "u" / "c.txt", "c");
  auto* filter = new CKvxFileFilter;
  filter->m_includeMasks = "*.txt";
  EXPECT_TRUE(Copy({src_ / "t"}, false, 0, filter));
  EXPECT_EQ(zktest::FilesBelow(dst_), (std::vector<std::string>{"t/a.txt", "t/u/c.txt"}));

  fs::remove_all(dst_);
  fs::create_directories(dst_);
  EXPECT_TRUE(Copy({src_ / "t" / "a.txt", src_ / "t" / "b.doc"}, false, 0, nullptr, "*.bak"));
  EXPECT_EQ(zktest::FilesBelow(dst_), (std::vector<std::string>{"a.bak", "b.bak"}));

  // Target names parallel to the sources (only their name parts count).
  auto block = [](const std::string& text) {
    char* p = static_cast<char*>(::GlobalLock(::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 2)));
    std::memcpy(p, text.data(), text.size());
    return p;
  };
  const std::string sources = Win(src_ / "t" / "a.txt") + '\0' + Win(src_ / "t" / "b.doc") + '\0';
  const std::string names = std::string("C:\\egal\\erster.txt") + '\0' + "zweiter.doc" + '\0';
  main_.paths.clear();
  EXPECT_TRUE(g_kvxFileOperation.RunRequest(main_.m_hWnd, KVX_FOP_COPY, 0, block(sources), block(Win(dst_)), block("*.*"),
                                            block(names)));
  zkui::PumpFor(100);
  EXPECT_EQ(Content(dst_ / "erster.txt"), "a");
  EXPECT_EQ(Content(dst_ / "zweiter.doc"), "b");
  EXPECT_EQ(main_.paths, std::vector<std::string>{Win(dst_)});

  // Newer only: an older source leaves the target alone without a question.
  Put(dst_ / "erster.txt", "neuer");
  HANDLE h = ::CreateFileA(Win(src_ / "t" / "a.txt").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old = {0x10000000, 0x01C00000};
  ::SetFileTime(h, nullptr, nullptr, &old);
  ::CloseHandle(h);
  const std::string one = Win(src_ / "t" / "a.txt") + '\0';
  const std::string oneName = std::string("erster.txt") + '\0';
  EXPECT_FALSE(g_kvxFileOperation.RunRequest(main_.m_hWnd, KVX_FOP_COPY, KVX_FOP_NEWERONLY, block(one), block(Win(dst_)),
                                             block("*.*"), block(oneName)));
  EXPECT_EQ(Content(dst_ / "erster.txt"), "neuer");
  // Renaming instead of replacing.
  EXPECT_TRUE(g_kvxFileOperation.RunRequest(main_.m_hWnd, KVX_FOP_COPY, KVX_FOP_AUTORENAME, block(one), block(Win(dst_)),
                                            block("*.*"), block(oneName)));
  EXPECT_EQ(Content(dst_ / "erster [1].txt"), "a");
  EXPECT_EQ(Content(dst_ / "erster.txt"), "neuer");
}

}  // namespace

namespace {

// The same folder through the drive Z:, which Wine gives the whole host file system: another
// root than the temporary folder's C:.
std::string ThroughDriveZ(const fs::path& p) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return std::string();
  char* unix = toUnix(p.wstring().c_str());
  if (!unix) return std::string();
  std::string z = std::string("Z:") + unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  std::replace(z.begin(), z.end(), '/', '\\');
  return z;
}

TEST_F(FileOps, MoveToAnotherRootKeepsBothWhenTheSourceCannotGo) {
  const std::string target = ThroughDriveZ(dst_);
  ASSERT_FALSE(target.empty());
  Put(src_ / "fest.txt", "bleibt");
  Put(src_ / "los.txt", "geht");
  HANDLE held = ::CreateFileA(Win(src_ / "fest.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Asked asked;
  zkui::Robot robot;
  robot.Then(Answer(IDC_KVX_FOP_ICON, IDOK, &asked)).Start();
  CKvxFileOperation::CopyMove(List({src_ / "fest.txt", src_ / "los.txt"}), (target + "\\*.*").c_str(), Win(src_).c_str(),
                              TRUE, 0, nullptr, FALSE);
  zkui::PumpFor(100);
  ::CloseHandle(held);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  ASSERT_EQ(asked.texts.size(), 1u);
  EXPECT_EQ(asked.titles[0], "Fehler beim Verschieben der Datei oder des Ordners");
  EXPECT_EQ(asked.texts[0].rfind("'fest.txt' kann nicht verschoben werden.", 0), 0u) << asked.texts[0];
  EXPECT_EQ(Content(src_ / "fest.txt"), "bleibt");
  EXPECT_EQ(Content(dst_ / "fest.txt"), "bleibt");
  EXPECT_FALSE(fs::exists(src_ / "los.txt"));
  EXPECT_EQ(Content(dst_ / "los.txt"), "geht");
  ExpectNoTemporaryFiles();
}

TEST_F(FileOps, TotalBarCountsEveryCopiedByte) {
  Put(src_ / "1-voll.bin", std::string(3000, 'v'));
  Put(src_ / "2-konflikt.bin", std::string(1000, 'k'));
  Put(dst_ / "2-konflikt.bin", "alt");
  int total = -1;
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    if (!zkui::Robot::Find(w, IDC_KVX_FOP_TARGET_INFO)) return false;
    total = static_cast<int>(::SendDlgItemMessageA(ProgressDialog(), IDC_KVX_FOP_TOTAL_BAR, PBM_GETPOS, 0, 0));
    ::PostMessageA(::GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
    return true;
  }).Start();
  EXPECT_TRUE(Copy({src_ / "1-voll.bin", src_ / "2-konflikt.bin"}));
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_EQ(total, 75);  // 3000 of 4000 bytes when the second file's question comes
}

}  // namespace

namespace {

// A volume Wine lacks, in place of the system's stream and security calls: the drive C: has
// named streams, the drive Z: has them when asked; files may carry named streams (their
// backup stream is served here) and security descriptors (kept as SDDL texts). The files'
// data stay the real ones on disk.
class FakeVolume {
 public:
  FakeVolume() : saved_(g_kvxStreamCalls) {
    current_ = this;
    g_kvxStreamCalls = {&Volume, &Open, &Read, &Seek, &Close, &GetSecurity, &SetSecurity};
  }
  ~FakeVolume() {
    g_kvxStreamCalls = saved_;
    current_ = nullptr;
  }
  FakeVolume(const FakeVolume&) = delete;
  FakeVolume& operator=(const FakeVolume&) = delete;

  bool zHasStreams = false;
  // Named streams of a file: their names as the backup stream gives them (":name:$DATA").
  void AddStreams(const std::string& path, const std::vector<std::wstring>& names) {
    std::string bytes = Header(BACKUP_DATA, 4, 0) + "data";
    for (const std::wstring& name : names) {
      bytes += Header(BACKUP_ALTERNATE_DATA, 5, static_cast<DWORD>(name.size() * sizeof(WCHAR)));
      bytes.append(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(WCHAR));
      bytes += "extra";
    }
    streams_[Key(path)] = bytes;
  }
  std::map<std::string, std::string> security;  // lower-case path → SDDL
  int securityWrites = 0;

  static std::string Key(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
  }

 private:
  struct File {
    std::string bytes;
    std::size_t at = 0;
  };
  static std::string Header(DWORD id, ULONGLONG size, DWORD nameSize) {
    WIN32_STREAM_ID header = {};
    header.dwStreamId = id;
    header.Size.QuadPart = static_cast<LONGLONG>(size);
    header.dwStreamNameSize = nameSize;
    return std::string(reinterpret_cast<const char*>(&header), 20);
  }
  static BOOL WINAPI Volume(LPCSTR root, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags, LPSTR, DWORD) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    *flags = FILE_CASE_PRESERVED_NAMES |
             ((drive == 'C' || (drive == 'Z' && current_->zHasStreams)) ? FILE_NAMED_STREAMS : 0);
    return TRUE;
  }
  // Every file opens: one without named streams has its data stream alone.
  static HANDLE WINAPI Open(LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    auto* file = new File;
    const auto found = current_->streams_.find(Key(path));
    file->bytes = found != current_->streams_.end() ? found->second : Header(BACKUP_DATA, 4, 0) + "data";
    return reinterpret_cast<HANDLE>(file);
  }
  static BOOL WINAPI Read(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD read, BOOL abort, BOOL, LPVOID*) {
    auto* file = reinterpret_cast<File*>(handle);
    *read = 0;
    if (abort) return TRUE;
    const std::size_t n = std::min<std::size_t>(size, file->bytes.size() - file->at);
    std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    *read = static_cast<DWORD>(n);
    return TRUE;
  }
  static BOOL WINAPI Seek(HANDLE handle, DWORD low, DWORD high, LPDWORD seekedLow, LPDWORD seekedHigh, LPVOID*) {
    auto* file = reinterpret_cast<File*>(handle);
    const ULONGLONG want = (static_cast<ULONGLONG>(high) << 32) | low;
    if (want > file->bytes.size() - file->at) return FALSE;
    file->at += static_cast<std::size_t>(want);
    *seekedLow = low;
    *seekedHigh = high;
    return TRUE;
  }
  static BOOL WINAPI Close(HANDLE handle) {
    delete reinterpret_cast<File*>(handle);
    return TRUE;
  }
  static BOOL WINAPI GetSecurity(LPCSTR path, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR descriptor, DWORD size,
                                 LPDWORD needed) {
    const auto found = current_->security.find(Key(path));
    if (found == current_->security.end()) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    PSECURITY_DESCRIPTOR made = nullptr;
    ULONG length = 0;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(found->second.c_str(), SDDL_REVISION_1, &made, &length))
      return FALSE;
    *needed = length;
    const bool fits = size >= length;
    if (fits) std::memcpy(descriptor, made, length);
    ::LocalFree(made);
    if (!fits) ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return fits;
  }
  static BOOL WINAPI SetSecurity(LPCSTR path, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) {
    LPSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts, &text, nullptr))
      return FALSE;
    current_->security[Key(path)] = text;
    ++current_->securityWrites;
    ::LocalFree(text);
    return TRUE;
  }

  static inline FakeVolume* current_ = nullptr;
  KvxStreamCalls saved_;
  std::map<std::string, std::string> streams_;
};

// Answers the stream-loss question by the button and keeps the listed names.
zkui::Step AnswerStreams(int button, std::vector<std::string>* listed) {
  return [=](HWND w) {
    if (::GetPropA(w, "fileop.answered") || !zkui::Robot::Find(w, IDC_KVX_FOP_STREAMS)) return false;
    HWND target = zkui::Robot::Find(w, button);
    if (!target) return false;
    listed->push_back(zkui::Robot::Text(w) + "|" + zkui::Robot::ItemText(w, IDC_KVX_FOP_STREAMS));
    ::SetPropA(w, "fileop.answered", reinterpret_cast<HANDLE>(1));
    ::PostMessageA(target, BM_CLICK, 0, 0);
    return true;
  };
}

class StreamsAndSecurity : public FileOps {
 protected:
  // A copy from the temporary folder's drive C: to the same target folder through Z:.
  BOOL CopyToZ(const std::vector<fs::path>& paths, DWORD options = 0) {
    // Wine names the drive C: of the prefix by its link "dosdevices\c:", whose colon no folder
    // name may hold: the folder it leads to is used instead.
    target_ = ThroughDriveZ(dst_);
    const std::string link = "\\dosdevices\\c:\\";
    if (const auto at = target_.find(link); at != std::string::npos) target_.replace(at, link.size(), "\\drive_c\\");
    EXPECT_FALSE(target_.empty());
    main_.paths.clear();
    CKvxFileOperation::CopyMove(List(paths), (target_ + "\\*.*").c_str(), Win(src_).c_str(), FALSE, options, nullptr,
                                FALSE);
    zkui::PumpFor(100);
    return !main_.paths.empty();
  }
  std::string target_;
};

TEST_F(StreamsAndSecurity, StreamLossQuestionAndEachAnswerOnDisk) {
  const std::vector<std::wstring> twoStreams = {L":\x05SummaryInformation:$DATA", L":Notiz:$DATA"};
  struct Case {
    const char* name;
    std::string withStreams;     // per source file: s named streams, p plain
    bool zHasStreams;            // the target volume keeps them
    std::vector<int> answers;    // one a question
    std::string expected;        // per file: c copied, - not
    BOOL result;
  };
  // After "Nein, alle" a file without named streams is still copied.
  const Case cases[] = {
      {"Ja", "s", false, {IDYES}, "c", TRUE},
      {"Nein", "s", false, {IDNO}, "-", FALSE},
      {"Abbrechen", "ss", false, {IDCANCEL}, "--", FALSE},
      {"Ja, alle", "spss", false, {IDC_KVX_FOP_YESALL}, "cccc", TRUE},
      {"Nein, alle", "spss", false, {IDC_KVX_FOP_NOALL}, "-c--", FALSE},
      {"Nein, dann Ja", "ss", false, {IDNO, IDYES}, "-c", TRUE},  // the run's last file went
      {"nur Daten", "pp", false, {}, "cc", TRUE},
      {"Ziel mit Datenstr\xf6men", "ss", true, {}, "cc", TRUE},
  };
  for (const Case& c : cases) {
    fs::remove_all(src_);
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    FakeVolume volume;
    volume.zHasStreams = c.zHasStreams;
    std::vector<fs::path> paths;
    for (std::size_t i = 0; i < c.withStreams.size(); ++i) {
      const fs::path p = src_ / ("datei" + std::to_string(i) + ".txt");
      Put(p, "Inhalt " + std::to_string(i));
      if (c.withStreams[i] == 's') volume.AddStreams(Win(p), twoStreams);
      paths.push_back(p);
    }
    std::vector<std::string> listed;
    zkui::Robot robot;
    for (int button : c.answers) robot.Then(AnswerStreams(button, &listed));
    robot.Start();
    EXPECT_EQ(CopyToZ(paths), c.result) << c.name;
    EXPECT_TRUE(robot.Done()) << c.name << ": " << robot.Report();
    ASSERT_EQ(listed.size(), c.answers.size()) << c.name;
    for (const std::string& l : listed)
      EXPECT_EQ(l, "Datenstromverlust best\xe4tigen|Zusammenfassung\r\nNotiz\r\n") << c.name;
    std::string got;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string content = "Inhalt " + std::to_string(i);
      EXPECT_EQ(Content(paths[i]), content) << c.name;  // the sources stay
      const fs::path copy = dst_ / paths[i].filename();
      got += fs::exists(copy) ? 'c' : '-';
      if (fs::exists(copy)) {
        EXPECT_EQ(Content(copy), content) << c.name;
      }
    }
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(zktest::FilesBelow(dst_).size(), static_cast<std::size_t>(std::count(got.begin(), got.end(), 'c')))
        << c.name;
    ExpectNoTemporaryFiles();
  }
}

TEST_F(StreamsAndSecurity, CopiesAndNewFoldersTakeTheSourcesSecurity) {
  // Owner, group and an access list; the long one does not fit the first 255-byte buffer.
  const std::string small = "O:BAG:SYD:(A;;FA;;;SY)(A;;FA;;;BA)";
  std::string large = "O:S-1-5-21-1-2-3-1000G:SYD:";
  for (int i = 1; i <= 9; ++i) large += "(A;;FA;;;S-1-5-21-1-2-3-100" + std::to_string(i) + ")";
  struct Case {
    const char* name;
    DWORD options;
    bool sourceReadable;  // the source's descriptor can be read
  };
  const Case cases[] = {
      {"mit Sicherheit", KVX_FOP_COPYSECURITY, true},
      {"ohne Sicherheit", 0, true},
      {"Quelle nicht lesbar", KVX_FOP_COPYSECURITY, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(src_);
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    Put(src_ / "klein.txt", "k");
    Put(src_ / "ordner" / "gross.txt", "g");
    FakeVolume volume;
    volume.zHasStreams = true;
    if (c.sourceReadable) {
      volume.security[FakeVolume::Key(Win(src_ / "klein.txt"))] = small;
      volume.security[FakeVolume::Key(Win(src_ / "ordner"))] = small;
      volume.security[FakeVolume::Key(Win(src_ / "ordner" / "gross.txt"))] = large;
    }
    EXPECT_TRUE(CopyToZ({src_ / "klein.txt", src_ / "ordner"}, c.options)) << c.name;
    EXPECT_EQ(Content(dst_ / "klein.txt"), "k") << c.name;
    EXPECT_EQ(Content(dst_ / "ordner" / "gross.txt"), "g") << c.name;
    const bool copied = c.options && c.sourceReadable;
    EXPECT_EQ(volume.securityWrites, copied ? 3 : 0) << c.name;
    auto of = [&](const std::string& path) {
      const auto found = volume.security.find(FakeVolume::Key(path));
      return found == volume.security.end() ? std::string("(keine)") : found->second;
    };
    EXPECT_EQ(of(target_ + "\\klein.txt"), copied ? small : "(keine)") << c.name;
    EXPECT_EQ(of(target_ + "\\ordner"), copied ? small : "(keine)") << c.name;
    EXPECT_EQ(of(target_ + "\\ordner\\gross.txt"), copied ? large : "(keine)") << c.name;
  }
}

}  // namespace
