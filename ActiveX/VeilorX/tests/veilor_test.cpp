// The encryption control through the system's COM: registered by regsvr32, created by its
// ProgID, driven by name through IDispatch and through its vtable; containers written and read
// through the real Custra, questions answered as a person would, carriers made by a peer tool.
#include <algorithm>
#include <set>

#include "VeilorX.h"
#include "ctl_test_util.h"
#include "ui_harness.h"

namespace {

using namespace ctltest;

fs::path Server() { return zktest::EnginesDir() / "VeilorX.dll"; }

std::string RegValue(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char value[512] = {};
  DWORD size = sizeof value, type = 0;
  const LONG r = ::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

class Veilor : public ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Register(Server())); }
};

struct Entry {
  std::string name;
  long isDirectory, size, attr;
};

class CControl {
 public:
  CControl() {
    CLSID clsid = {};
    EXPECT_EQ(::CLSIDFromProgID(L"Tarvoni.VeilorX.1", &clsid), S_OK);
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVeilorArchiv,
                                 reinterpret_cast<void**>(&vtable)), S_OK);
    if (vtable) vtable->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (dispatch) {
      EXPECT_EQ(Put(dispatch, L"UIProgressDlg", Var(0L)), S_OK);
    }
  }
  ~CControl() {
    if (dispatch) dispatch->Release();
    if (vtable) vtable->Release();
  }
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  HRESULT Set(LPCWSTR name, const Var& value) { return Put(dispatch, name, value); }
  std::string Text(LPCWSTR name) {
    const std::wstring w = Get(dispatch, name).Text();
    return std::string(w.begin(), w.end());
  }
  HRESULT Folder(const std::wstring& folder) {
    BSTR text = ::SysAllocString(folder.c_str());
    const HRESULT hr = vtable->IsValidArchivFolder(text);
    ::SysFreeString(text);
    return hr;
  }
  HRESULT Supported(const fs::path& name) {
    BSTR text = ::SysAllocString(name.wstring().c_str());
    const HRESULT hr = vtable->IsArchivFormatSupported(text);
    ::SysFreeString(text);
    return hr;
  }
  HRESULT Initialize(const fs::path& container) {
    BSTR name = ::SysAllocString(container.wstring().c_str());
    const HRESULT hr = vtable->Initialize(name);
    ::SysFreeString(name);
    return hr;
  }
  // A new collection of names; its handle for the operations.
  LONG Names(const std::vector<std::pair<std::string, bool>>& names) {
    collections.emplace_back();
    Var& c = collections.back();
    LONG handle = 0;
    EXPECT_EQ(vtable->InitFileNameCollection(&handle, &c.v), S_OK);
    for (const auto& [n, dir] : names)
      EXPECT_EQ(Call(c.Dispatch(), L"AddFileName2", {Var(Wide(n)), Var(dir ? 1L : 0L)}), S_OK);
    return handle;
  }
  HRESULT Encrypt(const fs::path& container, const fs::path& source, const std::vector<std::string>& files) {
    EXPECT_EQ(Set(L"ArchivName", Var(container.wstring())), S_OK);
    EXPECT_EQ(Set(L"SourceFolder", Var(source.wstring())), S_OK);
    std::vector<std::pair<std::string, bool>> names;
    for (const std::string& f : files) names.push_back({f, false});
    return vtable->Encrypt(Names(names));
  }
  HRESULT Decrypt(const fs::path& target) {
    EXPECT_EQ(Set(L"TargetFolder", Var(target.wstring())), S_OK);
    EXPECT_EQ(Set(L"CreateFolders", Var(1L)), S_OK);
    return vtable->Decrypt(Names({{"*.*", false}}));
  }
  std::vector<Entry> Enum(const std::string& folder, long flags) {
    std::vector<Entry> out;
    Var collection;
    EXPECT_EQ(Call(dispatch, L"EnumObjects", {Var(Wide(folder)), Var(flags)}, &collection), S_OK);
    if (!collection.Dispatch()) return out;
    const long count = Get(collection.Dispatch(), L"Count").Long();
    for (long i = 1; i <= count; ++i) {
      Var item;
      EXPECT_EQ(Invoke(collection.Dispatch(), L"Item", DISPATCH_PROPERTYGET, {Var(i)}, &item), S_OK);
      IDispatch* d = item.Dispatch();
      if (!d) continue;
      const std::wstring name = Get(d, L"FileName").Text();
      out.push_back({std::string(name.begin(), name.end()), Get(d, L"IsDirectory").Long(), Get(d, L"Size").Long(),
                     Get(d, L"Attr").Long()});
    }
    return out;
  }

  IVeilorArchiv* vtable = nullptr;
  IDispatch* dispatch = nullptr;
  std::vector<Var> collections;
};

