// Custra's containers through its exports: round trips, the byte layout, the header search,
// the statuses, head passwords, the header lock, updates, deletion and hostile containers.
#include <cstring>
#include <map>

#include "custra_lib.h"
#include "custra_test_util.h"
#include "platform/control.h"

namespace {

namespace fs = std::filesystem;
using namespace custratest;
using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::size_t n, unsigned seed = 1) {
  static const char* words[] = {"container ", "Eintrag ", "header ", "of the ", "packed\r\n",
                                "cipher ", "Daten ", "stream. "};
  Bytes b;
  for (unsigned i = seed; b.size() < n; i = i * 1103515245u + 12345u) {
    const char* w = words[(i >> 16) % 8];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// The CRC-32 register over the bytes from all ones, not complemented.
std::uint32_t CrcRegister(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return c;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct Tree {
  zktest::TempDir dir;
  fs::path src() const { return dir.path() / "src"; }
  fs::path out() const { return dir.path() / "out"; }
  fs::path box() const { return dir.path() / "box.vlr"; }
  Tree() {
    fs::create_directories(src() / "sub");
    zktest::WriteFile(src() / "text.txt", Text(40000));
    zktest::WriteFile(src() / "sub" / "random.bin", zktest::RandomBytes(20000, 9));
    zktest::WriteFile(src() / "one.txt", {'x'});
    zktest::WriteFile(src() / "empty.dat", {});
  }
  std::vector<std::string> names() const { return {"text.txt", "sub\\random.bin", "one.txt", "empty.dat"}; }
  void ExpectExtracted(const fs::path& root) const {
    for (const char* n : {"text.txt", "sub/random.bin", "one.txt", "empty.dat"})
      EXPECT_EQ(zktest::ReadFile(root / n), zktest::ReadFile(src() / n)) << n;
  }
};

TEST(Container, RoundTripsEveryKindStoredAndPackedPlainAndLockedHeaders) {
  REQUIRE_CUSTRA();
  for (std::uint32_t kind : {0u, 1u, 2u})
    for (bool headers : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " locked " << headers);
      Tree t;
      HidSettings s = Settings(kind, "Passwort", "Kopf", headers);
      ASSERT_EQ(CreateContainer(t.box(), t.src(), t.names(), s), 0);
      Listing l = ListContainer(t.box(), s);
      ASSERT_EQ(l.status, 0);
      ASSERT_EQ(l.names.size(), 4u);
      std::map<std::string, ArcEntryRecord> byName;
      for (auto& r : l.records) byName[r.name] = r;
      // Text packs, random data and the one byte are stored, the empty file has no data.
      EXPECT_LT(byName["text.txt"].packedSize, byName["text.txt"].size);
      EXPECT_GE(byName["sub\\random.bin"].packedSize, byName["sub\\random.bin"].size);
      EXPECT_EQ(byName["one.txt"].packedSize, kind == 0 ? 8u : 16u);
      EXPECT_EQ(byName["empty.dat"].packedSize, 0u);
      EXPECT_EQ(byName["empty.dat"].crc32, 0u);
      for (auto& r : l.records) {
        EXPECT_EQ(r.method, static_cast<std::int32_t>(kind));
        EXPECT_EQ(r.encrypted, 1);
        EXPECT_EQ(r.reserved324, 77);
        EXPECT_EQ(r.headerSize, 432);
        EXPECT_EQ(r.version, 30);
      }
      ASSERT_EQ(ExtractContainer(t.box(), t.out(), s), 0);
      t.ExpectExtracted(t.out());
    }
}

TEST(Container, ThirteenBytesTakeSixteenOrTwentyFourBytes) {
  REQUIRE_CUSTRA();
  const std::uint32_t expected[3] = {16, 24, 24};
  for (std::uint32_t kind : {0u, 1u, 2u}) {
    zktest::TempDir dir;
    zktest::WriteFile(dir.path() / "f.txt", Text(13));
    HidSettings s = Settings(kind, "pw");
    ASSERT_EQ(CreateContainer(dir.path() / "c.vlr", dir.path(), {"f.txt"}, s), 0);
    Listing l = ListContainer(dir.path() / "c.vlr", s);
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].packedSize, expected[kind]) << kind;
    EXPECT_EQ(fs::file_size(dir.path() / "c.vlr"), 34u + 432u + expected[kind]);
  }
}

TEST(Container, ByteLayoutOfTheHeaders) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::create_directories(dir.path() / "Ordner");
#ifdef _WIN32
  zktest::WriteFile(dir.path() / "Ordner" / "Daten\xe4.txt", Text(3000));  // ANSI names there
#else
  zktest::WriteFile(dir.path() / "Ordner" / "Daten\xc3\xa4.txt", Text(3000));  // UTF-8 on disk
