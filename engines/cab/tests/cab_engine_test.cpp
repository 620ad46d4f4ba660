// The cabinet engine through its exports: the sample cabinets against their listed sizes and
// CRCs and against cabextract, cabinet sets, ".EXE" files, damaged data and unsafe names.
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../tests/cab_test_util.h"
#include "zk_engine_calls.h"
#include "frame/frame.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using cabtest::Bytes;
using zkeng::Entries;
using zkeng::Masks;
using zkeng::Win;

std::uint32_t Crc(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

struct Expect {
  std::string name;  // as listed, '\' between folders
  std::uint32_t size;
  std::uint32_t crc;
};

class CabEngine : public ::testing::Test {
 protected:
  void TearDown() override {
    DoneArcFile();
    platform::ClearFaults();
  }
  // Opens and lists; returns the names.
  std::vector<Expect> List(const fs::path& cab) {
    InitArcFile(Win(cab).c_str());
    EXPECT_EQ(GetArchiveStatus(), 0) << cab;
    Entries e;
    Masks all{"*.*"};
    BuildArcFileList(&e.list, &all);
    EXPECT_EQ(GetArchiveStatus(), 0) << cab;
    std::vector<Expect> out;
    for (auto* r = e.list.first; r; r = r->next) out.push_back({r->name, r->size, 0});
    return out;
  }
  int Extract(const fs::path& cab, const fs::path& outDir) {
    InitArcFile(Win(cab).c_str());
    if (GetArchiveStatus() != 0) return GetArchiveStatus();
    SetOutputPath(Win(outDir).c_str());
    arOptionsOn(arOptKeepPaths);
    Masks all{"*.*"};
    ExtractFileMaskListArc(&all);
    int st = GetArchiveStatus();
    DoneArcFile();
    return st;
  }
  zktest::TempDir tmp_;
};

const std::map<std::string, std::vector<Expect>>& Samples() {
  static const std::map<std::string, std::vector<Expect>> m = {
      {"mszip_lzx_qtm.cab",
       {{"mszip.txt", 57, 0x23ae717c}, {"lzx.txt", 187, 0x1b19678c}, {"qtm.txt", 59, 0xe4cf865d}}},
      {"test_read_format_cab_2.cab",
       {{"empty", 0, 0}, {"zero", 33000, 0x23b8cfb6}, {"dir1\\file1", 60, 0x0fde1daa},
        {"dir2\\file2", 78, 0x82049b62}}},
      {"test_read_format_cab_3.cab",
       {{"empty", 0, 0}, {"zero", 33000, 0x23b8cfb6}, {"dir1\\file1", 60, 0x0fde1daa},
        {"dir2\\file2", 78, 0x82049b62}}},
      {"simple.cab", {{"hello.c", 77, 0x7ccf384b}, {"welcome.c", 74, 0x5559fa01}}},
  };
  return m;
}

std::string Slash(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

TEST_F(CabEngine, SamplesListAndExtractExactly) {
  for (const auto& [file, want] : Samples()) {
    SCOPED_TRACE(file);
    ZK_REQUIRE_FIXTURE(cab, "cab/" + file);
    auto got = List(cab);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].size, want[i].size);
    }
    DoneArcFile();
    fs::path out = tmp_.path() / ("x-" + file);
    fs::create_directories(out);
    ASSERT_EQ(Extract(cab, out), 0);
    for (const auto& w : want) {
      Bytes b = zktest::ReadFile(out / Slash(w.name));
      EXPECT_EQ(b.size(), w.size) << w.name;
      EXPECT_EQ(Crc(b), w.crc) << w.name;
    }
    if (zktest::NeedTool("cabextract")) {
      fs::path ref = tmp_.path() / ("ref-" + file);
      fs::create_directories(ref);
      ASSERT_EQ(zktest::Run("cabextract -q -d '" + ref.string() + "' '" + cab.string() + "'"), 0);
      EXPECT_EQ(zkeng::FilesBelow(ref), zkeng::FilesBelow(out));
      for (const auto& f : zkeng::FilesBelow(ref))
        EXPECT_EQ(zktest::ReadFile(ref / f), zktest::ReadFile(out / f)) << f;
    } else {
      std::cout << "cabextract not installed: reference comparison skipped\n";
    }
  }
}

const std::map<std::string, Expect>& SplitFiles() {
  static const std::map<std::string, Expect> m = {
      {"small1.bin", {"small1.bin", 2000, 0x12d67cbd}},
      {"small2.bin", {"small2.bin", 8000, 0x7ae7cac3}},
      {"medium1.bin", {"medium1.bin", 40000, 0x6194fa6f}},
      {"medium2.bin", {"medium2.bin", 50000, 0xc761e509}},
      {"small3.bin", {"small3.bin", 128, 0xb224feb2}},
      {"medium3.bin", {"medium3.bin", 40000, 0x18844346}}};
  return m;
}

