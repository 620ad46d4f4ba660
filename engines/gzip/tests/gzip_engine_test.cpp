// The gzip engine through its exports: files for gzip, files from gzip and python, the
// trailer checks, naming, delete and write failures.
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "zk_engine_calls.h"
#include "zk_test.h"

extern "C" void InitZipFile(const char* path);
extern "C" int SetPackLevel(int level);

namespace {

namespace fs = std::filesystem;
using zkeng::Entries;
using zkeng::Masks;
using zkeng::Win;
using Bytes = std::vector<unsigned char>;

Bytes RawDeflate(const Bytes& data, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, data.size()) + 64);
  zs.next_in = const_cast<unsigned char*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

class GzipEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearFaults();
    src_ = tmp_.path() / "src";
    fs::create_directories(src_);
    data_ = zktest::RandomBytes(20000, 3);
    for (int i = 0; i < 20000; ++i) data_.push_back(static_cast<unsigned char>('a' + i % 7));
    zktest::WriteFile(src_ / "data.bin", data_);
  }
  void TearDown() override {
    platform::ClearFaults();
    SetInputPath("");
    SetOutputPath("");
    arOptionsOff(0xFFFF);
  }
  // Compresses src/data.bin into <base>(.GZ); the archive path or empty on failure.
  ArchiveStatus Compress(const fs::path& base, int rate = 1) {
    CreateArcFile(Win(base).c_str());
    if (GetArchiveStatus() != 0) return GetArchiveStatus();
    ArcerDesc d{};
    d.word[6] = 25;
    d.word[7] = 8;
    d.word[9] = rate;
    SetArcerStats(&d);
    SetInputPath(Win(src_).c_str());
    Masks m({"data.bin"});
    CompressFileMaskListArc(&m);
    ArchiveStatus rc = GetArchiveStatus();
    DoneArcFile();
    return rc;
  }
  ArchiveStatus Extract(const fs::path& gz, const fs::path& out) {
    fs::create_directories(out);
    SetOutputPath(Win(out).c_str());
    InitArcFile(Win(gz).c_str());
    if (GetArchiveStatus() != 0) return GetArchiveStatus();
    Masks all({});
    ExtractFileMaskListArc(&all);
    ArchiveStatus rc = GetArchiveStatus();
    DoneArcFile();
    return rc;
  }
  zktest::TempDir tmp_;
  fs::path src_;
  Bytes data_;
};

TEST_F(GzipEngine, WrittenFilesPassGzip) {
  ASSERT_EQ(Compress(tmp_.path() / "packed"), 0);
  fs::path gz = tmp_.path() / "packed.GZ";
  Bytes f = zktest::ReadFile(gz);
  ASSERT_GT(f.size(), 30u);
  std::error_code ec;
  const auto written = fs::last_write_time(src_ / "data.bin", ec);
  ASSERT_FALSE(ec) << ec.message();
  const auto sys = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
  std::uint32_t mtime = static_cast<std::uint32_t>(sys.time_since_epoch().count());
  Bytes head = {0x1F, 0x8B, 8, 8, static_cast<unsigned char>(mtime), static_cast<unsigned char>(mtime >> 8),
                static_cast<unsigned char>(mtime >> 16), static_cast<unsigned char>(mtime >> 24), 0, 14};
  for (char c : std::string("data.bin")) head.push_back(static_cast<unsigned char>(c));
  head.push_back(0);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + head.size()), head);
  ZK_REQUIRE_TOOL("gzip");
  EXPECT_EQ(zktest::Run("gzip -t '" + gz.string() + "'"), 0);
  fs::path out = tmp_.path() / "gunzipped";
  ASSERT_EQ(zktest::Run("gzip -dc '" + gz.string() + "' >'" + out.string() + "'"), 0);
  EXPECT_EQ(zktest::ReadFile(out), data_);
}

TEST_F(GzipEngine, RateChoosesTheLevel) {
  struct Case {
    int rate, level;
  } cases[] = {{1, 4}, {2, 5}, {3, 6}, {4, 7}, {0, 4}, {9, 4}};
  int n = 0;
  for (const auto& c : cases) {
    fs::path base = tmp_.path() / ("r" + std::to_string(n++));
    ASSERT_EQ(Compress(base, c.rate), 0);
    Bytes f = zktest::ReadFile(base.string() + ".GZ");
    Bytes body(f.begin() + 19, f.end() - 8);
    EXPECT_EQ(body, RawDeflate(data_, c.level)) << c.rate;
    std::uint32_t crc = crc32(0, data_.data(), static_cast<uInt>(data_.size()));
    EXPECT_EQ(std::memcmp(f.data() + f.size() - 8, &crc, 4), 0);
  }
}