#endif
  HidSettings s = Settings(2, "pw");
  Custra().SetRelativePath("");
  ASSERT_EQ(CreateContainer(dir.path() / "c.vlr", dir.path(), {"Ordner\\Daten\xe4.txt"}, s), 0);
  Bytes b = zktest::ReadFile(dir.path() / "c.vlr");
  ASSERT_GE(b.size(), 34u + 432u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Veilorded!");
  EXPECT_EQ(Le32(b, 10), 0x1541524Eu);
  EXPECT_EQ(Le32(b, 14), 77u);
  EXPECT_EQ(Le32(b, 18), 0u);
  EXPECT_EQ(Le32(b, 22), 24u);
  for (int i = 26; i < 34; ++i) EXPECT_EQ(b[i], 0) << i;
  const std::size_t h = 34;
  EXPECT_EQ(Le32(b, h + 0), 2u);
  EXPECT_EQ(Le32(b, h + 4), ~CrcRegister(b.data() + h + 8, 424));
  EXPECT_EQ(Le32(b, h + 8), 77u);
  for (int i = 12; i < 76; ++i) EXPECT_EQ(b[h + i], 0) << i;
  // The name in the OEM code page: a-umlaut is 0x84 there.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + h + 76)), "Ordner\\Daten\x84.txt");
  EXPECT_EQ(Le32(b, h + 332), 0u);
  EXPECT_EQ(Le32(b, h + 336), 432u);
  EXPECT_EQ(Le32(b, h + 340), 0u);
  Bytes data = Text(3000);
  EXPECT_EQ(Le32(b, h + 344), ~CrcRegister(data.data(), data.size()));
  EXPECT_EQ(Le32(b, h + 348), b.size() - 34 - 432);
  EXPECT_EQ(Le32(b, h + 352), 3000u);
  EXPECT_EQ(Le32(b, h + 360), 0x20u);
  EXPECT_EQ(Le32(b, h + 364), 30u);
  for (int i = 368; i < 432; ++i) EXPECT_EQ(b[h + i], 0) << i;
  // The listing gives the name back in the ANSI code page.
  Listing l = ListContainer(dir.path() / "c.vlr", s);
  ASSERT_EQ(l.names.size(), 1u);
  EXPECT_EQ(l.names[0], "Ordner\\Daten\xe4.txt");
}

// A container behind `head` bytes of something else.
fs::path BehindHead(const fs::path& container, std::size_t head, const fs::path& out) {
  Bytes b = zktest::RandomBytes(head, 77);
  // No marker may appear by chance in the head: it holds no 'V'.
  for (auto& c : b)
    if (c == 'V') c = 'W';
  Bytes box = zktest::ReadFile(container);
  b.insert(b.end(), box.begin(), box.end());
  zktest::WriteFile(out, b);
  return out;
}

TEST(Container, MainHeaderSearchBoundary) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(0, "pw");
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, s), 0);
  struct Case {
    std::size_t head;
    ArchiveStatus status;
  } cases[] = {{60000, 0}, {61415, 0}, {61416, 9999}, {70000, 9999}};
  for (const auto& k : cases) {
    auto f = BehindHead(t.box(), k.head, t.dir.path() / ("h" + std::to_string(k.head) + ".exe"));
    Listing l = ListContainer(f, s);
    EXPECT_EQ(l.status, k.status) << k.head;
    if (k.status == 0) {
      ASSERT_EQ(ExtractContainer(f, t.dir.path() / ("o" + std::to_string(k.head)), s), 0);
      EXPECT_EQ(zktest::ReadFile(t.dir.path() / ("o" + std::to_string(k.head)) / "text.txt"),
                zktest::ReadFile(t.src() / "text.txt"));
    }
  }
  // A marker with another magic before the real one is passed over.
  Bytes fake(40, 0);
  std::memcpy(fake.data(), "Veilorded!", 10);
  Bytes box = zktest::ReadFile(t.box());
  fake.insert(fake.end(), box.begin(), box.end());
  zktest::WriteFile(t.dir.path() / "fake.vlr", fake);
  EXPECT_EQ(ListContainer(t.dir.path() / "fake.vlr", s).status, 0);
}

int g_headAsks = 0;
int AnswerHead(void* user, char* buffer, const char*) {
  ++g_headAsks;
  const char* answer = static_cast<const char*>(user);
  if (!answer) return 0;
  std::strcpy(buffer, answer);
  return 1;
}

TEST(Container, HeadPasswordRetriedThroughTheCallback) {
  REQUIRE_CUSTRA();
  Tree t;
  ASSERT_EQ(CreateContainer(t.box(), t.src(), t.names(), Settings(1, "pw", "Kopf", true)), 0);
  // The right head password in the settings: nothing is asked.
  g_headAsks = 0;
  Custra().SetSetHeadCryptKeyProc(const_cast<char*>("Kopf"), AnswerHead);
  EXPECT_EQ(ListContainer(t.box(), Settings(1, "pw", "Kopf", false)).names.size(), 4u);
  EXPECT_EQ(g_headAsks, 0);
  // A wrong one: the callback is asked and its answer serves.
  Listing l = ListContainer(t.box(), Settings(1, "pw", "falsch", false));
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.names.size(), 4u);
  EXPECT_EQ(g_headAsks, 1);
  // A refusal: 9961.
  Custra().SetSetHeadCryptKeyProc(nullptr, AnswerHead);
  EXPECT_EQ(ListContainer(t.box(), Settings(1, "pw", "falsch", false)).status, 9961);
  // No callback at all: 9961 too.
  Custra().SetSetHeadCryptKeyProc(nullptr, nullptr);
  EXPECT_EQ(ListContainer(t.box(), Settings(1, "pw", "falsch", false)).status, 9961);
  EXPECT_EQ(ListContainer(t.box(), Settings(1, "pw", "Kopf", false)).names.size(), 4u);
}

TEST(Container, AddingToALockedContainerUsesTheHeadPasswordThatOpenedIt) {
  REQUIRE_CUSTRA();
  Tree t;
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, Settings(2, "pw", "Kopf", true)), 0);
  // The settings name a wrong head password; the callback gives the right one.
  Custra().SetSetHeadCryptKeyProc(const_cast<char*>("Kopf"), AnswerHead);
  ASSERT_EQ(AddToContainer(t.box(), t.src(), {"one.txt"}, Settings(2, "pw", "falsch", false)), 0);
  Custra().SetSetHeadCryptKeyProc(nullptr, nullptr);
  Listing l = ListContainer(t.box(), Settings(2, "pw", "Kopf"));
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.names, (std::vector<std::string>{"text.txt", "one.txt"}));
}

