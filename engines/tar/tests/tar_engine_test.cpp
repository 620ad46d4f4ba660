// The TAR engine through its exports: writing, listing, extracting, update and delete, against
// GNU tar, bsdtar and 7-Zip, and under injected write failures.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zk_engine_calls.h"
#include "tar_format.h"
#include "zk_links.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using zkeng::Entries;
using zkeng::Masks;
using zkeng::Win;
using Bytes = std::vector<unsigned char>;

void WriteText(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  zktest::WriteFile(p, Bytes(s.begin(), s.end()));
}

// Source files of the round-trip tests, relative path -> content.
std::map<std::string, Bytes> SampleFiles() {
  return {{"a.txt", {'x'}},
          {"empty.txt", {}},
          {".profile", {'p', '\n'}},
          {"sub/deep.bin", zktest::RandomBytes(70000, 11)},
          {"sub/x.y.z", zktest::RandomBytes(512, 12)}};
}

void MakeFiles(const fs::path& root, const std::map<std::string, Bytes>& files) {
  for (const auto& [name, data] : files) {
    fs::create_directories((root / name).parent_path());
    zktest::WriteFile(root / name, data);
  }
}

// Writes a new archive of the given masks below the input folder.
ArchiveStatus Create(const fs::path& archive, const fs::path& input,
                     std::initializer_list<std::string> masks) {
  CreateArcFile(Win(archive).c_str());
  if (GetArchiveStatus() != 0) return GetArchiveStatus();
  SetInputPath(Win(input).c_str());
  Masks m(masks);
  CompressFileMaskListArc(&m);
  ArchiveStatus rc = GetArchiveStatus();
  DoneArcFile();
  return rc;
}

ArchiveStatus Extract(const fs::path& archive, const fs::path& out, bool keepPaths = true,
                      std::initializer_list<std::string> masks = {"*.*"}) {
  fs::create_directories(out);
  SetOutputPath(Win(out).c_str());
  if (keepPaths)
    arOptionsOn(arOptKeepPaths);
  else
    arOptionsOff(arOptKeepPaths);
  InitArcFile(Win(archive).c_str());
  if (GetArchiveStatus() != 0) return GetArchiveStatus();
  Masks m(masks);
  ExtractFileMaskListArc(&m);
  ArchiveStatus rc = GetArchiveStatus();
  DoneArcFile();
  arOptionsOff(arOptKeepPaths);
  return rc;
}

std::vector<std::string> List(const fs::path& archive, ArchiveStatus* status = nullptr) {
  InitArcFile(Win(archive).c_str());
  Entries e;
  Masks all({});
  if (GetArchiveStatus() == 0) BuildArcFileList(&e.list, &all);
  if (status) *status = GetArchiveStatus();
  DoneArcFile();
  return e.Names();
}

// Every block group of an archive with its bytes, by name.
std::map<std::string, Bytes> Groups(const fs::path& archive) {
  Bytes data = zktest::ReadFile(archive);
  tar::MemorySource src(data.data(), data.size());
  tar::TarBlockInfo info;
  std::map<std::string, Bytes> out;
  int unnamed = 0;
  while (tar::ReadTarHeader(src, info) == 1) {
    if (info.zero) continue;
    std::string key = !info.name.empty() ? info.name : "#" + std::to_string(unnamed++);
    std::int64_t end = std::min<std::int64_t>(info.end, static_cast<std::int64_t>(data.size()));
    out[key] = Bytes(data.begin() + info.headerOffset, data.begin() + end);
  }
  return out;
}

bool EndsWithTwoZeroBlocks(const Bytes& a) {
  if (a.size() < 1024 || a.size() % 512 != 0) return false;
  for (std::size_t i = a.size() - 1024; i < a.size(); ++i)
    if (a[i] != 0) return false;
  return true;
}

std::vector<std::string> TempLeftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".$SC") out.push_back(e.path().filename().string());
  return out;
}

// Builds an archive of (name, data) entries with the core's headers.
void WriteArchive(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool cutLast = false) {
  Bytes a;
  for (const auto& [name, data] : entries) {
    Bytes h(512);
    EXPECT_TRUE(tar::BuildTarHeader(h.data(), name.c_str(), 0644, 0, 0, data.size(), 0));
    a.insert(a.end(), h.begin(), h.end());
    a.insert(a.end(), data.begin(), data.end());
    a.resize((a.size() + 511) / 512 * 512, 0);
  }
  if (cutLast) a.resize(a.size() - 512 + 10);
  zktest::WriteFile(p, a);
}

class TarEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearFaults();
    src_ = tmp_.path() / "src";
    MakeFiles(src_, SampleFiles());
    archive_ = tmp_.path() / "t.tar";
  }
  void TearDown() override {
    platform::ClearFaults();
    SetInputPath("");
    SetRelativePath("");
    SetOutputPath("");
    arOptionsOff(0xFFFF);
  }
  ArchiveStatus CreateSample() {
    return Create(archive_, src_, {"a.txt", "empty.txt", ".profile", "sub\\deep.bin", "sub\\x.y.z"});
  }
  zktest::TempDir tmp_;
  fs::path src_, archive_;
};

TEST_F(TarEngine, WritesListsAndExtracts) {
  ASSERT_EQ(CreateSample(), 0);
  Bytes a = zktest::ReadFile(archive_);
  EXPECT_TRUE(EndsWithTwoZeroBlocks(a));
  // Header of "a.txt": one header and one data block, then the next header.
  EXPECT_STREQ(reinterpret_cast<char*>(a.data()), "a.txt");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data()) + 100, 8), std::string("   644 \0", 8));
  EXPECT_EQ(a[512], 'x');
  EXPECT_EQ(a[513], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(a.data()) + 1024, "empty.txt");

  InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(GetArchiveStatus(), 0);
  Entries e;
  Masks all({});
  BuildArcFileList(&e.list, &all);
  ASSERT_EQ(GetArchiveStatus(), 0);
  EXPECT_EQ(e.Names(), (std::vector<std::string>{"a.txt", "empty.txt", ".profile",
                                                 "sub\\deep.bin", "sub\\x_y.z"}));
  EXPECT_EQ(e.list.first->size, 1u);
  EXPECT_EQ(e.list.first->version, 12);
  ArcExtraInfo info;
  GetExtraInfoArc(&info);
  EXPECT_EQ(info.word[0], 9);
  EXPECT_EQ(info.word[9], 5);
  EXPECT_EQ(info.word[11], 1 + 0 + 2 + 70000 + 512);
  EXPECT_EQ(info.word[12], 100);
  DoneArcFile();

  fs::path out = tmp_.path() / "out";
  ASSERT_EQ(Extract(archive_, out), 0);
  auto files = SampleFiles();
  EXPECT_EQ(zktest::ReadFile(out / "a.txt"), files["a.txt"]);
  EXPECT_TRUE(fs::exists(out / "empty.txt"));
  EXPECT_EQ(fs::file_size(out / "empty.txt"), 0u);
  EXPECT_EQ(zktest::ReadFile(out / ".profile"), files[".profile"]);
  EXPECT_EQ(zktest::ReadFile(out / "sub" / "deep.bin"), files["sub/deep.bin"]);
  EXPECT_EQ(zktest::ReadFile(out / "sub" / "x_y.z"), files["sub/x.y.z"]);
}

