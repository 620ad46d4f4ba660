// The cabinet writer on its own: sets of cabinets spanned by a small maximum size (MSZIP and
// LZX, with and without reserves) read back by cabextract, 7zz and the engine, LZX folders of
// every window size, and the writer's failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "cab_test_util.h"
#include "zk_engine_calls.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using zkeng::Win;

using cabtest::TextLike;

// ---- file callbacks over the C library, with faults that a test can arm

struct Io {
  std::map<int, std::FILE*> files;
  std::map<int, bool> cabinet;  // opened as a cabinet file
  int next = 3;
  fs::path temp;
  int tempNames = 0;
  int cabinetWrites = 0;
  int failCabinetWrite = 0;  // this write to a cabinet file fails (0: none)
  int nextAnswer = 1;
  std::vector<std::string> placed;
  int continuedPlaced = 0;
};
Io* g_io;

int Open(const char* path, int flags, int, int* err, void*) {
  std::string p = path;
  bool write = (flags & 3) != 0;
  if (write && (flags & 0x0400) && fs::exists(p)) {
    *err = 17;
    return -1;
  }
  std::FILE* f = std::fopen(p.c_str(), write ? "w+b" : "rb");
  if (!f) {
    *err = 2;
    return -1;
  }
  int h = g_io->next++;
  g_io->files[h] = f;
  g_io->cabinet[h] = write && !(flags & 0x0400);
  return h;
}
int Read(int h, void* b, std::uint32_t n, int*, void*) {
  return static_cast<int>(std::fread(b, 1, n, g_io->files.at(h)));
}
int Write(int h, const void* b, std::uint32_t n, int* err, void*) {
  if (g_io->cabinet[h] && ++g_io->cabinetWrites == g_io->failCabinetWrite) {
    *err = 28;
    return -1;
  }
  return static_cast<int>(std::fwrite(b, 1, n, g_io->files.at(h)));
}
int Close(int h, int*, void*) {
  int r = std::fclose(g_io->files.at(h));
  g_io->files.erase(h);
  return r;
}
std::int32_t Seek(int h, std::int32_t d, int origin, int*, void*) {
  std::FILE* f = g_io->files.at(h);
  if (std::fseek(f, d, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) != 0) return -1;
  return static_cast<std::int32_t>(std::ftell(f));
}
int Remove(const char* path, int*, void*) { return std::remove(path); }
bool TempName(char* buffer, int size, void*) {
  std::string n = (g_io->temp / ("xx" + std::to_string(++g_io->tempNames))).string();
  if (static_cast<int>(n.size()) >= size) return false;
  std::strcpy(buffer, n.c_str());
  return true;
}
int Placed(const cab::CabinetParams*, const char* name, std::int32_t, bool continued, void*) {
  g_io->placed.push_back(name);
  g_io->continuedPlaced += continued ? 1 : 0;
  return 0;
}
int NextCabinet(cab::CabinetParams* next, std::uint32_t, void*) {
  std::snprintf(next->cabinetName, sizeof next->cabinetName, "set%d.cab", next->cabinetNumber);
  std::snprintf(next->diskName, sizeof next->diskName, "disk %d", next->cabinetNumber);
  return g_io->nextAnswer;
}
std::int32_t Status(int, std::uint32_t, std::uint32_t, void*) { return 0; }
int OpenInfo(const char* path, std::uint16_t* date, std::uint16_t* time, std::uint16_t* attributes,
             int* err, void* user) {
  *date = 0x5021;
  *time = 0x6000;
  *attributes = 0x20;
  return Open(path, 0, 0, err, user);
}

void* Alloc(std::uint32_t n) { return std::malloc(n ? n : 1); }
void Free(void* p) { std::free(p); }