TEST(Container, LockUnlockAndReopen) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings plain = Settings(2, "pw", "Kopf", false);
  ASSERT_EQ(CreateContainer(t.box(), t.src(), t.names(), Settings(2, "pw", "Kopf", true)), 0);
  Bytes locked = zktest::ReadFile(t.box());
  EXPECT_EQ(Le32(locked, 18), 1u);
  // Unlock: plain headers whose check matches, the flag cleared, the data unchanged.
  Custra().InitHidFile(Win(t.box()).c_str(), &plain);
  Custra().UnlockArchive(Win(t.box()).c_str());
  ASSERT_EQ(Custra().GetArchiveStatus(), 0);
  Custra().DoneHidFile();
  Bytes unlocked = zktest::ReadFile(t.box());
  ASSERT_EQ(unlocked.size(), locked.size());
  EXPECT_EQ(Le32(unlocked, 18), 0u);
  EXPECT_EQ(Le32(unlocked, 34 + 8), 77u);
  EXPECT_EQ(Le32(unlocked, 34 + 4), ~CrcRegister(unlocked.data() + 34 + 8, 424));
  Listing l = ListContainer(t.box(), Settings(2, "pw"));
  ASSERT_EQ(l.status, 0);
  for (const auto& r : l.records) {
    std::size_t at = r.headerOffset + 432;
    EXPECT_TRUE(std::equal(unlocked.begin() + at, unlocked.begin() + at + r.packedSize, locked.begin() + at)) << r.name;
  }
  // A plain container cannot be unlocked again (its first header is not enciphered).
  Custra().InitHidFile(Win(t.box()).c_str(), &plain);
  Custra().UnlockArchive(Win(t.box()).c_str());
  EXPECT_EQ(Custra().GetArchiveStatus(), 9967);
  Custra().DoneHidFile();
  // Lock with a new head password, which the settings of the run name.
  ASSERT_EQ(CreateContainer(t.dir.path() / "second.vlr", t.src(), {"one.txt"}, Settings(0, "pw", "alt", true)), 0);
  HidSettings relock = Settings(0, "pw", "alt", false);
  Custra().InitHidFile(Win(t.dir.path() / "second.vlr").c_str(), &relock);
  HidSettings fresh = Settings(0, "pw", "neu", false);
  Custra().DoneHidFile();
  // Reading under "alt" (asked through the callback), writing under "neu".
  Custra().InitHidFile(Win(t.dir.path() / "missing.vlr").c_str(), &fresh);
  Custra().SetSetHeadCryptKeyProc(const_cast<char*>("alt"), AnswerHead);
  Custra().LockArchive(Win(t.dir.path() / "second.vlr").c_str());
  EXPECT_EQ(Custra().GetArchiveStatus(), 0);
  Custra().SetSetHeadCryptKeyProc(nullptr, nullptr);
  Custra().DoneHidFile();
  EXPECT_EQ(ListContainer(t.dir.path() / "second.vlr", Settings(0, "pw", "neu")).names.size(), 1u);
  EXPECT_EQ(ListContainer(t.dir.path() / "second.vlr", Settings(0, "pw", "alt")).status, 9961);
  ASSERT_EQ(ExtractContainer(t.dir.path() / "second.vlr", t.out(), Settings(0, "pw", "neu")), 0);
  EXPECT_EQ(zktest::ReadFile(t.out() / "one.txt"), Bytes{'x'});
}

TEST(Container, UpdateWithAnotherKindKeepsOldEntries) {
  REQUIRE_CUSTRA();
  Tree t;
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt", "one.txt"}, Settings(0, "alt")), 0);
  Bytes before = zktest::ReadFile(t.box());
  ASSERT_EQ(AddToContainer(t.box(), t.src(), {"sub\\random.bin"}, Settings(2, "neu")), 0);
  Bytes after = zktest::ReadFile(t.box());
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  Listing l = ListContainer(t.box(), Settings(0, ""));
  ASSERT_EQ(l.names.size(), 3u);
  EXPECT_EQ(l.records[0].method, 0);
  EXPECT_EQ(l.records[2].method, 2);
  // Each entry opens with its own password: the old ones with "alt", the new one with "neu".
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), Settings(0, "alt"), true, {"text.txt"}), 0);
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), Settings(0, "neu"), true, {"sub\\random.bin"}), 0);
  EXPECT_EQ(zktest::ReadFile(t.out() / "text.txt"), zktest::ReadFile(t.src() / "text.txt"));
  EXPECT_EQ(zktest::ReadFile(t.out() / "sub" / "random.bin"), zktest::ReadFile(t.src() / "sub" / "random.bin"));
}

int g_replaceAnswer = 0;
int AnswerReplace(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return g_replaceAnswer; }

TEST(Container, UpdateAsksBeforeReplacingAnEntry) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(1, "pw");
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt", "one.txt"}, s), 0);
  zktest::WriteFile(t.src() / "one.txt", Text(500, 3));
  for (int answer : {1, 2, 0}) {
    SCOPED_TRACE(answer);
    Bytes before = zktest::ReadFile(t.box());
    g_replaceAnswer = answer;
    Custra().InitHidFile(Win(t.box()).c_str(), &s);
    Custra().SetOkToReplaceProc(nullptr, AnswerReplace);
    Custra().SetInputPath(Win(t.src()).c_str());
    Masks m({"one.txt"});
    Custra().CompressFileMaskListHid(&m.list);
    ArchiveStatus st = Custra().GetArchiveStatus();
    Custra().DoneHidFile();
    if (answer == 1) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(zktest::ReadFile(t.box()), before);
    } else if (answer == 2) {
      EXPECT_EQ(st, 2926);
      EXPECT_EQ(zktest::ReadFile(t.box()), before);
    } else {
      EXPECT_EQ(st, 0);
      Listing l = ListContainer(t.box(), s);
      ASSERT_EQ(l.names.size(), 2u);
      EXPECT_EQ(l.names[1], "one.txt");  // written again at the end
      EXPECT_EQ(l.records[1].size, 500u);
    }
  }
}

