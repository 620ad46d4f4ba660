// Dragging entries out of an encrypted archive (CF_HDROP rendered on request, checked by its
// bytes and the decrypted files) and dropping or pasting files onto it.
#include "KvxPath.h"
#include "KvxRegKey.h"
#include "VlrArchivClient.h"
#include "VlrArchivDragSource.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "vlr_test_util.h"
#include "zk_unusable_drops.h"

#include <shlobj.h>

#include <map>

namespace {

using namespace ctltest;

class VlrDrag : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ASSERT_TRUE(Register(zktest::EnginesDir() / "VeilorX.dll"));
    ::OleUninitialize();
  }
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ResetVlrSettings();
    // Encrypting back goes through the dialog.
    g_vlrSettings.m_bWizard = 0;
    g_vlrSettings.SaveDefaults();
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "Host", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    fs::create_directories(dir.path() / "src");
    fs::create_directories(dir.path() / "copies");
    zktest::WriteFile(dir.path() / "src" / "a.txt", Bytes(a));
    zktest::WriteFile(dir.path() / "src" / "b.txt", Bytes(b));
    CVlrArchivDragSource::SetTempFolder((dir.path() / "copies").string().c_str());
    client.m_strEncryptFolder = dir.path().string().c_str();
    ASSERT_TRUE(client.CreateControl());
    const std::string src = (dir.path() / "src").string();
    ASSERT_TRUE(EncryptWithPassword(client, Paths{src + "\\a.txt", src + "\\b.txt"}));
    archive = static_cast<LPCSTR>(client.GetArchiveName());
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    CVlrArchivDragSource::Copies().DeleteAll();
    ::OleUninitialize();
  }
  static std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  // The CF_HDROP block a drop target gets, as bytes; empty when refused.
  static std::string Request(CVlrArchivDragSource& source) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (source.GetDataObject()->GetData(&format, &medium) != S_OK) return {};
    std::string bytes(static_cast<const char*>(::GlobalLock(medium.hGlobal)), ::GlobalSize(medium.hGlobal));
    ::GlobalUnlock(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return bytes;
  }
  std::map<std::string, std::string> Contents() { return DecryptedContents(client); }
  CWinApp app{"VlrDragTest"};
  CWnd main;
  zktest::TempDir dir;
  const std::string a = "Inhalt von a", b = "Inhalt von b";
  std::string archive;
  CVlrArchivClient client{0};
};

TEST_F(VlrDrag, DecryptedOnceWhenTheTargetAsks) {
  CVlrArchivDragSource source;
  Paths names{"a.txt", "b.txt"};
  source.Fill(archive.c_str(), "", &names, &names);
  // Offered, not yet decrypted.
  EXPECT_TRUE(source.IsFormatOffered(CF_HDROP));
  const fs::path copies = dir.path() / "copies";
  EXPECT_FALSE(fs::exists(copies / "a.txt"));

  zkui::Robot robot;
  robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
  const std::string block = Request(source);
  EXPECT_TRUE(robot.Done()) << robot.Report();
  const std::string pa = (copies / "a.txt").string(), pb = (copies / "b.txt").string();
  // DROPFILES: pFiles 20, no point, not from the non-client area, ANSI; the paths one after
  // another, each with its NUL, in a block of 21 + 260 bytes per path, zero-filled.
  std::string expected(20, '\0');
  expected[0] = 20;
  expected += pa + '\0' + pb + '\0';
  expected.resize(21 + 2 * 260, '\0');
  EXPECT_EQ(block, expected);
  EXPECT_EQ(Slurp(pa), a);
  EXPECT_EQ(Slurp(pb), b);

  // A second request hands out the same paths without decrypting again.
  zktest::WriteFile(pa, Bytes("vom Ziel bearbeitet"));
  zkui::Robot quiet;
  quiet.Start();
  EXPECT_EQ(Request(source), expected);
  EXPECT_EQ(Slurp(pa), "vom Ziel bearbeitet");
  EXPECT_TRUE(quiet.Boxes().empty());

  // Cleared: the copies stay until the list is done with, which wipes them.
  source.Clear();
  EXPECT_FALSE(source.IsFormatOffered(CF_HDROP));
  EXPECT_TRUE(fs::exists(pa));
  CVlrArchivDragSource::Copies().DeleteAll();
  EXPECT_FALSE(fs::exists(pa));
  EXPECT_FALSE(fs::exists(pb));
}