class CabWriterCore : public ::testing::Test {
 protected:
  void SetUp() override {
    io_.temp = tmp_.path() / "temp";
    fs::create_directories(io_.temp);
    out_ = tmp_.path() / "cabs";
    fs::create_directories(out_);
    g_io = &io_;
  }
  void TearDown() override {
    g_io = nullptr;
    DoneArcFile();
  }
  cab::CabinetParams Params(std::uint32_t max, std::uint32_t threshold) {
    cab::CabinetParams p{};
    p.maxCabinetSize = max;
    p.folderThreshold = threshold;
    p.cabinetNumber = 1;
    p.setId = 4711;
    std::strcpy(p.diskName, "disk 1");
    std::strcpy(p.cabinetName, "set1.cab");
    std::string folder = out_.string() + "/";
    std::strcpy(p.cabinetPath, folder.c_str());
    return p;
  }
  // Writes the files (name, bytes) in order; every file gets a folder of its own when
  // oneFolderEach is set. Returns false with the writer's error in err_.
  bool WriteSet(const std::vector<std::pair<std::string, Bytes>>& files, cab::CabinetParams p,
                std::uint16_t type, bool oneFolderEach = false) {
    fs::path src = tmp_.path() / "src";
    fs::create_directories(src);
    err_ = {};
    cab::CabWriter* w = cab::CabWriterCreate(&err_, Placed, Alloc, Free, Open, Read, Write, Close,
                                             Seek, Remove, TempName, &p, nullptr);
    if (!w) return false;
    bool ok = true;
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
      fs::path f = src / ("s" + std::to_string(i));
      zktest::WriteFile(f, files[i].second);
      if (oneFolderEach && i > 0) ok = cab::CabWriterFlushFolder(w, NextCabinet, Status);
      ok = ok && cab::CabWriterAddFile(w, f.string().c_str(), files[i].first.c_str(), false,
                                       NextCabinet, Status, OpenInfo, type);
    }
    ok = ok && cab::CabWriterFlushCabinet(w, false, NextCabinet, Status);
    cab::CabWriterDestroy(w);
    EXPECT_TRUE(io_.files.empty()) << "files left open";
    EXPECT_TRUE(fs::is_empty(io_.temp)) << "temporary files left";
    return ok;
  }
  std::vector<fs::path> Cabinets() {
    std::vector<fs::path> v;
    for (int i = 1; fs::exists(out_ / ("set" + std::to_string(i) + ".cab")); ++i)
      v.push_back(out_ / ("set" + std::to_string(i) + ".cab"));
    return v;
  }
  // Every file extracted by the engine from the cabinets in turn, and by the peers from the
  // first one; each must give the files' bytes.
  void ExpectReadBack(const std::vector<std::pair<std::string, Bytes>>& files, bool peers = true) {
    auto cabs = Cabinets();
    ASSERT_FALSE(cabs.empty());
    fs::path mine = tmp_.path() / "mine";
    fs::create_directories(mine);
    for (const auto& c : cabs) {
      InitArcFile(Win(c).c_str());
      ASSERT_EQ(GetArchiveStatus(), 0) << c;
      SetOutputPath(Win(mine).c_str());
      zkeng::Masks all{"*.*"};
      ExtractFileMaskListArc(&all);
      EXPECT_EQ(GetArchiveStatus(), 0) << c;
      DoneArcFile();
    }
    std::vector<fs::path> outs = {mine};
    if (peers && zktest::NeedTool("cabextract")) {
      fs::path ce = tmp_.path() / "cabextract";
      EXPECT_EQ(zktest::Run("cabextract -q -d '" + ce.string() + "' '" + cabs[0].string() + "' 2>&1"), 0);
      outs.push_back(ce);
    }
    if (peers && zktest::NeedTool("7zz")) {
      fs::path sz = tmp_.path() / "7zz";
      EXPECT_EQ(zktest::Run("7zz x -y -o'" + sz.string() + "' '" + cabs[0].string() + "' >/dev/null"), 0);
      outs.push_back(sz);
    }
    for (const auto& dir : outs)
      for (const auto& [name, data] : files) EXPECT_EQ(zktest::ReadFile(dir / name), data) << dir << " " << name;
  }
  Io io_;
  zktest::TempDir tmp_;
  fs::path out_;
  cab::CabinetError err_{};
};

std::vector<std::pair<std::string, Bytes>> SetFiles() {
  return {{"empty.txt", {}},
          {"text.txt", TextLike(300000, 1)},
          {"noise.bin", zktest::RandomBytes(90001, 2)},
          {"small.txt", TextLike(700, 3)},
          {"more.txt", TextLike(120000, 4)},
          {"tail.txt", TextLike(5, 5)}};
}