TEST(Container, DeleteEntries) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(0, "pw", "k", true);
  ASSERT_EQ(CreateContainer(t.box(), t.src(), t.names(), s), 0);
  Bytes before = zktest::ReadFile(t.box());
  Custra().InitHidFile(Win(t.box()).c_str(), &s);
  {
    Masks none({"nothing.*"});
    Custra().DeleteFileMaskListHid(&none.list);
    EXPECT_EQ(Custra().GetArchiveStatus(), 9906);
    Masks m({"one.txt", "sub\\*.*"});
    Custra().DeleteFileMaskListHid(&m.list);
    EXPECT_EQ(Custra().GetArchiveStatus(), 0);
  }
  Custra().DoneHidFile();
  EXPECT_EQ(ListContainer(t.box(), s).names, (std::vector<std::string>{"text.txt", "empty.dat"}));
  Custra().InitHidFile(Win(t.box()).c_str(), &s);
  Masks all({"*.*"});
  Custra().DeleteFileMaskListHid(&all.list);
  EXPECT_EQ(Custra().GetArchiveStatus(), 0);
  Custra().DoneHidFile();
  EXPECT_EQ(fs::file_size(t.box()), 34u);
  EXPECT_EQ(ListContainer(t.box(), s).status, 9961);
  for (auto& e : fs::directory_iterator(t.dir.path())) EXPECT_NE(e.path().extension(), ".$CT");
}

int g_passwordAsks = 0;
int AnswerPassword(void* user, char* buffer, const char*) {
  ++g_passwordAsks;
  const char* answer = static_cast<const char*>(user);
  if (!answer) return 0;
  std::strcpy(buffer, answer);
  return 1;
}

TEST(Container, StatusTable) {
  REQUIRE_CUSTRA();
  Tree t;
  CustraLib& c = Custra();
  // Empty passwords refuse a new container.
  HidSettings empty = Settings(0, "");
  EXPECT_EQ(c.CreateHidFile(Win(t.box()).c_str(), &empty), 0);
  EXPECT_EQ(c.GetArchiveStatus(), 9953);
  HidSettings noHead = Settings(0, "pw", "", true);
  EXPECT_EQ(c.CreateHidFile(Win(t.box()).c_str(), &noHead), 0);
  EXPECT_EQ(c.GetArchiveStatus(), 9953);
  // A cipher kind outside 0 to 2.
  HidSettings odd = Settings(5, "pw");
  EXPECT_EQ(c.CreateHidFile(Win(t.box()).c_str(), &odd), 0);
  EXPECT_EQ(c.GetArchiveStatus(), 9964);
  // A path that exists.
  HidSettings s = Settings(0, "pw");
  EXPECT_EQ(c.CreateHidFile(Win(t.src() / "one.txt").c_str(), &s), 0);
  EXPECT_EQ(c.GetArchiveStatus(), 5);
  // Missing container.
  c.InitHidFile(Win(t.dir.path() / "missing.vlr").c_str(), &s);
  EXPECT_EQ(c.GetArchiveStatus(), 2);
  c.DoneHidFile();
  // No main header.
  EXPECT_EQ(ListContainer(t.src() / "text.txt", s).status, 9999);
  // Only wildcards: nothing to add.
  EXPECT_EQ(CreateContainer(t.box(), t.src(), {"*.*"}, s), 9967);
  EXPECT_FALSE(fs::exists(t.box()));
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, s), 0);
  // Masks that match nothing.
  EXPECT_EQ(ListContainer(t.box(), s, {"*.doc"}).status, 9906);
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), s, true, {"*.doc"}), 9906);
  // No password and no callback; a refused password; a wrong one asked again.
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), Settings(0, "")), 9961);
  g_passwordAsks = 0;
  c.InitHidFile(Win(t.box()).c_str(), &empty);
  c.SetSetCryptKeyProc(const_cast<char*>("pw"), AnswerPassword);
  c.SetOutputPath(Win(t.out()).c_str());
  Masks m({"*.*"});
  c.ExtractFileMaskListHid(&m.list);
  EXPECT_EQ(c.GetArchiveStatus(), 0);
  EXPECT_EQ(g_passwordAsks, 1);
  c.DoneHidFile();
  HidSettings wrong = Settings(0, "falsch");
  g_passwordAsks = 0;
  fs::remove_all(t.out());
  c.InitHidFile(Win(t.box()).c_str(), &wrong);
  c.SetSetCryptKeyProc(nullptr, AnswerPassword);  // refuses
  c.SetOutputPath(Win(t.out()).c_str());
  c.ExtractFileMaskListHid(&m.list);
  EXPECT_EQ(c.GetArchiveStatus(), 9961);
  EXPECT_EQ(g_passwordAsks, 1);
  c.DoneHidFile();
  EXPECT_FALSE(fs::exists(t.out() / "text.txt"));
  // A callback registered before InitHidFile is forgotten.
  c.SetSetCryptKeyProc(const_cast<char*>("pw"), AnswerPassword);
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), Settings(0, "")), 9961);
  // CreateArcFolder and DeleteFilesAndData change nothing.
  c.SetArchiveStatus(1234);
  c.CreateArcFolder();
  c.DeleteFilesAndData();
  EXPECT_EQ(c.GetArchiveStatus(), 1234);
  c.SetArchiveStatus(0);
  // CompressFileMaskListHid does nothing while the status is not 0.
  c.InitHidFile(Win(t.box()).c_str(), &s);
  c.SetArchiveStatus(5);
  c.SetInputPath(Win(t.src()).c_str());
  Masks one({"one.txt"});
  Bytes before = zktest::ReadFile(t.box());
  c.CompressFileMaskListHid(&one.list);
  c.DoneHidFile();
  EXPECT_EQ(zktest::ReadFile(t.box()), before);
  // The option word starts at 0x0008; 0x8000 cannot be changed.
  EXPECT_EQ(c.arOptionsAreOn(0x0008), 1);
  c.arOptionsOn(0x8000);
  EXPECT_EQ(c.arOptionsAreOn(0x8000), 0);
  c.SetArchiveStatus(0);
}

