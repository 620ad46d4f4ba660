// Damaged and cut RAR, ACE and ARJ archives: cut at every header boundary and with one header
// byte changed, each archive lists and tests with status 0 and every entry, or ends with a
// status that says so. Archives of the samples and archives the engines make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zk_engine_ops.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

struct DamageRow {
  const char* engine;
  const char* extension;
  ArchiveStatus damaged;  // the engine's "not an archive, or damaged"
  // The format has no end marker: an archive cut exactly between two entries is a shorter
  // archive, and lists the entries before the cut.
  bool endsAnywhere;
  std::vector<const char*> samples;
  int solidFlags;  // settings word 8 of the archives made here (-1: the engine's default)
};

const DamageRow kRows[] = {
    {"ZKRar32.dll", "rar", 9970, true,
     {"rar/BoatModernEnglish-audio-text-unpack20.rar", "rar/BoatModernEnglish-regular-unpack15-dos.rar",
      "rar/Rar15.rar", "rar/rar15-comment.rar", "rar/rar2-unix-owner.rar",
      "rar/rar202-comment-nopsw.rar", "rar/test_read_format_rar2_v20.rar", "rar/test_v2.rar",
      "rar/test_v2solid5.rar"},
     -1},
    {"ZKRar32.dll", "rar", 9970, true, {}, 4},
    {"ZKAce32.dll", "ace", 9976, true,
     {"ace/ALCHT.ACE", "ace/Ace.method1.ace", "ace/Ace.store.ace", "ace/ZGFX2.ace",
      "ace/onefile.ace", "ace/zdir.ace"},
     -1},
    {"ZKAce32.dll", "ace", 9976, true, {}, 4},
    {"ZKArj32.dll", "arj", 9968, false,
     {"arj/ARJCMNT.ARJ", "arj/ARJM0.ARJ", "arj/ARJM1.ARJ", "arj/ARJM2.ARJ", "arj/ARJM3.ARJ",
      "arj/ARJM4.ARJ"},
     -1},
};

struct Outcome {
  ArchiveStatus list = 0, test = 0;
  std::vector<std::string> names;
};

class ArchiveDamage : public ::testing::TestWithParam<DamageRow> {
 protected:
  void SetUp() override {
    fs::path built = zktest::EnginesDir() / GetParam().engine;
    if (!fs::exists(built) && !fs::exists(fs::path(built).replace_extension(".so")))
      GTEST_SKIP() << built << " not built";
    lib_ = std::make_unique<zktest::EngineLib>(GetParam().engine);
    ASSERT_NE(lib_->lib, nullptr);
  }

  Outcome Read(const Bytes& archive) {
    fs::path p = tmp_.path() / (std::string("case.") + GetParam().extension);
    zktest::WriteFile(p, archive);
    Outcome o;
    zktest::Listing l = zktest::List(*lib_, p);
    o.list = l.status;
    o.names = l.Names();
    zktest::ExtractOptions t;
    t.test = true;
    o.test = o.list == 0 ? zktest::Extract(*lib_, p, t) : 0;
    return o;
  }

  // A status that tells of damage (or of what damage made of a header: another method, the
  // encryption flag, a volume flag).
  bool Damage(ArchiveStatus st) const {
    return st == GetParam().damaged || st == 9964 || st == 9962 || st == 9960 || st == 9961 ||
           st == 9951 || st == 9952;
  }

  // Every cut and every changed header byte of one archive.
  void Mutate(const std::string& label, const Bytes& archive) {
    SCOPED_TRACE(label);
    Outcome base = Read(archive);
    ASSERT_EQ(base.list, 0);
    ASSERT_EQ(base.test, 0);
    ASSERT_FALSE(base.names.empty());
    fs::path p = tmp_.path() / (std::string("base.") + GetParam().extension);
    zktest::WriteFile(p, archive);
    zktest::Listing l = zktest::List(*lib_, p);
    const std::size_t size = archive.size();
    std::set<std::size_t> cuts, flips, boundaries;
    std::size_t first = l.records.front().headerOffset;
    for (std::size_t k : {std::size_t{1}, first / 2, first - 1}) cuts.insert(k);
    for (std::size_t k = first > 16 ? first - 16 : 0; k < first; k++) flips.insert(k);
    for (std::size_t i = 0; i < l.records.size(); i++) {
      const ArcEntryRecord& r = l.records[i];
      std::size_t at = r.headerOffset, hs = static_cast<std::size_t>(r.headerSize);
      boundaries.insert(at);
      for (std::size_t k : {at, at + 1, at + hs / 2, at + hs - 1, at + hs, at + hs + r.packedSize / 2})
        cuts.insert(k);
      if (i == 0)
        for (std::size_t k = at; k < at + hs; k++) flips.insert(k);
      else
        for (std::size_t k : {at, at + 2, at + hs / 2, at + hs - 1}) flips.insert(k);
    }
    cuts.insert(size - 1);
    int cases = 0;
    for (std::size_t cut : cuts) {
      if (cut == 0 || cut >= size) continue;
      cases++;
      Outcome o = Read(Bytes(archive.begin(), archive.begin() + static_cast<long>(cut)));
      if (o.list == 0 && o.test == 0 && GetParam().endsAnywhere && boundaries.count(cut)) {
        // Between two entries: the entries before the cut, in order.
        std::size_t before = 0;
        for (const auto& r : l.records) before += r.headerOffset < cut ? 1 : 0;
        EXPECT_EQ(o.names, std::vector<std::string>(base.names.begin(), base.names.begin() +
                                                    static_cast<long>(before)))
            << "cut at " << cut;
        continue;
      }
      EXPECT_TRUE(Damage(o.list) || (o.list == 0 && o.names == base.names &&
                                     (o.test == 0 || Damage(o.test))))
          << "cut at " << cut << " of " << size << ": list " << o.list << " with "
          << o.names.size() << " of " << base.names.size() << " entries, test " << o.test;
    }
    for (std::size_t at : flips) {
      if (at >= size) continue;
      cases++;
      Bytes b = archive;
      b[at] ^= 0xFF;
      Outcome o = Read(b);
      EXPECT_TRUE(Damage(o.list) ||
                  (o.list == 0 && o.names.size() == base.names.size() &&
                   (o.test == 0 || Damage(o.test))))
          << "byte " << at << " changed: list " << o.list << " with " << o.names.size() << " of "
          << base.names.size() << " entries, test " << o.test;
    }
    EXPECT_GT(cases, 5);
  }

