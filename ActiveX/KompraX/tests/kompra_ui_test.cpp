// The archiver control's dialogs answered as a person would: the progress dialog with its
// Cancel, the replace, password, delete, next-disk and skip questions, and the repair
// question of a listing.
#include "kompra_test_util.h"
#include "ui_harness.h"
#include "zk_zip_password.h"

namespace {

using namespace ctltest;
using namespace kmptest;

// The thread's progress dialog (it is disabled while a worker's question is up).
HWND ProgressDialog() {
  struct Find {
    static BOOL CALLBACK Each(HWND w, LPARAM found) {
      if (::GetDlgItem(w, 2203) && ::IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
      }
      return TRUE;
    }
  };
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &Find::Each, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<WPARAM> g_percents;

LRESULT CALLBACK ProgressSink(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 2) g_percents.push_back(wp);
  return ::DefWindowProcA(w, m, wp, lp);
}

bool Shown(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  return item && ::IsWindowVisible(item);
}

// An archive of the named files (each with its own bytes) and a target folder.
struct Scene {
  zktest::TempDir work;
  fs::path src = work.path() / "src";
  fs::path out = work.path() / "out";
  fs::path archive;
  Scene(CControl& c, const std::string& name, const std::vector<std::pair<std::string, std::size_t>>& files,
        const std::string& password = std::string()) {
    fs::create_directories(src);
    fs::create_directories(out);
    std::vector<std::string> names;
    unsigned seed = 10;
    for (const auto& [file, size] : files) {
      fs::create_directories((src / file).parent_path());
      zktest::WriteFile(src / file, zktest::RandomBytes(size, seed++));
      names.push_back(file);
    }
    archive = work.path() / name;
    if (!password.empty()) {
      EXPECT_EQ(Put(c.Options(), L"Password", Var(Wide(password))), S_OK);
    }
    EXPECT_EQ(c.CompressQuietly(archive, src, names), S_OK) << LastErrorText();
    EXPECT_EQ(c.Initialize(archive), S_OK) << LastErrorText();
    EXPECT_EQ(Put(c.Options(), L"TargetFolder", Var(out.wstring())), S_OK);
    EXPECT_EQ(Put(c.Options(), L"CreateFolders", Var(1L)), S_OK);
    EXPECT_EQ(Put(c.UI(), L"UIProgressDlg", Var(1L)), S_OK);
  }
};

HRESULT RunWithRobot(zkui::Robot& robot, const std::function<HRESULT()>& call) {
  robot.Start();
  const HRESULT hr = call();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  return hr;
}

TEST_F(Kompra, TestAsksForThePasswordBehindItsProgressDialog) {
  CControl c;
  Scene s(c, "locked.zip", {{"geheim.txt", 4000}, {"zweite.txt", 3000}}, "Kennwort");
  std::string title, text;
  bool twoBars = true, gradient = false;
  zkui::Robot robot;
  robot.WaitFor(2402).Then([&](HWND w) {
    text = zkui::Robot::ItemText(w, 2401);
    HWND progress = ProgressDialog();
    title = zkui::Robot::Text(progress);
    twoBars = ::GetDlgItem(progress, 2205) != nullptr;
    gradient = ::GetPropA(::GetDlgItem(progress, 2203), "TvoGradientData") != nullptr;
    return true;
  });
  robot.Type(2402, "Kennwort").Click(IDOK);
  // The same password is offered for the next file without a question.
  EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Test(); }), S_OK) << LastErrorText();
  EXPECT_EQ(title, "Testen...");
  EXPECT_FALSE(twoBars);
  EXPECT_TRUE(gradient);
  EXPECT_EQ(text, "Der Zugriff auf die Datei 'geheim.txt' ist nur mit einem Pa\xdfwort m\xf6glich.\n\n"
                  "Bitte geben Sie das korrekte Pa\xdfwort an.");
  EXPECT_TRUE(robot.Boxes().empty());
}