TEST_F(TarEngine, ThirdPartyReadersTakeOurArchives) {
  ASSERT_EQ(CreateSample(), 0);
  auto files = SampleFiles();
  std::string a = archive_.string();
  struct Tool {
    const char* name;
    std::string extract;
  } tools[] = {{"tar", "tar -xf '" + a + "' -C "}, {"bsdtar", "bsdtar -xf '" + a + "' -C "},
               {"7zz", "7zz x -y '" + a + "' -o"}};
  for (const auto& t : tools) {
    if (!zktest::NeedTool(t.name)) continue;
    fs::path out = tmp_.path() / (std::string("x-") + t.name);
    fs::create_directories(out);
    ASSERT_EQ(zktest::Run(t.extract + "'" + out.string() + "' >/dev/null 2>&1"), 0) << t.name;
    for (const auto& [name, data] : files) EXPECT_EQ(zktest::ReadFile(out / name), data) << t.name << " " << name;
  }
  if (zktest::NeedTool("7zz")) {
    fs::path log = tmp_.path() / "7zz.log";
    EXPECT_EQ(zktest::Run("7zz t '" + a + "' >'" + log.string() + "' 2>&1"), 0);
    Bytes text = zktest::ReadFile(log);
    std::string s(text.begin(), text.end());
    EXPECT_EQ(s.find("Warning"), std::string::npos) << s;
    EXPECT_NE(s.find("Everything is Ok"), std::string::npos) << s;
  }
  if (zktest::NeedTool("tar")) {
    EXPECT_EQ(zktest::Run("tar -tf '" + a + "' 2>&1 | grep -qi warning"), 1);
  }
}

TEST_F(TarEngine, ArchivesFromGnuTar) {
  ZK_REQUIRE_TOOL("tar");
  fs::path in = tmp_.path() / "gnu";
  std::string longDir(60, 'd'), longFile(70, 'f');
  std::map<std::string, Bytes> files = {{"dir/file.txt", {'1', '2'}}, {"a.b.c", {'3'}},
                                        {".hidden", {'4'}},          {"empty", {}},
                                        {longDir + "/" + longFile + ".txt", {'5'}}};
  MakeFiles(in, files);
  ZK_REQUIRE_LINK(zktest::MakeSymlink("a.b.c", in / "link"));
  for (const char* format : {"gnu", "ustar"}) {
    fs::path archive = tmp_.path() / (std::string(format) + ".tar");
    ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && tar --format=" + format + " -cf '" +
                          archive.string() + "' dir a.b.c .hidden empty link " + longDir),
              0);
    ArchiveStatus st;
    auto names = List(archive, &st);
    ASSERT_EQ(st, 0) << format;
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {".hidden", "a_b.c", "dir\\file.txt", "empty",
                                     longDir + "\\" + longFile + ".txt"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << format;
    fs::path out = tmp_.path() / (std::string("out-") + format);
    ASSERT_EQ(Extract(archive, out), 0) << format;
    EXPECT_EQ(zktest::ReadFile(out / "dir" / "file.txt"), files["dir/file.txt"]);
    EXPECT_EQ(zktest::ReadFile(out / "a_b.c"), files["a.b.c"]);
    EXPECT_EQ(zktest::ReadFile(out / longDir / (longFile + ".txt")), Bytes{'5'});
    EXPECT_TRUE(fs::exists(out / ".hidden"));
    EXPECT_TRUE(fs::exists(out / "empty"));
    EXPECT_FALSE(fs::exists(out / "link"));
  }
}

// Regular files below a folder (links left out), relative with '/', and their bytes.
std::map<std::string, Bytes> RegularFiles(const fs::path& root) {
  std::map<std::string, Bytes> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && !e.is_symlink())
      out[fs::relative(e.path(), root).generic_string()] = zktest::ReadFile(e.path());
  return out;
}

// A sparse file: data at its start and in its middle, holes between and behind.
void MakeSparseFile(const fs::path& p) {
  Bytes head = zktest::RandomBytes(5000, 21), middle = zktest::RandomBytes(9000, 22);
  {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    f.seekp(300000);
    f.write(reinterpret_cast<const char*>(middle.data()), static_cast<std::streamsize>(middle.size()));
  }
  fs::resize_file(p, 1000000);
}

std::uint64_t ListedSize(const fs::path& archive, const std::string& name) {
  InitArcFile(Win(archive).c_str());
  Entries e;
  Masks all({});
  BuildArcFileList(&e.list, &all);
  DoneArcFile();
  for (auto* r = e.list.first; r; r = r->next)
    if (name == r->name) return r->size | std::uint64_t{r->sizeHigh} << 32;
  return ~std::uint64_t{0};
}

