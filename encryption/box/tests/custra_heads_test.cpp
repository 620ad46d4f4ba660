// Custra's self-extracting containers run as a person would under Wine: the folder typed in,
// the passwords typed into the head's dialogs, the files compared with the originals; a wrong
// password writes nothing and says so; a volume set extracts from its pieces.
#include "custra/custra_api.h"  // before <windows.h>: its constants are not macros

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "head_person.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using headtest::Person;

namespace {

struct Custra {
  HMODULE lib = nullptr;
#define CUSTRA_DECLARE(ret, name, params) ret(*name) params = nullptr;
  CUSTRA_EXPORTS(CUSTRA_DECLARE)
#undef CUSTRA_DECLARE
  Custra() {
    lib = LoadLibraryA((zktest::EnginesDir() / "Custra.dll").string().c_str());
    if (!lib) return;
#define CUSTRA_BIND(ret, fn, params) fn = reinterpret_cast<ret(*) params>(reinterpret_cast<void*>(GetProcAddress(lib, #fn)));
    CUSTRA_EXPORTS(CUSTRA_BIND)
#undef CUSTRA_BIND
  }
  bool Ready() const { return lib && CreateHidFile && CompressFileMaskListHid && GetArchiveStatus; }
};

Custra& Engine() {
  static Custra c;
  return c;
}

struct Files {
  zktest::TempDir dir;
  std::map<std::string, Bytes> content;
  explicit Files(std::size_t random = 70000) {
    std::string text;
    while (text.size() < 30000) text += "Ein verschl\xFC" "sselter Satz, der sich wiederholt.\r\n";
    Add("liesmich.txt", Bytes(text.begin(), text.end()));
    Add("daten.bin", zktest::RandomBytes(random, 5));
    Add("unter\\tief.txt", Bytes(text.begin(), text.begin() + 9000));
  }
  void Add(const std::string& name, const Bytes& b) {
    fs::create_directories((dir.path() / name).parent_path());
    zktest::WriteFile(dir.path() / name, b);
    content[name] = b;
  }
  void ExpectIn(const fs::path& folder) const {
    for (const auto& [name, b] : content)
      EXPECT_TRUE(zktest::ReadFile(folder / name) == b) << name << " below " << folder;
  }
};

struct Made {
  std::uint32_t kind;
  const char* headPassword;  // locks the entry headers when not empty
  int volumeSize;
};

std::uint16_t MakeSfx(const Files& files, const fs::path& target, const Made& m) {
  Custra& c = Engine();
  HidSettings s{};
  s.cipherKind = m.kind;
  s.headerEncryption = m.headPassword[0] ? 1 : 0;
  std::strcpy(s.password, "Sesam");
  std::strcpy(s.headPassword, m.headPassword);
  s.selfExtractor = 1;
  s.sfx.system = 3;
  s.sfx.volumeSize = m.volumeSize;
  c.SetArchiveStatus(0);
  if (!c.CreateHidFile(target.string().c_str(), &s)) {
    std::uint16_t st = c.GetArchiveStatus();
    c.DoneHidFile();
    return st ? st : 1;
  }
  c.SetInputPath(files.dir.str().c_str());
  FileMaskList ml{};
  c.InitFileMaskList(&ml);
  for (const auto& [name, b] : files.content) c.AppendFileMask(name.c_str(), &ml);
  c.CompressFileMaskListHid(&ml);
  std::uint16_t st = c.GetArchiveStatus();
  c.DoneFileMaskList(&ml);
  c.DoneHidFile();
  c.SetInputPath("");
  return st;
}

// Types one password into the head's password dialog.
bool Answer(Person& p, const char* password) {
  HWND ask = p.WaitDialog(IDC_HEAD_PASSWORD);
  if (!ask) return false;
  Person::Type(ask, IDC_HEAD_PASSWORD, password);
  Person::Press(ask, IDOK);
  return Person::Gone(ask);
}

// Every cipher, with and without locked headers: the files written byte for byte after the
// passwords; the dialog and the closing message carry the German texts.
TEST(CustraHeads, ExtractsWithThePasswords) {
  ASSERT_TRUE(Engine().Ready());
  const Made cases[] = {{0, "", 0}, {1, "", 0}, {2, "", 0}, {2, "Kopf", 0}};
  for (const Made& m : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << m.kind << " head password '" << m.headPassword << "'");
    Files files;
    zktest::TempDir out;
    fs::path sfx = out.path() / "geheim.exe";
    ASSERT_EQ(MakeSfx(files, sfx, m), 0);
    Person p(sfx);
    ASSERT_TRUE(p.Started());
    HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Person::ItemText(main, IDOK), "&Entschl\xFC" "sseln");
    fs::path target = out.path() / "Ziel ordner";
    Person::Type(main, IDC_HEAD_FOLDER, target.string());
    Person::Press(main, IDOK);
    if (m.headPassword[0]) {
      ASSERT_TRUE(Answer(p, m.headPassword));
    }
    ASSERT_TRUE(Answer(p, "Sesam"));
    std::string text;
    HWND box = p.WaitMessageBox(&text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, "geheim.exe: 3 Datei(en) entschl\xFC" "sselt");
    Person::Press(box, IDOK);
    EXPECT_EQ(p.Wait(), 0);
    files.ExpectIn(target);
  }
}

// A wrong data password: nothing written, the message says so, a failing exit code.
TEST(CustraHeads, WrongPasswordWritesNothing) {
  ASSERT_TRUE(Engine().Ready());
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "geheim.exe";
  ASSERT_EQ(MakeSfx(files, sfx, {2, "", 0}), 0);
  Person p(sfx);
  HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
  ASSERT_NE(main, nullptr);
  fs::path target = out.path() / "falsch";
  Person::Type(main, IDC_HEAD_FOLDER, target.string());
  Person::Press(main, IDOK);
  ASSERT_TRUE(Answer(p, "falsch"));
  std::string text;
  HWND box = p.WaitMessageBox(&text);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(text.find("Ung\xFCltiges Passwort"), std::string::npos) << text;
  Person::Press(box, IDOK);
  EXPECT_NE(p.Wait(), 0);
  EXPECT_TRUE(!fs::exists(target) || zktest::FilesBelow(target).empty()) << "files written with a wrong password";
}

// A volume set: started from its first piece, the head reads the others beside it.
TEST(CustraHeads, VolumeSetFromItsPieces) {
  ASSERT_TRUE(Engine().Ready());
  Files files(150000);
  zktest::TempDir out;
  fs::path sfx = out.path() / "TEILE.EXE";
  ASSERT_EQ(MakeSfx(files, sfx, {1, "", 90000}), 0);
  ASSERT_TRUE(fs::exists(out.path() / "TEILE.exe"));
  ASSERT_TRUE(fs::exists(out.path() / "TEILE.ex2"));
  ASSERT_TRUE(fs::exists(out.path() / "TEILE.ex3"));
  Person p(out.path() / "TEILE.exe");
  fs::path target = out.path() / "ziel";
  HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
  ASSERT_NE(main, nullptr);
  Person::Type(main, IDC_HEAD_FOLDER, target.string());
  Person::Press(main, IDOK);
  ASSERT_TRUE(Answer(p, "Sesam"));
  HWND box = p.WaitMessageBox(nullptr);
  ASSERT_NE(box, nullptr);
  Person::Press(box, IDOK);
  EXPECT_EQ(p.Wait(), 0);
  files.ExpectIn(target);
}

}  // namespace