// Source files below a folder: name and bytes.
struct Sources {
  zktest::TempDir work;
  fs::path src = work.path() / "src";
  std::vector<std::string> names = {"brief.txt", "daten\\tabelle.bin", "daten\\leer.dat"};
  Sources() {
    fs::create_directories(src / "daten");
    zktest::WriteFile(src / "brief.txt", zktest::RandomBytes(3000, 1));
    zktest::WriteFile(src / "daten" / "tabelle.bin", zktest::RandomBytes(70000, 2));
    zktest::WriteFile(src / "daten" / "leer.dat", {});
  }
  void ExpectSame(const fs::path& out) const {
    for (const std::string& n : names) EXPECT_EQ(zktest::ReadFile(out / n), zktest::ReadFile(src / n)) << n;
  }
};

TEST_F(Veilor, RegistrationWritesTheScript) {
  const std::string clsid = "CLSID\\{5C3A1851-6D4E-4B21-9F07-2A8C51E3D690}";
  const std::string module = Server().string();
  const struct {
    std::string key;
    const char* name;
    std::string value;
  } rows[] = {
      {"Tarvoni.VeilorX.1", nullptr, "Tarvoni VeilorX"},
      {"Tarvoni.VeilorX.1\\CLSID", nullptr, "{5C3A1851-6D4E-4B21-9F07-2A8C51E3D690}"},
      {"Tarvoni.VeilorX\\CurVer", nullptr, "Tarvoni.VeilorX.1"},
      {clsid, nullptr, "Tarvoni VeilorX"},
      {clsid + "\\InprocServer32", nullptr, module},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\Control", nullptr, "<no value>"},
      {clsid + "\\ToolboxBitmap32", nullptr, module + ", 1"},
      {clsid + "\\MiscStatus\\1", nullptr, "132497"},
      {clsid + "\\TypeLib", nullptr, "{5C3A1850-6D4E-4B21-9F07-2A8C51E3D690}"},
      {clsid + "\\Version", nullptr, "1.0"},
  };
  for (const auto& r : rows) EXPECT_EQ(RegValue(r.key, r.name), r.value) << r.key;
  ITypeLib* lib = nullptr;
  ASSERT_EQ(::LoadRegTypeLib(LIBID_VlrXLib, 1, 0, 0, &lib), S_OK);
  BSTR help = nullptr;
  lib->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
  EXPECT_EQ(std::wstring(help ? help : L""), L"Tarvoni VeilorX Type Library");
  ::SysFreeString(help);
  lib->Release();
}

