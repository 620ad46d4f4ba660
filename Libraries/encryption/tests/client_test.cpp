// The encryption control client against the real control and Custra: containers made through
// the control, opened, listed, decrypted, cut down and read back by the client; the control's
// questions answered as a person would, failures seen as the one message box they make.
#include <memory>
#include <set>

#include "KvxRegKey.h"
#include "VeilorX.h"
#include "VlrArchivClient.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "ctl_test_util.h"
#include "ui_harness.h"
#include "vlr_com.h"

namespace {

using namespace ctltest;

constexpr int kPasswordEdit = 2402;  // the control's password question
constexpr int kDeleteQuestion = 2101;

// Source files below a folder and a container made of them by the control itself.
struct Container {
  zktest::TempDir work;
  fs::path src = work.path() / "src";
  fs::path path;
  std::vector<std::string> names = {"brief.txt", "daten\\tabelle.bin", "daten\\tief\\leer.dat"};

  explicit Container(const char* name, const wchar_t* header = nullptr) : path(work.path() / name) {
    fs::create_directories(src / "daten" / "tief");
    zktest::WriteFile(src / "brief.txt", zktest::RandomBytes(3000, 1));
    zktest::WriteFile(src / "daten" / "tabelle.bin", zktest::RandomBytes(70000, 2));
    zktest::WriteFile(src / "daten" / "tief" / "leer.dat", {});
    CLSID clsid = {};
    IDispatch* c = nullptr;
    EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.VeilorX.1", &clsid), S_OK);
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&c)),
              S_OK);
    if (!c) return;
    EXPECT_EQ(Put(c, L"UIProgressDlg", Var(0L)), S_OK);
    EXPECT_EQ(Put(c, L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    if (header) {
      EXPECT_EQ(Put(c, L"EncryptHeader", Var(1L)), S_OK);
      EXPECT_EQ(Put(c, L"PasswordHeader", Var(std::wstring(header))), S_OK);
    }
    EXPECT_EQ(Put(c, L"ArchivName", Var(path.wstring())), S_OK);
    EXPECT_EQ(Put(c, L"SourceFolder", Var(src.wstring())), S_OK);
    Var collection;
    LONG handle = 0;
    Var reserved;
    IVeilorArchiv* v = nullptr;
    EXPECT_EQ(c->QueryInterface(IID_IVeilorArchiv, reinterpret_cast<void**>(&v)), S_OK);
    EXPECT_EQ(v->InitFileNameCollection(&handle, &collection.v), S_OK);
    for (const std::string& n : names) EXPECT_EQ(Call(collection.Dispatch(), L"AddFileName", {Var(Wide(n))}), S_OK);
    EXPECT_EQ(v->Encrypt(handle), S_OK) << LastErrorText();
    v->Release();
    c->Release();
  }
  void ExpectDecrypted(const fs::path& out, const std::vector<std::string>& which) const {
    for (const std::string& n : which) {
      std::string p = n;
      for (char& ch : p)
        if (ch == '\\') ch = '/';
      EXPECT_EQ(zktest::ReadFile(out / p), zktest::ReadFile(src / p)) << n;
    }
  }
};

class VlrClient : public ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Register(zktest::EnginesDir() / "VeilorX.dll")); }
};

// A list of names for the client's operations.
struct Names : CStringArray {
  Names(std::initializer_list<const char*> names) {
    for (const char* n : names) Add(n);
  }
};

std::vector<std::string> Listing(CVlrArchivClient& client, int flags, LPCSTR folder) {
  std::vector<std::string> out;
  Var result;
  EXPECT_TRUE(client.EnumObjects(&result.v, flags, folder));
  if (!result.Dispatch()) return out;
  const long count = Get(result.Dispatch(), L"Count").Long();
  for (long i = 1; i <= count; ++i) {
    Var item;
    EXPECT_EQ(Invoke(result.Dispatch(), L"Item", DISPATCH_PROPERTYGET, {Var(i)}, &item), S_OK);
    if (!item.Dispatch()) continue;
    const std::wstring name = Get(item.Dispatch(), L"FileName").Text();
    out.emplace_back(name.begin(), name.end());
  }
  return out;
}

