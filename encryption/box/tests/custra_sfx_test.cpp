// The encryption engine's self-extracting containers: the head from Custbox32 in front, the
// container behind it as InitHidFile reads it, the stamp read back by the heads' checker, the
// volume pieces joined again, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "box/sfx_layout.h"
#include "custra_lib.h"
#include "frame/sfx_trailer.h"
#include "platform/control.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using namespace custratest;

namespace {

constexpr std::uint32_t kHead = 56832, kVolumeHead = 61952;

struct Tree {
  zktest::TempDir dir;
  fs::path src() const { return dir.path() / "src"; }
  Tree() {
    fs::create_directories(src() / "unter");
    std::string text;
    while (text.size() < 60000) text += "Ein verschl\xFCsselter Satz, der sich wiederholt.\r\n";
    zktest::WriteFile(src() / "text.txt", Bytes(text.begin(), text.end()));
    zktest::WriteFile(src() / "unter" / "zufall.bin", zktest::RandomBytes(90000, 3));
    zktest::WriteFile(src() / "leer.dat", {});
  }
  std::vector<std::string> names() const { return {"text.txt", "unter\\zufall.bin", "leer.dat"}; }
};

HidSettings SfxSettings(std::uint32_t kind, bool headers, int type, int volume, int system = 3) {
  HidSettings s = Settings(kind, "Sesam", "Kopf", headers);
  s.selfExtractor = 1;
  s.sfx.type = type;
  s.sfx.system = system;
  s.sfx.volumeSize = volume;
  return s;
}

// The stamp as the heads check it; the trailer at image, a marker block behind it or not.
bool StampHolds(const Bytes& file, std::uint32_t image, sfxtrailer::Stamp* stamp = nullptr) {
  sfxlayout::TrailerView view;
  if (file.size() < image || !sfxlayout::ReadTrailer(file.data() + image, file.size() - image, view))
    return false;
  if (stamp) *stamp = sfxtrailer::ReadStamp(view.plain);
  auto read = [&](std::uint32_t at, void* buffer, std::uint32_t n) {
    if (at + static_cast<std::uint64_t>(n) > file.size()) return false;
    std::memcpy(buffer, file.data() + at, n);
    return true;
  };
  std::uint8_t buffer[16384];
  return view.stamped &&
         sfxlayout::StampHolds(view, static_cast<std::uint32_t>(file.size()), image, read, buffer, sizeof buffer);
}

TEST(CustraSfx, ContainerBehindTheHeadStampedAndOpened) {
  REQUIRE_CUSTRA();
  for (std::uint32_t kind : {0u, 1u, 2u}) {
    for (bool headers : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " locked " << headers);
      Tree t;
      fs::path sfx = t.dir.path() / "entpack.exe";
      HidSettings s = SfxSettings(kind, headers, 0, 0);
      ASSERT_EQ(CreateContainer(sfx, t.src(), t.names(), s), 0);
      Bytes b = zktest::ReadFile(sfx);
      ASSERT_GT(b.size(), kHead + 6967u + 34u);
      EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "MZ");
      EXPECT_EQ(std::string(b.begin() + kHead + 6967, b.begin() + kHead + 6977), "Veilorded!");
      sfxtrailer::Stamp stamp{};
      EXPECT_TRUE(StampHolds(b, kHead, &stamp));
      EXPECT_EQ(stamp.count, 3u);
      EXPECT_EQ(stamp.size, b.size());
      // The container behind the head opens as a plain one does.
      Listing l = ListContainer(sfx, s);
      ASSERT_EQ(l.status, 0);
      EXPECT_EQ(l.names.size(), 3u);
      zktest::TempDir out;
      ASSERT_EQ(ExtractContainer(sfx, out.path(), s), 0);
      for (const char* n : {"text.txt", "unter/zufall.bin", "leer.dat"})
        EXPECT_EQ(zktest::ReadFile(out.path() / n), zktest::ReadFile(t.src() / n)) << n;
      // A changed byte of the container is seen by the stamp.
      b[b.size() - 3] ^= 0x10;
      EXPECT_FALSE(StampHolds(b, kHead));
    }
  }
}

