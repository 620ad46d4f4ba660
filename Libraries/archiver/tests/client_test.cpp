// The client of the archiver control against the real control and engines: creation, opening,
// the archive operations and queries, the error box and the change notifications; archives
// are made and checked by peer tools of the Linux side.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Kmp3ArchivClient.h"
#include "Kmp3FileLists.h"
#include "Kmp3Wizard.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "TvoUtil.h"
#include "ctl_test_util.h"
#include "kvx_fileop.h"
#include "kvx_test_host.h"
#include "framework/fw_module.h"
#include "framework/fw_thread.h"
#include "ui_harness.h"

namespace {

namespace fs = std::filesystem;
using ctltest::RunPeer;
using zkui::Checked;
using zkui::Enabled;

const auto* const g_library = ::testing::AddGlobalTestEnvironment(new kvxtest::Library);

using kvxtest::CHostWindow;
using kvxtest::Posted;

std::string Slurp(const fs::path& p) { return ctltest::Slurp(p); }


// Entry names of an archive with their folder flags.
struct Entries {
  Entries(std::initializer_list<std::pair<const char*, WORD>> list) {
    for (const auto& e : list) {
      names.Add(e.first);
      folders.Add(e.second);
    }
  }
  CStringArray names;
  CWordArray folders;
};

// The names of an archive as the peer lists them.
std::string PeerList(const fs::path& folder, const std::string& archive) {
  std::string out;
  RunPeer("unzip -Z1 '" + archive + "'", folder, &out);
  return out;
}

class Client : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ASSERT_TRUE(host.Make());
    app.m_pMainWnd = &host;
    // a.txt, b.txt and docs/c.txt in a.zip, made by the peer.
    zktest::WriteText(dir.path() / "src" / "a.txt", "alpha\n");
    zktest::WriteText(dir.path() / "src" / "b.txt", "bravo bravo\n");
    zktest::WriteText(dir.path() / "src" / "docs" / "c.txt", "charlie\n");
    ASSERT_EQ(RunPeer("(cd src && zip -qrD ../a.zip a.txt b.txt docs)", dir.path()), 0);
    archive = (dir.path() / "a.zip").string();
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    host.DestroyWindow();
    ComApartment::TearDown();
  }
  // Runs an operation with a robot that answers the test's own message boxes with the button
  // (none: no robot, nothing may be shown). The control's progress and question
  // dialogs are left alone unless the answer is negative: then every box and question gets the
  // button. Only the boxes of this program (its caption) are recorded.
  template <class F>
  BOOL WithRobot(F op, int answer = 0, std::vector<zkui::MessageBoxSeen>* boxes = nullptr) {
    // Without an answer no robot runs: the operation must not show anything.
    if (answer == 0) {
      const BOOL result = op();
      zkui::PumpFor(20);
      if (boxes) boxes->clear();
      return result;
    }
    zkui::Robot robot;
    if (answer < 0) robot.AnswerBoxes(-answer);  // every box and question, the control's too
    else robot.StepsOnBoxes();
    if (answer > 0) robot.Then([answer](HWND w) {
      if (!zkui::Robot::IsMessageBox(w) || zkui::Robot::Text(w) != kCaption) return false;
      HWND button = ::GetDlgItem(w, answer);
      if (!button) return false;
      ::PostMessageA(button, BM_CLICK, 0, 0);
      return true;
    });
    robot.Start();
    const BOOL result = op();
    zkui::PumpFor(50);
    if (boxes) {
      boxes->clear();
      for (const auto& b : robot.Boxes())
        if (b.caption == kCaption) boxes->push_back(b);
    }
    return result;
  }
  static constexpr const char* kCaption = "Kompra-Test";
  CWinApp app{kCaption};
  zktest::TempDir dir;
  CHostWindow host;
  std::string archive;
};

TEST_F(Client, CreatingTwiceAndReleasingAClientWithoutControl) {
  CKmp3ArchivClient client(0);
  ArchivInfoBlock info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_TRUE(client.GetArchivInfo(info));
  EXPECT_EQ(info.dwTotalFiles, 0u);
  EXPECT_EQ(info.dwRatio, 0u);
  EXPECT_TRUE(client.ReleaseControl());
  EXPECT_TRUE(client.CreateControl());
  EXPECT_TRUE(client.m_bControlCreated);
  IKompraArchiv3* first = client.m_pControl.Get();
  EXPECT_TRUE(client.CreateControl());
  EXPECT_EQ(client.m_pControl.Get(), first);
  EXPECT_TRUE(client.ReleaseControl());
  EXPECT_FALSE(client.m_bControlCreated);
  EXPECT_EQ(client.m_pControl.Get(), nullptr);
}

TEST_F(Client, AnOperationWithoutControlShowsTheSystemTextForANullPointer) {
  CKmp3ArchivClient client(0);
  std::vector<zkui::MessageBoxSeen> boxes;
  EXPECT_FALSE(WithRobot([&] { return client.TestArchiv(); }, IDOK, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, static_cast<LPCSTR>(CKvxComError(E_POINTER, IID_NULL, nullptr).ErrorMessage()));
  EXPECT_FALSE(boxes[0].text.empty());
}

TEST_F(Client, ErrorTextsWithoutDescription) {
  struct Case {
    HRESULT hr;
    const char* text;
  };
  const Case cases[] = {{static_cast<HRESULT>(0x80040203), "IDispatch error #3"},
                        {static_cast<HRESULT>(0x8004FFFF), "IDispatch error #65023"},
                        {static_cast<HRESULT>(0x80040200), "Unknown error 0x80040200"},
                        {static_cast<HRESULT>(0xA0041234), "Unknown error 0xA0041234"}};
  for (const Case& c : cases)
    EXPECT_STREQ(CKvxComError(c.hr, IID_NULL, nullptr).ErrorMessage(), c.text) << std::hex << c.hr;
  // The system's text, without its line break.
  char system[512] = {};
  ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0x80070002,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), system, sizeof system, nullptr);
  std::string expected = system;
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  const CString shown = CKvxComError(static_cast<HRESULT>(0x80070002), IID_NULL, nullptr).ErrorMessage();
  EXPECT_EQ(std::string(shown), expected);
  EXPECT_FALSE(expected.empty());
}

