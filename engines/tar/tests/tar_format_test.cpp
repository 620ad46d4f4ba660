// Header fields, checksums, names and the header walk, without the engine around them.
#include <cstring>
#include <string>
#include <vector>

#include "tar_format.h"
#include "zk_test.h"

namespace {

using Block = std::vector<unsigned char>;

Block Header(const char* name, std::uint64_t size, char type = '0') {
  Block b(tar::kBlock);
  EXPECT_TRUE(tar::BuildTarHeader(b.data(), name, 0644, 0, 0, size, 1000));
  if (type != '0') {
    b[156] = static_cast<unsigned char>(type);
    tar::WriteOctalField(tar::TarHeaderSum(b.data()), 8, reinterpret_cast<char*>(b.data()) + 148);
    b[154] = 0;
  }
  return b;
}

void Append(Block& archive, const Block& header, const std::string& data) {
  archive.insert(archive.end(), header.begin(), header.end());
  archive.insert(archive.end(), data.begin(), data.end());
  archive.resize((archive.size() + 511) / 512 * 512, 0);
}

std::vector<tar::TarBlockInfo> Walk(const Block& archive) {
  tar::MemorySource src(archive.data(), archive.size());
  std::vector<tar::TarBlockInfo> out;
  tar::TarBlockInfo info;
  while (tar::ReadTarHeader(src, info) == 1) out.push_back(info);
  return out;
}

TEST(TarOctal, ParseCases) {
  struct Case {
    const char* field;
    int width;
    std::int64_t want;
  } cases[] = {
      {"0000644\0", 8, 0644},       {"   644 \0", 8, 0644},  {"        ", 8, -1},
      {"12x4    ", 8, -1},          {"\0\0\0\0\0\0\0\0", 8, 0}, {"77777777777 ", 12, 077777777777},
      {"  12 34  ", 8, 10},          {"\t17\0    ", 8, 15},
  };
  for (const auto& c : cases) EXPECT_EQ(tar::ParseOctalField(c.width, c.field), c.want) << c.field;
}

TEST(TarOctal, WriteRightAlignedAndCut) {
  char f[8];
  std::memset(f, 'x', sizeof f);
  tar::WriteOctalField(0644, 8, f);
  EXPECT_EQ(std::string(f, 8), std::string("   644 x"));
  tar::WriteOctalField(0, 8, f);
  EXPECT_EQ(std::string(f, 7), std::string("     0 "));
  tar::WriteOctalField(012345670, 8, f);  // 8 digits: only the low 6 fit
  EXPECT_EQ(std::string(f, 7), std::string("345670 "));
}

TEST(TarHeader, LayoutOfAWrittenHeader) {
  Block b = Header("dir/file.txt", 1, '0');
  const char* h = reinterpret_cast<const char*>(b.data());
  EXPECT_STREQ(h, "dir/file.txt");
  EXPECT_EQ(std::string(h + 100, 8), std::string("   644 \0", 8));
  EXPECT_EQ(std::string(h + 124, 12), std::string("          1 "));
  EXPECT_EQ(std::string(h + 136, 12), std::string("       1750 "));
  EXPECT_EQ(h[156], '0');
  EXPECT_EQ(std::string(h + 257, 8), std::string("ustar  \0", 8));
  EXPECT_EQ(std::string(h + 329, 8), std::string("000000 \0", 8));
  EXPECT_EQ(h[154], '\0');
  EXPECT_EQ(h[155], ' ');
  unsigned sum = 0;
  Block copy = b;
  std::memset(copy.data() + 148, ' ', 8);
  for (unsigned char c : copy) sum += c;
  EXPECT_EQ(tar::ParseOctalField(8, h + 148), static_cast<std::int64_t>(sum));
  EXPECT_TRUE(tar::TarChecksumOk(b.data()));
}

TEST(TarHeader, ChecksumComparedModulo256) {
  Block b = Header("a", 0);
  char* sum = reinterpret_cast<char*>(b.data()) + 148;
  std::int64_t v = tar::ParseOctalField(8, sum);
  tar::WriteOctalField(static_cast<std::uint64_t>(v + 256), 8, sum);
  EXPECT_TRUE(tar::TarChecksumOk(b.data()));
  tar::WriteOctalField(static_cast<std::uint64_t>(v + 1), 8, sum);
  EXPECT_FALSE(tar::TarChecksumOk(b.data()));
  Block zero(512, 0);
  EXPECT_TRUE(tar::TarChecksumOk(zero.data()));
}

TEST(TarHeader, NameLengthLimits) {
  Block b(512);
  std::string n100(100, 'n'), n101(101, 'n');
  ASSERT_TRUE(tar::BuildTarHeader(b.data(), n100.c_str(), 0644, 0, 0, 0, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 100), n100);
  auto entries = Walk(b);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries[0].name), n100);
  // A longer name with no '/' to split it is refused rather than cut; so are sizes beyond
  // 11 octal digits.
  EXPECT_FALSE(tar::BuildTarHeader(b.data(), n101.c_str(), 0644, 0, 0, 0, 0));
  EXPECT_FALSE(tar::BuildTarHeader(b.data(), "a", 0644, 0, 0, tar::kMaxSize + 1, 0));
  EXPECT_TRUE(tar::BuildTarHeader(b.data(), "a", 0644, 0, 0, tar::kMaxSize, 0));
}