TEST(CustraSfx, VolumePiecesJoinAgain) {
  REQUIRE_CUSTRA();
  Tree t;
  fs::path sfx = t.dir.path() / "TEILE.EXE";
  HidSettings s = SfxSettings(2, false, 1, 80000);
  ASSERT_EQ(CreateContainer(sfx, t.src(), t.names(), s), 0);
  std::vector<Bytes> pieces;
  for (std::uint32_t k = 1;; ++k) {
    char ext[12];
    sfxlayout::PieceExtension(k, ext);
    fs::path p = t.dir.path() / (std::string("TEILE") + ext);
    if (!fs::exists(p)) break;
    pieces.push_back(zktest::ReadFile(p));
  }
  ASSERT_GE(pieces.size(), 2u);
  const std::uint32_t m = kVolumeHead + 6967;
  Bytes joined;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Bytes& p = pieces[k];
    if (k + 1 < pieces.size()) {
      EXPECT_EQ(p.size(), 80000u);
    }
    std::size_t at = k == 0 ? m : 0;
    ASSERT_TRUE(sfxlayout::IsMarker(p.data() + at));
    EXPECT_EQ(sfxlayout::Get32(p.data() + at + sfxlayout::kMarkerPiece), k + 1);
    if (k == 0) {
      joined = p;
      std::memset(joined.data() + m + 4, 0, 24);
    } else {
      joined.insert(joined.end(), p.begin() + 28, p.end());
    }
  }
  sfxtrailer::Stamp stamp{};
  EXPECT_TRUE(StampHolds(joined, kVolumeHead, &stamp));
  EXPECT_EQ(stamp.size, joined.size() - 28);
  fs::path whole = t.dir.path() / "whole.exe";
  zktest::WriteFile(whole, joined);
  Listing l = ListContainer(whole, s);
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.names.size(), 3u);
}

int SkipAll(void*, const char*) { return 1; }

// Refusals: a head for another system (nothing left behind); a skipped file still counts.
TEST(CustraSfx, RefusalsAndTheCount) {
  REQUIRE_CUSTRA();
  Tree t;
  fs::path sfx = t.dir.path() / "x.exe";
  EXPECT_EQ(CreateContainer(sfx, t.src(), t.names(), SfxSettings(0, false, 0, 0, 2)), 5);
  EXPECT_FALSE(fs::exists(sfx));
  for (auto& e : fs::directory_iterator(t.dir.path())) EXPECT_TRUE(e.is_directory()) << e.path();

  CustraLib& c = Custra();
  HidSettings s = SfxSettings(0, false, 1, 0);
  ASSERT_TRUE(c.CreateHidFile(Win(sfx).c_str(), &s));
  c.SetSkipFileProc(nullptr, SkipAll);
  c.SetInputPath(Win(t.src()).c_str());
  FileMaskList ml{};
  c.InitFileMaskList(&ml);
  for (const char* n : {"text.txt", "fehlt.txt", "leer.dat"}) c.AppendFileMask(n, &ml);
  c.CompressFileMaskListHid(&ml);
  EXPECT_EQ(c.GetArchiveStatus(), 0);
  EXPECT_EQ(ml.first, nullptr);
  c.DoneHidFile();
  c.SetInputPath("");
  sfxtrailer::Stamp stamp{};
  EXPECT_TRUE(StampHolds(zktest::ReadFile(sfx), kHead, &stamp));
  EXPECT_EQ(stamp.count, 3u);
}