TEST_F(Kompra, ExtractWithAWrongOrRefusedPassword) {
  CControl c;
  Scene s(c, "locked.zip", {{"geheim.txt", 4000}}, "Kennwort");
  CNames all(c);
  all.Add("*.*");
  {
    zkui::Robot robot;
    robot.WaitFor(2402).Click(IDCANCEL);
    EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), static_cast<HRESULT>(0x800403FD));
    EXPECT_EQ(LastErrorText(), "Das Archiv ist mit einem Pa\xdfwort gesch\xfctzt.");
  }
  {
    // A wrong password is offered once more for the same file only after asking again.
    const std::string wrong = zktest::RefusedZipPassword(s.archive, "falsch");
    ASSERT_FALSE(wrong.empty());
    zkui::Robot robot;
    robot.WaitFor(2402).Type(2402, wrong).Click(IDOK).Wait(50).WaitFor(2402).Type(2402, "Kennwort").Click(IDOK);
    const HRESULT hr = RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); });
    EXPECT_EQ(hr, S_OK) << LastErrorText();
    EXPECT_EQ(zktest::ReadFile(s.out / "geheim.txt"), zktest::ReadFile(s.src / "geheim.txt"));
  }
}

// An extraction tries the options' password first: the right one asks nothing, a wrong one
// leads to the question.
TEST_F(Kompra, ExtractTriesThePasswordOfTheOptionsFirst) {
  CControl c;
  Scene s(c, "locked.zip", {{"geheim.txt", 4000}, {"zweite.txt", 3000}}, "Kennwort");
  CNames all(c);
  all.Add("*.*");
  EXPECT_EQ(Put(c.Options(), L"Password", Var(Wide("Kennwort"))), S_OK);
  {
    zkui::Robot robot;
    EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), S_OK) << LastErrorText();
    for (const char* f : {"geheim.txt", "zweite.txt"})
      EXPECT_EQ(zktest::ReadFile(s.out / f), zktest::ReadFile(s.src / f)) << f;
  }
  const std::string wrong = zktest::RefusedZipPassword(s.archive, "falsch");
  ASSERT_FALSE(wrong.empty());
  EXPECT_EQ(Put(c.Options(), L"Password", Var(Wide(wrong))), S_OK);
  EXPECT_EQ(Put(c.UI(), L"UIConfirmReplaceDlg", Var(0L)), S_OK);
  zkui::Robot robot;
  robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK);
  EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), S_OK) << LastErrorText();
  EXPECT_EQ(zktest::ReadFile(s.out / "geheim.txt"), zktest::ReadFile(s.src / "geheim.txt"));
}

TEST_F(Kompra, ReplaceQuestionsByAttributeAndAllAnswers) {
  CControl c;
  Scene s(c, "r.zip", {{"a.txt", 100}, {"b.txt", 2000}, {"c.txt", 300}});
  const std::vector<unsigned char> old(50, 'o');
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) zktest::WriteFile(s.out / f, old);
  ::SetFileAttributesA((s.out / "a.txt").string().c_str(), FILE_ATTRIBUTE_READONLY);
  CNames all(c);
  all.Add("*.*");
  std::vector<std::string> messages;
  std::string oldData, newData, title;
  zkui::Robot robot;
  // a.txt is read-only: its own message; "Alle ersetzen" there covers read-only files only.
  robot.WaitFor(2511).Then([&](HWND w) {
    messages.push_back(Shown(w, 2501) ? "plain" : Shown(w, 2502) ? zkui::Robot::ItemText(w, 2502) : "?");
    oldData = zkui::Robot::ItemText(w, 2505);
    newData = zkui::Robot::ItemText(w, 2508);
    title = zkui::Robot::Text(ProgressDialog());
    return true;
  });
  robot.Click(2511).Wait(50);
  // b.txt is plain: asked again; "Nein" keeps it.
  robot.WaitFor(2511).Then([&](HWND w) {
    messages.push_back(Shown(w, 2501) ? zkui::Robot::ItemText(w, 2501) : "?");
    return true;
  });
  robot.Click(IDNO).Wait(50);
  // c.txt: "Ja".
  robot.WaitFor(2511).Click(IDYES);
  EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), S_OK) << LastErrorText();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Der Ordner enth\xe4lt bereits eine schreibgesch\xfctzte Datei namens 'a.txt'.");
  EXPECT_EQ(messages[1], "Dieser Ordner enth\xe4lt bereits eine Datei namens 'b.txt'.");
  EXPECT_EQ(oldData.rfind("50 Bytes\nge\xe4ndert am ", 0), 0u) << oldData;
  EXPECT_EQ(newData.rfind("100 Bytes\nge\xe4ndert am ", 0), 0u) << newData;
  EXPECT_EQ(title, "Entpacken...");
  ::SetFileAttributesA((s.out / "a.txt").string().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(zktest::ReadFile(s.out / "a.txt"), zktest::ReadFile(s.src / "a.txt"));
  EXPECT_EQ(zktest::ReadFile(s.out / "b.txt"), old);
  EXPECT_EQ(zktest::ReadFile(s.out / "c.txt"), zktest::ReadFile(s.src / "c.txt"));

  // "Alle ersetzen" for a plain file covers every later one; putting UIConfirmReplaceDlg
  // forgets it.
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) zktest::WriteFile(s.out / f, old);
  {
    zkui::Robot all2;
    all2.WaitFor(2511).Click(2511);
    EXPECT_EQ(RunWithRobot(all2, [&] { return c.vtable->Extract(all.handle); }), S_OK);
  }
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(zktest::ReadFile(s.out / f), zktest::ReadFile(s.src / f));
  {
    zkui::Robot none;  // no question any more
    EXPECT_EQ(RunWithRobot(none, [&] { return c.vtable->Extract(all.handle); }), S_OK);
  }
  ASSERT_EQ(Put(c.UI(), L"UIConfirmReplaceDlg", Var(1L)), S_OK);
  {
    zkui::Robot again;
    again.WaitFor(2511).Click(IDCANCEL);
    EXPECT_EQ(RunWithRobot(again, [&] { return c.vtable->Extract(all.handle); }), static_cast<HRESULT>(0x800403F1));
  }
  // Without the question existing files are replaced.
  ASSERT_EQ(Put(c.UI(), L"UIConfirmReplaceDlg", Var(0L)), S_OK);
  zktest::WriteFile(s.out / "b.txt", old);
  {
    zkui::Robot none;
    EXPECT_EQ(RunWithRobot(none, [&] { return c.vtable->Extract(all.handle); }), S_OK);
  }
  EXPECT_EQ(zktest::ReadFile(s.out / "b.txt"), zktest::ReadFile(s.src / "b.txt"));
}

