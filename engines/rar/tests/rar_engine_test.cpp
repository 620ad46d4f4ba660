// ZKRar32 through its exports: listing, comments, extraction, test, passwords, self-extractor
// heads, volume sets and damaged archives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tests/support/zk_test.h"
#include "frame/engine_api.h"
#include "platform/win.h"
#include "../../../tests/support/zk_engine_lib.h"
#include "../../../tests/support/zk_engine_ops.h"
#include "rar_test_util.h"

namespace fs = std::filesystem;
using rartest::Bytes;

namespace {

using Engine = zktest::EngineLib;

Engine& Rar() { return zktest::SharedEngine("ZKRar32.dll"); }

#define REQUIRE_ENGINE()                                        \
  ASSERT_NE(Rar().lib, nullptr) << "ZKRar32 not loaded";  \
  ASSERT_EQ(Rar().bound, 45)

using zktest::Listing;

// The entries with their comments.
Listing List(const std::string& archive, const std::vector<std::string>& masks = {}) {
  return zktest::List(Rar(), archive, masks, true);
}

// A sample read into memory, changed and written to a temporary file.
std::string CopyWith(const zktest::TempDir& dir, const fs::path& sample, const std::string& name,
                     const std::function<void(Bytes&)>& change = nullptr) {
  Bytes b = zktest::ReadFile(sample);
  if (change) change(b);
  fs::path p = dir.path() / name;
  zktest::WriteFile(p, b);
  return p.string();
}

// Callbacks.
struct Calls {
  std::string password;
  int passwordAnswer = 1;
  int passwordCalls = 0;
  int replaceAnswer = 0;
  int replaceCalls = 0;
  std::vector<std::string> names;
  std::string nextDiskFolder;
  int nextDiskCalls = 0;
  int nextDiskAnswer = 0;
  std::vector<int> nextDiskVolumes;
  std::vector<std::string> nextDiskAsked;  // the folder each question came with
  long long progressBytes = 0;
};

int ProgressProc(void* user, int, int bytes) {
  static_cast<Calls*>(user)->progressBytes += bytes;
  return 1;
}
int PasswordProc(void* user, char* buffer, const char*) {
  auto* c = static_cast<Calls*>(user);
  c->passwordCalls++;
  std::strncpy(buffer, c->password.c_str(), 249);
  return c->passwordAnswer;
}
int ReplaceProc(void* user, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  auto* c = static_cast<Calls*>(user);
  c->replaceCalls++;
  return c->replaceAnswer;
}
void NameProc(void* user, const char* name, const char*) {
  static_cast<Calls*>(user)->names.push_back(name);
}
int NextDiskProc(void* user, char* path, win::DWORD, int volume, int) {
  auto* c = static_cast<Calls*>(user);
  c->nextDiskCalls++;
  c->nextDiskVolumes.push_back(volume);
  c->nextDiskAsked.push_back(path);
  if (c->nextDiskAnswer != 0) return c->nextDiskAnswer;
  std::strcpy(path, c->nextDiskFolder.c_str());
  return 0;
}

struct ExtractOptions {
  std::string outDir;
  bool keepPaths = true;
  std::vector<std::string> masks;
  const char* cryptKey = nullptr;
  Calls* calls = nullptr;
  bool test = false;
};

ArchiveStatus Extract(const std::string& archive, const ExtractOptions& o) {
  zktest::ExtractOptions x;
  x.out = o.outDir;
  x.keepPaths = o.keepPaths;
  x.masks = o.masks;
  x.password = o.cryptKey;
  x.test = o.test;
  if (o.calls)
    x.onOpen = [&](zktest::EngineLib& e) {
      e.SetSetCryptKeyProc(o.calls, PasswordProc);
      e.SetOkToReplaceProc(o.calls, ReplaceProc);
      e.SetSetFileNameProc(o.calls, NameProc);
      e.SetGetNextDiskProc(o.calls, NextDiskProc);
      e.SetSetProgressProc(o.calls, ProgressProc);
    };
  return zktest::Extract(Rar(), archive, x);
}

std::uint32_t FileCrc(const fs::path& p) { return rartest::Crc32(zktest::ReadFile(p)); }

// The manifest's tables.
struct Expected {
  const char* name;  // as listed, '\' between folders
  bool dir;
  std::uint32_t size;
  std::uint32_t crc;
  int method;
  int version;
  bool encrypted;
  const char* comment;
};

struct SampleCase {
  const char* file;
  const char* password;
  const char* mainComment;
  bool extractable;  // every entry can be extracted by this engine
  std::vector<Expected> entries;
};

const std::vector<SampleCase>& Samples() {
  static const std::vector<SampleCase> s = {
      {"rar15-comment.rar", nullptr, "RARcomment -----", true,
       {{"FILE1.TXT", false, 7, 0xe27f07a9, 0x33, 15, false, "file1comment -----"},
        {"FILE2.TXT", false, 8, 0x3c4306f7, 0x30, 15, false, "file2comment -----"}}},
      {"Rar15.rar", nullptr, nullptr, true,
       {{"EXE\\", true, 0, 0, -1, 15, false, nullptr},
        {"EXE\\TEST.EXE", false, 45056, 0xcfb109c8, 0x33, 15, false, nullptr},
        {"JPG\\", true, 0, 0, -1, 15, false, nullptr},
        {"JPG\\TEST.JPG", false, 40372, 0x088814e3, 0x33, 15, false, nullptr},
        {"TECT.TXT", false, 15498, 0x9bd160fa, 0x33, 15, false, nullptr}}},
      {"BoatModernEnglish-regular-unpack15-dos.rar", nullptr, nullptr, true,
       {{"BOATMO~1.WAV", false, 56464, 0x82d2ed89, 0x35, 15, false, nullptr},
        {"LICENSE.TXT", false, 107, 0x8eaf20c4, 0x35, 15, false, nullptr}}},
      {"rar15-password-compressed.rar", "password", nullptr, true,
       {{"SECRET.TXT", false, 87, 0x967e05a2, 0x33, 15, true, nullptr}}},
      {"rar20-password-stored.rar", "password", nullptr, true,
       {{"SECRET.TXT", false, 87, 0x967e05a2, 0x30, 20, true, nullptr}}},
      {"test_v2.rar", nullptr, nullptr, true,
       {{"p0.bin", false, 16384, 0x10751aba, 0x30, 20, false, nullptr},
        {"p1.bin", false, 16384, 0x10751aba, 0x31, 20, false, nullptr},
        {"p2.bin", false, 16384, 0x10751aba, 0x32, 20, false, nullptr},
        {"p3.bin", false, 16384, 0x10751aba, 0x33, 20, false, nullptr},
        {"p4.bin", false, 16384, 0x10751aba, 0x34, 20, false, nullptr},
        {"p5.bin", false, 16384, 0x10751aba, 0x35, 20, false, nullptr},
        {"pMM.bin", false, 16384, 0x10751aba, 0x33, 20, false, nullptr}}},
      {"test_v2solid5.rar", nullptr, nullptr, true,
       {{"p5.bin", false, 16384, 0x10751aba, 0x35, 20, false, nullptr},
        {"p5_solid.bin", false, 16384, 0x10751aba, 0x35, 20, false, nullptr}}},
      {"BoatModernEnglish-audio-text-unpack20.rar", nullptr, nullptr, true,
       {{"BoatModernEnglish.wav", false, 56464, 0x82d2ed89, 0x35, 20, false, nullptr},
        {"LICENSE.txt", false, 107, 0x8eaf20c4, 0x30, 20, false, nullptr}}},
      {"rar202-comment-psw.rar", "password", "RARcomment", true,
       {{"FILE1.TXT", false, 7, 0x7a197dba, 0x33, 20, true, "file1comment"},
        {"FILE2.TXT", false, 7, 0x785fc3e3, 0x33, 20, true, "file2comment"}}},
      {"rar202-comment-nopsw.rar", nullptr, "RARcomment", true,
       {{"FILE1.TXT", false, 7, 0x7a197dba, 0x30, 20, false, "file1comment"},
        {"FILE2.TXT", false, 7, 0x785fc3e3, 0x30, 20, false, "file2comment"}}},
      {"Rar2.multi.rar", nullptr, nullptr, true,
       {{"exe\\", true, 0, 0, -1, 20, false, nullptr},
        {"jpg\\", true, 0, 0, -1, 20, false, nullptr},
        {"exe\\test.exe", false, 45056, 0xcfb109c8, 0x35, 20, false, nullptr},
        {"jpg\\test.jpg", false, 40372, 0x088814e3, 0x35, 20, false, nullptr},
        {nullptr, false, 15498, 0x9bd160fa, 0x35, 20, false, nullptr}}},
      {"testfile.rar3.wincon.sfx.exe", nullptr, nullptr, false,
       {{"testfile.txt", false, 12, 0x6ec18ffe, 0x30, 29, false, nullptr},
        {"acknow.txt", false, 4189, 0x4d56c79d, 0x35, 29, false, nullptr}}},
      {"rar2-unix-owner.rar", nullptr, nullptr, true,
       {{"file.txt", false, 4, 0x7e3265a8, 0x33, 20, false, nullptr}}},
      {"test_read_format_rar2_v20.rar", nullptr, nullptr, true,
       {{"clam.exe", false, 544, 0xef073cfd, 0x33, 20, false, nullptr}}},
  };
  return s;
}

// Entries of a listing, by position among the file entries.
std::vector<const ArcEntryRecord*> EntriesOf(const Listing& l) {
  std::vector<const ArcEntryRecord*> v;
  for (const auto& r : l.records)
    if (r.isEntry) v.push_back(&r);
  return v;
}

std::string DosStampText(std::uint32_t s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", ((s >> 25) & 0x7F) + 1980,
                (s >> 21) & 0x0F, (s >> 16) & 0x1F, (s >> 11) & 0x1F, (s >> 5) & 0x3F,
                (s & 0x1F) * 2);
  return buf;
}

