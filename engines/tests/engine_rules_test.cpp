// Rules the engines share, one table row per engine and rule, through the loaded libraries:
// the frame rules of the TAR, UU and GZIP engines (each test with a fresh load), and how every
// engine takes entry names on extraction.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/engine_api.h"
#include "platform/win_module.h"
#include "zk_engine_ops.h"
#include "zk_stored_archives.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using zktest::Bytes;
using zktest::StoredEntry;

struct EngineInfo {
  const char* file;
  int descWord0;
  bool familyB;  // gzip: relative path cleared on open, option bit 0x0400 set on open
};

const EngineInfo kEngines[] = {{"ZKTar32.dll", 271, false},
                               {"ZKUUX32.dll", 271, false},
                               {"ZKGZip32.dll", 527, true}};

std::string Win(const fs::path& p) { return zktest::WinPath(p); }

std::vector<std::string> g_names;  // disk paths reported by SetFileNameProc
void OnName(void*, const char*, const char* disk) { g_names.push_back(disk); }

class EngineRules : public ::testing::TestWithParam<EngineInfo> {
 protected:
  void SetUp() override {
    // The file as built: the ".dll" name, or the same base name with ".so".
    fs::path built = zktest::EnginesDir() / GetParam().file;
    if (!fs::exists(built)) built.replace_extension(".so");
    if (!fs::exists(built)) GTEST_SKIP() << built << " not built";
    // A copy of its own for every test, so that each starts from a fresh load; loaded by
    // its ".dll" name.
    fs::copy_file(built, tmp_.path() / built.filename());
    lib_ = std::make_unique<zktest::EngineLib>(GetParam().file, tmp_.path());
    ASSERT_NE(lib_->lib, nullptr) << GetParam().file;
    ASSERT_EQ(lib_->bound, 45);
    // One archive of sub\data.bin made by the engine itself.
    fs::create_directories(tmp_.path() / "src" / "sub");
    zktest::WriteFile(tmp_.path() / "src" / "sub" / "data.bin", zktest::RandomBytes(3000, 1));
    archive_ = tmp_.path() / "arc.x";
    lib_->CreateArcFile(Win(archive_).c_str());
    ASSERT_EQ(lib_->GetArchiveStatus(), 0);
    lib_->SetInputPath(Win(tmp_.path() / "src").c_str());
    FileMaskList m{};
    lib_->InitFileMaskList(&m);
    lib_->AppendFileMask("sub\\data.bin", &m);
    lib_->CompressFileMaskListArc(&m);
    lib_->DoneFileMaskList(&m);
    ASSERT_EQ(lib_->GetArchiveStatus(), 0);
    lib_->DoneArcFile();
    lib_->SetInputPath("");
    g_names.clear();
  }
  void TearDown() override { lib_.reset(); }
  // Extracts everything (names go to g_names); the callback is registered after opening
  // unless told otherwise.
  ArchiveStatus ExtractAll(bool registerBeforeOpen = false) {
    if (registerBeforeOpen) lib_->SetSetFileNameProc(nullptr, OnName);
    lib_->InitArcFile(Win(archive_).c_str());
    if (!registerBeforeOpen) lib_->SetSetFileNameProc(nullptr, OnName);
    FileMaskList m{};
    lib_->InitFileMaskList(&m);
    lib_->AppendFileMask("*.*", &m);
    lib_->ExtractFileMaskListArc(&m);
    lib_->DoneFileMaskList(&m);
    ArchiveStatus rc = lib_->GetArchiveStatus();
    lib_->DoneArcFile();
    return rc;
  }
  zktest::TempDir tmp_;  // outlives the library loaded from it
  std::unique_ptr<zktest::EngineLib> lib_;
  fs::path archive_;
};

TEST_P(EngineRules, DescriptorWords) {
  int versions[2] = {0, 0};
  EXPECT_EQ(lib_->GetVersionDesc(versions), versions);
  EXPECT_EQ(versions[0], 25);
  ArcerDesc d{};
  lib_->GetArcerDesc(&d);
  const int want[10] = {GetParam().descWord0, 25, 1, 8, 8, 1, 25, 8, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.word[i], want[i]) << i;
  ArcerDesc v{};
  EXPECT_EQ(lib_->GetArcerVerDesc(25, &v), 0);
  EXPECT_EQ(std::memcmp(&v, &d, sizeof d), 0);
  lib_->SetArchiveStatus(1234);
  ArcerDesc untouched{};
  untouched.word[0] = 77;
  EXPECT_EQ(lib_->GetArcerVerDesc(20, &untouched), 9964);
  EXPECT_EQ(untouched.word[0], 77);
  EXPECT_EQ(lib_->SetArcerVerStats(20, &d), 9964);
  EXPECT_EQ(lib_->SetArcerVerStats(25, &d), 0);
  EXPECT_EQ(lib_->GetArchiveStatus(), 1234);
}