TEST(Container, ExtractionPaths) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::create_directories(dir.path() / "DATA");
  zktest::WriteFile(dir.path() / "DATA" / "A.TXT", Text(100));
  HidSettings s = Settings(0, "pw");
  CustraLib& c = Custra();
  // Stored as SET\DATA\A.TXT.
  c.CreateHidFile(Win(dir.path() / "c.vlr").c_str(), &s);
  c.SetInputPath(Win(dir.path()).c_str());
  c.SetRelativePath("SET");
  Masks m({"DATA\\A.TXT"});
  c.CompressFileMaskListHid(&m.list);
  ASSERT_EQ(c.GetArchiveStatus(), 0);
  c.DoneHidFile();
  EXPECT_EQ(ListContainer(dir.path() / "c.vlr", s).names, std::vector<std::string>{"SET\\DATA\\A.TXT"});
  // Without stored folders: A.TXT.
  ASSERT_EQ(ExtractContainer(dir.path() / "c.vlr", dir.path() / "flat", s, false), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "flat" / "A.TXT"));
  // With them and the relative path SET: DATA\A.TXT below the output folder.
  c.InitHidFile(Win(dir.path() / "c.vlr").c_str(), &s);
  c.SetOutputPath(Win(dir.path() / "deep").c_str());
  c.SetRelativePath("SET");
  c.arOptionsOn(arOptKeepPaths);
  Masks all({"*.*"});
  c.ExtractFileMaskListHid(&all.list);
  EXPECT_EQ(c.GetArchiveStatus(), 0);
  c.DoneHidFile();
  EXPECT_EQ(zktest::ReadFile(dir.path() / "deep" / "DATA" / "A.TXT"), Text(100));
}

TEST(Container, ExtractionKeepsTheExistingFileWhenItFails) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(2, "pw");
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, s), 0);
  fs::create_directories(t.out());
  zktest::WriteFile(t.out() / "text.txt", Bytes{'o', 'l', 'd'});
  // A wrong password whose question is refused: the old file is still there.
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), Settings(2, "falsch")), 9961);
  EXPECT_EQ(zktest::ReadFile(t.out() / "text.txt"), (Bytes{'o', 'l', 'd'}));
  // A failing write on the way.
  platform::ArmFault(platform::Fault::Write, 1);
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), s), 101);
  platform::ClearFaults();
  EXPECT_EQ(zktest::ReadFile(t.out() / "text.txt"), (Bytes{'o', 'l', 'd'}));
  for (auto& e : fs::directory_iterator(t.out())) EXPECT_EQ(e.path().filename(), "text.txt");
  ASSERT_EQ(ExtractContainer(t.box(), t.out(), s), 0);
  EXPECT_EQ(zktest::ReadFile(t.out() / "text.txt"), zktest::ReadFile(t.src() / "text.txt"));
}

TEST(Container, InjectedFaultsLeaveTheContainerAsItWas) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(1, "pw", "k", true);
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt", "one.txt"}, s), 0);
  Bytes before = zktest::ReadFile(t.box());
  struct Case {
    platform::Fault fault;
    int nth;
  } cases[] = {{platform::Fault::Write, 1},  {platform::Fault::Write, 3},
               {platform::Fault::ShortWrite, 2}, {platform::Fault::Read, 3},
               {platform::Fault::Rename, 1}, {platform::Fault::Open, 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(k.fault) << " at " << k.nth);
    for (int op = 0; op < 3; ++op) {
      Custra().InitHidFile(Win(t.box()).c_str(), &s);
      ASSERT_EQ(Custra().GetArchiveStatus(), 0);
      Custra().SetInputPath(Win(t.src()).c_str());
      platform::ArmFault(k.fault, k.nth);
      if (op == 0) {
        Masks m({"sub\\random.bin"});
        Custra().CompressFileMaskListHid(&m.list);
      } else if (op == 1) {
        Masks m({"one.txt"});
        Custra().DeleteFileMaskListHid(&m.list);
      } else {
        Custra().UnlockArchive(Win(t.box()).c_str());
      }
      platform::ClearFaults();
      ArchiveStatus st = Custra().GetArchiveStatus();
      Custra().DoneHidFile();
      if (st == 0) {
        // The fault missed this operation: put the container back.
        zktest::WriteFile(t.box(), before);
        continue;
      }
      EXPECT_EQ(zktest::ReadFile(t.box()), before) << "operation " << op << " status " << st;
      for (auto& e : fs::directory_iterator(t.dir.path())) EXPECT_NE(e.path().extension(), ".$CT");
    }
  }
}