class RarSample : public testing::TestWithParam<SampleCase> {};

bool IsLongSfx(const SampleCase& c) { return std::strstr(c.file, ".sfx.exe") != nullptr; }

}  // namespace

TEST(RarEngine, LoadsAndBindsAll45Exports) {
  REQUIRE_ENGINE();
  int v[2] = {};
  Rar().GetVersionDesc(v);
  EXPECT_EQ(v[0], 20);
  EXPECT_EQ(v[1], 15);
}

// Names, kinds, sizes, CRCs, methods, versions, encryption and comments as the samples'
// descriptions give them.
TEST_P(RarSample, ListsAsDescribed) {
  REQUIRE_ENGINE();
  const SampleCase& c = GetParam();
  ZK_REQUIRE_FIXTURE(path, std::string("rar/") + c.file);
  Listing l = List(path.string());
  if (IsLongSfx(c)) {
    // Its head of 69,632 bytes is longer than the searched 61,440 bytes.
    EXPECT_EQ(l.status, 9970);
    EXPECT_TRUE(l.records.empty());
    return;
  }
  EXPECT_EQ(l.status, 0);
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), c.entries.size());
  for (std::size_t i = 0; i < entries.size(); i++) {
    const ArcEntryRecord& r = *entries[i];
    const Expected& x = c.entries[i];
    SCOPED_TRACE(r.name);
    if (x.name) {
      EXPECT_STREQ(r.name, x.name);
    }
    EXPECT_EQ((r.attributes & 0x10) != 0, x.dir);
    EXPECT_EQ(r.blockType, 0x74);
    EXPECT_EQ(r.version, x.version);
    EXPECT_EQ(r.encrypted, x.encrypted ? 1 : 0);
    if (x.dir) continue;
    EXPECT_EQ(r.size, x.size);
    EXPECT_EQ(r.crc32, x.crc);
    EXPECT_EQ(r.method, x.method);
    if (x.comment) {
      EXPECT_EQ(l.comments[&r - &l.records[0]], x.comment);
    }
  }
  Engine& e = Rar();
  e.InitArcFile(path.string().c_str());
  ArcComment cm{};
  e.GetMainCommentArc(&cm);
  if (c.mainComment) {
    ASSERT_NE(cm.text, nullptr);
    EXPECT_EQ(std::string(cm.text, cm.length), c.mainComment);
    EXPECT_EQ(cm.kind, 1);  // every sample's main comment is stored packed
    std::free(cm.text);
  } else {
    EXPECT_EQ(cm.text, nullptr);
    EXPECT_EQ(cm.length, 0);
  }
  e.DoneArcFile();
}