// The set names its members "Split-N.CAB"; on disk they are "split-N.cab".
TEST_F(CabEngine, SplitSetExtractsEveryFileFromTheCabinetItStartsIn) {
  ZK_REQUIRE_FIXTURE(first, "cab/split-1.cab");
  const auto& want = SplitFiles();
  std::map<std::string, int> listed;
  for (int i = 1; i <= 5; ++i) {
    for (const auto& e : List(first.parent_path() / ("split-" + std::to_string(i) + ".cab"))) {
      ASSERT_TRUE(want.count(e.name)) << e.name;
      EXPECT_EQ(e.size, want.at(e.name).size);
      listed[e.name]++;
    }
    DoneArcFile();
  }
  EXPECT_EQ(listed.size(), want.size());
  for (const auto& [n, c] : listed) EXPECT_EQ(c, 1) << n;
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(Extract(first.parent_path() / ("split-" + std::to_string(i) + ".cab"), out), 0) << i;
  for (const auto& [n, w] : want) {
    Bytes b = zktest::ReadFile(out / n);
    EXPECT_EQ(b.size(), w.size) << n;
    EXPECT_EQ(Crc(b), w.crc) << n;
  }
}

struct NextDiskAnswer {
  std::string folder;  // empty: cancel
  int asked = 0;
  int volume = 0;
  std::string shown;
};
int AnswerNextDisk(void* user, char* path, win::DWORD needed, int volume, int) {
  auto* a = static_cast<NextDiskAnswer*>(user);
  a->asked++;
  a->volume = volume;
  a->shown = path;
  if (needed != 0 || a->folder.empty() || a->asked > 3) return 1;
  std::strcpy(path, a->folder.c_str());
  return 0;
}

// The first cabinet alone in its folder: the next one comes through the next-disk callback.
TEST_F(CabEngine, ContinuationIsAskedForThroughTheNextDiskCallback) {
  ZK_REQUIRE_FIXTURE(first, "cab/split-1.cab");
  fs::path alone = tmp_.path() / "alone";
  fs::create_directories(alone);
  fs::copy_file(first, alone / "split-1.cab");
  struct Case {
    const char* what;
    bool callback;
    bool answer;
    int status;
  } cases[] = {{"no callback", false, false, 9952},
               {"cancelled", true, false, 2926},
               {"answered", true, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path out = tmp_.path() / (std::string("out-") + c.what);
    fs::create_directories(out);
    NextDiskAnswer a;
    if (c.answer) a.folder = Win(first.parent_path());
    InitArcFile(Win(alone / "split-1.cab").c_str());
    ASSERT_EQ(GetArchiveStatus(), 0);
    if (c.callback) SetGetNextDiskProc(&a, AnswerNextDisk);
    SetOutputPath(Win(out).c_str());
    Masks all{"*.*"};
    ExtractFileMaskListArc(&all);
    EXPECT_EQ(GetArchiveStatus(), c.status);
    DoneArcFile();
    EXPECT_EQ(zktest::ReadFile(out / "small1.bin").size(), 2000u);
    if (c.callback) {
      EXPECT_EQ(a.volume, 1);
      EXPECT_EQ(a.shown, Win(alone));
    }
    if (c.status == 0) {
      EXPECT_EQ(a.asked, 1);
      for (const char* n : {"small1.bin", "small2.bin", "medium1.bin"})
        EXPECT_EQ(Crc(zktest::ReadFile(out / n)), SplitFiles().at(n).crc) << n;
      EXPECT_EQ(zkeng::FilesBelow(out).size(), 3u);
    }
  }
}

TEST_F(CabEngine, CabinetInsideExe) {
  ZK_REQUIRE_FIXTURE(simple, "cab/simple.cab");
  Bytes exe(5000, 'Z');
  exe[0] = 'M';
  exe[1] = 'Z';
  Bytes cab = zktest::ReadFile(simple);
  exe.insert(exe.end(), cab.begin(), cab.end());
  fs::path path = tmp_.path() / "setup.exe";
  zktest::WriteFile(path, exe);
  auto got = List(path);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "hello.c");
  Masks all{"*.*"};
  CompressFileMaskListArc(&all);
  EXPECT_EQ(GetArchiveStatus(), 9895);
  DeleteFileMaskListArc(&all);
  EXPECT_EQ(GetArchiveStatus(), 9894);
  DoneArcFile();
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  ASSERT_EQ(Extract(path, out), 0);
  EXPECT_EQ(Crc(zktest::ReadFile(out / "welcome.c")), 0x5559fa01u);

  // "MSCF" only beyond the scanned head: a plain file.
  Bytes far(122880, 0);
  far.insert(far.end(), cab.begin(), cab.end());
  zktest::WriteFile(path, far);
  InitArcFile(Win(path).c_str());
  EXPECT_EQ(GetArchiveStatus(), 9975);
}