TEST_F(Veilor, NewControlHoldsTheDefaults) {
  CControl c;
  ASSERT_NE(c.dispatch, nullptr);
  const struct {
    LPCWSTR name;
    long value;
  } numbers[] = {{L"CreateFolders", 1},     {L"FileFormat", 0},         {L"EncryptMethod", 0},
                 {L"EncryptHeader", 0},     {L"UIParentWnd", 0},        {L"UIConfirmDeleteDlg", 1},
                 {L"UIConfirmReplaceDlg", 1}};
  for (const auto& n : numbers) EXPECT_EQ(Get(c.dispatch, n.name).Long(), n.value) << fs::path(n.name).string();
  for (LPCWSTR text : {L"ArchivName", L"Password1", L"Password2", L"PasswordHeader"}) EXPECT_EQ(c.Text(text), "");
  Var sfx = Get(c.dispatch, L"VeilorArchivSfx");
  ASSERT_NE(sfx.Dispatch(), nullptr);
  EXPECT_EQ(Get(sfx.Dispatch(), L"System").Long(), 2);
  EXPECT_EQ(Get(sfx.Dispatch(), L"VolumeSize").Long(), 0);
  ASSERT_EQ(Put(sfx.Dispatch(), L"VolumeSize", Var(7L)), S_OK);
  EXPECT_EQ(Get(sfx.Dispatch(), L"VolumeSize").Long(), 7);  // stored as it is
  // ArchivName is kept as given.
  ASSERT_EQ(c.Set(L"ArchivName", Var(std::wstring(L"relativ.vlr"))), S_OK);
  EXPECT_EQ(c.Text(L"ArchivName"), "relativ.vlr");
  // Every get of the hiding object makes a new one.
  Var a = Get(c.dispatch, L"VeilorStegano"), b = Get(c.dispatch, L"VeilorStegano");
  ASSERT_NE(a.Dispatch(), nullptr);
  EXPECT_NE(a.Dispatch(), b.Dispatch());
}

TEST_F(Veilor, NamesAndStateThatAreRefused) {
  CControl c;
  zktest::TempDir dir;
  zktest::WriteFile(dir.path() / "x.zip", zktest::RandomBytes(100, 1));
  zktest::WriteFile(dir.path() / "plain.exe", zktest::RandomBytes(100, 2));
  zktest::WriteFile(dir.path() / "kaputt.vlr", zktest::RandomBytes(100, 3));
  const std::string broken = "Die Datei '" + (dir.path() / "kaputt.vlr").string() + "' ist keine Veilor-Datei.";
  const struct {
    std::wstring name;
    HRESULT hr;
    const char* text;
  } rows[] = {
      {L"", static_cast<HRESULT>(0x8004044D), "Dies ist kein g\xfcltiger Dateiname."},
      {(dir.path() / "ohne").wstring(), static_cast<HRESULT>(0x8004044E),
       "Der Dateiname enth\xe4lt keine Dateinamenserweiterung."},
      {(dir.path() / "x.zip").wstring(), static_cast<HRESULT>(0x8004044F),
       "Dieses Verschl\xfcsselungsformat wird nicht unterst\xfctzt."},
      {(dir.path() / "plain.exe").wstring(), static_cast<HRESULT>(0x8004044F),
       "Dieses Verschl\xfcsselungsformat wird nicht unterst\xfctzt."},
      {(dir.path() / "fehlt.vlr").wstring(), static_cast<HRESULT>(0x800403EC),
       "Eine Datei konnte nicht gefunden werden."},
      {(dir.path() / "kaputt.vlr").wstring(), static_cast<HRESULT>(0x8004048E), broken.c_str()},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(c.Initialize(r.name), r.hr) << fs::path(r.name).string();
    EXPECT_EQ(LastErrorText(), r.text);
  }
  Var out;
  EXPECT_EQ(Call(c.dispatch, L"EnumObjects", {Var(std::wstring()), Var(0L)}, &out), static_cast<HRESULT>(0x8004047F));
  EXPECT_EQ(c.Folder(L""), static_cast<HRESULT>(0x8004047F));
  EXPECT_EQ(c.vtable->Decrypt(0), E_INVALIDARG);
  EXPECT_EQ(c.vtable->Encrypt(0), E_INVALIDARG);
  EXPECT_EQ(c.vtable->Decrypt(c.Names({{"*.*", false}})), E_INVALIDARG);  // no TargetFolder
  EXPECT_EQ(c.vtable->InitFileNameCollection(nullptr, &out.v), E_POINTER);
  ASSERT_EQ(c.Set(L"FileFormat", Var(5L)), S_OK);
  ASSERT_EQ(c.Set(L"ArchivName", Var((dir.path() / "a.vlr").wstring())), S_OK);
  EXPECT_EQ(c.vtable->Encrypt(c.Names({{"a", false}})), static_cast<HRESULT>(0x800403EA));
}

