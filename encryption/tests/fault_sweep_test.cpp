// Custra's changes and extraction under file faults: each is run with the k-th open, read,
// write, short write, rename or delete failing, for every k it reaches, over a container with
// plain and one with enciphered headers. A change that fails leaves the container byte for
// byte and nothing beside it; one that reports success holds every entry it should, whole. An
// extraction that reports success wrote every entry whole; one that fails leaves each file the
// old one or the whole new one, and nothing else.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "custra_lib.h"
#include "platform/control.h"
#include "zk_fault_sweep.h"

namespace {

namespace fs = std::filesystem;
using namespace custratest;
using Bytes = std::vector<unsigned char>;

Bytes Text(std::size_t n, unsigned seed) {
  static const char* words[] = {"fault ", "sweep ", "container\r\n", "Eintrag ", "bytes "};
  Bytes b;
  for (unsigned i = seed; b.size() < n; i = i * 1103515245u + 12345u) {
    const char* w = words[(i >> 16) % 5];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

using Entries = std::map<std::string, Bytes>;

class CustraSweep : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    REQUIRE_CUSTRA();
    fs::create_directories(src());
    fs::create_directories(work());
    fs::create_directories(temp());
    zktest::SetTempFolder(temp().string());
    // Packed, stored, packed over several buffers.
    base_ = {{"a.txt", Text(1500, 1)}, {"b.bin", zktest::RandomBytes(700, 2)}, {"c.txt", Text(30000, 3)}};
    for (const auto& [name, bytes] : base_) zktest::WriteFile(src() / name, bytes);
    zktest::WriteFile(src() / "d.txt", Text(2500, 4));
    s_ = Settings(1, "pw", "Kopf", GetParam());
    ASSERT_EQ(CreateContainer(box(), src(), {"a.txt", "b.bin", "c.txt"}, s_), 0);
    image_ = zktest::ReadFile(box());
  }
  void TearDown() override {
    platform::ClearFaults();
    zktest::SetTempFolder("");
  }

  fs::path src() const { return dir_.path() / "src"; }
  fs::path work() const { return dir_.path() / "work"; }
  fs::path temp() const { return dir_.path() / "temp"; }
  fs::path box() const { return work() / "box.vlr"; }

  // Adds as a host does: a file that cannot be opened is left out when the skip question
  // comes, so the question must not come for a file that is there.
  ArchiveStatus Add(const char* name) {
    CustraLib& c = Custra();
    c.InitHidFile(Win(box()).c_str(), &s_);
    ArchiveStatus st = c.GetArchiveStatus();
    if (st == 0) {
      c.SetSkipFileProc(nullptr, [](void*, const char*) { return 1; });
      c.SetInputPath(Win(src()).c_str());
      Masks m({name});
      c.CompressFileMaskListHid(&m.list);
      st = c.GetArchiveStatus();
      c.SetInputPath("");
    }
    c.DoneHidFile();
    return st;
  }
  ArchiveStatus Delete(const std::vector<std::string>& names) {
    CustraLib& c = Custra();
    c.InitHidFile(Win(box()).c_str(), &s_);
    ArchiveStatus st = c.GetArchiveStatus();
    if (st == 0) {
      Masks m(names);
      c.DeleteFileMaskListHid(&m.list);
      st = c.GetArchiveStatus();
    }
    c.DoneHidFile();
    return st;
  }
  ArchiveStatus Rewrite(bool lock) {
    CustraLib& c = Custra();
    c.InitHidFile(Win(dir_.path() / "none.vlr").c_str(), &s_);  // takes the head password
    if (lock)
      c.LockArchive(Win(box()).c_str());
    else
      c.UnlockArchive(Win(box()).c_str());
    ArchiveStatus st = c.GetArchiveStatus();
    c.DoneHidFile();
    return st;
  }

  // The container lists exactly these entries and each comes out whole.
  void ExpectHolds(const Entries& want) {
    Listing l = ListContainer(box(), s_);
    ASSERT_EQ(l.status, 0);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : want) names.push_back(name);
    std::sort(l.names.begin(), l.names.end());
    EXPECT_EQ(l.names, names);
    fs::path out = dir_.path() / "check";
    fs::remove_all(out);
    ASSERT_EQ(ExtractContainer(box(), out, s_), 0);
    for (const auto& [name, bytes] : want) EXPECT_TRUE(zktest::ReadFile(out / name) == bytes) << name;
    fs::remove_all(out);
  }
  // Nothing left in the temporary folder (a failed delete may leave its file); emptied.
  void ExpectNoTemporaryFiles(platform::Fault fault) {
    if (fault != platform::Fault::Delete) {
      EXPECT_TRUE(fs::is_empty(temp()));
    }
    for (const auto& e : fs::directory_iterator(temp())) fs::remove_all(e.path());
  }