TEST_F(CabEngine, OpenRefusesOtherFiles) {
  fs::path p = tmp_.path() / "plain.cab";
  zktest::WriteFile(p, Bytes(100, 'x'));
  InitArcFile(Win(p).c_str());
  EXPECT_EQ(GetArchiveStatus(), 9975);
  Bytes v = cabtest::StoredCabinet({{"a", {'1'}}});
  v[24] = 0x02;
  zktest::WriteFile(p, v);
  InitArcFile(Win(p).c_str());
  EXPECT_EQ(GetArchiveStatus(), 9960);
  InitArcFile(Win(tmp_.path() / "missing.cab").c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
}

TEST_F(CabEngine, FlippedDataByteIsDetected) {
  Bytes data = zktest::RandomBytes(5000, 7);
  Bytes cab = cabtest::StoredCabinet({{"data.bin", data}});
  fs::path p = tmp_.path() / "f.cab";
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  zktest::WriteFile(p, cab);
  ASSERT_EQ(Extract(p, out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "data.bin"), data);
  for (std::size_t at : {cab.size() - 1, cab.size() - 2500, cab.size() - 5001 /* size field */}) {
    Bytes bad = cab;
    bad[at] ^= 0x10;
    zktest::WriteFile(p, bad);
    EXPECT_EQ(Extract(p, out), 9964) << at;
  }
}

TEST_F(CabEngine, UnsafeNamesStayInsideTheOutputFolder) {
  Bytes cab = cabtest::StoredCabinet({{"..\\..\\evil1.txt", {'a'}},
                                      {"\\abs\\evil2.txt", {'b'}},
                                      {"C:\\evil3.txt", {'c'}},
                                      {"ok\\..\\..\\evil4.txt", {'d'}}});
  fs::path p = tmp_.path() / "t.cab";
  zktest::WriteFile(p, cab);
  fs::path out = tmp_.path() / "a" / "b";
  fs::create_directories(out);
  Extract(p, out);
  for (const auto& e : fs::recursive_directory_iterator(tmp_.path())) {
    if (e.is_directory()) continue;
    auto rel = fs::relative(e.path(), out).generic_string();
    if (e.path() == p) continue;
    EXPECT_EQ(rel.rfind("..", 0), std::string::npos) << e.path();
  }
  EXPECT_EQ(zkeng::FilesBelow(out).size(), 4u);
}

TEST_F(CabEngine, ExtractOverLongerFileAndWriteFailure) {
  Bytes data(3000, 'n');
  fs::path p = tmp_.path() / "w.cab";
  zktest::WriteFile(p, cabtest::StoredCabinet({{"w.txt", data}}));
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  zktest::WriteFile(out / "w.txt", Bytes(9000, 'o'));
  ASSERT_EQ(Extract(p, out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "w.txt"), data);
  platform::ArmFault(platform::Fault::Write, 1);
  EXPECT_NE(Extract(p, out), 0);
  platform::ClearFaults();
  Bytes again = zktest::ReadFile(p);
  EXPECT_EQ(again, cabtest::StoredCabinet({{"w.txt", data}}));
}

int CancelProgress(void*, int, int) { return 0; }

TEST_F(CabEngine, CancelInProgressAndMasks) {
  fs::path p = tmp_.path() / "m.cab";
  zktest::WriteFile(p, cabtest::StoredCabinet({{"a.txt", {'a'}}, {"b.dat", {'b'}}}));
  InitArcFile(Win(p).c_str());
  Entries e;
  Masks txt{"*.TXT"};
  BuildArcFileList(&e.list, &txt);
  EXPECT_EQ(e.Names(), std::vector<std::string>{"a.txt"});
  ArcExtraInfo info{};
  GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[0], 7);
  EXPECT_EQ(info.word[9], 1);
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  SetOutputPath(Win(out).c_str());
  SetSetProgressProc(nullptr, CancelProgress);
  Masks all{"*.*"};
  ExtractFileMaskListArc(&all);
  EXPECT_EQ(GetArchiveStatus(), 2926);
  EXPECT_FALSE(fs::exists(out / "b.dat"));
}