// Archives of GNU tar (pax, and sparse members in each of its forms) and of Python's tarfile
// (pax and GNU forms: long names, long link targets, UTF-8 names) extract completely and byte
// for byte as the peer extracts them.
TEST_F(TarEngine, PeerArchivesExtractAsThePeerExtractsThem) {
  ZK_REQUIRE_TOOL("tar");
  ZK_REQUIRE_TOOL("bsdtar");
  ZK_REQUIRE_TOOL("python3");
  fs::path in = tmp_.path() / "in";
  std::string longFile = std::string(120, 'L') + ".txt";
  std::string longPath = std::string(40, 'a') + "/" + std::string(110, 'b') + "/" + std::string(20, 'c');
  MakeFiles(in, {{"plain.txt", {'p', '\n'}},
                 {longFile, zktest::RandomBytes(1500, 31)},
                 {longPath, zktest::RandomBytes(600, 32)},
                 {"Gr\xC3\xBC\xC3\x9F" "e.txt", {'g'}},
                 {"sub/inner", zktest::RandomBytes(512, 33)}});
  fs::create_directories(in / "emptydir");
  MakeSparseFile(in / "sparse");
  ZK_REQUIRE_LINK(zktest::MakeSymlink(std::string(150, 't'), in / "link"));
  const std::string plainSet = "plain.txt " + longFile + " " + std::string(40, 'a') +
                               " Gr\xC3\xBC\xC3\x9F" "e.txt sub emptydir link";
  auto python = [&](const char* format, const fs::path& a) {
    // A global header in front (a pax one in the GNU form too).
    return "python3 -c 'import tarfile,sys; t=tarfile.open(sys.argv[1],\"w\",format=tarfile." +
           std::string(format) + ",pax_headers={\"comment\":\"g\"}); [t.add(n) for n in sys.argv[2:]]; t.close()' '" +
           a.string() + "' " + plainSet;
  };
  struct Case {
    const char* what;
    std::string make;  // with the archive's path for A
    const char* peer;
    bool sparse;
  } cases[] = {
      {"gnu-posix", "tar --format=posix -cf A " + plainSet, "tar", false},
      {"gnu-sparse-S", "tar --format=gnu -S -cf A sparse plain.txt", "tar", true},
      {"gnu-sparse-0.0", "tar --format=posix --sparse-version=0.0 -S -cf A sparse plain.txt", "tar", true},
      {"gnu-sparse-0.1", "tar --format=posix --sparse-version=0.1 -S -cf A sparse plain.txt", "tar", true},
      {"gnu-sparse-1.0", "tar --format=posix --sparse-version=1.0 -S -cf A sparse plain.txt", "tar", true},
      {"python-pax", "PAX_FORMAT", "bsdtar", false},
      {"python-gnu", "GNU_FORMAT", "bsdtar", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path archive = tmp_.path() / (std::string(c.what) + ".tar");
    std::string make = c.make;
    if (make.find(' ') == std::string::npos) {
      make = python(c.make.c_str(), archive);
    } else {
      make.replace(make.find(" A "), 3, " '" + archive.string() + "' ");
    }
    ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && " + make), 0);
    if (c.sparse) {
      // The peer stored the holes as holes.
      EXPECT_LT(fs::file_size(archive), 100000u);
      EXPECT_EQ(ListedSize(archive, "sparse"), 1000000u);
    }
    fs::path peer = tmp_.path() / (std::string("peer-") + c.what);
    fs::create_directories(peer);
    ASSERT_EQ(zktest::Run(std::string(c.peer) + " -xf '" + archive.string() + "' -C '" +
                          peer.string() + "'"),
              0);
    fs::path ours = tmp_.path() / (std::string("ours-") + c.what);
    EXPECT_EQ(Extract(archive, ours), 0);
    auto want = RegularFiles(peer);
    auto got = RegularFiles(ours);
    EXPECT_GE(want.size(), 2u);
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [name, data] : want) {
      EXPECT_TRUE(got.count(name)) << name;
      EXPECT_TRUE(got[name] == data) << name;
    }
  }
}

// A delete takes an entry's pax header with it: the entries behind keep their own names for
// bsdtar, GNU tar and Python, and every other group stays byte for byte.
TEST_F(TarEngine, DeletesFromPaxArchivesKeepTheOtherNames) {
  ZK_REQUIRE_TOOL("tar");
  ZK_REQUIRE_TOOL("bsdtar");
  ZK_REQUIRE_TOOL("python3");
  fs::path in = tmp_.path() / "in";
  std::string gone = std::string(130, 'g') + ".txt", kept = std::string(140, 'k') + ".txt";
  std::map<std::string, Bytes> files = {{"first.txt", {'1'}},
                                        {gone, zktest::RandomBytes(700, 41)},
                                        {kept, zktest::RandomBytes(900, 42)},
                                        {"last.txt", {'2'}}};
  MakeFiles(in, files);
  const std::string order = "first.txt " + gone + " " + kept + " last.txt";
  const std::string pythonList =
      "python3 -c 'import tarfile,sys; print(\"\\n\".join(tarfile.open(sys.argv[1]).getnames()))' ";
  for (const char* maker : {"python", "gnu"}) {
    SCOPED_TRACE(maker);
    fs::path archive = tmp_.path() / (std::string(maker) + ".tar");
    std::string make = std::string(maker) == "python"
                           ? "python3 -c 'import tarfile,sys; t=tarfile.open(sys.argv[1],\"w\",pax_headers={\"comment\":\"g\"}); "
                             "[t.add(n) for n in sys.argv[2:]]; t.close()' '" + archive.string() + "' " + order
                           : "tar --format=posix -cf '" + archive.string() + "' " + order;
    ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && " + make), 0);
    auto before = Groups(archive);
    InitArcFile(Win(archive).c_str());
    Masks m({gone});
    DeleteFileMaskListArc(&m);
    EXPECT_EQ(GetArchiveStatus(), 0);
    DoneArcFile();
    auto after = Groups(archive);
    EXPECT_FALSE(after.count(gone));
    for (const std::string& k : {std::string("first.txt"), kept, std::string("last.txt")})
      EXPECT_TRUE(after[k] == before[k]) << k;
    EXPECT_EQ(fs::file_size(archive) % 10240, 0u);
    fs::path listing = tmp_.path() / "names";
    const std::string want = "first.txt\n" + kept + "\nlast.txt\n";
    for (const std::string& lister : {std::string("bsdtar -tf "), std::string("tar -tf "), pythonList}) {
      ASSERT_EQ(zktest::Run(lister + "'" + archive.string() + "' >'" + listing.string() + "'"), 0)
          << lister;
      Bytes text = zktest::ReadFile(listing);
      EXPECT_EQ(std::string(text.begin(), text.end()), want) << lister;
    }
    fs::path out = tmp_.path() / (std::string("bsdtar-") + maker);
    fs::create_directories(out);
    ASSERT_EQ(zktest::Run("bsdtar -xf '" + archive.string() + "' -C '" + out.string() + "'"), 0);
    EXPECT_TRUE(zktest::ReadFile(out / kept) == files[kept]);
    // The rest deleted: a global header alone keeps no archive.
    InitArcFile(Win(archive).c_str());
    Masks all({"*.*"});
    DeleteFileMaskListArc(&all);
    EXPECT_EQ(GetArchiveStatus(), 0);
    DoneArcFile();
    EXPECT_FALSE(fs::exists(archive));
  }
}