// Names of 101 to 255 characters go into the ustar prefix and name fields, split at a '/'.
TEST(TarHeader, UstarPrefixForLongNames) {
  std::string d150(150, 'd'), d60(60, 'd'), f99(99, 'f'), f100(100, 'f'), f101(101, 'f');
  struct Case {
    std::string name;
    int split;  // -1: name field alone, -2: refused
  } cases[] = {
      {d150 + "/" + f99, 150},
      {d60 + "/" + d60 + "/" + f99, 121},   // the longest prefix that leaves the name room
      {std::string(155, 'p') + "/" + f99, 155},
      {std::string(156, 'p') + "/" + f99, -2},  // prefix field holds 155
      {d60 + "/" + f101, -2},                   // name field holds 100
      {"/" + f100, -2},                         // no prefix left
      {d150 + "/" + f100 + "x", -2},            // 256 characters
      {f100, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tar::UstarSplit(c.name.c_str()), c.split);
    Block b(512);
    bool built = tar::BuildTarHeader(b.data(), c.name.c_str(), 0644, 0, 0, 3, 0);
    EXPECT_EQ(built, c.split != -2);
    if (!built) continue;
    const char* magic = reinterpret_cast<const char*>(b.data() + 257);
    EXPECT_EQ(std::memcmp(magic, c.split < 0 ? "ustar  \0" : "ustar\0" "00", 8), 0);
    EXPECT_TRUE(tar::TarChecksumOk(b.data()));
    b.resize(2 * tar::kBlock, 0);  // the data block
    auto entries = Walk(b);
    ASSERT_EQ(entries.size(), 1u);
    std::string local = c.name;
    for (char& ch : local)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(entries[0].name, local);
    EXPECT_FALSE(entries[0].nameCut);
  }
}

