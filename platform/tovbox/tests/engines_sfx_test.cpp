// Self-extractors of the RAR, ZIP, LHA and ARJ engines through TOVBOX32.ZZL: the head and the
// archive behind it as the engine's own reader and the peer tools see them, the trailer stamp
// read back with the shared table, CreateExeArc from an existing archive, the volume pieces of
// ResizeFile, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zk_engine_lib.h"
#include "zk_test.h"
#include "box/sfx_layout.h"
#include "frame/engine_api.h"
#include "frame/sfx_box.h"
#include "frame/sfx_trailer.h"
#include "platform/control.h"
#include "platform/win.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

struct Format {
  const char* engine;
  const char* ext;
  int kind;
  // Lists and tests the archive; empty: nothing to say (the peer agreed).
  std::string (*peerTest)(const fs::path& sfx);
  // Extracts into a folder with the peer.
  std::string (*peerExtract)(const fs::path& sfx, const fs::path& into);
};

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string RunPeer(const std::string& cmd) {
  int rc = zktest::Run(cmd + " >/dev/null 2>&1");
  return rc == 0 ? std::string() : cmd + ": exit " + std::to_string(rc);
}

const Format kFormats[] = {
    {"ZKRar32.dll", ".rar", kSfxKindRar,
     [](const fs::path& s) { return RunPeer("lsar -t " + Quote(s)); },
     [](const fs::path& s, const fs::path& d) { return RunPeer("unar -q -f -D -o " + Quote(d) + " " + Quote(s)); }},
    {"ZKZip32.dll", ".zip", kSfxKindZip,
     [](const fs::path& s) { return RunPeer("unzip -tq " + Quote(s)); },
     [](const fs::path& s, const fs::path& d) { return RunPeer("unzip -qo " + Quote(s) + " -d " + Quote(d)); }},
    {"ZKLha32.dll", ".lzh", kSfxKindLha,
     [](const fs::path& s) { return RunPeer("lhasa t " + Quote(s)); },
     [](const fs::path& s, const fs::path& d) { return RunPeer("cd " + Quote(d) + " && lhasa xq " + Quote(s)); }},
    {"ZKArj32.dll", ".arj", kSfxKindArj,
     [](const fs::path& s) { return RunPeer("arj t -y " + Quote(s)); },
     [](const fs::path& s, const fs::path& d) { return RunPeer("cd " + Quote(d) + " && arj x -y " + Quote(s)); }},
};

struct Engine : zktest::EngineLib {
  explicit Engine(const std::string& name) : EngineLib(name) {}
};

Engine& Get(const Format& f) {
  static std::map<std::string, std::unique_ptr<Engine>> engines;
  auto& e = engines[f.engine];
  if (!e) e = std::make_unique<Engine>(f.engine);
  return *e;
}