  zktest::TempDir tmp_;
  std::unique_ptr<zktest::EngineLib> lib_;
};

TEST_P(ArchiveDamage, SamplesCutOrChangedGiveEveryEntryOrADamageStatus) {
  if (GetParam().samples.empty()) GTEST_SKIP() << "no samples in this row";
  for (const char* sample : GetParam().samples) {
    fs::path p = zktest::Fixture(sample);
    if (p.empty()) GTEST_SKIP() << "sample file " << sample << " not found";
    Mutate(sample, zktest::ReadFile(p));
  }
}

TEST_P(ArchiveDamage, OwnArchivesCutOrChangedGiveEveryEntryOrADamageStatus) {
  fs::path src = tmp_.path() / "src";
  fs::create_directories(src / "sub");
  std::string text;
  for (int i = 0; text.size() < 6000; i++) text += "line " + std::to_string(i * 7 % 101) + " of the text\n";
  zktest::WriteText(src / "a.txt", text);
  zktest::WriteFile(src / "b.bin", zktest::RandomBytes(3000, 29));
  zktest::WriteText(src / "sub" / "c.txt", text.substr(0, 2500));
  zktest::WriteText(src / "d.txt", "d");
  fs::path archive = tmp_.path() / (std::string("own.") + GetParam().extension);
  zktest::AddOptions o;
  o.input = src;
  o.masks = {"a.txt", "b.bin", "sub\\c.txt", "d.txt"};
  o.flags = GetParam().solidFlags;
  ASSERT_EQ(zktest::Add(*lib_, archive, o), 0);
  Bytes whole = zktest::ReadFile(archive);
  Mutate(archive.filename().string(), whole);
  // Cut inside the data of its last entry: the entries before the cut are extracted whole, the
  // cut one is not, and the status tells of the damage.
  zktest::Listing l = zktest::List(*lib_, archive);
  ASSERT_EQ(l.status, 0);
  const ArcEntryRecord* last = nullptr;
  for (const auto& r : l.records)
    if (r.packedSize > 0) last = &r;
  ASSERT_NE(last, nullptr);
  zktest::WriteFile(archive, Bytes(whole.begin(), whole.begin() + last->headerOffset +
                                                       last->headerSize + last->packedSize / 2));
  fs::path out = tmp_.path() / "out";
  zktest::ExtractOptions x;
  x.out = out;
  EXPECT_EQ(zktest::Extract(*lib_, archive, x), GetParam().damaged);
  for (const auto& r : l.records) {
    std::string name = r.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (&r == last) {
      EXPECT_FALSE(fs::exists(out / name)) << name;
    } else if (r.headerOffset < last->headerOffset) {
      EXPECT_EQ(zktest::ReadFile(out / name), zktest::ReadFile(src / name)) << name;
    }
  }
  // A change of the cut archive is refused and leaves it as it was.
  const Bytes cut = zktest::ReadFile(archive);
  zktest::WriteText(src / "e.txt", "e");
  zktest::AddOptions more;
  more.input = src;
  more.masks = {"e.txt"};
  more.create = false;
  EXPECT_EQ(zktest::Add(*lib_, archive, more), GetParam().damaged);
  EXPECT_EQ(zktest::ReadFile(archive), cut);
  EXPECT_EQ(zktest::Delete(*lib_, archive, {"a.txt"}), GetParam().damaged);
  EXPECT_EQ(zktest::ReadFile(archive), cut);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveDamage, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<DamageRow>& info) {
                           std::string n = info.param.extension;
                           return n + (info.param.solidFlags == 4 ? "Solid" : "");
                         });

}  // namespace