TEST_F(GzipEngine, FilesFromGzipAndPython) {
  ZK_REQUIRE_TOOL("gzip");
  ZK_REQUIRE_TOOL("python3");
  fs::path d = tmp_.path();
  std::string src = (src_ / "data.bin").string();
  ASSERT_EQ(zktest::Run("gzip -c '" + src + "' >'" + (d / "named.gz").string() + "'"), 0);
  ASSERT_EQ(zktest::Run("gzip -nc <'" + src + "' >'" + (d / "bare.gz").string() + "'"), 0);
  // FEXTRA, FNAME and FCOMMENT, and FTEXT, written by hand around zlib's raw deflate.
  std::string py =
      "import sys,zlib,struct\n"
      "data=open(sys.argv[1],'rb').read()\n"
      "c=zlib.compressobj(6,zlib.DEFLATED,-15); body=c.compress(data)+c.flush()\n"
      "tail=struct.pack('<II',zlib.crc32(data),len(data))\n"
      "extra=b'AB'+struct.pack('<H',5)+b'hello'\n"
      "h=b'\\x1f\\x8b\\x08'+bytes([0x1d])+struct.pack('<I',1700000000)+b'\\x00\\x03'\n"
      "open(sys.argv[2],'wb').write(h+struct.pack('<H',len(extra))+extra+b'extra.bin\\x00'+b'a comment\\x00'+body+tail)\n"
      "h2=b'\\x1f\\x8b\\x08'+bytes([0x02|0x08])+b'\\x00'*4+b'\\x00\\x03'\n"
      "open(sys.argv[3],'wb').write(h2+b'\\x00\\x00hcrc.bin\\x00'+body+tail)\n";
  zktest::WriteFile(d / "make.py", Bytes(py.begin(), py.end()));
  ASSERT_EQ(zktest::Run("python3 '" + (d / "make.py").string() + "' '" + src + "' '" +
                        (d / "extra.gz").string() + "' '" + (d / "hcrc.gz").string() + "'"),
            0);
  EXPECT_EQ(zktest::Run("gzip -t '" + (d / "extra.gz").string() + "'"), 0);
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"named.gz", "data.bin"}, {"bare.gz", "NoName.tar"}, {"extra.gz", "extra.bin"}};
  for (const auto& c : cases) {
    InitArcFile(Win(d / c.file).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0) << c.file;
    Entries e;
    Masks all({});
    BuildArcFileList(&e.list, &all);
    ASSERT_EQ(GetArchiveStatus(), 0) << c.file;
    EXPECT_EQ(e.Names(), std::vector<std::string>{c.name});
    EXPECT_EQ(e.list.first->size, data_.size());
    EXPECT_EQ(e.list.first->packedSize + 8 + 10 + std::strlen(c.name) + 1 +
                  (std::string(c.file) == "extra.gz" ? 11 + 10 : 0) -
                  (std::string(c.file) == "bare.gz" ? std::strlen(c.name) + 1 : 0),
              fs::file_size(d / c.file));
    if (std::string(c.file) == "extra.gz") {
      // 2023-11-14 22:13:20 UTC as a DOS stamp (the tests run with TZ=UTC).
      EXPECT_EQ(e.list.first->dosStamp, (22382u << 16) | 45482u);
    }
    EXPECT_EQ(e.list.first->attributes, 0x80u);
    ArcExtraInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(info.word[0], 8);
    EXPECT_EQ(info.word[8], 5);  // Unix
    DoneArcFile();
    fs::path out = d / (std::string("out-") + c.file);
    ASSERT_EQ(Extract(d / c.file, out), 0) << c.file;
    EXPECT_EQ(zktest::ReadFile(out / c.name), data_) << c.file;
  }
  EXPECT_EQ(Extract(d / "hcrc.gz", d / "out-hcrc"), 9960);
}

TEST_F(GzipEngine, SampleFilesAndTrailerChecks) {
  ZK_REQUIRE_FIXTURE(t, "gz/t.txt.gz");
  fs::path out = tmp_.path() / "out";
  ASSERT_EQ(Extract(t, out), 0);
  Bytes b = zktest::ReadFile(out / "t.txt");
  EXPECT_EQ(crc32(0, b.data(), static_cast<uInt>(b.size())), 0x3224b088u);
  ZK_REQUIRE_FIXTURE(lorem, "gz/lorem-ipsum.txt.gz");
  ASSERT_EQ(Extract(lorem, out), 0);
  EXPECT_EQ(fs::file_size(out / "lorem-ipsum.txt"), 144060u);
  // Two members: one file of both, as gzip -dc gives it ("ab").
  ZK_REQUIRE_FIXTURE(multi, "gz/multiple.gz");
  EXPECT_EQ(Extract(multi, out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "a"), (Bytes{'a', 'b'}));
  // A trailer that does not match the data.
  Bytes bad = zktest::ReadFile(lorem);
  bad[bad.size() - 6] ^= 0x40;
  fs::path badPath = tmp_.path() / "bad.gz";
  zktest::WriteFile(badPath, bad);
  fs::remove(out / "lorem-ipsum.txt");
  EXPECT_EQ(Extract(badPath, out), 9962);
  EXPECT_FALSE(fs::exists(out / "lorem-ipsum.txt"));
  Bytes cut(bad.begin(), bad.begin() + 5000);
  zktest::WriteFile(badPath, cut);
  EXPECT_EQ(Extract(badPath, out), 9964);
  EXPECT_FALSE(fs::exists(out / "lorem-ipsum.txt"));
}