std::string Win(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The files the self-extractors carry.
struct Files {
  zktest::TempDir dir;
  std::map<std::string, Bytes> content;  // name with '/' -> bytes
  Files() {
    Add("readme.txt", Text(3000, 1));
    Add("data.bin", zktest::RandomBytes(150000, 7));
    Add("sub/deep.txt", Text(20000, 3));
  }
  void Add(const std::string& name, const Bytes& b) {
    fs::create_directories((dir.path() / name).parent_path());
    zktest::WriteFile(dir.path() / name, b);
    content[name] = b;
  }
  static Bytes Text(std::size_t n, unsigned seed) {
    const char* words[] = {"lorem ", "ipsum ", "dolor ", "sit\n", "amet, ", "Kompra "};
    Bytes out;
    unsigned x = seed;
    while (out.size() < n) {
      x = x * 1103515245u + 12345u;
      const char* w = words[(x >> 16) % 6];
      out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
  }
  std::vector<std::string> Masks() const {
    std::vector<std::string> m;
    for (const auto& [name, b] : content) {
      std::string w = name;
      for (char& c : w)
        if (c == '/') c = '\\';
      m.push_back(w);
    }
    return m;
  }
};

SfxParams Params(int type, int volumeCode = 0, int system = 3) {
  SfxParams p{};
  p.type = type;
  p.system = system;
  p.volumeSize = volumeCode;
  p.language = 0;
  std::strcpy(p.targetFolder, "C:\\Ziel");
  return p;
}

struct Callbacks {
  std::vector<std::string> disks;
  std::vector<int> sfxProgress;
  int replaceAnswer = 0;
  int replaces = 0;
};

int NextDisk(void* user, char* path, win::DWORD, int volume, int) {
  static_cast<Callbacks*>(user)->disks.push_back(std::string(path) + "#" + std::to_string(volume));
  return 0;
}
int SfxProgress(void* user, int percent, int piece) {
  static_cast<Callbacks*>(user)->sfxProgress.push_back(piece * 1000 + percent);
  return 1;
}
int Replace(void* user, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  auto* c = static_cast<Callbacks*>(user);
  ++c->replaces;
  return c->replaceAnswer;
}

// CreateArcSfx2 with every file of the set; the status.
ArchiveStatus MakeSfx(const Format& f, const Files& files, const fs::path& target,
                      const SfxParams& params, Callbacks* cb = nullptr, FileMaskList* keep = nullptr) {
  Engine& e = Get(f);
  e.SetInputPath(Win(files.dir.path()).c_str());
  if (cb) {
    e.SetGetNextDiskProc(cb, NextDisk);
    e.SetSetSfxProgressProc(cb, SfxProgress);
    e.SetOkToReplaceProc(cb, Replace);
  }
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  for (const auto& m : files.Masks()) e.AppendFileMask(m.c_str(), &ml);
  e.CreateArcSfx2(Win(target).c_str(), &ml, &params);
  ArchiveStatus st = e.GetArchiveStatus();
  if (keep) *keep = ml;
  else e.DoneFileMaskList(&ml);
  e.DoneArcFile();
  return st;
}

// Names the engine's own reader lists in a file.
std::vector<std::string> OwnListing(const Format& f, const fs::path& archive, ArchiveStatus* st) {
  Engine& e = Get(f);
  e.InitArcFile(Win(archive).c_str());
  std::vector<std::string> names;
  *st = e.GetArchiveStatus();
  if (*st == 0) {
    FileMaskList ml;
    e.InitFileMaskList(&ml);
    e.AppendFileMask("*.*", &ml);
    ArcFileList list;
    e.InitArcFileList(&list);
    e.BuildArcFileList(&list, &ml);
    *st = e.GetArchiveStatus();
    for (auto* r = list.first; r; r = r->next)
      if (r->isEntry) names.push_back(r->name);
    e.DoneArcFileList(&list);
    e.DoneFileMaskList(&ml);
  }
  e.DoneArcFile();
  return names;
}

// Where the head's padded image ends: the size the packer wrote behind the head's tag.
std::uint32_t HeadSize(const Bytes& b) {
  std::uint8_t tag[8];
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) tag[4 * i + k] = static_cast<std::uint8_t>(sfxlayout::kImageSizeTag[i] >> (8 * k));
  for (std::size_t i = 0; i + 12 <= b.size() && i < 200000; ++i)
    if (std::memcmp(b.data() + i, tag, 8) == 0) return sfxlayout::Get32(b.data() + i + 8);
  return 0;
}

sfxtrailer::Trailer TrailerAt(const Bytes& b, std::uint32_t at) {
  sfxtrailer::Trailer t{};
  std::memcpy(&t, b.data() + at, sizeof t);
  return t;
}

// The checksum of a stamped self-extractor computed here from its parts.
std::uint32_t Checksum(const Bytes& file, std::uint32_t head, std::uint32_t tail,
                       const sfxtrailer::Trailer& plain) {
  sfxtrailer::Trailer t = plain;
  for (int i = 0; i < 4; ++i) t.b2[sfxtrailer::kChecksumPos[i]] = sfxtrailer::kPlaceholder[i];
  std::uint32_t c = sfxtrailer::kChecksumStart;
  auto fold = [&](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i + 4 <= n; i += 4) c ^= sfxlayout::Get32(p + i);
  };
  fold(t.b1, sizeof t.b1);
  fold(t.b2, sizeof t.b2);
  fold(t.b3, sizeof t.b3);
  fold(file.data(), head);
  std::size_t behind = head + sfxtrailer::kTrailerSize + tail;
  fold(file.data() + behind, file.size() - behind);
  return c;
}

#ifndef _WIN32
// The peer's extraction. The ARJ writer still stores '\' between folders, which arj on this
// system takes for part of a file name: that form counts too.
void ExpectSameFiles(const Files& files, const fs::path& folder) {
  for (const auto& [name, b] : files.content) {
    fs::path at = folder / name;
    if (!fs::exists(at)) {
      std::string flat = name;
      for (char& c : flat)
        if (c == '/') c = '\\';
      at = folder / flat;
    }
    auto got = zktest::ReadFile(at);
    EXPECT_TRUE(got == b) << name << " in " << folder;
  }
}
#endif

