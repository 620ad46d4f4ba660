// The head container's exports called directly: GetSfxHead2's head files and refusals, the
// trailer blocks it writes, and ResizeFile's pieces (names, sizes, marker blocks and CRCs
// computed here), the order of its callbacks and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "box/sfx_layout.h"
#include "box_lib.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using boxtest::Box;
using boxtest::Crc32;
using boxtest::Win;

Box& Tovbox() {
  static Box b("TOVBOX32.ZZL");
  return b;
}

// The container whose ResizeFile a test calls: both are built from one source.
Box& Container(const std::string& file) {
  static Box custbox("Custbox32.zzl");
  return file == "Custbox32.zzl" ? custbox : Tovbox();
}

class ContainerResize : public ::testing::TestWithParam<std::string> {};

std::string BaseName(const char* path) {
  std::string s = path;
  std::size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// What the callbacks were told, in order.
struct Calls {
  std::vector<std::string> log;
  int replaceAnswer = 0;
  int nextDiskAnswer = 0;
  int progressAnswer = 1;
};
int OnNextDisk(void* u, char* path, win::DWORD bytes, int piece, int pieces) {
  auto* c = static_cast<Calls*>(u);
  c->log.push_back("disk " + std::to_string(piece) + "/" + std::to_string(pieces) + " " +
                   std::to_string(bytes) + " " + BaseName(path));
  return c->nextDiskAnswer;
}
void OnFileName(void* u, const char* a, const char*) {
  static_cast<Calls*>(u)->log.push_back("name " + BaseName(a));
}
int OnReplace(void* u, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA* fresh) {
  auto* c = static_cast<Calls*>(u);
  c->log.push_back("replace " + std::to_string(fresh->nFileSizeLow));
  return c->replaceAnswer;
}
int OnSfxProgress(void* u, int percent, int piece) {
  auto* c = static_cast<Calls*>(u);
  if (percent == 100) c->log.push_back("done " + std::to_string(piece));
  return c->progressAnswer;
}

void Register(Box& b, Calls* c) {
  b.setNextDisk(c, OnNextDisk);
  b.setFileName(c, OnFileName);
  b.setReplace(c, OnReplace);
  b.setSfxProgress(c, OnSfxProgress);
  b.setProgress(nullptr, nullptr);
}

// A source of a fake head of m bytes, the placeholder marker block, then data bytes.
Bytes Source(std::uint32_t m, std::uint32_t data) {
  Bytes b(m, 'h');
  const unsigned char marker[28] = {'I', 'C', 'E', '!'};
  b.insert(b.end(), marker, marker + 28);
  Bytes d = zktest::RandomBytes(data, m + data);
  b.insert(b.end(), d.begin(), d.end());
  return b;
}

struct Piece {
  std::string name;
  Bytes bytes;
};

std::vector<Piece> Pieces(const fs::path& folder, const std::string& base) {
  std::vector<Piece> out;
  for (std::uint32_t k = 1;; ++k) {
    char ext[12];
    sfxlayout::PieceExtension(k, ext);
    fs::path p = folder / (base + ext);
    if (!fs::exists(p)) break;
    out.push_back({p.filename().string(), zktest::ReadFile(p)});
  }
  return out;
}

TEST_P(ContainerResize, PieceNamesSizesMarkersAndCallbacks) {
  Box& b = Container(GetParam());
  ASSERT_TRUE(b.Ready());
  struct Case {
    std::uint32_t m, data, piece;
  };
  const Case cases[] = {
      {1000, 500, 100000},       // one piece: piece 1 of 1
      {1000, 55000, 5000},       // twelve pieces: .exe, .ex2 ... .ex9, .e10 ... .e12
      {300, 1672, 1000},         // 2,000 bytes: the marker blocks push them into a third piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + "/" + std::to_string(c.data) + "/" + std::to_string(c.piece));
    zktest::TempDir dir;
    Bytes src = Source(c.m, c.data);
    zktest::WriteFile(dir.path() / "src.bin", src);
    Calls calls;
    Register(b, &calls);
    ASSERT_EQ(b.resize(Win(dir.path() / "src.bin").c_str(), Win(dir.path() / "SET.TXT").c_str(), c.piece), 0);
    auto pieces = Pieces(dir.path(), "SET");
    ASSERT_FALSE(pieces.empty());
    // Sizes: every piece but the last full; all bytes of the source and one marker block more
    // per further piece.
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k + 1 < pieces.size()) {
        EXPECT_EQ(pieces[k].bytes.size(), c.piece) << pieces[k].name;
      }
      total += pieces[k].bytes.size();
    }
    EXPECT_EQ(total, src.size() + 28 * (pieces.size() - 1));
    std::uint32_t set = sfxlayout::Get32(pieces[0].bytes.data() + c.m + sfxlayout::kMarkerSet);
    Bytes joined;
    std::vector<std::string> expectLog;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Bytes& p = pieces[k].bytes;
      std::uint32_t at = k == 0 ? c.m : 0;
      const unsigned char* mk = p.data() + at;
      ASSERT_TRUE(sfxlayout::IsMarker(mk));
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerSet), set);
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerPieces), pieces.size());
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerPiece), k + 1);
      std::size_t data = at + 28;
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerDataBytes), p.size() - data);
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerCrc), Crc32(p.data() + data, p.size() - data));
      EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerOne), 1u);
      if (k == 0) {
        joined.assign(p.begin(), p.end());
        std::memset(joined.data() + c.m + 4, 0, 24);
      } else {
        joined.insert(joined.end(), p.begin() + 28, p.end());
      }
      expectLog.push_back("disk " + std::to_string(k + 1) + "/" + std::to_string(pieces.size()) + " " +
                          std::to_string(p.size()) + " " + pieces[k].name);
      expectLog.push_back("name " + pieces[k].name);
      expectLog.push_back("done " + std::to_string(k + 1));
    }
    EXPECT_TRUE(joined == src);
    EXPECT_EQ(calls.log, expectLog);
    if (c.data == 55000) {
      ASSERT_EQ(pieces.size(), 12u);
      EXPECT_EQ(pieces[0].name, "SET.exe");
      EXPECT_EQ(pieces[1].name, "SET.ex2");
      EXPECT_EQ(pieces[8].name, "SET.ex9");
      EXPECT_EQ(pieces[9].name, "SET.e10");
      EXPECT_EQ(pieces[11].name, "SET.e12");
    }
  }
}