TEST_F(Client, OpeningReadsTheInformationAndADamagedFileIsRefused) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  ArchivInfoBlock info{};
  client.GetArchivInfo(info);
  EXPECT_EQ(info.dwFileFormat2, 1u);  // ZIP
  EXPECT_EQ(info.dwTotalFiles, 3u);
  EXPECT_EQ(info.dwUncompressedSize, 6u + 12u + 8u);
  EXPECT_STREQ(client.GetArchivName(), archive.c_str());

  const fs::path damaged = dir.path() / "damaged.zip";
  zktest::WriteText(damaged, "PK\x03\x04 this is no archive");
  std::vector<zkui::MessageBoxSeen> quiet, loud;
  EXPECT_FALSE(WithRobot([&] { return client.OpenArchiv(damaged.string().c_str(), FALSE); }, IDOK, &quiet));
  EXPECT_TRUE(quiet.empty());
  EXPECT_TRUE(client.GetArchivName().IsEmpty());
  EXPECT_FALSE(WithRobot([&] { return client.OpenArchiv(damaged.string().c_str(), TRUE); }, IDOK, &loud));
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_FALSE(loud[0].text.empty());
  EXPECT_EQ(loud[0].buttons, std::vector<int>{IDOK});
}

TEST_F(Client, ExtractingEntriesTellsTheHostTheTargetFolder) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  const fs::path target = dir.path() / "out";
  fs::create_directories(target);
  const Entries entries{{"a.txt", 0}, {"docs", 1}};
  ASSERT_TRUE(WithRobot([&] {
    return client.ExtractFiles(target.string().c_str(), entries.names, entries.folders);
  }));
  EXPECT_EQ(Slurp(target / "a.txt"), "alpha\n");
  EXPECT_EQ(Slurp(target / "docs" / "c.txt"), "charlie\n");
  EXPECT_FALSE(fs::exists(target / "b.txt"));
  const auto seen = host.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_FOLDER));
  EXPECT_EQ(lstrcmpiA(seen[0].text.c_str(), target.string().c_str()), 0) << seen[0].text;
}

// A peer run leaves the caller's handles alone: Wine hands back no handles for a program of
// the Linux side, and closing the undefined thread handle closed one of the test's own, once
// the thread's message queue (a later progress dialog then never ended).
DWORD WINAPI PostWakeMessage(LPVOID thread) {
  ::Sleep(50);
  ::PostThreadMessageA(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(thread)), WM_APP, 0, 0);
  return 0;
}

TEST_F(Client, APeerRunLeavesTheCallersHandlesAndMessageQueueAlone) {
  MSG msg;
  ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue is made before the run
  std::vector<HANDLE> events;
  for (int i = 0; i < 256; ++i) events.push_back(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  for (int run = 0; run < 3; ++run) ASSERT_EQ(RunPeer("true", dir.path()), 0);
  for (HANDLE e : events) EXPECT_EQ(::WaitForSingleObject(e, 0), WAIT_TIMEOUT) << e;
  // A message posted from another thread still wakes this thread's wait for messages.
  const DWORD self = ::GetCurrentThreadId();
  HANDLE poster = ::CreateThread(nullptr, 0, &PostWakeMessage, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(self)),
                                 0, nullptr);
  ASSERT_TRUE(poster);
  EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_POSTMESSAGE), WAIT_OBJECT_0);
  EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  ::WaitForSingleObject(poster, INFINITE);
  ::CloseHandle(poster);
  for (HANDLE e : events) ::CloseHandle(e);
}

// The control's progress dialog is owned by a hidden main window, or by no window when the
// thread has none; it ends either way.
TEST_F(Client, TheProgressDialogEndsWithAHiddenOrNoMainWindow) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  const Entries entries{{"a.txt", 0}, {"docs", 1}};
  for (const bool hidden : {true, false}) {
    if (hidden) host.ShowWindow(SW_HIDE);
    else app.m_pMainWnd = nullptr;
    const fs::path target = dir.path() / (hidden ? "hidden" : "none");
    fs::create_directories(target);
    ASSERT_TRUE(client.ExtractFiles(target.string().c_str(), entries.names, entries.folders)) << hidden;
    EXPECT_EQ(Slurp(target / "docs" / "c.txt"), "charlie\n");
    ASSERT_TRUE(client.TestArchiv()) << hidden;
  }
}

TEST_F(Client, ExtractingOneEntryReplacesAReadOnlyCopyWithoutAQuestion) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  const fs::path target = dir.path() / "one";
  zktest::WriteText(target / "c.txt", "old");
  ::SetFileAttributesA((target / "c.txt").string().c_str(), FILE_ATTRIBUTE_READONLY);
  std::vector<zkui::MessageBoxSeen> boxes;
  ASSERT_TRUE(WithRobot([&] { return client.ExtractFile(nullptr, target.string().c_str(), "docs\\c.txt"); }, IDOK,
                        &boxes));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Slurp(target / "c.txt"), "charlie\n");
  EXPECT_EQ(host.Take().size(), 1u);
}

TEST_F(Client, DeletingAfterTheQuestionReopensAndTellsTheHostTheArchive) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  zkui::Robot robot;
  robot.StepsOnBoxes().Then([](HWND w) {
    // The control's delete question: "Ja".
    if (!::GetDlgItem(w, IDYES)) return false;
    ::SendMessageA(::GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
    return true;
  });
  robot.Start();
  const Entries entries{{"b.txt", 0}};
  ASSERT_TRUE(client.DeleteFiles(entries.names, entries.folders)) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  const std::string listed = PeerList(dir.path(), "a.zip");
  EXPECT_EQ(listed.find("b.txt"), std::string::npos) << listed;
  EXPECT_NE(listed.find("a.txt"), std::string::npos) << listed;
  ArchivInfoBlock info{};
  client.GetArchivInfo(info);
  EXPECT_EQ(info.dwTotalFiles, 2u) << "reopened";
  const auto seen = host.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_ARCHIVE));
  EXPECT_EQ(seen[0].text, archive);
}

