// ZKZip32 writing, loaded as a library: new archives at every rate and encrypted, update,
// delete, comments and folders, checked with unzip, 7z, 7zz and python's zipfile.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/control.h"
#include "zk_engine_lib.h"
#include "zk_engine_ops.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using Engine = zktest::EngineLib;

Engine& Zip() { return zktest::SharedEngine("ZKZip32.dll"); }

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Text(std::size_t n, unsigned seed) {
  const char* words[] = {"archive ", "member ", "folder\n", "bytes ", "comment ", "tree\t", "ZIP "};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[g() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::uint32_t U16(const Bytes& f, std::size_t p) { return static_cast<std::uint32_t>(f[p] | f[p + 1] << 8); }
std::uint32_t U32(const Bytes& f, std::size_t p) { return U16(f, p) | U16(f, p + 2) << 16; }

// Offset of the end record (0 when there is none).
std::size_t EndRecordAt(const Bytes& f) {
  if (f.size() < 22) return 0;
  std::size_t e = f.size() - 22;
  while (e > 0 && U32(f, e) != 0x06054B50u) --e;
  return e;
}

// Raw local header + name + extra + packed data of every member, by stored name.
std::map<std::string, Bytes> RawMembers(const fs::path& archive) {
  Bytes f = zktest::ReadFile(archive);
  std::map<std::string, Bytes> m;
  auto u16 = [&](std::size_t p) { return U16(f, p); };
  auto u32 = [&](std::size_t p) { return U32(f, p); };
  if (f.size() < 22) return m;
  std::size_t e = EndRecordAt(f);
  std::size_t c = u32(e + 16);
  std::size_t count = u16(e + 10);
  for (std::size_t i = 0; i < count && c + 46 <= f.size(); ++i) {
    std::size_t n = u16(c + 28), x = u16(c + 30), k = u16(c + 32);
    std::string name(f.begin() + c + 46, f.begin() + c + 46 + n);
    std::size_t l = u32(c + 42);
    std::size_t span = 30 + u16(l + 26) + u16(l + 28) + u32(c + 20);
    m[name] = Bytes(f.begin() + l, f.begin() + l + span);
    c += 46 + n + x + k;
  }
  return m;
}

struct Settings {
  int rate = 1;
  std::string password;
  std::string relative;
  bool noInputPath = false;
};

// Adds the given names (relative to input) to the archive, new or existing.
ArchiveStatus Add(const fs::path& archive, const fs::path& input, const std::vector<std::string>& names,
                  const Settings& s = {}, OkToReplaceProc replace = nullptr, void* user = nullptr) {
  zktest::AddOptions o;
  o.input = input;
  o.masks = names;
  o.create = !fs::exists(archive);
  o.relative = s.relative;
  o.rate = s.rate;
  o.replace = replace;
  o.replaceUser = user;
  o.onOpen = [&](zktest::EngineLib& z) {
    if (s.noInputPath) z.arOptionsOn(arOptNoInputPath);
    if (!s.password.empty()) z.SetCryptKey(s.password.c_str());
  };
  ArchiveStatus st = zktest::Add(Zip(), archive, o);
  if (s.noInputPath) Zip().arOptionsOff(arOptNoInputPath);
  return st;
}

ArchiveStatus Delete(const fs::path& archive, const std::vector<std::string>& names) {
  return zktest::Delete(Zip(), archive, names);
}

template <class F>
ArchiveStatus OnArchive(const fs::path& archive, F f) {
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(archive).c_str());
  if (z.GetArchiveStatus() != 0) return z.GetArchiveStatus();
  f(z);
  ArchiveStatus st = z.GetArchiveStatus();
  z.DoneArcFile();
  return st;
}

// Member bytes as python's zipfile reads them (name -> data), or an empty map on an error.
std::map<std::string, Bytes> PyRead(const fs::path& archive, const std::string& password = "") {
  fs::path dump = archive.string() + ".py";
  std::string script =
      "import zipfile,sys\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "pw=sys.argv[3].encode() if len(sys.argv)>3 else None\n"
      "o=open(sys.argv[2],'wb')\n"
      "for i in z.infolist():\n"
      "  d=b'' if i.is_dir() else z.read(i,pwd=pw)\n"
      "  n=i.filename.encode()\n"
      "  o.write(len(n).to_bytes(4,'little')+n+len(d).to_bytes(4,'little')+d)\n";
  fs::path py = archive.string() + ".read.py";
  zktest::WriteFile(py, B(script));
  std::map<std::string, Bytes> m;
  std::string pw = password.empty() ? "" : " '" + password + "'";
  if (zktest::Run("python3 " + Q(py) + " " + Q(archive) + " " + Q(dump) + pw + " 2>/dev/null") != 0)
    return m;
  Bytes d = zktest::ReadFile(dump);
  std::size_t p = 0;
  auto u32 = [&](std::size_t q) {
    return static_cast<std::uint32_t>(d[q] | d[q + 1] << 8 | d[q + 2] << 16 | d[q + 3] << 24);
  };
  while (p + 8 <= d.size()) {
    std::uint32_t n = u32(p);
    std::string name(d.begin() + p + 4, d.begin() + p + 4 + n);
    p += 4 + n;
    std::uint32_t k = u32(p);
    m[name] = Bytes(d.begin() + p + 4, d.begin() + p + 4 + k);
    p += 4 + k;
  }
  return m;
}

Bytes UnzipP(const fs::path& archive, const std::string& name, const std::string& password) {
  fs::path out = archive.string() + ".p";
  std::string pw = password.empty() ? "" : " -P '" + password + "'";
  zktest::Run("unzip -p" + pw + " " + Q(archive) + " " + Q(name) + " > " + Q(out) + " 2>/dev/null");
  Bytes b = zktest::ReadFile(out);
  fs::remove(out);
  return b;
}

std::map<std::string, Bytes> ReadTree(const fs::path& dir) {
  std::map<std::string, Bytes> m;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) m[fs::relative(e.path(), dir).generic_string()] = zktest::ReadFile(e.path());
  return m;
}

std::vector<std::string> LeftoverTemps(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".$SC") v.push_back(e.path().filename().string());
  return v;
}

class ZipWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Zip().lib) GTEST_SKIP() << "ZKZip32 not found in " << zktest::EnginesDir();
    for (const char* tool : {"unzip", "zipinfo", "7z", "7zz", "python3"}) ZK_REQUIRE_TOOL(tool);
    src = tmp.path() / "src";
    fs::create_directories(src / "sub");
    files["text.txt"] = Text(150000, 1);
    files["random.bin"] = zktest::RandomBytes(70000, 2);
    files["empty.dat"] = {};
    files["one.bin"] = {0x5A};
    files["sub/zeros.bin"] = Bytes(300000, 0);
    files["sub/mixed.txt"] = Text(90000, 3);
    auto noise = zktest::RandomBytes(20000, 4);
    std::copy(noise.begin(), noise.end(), files["sub/mixed.txt"].begin() + 30000);
    for (const auto& [n, d] : files) zktest::WriteFile(src / n, d);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const auto& [n, d] : files) {
      std::string w = n;
      std::replace(w.begin(), w.end(), '/', '\\');
      v.push_back(w);
    }
    return v;
  }
  zktest::TempDir tmp;
  fs::path src;
  std::map<std::string, Bytes> files;
};

TEST_F(ZipWriter, NewArchivesPassThePeerToolsAtEveryRateAndEncrypted) {
  struct Case {
    int rate;
    std::string password;
  } cases[] = {{1, ""}, {2, ""}, {3, ""}, {4, ""}, {1, "geheim"}, {4, "pass word"}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + " password '" + c.password + "'");
    fs::path archive = tmp.path() / ("new" + std::to_string(i++) + ".zip");
    Settings s;
    s.rate = c.rate;
    s.password = c.password;
    std::vector<std::string> names = Names();
    names.push_back("sub");  // a folder entry
    ASSERT_EQ(Add(archive, src, names, s), 0);
    std::string pw7 = c.password.empty() ? "" : " '-p" + c.password + "'";
    std::string pwu = c.password.empty() ? "" : " -P '" + c.password + "'";
    EXPECT_EQ(zktest::Run("unzip -tq" + pwu + " " + Q(archive) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(zktest::Run("7z t" + pw7 + " " + Q(archive) + " >/dev/null 2>&1"), 0);
    for (const auto& [n, d] : files) EXPECT_TRUE(UnzipP(archive, n, c.password) == d) << n;
    fs::path out = tmp.path() / ("x" + std::to_string(i));
    EXPECT_EQ(zktest::Run("7zz x -y" + pw7 + " -o" + Q(out) + " " + Q(archive) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(ReadTree(out), files);
    auto py = PyRead(archive, c.password);
    for (const auto& [n, d] : files) EXPECT_TRUE(py[n] == d) << n;
    // Incompressible data are stored, empty files stored without a cipher header.
    std::string info = Capture("zipinfo -v " + Q(archive));
    std::size_t at = info.find("random.bin");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(info.find("compression method:", at), std::string::npos);
    EXPECT_NE(info.substr(at, 1500).find("none (stored)"), std::string::npos);
    auto raw = RawMembers(archive);
    ASSERT_EQ(raw.count("empty.dat"), 1u);
    EXPECT_EQ(raw["empty.dat"].size(), 30u + 9u);
    EXPECT_EQ(raw["random.bin"].size(), 30u + 10u + 70000u + (c.password.empty() ? 0u : 12u));
    EXPECT_EQ(raw["random.bin"][6] & 1, c.password.empty() ? 0 : 1);
    EXPECT_EQ(raw["empty.dat"][6] & 1, 0);
    // Central headers: made by 23, needed 20; the folder entry ends in '/' and has 0x10.
    Bytes f = zktest::ReadFile(archive);
    std::size_t cd = 0;
    bool folderSeen = false;
    for (std::size_t p = 0; p + 4 <= f.size(); ++p)
      if (f[p] == 'P' && f[p + 1] == 'K' && f[p + 2] == 1 && f[p + 3] == 2) {
        EXPECT_EQ(f[p + 4], 23);
        EXPECT_EQ(f[p + 6], 20);
        std::string name(f.begin() + p + 46, f.begin() + p + 46 + (f[p + 28] | f[p + 29] << 8));
        EXPECT_NE(name, "sub");
        if (name == "sub/") {
          folderSeen = true;
          EXPECT_EQ(f[p + 38] & 0x10, 0x10);
        }
        ++cd;
      }
    EXPECT_EQ(cd, files.size() + 1);
    EXPECT_TRUE(folderSeen);
  }
}

TEST_F(ZipWriter, StoredNameRules) {
  struct Case {
    const char* what;
    Settings s;
    std::string mask;
    std::string stored;
  } cases[] = {
      {"plain", {}, "sub\\mixed.txt", "sub/mixed.txt"},
      {"relative path", {1, "", "rel", false}, "sub\\mixed.txt", "rel/sub/mixed.txt"},
      {"no input path", {1, "", "", true}, "sub\\mixed.txt", "mixed.txt"},
      {"parent folder", {}, "..\\src\\sub\\mixed.txt", "src/sub/mixed.txt"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp.path() / ("n" + std::to_string(i++) + ".zip");
    fs::path input = src;
    if (c.s.noInputPath) {
      // Without the input path the name is the source path itself.
      ASSERT_EQ(Add(archive, src, {zktest::WinPath(src / "sub" / "mixed.txt")}, c.s), 0);
    } else {
      ASSERT_EQ(Add(archive, input, {c.mask}, c.s), 0);
    }
    auto raw = RawMembers(archive);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw.begin()->first, c.stored);
    EXPECT_TRUE(PyRead(archive)[c.stored] == files["sub/mixed.txt"]);
  }
  // A stored name longer than 255 characters is refused, not cut, and nothing is left.
  fs::path archive = tmp.path() / "long.zip";
  Settings s;
  s.relative = std::string(200, 'r');
  // A missing file is left out; a new archive of nothing is not made.
  EXPECT_EQ(Add(archive, src, {"sub\\" + std::string(60, 'n') + ".txt"}, s), 9967);
  EXPECT_FALSE(fs::exists(archive));
  std::string longName = std::string(60, 'n') + ".txt";
  zktest::WriteFile(src / longName, B("x"));
  EXPECT_EQ(Add(tmp.path() / "long2.zip", src, {longName}, s), 9963);
  EXPECT_FALSE(fs::exists(tmp.path() / "long2.zip"));
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
}

struct ReplaceAnswer {
  int answer;
  int calls = 0;
  static int Proc(void* u, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
    auto* r = static_cast<ReplaceAnswer*>(u);
    ++r->calls;
    return r->answer;
  }
};

TEST_F(ZipWriter, UpdateKeepsOtherMembersByteIdentical) {
  fs::path base = tmp.path() / "base.zip";
  ASSERT_EQ(Add(base, src, {"text.txt", "random.bin", "sub\\mixed.txt"}), 0);
  const auto before = RawMembers(base);
  const Bytes baseBytes = zktest::ReadFile(base);
  // New content for text.txt, and a new member.
  Bytes newText = Text(5000, 77);
  fs::path src2 = tmp.path() / "src2";
  fs::create_directories(src2);
  zktest::WriteFile(src2 / "text.txt", newText);
  zktest::WriteFile(src2 / "added.bin", Bytes(1000, 7));

  struct Case {
    const char* what;
    int answer;  // -1: no callback
    ArchiveStatus status;
    bool replaced;
  } cases[] = {{"no callback", -1, 0, true},
               {"replace", 0, 0, true},
               {"keep", 1, 0, false},
               {"cancel", 2, 2926, false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp.path() / ("u" + std::to_string(i++) + ".zip");
    fs::copy_file(base, archive);
    ReplaceAnswer r{c.answer};
    ArchiveStatus st = Add(archive, src2, {"text.txt", "added.bin"}, {}, c.answer < 0 ? nullptr : ReplaceAnswer::Proc, &r);
    EXPECT_EQ(st, c.status);
    if (c.answer >= 0) { EXPECT_EQ(r.calls, 1); }
    EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
    if (c.status != 0) {
      EXPECT_TRUE(zktest::ReadFile(archive) == baseBytes);
      continue;
    }
    EXPECT_EQ(zktest::Run("unzip -tq " + Q(archive) + " >/dev/null 2>&1"), 0);
    auto after = RawMembers(archive);
    EXPECT_TRUE(after["random.bin"] == before.at("random.bin"));
    EXPECT_TRUE(after["sub/mixed.txt"] == before.at("sub/mixed.txt"));
    auto py = PyRead(archive);
    EXPECT_TRUE(py["text.txt"] == (c.replaced ? newText : files["text.txt"]));
    EXPECT_TRUE(py["added.bin"] == Bytes(1000, 7));
    EXPECT_EQ(py.size(), 4u);
    // Replaced members go behind the kept ones.
    std::string order = Capture("zipinfo -1 " + Q(archive));
    EXPECT_EQ(order, c.replaced ? "random.bin\nsub/mixed.txt\ntext.txt\nadded.bin\n"
                                : "text.txt\nrandom.bin\nsub/mixed.txt\nadded.bin\n");
  }
}

TEST_F(ZipWriter, DeleteKeepsOtherMembersAndAnEmptyArchiveIsValid) {
  fs::path archive = tmp.path() / "d.zip";
  ASSERT_EQ(Add(archive, src, Names()), 0);
  ASSERT_EQ(OnArchive(archive, [](Engine& z) {
              ArcComment c{const_cast<char*>("main comment"), 12, 0, {}};
              z.SetMainCommentArc(&c);
            }),
            0);
  const auto before = RawMembers(archive);
  ASSERT_EQ(Delete(archive, {"text.txt", "sub\\*.*"}), 0);
  auto after = RawMembers(archive);
  EXPECT_EQ(after.size(), before.size() - 3);
  for (const auto& [n, d] : after) EXPECT_TRUE(d == before.at(n)) << n;
  EXPECT_EQ(after.count("text.txt"), 0u);
  EXPECT_EQ(zktest::Run("unzip -tq " + Q(archive) + " >/dev/null 2>&1"), 0);
  // Masks that match nothing keep everything.
  ASSERT_EQ(Delete(archive, {"nothing.here"}), 0);
  EXPECT_EQ(RawMembers(archive), after);
  ASSERT_EQ(Delete(archive, {"*.*"}), 0);
  EXPECT_TRUE(RawMembers(archive).empty());
  EXPECT_NE(Capture("unzip -l " + Q(archive) + " 2>&1").find("main comment"), std::string::npos);
  EXPECT_EQ(zktest::Run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                        "sys.exit(0 if not z.namelist() and z.comment==b'main comment' else 1)\" " +
                        Q(archive)),
            0);
}

TEST_F(ZipWriter, CommentsAndFolders) {
  fs::path archive = tmp.path() / "c.zip";
  ASSERT_EQ(Add(archive, src, {"text.txt", "one.bin"}), 0);
  const auto members = RawMembers(archive);
  std::string c4096(4096, 'm'), c4097(4097, 'm');
  auto setMain = [&](const std::string& text) {
    return OnArchive(archive, [&](Engine& z) {
      ArcComment c{const_cast<char*>(text.data()), static_cast<std::int32_t>(text.size()), 0, {}};
      z.SetMainCommentArc(&c);
    });
  };
  auto setFile = [&](const std::string& mask, const std::string& text) {
    return OnArchive(archive, [&](Engine& z) {
      FileMaskList m{};
      z.InitFileMaskList(&m);
      z.AppendFileMask(mask.c_str(), &m);
      ArcComment c{const_cast<char*>(text.data()), static_cast<std::int32_t>(text.size()), 0, {}};
      z.SetFileCommentsArc(&m, &c);
      z.DoneFileMaskList(&m);
    });
  };
  auto mkdir = [&](const char* name) {
    return OnArchive(archive, [&](Engine& z) { z.CreateDirectoryArc(name); });
  };
  Bytes before = zktest::ReadFile(archive);
  EXPECT_EQ(setMain(c4097), 9957);
  EXPECT_EQ(setFile("text.txt", std::string(60, 'f')), 9955);
  EXPECT_TRUE(zktest::ReadFile(archive) == before);
  EXPECT_EQ(setMain(c4096), 0);
  EXPECT_EQ(setMain(std::string(1000, 'L')), 0);
  EXPECT_EQ(setMain("ten bytes!"), 0);
  Bytes f = zktest::ReadFile(archive);
  EXPECT_EQ(std::string(f.end() - 10, f.end()), "ten bytes!");
  EXPECT_EQ(setFile("text.txt", std::string(59, 'f')), 0);
  EXPECT_EQ(setFile("one.bin", "one comment"), 0);
  EXPECT_EQ(mkdir("Docs"), 0);
  EXPECT_EQ(mkdir("docs"), 8904);
  for (const char* bad : {"a\\b", "x:y", "con", "a*b"}) EXPECT_EQ(mkdir(bad), 8906) << bad;
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());

  EXPECT_EQ(zktest::Run("unzip -tq " + Q(archive) + " >/dev/null 2>&1"), 0);
  EXPECT_EQ(zktest::Run("7z t " + Q(archive) + " >/dev/null 2>&1"), 0);
  std::string listing = Capture("unzip -l " + Q(archive));
  EXPECT_NE(listing.find("ten bytes!"), std::string::npos);
  EXPECT_NE(listing.find("Docs/"), std::string::npos);
  std::string info = Capture("zipinfo -v " + Q(archive));
  EXPECT_NE(info.find(std::string(59, 'f')), std::string::npos);
  EXPECT_NE(info.find("one comment"), std::string::npos);
  auto after = RawMembers(archive);
  EXPECT_TRUE(after["text.txt"] == members.at("text.txt"));
  EXPECT_TRUE(after["one.bin"] == members.at("one.bin"));
  EXPECT_EQ(after.count("Docs/"), 1u);
  // Our own reader sees the same.
  ArcComment got{};
  EXPECT_EQ(OnArchive(archive, [&](Engine& z) { z.GetMainCommentArc(&got); }), 0);
  ASSERT_NE(got.text, nullptr);
  EXPECT_EQ(std::string(got.text, got.length), "ten bytes!");
  std::free(got.text);
  // Removing the comments.
  EXPECT_EQ(setFile("one.bin", ""), 0);
  EXPECT_EQ(setMain(""), 0);
  f = zktest::ReadFile(archive);
  EXPECT_EQ(f[f.size() - 22], 'P');
  EXPECT_EQ(Capture("zipinfo -v " + Q(archive)).find("one comment"), std::string::npos);
  EXPECT_NE(Capture("zipinfo -v " + Q(archive)).find(std::string(59, 'f')), std::string::npos);
}

TEST_F(ZipWriter, WriteFailuresKeepTheArchive) {
  fs::path archive = tmp.path() / "w.zip";
  ASSERT_EQ(Add(archive, src, {"text.txt", "random.bin"}), 0);
  const Bytes before = zktest::ReadFile(archive);
  zktest::WriteFile(src / "more.txt", Text(40000, 9));
  struct Case {
    const char* what;
    platform::Fault fault;
    int nth;
    ArchiveStatus status;
  } cases[] = {
      {"short write", platform::Fault::ShortWrite, 1, 101},
      {"short write late", platform::Fault::ShortWrite, 6, 101},
      {"failed write", platform::Fault::Write, 2, 101},
      {"new file cannot take its place", platform::Fault::Rename, 1, 5},
      {"no file beside the archive", platform::Fault::Open, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int op = 0; op < 3; ++op) {
      platform::ArmFault(c.fault, c.nth);
      ArchiveStatus st = op == 0   ? Add(archive, src, {"more.txt"})
                         : op == 1 ? Delete(archive, {"text.txt"})
                                   : OnArchive(archive, [](Engine& z) { z.CreateDirectoryArc("New"); });
      platform::ClearFaults();
      EXPECT_EQ(st, c.status) << "operation " << op;
      EXPECT_TRUE(zktest::ReadFile(archive) == before) << "operation " << op;
      EXPECT_TRUE(LeftoverTemps(tmp.path()).empty()) << "operation " << op;
    }
  }
  // A new archive that fails leaves nothing behind.
  platform::ArmFault(platform::Fault::ShortWrite, 3);
  EXPECT_EQ(Add(tmp.path() / "fresh.zip", src, {"text.txt", "random.bin"}), 101);
  platform::ClearFaults();
  EXPECT_FALSE(fs::exists(tmp.path() / "fresh.zip"));
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
}

// Local-header offsets of the members, by stored name.
std::map<std::string, std::uint32_t> Offsets(const fs::path& archive) {
  Bytes f = zktest::ReadFile(archive);
  std::map<std::string, std::uint32_t> m;
  auto u16 = [&](std::size_t p) { return static_cast<std::uint32_t>(f[p] | f[p + 1] << 8); };
  auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
  std::size_t e = f.size() - 22;
  while (e > 0 && u32(e) != 0x06054B50u) --e;
  std::size_t c = u32(e + 16);
  for (std::size_t i = 0, count = u16(e + 10); i < count; ++i) {
    std::size_t n = u16(c + 28);
    m[std::string(f.begin() + c + 46, f.begin() + c + 46 + n)] = u32(c + 42);
    c += 46 + n + u16(c + 30) + u16(c + 32);
  }
  return m;
}

ArchiveStatus Protect(const fs::path& archive, int level) {
  return OnArchive(archive, [&](Engine& z) {
    ArcExtraFeatures f{};
    f.word[0] = level;
    z.SetExtraFeaturesArc(&f);
    z.AddDamageShieldrxArc();
  });
}

struct RepairResult {
  ArchiveStatus status;
  std::map<std::string, int> kept, lost;  // name -> status word of the record
};

RepairResult Repair(const fs::path& archive, const fs::path& target) {
  RepairResult res{};
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(archive).c_str());
  ArcFileList kept{}, lost{};
  z.InitArcFileList(&kept);
  z.InitArcFileList(&lost);
  z.BuildUnDamagedArc(zktest::WinPath(target).c_str(), &kept, &lost);
  res.status = z.GetArchiveStatus();
  for (ArcEntryRecord* r = kept.first; r; r = r->next) res.kept[r->name] = r->reserved324;
  for (ArcEntryRecord* r = lost.first; r; r = r->next) res.lost[r->name] = r->reserved324;
  z.DoneArcFileList(&kept);
  z.DoneArcFileList(&lost);
  z.DoneArcFile();
  return res;
}

ArchiveStatus ListStatus(const fs::path& archive, int* recoveryKind = nullptr) {
  return OnArchive(archive, [&](Engine& z) {
    ArcFileList l{};
    FileMaskList m{};
    z.InitArcFileList(&l);
    z.InitFileMaskList(&m);
    ArcExtraFeatures f{};
    f.word[2] = 1;
    z.SetExtraFeaturesArc(&f);
    z.BuildArcFileList(&l, &m);
    ArcExtraInfo info{};
    z.GetExtraInfoArc(&info);
    if (recoveryKind) *recoveryKind = info.word[5];
    z.DoneArcFileList(&l);
    z.DoneFileMaskList(&m);
  });
}

TEST_F(ZipWriter, DamageProtectionAddStripAndKeep) {
  fs::path archive = tmp.path() / "p.zip";
  // One entry of exactly 1000 bytes from its local header to the end of its data.
  Bytes k = zktest::RandomBytes(1000 - 30 - 5, 3);
  zktest::WriteFile(src / "k.bin", k);
  ASSERT_EQ(Add(archive, src, {"k.bin"}), 0);
  ASSERT_EQ(RawMembers(archive)["k.bin"].size(), 1000u);
  const Bytes plain = zktest::ReadFile(archive);
  EXPECT_EQ(OnArchive(archive, [](Engine& z) { z.StripDamageShieldrxArc(); }), 9900);
  ASSERT_EQ(Protect(archive, 0), 0);  // 0 counts as 5 percent
  Bytes prot = zktest::ReadFile(archive);
  // Info record 39 bytes, one record of 39 + 2 checks + one parity block.
  EXPECT_EQ(prot.size(), plain.size() + 39 + 555);
  EXPECT_EQ(std::string(prot.begin() + 2, prot.begin() + 31), std::string("PK\x03\x03Kompra 3 Damage Shieldrix", 29));
  EXPECT_EQ(std::string(prot.begin() + 41, prot.begin() + 46), "ZK3RD");
  int kind = 0;
  EXPECT_EQ(ListStatus(archive, &kind), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(zktest::Run("unzip -tq " + Q(archive) + " >/dev/null 2>&1"), 0);
  EXPECT_EQ(zktest::Run("7z t " + Q(archive) + " >/dev/null 2>&1"), 0);
  EXPECT_TRUE(PyRead(archive)["k.bin"] == k);
  // Protecting again replaces the records; stripping gives the plain archive back.
  ASSERT_EQ(Protect(archive, 3), 0);
  EXPECT_EQ(zktest::ReadFile(archive).size(), prot.size());
  ASSERT_EQ(OnArchive(archive, [](Engine& z) { z.StripDamageShieldrxArc(); }), 0);
  EXPECT_TRUE(zktest::ReadFile(archive) == plain);

  // A protected archive stays protected after an update; records that no longer match the
  // entries (another program added one) give status 1 and stop an update.
  ASSERT_EQ(Protect(archive, 5), 0);
  ASSERT_EQ(Add(archive, src, {"text.txt"}), 0);
  EXPECT_EQ(ListStatus(archive, &kind), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(PyRead(archive)["text.txt"] == files["text.txt"]);
  ASSERT_EQ(zktest::Run("python3 -c \"import zipfile,sys; zipfile.ZipFile(sys.argv[1],'a').writestr('x.txt','x')\" " +
                        Q(archive)),
            0);
  EXPECT_EQ(ListStatus(archive), 1);
  Bytes before = zktest::ReadFile(archive);
  EXPECT_EQ(Add(archive, src, {"one.bin"}), 1);
  EXPECT_TRUE(zktest::ReadFile(archive) == before);
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
}

TEST_F(ZipWriter, RepairRestoresDamagedEntriesByteExact) {
  fs::path archive = tmp.path() / "r.zip";
  ASSERT_EQ(Add(archive, src, {"text.txt", "random.bin", "one.bin", "sub\\mixed.txt"}), 0);
  ASSERT_EQ(Protect(archive, 5), 0);
  const Bytes good = zktest::ReadFile(archive);
  auto off = Offsets(archive);
  auto damage = [&](Bytes b, const std::string& name, std::vector<std::uint32_t> blocks) {
    for (auto k : blocks)
      for (int i = 0; i < 20; ++i) b[off[name] + 512 * k + 100 + i] ^= 0xA5;
    return b;
  };
  const std::map<std::string, Bytes> want = {{"text.txt", files["text.txt"]},
                                             {"random.bin", files["random.bin"]},
                                             {"one.bin", files["one.bin"]},
                                             {"sub/mixed.txt", files["sub/mixed.txt"]}};
  struct Case {
    const char* what;
    std::map<std::string, std::vector<std::uint32_t>> hits;
    std::map<std::string, int> lost;
  };
  // random.bin: 70,040 bytes, R = 7; text.txt has R of 2 or more.
  std::vector<Case> cases = {
      {"intact", {}, {}},
      {"one block in each of two entries", {{"text.txt", {3}}, {"random.bin", {0, 5}}}, {}},
      {"header block and last block", {{"random.bin", {0, 136}}}, {}},
      {"two blocks of one group", {{"random.bin", {1, 8}}}, {{"random.bin", 9896}}},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path damaged = tmp.path() / ("dmg" + std::to_string(i) + ".zip");
    Bytes b = good;
    for (const auto& [name, blocks] : c.hits) b = damage(b, name, blocks);
    zktest::WriteFile(damaged, b);
    fs::path target = tmp.path() / ("fixed" + std::to_string(i++) + ".dat");
    RepairResult r = Repair(damaged, target);
    EXPECT_EQ(r.status, 0);
    fs::path out = target;
    out.replace_extension(".zip");
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(zktest::ReadFile(damaged) == b);  // the damaged archive is left alone
    for (const auto& [name, st] : c.lost) EXPECT_EQ(r.lost[name], st) << name;
    EXPECT_EQ(r.lost.size(), c.lost.size());
    EXPECT_EQ(r.kept.size(), want.size() - c.lost.size());
    EXPECT_EQ(zktest::Run("unzip -tq " + Q(out) + " >/dev/null 2>&1"), 0);
    auto py = PyRead(out);
    for (const auto& [name, data] : want) {
      if (c.lost.count(name)) {
        EXPECT_EQ(py.count(name), 0u) << name;
        continue;
      }
      EXPECT_TRUE(py[name] == data) << name;
      EXPECT_TRUE(UnzipP(out, name, "") == data) << name;
    }
    // The repaired archive carries fresh records.
    int kind = 0;
    EXPECT_EQ(ListStatus(out, &kind), 0);
    EXPECT_EQ(kind, 2);
  }
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
  // Damaged records only: the entry is lost although its data are intact.
  Bytes b = good;
  b[39 + 39 + 10] ^= 0xFF;  // a block check of the first record
  zktest::WriteFile(tmp.path() / "badrec.zip", b);
  RepairResult r = Repair(tmp.path() / "badrec.zip", tmp.path() / "badrec-fixed");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lost.size(), 1u);
  EXPECT_EQ(r.lost.begin()->second, 9897);
  // No records at all.
  fs::path plain = tmp.path() / "plain.zip";
  ASSERT_EQ(Add(plain, src, {"one.bin"}), 0);
  EXPECT_EQ(Repair(plain, tmp.path() / "plain-fixed").status, 9900);
  EXPECT_FALSE(fs::exists(tmp.path() / "plain-fixed.zip"));
}

struct Answers {
  int skip = 0;
  int cancelAtProgress = -1;  // progress call number answered 0
  int progressCalls = 0;
  std::vector<std::string> skipped, named;
  static int Skip(void* u, const char* path) {
    auto* a = static_cast<Answers*>(u);
    a->skipped.push_back(path);
    return a->skip;
  }
  static int Progress(void* u, int, int) {
    auto* a = static_cast<Answers*>(u);
    return ++a->progressCalls == a->cancelAtProgress ? 0 : 1;
  }
  static void Name(void* u, const char* first, const char* second) {
    static_cast<Answers*>(u)->named.push_back(std::string(first) + "|" + second);
  }
};

ArchiveStatus AddWithCallbacks(const fs::path& archive, const fs::path& input,
                               const std::vector<std::string>& names, Answers& a) {
  Engine& z = Zip();
  if (fs::exists(archive))
    z.InitArcFile(zktest::WinPath(archive).c_str());
  else
    z.CreateArcFile(zktest::WinPath(archive).c_str());
  z.SetInputPath((zktest::WinPath(input) + "\\").c_str());
  z.SetSkipFileProc(&a, Answers::Skip);
  z.SetSetProgressProc(&a, Answers::Progress);
  z.SetSetFileNameProc(&a, Answers::Name);
  FileMaskList masks{};
  z.InitFileMaskList(&masks);
  for (const auto& n : names) z.AppendFileMask(n.c_str(), &masks);
  z.CompressFileMaskListArc(&masks);
  ArchiveStatus st = z.GetArchiveStatus();
  z.DoneFileMaskList(&masks);
  z.DoneArcFile();
  return st;
}

// Names the OEM code page cannot hold go in as UTF-8 (flag bit 11): the peers show them, our
// listing gives them back, and a later change keeps them. Names it holds stay OEM, unflagged.
TEST_F(ZipWriter, NamesOutsideTheOemCodePageGoInAsUtf8) {
  ZK_REQUIRE_TOOL("bsdtar");
  struct Name {
    std::string ansi, utf8, stored;
    bool flagged;
  } names[] = {
      {"\x80uro.txt", "€uro.txt", "€uro.txt", true},
      {"\x84quoted\x93 \x96 x.txt", "„quoted“ – x.txt", "„quoted“ – x.txt", true},
      {"f\x80lder\\in.txt", "f€lder/in.txt", "f€lder/in.txt", true},
      {"Gr\xFC\xDF" "e.txt", "Grüße.txt", "Gr\x81\xE1" "e.txt", false},
  };
  std::map<std::string, Bytes> expected;
  std::vector<std::string> masks;
  for (const auto& n : names) {
    fs::create_directories((src / n.utf8).parent_path());
    zktest::WriteFile(src / n.utf8, B(n.utf8));
    expected[n.utf8] = B(n.utf8);
    masks.push_back(n.ansi);
  }
  fs::path archive = tmp.path() / "names.zip";
  ASSERT_EQ(Add(archive, src, masks), 0);
  auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    auto raw = RawMembers(archive);
    for (const auto& n : names) {
      ASSERT_TRUE(raw.count(n.stored)) << n.utf8;
      EXPECT_EQ((U16(raw[n.stored], 6) & 0x800) != 0, n.flagged) << n.utf8;
    }
    std::string unzip = Capture("unzip -Z1 " + Q(archive)), sz = Capture("7zz l -ba -slt " + Q(archive)),
                bsd = Capture("bsdtar -tf " + Q(archive));
    for (const auto& n : names) {
      if (!n.flagged) continue;
      EXPECT_NE(sz.find("Path = " + n.utf8 + "\n"), std::string::npos) << n.utf8 << "\n" << sz;
      EXPECT_NE(unzip.find(n.utf8 + "\n"), std::string::npos) << n.utf8 << "\n" << unzip;
      EXPECT_NE(bsd.find(n.utf8 + "\n"), std::string::npos) << n.utf8 << "\n" << bsd;
    }
    EXPECT_EQ(PyRead(archive), expected);
    fs::path out = tmp.path() / ("7zz-" + std::to_string(expected.size()));
    fs::remove_all(out);
    EXPECT_EQ(zktest::Run("7zz x -y -o" + Q(out) + " " + Q(archive) + " >/dev/null 2>&1"), 0);
    auto got = ReadTree(out);
    for (const auto& n : names) {
      if (n.flagged) {
        EXPECT_EQ(got[n.utf8], B(n.utf8)) << n.utf8;
      }
    }
    zktest::Listing l = zktest::List(Zip(), archive);
    std::vector<std::string> listed = l.Names(), asked;
    for (const auto& n : names) asked.push_back(n.ansi);
    std::sort(listed.begin(), listed.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(listed, asked);
  };
  check("new archive");
  // A change rewrites the archive: the carried-over names stay as they were.
  ASSERT_EQ(Add(archive, src, {"text.txt"}), 0);
  expected["text.txt"] = files["text.txt"];
  ASSERT_EQ(Delete(archive, {"text.txt"}), 0);
  expected.erase("text.txt");
  check("after an add and a delete");
}

// A source file that is there but cannot be read fails the run as with the other writers
// (the skip question is for files that are gone): at every open, status 0 with every file, or
// a failure that leaves the archive as it was.
TEST_F(ZipWriter, UnreadableSourceFailsTheRun) {
  fs::path archive = tmp.path() / "r.zip";
  ASSERT_EQ(Add(archive, src, {"one.bin"}), 0);
  const Bytes before = zktest::ReadFile(archive);
  for (int nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE("open " + std::to_string(nth));
    for (bool fresh : {false, true}) {
      fs::path target = fresh ? tmp.path() / "fresh.zip" : archive;
      Answers a;
      a.skip = 1;
      platform::ArmFault(platform::Fault::Open, nth);
      ArchiveStatus st = AddWithCallbacks(target, src, {"text.txt", "random.bin"}, a);
      platform::ClearFaults();
      EXPECT_TRUE(a.skipped.empty());
      if (st == 0) {
        auto raw = RawMembers(target);
        EXPECT_EQ(raw.count("text.txt") + raw.count("random.bin"), 2u);
        if (fresh) {
          fs::remove(target);
        } else {
          zktest::WriteFile(archive, before);
        }
      } else {
        // 9963: the archive itself could not be opened or made.
        EXPECT_TRUE(st == 5 || st == 9963) << st;
        EXPECT_EQ(fs::exists(target), !fresh);
        if (!fresh) {
          EXPECT_TRUE(zktest::ReadFile(archive) == before);
        }
      }
      EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
    }
  }
}

TEST_F(ZipWriter, CallbacksTimesAndAttributes) {
  // Last-write time as a local DOS stamp (the tests run with TZ=UTC), attributes as found.
  fs::path dated = src / "dated.txt";
  zktest::WriteFile(dated, B("dated content, dated content, dated content"));
  std::string touch = "touch -m -d '2020-05-17 10:20:30' " + Q(dated);
  ASSERT_EQ(zktest::Run(touch), 0);
  fs::path archive = tmp.path() / "cb.zip";
  Answers a;
  ASSERT_EQ(AddWithCallbacks(archive, src, {"dated.txt", "missing.txt", "text.txt"}, a), 0);
  auto raw = RawMembers(archive);
  ASSERT_EQ(raw.size(), 2u);  // the missing file is skipped
  const Bytes& h = raw["dated.txt"];
  unsigned time = h[10] | h[11] << 8, date = h[12] | h[13] << 8;
  EXPECT_EQ(date, ((2020u - 1980u) << 9) | (5u << 5) | 17u);
  EXPECT_EQ(time, (10u << 11) | (20u << 5) | (30u / 2));
  ASSERT_EQ(a.skipped.size(), 1u);
  EXPECT_NE(a.skipped[0].find("missing.txt"), std::string::npos);
  ASSERT_EQ(a.named.size(), 3u);
  EXPECT_NE(a.named[0].find("|\\dated.txt"), std::string::npos);
  EXPECT_GT(a.progressCalls, 0);
  std::string info = Capture("zipinfo -v " + Q(archive));
  EXPECT_NE(info.find("2020 May 17 10:20:30"), std::string::npos);

  // A missing file answered with 2, and a cancel from the progress callback, stop the run
  // with 2926: a new archive is not left behind, an existing one is unchanged.
  struct Case {
    const char* what;
    int skip;
    int cancelAt;
  } cases[] = {{"skip answer 2", 2, -1}, {"progress cancel", 0, 1}};
  const Bytes before = zktest::ReadFile(archive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answers b;
    b.skip = c.skip;
    b.cancelAtProgress = c.cancelAt;
    fs::path fresh = tmp.path() / "fresh.zip";
    EXPECT_EQ(AddWithCallbacks(fresh, src, {"missing.txt", "sub\\mixed.txt"}, b), 2926);
    EXPECT_FALSE(fs::exists(fresh));
    Answers d;
    d.skip = c.skip;
    d.cancelAtProgress = c.cancelAt;
    EXPECT_EQ(AddWithCallbacks(archive, src, {"missing.txt", "sub\\mixed.txt"}, d), 2926);
    EXPECT_TRUE(zktest::ReadFile(archive) == before);
    EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
  }
}

TEST_F(ZipWriter, HeadInFrontIsKeptByDeleteAndDroppedByFileComments) {
  fs::path plain = tmp.path() / "plain.zip";
  ASSERT_EQ(Add(plain, src, {"text.txt", "one.bin", "sub\\mixed.txt"}), 0);
  // A head whose bytes the archive's offsets do not count, as a self-extractor has.
  Bytes head(3000, 0x90);
  head[0] = 'M';
  head[1] = 'Z';
  Bytes sfx = head;
  Bytes body = zktest::ReadFile(plain);
  sfx.insert(sfx.end(), body.begin(), body.end());
  fs::path archive = tmp.path() / "sfx.zip";
  zktest::WriteFile(archive, sfx);
  ASSERT_EQ(Delete(archive, {"one.bin"}), 0);
  Bytes after = zktest::ReadFile(archive);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), after.begin()));
  EXPECT_EQ(Offsets(archive)["text.txt"], head.size());
  EXPECT_EQ(zktest::Run("unzip -tq " + Q(archive) + " >/dev/null 2>&1"), 0);
  auto py = PyRead(archive);
  EXPECT_TRUE(py["sub/mixed.txt"] == files["sub/mixed.txt"]);
  EXPECT_EQ(py.count("one.bin"), 0u);
  ASSERT_EQ(OnArchive(archive, [](Engine& z) {
              FileMaskList m{};
              z.InitFileMaskList(&m);
              z.AppendFileMask("text.txt", &m);
              ArcComment c{const_cast<char*>("note"), 4, 0, {}};
              z.SetFileCommentsArc(&m, &c);
              z.DoneFileMaskList(&m);
            }),
            0);
  after = zktest::ReadFile(archive);
  EXPECT_EQ(after[0], 'P');
  EXPECT_EQ(Offsets(archive)["text.txt"], 0u);
  EXPECT_TRUE(PyRead(archive)["text.txt"] == files["text.txt"]);
  EXPECT_NE(Capture("zipinfo -v " + Q(archive)).find("note"), std::string::npos);
}

