// ZKRar32 writing through its exports: new archives in every variant read back by our reader,
// unar and 7z byte for byte; update, delete, folders, comments and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../../tests/support/zk_test.h"
#include "frame/engine_api.h"
#include "platform/control.h"
#include "platform/win.h"
#include "../../../tests/support/zk_engine_lib.h"
#include "../../../tests/support/zk_engine_ops.h"
#include "rar_reader.h"
#include "rar_test_util.h"

namespace fs = std::filesystem;
using rartest::Bytes;

namespace {

using Engine = zktest::EngineLib;

Engine& Rar() { return zktest::SharedEngine("ZKRar32.dll"); }

#define REQUIRE_ENGINE()                                        \
  ASSERT_NE(Rar().lib, nullptr) << "ZKRar32 not loaded";  \
  ASSERT_EQ(Rar().bound, 45)


struct Masks {
  FileMaskList list{};
  explicit Masks(const std::vector<std::string>& masks) {
    Rar().InitFileMaskList(&list);
    for (const auto& m : masks) Rar().AppendFileMask(m.c_str(), &list);
  }
  ~Masks() { Rar().DoneFileMaskList(&list); }
};

Bytes Text(std::size_t n, unsigned seed) {
  static const char* words[] = {"archive ", "engine ", "window ", "folder\r\n", "of the ",
                                "packed ", "data ", "stream, ", "header. ", "name "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 10];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes Wave(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; i++) {
    double t = static_cast<double>(i / 2);
    double v = (i & 1) ? 50 * std::sin(t / 11.0) : 80 * std::cos(t / 23.0);
    b[i] = static_cast<std::uint8_t>(static_cast<int>(128 + v) & 0xFF);
  }
  return b;
}

// The files every creation test packs (name -> bytes); "docs" is a folder.
std::map<std::string, Bytes> SourceFiles() {
  Bytes bin(90000);
  for (std::size_t i = 0; i < bin.size(); i++)
    bin[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
  return {{"readme.txt", Text(70000, 1)},     {"one.bin", {'1'}},
          {"empty.dat", {}},                  {"noise.zip", zktest::RandomBytes(20000, 2)},
          {"prog.exe", bin},                  {"sound.wav", Wave(120000)},
          {"sub\\deep.c", Text(3000, 3)},     {"sub\\more\\x", Text(200, 4)}};
}

void MakeSources(const fs::path& root, const std::map<std::string, Bytes>& files) {
  for (const auto& [name, data] : files) {
    std::string n = name;
    for (char& c : n)
      if (c == '\\') c = '/';
    fs::create_directories((root / n).parent_path());
    zktest::WriteFile(root / n, data);
  }
  fs::create_directories(root / "docs");
}

std::vector<std::string> MaskNames(const std::map<std::string, Bytes>& files) {
  std::vector<std::string> v;
  for (const auto& f : files) v.push_back(f.first);
  v.push_back("docs");
  return v;
}

struct Settings {
  int version = 20;
  int dict = 64;
  int flags = 0;  // 4 solid, 2 multimedia
  int rate = 1;
  const char* password = nullptr;
};

void ApplySettings(const Settings& s) {
  ArcerDesc d{};
  Rar().GetArcerVerDesc(20, &d);
  d.word[6] = s.version;
  d.word[7] = s.dict;
  d.word[8] = s.flags;
  d.word[9] = s.rate;
  Rar().SetArcerStats(&d);
  ArcerDesc d15{};
  Rar().GetArcerVerDesc(15, &d15);
  d15.word[6] = 15;
  d15.word[8] = s.flags & 4;
  d15.word[9] = s.rate;
  Rar().SetArcerVerStats(15, &d15);
}

ArchiveStatus Create(const fs::path& archive, const fs::path& input,
                     const std::vector<std::string>& masks, const Settings& s) {
  Engine& e = Rar();
  e.CreateArcFile(zktest::WinPath(archive).c_str());
  if (e.GetArchiveStatus() != 0) return e.GetArchiveStatus();
  ApplySettings(s);
  e.SetInputPath(zktest::WinPath(input).c_str());
  if (s.password) e.SetCryptKey(s.password);
  Masks m(masks);
  e.CompressFileMaskListArc(&m.list);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneArcFile();
  return st;
}

ArchiveStatus ExtractAll(const fs::path& archive, const fs::path& out,
                         const char* password = nullptr) {
  Engine& e = Rar();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  if (e.GetArchiveStatus() != 0) return e.GetArchiveStatus();
  fs::create_directories(out);
  e.SetOutputPath((zktest::WinPath(out) + "\\").c_str());
  e.arOptionsOn(arOptKeepPaths);
  if (password) e.SetCryptKey(password);
  Masks m({"*.*"});
  e.ExtractFileMaskListArc(&m.list);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneArcFile();
  return st;
}

// The file bytes below a folder, by '\' name.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> out;
  for (auto& p : fs::recursive_directory_iterator(root)) {
    if (!p.is_regular_file()) continue;
    std::string n = fs::relative(p.path(), root).string();
    for (char& c : n)
      if (c == '/') c = '\\';
    out[n] = zktest::ReadFile(p.path());
  }
  return out;
}

struct Block {
  rar::RarBlock b;
  Bytes packed;
};

// File headers and packed data of an archive, read with the core reader.
std::vector<Block> Blocks(const fs::path& archive, std::uint16_t* mainFlags = nullptr) {
  Bytes data = zktest::ReadFile(archive);
  rartest::MemFile f(data);
  rar::RarReader r(f);
  rar::MainHeaderInfo main;
  std::uint16_t st = 0;
  std::vector<Block> out;
  if (!r.FindMainHeader(main, st)) return out;
  if (mainFlags) *mainFlags = main.flags;
  std::uint32_t off = main.offset + main.size;
  while (off < data.size()) {
    Block b;
    if (r.ReadBlock(off, false, true, b.b, st) != rar::BlockResult::kBlock) break;
    std::uint32_t start = b.b.offset + b.b.headerSize;
    if (b.b.isEntry && start + b.b.packedSize <= data.size())
      b.packed.assign(data.begin() + start, data.begin() + start + b.b.packedSize);
    out.push_back(b);
    off = static_cast<std::uint32_t>(b.b.next);
  }
  return out;
}

const Block* Find(const std::vector<Block>& v, const std::string& name) {
  for (const auto& b : v)
    if (name == b.b.name || name + "\\" == b.b.name) return &b;
  return nullptr;
}

// unar and 7z read the archive and give the same bytes.
void CheckPeers(const fs::path& archive, const std::map<std::string, Bytes>& expected,
                const char* password, const fs::path& work,
                const std::vector<std::string>& stored) {
  std::string pw = password ? password : "";
  if (zktest::NeedTool("unar") && zktest::NeedTool("lsar")) {
    EXPECT_EQ(zktest::Run("lsar -t " + (pw.empty() ? "" : "-p " + pw + " ") + "'" +
                          archive.string() + "' >/dev/null 2>&1"),
              0)
        << "lsar -t " << archive;
    fs::path out = work / "unar";
    fs::remove_all(out);
    ASSERT_EQ(zktest::Run("unar -q -D -o '" + out.string() + "' " +
                          (pw.empty() ? "" : "-p " + pw + " ") + "'" + archive.string() +
                          "' >/dev/null 2>&1"),
              0);
    auto got = Tree(out);
    for (const auto& [name, data] : expected) {
      std::string n = name;
      for (char& c : n)
        if (c == '\\') c = '/';
      EXPECT_EQ(zktest::ReadFile(out / n), data) << "unar: " << name;
    }
    EXPECT_TRUE(fs::is_directory(out / "docs"));
  }
  // Debian's 7z has no RAR decoder: it reads the headers and extracts the stored entries.
  if (zktest::NeedTool("7z")) {
    EXPECT_EQ(zktest::Run("7z l -p'" + pw + "' '" + archive.string() + "' >/dev/null 2>&1"), 0)
        << "7z l " << archive;
    fs::path out = work / "7z";
    fs::remove_all(out);
    fs::create_directories(out);
    zktest::Run("cd '" + out.string() + "' && 7z x -y -p'" + pw + "' '" + archive.string() +
                "' >/dev/null 2>&1");
    for (const auto& name : stored) {
      std::string n = name;
      for (char& c : n)
        if (c == '\\') c = '/';
      EXPECT_EQ(zktest::ReadFile(out / n), expected.at(name)) << "7z: " << name;
    }
  }
}

struct CreateCase {
  const char* label;
  Settings s;
};

class RarCreate : public testing::TestWithParam<CreateCase> {};

}  // namespace