TEST(VlrComErrorBox, TextOfEachKindOfError) {
  const struct {
    HRESULT hr;
    const char* description;
    std::string expected;
  } cases[] = {
      {static_cast<HRESULT>(0x80040203), "", "IDispatch error #3"},
      {static_cast<HRESULT>(0x8004FFFF), "", "IDispatch error #65023"},
      {static_cast<HRESULT>(0x80040200), "", "Unknown error 0x80040200"},
      {static_cast<HRESULT>(0x80040203), "Das Archiv ist besch\xe4" "digt.", "Das Archiv ist besch\xe4" "digt."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(CKvxComError(c.hr, IID_NULL, c.description).ErrorMessage()), c.expected) << std::hex << c.hr;
  // A system text without its line break.
  const std::string missing(CKvxComError(static_cast<HRESULT>(0x80070002)).ErrorMessage());
  EXPECT_FALSE(missing.empty());
  EXPECT_NE(missing.back(), '\n');
  EXPECT_EQ(missing.find("0x"), std::string::npos) << missing;
}

TEST_F(VlrClient, OperationsBeforeTheControlShowOneBox) {
  CVlrArchivClient client(0);
  EXPECT_TRUE(client.ReleaseControl());  // nothing to release
  zkui::Robot robot;
  robot.Start();
  EXPECT_FALSE(client.DecryptFiles("C:\\", Names({"a"})));
  EXPECT_FALSE(client.SetArchive("x.vlr", TRUE));
  EXPECT_FALSE(client.SetArchive("x.vlr", FALSE));  // silent
  EXPECT_TRUE(client.GetArchiveName().IsEmpty());
  zkui::PumpFor(50);
  ASSERT_EQ(robot.Boxes().size(), 2u);
  const std::string pointer(CKvxComError(E_POINTER).ErrorMessage());
  for (const auto& box : robot.Boxes()) EXPECT_EQ(box.text, pointer);
  EXPECT_FALSE(client.IsEncryptedArchive("a.vlr"));  // never a box
  EXPECT_EQ(robot.Boxes().size(), 2u);
}

TEST_F(VlrClient, CreatedOnceAndReleased) {
  CVlrArchivClient client(0x30);
  EXPECT_EQ(client.m_dwRestrictions, 0x30u);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.m_bControlCreated);
  IVeilorArchiv* first = client.m_control.Get();
  EXPECT_TRUE(client.CreateControl());
  EXPECT_EQ(client.m_control.Get(), first);
  EXPECT_TRUE(client.ReleaseControl());
  EXPECT_FALSE(client.m_bControlCreated);
  EXPECT_FALSE(client.m_control);
}

TEST_F(VlrClient, OpensListsAndDecrypts) {
  Container box("daten.vlr");
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.SetArchive(box.path.string().c_str(), TRUE));
  EXPECT_EQ(std::string(client.GetArchiveName()), box.path.string());
  EXPECT_EQ(Listing(client, 0, ""), (std::vector<std::string>{"brief.txt", "daten"}));

  // The first decrypt asks for the password once; the next one on the archive does not.
  zktest::TempDir out;
  {
    zkui::Robot robot;
    robot.WaitFor(kPasswordEdit).Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
    ASSERT_TRUE(client.DecryptFiles(out.path().string().c_str(), Names({"brief.txt"})));
    EXPECT_TRUE(robot.Done()) << robot.Report();
    EXPECT_TRUE(robot.Boxes().empty());
  }
  box.ExpectDecrypted(out.path(), {"brief.txt"});
  {
    zkui::Robot none;
    none.Start();
    ASSERT_TRUE(client.SetRelativeFolder("daten", TRUE));
    EXPECT_STREQ(client.GetRelativeFolder(), "daten");
    ASSERT_TRUE(client.DecryptFiles(out.path().string().c_str(), Names({"daten\\tabelle.bin"})))
        << (none.Boxes().empty() ? "" : none.Boxes()[0].text);
    EXPECT_TRUE(none.Boxes().empty());
    EXPECT_FALSE(none.TimedOut());
  }
  // Names below the shown folder land in the target without that folder.
  EXPECT_EQ(zktest::ReadFile(out.path() / "tabelle.bin"), zktest::ReadFile(box.src / "daten" / "tabelle.bin"));

  // One entry over a read-only copy, without a dialog.
  const fs::path copy = out.path() / "brief.txt";
  zktest::WriteFile(copy, {1, 2, 3});
  ::SetFileAttributesA(copy.string().c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(client.DecryptEntry(nullptr, out.path().string().c_str(), "brief.txt"));
  EXPECT_EQ(zktest::ReadFile(copy), zktest::ReadFile(box.src / "brief.txt"));

  // Switching to another archive forgets the passwords of this one.
  Container other("andere.vlr");
  ASSERT_TRUE(client.SetArchive(other.path.string().c_str(), TRUE));
  ASSERT_TRUE(client.SetArchive(box.path.string().c_str(), TRUE));
  {
    zkui::Robot robot;
    bool asked = false;
    robot.WaitFor(kPasswordEdit).Then([&](HWND) { return asked = true; });
    robot.Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
    zktest::TempDir again;
    ASSERT_TRUE(client.DecryptFiles(again.path().string().c_str(), Names({"brief.txt"})));
    EXPECT_TRUE(asked);
  }
}