TEST(TarNames, LocalForm) {
  struct Case {
    const char* stored;
    const char* local;
  } cases[] = {
      {"docs/readme.txt", "docs\\readme.txt"}, {"a.b.c", "a_b.c"},
      {"/etc/x", "etc\\x"},                    {"C:\\x\\y", "x\\y"},
      {"../x", "x"},                           {"..", ""},
      {"./sub/a.txt", "sub\\a.txt"},           {"a/./b/../c.d.e", "a\\b\\c_d.e"},
      {"./.profile", ".profile"},              {"dir/", "dir\\"},
      {".profile", ".profile"},                {"d.d/f", "d.d\\f"},
      {"", ""},                                {"C:", ""},
      {"Z:name", "name"},                      {"C:/x/y", "x\\y"},
      {"1:x", "1:x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tar::TarNameToLocal(c.stored), c.local) << c.stored;
  }
}

TEST(TarWalk, EntriesTypesAndEndBlocks) {
  Block a;
  Append(a, Header("one.txt", 1), "x");
  Append(a, Header("dir/", 0, '5'), "");
  Append(a, Header("link", 0, '2'), "");
  Append(a, Header("fifo", 0, '6'), "");
  Append(a, Header("two", 600), std::string(600, 'y'));
  Append(a, Header("old/", 0, '\0'), "");  // a folder as archives before ustar mark it
  // An old-style folder with a size: no data follow it, the next header comes at once.
  Append(a, Header("sized/", 600, '\0'), "");
  Append(a, Header("after", 0), "");
  Block withEnd = a;
  withEnd.resize(withEnd.size() + 1024, 0);
  auto plain = Walk(a);
  auto ended = Walk(withEnd);
  ASSERT_EQ(plain.size(), 8u);
  ASSERT_EQ(ended.size(), 10u);
  EXPECT_TRUE(ended[8].zero && ended[9].zero);
  EXPECT_TRUE(plain[6].folder);
  EXPECT_EQ(plain[6].size, 0);
  EXPECT_EQ(plain[6].end, plain[6].dataOffset);
  EXPECT_EQ(plain[7].name, "after");
  EXPECT_EQ(plain[5].name, "old\\");
  EXPECT_TRUE(plain[5].folder);
  EXPECT_TRUE(plain[1].folder);
  EXPECT_FALSE(plain[0].folder || plain[3].folder || plain[4].folder);
  EXPECT_EQ(plain[0].name, "one.txt");
  EXPECT_EQ(plain[0].size, 1);
  EXPECT_EQ(plain[0].end, 1024);
  EXPECT_EQ(plain[1].name, "");
  EXPECT_EQ(plain[2].name, "");
  EXPECT_EQ(plain[3].name, "fifo");
  EXPECT_FALSE(tar::IsFileType(plain[3].typeflag));
  EXPECT_EQ(plain[4].size, 600);
  EXPECT_EQ(plain[4].headerOffset, 4 * 512 + 512);
  EXPECT_EQ(plain[4].dataOffset, plain[4].headerOffset + 512);
}

// The walk's end: a block that is no header ends it; a source cut inside a header or its data,
// or one that fails, is told apart from the end.
TEST(TarWalk, DamageEndsTheWalk) {
  Block a;
  Append(a, Header("one", 3), "abc");
  Append(a, Header("two", 3), "abc");
  auto last = [](const Block& archive, std::size_t* count) {
    tar::MemorySource src(archive.data(), archive.size());
    tar::TarBlockInfo info;
    int rc;
    *count = 0;
    while ((rc = tar::ReadTarHeader(src, info)) == tar::kTarEntry) ++*count;
    return rc;
  };
  Block bad = a;
  bad[1024 + 10] ^= 1;  // second header's checksum fails
  Block huge = a;  // size field that is no number
  std::memcpy(huge.data() + 124, "zzzz", 4);
  tar::WriteOctalField(tar::TarHeaderSum(huge.data()), 8, reinterpret_cast<char*>(huge.data()) + 148);
  Block past;  // a size beyond the end of the data
  Append(past, Header("big", 077777777777), "");
  Block cutData(a.begin(), a.begin() + 1024 + 512 + 2);
  Block longCut;  // a long-name record with no header behind it
  Append(longCut, Header("././@LongLink", 5, 'L'), "long");
  struct Case {
    const char* what;
    Block archive;
    std::size_t entries;
    int rc;
  } cases[] = {
      {"whole", a, 2, tar::kTarEnd},
      {"checksum", bad, 1, tar::kTarEnd},
      {"size", huge, 0, tar::kTarEnd},
      {"short header", Block(a.begin(), a.begin() + 1024 + 100), 1, tar::kTarDamaged},
      {"short data", cutData, 1, tar::kTarDamaged},
      {"size past the end", past, 0, tar::kTarDamaged},
      {"record alone", longCut, 0, tar::kTarDamaged},
  };
  for (const auto& c : cases) {
    std::size_t n = 0;
    EXPECT_EQ(last(c.archive, &n), c.rc) << c.what;
    EXPECT_EQ(n, c.entries) << c.what;
  }
}

TEST(TarWalk, LongNameRecordsAndPrefix) {
  std::string longName(200, 'q');
  longName += ".txt";
  Block a;
  Append(a, Header("././@LongLink", longName.size() + 1, 'L'), longName + '\0');
  Append(a, Header(std::string(100, 'q').c_str(), 2), "hi");
  std::string tooLong(300, 'z');
  Append(a, Header("././@LongLink", tooLong.size() + 1, 'L'), tooLong + '\0');
  Append(a, Header("cut", 0), "");
  Block posix = Header("file.c", 0);
  std::memcpy(posix.data() + 257, "ustar\0" "00", 8);
  std::memcpy(posix.data() + 345, "some/dir", 8);
  tar::WriteOctalField(tar::TarHeaderSum(posix.data()), 8, reinterpret_cast<char*>(posix.data()) + 148);
  Append(a, posix, "");
  auto e = Walk(a);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].name, longName);
  EXPECT_EQ(e[0].headerOffset, 0);
  EXPECT_EQ(e[0].dataOffset, 1024 + 512);
  // Too long for an entry's name: read whole, marked as too long.
  EXPECT_EQ(e[1].name, tooLong);
  EXPECT_TRUE(e[1].nameCut);
  EXPECT_FALSE(e[0].nameCut);
  EXPECT_EQ(e[2].name, "some\\dir\\file.c");
  // Full prefix and name fields: 256 characters, read whole.
  Block full = Header("x", 0);
  std::memset(full.data(), 'n', 100);
  std::memcpy(full.data() + 257, "ustar\0" "00", 8);
  std::memset(full.data() + 345, 'p', 155);
  tar::WriteOctalField(tar::TarHeaderSum(full.data()), 8, reinterpret_cast<char*>(full.data()) + 148);
  auto f = Walk(full);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].name, std::string(155, 'p') + "\\" + std::string(100, 'n'));
}

TEST(TarWalk, SampleArchives) {
  ZK_REQUIRE_FIXTURE(gnu, "tar/test_compat_gtar_1.tar");
  auto listed = [](const std::filesystem::path& p) {
    std::vector<std::string> names;
    for (const auto& e : Walk(zktest::ReadFile(p)))
      if (!e.name.empty()) names.push_back(e.name);
    return names;
  };
  std::string digits;
  for (int i = 0; i < 20; ++i) digits += "1234567890";
  EXPECT_EQ(listed(gnu), std::vector<std::string>{digits});
  ZK_REQUIRE_FIXTURE(t, "tar/t.tar");
  EXPECT_EQ(listed(t), std::vector<std::string>{"t\\t.txt"});
  ZK_REQUIRE_FIXTURE(hard, "tar/test_compat_tar_hardlink_1.tar");
  EXPECT_EQ(listed(hard), std::vector<std::string>{"xmcd-3_3.2\\docs_d\\READMf"});
}

}  // namespace