TEST_P(RarCreate, ReadBackByUsUnarAnd7z) {
  REQUIRE_ENGINE();
  const CreateCase& c = GetParam();
  zktest::TempDir tmp;
  fs::path in = tmp.path() / "in";
  auto files = SourceFiles();
  MakeSources(in, files);
  auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(in / "readme.txt", stamp);
  fs::path archive = tmp.path() / "new.rar";
  ASSERT_EQ(Create(archive, in, MaskNames(files), c.s), 0);

  std::uint16_t mainFlags = 0;
  auto blocks = Blocks(archive, &mainFlags);
  bool solid = (c.s.flags & 4) != 0;
  EXPECT_EQ((mainFlags & rar::kMainSolid) != 0, solid);
  ASSERT_EQ(blocks.size(), files.size() + 1);
  int packedCount = 0;
  for (const auto& b : blocks) {
    EXPECT_EQ(b.b.version, c.s.version) << b.b.name;
    if (b.b.IsDirectory() || (b.b.attributes & 0x10)) continue;
    EXPECT_EQ((b.b.flags & rar::kFileEncrypted) != 0, c.s.password != nullptr) << b.b.name;
    if (b.b.size == 0) {
      EXPECT_EQ(b.b.method, 0x33);
      EXPECT_EQ(b.b.packedSize, 0u);
      continue;
    }
    if (b.b.method == 0x33) packedCount++;
    if (c.s.password && (b.b.method == 0x33 || c.s.version == 20)) {
      EXPECT_EQ(b.b.packedSize % 16, 0u) << b.b.name;
    }
  }
  EXPECT_GE(packedCount, 4);
  const Block* noise = Find(blocks, "noise.zip");
  ASSERT_NE(noise, nullptr);
  // A 1.5 solid stream is never broken by a stored file: other readers cannot follow that.
  EXPECT_EQ(noise->b.method, c.s.version == 15 && solid ? 0x33 : 0x30);
  const Block* docs = Find(blocks, "docs");
  ASSERT_NE(docs, nullptr);
  EXPECT_TRUE(docs->b.attributes & 0x10);
  if (solid) {
    // Programs first, then texts, packed data, no extension, other kinds.
    EXPECT_EQ(std::string(blocks[0].b.name), "prog.exe");
    if (c.s.version == 15) {
      // Folders and empty files after the packed stream.
      EXPECT_EQ(std::string(blocks[blocks.size() - 1].b.name), "empty.dat");
      EXPECT_TRUE(blocks[blocks.size() - 2].b.IsDirectory());
    }
  } else {
    EXPECT_EQ(std::string(blocks[0].b.name), "empty.dat");  // the mask order
  }
  if (c.s.version == 15) {
    for (const auto& b : blocks) EXPECT_EQ(b.b.flags & rar::kFileSolid, 0) << b.b.name;
  }
  if (c.s.version == 20) {
    std::uint16_t dictBits = c.s.dict == 256 ? 0x40 : c.s.dict == 1024 ? 0x80 : 0;
    EXPECT_EQ(Find(blocks, "readme.txt")->b.flags & rar::kFileDictMask, dictBits);
  }

  fs::path ours = tmp.path() / "ours";
  ASSERT_EQ(ExtractAll(archive, ours, c.s.password), 0);
  // The old time survives the round trip (DOS stamps hold even seconds).
  auto diff = fs::last_write_time(ours / "readme.txt") - stamp;
  EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(diff)).count(), 2);
  EXPECT_EQ(Find(blocks, "readme.txt")->b.hostOs, 2);
  EXPECT_TRUE(Find(blocks, "readme.txt")->b.attributes & 0x20);
  for (const auto& [name, data] : files) {
    std::string n = name;
    for (char& ch : n)
      if (ch == '\\') ch = '/';
    EXPECT_EQ(zktest::ReadFile(ours / n), data) << name;
  }
  std::vector<std::string> stored;
  for (const auto& b : blocks)
    if (b.b.method == 0x30 && !(b.b.attributes & 0x10)) {
      std::string n = b.b.name;
      stored.push_back(n);
    }
  EXPECT_EQ(stored.empty(), c.s.version == 15 && solid);
  // 7z has no decoder of the 1.5 cipher either.
  if (c.s.version == 15 && c.s.password) stored.clear();
  CheckPeers(archive, files, c.s.password, tmp.path(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RarCreate,
    testing::Values(CreateCase{"v20_rate1", {20, 64, 0, 1, nullptr}},
                    CreateCase{"v20_rate2", {20, 64, 0, 2, nullptr}},
                    CreateCase{"v20_rate3_256k", {20, 256, 0, 3, nullptr}},
                    CreateCase{"v20_rate4_1m", {20, 1024, 0, 4, nullptr}},
                    CreateCase{"v20_solid", {20, 64, 4, 2, nullptr}},
                    CreateCase{"v20_multimedia", {20, 64, 2, 1, nullptr}},
                    CreateCase{"v20_solid_multimedia", {20, 256, 6, 3, nullptr}},
                    CreateCase{"v20_encrypted", {20, 64, 0, 1, "secret"}},
                    CreateCase{"v20_solid_encrypted", {20, 64, 4, 1, "secret"}},
                    CreateCase{"v15_rate1", {15, 64, 0, 1, nullptr}},
                    CreateCase{"v15_rate4", {15, 64, 0, 4, nullptr}},
                    CreateCase{"v15_solid", {15, 64, 4, 2, nullptr}},
                    CreateCase{"v15_encrypted", {15, 64, 0, 3, "secret"}},
                    CreateCase{"v15_solid_encrypted", {15, 64, 4, 1, "secret"}}),
    [](const testing::TestParamInfo<CreateCase>& i) { return std::string(i.param.label); });

namespace {

struct Answers {
  int replace = 0;
  int replaceCalls = 0;
  int skip = 1;
  int skipCalls = 0;
  int progressAnswer = 1;
  std::vector<std::string> names;
};
int ReplaceAnswer(void* u, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  auto* a = static_cast<Answers*>(u);
  a->replaceCalls++;
  return a->replace;
}
int SkipAnswer(void* u, const char*) {
  auto* a = static_cast<Answers*>(u);
  a->skipCalls++;
  return a->skip;
}
int ProgressAnswer(void* u, int, int) { return static_cast<Answers*>(u)->progressAnswer; }
void NameSeen(void* u, const char* a, const char* b) {
  static_cast<Answers*>(u)->names.push_back(std::string(a) + "|" + b);
}

// Opens an existing archive, registers the answers and runs one change.
ArchiveStatus Change(const fs::path& archive, const fs::path& input, Answers* a,
                     const std::function<void(Engine&)>& op) {
  Engine& e = Rar();
  e.InitArcFile(zktest::WinPath(archive).c_str());
  if (e.GetArchiveStatus() != 0) return e.GetArchiveStatus();
  e.SetInputPath(zktest::WinPath(input).c_str());
  if (a) {
    e.SetOkToReplaceProc(a, ReplaceAnswer);
    e.SetSkipFileProc(a, SkipAnswer);
    e.SetSetProgressProc(a, ProgressAnswer);
    e.SetSetFileNameProc(a, NameSeen);
  }
  op(e);
  ArchiveStatus st = e.GetArchiveStatus();
  e.DoneArcFile();
  return st;
}

void Add(Engine& e, const std::vector<std::string>& masks) {
  Masks m(masks);
  e.CompressFileMaskListArc(&m.list);
}
void Delete(Engine& e, const std::vector<std::string>& masks) {
  Masks m(masks);
  e.DeleteFileMaskListArc(&m.list);
}

std::vector<std::string> Names(const std::vector<Block>& v) {
  std::vector<std::string> n;
  for (const auto& b : v) n.push_back(b.b.name);
  return n;
}

void ExpectExtracts(const fs::path& archive, const std::map<std::string, Bytes>& files,
                    const fs::path& work, const char* password = nullptr) {
  fs::path out = work / "x";
  fs::remove_all(out);
  ASSERT_EQ(ExtractAll(archive, out, password), 0);
  auto got = Tree(out);
  EXPECT_EQ(got.size(), files.size());
  for (const auto& [name, data] : files) EXPECT_EQ(got[name], data) << name;
  if (zktest::NeedTool("lsar")) {
    EXPECT_EQ(zktest::Run("lsar -t " + std::string(password ? "-p " : "") +
                          (password ? password : "") + " '" + archive.string() +
                          "' >/dev/null 2>&1"),
              0);
  }
}

class RarChange : public testing::Test {
 protected:
  void SetUp() override {
    in_ = tmp_.path() / "in";
    files_ = {{"a.txt", Text(5000, 1)}, {"b.exe", Text(9000, 2)}, {"c.bin", {'c'}},
              {"sub\\d.txt", Text(700, 3)}};
    MakeSources(in_, files_);
    archive_ = tmp_.path() / "t.rar";
  }
  ArchiveStatus Make(const Settings& s) {
    return Create(archive_, in_, {"a.txt", "b.exe", "c.bin", "sub\\d.txt"}, s);
  }
  void Rewrite(const std::string& name, const Bytes& data) {
    std::string n = name;
    for (char& c : n)
      if (c == '\\') c = '/';
    zktest::WriteFile(in_ / n, data);
  }
  zktest::TempDir tmp_;
  fs::path in_, archive_;
  std::map<std::string, Bytes> files_;
};

}  // namespace

TEST_F(RarChange, NonSolidUpdateKeepsOrReplacesByTheAnswer) {
  REQUIRE_ENGINE();
  ASSERT_EQ(Make({}), 0);
  auto before = Blocks(archive_);
  Bytes fresh = Text(6000, 9);
  Rewrite("a.txt", fresh);
  Rewrite("new.txt", Text(100, 10));
  // Answer 1: the archived a.txt stays as it was, the new file is added.
  Answers keep;
  keep.replace = 1;
  ASSERT_EQ(Change(archive_, in_, &keep, [](Engine& e) { Add(e, {"a.txt", "new.txt"}); }), 0);
  EXPECT_EQ(keep.replaceCalls, 1);
  auto kept = Blocks(archive_);
  EXPECT_EQ(Names(kept), (std::vector<std::string>{"a.txt", "b.exe", "c.bin", "sub\\d.txt",
                                                   "new.txt"}));
  for (std::size_t i = 0; i < before.size(); i++) EXPECT_EQ(kept[i].packed, before[i].packed);
  auto expect = files_;
  expect["new.txt"] = Text(100, 10);
  ExpectExtracts(archive_, expect, tmp_.path());
  // Answer 0: the entry is dropped and packed again at the end.
  Answers replace;
  ASSERT_EQ(Change(archive_, in_, &replace, [](Engine& e) { Add(e, {"a.txt"}); }), 0);
  auto replaced = Blocks(archive_);
  EXPECT_EQ(Names(replaced), (std::vector<std::string>{"b.exe", "c.bin", "sub\\d.txt",
                                                       "new.txt", "a.txt"}));
  EXPECT_EQ(replaced[0].packed, before[1].packed);
  expect["a.txt"] = fresh;
  ExpectExtracts(archive_, expect, tmp_.path());
  // Answer 2 cancels and leaves the archive.
  Bytes image = zktest::ReadFile(archive_);
  Answers cancel;
  cancel.replace = 2;
  EXPECT_EQ(Change(archive_, in_, &cancel, [](Engine& e) { Add(e, {"a.txt"}); }), 2926);
  EXPECT_EQ(zktest::ReadFile(archive_), image);
}

TEST_F(RarChange, NonSolidDeleteCopiesTheRestByteForByte) {
  REQUIRE_ENGINE();
  ASSERT_EQ(Make({20, 64, 0, 1, "pw"}), 0);
  auto before = Blocks(archive_);
  // No password is needed to delete from an enciphered archive.
  Answers a;
  ASSERT_EQ(Change(archive_, in_, &a, [](Engine& e) { Delete(e, {"b.exe", "sub\\*.*"}); }), 0);
  auto after = Blocks(archive_);
  ASSERT_EQ(Names(after), (std::vector<std::string>{"a.txt", "c.bin"}));
  EXPECT_EQ(after[0].packed, before[0].packed);
  EXPECT_EQ(after[1].packed, before[2].packed);
  EXPECT_EQ(a.names.size(), 2u);
  ExpectExtracts(archive_, {{"a.txt", files_["a.txt"]}, {"c.bin", files_["c.bin"]}}, tmp_.path(),
                 "pw");
  // A cancel from the progress answer leaves the archive.
  Bytes image = zktest::ReadFile(archive_);
  Answers stop;
  stop.progressAnswer = 0;
  EXPECT_EQ(Change(archive_, in_, &stop, [](Engine& e) { Delete(e, {"a.txt"}); }), 2926);
  EXPECT_EQ(zktest::ReadFile(archive_), image);
}

TEST_F(RarChange, SolidUpdateAndDeleteRepackInKindOrder) {
  REQUIRE_ENGINE();
  for (int version : {20, 15}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    fs::remove(archive_);
    fs::remove(in_ / "new.h");
    ASSERT_EQ(Make({version, 128, 4, 2, nullptr}), 0);
    // Programs, then texts.
    EXPECT_EQ(Names(Blocks(archive_)),
              (std::vector<std::string>{"b.exe", "c.bin", "a.txt", "sub\\d.txt"}));
    Rewrite("new.h", Text(3000, 11));
    Answers a;
    ASSERT_EQ(Change(archive_, in_, &a, [](Engine& e) { Add(e, {"new.h"}); }), 0);
    std::uint16_t mainFlags = 0;
    auto blocks = Blocks(archive_, &mainFlags);
    EXPECT_TRUE(mainFlags & rar::kMainSolid);
    ASSERT_EQ(Names(blocks),
              (std::vector<std::string>{"b.exe", "c.bin", "a.txt", "sub\\d.txt", "new.h"}));
    for (const auto& b : blocks) EXPECT_EQ(b.b.version, version);
    if (version == 20) {
      // A stored file (c.bin) ends the stream: the next one starts afresh.
      const int solidBits[] = {0, 0, 0, rar::kFileSolid, rar::kFileSolid};
      for (int i = 0; i < 5; i++)
        EXPECT_EQ(blocks[i].b.flags & rar::kFileSolid, solidBits[i]) << i;
      EXPECT_EQ(blocks[3].b.flags & rar::kFileDictMask, 0x20);
    }
    auto expect = files_;
    expect["new.h"] = Text(3000, 11);
    ExpectExtracts(archive_, expect, tmp_.path());
    // Deleting the texts repacks the rest; a cancel first leaves everything as it was.
    Bytes image = zktest::ReadFile(archive_);
    Answers stop;
    stop.progressAnswer = 0;
    EXPECT_EQ(Change(archive_, in_, &stop, [](Engine& e) { Delete(e, {"*.txt"}); }), 2926);
    EXPECT_EQ(zktest::ReadFile(archive_), image);
    ASSERT_EQ(Change(archive_, in_, &a, [](Engine& e) { Delete(e, {"a.txt", "new.h"}); }), 0);
    EXPECT_EQ(Names(Blocks(archive_)),
              (std::vector<std::string>{"b.exe", "c.bin", "sub\\d.txt"}));
    ExpectExtracts(archive_,
                   {{"b.exe", files_["b.exe"]}, {"sub\\d.txt", files_["sub\\d.txt"]},
                    {"c.bin", files_["c.bin"]}},
                   tmp_.path());
  }
}

TEST_F(RarChange, WriteFailuresLeaveTheArchiveAsItWas) {
  REQUIRE_ENGINE();
  ASSERT_EQ(Make({}), 0);
  Bytes image = zktest::ReadFile(archive_);
  Rewrite("a.txt", Text(8000, 12));
  struct Case {
    platform::Fault fault;
    int nth;
    ArchiveStatus status;
  } cases[] = {{platform::Fault::Write, 1, 101}, {platform::Fault::Write, 3, 101},
               {platform::Fault::ShortWrite, 3, 101}, {platform::Fault::Rename, 1, 5},
               {platform::Fault::Open, 1, 5}};
  for (const auto& c : cases)
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(c.fault) << " nth "
                                      << c.nth << " op " << op);
      ArchiveStatus st = Change(archive_, in_, nullptr, [&](Engine& e) {
        platform::ArmFault(c.fault, c.nth);
        if (op == 0) Add(e, {"a.txt"});
        if (op == 1) Delete(e, {"b.exe"});
        if (op == 2) e.CreateDirectoryArc("NEWDIR");
        platform::ClearFaults();
      });
      EXPECT_EQ(st, c.status);
      EXPECT_EQ(zktest::ReadFile(archive_), image);
      // Nothing is left beside the archive.
      int others = 0;
      for (auto& p : fs::directory_iterator(tmp_.path()))
        if (p.is_regular_file() && p.path() != archive_) others++;
      EXPECT_EQ(others, 0);
    }
}