TEST_P(EngineRules, OptionWord) {
  EXPECT_EQ(lib_->arOptionsAreOn(0x0800), 1);
  EXPECT_EQ(lib_->arOptionsAreOn(0), 1);
  lib_->arOptionsOn(0xFFFF);
  EXPECT_EQ(lib_->arOptionsAreOn(0x7FFF), 1);
  EXPECT_EQ(lib_->arOptionsAreOn(0x8000), 0);
  lib_->arOptionsOff(0xFFFF);
  EXPECT_EQ(lib_->arOptionsAreOn(0x0800), 0);
  lib_->InitArcFile(Win(archive_).c_str());
  EXPECT_EQ(lib_->arOptionsAreOn(0x0400), GetParam().familyB ? 1 : 0);
  EXPECT_EQ(lib_->arOptionsAreOn(0x0001), 0);
  lib_->DoneArcFile();
}

TEST_P(EngineRules, Stubs) {
  lib_->InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(lib_->GetArchiveStatus(), 0);
  std::vector<std::pair<const char*, std::function<void()>>> stubs = {
      {"TestArc", [&] { lib_->TestArc(); }},
      {"SetExtraFeaturesArc", [&] { ArcExtraFeatures f{}; lib_->SetExtraFeaturesArc(&f); }},
      {"CreateDirectoryArc", [&] { lib_->CreateDirectoryArc("dir"); }},
      {"SetMainCommentArc", [&] { ArcComment c{}; lib_->SetMainCommentArc(&c); }},
      {"SetFileCommentsArc", [&] { ArcComment c{}; lib_->SetFileCommentsArc(nullptr, &c); }},
      {"CreateExeArc", [&] { lib_->CreateExeArc("x.exe", nullptr); }},
      {"CreateArcSfx2", [&] { lib_->CreateArcSfx2("x.exe", nullptr, nullptr); }},
      {"BuildUnDamagedArc", [&] { lib_->BuildUnDamagedArc("x", nullptr, nullptr); }},
      {"AddDamageShieldrxArc", [&] { lib_->AddDamageShieldrxArc(); }},
      {"StripDamageShieldrxArc", [&] { lib_->StripDamageShieldrxArc(); }},
  };
  for (auto& [name, call] : stubs) {
    lib_->SetArchiveStatus(0);
    call();
    EXPECT_EQ(lib_->GetArchiveStatus(), 32770) << name;
  }
  lib_->SetArchiveStatus(0);
  char dummy = 'x';
  ArcComment c{&dummy, 5, 1, {}};
  lib_->GetMainCommentArc(&c);
  EXPECT_EQ(c.text, nullptr);
  EXPECT_EQ(c.length, 0);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(lib_->GetArchiveStatus(), 0);
  lib_->DoneArcFile();
}

TEST_P(EngineRules, SummaryIsZeroUntilListed) {
  lib_->InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(lib_->GetArchiveStatus(), 0);
  ArcExtraInfo info;
  std::memset(&info, 0xAB, sizeof info);
  lib_->GetExtraInfoArc(&info);
  ArcExtraInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  ArcFileList list{};
  FileMaskList m{};
  lib_->InitArcFileList(&list);
  lib_->InitFileMaskList(&m);
  lib_->BuildArcFileList(&list, &m);
  lib_->GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[9], 1);
  lib_->DoneArcFileList(&list);
  lib_->InitArcFile(Win(archive_).c_str());
  lib_->GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[9], 0);
  lib_->DoneArcFile();
}

TEST_P(EngineRules, CallbacksForgottenByOpening) {
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  lib_->SetOutputPath(Win(out).c_str());
  EXPECT_EQ(ExtractAll(true), 0);
  EXPECT_TRUE(g_names.empty());
  EXPECT_EQ(ExtractAll(false), 0);
  ASSERT_FALSE(g_names.empty());
  // The output path survives InitArcFile and DoneArcFile.
  EXPECT_EQ(g_names.back(), Win(out) + "\\data.bin");
}