// A self-extractor written through one loaded copy of Custra; the status.
ArchiveStatus WriteSfx(CustraLib& c, const fs::path& target, const Tree& t, HidSettings s,
                       SetProgressProc progress = nullptr, void* user = nullptr) {
  c.SetArchiveStatus(0);
  if (!c.CreateHidFile(Win(target).c_str(), &s)) return c.GetArchiveStatus();
  c.SetInputPath(Win(t.src()).c_str());
  if (progress) c.SetSetProgressProc(user, progress);
  FileMaskList ml{};
  c.InitFileMaskList(&ml);
  for (const auto& n : t.names()) c.AppendFileMask(n.c_str(), &ml);
  c.CompressFileMaskListHid(&ml);
  ArchiveStatus st = c.GetArchiveStatus();
  c.DoneFileMaskList(&ml);
  c.DoneHidFile();
  c.SetInputPath("");
  return st;
}

// A copy of Custra in a folder of its own: without the head container beside it (2), with a
// library there that lacks the head container's exports (106). Nothing is left behind.
TEST(CustraSfx, HeadContainerMissingOrWithoutItsExports) {
  REQUIRE_CUSTRA();
  fs::path engine;  // Custra.dll, or the shared library of the system
  for (auto& e : fs::directory_iterator(zktest::EnginesDir()))
    if (e.path().stem() == "Custra") engine = e.path();
  ASSERT_FALSE(engine.empty());
  struct Case {
    const char* name;
    bool box;
    ArchiveStatus status;
  } cases[] = {{"missing", false, 2}, {"no exports", true, 106}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Tree t;
    fs::path lone = t.dir.path() / "lone";
    fs::create_directories(lone);
    fs::copy_file(engine, lone / engine.filename());
    if (k.box) fs::copy_file(engine, lone / "Custbox32.zzl");
    {
      CustraLib copy(lone / "Custra.dll");
      ASSERT_NE(copy.lib, nullptr);
      ASSERT_EQ(copy.bound, 34);
      for (int volume : {0, 80000}) {
        SCOPED_TRACE(volume);
        EXPECT_EQ(WriteSfx(copy, t.dir.path() / "x.exe", t, SfxSettings(0, false, 1, volume)), k.status);
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(t.dir.path()))
          if (!e.is_directory()) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
      }
    }
    EXPECT_EQ(zktest::FilesBelow(lone).size(), k.box ? 2u : 1u);
  }
}

#ifndef _WIN32
struct WorkSeen {
  fs::path temp, target;
  bool inTemp = false, besideTarget = false;
};
int LookForWork(void* user, int, int) {
  auto* w = static_cast<WorkSeen*>(user);
  for (auto& e : fs::directory_iterator(w->temp)) w->inTemp = w->inTemp || e.is_regular_file();
  for (auto& e : fs::directory_iterator(w->target)) w->besideTarget = w->besideTarget || e.is_regular_file();
  return 1;
}

// Pieces for a removable drive are built in the temporary folder, others beside the target;
// either way the pieces end at the target and nothing stays behind.
TEST(CustraSfx, PiecesForARemovableDriveAreBuiltInTheTemporaryFolder) {
  REQUIRE_CUSTRA();
  for (char drive : {'A', 'D'}) {
    SCOPED_TRACE(drive);
    Tree t;
    WorkSeen seen;
    seen.temp = t.dir.path() / "temp";
    seen.target = t.dir.path() / "drive";
    fs::create_directories(seen.temp);
    fs::create_directories(seen.target);
    zktest::SetTempFolder(seen.temp.string());
    platform::SetDrive(drive, seen.target.string());
    std::string target = std::string(1, drive) + ":\\TEILE.EXE";
    HidSettings s = SfxSettings(2, false, 1, 80000);
    s.sfx.volumeSize = 80000;
    ArchiveStatus st = WriteSfx(Custra(), target, t, s, LookForWork, &seen);
    platform::SetDrive(drive, "");
    zktest::SetTempFolder("");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(seen.inTemp, drive == 'A');
    EXPECT_EQ(seen.besideTarget, drive != 'A');
    EXPECT_TRUE(fs::is_empty(seen.temp));
    std::vector<std::string> pieces = zktest::FilesBelow(seen.target);
    ASSERT_GE(pieces.size(), 2u);
    char first[12];
    sfxlayout::PieceExtension(1, first);
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), std::string("TEILE") + first), pieces.end());
  }
}
#endif

}  // namespace