// Every header field that lsar reports agrees with the listing.
TEST_P(RarSample, ListingAgreesWithLsar) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_TOOL("lsar");
  ZK_REQUIRE_TOOL("python3");
  const SampleCase& c = GetParam();
  ZK_REQUIRE_FIXTURE(path, std::string("rar/") + c.file);
  if (IsLongSfx(c)) GTEST_SKIP() << "head longer than the searched range";
  zktest::TempDir tmp;
  std::string tsv = (tmp.path() / "l.tsv").string();
  std::string cmd = "TZ=UTC lsar -j '" + path.string() +
                    "' | python3 -c 'import json,sys\n"
                    "for e in json.load(sys.stdin)[\"lsarContents\"]:\n"
                    "  print(\"\\t\".join(str(e.get(k)) for k in (\"RARAttributes\",\"RARFlags\","
                    "\"RAROS\",\"RARCRC32\",\"RARCompressionVersion\",\"RARCompressionMethod\","
                    "\"XADLastModificationDate\",\"XADFileSize\",\"XADCompressedSize\")) + "
                    "\"\\t\" + e[\"XADFileName\"])' > '" +
                    tsv + "'";
  ASSERT_EQ(zktest::Run(cmd), 0);
  std::ifstream in(tsv);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '\t');) f.push_back(x);
    rows.push_back(f);
  }
  Listing l = List(path.string());
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); i++) {
    const ArcEntryRecord& r = *entries[i];
    const auto& f = rows[i];
    ASSERT_EQ(f.size(), 10u);
    SCOPED_TRACE(f[9]);
    std::uint32_t attrs = static_cast<std::uint32_t>(std::stoul(f[0]));
    if (r.hostOs == 3) attrs &= ~0x10u;  // only the file type makes a Unix folder
    EXPECT_EQ(r.attributes, attrs);
    // A split file's listed flags are those of its first part, lsar's those of its last.
    std::uint32_t split = (r.headerFlags & 0x03) ? 0x03u : 0u;
    EXPECT_EQ(r.headerFlags & ~split, std::stoul(f[1]) & ~split);
    EXPECT_EQ(r.hostOs, std::stoi(f[2]));
    EXPECT_EQ(r.crc32, std::stoul(f[3]));
    EXPECT_EQ(r.version, std::stoi(f[4]));
    EXPECT_EQ(r.method, std::stoi(f[5]));
    EXPECT_EQ(DosStampText(r.dosStamp), f[6].substr(0, 19));
    if (f[7] != "None") {
      EXPECT_EQ(r.size, std::stoul(f[7]));
    }
    if (f[8] != "None") {
      EXPECT_EQ(r.packedSize, std::stoul(f[8]));
    }
    std::string name = f[9];
    for (char& ch : name)
      if (ch == '/') ch = '\\';
    bool ascii = true;
    for (unsigned char ch : name) ascii = ascii && ch < 0x80;
    std::string ours = r.name;
    if (!ours.empty() && ours.back() == '\\') ours.pop_back();
    if (ascii) {
      EXPECT_EQ(ours, name);
    }
  }
}

// Extraction gives the described bytes, and the same bytes unar gives.
TEST_P(RarSample, ExtractsByteExact) {
  REQUIRE_ENGINE();
  const SampleCase& c = GetParam();
  if (!c.extractable) GTEST_SKIP() << "RAR 2.9 data";
  ZK_REQUIRE_FIXTURE(path, std::string("rar/") + c.file);
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  o.cryptKey = c.password;
  // The last entry of the volume set is named "????.txt" in the archive's OEM name (its real
  // name is only in a later writer's Unicode field): it comes out as "____.txt".
  ASSERT_EQ(Extract(path.string(), o), 0);
  Listing l = List(path.string());
  for (const ArcEntryRecord* r : EntriesOf(l)) {
    std::string rel = r->name;
    for (char& ch : rel) {
      if (ch == '\\') ch = '/';
      if (ch == '?') ch = '_';
    }
    fs::path p = out.path() / rel;
    SCOPED_TRACE(rel);
    if (r->attributes & 0x10) {
      EXPECT_TRUE(fs::is_directory(p));
      continue;
    }
    ASSERT_TRUE(fs::exists(p));
    EXPECT_EQ(fs::file_size(p), r->size);
    EXPECT_EQ(FileCrc(p), r->crc32);
  }
  for (const Expected& x : c.entries) {
    if (x.dir || !x.name) continue;
    std::string rel = x.name;
    for (char& ch : rel)
      if (ch == '\\') ch = '/';
    EXPECT_EQ(FileCrc(out.path() / rel), x.crc) << rel;
  }
  // Byte comparison with unar where it reads the sample.
  if (!zktest::NeedTool("unar")) return;
  zktest::TempDir peer;
  std::string cmd = "unar -q -D -o '" + peer.str() + "' " +
                    (c.password ? std::string("-p ") + c.password + " " : "") + "'" +
                    path.string() + "' >/dev/null 2>&1";
  zktest::Run(cmd);
  for (auto& it : fs::recursive_directory_iterator(peer.path())) {
    if (!it.is_regular_file()) continue;
    fs::path rel = fs::relative(it.path(), peer.path());
    bool ascii = true;
    for (unsigned char ch : rel.string()) ascii = ascii && ch < 0x80;
    if (!ascii) continue;
    SCOPED_TRACE(rel.string());
    Bytes theirs = zktest::ReadFile(it.path());
    const ArcEntryRecord* r = nullptr;
    for (const ArcEntryRecord* x : EntriesOf(l)) {
      std::string n = x->name;
      for (char& ch : n)
        if (ch == '\\') ch = '/';
      if (n == rel.string()) r = x;
    }
    // A file the peer could not read is left out (it writes what it got).
    if (r && rartest::Crc32(theirs) != r->crc32) continue;
    EXPECT_EQ(zktest::ReadFile(out.path() / rel), theirs);
  }
}

// TestArc decodes every entry and checks its CRC without writing anything.
TEST_P(RarSample, TestsSound) {
  REQUIRE_ENGINE();
  const SampleCase& c = GetParam();
  if (!c.extractable) GTEST_SKIP() << "RAR 2.9 data";
  ZK_REQUIRE_FIXTURE(path, std::string("rar/") + c.file);
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  o.cryptKey = c.password;
  o.test = true;
  Calls calls;
  o.calls = &calls;
  EXPECT_EQ(Extract(path.string(), o), 0);
  EXPECT_TRUE(fs::is_empty(out.path()));
  std::size_t files = 0;
  for (const Expected& x : c.entries) files += x.dir ? 0 : 1;
  EXPECT_EQ(calls.names.size(), files);
}