TEST_F(CabEngine, VersionsAndNewArchive) {
  int v[2] = {};
  GetVersionDesc(v);
  EXPECT_EQ(v[0], 20);
  EXPECT_EQ(v[1], 10);
  fs::path p = tmp_.path() / "exists.cab";
  zktest::WriteFile(p, {1});
  CreateArcFile(Win(p).c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
}

// Files to pack: compressible text with call bytes, random data, an empty file, a subfolder.
const std::map<std::string, Bytes>& SourceFiles() {
  static std::map<std::string, Bytes> m;
  if (!m.empty()) return m;
  std::string text;
  for (int i = 0; i < 9000; ++i)
    text += "line " + std::to_string(i % 377) + " of the text\xE8\x10\x20\x00\x00\n";
  m["text.txt"] = Bytes(text.begin(), text.end());
  m["random.bin"] = zktest::RandomBytes(70001, 3);
  m["empty.dat"] = {};
  Bytes run(100000, 'A');
  for (std::size_t i = 0; i < run.size(); i += 1000) run[i] = static_cast<unsigned char>(i);
  m["sub\\run.dat"] = run;
  Bytes pieces = zktest::RandomBytes(300001, 11);
  Bytes more = cabtest::TextAndNoise(400000, 1);
  pieces.insert(pieces.end(), more.begin(), more.end());
  m["pieces.bin"] = pieces;
  return m;
}

class CabWriter : public CabEngine {
 protected:
  void SetUp() override {
    const char* old = std::getenv(kTempVariable);
    oldTemp_ = old ? old : "";
    systemTemp_ = tmp_.path() / "system-temp";
    fs::create_directories(systemTemp_);
    zktest::SetTempFolder(systemTemp_.string());
    src_ = tmp_.path() / "src";
    for (const auto& [name, data] : SourceFiles()) {
      fs::path p = src_ / Slash(name);
      fs::create_directories(p.parent_path());
      zktest::WriteFile(p, data);
    }
    cab_ = tmp_.path() / "new.cab";
  }
  void Create(std::initializer_list<std::string> names) {
    CreateArcFile(Win(cab_).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0);
    SetInputPath((Win(src_) + "\\").c_str());
    Masks m(names);
    CompressFileMaskListArc(&m);
    ASSERT_EQ(GetArchiveStatus(), 0);
    DoneArcFile();
  }
  // Extracts with the engine and compares with the sources.
  void ExpectContent(const std::vector<std::string>& names) {
    fs::path out = tmp_.path() / ("check" + std::to_string(++checks_));
    fs::create_directories(out);
    ASSERT_EQ(Extract(cab_, out), 0);
    std::vector<std::string> want;
    for (const auto& n : names) {
      want.push_back(Slash(n));
      EXPECT_EQ(zktest::ReadFile(out / Slash(n)), SourceFiles().at(n)) << n;
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(zkeng::FilesBelow(out), want);
  }
  void TearDown() override {
    CabEngine::TearDown();
    zktest::SetTempFolder(oldTemp_);
    EXPECT_TRUE(fs::is_empty(systemTemp_)) << "temporary files left behind";
  }
#ifdef _WIN32
  static constexpr const char* kTempVariable = "TMP";
#else
  static constexpr const char* kTempVariable = "TMPDIR";
#endif
  std::string oldTemp_;
  fs::path systemTemp_;
  fs::path src_, cab_;
  int checks_ = 0;
};

// New cabinets in both formats, an empty file first (it joins the next file's folder, since a
// folder without data blocks is refused by some readers), read by every peer.
TEST_F(CabWriter, NewCabinetIsReadByEveryTool) {
  const std::vector<std::string> names = {"empty.dat", "text.txt", "random.bin", "sub\\run.dat"};
  struct PeerRead {
    const char* tool;
    const char* extract;  // %c the cabinet, %d the folder
  } peers[] = {{"cabextract", "cabextract -q -d %d %c"},
               {"gcab", "cd %d && gcab -x %c"},
               {"7zz", "7zz x -y -o%d %c"},
               {"bsdtar", "bsdtar -x -f %c -C %d"}};
  for (int version : {20, 10}) {
    SCOPED_TRACE(version);
    fs::remove(cab_);
    CreateArcFile(Win(cab_).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0);
    ArcerDesc desc{};
    GetArcerDesc(&desc);
    desc.word[6] = version;
    SetArcerStats(&desc);
    SetInputPath((Win(src_) + "\\").c_str());
    Masks m{"empty.dat", "text.txt", "random.bin", "sub\\run.dat"};
    CompressFileMaskListArc(&m);
    ASSERT_EQ(GetArchiveStatus(), 0);
    DoneArcFile();
    ExpectContent(names);
    Bytes image = zktest::ReadFile(cab_);
    ASSERT_GT(image.size(), 44u);
    EXPECT_EQ(image[36 + 6], version == 10 ? 1 : 3);  // method of the first folder
    EXPECT_EQ(image[26], 3);  // folders: the empty file has none of its own
    for (const auto& p : peers) {
      if (!zktest::NeedTool(p.tool)) continue;
      SCOPED_TRACE(p.tool);
      fs::path dir = tmp_.path() / (std::string(p.tool) + std::to_string(version));
      fs::create_directories(dir);
      std::string cmd = p.extract;
      cmd.replace(cmd.find("%d"), 2, "'" + dir.string() + "'");
      cmd.replace(cmd.find("%c"), 2, "'" + cab_.string() + "'");
      EXPECT_EQ(zktest::Run(cmd + " >/dev/null"), 0) << cmd;
      for (const auto& n : names) EXPECT_EQ(zktest::ReadFile(dir / Slash(n)), SourceFiles().at(n)) << n;
    }
    if (zktest::NeedTool("bsdtar")) {
      fs::path listing = tmp_.path() / "listing.txt";
      ASSERT_EQ(zktest::Run("bsdtar -t -f '" + cab_.string() + "' > '" + listing.string() + "'"), 0);
      Bytes l = zktest::ReadFile(listing);
      EXPECT_EQ(std::string(l.begin(), l.end()), "empty.dat\ntext.txt\nrandom.bin\nsub/run.dat\n");
    }
  }
}

// Decompressed documentation of the installed packages, every "*.gz" below /usr/share/doc in
// path order from 16 KB to 768 KB, until 1.5 MB: a cabinet of them with the default settings
// takes at most 95 % of what gzip -9 makes of each file.
TEST_F(CabWriter, TextPacksBelowGzipOfEachFile) {
  ZK_REQUIRE_TOOL("gzip");
  std::vector<fs::path> docs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator("/usr/share/doc", fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".gz" && it->is_regular_file(ec)) docs.push_back(it->path());
  std::sort(docs.begin(), docs.end());
  fs::path text = tmp_.path() / "text";
  fs::create_directories(text);
  std::vector<std::string> names;
  std::size_t total = 0;
  for (const auto& d : docs) {
    gzFile g = gzopen(d.string().c_str(), "rb");
    if (!g) continue;
    Bytes b;
    unsigned char buf[65536];
    for (int n; (n = gzread(g, buf, sizeof buf)) > 0;) b.insert(b.end(), buf, buf + n);
    gzclose(g);
    if (b.size() < 16384 || b.size() > 786432 || total + b.size() > 1572864) continue;
    names.push_back("t" + std::to_string(names.size()) + ".txt");
    zktest::WriteFile(text / names.back(), b);
    total += b.size();
  }
  ASSERT_GE(total, 524288u) << "too little documentation below /usr/share/doc";
  CreateArcFile(Win(cab_).c_str());
  SetInputPath((Win(text) + "\\").c_str());
  FileMaskList masks{};
  InitFileMaskList(&masks);
  for (const auto& n : names) AppendFileMask(n.c_str(), &masks);
  CompressFileMaskListArc(&masks);
  DoneFileMaskList(&masks);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  std::uintmax_t gz = 0;
  fs::path one = tmp_.path() / "one.gz";
  for (const auto& n : names) {
    ASSERT_EQ(zktest::Run("gzip -9 -c '" + (text / n).string() + "' > '" + one.string() + "'"), 0);
    gz += fs::file_size(one);
  }
  std::uintmax_t cab = fs::file_size(cab_);
  std::cout << names.size() << " files, " << total << " bytes: cabinet " << cab << ", gzip -9 " << gz
            << " (" << cab * 1000 / gz / 10.0 << " %)\n";
  EXPECT_LE(cab * 100, gz * 95);
}

int g_replaceAsked;
int CountReplace(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  ++g_replaceAsked;
  return 0;
}

TEST_F(CabWriter, UpdateAndDeleteRebuildTheCabinet) {
  Create({"text.txt", "empty.dat"});
  // Update: one new file, one that replaces an entry (asked once).
  zktest::WriteFile(src_ / "text.txt", SourceFiles().at("text.txt"));
  InitArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  g_replaceAsked = 0;
  SetOkToReplaceProc(nullptr, CountReplace);
  Masks add{"random.bin", "text.txt"};
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  EXPECT_EQ(g_replaceAsked, 1);
  auto names = List(cab_);
  EXPECT_EQ(names.size(), 3u);
  DoneArcFile();
  ExpectContent({"text.txt", "empty.dat", "random.bin"});
  if (zktest::NeedTool("cabextract")) {
    EXPECT_EQ(zktest::Run("cabextract -q -t '" + cab_.string() + "' >/dev/null"), 0);
  }

  InitArcFile(Win(cab_).c_str());
  Masks del{"text.txt"};
  DeleteFileMaskListArc(&del);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  ExpectContent({"empty.dat", "random.bin"});
  if (zktest::NeedTool("gcab")) {
    EXPECT_EQ(zktest::Run("gcab -t '" + cab_.string() + "' >/dev/null"), 0);
  }
}

// A new cabinet is LZX; an add or a delete extracts it in full, over many frames of every
// block type.
TEST_F(CabWriter, LzxCabinetOfManyFramesTakesAnAddAndADelete) {
  Create({"pieces.bin", "text.txt"});
  ExpectContent({"pieces.bin", "text.txt"});
  InitArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  Masks add{"random.bin"};
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  ExpectContent({"pieces.bin", "text.txt", "random.bin"});
  fs::remove(cab_);
  Create({"pieces.bin", "text.txt"});
  InitArcFile(Win(cab_).c_str());
  Masks del{"text.txt"};
  DeleteFileMaskListArc(&del);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  ExpectContent({"pieces.bin"});
}

// An add and a delete rebuild the cabinet from its entries extracted into a work folder, where
// names a Windows file name cannot hold are written with '_': the entries carried over keep
// their stored names and data.
TEST_F(CabWriter, CarriedOverEntriesKeepNamesNoFileNameHolds) {
  zktest::WriteFile(cab_, cabtest::StoredCabinet({{"q?.txt", {'q'}},
                                                  {"dir\\a:b.txt", {'a', 'b'}},
                                                  {"plain.txt", {'p'}}}));
  auto expect = [&](const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    for (const Expect& e : List(cab_)) listed.push_back(e.name);
    DoneArcFile();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
    fs::path out = tmp_.path() / ("check" + std::to_string(++checks_));
    fs::create_directories(out);
    ASSERT_EQ(Extract(cab_, out), 0);
    EXPECT_EQ(zktest::ReadFile(out / "q_.txt"), Bytes({'q'}));
    EXPECT_EQ(zktest::ReadFile(out / "dir" / "a_b.txt"), Bytes({'a', 'b'}));
  };
  InitArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  Masks add{"text.txt"};
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  expect({"dir\\a:b.txt", "plain.txt", "q?.txt", "text.txt"});

  InitArcFile(Win(cab_).c_str());
  Masks del{"plain.txt"};
  DeleteFileMaskListArc(&del);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  expect({"dir\\a:b.txt", "q?.txt", "text.txt"});
}

// The entries an add or a delete carries over keep the date, time and attribute bits of their
// records (the execute and UTF-8 name bits among them), not what the work folder's files have.
TEST_F(CabWriter, CarriedOverEntriesKeepTheirRecords) {
  cabtest::File a{"a.txt", {'a'}, 0x61, 0x4A21, 0x1234};
  cabtest::File b{"b.txt", {'b', 'b'}, 0xA0, 0x3C8F, 0x8001};
  cabtest::File c{"c.txt", {'c'}, 0x20, 0x5021, 0x6000};
  zktest::WriteFile(cab_, cabtest::StoredCabinet({a, b, c}));
  struct Record {
    std::uint16_t date, time, attributes;
  };
  auto records = [&] {
    Bytes v = zktest::ReadFile(cab_);
    std::map<std::string, Record> out;
    std::size_t at = v[16] | (v[17] << 8) | (v[18] << 16) | (static_cast<std::size_t>(v[19]) << 24);
    for (unsigned i = 0, n = v[28] | (v[29] << 8); i < n && at + 16 < v.size(); ++i) {
      auto u16 = [&](std::size_t o) { return static_cast<std::uint16_t>(v[at + o] | (v[at + o + 1] << 8)); };
      Record r{u16(10), u16(12), u16(14)};
      std::string name(reinterpret_cast<const char*>(&v[at + 16]));
      out[name] = r;
      at += 16 + name.size() + 1;
    }
    return out;
  };
  auto expectKept = [&](const cabtest::File& f) {
    auto all = records();
    ASSERT_TRUE(all.count(f.name)) << f.name;
    EXPECT_EQ(all[f.name].date, f.date) << f.name;
    EXPECT_EQ(all[f.name].time, f.time) << f.name;
    EXPECT_EQ(all[f.name].attributes, f.attributes) << f.name;
  };
  InitArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  Masks add{"text.txt"};
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  for (const auto& f : {a, b, c}) expectKept(f);

  InitArcFile(Win(cab_).c_str());
  Masks del{"c.txt"};
  DeleteFileMaskListArc(&del);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  for (const auto& f : {a, b}) expectKept(f);
  EXPECT_FALSE(records().count("c.txt"));
}

TEST_F(CabWriter, WriteFailureLeavesTheOriginal) {
  Create({"text.txt"});
  Bytes before = zktest::ReadFile(cab_);
  // text.txt goes out in seven writes when extracted; the writes from the eighth on are the
  // new cabinet's (its temporary files first).
  for (int nth : {1, 7, 8, 9}) {
    InitArcFile(Win(cab_).c_str());
    SetInputPath((Win(src_) + "\\").c_str());
    Masks add{"random.bin"};
    platform::ArmFault(platform::Fault::Write, nth);
    CompressFileMaskListArc(&add);
    // Extraction into the work folder fails with 8903, a write of the new cabinet with 101.
    EXPECT_EQ(GetArchiveStatus(), nth <= 7 ? 8903 : 101) << nth;
    platform::ClearFaults();
    DoneArcFile();
    EXPECT_EQ(zktest::ReadFile(cab_), before) << nth;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp_.path()))
      if (e.path().extension() == ".$SC") left.push_back(e.path().string());
    EXPECT_TRUE(left.empty());
  }
  // The files kept go to the work folder under their own names; the one rename puts the
  // new cabinet in place.
  InitArcFile(Win(cab_).c_str());
  platform::ArmFault(platform::Fault::Rename, 1);
  Masks del{"text.txt"};
  DeleteFileMaskListArc(&del);
  EXPECT_NE(GetArchiveStatus(), 0);
  platform::ClearFaults();
  EXPECT_EQ(zktest::ReadFile(cab_), before);
}