// Archives are written in whole records of 10,240 bytes, new, updated and after a delete, and
// GNU tar's own delete works on them.
TEST_F(TarEngine, WrittenArchivesAreWholeRecords) {
  ZK_REQUIRE_TOOL("tar");
  ASSERT_EQ(CreateSample(), 0);
  EXPECT_EQ(fs::file_size(archive_) % 10240, 0u);
  WriteText(src_ / "new.txt", std::string(10000, 'n'));
  InitArcFile(Win(archive_).c_str());
  SetInputPath(Win(src_).c_str());
  Masks add({"new.txt"});
  CompressFileMaskListArc(&add);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  EXPECT_EQ(fs::file_size(archive_) % 10240, 0u);
  InitArcFile(Win(archive_).c_str());
  Masks gone({"a.txt"});
  DeleteFileMaskListArc(&gone);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  EXPECT_EQ(fs::file_size(archive_) % 10240, 0u);
  ASSERT_EQ(zktest::Run("tar --delete -f '" + archive_.string() + "' empty.txt"), 0);
  fs::path out = tmp_.path() / "gnu-out";
  fs::create_directories(out);
  ASSERT_EQ(zktest::Run("tar -xf '" + archive_.string() + "' -C '" + out.string() + "'"), 0);
  auto files = SampleFiles();
  EXPECT_EQ(zkeng::FilesBelow(out), (std::vector<std::string>{".profile", "new.txt", "sub/deep.bin", "sub/x.y.z"}));
  EXPECT_EQ(zktest::ReadFile(out / "sub" / "deep.bin"), files["sub/deep.bin"]);
  EXPECT_EQ(zktest::ReadFile(out / "new.txt").size(), 10000u);
}

// A cut archive is damaged: listing and extraction say so (the entries before the cut are
// listed and come out), and an add or a delete is refused with the archive as it was.
TEST_F(TarEngine, CutArchiveIsDamageAndIsNotChanged) {
  ASSERT_EQ(CreateSample(), 0);
  const Bytes whole = zktest::ReadFile(archive_);
  // a.txt, empty.txt and .profile take 2560 bytes; sub\deep.bin's header and data follow.
  for (std::size_t cut : {std::size_t{2560 + 100}, std::size_t{20000}}) {
    SCOPED_TRACE(cut);
    const Bytes cutBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    zktest::WriteFile(archive_, cutBytes);
    ArchiveStatus st;
    EXPECT_EQ(List(archive_, &st), (std::vector<std::string>{"a.txt", "empty.txt", ".profile"}));
    EXPECT_EQ(st, 9964);
    fs::path out = tmp_.path() / ("out" + std::to_string(cut));
    EXPECT_EQ(Extract(archive_, out), 9964);
    EXPECT_EQ(zkeng::FilesBelow(out), (std::vector<std::string>{".profile", "a.txt", "empty.txt"}));
    WriteText(src_ / "new.txt", "new");
    for (bool update : {true, false}) {
      InitArcFile(Win(archive_).c_str());
      SetInputPath(Win(src_).c_str());
      Masks m({update ? "new.txt" : "a.txt"});
      if (update)
        CompressFileMaskListArc(&m);
      else
        DeleteFileMaskListArc(&m);
      EXPECT_EQ(GetArchiveStatus(), 9964) << update;
      DoneArcFile();
      EXPECT_TRUE(zktest::ReadFile(archive_) == cutBytes) << update;
      EXPECT_TRUE(TempLeftovers(tmp_.path()).empty());
    }
  }
}

// Names as the system holds them: written as UTF-8 (characters of the ANSI code page that the
// OEM one lacks included), read as UTF-8 where they are, else as OEM.
TEST_F(TarEngine, NamesTakeTheSystemsForm) {
  ZK_REQUIRE_TOOL("tar");
  ZK_REQUIRE_TOOL("bsdtar");
  const std::string utf8 = "\xE2\x82\xAC" "uro\xE2\x80\x93\xE2\x80\x9E.txt";  // euro, en dash, low quote
  const std::string ansi = "\x80uro\x96\x84.txt";
  zktest::WriteFile(src_ / utf8, {'e'});
  fs::path ours = tmp_.path() / "ours.tar";
  ASSERT_EQ(Create(ours, src_, {ansi, "a.txt"}), 0);
  EXPECT_EQ(List(ours), (std::vector<std::string>{ansi, "a.txt"}));
  fs::path listing = tmp_.path() / "names";
  ASSERT_EQ(zktest::Run("tar -tf '" + ours.string() + "' >'" + listing.string() + "'"), 0);
  Bytes text = zktest::ReadFile(listing);
  EXPECT_EQ(std::string(text.begin(), text.end()), utf8 + "\na.txt\n");
  fs::path out = tmp_.path() / "bsdtar-out";
  fs::create_directories(out);
  ASSERT_EQ(zktest::Run("bsdtar -xf '" + ours.string() + "' -C '" + out.string() + "'"), 0);
  EXPECT_EQ(zktest::ReadFile(out / utf8), Bytes{'e'});

  // Read: GNU tar's UTF-8 names, an old archive's OEM name (0x81 is u-umlaut there), a drive
  // prefix without a backslash.
  fs::path in = tmp_.path() / "gnu";
  MakeFiles(in, {{"Gr\xC3\xBC\xC3\x9F" "e.txt", {'g'}}});
  fs::path gnu = tmp_.path() / "gnu.tar";
  ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && tar -cf '" + gnu.string() + "' *"), 0);
  EXPECT_EQ(List(gnu), std::vector<std::string>{"Gr\xFC\xDF" "e.txt"});
  fs::path gnuOut = tmp_.path() / "gnu-out";
  EXPECT_EQ(Extract(gnu, gnuOut), 0);
  EXPECT_EQ(zktest::ReadFile(gnuOut / "Gr\xC3\xBC\xC3\x9F" "e.txt"), Bytes{'g'});
  WriteArchive(archive_, {{"\x81" "ber.txt", "o"}, {"Z:name", "z"}});
  EXPECT_EQ(List(archive_), (std::vector<std::string>{"\xFC" "ber.txt", "name"}));
  fs::path oldOut = tmp_.path() / "old-out";
  EXPECT_EQ(Extract(archive_, oldOut), 0);
  EXPECT_EQ(zktest::ReadFile(oldOut / "\xC3\xBC" "ber.txt"), Bytes{'o'});
  EXPECT_EQ(zktest::ReadFile(oldOut / "name"), Bytes{'z'});
}