INSTANTIATE_TEST_SUITE_P(Samples, RarSample, testing::ValuesIn(Samples()),
                         [](const testing::TestParamInfo<SampleCase>& i) {
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------------------------
// Passwords

TEST(RarEngineCrypt, PasswordByCallbackOrCryptKey) {
  REQUIRE_ENGINE();
  for (const char* file : {"rar15-password-compressed.rar", "rar20-password-stored.rar"}) {
    ZK_REQUIRE_FIXTURE(path, std::string("rar/") + file);
    SCOPED_TRACE(file);
    {
      zktest::TempDir out;
      Calls calls;
      calls.password = "password";
      ExtractOptions o;
      o.outDir = out.str();
      o.calls = &calls;
      EXPECT_EQ(Extract(path.string(), o), 0);
      EXPECT_EQ(calls.passwordCalls, 1);
      EXPECT_EQ(FileCrc(out.path() / "SECRET.TXT"), 0x967e05a2u);
    }
    {
      zktest::TempDir out;
      ExtractOptions o;
      o.outDir = out.str();
      o.cryptKey = "password";
      EXPECT_EQ(Extract(path.string(), o), 0);
      EXPECT_EQ(FileCrc(out.path() / "SECRET.TXT"), 0x967e05a2u);
    }
  }
}

TEST(RarEngineCrypt, WrongPasswordsGive9961AndLeaveTheOldFile) {
  REQUIRE_ENGINE();
  for (const char* file : {"rar15-password-compressed.rar", "rar20-password-stored.rar"}) {
    ZK_REQUIRE_FIXTURE(path, std::string("rar/") + file);
    SCOPED_TRACE(file);
    zktest::TempDir out;
    Bytes old = {'o', 'l', 'd'};
    zktest::WriteFile(out.path() / "SECRET.TXT", old);
    ExtractOptions o;
    o.outDir = out.str();
    o.cryptKey = "wrong";
    EXPECT_EQ(Extract(path.string(), o), 9961);  // no callback to ask again
    EXPECT_EQ(zktest::ReadFile(out.path() / "SECRET.TXT"), old);
    // No password and no callback.
    ExtractOptions none;
    none.outDir = out.str();
    EXPECT_EQ(Extract(path.string(), none), 9961);
    // The callback refuses, or answers 2.
    for (int answer : {0, 2}) {
      Calls calls;
      calls.passwordAnswer = answer;
      ExtractOptions c;
      c.outDir = out.str();
      c.calls = &calls;
      EXPECT_EQ(Extract(path.string(), c), 9961);
    }
    // A wrong password given first is asked again; the right one then extracts.
    Calls calls;
    calls.password = "password";
    ExtractOptions again;
    again.outDir = out.str();
    again.cryptKey = "wrong";
    again.calls = &calls;
    EXPECT_EQ(Extract(path.string(), again), 0);
    EXPECT_EQ(calls.passwordCalls, 1);
    EXPECT_EQ(FileCrc(out.path() / "SECRET.TXT"), 0x967e05a2u);
    for (auto& it : fs::directory_iterator(out.path()))
      EXPECT_EQ(it.path().extension(), ".TXT") << "left behind: " << it.path();
  }
}

// ---------------------------------------------------------------------------------------------
// Damaged data

TEST(RarEngineDamage, FlippedDataByteGives9962InTest) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2.rar");
  Listing l = List(path.string());
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), 7u);
  zktest::TempDir dir;
  for (const ArcEntryRecord* r : entries) {
    SCOPED_TRACE(r->name);
    // The last byte of packed data may hold only padding bits; of stored data it counts.
    std::vector<std::uint32_t> at = {r->packedSize / 3, r->packedSize / 2};
    if (r->method == 0x30) at.push_back(r->packedSize - 1);
    for (std::uint32_t a : at) {
      std::string copy = CopyWith(dir, path, "flip.rar", [&](Bytes& b) {
        b[r->headerOffset + r->headerSize + a] ^= 0x5A;
      });
      ExtractOptions o;
      o.test = true;
      EXPECT_EQ(Extract(copy, o), 9962);
    }
  }
}

TEST(RarEngineDamage, FlippedByteInSolidEntryGives9962) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2solid5.rar");
  Listing l = List(path.string());
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), 2u);
  zktest::TempDir dir;
  const ArcEntryRecord* r = entries[0];
  std::string copy = CopyWith(dir, path, "flip.rar", [&](Bytes& b) {
    b[r->headerOffset + r->headerSize + 100] ^= 0x01;
  });
  ExtractOptions o;
  o.test = true;
  EXPECT_EQ(Extract(copy, o), 9962);
}

// ---------------------------------------------------------------------------------------------
// Self-extractor heads

TEST(RarEngineSfx, ArchiveBehindAHeadIsFoundWithinTheSearchedRange) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2.rar");
  zktest::TempDir dir;
  Bytes sample = zktest::ReadFile(path);
  struct Case {
    std::size_t head;
    ArchiveStatus status;
  };
  for (Case c : {Case{40000, 0}, Case{61426, 0}, Case{61427, 9970}}) {
    SCOPED_TRACE(c.head);
    std::string file = CopyWith(dir, path, "head.exe", [&](Bytes& b) {
      Bytes head = zktest::RandomBytes(c.head, 11);
      b.insert(b.begin(), head.begin(), head.end());
    });
    Listing l = List(file);
    EXPECT_EQ(l.status, c.status);
    if (c.status != 0) continue;
    auto entries = EntriesOf(l);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0]->headerOffset, c.head + 20);
    zktest::TempDir out;
    ExtractOptions o;
    o.outDir = out.str();
    ASSERT_EQ(Extract(file, o), 0);
    for (const ArcEntryRecord* r : entries) EXPECT_EQ(FileCrc(out.path() / r->name), 0x10751abau);
  }
}

// The archive part of the RAR 3 self-extractor, behind a shorter head: listed, and its
// entries of unpack version 29 are refused with 9960.
TEST(RarEngineSfx, LaterWriterEntriesAreListedButRefused) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/testfile.rar3.wincon.sfx.exe");
  zktest::TempDir dir;
  std::string file = CopyWith(dir, path, "short.exe", [](Bytes& b) {
    b.erase(b.begin(), b.begin() + (69632 - 40000));
  });
  Listing l = List(file);
  EXPECT_EQ(l.status, 0);
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0]->name, "testfile.txt");
  EXPECT_EQ(entries[0]->version, 29);
  EXPECT_EQ(entries[0]->headerOffset, 40000u + 20);
  EXPECT_EQ(entries[1]->crc32, 0x4d56c79du);
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  EXPECT_EQ(Extract(file, o), 9960);
  EXPECT_TRUE(fs::is_empty(out.path()));
}

// ---------------------------------------------------------------------------------------------
// Volume sets

namespace {

std::vector<rartest::StoredFile> VolumeFiles() {
  std::vector<rartest::StoredFile> f(4);
  f[0].name = "docs";
  f[0].directory = true;
  f[1].name = "docs\\big.bin";
  f[1].data = zktest::RandomBytes(70000, 1);
  f[1].attributes = 0x21;
  f[2].name = "small.txt";
  f[2].data = Bytes{'h', 'e', 'l', 'l', 'o'};
  f[3].name = "tail.bin";
  f[3].data = zktest::RandomBytes(25000, 2);
  return f;
}

// Writes the set below dir as set.rar, set.r00 ...; returns the volume paths.
std::vector<fs::path> WriteSet(const fs::path& dir, std::size_t volumeSize) {
  std::vector<fs::path> paths;
  auto vols = rartest::WriteStoredArchive(VolumeFiles(), volumeSize);
  for (std::size_t i = 0; i < vols.size(); i++) {
    fs::path p = dir / rartest::VolumeName("set", static_cast<int>(i));
    zktest::WriteFile(p, vols[i]);
    paths.push_back(p);
  }
  return paths;
}

}  // namespace

