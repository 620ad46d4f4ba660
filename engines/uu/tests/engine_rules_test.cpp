// Frame rules of the TAR, UU and gzip engines, one row per engine and rule, through the
// loaded libraries (each with its own state).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/win_module.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;

struct Api {
  win::HMODULE lib = nullptr;
#define ZK_API_FIELD(ret, name, params) ret(*name) params = nullptr;
  ZK_ENGINE_EXPORTS(ZK_API_FIELD)
#undef ZK_API_FIELD
};

struct EngineInfo {
  const char* file;
  int descWord0;
  bool familyB;  // gzip: relative path cleared on open, option bit 0x0400 set on open
};

const EngineInfo kEngines[] = {{"ZKTar32.dll", 271, false},
                               {"ZKUUX32.dll", 271, false},
                               {"ZKGZip32.dll", 527, true}};

std::string Win(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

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
    const std::string load = (tmp_.path() / GetParam().file).string();
    api_.lib = win::LoadLibraryA(load.c_str());
    ASSERT_NE(api_.lib, nullptr) << load;
#define ZK_API_BIND(ret, name, params) \
  api_.name = reinterpret_cast<ret(*) params>(win::GetProcAddress(api_.lib, #name)); \
  ASSERT_NE(api_.name, nullptr) << #name;
    ZK_ENGINE_EXPORTS(ZK_API_BIND)
#undef ZK_API_BIND
    // One archive of sub\data.bin made by the engine itself.
    fs::create_directories(tmp_.path() / "src" / "sub");
    zktest::WriteFile(tmp_.path() / "src" / "sub" / "data.bin", zktest::RandomBytes(3000, 1));
    archive_ = tmp_.path() / "arc.x";
    api_.CreateArcFile(Win(archive_).c_str());
    ASSERT_EQ(api_.GetArchiveStatus(), 0);
    api_.SetInputPath(Win(tmp_.path() / "src").c_str());
    FileMaskList m{};
    api_.InitFileMaskList(&m);
    api_.AppendFileMask("sub\\data.bin", &m);
    api_.CompressFileMaskListArc(&m);
    api_.DoneFileMaskList(&m);
    ASSERT_EQ(api_.GetArchiveStatus(), 0);
    api_.DoneArcFile();
    api_.SetInputPath("");
    g_names.clear();
  }
  void TearDown() override {
    if (api_.lib) win::FreeLibrary(api_.lib);
  }
  // Extracts everything (names go to g_names); the callback is registered after opening
  // unless told otherwise.
  ArchiveStatus ExtractAll(bool registerBeforeOpen = false) {
    if (registerBeforeOpen) api_.SetSetFileNameProc(nullptr, OnName);
    api_.InitArcFile(Win(archive_).c_str());
    if (!registerBeforeOpen) api_.SetSetFileNameProc(nullptr, OnName);
    FileMaskList m{};
    api_.InitFileMaskList(&m);
    api_.AppendFileMask("*.*", &m);
    api_.ExtractFileMaskListArc(&m);
    api_.DoneFileMaskList(&m);
    ArchiveStatus rc = api_.GetArchiveStatus();
    api_.DoneArcFile();
    return rc;
  }
  Api api_;
  zktest::TempDir tmp_;
  fs::path archive_;
};

TEST_P(EngineRules, DescriptorWords) {
  int versions[2] = {0, 0};
  EXPECT_EQ(api_.GetVersionDesc(versions), versions);
  EXPECT_EQ(versions[0], 25);
  ArcerDesc d{};
  api_.GetArcerDesc(&d);
  const int want[10] = {GetParam().descWord0, 25, 1, 8, 8, 1, 25, 8, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.word[i], want[i]) << i;
  ArcerDesc v{};
  EXPECT_EQ(api_.GetArcerVerDesc(25, &v), 0);
  EXPECT_EQ(std::memcmp(&v, &d, sizeof d), 0);
  api_.SetArchiveStatus(1234);
  ArcerDesc untouched{};
  untouched.word[0] = 77;
  EXPECT_EQ(api_.GetArcerVerDesc(20, &untouched), 9964);
  EXPECT_EQ(untouched.word[0], 77);
  EXPECT_EQ(api_.SetArcerVerStats(20, &d), 9964);
  EXPECT_EQ(api_.SetArcerVerStats(25, &d), 0);
  EXPECT_EQ(api_.GetArchiveStatus(), 1234);
}

TEST_P(EngineRules, OptionWord) {
  EXPECT_EQ(api_.arOptionsAreOn(0x0800), 1);
  EXPECT_EQ(api_.arOptionsAreOn(0), 1);
  api_.arOptionsOn(0xFFFF);
  EXPECT_EQ(api_.arOptionsAreOn(0x7FFF), 1);
  EXPECT_EQ(api_.arOptionsAreOn(0x8000), 0);
  api_.arOptionsOff(0xFFFF);
  EXPECT_EQ(api_.arOptionsAreOn(0x0800), 0);
  api_.InitArcFile(Win(archive_).c_str());
  EXPECT_EQ(api_.arOptionsAreOn(0x0400), GetParam().familyB ? 1 : 0);
  EXPECT_EQ(api_.arOptionsAreOn(0x0001), 0);
  api_.DoneArcFile();
}

TEST_P(EngineRules, Stubs) {
  api_.InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(api_.GetArchiveStatus(), 0);
  std::vector<std::pair<const char*, std::function<void()>>> stubs = {
      {"TestArc", [&] { api_.TestArc(); }},
      {"SetExtraFeaturesArc", [&] { ArcExtraFeatures f{}; api_.SetExtraFeaturesArc(&f); }},
      {"CreateDirectoryArc", [&] { api_.CreateDirectoryArc("dir"); }},
      {"SetMainCommentArc", [&] { ArcComment c{}; api_.SetMainCommentArc(&c); }},
      {"SetFileCommentsArc", [&] { ArcComment c{}; api_.SetFileCommentsArc(nullptr, &c); }},
      {"CreateExeArc", [&] { api_.CreateExeArc("x.exe", nullptr); }},
      {"CreateArcSfx2", [&] { api_.CreateArcSfx2("x.exe", nullptr, nullptr); }},
      {"BuildUnDamagedArc", [&] { api_.BuildUnDamagedArc("x", nullptr, nullptr); }},
      {"AddDamageShieldrxArc", [&] { api_.AddDamageShieldrxArc(); }},
      {"StripDamageShieldrxArc", [&] { api_.StripDamageShieldrxArc(); }},
  };
  for (auto& [name, call] : stubs) {
    api_.SetArchiveStatus(0);
    call();
    EXPECT_EQ(api_.GetArchiveStatus(), 32770) << name;
  }
  api_.SetArchiveStatus(0);
  char dummy = 'x';
  ArcComment c{&dummy, 5, 1, {}};
  api_.GetMainCommentArc(&c);
  EXPECT_EQ(c.text, nullptr);
  EXPECT_EQ(c.length, 0);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(api_.GetArchiveStatus(), 0);
  api_.DoneArcFile();
}

TEST_P(EngineRules, SummaryIsZeroUntilListed) {
  api_.InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(api_.GetArchiveStatus(), 0);
  ArcExtraInfo info;
  std::memset(&info, 0xAB, sizeof info);
  api_.GetExtraInfoArc(&info);
  ArcExtraInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  ArcFileList list{};
  FileMaskList m{};
  api_.InitArcFileList(&list);
  api_.InitFileMaskList(&m);
  api_.BuildArcFileList(&list, &m);
  api_.GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[9], 1);
  api_.DoneArcFileList(&list);
  api_.InitArcFile(Win(archive_).c_str());
  api_.GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[9], 0);
  api_.DoneArcFile();
}