TEST_F(TarEngine, UpdateAndDeleteKeepTheOtherMembers) {
  ZK_REQUIRE_TOOL("tar");
  fs::path in = tmp_.path() / "gnu";
  MakeFiles(in, {{"keep1.txt", zktest::RandomBytes(1000, 1)},
                 {"dir/keep2.bin", zktest::RandomBytes(513, 2)},
                 {"old.txt", {'o'}}});
  ZK_REQUIRE_LINK(zktest::MakeSymlink("keep1.txt", in / "link"));
  ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && tar -cf '" + archive_.string() +
                        "' keep1.txt dir link old.txt"),
            0);
  auto before = Groups(archive_);
  WriteText(in / "old.txt", "replaced");
  WriteText(in / "new.txt", "new file");

  InitArcFile(Win(archive_).c_str());
  ASSERT_EQ(GetArchiveStatus(), 0);
  SetInputPath(Win(in).c_str());
  Masks add({"old.txt", "new.txt"});
  CompressFileMaskListArc(&add);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  auto after = Groups(archive_);
  for (const char* k : {"keep1.txt", "dir\\keep2.bin", "#0", "#1"}) {
    ASSERT_TRUE(before.count(k) && after.count(k)) << k;
    EXPECT_EQ(after[k], before[k]) << k;
  }
  EXPECT_TRUE(EndsWithTwoZeroBlocks(zktest::ReadFile(archive_)));
  EXPECT_TRUE(TempLeftovers(tmp_.path()).empty());
  fs::path out = tmp_.path() / "gnu-out";
  fs::create_directories(out);
  ASSERT_EQ(zktest::Run("tar -xf '" + archive_.string() + "' -C '" + out.string() + "'"), 0);
  EXPECT_EQ(zktest::ReadFile(out / "old.txt"), Bytes({'r', 'e', 'p', 'l', 'a', 'c', 'e', 'd'}));
  EXPECT_EQ(zktest::ReadFile(out / "new.txt").size(), 8u);
  EXPECT_TRUE(fs::is_symlink(out / "link"));

  InitArcFile(Win(archive_).c_str());
  Masks gone({"keep1.txt"});
  DeleteFileMaskListArc(&gone);
  ASSERT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  auto deleted = Groups(archive_);
  EXPECT_FALSE(deleted.count("keep1.txt"));
  for (const char* k : {"dir\\keep2.bin", "#0", "#1", "old.txt", "new.txt"})
    EXPECT_EQ(deleted[k], after[k]) << k;
  if (zktest::NeedTool("7zz")) {
    EXPECT_EQ(zktest::Run("7zz t '" + archive_.string() + "' >/dev/null 2>&1"), 0);
  }

  // A mask that matches nothing changes nothing.
  Bytes unchanged = zktest::ReadFile(archive_);
  InitArcFile(Win(archive_).c_str());
  Masks none({"nothing.here"});
  DeleteFileMaskListArc(&none);
  EXPECT_EQ(GetArchiveStatus(), 9906);
  DoneArcFile();
  EXPECT_EQ(zktest::ReadFile(archive_), unchanged);
}

TEST_F(TarEngine, DeletingEveryEntryRemovesTheArchive) {
  ASSERT_EQ(Create(archive_, src_, {"a.txt", "empty.txt"}), 0);
  InitArcFile(Win(archive_).c_str());
  Masks all({"*.*"});
  DeleteFileMaskListArc(&all);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  EXPECT_FALSE(fs::exists(archive_));
}

TEST_F(TarEngine, WriteFailuresLeaveTheArchiveAsItWas) {
  ASSERT_EQ(CreateSample(), 0);
  Bytes original = zktest::ReadFile(archive_);
  WriteText(src_ / "a.txt", "changed");
  struct Case {
    platform::Fault fault;
    int nth;
    ArchiveStatus status;
  } cases[] = {{platform::Fault::Write, 1, 101}, {platform::Fault::ShortWrite, 1, 101},
               {platform::Fault::Rename, 1, 5},     {platform::Fault::Open, 2, 5},
               {platform::Fault::Open, 3, 5}};
  for (const auto& c : cases) {
    for (bool update : {true, false}) {
      InitArcFile(Win(archive_).c_str());
      ASSERT_EQ(GetArchiveStatus(), 0);
      SetInputPath(Win(src_).c_str());
      Masks m({"a.txt"});
      platform::ArmFault(c.fault, c.nth);
      if (update)
        CompressFileMaskListArc(&m);
      else
        DeleteFileMaskListArc(&m);
      platform::ClearFaults();
      EXPECT_EQ(GetArchiveStatus(), c.status) << int(c.fault) << " " << c.nth << " " << update;
      DoneArcFile();
      EXPECT_EQ(zktest::ReadFile(archive_), original) << int(c.fault) << " " << c.nth;
      EXPECT_TRUE(TempLeftovers(tmp_.path()).empty());
    }
  }
  // A new archive that fails is not left behind.
  fs::path fresh = tmp_.path() / "fresh.tar";
  platform::ArmFault(platform::Fault::Write, 1);
  EXPECT_EQ(Create(fresh, src_, {"a.txt", "sub\\deep.bin"}), 101);
  platform::ClearFaults();
  EXPECT_FALSE(fs::exists(fresh));
}

std::vector<std::string> g_reported;  // names the file-name callback was given
void OnAdd(void*, const char*, const char* stored) { g_reported.push_back(stored); }