#define REQUIRE_ENGINE(f)                                             \
  ASSERT_NE(Get(f).lib, nullptr) << (f).engine << " not loaded";      \
  ASSERT_EQ(Get(f).bound, 45);                                        \
  ASSERT_TRUE(fs::exists(zktest::EnginesDir() / "TOVBOX32.ZZL")) << "TOVBOX32.ZZL missing"

class SfxTest : public ::testing::TestWithParam<Format> {};

// Type 0 and type 1 self-extractors from files: the head in front, the archive behind it as
// the engine's reader and the peer read it, the stamp of type 1 as the head reads it back.
TEST_P(SfxTest, FromFilesReadByOwnReaderAndPeer) {
  const Format& f = GetParam();
  REQUIRE_ENGINE(f);
  Files files;
  for (int type : {0, 1}) {
    SCOPED_TRACE("type " + std::to_string(type));
    zktest::TempDir out;
    fs::path sfx = out.path() / "setup.exe";
    // A stale file at the target is replaced, never appended to.
    zktest::WriteFile(sfx, Bytes(5000, 0xEE));
    FileMaskList kept{};
    ASSERT_EQ(MakeSfx(f, files, sfx, Params(type), nullptr, &kept), 0);
    EXPECT_EQ(kept.first, nullptr);
    EXPECT_EQ(kept.last, nullptr);
    Bytes b = zktest::ReadFile(sfx);
    ASSERT_GT(b.size(), 10000u);
    EXPECT_EQ(b[0], 'M');
    EXPECT_EQ(b[1], 'Z');
    std::uint32_t head = HeadSize(b);
    ASSERT_GT(head, 0u);
    ASSERT_LT(head + sfxtrailer::kTrailerSize, b.size());
    ArchiveStatus st = 0;
    auto names = OwnListing(f, sfx, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(names.size(), files.content.size());
#ifndef _WIN32
    EXPECT_EQ(f.peerTest(sfx), "");
    zktest::TempDir x;
    EXPECT_EQ(f.peerExtract(sfx, x.path()), "");
    ExpectSameFiles(files, x.path());
#endif
    sfxtrailer::Trailer raw = TrailerAt(b, head);
    sfxtrailer::Trailer plain{};
    if (type == 0) {
      // Not stamped: the settings as the container wrote them.
      plain = raw;
    } else {
      sfxtrailer::Unscramble(raw, plain);
      sfxtrailer::Stamp s = sfxtrailer::ReadStamp(plain);
      EXPECT_EQ(s.count, files.content.size());
      EXPECT_EQ(s.size, b.size());
      EXPECT_EQ(s.checksum, Checksum(b, head, 0, plain));
    }
    EXPECT_EQ(sfxlayout::Get32(plain.b3 + sfxlayout::kB3Magic), 700u);
    EXPECT_EQ(sfxlayout::Get32(plain.b3 + sfxlayout::kB3Type), static_cast<std::uint32_t>(type));
    if (type == 0) {
      EXPECT_STREQ(reinterpret_cast<const char*>(plain.b3 + sfxlayout::kB3Folder), "C:\\Ziel");
    }
  }
}

// CreateExeArc: an archive made by the engine becomes a stamped self-extractor; the source
// stays as it was; the stamp counts its records.
TEST_P(SfxTest, FromAnExistingArchive) {
  const Format& f = GetParam();
  REQUIRE_ENGINE(f);
  Files files;
  zktest::TempDir out;
  fs::path archive = out.path() / (std::string("plain") + f.ext);
  Engine& e = Get(f);
  e.CreateArcFile(Win(archive).c_str());
  ASSERT_EQ(e.GetArchiveStatus(), 0);
  e.SetInputPath(Win(files.dir.path()).c_str());
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  for (const auto& m : files.Masks()) e.AppendFileMask(m.c_str(), &ml);
  e.CompressFileMaskListArc(&ml);
  e.DoneFileMaskList(&ml);
  ASSERT_EQ(e.GetArchiveStatus(), 0);
  e.DoneArcFile();
  Bytes before = zktest::ReadFile(archive);
  ArchiveStatus st = 0;
  auto names = OwnListing(f, archive, &st);

  fs::path sfx = out.path() / "setup.exe";
  e.InitArcFile(Win(archive).c_str());
  ASSERT_EQ(e.GetArchiveStatus(), 0);
  SfxParams p = Params(1);
  e.CreateExeArc(Win(sfx).c_str(), &p);
  EXPECT_EQ(e.GetArchiveStatus(), 0);
  e.DoneArcFile();
  EXPECT_TRUE(zktest::ReadFile(archive) == before) << "the source archive changed";
  Bytes b = zktest::ReadFile(sfx);
  std::uint32_t head = HeadSize(b);
  ASSERT_GT(head, 0u);
  sfxtrailer::Trailer plain{};
  sfxtrailer::Unscramble(TrailerAt(b, head), plain);
  sfxtrailer::Stamp s = sfxtrailer::ReadStamp(plain);
  EXPECT_GE(s.count, names.size());
  EXPECT_EQ(s.size, b.size());
  EXPECT_EQ(s.checksum, Checksum(b, head, 0, plain));
  auto again = OwnListing(f, sfx, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(again, names);
#ifndef _WIN32
  EXPECT_EQ(f.peerTest(sfx), "");
  zktest::TempDir x;
  EXPECT_EQ(f.peerExtract(sfx, x.path()), "");
  ExpectSameFiles(files, x.path());
#endif
}

// Volume pieces: names, sizes and marker blocks checked here; joined again (the placeholder of
// the first marker block put back) they are a self-extractor that reader and peer accept, with
// a stamp that holds.
TEST_P(SfxTest, VolumePiecesJoinToTheSelfExtractor) {
  const Format& f = GetParam();
  REQUIRE_ENGINE(f);
  Files files;
  zktest::TempDir out;
  fs::path sfx = out.path() / "SET.EXE";
  Callbacks cb;
  const std::uint32_t piece = 90000;
  SfxParams p = Params(1, static_cast<int>(piece));
  // A user text holding the marker's letters does not move the marker block.
  std::strcpy(p.hintText, "Bitte ICE! beachten");
  ASSERT_EQ(MakeSfx(f, files, sfx, p, &cb), 0);
  std::vector<Bytes> pieces;
  for (std::uint32_t k = 1;; ++k) {
    char ext[12];
    sfxlayout::PieceExtension(k, ext);
    fs::path path = out.path() / (std::string("SET") + ext);
    if (!fs::exists(path)) break;
    pieces.push_back(zktest::ReadFile(path));
  }
  ASSERT_GE(pieces.size(), 2u);
  // Only the pieces and nothing else (no work file) stay.
  std::size_t entries = 0;
  for (auto& d : fs::directory_iterator(out.path())) (void)d, ++entries;
  EXPECT_EQ(entries, pieces.size());
  std::uint32_t head = HeadSize(pieces[0]);
  ASSERT_GT(head, 0u);
  const std::uint32_t m = head + sfxtrailer::kTrailerSize;
  Bytes joined;
  std::uint32_t set = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Bytes& pc = pieces[k];
    if (k + 1 < pieces.size()) {
      EXPECT_EQ(pc.size(), piece) << "piece " << k + 1;
    }
    std::uint32_t at = k == 0 ? m : 0;
    ASSERT_TRUE(sfxlayout::IsMarker(pc.data() + at));
    const std::uint8_t* mk = pc.data() + at;
    if (k == 0) set = sfxlayout::Get32(mk + sfxlayout::kMarkerSet);
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerSet), set);
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerPieces), pieces.size());
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerPiece), k + 1);
    std::uint32_t data = at + sfxtrailer::kMarkerBlockSize;
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerDataBytes), pc.size() - data);
    std::uint32_t crc = Crc32(pc.data() + data, pc.size() - data);
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerCrc), crc);
    EXPECT_EQ(sfxlayout::Get32(mk + sfxlayout::kMarkerOne), 1u);
    if (k == 0) {
      joined.insert(joined.end(), pc.begin(), pc.end());
      std::memset(joined.data() + m + 4, 0, 24);
    } else {
      joined.insert(joined.end(), pc.begin() + sfxtrailer::kMarkerBlockSize, pc.end());
    }
  }
  // Asked for every piece, the first one too.
  ASSERT_EQ(cb.disks.size(), pieces.size());
  EXPECT_NE(cb.disks[0].find("#1"), std::string::npos);
  EXPECT_FALSE(cb.sfxProgress.empty());
  fs::path whole = out.path() / "whole.exe";
  zktest::WriteFile(whole, joined);
  sfxtrailer::Trailer plain{};
  sfxtrailer::Unscramble(TrailerAt(joined, head), plain);
  sfxtrailer::Stamp s = sfxtrailer::ReadStamp(plain);
  EXPECT_EQ(s.size, joined.size() - sfxtrailer::kMarkerBlockSize);
  EXPECT_EQ(s.checksum, Checksum(joined, head, sfxtrailer::kMarkerBlockSize, plain));
  ArchiveStatus st = 0;
  EXPECT_EQ(OwnListing(f, whole, &st).size(), files.content.size());
  EXPECT_EQ(st, 0);
