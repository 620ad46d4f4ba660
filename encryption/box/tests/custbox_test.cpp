// Custbox32.zzl through its exports: its two heads, the trailer blocks with the texts of both
// languages (CP1252 bytes) and the settings, the refusals; the stamp of a self-extractor built
// here read back by the heads' own checker; ResizeFile is the shared container's (tested with
// TOVBOX32.ZZL as well).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "box/sfx_layout.h"
#include "box_lib.h"
#include "frame/sfx_trailer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using boxtest::Crc32;
using boxtest::Win;

boxtest::Box& Custbox() {
  static boxtest::Box b("Custbox32.zzl");
  return b;
}

SfxParams Params(int type, int volume, int language) {
  SfxParams p{};
  p.type = type;
  p.system = 3;
  p.volumeSize = volume;
  p.language = language;
  return p;
}

Bytes Head(const SfxParams& p, int kind = 1) {
  zktest::TempDir dir;
  fs::path f = dir.path() / "head";
  if (Custbox().getHead(Win(f).c_str(), kind, &p) != 1) return {};
  return zktest::ReadFile(f);
}

std::string Slot(const Bytes& head, std::size_t b1, int slot) {
  const char* p = reinterpret_cast<const char*>(head.data() + b1 + sfxlayout::kSlots[slot].offset);
  return std::string(p, strnlen(p, sfxlayout::kSlots[slot].size));
}

TEST(Custbox, HeadsOfTheirSizesWithTheirCrc) {
  ASSERT_NE(Custbox().lib, nullptr);
  EXPECT_TRUE(Custbox().Ready());
  struct Case {
    int volume;
    const char* pak;
    std::size_t stub;
    std::size_t tail;
  };
  for (const Case& c : {Case{0, "custbox_head_126.pak", 56832, 0}, Case{1, "custbox_head_136.pak", 61952, 28}}) {
    SCOPED_TRACE(c.pak);
    Bytes h = Head(Params(0, c.volume, 0));
    ASSERT_EQ(h.size(), c.stub + 6967 + c.tail);
    Bytes pak = zktest::ReadFile(fs::path(ZK_BOX_PAK_DIR) / c.pak);
    ASSERT_GE(pak.size(), 16u);
    EXPECT_EQ(std::string(pak.begin(), pak.begin() + 4), "ICE!");
    EXPECT_EQ(sfxlayout::Get32(pak.data() + 8), c.stub);
    EXPECT_EQ(sfxlayout::Get32(pak.data() + 12), Crc32(h.data(), c.stub));
    EXPECT_EQ(std::string(h.begin(), h.begin() + 2), "MZ");
    std::string stub(h.begin(), h.begin() + c.stub);
    EXPECT_EQ(stub.find("ICE!"), std::string::npos);
    if (c.tail) {
      EXPECT_EQ(std::string(h.end() - 28, h.end() - 24), "ICE!");
      EXPECT_EQ(Bytes(h.end() - 24, h.end()), Bytes(24, 0));
    }
  }
}

TEST(Custbox, TextBlockInBothLanguages) {
  ASSERT_NE(Custbox().lib, nullptr);
  const std::size_t b1 = 56832;
  struct Text {
    int slot;
    const char* german;
    const char* english;
  };
  const Text texts[] = {
      {sfxlayout::kOk, "Ok", "Ok"},
      {sfxlayout::kExtract, "&Entschl\xFC" "sseln", "&unVeilord"},
      {sfxlayout::kOverwriteCheck, "&Dateien ohne Nachfrage \xFC" "berschreiben", "&Overwrite Files Without Prompting"},
      {sfxlayout::kBlank, " ", " "},
      {sfxlayout::kEmpty, "", ""},
      {sfxlayout::kSizeBytes, "%3!d! Bytes\nge\xE4" "ndert am %1, %2", "%3!d! Bytes\nlast access %1, %2"},
      {sfxlayout::kPasswordTitle, "Pa\xDF" "wort-Abfrage", "Enter Password"},
      {sfxlayout::kWritingDisk, "Schreibe Diskette %lu...", "Writing disk # %lu..."},
      {sfxlayout::kDiskFull, "%s: Die Festpaltte ist voll.", "%s: The disk is full."},
      {sfxlayout::kErrorIn, "Fehler (%u) in %s.", "Error (%u) in %s."},
      {sfxlayout::kTitle, "Tarvoni's unVeilor", "Tarvoni's unVeilor"},
      {sfxlayout::kTitleFormat, "Tarvoni's unVeilor - %s", "Tarvoni's unVeilor - %s"},
  };
  Bytes de = Head(Params(0, 0, 0)), en = Head(Params(0, 0, 1)), other = Head(Params(0, 0, 2));
  ASSERT_FALSE(de.empty());
  for (const Text& t : texts) {
    SCOPED_TRACE(t.slot);
    EXPECT_EQ(Slot(de, b1, t.slot), t.german);
    EXPECT_EQ(Slot(en, b1, t.slot), t.english);
    EXPECT_EQ(Slot(other, b1, t.slot), t.german);
  }
  // "Schreibe Diskette %lu..." fills its slot, the terminator included.
  EXPECT_EQ(std::strlen("Schreibe Diskette %lu...") + 1, sfxlayout::kSlots[sfxlayout::kWritingDisk].size);
  // Behind the terminators the fill, drawn from a generator seeded with the time in seconds:
  // a head of the next second has another.
  std::size_t behind = b1 + sfxlayout::kSlots[sfxlayout::kOk].offset + 3;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Bytes again = Head(Params(0, 0, 0));
  EXPECT_NE(Bytes(de.begin() + behind, de.begin() + behind + 12),
            Bytes(again.begin() + behind, again.begin() + behind + 12));
}