TEST_F(Client, ANewFolderIsToldOnlyWhenAsked) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  ASSERT_TRUE(WithRobot([&] { return client.CreateFolder("neu", FALSE); }));
  EXPECT_STREQ(client.GetArchivName(), archive.c_str()) << "reopened";
  EXPECT_TRUE(host.Take().empty());
  EXPECT_TRUE(client.FindValidFolder("neu", FALSE));
  ASSERT_TRUE(WithRobot([&] { return client.CreateFolder("neu2", TRUE); }));
  EXPECT_EQ(host.Take().size(), 1u);
  EXPECT_NE(PeerList(dir.path(), "a.zip").find("neu2/"), std::string::npos);
}

TEST_F(Client, TheMainCommentFromTheCallerOrTheDialog) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  ASSERT_TRUE(WithRobot([&] { return client.SetMainComment("Erster Kommentar"); }));
  EXPECT_STREQ(client.GetMainComment(), "Erster Kommentar");
  EXPECT_TRUE(host.Take().empty());

  // Cancel in the dialog changes nothing.
  {
    zkui::Robot robot;
    std::string shown;
    robot.WaitFor(IDC_KMP3_MAIN_COMMENT).Then([&](HWND w) {
      shown = zkui::Robot::ItemText(w, IDC_KMP3_MAIN_COMMENT);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_FALSE(client.SetMainComment(nullptr));
    EXPECT_EQ(shown, "Erster Kommentar");
  }
  std::string out;
  RunPeer("unzip -z a.zip", dir.path(), &out);
  EXPECT_NE(out.find("Erster Kommentar"), std::string::npos) << out;
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_MAIN_COMMENT).Type(IDC_KMP3_MAIN_COMMENT, "Zweiter").Click(IDOK).Start();
    EXPECT_TRUE(client.SetMainComment(nullptr)) << robot.Report();
  }
  EXPECT_STREQ(client.GetMainComment(), "Zweiter");
}

TEST_F(Client, TestingAGoodAndADamagedArchive) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  std::vector<zkui::MessageBoxSeen> boxes;
  EXPECT_TRUE(WithRobot([&] { return client.TestArchiv(); }, IDOK, &boxes));
  EXPECT_TRUE(boxes.empty());
  // A byte of a.txt's data changed: the CRC no longer holds.
  auto bytes = zktest::ReadFile(archive);
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin("a.txt"), std::end("a.txt") - 1);
  ASSERT_NE(at, bytes.end());
  const std::string stored(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t data = stored.find("alpha");
  if (data != std::string::npos) bytes[data] ^= 0x20;
  else bytes[(at - bytes.begin()) + 8] ^= 0x55;
  zktest::WriteFile(archive, bytes);
  EXPECT_FALSE(WithRobot([&] { return client.TestArchiv(); }, -IDOK, &boxes));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Client, TheRepairReportNamesTheSavedEntriesUnderBothHeadings) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  // The repair works from the damage protection.
  ASSERT_TRUE(WithRobot([&] { return client.AddDamageShieldrix(); }));
  std::vector<zkui::MessageBoxSeen> boxes;
  ArchivInfoBlock info{};
  client.GetArchivInfo(info);
  EXPECT_NE(info.dwRecoveryLevel, 0u);
  EXPECT_EQ(host.Take().size(), 1u);
  const fs::path repaired = dir.path() / "repaired.zip";
  ASSERT_TRUE(WithRobot([&] { return client.RepairArchiv(repaired.string().c_str()); }, IDOK, &boxes))
      << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_TRUE(host.Take().empty());
  EXPECT_EQ(RunPeer("unzip -tq repaired.zip", dir.path()), 0);
  const std::string report = Slurp(dir.path() / "repaired.zip.log");
  const std::string expected = "Reparaturbericht f\xfcr die Datei '" + archive +
                               "'\r\n\r\nGerettete Dateien:\r\n------------------\r\n";
  EXPECT_EQ(report.substr(0, expected.size()), expected) << report;
  for (const char* name : {"a.txt\r\n", "b.txt\r\n", "c.txt\r\n"}) EXPECT_NE(report.find(name), std::string::npos) << name;
  const std::string lost = "\r\n\r\nZerst\xf6rte Dateien:\r\n------------------\r\n";
  ASSERT_GE(report.size(), lost.size());
  EXPECT_EQ(report.substr(report.size() - lost.size()), lost) << "nothing lost";
  ASSERT_TRUE(WithRobot([&] { return client.StripDamageShieldrix(); }));
  client.GetArchivInfo(info);
  EXPECT_EQ(info.dwRecoveryLevel, 0u);
}

// A request filled by the host: its defaults make a ZIP archive of one file; GZIP takes one file
// only, two show the box before anything is sent to the control.
TEST_F(Client, CompressingByARequest) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  const std::string a = (dir.path() / "src" / "a.txt").string(), b = (dir.path() / "src" / "b.txt").string();
  const struct {
    int format;
    std::vector<std::string> files;
    const char* archive;
    bool made;
    const char* peer;  // lists or unpacks what was made
    std::string expected;
  } cases[] = {
      {1, {a}, "one.zip", true, "unzip -p one.zip a.txt", "alpha\n"},
      {1, {a, b}, "two.zip", true, "unzip -Z1 two.zip", "a.txt\nb.txt\n"},
      {8, {a}, "one.gz", true, "gzip -dc one.gz", "alpha\n"},
      {8, {a, b}, "two.gz", false, nullptr, ""},
  };
  for (const auto& c : cases) {
    CompressRequest job;
    job.nFormat = c.format;
    job.nFlags = 2;  // no progress dialog
    job.hParentWnd = host.m_hWnd;
    for (const auto& f : c.files) job.files.Add(f.c_str());
    job.strArchivName = (dir.path() / "made" / c.archive).string().c_str();
    std::vector<zkui::MessageBoxSeen> boxes;
    EXPECT_EQ(WithRobot([&] { return client.CompressWithOptions(job); }, IDOK, &boxes), c.made ? TRUE : FALSE)
        << c.archive;
    EXPECT_EQ(fs::exists(dir.path() / "made" / c.archive), c.made) << c.archive;
    if (c.made) {
      std::string out;
      EXPECT_EQ(RunPeer(c.peer, dir.path() / "made", &out), 0) << c.archive;
      EXPECT_EQ(out, c.expected) << c.archive;
      EXPECT_TRUE(boxes.empty()) << c.archive;
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Mit diesem Archivformat kann nur eine Datei komprimiert werden !");
    }
  }
  // Nothing is reopened or told, and the source files stay.
  EXPECT_TRUE(client.GetArchivName().IsEmpty());
  EXPECT_TRUE(host.Take().empty());
  EXPECT_TRUE(fs::exists(a));
}