// The central records of the archive by stored name bytes, without the local-header offset
// (which a rewrite sets anew): header, name, extra field and comment.
std::map<std::string, Bytes> CentralRecords(const fs::path& archive) {
  Bytes f = zktest::ReadFile(archive);
  std::map<std::string, Bytes> m;
  auto u16 = [&](std::size_t p) { return U16(f, p); };
  auto u32 = [&](std::size_t p) { return U32(f, p); };
  if (f.size() < 22) return m;
  std::size_t e = EndRecordAt(f);
  for (std::size_t c = u32(e + 16); c + 46 <= f.size() && u32(c) == 0x02014B50u;) {
    std::size_t n = u16(c + 28), x = u16(c + 30), k = u16(c + 32);
    Bytes r(f.begin() + c, f.begin() + c + 46 + n + x + k);
    std::fill(r.begin() + 42, r.begin() + 46, 0);
    m[std::string(f.begin() + c + 46, f.begin() + c + 46 + n)] = r;
    c += 46 + n + x + k;
  }
  return m;
}

TEST_F(ZipWriter, ChangesKeepTheStoredRecordsOfOtherEntries) {
  // UTF-8 names from 7zz (with the UTF-8 flag) and zip, and DOS box-drawing bytes that no
  // round trip through the code pages keeps.
  fs::path peers = tmp.path() / "peers";
  fs::create_directories(peers);
  const std::vector<std::string> names = {"plain.txt", "Gr\xC3\xBC\xC3\x9F" "e.txt",
                                          "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xC4\xB3\xDA" "box.txt"};
  for (std::size_t i = 0; i < names.size(); ++i)
    zktest::WriteFile(peers / names[i], Text(2000 + 100 * i, static_cast<unsigned>(10 + i)));
  zktest::WriteFile(src / "added.txt", Text(3000, 20));
  struct Maker {
    const char* what;
    std::string command;  // run in the peers folder
  } makers[] = {
      {"7zz", "7zz a -tzip -bd ../by7zz.zip plain.txt Gr*.txt *\xE6\x9C\xAC.txt >/dev/null"},
      {"zip", "zip -q ../byzip.zip *"},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.what);
    fs::path archive = tmp.path() / (std::string("by") + m.what + ".zip");
    ASSERT_EQ(zktest::Run("cd " + Q(peers) + " && " + m.command), 0);
    const auto before = CentralRecords(archive);
    ASSERT_GE(before.size(), 3u);
    ASSERT_EQ(Add(archive, src, {"added.txt"}), 0);
    ASSERT_EQ(Delete(archive, {"plain.txt"}), 0);
    const auto after = CentralRecords(archive);
    for (const auto& [name, record] : before) {
      if (name == "plain.txt") {
        EXPECT_EQ(after.count(name), 0u);
        continue;
      }
      ASSERT_EQ(after.count(name), 1u) << name;
      EXPECT_TRUE(after.at(name) == record) << name;
    }
    EXPECT_EQ(after.count("added.txt"), 1u);
    // python opens it and reads every member; unzip tests it without a warning.
    auto read = PyRead(archive);
    EXPECT_EQ(read.size(), before.size());
    EXPECT_TRUE(read["added.txt"] == zktest::ReadFile(src / "added.txt"));
    std::string t = Capture("unzip -t " + Q(archive) + " 2>&1; echo rc=$?");
    EXPECT_NE(t.find("No errors detected"), std::string::npos) << t;
    EXPECT_EQ(t.find("warning"), std::string::npos) << t;
    EXPECT_NE(t.find("rc=0"), std::string::npos) << t;
  }
}