TEST_P(EngineRules, OutputPathForm) {
  // An empty output path and "C:" write into the current folder: the test's own.
  struct Cwd {
    fs::path saved = fs::current_path();
    explicit Cwd(const fs::path& to) { fs::current_path(to); }
    ~Cwd() { fs::current_path(saved); }
  } cwd(tmp_.path());
  struct Case {
    std::string set, prefix;
  } cases[] = {{"C:", "C:"}, {"", ""}, {Win(tmp_.path()) + "\\o\\", Win(tmp_.path()) + "\\o\\"},
               {Win(tmp_.path() / "p"), Win(tmp_.path() / "p") + "\\"}};
  for (const auto& c : cases) {
    lib_->SetOutputPath(c.set.c_str());
    g_names.clear();
    ExtractAll();
    ASSERT_FALSE(g_names.empty()) << c.set;
    EXPECT_EQ(g_names.back(), c.prefix + "data.bin") << c.set;
  }
}

TEST_P(EngineRules, RelativePathLifetime) {
  if (std::string(GetParam().file) == "ZKUUX32.dll") GTEST_SKIP() << "a UU name has no folders";
  if (GetParam().familyB) {
    // The gzip engine stores the member without its folders; other writers put them there.
    auto f = zktest::ReadFile(archive_);
    ASSERT_GT(f.size(), 18u);
    ASSERT_EQ(std::string(f.begin() + 10, f.begin() + 18), "data.bin");
    const std::string folder = "sub\\";
    f.insert(f.begin() + 10, folder.begin(), folder.end());
    zktest::WriteFile(archive_, f);
  }
  fs::path out = tmp_.path() / "rel";
  fs::create_directories(out);
  lib_->SetOutputPath(Win(out).c_str());
  lib_->arOptionsOn(0x0001);
  lib_->SetRelativePath("sub");
  ExtractAll();
  lib_->arOptionsOff(0x0001);
  ASSERT_FALSE(g_names.empty());
  // Kept by InitArcFile in the TAR engine, cleared by it in the gzip engine.
  EXPECT_EQ(g_names.back(), Win(out) + (GetParam().familyB ? "\\sub\\data.bin" : "\\data.bin"));
}