TEST_F(Kompra, CancelInTheProgressDialogEndsAtTheNextProgressReport) {
  CControl c;
  Scene s(c, "cancel.zip", {{"first.bin", 20000}, {"second.bin", 200000}});
  zktest::WriteFile(s.out / "first.bin", std::vector<unsigned char>(10, 'o'));
  CNames all(c);
  all.Add("*.*");
  bool stillUp = false;
  zkui::Robot robot;
  robot.WaitFor(2511).Then([&](HWND) {
    // Abbrechen while the worker waits for the answer: the dialog stays.
    HWND progress = ProgressDialog();
    ::SendMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    stillUp = ::IsWindow(progress) && ::IsWindowVisible(progress);
    return true;
  });
  robot.Click(IDYES);
  EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), static_cast<HRESULT>(0x800403F1));
  EXPECT_EQ(LastErrorText(), "Abbruch durch Anwender.");
  EXPECT_TRUE(stillUp);
  EXPECT_EQ(ProgressDialog(), nullptr);  // the worker closed it
}

TEST_F(Kompra, PersonCancelsALongCompress) {
  CControl c;
  zktest::TempDir work;
  fs::create_directories(work.path() / "src");
  zktest::WriteFile(work.path() / "src" / "big.bin", zktest::RandomBytes(24 * 1024 * 1024, 5));
  const fs::path archive = work.path() / "big.zip";
  ASSERT_EQ(Put(c.Options(), L"ArchivName", Var(archive.wstring())), S_OK);
  ASSERT_EQ(Put(c.Options(), L"SourceFolder", Var((work.path() / "src").wstring())), S_OK);
  ASSERT_EQ(Put(c.Options(), L"ArchivFormat2", Var(1L)), S_OK);
  ASSERT_EQ(Put(c.Options(), L"CompressionRate", Var(3L)), S_OK);
  CNames names(c);
  names.Add("big.bin");
  std::string title;
  zkui::Robot robot;
  robot.WaitFor(2205).Then([&](HWND w) {
    title = zkui::Robot::Text(w);
    return true;
  });
  robot.Click(IDCANCEL);
  EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Compress(names.handle); }), static_cast<HRESULT>(0x800403F1));
  EXPECT_EQ(title, "Komprimieren...");
}