TEST_F(CabWriter, MissingSourceAsksSkip) {
  CreateArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  SetSkipFileProc(nullptr, [](void*, const char*) { return 1; });
  Masks m{"nothere.txt", "text.txt"};
  CompressFileMaskListArc(&m);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  ExpectContent({"text.txt"});
}

// The name bytes and attributes of a cabinet's file records, in order.
std::vector<std::pair<std::string, std::uint16_t>> RecordNames(const Bytes& cab) {
  std::vector<std::pair<std::string, std::uint16_t>> out;
  if (cab.size() < 36) return out;
  std::size_t at = cab[16] | (cab[17] << 8) | (cab[18] << 16), files = cab[28] | (cab[29] << 8);
  for (std::size_t i = 0; i < files && at + 16 < cab.size(); ++i) {
    std::uint16_t attributes = static_cast<std::uint16_t>(cab[at + 14] | (cab[at + 15] << 8));
    std::size_t end = at + 16;
    while (end < cab.size() && cab[end]) ++end;
    out.push_back({std::string(cab.begin() + static_cast<std::ptrdiff_t>(at + 16),
                               cab.begin() + static_cast<std::ptrdiff_t>(end)),
                   attributes});
    at = end + 1;
  }
  return out;
}

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A name that is not plain ASCII is written as UTF-8 with the attribute that says so, and read
// back into the system's names; peers show it as it is.
TEST_F(CabWriter, NamesBeyondAsciiAreWrittenAsUtf8) {
  const std::string ansi = "Gr\xFC\xDF" "e\x80.txt";  // "Grüße€.txt" in Windows-1252
  const std::string utf8 = Utf8(u8"Grüße€.txt");
  zktest::WriteFile(src_ / fs::path(std::u8string(u8"Grüße€.txt")), {'g'});
  Create({ansi, "text.txt"});
  auto records = RecordNames(zktest::ReadFile(cab_));
  ASSERT_EQ(records.size(), 2u);
  std::map<std::string, std::uint16_t> byName(records.begin(), records.end());
  ASSERT_EQ(byName.count(utf8), 1u);
  EXPECT_EQ(byName[utf8] & 0x80, 0x80);
  ASSERT_EQ(byName.count("text.txt"), 1u);
  EXPECT_EQ(byName["text.txt"] & 0x80, 0);
  InitArcFile(Win(cab_).c_str());
  Entries e;
  Masks all{"*.*"};
  BuildArcFileList(&e.list, &all);
  std::map<std::string, std::uint32_t> listed;
  for (auto* r = e.list.first; r; r = r->next) listed[r->name] = r->attributes;
  DoneArcFile();
  ASSERT_EQ(listed.count(ansi), 1u);
  EXPECT_EQ(listed[ansi] & 0x80, 0u);
  fs::path mine = tmp_.path() / "mine";
  fs::create_directories(mine);
  ASSERT_EQ(Extract(cab_, mine), 0);
  EXPECT_EQ(zktest::ReadFile(mine / fs::path(std::u8string(u8"Grüße€.txt"))), Bytes{'g'});
  struct PeerRead {
    const char* tool;
    const char* extract;  // %c the cabinet, %d the folder
  } peers[] = {{"cabextract", "cabextract -q -d %d %c"},
               {"7zz", "7zz x -y -o%d %c"},
               {"gcab", "cd %d && gcab -x %c"}};
  for (const auto& p : peers) {
    const std::string tool = p.tool;
    if (!zktest::NeedTool(tool)) continue;
    fs::path dir = tmp_.path() / tool;
    fs::create_directories(dir);
    std::string cmd = p.extract;
    cmd.replace(cmd.find("%d"), 2, "'" + dir.string() + "'");
    cmd.replace(cmd.find("%c"), 2, "'" + cab_.string() + "'");
    EXPECT_EQ(zktest::Run(cmd + " >/dev/null"), 0) << cmd;
    EXPECT_EQ(zktest::ReadFile(dir / fs::path(std::u8string(u8"Grüße€.txt"))), Bytes{'g'}) << tool;
  }
}