std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST_F(CabWriterCore, SpannedSetsAreReadByEveryReader) {
  struct Case {
    const char* what;
    std::uint16_t type;
    std::uint32_t reserves;  // header, folder, data reserve scale
  } cases[] = {{"MSZIP", 1, 0}, {"LZX 2^21", 0x1503, 0}, {"LZX 2^16 with reserves", 0x1003, 1},
               {"stored", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out_);
    fs::create_directories(out_);
    io_.placed.clear();
    io_.continuedPlaced = 0;
    cab::CabinetParams p = Params(30000, 50000);
    if (c.reserves) {
      p.headerReserve = 100;
      p.folderReserve = 50;
      p.dataReserve = 10;
    }
    auto files = SetFiles();
    ASSERT_TRUE(WriteSet(files, p, c.type)) << err_.code;
    auto cabs = Cabinets();
    EXPECT_GE(cabs.size(), 3u);
    for (std::size_t i = 0; i < cabs.size(); ++i) {
      Bytes b = zktest::ReadFile(cabs[i]);
      EXPECT_LE(b.size(), 30000u);
      ASSERT_GE(b.size(), 36u);
      EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MSCF");
      std::uint16_t flags = U16(b, 30);
      EXPECT_EQ((flags & 1) != 0, i > 0);
      EXPECT_EQ((flags & 2) != 0, i + 1 < cabs.size());
      EXPECT_EQ((flags & 4) != 0, c.reserves != 0);
      EXPECT_EQ(U16(b, 32), 4711);
      EXPECT_EQ(U16(b, 34), i);
    }
    // A file that crosses a cut is placed in both cabinets, the second time as a continuation.
    EXPECT_GT(io_.continuedPlaced, 0);
    EXPECT_EQ(io_.placed.size(), files.size() + static_cast<std::size_t>(io_.continuedPlaced));
    ExpectReadBack(files);
  }
}

TEST_F(CabWriterCore, LzxFoldersOfEveryWindowSize) {
  Bytes mixed = TextLike(70000, 7);
  Bytes noise = zktest::RandomBytes(20001, 8);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  for (int i = 0; i < 3000; ++i) mixed.push_back(i % 5 == 0 ? 0xE8 : static_cast<unsigned char>(i));
  Bytes again = TextLike(30000, 7);  // repeats the start from far back
  mixed.insert(mixed.end(), again.begin(), again.end());
  for (int bits = 15; bits <= 21; ++bits) {
    SCOPED_TRACE(bits);
    fs::remove_all(out_);
    fs::create_directories(out_);
    std::vector<std::pair<std::string, Bytes>> files = {{"mixed.bin", mixed}, {"one.txt", {'x'}},
                                                         {"noise.bin", zktest::RandomBytes(200001, 9)},
                                                         {"pieces.bin", cabtest::TextAndNoise(300000, 10)}};
    ASSERT_TRUE(WriteSet(files, Params(0, 900000), static_cast<std::uint16_t>(bits << 8 | 3)));
    EXPECT_EQ(Cabinets().size(), 1u);
    ExpectReadBack(files);
  }
}

TEST_F(CabWriterCore, HeaderWithoutReservesAndEveryFileInAFolderOfItsOwn) {
  std::vector<std::pair<std::string, Bytes>> files = {{"a.txt", TextLike(1000, 1)},
                                                      {"b.txt", TextLike(2000, 2)},
                                                      {"c.txt", TextLike(3000, 3)}};
  ASSERT_TRUE(WriteSet(files, Params(0, 900000), 1, true));
  Bytes b = zktest::ReadFile(out_ / "set1.cab");
  ASSERT_GE(b.size(), 36u);
  EXPECT_EQ(U16(b, 30), 0);
  EXPECT_EQ(U16(b, 26), 3);  // folders
  EXPECT_EQ(b[16] | (b[17] << 8), 36 + 3 * 8);  // file records right behind the folder records
  ExpectReadBack(files);
}