TEST_F(Kompra, DeleteAsksFirst) {
  CControl c;
  Scene s(c, "d.zip", {{"one.txt", 10}, {"two.txt", 10}, {"three.txt", 10}, {"sub\\four.txt", 10}});
  struct Row {
    std::vector<std::pair<std::string, bool>> names;
    int answer;
    const char* title;
    const char* text;
    std::size_t left;
  };
  const Row rows[] = {
      {{{"sub", true}}, IDNO, "L\xf6schen von Ordnern best\xe4tigen",
       "Soll der Ordner 'sub' wirklich gel\xf6scht und sein ganzer Inhalt vernichtet werden ?", 4},
      {{{"one.txt", false}}, IDNO, "L\xf6schen von Dateien best\xe4tigen", "Soll 'one.txt' wirklich gel\xf6scht werden?", 4},
      {{{"one.txt", false}, {"two.txt", false}, {"sub", true}}, IDYES, "L\xf6schen von mehreren Dateien best\xe4tigen",
       "Sollen diese 3 Objekte wirklich gel\xf6scht werden?", 1},
  };
  for (const Row& r : rows) {
    CNames names(c);
    for (const auto& [n, dir] : r.names) names.Add(n, dir);
    std::string title, text;
    zkui::Robot robot;
    robot.WaitFor(2101).Then([&](HWND w) {
      title = zkui::Robot::Text(w);
      text = zkui::Robot::ItemText(w, 2101);
      return true;
    });
    robot.Click(r.answer);
    EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Delete(names.handle); }), S_OK) << LastErrorText();
    EXPECT_EQ(title, r.title);
    EXPECT_EQ(text, r.text);
    ASSERT_EQ(c.Initialize(s.archive), S_OK);
    EXPECT_EQ(c.Enum("", kmpEnum_IncludeChilds).size(), r.left) << r.text;
  }
}