TEST_F(Veilor, EncryptListDecryptDelete) {
  Sources s;
  const fs::path container = s.work.path() / "safe.vlr";
  for (long method : {0L, 1L, 2L}) {
    std::error_code ec;
    fs::remove(container, ec);
    CControl c;
    ASSERT_EQ(c.Set(L"EncryptMethod", Var(method)), S_OK);
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    ASSERT_EQ(c.Encrypt(container, s.src, s.names), S_OK) << LastErrorText();
    ASSERT_EQ(c.Initialize(container), S_OK) << LastErrorText();
    EXPECT_EQ(c.Text(L"Password1"), "");  // cleared by Initialize

    // The listing: folders and parent links with 0x10, folder sizes 0, encrypted files unmarked.
    const auto root = c.Enum("", 0);
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].name, "brief.txt");
    EXPECT_EQ(root[0].size, 3000);
    EXPECT_EQ(root[0].attr & 0x4000, 0);
    EXPECT_EQ(root[1].name, "daten");
    EXPECT_EQ(root[1].attr, 0x10);
    EXPECT_EQ(root[1].size, 0);
    const auto inside = c.Enum("daten", vlrEnum_IncludeParent | vlrEnum_OnlyThisFolder | vlrEnum_FullPathName);
    std::set<std::string> names;
    for (const Entry& e : inside) names.insert(e.name);
    EXPECT_EQ(names, (std::set<std::string>{"daten\\..", "daten\\tabelle.bin", "daten\\leer.dat"}));
    EXPECT_EQ(c.Folder(L"DATEN"), S_OK);
    EXPECT_EQ(c.Folder(L"fehlt"), S_FALSE);

    // With the password given no question comes; Password1 reads what was typed: nothing.
    zktest::TempDir out;
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    zkui::Robot none;
    none.Start();
    ASSERT_EQ(c.Decrypt(out.path()), S_OK) << LastErrorText();
    EXPECT_TRUE(none.Boxes().empty());
    s.ExpectSame(out.path());
    EXPECT_EQ(c.Text(L"Password1"), "");
  }
  // Deleting without the question.
  CControl c;
  ASSERT_EQ(c.Set(L"ArchivName", Var(container.wstring())), S_OK);
  ASSERT_EQ(c.Set(L"UIConfirmDeleteDlg", Var(0L)), S_OK);
  ASSERT_EQ(c.vtable->Delete(c.Names({{"brief.txt", false}})), S_OK) << LastErrorText();
  ASSERT_EQ(c.Initialize(container), S_OK);
  EXPECT_EQ(c.Enum("", 0).size(), 1u);
}

// A script passes the handle's variable by reference: encrypting and decrypting take it.
TEST_F(Veilor, ScriptEncryptsAndDecryptsInEveryCipher) {
  Sources s;
  const int rc = RunScript(std::string(VLR_TEST_SCRIPTS) + "/veilor.vbs", "\"" + s.work.path().string() + "\"",
                           s.work.path() / "script.log");
  ASSERT_EQ(rc, 0) << Slurp(s.work.path() / "script.log");
  for (const char* out : {"out0", "out1", "out2"}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(zktest::FilesBelow(s.work.path() / out), (std::vector<std::string>{"brief.txt", "daten/leer.dat",
                                                                                 "daten/tabelle.bin"}));
    s.ExpectSame(s.work.path() / out);
  }
  // Each container was made with its own cipher.
  std::set<std::vector<unsigned char>> containers;
  for (const char* c : {"safe0.vlr", "safe1.vlr", "safe2.vlr"}) containers.insert(zktest::ReadFile(s.work.path() / c));
  EXPECT_EQ(containers.size(), 3u);
}