TEST_F(ZipWriter, MoreEntriesThanTheEndRecordCounts) {
  // python writes a zip64 end record for 70,000 entries and leaves 0xFFFF in the plain one.
  fs::path archive = tmp.path() / "many.zip";
  fs::path py = tmp.path() / "many.py";
  zktest::WriteFile(py, B("import zipfile,sys\n"
                          "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                          "  for i in range(70000): z.writestr('e%05d.txt' % i, str(i))\n"));
  ASSERT_EQ(zktest::Run("python3 " + Q(py) + " " + Q(archive)), 0);
  Engine& z = Zip();
  z.InitArcFile(zktest::WinPath(archive).c_str());
  ASSERT_EQ(z.GetArchiveStatus(), 0);
  ArcFileList list{};
  z.InitArcFileList(&list);
  FileMaskList all{};
  z.InitFileMaskList(&all);
  z.AppendFileMask("*.*", &all);
  z.BuildArcFileList(&list, &all);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  EXPECT_EQ(list.count, 70000);
  z.DoneArcFileList(&list);
  // One entry out of the middle comes out right.
  fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  z.SetOutputPath(zktest::WinPath(out).c_str());
  FileMaskList one{};
  z.InitFileMaskList(&one);
  z.AppendFileMask("e54321.txt", &one);
  z.ExtractFileMaskListArc(&one);
  EXPECT_EQ(z.GetArchiveStatus(), 0);
  z.DoneFileMaskList(&one);
  z.DoneFileMaskList(&all);
  z.DoneArcFile();
  EXPECT_TRUE(zktest::ReadFile(out / "e54321.txt") == B("54321"));
  // The writer refuses to add to it, and the archive stays as it was.
  const Bytes image = zktest::ReadFile(archive);
  EXPECT_EQ(Add(archive, src, {"one.bin"}), 9978);
  EXPECT_TRUE(zktest::ReadFile(archive) == image);
  EXPECT_TRUE(LeftoverTemps(tmp.path()).empty());
}

}  // namespace
