// Sizes at the formats' limits: a 4.5 GiB sparse file is refused by every writer whose size
// fields hold less, TAR writes and lists it; entries whose declared size disagrees with their
// packed data end with damage after no more than those data's worth of output.
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "zk_engine_ops.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

std::unique_ptr<zktest::EngineLib> Load(const std::string& dll) {
  return std::make_unique<zktest::EngineLib>(dll);
}

ArchiveStatus Compress(zktest::EngineLib& e, const fs::path& archive, const fs::path& input,
                       const std::vector<std::string>& names) {
  zktest::AddOptions o;
  o.input = input;
  o.masks = names;
  o.create = !fs::exists(archive);
  return zktest::Add(e, archive, o);
}

// Bytes the engine reported as written while extracting.
std::uint64_t g_produced = 0;
int CountBytes(void*, int, int bytes) {
  if (bytes > 0) g_produced += static_cast<unsigned>(bytes);
  return 1;
}

ArchiveStatus Extract(zktest::EngineLib& e, const fs::path& archive, const fs::path& out) {
  g_produced = 0;
  e.InitArcFile(zktest::WinPath(archive).c_str());
  ArchiveStatus st = e.GetArchiveStatus();
  if (st == 0) {
    e.SetOutputPath(zktest::WinPath(out).c_str());
    e.SetSetProgressProc(nullptr, CountBytes);
    FileMaskList m{};
    e.InitFileMaskList(&m);
    e.AppendFileMask("*.*", &m);
    e.ExtractFileMaskListArc(&m);
    st = e.GetArchiveStatus();
    e.DoneFileMaskList(&m);
  }
  e.DoneArcFile();
  return st;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> v;
  for (const auto& f : fs::directory_iterator(folder)) v.push_back(f.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

constexpr std::uint64_t kBig = 0x120000000ull;  // 4.5 GiB

// A sparse file of 4.5 GiB with a few bytes written at its start and its end.
bool MakeBigSparseFile(const fs::path& p) {
  {
    std::ofstream f(p, std::ios::binary);
    if (!f) return false;
    f << "start";
  }
  std::error_code ec;
  fs::resize_file(p, kBig, ec);
  if (ec) return false;
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(kBig - 3));
  f << "end";
  return static_cast<bool>(f);
}

struct Refuser {
  const char* file;
  const char* extension;
};
const Refuser kRefusers[] = {{"ZKRar32.dll", ".rar"}, {"ZKZip32.dll", ".zip"},
                             {"ZKLha32.dll", ".lzh"}, {"ZKArj32.dll", ".arj"},
                             {"ZKAce32.dll", ".ace"}, {"ZKCab32.dll", ".cab"}};

TEST(SizeLimits, FilesOfFourGigabytesAndMore) {
  ZK_REQUIRE_TOOL("tar");
  zktest::TempDir tmp;
  fs::path src = tmp.path() / "src";
  fs::create_directories(src);
  ASSERT_TRUE(MakeBigSparseFile(src / "big.bin"));
  zktest::WriteFile(src / "small.txt", {'s', 'm', 'a', 'l', 'l'});
  fs::path work = tmp.path() / "work";
  fs::create_directories(work);
  // The writers whose 32-bit fields cannot hold it refuse it before anything is written: no
  // new archive, an existing one as it was.
  for (const Refuser& r : kRefusers) {
    SCOPED_TRACE(r.file);
    auto e = Load(r.file);
    ASSERT_NE(e->lib, nullptr);
    fs::path fresh = work / (std::string("new") + r.extension);
    EXPECT_EQ(Compress(*e, fresh, src, {"big.bin"}), 9977);
    EXPECT_FALSE(fs::exists(fresh));
    fs::path old = work / (std::string("old") + r.extension);
    ASSERT_EQ(Compress(*e, old, src, {"small.txt"}), 0);
    Bytes image = zktest::ReadFile(old);
    EXPECT_EQ(Compress(*e, old, src, {"big.bin"}), 9977);
    EXPECT_TRUE(zktest::ReadFile(old) == image);
    EXPECT_EQ(Names(work), (std::vector<std::string>{std::string("old") + r.extension}));
    fs::remove(old);
  }
  // TAR holds it: its listing carries the high part, GNU tar lists the same size (walking to
  // the end blocks behind the data), and the data's last bytes are at their place.
  auto tar = Load("ZKTar32.dll");
  ASSERT_NE(tar->lib, nullptr);
  fs::path archive = work / "big.tar";
  ASSERT_EQ(Compress(*tar, archive, src, {"big.bin"}), 0);
  zktest::Listing l = zktest::List(*tar, archive);
  EXPECT_EQ(l.status, 0);
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_EQ((static_cast<std::uint64_t>(l.records[0].sizeHigh) << 32) | l.records[0].size, kBig);
  fs::path listing = tmp.path() / "listing.txt";
  ASSERT_EQ(zktest::Run("tar -tvf '" + archive.string() + "' > '" + listing.string() + "'"), 0);
  Bytes text = zktest::ReadFile(listing);
  EXPECT_NE(std::string(text.begin(), text.end()).find(" 4831838208 "), std::string::npos);
  EXPECT_GE(fs::file_size(archive), 512 + kBig + 1024);
  std::ifstream in(archive, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(512 + kBig - 3));
  char last[4] = {};
  in.read(last, 3);
  EXPECT_EQ(std::string(last), "end");
  fs::remove(archive);
  fs::remove(src / "big.bin");
}

// ---------------------------------------------------------------------------------------------
// Declared sizes that the packed data do not bear out

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr std::uint32_t kGiB = 1u << 30;

// LHA level-0 header: original size at 11, header sum at 1 over the basic header.
void PatchLhaSize(Bytes& a, std::uint32_t size) {
  Put32(a, 11, size);
  unsigned sum = 0;
  for (std::size_t k = 2; k < 2u + a[0]; ++k) sum += a[k];
  a[1] = static_cast<unsigned char>(sum);
}

// ARJ: the first file header behind the main header; original size at 16 of the basic
// header, its CRC-32 behind it.
void PatchArjSize(Bytes& a, std::uint32_t size) {
  std::size_t main = 0;
  std::size_t local = main + 4 + Get16(a, main + 2) + 4 + 2;
  std::size_t basic = Get16(a, local + 2);
  Put32(a, local + 4 + 16, size);
  Put32(a, local + 4 + basic, static_cast<std::uint32_t>(crc32(0, a.data() + local + 4, static_cast<uInt>(basic))));
}

// ZIP: the size in the first local header and in its central record.
void PatchZipSize(Bytes& a, std::uint32_t size) {
  Put32(a, 22, size);
  std::size_t e = a.size() - 22;
  while (e > 0 && Get32(a, e) != 0x06054B50u) --e;
  Put32(a, Get32(a, e + 16) + 24, size);
}

struct Crafted {
  const char* what;
  const char* engine;
  const char* fixture;  // a sample, or null for an archive made here
  const char* extension;
};

TEST(SizeLimits, DeclaredSizesTheDataDoNotBearOut) {
  zktest::TempDir tmp;
  fs::path out = tmp.path() / "out";
  // An LHA -lh1- sample and an ARJ method 1 sample told to hold 1 GiB.
  const Crafted samples[] = {{"-lh1-", "ZKLha32.dll", "lha/lharc113-lh1.lzh", ".lzh"},
                             {"arj method 1", "ZKArj32.dll", "arj/ARJM1.ARJ", ".arj"}};
  for (const Crafted& c : samples) {
    SCOPED_TRACE(c.what);
    ZK_REQUIRE_FIXTURE(path, c.fixture);
    Bytes a = zktest::ReadFile(path);
    if (c.extension == std::string(".lzh"))
      PatchLhaSize(a, kGiB);
    else
      PatchArjSize(a, kGiB);
    fs::path archive = tmp.path() / (std::string("crafted") + c.extension);
    zktest::WriteFile(archive, a);
    fs::remove_all(out);
    fs::create_directories(out);
    auto e = Load(c.engine);
    ASSERT_NE(e->lib, nullptr);
    ArchiveStatus st = Extract(*e, archive, out);
    EXPECT_TRUE(st == 9964 || st == 9962) << st;
    EXPECT_LT(g_produced, 1u << 20);
    EXPECT_TRUE(Names(out).empty());
  }
  // -lh5- of our own writer, patched the same way.
  {
    auto e = Load("ZKLha32.dll");
    ASSERT_NE(e->lib, nullptr);
    fs::path src = tmp.path() / "src";
    fs::create_directories(src);
    Bytes text;
    for (int i = 0; text.size() < 20000; ++i) {
      std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the text\r\n";
      text.insert(text.end(), line.begin(), line.end());
    }
    zktest::WriteFile(src / "t.txt", text);
    fs::path archive = tmp.path() / "lh5.lzh";
    ASSERT_EQ(Compress(*e, archive, src, {"t.txt"}), 0);
    Bytes a = zktest::ReadFile(archive);
    ASSERT_EQ(std::string(a.begin() + 2, a.begin() + 7), "-lh5-");
    PatchLhaSize(a, kGiB);
    zktest::WriteFile(archive, a);
    fs::remove_all(out);
    fs::create_directories(out);
    ArchiveStatus st = Extract(*e, archive, out);
    EXPECT_TRUE(st == 9964 || st == 9962) << st;
    EXPECT_LT(g_produced, 1u << 20);
    EXPECT_TRUE(Names(out).empty());
  }
  // ZIP entries that claim 1 GiB for 10 bytes, and 10 bytes for 8 MiB of zeros whose CRC
  // is right.
  ZK_REQUIRE_TOOL("python3");
  auto zip = Load("ZKZip32.dll");
  ASSERT_NE(zip->lib, nullptr);
  struct ZipCase {
    const char* what;
    const char* data;  // python expression
    std::uint32_t declared;
    std::uint64_t limit;  // at most this many bytes come out
  } zipCases[] = {{"small data, large size", "b'0123456789'", kGiB, 10},
                  {"large data, small size", "bytes(8 << 20)", 10, 10}};
  for (const ZipCase& c : zipCases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp.path() / "crafted.zip";
    fs::path py = tmp.path() / "make.py";
    std::string script = "import zipfile,sys\n"
                         "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                         "  z.writestr('d.bin'," + std::string(c.data) + ")\n";
    zktest::WriteFile(py, Bytes(script.begin(), script.end()));
    ASSERT_EQ(zktest::Run("python3 '" + py.string() + "' '" + archive.string() + "'"), 0);
    Bytes a = zktest::ReadFile(archive);
    PatchZipSize(a, c.declared);
    zktest::WriteFile(archive, a);
    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_EQ(Extract(*zip, archive, out), 9964);
    EXPECT_LE(g_produced, c.limit);
    EXPECT_TRUE(Names(out).empty());
  }
}

}  // namespace
