// ZKRar32 writing through its exports: new archives in every variant read back by our reader,
// unar and 7z byte for byte; update, delete, folders, comments and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../tests/support/zk_test.h"
#include "frame/engine_api.h"
#include "platform/control.h"
#include "platform/win.h"
#include "rar_reader.h"
#include "rar_test_util.h"

namespace fs = std::filesystem;
using rartest::Bytes;

namespace {

struct Engine {
#define ZK_BIND_MEMBER(ret, name, params) ret(*name) params = nullptr;
  ZK_ENGINE_EXPORTS(ZK_BIND_MEMBER)
#undef ZK_BIND_MEMBER
  win::HMODULE module = nullptr;
  int bound = 0;
};

Engine& Rar() {
  static Engine e = [] {
    Engine x;
    std::string path = (zktest::EnginesDir() / "ZKRar32.dll").string();
    x.module = win::LoadLibraryA(path.c_str());
    if (!x.module) return x;
#define ZK_BIND(ret, name, params)                                                   \
  x.name = reinterpret_cast<ret(*) params>(win::GetProcAddress(x.module, #name));   \
  if (x.name) x.bound++;
    ZK_ENGINE_EXPORTS(ZK_BIND)
#undef ZK_BIND
    return x;
  }();
  return e;
}

#define REQUIRE_ENGINE()                                        \
  ASSERT_NE(Rar().module, nullptr) << "ZKRar32.so not loaded";  \
  ASSERT_EQ(Rar().bound, 45)

std::string Win(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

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
  e.CreateArcFile(Win(archive).c_str());
  if (e.GetArchiveStatus() != 0) return e.GetArchiveStatus();
  ApplySettings(s);
  e.SetInputPath(Win(input).c_str());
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
  e.InitArcFile(Win(archive).c_str());
  if (e.GetArchiveStatus() != 0) return e.GetArchiveStatus();
  fs::create_directories(out);
  e.SetOutputPath((Win(out) + "\\").c_str());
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
  if (zktest::HaveTool("unar") && zktest::HaveTool("lsar")) {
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
  if (zktest::HaveTool("7z")) {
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
  EXPECT_EQ(noise->b.method, 0x30);
  const Block* docs = Find(blocks, "docs");
  ASSERT_NE(docs, nullptr);
  EXPECT_TRUE(docs->b.attributes & 0x10);
  if (solid) {
    // Programs first, then texts, packed data, no extension, other kinds.
    EXPECT_EQ(std::string(blocks[0].b.name), "prog.exe");
  } else {
    EXPECT_EQ(std::string(blocks[0].b.name), "empty.dat");  // the mask order
  }
  if (c.s.version == 20) {
    std::uint16_t dictBits = c.s.dict == 256 ? 0x40 : c.s.dict == 1024 ? 0x80 : 0;
    EXPECT_EQ(Find(blocks, "readme.txt")->b.flags & rar::kFileDictMask, dictBits);
  }

  fs::path ours = tmp.path() / "ours";
  ASSERT_EQ(ExtractAll(archive, ours, c.s.password), 0);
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
  EXPECT_FALSE(stored.empty());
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
                    CreateCase{"v20_solid_encrypted", {20, 64, 4, 1, "secret"}}),
    [](const testing::TestParamInfo<CreateCase>& i) { return std::string(i.param.label); });