// A folder node or a mask to encrypt stands for the files below the source folder that it
// names; one that names nothing fails the encryption and writes no container.
TEST_F(Veilor, EncryptTakesFoldersAndMasksAsTheirFiles) {
  Sources s;
  const fs::path container = s.work.path() / "mixed.vlr";
  {
    CControl c;
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    ASSERT_EQ(c.Set(L"ArchivName", Var(container.wstring())), S_OK);
    ASSERT_EQ(c.Set(L"SourceFolder", Var(s.src.wstring())), S_OK);
    ASSERT_EQ(c.vtable->Encrypt(c.Names({{"*.txt", false}, {"daten", true}})), S_OK) << LastErrorText();
    ASSERT_EQ(c.Initialize(container), S_OK) << LastErrorText();
    zktest::TempDir out;
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    ASSERT_EQ(c.Decrypt(out.path()), S_OK) << LastErrorText();
    EXPECT_EQ(zktest::FilesBelow(out.path()), (std::vector<std::string>{"brief.txt", "daten/leer.dat",
                                                                         "daten/tabelle.bin"}));
    s.ExpectSame(out.path());
  }
  const fs::path none = s.work.path() / "none.vlr";
  for (const auto& [name, directory] : std::vector<std::pair<std::string, bool>>{{"fehlt", true}, {"*.xyz", false}}) {
    SCOPED_TRACE(name);
    CControl c;
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    ASSERT_EQ(c.Set(L"ArchivName", Var(none.wstring())), S_OK);
    ASSERT_EQ(c.Set(L"SourceFolder", Var(s.src.wstring())), S_OK);
    EXPECT_EQ(c.vtable->Encrypt(c.Names({{"brief.txt", false}, {name, directory}})), static_cast<HRESULT>(0x800403EC));
    EXPECT_EQ(LastErrorText(), "Eine Datei konnte nicht gefunden werden.");
    EXPECT_FALSE(fs::exists(none));
  }
}

TEST_F(Veilor, FileFormatDecidesWhetherTheNameCounts) {
  Sources s;
  CControl c;
  ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
  EXPECT_EQ(c.Encrypt(s.work.path() / "daten.bin", s.src, {"brief.txt"}), S_OK) << LastErrorText();
  EXPECT_TRUE(fs::exists(s.work.path() / "daten.bin"));
  ASSERT_EQ(c.Set(L"FileFormat", Var(-1L)), S_OK);
  EXPECT_EQ(c.Encrypt(s.work.path() / "anders.bin", s.src, {"brief.txt"}), static_cast<HRESULT>(0x8004044F));
  EXPECT_FALSE(fs::exists(s.work.path() / "anders.bin"));
  // A self-extracting container carries the marker: its name is accepted, a plain program's not.
  zktest::TempDir dir;
  std::vector<unsigned char> exe = zktest::RandomBytes(5000, 3);
  const unsigned char header[] = {'V', 'e', 'i', 'l', 'o', 'r', 'd', 'e', 'd', '!', 0x4E, 0x52, 0x41, 0x15, 77, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), exe.begin() + 4000);
  zktest::WriteFile(dir.path() / "safe.exe", exe);
  zktest::WriteFile(dir.path() / "other.exe", zktest::RandomBytes(5000, 3));
  EXPECT_EQ(c.Supported(dir.path() / "safe.exe"), S_OK);
  EXPECT_EQ(c.Supported(dir.path() / "other.exe"), S_FALSE);
  EXPECT_EQ(c.Supported(dir.path() / "x.VLR"), S_OK);
  EXPECT_EQ(c.Supported(dir.path() / "x.zip"), S_FALSE);
  EXPECT_EQ(c.Supported(dir.path() / "ohne"), S_FALSE);
  // A self-extracting container is written beside the name as ".exe", the ".vlr" never.
  ASSERT_EQ(c.Set(L"FileFormat", Var(0L)), S_OK);
  ASSERT_EQ(c.Set(L"ArchivName", Var((dir.path() / "neu.vlr").wstring())), S_OK);
  Var sfx = Get(c.dispatch, L"VeilorArchivSfx");
  ASSERT_EQ(Put(sfx.Dispatch(), L"HintTitle", Var(std::wstring(L"Hinweis"))), S_OK);
  ASSERT_EQ(c.vtable->CreateSfx(c.Names({{"brief.txt", false}})), S_OK) << LastErrorText();
  EXPECT_TRUE(fs::exists(dir.path() / "neu.exe"));
  EXPECT_FALSE(fs::exists(dir.path() / "neu.vlr"));
  EXPECT_EQ(c.Text(L"Password1"), "");  // nothing was typed
}