TEST(ContainerPieces, NamesFromPieceOneHundredOn) {
  char ext[12];
  const std::pair<std::uint32_t, const char*> names[] = {
      {1, ".exe"}, {2, ".ex2"}, {9, ".ex9"}, {10, ".e10"}, {99, ".e99"}, {100, ".100"}, {1234, ".1234"}};
  for (auto [k, want] : names) {
    sfxlayout::PieceExtension(k, ext);
    EXPECT_STREQ(ext, want) << k;
  }
}

TEST_P(ContainerResize, Refusals) {
  Box& b = Container(GetParam());
  ASSERT_TRUE(b.Ready());
  zktest::TempDir dir;
  zktest::WriteFile(dir.path() / "src.bin", Source(1000, 20000));
  const std::string src = Win(dir.path() / "src.bin");
  const std::string target = Win(dir.path() / "OUT.EXE");
  struct Case {
    const char* what;
    std::uint32_t piece;
    int replace, nextDisk, progress;
    bool existing;
    std::uint16_t status;
  };
  const Case cases[] = {
      {"a piece not larger than head part and marker", 1028, 0, 0, 1, false, 9963},
      {"the next-disk question answered no", 5000, 0, 1, 1, false, 2926},
      {"a replace answered skip", 5000, 1, 0, 1, true, 2926},
      {"a replace answered cancel", 5000, 2, 0, 1, true, 2926},
      {"progress cancelled", 5000, 0, 0, 0, false, 2926},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename() != "src.bin") fs::remove(e.path());
    if (c.existing) zktest::WriteFile(dir.path() / "OUT.exe", Bytes{'o', 'l', 'd'});
    Calls calls;
    calls.replaceAnswer = c.replace;
    calls.nextDiskAnswer = c.nextDisk;
    calls.progressAnswer = c.progress;
    Register(b, &calls);
    EXPECT_EQ(b.resize(src.c_str(), target.c_str(), c.piece), c.status);
    if (c.existing) {
      EXPECT_EQ(zktest::ReadFile(dir.path() / "OUT.exe"), (Bytes{'o', 'l', 'd'}));
    }
  }
  // No marker in the first 204,800 bytes.
  zktest::WriteFile(dir.path() / "plain.bin", Bytes(300000, 'x'));
  Calls calls;
  Register(b, &calls);
  EXPECT_EQ(b.resize(Win(dir.path() / "plain.bin").c_str(), target.c_str(), 100000), 9973);
  EXPECT_EQ(b.resize(Win(dir.path() / "missing.bin").c_str(), target.c_str(), 100000), 5);
