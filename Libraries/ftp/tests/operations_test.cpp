// The FTP client's operations on a connected pyftpdlib server on 127.0.0.1: transfers compared
// byte for byte on both sides, the host's change notifications, folders and names, and files
// opened with a program whose changes are offered back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PortixClient.h"
#include "FtpResources.h"
#include "PortixDragSource.h"
#include <shellapi.h>
#include "client_support.h"
#include "framework/fw_thread.h"
#include "kvx_fileop.h"
#include "kvx_fileoprecords.h"
#include "kvx_test_host.h"
#include "ui_harness.h"
#include "zk_unusable_drops.h"

namespace {

namespace fs = std::filesystem;
using ftpclienttest::CRecorder;
using ftpclienttest::Site;
using ftpclienttest::WaitForLogin;

CWinApp g_app("FTP-Test");

const auto* const g_library = ::testing::AddGlobalTestEnvironment(new kvxtest::Library);

using kvxtest::CHostWindow;
using kvxtest::Posted;

std::string Text(const fs::path& p) { return ctltest::Slurp(p); }


// A file of every byte value, so that an ASCII transfer would show.
std::string Binary(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

CStringArray* Names(CStringArray& array, std::initializer_list<std::string> names) {
  array.RemoveAll();
  for (const auto& n : names) array.Add(n.c_str());
  return &array;
}

std::string WindowsPath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string Boxes(const zkui::Robot& robot) {
  std::string out;
  for (const auto& b : robot.Boxes()) out += "[" + b.text + "]";
  return out;
}

class PortixOperations : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "Portix20.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ASSERT_TRUE(host.Make());
    g_app.m_pMainWnd = &host;
    server = std::make_unique<ftptest::CFtpServer>(dir.path());
    location = "ftp://127.0.0.1/";
    local = dir.path() / "lokal";
    fs::create_directories(local);
    g_ftpSettings.LoadOnce();
    g_ftpSettings.m_nDataType = ftpDataType_Binary;
    g_ftpSettings.m_bAskBeforeOverwrite = FALSE;
    client.SetNotify(&notify);
    ASSERT_TRUE(client.CreateControl());
    ASSERT_TRUE(client.Connect(Site(server->Port(), "geheim")));
    ASSERT_TRUE(WaitForLogin(notify));
    ASSERT_TRUE(client.IsConnected());
    // As the host does after the login: the server's folder, whose style the listings follow.
    CString start;
    ASSERT_TRUE(client.GetWorkingDirectory(start));
    EXPECT_STREQ(start, "/");
  }
  void TearDown() override {
    client.Close();
    g_app.m_pMainWnd = nullptr;
    host.DestroyWindow();
    ComApartment::TearDown();
  }
  const fs::path& Root() const { return server->Root(); }

  zktest::TempDir dir;
  std::unique_ptr<ftptest::CFtpServer> server;
  std::string location;
  fs::path local;
  CHostWindow host;
  CRecorder notify;
  CPortixClient client;
  CStringArray names;
};

TEST_F(PortixOperations, UploadsFromTheFirstNamesFolderAndTellsTheHost) {
  const std::string a = Binary(70000), b = "zweite Datei\r\n";
  zktest::WriteText(local / "a.bin", a);
  zktest::WriteText(local / "b.txt", b);
  zkui::Robot robot;
  robot.Start();
  // Nothing to send: nothing done.
  EXPECT_FALSE(client.SendFiles(location.c_str(), Names(names, {}), "", 4));
  fs::create_directories(Root() / "ziel");
  const std::string target = location + "ziel";
  ASSERT_TRUE(client.SendFiles(target.c_str(),
                               Names(names, {(local / "a.bin").string(), (local / "b.txt").string()}), "", 4));
  EXPECT_EQ(Text(Root() / "ziel" / "a.bin"), a);
  EXPECT_EQ(Text(Root() / "ziel" / "b.txt"), b);
  EXPECT_STREQ(client.m_pathCurrentDir, "/ziel");
  EXPECT_EQ(host.Take(), (std::vector<Posted>{{KVX_LOCATION_FTP, target}}));
  EXPECT_TRUE(fs::exists(local / "a.bin"));

  // Moving: the sources go, and their folder is announced by its full path.
  zktest::WriteText(local / "c.txt", "dritte");
  ASSERT_TRUE(client.SendFiles(location.c_str(), Names(names, {"c.txt"}), local.string().c_str(), 5));
  EXPECT_EQ(Text(Root() / "c.txt"), "dritte");
  EXPECT_FALSE(fs::exists(local / "c.txt"));
  EXPECT_EQ(host.Take(),
            (std::vector<Posted>{{KVX_LOCATION_FTP, location}, {KVX_LOCATION_FOLDER, local.string()}}));
  EXPECT_TRUE(robot.Boxes().empty());
}