TEST(RarEngineVolumes, TestWriterSetIsSoundFor7z) {
  ZK_REQUIRE_TOOL("7z");
  zktest::TempDir dir;
  auto paths = WriteSet(dir.path(), 30000);
  ASSERT_GE(paths.size(), 4u);
  EXPECT_EQ(zktest::Run("7z t '" + paths[0].string() + "' >/dev/null 2>&1"), 0);
  zktest::TempDir out;
  ASSERT_EQ(zktest::Run("cd '" + out.str() + "' && 7z x '" + paths[0].string() +
                        "' >/dev/null 2>&1"),
            0);
  EXPECT_EQ(zktest::ReadFile(out.path() / "docs" / "big.bin"), VolumeFiles()[1].data);
  EXPECT_EQ(zktest::ReadFile(out.path() / "tail.bin"), VolumeFiles()[3].data);
}

TEST(RarEngineVolumes, ListsAsOneAndExtractsAcrossVolumes) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  auto paths = WriteSet(dir.path(), 30000);
  ASSERT_GE(paths.size(), 4u);
  Listing l = List(paths[0].string());
  ASSERT_EQ(l.status, 0);
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), 4u);
  auto files = VolumeFiles();
  for (std::size_t i = 1; i < 4; i++) {
    SCOPED_TRACE(files[i].name);
    EXPECT_STREQ(entries[i]->name, files[i].name.c_str());
    EXPECT_EQ(entries[i]->packedSize, files[i].data.size());
    EXPECT_EQ(entries[i]->crc32, rartest::Crc32(files[i].data));
  }
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  ASSERT_EQ(Extract(paths[0].string(), o), 0);
  EXPECT_EQ(zktest::ReadFile(out.path() / "docs" / "big.bin"), files[1].data);
  EXPECT_EQ(zktest::ReadFile(out.path() / "small.txt"), files[2].data);
  EXPECT_EQ(zktest::ReadFile(out.path() / "tail.bin"), files[3].data);
  // Time and attributes after the last part.
  struct stat st {};
  ASSERT_EQ(stat((out.path() / "docs" / "big.bin").string().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1744464302);  // 2025-04-12 13:25:02 UTC
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only attribute";
  ExtractOptions t;
  t.test = true;
  EXPECT_EQ(Extract(paths[0].string(), t), 0);
}

TEST(RarEngineVolumes, AsksForAMissingVolume) {
  REQUIRE_ENGINE();
  zktest::TempDir dir, elsewhere;
  auto paths = WriteSet(dir.path(), 30000);
  ASSERT_GE(paths.size(), 3u);
  // The second volume is somewhere else; the question gives its folder.
  fs::path moved = elsewhere.path() / paths[1].filename();
  fs::rename(paths[1], moved);
  {
    zktest::TempDir out;
    Calls calls;
    calls.nextDiskFolder = elsewhere.str();
    ExtractOptions o;
    o.outDir = out.str();
    o.calls = &calls;
    EXPECT_EQ(Extract(paths[0].string(), o), 0);
    EXPECT_GE(calls.nextDiskCalls, 1);
    ASSERT_FALSE(calls.nextDiskVolumes.empty());
    EXPECT_EQ(calls.nextDiskVolumes[0], 1);
    // Asked with the folder where the volume was expected; the callbacks survive the change.
    std::string asked = calls.nextDiskAsked[0];
    for (char& ch : asked)
      if (ch == '\\') ch = '/';
    if (!asked.empty() && asked.back() == '/') asked.pop_back();
    EXPECT_EQ(fs::path(asked), dir.path());
    EXPECT_EQ(calls.progressBytes, 70000 + 5 + 25000);
    EXPECT_EQ(zktest::ReadFile(out.path() / "docs" / "big.bin"), VolumeFiles()[1].data);
  }
  {
    // Refused: 2926; without a callback: 9952; the partial file is gone either way.
    zktest::TempDir out;
    Calls calls;
    calls.nextDiskAnswer = 1;
    ExtractOptions o;
    o.outDir = out.str();
    o.calls = &calls;
    EXPECT_EQ(Extract(paths[0].string(), o), 2926);
    EXPECT_FALSE(fs::exists(out.path() / "docs" / "big.bin"));
    ExtractOptions none;
    none.outDir = out.str();
    EXPECT_EQ(Extract(paths[0].string(), none), 9952);
    EXPECT_FALSE(fs::exists(out.path() / "docs" / "big.bin"));
    for (auto& it : fs::recursive_directory_iterator(out.path()))
      EXPECT_TRUE(it.is_directory()) << "left behind: " << it.path();
  }
}

TEST(RarEngineVolumes, SplitFileIsCheckedAgainstTheLastPartsCrc) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  auto paths = WriteSet(dir.path(), 30000);
  // A flipped byte in the second part of big.bin.
  Bytes v = zktest::ReadFile(paths[1]);
  v[v.size() / 2] ^= 1;
  zktest::WriteFile(paths[1], v);
  ExtractOptions t;
  t.test = true;
  EXPECT_EQ(Extract(paths[0].string(), t), 9962);
}

TEST(RarEngineVolumes, LaterVolumeOnItsOwnIs9951AndNamesFollowTheSeries) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  auto paths = WriteSet(dir.path(), 30000);
  Listing l = List(paths[1].string());
  EXPECT_EQ(l.status, 9951);
  // A missing later volume ends the listing without error.
  fs::remove(paths[2]);
  Listing cut = List(paths[0].string());
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(rartest::VolumeName("a", 101), "a.s00");
  EXPECT_EQ(rartest::VolumeName("a", 900), "a.z99");
}

TEST(RarEngineVolumes, SampleSetListsAsOne) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/Rar2.multi.rar");
  Listing l = List(path.string());
  ASSERT_EQ(l.status, 0);
  auto entries = EntriesOf(l);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[2]->packedSize, 18349u);  // parts over several volumes, summed
  EXPECT_EQ(entries[3]->packedSize, 38952u);
}

// ---------------------------------------------------------------------------------------------
// Crafted headers and streams: every case ends with a status, bounded.