// A cabinet that would come out exactly at its maximum size: its last block does not end below
// the maximum, so the folder goes on in a second cabinet; one byte more and it fits.
TEST_F(CabWriterCore, FolderThatFillsTheMaximumExactly) {
  std::vector<std::pair<std::string, Bytes>> files = {{"a.txt", TextLike(90000, 1)}};
  ASSERT_TRUE(WriteSet(files, Params(0, 900000), 1));
  auto size = static_cast<std::uint32_t>(fs::file_size(out_ / "set1.cab"));
  for (std::uint32_t max : {size, size + 1}) {
    SCOPED_TRACE(max);
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_TRUE(WriteSet(files, Params(max, 900000), 1));
    EXPECT_EQ(Cabinets().size(), max == size ? 2u : 1u);
    ExpectReadBack(files);
  }
}

// A folder that leaves its cabinet a few bytes short of the maximum, then one of which nothing
// fits: the cabinet still has to name the next one, and it stays within its maximum.
TEST_F(CabWriterCore, NearlyFullCabinetNamesTheNextWithinItsMaximum) {
  std::vector<std::pair<std::string, Bytes>> one = {{"a.txt", TextLike(3000, 1)}};
  ASSERT_TRUE(WriteSet(one, Params(0, 900000), 0));
  auto alone = static_cast<std::uint32_t>(fs::file_size(out_ / "set1.cab"));
  std::vector<std::pair<std::string, Bytes>> files = {one[0], {"b.txt", TextLike(3000, 2)}};
  for (std::uint32_t spare : {1u, 8u, 15u, 40u}) {
    SCOPED_TRACE(spare);
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_TRUE(WriteSet(files, Params(alone + spare, 900000), 0, true)) << err_.code;
    auto cabs = Cabinets();
    EXPECT_GE(cabs.size(), 2u);
    for (const auto& c : cabs) EXPECT_LE(fs::file_size(c), alone + spare) << c;
    ExpectReadBack(files);
  }
}

// Empty files before, between and after files with data, also behind a folder that its
// threshold closed: none of them leaves a folder without data blocks.
TEST_F(CabWriterCore, EmptyFilesJoinFoldersWithData) {
  std::vector<std::pair<std::string, Bytes>> files = {
      {"e1", {}}, {"big.bin", zktest::RandomBytes(50000, 1)}, {"e2", {}}, {"e3", {}},
      {"small.txt", TextLike(900, 2)}, {"e4", {}}};
  for (bool oneFolderEach : {false, true}) {
    SCOPED_TRACE(oneFolderEach);
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_TRUE(WriteSet(files, Params(0, 20000), 1, oneFolderEach));
    Bytes b = zktest::ReadFile(out_ / "set1.cab");
    ASSERT_GE(b.size(), 36u);
    EXPECT_EQ(U16(b, 26), 2);
    for (unsigned f = 0; f < U16(b, 26); ++f) EXPECT_GT(U16(b, 36 + 8 * f + 4), 0) << f;
    ExpectReadBack(files);
    if (zktest::NeedTool("bsdtar")) {
      fs::path dir = tmp_.path() / ("bsdtar" + std::to_string(oneFolderEach));
      fs::create_directories(dir);
      EXPECT_EQ(zktest::Run("bsdtar -x -f '" + (out_ / "set1.cab").string() + "' -C '" + dir.string() + "'"), 0);
      for (const auto& [name, data] : files) EXPECT_EQ(zktest::ReadFile(dir / name), data) << name;
    }
  }
}