TEST_F(PortixOperations, DownloadsIntoTheTargetAndMovesOnlyWithTheFlag) {
  struct Case {
    DWORD flags;
    bool moved;
  };
  zkui::Robot robot;
  robot.Start();
  for (const Case c : {Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(c.flags);
    const std::string data = Binary(50000 + c.flags);
    zktest::WriteText(Root() / "pub" / "daten.bin", data);
    const fs::path target = local / ("ziel" + std::to_string(c.flags));
    fs::create_directories(target);
    const std::string from = location + "pub";
    ASSERT_TRUE(client.ReceiveFiles(from.c_str(), Names(names, {"daten.bin"}), target.string().c_str(), c.flags)) << Boxes(robot);
    EXPECT_EQ(Text(target / "daten.bin"), data);
    EXPECT_EQ(fs::exists(Root() / "pub" / "daten.bin"), !c.moved);
    std::vector<Posted> expected;
    if (c.moved) expected.push_back({KVX_LOCATION_FTP, from});
    expected.push_back({KVX_LOCATION_FOLDER, target.string()});
    EXPECT_EQ(host.Take(), expected);
  }
  // One file into a file of the caller's choice, without dialogs or notifications.
  zktest::WriteText(Root() / "eins.bin", Binary(3000));
  const fs::path one = local / "kopie.bin";
  ASSERT_TRUE(client.ReceiveOneFile(nullptr, location.c_str(), "eins.bin", one.string().c_str(), 3000));
  EXPECT_EQ(Text(one), Binary(3000));
  EXPECT_TRUE(host.Take().empty());
  EXPECT_TRUE(robot.Boxes().empty()) << robot.Boxes()[0].text;
}

TEST_F(PortixOperations, CopiesFromServerToServer) {
  zktest::WriteText(Root() / "von" / "r.bin", Binary(20000));
  fs::create_directories(Root() / "nach");
  CFtpSite second = Site(server->Port(), "geheim");
  const std::string from = location + "von", to = location + "nach";
  zkui::Robot robot;
  robot.Start();
  ASSERT_TRUE(client.ReceiveAndSendFiles(from.c_str(), Names(names, {"r.bin"}), second, to.c_str(), 5)) << Boxes(robot);
  EXPECT_EQ(Text(Root() / "nach" / "r.bin"), Binary(20000));
  EXPECT_FALSE(fs::exists(Root() / "von" / "r.bin"));
  EXPECT_EQ(host.Take(), (std::vector<Posted>{{KVX_LOCATION_FTP, from}, {KVX_LOCATION_FTP, to}}));
  EXPECT_TRUE(robot.Boxes().empty()) << robot.Boxes()[0].text;
}

TEST_F(PortixOperations, DeletesFilesAndFoldersAfterTheControlsQuestion) {
  zktest::WriteText(Root() / "weg.txt", "x");
  zktest::WriteText(Root() / "ordner" / "innen.txt", "y");
  zktest::WriteText(Root() / "bleibt.txt", "z");
  CDWordArray folders;
  folders.Add(0);
  folders.Add(1);
  zkui::Robot robot;
  robot.WaitFor(2201).Click(IDYES).Start();
  ASSERT_TRUE(client.DeleteFiles(location.c_str(), Names(names, {"weg.txt", "ordner"}), &folders)) << Boxes(robot);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(fs::exists(Root() / "weg.txt"));
  EXPECT_FALSE(fs::exists(Root() / "ordner"));
  EXPECT_TRUE(fs::exists(Root() / "bleibt.txt"));
  EXPECT_EQ(host.Take(), (std::vector<Posted>{{KVX_LOCATION_FTP, location}}));
}

// A folder with a link out of it: the delete takes the folder and the link, never what the link
// leads to.
TEST_F(PortixOperations, ADeletedFolderTakesItsLinksNotWhatTheyLeadTo) {
  zktest::WriteText(Root() / "weg" / "a.txt", "a");
  zktest::WriteText(Root() / "wichtig" / "daten.txt", Binary(3000));
  ASSERT_EQ(ctltest::RunPeer("ln -s ../wichtig root/weg/verweis && ln -s .. root/weg/oben", dir.path()), 0);
  CDWordArray folders;
  folders.Add(1);
  zkui::Robot robot;
  robot.WaitFor(2201).Click(IDYES).Start();
  ASSERT_TRUE(client.DeleteFiles(location.c_str(), Names(names, {"weg"}), &folders)) << Boxes(robot);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(fs::exists(Root() / "weg"));
  EXPECT_EQ(Text(Root() / "wichtig" / "daten.txt"), Binary(3000));
  EXPECT_EQ(zktest::FilesBelow(Root()), (std::vector<std::string>{"wichtig/daten.txt"}));
}

TEST_F(PortixOperations, FoldersNamesAndCommands) {
  zkui::Robot robot;
  robot.Start();
  EXPECT_FALSE(client.CreateDirectory(""));
  ASSERT_TRUE(client.CreateDirectory("neu"));
  ASSERT_TRUE(client.CreateDirectory("neu\\tief"));
  EXPECT_TRUE(fs::is_directory(Root() / "neu" / "tief"));
  zktest::WriteText(Root() / "neu" / "alt.txt", "inhalt");
  EXPECT_FALSE(client.RenameFile("", "", ""));
  ASSERT_TRUE(client.RenameFile("\\neu", "alt.txt", "neu.txt"));
  EXPECT_EQ(Text(Root() / "neu" / "neu.txt"), "inhalt");
  EXPECT_FALSE(fs::exists(Root() / "neu" / "alt.txt"));

  ASSERT_TRUE(client.SetWorkingDirectory("\\neu\\tief"));
  EXPECT_STREQ(client.m_pathCurrentDir, "/neu/tief");
  CString folder = "alt";
  ASSERT_TRUE(client.GetWorkingDirectory(folder));
  EXPECT_STREQ(folder, "/neu/tief");
  ASSERT_TRUE(client.SetWorkingDirectory("/neu"));
  VARIANT listing;
  ::VariantInit(&listing);
  ASSERT_TRUE(client.List(&listing, 0, 0));
  ASSERT_EQ(listing.vt, VT_DISPATCH);
  EXPECT_EQ(ctltest::Get(listing.pdispVal, L"Count").Long(), 2);  // "tief" and "neu.txt"
  ::VariantClear(&listing);
  EXPECT_TRUE(client.Quote("NOOP"));
  EXPECT_TRUE(client.SetFileAttributes(location.c_str(), "neu.txt", 0x60000000));
  EXPECT_TRUE(robot.Boxes().empty());

  // Failures of the server: one box each, FALSE, and the folder kept.
  EXPECT_FALSE(client.SetWorkingDirectory("/fehlt"));
  EXPECT_STREQ(client.m_pathCurrentDir, "/neu");
  EXPECT_FALSE(client.CreateDirectory("neu.txt/x"));
  zkui::PumpFor(50);
  EXPECT_EQ(robot.Boxes().size(), 2u);

  // Without a connection the answer stays empty.
  ASSERT_TRUE(client.Logout());
  folder = "alt";
  EXPECT_FALSE(client.GetWorkingDirectory(folder));
  EXPECT_TRUE(folder.IsEmpty());
}

// The editor started on copies of two server files: what it saved is offered back, one question
// a changed file, and uploaded alone when answered Yes.
TEST_F(PortixOperations, EditedCopiesAreOfferedBackWhenTheEditorEnds) {
  zktest::WriteText(Root() / "eins.txt", "erste\n");
  zktest::WriteText(Root() / "zwei.txt", "zweite\n");
  const fs::path temp = local / "temp";
  fs::create_directories(temp);
  client.m_strTempFolder = temp.string().c_str();
  client.m_strEditor = WindowsPath(TEST_EDITOR).c_str();
  client.m_strViewer = client.m_strEditor;

  struct Case {
    const char* change;
    int answer;
    size_t questions;
    const char* second;  // the server's zwei.txt afterwards
  };
  const Case cases[] = {
      {"", IDYES, 0, "zweite\n"},
      {"zwei.txt", IDNO, 1, "zweite\n"},
      {"zwei.txt", IDYES, 1, "zweite\nbearbeitet\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.change) + (c.answer == IDYES ? " yes" : " no"));
    zktest::WriteText(Root() / "zwei.txt", "zweite\n");
    ::SetEnvironmentVariableA("ZK_EDITOR_CHANGE", c.change);
    // The copies' times are read once the editor runs: it saves a while later, as a person does.
    ::SetEnvironmentVariableA("ZK_EDITOR_WAIT", "500");
    zkui::Robot robot(20000);
    robot.AnswerBoxes(c.answer).Start();
    ASSERT_TRUE(client.OpenFiles(location.c_str(), Names(names, {"eins.txt", "zwei.txt"}), 1)) << Boxes(robot);
    EXPECT_EQ(Text(temp / "eins.txt"), "erste\n");
    ASSERT_EQ(client.m_arrWatchThreads.GetSize(), 1);
    // The editor ends; its changes come back through the host's messages.
    for (int i = 0; i < 200 && robot.Boxes().size() < c.questions; ++i) zkui::PumpFor(25);
    zkui::PumpFor(300);
    ASSERT_EQ(robot.Boxes().size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(robot.Boxes()[0].text, "Die Datei '" + (temp / "zwei.txt").string() +
                                           "' wurde ge\xe4ndert. Soll sie auf den FTP-Server \xfc" "bertragen werden?");
    }
    EXPECT_EQ(Text(Root() / "zwei.txt"), c.second);
    EXPECT_EQ(Text(Root() / "eins.txt"), "erste\n");
    host.Take();
    client.StopWatches();
    EXPECT_EQ(client.m_arrWatchThreads.GetSize(), 0);
  }

  // Stopped while the editor still runs: nothing compared, nothing asked; the editor goes on.
  ::SetEnvironmentVariableA("ZK_EDITOR_CHANGE", "zwei.txt");
  ::SetEnvironmentVariableA("ZK_EDITOR_WAIT", "1500");
  zktest::WriteText(Root() / "zwei.txt", "zweite\n");
  {
    zkui::Robot robot;
    robot.Start();
    ASSERT_TRUE(client.OpenFiles(location.c_str(), Names(names, {"zwei.txt"}), 1));
    client.StopWatches();
    zkui::PumpFor(2500);
    EXPECT_TRUE(robot.Boxes().empty());
    EXPECT_EQ(Text(temp / "zwei.txt"), "zweite\nbearbeitet\n");  // the editor saved after all
    EXPECT_EQ(Text(Root() / "zwei.txt"), "zweite\n");
  }

  // The viewer is not watched; a program that cannot start shows the system's message.
  ::SetEnvironmentVariableA("ZK_EDITOR_WAIT", "0");
  ASSERT_TRUE(client.OpenFiles(location.c_str(), Names(names, {"eins.txt"}), 2));
  EXPECT_EQ(client.m_arrWatchThreads.GetSize(), 0);
  client.m_strEditor = (local / "fehlt.exe").string().c_str();
  client.m_strViewer = client.m_strEditor;
  {
    zkui::Robot robot;
    robot.Start();
    EXPECT_FALSE(client.OpenFiles(location.c_str(), Names(names, {"eins.txt"}), 1));
    EXPECT_TRUE(client.OpenFiles(location.c_str(), Names(names, {"eins.txt"}), 2));
    zkui::PumpFor(50);
    EXPECT_EQ(robot.Boxes().size(), 2u);
    EXPECT_EQ(client.m_arrWatchThreads.GetSize(), 0);
  }
}

// The paths of a CF_HDROP block.
std::vector<std::string> DropPaths(HGLOBAL block) {
  std::vector<std::string> out;
  auto* drop = static_cast<HDROP>(::GlobalLock(block));
  if (!drop) return out;
  const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH + 1] = {};
    ::DragQueryFileA(drop, i, path, sizeof path);
    out.push_back(path);
  }
  ::GlobalUnlock(block);
  return out;
}

