// The self-extractors of the four engines run as a person would: the test starts the program,
// finds its dialog, types the target folder, presses the buttons of the dialogs and message
// boxes, and compares the files written with the originals. Windows only (under Wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "head_person.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using headtest::Person;
using headtest::ExtractInto;

namespace {

// ---------------------------------------------------------------------------------------------
// The engines, bound by name

struct SfxParams {
  std::int32_t type, system, volumeSize, language;
  char hintTitle[256], hintText[256];
  std::int32_t hintButtons;
  char aboutText[256], targetFolder[256], command[256];
  std::int32_t overwrite, autoExtract;
  char installMessage[256], installCommand[256], installWaitModule[256];
};
static_assert(sizeof(SfxParams) == 2076);
struct MaskList {
  void* first = nullptr;
  void* last = nullptr;
};

struct Engine {
  HMODULE lib = nullptr;
  void (*SetInputPath)(const char*) = nullptr;
  void (*AppendFileMask)(const char*, MaskList*) = nullptr;
  void (*DoneFileMaskList)(MaskList*) = nullptr;
  void (*CreateArcSfx2)(const char*, MaskList*, const SfxParams*) = nullptr;
  void (*SetCryptKey)(const char*) = nullptr;
  void (*DoneArcFile)() = nullptr;
  std::uint16_t (*GetArchiveStatus)() = nullptr;
  explicit Engine(const char* name) {
    lib = LoadLibraryA((zktest::EnginesDir() / name).string().c_str());
    if (!lib) return;
    Bind(SetInputPath, "SetInputPath");
    Bind(AppendFileMask, "AppendFileMask");
    Bind(DoneFileMaskList, "DoneFileMaskList");
    Bind(CreateArcSfx2, "CreateArcSfx2");
    Bind(SetCryptKey, "SetCryptKey");
    Bind(DoneArcFile, "DoneArcFile");
    Bind(GetArchiveStatus, "GetArchiveStatus");
  }
  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  }
  bool Ready() const { return lib && CreateArcSfx2 && GetArchiveStatus; }
};

Engine& Get(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Engine>> e;
  auto& p = e[name];
  if (!p) p = std::make_unique<Engine>(name.c_str());
  return *p;
}

struct Files {
  zktest::TempDir dir;
  std::map<std::string, Bytes> content;
  Files() {
    Add("liesmich.txt", Text(2500));
    Add("daten.bin", zktest::RandomBytes(70000, 5));
    Add("unter\\tief.txt", Text(9000));
  }
  void Add(const std::string& name, const Bytes& b) {
    fs::create_directories((dir.path() / name).parent_path());
    zktest::WriteFile(dir.path() / name, b);
    content[name] = b;
  }
  static Bytes Text(std::size_t n) {
    Bytes out;
    const char line[] = "Ein Satz, der sich wiederholt und wiederholt.\r\n";
    while (out.size() < n) out.insert(out.end(), line, line + sizeof line - 1);
    out.resize(n);
    return out;
  }
};

SfxParams Params(int type = 0, int volumes = 0, int language = 0) {
  SfxParams p{};
  p.type = type;
  p.system = 3;
  p.volumeSize = volumes;
  p.language = language;
  return p;
}

std::uint16_t MakeSfx(const std::string& engine, const Files& files, const fs::path& target,
                      const SfxParams& p, const char* password = nullptr) {
  Engine& e = Get(engine);
  e.SetInputPath(files.dir.str().c_str());
  if (password && e.SetCryptKey) e.SetCryptKey(password);
  MaskList ml;
  for (const auto& [name, b] : files.content) e.AppendFileMask(name.c_str(), &ml);
  e.CreateArcSfx2(target.string().c_str(), &ml, &p);
  std::uint16_t st = e.GetArchiveStatus();
  e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  return st;
}

void ExpectFiles(const Files& files, const fs::path& folder) {
  for (const auto& [name, b] : files.content)
    EXPECT_TRUE(zktest::ReadFile(folder / name) == b) << name << " below " << folder;
}

