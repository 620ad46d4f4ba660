// The UU engine through its exports: encoding for uudecode, decoding what uuencode, uuenview
// and the samples hold, listing and the refused operations.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "zk_engine_calls.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using zkeng::Entries;
using zkeng::Masks;
using zkeng::Win;
using Bytes = std::vector<unsigned char>;

std::string Text(const fs::path& p) {
  Bytes b = zktest::ReadFile(p);
  return std::string(b.begin(), b.end());
}

class UuEngine : public ::testing::Test {
 protected:
  void SetUp() override { platform::ClearFaults(); }
  void TearDown() override {
    platform::ClearFaults();
    SetInputPath("");
    SetOutputPath("");
    arOptionsOff(0xFFFF);
  }
  // Encodes src/<name> into <target>; returns the status.
  ArchiveStatus Encode(const std::string& name, const Bytes& data, const fs::path& target) {
    fs::create_directories(tmp_.path() / "src");
    zktest::WriteFile(tmp_.path() / "src" / name, data);
    CreateArcFile(Win(target).c_str());
    if (GetArchiveStatus() != 0) return GetArchiveStatus();
    SetInputPath(Win(tmp_.path() / "src").c_str());
    Masks m({name});
    CompressFileMaskListArc(&m);
    ArchiveStatus rc = GetArchiveStatus();
    DoneArcFile();
    return rc;
  }
  // Decodes an encoded file into out/; returns the status.
  ArchiveStatus Decode(const fs::path& encoded, const fs::path& out) {
    fs::create_directories(out);
    SetOutputPath(Win(out).c_str());
    InitArcFile(Win(encoded).c_str());
    if (GetArchiveStatus() != 0) return GetArchiveStatus();
    Masks m({"*.*", "*"});
    ExtractFileMaskListArc(&m);
    ArchiveStatus rc = GetArchiveStatus();
    DoneArcFile();
    return rc;
  }
  zktest::TempDir tmp_;
};

TEST_F(UuEngine, EncodedFileLayout) {
  fs::path target = tmp_.path() / "f.uue";
  ASSERT_EQ(Encode("f45.bin", Bytes(45, 'a'), target), 0);
  std::string want =
      "\r\n     f45.bin:  decoded size: 45\r\n"
      "               encoded size: 64 (~)\r\n"
      "\r\nf45.bin        section  1/1   Kompra 3 UU Encoder/Decoder\r\n\r\n"
      "BEGIN----------------------CUT HERE--------------------------\r\n"
      "begin 644 f45.bin\r\n"
      "M86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A\r\n"
      "`\r\nend\r\n"
      "END------------------------CUT HERE--------------------------\r\n";
  EXPECT_EQ(Text(target), want);
  fs::path empty = tmp_.path() / "e.uue";
  ASSERT_EQ(Encode("e.bin", {}, empty), 0);
  std::string e = Text(empty);
  EXPECT_NE(e.find("begin 644 e.bin\r\n`\r\nend\r\n"), std::string::npos) << e;
}

TEST_F(UuEngine, UudecodeTakesOurOutput) {
  ZK_REQUIRE_TOOL("uudecode");
  for (std::size_t size : {0u, 1u, 44u, 45u, 46u, 100000u}) {
    Bytes data = zktest::RandomBytes(size, static_cast<unsigned>(size) + 1);
    fs::path target = tmp_.path() / ("d" + std::to_string(size) + ".uue");
    ASSERT_EQ(Encode("data.bin", data, target), 0) << size;
    fs::path decoded = tmp_.path() / ("d" + std::to_string(size) + ".out");
    ASSERT_EQ(zktest::Run("uudecode -o '" + decoded.string() + "' '" + target.string() + "'"), 0);
    EXPECT_EQ(zktest::ReadFile(decoded), data) << size;
  }
}