TEST_F(Veilor, QuestionsForPasswordsAndDeletion) {
  Sources s;
  const fs::path container = s.work.path() / "locked.vlr";
  {
    CControl c;
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring(L"Kennwort"))), S_OK);
    ASSERT_EQ(c.Set(L"EncryptHeader", Var(1L)), S_OK);
    ASSERT_EQ(c.Set(L"PasswordHeader", Var(std::wstring(L"Kopf"))), S_OK);
    ASSERT_EQ(c.Encrypt(container, s.src, s.names), S_OK) << LastErrorText();
  }
  CControl c;
  ASSERT_EQ(c.Set(L"ArchivName", Var(container.wstring())), S_OK);
  // The entry headers: asked with their own text; the typed password is kept.
  std::string text;
  {
    zkui::Robot robot;
    robot.WaitFor(2402).Then([&](HWND w) {
      text = zkui::Robot::ItemText(w, 2401);
      return true;
    });
    robot.Type(2402, "Kopf").Click(IDOK).Start();
    ASSERT_EQ(c.Initialize(container), S_OK) << LastErrorText();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  }
  EXPECT_EQ(text, "Der Zugriff auf den Dateikopf ist nur mit einem Pa\xdfwort m\xf6glich.\n\n"
                  "Bitte geben Sie das korrekte Pa\xdfwort an.");
  EXPECT_EQ(c.Text(L"PasswordHeader"), "Kopf");
  EXPECT_EQ(c.Enum("", vlrEnum_IncludeChilds).size(), 3u);

  // The file password, asked for behind the progress dialog; afterwards Password1 holds it.
  {
    ASSERT_EQ(c.Set(L"UIProgressDlg", Var(1L)), S_OK);
    std::string title, question;
    zkui::Robot robot;
    robot.WaitFor(2402).Then([&](HWND w) {
      question = zkui::Robot::ItemText(w, 2401);
      return true;
    });
    robot.Type(2402, "Kennwort").Click(IDOK);
    robot.Then([](HWND) { return true; });
    zktest::TempDir out;
    robot.Start();
    ASSERT_EQ(c.Decrypt(out.path()), S_OK) << LastErrorText();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    EXPECT_EQ(question.rfind("Der Zugriff auf die Datei '", 0), 0u) << question;
    EXPECT_EQ(c.Text(L"Password1"), "Kennwort");
    s.ExpectSame(out.path());
  }
  // A refused password ends the operation with the password text.
  {
    ASSERT_EQ(c.Set(L"Password1", Var(std::wstring())), S_OK);
    zkui::Robot robot;
    robot.WaitFor(2402).Click(IDCANCEL).Start();
    zktest::TempDir out;
    EXPECT_EQ(c.Decrypt(out.path()), static_cast<HRESULT>(0x800403FD));
    EXPECT_EQ(LastErrorText(), "Das Archiv ist mit einem Pa\xdf" "wort gesch\xfctzt.");
  }
  // Deleting asks first; "Nein" leaves the container as it is.
  {
    const auto before = zktest::ReadFile(container);
    std::string title;
    zkui::Robot robot;
    robot.WaitFor(2101).Then([&](HWND w) {
      title = zkui::Robot::Text(w);
      return true;
    });
    robot.Click(IDNO).Start();
    EXPECT_EQ(c.vtable->Delete(c.Names({{"daten", true}})), S_OK);
    EXPECT_EQ(title, "L\xf6schen von Ordnern best\xe4tigen");
    EXPECT_EQ(zktest::ReadFile(container), before);
  }
}