namespace {

void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

void FixCrc(Bytes& h) {
  std::uint16_t nameSize = static_cast<std::uint16_t>(h[26] | (h[27] << 8));
  std::size_t n = std::min<std::size_t>(30 + nameSize, h.size() - 2);
  Bytes body(h.begin() + 2, h.begin() + 2 + static_cast<long>(n));
  std::uint32_t crc = rartest::Crc32(body);
  h[0] = static_cast<std::uint8_t>(crc);
  h[1] = static_cast<std::uint8_t>(crc >> 8);
}

Bytes Archive(const std::vector<Bytes>& blocks, std::uint16_t mainFlags = 0) {
  Bytes a = rartest::MarkerAndMain(mainFlags);
  for (const Bytes& b : blocks) Append(a, b);
  return a;
}

Bytes Stored(const std::string& name, const Bytes& data, std::uint32_t packedSize,
             std::uint8_t version = 20) {
  Bytes h = rartest::FileHeader(name, packedSize, static_cast<std::uint32_t>(data.size()),
                                rartest::Crc32(data), 0, version);
  Append(h, data);
  return h;
}

Bytes Packed(const std::string& name, const Bytes& packed, std::uint32_t size, std::uint8_t version,
             std::uint32_t crc = 0x12345678) {
  Bytes h = rartest::FileHeader(name, static_cast<std::uint32_t>(packed.size()), size, crc, 0,
                                version, 0x33);
  Append(h, packed);
  return h;
}

struct CraftedCase {
  std::string name;
  std::function<Bytes()> build;
  ArchiveStatus openStatus;
  ArchiveStatus listStatus;
  ArchiveStatus testStatus;
};

}  // namespace

TEST(RarEngineDamage, CraftedHeadersAndStreamsGiveTheirStatus) {
  REQUIRE_ENGINE();
  const Bytes five = {'h', 'e', 'l', 'l', 'o'};
  Bytes realPacked;  // the packed data of a real compressed entry
  if (auto p = zktest::Fixture("rar/test_v2.rar"); !p.empty()) {
    Bytes s = zktest::ReadFile(p);
    Listing l = List(p.string());
    const ArcEntryRecord* r = EntriesOf(l)[5];
    realPacked.assign(s.begin() + r->headerOffset + r->headerSize,
                      s.begin() + r->headerOffset + r->headerSize + r->packedSize);
  }
  std::vector<CraftedCase> cases = {
      {"no marker", [] { return zktest::RandomBytes(5000, 4); }, 9970, 9970, 9970},
      {"header size 0",
       [] {
         Bytes b = {0x00, 0x00, 0x74, 0x00, 0x80, 0x00, 0x00};
         Append(b, Bytes(40, 0));
         return Archive({b});
       },
       0, 9964, 9964},
      {"header shorter than its name",
       [&] {
         Bytes h = Stored("abc.txt", five, 5);
         h[5] = 33;
         h[6] = 0;
         FixCrc(h);
         return Archive({h});
       },
       0, 9964, 9964},
      // Listed under its first 255 characters and tested; never made (9963, below).
      {"name longer than a record holds",
       [&] {
         Bytes h = Stored(std::string(300, 'n'), five, 5);
         return Archive({h, Stored("after.txt", five, 5)});
       },
       0, 0, 0},
      {"header past the end of the file",
       [&] {
         Bytes h = Stored("abc.txt", five, 5);
         h.resize(20);
         return Archive({h});
       },
       0, 9970, 9970},
      {"block type of a later format",
       [&] {
         Bytes b = {0x00, 0x00, 0x7A, 0x00, 0x00, 0x07, 0x00};
         return Archive({Stored("a.txt", five, 5), b});
       },
       0, 9964, 9964},
      {"sub-block shorter than its size field",
       [] {
         Bytes b = {0x00, 0x00, 0x77, 0x00, 0x80, 0x09, 0x00, 0x01, 0x02};
         return Archive({b});
       },
       0, 9964, 9964},
      {"stored data past the end of the file",
       [&] {
         Bytes h = rartest::FileHeader("a.txt", 1000, 1000, rartest::Crc32(Bytes(1000, 'x')), 0);
         Append(h, Bytes(5, 'x'));
         return Archive({h});
       },
       0, 9970, 9970},
      {"comment size past the file and a negative packed comment size",
       [&] {
         Bytes a = rartest::MarkerAndMain(0x02);
         Bytes c = {0x00, 0x00, 0x75, 0x00, 0x00, 0x0D, 0x00, 0xFF, 0xFF, 20, 0x33, 0, 0};
         Append(a, c);
         return a;
       },
       0, 0, 0},
      {"entry comment larger than the file",
       [&] {
         Bytes h = rartest::FileHeader("a.txt", 5, 5, rartest::Crc32(five), 0x08);
         Bytes c = {0x00, 0x00, 0x75, 0x00, 0x00, 0x0D, 0x00, 0xFF, 0xFF, 15, 0x30, 0, 0};
         Append(h, c);
         h[5] = static_cast<std::uint8_t>(h.size());
         FixCrc(h);
         Append(h, five);
         return Archive({h});
       },
       0, 0, 0},
      {"packed stream that ends early",
       [&] {
         Bytes cut(realPacked.begin(), realPacked.begin() + std::min<std::size_t>(60, realPacked.size()));
         return Archive({Packed("p.bin", cut, 16384, 20, 0x10751aba)});
       },
       0, 0, 9962},
      {"2.0 garbage claiming 4 GB",
       [] { return Archive({Packed("g.bin", zktest::RandomBytes(20000, 5), 0xFFFFFFF0u, 20)}); },
       0, 0, 9962},
      {"1.5 garbage claiming 4 GB",
       [] { return Archive({Packed("g.bin", zktest::RandomBytes(20000, 6), 0xFFFFFFF0u, 15)}); },
       0, 0, 9962},
      {"1.5 zeros",
       [] { return Archive({Packed("z.bin", Bytes(5000, 0), 100000, 15)}); }, 0, 0, 9962},
      {"2.0 zeros", [] { return Archive({Packed("z.bin", Bytes(5000, 0), 100000, 20)}); }, 0, 0,
       9962},
      {"2.0 ones", [] { return Archive({Packed("o.bin", Bytes(5000, 0xFF), 100000, 20)}); }, 0, 0,
       9962},
      {"unpack version 29", [&] { return Archive({Stored("a.txt", five, 5, 29)}); }, 0, 0, 9960},
  };
  zktest::TempDir dir;
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir.path() / "crafted.rar";
    zktest::WriteFile(p, c.build());
    Rar().InitArcFile(p.string().c_str());
    EXPECT_EQ(Rar().GetArchiveStatus(), c.openStatus);
    Rar().DoneArcFile();
    EXPECT_EQ(List(p.string()).status, c.listStatus);
    ExtractOptions t;
    t.test = true;
    EXPECT_EQ(Extract(p.string(), t), c.testStatus);
    zktest::TempDir out;
    ExtractOptions x;
    x.outDir = out.str();
    ArchiveStatus st = Extract(p.string(), x);
    if (std::string(c.name) == "name longer than a record holds") {
      EXPECT_EQ(st, 9963);
      EXPECT_EQ(zktest::FilesBelow(out.path()), std::vector<std::string>{"after.txt"});
    }
    if (c.testStatus == 0) continue;
    EXPECT_NE(st, 0);
    for (auto& it : fs::recursive_directory_iterator(out.path()))
      EXPECT_TRUE(it.is_directory()) << "left behind: " << it.path();
  }
}