TEST_F(RarChange, FoldersAndComments) {
  REQUIRE_ENGINE();
  ASSERT_EQ(Make({}), 0);
  auto before = Blocks(archive_);
  EXPECT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { e.CreateDirectoryArc("DOCS"); }), 0);
  EXPECT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { e.CreateDirectoryArc("docs"); }),
            8904);
  for (const char* bad : {"A\\B", "con", "a*", "PRN.txt"})
    EXPECT_EQ(Change(archive_, in_, nullptr, [&](Engine& e) { e.CreateDirectoryArc(bad); }),
              8906)
        << bad;
  std::string main(32768, 'm');
  for (std::size_t i = 0; i < main.size(); i += 61) main[i] = '\n';
  std::string entry(4096, 'e');
  auto setMain = [&](const std::string& text, int length) {
    return Change(archive_, in_, nullptr, [&](Engine& e) {
      ArcComment c{};
      c.text = const_cast<char*>(text.data());
      c.length = length;
      e.SetMainCommentArc(&c);
    });
  };
  auto setEntry = [&](const std::vector<std::string>& masks, const std::string& text,
                      int length) {
    return Change(archive_, in_, nullptr, [&](Engine& e) {
      ArcComment c{};
      c.text = const_cast<char*>(text.data());
      c.length = length;
      Masks m(masks);
      e.SetFileCommentsArc(&m.list, &c);
    });
  };
  EXPECT_EQ(setMain(main, 32769), 9958);
  EXPECT_EQ(setEntry({"a.txt"}, entry, 4097), 9957);
  auto sizeBefore = fs::file_size(archive_);
  ASSERT_EQ(setMain(main, 32768), 0);
  // The main comment is packed.
  EXPECT_LT(fs::file_size(archive_), sizeBefore + 8000);
  ASSERT_EQ(setEntry({"a.txt", "c.bin"}, entry, 4096), 0);
  ASSERT_EQ(setEntry({"c.bin"}, "", 0), 0);
  std::string got;
  Change(archive_, in_, nullptr, [&](Engine& e) {
    ArcComment c{};
    e.GetMainCommentArc(&c);
    if (c.text) got.assign(c.text, static_cast<std::size_t>(c.length));
    std::free(c.text);
  });
  EXPECT_EQ(got, main);
  auto blocks = Blocks(archive_);
  ASSERT_EQ(Names(blocks), (std::vector<std::string>{"a.txt", "b.exe", "c.bin", "sub\\d.txt",
                                                     "DOCS\\"}));
  EXPECT_EQ(blocks[0].b.comment, entry);
  EXPECT_FALSE(blocks[2].b.hasComment);
  for (std::size_t i = 0; i < before.size(); i++) EXPECT_EQ(blocks[i].packed, before[i].packed);
  EXPECT_TRUE(blocks[4].b.IsDirectory());
  ExpectExtracts(archive_, files_, tmp_.path());
  // Removing the main comment.
  ASSERT_EQ(setMain("", 0), 0);
  std::uint16_t flags = 0;
  Blocks(archive_, &flags);
  EXPECT_EQ(flags & rar::kMainComment, 0);
  ExpectExtracts(archive_, files_, tmp_.path());
}

