// The 45 exports of the three frame families, through test engines loaded by name.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/win_module.h"
#include "zk_test.h"

namespace fs = std::filesystem;

namespace {

struct Api {
  win::HMODULE module = nullptr;
#define ZK_API_FIELD(ret, name, params) ret(*name) params = nullptr;
  ZK_ENGINE_EXPORTS(ZK_API_FIELD)
#undef ZK_API_FIELD

  // Binds every export by name; the name of the first one missing, else empty.
  std::string Load(const std::string& file) {
    std::string path = (zktest::EnginesDir() / file).string();
    module = win::LoadLibraryA(path.c_str());
    if (!module) return "module " + path;
#define ZK_API_BIND(ret, name, params)                                              \
  name = reinterpret_cast<ret(*) params>(win::GetProcAddress(module, #name)); \
  if (!name) return #name;
    ZK_ENGINE_EXPORTS(ZK_API_BIND)
#undef ZK_API_BIND
    return std::string();
  }
};

enum Fam { A, B, C };
const char* const kFamilyName[] = {"A", "B", "C"};

Api& Engine(Fam f) {
  static Api apis[3];
  static bool loaded[3];
  if (!loaded[f]) {
    std::string missing = apis[f].Load(std::string("ZKFrameTest") + kFamilyName[f] + ".dll");
    EXPECT_EQ(missing, "") << "family " << kFamilyName[f];
    loaded[f] = true;
  }
  return apis[f];
}

// A recording caller: every callback appends a line; answers are set per test.
struct Recorder {
  std::vector<std::string> events;
  std::vector<std::pair<int, int>> progress;
  int progressAnswer = 1;
  int cancelAtProgress = -1;  // ordinary call number (from 0) answered with 0
  int ordinaryCalls = 0;
  int replaceAnswer = 0;
  int passwordAnswer = 1;
  std::string password = "secret";
  win::WIN32_FIND_DATAA existing{}, replacement{};

  static Recorder* Of(void* u) { return static_cast<Recorder*>(u); }
  static void FileName(void* u, const char* n, const char* p) {
    Of(u)->events.push_back(std::string("name ") + n + " " + p);
  }
  static int Progress(void* u, int percent, int bytes) {
    Recorder* r = Of(u);
    r->progress.emplace_back(percent, bytes);
    if (percent < 0) {
      r->events.push_back("phase " + std::to_string(percent) + " " + std::to_string(bytes));
      return 0;  // a cancel answer that must be ignored
    }
    return r->ordinaryCalls++ == r->cancelAtProgress ? 0 : r->progressAnswer;
  }
  static int Replace(void* u, win::WIN32_FIND_DATAA* e, win::WIN32_FIND_DATAA* n) {
    Recorder* r = Of(u);
    r->existing = *e;
    r->replacement = *n;
    r->events.push_back(std::string("replace ") + n->cFileName);
    return r->replaceAnswer;
  }
  static int Password(void* u, char* buf, const char* name) {
    Recorder* r = Of(u);
    r->events.push_back(std::string("password ") + name);
    for (int i = 0; i < 250; ++i)
      if (buf[i]) r->events.push_back("password buffer not zeroed");
    std::strcpy(buf, r->password.c_str());
    return r->passwordAnswer;
  }

  Api* api = nullptr;
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  // A recorder never outlives its registration.
  ~Recorder() {
    if (!api) return;
    api->SetSetFileNameProc(nullptr, nullptr);
    api->SetSetProgressProc(nullptr, nullptr);
    api->SetOkToReplaceProc(nullptr, nullptr);
    api->SetSetCryptKeyProc(nullptr, nullptr);
  }
  void Register(Api& e) {
    api = &e;
    EXPECT_EQ(e.SetSetFileNameProc(this, FileName), this);
    EXPECT_EQ(e.SetSetProgressProc(this, Progress), this);
    EXPECT_EQ(e.SetOkToReplaceProc(this, Replace), this);
    EXPECT_EQ(e.SetSetCryptKeyProc(this, Password), this);
  }
  // Byte counts reported between phase calls, per item as the engine reports them.
  long long Bytes() const {
    long long s = 0;
    for (auto& p : progress)
      if (p.first >= 0) s += p.second;
    return s;
  }
};

class Engines : public ::testing::Test {
 protected:
  zktest::TempDir tmp;
  std::string cwd;

  void SetUp() override {
    char buf[4096];
    cwd = getcwd(buf, sizeof buf) ? buf : "";
    // Anything written relative to the current folder lands in the temporary folder.
    ASSERT_EQ(chdir(tmp.str().c_str()), 0);
    ResetEngines();
  }
  static void ResetEngines() {
    for (Fam f : {A, B, C}) {
      Api& e = Engine(f);
      ASSERT_NE(e.module, nullptr);
      e.DoneArcFile();
      e.SetOutputPath("");
      e.SetInputPath("");
      e.SetRelativePath("");
      e.arOptionsOff(0xFFFF);
      if (f != A) e.arOptionsOn(0x0800);
      e.SetSetFileNameProc(nullptr, nullptr);
      e.SetSetProgressProc(nullptr, nullptr);
      e.SetOkToReplaceProc(nullptr, nullptr);
      e.SetSetCryptKeyProc(nullptr, nullptr);
      e.SetArchiveStatus(0);
    }
  }
  void TearDown() override {
    if (!cwd.empty()) {
      EXPECT_EQ(chdir(cwd.c_str()), 0);
    }
  }

  std::string Archive(const std::string& name, const std::string& text) {
    fs::path p = tmp.path() / name;
    zktest::WriteFile(p, std::vector<unsigned char>(text.begin(), text.end()));
    return p.string();
  }
  std::string Out(const std::string& sub = "out") {
    fs::create_directories(tmp.path() / sub);
    return (tmp.path() / sub).string();
  }

  // Extracts the masks (none: everything) and answers the status.
  static int Extract(Api& e, std::initializer_list<const char*> masks = {}) {
    FileMaskList list;
    e.InitFileMaskList(&list);
    for (const char* m : masks) EXPECT_EQ(e.AppendFileMask(m, &list), 1);
    e.ExtractFileMaskListArc(&list);
    e.DoneFileMaskList(&list);
    EXPECT_EQ(list.first, nullptr);
    return e.GetArchiveStatus();
  }
};

TEST_F(Engines, LifetimesOfTheStateGroups) {
  Api& e = Engine(A);
  std::string arc = Archive("a.txt.arc", "sub\\a.txt 10\nsub\\s.txt 4 E\n");
  std::string out = Out();
  Recorder early;
  early.Register(e);
  e.SetOutputPath(out.c_str());
  e.arOptionsOn(arOptKeepPaths);
  e.SetCryptKey("early");
  e.InitArcFile(arc.c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  // Callbacks and password are gone, paths and options kept.
  EXPECT_EQ(Extract(e), 9961);
  EXPECT_TRUE(early.events.empty());
  EXPECT_TRUE(fs::exists(tmp.path() / "out" / "sub" / "a.txt"));
  EXPECT_EQ(e.arOptionsAreOn(arOptKeepPaths), 1);

  // Registered after InitArcFile they stay until the next reset.
  Recorder late;
  late.Register(e);
  EXPECT_EQ(Extract(e), 0);
  EXPECT_FALSE(late.events.empty());

  // A missing archive is a new one.
  e.InitArcFile((tmp.path() / "missing.arc").string().c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 2);
  e.InitArcFile(tmp.str().c_str());  // a folder counts as missing
  EXPECT_EQ(e.GetArchiveStatus(), 2);

  // CreateArcFile on an existing file: 5 and the whole engine reset.
  e.CreateArcFile(arc.c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 5);
  EXPECT_EQ(e.arOptionsAreOn(arOptKeepPaths), 0);
  e.InitArcFile(arc.c_str());
  EXPECT_EQ(Extract(e, {"sub\\a.txt"}), 0);
  EXPECT_TRUE(fs::exists(tmp.path() / "a.txt"));  // no output path any more
  e.CreateArcFile((tmp.path() / "new.arc").string().c_str());
  EXPECT_EQ(e.GetArchiveStatus(), 0);
}

TEST_F(Engines, OptionsAndDescriptors) {
  Api& a = Engine(A);
  a.arOptionsOn(0x0001);
  EXPECT_EQ(a.arOptionsAreOn(0x0011), 0);
  EXPECT_EQ(a.arOptionsAreOn(0x0001), 1);
  EXPECT_EQ(a.arOptionsAreOn(0), 1);
  EXPECT_EQ(a.arOptionsOn(0x1234), 0x1234);

  a.SetArchiveStatus(1234);
  ArcerDesc d;
  std::memset(&d, 0x5A, sizeof d);
  ArcerDesc before = d;
  EXPECT_EQ(a.GetArcerVerDesc(16, &d), 9964);
  EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
  EXPECT_EQ(a.GetArchiveStatus(), 1234);
  EXPECT_EQ(a.SetArcerVerStats(16, &d), 9964);
  EXPECT_EQ(a.GetArcerVerDesc(15, &d), 0);
  EXPECT_EQ(d.word[1], 15);
  EXPECT_EQ(a.SetArchiveStatus(0x12345), 0x2345);

  Api& b = Engine(B);
  b.arOptionsOn(0xFFFF);
  EXPECT_EQ(b.arOptionsAreOn(0x7FFF), 1);
  EXPECT_EQ(b.arOptionsAreOn(0x8000), 0);
  b.arOptionsOff(0xFFFF);
  EXPECT_EQ(b.arOptionsAreOn(0x0800), 0);
  EXPECT_EQ(b.arOptionsAreOn(0), 1);
}

TEST_F(Engines, EnginesKeepTheirOwnState) {
  Api& a = Engine(A);
  Api& b = Engine(B);
  a.SetArchiveStatus(77);
  b.SetArchiveStatus(88);
  EXPECT_EQ(a.GetArchiveStatus(), 77);
  EXPECT_EQ(b.GetArchiveStatus(), 88);
}

TEST_F(Engines, CallbackProtocol) {
  Api& e = Engine(A);
  std::string arc = Archive("p.arc", "a.bin 1000\nb.bin 1000\n@phase -1\nz.bin 0\nc.bin 9\n");
  std::string out = Out();
  e.SetOutputPath(out.c_str());
  e.InitArcFile(arc.c_str());
  Recorder r;
  r.Register(e);
  ASSERT_EQ(Extract(e), 0);
  std::string o = out + "\\";
  EXPECT_EQ(r.events, (std::vector<std::string>{"name \\a.bin " + o + "a.bin",
                                                "name \\b.bin " + o + "b.bin",
                                                "name \\z.bin " + o + "z.bin", "phase -1 0",
                                                "name \\c.bin " + o + "c.bin"}));
  // Per item the byte counts add up to its size; never negative.
  long long sum = 0;
  int item = 0;
  std::vector<long long> sums;
  for (auto& p : r.progress) {
    if (p.first < 0) continue;
    EXPECT_GE(p.second, 0);
    EXPECT_LE(p.first, 100);
    sum += p.second;
    if (p.first == 100 || (p.first == 0 && p.second == 0)) {
      sums.push_back(sum);
      sum = 0;
      ++item;
    }
  }
  EXPECT_EQ(sums, (std::vector<long long>{1000, 1000, 0, 9}));
  EXPECT_EQ(r.Bytes(), 2009);
  EXPECT_EQ(fs::file_size(tmp.path() / "out" / "a.bin"), 1000u);

  // Cancel through an ordinary progress call: 2926, the partial file removed.
  fs::remove_all(tmp.path() / "out");
  Out();
  Recorder cancel;
  cancel.Register(e);
  cancel.cancelAtProgress = 4;  // the second call of b.bin
  EXPECT_EQ(Extract(e), 2926);
  EXPECT_TRUE(fs::exists(tmp.path() / "out" / "a.bin"));
  EXPECT_FALSE(fs::exists(tmp.path() / "out" / "b.bin"));
}

TEST_F(Engines, ReplacePasswordAnswers) {
  Api& e = Engine(A);
  std::string arc = Archive("r.arc", "f.txt 5\n");
  std::string out = Out();
  fs::path target = tmp.path() / "out" / "f.txt";
  e.SetOutputPath(out.c_str());
  e.InitArcFile(arc.c_str());

  struct Row {
    int answer;
    int status;
    std::size_t size;  // of the file afterwards
  } rows[] = {{1, 0, 2}, {2, 2926, 2}, {0, 0, 5}, {7, 0, 5}};
  for (const Row& row : rows) {
    zktest::WriteFile(target, {'o', 'l'});
    fs::permissions(target, fs::perms::owner_read);
    Recorder r;
    r.Register(e);
    r.replaceAnswer = row.answer;
    EXPECT_EQ(Extract(e), row.status) << row.answer;
    EXPECT_EQ(fs::file_size(target), row.size) << row.answer;
    EXPECT_EQ(r.existing.nFileSizeLow, 2u);
    EXPECT_EQ(r.replacement.nFileSizeLow, 5u);
    EXPECT_STREQ(r.replacement.cFileName, "f.txt");
    // Windows deletes no read-only file.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(target);
  }
  // No callback: the read-only file is overwritten without asking.
  zktest::WriteFile(target, {'o', 'l'});
  fs::permissions(target, fs::perms::owner_read);
  e.SetOkToReplaceProc(nullptr, nullptr);
  EXPECT_EQ(Extract(e), 0);
  EXPECT_EQ(fs::file_size(target), 5u);

  std::string enc = Archive("e.arc", "s.txt 3 E\nt.txt 3 E\n");
  e.InitArcFile(enc.c_str());
  Recorder p;
  p.Register(e);
  EXPECT_EQ(Extract(e), 0);
  // Asked once; the answer serves the following entries.
  EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "password s.txt"), 1);
  EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "password t.txt"), 0);
  e.InitArcFile(enc.c_str());
  Recorder refuse;
  refuse.Register(e);
  refuse.passwordAnswer = 2;
  EXPECT_EQ(Extract(e), 9961);
}