TEST_F(Veilor, HidesInCarriersMadeByAPeer) {
  zktest::TempDir dir;
  std::string log;
  ASSERT_EQ(RunPeer("convert-im6.q16 -size 160x120 plasma:fractal -type truecolor -compress none BMP3:carrier.bmp && "
                    "convert-im6.q16 -size 16x16 xc:red -type truecolor -compress none BMP3:small.bmp && "
                    "convert-im6.q16 -size 320x240 plasma:fractal -colors 200 -type palette -compress RLE BMP3:rle.bmp",
                    dir.path(), &log),
            0)
      << log;
  zktest::WriteFile(dir.path() / "geheim.txt", zktest::RandomBytes(1500, 9));
  CControl c;
  Var stegano = Get(c.dispatch, L"VeilorStegano");
  IVeilorStegano* h = nullptr;
  ASSERT_NE(stegano.Dispatch(), nullptr);
  ASSERT_EQ(stegano.Dispatch()->QueryInterface(IID_IVeilorStegano, reinterpret_cast<void**>(&h)), S_OK);
  struct Release {
    IVeilorStegano* p;
    ~Release() { p->Release(); }
  } release{h};
  auto run = [&](bool hide, const char* carrier, const char* file) {
    BSTR a = ::SysAllocString((dir.path() / carrier).wstring().c_str());
    BSTR b = ::SysAllocString((dir.path() / file).wstring().c_str());
    BSTR p = ::SysAllocString(L"Kennwort");
    const HRESULT hr = hide ? h->HideFile(a, b, p) : h->UnhideFile(a, b, p);
    for (BSTR x : {a, b, p}) ::SysFreeString(x);
    return hr;
  };
  ASSERT_EQ(run(true, "carrier.bmp", "geheim.txt"), S_OK) << LastErrorText();
  ASSERT_EQ(run(false, "carrier.bmp", "zurueck.txt"), S_OK) << LastErrorText();
  EXPECT_EQ(zktest::ReadFile(dir.path() / "zurueck.txt"), zktest::ReadFile(dir.path() / "geheim.txt"));
  // The carrier is still a picture of its size for the peer.
  ASSERT_EQ(RunPeer("identify-im6.q16 -format '%w %h' carrier.bmp", dir.path(), &log), 0) << log;
  EXPECT_EQ(log, "160 120");

  const std::string small = (dir.path() / "small.bmp").string(), secret = (dir.path() / "geheim.txt").string();
  EXPECT_EQ(run(true, "small.bmp", "geheim.txt"), static_cast<HRESULT>(0x80040489));
  EXPECT_EQ(LastErrorText(), "Die Datei '" + secret + "' kann nicht in '" + small + "' versteckt werden. Die Datei '" +
                                 secret + "' ist f\xfcr diesen Vorgang zu gro\xdf.\n\nDie Tr\xe4gerdatei mu\xdf ca. acht mal "
                                 "gr\xf6\xdf" "er als die zu versteckende Datei sein.");
  const std::string rle = (dir.path() / "rle.bmp").string();
  EXPECT_EQ(run(true, "rle.bmp", "geheim.txt"), static_cast<HRESULT>(0x8004048C));
  EXPECT_EQ(LastErrorText(), "Die Datei '" + rle + "' ist komprimiert. Veilor unterst\xfctzt keine komprimierten BMP-Dateien.");
}

TEST_F(Veilor, SatelliteOfTheSameVersionReplacesTheTexts) {
  const struct {
    const char* satellite;
    const char* text;
  } rows[] = {
      {nullptr, "Das Archiv wurde nicht korrekt initialisiert."},
      {"VeilorX.loc", "The archive was not initialised correctly."},
      {"VeilorX-other-build.loc", "Das Archiv wurde nicht korrekt initialisiert."},
  };
  for (const auto& r : rows) {
    zktest::TempDir dir;
    fs::copy_file(Server(), dir.path() / "VeilorX.dll");
    if (r.satellite) fs::copy_file(zktest::EnginesDir() / "satellites" / r.satellite, dir.path() / "VeilorX.loc");
    HMODULE dll = ::LoadLibraryW((dir.path() / "VeilorX.dll").wstring().c_str());
    ASSERT_NE(dll, nullptr);
    auto getClass = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_VeilorArchiv, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IVeilorArchiv* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVeilorArchiv, reinterpret_cast<void**>(&control)), S_OK);
    factory->Release();
    VARIANT v;
    ::VariantInit(&v);
    BSTR empty = ::SysAllocString(L"");
    EXPECT_EQ(control->EnumObjects(empty, vlrEnum_Reserved, &v), static_cast<HRESULT>(0x8004047F));
    ::SysFreeString(empty);
    EXPECT_EQ(LastErrorText(), r.text) << (r.satellite ? r.satellite : "none");
    control->Release();
    ::FreeLibrary(dll);
  }
}

}  // namespace