// The wizard's values carried out without showing it: a new archive named after the files'
// folder in the compress folder, reopened, and the host told of the folder and the archive.
TEST_F(Client, CompressingByTheWizardWithoutShowingIt) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  client.m_strCompressFolder = out.string().c_str();
  CStringArray files;
  files.Add((dir.path() / "src" / "a.txt").string().c_str());
  files.Add((dir.path() / "src" / "docs").string().c_str());
  ASSERT_TRUE(WithRobot([&] { return client.CompressByWizard(files, "", 4); }));
  const std::string made = (out / "src").string();
  EXPECT_EQ(lstrcmpiA(client.GetArchivName(), made.c_str()), 0) << static_cast<LPCSTR>(client.GetArchivName());
  std::string list;
  EXPECT_EQ(RunPeer("unzip -Z1 src", out, &list), 0);
  EXPECT_NE(list.find("a.txt\n"), std::string::npos) << list;
  EXPECT_NE(list.find("docs/c.txt\n"), std::string::npos) << list;
  ArchivInfoBlock info{};
  client.GetArchivInfo(info);
  EXPECT_EQ(info.dwFileFormat2, 1u);
  const auto seen = host.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_FOLDER));
  EXPECT_EQ(lstrcmpiA(seen[0].text.c_str(), out.string().c_str()), 0) << seen[0].text;
  EXPECT_EQ(seen[1].kind, static_cast<WPARAM>(KVX_LOCATION_ARCHIVE));
  // Adding to the open archive: its format is the control's.
  zktest::WriteText(dir.path() / "src" / "new.txt", "new\n");
  CStringArray more;
  more.Add((dir.path() / "src" / "new.txt").string().c_str());
  ASSERT_TRUE(WithRobot([&] { return client.CompressByWizard(more, "", 4); }));
  EXPECT_EQ(RunPeer("unzip -p src new.txt", out, &list), 0);
  EXPECT_EQ(list, "new\n");
}

// A backup run: the first makes a ZIP self-extractor with the set's files, the next adds to it;
// each appends a section to the log beside the set. A damaged set shows its box.
TEST_F(Client, RunningABackupSet) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  const fs::path sets = dir.path() / "sets";
  fs::create_directories(sets);
  Kmp3BackupSet set;
  set.strArchive = (dir.path() / "backup" / "daily.exe").string().c_str();
  set.files.Add((dir.path() / "src" / "a.txt").string().c_str());
  set.files.Add((dir.path() / "src" / "docs").string().c_str());
  set.bIncludeSubfolders = 1;
  set.nMethod = 0;
  fs::create_directories(dir.path() / "backup");
  const std::string setPath = (sets / "Daily.kbs").string();
  ASSERT_TRUE(Kmp3WriteBackupSet(setPath.c_str(), set));
  ASSERT_TRUE(WithRobot([&] { return client.RunBackupSet(setPath.c_str()); }));
  std::string list;
  RunPeer("unzip -Z1 daily.exe", dir.path() / "backup", &list);
  EXPECT_NE(list.find("a.txt\n"), std::string::npos) << list;
  EXPECT_NE(list.find("docs/c.txt\n"), std::string::npos) << list;
  std::string content;
  EXPECT_EQ(RunPeer("unzip -p daily.exe docs/c.txt", dir.path() / "backup", &content) <= 1, true);
  EXPECT_EQ(content, "charlie\n");
  const std::string log = Slurp(sets / "Daily.kbl");
  const std::string stars(68, '*');
  EXPECT_EQ(log.substr(0, 4 + stars.size() + 2), "\r\n\r\n" + stars + "\r\n") << log;
  EXPECT_NE(log.find("******* Kompra Backup - "), std::string::npos);
  const std::string a = (dir.path() / "src" / "a.txt").string() + "\r\n";
  const std::string c = (dir.path() / "src" / "docs" / "c.txt").string() + "\r\n";
  EXPECT_NE(log.find(a), std::string::npos) << log;
  EXPECT_NE(log.find(c), std::string::npos) << log;
  // The second run adds to the archive and appends a second section.
  zktest::WriteText(dir.path() / "src" / "docs" / "d.txt", "delta\n");
  ASSERT_TRUE(WithRobot([&] { return client.RunBackupSet(setPath.c_str()); }));
  RunPeer("unzip -p daily.exe docs/d.txt", dir.path() / "backup", &content);
  EXPECT_EQ(content, "delta\n");
  const std::string twice = Slurp(sets / "Daily.kbl");
  EXPECT_EQ(twice.substr(0, log.size()), log);
  EXPECT_NE(twice.find("******* Kompra Backup - ", log.size()), std::string::npos);
  // Nothing of the client changed and nothing was told.
  EXPECT_TRUE(client.GetArchivName().IsEmpty());
  EXPECT_TRUE(host.Take().empty());
  // A damaged set.
  zktest::WriteText(sets / "Broken.kbs", "\x05" "ab");
  std::vector<zkui::MessageBoxSeen> boxes;
  EXPECT_FALSE(WithRobot([&] { return client.RunBackupSet((sets / "Broken.kbs").string().c_str()); }, IDOK, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("ist kein g\xfcltiges Backup-Set"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("Broken.kbs"), std::string::npos) << boxes[0].text;
  EXPECT_FALSE(fs::exists(sets / "Broken.kbl"));
}

// The drivers of a finished wizard: a new archive into a folder that does not exist yet (made
// with its parents), and a self-extractor made from the open archive, which stays open.
TEST_F(Client, TheWizardDriversCarryOutTheSheet) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  CKmp3DlgWizSheet sheet(&client, nullptr, 0);
  sheet.m_files.Add((dir.path() / "src" / "b.txt").string().c_str());
  const fs::path deep = dir.path() / "new" / "deeper" / "b.zip";
  sheet.m_strArchivName = deep.string().c_str();
  sheet.m_nFormat = 1;
  sheet.m_bSfx = 0;
  sheet.m_bNewArchive = 1;
  sheet.m_strPassword.Empty();
  ASSERT_TRUE(WithRobot([&] { return client.RunCompress(&sheet); }));
  std::string out;
  EXPECT_EQ(RunPeer("unzip -p b.zip b.txt", deep.parent_path(), &out), 0);
  EXPECT_EQ(out, "bravo bravo\n");
  EXPECT_EQ(lstrcmpiA(client.GetArchivName(), deep.string().c_str()), 0);
  EXPECT_EQ(host.Take().size(), 2u);
  // The open archive becomes a self-extractor; only the folder is told.
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  CKmp3DlgWizSheet sfx(&client, nullptr, 0);
  const fs::path exe = dir.path() / "sfx" / "a.exe";
  sfx.m_strArchivName = exe.string().c_str();
  sfx.m_nFormat = 1;
  sfx.m_bSfxFromArchive = 1;
  sfx.m_nSfxType = 0;
  sfx.m_nSfxSystem = 2;
  sfx.m_nVolumeSize = 0;
  ASSERT_TRUE(WithRobot([&] { return sfx.RunOperation(); }));
  EXPECT_EQ(RunPeer("unzip -p a.exe docs/c.txt", exe.parent_path(), &out) <= 1, true);
  EXPECT_EQ(out, "charlie\n");
  EXPECT_EQ(client.GetArchivName(), CString(archive.c_str()));
  const auto seen = host.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_FOLDER));
  EXPECT_EQ(lstrcmpiA(seen[0].text.c_str(), exe.parent_path().string().c_str()), 0) << seen[0].text;
}