TEST_F(UuEngine, DecodesUuencodeAndUuenview) {
  Bytes data = zktest::RandomBytes(5000, 77);
  fs::path src = tmp_.path() / "orig.bin";
  zktest::WriteFile(src, data);
  struct Tool {
    const char* name;
    std::string cmd;
  } tools[] = {{"uuencode", "uuencode '" + src.string() + "' orig.bin"},
               {"uuenview", "cd '" + tmp_.path().string() + "' && uuenview -x orig.bin"}};
  int n = 0;
  for (const auto& t : tools) {
    if (!zktest::NeedTool(t.name)) continue;
    fs::path enc = tmp_.path() / ("enc" + std::to_string(n) + ".txt");
    fs::path out = tmp_.path() / ("out" + std::to_string(n++));
    ASSERT_EQ(zktest::Run(t.cmd + " >'" + enc.string() + "' 2>/dev/null"), 0) << t.name;
    ASSERT_EQ(Decode(enc, out), 0) << t.name;
    EXPECT_EQ(zktest::ReadFile(out / "orig.bin"), data) << t.name;
  }
}

// An XX file by uuenview whose last line (42 bytes) begins with "end" extracts whole.
TEST_F(UuEngine, XXLineBeginningWithEndIsData) {
  ZK_REQUIRE_TOOL("uuenview");
  Bytes data = zktest::RandomBytes(87, 5);
  data[45] = 0xCE;  // "nd" behind the length character 'e'
  data[46] = 0x90;
  zktest::WriteFile(tmp_.path() / "end.bin", data);
  fs::path enc = tmp_.path() / "end.xxe";
  ASSERT_EQ(zktest::Run("cd '" + tmp_.path().string() + "' && uuenview -x end.bin >'" + enc.string() + "' 2>/dev/null"), 0);
  Bytes text = zktest::ReadFile(enc);
  const std::string body(text.begin(), text.end());
  ASSERT_LT(body.find("\nend"), body.rfind("\nend"));  // a data line, then the end line
  fs::path out = tmp_.path() / "out";
  ASSERT_EQ(Decode(enc, out), 0);
  EXPECT_EQ(zktest::ReadFile(out / "end.bin"), data);
}

TEST_F(UuEngine, SampleFiles) {
  struct Case {
    const char* file;
    const char* name;
    std::size_t size;
    std::uint32_t crc;
  } cases[] = {{"uu/lha213-lh5.lzh.xxe", "lh5.lzh", 7037, 0x23bf91da},
               {"uu/test_read_filter_uudecode_raw.uu", "LICENSE.txt", 465, 0x228dc0f8},
               {"uu/test_read_format_cab_2.cab.uu", "test_read_format_cab_2.cab", 245, 0x75f8d612}};
  // XX first: the next file decoded by the same engine starts with UU again.
  for (const auto& c : cases) {
    ZK_REQUIRE_FIXTURE(p, c.file);
    fs::path out = tmp_.path() / "out";
    ASSERT_EQ(Decode(p, out), 0) << c.file;
    Bytes b = zktest::ReadFile(out / c.name);
    EXPECT_EQ(b.size(), c.size) << c.file;
    EXPECT_EQ(crc32(0, b.data(), static_cast<uInt>(b.size())), c.crc) << c.file;
  }
  ZK_REQUIRE_FIXTURE(b64, "uu/test_read_filter_uudecode_base64_raw.uu");
  InitArcFile(Win(b64).c_str());
  EXPECT_EQ(GetArchiveStatus(), 9974);
}

TEST_F(UuEngine, ListingAndSummary) {
  fs::path target = tmp_.path() / "l.uue";
  ASSERT_EQ(Encode("listed.dat", Bytes(1000, 1), target), 0);
  InitArcFile(Win(target).c_str());
  ASSERT_EQ(GetArchiveStatus(), 0);
  Entries e;
  Masks none({"nothing.*"});  // the masks are not applied to the listing
  BuildArcFileList(&e.list, &none);
  ASSERT_EQ(GetArchiveStatus(), 0);
  ASSERT_EQ(e.Names(), std::vector<std::string>{"listed.dat"});
  std::uint32_t estimate = static_cast<std::uint32_t>(fs::file_size(target) * 10 / 14);
  EXPECT_EQ(e.list.first->size, estimate);
  EXPECT_EQ(e.list.first->version, 12);
  ArcExtraInfo info;
  GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[0], 10);
  EXPECT_EQ(info.word[9], 1);
  EXPECT_EQ(info.word[12], 100);
  DeleteFileMaskListArc(&none);
  EXPECT_EQ(GetArchiveStatus(), 9902);
  DoneArcFile();
  // An encoded file cannot take a second file.
  InitArcFile(Win(target).c_str());
  Masks add({"x.bin"});
  CompressFileMaskListArc(&add);
  EXPECT_EQ(GetArchiveStatus(), 9901);
  DoneArcFile();
  CreateArcFile(Win(target).c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
  DoneArcFile();
}