TEST_F(Engines, SummaryOnDemand) {
  Api& e = Engine(A);
  std::string arc = Archive("s.arc", "a 100\nb 300\n");
  e.InitArcFile(arc.c_str());
  ArcExtraInfo info;
  e.GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[0], 4);
  EXPECT_EQ(info.word[9], 2);
  EXPECT_EQ(info.word[11], 400);
  EXPECT_EQ(info.word[12], 50);
  ArcFileList list;
  e.InitArcFileList(&list);
  FileMaskList masks;
  e.InitFileMaskList(&masks);
  e.AppendFileMask("b", &masks);
  e.BuildArcFileList(&list, &masks);
  EXPECT_EQ(list.count, 1);
  EXPECT_STREQ(list.first->name, "b");
  e.DoneArcFileList(&list);
  e.DoneFileMaskList(&masks);
  EXPECT_EQ(list.count, 0);
}

// One row per rule, one expected value per family.
TEST_F(Engines, FamilyRows) {
  std::string arc = Archive("f.arc", "@dry\nsub\\a.txt 1\n");
  std::string enc = Archive("g.arc", "s.txt 1 E\n");
  std::string umlaut = Archive("u.arc", "\xE4.txt 1\n");
  std::string out = Out();

  // The path reported for sub\a.txt after a dry extraction.
  auto reported = [&](Api& e) {
    Recorder r;
    r.Register(e);
    Extract(e);
    return r.events.empty() ? std::string("-") : r.events[0].substr(std::strlen("name \\sub\\a.txt "));
  };
  struct Row {
    const char* rule;
    std::function<std::string(Api&)> run;
    std::string expect[3];
  } rows[] = {
      {"output path X:",
       [&](Api& e) {
         e.SetOutputPath("X:");
         e.InitArcFile(arc.c_str());
         return reported(e);
       },
       {"X:\\a.txt", "X:a.txt", "X:a.txt"}},
      {"relative path after InitArcFile",
       [&](Api& e) {
         e.SetOutputPath(out.c_str());
         e.arOptionsOn(arOptKeepPaths);
         e.SetRelativePath("sub");
         e.InitArcFile(arc.c_str());
         return reported(e);
       },
       {out + "\\a.txt", out + "\\sub\\a.txt", out + "\\a.txt"}},
      {"settings after DoneArcFile",
       [&](Api& e) {
         e.SetOutputPath(out.c_str());
         e.InitArcFile(arc.c_str());
         e.DoneArcFile();
         e.InitArcFile(arc.c_str());
         return reported(e);
       },
       {"a.txt", out + "\\a.txt", out + "\\a.txt"}},
      {"option word at load / locked bit",
       [&](Api& e) {
         std::string s = std::to_string(e.arOptionsAreOn(0x0800));
         e.arOptionsOn(0x8000);
         s += std::to_string(e.arOptionsAreOn(0x8000));
         e.arOptionsOff(0x8000);
         return s;
       },
       {"01", "10", "10"}},
      {"options after CreateArcFile on an existing file",
       [&](Api& e) {
         e.arOptionsOn(arOptKeepPaths);
         e.CreateArcFile(arc.c_str());
         return std::to_string(e.GetArchiveStatus()) + " " +
                std::to_string(e.arOptionsAreOn(arOptKeepPaths));
       },
       {"5 0", "5 1", "5 1"}},
      {"upper-casing of masks",
       [&](Api& e) {
         e.InitArcFile(umlaut.c_str());
         ArcFileList list;
         FileMaskList masks;
         e.InitArcFileList(&list);
         e.InitFileMaskList(&masks);
         e.AppendFileMask("\xC4.TXT", &masks);
         e.BuildArcFileList(&list, &masks);
         int n = list.count;
         e.DoneArcFileList(&list);
         e.DoneFileMaskList(&masks);
         return std::to_string(n);
       },
       {"1", "0", "0"}},
      {"summary after InitArcFile",
       [&](Api& e) {
         e.InitArcFile(arc.c_str());
         ArcExtraInfo info;
         std::memset(&info, 0x11, sizeof info);
         e.GetExtraInfoArc(&info);
         return std::to_string(info.word[0]) + " " + std::to_string(info.word[22]);
       },
       {"4 0", "0 0", "0 0"}},
      {"password callback and key",
       [&](Api& e) {
         fs::remove(tmp.path() / "out" / "s.txt");
         e.InitArcFile(enc.c_str());
         Recorder r;
         r.Register(e);
         e.SetCryptKey("k");
         e.SetOutputPath(out.c_str());
         int status = Extract(e);
         return std::to_string(status) + " " + std::to_string(r.events.size());
       },
       {"0 1", "9961 1", "9961 1"}},
      {"stubs: TestArc, SetExtraFeaturesArc, GetMainCommentArc",
       [&](Api& e) {
         e.InitArcFile(arc.c_str());
         e.TestArc();
         std::string s = std::to_string(e.GetArchiveStatus());
         e.SetArchiveStatus(0);
         ArcExtraFeatures f{};
         f.word[1] = 1;
         int answer = e.SetExtraFeaturesArc(&f);
         s += " " + std::to_string(answer) + " " + std::to_string(e.GetArchiveStatus());
         e.SetArchiveStatus(0);
         ArcComment c;
         c.text = reinterpret_cast<char*>(&c);
         c.length = 9;
         c.kind = 3;
         ArcComment* back = e.GetMainCommentArc(&c);
         std::string status = std::to_string(e.GetArchiveStatus());
         s += " " + std::to_string(back == &c) + " " + std::to_string(c.text == nullptr) + " " +
              std::to_string(c.length) + " " + std::to_string(c.kind) + " " + status;
         e.BuildUnDamagedArc("x", nullptr, nullptr);
         s += " " + std::to_string(e.GetArchiveStatus());
         return s;
       },
       {"32770 1 0 1 0 9 3 32770 32770", "32770 0 32770 1 1 0 3 0 32770",
        "32770 0 32770 1 1 0 3 0 32770"}},
      {"descriptors",
       [&](Api& e) {
         int v[2] = {0, 0};
         EXPECT_EQ(e.GetVersionDesc(v), v);
         ArcerDesc d{};
         int r = e.GetArcerDesc(&d);
         return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(r) +
                " " + std::to_string(d.word[0]) + " " + std::to_string(d.word[7]);
       },
       {"20,15 0 2047 64", "20,10 0 2047 32", "25,0 25 271 8"}},
  };
  for (const Row& row : rows) {
    for (Fam f : {A, B, C}) {
      ResetEngines();
      Api& e = Engine(f);
      EXPECT_EQ(row.run(e), row.expect[f]) << row.rule << ", family " << kFamilyName[f];
    }
  }
}

}  // namespace