TEST_F(VlrClient, HeaderPasswordAskedOncePerArchive) {
  Container box("kopf.vlr", L"Kopf");
  Container other("offen.vlr");
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  auto open = [&](const fs::path& path) {
    int asked = 0;
    zkui::Robot robot;
    robot.Then([&](HWND w) {
      if (!zkui::Robot::Find(w, kPasswordEdit)) return false;
      ++asked;
      return true;
    });
    robot.Type(kPasswordEdit, "Kopf").Click(IDOK).Start();
    EXPECT_TRUE(client.SetArchive(path.string().c_str(), TRUE));
    zkui::PumpFor(20);
    return asked;
  };
  EXPECT_EQ(open(box.path), 1);
  // The same path again and again: from the cache, also once the control ran on it unasked.
  EXPECT_EQ(open(box.path), 0);
  EXPECT_EQ(open(box.path), 0);
  EXPECT_EQ(Listing(client, vlrEnum_IncludeChilds, "").size(), 3u);  // the files
  for (int round = 0; round < 2; ++round) {
    int asked = 0;
    zkui::Robot robot;
    robot.Then([&](HWND w) {
      if (!zkui::Robot::Find(w, kPasswordEdit)) return false;
      ++asked;
      return true;
    });
    robot.Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
    zktest::TempDir out;
    ASSERT_TRUE(client.DecryptFiles(out.path().string().c_str(), Names({"brief.txt"})));
    EXPECT_EQ(asked, round == 0 ? 1 : 0) << round;  // the file password once, the header's never
    box.ExpectDecrypted(out.path(), {"brief.txt"});
    EXPECT_EQ(open(box.path), 0);
  }
  EXPECT_EQ(open(other.path), 0);
  EXPECT_EQ(open(box.path), 1);  // the cache lost it when the client switched
}

TEST_F(VlrClient, RelativeFolderFallsBackToTheDeepestExistingOne) {
  Container box("ordner.vlr");
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.SetArchive(box.path.string().c_str(), TRUE));
  const struct {
    const char* asked;
    BOOL set;
    const char* expected;
  } cases[] = {
      {"daten\\fehlt\\auch", TRUE, "daten"},
      {"daten\\tief\\weg", TRUE, "daten\\tief"},
      {"nirgends", TRUE, ""},
      {"daten\\tief", FALSE, ""},
  };
  for (const auto& c : cases) {
    client.m_strRelativeFolder = "vorher";
    EXPECT_TRUE(client.SetRelativeFolder(c.asked, c.set)) << c.asked;
    EXPECT_STREQ(client.GetRelativeFolder(), c.set ? c.expected : "vorher") << c.asked;
  }
}