TEST_P(EngineRules, CallbacksForgottenByOpening) {
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  api_.SetOutputPath(Win(out).c_str());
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
    api_.SetOutputPath(c.set.c_str());
    g_names.clear();
    ExtractAll();
    ASSERT_FALSE(g_names.empty()) << c.set;
    EXPECT_EQ(g_names.back(), c.prefix + "data.bin") << c.set;
  }
}

TEST_P(EngineRules, RelativePathLifetime) {
  if (std::string(GetParam().file) == "ZKUUX32.dll") GTEST_SKIP() << "a UU name has no folders";
  fs::path out = tmp_.path() / "rel";
  fs::create_directories(out);
  api_.SetOutputPath(Win(out).c_str());
  api_.arOptionsOn(0x0001);
  api_.SetRelativePath("sub");
  ExtractAll();
  api_.arOptionsOff(0x0001);
  ASSERT_FALSE(g_names.empty());
  // Kept by InitArcFile in the TAR engine, cleared by it in the gzip engine.
  EXPECT_EQ(g_names.back(), Win(out) + (GetParam().familyB ? "\\sub\\data.bin" : "\\data.bin"));
}

TEST_P(EngineRules, UpperCasingOfAToZOnly) {
  std::string name = "\xE4x.txt";  // a-umlaut in the ANSI code page
  fs::create_directories(tmp_.path() / "u");
  zktest::WriteFile(tmp_.path() / "u" / fs::path(u8"\u00E4x.txt"), {1, 2, 3});
  fs::path arc = tmp_.path() / "umlaut.x";
  api_.CreateArcFile(Win(arc).c_str());
  api_.SetInputPath(Win(tmp_.path() / "u").c_str());
  FileMaskList add{};
  api_.InitFileMaskList(&add);
  api_.AppendFileMask(name.c_str(), &add);
  api_.CompressFileMaskListArc(&add);
  api_.DoneFileMaskList(&add);
  ASSERT_EQ(api_.GetArchiveStatus(), 0);
  api_.DoneArcFile();
  struct Case {
    const char* mask;
    bool match;
  } cases[] = {{"\xE4X.TXT", true}, {"\xC4x.txt", false}, {"\xE4?.T?T", true}};
  fs::path out = tmp_.path() / "uout";
  fs::create_directories(out);
  api_.SetOutputPath(Win(out).c_str());
  for (const auto& c : cases) {
    g_names.clear();
    api_.InitArcFile(Win(arc).c_str());
    api_.SetSetFileNameProc(nullptr, OnName);
    FileMaskList m{};
    api_.InitFileMaskList(&m);
    api_.AppendFileMask(c.mask, &m);
    api_.ExtractFileMaskListArc(&m);
    api_.DoneFileMaskList(&m);
    api_.DoneArcFile();
    EXPECT_EQ(!g_names.empty(), c.match) << c.mask;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineRules, ::testing::ValuesIn(kEngines),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
