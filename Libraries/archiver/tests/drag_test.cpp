// Dragging entries out of an archive: CF_HDROP rendered on request, checked by its bytes and by
// the extracted files; files dropped or pasted onto an archive are added to it.
#include "Kmp3ArchivClient.h"
#include "Kmp3ArchivDragSource.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "kvx_datasource.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "zk_unusable_drops.h"

namespace {

namespace fs = std::filesystem;

class Kmp3Drag : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "Host", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    fs::create_directories(dir.path() / "src" / "docs");
    fs::create_directories(dir.path() / "copies");
    zktest::WriteFile(dir.path() / "src" / "a.txt", Bytes(a));
    zktest::WriteFile(dir.path() / "src" / "docs" / "c.txt", Bytes(c));
    ASSERT_EQ(ctltest::RunPeer("(cd src && zip -qrD ../liste.zip a.txt docs)", dir.path()), 0);
    CKmp3ArchivDragSource::SetTempFolder((dir.path() / "copies").string().c_str());
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    CKmp3ArchivDragSource::Copies().DeleteAll();
    ComApartment::TearDown();
  }
  static std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  static std::string Request(CKmp3ArchivDragSource& source) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (source.GetDataObject()->GetData(&format, &medium) != S_OK) return {};
    std::string bytes(static_cast<const char*>(::GlobalLock(medium.hGlobal)), ::GlobalSize(medium.hGlobal));
    ::GlobalUnlock(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return bytes;
  }
  CWinApp app{"Kmp3DragTest"};
  CWnd main;
  zktest::TempDir dir;
  const std::string a = "alpha\n", c = "charlie\n";
  const std::string archive = (dir.path() / "liste.zip").string();
};

TEST_F(Kmp3Drag, ExtractedOnceWhenTheTargetAsks) {
  CKmp3ArchivDragSource source;
  CStringArray names;
  // The host names entries by their full names inside the archive; the copy takes the name part.
  names.Add("docs\\c.txt");
  CWordArray folders;
  folders.Add(0);
  source.Fill(archive.c_str(), "docs", names, folders);
  const fs::path copy = dir.path() / "copies" / "c.txt";
  EXPECT_FALSE(fs::exists(copy));
  // Hidden host: nothing handed out, nothing extracted.
  main.ShowWindow(SW_HIDE);
  EXPECT_TRUE(Request(source).empty());
  EXPECT_FALSE(fs::exists(copy));
  main.ShowWindow(SW_SHOW);

  std::string expected(20, '\0');
  expected[0] = 20;
  expected += copy.string() + '\0';
  expected.resize(21 + 260, '\0');
  EXPECT_EQ(Request(source), expected);
  std::string found;
  for (auto& e : fs::recursive_directory_iterator(dir.path() / "copies")) found += e.path().string() + " ";
  EXPECT_EQ(zktest::ReadFile(copy), Bytes(c)) << found;
  // The second request reuses the copy.
  zktest::WriteFile(copy, Bytes("vom Ziel"));
  EXPECT_EQ(Request(source), expected);
  EXPECT_EQ(zktest::ReadFile(copy), Bytes("vom Ziel"));
  // Cleared, the copy stays until the library's list is done with.
  source.Clear();
  EXPECT_TRUE(fs::exists(copy));
  CKmp3ArchivDragSource::Copies().DeleteAll();
  EXPECT_FALSE(fs::exists(copy));
}

// A render that fails offers nothing and leaves no file under the offered path, not even the
// copy of the same name an earlier drag left there.
TEST_F(Kmp3Drag, AFailedRenderOffersNothingAndRemovesTheCopy) {
  const fs::path copy = dir.path() / "copies" / "c.txt";
  CWordArray folders;
  folders.Add(0);
  {
    CKmp3ArchivDragSource earlier;
    CStringArray names;
    names.Add("docs\\c.txt");
    earlier.Fill(archive.c_str(), "docs", names, folders);
    ASSERT_FALSE(Request(earlier).empty());
    ASSERT_EQ(zktest::ReadFile(copy), Bytes(c));
  }
  // The entry's stored bytes damaged: its check value refuses them.
  auto bytes = zktest::ReadFile(archive);
  const std::string stored(bytes.begin(), bytes.end());
  const size_t at = stored.find(c);
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'C';
  zktest::WriteFile(archive, bytes);
  CKmp3ArchivDragSource source;
  CStringArray names;
  names.Add("docs\\c.txt");
  source.Fill(archive.c_str(), "docs", names, folders);
  zkui::Robot robot;
  robot.Start();  // the client's error box
  EXPECT_TRUE(Request(source).empty());
  EXPECT_FALSE(robot.Boxes().empty());
  EXPECT_FALSE(fs::exists(copy));
}