// Maximum sizes around the sizes of a cabinet's own records (header, reserves, names, folder and
// file records) and around the whole set: every cabinet stays within its maximum and the set
// reads back, or the writer refuses a maximum too small for the records (error 6). Empty files
// come first, between and last, where a nearly full cabinet has no room left for them.
TEST_F(CabWriterCore, EveryCabinetStaysWithinItsMaximum) {
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"e1", {}}, {"a.txt", TextLike(700, 1)}, {"e2", {}}, {"b.bin", zktest::RandomBytes(300, 2)},
      {"e3", {}}};
  struct Case {
    const char* what;
    std::uint16_t type;
    bool reserves, oneFolderEach;
  } cases[] = {{"stored", 0, false, true},
               {"stored, one folder", 0, false, false},
               {"stored with reserves", 0, true, true},
               {"MSZIP", 1, false, true},
               {"LZX with reserves", 0x1003, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto params = [&](std::uint32_t max) {
      cab::CabinetParams p = Params(max, 900000);
      if (c.reserves) {
        p.headerReserve = 20;
        p.folderReserve = 6;
        p.dataReserve = 3;
      }
      return p;
    };
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_TRUE(WriteSet(files, params(0), c.type, c.oneFolderEach));
    const auto whole = static_cast<std::uint32_t>(fs::file_size(out_ / "set1.cab"));
    // Small maximums make sets of dozens of cabinets; under Wine every file call of their
    // writing and reading goes through the server, so the Windows builds take every ninth size
    // (the writer's logic is the same; Linux takes them all).
#ifdef _WIN32
    const std::uint32_t step = 9;
#else
    const std::uint32_t step = 1;
#endif
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t max = 36; max < 360; max += step) sizes.push_back(max);
    for (std::uint32_t max = 360; max < whole - 40; max += 13 * step) sizes.push_back(max);
    for (std::uint32_t max = whole - 40; max <= whole + 2; ++max) sizes.push_back(max);
    std::uint32_t smallestWritten = 0;
    for (std::uint32_t max : sizes) {
      SCOPED_TRACE(max);
      fs::remove_all(out_);
      fs::create_directories(out_);
      bool ok = WriteSet(files, params(max), c.type, c.oneFolderEach);
      for (const auto& cabinet : Cabinets()) {
        ASSERT_LE(fs::file_size(cabinet), max) << cabinet;
      }
      if (!ok) {
        ASSERT_EQ(err_.code, cab::kWErrCabinetFile);
        ASSERT_EQ(smallestWritten, 0u) << "refused after a smaller maximum was written";
        continue;
      }
      if (!smallestWritten) smallestWritten = max;
      if (max > whole) {
        EXPECT_EQ(Cabinets().size(), 1u);
      }
      ExpectReadBack(files, max % 7 == 0);
      if (HasFailure()) return;
    }
    EXPECT_LT(smallestWritten, 300u);
  }
}

TEST_F(CabWriterCore, FailuresLeaveNothingBehind) {
  std::vector<std::pair<std::string, Bytes>> files = {{"text.txt", TextLike(200000, 1)}};
  struct Case {
    const char* what;
    std::uint16_t type;
    std::uint32_t max;
    int failWrite;
    int nextAnswer;
    int error;
  } cases[] = {{"Quantum cannot be written", 0x0F02, 0, 0, 1, cab::kWErrCompressionType},
               {"unknown method", 0x0007, 0, 0, 1, cab::kWErrCompressionType},
               {"LZX window below 2^15", 0x0E03, 0, 0, 1, cab::kWErrCompressor},
               {"cabinet write fails", 1, 0, 3, 1, cab::kWErrCabinetFile},
               {"next cabinet refused", 1, 20000, 0, -1, cab::kWErrAborted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out_);
    fs::create_directories(out_);
    io_.cabinetWrites = 0;
    io_.failCabinetWrite = c.failWrite;
    io_.nextAnswer = c.nextAnswer;
    EXPECT_FALSE(WriteSet(files, Params(c.max, 900000), c.type));
    EXPECT_EQ(err_.code, c.error);
    EXPECT_EQ(err_.flag, 1);
    EXPECT_TRUE(fs::is_empty(out_));
  }
  // A source that cannot be opened.
  err_ = {};
  cab::CabinetParams p = Params(0, 900000);
  cab::CabWriter* w = cab::CabWriterCreate(&err_, Placed, Alloc, Free, Open, Read, Write, Close,
                                           Seek, Remove, TempName, &p, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(cab::CabWriterAddFile(w, (tmp_.path() / "missing").string().c_str(), "m", false,
                                     NextCabinet, Status, OpenInfo, 1));
  EXPECT_EQ(err_.code, cab::kWErrOpenSource);
  cab::CabWriterDestroy(w);
  EXPECT_TRUE(fs::is_empty(io_.temp));
}

}  // namespace