TEST(Container, HostileNamesAndSizesStayInsideTheOutputFolder) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  zktest::WriteFile(dir.path() / "x.txt", Text(64));
  HidSettings s = Settings(0, "pw");
  ASSERT_EQ(CreateContainer(dir.path() / "c.vlr", dir.path(), {"x.txt"}, s), 0);
  Bytes good = zktest::ReadFile(dir.path() / "c.vlr");
  auto withName = [&](const std::string& name, std::uint32_t packedDelta) {
    Bytes b = good;
    char* n = reinterpret_cast<char*>(b.data() + 34 + 76);
    std::memset(n, 0, 256);
    std::memcpy(n, name.data(), name.size());
    std::uint32_t packed = Le32(b, 34 + 348) + packedDelta;
    std::memcpy(b.data() + 34 + 348, &packed, 4);
    std::uint32_t check = ~CrcRegister(b.data() + 34 + 8, 424);
    std::memcpy(b.data() + 34 + 4, &check, 4);
    return b;
  };
  struct Case {
    std::string name;
    std::uint32_t packedDelta;
    const char* expect;  // file below the output folder, or null
    ArchiveStatus status;
  } cases[] = {
      {"..\\..\\x", 0, "x", 0},
      {"C:\\windows\\x", 0, "windows/x", 0},
      {"\\\\server\\share\\y", 0, "y", 0},
      {"a\\..\\..\\..\\z", 0, "a/z", 0},
      {"..\\..", 0, nullptr, 9963},
      // Data past the end: damage.
      {"x.txt", 1000, nullptr, 9964},
      {"x.txt", 0xFFFFFF00u, nullptr, 9964},
  };
  int i = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto root = dir.path() / ("case" + std::to_string(i++));
    auto out = root / "out";
    fs::create_directories(out);
    zktest::WriteFile(root / "c.vlr", withName(k.name, k.packedDelta));
    EXPECT_EQ(ExtractContainer(root / "c.vlr", out, s), k.status);
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> want = {"c.vlr"};
    if (k.expect) want.push_back(std::string("out/") + k.expect);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files, want);
  }
}

TEST(Container, PasswordsAreWipedByDoneHidFile) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(0, "pw");
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"one.txt"}, s), 0);
  // The run's password served; after DoneHidFile the next run has none.
  Custra().InitHidFile(Win(t.box()).c_str(), &s);
  Custra().DoneHidFile();
  HidSettings none = Settings(0, "");
  EXPECT_EQ(ExtractContainer(t.box(), t.out(), none), 9961);
}

// Our own containers cut at every header boundary and with one header byte changed, for each
// byte of the headers: each lists and extracts with status 0 and every entry it holds, or
// ends with a status; an add to it keeps every entry or is refused with the container as it
// was. The format has no entry count, so a cut where an entry begins is a shorter container.
TEST(Container, CutsAndChangedHeaderBytesAreWholeOrAStatus) {
  REQUIRE_CUSTRA();
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "plain");
    Tree t;
    HidSettings s = Settings(0, "pw", "Kopf", locked);
    const std::vector<std::string> names = {"text.txt", "sub\\random.bin", "one.txt"};
    ASSERT_EQ(CreateContainer(t.box(), t.src(), names, s), 0);
    const Bytes good = zktest::ReadFile(t.box());
    Listing l = ListContainer(t.box(), s);
    ASSERT_EQ(l.names, names);
    std::vector<std::size_t> starts;
    for (const auto& r : l.records) starts.push_back(r.headerOffset);
    const std::map<std::string, std::string> sources = {
        {"text.txt", "text.txt"}, {"sub\\random.bin", "sub/random.bin"}, {"one.txt", "one.txt"}};
    fs::path mutant = t.dir.path() / "m.vlr", out = t.dir.path() / "mout";
    // holds: the entries a sound reading gives (-1: none is sound).
    auto check = [&](const Bytes& b, int holds, const std::string& what) {
      SCOPED_TRACE(what);
      zktest::WriteFile(mutant, b);
      Listing m = ListContainer(mutant, s);
      if (m.status == 0) {
        ASSERT_GE(holds, 0) << "lists " << m.names.size();
        EXPECT_EQ(m.names, std::vector<std::string>(names.begin(), names.begin() + holds));
      } else {
        EXPECT_TRUE(m.status == 9964 || m.status == 9961 || m.status == 9999) << m.status;
      }
      fs::remove_all(out);
      ArchiveStatus st = ExtractContainer(mutant, out, s);
      fs::create_directories(out);
      for (const auto& f : zktest::FilesBelow(out)) {
        std::string stored = f == "sub/random.bin" ? "sub\\random.bin" : f;
        ASSERT_TRUE(sources.count(stored)) << f;
        EXPECT_EQ(zktest::ReadFile(out / f), zktest::ReadFile(t.src() / sources.at(stored))) << f;
      }
      if (st == 0) EXPECT_EQ(zktest::FilesBelow(out).size(), static_cast<std::size_t>(m.status == 0 ? holds : -1));
      else EXPECT_TRUE(st == 9964 || st == 9961 || st == 9962 || st == 9999) << st;
      ArchiveStatus added = AddToContainer(mutant, t.src(), {"empty.dat"}, s);
      if (added != 0) {
        EXPECT_EQ(zktest::ReadFile(mutant), b) << added;
        return;
      }
      ASSERT_EQ(m.status, 0);
      std::vector<std::string> want = m.names;
      want.push_back("empty.dat");
      EXPECT_EQ(ListContainer(mutant, s).names, want);
    };
    std::vector<std::size_t> cuts = {0, 10, 33, 34};
    for (std::size_t h : starts)
      for (std::size_t d : {0, 1, 4, 8, 216, 431, 432, 433}) cuts.push_back(h + d);
    cuts.push_back(good.size() - 1);
    for (std::size_t cut : cuts) {
      if (cut >= good.size()) continue;
      int holds = -1;
      for (std::size_t i = 0; i < starts.size(); ++i)
        if (cut == starts[i] && i > 0) holds = static_cast<int>(i);
      check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), holds,
            "cut at " + std::to_string(cut));
    }
    // One byte changed in the main header and in each entry header, one bit each time.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < 34; ++i) changed.push_back(i);
    for (std::size_t h : starts)
      for (std::size_t i = 0; i < 432; ++i) changed.push_back(h + i);
    for (std::size_t at : changed) {
      Bytes b = good;
      b[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
      check(b, 3, "byte " + std::to_string(at));
    }
  }
}