TEST_F(UuEngine, DamagedFiles) {
  fs::path good = tmp_.path() / "g.uue";
  ASSERT_EQ(Encode("g.bin", zktest::RandomBytes(200, 4), good), 0);
  std::string text = Text(good);
  struct Case {
    const char* what;
    std::string content;
    ArchiveStatus open, extract;
  } cases[] = {
      {"no begin", "hello\r\nworld\r\n", 9974, 0},
      {"no end", text.substr(0, text.find("`\r\nend")), 0, 9964},
      {"bad character", std::string(text).replace(text.find("begin 644 g.bin\r\n") + 20, 1, "\x81"), 0, 9964},
      {"repeated table", "table\n" + std::string(32, 'a') + "\n" + std::string(32, 'b') + "\n" + text, 9974, 0},
  };
  for (const auto& c : cases) {
    fs::path p = tmp_.path() / "bad.uue";
    zktest::WriteFile(p, Bytes(c.content.begin(), c.content.end()));
    fs::path out = tmp_.path() / "bad-out";
    fs::create_directories(out);
    SetOutputPath(Win(out).c_str());
    InitArcFile(Win(p).c_str());
    EXPECT_EQ(GetArchiveStatus(), c.open) << c.what;
    if (c.open == 0) {
      Masks m({"*.*"});
      ExtractFileMaskListArc(&m);
      EXPECT_EQ(GetArchiveStatus(), c.extract) << c.what;
    }
    DoneArcFile();
  }
}

TEST_F(UuEngine, NamesStayInsideTheOutputFolder) {
  fs::path out = tmp_.path() / "a" / "b";
  for (const char* name : {"../../evil1.txt", "/abs/evil2.txt", "C:\\evil3.txt"}) {
    std::string text = std::string("begin 644 ") + name + "\n#86)C\n`\nend\n";
    fs::path p = tmp_.path() / "n.uue";
    zktest::WriteFile(p, Bytes(text.begin(), text.end()));
    arOptionsOn(arOptKeepPaths);
    Decode(p, out);
    arOptionsOff(arOptKeepPaths);
  }
  for (const auto& f : zkeng::FilesBelow(tmp_.path())) {
    if (f == "n.uue") continue;
    EXPECT_EQ(f.rfind("a/b/", 0), 0u) << f;
  }
  EXPECT_EQ(zkeng::FilesBelow(out).size(), 3u);
}

TEST_F(UuEngine, WriteFailuresAreReported) {
  fs::path target = tmp_.path() / "w.uue";
  platform::ArmFault(platform::Fault::ShortWrite, 1);
  EXPECT_EQ(Encode("w.bin", zktest::RandomBytes(100000, 5), target), 101);
  platform::ClearFaults();
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(Encode("w.bin", zktest::RandomBytes(100000, 5), target), 0);
  for (auto fault : {platform::Fault::Write, platform::Fault::ShortWrite}) {
    fs::path out = tmp_.path() / "wout";
    fs::remove_all(out);
    fs::create_directories(out);
    SetOutputPath(Win(out).c_str());
    InitArcFile(Win(target).c_str());
    Masks m({"*.*"});
    platform::ArmFault(fault, 2);
    ExtractFileMaskListArc(&m);
    platform::ClearFaults();
    EXPECT_EQ(GetArchiveStatus(), 101);
    DoneArcFile();
  }
}

}  // namespace