// gcab writes every name as UTF-8: names ANSI cannot hold are listed with '?', and an add and a
// delete keep every record's own name and data.
TEST_F(CabWriter, Utf8NamesOfOtherWritersSurviveAChange) {
  if (!zktest::NeedTool("gcab") || !zktest::NeedTool("cabextract")) return;
  fs::path made = tmp_.path() / "made";
  fs::create_directories(made);
  const std::u8string names[] = {u8"αβ.txt", u8"γδ.txt", u8"Grüße€.txt", u8"gone.txt"};
  for (const auto& n : names) zktest::WriteFile(made / fs::path(n), Bytes(n.begin(), n.end()));
  ASSERT_EQ(zktest::Run("cd '" + made.string() + "' && gcab -c '" + cab_.string() + "' " + Utf8(u8"αβ.txt γδ.txt Grüße€.txt") + " gone.txt"), 0);
  std::vector<std::string> listed;
  for (const Expect& x : List(cab_)) listed.push_back(x.name);
  DoneArcFile();
  EXPECT_EQ(listed, (std::vector<std::string>{"??.txt", "??.txt", "Gr\xFC\xDF" "e\x80.txt", "gone.txt"}));
  InitArcFile(Win(cab_).c_str());
  SetInputPath((Win(src_) + "\\").c_str());
  Masks add{"empty.dat"};
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  InitArcFile(Win(cab_).c_str());
  Masks del{"gone.txt"};
  DeleteFileMaskListArc(&del);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  ASSERT_EQ(zktest::Run("cabextract -q -d '" + out.string() + "' '" + cab_.string() + "'"), 0);
  for (const auto& n : names) {
    if (n == u8"gone.txt") {
      EXPECT_FALSE(fs::exists(out / fs::path(n)));
      continue;
    }
    EXPECT_EQ(zktest::ReadFile(out / fs::path(n)), Bytes(n.begin(), n.end())) << Utf8(n.c_str());
  }
  EXPECT_TRUE(fs::exists(out / "empty.dat"));
}