TEST_P(EngineRules, UpperCasingOfAToZOnly) {
  std::string name = "\xE4x.txt";  // a-umlaut in the ANSI code page
  fs::create_directories(tmp_.path() / "u");
  zktest::WriteFile(tmp_.path() / "u" / fs::path(u8"\u00E4x.txt"), {1, 2, 3});
  fs::path arc = tmp_.path() / "umlaut.x";
  lib_->CreateArcFile(Win(arc).c_str());
  lib_->SetInputPath(Win(tmp_.path() / "u").c_str());
  FileMaskList add{};
  lib_->InitFileMaskList(&add);
  lib_->AppendFileMask(name.c_str(), &add);
  lib_->CompressFileMaskListArc(&add);
  lib_->DoneFileMaskList(&add);
  ASSERT_EQ(lib_->GetArchiveStatus(), 0);
  lib_->DoneArcFile();
  struct Case {
    const char* mask;
    bool match;
  } cases[] = {{"\xE4X.TXT", true}, {"\xC4x.txt", false}, {"\xE4?.T?T", true}};
  fs::path out = tmp_.path() / "uout";
  fs::create_directories(out);
  lib_->SetOutputPath(Win(out).c_str());
  for (const auto& c : cases) {
    g_names.clear();
    lib_->InitArcFile(Win(arc).c_str());
    lib_->SetSetFileNameProc(nullptr, OnName);
    FileMaskList m{};
    lib_->InitFileMaskList(&m);
    lib_->AppendFileMask(c.mask, &m);
    lib_->ExtractFileMaskListArc(&m);
    lib_->DoneFileMaskList(&m);
    lib_->DoneArcFile();
    EXPECT_EQ(!g_names.empty(), c.match) << c.mask;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineRules, ::testing::ValuesIn(kEngines),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

// ---------------------------------------------------------------------------------------------
// Rules of the interface that every engine follows alike.

struct EngineRow {
  const char* file;
  const char* extension;
  int versions[2];  // GetVersionDesc, in order; 0: none
};

const EngineRow kAllEngines[] = {
    {"ZKRar32.dll", "rar", {20, 15}}, {"ZKZip32.dll", "zip", {20, 0}},
    {"ZKGZip32.dll", "gz", {25, 0}},  {"ZKTar32.dll", "tar", {25, 0}},
    {"ZKUUX32.dll", "uue", {25, 0}},  {"ZKLha32.dll", "lzh", {25, 0}},
    {"ZKCab32.dll", "cab", {20, 10}}, {"ZKAce32.dll", "ace", {12, 0}},
    {"ZKArj32.dll", "arj", {25, 0}},
};

class EveryEngine : public ::testing::TestWithParam<EngineRow> {
 protected:
  void SetUp() override {
    fs::path built = zktest::EnginesDir() / GetParam().file;
    if (!fs::exists(built) && !fs::exists(fs::path(built).replace_extension(".so")))
      GTEST_SKIP() << built << " not built";
    lib_ = std::make_unique<zktest::EngineLib>(GetParam().file);
    ASSERT_NE(lib_->lib, nullptr) << GetParam().file;
    ASSERT_EQ(lib_->bound, 45);
  }
  zktest::TempDir tmp_;
  std::unique_ptr<zktest::EngineLib> lib_;
};

// A caller's path of more than 260 characters is refused by the open and the create (9963),
// and nothing is made under it.
TEST_P(EveryEngine, ArchivePathsLongerThan260AreRefused) {
  std::string folder = Win(tmp_.path()) + "\\";
  std::string path = folder + std::string(261 - folder.size(), 'p') + "." + GetParam().extension;
  ASSERT_GT(path.size(), 260u);
  lib_->InitArcFile(path.c_str());
  EXPECT_EQ(lib_->GetArchiveStatus(), 9963);
  lib_->DoneArcFile();
  lib_->CreateArcFile(path.c_str());
  EXPECT_EQ(lib_->GetArchiveStatus(), 9963);
  lib_->DoneArcFile();
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// The versions an engine handles each have a descriptor naming them as the version to write;
// another version is refused with 9964, the record and the status word left alone.
TEST_P(EveryEngine, VersionsAndTheirDescriptors) {
  int versions[2] = {0, 0};
  lib_->GetVersionDesc(versions);
  EXPECT_EQ(versions[0], GetParam().versions[0]);
  EXPECT_EQ(versions[1], GetParam().versions[1]);
  for (int v : GetParam().versions) {
    if (v == 0) continue;
    ArcerDesc d{};
    EXPECT_EQ(lib_->GetArcerVerDesc(v, &d), 0) << v;
    EXPECT_EQ(d.word[6], v);
  }
  lib_->SetArchiveStatus(4321);
  ArcerDesc untouched{};
  untouched.word[0] = 77;
  EXPECT_EQ(lib_->GetArcerVerDesc(99, &untouched), 9964);
  EXPECT_EQ(lib_->SetArcerVerStats(99, &untouched), 9964);
  EXPECT_EQ(untouched.word[0], 77);
  EXPECT_EQ(lib_->GetArchiveStatus(), 4321);
  lib_->SetArchiveStatus(0);
}

INSTANTIATE_TEST_SUITE_P(Engines, EveryEngine, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

// ---------------------------------------------------------------------------------------------
// Entry names on extraction, for every engine: each character no Windows file name holds is
// written as '_' (the callback gets the stored name), folder entries make their folders below an
// output folder that does not exist yet, and a name too long to be made (longer than an entry
// holds, or than the output folder leaves room for) ends with 9963 for that entry alone and
// is never cut into another name.

struct NamesRow {
  const char* file;       // engine module
  const char* extension;  // of the archive
  Bytes (*build)(const std::vector<StoredEntry>&);
  bool manyEntries;  // more than one entry per archive (a GZIP or UU file holds one)
  bool longNames;    // the format holds names of more than 255 characters (a cabinet does not)
  bool folders;      // folder entries are made (the LHA and TAR engines pass them over)
};

const NamesRow kNameRows[] = {
    {"ZKRar32.dll", "rar", zktest::StoredRar, true, true, true},
    {"ZKZip32.dll", "zip", zktest::StoredZip, true, true, true},
    {"ZKTar32.dll", "tar", zktest::StoredTar, true, true, false},
    {"ZKLha32.dll", "lzh", zktest::StoredLha, true, true, false},
    {"ZKCab32.dll", "cab", zktest::StoredCab, true, false, false},
    {"ZKAce32.dll", "ace", zktest::StoredAce, true, true, true},
    {"ZKArj32.dll", "arj", zktest::StoredArj, true, true, true},
    {"ZKGZip32.dll", "gz", zktest::StoredGzip, false, true, false},
    {"ZKUUX32.dll", "uue", zktest::StoredUu, false, true, false},
};

// Where a listed name lands below the output folder.
std::string OnDisk(const std::string& listed) {
  std::string out;
  for (char c : listed) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":*?\"<>|", c)) c = '_';
    out += c;
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

class EntryNames : public ::testing::TestWithParam<NamesRow> {
 protected:
  void SetUp() override {
    fs::path built = zktest::EnginesDir() / GetParam().file;
    if (!fs::exists(built) && !fs::exists(fs::path(built).replace_extension(".so")))
      GTEST_SKIP() << built << " not built";
    lib_ = std::make_unique<zktest::EngineLib>(GetParam().file);
    ASSERT_NE(lib_->lib, nullptr) << GetParam().file;
  }
  fs::path Make(const std::string& base, const std::vector<StoredEntry>& entries) {
    fs::path p = tmp_.path() / (base + "." + GetParam().extension);
    zktest::WriteFile(p, GetParam().build(entries));
    return p;
  }
  // Extracts with paths into a folder below the test's own that does not exist yet.
  ArchiveStatus ExtractInto(const fs::path& archive, const fs::path& out,
                            zktest::ReportedNames* names = nullptr) {
    zktest::ExtractOptions o;
    o.out = out;
    o.names = names;
    return zktest::Extract(*lib_, archive, o);
  }
  zktest::TempDir tmp_;
  std::unique_ptr<zktest::EngineLib> lib_;
};

TEST_P(EntryNames, CharactersNoWindowsNameHoldsBecomeUnderscores) {
  const NamesRow& row = GetParam();
  const std::string folder = "d?*\"<>|\x01\x1b[1m";
  std::vector<StoredEntry> entries;
  if (row.manyEntries)
    entries = {{folder, {}, true}, {folder + "\\f:g.txt", {'1'}}, {"plain.txt", {'2'}}};
  else
    entries = {{"f?*\x1b:.txt", {'1'}}};
  fs::path archive = Make("chars", entries);
  zktest::Listing l = zktest::List(*lib_, archive);
  ASSERT_EQ(l.status, 0);
  zktest::ReportedNames names;
  fs::path out = tmp_.path() / "not" / "there" / "yet";
  EXPECT_EQ(ExtractInto(archive, out, &names), 0);
  std::vector<std::string> files;
  for (const ArcEntryRecord& r : l.records) {
    if (!r.isEntry) continue;
    std::string disk = OnDisk(r.name);
    SCOPED_TRACE(disk);
    if (r.attributes & 0x10) {
      if (row.folders) {
        EXPECT_TRUE(fs::is_directory(out / disk));
      }
      continue;
    }
    files.push_back(disk);
    EXPECT_EQ(disk.find_first_of("?*\"<>|:\x01\x1b"), std::string::npos);
    // The name callback gets the name as stored.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [&](const auto& n) { return n.first == std::string("\\") + r.name; }));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(zktest::FilesBelow(out), files);
  EXPECT_EQ(files.size(), row.manyEntries ? 2u : 1u);
  for (const std::string& f : files) EXPECT_EQ(zktest::ReadFile(out / f).size(), 1u) << f;
}

TEST_P(EntryNames, NamesLongerThanAnEntryHoldsAreNeverMade) {
  const NamesRow& row = GetParam();
  if (!row.longNames) GTEST_SKIP() << "the format holds names of 255 characters at most";
  const std::string long300(300, 'x');
  // Two names that agree in the 255 characters a record holds.
  const std::string c1 = std::string(255, 'c') + "1.txt", c2 = std::string(255, 'c') + "2.txt";
  fs::path out = tmp_.path() / "out";
  if (!row.manyEntries) {
    fs::path archive = Make("long", {{long300, {'x'}}});
    zktest::Listing l = zktest::List(*lib_, archive);
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_LE(std::strlen(l.records[0].name), 255u);
    EXPECT_EQ(ExtractInto(archive, out), 9963);
    EXPECT_TRUE(!fs::exists(out) || zktest::FilesBelow(out).empty());
    return;
  }
  fs::path archive = Make("long", {{long300, {'x'}}, {c1, {'1'}}, {c2, {'2'}}, {"ok.txt", {'k'}}});
  zktest::Listing l = zktest::List(*lib_, archive);
  ASSERT_EQ(l.status, 0);
  // Listed under their first 255 characters.
  EXPECT_EQ(l.Names(), (std::vector<std::string>{std::string(255, 'x'), std::string(255, 'c'),
                                                 std::string(255, 'c'), "ok.txt"}));
  EXPECT_EQ(ExtractInto(archive, out), 9963);
  EXPECT_EQ(zktest::FilesBelow(out), std::vector<std::string>{"ok.txt"});
  // A test reads their data all the same.
  if (std::string(row.file) != "ZKTar32.dll") {
    zktest::ExtractOptions t;
    t.test = true;
    EXPECT_EQ(zktest::Extract(*lib_, archive, t), 0);
  }
}

TEST_P(EntryNames, NamesTooLongForTheOutputFolderAreNotMade) {
  const NamesRow& row = GetParam();
  const std::string name = row.manyEntries ? std::string(120, 'p') + "\\" + std::string(100, 'q')
                                           : std::string(221, 'q');
  // With the output folder the path would have 260 characters and more.
  fs::path out = tmp_.path() / std::string(60, 'o');
  fs::path archive;
  if (row.manyEntries)
    archive = Make("deep", {{name, {'d'}}, {"ok.txt", {'k'}}});
  else
    archive = Make("deep", {{name, {'d'}}});
  EXPECT_EQ(ExtractInto(archive, out), 9963);
  std::vector<std::string> want, got;
  if (row.manyEntries) want.push_back("ok.txt");
  if (fs::exists(out)) got = zktest::FilesBelow(out);
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Engines, EntryNames, ::testing::ValuesIn(kNameRows),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

// ---------------------------------------------------------------------------------------------
// Names the code page cannot hold (Greek letters in Windows-1252), as peers on this system write
// them or as OEM bytes without a Windows-1252 form (box drawing): listed with '?' and never made,
// since two of them would land on one file; the run ends with 9963 and the other entry comes out.

struct NotHeldRow {
  const char* label;
  const char* file;       // engine module
  const char* extension;  // of the archive
  const char* make;       // run in the source folder ("A": the archive); null: build
  Bytes (*build)(const std::vector<StoredEntry>&);
  const char* listed = "??.txt";  // arj keeps the UTF-8 bytes, read as OEM: one '?' a byte
};

const NotHeldRow kNotHeldRows[] = {
    {"GnuTar", "ZKTar32.dll", "tar", "tar -cf A *", nullptr},
    {"GnuTarPosix", "ZKTar32.dll", "tar", "tar --format=posix -cf A *", nullptr},
    {"Bsdtar", "ZKTar32.dll", "tar", "bsdtar -cf A *", nullptr},
    {"SevenZipTar", "ZKTar32.dll", "tar", "7zz a -ttar A * >/dev/null", nullptr},
    {"SevenZipZip", "ZKZip32.dll", "zip", "7zz a -tzip A * >/dev/null", nullptr},
    {"Gcab", "ZKCab32.dll", "cab", "gcab -c A *", nullptr},
    {"Arj", "ZKArj32.dll", "arj", "arj a A * >/dev/null", nullptr, "????.txt"},
    {"StoredRar", "ZKRar32.dll", "rar", nullptr, zktest::StoredRar},
    {"StoredAce", "ZKAce32.dll", "ace", nullptr, zktest::StoredAce},
    {"StoredLha", "ZKLha32.dll", "lzh", nullptr, zktest::StoredLha},
    {"StoredArj", "ZKArj32.dll", "arj", nullptr, zktest::StoredArj},
};

class NamesNotHeld : public ::testing::TestWithParam<NotHeldRow> {};

TEST_P(NamesNotHeld, AreListedWithQuestionMarksAndNeverMade) {
  const NotHeldRow& row = GetParam();
  fs::path built = zktest::EnginesDir() / row.file;
  if (!fs::exists(built) && !fs::exists(fs::path(built).replace_extension(".so")))
    GTEST_SKIP() << built << " not built";
  zktest::TempDir tmp;
  fs::path archive = tmp.path() / (std::string("names.") + row.extension);
  if (row.make) {
    std::string tool = row.make;
    ZK_REQUIRE_TOOL(tool.substr(0, tool.find(' ')));
    fs::path src = tmp.path() / "src";
    fs::create_directories(src);
    zktest::WriteFile(src / "\xCE\xB1\xCE\xB2.txt", {'1'});  // alpha beta
    zktest::WriteFile(src / "\xCE\xB3\xCE\xB4.txt", {'2'});  // gamma delta
    zktest::WriteFile(src / "ok.txt", {'k'});
    std::string make = row.make;
    make.replace(make.find(" A"), 2, " '" + archive.string() + "'");
    ASSERT_EQ(zktest::Run("cd '" + src.string() + "' && " + make), 0) << make;
  } else {
    // CP850 C9 and BB: two box-drawing corners.
    zktest::WriteFile(archive, row.build({{"\xC9\xC9.txt", {'1'}}, {"\xBB\xBB.txt", {'2'}},
                                          {"ok.txt", {'k'}}}));
  }
  zktest::EngineLib lib(row.file);
  ASSERT_NE(lib.lib, nullptr);
  zktest::Listing l = zktest::List(lib, archive);
  ASSERT_EQ(l.status, 0);
  std::vector<std::string> names = l.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{row.listed, row.listed, "ok.txt"}));
  zktest::ExtractOptions o;
  o.out = tmp.path() / "out";
  EXPECT_EQ(zktest::Extract(lib, archive, o), 9963);
  EXPECT_EQ(zktest::FilesBelow(o.out), std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(zktest::ReadFile(o.out / "ok.txt"), Bytes{'k'});
}

INSTANTIATE_TEST_SUITE_P(Engines, NamesNotHeld, ::testing::ValuesIn(kNotHeldRows),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Two entries of other stored names that come to one file in one extraction (characters a file
// name cannot hold made '_', folders dropped, case on Windows): without a replace question the
// later one is not made, the first file stays whole and the run ends with 9963. The same name
// twice (a TAR member appended anew) is one file, and the later member replaces the earlier.

using Files = std::vector<std::pair<std::string, std::string>>;  // path, content

struct CollisionRow {
  const char* label;
  const char* file;       // engine module
  const char* extension;  // of the archive
  Files entries;          // in archive order; '/' between folders
  const char* make;       // run in a folder of the entries ("A": the archive); null: build
  Bytes (*build)(const std::vector<StoredEntry>&);
  bool keepPaths;
  Files want;  // below the output folder afterwards
  ArchiveStatus status;
  int replaceAnswer = -1;  // -1: no replace callback
};

// "a:b" would read as drive a: and come out as "b".
const Files kColonStar = {{"ab:c", "first"}, {"ab*c", "second"}};
const Files kTwoFolders = {{"d1/x", "first"}, {"d2/x", "second"}};
const Files kFirstX = {{"x", "first"}};

const CollisionRow kCollisionRows[] = {
    {"GnuTarColonStar", "ZKTar32.dll", "tar", kColonStar, "tar -cf A 'ab:c' 'ab*c'", nullptr,
     true, {{"ab_c", "first"}}, 9963},
    {"ZipNoPaths", "ZKZip32.dll", "zip", kTwoFolders, "zip -q A d1/x d2/x", nullptr, false,
     kFirstX, 9963},
    {"SevenZipNoPaths", "ZKZip32.dll", "zip", kTwoFolders, "7zz a -tzip A d1/x d2/x >/dev/null",
     nullptr, false, kFirstX, 9963},
    {"GcabNoPaths", "ZKCab32.dll", "cab", kTwoFolders, "gcab -c A d1/x d2/x", nullptr, false,
     kFirstX, 9963},
    // GNU tar keeps both members of `tar -r`; the later is the file's new state.
    {"GnuTarAppended", "ZKTar32.dll", "tar", {{"x", "old"}},
     "tar -cf A x && printf new > x && tar -rf A x", nullptr, true, {{"x", "new"}}, 0},
    // A replace question decides as before: asked once, here answered "replace".
    {"ZipNoPathsAsked", "ZKZip32.dll", "zip", kTwoFolders, "zip -q A d1/x d2/x", nullptr, false,
     {{"x", "second"}}, 0, 0},
    {"StoredRarNoPaths", "ZKRar32.dll", "rar", kTwoFolders, nullptr, zktest::StoredRar, false,
     kFirstX, 9963},
    {"StoredZipNoPaths", "ZKZip32.dll", "zip", kTwoFolders, nullptr, zktest::StoredZip, false,
     kFirstX, 9963},
    {"StoredTarNoPaths", "ZKTar32.dll", "tar", kTwoFolders, nullptr, zktest::StoredTar, false,
     kFirstX, 9963},
    {"StoredLhaNoPaths", "ZKLha32.dll", "lzh", kTwoFolders, nullptr, zktest::StoredLha, false,
     kFirstX, 9963},
    {"StoredCabNoPaths", "ZKCab32.dll", "cab", kTwoFolders, nullptr, zktest::StoredCab, false,
     kFirstX, 9963},
    {"StoredAceNoPaths", "ZKAce32.dll", "ace", kTwoFolders, nullptr, zktest::StoredAce, false,
     kFirstX, 9963},
    {"StoredArjNoPaths", "ZKArj32.dll", "arj", kTwoFolders, nullptr, zktest::StoredArj, false,
     kFirstX, 9963},
    {"StoredTarTwice", "ZKTar32.dll", "tar", {{"x", "old"}, {"x", "new"}}, nullptr,
     zktest::StoredTar, true, {{"x", "new"}}, 0},
#ifdef _WIN32
    // Windows names are one file in either case.
    {"StoredZipCase", "ZKZip32.dll", "zip", {{"A.txt", "first"}, {"a.txt", "second"}}, nullptr,
     zktest::StoredZip, true, {{"A.txt", "first"}}, 9963},
#else
    {"StoredZipCase", "ZKZip32.dll", "zip", {{"A.txt", "first"}, {"a.txt", "second"}}, nullptr,
     zktest::StoredZip, true, {{"A.txt", "first"}, {"a.txt", "second"}}, 0},
#endif
};

int g_replaceCalls = 0;
int AnswerReplace(void* answer, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  ++g_replaceCalls;
  return *static_cast<const int*>(answer);
}

class OutputCollisions : public ::testing::TestWithParam<CollisionRow> {};

TEST_P(OutputCollisions, NeverReplaceAnotherEntrysFileUnasked) {
  const CollisionRow& row = GetParam();
  fs::path built = zktest::EnginesDir() / row.file;
  if (!fs::exists(built) && !fs::exists(fs::path(built).replace_extension(".so")))
    GTEST_SKIP() << built << " not built";
  zktest::TempDir tmp;
  fs::path archive = tmp.path() / (std::string("same.") + row.extension);
  if (row.make) {
    std::string tool = row.make;
    ZK_REQUIRE_TOOL(tool.substr(0, tool.find(' ')));
    fs::path src = tmp.path() / "src";
    for (const auto& [name, content] : row.entries) {
      fs::create_directories((src / name).parent_path());
      zktest::WriteFile(src / name, Bytes(content.begin(), content.end()));
    }
    std::string make = row.make;
    for (std::size_t p; (p = make.find(" A")) != std::string::npos;)
      make.replace(p, 2, " '" + archive.string() + "'");
    ASSERT_EQ(zktest::Run("cd '" + src.string() + "' && " + make), 0) << make;
  } else {
    std::vector<StoredEntry> entries;
    for (auto [name, content] : row.entries) {
      std::replace(name.begin(), name.end(), '/', '\\');
      entries.push_back({name, Bytes(content.begin(), content.end())});
    }
    zktest::WriteFile(archive, row.build(entries));
  }
  zktest::EngineLib lib(row.file);
  ASSERT_NE(lib.lib, nullptr);
  zktest::ExtractOptions o;
  o.out = tmp.path() / "out";
  o.keepPaths = row.keepPaths;
  int answer = row.replaceAnswer;
  if (answer >= 0) {
    o.replace = AnswerReplace;
    o.replaceUser = &answer;
  }
  g_replaceCalls = 0;
  EXPECT_EQ(zktest::Extract(lib, archive, o), row.status);
  EXPECT_EQ(g_replaceCalls, answer >= 0 ? 1 : 0);
  std::vector<std::string> want;
  for (const auto& [name, content] : row.want) {
    want.push_back(name);
    EXPECT_EQ(zktest::ReadFile(o.out / name), Bytes(content.begin(), content.end())) << name;
  }
  EXPECT_EQ(zktest::FilesBelow(o.out), want);
  // A test makes no file: nothing meets.
  if (std::string(row.file) != "ZKTar32.dll" && std::string(row.file) != "ZKCab32.dll") {
    zktest::ExtractOptions t;
    t.test = true;
    EXPECT_EQ(zktest::Extract(lib, archive, t), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, OutputCollisions, ::testing::ValuesIn(kCollisionRows),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