struct Format {
  const char* engine;
  const char* name;
};
const Format kFormats[] = {{"ZKRar32.dll", "rar"}, {"ZKZip32.dll", "zip"}, {"ZKLha32.dll", "lha"},
                           {"ZKArj32.dll", "arj"}};

class HeadsTest : public ::testing::TestWithParam<Format> {};

// Every format's self-extractor writes the files byte for byte into the folder typed in; the
// dialog and the closing message carry the German texts.
TEST_P(HeadsTest, ExtractsIntoTheChosenFolder) {
  ASSERT_TRUE(Get(GetParam().engine).Ready()) << GetParam().engine;
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "setup.exe";
  ASSERT_EQ(MakeSfx(GetParam().engine, files, sfx, Params()), 0);
  Person p(sfx);
  ASSERT_TRUE(p.Started());
  HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Person::ItemText(main, IDOK), "&Entpacken");
  EXPECT_EQ(Person::ItemText(main, IDC_HEAD_FOLDER_LABEL), "&Ordner:");
  fs::path target = out.path() / "Ziel ordner";
  std::string done;
  EXPECT_EQ(ExtractInto(p, target, &done), 0);
  EXPECT_EQ(done, "setup.exe: 3 Datei(en) entpackt");
  ExpectFiles(files, target);

  // Stamped (an installation): the head checks the stamp and goes on without a question.
  fs::path stamped = out.path() / "install.exe";
  ASSERT_EQ(MakeSfx(GetParam().engine, files, stamped, Params(1)), 0);
  Person q(stamped);
  fs::path into = out.path() / "installiert";
  EXPECT_EQ(ExtractInto(q, into), 0);
  ExpectFiles(files, into);
}

INSTANTIATE_TEST_SUITE_P(Formats, HeadsTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& i) { return std::string(i.param.name); });

// An existing file: the replace question in English, answered "No" for it; the others written.
TEST(Heads, ReplaceQuestionInEnglish) {
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "english.exe";
  ASSERT_EQ(MakeSfx("ZKZip32.dll", files, sfx, Params(0, 0, 1)), 0);
  fs::path target = out.path() / "t";
  fs::create_directories(target);
  zktest::WriteFile(target / "liesmich.txt", Bytes{'o', 'l', 'd'});
  Person p(sfx);
  HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Person::ItemText(main, IDOK), "&Extract");
  Person::Check(main, IDC_HEAD_OVERWRITE, false);
  Person::Type(main, IDC_HEAD_FOLDER, target.string());
  Person::Press(main, IDOK);
  HWND ask = p.WaitDialog(IDC_HEAD_REPLACE_ALL);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(Person::ItemText(ask, IDC_HEAD_REPLACE_TEXT), "File 'liesmich.txt' already exists in this folder.");
  EXPECT_EQ(Person::ItemText(ask, IDNO), "No");
  Person::Press(ask, IDNO);
  HWND box = p.WaitMessageBox(nullptr);
  ASSERT_NE(box, nullptr);
  Person::Press(box, IDOK);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(zktest::ReadFile(target / "liesmich.txt"), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(zktest::ReadFile(target / "daten.bin") == files.content["daten.bin"]);
}