// Entries dragged out of the listing: downloaded once, when the data is asked for after the
// drop, and refused once the connection is gone.
TEST_F(PortixOperations, DraggedEntriesAreDownloadedOnceWhenAskedFor) {
  zktest::WriteText(Root() / "pub" / "a.bin", Binary(40000));
  zktest::WriteText(Root() / "pub" / "b.txt", "text\n");
  const fs::path temp = local / "drag";
  fs::create_directories(temp);
  zkui::Robot robot;
  robot.Start();
  CPortixDragSource drag;
  drag.SetTempFolder(temp.string().c_str());
  drag.Fill(&client, "/pub", Names(names, {"a.bin", "b.txt"}));
  EXPECT_TRUE(drag.IsFormatOffered(CF_HDROP));
  EXPECT_FALSE(fs::exists(temp / "a.bin"));  // nothing before it is asked for

  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  ASSERT_EQ(drag.GetDataObject()->GetData(&format, &medium), S_OK) << Boxes(robot);
  EXPECT_EQ(DropPaths(medium.hGlobal), (std::vector<std::string>{(temp / "a.bin").string(), (temp / "b.txt").string()}));
  ::ReleaseStgMedium(&medium);
  EXPECT_EQ(Text(temp / "a.bin"), Binary(40000));
  EXPECT_EQ(Text(temp / "b.txt"), "text\n");
  // Asked again: the same paths, no second download.
  zktest::WriteText(Root() / "pub" / "b.txt", "anders\n");
  ASSERT_TRUE(drag.OnRenderData(&format, &medium));
  EXPECT_EQ(DropPaths(medium.hGlobal).size(), 2u);
  ::ReleaseStgMedium(&medium);
  EXPECT_EQ(Text(temp / "b.txt"), "text\n");
  EXPECT_TRUE(robot.Boxes().empty()) << Boxes(robot);
  drag.Clear();
  EXPECT_FALSE(fs::exists(temp / "a.bin"));

  // After the logout: the message for a global-memory request, silence for any other.
  ASSERT_TRUE(client.Logout());
  drag.Fill(&client, "/pub", Names(names, {"b.txt"}));
  FORMATETC either = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM};
  EXPECT_FALSE(drag.OnRenderData(&either, &medium));
  zkui::PumpFor(50);
  EXPECT_TRUE(robot.Boxes().empty()) << Boxes(robot);
  EXPECT_FALSE(drag.OnRenderData(&format, &medium));
  zkui::PumpFor(50);
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Die Verbindung zu 127.0.0.1 wurde bereits getrennt.");
  EXPECT_FALSE(fs::exists(temp / "b.txt"));
}