// A source the engine cannot read fails the whole run: no archive, and the control says why.
TEST_F(Kompra, LockedFileFailsTheRun) {
  CControl c;
  zktest::TempDir work;
  const fs::path src = work.path() / "src";
  fs::create_directories(src);
  zktest::WriteFile(src / "frei.txt", zktest::RandomBytes(100, 1));
  zktest::WriteFile(src / "gesperrt.txt", zktest::RandomBytes(100, 2));
  HANDLE lock = ::CreateFileA((src / "gesperrt.txt").string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  zkui::Robot robot;
  robot.Start();
  const HRESULT hr = c.CompressQuietly(work.path() / "s.zip", src, {"gesperrt.txt", "frei.txt"});
  ::CloseHandle(lock);
  EXPECT_NE(hr, S_OK);
  EXPECT_FALSE(LastErrorText().empty());
  EXPECT_FALSE(fs::exists(work.path() / "s.zip"));
}

TEST_F(Kompra, NextVolumeIsAskedFor) {
  const fs::path first = zktest::Fixture("rar/Rar2.multi.rar");
  ASSERT_FALSE(first.empty());
  zktest::TempDir work;
  fs::create_directories(work.path() / "set");
  fs::create_directories(work.path() / "rest");
  fs::copy_file(first, work.path() / "set" / "Rar2.multi.rar");
  for (const char* v : {"r00", "r01"}) fs::copy_file(first.parent_path() / ("Rar2.multi." + std::string(v)), work.path() / "set" / ("Rar2.multi." + std::string(v)));
  for (const char* v : {"r02", "r03", "r04", "r05"})
    fs::copy_file(first.parent_path() / ("Rar2.multi." + std::string(v)), work.path() / "rest" / ("Rar2.multi." + std::string(v)));
  CControl c;
  ASSERT_EQ(Put(c.Options(), L"ArchivName", Var((work.path() / "set" / "Rar2.multi.rar").wstring())), S_OK);
  ASSERT_EQ(Put(c.Options(), L"TargetFolder", Var((work.path() / "out").wstring())), S_OK);
  CNames all(c);
  all.Add("*.*");
  {
    std::string title, text;
    zkui::Robot robot;
    robot.WaitFor(2302).Then([&](HWND w) {
      title = zkui::Robot::Text(w);
      text = zkui::Robot::ItemText(w, 2301);
      return true;
    });
    robot.Click(IDCANCEL);
    EXPECT_EQ(RunWithRobot(robot, [&] { return c.vtable->Extract(all.handle); }), static_cast<HRESULT>(0x800403F1));
    EXPECT_EQ(title, "KompraX ben\xf6tigt die n\xe4" "chste Diskette ");
    EXPECT_EQ(text.rfind("Legen Sie die n\xe4" "chste Diskette (Nr. ", 0), 0u) << text;
  }
  {
    // The rest of the set is in another folder: the person names it for each volume asked for.
    ASSERT_EQ(Put(c.Options(), L"TargetFolder", Var((work.path() / "out2").wstring())), S_OK);
    int answered = 0;
    const std::string rest = (work.path() / "rest").string();
    zkui::Robot robot;
    robot.Then([&](HWND w) {
      if (::GetDlgItem(w, 2302) && !::GetPropA(w, "answered")) {
        ::SetPropA(w, "answered", reinterpret_cast<HANDLE>(1));
        ::SetDlgItemTextA(w, 2302, rest.c_str());
        ::PostMessageA(::GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
        ++answered;
      }
      return false;  // for every volume
    });
    robot.Start();
    EXPECT_EQ(c.vtable->Extract(all.handle), S_OK) << LastErrorText();
    EXPECT_FALSE(robot.TimedOut());
    EXPECT_GE(answered, 1);
    EXPECT_EQ(FileCrc(work.path() / "out2" / "exe" / "test.exe"), 0xcfb109c8u);
    EXPECT_EQ(FileCrc(work.path() / "out2" / "jpg" / "test.jpg"), 0x088814e3u);
  }
}

TEST_F(Kompra, Extract2PostsProgressWithoutADialog) {
  CControl c;
  Scene s(c, "p.zip", {{"a.bin", 300000}});
  ASSERT_EQ(Put(c.UI(), L"UIProgressDlg", Var(0L)), S_OK);
  g_percents.clear();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &ProgressSink;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "KompraProgressSink";
  ::RegisterClassA(&wc);
  HWND sink = ::CreateWindowA("KompraProgressSink", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(sink, nullptr);
  CNames all(c);
  all.Add("*.*");
  ASSERT_EQ(Put(c.Options(), L"TargetFolder", Var(s.out.wstring())), S_OK);
  EXPECT_EQ(c.vtable->Extract2(all.handle, static_cast<UINT>(reinterpret_cast<UINT_PTR>(sink))), S_OK) << LastErrorText();
  zkui::PumpFor(100);
  ::DestroyWindow(sink);
  ASSERT_FALSE(g_percents.empty());
  EXPECT_EQ(g_percents.back(), 100u);
}

TEST_F(Kompra, ListingAsksToRenewRepairDataThatNoLongerFit) {
  CControl c;
  zktest::TempDir work;
  fs::create_directories(work.path() / "src");
  zktest::WriteFile(work.path() / "src" / "a.txt", zktest::RandomBytes(5000, 1));
  zktest::WriteFile(work.path() / "extra.txt", zktest::RandomBytes(100, 2));
  const fs::path zip = work.path() / "shield.zip";
  ASSERT_EQ(c.CompressQuietly(zip, work.path() / "src", {"a.txt"}), S_OK);
  ASSERT_EQ(c.Initialize(zip), S_OK);
  ASSERT_EQ(c.vtable->AddDamageShieldrix(), S_OK) << LastErrorText();
  // Another program changes the archive behind the repair data's back.
  std::string log;
  ASSERT_EQ(RunPeer("zip -q shield.zip extra.txt", work.path(), &log), 0) << log;
  for (int answer : {IDNO, IDYES}) {
    zkui::Robot robot;
    robot.AnswerBoxes(answer).Start();
    EXPECT_EQ(c.Initialize(zip), S_OK) << LastErrorText();
    ASSERT_GE(robot.Boxes().size(), 1u) << answer;
    EXPECT_EQ(robot.Boxes()[0].caption, "KompraX");
    EXPECT_NE(robot.Boxes()[0].text.find("Sollen die Reparaturdaten erneuert werden?"), std::string::npos);
    EXPECT_EQ(c.Enum("", 0).size(), 2u);
    if (answer == IDYES) {
      ASSERT_EQ(robot.Boxes().size(), 2u);
      EXPECT_EQ(robot.Boxes()[1].text, "Die Reparaturdaten wurden erfolgreich erneuert.");
    }
  }
  // Renewed: no question any more.
  zkui::Robot robot;
  robot.Start();
  EXPECT_EQ(c.Initialize(zip), S_OK);
  EXPECT_TRUE(robot.Boxes().empty());
}

}  // namespace