// A cabinet makes no self-extractor: the wizard is not shown.
TEST_F(Client, NoSelfExtractorWizardForACabinet) {
  ASSERT_EQ(RunPeer("(cd src && gcab -c ../a.cab a.txt b.txt)", dir.path()), 0);
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv((dir.path() / "a.cab").string().c_str(), TRUE));
  std::vector<zkui::MessageBoxSeen> boxes;
  EXPECT_FALSE(WithRobot([&] { return client.CreateSfxByWizard(); }, IDOK, &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "SFX nicht moeglich");
}

TEST_F(Client, CheckingFilesByFormatMaskAndSelfExtractorQuestion) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  zktest::WriteText(dir.path() / "plain.txt", "no archive at all");
  fs::copy_file(archive, dir.path() / "sfx.exe");
  fs::copy_file(archive, dir.path() / "SFX2.EXE");
  EXPECT_TRUE(client.CheckArchivFile(archive.c_str()));
  EXPECT_FALSE(client.CheckArchivFile((dir.path() / "plain.txt").string().c_str()));
  CKmp3ArchivClient noZip(0x2);
  ASSERT_TRUE(noZip.CreateControl());
  EXPECT_FALSE(noZip.CheckArchivFile(archive.c_str()));

  std::vector<zkui::MessageBoxSeen> boxes;
  EXPECT_FALSE(WithRobot([&] { return client.CheckArchivFile((dir.path() / "sfx.exe").string().c_str()); }, IDNO,
                         &boxes));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Diese Datei ist ein selbstextrahierendes Archiv. Soll das Archiv angezeigt werden ?");
  EXPECT_TRUE(WithRobot([&] { return client.CheckArchivFile((dir.path() / "sfx.exe").string().c_str()); }, IDYES));
  EXPECT_TRUE(WithRobot([&] { return client.CheckArchivFile((dir.path() / "SFX2.EXE").string().c_str()); }, IDNO,
                        &boxes));
  EXPECT_TRUE(boxes.empty()) << "capitals do not ask";
}

TEST_F(Client, FindingTheFirstValidFolderUpwards) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  EXPECT_TRUE(client.FindValidFolder("docs\\b\\c", TRUE));
  EXPECT_STREQ(client.GetRelativeFolder(), "docs");
  EXPECT_TRUE(client.FindValidFolder("x\\y\\z", FALSE));
  EXPECT_STREQ(client.GetRelativeFolder(), "docs") << "not stored";
  EXPECT_TRUE(client.FindValidFolder("x\\y\\z", TRUE));
  EXPECT_STREQ(client.GetRelativeFolder(), "");

  // The listing of the relative folder.
  client.m_strRelativeFolder = "docs";
  VARIANT listing;
  ::VariantInit(&listing);
  ASSERT_TRUE(client.EnumObjects(&listing, 0, nullptr));
  ASSERT_EQ(listing.vt, VT_DISPATCH);
  ctltest::Var count = ctltest::Get(listing.pdispVal, L"Count");
  EXPECT_EQ(count.v.lVal, 2) << "the parent link and c.txt";
  ::VariantClear(&listing);
}

// The doors through the extract and split dialogs, each from the settings' defaults.
class DialogDoors : public Client {
 protected:
  void SetUp() override {
    ResetSettings();
    Client::SetUp();
  }
  void TearDown() override {
    Client::TearDown();
    ResetSettings();
  }
  static void ResetSettings() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, KMP3_SETTINGS_KEY);
    g_kmp3Settings.~CKmp3Settings();
    new (&g_kmp3Settings) CKmp3Settings;
  }
  // Each extracted file with the bytes it must have; absent ones must not be there.
  static void ExpectFiles(const fs::path& folder, const std::vector<std::pair<const char*, const char*>>& files,
                          const std::vector<const char*>& absent, const char* what) {
    for (const auto& f : files) EXPECT_EQ(Slurp(folder / f.first), f.second) << what << ": " << f.first;
    for (const char* a : absent) EXPECT_FALSE(fs::exists(folder / a)) << what << ": " << a;
  }
  void ExpectFolderTold(const fs::path& folder, const char* what) {
    const auto seen = host.Take();
    ASSERT_EQ(seen.size(), 1u) << what;
    EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_FOLDER)) << what;
    EXPECT_EQ(lstrcmpiA(seen[0].text.c_str(), folder.string().c_str()), 0) << what << ": " << seen[0].text;
  }
};