// Local files dropped or pasted onto a server folder are uploaded by their bare names.
TEST_F(PortixOperations, DroppedAndPastedFilesAreUploaded) {
  zktest::WriteText(local / "eins.bin", Binary(30000));
  zktest::WriteText(local / "zwei.txt", "zwei\n");
  fs::create_directories(Root() / "ablage");
  zkui::Robot robot;
  robot.Start();
  CStringArray paths;
  paths.Add((local / "eins.bin").string().c_str());
  paths.Add((local / "zwei.txt").string().c_str());
  CPortixDragSource drag;
  {
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, CKvxDataSource::BuildDropFiles(paths));
    COleDataObject data;
    data.Attach(source.GetDataObject(), FALSE);
    ASSERT_TRUE(drag.Drop(&data, &client, "\\ablage", 0)) << Boxes(robot);
  }
  EXPECT_EQ(Text(Root() / "ablage" / "eins.bin"), Binary(30000));
  EXPECT_EQ(Text(Root() / "ablage" / "zwei.txt"), "zwei\n");
  EXPECT_TRUE(fs::exists(local / "eins.bin"));
  EXPECT_EQ(host.Take(), (std::vector<Posted>{{KVX_LOCATION_FTP, "ftp://127.0.0.1/ablage"}}));
  // No usable names: nothing to upload, and no success.
  zktest::ForEachUnusableDrop(
      [&](COleDataObject* data, const char* what) { EXPECT_FALSE(drag.Drop(data, &client, "/ablage", 0)) << what; });

  // Pasted with the move flag: into the client's current folder, the sources and the
  // clipboard emptied.
  ASSERT_TRUE(client.SetWorkingDirectory("/"));
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));  // the clipboard's
  COleDataSource clip;
  clip.CacheGlobalData(CF_HDROP, CKvxDataSource::BuildDropFiles(paths));
  ASSERT_TRUE(clip.SetClipboard());
  ASSERT_TRUE(drag.Paste(&client, CPortixDragSource::kMove)) << Boxes(robot);
  EXPECT_EQ(Text(Root() / "eins.bin"), Binary(30000));
  EXPECT_EQ(Text(Root() / "zwei.txt"), "zwei\n");
  EXPECT_FALSE(fs::exists(local / "eins.bin"));
  EXPECT_FALSE(fs::exists(local / "zwei.txt"));
  EXPECT_FALSE(::IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_EQ(host.Take(), (std::vector<Posted>{{KVX_LOCATION_FTP, "ftp://127.0.0.1/"},
                                              {KVX_LOCATION_FOLDER, local.string()}}));
  EXPECT_TRUE(robot.Boxes().empty()) << Boxes(robot);
  ::OleUninitialize();
}