// Names of up to 255 characters that split at a '/' go into the ustar prefix form, which GNU
// tar and bsdtar read; a longer name, or one that does not split, is left out with 9963 after
// its name was reported, and the other files are written.
TEST_F(TarEngine, LongNamesInTheUstarFormAndRefusedNames) {
  std::string n100(96, 'n'), n101(97, 'n');
  std::string n150 = std::string(70, 'd') + "\\" + std::string(79, 'e');
  std::string n200 = std::string(120, 'p') + "\\" + std::string(60, 'q') + "\\" + std::string(18, 'r');
  std::map<std::string, Bytes> files = {{n100 + ".txt", {'a'}},
                                        {n150, zktest::RandomBytes(700, 1)},
                                        {n200, zktest::RandomBytes(30, 2)}};
  for (const auto& [name, data] : files) {
    std::string host = name;
    for (char& c : host)
      if (c == '\\') c = '/';
    MakeFiles(src_, {{host, data}});
  }
  MakeFiles(src_, {{n101 + ".txt", {'b'}}});
  fs::path ok = tmp_.path() / "ok.tar";
  ASSERT_EQ(Create(ok, src_, {n100 + ".txt", n150, n200}), 0);
  EXPECT_EQ(List(ok), (std::vector<std::string>{n100 + ".txt", n150, n200}));
  for (const char* tool : {"tar", "bsdtar"}) {
    if (!zktest::NeedTool(tool)) continue;
    fs::path out = tmp_.path() / (std::string("peer-") + tool);
    fs::create_directories(out);
    ASSERT_EQ(zktest::Run(std::string(tool) + " -xf '" + ok.string() + "' -C '" + out.string() +
                          "' 2>&1"),
              0);
    for (const auto& [name, data] : files) {
      std::string host = name;
      for (char& c : host)
        if (c == '\\') c = '/';
      EXPECT_EQ(zktest::ReadFile(out / host), data) << tool << " " << host.size();
    }
  }

  // 101 characters without a '/': no header holds it. The other file is written all the same.
  fs::path mixed = tmp_.path() / "mixed.tar";
  g_reported.clear();
  CreateArcFile(Win(mixed).c_str());
  SetSetFileNameProc(nullptr, OnAdd);
  SetInputPath(Win(src_).c_str());
  Masks m({"a.txt", n101 + ".txt"});
  CompressFileMaskListArc(&m);
  EXPECT_EQ(GetArchiveStatus(), 9963);
  DoneArcFile();
  EXPECT_EQ(g_reported, (std::vector<std::string>{"\\a.txt", "\\" + n101 + ".txt"}));
  EXPECT_EQ(List(mixed), std::vector<std::string>{"a.txt"});
  // A file whose path below the input folder is longer than 260 characters is left out in the
  // same way, in a new archive and in an update, though its name fits a header; it is not
  // reported (no caller's path buffer holds it).
  std::string deep = std::string(120, 'u') + "\\" + std::string(110, 'v') + "\\x.txt";
  ASSERT_GT(Win(src_).size() + 1 + deep.size(), 260u);
  fs::path deepTar = tmp_.path() / "deep.tar";
  g_reported.clear();
  CreateArcFile(Win(deepTar).c_str());
  SetSetFileNameProc(nullptr, OnAdd);
  SetInputPath(Win(src_).c_str());
  Masks withDeep({"a.txt", deep});
  CompressFileMaskListArc(&withDeep);
  EXPECT_EQ(GetArchiveStatus(), 9963);
  DoneArcFile();
  EXPECT_EQ(g_reported, std::vector<std::string>{"\\a.txt"});
  EXPECT_EQ(List(deepTar), std::vector<std::string>{"a.txt"});
  InitArcFile(Win(deepTar).c_str());
  SetInputPath(Win(src_).c_str());
  Masks onlyDeep({deep});
  CompressFileMaskListArc(&onlyDeep);
  EXPECT_EQ(GetArchiveStatus(), 9963);
  DoneArcFile();
  EXPECT_EQ(List(deepTar), std::vector<std::string>{"a.txt"});
  // Every name refused: no archive.
  fs::path none = tmp_.path() / "none.tar";
  EXPECT_EQ(Create(none, src_, {n101 + ".txt"}), 9963);
  EXPECT_FALSE(fs::exists(none));
  // A relative path of 160 characters leaves no prefix of at most 155 to split at; 256
  // characters are too many for either form.
  SetRelativePath(std::string(160, 'r').c_str());
  EXPECT_EQ(Create(none, src_, {"a.txt"}), 9963);
  EXPECT_FALSE(fs::exists(none));
  SetRelativePath((std::string(154, 'r') + "\\" + std::string(95, 's')).c_str());
  EXPECT_EQ(Create(none, src_, {"a.txt"}), 9963);
  EXPECT_FALSE(fs::exists(none));
  // 255 characters that split after the 154th.
  SetRelativePath((std::string(154, 'r') + "\\" + std::string(94, 's')).c_str());
  EXPECT_EQ(Create(none, src_, {"a.txt"}), 0);
  EXPECT_EQ(List(none), std::vector<std::string>{std::string(154, 'r') + "\\" +
                                                 std::string(94, 's') + "\\a.txt"});
  SetRelativePath("");

  // An update with a file whose name fits no header of ours keeps the old entry of that name
  // (here one GNU tar wrote with a long-name record).
  if (!zktest::NeedTool("tar")) return;
  ASSERT_EQ(zktest::Run("cd '" + src_.string() + "' && tar --format=gnu -cf '" +
                        archive_.string() + "' a.txt " + n101 + ".txt"),
            0);
  auto before = Groups(archive_);
  InitArcFile(Win(archive_).c_str());
  SetInputPath(Win(src_).c_str());
  Masks add({n101 + ".txt"});
  CompressFileMaskListArc(&add);
  EXPECT_EQ(GetArchiveStatus(), 9963);
  DoneArcFile();
  auto after = Groups(archive_);
  EXPECT_EQ(after[n101 + ".txt"], before[n101 + ".txt"]);
  EXPECT_EQ(after["a.txt"], before["a.txt"]);
}