// The dialog's choice decides what goes to the control and where the files land: all entries
// always with their paths from the archive's root, given entries and masks below the folder the
// host shows without it; without given entries their choice is disabled.
TEST_F(DialogDoors, ExtractingByTheDialogsChoice) {
  const struct {
    const char* what;
    Entries entries;
    const char* relative;
    int choice;  // -1 the dialog's own
    const char* masks;
    bool structure;
    std::vector<std::pair<const char*, const char*>> files;
    std::vector<const char*> absent;
  } cases[] = {
      {"no entries: the whole archive", {}, "docs", -1, nullptr, true,
       {{"a.txt", "alpha\n"}, {"b.txt", "bravo bravo\n"}, {"docs/c.txt", "charlie\n"}}, {"c.txt"}},
      {"given entries below the shown folder", {{"docs\\c.txt", 0}}, "docs", -1, nullptr, true,
       {{"c.txt", "charlie\n"}}, {"a.txt", "docs"}},
      {"two masks and an empty piece", {{"a.txt", 0}}, "docs", 2, "docs\\c.*;;b.txt", true,
       {{"c.txt", "charlie\n"}, {"b.txt", "bravo bravo\n"}}, {"a.txt", "docs"}},
      {"a folder without its structure", {{"docs", 1}}, "", 0, nullptr, false, {{"c.txt", "charlie\n"}},
       {"docs", "a.txt"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    CKmp3ArchivClient client(0);
    ASSERT_TRUE(client.CreateControl());
    ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
    client.m_strRelativeFolder = c.relative;
    const fs::path target = dir.path() / ("out" + std::to_string(++n));
    fs::create_directories(target);
    client.m_strExtractFolder = target.string().c_str();
    std::string shown;
    bool selectedEnabled = false, allChosen = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Then([&](HWND w) {
      shown = zkui::Robot::ItemText(w, IDC_KMP3_EXT_TARGET);
      selectedEnabled = Enabled(w, IDC_KMP3_EXT_SELECTED);
      allChosen = Checked(w, IDC_KMP3_EXT_ALL);
      return true;
    });
    if (c.choice == 0) robot.Check(IDC_KMP3_EXT_SELECTED, true);
    if (c.choice == 2) robot.Check(IDC_KMP3_EXT_NAMED, true).Type(IDC_KMP3_EXT_MASKS, c.masks);
    if (!c.structure) robot.Check(IDC_KMP3_EXT_STRUCTURE, false);
    robot.Click(IDOK).Start();
    ASSERT_TRUE(client.ExtractWithDialog(c.entries.names, c.entries.folders, 0)) << c.what << robot.Report();
    EXPECT_EQ(shown, target.string()) << c.what;
    EXPECT_EQ(selectedEnabled, c.entries.names.GetSize() > 0) << c.what;
    EXPECT_EQ(allChosen, c.entries.names.GetSize() == 0) << c.what;
    ExpectFiles(target, c.files, c.absent, c.what);
    ExpectFolderTold(target, c.what);
    EXPECT_STREQ(client.m_strExtractFolder, target.string().c_str()) << c.what;
  }
}

// Without the dialog its values are taken as the settings give them, in the remembered folder;
// option 2 asks before overwriting whatever the setting says.
TEST_F(DialogDoors, ExtractingWithoutShowingTheDialog) {
  g_kmp3Settings.m_bPromptOverwrite = 0;
  g_kmp3Settings.SaveExtract();
  const struct {
    int options;
    bool asked;
    const char* kept;  // a.txt afterwards
  } cases[] = {{6, true, "old\n"}, {4, false, "alpha\n"}};
  for (const auto& c : cases) {
    CKmp3ArchivClient client(0);
    ASSERT_TRUE(client.CreateControl());
    ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
    const fs::path target = dir.path() / ("quiet" + std::to_string(c.options));
    zktest::WriteText(target / "a.txt", "old\n");
    client.m_strExtractFolder = target.string().c_str();
    bool asked = false;
    zkui::Robot robot;
    // The control's question for the existing file: No keeps it.
    robot.WaitFor(2511).Then([&](HWND) { return asked = true; }).Click(IDNO);
    robot.Start();
    ASSERT_TRUE(client.ExtractWithDialog(CStringArray(), CWordArray(), c.options)) << c.options;
    EXPECT_EQ(asked, c.asked) << c.options;
    ExpectFiles(target, {{"a.txt", c.kept}, {"b.txt", "bravo bravo\n"}, {"docs/c.txt", "charlie\n"}}, {},
                c.asked ? "asked" : "not asked");
    ExpectFolderTold(target, "quiet");
  }
}

// Cancel does nothing; without a remembered folder the dialog offers the personal folder.
TEST_F(DialogDoors, CancellingTheExtractDialog) {
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  char personal[MAX_PATH + 1] = {};
  ASSERT_TRUE(TvoGetSpecialFolderPath(nullptr, 5, personal, sizeof personal));
  for (int door = 0; door < 2; ++door) {
    client.m_strExtractFolder.Empty();
    std::string shown;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Then([&](HWND w) {
      shown = zkui::Robot::ItemText(w, IDC_KMP3_EXT_TARGET);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    CStringArray archives;
    archives.Add(archive.c_str());
    EXPECT_FALSE(door ? client.ExtractArchives(archives) : client.ExtractWithDialog(CStringArray(), CWordArray(), 0))
        << robot.Report();
    EXPECT_EQ(shown, personal) << door;
    EXPECT_TRUE(host.Take().empty()) << door;
  }
}

// Whole archives of three formats into one folder: always with their folders and asking before
// replacing, whatever the two boxes say (which are remembered all the same); one notification.
// An archive that cannot be read ends the run with one box.
TEST_F(DialogDoors, ExtractingWholeArchives) {
  zktest::WriteText(dir.path() / "t" / "t1.txt", "tango\n");
  zktest::WriteText(dir.path() / "t" / "sub" / "t2.txt", "tango two\n");
  ASSERT_EQ(RunPeer("(cd t && tar -cf ../t.tar t1.txt sub)", dir.path()), 0);
  zktest::WriteText(dir.path() / "k" / "k1.txt", "kilo\n");
  ASSERT_EQ(RunPeer("(cd k && gcab -c ../k.cab k1.txt)", dir.path()), 0);
  CStringArray archives;
  for (const char* a : {"a.zip", "t.tar", "k.cab"}) archives.Add((dir.path() / a).string().c_str());
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  const fs::path target = dir.path() / "all";
  fs::create_directories(target);
  client.m_strExtractFolder = target.string().c_str();
  bool selected = true, named = true, masks = true, all = false;
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Then([&](HWND w) {
      selected = Enabled(w, IDC_KMP3_EXT_SELECTED);
      named = Enabled(w, IDC_KMP3_EXT_NAMED);
      masks = Enabled(w, IDC_KMP3_EXT_MASKS);
      all = Checked(w, IDC_KMP3_EXT_ALL);
      return true;
    });
    robot.Check(IDC_KMP3_EXT_STRUCTURE, false).Check(IDC_KMP3_EXT_OVERWRITE, false).Click(IDOK).Start();
    ASSERT_TRUE(client.ExtractArchives(archives)) << robot.Report();
  }
  EXPECT_FALSE(selected);
  EXPECT_FALSE(named);
  EXPECT_FALSE(masks);
  EXPECT_TRUE(all);
  ExpectFiles(target,
              {{"a.txt", "alpha\n"}, {"docs/c.txt", "charlie\n"}, {"t1.txt", "tango\n"},
               {"sub/t2.txt", "tango two\n"}, {"k1.txt", "kilo\n"}},
              {"c.txt", "t2.txt"}, "whole archives");
  ExpectFolderTold(target, "whole archives");
  EXPECT_EQ(g_kmp3Settings.m_bCreateFolders, 0);
  EXPECT_EQ(g_kmp3Settings.m_bPromptOverwrite, 0);
  EXPECT_TRUE(client.GetArchivName().IsEmpty());

  // Again over one of the files: the control asks although the box is off.
  fs::remove_all(target);
  zktest::WriteText(target / "a.txt", "old\n");
  {
    bool asked = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Click(IDOK);
    robot.WaitFor(2511).Then([&](HWND) { return asked = true; }).Click(IDNO);
    robot.Start();
    ASSERT_TRUE(client.ExtractArchives(archives)) << robot.Report();
    EXPECT_TRUE(asked);
  }
  ExpectFiles(target, {{"a.txt", "old\n"}, {"docs/c.txt", "charlie\n"}, {"k1.txt", "kilo\n"}}, {}, "again");
  ExpectFolderTold(target, "again");

  // A damaged archive in the list: one box, FALSE, nothing told.
  zktest::WriteText(dir.path() / "bad.zip", "PK\x03\x04 no archive");
  CStringArray bad;
  bad.Add((dir.path() / "bad.zip").string().c_str());
  bad.Add((dir.path() / "k.cab").string().c_str());
  std::vector<zkui::MessageBoxSeen> boxes;
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_EXT_TREE).Click(IDOK).Start();
    EXPECT_FALSE(client.ExtractArchives(bad)) << robot.Report();
    zkui::PumpFor(50);
    for (const auto& b : robot.Boxes())
      if (b.caption == kCaption) boxes.push_back(b);
  }
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(host.Take().empty());
}

// A file cut into volumes of the chosen size: the pieces joined again are a ZIP self-extractor
// the peer unpacks to the same bytes. The host is told of the folder and of the client's archive
// (none: the target becomes it; an open one stays).
TEST_F(DialogDoors, SplittingAFileIntoVolumes) {
  std::vector<unsigned char> data(800000);
  unsigned state = 12345;
  for (auto& b : data) {
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 23);
  }
  const fs::path big = dir.path() / "src" / "big.bin";
  zktest::WriteFile(big, data);
  const struct {
    int volume;  // index in the dialog's list
    const char* name;
    bool openArchive;
    bool severalPieces;
  } cases[] = {{0, "disks", false, true}, {12, "cd", true, false}};
  for (const auto& c : cases) {
    CKmp3ArchivClient client(0);
    ASSERT_TRUE(client.CreateControl());
    if (c.openArchive) {
      ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
    }
    host.Take();
    const fs::path out = dir.path() / c.name;
    fs::create_directories(out);
    client.m_strCompressFolder = out.string().c_str();
    const fs::path target = out / "big.exe";
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_SPLIT_TARGET).Pick(IDC_KMP3_SPLIT_SYSTEM, 2).Pick(IDC_KMP3_SPLIT_VOLUME, c.volume);
    robot.Type(IDC_KMP3_SPLIT_TARGET, target.string()).Click(IDOK).Start();
    ASSERT_TRUE(client.SplitFile(big.string().c_str())) << c.name << robot.Report();
    // The pieces: big.exe, big.ex2, big.ex3, ...; all but the last of the volume size. Each
    // after the first starts with a marker block of 28 bytes.
    std::vector<std::vector<unsigned char>> pieces;
    pieces.push_back(zktest::ReadFile(target));
    for (int k = 2; fs::exists(out / ("big.ex" + std::to_string(k))); ++k)
      pieces.push_back(zktest::ReadFile(out / ("big.ex" + std::to_string(k))));
    EXPECT_EQ(pieces.size() > 1, c.severalPieces) << c.name << ": " << pieces.size();
    std::vector<unsigned char> joined = pieces[0];
    for (size_t k = 1; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k - 1].size(), 362496u) << c.name << " piece " << k;
      ASSERT_GT(pieces[k].size(), 28u);
      joined.insert(joined.end(), pieces[k].begin() + 28, pieces[k].end());
    }
    const std::string whole = std::string(c.name) + "-joined.exe", unpacked = std::string(c.name) + "-unpacked";
    zktest::WriteFile(dir.path() / whole, joined);
    EXPECT_EQ(RunPeer("7zz x -y -o" + unpacked + " " + whole + " >/dev/null", dir.path()), 0) << c.name;
    EXPECT_TRUE(zktest::ReadFile(dir.path() / unpacked / "big.bin") == data) << c.name;
    const auto seen = host.Take();
    ASSERT_EQ(seen.size(), 2u) << c.name;
    EXPECT_EQ(seen[0].kind, static_cast<WPARAM>(KVX_LOCATION_FOLDER));
    EXPECT_EQ(lstrcmpiA(seen[0].text.c_str(), out.string().c_str()), 0) << seen[0].text;
    EXPECT_EQ(seen[1].kind, static_cast<WPARAM>(KVX_LOCATION_ARCHIVE));
    EXPECT_EQ(seen[1].text, c.openArchive ? archive : std::string()) << c.name;
    EXPECT_EQ(std::string(client.GetArchivName()), c.openArchive ? archive : target.string()) << c.name;
    EXPECT_STREQ(client.m_strCompressFolder, out.string().c_str());
  }
  // Cancel: nothing made or told, the compress folder as it was.
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  client.m_strCompressFolder = (dir.path() / "src").string().c_str();
  zkui::Robot robot;
  robot.WaitFor(IDC_KMP3_SPLIT_TARGET).Click(IDCANCEL).Start();
  EXPECT_FALSE(client.SplitFile(big.string().c_str())) << robot.Report();
  EXPECT_FALSE(fs::exists(dir.path() / "src" / "big.exe"));
  EXPECT_TRUE(host.Take().empty());
  EXPECT_STREQ(client.m_strCompressFolder, (dir.path() / "src").string().c_str());
}