TEST(Container, HeaderLockRefusesAnEmptyHeadPassword) {
  REQUIRE_CUSTRA();
  Tree t;
  ASSERT_EQ(CreateContainer(t.box(), t.src(), t.names(), Settings(0, "pw")), 0);
  const Bytes before = zktest::ReadFile(t.box());
  CustraLib& c = Custra();
  // None in the settings; one that DoneHidFile wiped.
  HidSettings none = Settings(0, "pw"), head = Settings(0, "pw", "Kopf");
  for (bool wiped : {false, true}) {
    SCOPED_TRACE(wiped ? "wiped" : "empty");
    c.InitHidFile(Win(t.box()).c_str(), wiped ? &head : &none);
    if (wiped) c.DoneHidFile();
    c.LockArchive(Win(t.box()).c_str());
    EXPECT_EQ(c.GetArchiveStatus(), 9953);
    c.DoneHidFile();
    EXPECT_EQ(zktest::ReadFile(t.box()), before);
    EXPECT_EQ(zktest::FilesBelow(t.dir.path()).size(), 5u);
  }
  c.SetArchiveStatus(0);
  // With one it locks.
  c.InitHidFile(Win(t.box()).c_str(), &head);
  c.LockArchive(Win(t.box()).c_str());
  EXPECT_EQ(c.GetArchiveStatus(), 0);
  c.DoneHidFile();
  EXPECT_EQ(ListContainer(t.box(), Settings(0, "pw")).status, 9961);
  EXPECT_EQ(ListContainer(t.box(), head).names.size(), 4u);
}

// Reading follows the container's flag: a plain container takes entries and loses them with
// header encryption set, and stays plain; a new container gets what the settings say.
TEST(Container, PlainContainerChangesWithHeaderEncryptionSet) {
  REQUIRE_CUSTRA();
  Tree t;
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, Settings(2, "pw")), 0);
  HidSettings locking = Settings(2, "pw", "Kopf", true);
  ASSERT_EQ(AddToContainer(t.box(), t.src(), {"one.txt", "sub\\random.bin"}, locking), 0);
  Bytes b = zktest::ReadFile(t.box());
  EXPECT_EQ(Le32(b, 18), 0u);
  Listing l = ListContainer(t.box(), Settings(2, "pw"));
  ASSERT_EQ(l.names, (std::vector<std::string>{"text.txt", "one.txt", "sub\\random.bin"}));
  for (const auto& r : l.records)
    EXPECT_EQ(Le32(b, r.headerOffset + 4), ~CrcRegister(b.data() + r.headerOffset + 8, 424)) << r.name;
  EXPECT_EQ(ListContainer(t.box(), locking).names, l.names);
  Custra().InitHidFile(Win(t.box()).c_str(), &locking);
  Masks m({"one.txt"});
  Custra().DeleteFileMaskListHid(&m.list);
  EXPECT_EQ(Custra().GetArchiveStatus(), 0);
  Custra().DoneHidFile();
  ASSERT_EQ(ExtractContainer(t.box(), t.out(), locking), 0);
  EXPECT_EQ(zktest::FilesBelow(t.out()), (std::vector<std::string>{"sub/random.bin", "text.txt"}));
  EXPECT_EQ(zktest::ReadFile(t.out() / "sub" / "random.bin"), zktest::ReadFile(t.src() / "sub" / "random.bin"));
  // A locked container made with the setting opens enciphered as before.
  ASSERT_EQ(CreateContainer(t.dir.path() / "locked.vlr", t.src(), {"one.txt"}, locking), 0);
  EXPECT_EQ(Le32(zktest::ReadFile(t.dir.path() / "locked.vlr"), 18), 1u);
  EXPECT_EQ(ListContainer(t.dir.path() / "locked.vlr", Settings(2, "pw")).status, 9961);
  // Enciphered headers without the flag are read when the settings ask for them.
  Bytes unflagged = zktest::ReadFile(t.dir.path() / "locked.vlr");
  unflagged[18] = 0;
  zktest::WriteFile(t.dir.path() / "unflagged.vlr", unflagged);
  EXPECT_EQ(ListContainer(t.dir.path() / "unflagged.vlr", locking).names, std::vector<std::string>{"one.txt"});
  EXPECT_EQ(ListContainer(t.dir.path() / "unflagged.vlr", Settings(2, "pw", "Kopf")).status, 9961);
}

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  std::size_t cancelAt = 0;  // 0: never
};
int LogProgress(void* user, int percent, int value) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.emplace_back(percent, value);
  return log->cancelAt != 0 && log->calls.size() >= log->cancelAt ? 0 : 1;
}

