// Every engine under file faults: each writing operation and extraction is run with the k-th
// open, read, write, short write, rename or delete failing, for every k the operation reaches.
// An archive is either left byte-identical or (where the fault did no harm) is sound, an
// extracted file is either the old one or the complete new one, and nothing is left beside
// them. A read-only archive is never changed.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/control.h"
#include "zk_engine_ops.h"
#include "zk_fault_sweep.h"
#include "zk_test.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

enum Op : unsigned {
  kCreate = 1,
  kAdd = 2,
  kDelete = 4,
  kComment = 8,
  kFolder = 16,
  kProtect = 32,
  kRepair = 64,
};
const std::pair<Op, const char*> kOps[] = {{kCreate, "create"},   {kAdd, "add"},
                                           {kDelete, "delete"},   {kComment, "comment"},
                                           {kFolder, "folder"},   {kProtect, "protect"},
                                           {kRepair, "repair"}};

struct EngineRow {
  const char* file;
  const char* extension;
  unsigned ops;
  bool oneFile;  // the archive holds one file (gzip, UU)
};

void PrintTo(const EngineRow& row, std::ostream* os) { *os << row.file; }

const EngineRow kEngines[] = {
    {"ZKRar32.dll", ".rar", kCreate | kAdd | kDelete | kComment | kFolder, false},
    {"ZKZip32.dll", ".zip", kCreate | kAdd | kDelete | kComment | kFolder | kProtect | kRepair, false},
    {"ZKLha32.dll", ".lzh", kCreate | kAdd | kDelete, false},
    {"ZKArj32.dll", ".arj", kCreate | kAdd | kDelete | kComment | kFolder, false},
    {"ZKAce32.dll", ".ace", kCreate | kAdd | kDelete | kComment | kFolder, false},
    {"ZKTar32.dll", ".tar", kCreate | kAdd | kDelete, false},
    {"ZKCab32.dll", ".cab", kCreate | kAdd | kDelete, false},
    {"ZKGZip32.dll", ".gz", kCreate | kDelete, true},
    {"ZKUUX32.dll", ".uue", kCreate, true},
};

Bytes TextBytes(std::size_t n, unsigned seed) {
  Bytes b;
  const char* words[] = {"fault ", "sweep ", "archive\r\n", "entry ", "bytes "};
  while (b.size() < n) {
    const char* w = words[(b.size() / 7 + seed) % 5];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
  }
  b.resize(n);
  return b;
}