// A solid add or delete packs the unpacked files again: the entries it keeps keep their
// comments, and the folder entries (empty or not) stay with their time.
TEST_F(RarChange, SolidChangesKeepCommentsAndFolderEntries) {
  REQUIRE_ENGINE();
  struct Kept {
    std::string name, comment;
    std::uint32_t stamp;
    bool folder;
    bool operator==(const Kept&) const = default;
  };
  auto kept = [&] {
    std::map<std::string, Kept> out;
    for (const auto& b : Blocks(archive_))
      out[b.b.name] = {b.b.name, b.b.hasComment ? b.b.comment : std::string(),
                       b.b.IsDirectory() ? b.b.dosStamp : 0u, b.b.IsDirectory()};
    return out;
  };
  auto comment = [&](const std::string& name, const std::string& text) {
    return Change(archive_, in_, nullptr, [&](Engine& e) {
      ArcComment c{};
      c.text = const_cast<char*>(text.data());
      c.length = static_cast<std::int32_t>(text.size());
      Masks m({name});
      e.SetFileCommentsArc(&m.list, &c);
    });
  };
  for (int version : {20, 15}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    fs::remove(archive_);
    fs::remove(in_ / "new.h");
    ASSERT_EQ(Make({version, 64, 4, 1, nullptr}), 0);
    ASSERT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { e.CreateDirectoryArc("docs"); }), 0);
    ASSERT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { e.CreateDirectoryArc("sub"); }), 0);
    ASSERT_EQ(comment("a.txt", "first comment"), 0);
    ASSERT_EQ(comment("sub\\d.txt", "of d"), 0);
    ASSERT_EQ(comment("docs", "an empty folder"), 0);
    auto before = kept();
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(before["a.txt"].comment, "first comment");
    ASSERT_TRUE(before["docs\\"].folder);
    Rewrite("new.h", Text(3000, 11));
    ASSERT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { Add(e, {"new.h"}); }), 0);
    auto added = kept();
    EXPECT_EQ(added.size(), 7u);
    for (const auto& [name, k] : before) EXPECT_EQ(added[name], k) << name;
    ASSERT_EQ(Change(archive_, in_, nullptr, [](Engine& e) { Delete(e, {"b.exe"}); }), 0);
    auto deleted = kept();
    before.erase("b.exe");
    EXPECT_EQ(deleted.size(), 6u);
    for (const auto& [name, k] : before) EXPECT_EQ(deleted[name], k) << name;
    auto expect = files_;
    expect.erase("b.exe");
    expect["new.h"] = Text(3000, 11);
    ExpectExtracts(archive_, expect, tmp_.path());
  }
}