  zktest::TempDir dir_;
  Entries base_;
  HidSettings s_{};
  Bytes image_;
};

TEST_P(CustraSweep, EveryChangeKeepsTheContainerOrHoldsEveryEntry) {
  Entries added = base_, replaced = base_, deleted = base_;
  added["d.txt"] = zktest::ReadFile(src() / "d.txt");
  replaced["b.bin"] = zktest::RandomBytes(900, 5);
  deleted.erase("a.txt");
  struct Change {
    const char* name;
    std::function<ArchiveStatus()> run;
    const Entries& after;
  } changes[] = {
      {"add", [&] { return Add("d.txt"); }, added},
      {"replace", [&] { return Add("b.bin"); }, replaced},
      {"delete", [&] { return Delete({"a.txt"}); }, deleted},
      // Locking a plain container, unlocking a locked one.
      {"header lock", [&] { return Rewrite(!GetParam()); }, base_},
  };
  zktest::WriteFile(src() / "b.bin", replaced["b.bin"]);
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    zktest::WriteFile(box(), image_);
    ASSERT_EQ(change.run(), 0);
    ExpectHolds(change.after);
    zktest::SweepFaults([&] { zktest::WriteFile(box(), image_); }, change.run,
                        [&](platform::Fault fault, ArchiveStatus st, bool reached) {
                          if (!reached) return;
                          ExpectNoTemporaryFiles(fault);
                          EXPECT_EQ(zktest::FilesBelow(work()), std::vector<std::string>{"box.vlr"})
                              << "status " << st;
                          if (st != 0) {
                            EXPECT_TRUE(zktest::ReadFile(box()) == image_) << "status " << st;
                            return;
                          }
                          ExpectHolds(change.after);
                        });
  }
}

TEST_P(CustraSweep, ExtractionWritesEveryEntryWholeOrFails) {
  const fs::path out = dir_.path() / "out";
  const Bytes old = {'o', 'l', 'd'};
  for (bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    zktest::SweepFaults(
        [&] {
          fs::remove_all(out);
          fs::create_directories(out);
          if (replacing)
            for (const auto& [name, bytes] : base_) zktest::WriteFile(out / name, old);
        },
        [&] { return ExtractContainer(box(), out, s_); },
        [&](platform::Fault fault, ArchiveStatus st, bool reached) {
          ExpectNoTemporaryFiles(fault);
          std::vector<std::string> files = zktest::FilesBelow(out);
          if (st == 0) {
            EXPECT_EQ(files.size(), base_.size());
            for (const auto& [name, bytes] : base_) EXPECT_TRUE(zktest::ReadFile(out / name) == bytes) << name;
          } else {
            for (const auto& f : files) {
              ASSERT_TRUE(base_.count(f)) << f << " status " << st;
              Bytes now = zktest::ReadFile(out / f);
              EXPECT_TRUE((replacing && now == old) || now == base_[f]) << f << " status " << st;
            }
            if (replacing) {
              EXPECT_EQ(files.size(), base_.size()) << "status " << st;
            }
          }
          if (!reached) {
            EXPECT_EQ(st, 0);
          }
        });
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, CustraSweep, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Locked" : "Plain"; });

}  // namespace