TEST(Custbox, StampAndSettingsBlocks) {
  ASSERT_NE(Custbox().lib, nullptr);
  const std::size_t b2 = 56832 + 3556, b3 = b2 + 1599;
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    SfxParams p = Params(type, 0, 0);
    std::strcpy(p.hintTitle, "Hinweis-Titel");
    std::strcpy(p.aboutText, "Info");
    std::strcpy(p.targetFolder, "C:\\Ziel");
    std::strcpy(p.command, "start.exe");
    std::strcpy(p.installMessage, "Installation");
    std::strcpy(p.installCommand, "setup.exe");
    p.overwrite = 1;
    p.hintButtons = 2;
    Bytes h = Head(p);
    ASSERT_FALSE(h.empty());
    for (std::uint16_t at : sfxtrailer::kChecksumPos) EXPECT_EQ(h[b2 + at], 0);
    EXPECT_EQ(Bytes(h.begin() + b2 + 1596, h.begin() + b2 + 1599), Bytes(3, 0));
    for (std::size_t i = 0; i + 4 <= 1596; i += 4) EXPECT_LT(sfxlayout::Get32(h.data() + b2 + i), 32768u) << i;
    auto word = [&](std::uint32_t at) { return sfxlayout::Get32(h.data() + b3 + at); };
    auto text = [&](std::uint32_t at) { return std::string(reinterpret_cast<const char*>(h.data() + b3 + at)); };
    EXPECT_EQ(word(sfxlayout::kB3Type), static_cast<std::uint32_t>(type));
    EXPECT_EQ(word(sfxlayout::kB3Magic), 700u);
    EXPECT_EQ(word(sfxlayout::kB3Overwrite), 1u);
    EXPECT_EQ(word(sfxlayout::kB3HintButtons), 2u);
    EXPECT_EQ(text(sfxlayout::kB3HintTitle), "Hinweis-Titel");
    EXPECT_EQ(text(sfxlayout::kB3AboutText), "Info");
    EXPECT_EQ(text(sfxlayout::kB3Folder), type == 0 ? "C:\\Ziel" : "Installation");
    EXPECT_EQ(text(sfxlayout::kB3Command), type == 0 ? "start.exe" : "setup.exe");
    // An empty text leaves its slot all zero; the slot at 788 stays zero.
    EXPECT_EQ(Bytes(h.begin() + b3 + sfxlayout::kB3HintText, h.begin() + b3 + sfxlayout::kB3HintText + 256), Bytes(256, 0));
    EXPECT_EQ(Bytes(h.begin() + b3 + 788, h.begin() + b3 + 788 + 256), Bytes(256, 0));
  }
}

TEST(Custbox, RefusalsLeaveTheTargetUntouched) {
  ASSERT_NE(Custbox().lib, nullptr);
  zktest::TempDir dir;
  fs::path f = dir.path() / "head";
  SfxParams p = Params(0, 0, 0);
  EXPECT_EQ(Custbox().getHead(Win(f).c_str(), 2, &p), 0);
  EXPECT_FALSE(fs::exists(f));
  p.system = 2;
  EXPECT_EQ(Custbox().getHead(Win(f).c_str(), 1, &p), 0);
  EXPECT_FALSE(fs::exists(f));
  zktest::WriteFile(f, Bytes{'a', 'b'});
  EXPECT_EQ(Custbox().getHead(Win(f).c_str(), 2, &p), 0);
  EXPECT_EQ(zktest::ReadFile(f), (Bytes{'a', 'b'}));
}