#ifndef _WIN32
  EXPECT_EQ(f.peerTest(whole), "");
#endif

  // A piece that exists is asked about; a refusal ends the cut.
  Callbacks refuse;
  refuse.replaceAnswer = 1;
  EXPECT_EQ(MakeSfx(f, files, sfx, p, &refuse), 2926);
  EXPECT_GE(refuse.replaces, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SfxTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& i) {
                           return std::string(i.param.ext + 1);
                         });

// What the engines refuse and what they leave behind.
TEST(SfxFailures, StatusesAndNothingLeftBehind) {
  const Format& f = kFormats[1];
  REQUIRE_ENGINE(f);
  Files files;
  struct Case {
    const char* what;
    SfxParams params;
    ArchiveStatus status;
  };
  const Case cases[] = {
      {"Windows 3.1 head", Params(0, 0, 2), 32771},
      {"DOS head", Params(0, 0, 1), 32771},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zktest::TempDir out;
    fs::path sfx = out.path() / "x.exe";
    FileMaskList kept{};
    EXPECT_EQ(MakeSfx(f, files, sfx, c.params, nullptr, &kept), c.status);
    EXPECT_EQ(kept.first, nullptr);
    EXPECT_TRUE(fs::is_empty(out.path())) << "something was left in " << out.path();
  }
  // No parameters.
  Engine& e = Get(f);
  FileMaskList ml;
  e.InitFileMaskList(&ml);
  e.AppendFileMask("readme.txt", &ml);
  e.CreateArcSfx2("x.exe", &ml, nullptr);
  EXPECT_EQ(e.GetArchiveStatus(), 9963);
  EXPECT_EQ(ml.first, nullptr);
  e.DoneFileMaskList(&ml);
}