// The host's selection as names for the control.
class Expand : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"Data\\a.txt", "Data\\b.txt", "Data\\x.doc", "Data\\Pics\\1.jpg", "Data\\Pics\\Old\\2.jpg",
                          "Data\\Pics\\Old\\n.txt", "Data\\Sub\\c.txt", "Other\\d.txt", "Data2\\Sub\\c.txt"})
      zktest::WriteText(dir.path() / f, f);
    base = (dir.path() / "Data").string();
  }
  std::string P(const char* relative) { return (dir.path() / relative).string(); }
  std::vector<std::string> Run(std::vector<std::string> files, const std::string& given, BOOL sub = TRUE,
                               BOOL archiveOnly = FALSE) {
    CString baseFolder = given.c_str();
    return Run(files, baseFolder, sub, archiveOnly);
  }
  std::vector<std::string> Run(std::vector<std::string> files, CString& baseFolder, BOOL sub = TRUE,
                               BOOL archiveOnly = FALSE) {
    CStringArray in, out;
    for (const auto& f : files) in.Add(f.c_str());
    CKmp3ArchivClient::ExpandFileList(in, out, baseFolder, sub, archiveOnly);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < out.GetSize(); ++i) names.push_back(static_cast<LPCSTR>(out[i]));
    std::sort(names.begin(), names.end());
    return names;
  }
  zktest::TempDir dir;
  std::string base;
};