TEST_F(RarChange, SkipQuestionNamesAndTooLongNames) {
  REQUIRE_ENGINE();
  Engine& e = Rar();
  Answers a;
  // A missing file is left out with answer 1, ends the run with answer 2.
  auto run = [&](const std::vector<std::string>& masks, const char* relative, bool noInputPath) {
    fs::remove(archive_);
    e.CreateArcFile(zktest::WinPath(archive_).c_str());
    ApplySettings({});
    e.SetInputPath(zktest::WinPath(in_).c_str());
    e.SetSkipFileProc(&a, SkipAnswer);
    e.SetSetFileNameProc(&a, NameSeen);
    if (relative) e.SetRelativePath(relative);
    if (noInputPath) e.arOptionsOn(arOptNoInputPath);
    Masks m(masks);
    e.CompressFileMaskListArc(&m.list);
    ArchiveStatus st = e.GetArchiveStatus();
    e.DoneArcFile();
    return st;
  };
  EXPECT_EQ(run({"a.txt", "missing.txt", "c.bin"}, nullptr, false), 0);
  EXPECT_EQ(a.skipCalls, 1);
  EXPECT_EQ(Names(Blocks(archive_)), (std::vector<std::string>{"a.txt", "c.bin"}));
  EXPECT_EQ(a.names[0], zktest::WinPath(in_ / "a.txt") + "|\\a.txt");
  a.skip = 2;
  EXPECT_EQ(run({"a.txt", "missing.txt"}, nullptr, false), 2926);
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_EQ(run({"sub\\d.txt"}, "SUB", false), 0);
  EXPECT_EQ(Names(Blocks(archive_)), (std::vector<std::string>{"SUB\\sub\\d.txt"}));
  // A name longer than a header's name field is refused (9963, as every engine refuses one),
  // not cut.
  std::string longName(60, 'n');
  Rewrite(longName, {'1'});
  std::string longRel(194, 'R');  // 255 characters with the name
  EXPECT_EQ(run({longName}, longRel.c_str(), false), 0);
  longRel += "RR";
  EXPECT_EQ(run({longName}, longRel.c_str(), false), 9963);
  EXPECT_FALSE(fs::exists(archive_));
  // Without the input path the mask is the source; only its base name is stored.
  EXPECT_EQ(run({zktest::WinPath(in_ / "sub" / "d.txt")}, nullptr, true), 0);
  EXPECT_EQ(Names(Blocks(archive_)), (std::vector<std::string>{"d.txt"}));
}