#ifndef _WIN32
// An engine without the container beside it: status 2 for both calls, nothing written.
TEST(SfxFailures, NoContainerBesideTheEngine) {
  const Format& f = kFormats[0];
  zktest::TempDir alone;
  fs::copy_file(zktest::EnginesDir() / "ZKRar32.so", alone.path() / "ZKRar32.so");
  win::HMODULE lib = win::LoadLibraryA((alone.path() / "ZKRar32.so").string().c_str());
  ASSERT_NE(lib, nullptr);
  auto create = reinterpret_cast<void (*)(const char*, FileMaskList*, const SfxParams*)>(
      win::GetProcAddress(lib, "CreateArcSfx2"));
  auto status = reinterpret_cast<ArchiveStatus (*)()>(win::GetProcAddress(lib, "GetArchiveStatus"));
  auto append = reinterpret_cast<void (*)(const char*, FileMaskList*)>(win::GetProcAddress(lib, "AppendFileMask"));
  ASSERT_TRUE(create && status && append);
  Files files;
  zktest::TempDir out;
  FileMaskList ml{};
  append((files.dir.path() / "readme.txt").string().c_str(), &ml);
  SfxParams p = Params(0);
  create(Win(out.path() / "x.exe").c_str(), &ml, &p);
  EXPECT_EQ(status(), 2);
  EXPECT_EQ(ml.first, nullptr);
  EXPECT_TRUE(fs::is_empty(out.path()));
  win::FreeLibrary(lib);
  (void)f;
}

// Pieces for a removable drive: built in the temporary folder, cut onto the drive.
TEST(SfxFailures, PiecesForARemovableDrive) {
  const Format& f = kFormats[1];
  REQUIRE_ENGINE(f);
  Files files;
  files.Add("more.bin", zktest::RandomBytes(120000, 8));  // two pieces whatever the head's size
  zktest::TempDir floppy;
  platform::SetDrive('A', floppy.str());
  Callbacks cb;
  EXPECT_EQ(MakeSfx(f, files, "A:\\DISK.EXE", Params(0, 200000), &cb), 0);
  platform::SetDrive('A', "");
  EXPECT_TRUE(fs::exists(floppy.path() / "DISK.exe"));
  EXPECT_TRUE(fs::exists(floppy.path() / "DISK.ex2"));
  std::size_t n = 0;
  for (auto& d : fs::directory_iterator(floppy.path())) (void)d, ++n;
  EXPECT_EQ(n, cb.disks.size());
}
#endif

}  // namespace