// A Unix mode word carries 0x10 as a permission bit: only the file type makes a folder.
TEST(RarEngineListing, UnixModeFolderBitIsAPermission) {
  REQUIRE_ENGINE();
  const Bytes data = {'x', 'y'};
  Bytes file = rartest::FileHeader("f.txt", 2, 2, rartest::Crc32(data), 0, 20, 0x30, 3, 0x81B4);
  Append(file, data);
  Bytes dirEntry = rartest::FileHeader("d", 0, 0, 0, 0, 20, 0x30, 3, 0x41ED);
  zktest::TempDir dir;
  fs::path p = dir.path() / "unix.rar";
  zktest::WriteFile(p, Archive({file, dirEntry}));
  Listing l = List(p.string());
  ASSERT_EQ(l.status, 0);
  auto e = EntriesOf(l);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_STREQ(e[0]->name, "f.txt");
  EXPECT_EQ(e[0]->attributes & 0x10, 0u);
  EXPECT_STREQ(e[1]->name, "d\\");
  EXPECT_NE(e[1]->attributes & 0x10, 0u);
  zktest::TempDir out;
  ExtractOptions o;
  o.outDir = out.str();
  ASSERT_EQ(Extract(p.string(), o), 0);
  EXPECT_TRUE(fs::is_regular_file(out.path() / "f.txt"));
  EXPECT_TRUE(fs::is_directory(out.path() / "d"));
}

// ---------------------------------------------------------------------------------------------
// Replacing, masks, paths, times, progress and the summary

TEST(RarEngineExtract, ReplaceQuestionAndOldFilesKeptOnFailure) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2.rar");
  zktest::TempDir out;
  Bytes old = {'o', 'l', 'd'};
  zktest::WriteFile(out.path() / "p3.bin", old);
  chmod((out.path() / "p3.bin").string().c_str(), 0444);
  {
    // Skip: the old file stays, the others are written.
    Calls calls;
    calls.replaceAnswer = 1;
    ExtractOptions o;
    o.outDir = out.str();
    o.calls = &calls;
    EXPECT_EQ(Extract(path.string(), o), 0);
    EXPECT_EQ(calls.replaceCalls, 1);
    EXPECT_EQ(zktest::ReadFile(out.path() / "p3.bin"), old);
    EXPECT_EQ(FileCrc(out.path() / "p4.bin"), 0x10751abau);
    EXPECT_EQ(calls.names.size(), 7u);
    EXPECT_EQ(calls.names[0], "\\p0.bin");
  }
  {
    // Cancel.
    Calls calls;
    calls.replaceAnswer = 2;
    ExtractOptions o;
    o.outDir = out.str();
    o.calls = &calls;
    EXPECT_EQ(Extract(path.string(), o), 2926);
    EXPECT_EQ(zktest::ReadFile(out.path() / "p3.bin"), old);
  }
  {
    // A damaged entry leaves the file it would replace as it was.
    zktest::TempDir dir;
    Listing l = List(path.string());
    const ArcEntryRecord* r = EntriesOf(l)[3];
    std::string copy = CopyWith(dir, path, "bad.rar", [&](Bytes& b) {
      b[r->headerOffset + r->headerSize + r->packedSize / 2] ^= 0x33;
    });
    ExtractOptions o;
    o.outDir = out.str();
    o.masks = {"p3.bin"};
    EXPECT_EQ(Extract(copy, o), 9962);
    EXPECT_EQ(zktest::ReadFile(out.path() / "p3.bin"), old);
  }
  // Replace over the read-only file without a callback.
  ExtractOptions o;
  o.outDir = out.str();
  EXPECT_EQ(Extract(path.string(), o), 0);
  EXPECT_EQ(FileCrc(out.path() / "p3.bin"), 0x10751abau);
  for (auto& it : fs::directory_iterator(out.path()))
    EXPECT_EQ(it.path().extension(), ".bin") << "left behind: " << it.path();
}

TEST(RarEngineExtract, SolidEntrySkippedByTheAnswerIsStillDecoded) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2solid5.rar");
  zktest::TempDir out;
  Bytes old = {'o', 'l', 'd'};
  zktest::WriteFile(out.path() / "p5.bin", old);
  Calls calls;
  calls.replaceAnswer = 1;
  ExtractOptions o;
  o.outDir = out.str();
  o.calls = &calls;
  EXPECT_EQ(Extract(path.string(), o), 0);
  EXPECT_EQ(zktest::ReadFile(out.path() / "p5.bin"), old);
  EXPECT_EQ(FileCrc(out.path() / "p5_solid.bin"), 0x10751abau);
  // Only the second entry wanted: the first is decoded unseen.
  zktest::TempDir only;
  ExtractOptions m;
  m.outDir = only.str();
  m.masks = {"p5_solid.bin"};
  EXPECT_EQ(Extract(path.string(), m), 0);
  EXPECT_FALSE(fs::exists(only.path() / "p5.bin"));
  EXPECT_EQ(FileCrc(only.path() / "p5_solid.bin"), 0x10751abau);
}