using V = std::vector<std::string>;

TEST_F(Expand, FilesOfOneFolderAreNamedFromIt) {
  CString b;
  EXPECT_EQ(Run({P("Data\\a.txt"), P("Data\\b.txt")}, b), (V{"a.txt", "b.txt"}));
  EXPECT_STREQ(b, base.c_str());
}

TEST_F(Expand, FoldersAndMasksWithAndWithoutSubfolders) {
  CString b;
  EXPECT_EQ(Run({P("Data\\Pics")}, base), (V{"Pics\\1.jpg", "Pics\\Old\\2.jpg", "Pics\\Old\\n.txt"}));
  EXPECT_EQ(Run({P("Data\\Pics")}, base, FALSE), (V{"Pics\\1.jpg"}));
  EXPECT_EQ(Run({P("Data\\*.txt")}, base),
            (V{"Pics\\Old\\n.txt", "Sub\\c.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(Run({P("Data\\*.txt")}, base, FALSE), (V{"a.txt", "b.txt"}));
}

TEST_F(Expand, AFileBelowTheBaseFolderKeepsItsSubfolderOnlyWhenTheBaseWasGiven) {
  CString b(base.c_str());
  EXPECT_EQ(Run({P("Data\\a.txt"), P("Data\\Sub\\c.txt")}, b), (V{"Sub\\c.txt", "a.txt"}));
  EXPECT_STREQ(b, base.c_str());
  CString none;
  EXPECT_EQ(Run({P("Data\\a.txt"), P("Data\\Sub\\c.txt")}, none), (V{P("Data\\Sub\\c.txt"), P("Data\\a.txt")}));
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(Expand, FilesOutsideTheBaseFolderSwitchToFullPaths) {
  CString b;
  EXPECT_EQ(Run({P("Data\\a.txt"), P("Other\\d.txt")}, b), (V{P("Data\\a.txt"), P("Other\\d.txt")}));
  EXPECT_TRUE(b.IsEmpty());
  // A folder after the switch is collected with full paths too.
  EXPECT_EQ(Run({P("Other\\d.txt"), P("Data\\Sub")}, b), (V{P("Data\\Sub\\c.txt"), P("Other\\d.txt")}));
}

// A sibling whose name starts with the base folder's lies outside it.
TEST_F(Expand, ASiblingFolderWithTheSameStartIsOutside) {
  CString b(base.c_str());
  EXPECT_EQ(Run({P("Data\\a.txt"), P("Data2\\Sub\\c.txt")}, b), (V{P("Data2\\Sub\\c.txt"), P("Data\\a.txt")}));
  EXPECT_TRUE(b.IsEmpty());
  CString again(base.c_str());
  EXPECT_EQ(Run({P("Data2\\Sub")}, again), (V{P("Data2\\Sub\\c.txt")}));
}

TEST_F(Expand, AMissingEntryYieldsNothing) {
  EXPECT_EQ(Run({P("Data\\gone.txt"), P("Data\\a.txt")}, base), (V{"a.txt"}));
}

}  // namespace
