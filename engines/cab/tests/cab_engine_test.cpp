// The cabinet engine through its exports: the sample cabinets against their listed sizes and
// CRCs and against cabextract, cabinet sets, ".EXE" files, damaged data and unsafe names.
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../tests/cab_test_util.h"
#include "engine_calls.h"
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
    if (zktest::HaveTool("cabextract")) {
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

TEST_F(CabEngine, SplitSetExtractsEveryFileFromTheCabinetItStartsIn) {
  ZK_REQUIRE_FIXTURE(first, "cab/split-1.cab");
  const std::map<std::string, Expect> want = {
      {"small1.bin", {"small1.bin", 2000, 0x12d67cbd}},
      {"small2.bin", {"small2.bin", 8000, 0x7ae7cac3}},
      {"medium1.bin", {"medium1.bin", 40000, 0x6194fa6f}},
      {"medium2.bin", {"medium2.bin", 50000, 0xc761e509}},
      {"small3.bin", {"small3.bin", 128, 0xb224feb2}},
      {"medium3.bin", {"medium3.bin", 40000, 0x18844346}}};
  // The set refers to its members as "Split-N.CAB": give it those names.
  fs::path set = tmp_.path() / "set";
  fs::create_directories(set);
  for (int i = 1; i <= 5; ++i)
    fs::copy_file(first.parent_path() / ("split-" + std::to_string(i) + ".cab"),
                  set / ("Split-" + std::to_string(i) + ".CAB"));
  std::map<std::string, int> listed;
  for (int i = 1; i <= 5; ++i) {
    for (const auto& e : List(set / ("Split-" + std::to_string(i) + ".CAB"))) {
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
    ASSERT_EQ(Extract(set / ("Split-" + std::to_string(i) + ".CAB"), out), 0) << i;
  for (const auto& [n, w] : want) {
    Bytes b = zktest::ReadFile(out / n);
    EXPECT_EQ(b.size(), w.size) << n;
    EXPECT_EQ(Crc(b), w.crc) << n;
  }
}

TEST_F(CabEngine, MissingContinuationEndsWithAStatus) {
  ZK_REQUIRE_FIXTURE(first, "cab/split-1.cab");
  fs::path set = tmp_.path() / "set";
  fs::create_directories(set);
  fs::copy_file(first, set / "Split-1.CAB");
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  EXPECT_NE(Extract(set / "Split-1.CAB", out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "small1.bin").size(), 2000u);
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

TEST_F(CabEngine, WriterIsNotOffered) {
  fs::path p = tmp_.path() / "new.cab";
  CreateArcFile(Win(p).c_str());
  EXPECT_EQ(GetArchiveStatus(), 0);
  Masks all{"*.*"};
  CompressFileMaskListArc(&all);
  EXPECT_EQ(GetArchiveStatus(), 32770);
  int v[2] = {};
  GetVersionDesc(v);
  EXPECT_EQ(v[0], 20);
  EXPECT_EQ(v[1], 10);
}

}  // namespace