// Names as GNU tar writes them ("./x" from "tar -cf x.tar .", "../x" with -P, several dots,
// names of 150 and 300 characters) and old-style folder entries (no type, name ending '/'),
// listed and extracted as the engine's name rules say. Folders come out, with their chain,
// even below an output folder that does not exist yet.
TEST_F(TarEngine, NamesFromGnuTarListAndExtractAsStated) {
  ZK_REQUIRE_TOOL("tar");
  std::string n150 = std::string(70, 'd') + "/" + std::string(79, 'e');
  std::string n300 = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(98, 'c');
  fs::path in = tmp_.path() / "gnu";
  MakeFiles(in, {{"x", {'1'}}, {"a.b.c", {'2'}}, {n150, {'3'}}, {n300, {'4'}}, {"sub/y", {'5'}}});
  fs::path archive = tmp_.path() / "gnu.tar";
  ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && tar --format=gnu -cf '" + archive.string() +
                        "' ./x a.b.c " + n150 + " " + n300 + " && cd sub && tar -P -rf '" +
                        archive.string() + "' ../sub/y"),
            0);
  // Old-style folder entries behind them.
  Bytes a = zktest::ReadFile(archive);
  while (a.size() >= 512 && std::all_of(a.end() - 512, a.end(), [](unsigned char b) { return !b; }))
    a.resize(a.size() - 512);
  for (const char* folder : {"old/", "old/inner/"}) {
    Bytes h(512);
    ASSERT_TRUE(tar::BuildTarHeader(h.data(), folder, 0755, 0, 0, 0, 1000000000));
    h[156] = 0;
    tar::WriteOctalField(tar::TarHeaderSum(h.data()), 8, reinterpret_cast<char*>(h.data()) + 148);
    h[154] = 0;
    a.insert(a.end(), h.begin(), h.end());
  }
  zktest::WriteFile(archive, a);

  std::string local150 = n150, cut300 = n300.substr(0, 255);
  for (char& c : local150)
    if (c == '/') c = '\\';
  for (char& c : cut300)
    if (c == '/') c = '\\';
  InitArcFile(Win(archive).c_str());
  ASSERT_EQ(GetArchiveStatus(), 0);
  Entries e;
  Masks all({});
  BuildArcFileList(&e.list, &all);
  DoneArcFile();
  struct Listed {
    std::string name;
    bool folder;
  };
  std::vector<Listed> want = {{"x", false},       {"a_b.c", false},  {local150, false},
                              {cut300, false},    {"sub\\y", false}, {"old\\", true},
                              {"old\\inner\\", true}};
  std::vector<Listed> got;
  for (auto* r = e.list.first; r; r = r->next) got.push_back({r->name, (r->attributes & 0x10) != 0});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].folder, want[i].folder) << want[i].name;
  }

  // The 300-character name cannot be made: 9963 for it, every other entry comes out.
  fs::path out = tmp_.path() / "not" / "there" / "yet";
  EXPECT_EQ(Extract(archive, out), 9963);
  EXPECT_EQ(zkeng::FilesBelow(out), (std::vector<std::string>{"a_b.c", n150, "sub/y", "x"}));
  EXPECT_TRUE(fs::is_directory(out / "old" / "inner"));
  // Without paths no folder is made, and the long name's file name is all that counts.
  fs::path flat = tmp_.path() / "flat";
  EXPECT_EQ(Extract(archive, flat, false), 0);
  EXPECT_FALSE(fs::exists(flat / "old"));
  EXPECT_TRUE(fs::exists(flat / "y"));
  EXPECT_EQ(zktest::ReadFile(flat / std::string(98, 'c')), Bytes{'4'});
}

// A name of 256 characters (ustar prefix and name, as GNU tar splits it) is listed cut to what a
// record holds and made whole wherever the output folder leaves room for it: here the current
// folder (an empty output path). Below a named folder the path passes 260 characters: 9963 for
// that entry alone.
TEST_F(TarEngine, NamesLongerThanARecordHoldsAreMadeWhole) {
  ZK_REQUIRE_TOOL("tar");
  const std::string n256 = std::string(155, 'p') + "/" + std::string(100, 'q');
  fs::path in = tmp_.path() / "long";
  MakeFiles(in, {{n256, {'L'}}, {"ok.txt", {'k'}}});
  fs::path archive = tmp_.path() / "long.tar";
  ASSERT_EQ(zktest::Run("cd '" + in.string() + "' && tar --format=ustar -cf '" + archive.string() +
                        "' " + n256 + " ok.txt"),
            0);
  std::string cut = n256.substr(0, 255);
  std::replace(cut.begin(), cut.end(), '/', '\\');
  EXPECT_EQ(List(archive), (std::vector<std::string>{cut, "ok.txt"}));
  fs::path here = tmp_.path() / "here";
  fs::create_directories(here);
  const fs::path saved = fs::current_path();
  fs::current_path(here);
  SetOutputPath("");
  arOptionsOn(arOptKeepPaths);
  InitArcFile(Win(archive).c_str());
  Masks m({"*.*"});
  ExtractFileMaskListArc(&m);
  ArchiveStatus rc = GetArchiveStatus();
  DoneArcFile();
  arOptionsOff(arOptKeepPaths);
  fs::current_path(saved);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(zktest::ReadFile(here / n256), Bytes{'L'});
  EXPECT_EQ(zktest::ReadFile(here / "ok.txt"), Bytes{'k'});
  fs::path out = tmp_.path() / "out";
  EXPECT_EQ(Extract(archive, out), 9963);
  EXPECT_EQ(zkeng::FilesBelow(out), std::vector<std::string>{"ok.txt"});
}

TEST_F(TarEngine, NamesNeverLeaveTheOutputFolder) {
  WriteArchive(archive_, {{"../../evil1.txt", "1"},
                          {"/abs/evil2.txt", "2"},
                          {"a/../../../evil3.txt", "3"},
                          {"C:/evil4.txt", "4"},
                          {"\\\\srv\\share\\evil5.txt", "5"},
                          {"ok/fine.txt", "6"}});
  fs::path out = tmp_.path() / "deep" / "inner";
  Extract(archive_, out);
  for (const auto& f : zkeng::FilesBelow(tmp_.path())) {
    if (f.rfind("src/", 0) == 0 || f == "t.tar") continue;
    EXPECT_EQ(f.rfind("deep/inner/", 0), 0u) << f;
  }
  EXPECT_TRUE(fs::exists(out / "ok" / "fine.txt"));
}