// A self-extractor built here: a head image, the container's trailer blocks, data; stamped
// with the shared table and read back by the heads' checker; a changed byte is seen.
TEST(Custbox, HandMadeStampReadByTheHeadsChecker) {
  ASSERT_NE(Custbox().lib, nullptr);
  for (std::uint32_t tail : {0u, 28u}) {
    SCOPED_TRACE(tail);
    Bytes file = Head(Params(1, tail ? 1 : 0, 0));
    const std::uint32_t image = tail ? 61952 : 56832;
    Bytes data = zktest::RandomBytes(10001, 4);
    file.insert(file.end(), data.begin(), data.end());
    sfxtrailer::Trailer t;
    std::memcpy(&t, file.data() + image, sizeof t);
    std::uint32_t c = sfxtrailer::BeginStamp(t, 7, static_cast<std::uint32_t>(file.size() - tail));
    c = sfxtrailer::TrailerChecksum(file.data(), image, c);
    c = sfxtrailer::TrailerChecksum(file.data() + image + 6967 + tail, file.size() - image - 6967 - tail, c);
    sfxtrailer::Trailer scrambled;
    sfxtrailer::FinishStamp(t, c, scrambled);
    std::memcpy(file.data() + image, &scrambled, sizeof scrambled);

    auto check = [&](const Bytes& f) {
      sfxlayout::TrailerView view;
      if (!sfxlayout::ReadTrailer(f.data() + image, f.size() - image, view)) return false;
      EXPECT_TRUE(view.stamped);
      EXPECT_EQ(view.volumes, tail != 0);
      auto read = [&](std::uint32_t at, void* buffer, std::uint32_t n) {
        if (at + n > f.size()) return false;
        std::memcpy(buffer, f.data() + at, n);
        return true;
      };
      std::uint8_t buffer[4096];
      return sfxlayout::StampHolds(view, static_cast<std::uint32_t>(f.size()), image, read, buffer, sizeof buffer);
    };
    EXPECT_TRUE(check(file));
    EXPECT_EQ(sfxtrailer::ReadStamp([&] {
                sfxtrailer::Trailer plain;
                sfxtrailer::Unscramble(scrambled, plain);
                return plain;
              }()).count, 7u);
    Bytes changed = file;
    changed[changed.size() - 50] ^= 1;
    EXPECT_FALSE(check(changed));
    if (tail) {
      // The marker block is not covered.
      Bytes marker = file;
      marker[image + 6967 + 10] ^= 0x40;
      EXPECT_TRUE(check(marker));
    }
  }
}

// The titles follow the calling program: "DUVANTA.EXE" in any case of its letters gets its own.
// The test runs a copy of itself under other names, which checks the titles it is given.
TEST(Custbox, TitlesChosenByTheCallingProgram) {
  ASSERT_NE(Custbox().lib, nullptr);
  if (const char* branded = std::getenv("ZK_CUSTBOX_BRANDED")) {
    Bytes h = Head(Params(0, 0, 1));
    ASSERT_FALSE(h.empty());
    bool brand = std::strcmp(branded, "1") == 0;
    EXPECT_EQ(Slot(h, 56832, sfxlayout::kTitle), brand ? "Duvanta unVeilor" : "Tarvoni's unVeilor");
    EXPECT_EQ(Slot(h, 56832, sfxlayout::kTitleFormat), brand ? "Duvanta unVeilor - %s" : "Tarvoni's unVeilor - %s");
    return;
  }
#ifndef _WIN32
  const fs::path self = fs::read_symlink("/proc/self/exe");
  zktest::TempDir dir;
  for (const auto& [name, brand] : {std::pair{"duvanta.exe", true}, {"DuVanta.EXE", true}, {"duvanta.ex", false}}) {
    SCOPED_TRACE(name);
    fs::path copy = dir.path() / name;
    fs::copy_file(self, copy);
    std::string line = std::string("ZK_CUSTBOX_BRANDED=") + (brand ? "1" : "0") + " '" + copy.string() +
                       "' --gtest_filter=Custbox.TitlesChosenByTheCallingProgram >/dev/null 2>&1";
    EXPECT_EQ(zktest::Run(line), 0);
    fs::remove(copy);
  }
#endif
}

}  // namespace