// Without the no-dialog flag the transfer dialog asks first: Cancel transfers nothing, OK with
// another download target takes that folder.
TEST_F(PortixOperations, TheTransferDialogConfirmsAndChoosesTheTarget) {
  zktest::WriteText(local / "hoch.txt", "hoch\n");
  zktest::WriteText(Root() / "runter.bin", Binary(5000));
  const fs::path chosen = local / "gewaehlt";
  fs::create_directories(chosen);
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_TR_TARGET).Click(IDCANCEL).Start();
    EXPECT_FALSE(client.SendFiles(location.c_str(), Names(names, {(local / "hoch.txt").string()}), "", 0));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_TRUE(robot.Boxes().empty());
  }
  EXPECT_FALSE(fs::exists(Root() / "hoch.txt"));
  EXPECT_TRUE(host.Take().empty());
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_TR_TARGET).Click(IDOK).Start();
    ASSERT_TRUE(client.SendFiles(location.c_str(), Names(names, {(local / "hoch.txt").string()}), "", 0))
        << Boxes(robot);
    EXPECT_TRUE(robot.Done()) << robot.Report();
  }
  EXPECT_EQ(Text(Root() / "hoch.txt"), "hoch\n");
  {
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_TR_TARGET).Type(IDC_FTP_TR_TARGET, chosen.string()).Click(IDOK).Start();
    ASSERT_TRUE(client.ReceiveFiles(location.c_str(), Names(names, {"runter.bin"}), local.string().c_str(), 0))
        << Boxes(robot);
    EXPECT_TRUE(robot.Done()) << robot.Report();
  }
  EXPECT_EQ(Text(chosen / "runter.bin"), Binary(5000));
  EXPECT_FALSE(fs::exists(local / "runter.bin"));
  const std::vector<Posted> seen = host.Take();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (Posted{KVX_LOCATION_FOLDER, chosen.string()}));
}

}  // namespace