TEST_F(TarEngine, EntryFailuresAreReportedAndExtractionGoesOn) {
  std::string big(2000, 'b');
  WriteArchive(archive_, {{"first.txt", "one"}, {"cut.bin", big}}, true);
  fs::path out = tmp_.path() / "out";
  EXPECT_EQ(Extract(archive_, out), 9964);  // a cut archive is damaged
  EXPECT_EQ(zktest::ReadFile(out / "first.txt"), Bytes({'o', 'n', 'e'}));
  EXPECT_FALSE(fs::exists(out / "cut.bin"));  // not left behind half written
}

TEST_F(TarEngine, DamagedMiddleIsNotDroppedByUpdateOrDelete) {
  WriteArchive(archive_, {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
  Bytes a = zktest::ReadFile(archive_);
  a[1024 + 3] ^= 0x55;  // the header of two.txt no longer passes its checksum
  zktest::WriteFile(archive_, a);
  EXPECT_EQ(List(archive_), std::vector<std::string>{"one.txt"});
  for (bool update : {true, false}) {
    InitArcFile(Win(archive_).c_str());
    SetInputPath(Win(src_).c_str());
    Masks m({update ? "a.txt" : "one.txt"});
    if (update)
      CompressFileMaskListArc(&m);
    else
      DeleteFileMaskListArc(&m);
    EXPECT_EQ(GetArchiveStatus(), 9972) << update;
    DoneArcFile();
    EXPECT_EQ(zktest::ReadFile(archive_), a);
  }
}

TEST_F(TarEngine, OpeningAndSelection) {
  ArchiveStatus st;
  InitArcFile(Win(tmp_.path() / "missing.tar").c_str());
  EXPECT_EQ(GetArchiveStatus(), 2);
  WriteText(tmp_.path() / "not.tar", std::string(600, 'z'));
  InitArcFile(Win(tmp_.path() / "not.tar").c_str());
  EXPECT_EQ(GetArchiveStatus(), 9972);
  ASSERT_EQ(CreateSample(), 0);
  CreateArcFile(Win(archive_).c_str());
  EXPECT_EQ(GetArchiveStatus(), 5);
  // Masks pick entries; an archive with the end blocks lists the same as one without.
  InitArcFile(Win(archive_).c_str());
  Entries e;
  Masks sub({"sub\\*.*"});
  BuildArcFileList(&e.list, &sub);
  EXPECT_EQ(e.Names(), (std::vector<std::string>{"sub\\deep.bin", "sub\\x_y.z"}));
  DoneArcFile();
  Bytes a = zktest::ReadFile(archive_);
  a.resize(a.size() - 1024);
  fs::path bare = tmp_.path() / "bare.tar";
  zktest::WriteFile(bare, a);
  EXPECT_EQ(List(bare, &st), List(archive_));
  EXPECT_EQ(st, 0);
  // Update takes an archive without the end blocks too, and closes it with them.
  zktest::WriteFile(src_ / "new.txt", {'n'});
  InitArcFile(Win(bare).c_str());
  SetInputPath(Win(src_).c_str());
  Masks add({"new.txt"});
  CompressFileMaskListArc(&add);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  EXPECT_TRUE(EndsWithTwoZeroBlocks(zktest::ReadFile(bare)));
  EXPECT_EQ(List(bare).size(), 6u);
  InitArcFile(Win(archive_).c_str());
  Entries none;
  Masks nomatch({"zzz.*"});
  BuildArcFileList(&none.list, &nomatch);
  EXPECT_EQ(GetArchiveStatus(), 9906);
  EXPECT_EQ(none.list.count, 0);
  TestArc();
  EXPECT_EQ(GetArchiveStatus(), 32770);
  DoneArcFile();
}

TEST_F(TarEngine, NoInputPathStoresTheFileNameOnly) {
  fs::path archive = tmp_.path() / "flat.tar";
  CreateArcFile(Win(archive).c_str());
  arOptionsOn(arOptNoInputPath);
  Masks m({Win(src_ / "sub" / "deep.bin")});
  CompressFileMaskListArc(&m);
  EXPECT_EQ(GetArchiveStatus(), 0);
  DoneArcFile();
  arOptionsOff(arOptNoInputPath);
  EXPECT_EQ(List(archive), std::vector<std::string>{"deep.bin"});
}

struct Answers {
  int replace = 0;
  int progressCalls = 0;
  int cancelAt = -1;
  long long bytes = 0;
  int lastPercent = -1;
};

int ReplaceAnswer(void* user, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  return static_cast<Answers*>(user)->replace;
}
int ProgressAnswer(void* user, int percent, int bytes) {
  auto* a = static_cast<Answers*>(user);
  a->bytes += bytes;
  a->lastPercent = percent;
  return ++a->progressCalls == a->cancelAt ? 0 : 1;
}

TEST_F(TarEngine, ReplaceQuestionAndCancel) {
  ASSERT_EQ(CreateSample(), 0);
  fs::path out = tmp_.path() / "out";
  WriteText(out / "a.txt", "mine");
  Answers ans;
  SetOutputPath(Win(out).c_str());
  InitArcFile(Win(archive_).c_str());
  SetOkToReplaceProc(&ans, ReplaceAnswer);
  SetSetProgressProc(&ans, ProgressAnswer);
  ans.replace = 1;  // keep the existing file
  Masks a({"a.txt", "empty.txt"});
  ExtractFileMaskListArc(&a);
  EXPECT_EQ(GetArchiveStatus(), 0);
  EXPECT_EQ(zktest::ReadFile(out / "a.txt"), Bytes({'m', 'i', 'n', 'e'}));
  ans.replace = 2;
  ExtractFileMaskListArc(&a);
  EXPECT_EQ(GetArchiveStatus(), 2926);
  // The byte counts of one entry add up to its size.
  ans.replace = 0;
  ans.bytes = 0;
  Masks one({"sub\\deep.bin"});
  ExtractFileMaskListArc(&one);
  EXPECT_EQ(GetArchiveStatus(), 0);
  EXPECT_EQ(ans.bytes, 70000);
  EXPECT_EQ(ans.lastPercent, 100);
  ans.progressCalls = 0;
  ans.replace = 0;
  ans.cancelAt = 1;
  arOptionsOn(arOptKeepPaths);
  Masks deep({"sub\\deep.bin", "sub\\x.y.z"});
  ExtractFileMaskListArc(&deep);
  EXPECT_EQ(GetArchiveStatus(), 2926);
  EXPECT_FALSE(fs::exists(out / "sub" / "deep.bin"));
  DoneArcFile();
}

}  // namespace