// An enciphered archive: the password asked; a wrong one writes nothing and says so.
TEST(Heads, PasswordOfAnEncipheredArchive) {
  for (const char* engine : {"ZKZip32.dll", "ZKRar32.dll"}) {
    SCOPED_TRACE(engine);
    Files files;
    zktest::TempDir out;
    fs::path sfx = out.path() / "geheim.exe";
    ASSERT_EQ(MakeSfx(engine, files, sfx, Params(), "Sesam"), 0);
    for (const char* typed : {"falsch", "Sesam"}) {
      SCOPED_TRACE(typed);
      fs::path target = out.path() / typed;
      Person p(sfx);
      HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
      ASSERT_NE(main, nullptr);
      Person::Type(main, IDC_HEAD_FOLDER, target.string());
      Person::Press(main, IDOK);
      HWND ask = p.WaitDialog(IDC_HEAD_PASSWORD);
      ASSERT_NE(ask, nullptr);
      Person::Type(ask, IDC_HEAD_PASSWORD, typed);
      Person::Press(ask, IDOK);
      ASSERT_TRUE(Person::Gone(ask));
      bool right = std::strcmp(typed, "Sesam") == 0;
      if (!right) {
        // ZIP checks each entry's header and asks again; a second wrong answer is refused.
        HWND again = p.WaitDialog(IDC_HEAD_PASSWORD, 3);
        if (again) Person::Press(again, IDCANCEL);
      }
      std::string text;
      HWND box = p.WaitMessageBox(&text);
      ASSERT_NE(box, nullptr);
      Person::Press(box, IDOK);
      int code = p.Wait();
      if (right) {
        EXPECT_EQ(code, 0);
        ExpectFiles(files, target);
      } else {
        EXPECT_NE(code, 0);
        EXPECT_TRUE(text.find("Passwort") != std::string::npos || text.find("Abbruch") != std::string::npos) << text;
        EXPECT_TRUE(!fs::exists(target) || zktest::FilesBelow(target).empty())
            << "files written with a wrong password";
      }
    }
  }
}

// A volume set: started from its first piece, the head reads the others beside it.
TEST(Heads, VolumeSetFromItsPieces) {
  Files files;
  files.Add("mehr.bin", zktest::RandomBytes(120000, 9));
  zktest::TempDir out;
  fs::path sfx = out.path() / "TEILE.EXE";
  ASSERT_EQ(MakeSfx("ZKLha32.dll", files, sfx, Params(1, 90000)), 0);
  ASSERT_TRUE(fs::exists(out.path() / "TEILE.exe"));
  ASSERT_TRUE(fs::exists(out.path() / "TEILE.ex2"));
  Person p(out.path() / "TEILE.exe");
  fs::path target = out.path() / "ziel";
  EXPECT_EQ(ExtractInto(p, target), 0);
  ExpectFiles(files, target);
}

}  // namespace

namespace {

// An installation: the files go into the folder, then the installation command runs there
// and the head waits for it.
TEST(Heads, InstallationRunsItsCommand) {
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "install.exe";
  SfxParams p = Params(1);
  std::strcpy(p.installMessage, "Die Dateien werden installiert.");
  std::strcpy(p.installCommand, "cmd.exe /c echo fertig>fertig.txt");
  ASSERT_EQ(MakeSfx("ZKZip32.dll", files, sfx, p), 0);
  Person person(sfx);
  HWND main = person.WaitDialog(IDC_HEAD_FOLDER);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Person::ItemText(main, IDC_HEAD_PROMPT), "Die Dateien werden installiert.");
  EXPECT_EQ(Person::ItemText(main, IDOK), "&Installieren");
  fs::path target = out.path() / "programm";
  Person::Type(main, IDC_HEAD_FOLDER, target.string());
  Person::Press(main, IDOK);
  EXPECT_EQ(person.Wait(60), 0);
  ExpectFiles(files, target);
  EXPECT_TRUE(fs::exists(target / "fertig.txt"));
}

// A stamped self-extractor changed behind the head: the head says so and, answered "No",
// writes nothing.
TEST(Heads, ChangedInstallationIsQuestioned) {
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "install.exe";
  ASSERT_EQ(MakeSfx("ZKArj32.dll", files, sfx, Params(1)), 0);
  Bytes b = zktest::ReadFile(sfx);
  b[b.size() - 100] ^= 0x5A;
  zktest::WriteFile(sfx, b);
  Person p(sfx);
  std::string text;
  HWND box = p.WaitMessageBox(&text);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text.rfind("Das Installationsarchiv wurde auf Echtheit", 0), 0u) << text;
  Person::Press(box, IDNO);
  EXPECT_EQ(p.Wait(), 2);
}

}  // namespace