// A source that is there but cannot be opened or read fails the run (the skip question is for
// missing files): with an open or a read fault at every call in turn, each run ends with
// status 0 and every file in the cabinet, or with a status and no cabinet.
TEST_F(CabWriter, UnreadableSourceFailsTheRun) {
  for (platform::Fault kind : {platform::Fault::Open, platform::Fault::Read}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << (kind == platform::Fault::Open ? "open " : "read ") << nth);
      fs::remove(cab_);
      CreateArcFile(Win(cab_).c_str());
      ASSERT_EQ(GetArchiveStatus(), 0);
      ArcerDesc desc{};
      GetArcerDesc(&desc);
      desc.word[6] = 10;  // MSZIP: quicker runs
      SetArcerStats(&desc);
      SetInputPath((Win(src_) + "\\").c_str());
      SetSkipFileProc(nullptr, [](void*, const char*) { return 1; });
      Masks m{"empty.dat", "sub\\run.dat"};
      platform::ArmFault(kind, nth);
      CompressFileMaskListArc(&m);
      int status = GetArchiveStatus();
      bool reached = !platform::FaultArmed(kind);
      platform::ClearFaults();
      DoneArcFile();
      if (status != 0) {
        EXPECT_FALSE(fs::exists(cab_));
      } else {
        ExpectContent({"empty.dat", "sub\\run.dat"});
      }
      if (!reached) break;
    }
  }
}

}  // namespace

namespace frame {
int CompareCabOrder(const AddListNode* const* a, const AddListNode* const* b);
}

namespace {

int Order(const char* a, const char* b) {
  frame::AddListNode x{}, y{};
  std::strcpy(x.sourcePath, a);
  std::strcpy(y.sourcePath, b);
  const frame::AddListNode *px = &x, *py = &y;
  int c = frame::CompareCabOrder(&px, &py);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(CabOrder, KindsThenFolderAndName) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"A.DOC", "B.RTF", -1},          {"X\\README.1ST", "X\\README.TXT", 0},
      {"C:\\A\\Z.ZIP", "D:\\A\\Z.GIF", 0}, {"SETUP.EX_", "NOTES.TXT", 1},
      {"SETUP.EX_", "DATA.ZIP", -1},    {"P.SCR", "Q.EXE", -1},
      {"Q.EXE", "R.DLL", -1},           {"a\\x", "b\\y", 0},
      {"NOEXT", "A.BMP", -1},           {"x.zzzz", "y.zip", 1},
      {"\xE4.txt", "\xC4.TXT", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Order(c.a, c.b), c.want) << c.a << " " << c.b;
}

}  // namespace