// The names in a folder, its sub-folders included.
std::vector<std::string> Contents(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out.push_back(fs::relative(e.path(), folder).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

class Sweep : public ::testing::TestWithParam<EngineRow> {
 protected:
  void SetUp() override {
    engine_ = &zktest::SharedEngine(GetParam().file);
    ASSERT_NE(engine_->lib, nullptr) << GetParam().file;
    src_ = tmp_.path() / "src";
    work_ = tmp_.path() / "work";
    fs::create_directories(src_);
    fs::create_directories(work_);
    zktest::WriteFile(src_ / "a.txt", TextBytes(1500, 1));
    zktest::WriteFile(src_ / "b.bin", zktest::RandomBytes(700, 2));
    zktest::WriteFile(src_ / "c.txt", TextBytes(900, 3));
    archive_ = work_ / (std::string("arc") + GetParam().extension);
    // The engines' temporary files and work folders go into the test's own folder.
    systemTemp_ = tmp_.path() / "system-temp";
    fs::create_directories(systemTemp_);
    zktest::SetTempFolder(systemTemp_.string());
  }
  void TearDown() override {
    platform::ClearFaults();
    zktest::SetTempFolder("");
  }
  // Nothing is left in the temporary folder but what a failed delete could not remove; it is
  // emptied for the next run.
  void ExpectNoTemporaryFiles(platform::Fault fault) {
    std::vector<std::string> left = Contents(systemTemp_);
    if (fault != platform::Fault::Delete) {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
    for (const auto& e : fs::directory_iterator(systemTemp_)) fs::remove_all(e.path());
  }

  zktest::EngineLib& E() { return *engine_; }

  // Adds names to the archive (new or existing) with the source folder as the input path.
  ArchiveStatus Compress(const std::vector<std::string>& names, bool create) {
    zktest::AddOptions o;
    o.input = src_;
    o.masks = names;
    o.create = create;
    return zktest::Add(E(), archive_, o);
  }
  std::vector<std::string> BaseNames() const {
    return GetParam().oneFile ? std::vector<std::string>{"a.txt"}
                              : std::vector<std::string>{"a.txt", "b.bin"};
  }

  ArchiveStatus RunOp(Op op) {
    if (op == kCreate) return Compress(BaseNames(), true);
    if (op == kAdd) return Compress({"c.txt"}, false);
    if (op == kDelete) return zktest::Delete(E(), archive_, {"a.txt"});
    E().InitArcFile(zktest::WinPath(archive_).c_str());
    ArchiveStatus st = E().GetArchiveStatus();
    if (st == 0) {
      ArcComment comment{};
      char text[] = "a comment of the sweep";
      comment.text = text;
      comment.length = sizeof text - 1;
      ArcFileList saved{}, lost{};
      switch (op) {
        case kComment: E().SetMainCommentArc(&comment); break;
        case kFolder: E().CreateDirectoryArc("newdir"); break;
        case kProtect: E().AddDamageShieldrxArc(); break;
        case kRepair:
          E().InitArcFileList(&saved);
          E().InitArcFileList(&lost);
          E().BuildUnDamagedArc(zktest::WinPath(work_ / "fixed.zip").c_str(), &saved, &lost);
          E().DoneArcFileList(&saved);
          E().DoneArcFileList(&lost);
          break;
        default: break;
      }
      st = E().GetArchiveStatus();
    }
    E().DoneArcFile();
    return st;
  }

  // The archive lists without a status.
  bool Lists() { return zktest::List(E(), archive_, {"*.*"}).status == 0; }

  zktest::TempDir tmp_;
  zktest::EngineLib* engine_ = nullptr;
  fs::path src_, work_, archive_, systemTemp_;
};

TEST_P(Sweep, EveryWritingOperationLeavesTheArchiveWholeUnderEveryFault) {
  for (const auto& [op, opName] : kOps) {
    if (!(GetParam().ops & op)) continue;
    SCOPED_TRACE(opName);
    fs::remove_all(work_);
    fs::create_directories(work_);
    if (op != kCreate) {
      ASSERT_EQ(Compress(BaseNames(), true), 0);
    }
    if (op == kRepair) {
      ASSERT_EQ(RunOp(kProtect), 0);  // the repair works from repair data
    }
    const bool existed = fs::exists(archive_);
    const Bytes image = existed ? zktest::ReadFile(archive_) : Bytes();
    const std::vector<std::string> before = Contents(work_);
    // The operation works without faults.
    ASSERT_EQ(RunOp(op), 0);
    zktest::SweepFaults(
        [&] {
          fs::remove_all(work_);
          fs::create_directories(work_);
          if (existed) zktest::WriteFile(archive_, image);
        },
        [&] { return RunOp(op); },
        [&](platform::Fault fault, ArchiveStatus st, bool reached) {
          if (!reached) return;
          ExpectNoTemporaryFiles(fault);
          std::vector<std::string> now = Contents(work_);
          if (st != 0) {
            // Failed: the archive as it was, nothing beside it.
            EXPECT_EQ(now, before);
            if (existed) {
              EXPECT_TRUE(fs::exists(archive_) && zktest::ReadFile(archive_) == image);
            }
            return;
          }
          // The fault did no harm: the result is sound, and nothing was left beside it.
          for (const auto& n : now) {
            EXPECT_NE(fs::path(n).extension(), ".$SC") << n;
          }
          if (fs::exists(archive_)) {
            EXPECT_TRUE(Lists());
          }
        });
  }
}

TEST_P(Sweep, ExtractionLeavesTheOldFileOrTheWholeNewOne) {
  ASSERT_EQ(Compress(BaseNames(), true), 0);
  const fs::path out = tmp_.path() / "out";
  const Bytes old = {'o', 'l', 'd'};
  const Bytes fresh = zktest::ReadFile(src_ / "a.txt");
  zktest::ExtractOptions o;
  o.out = out;
  o.masks = {"a.txt"};
  auto extract = [&] { return zktest::Extract(E(), archive_, o); };
  // An old file to replace, and none: then no part of the new one may stay under its name.
  for (bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    zktest::SweepFaults(
        [&] {
          fs::remove_all(out);
          fs::create_directories(out);
          if (replacing) zktest::WriteFile(out / "a.txt", old);
        },
        extract,
        [&](platform::Fault, ArchiveStatus st, bool reached) {
          if (!reached) {
            EXPECT_EQ(st, 0);
            EXPECT_TRUE(zktest::ReadFile(out / "a.txt") == fresh);
            return;
          }
          // A failure after the file came out whole (reading on behind it) may leave the new one.
          if (!replacing && !fs::exists(out / "a.txt")) {
            EXPECT_NE(st, 0);
            EXPECT_TRUE(Contents(out).empty());
            return;
          }
          Bytes now = zktest::ReadFile(out / "a.txt");
          EXPECT_TRUE((replacing && now == old) || now == fresh) << "status " << st;
          EXPECT_EQ(Contents(out), std::vector<std::string>{"a.txt"});
        });
  }
}

// An extraction of every entry under every fault either ends with a status or brings every
// file out whole: nothing is left out with status 0.
TEST_P(Sweep, ExtractionOfEveryEntryLosesNothingWithStatusZero) {
  const std::vector<std::string> names = BaseNames();
  ASSERT_EQ(Compress(names, true), 0);
  const fs::path out = tmp_.path() / "out";
  zktest::ExtractOptions o;
  o.out = out;
  zktest::SweepFaults(
      [&] {
        fs::remove_all(out);
        fs::create_directories(out);
      },
      [&] { return zktest::Extract(E(), archive_, o); },
      [&](platform::Fault, ArchiveStatus st, bool reached) {
        if (!reached || st != 0) return;
        for (const auto& n : names) {
          EXPECT_TRUE(fs::exists(out / n) && zktest::ReadFile(out / n) == zktest::ReadFile(src_ / n))
              << n;
        }
      });
}

TEST_P(Sweep, ReadOnlyArchiveIsNotChanged) {
  for (const auto& [op, opName] : kOps) {
    if (!(GetParam().ops & op) || op == kCreate || op == kRepair) continue;
    SCOPED_TRACE(opName);
    fs::remove_all(work_);
    fs::create_directories(work_);
    ASSERT_EQ(Compress(BaseNames(), true), 0);
    const Bytes image = zktest::ReadFile(archive_);
    fs::permissions(archive_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RunOp(op), 5);
    EXPECT_TRUE(zktest::ReadFile(archive_) == image);
    EXPECT_EQ(Contents(work_), std::vector<std::string>{archive_.filename().string()});
    EXPECT_EQ(fs::status(archive_).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions(archive_, fs::perms::owner_write, fs::perm_options::add);
  }
}

std::string RowName(const testing::TestParamInfo<EngineRow>& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Engines, Sweep, ::testing::ValuesIn(kEngines), RowName);

}  // namespace