TEST_F(VlrClient, RecognisesListedExtensionsThroughTheControl) {
  Container box("Safe.VLR");
  zktest::WriteFile(box.work.path() / "text.txt", zktest::RandomBytes(200, 5));
  zktest::WriteFile(box.work.path() / "ohne", zktest::RandomBytes(200, 5));
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  // Listed, but not a format of the control: refused by the control.
  client.m_strExtensions = ".vlr;.txt;";
  const struct {
    fs::path path;
    BOOL expected;
  } cases[] = {
      {box.path, TRUE},
      {box.work.path() / "text.txt", FALSE},
      {box.work.path() / "ohne", FALSE},
  };
  zkui::Robot robot;
  robot.Start();
  for (const auto& c : cases) EXPECT_EQ(client.IsEncryptedArchive(c.path.string().c_str()), c.expected) << c.path;
  client.m_strExtensions = ".exe;";
  EXPECT_FALSE(client.IsEncryptedArchive(box.path.string().c_str()));
  EXPECT_TRUE(robot.Boxes().empty());
}

TEST_F(VlrClient, DeletesAfterTheQuestionAndReopens) {
  Container box("weniger.vlr");
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.SetArchive(box.path.string().c_str(), TRUE));
  CWordArray folders;
  folders.Add(0);
  {
    zkui::Robot robot;
    robot.WaitFor(kDeleteQuestion).Click(IDYES).Start();
    ASSERT_TRUE(client.DeleteEntries(Names({"brief.txt"}), folders));
    EXPECT_TRUE(robot.Done()) << robot.Report();
  }
  EXPECT_EQ(Listing(client, 0, ""), (std::vector<std::string>{"daten"}));
  EXPECT_EQ(std::string(client.GetArchiveName()), box.path.string());
}

TEST_F(VlrClient, HidesAndUnhidesInACarrierOfAPeer) {
  zktest::TempDir dir;
  std::string log;
  ASSERT_EQ(RunPeer("convert-im6.q16 -size 160x120 plasma:fractal -type truecolor -compress none BMP3:carrier.bmp",
                    dir.path(), &log),
            0)
      << log;
  zktest::WriteFile(dir.path() / "geheim.txt", zktest::RandomBytes(1200, 7));
  CVlrArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  const std::string carrier = (dir.path() / "carrier.bmp").string();
  ASSERT_TRUE(client.HideFile(carrier.c_str(), (dir.path() / "geheim.txt").string().c_str(), "Kennwort"));
  ASSERT_TRUE(client.UnhideFile(carrier.c_str(), (dir.path() / "zurueck.txt").string().c_str(), "Kennwort"));
  EXPECT_EQ(zktest::ReadFile(dir.path() / "zurueck.txt"), zktest::ReadFile(dir.path() / "geheim.txt"));
  // A wrong password: the control's text in one box.
  zkui::Robot robot;
  robot.Start();
  EXPECT_FALSE(client.UnhideFile(carrier.c_str(), (dir.path() / "falsch.txt").string().c_str(), "Falsch"));
  zkui::PumpFor(20);
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_FALSE(robot.Boxes()[0].text.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "falsch.txt"));
}

std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) found.push_back(fs::relative(e.path(), folder).generic_string());
  std::sort(found.begin(), found.end());
  return found;
}

class VlrDecryptDialog : public VlrClient {
 protected:
  void SetUp() override {
    VlrClient::SetUp();
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    key.DeleteKey(HKEY_CURRENT_USER, CVlrSettings::kKey);
    g_vlrSettings = CVlrSettings();
    made = std::make_unique<Container>("dialog.vlr");  // with COM up
    ASSERT_TRUE(client.CreateControl());
    zkui::Robot robot;  // a failure's box must not wait for a person
    robot.Start();
    ASSERT_TRUE(client.SetArchive(box().path.string().c_str(), TRUE)) << robot.Report();
  }
  void TearDown() override {
    client.ReleaseControl();
    made.reset();
    VlrClient::TearDown();
  }
  const Container& box() const { return *made; }
  std::unique_ptr<Container> made;
  CVlrArchivClient client{0};
};