// A name too long to go beside the temporary folder offers nothing (its path would be the
// folder itself): no copy listed, nothing handed out or extracted.
TEST_F(Kmp3Drag, ANameTooLongBesideTheTemporaryFolderOffersNothing) {
  const std::string copies = (dir.path() / "copies").string();
  ASSERT_LT(copies.size(), 250u);
  for (const size_t path : {259u, 260u}) {  // folder, backslash and name
    CStringArray names;
    names.Add("a.txt");
    names.Add(("docs\\" + std::string(path - copies.size() - 1, 'x')).c_str());
    CWordArray folders;
    folders.Add(0);
    folders.Add(0);
    const INT_PTR listed = CKmp3ArchivDragSource::Copies().GetCount();
    CKmp3ArchivDragSource source;
    source.Fill(archive.c_str(), "", names, folders);
    EXPECT_EQ(CKmp3ArchivDragSource::Copies().GetCount(), listed + (path == 259 ? 2 : 0)) << path;
    if (path == 260) {
      EXPECT_TRUE(Request(source).empty());
      EXPECT_FALSE(fs::exists(dir.path() / "copies" / "a.txt"));
    }
  }
}

// Dropped and pasted files go in through the compress dialog; a move presets its deletion of
// the originals, and a paste that moves empties the clipboard. No file offered or an empty list:
// no success.
TEST_F(Kmp3Drag, DroppedAndPastedFilesAreAdded) {
  // The clipboard wants OLE on the thread.
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  struct Ole {
    ~Ole() { ::OleUninitialize(); }
  } ole;
  ::RegDeleteTreeA(HKEY_CURRENT_USER, KMP3_SETTINGS_KEY);
  g_kmp3Settings.~CKmp3Settings();
  new (&g_kmp3Settings) CKmp3Settings;
  g_kmp3Settings.Load();
  g_kmp3Settings.m_bWizard = 0;
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.OpenArchiv(archive.c_str(), TRUE));
  const fs::path src = dir.path() / "src";
  zktest::WriteFile(src / "d.txt", Bytes("delta\n"));
  zktest::WriteFile(src / "e.txt", Bytes("echo\n"));
  const struct {
    bool paste;
    int flags;
    const char* file;
    const char* entry;
    bool deleted;
    bool deleteShown;  // the dialog's check box
  } cases[] = {
      {false, 0, "d.txt", "docs/d.txt", false, false},
      {true, 2, "e.txt", "e.txt", true, true},
  };
  for (const auto& c : cases) {
    CKvxDataSource offered;
    CStringArray file;
    file.Add((src / c.file).string().c_str());
    offered.SetFileList(file);
    bool checked = !c.deleteShown;
    zkui::Robot robot;
    robot.WaitFor(IDC_KMP3_CMP_NAME).Then([&](HWND w) {
      checked = ::IsDlgButtonChecked(w, IDC_KMP3_CMP_DELETE) == BST_CHECKED;
      return true;
    });
    robot.Click(IDOK).Start();
    CKmp3ArchivDragSource target;
    if (c.paste) {
      ASSERT_TRUE(offered.SetClipboard()) << c.file;
      EXPECT_TRUE(target.Paste(&client, c.flags)) << c.file << robot.Report();
      EXPECT_FALSE(::IsClipboardFormatAvailable(CF_HDROP)) << c.file;
    } else {
      COleDataObject data;
      data.Attach(offered.GetDataObject(), FALSE);
      EXPECT_TRUE(target.Drop(&data, &client, "docs", c.flags)) << c.file << robot.Report();
    }
    EXPECT_EQ(checked, c.deleteShown) << c.file;
    EXPECT_EQ(fs::exists(src / c.file), !c.deleted) << c.file;
    std::string text;
    EXPECT_EQ(ctltest::RunPeer(std::string("unzip -p liste.zip ") + c.entry, dir.path(), &text), 0) << c.entry;
    EXPECT_EQ(text, std::string(c.file[0] == 'd' ? "delta\n" : "echo\n")) << c.entry;
  }
  CKmp3ArchivDragSource target;
  zktest::ForEachUnusableDrop(
      [&](COleDataObject* data, const char* what) { EXPECT_FALSE(target.Drop(data, &client, "", 0)) << what; });
  EXPECT_FALSE(target.Paste(nullptr, 0));
  ::RegDeleteTreeA(HKEY_CURRENT_USER, KMP3_SETTINGS_KEY);
}

}  // namespace