TEST(RarEngineExtract, MasksPathsTimesAndAttributes) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/Rar15.rar");
  {
    // *.TXT: root-level entries only.
    zktest::TempDir out;
    ExtractOptions o;
    o.outDir = out.str();
    o.masks = {"*.TXT"};
    EXPECT_EQ(Extract(path.string(), o), 0);
    std::vector<std::string> names;
    for (auto& it : fs::recursive_directory_iterator(out.path()))
      names.push_back(fs::relative(it.path(), out.path()).string());
    EXPECT_EQ(names, std::vector<std::string>{"TECT.TXT"});
  }
  {
    // Without the stored paths every file lands in the output folder.
    zktest::TempDir out;
    ExtractOptions o;
    o.outDir = out.str();
    o.keepPaths = false;
    EXPECT_EQ(Extract(path.string(), o), 0);
    EXPECT_EQ(FileCrc(out.path() / "TEST.EXE"), 0xcfb109c8u);
    EXPECT_EQ(FileCrc(out.path() / "TEST.JPG"), 0x088814e3u);
    EXPECT_FALSE(fs::exists(out.path() / "EXE"));
    struct stat st {};
    ASSERT_EQ(stat(out.path().string().c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u) << "the output folder keeps its attributes";
  }
  {
    // Times come from the DOS stamps (local time; the tests run in UTC).
    zktest::TempDir out;
    ExtractOptions o;
    o.outDir = out.str();
    EXPECT_EQ(Extract(path.string(), o), 0);
    struct stat st {};
    ASSERT_EQ(stat((out.path() / "TECT.TXT").string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1659381784);  // 2022-08-01 19:23:04
    EXPECT_TRUE(fs::is_directory(out.path() / "EXE"));
  }
}

TEST(RarEngineExtract, ProgressAddsUpToEachEntry) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/BoatModernEnglish-audio-text-unpack20.rar");
  struct Progress {
    long long bytes = 0;
    int lastPercent = 0;
    int calls = 0;
  } pr;
  Engine& e = Rar();
  e.InitArcFile(path.string().c_str());
  e.SetSetProgressProc(&pr, [](void* u, int percent, int bytes) -> int {
    auto* p = static_cast<Progress*>(u);
    p->bytes += bytes;
    p->lastPercent = percent;
    p->calls++;
    return 1;
  });
  e.TestArc();
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  EXPECT_EQ(pr.bytes, 56464 + 107);
  EXPECT_EQ(pr.lastPercent, 100);
  // Cancelled by the answer.
  e.SetSetProgressProc(nullptr, [](void*, int, int) -> int { return 0; });
  e.TestArc();
  EXPECT_EQ(e.GetArchiveStatus(), 2926);
  e.DoneArcFile();
}

TEST(RarEngineListing, SummaryAndDescriptors) {
  REQUIRE_ENGINE();
  Engine& e = Rar();
  struct Case {
    const char* file;
    int format, major, minor, dict, comment, recovery, encrypted, solid, count;
  };
  for (Case c : {Case{"Rar15.rar", 5, 1, 5, 64, 0, 0, 0, 0, 5},
                 Case{"rar2-unix-owner.rar", 4, 2, 0, -1, 0, 1, 0, 0, -1},
                 Case{"rar202-comment-psw.rar", 4, 2, 0, -1, 3, 0, 1, 0, 2},
                 Case{"test_v2solid5.rar", 4, 2, 0, -1, 0, 0, 0, 1, 2}}) {
    ZK_REQUIRE_FIXTURE(path, std::string("rar/") + c.file);
    SCOPED_TRACE(c.file);
    e.InitArcFile(path.string().c_str());
    ArcExtraInfo info;
    std::memset(&info, 0x55, sizeof info);
    e.GetExtraInfoArc(&info);
    EXPECT_EQ(e.GetArchiveStatus(), 0);
    EXPECT_EQ(info.word[0], c.format);
    EXPECT_EQ(info.word[1], c.major);
    EXPECT_EQ(info.word[2], c.minor);
    if (c.dict > 0) {
      EXPECT_EQ(info.word[3], c.dict);
    }
    EXPECT_EQ(info.word[4], c.comment);
    EXPECT_EQ(info.word[5], c.recovery);
    EXPECT_EQ(info.word[6], c.encrypted);
    EXPECT_EQ(info.word[7], c.solid);
    if (c.count > 0) {
      EXPECT_EQ(info.word[9], c.count);
    }
    e.DoneArcFile();
  }
  // A solid 2.0 archive: the dictionary of its first file header, and flags 4 for writing.
  ZK_REQUIRE_FIXTURE(solid, "rar/test_v2solid5.rar");
  e.InitArcFile(solid.string().c_str());
  ArcerDesc d{};
  e.GetArcerDesc(&d);
  EXPECT_EQ(d.word[1], 20);
  EXPECT_EQ(d.word[7], 256);
  EXPECT_EQ(d.word[8], 0);
  EXPECT_EQ(e.GetArcerVerDesc(20, &d), 0);
  EXPECT_EQ(d.word[8], 4);
  e.DoneArcFile();
}

// A head for a system the container has none for: 32771, nothing written, the mask list
// emptied (the self-extractors themselves are tested with the head container).
TEST(RarEngine, SelfExtractorOfAnUnknownSystemIsRefused) {
  REQUIRE_ENGINE();
  ZK_REQUIRE_FIXTURE(path, "rar/test_v2.rar");
  Engine& e = Rar();
  zktest::TempDir dir;
  e.InitArcFile(path.string().c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  e.AppendFileMask(path.string().c_str(), &ml);
  SfxParams sfx{};
  e.CreateArcSfx2((dir.path() / "x.exe").string().c_str(), &ml, &sfx);
  EXPECT_EQ(e.GetArchiveStatus(), 32771);
  EXPECT_EQ(ml.first, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  e.DoneArcFile();
}

TEST(RarEngineVolumes, MasksAndSkipsAcrossVolumes) {
  REQUIRE_ENGINE();
  zktest::TempDir dir;
  auto paths = WriteSet(dir.path(), 30000);
  auto files = VolumeFiles();
  {
    // Only the split file: the entries behind it in its last volume stay out.
    zktest::TempDir out;
    ExtractOptions o;
    o.outDir = out.str();
    o.masks = {"docs\\big.bin"};
    ASSERT_EQ(Extract(paths[0].string(), o), 0);
    EXPECT_EQ(zktest::ReadFile(out.path() / "docs" / "big.bin"), files[1].data);
    EXPECT_FALSE(fs::exists(out.path() / "small.txt"));
    EXPECT_FALSE(fs::exists(out.path() / "tail.bin"));
    // Entries left out by the masks are not even decoded: damage in them goes unseen.
    Bytes v = zktest::ReadFile(paths[2]);
    std::size_t at = std::search(v.begin(), v.end(), files[2].data.begin(), files[2].data.end()) -
                     v.begin();
    ASSERT_LT(at, v.size());
    v[at] ^= 1;
    zktest::WriteFile(paths[2], v);
    ASSERT_EQ(Extract(paths[0].string(), o), 0);
    o.masks = {"small.txt"};
    EXPECT_EQ(Extract(paths[0].string(), o), 9962);
  }
  paths = WriteSet(dir.path(), 30000);
  {
    // The split file skipped by the replace answer: its later parts are passed over.
    zktest::TempDir out;
    fs::create_directories(out.path() / "docs");
    Bytes old = {'o', 'l', 'd'};
    zktest::WriteFile(out.path() / "docs" / "big.bin", old);
    Calls calls;
    calls.replaceAnswer = 1;
    ExtractOptions o;
    o.outDir = out.str();
    o.calls = &calls;
    ASSERT_EQ(Extract(paths[0].string(), o), 0);
    EXPECT_EQ(zktest::ReadFile(out.path() / "docs" / "big.bin"), old);
    EXPECT_EQ(zktest::ReadFile(out.path() / "small.txt"), files[2].data);
    EXPECT_EQ(zktest::ReadFile(out.path() / "tail.bin"), files[3].data);
  }
}