#ifndef _WIN32
  // A source the 32-bit fields cannot describe (sparse, 4 GiB and more).
  fs::path big = dir.path() / "big.bin";
  zktest::WriteFile(big, Source(100, 100));
  fs::resize_file(big, 0x100000010ull);
  EXPECT_EQ(b.resize(Win(big).c_str(), target.c_str(), 100000), 9977);
#endif
}

INSTANTIATE_TEST_SUITE_P(Both, ContainerResize, ::testing::Values("TOVBOX32.ZZL", "Custbox32.zzl"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           return i.param.substr(0, i.param.find('.'));
                         });

// GetSfxHead2: a head for every kind of the archive engines, for 32-bit Windows only; the
// trailer's settings block from the parameters; a head appended behind what stands at the path.
TEST(ContainerHead, HeadsAndRefusals) {
  Box& b = Tovbox();
  ASSERT_TRUE(b.Ready());
  zktest::TempDir dir;
  SfxParams p{};
  p.system = 3;
  p.type = 1;
  std::strcpy(p.installMessage, "Bitte warten");
  std::strcpy(p.installCommand, "setup.exe");
  std::strcpy(p.targetFolder, "not taken for type 1");
  for (int kind = 1; kind <= 4; ++kind) {
    for (int volumes : {0, 1}) {
      SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(volumes));
      p.volumeSize = volumes;
      fs::path head = dir.path() / ("h" + std::to_string(kind) + std::to_string(volumes));
      ASSERT_EQ(b.getHead(Win(head).c_str(), kind, &p), 1);
      Bytes h = zktest::ReadFile(head);
      std::uint32_t tail = volumes ? 28 : 0;
      ASSERT_GT(h.size(), 6967u + tail);
      std::size_t at = h.size() - tail - 6967;
      EXPECT_EQ(at % 512, 0u);
      const unsigned char* b3 = h.data() + at + 3556 + 1599;
      EXPECT_EQ(sfxlayout::Get32(b3 + sfxlayout::kB3Magic), 700u);
      EXPECT_STREQ(reinterpret_cast<const char*>(b3 + sfxlayout::kB3Folder), "Bitte warten");
      EXPECT_STREQ(reinterpret_cast<const char*>(b3 + sfxlayout::kB3Command), "setup.exe");
      if (volumes) {
        EXPECT_EQ(std::string(h.end() - 28, h.end() - 24), "ICE!");
      }
      EXPECT_EQ(std::string(h.begin(), h.begin() + 2), "MZ");
    }
  }
  struct Refusal {
    int kind, system, answer;
  };
  for (Refusal r : {Refusal{3, 1, 2}, Refusal{3, 2, 2}, Refusal{3, 4, 2}, Refusal{5, 3, 2}, Refusal{0, 3, 2}}) {
    p.system = r.system;
    fs::path head = dir.path() / "refused";
    EXPECT_EQ(b.getHead(Win(head).c_str(), r.kind, &p), r.answer) << r.kind << "/" << r.system;
    EXPECT_FALSE(fs::exists(head));
  }
  p.system = 3;
  fs::path stale = dir.path() / "stale";
  zktest::WriteFile(stale, Bytes(100, 'S'));
  ASSERT_EQ(b.getHead(Win(stale).c_str(), 3, &p), 1);
  Bytes s = zktest::ReadFile(stale);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 100), Bytes(100, 'S'));
  EXPECT_EQ(s[100], 'M');
}

}  // namespace