// The packer reports the source bytes it took and their percentage as it flushes its buffer;
// the unpacker reports what it wrote. A cancel ends either with 2926 and leaves nothing.
TEST(Container, ProgressAndCancelOfPackingAndUnpacking) {
  REQUIRE_CUSTRA();
  Tree t;
  const Bytes big = Text(1300000, 7);
  zktest::WriteFile(t.src() / "big.txt", big);
  HidSettings s = Settings(1, "pw");
  CustraLib& c = Custra();
  auto create = [&](ProgressLog& log) {
    c.CreateHidFile(Win(t.box()).c_str(), &s);
    c.SetSetProgressProc(&log, LogProgress);
    c.SetInputPath(Win(t.src()).c_str());
    Masks m({"big.txt"});
    c.CompressFileMaskListHid(&m.list);
    ArchiveStatus st = c.GetArchiveStatus();
    c.DoneHidFile();
    return st;
  };
  ProgressLog packing;
  ASSERT_EQ(create(packing), 0);
  ASSERT_GE(packing.calls.size(), 3u);
  long long taken = 0;
  for (std::size_t i = 0; i < packing.calls.size(); ++i) {
    EXPECT_GE(packing.calls[i].first, i ? packing.calls[i - 1].first : 0);
    EXPECT_LE(packing.calls[i].first, 100);
    EXPECT_GE(packing.calls[i].second, 0);
    taken += packing.calls[i].second;
  }
  EXPECT_EQ(packing.calls.back().first, 100);
  EXPECT_EQ(taken, static_cast<long long>(big.size()));
  ProgressLog unpacking;
  c.InitHidFile(Win(t.box()).c_str(), &s);
  c.SetSetProgressProc(&unpacking, LogProgress);
  c.SetOutputPath(Win(t.out()).c_str());
  Masks all({"*.*"});
  c.ExtractFileMaskListHid(&all.list);
  ASSERT_EQ(c.GetArchiveStatus(), 0);
  c.DoneHidFile();
  ASSERT_EQ(zktest::ReadFile(t.out() / "big.txt"), big);
  ASSERT_GE(unpacking.calls.size(), 2u);
  long long wrote = 0;
  for (std::size_t i = 0; i < unpacking.calls.size(); ++i) {
    EXPECT_GE(unpacking.calls[i].first, i ? unpacking.calls[i - 1].first : 0);
    wrote += unpacking.calls[i].second;
  }
  EXPECT_EQ(wrote, static_cast<long long>(big.size()));
  EXPECT_EQ(unpacking.calls.back().first, 100);

  // Cancels: no container, no work file; no output file.
  fs::remove(t.box());
  fs::remove_all(t.out());
  ProgressLog cancelPack;
  cancelPack.cancelAt = 2;
  EXPECT_EQ(create(cancelPack), 2926);
  EXPECT_EQ(cancelPack.calls.size(), 2u);
  EXPECT_EQ(zktest::FilesBelow(t.dir.path()).size(), 5u);  // the sources only
  EXPECT_FALSE(fs::exists(t.box()));
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"big.txt"}, s), 0);
  ProgressLog cancelUnpack;
  cancelUnpack.cancelAt = 1;
  c.InitHidFile(Win(t.box()).c_str(), &s);
  c.SetSetProgressProc(&cancelUnpack, LogProgress);
  c.SetOutputPath(Win(t.out()).c_str());
  c.ExtractFileMaskListHid(&all.list);
  EXPECT_EQ(c.GetArchiveStatus(), 2926);
  c.DoneHidFile();
  EXPECT_TRUE(!fs::exists(t.out()) || fs::is_empty(t.out()));
  // A cancelled add leaves the container as it was.
  const Bytes before = zktest::ReadFile(t.box());
  ProgressLog cancelAdd;
  cancelAdd.cancelAt = 1;
  c.InitHidFile(Win(t.box()).c_str(), &s);
  c.SetSetProgressProc(&cancelAdd, LogProgress);
  c.SetInputPath(Win(t.src()).c_str());
  Masks text({"text.txt"});
  c.CompressFileMaskListHid(&text.list);
  EXPECT_EQ(c.GetArchiveStatus(), 2926);
  c.DoneHidFile();
  EXPECT_EQ(zktest::ReadFile(t.box()), before);
  EXPECT_EQ(zktest::FilesBelow(t.dir.path()).size(), 6u);
  c.SetArchiveStatus(0);
}

int g_skipAnswer = 1;
std::vector<std::string> g_skipped;
int AnswerSkip(void*, const char* path) {
  g_skipped.push_back(path);
  return g_skipAnswer;
}

// A file to add that is missing goes to the skip question; the answer 1 leaves it out, 2
// cancels.
TEST(Container, MissingSourceGoesToTheSkipQuestion) {
  REQUIRE_CUSTRA();
  Tree t;
  HidSettings s = Settings(0, "pw");
  ASSERT_EQ(CreateContainer(t.box(), t.src(), {"text.txt"}, s), 0);
  const Bytes before = zktest::ReadFile(t.box());
  CustraLib& c = Custra();
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    g_skipAnswer = answer;
    g_skipped.clear();
    c.InitHidFile(Win(t.box()).c_str(), &s);
    c.SetSkipFileProc(nullptr, AnswerSkip);
    c.SetInputPath(Win(t.src()).c_str());
    Masks m({"gone.txt", "one.txt"});
    c.CompressFileMaskListHid(&m.list);
    ArchiveStatus st = c.GetArchiveStatus();
    c.DoneHidFile();
    c.SetArchiveStatus(0);
    ASSERT_EQ(g_skipped.size(), 1u);
    EXPECT_EQ(g_skipped[0], Win(t.src() / "gone.txt"));
    if (answer == 2) {
      EXPECT_EQ(st, 2926);
      EXPECT_EQ(zktest::ReadFile(t.box()), before);
    } else {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(ListContainer(t.box(), s).names, (std::vector<std::string>{"text.txt", "one.txt"}));
    }
  }
}

}  // namespace