TEST_F(VlrDecryptDialog, NamedMasksAndTheChoicesKept) {
  zktest::TempDir out;
  client.m_strDecryptFolder = out.path().string().c_str();
  std::string target;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_DEC_TARGET).Then([&](HWND w) {
    target = zkui::Robot::ItemText(w, IDC_VLR_DEC_TARGET);
    return true;
  });
  robot.Check(IDC_VLR_DEC_NAMED, true).Type(IDC_VLR_DEC_PATTERN, "brief.txt;;daten\\tabelle.bin").Check(IDC_VLR_DEC_STRUCTURE, false);
  robot.Check(IDC_VLR_DEC_OVERWRITE, false).Click(IDOK);
  robot.WaitFor(kPasswordEdit).Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
  ASSERT_TRUE(client.DecryptDialog(Names({"brief.txt"}), 0)) << robot.Report();
  EXPECT_EQ(target, out.path().string());
  // Two names around an empty piece; without the structure both land in the target itself.
  EXPECT_EQ(FilesBelow(out.path()), (std::vector<std::string>{"brief.txt", "tabelle.bin"}));
  CVlrSettings stored;
  stored.Load();
  EXPECT_EQ(stored.m_bDecCreateFolders, 0);
  EXPECT_EQ(stored.m_bDecPromptOverwrite, 0);

  // Without a dialog the stored choices hold: the selected names, no structure, no question.
  zktest::TempDir again;
  client.m_strDecryptFolder = again.path().string().c_str();
  zkui::Robot none;
  none.Start();
  ASSERT_TRUE(client.DecryptDialog(Names({"daten\\tief\\leer.dat"}), kVlrDecryptNoDialog));
  EXPECT_TRUE(none.Boxes().empty());
  EXPECT_EQ(FilesBelow(again.path()), (std::vector<std::string>{"leer.dat"}));
}

TEST_F(VlrDecryptDialog, WithoutSelectionAllFilesIsChosen) {
  zktest::TempDir out;
  client.m_strDecryptFolder = out.path().string().c_str();
  bool selectedEnabled = true, allChecked = false;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_DEC_TARGET).Then([&](HWND w) {
    selectedEnabled = ::IsWindowEnabled(::GetDlgItem(w, IDC_VLR_DEC_SELECTED));
    allChecked = ::IsDlgButtonChecked(w, IDC_VLR_DEC_ALL) == BST_CHECKED;
    return true;
  });
  robot.Click(IDOK).WaitFor(kPasswordEdit).Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
  ASSERT_TRUE(client.DecryptDialog(Names({}), 0)) << robot.Report();
  EXPECT_FALSE(selectedEnabled);
  EXPECT_TRUE(allChecked);
  box().ExpectDecrypted(out.path(), box().names);
  // Cancelled: nothing.
  zkui::Robot cancel;
  cancel.WaitFor(IDC_VLR_DEC_TARGET).Click(IDCANCEL).Start();
  EXPECT_FALSE(client.DecryptDialog(Names({"brief.txt"}), 0));
}

TEST_F(VlrDecryptDialog, WholeArchivesUntilTheFirstFailure) {
  Container second("zwei.vlr");
  zktest::WriteFile(second.path, zktest::RandomBytes(500, 11));  // damaged
  Container third("drei.vlr");
  zktest::TempDir out;
  client.m_strDecryptFolder = out.path().string().c_str();
  bool namedEnabled = true;
  zkui::Robot robot;
  robot.WaitFor(IDC_VLR_DEC_TARGET).Then([&](HWND w) {
    namedEnabled = ::IsWindowEnabled(::GetDlgItem(w, IDC_VLR_DEC_NAMED));
    return true;
  });
  robot.Click(IDOK).WaitFor(kPasswordEdit).Type(kPasswordEdit, "Kennwort").Click(IDOK).Start();
  EXPECT_FALSE(client.DecryptArchives(Names({box().path.string().c_str(), second.path.string().c_str(),
                                             third.path.string().c_str()})));
  zkui::PumpFor(20);
  EXPECT_FALSE(namedEnabled);
  EXPECT_EQ(robot.Boxes().size(), 1u) << robot.Report();
  box().ExpectDecrypted(out.path(), box().names);  // the first stays decrypted, the third never ran
  EXPECT_EQ(FilesBelow(out.path()).size(), box().names.size());
  EXPECT_STREQ(client.GetArchiveName(), box().path.string().c_str());  // the client's archive is left alone
}

}  // namespace