// A decryption that fails offers nothing and leaves no file under the offered path: the
// plaintext an earlier drag left there is wiped.
TEST_F(VlrDrag, AFailedDecryptionOffersNothingAndRemovesTheCopy) {
  const fs::path copy = dir.path() / "copies" / "a.txt";
  Paths names{"a.txt"};
  {
    CVlrArchivDragSource earlier;
    earlier.Fill(archive.c_str(), "", &names, &names);
    zkui::Robot robot;
    robot.WaitFor(2402).Type(2402, "Kennwort").Click(IDOK).Start();
    ASSERT_FALSE(Request(earlier).empty());
    ASSERT_EQ(Slurp(copy.string()), a);
  }
  CVlrArchivDragSource source;
  Paths missing{"fehlt.txt"};  // no such entry: the decryption fails
  source.Fill(archive.c_str(), "", &missing, &names);
  zkui::Robot robot;
  robot.Start();  // the client's error box
  EXPECT_TRUE(Request(source).empty());
  EXPECT_FALSE(robot.Boxes().empty());
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(VlrDrag, RefusedWhileTheHostIsHiddenOrTheFormatIsAnother) {
  CVlrArchivDragSource source;
  Paths names{"a.txt"};
  source.Fill(archive.c_str(), "", &names, &names);
  zkui::Robot robot;
  robot.Start();
  main.ShowWindow(SW_HIDE);
  EXPECT_TRUE(Request(source).empty());
  main.ShowWindow(SW_SHOW);
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  EXPECT_NE(source.GetDataObject()->GetData(&text, &medium), S_OK);
  EXPECT_FALSE(fs::exists(dir.path() / "copies" / "a.txt"));
  EXPECT_TRUE(robot.Boxes().empty());
}

// Files dropped onto the archive are encrypted into it; a move deletes the sources. A paste
// that moves empties the clipboard.
TEST_F(VlrDrag, DroppedAndPastedFilesAreEncrypted) {
  const fs::path src = dir.path() / "src";
  zktest::WriteFile(src / "c.txt", Bytes("neu c"));
  zktest::WriteFile(src / "d.txt", Bytes("neu d"));
  auto encryptRobot = [](zkui::Robot& robot) {
    robot.WaitFor(IDC_VLR_ENC_NAME).Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Click(IDOK);
    robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
    robot.Start();
  };
  {
    CKvxDataSource dropped;
    dropped.SetFileList(Paths{(src / "c.txt").string()});
    COleDataObject data;
    data.Attach(dropped.GetDataObject(), FALSE);
    zkui::Robot robot;
    encryptRobot(robot);
    CVlrArchivDragSource target;
    EXPECT_TRUE(target.Drop(&data, &client, "", 0)) << robot.Report();
    EXPECT_TRUE(fs::exists(src / "c.txt"));
  }
  {
    CKvxDataSource copied;
    copied.SetFileList(Paths{(src / "d.txt").string()});
    ASSERT_TRUE(copied.SetClipboard());
    zkui::Robot robot;
    robot.AnswerBoxes(IDOK);
    encryptRobot(robot);
    CVlrArchivDragSource target;
    EXPECT_TRUE(target.Paste(&client, kVlrDragMove)) << robot.Report();
    EXPECT_FALSE(fs::exists(src / "d.txt"));
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_HDROP));
  }
  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ(Contents(), (Entries{{"a.txt", a}, {"b.txt", b}, {"c.txt", "neu c"}, {"d.txt", "neu d"}}));

  // Nothing usable on the data object: no success.
  CVlrArchivDragSource target;
  zktest::ForEachUnusableDrop(
      [&](COleDataObject* data, const char* what) { EXPECT_FALSE(target.Drop(data, &client, "", 0)) << what; });
}

}  // namespace