// Files of several members made by gzip extract as gzip -dc gives them.
TEST_F(GzipEngine, MembersOneBehindTheOtherAsGzipGivesThem) {
  ZK_REQUIRE_TOOL("gzip");
  zktest::WriteFile(src_ / "b.txt", Bytes(50000, 'b'));
  zktest::WriteFile(src_ / "e.txt", {});
  const std::string s = "'" + src_.string() + "/";
  struct Case {
    const char* what;
    std::string command;  // writes m.gz in the source folder
  } cases[] = {
      {"cat a.gz b.gz", "gzip -c " + s + "data.bin' >" + s + "1.gz' && gzip -9 -c " + s + "b.txt' >" + s +
                            "2.gz' && cat " + s + "1.gz' " + s + "2.gz' >" + s + "m.gz'"},
      {"gzip onto an appended file", "gzip -c " + s + "b.txt' >" + s + "m.gz' && gzip -n -c " + s + "data.bin' >>" + s +
                                         "m.gz' && gzip -c " + s + "b.txt' >>" + s + "m.gz'"},
      {"an empty member between", "gzip -c " + s + "b.txt' >" + s + "m.gz' && gzip -c " + s + "e.txt' >>" + s +
                                      "m.gz' && gzip -c " + s + "data.bin' >>" + s + "m.gz'"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(zktest::Run(c.command), 0);
    fs::path gz = tmp_.path() / ("m" + std::to_string(++n) + ".gz"), peer = tmp_.path() / "peer.bin";
    fs::rename(src_ / "m.gz", gz);
    ASSERT_EQ(zktest::Run("gzip -dc '" + gz.string() + "' >'" + peer.string() + "'"), 0);
    fs::path out = tmp_.path() / ("out" + std::to_string(n));
    ASSERT_EQ(Extract(gz, out), 0);
    auto files = zkeng::FilesBelow(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(zktest::ReadFile(out / files[0]), zktest::ReadFile(peer));
  }
}

// The member's name is the source's name without its folders: gzip -dN makes that file.
TEST_F(GzipEngine, StoredNameHasNoFolder) {
  ZK_REQUIRE_TOOL("gzip");
  fs::create_directories(src_ / "d10");
  zktest::WriteFile(src_ / "d10" / "f.txt", data_);
  CreateArcFile(Win(tmp_.path() / "named.gz").c_str());
  SetInputPath(Win(src_).c_str());
  Masks m({"d10\\f.txt"});
  CompressFileMaskListArc(&m);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  Bytes f = zktest::ReadFile(tmp_.path() / "named.gz");
  ASSERT_GT(f.size(), 16u);
  EXPECT_EQ(std::string(f.begin() + 10, f.begin() + 16), std::string("f.txt\0", 6));
  fs::path out = tmp_.path() / "dn";
  fs::create_directories(out);
  fs::copy_file(tmp_.path() / "named.gz", out / "x.gz");
  ASSERT_EQ(zktest::Run("cd '" + out.string() + "' && gzip -dN x.gz"), 0);
  EXPECT_EQ(zkeng::FilesBelow(out), std::vector<std::string>{"f.txt"});
  EXPECT_EQ(zktest::ReadFile(out / "f.txt"), data_);
}

TEST_F(GzipEngine, CreateNamesAndRefusals) {
  struct Case {
    std::string base, made;
  } cases[] = {{"plain", "plain.GZ"}, {"x.y/data", "x.y/data.GZ"}, {"keep.tar", "keep.tar"}};
  fs::create_directories(tmp_.path() / "x.y");
  for (const auto& c : cases) {
    CreateArcFile(Win(tmp_.path() / c.base).c_str());
    EXPECT_EQ(GetArchiveStatus(), 0) << c.base;
    EXPECT_TRUE(fs::exists(tmp_.path() / c.made)) << c.base;
    EXPECT_EQ(fs::file_size(tmp_.path() / c.made), 0u);
    DoneArcFile();
  }
  CreateArcFile(Win(tmp_.path() / "plain").c_str());
  EXPECT_EQ(GetArchiveStatus(), 9963);
  DoneArcFile();
  fs::remove(tmp_.path() / "plain.GZ");
  CreateArcFile(Win(tmp_.path() / "plain").c_str());
  Masks empty({});
  CompressFileMaskListArc(&empty);
  EXPECT_EQ(GetArchiveStatus(), 9967);
  DoneArcFile();
  ASSERT_EQ(Compress(tmp_.path() / "one"), 0);
  InitArcFile(Win(tmp_.path() / "one.GZ").c_str());
  Masks m({"data.bin"});
  CompressFileMaskListArc(&m);
  EXPECT_EQ(GetArchiveStatus(), 9901);
  DoneArcFile();
  zktest::WriteFile(tmp_.path() / "no.gz", {'P', 'K', 3, 4});
  InitArcFile(Win(tmp_.path() / "no.gz").c_str());
  EXPECT_EQ(GetArchiveStatus(), 9973);
  InitArcFile(Win(tmp_.path() / "missing.gz").c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
}

TEST_F(GzipEngine, DeleteRemovesTheFileWhenTheMemberMatches) {
  ASSERT_EQ(Compress(tmp_.path() / "del"), 0);
  fs::path gz = tmp_.path() / "del.GZ";
  InitArcFile(Win(gz).c_str());
  Masks other({"other.*"});
  DeleteFileMaskListArc(&other);
  EXPECT_EQ(GetArchiveStatus(), 9906);
  EXPECT_TRUE(fs::exists(gz));
  Masks it({"data.bin"});
  DeleteFileMaskListArc(&it);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  EXPECT_FALSE(fs::exists(gz));
}

TEST_F(GzipEngine, WriteFailuresLeaveNoArchive) {
  for (auto fault : {platform::Fault::Write, platform::Fault::ShortWrite}) {
    for (int nth : {1}) {
      fs::path base = tmp_.path() / "fail";
      platform::ArmFault(fault, nth);
      EXPECT_EQ(Compress(base), 101) << int(fault) << " " << nth;
      platform::ClearFaults();
      EXPECT_FALSE(fs::exists(tmp_.path() / "fail.GZ"));
    }
  }
  ASSERT_EQ(Compress(tmp_.path() / "ok"), 0);
  fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  SetOutputPath(Win(out).c_str());
  InitArcFile(Win(tmp_.path() / "ok.GZ").c_str());
  Masks all({});
  platform::ArmFault(platform::Fault::Write, 1);
  ExtractFileMaskListArc(&all);
  platform::ClearFaults();
  EXPECT_EQ(GetArchiveStatus(), 101);
  DoneArcFile();
  EXPECT_FALSE(fs::exists(out / "data.bin"));
}

TEST_F(GzipEngine, NamesStayInsideTheOutputFolder) {
  Bytes body = RawDeflate({'a', 'b', 'c'}, 6);
  fs::path out = tmp_.path() / "a" / "b";
  for (const char* name : {"../../evil1.txt", "/abs/evil2.txt", "C:\\evil3.txt"}) {
    Bytes f = {0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3};
    f.insert(f.end(), name, name + std::strlen(name) + 1);
    f.insert(f.end(), body.begin(), body.end());
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>("abc"), 3), size = 3;
    f.insert(f.end(), reinterpret_cast<unsigned char*>(&crc), reinterpret_cast<unsigned char*>(&crc) + 4);
    f.insert(f.end(), reinterpret_cast<unsigned char*>(&size), reinterpret_cast<unsigned char*>(&size) + 4);
    zktest::WriteFile(tmp_.path() / "n.gz", f);
    arOptionsOn(arOptKeepPaths);
    EXPECT_EQ(Extract(tmp_.path() / "n.gz", out), 0) << name;
    arOptionsOff(arOptKeepPaths);
  }
  for (const auto& f : zkeng::FilesBelow(tmp_.path())) {
    if (f == "n.gz" || f.rfind("src/", 0) == 0) continue;
    EXPECT_EQ(f.rfind("a/b/", 0), 0u) << f;
  }
  EXPECT_EQ(zkeng::FilesBelow(out).size(), 3u);
}

TEST_F(GzipEngine, InitZipFileOpensWithoutTheMagicCheck) {
  zktest::WriteFile(tmp_.path() / "any.bin", {1, 2, 3});
  InitZipFile(Win(tmp_.path() / "any.bin").c_str());
  EXPECT_EQ(GetArchiveStatus(), 0);
  EXPECT_EQ(SetPackLevel(7), 7);
  InitZipFile(Win(tmp_.path() / "missing").c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
  DoneArcFile();
}

}  // namespace