namespace {
int GivePassword(void*, char* buffer, const char*) {
  std::strcpy(buffer, "pw");
  return 1;
}
}  // namespace

TEST_F(RarChange, EncipheredSolidRebuildStaysEnciphered) {
  REQUIRE_ENGINE();
  ASSERT_EQ(Make({20, 64, 4, 1, "pw"}), 0);
  // The password comes from the question only: the repacked entries keep their cipher.
  ASSERT_EQ(Change(archive_, in_, nullptr,
                   [](Engine& e) {
                     e.SetSetCryptKeyProc(nullptr, GivePassword);
                     Delete(e, {"b.exe"});
                   }),
            0);
  auto blocks = Blocks(archive_);
  ASSERT_EQ(Names(blocks), (std::vector<std::string>{"c.bin", "a.txt", "sub\\d.txt"}));
  for (const auto& b : blocks) EXPECT_TRUE(b.b.flags & rar::kFileEncrypted) << b.b.name;
  ExpectExtracts(archive_,
                 {{"a.txt", files_["a.txt"]}, {"c.bin", files_["c.bin"]},
                  {"sub\\d.txt", files_["sub\\d.txt"]}},
                 tmp_.path(), "pw");
  // With a password of our own the enciphered solid archive is refused.
  Bytes image = zktest::ReadFile(archive_);
  EXPECT_EQ(Change(archive_, in_, nullptr,
                   [](Engine& e) {
                     e.SetCryptKey("pw");
                     Delete(e, {"a.txt"});
                   }),
            9959);
  EXPECT_EQ(zktest::ReadFile(archive_), image);
}
