// The built Kvx30.dll from outside, as the host sees it: its export table (ordinals only, the
// numbers the host binds), calls through those ordinals, its German resources byte for byte,
// and the choice of its ".loc" satellite by file version.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/fw_string.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;

fs::path Library() { return zktest::EnginesDir() / "Kvx30.dll"; }

struct Exports {
  std::set<unsigned> ordinals;
  unsigned names = 0;
  bool ok = false;
};

// The export directory read from the file itself (PE32 or PE32+).
Exports ReadExports(const fs::path& file) {
  Exports out;
  const std::vector<unsigned char> image = zktest::ReadFile(file);
  auto u16 = [&](std::size_t at) -> unsigned { return at + 2 <= image.size() ? image[at] | image[at + 1] << 8 : 0; };
  auto u32 = [&](std::size_t at) -> unsigned {
    return at + 4 <= image.size() ? u16(at) | u16(at + 2) << 16 : 0;
  };
  if (image.size() < 0x40 || u16(0) != 0x5A4D) return out;
  const std::size_t nt = u32(0x3C);
  if (u32(nt) != 0x4550) return out;
  const unsigned sections = u16(nt + 6);
  const unsigned optionalSize = u16(nt + 20);
  const std::size_t optional = nt + 24;
  const bool plus = u16(optional) == 0x20B;
  const unsigned exportRva = u32(optional + (plus ? 112 : 96));
  const std::size_t sectionTable = optional + optionalSize;
  auto toOffset = [&](unsigned rva) -> std::size_t {
    for (unsigned i = 0; i < sections; ++i) {
      const std::size_t s = sectionTable + i * 40;
      const unsigned va = u32(s + 12), size = u32(s + 16), raw = u32(s + 20);
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    return 0;
  };
  const std::size_t dir = toOffset(exportRva);
  if (!dir) return out;
  const unsigned base = u32(dir + 16);
  const unsigned functions = u32(dir + 20);
  out.names = u32(dir + 24);
  const std::size_t table = toOffset(u32(dir + 28));
  for (unsigned i = 0; i < functions && table; ++i)
    if (u32(table + i * 4)) out.ordinals.insert(base + i);
  out.ok = true;
  return out;
}

// The ordinals of the library's export list (Kvx30.exports beside its sources).
std::set<unsigned> ListedOrdinals() {
  std::set<unsigned> listed;
  std::ifstream list(KVX_EXPORTS_LIST);
  std::string line;
  while (std::getline(list, line))
    if (!line.empty() && line[0] != '#') listed.insert(static_cast<unsigned>(std::stoul(line)));
  return listed;
}

TEST(Library, ExportTableHoldsTheOrdinals) {
  const Exports e = ReadExports(Library());
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.names, 0u) << "exports are ordinals only";
  const std::set<unsigned> expected = ListedOrdinals();
  // The global objects and a few members of each block the host binds.
  for (unsigned o : {10u, 11u, 121u, 201u, 215u, 216u, 300u, 314u, 401u, 700u, 1000u, 1050u, 1100u, 1150u, 1200u,
                     1600u, 1700u, 2400u})
    EXPECT_TRUE(expected.count(o)) << o;
  std::string missing, extra;
  for (unsigned o : expected)
    if (!e.ordinals.count(o)) missing += " " + std::to_string(o);
  for (unsigned o : e.ordinals)
    if (!expected.count(o)) extra += " " + std::to_string(o);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(extra, "");
}

// A member bound by ordinal, called as the host does.
template <class R, class... A>
using Member = R(FW_THISCALL*)(void*, A...);

class LibraryCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryA(Library().string().c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { ::FreeLibrary(module_); }
  template <class F>
  F Bind(unsigned ordinal) {
    FARPROC p = ::GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(p, nullptr) << ordinal;
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
  }
  HMODULE module_ = nullptr;
};

TEST_F(LibraryCalls, PathTokenizerDateAndRegistryByOrdinal) {
  // The path: a CString of one pointer.
  alignas(void*) unsigned char path[sizeof(void*)];
  Bind<Member<void, LPCSTR>>(706)(path, "C:\\Daten");
  EXPECT_TRUE((Bind<Member<BOOL, LPCSTR>>(714)(path, "brief.txt")));
  CString name = Bind<Member<CString>>(715)(path);
  EXPECT_STREQ(static_cast<LPCSTR>(name), "brief.txt");
  EXPECT_FALSE(Bind<Member<BOOL>>(726)(path));  // not a root
  EXPECT_STREQ(*reinterpret_cast<LPCSTR*>(path), "C:\\Daten\\brief.txt");
  Bind<Member<void>>(707)(path);

  alignas(void*) unsigned char tokenizer[64];
  Bind<Member<void, LPCSTR, LPCSTR>>(1600)(tokenizer, "a;b", ";");
  std::vector<std::string> parts;
  while (Bind<Member<BOOL>>(1602)(tokenizer))
    parts.emplace_back(static_cast<LPCSTR>(Bind<Member<CString>>(1603)(tokenizer)));
  Bind<Member<void>>(1601)(tokenizer);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));

  alignas(8) int date[6] = {};
  Bind<Member<void, int, int, int>>(402)(date, 31, 1, 2001);
  Bind<Member<void, int>>(409)(date, 1);
  EXPECT_EQ(date[0], 28);
  EXPECT_EQ(date[1], 2);
  Bind<Member<void, int>>(407)(date, 1);
  EXPECT_EQ(date[0], 1);
  EXPECT_EQ(date[1], 3);

  const std::string key = "Software\\ZkTest\\KvxOrdinal" + std::to_string(::GetCurrentProcessId());
  alignas(void*) unsigned char reg[64];
  Bind<Member<void, HKEY, BOOL>>(2400)(reg, HKEY_CURRENT_USER, TRUE);
  ASSERT_TRUE((Bind<Member<BOOL, LPCSTR>>(2403)(reg, key.c_str())));
  EXPECT_TRUE((Bind<Member<BOOL, LPCSTR, LPCSTR>>(2426)(reg, "Wert", "Inhalt")));
  CString read;
  EXPECT_TRUE((Bind<Member<BOOL, LPCSTR, CString&>>(2413)(reg, "Wert", read)));
  EXPECT_STREQ(static_cast<LPCSTR>(read), "Inhalt");
  EXPECT_TRUE((Bind<Member<BOOL, HKEY, LPCSTR>>(2410)(reg, HKEY_CURRENT_USER, key.c_str())));
  Bind<Member<void>>(2401)(reg);
}

TEST_F(LibraryCalls, ShellItemAndFolderMembersByOrdinal) {
  ::OleInitialize(nullptr);
  zktest::TempDir dir;
  const std::string file = dir.str() + "\\note.txt";
  std::ofstream(file) << "text";
  // Room for either object (a handful of pointers each).
  alignas(void*) unsigned char item[256], folderItem[256], folder[256];
  auto construct = Bind<Member<void>>(3650);
  auto destroy = Bind<Member<void>>(3651);
  auto initFromPath = Bind<Member<BOOL, LPCSTR, HWND>>(3660);
  auto isValid = Bind<Member<BOOL>>(3685);
  auto hasAttributes = Bind<Member<ULONG, ULONG, BOOL>>(3686);
  auto getDepth = Bind<Member<int>>(3687);

  construct(item);
  EXPECT_FALSE(isValid(item));
  EXPECT_EQ(getDepth(item), 0);
  EXPECT_EQ(hasAttributes(item, SFGAO_FILESYSTEM, FALSE), 0u);
  ASSERT_TRUE(initFromPath(item, file.c_str(), nullptr));
  EXPECT_TRUE(isValid(item));
  EXPECT_EQ(hasAttributes(item, SFGAO_FILESYSTEM | SFGAO_FOLDER, TRUE), static_cast<ULONG>(SFGAO_FILESYSTEM));
  construct(folderItem);
  ASSERT_TRUE(initFromPath(folderItem, dir.str().c_str(), nullptr));
  EXPECT_NE(hasAttributes(folderItem, SFGAO_FOLDER, FALSE), 0u);
  EXPECT_GT(getDepth(folderItem), 0);
  EXPECT_EQ(getDepth(item), getDepth(folderItem) + 1);
  destroy(folderItem);
  destroy(item);

  Bind<Member<void>>(3700)(folder);
  ASSERT_TRUE((Bind<Member<BOOL, LPCSTR, HWND>>(3704)(folder, dir.str().c_str(), nullptr)));
  // No context menu has been shown: no verb.
  CString verb = Bind<Member<CString>>(3712)(folder);
  EXPECT_STREQ(static_cast<LPCSTR>(verb), "");
  Bind<Member<void>>(3701)(folder);
}

TEST_F(LibraryCalls, GermanResourcesInWindows1252) {
  char text[256] = {};
  ASSERT_GT(::LoadStringA(module_, 19499, text, sizeof text), 0);
  EXPECT_STREQ(text, "Der Schl\xfcssel [CommonFilesDir] kann in der Registrationsdatenbank nicht gefunden werden!");
  ASSERT_GT(::LoadStringA(module_, 19346, text, sizeof text), 0);
  EXPECT_STREQ(text, "Bitte w\xe4hlen Sie einen Ordner aus.");
  ASSERT_GT(::LoadStringA(module_, 19314, text, sizeof text), 0);
  EXPECT_STREQ(text, "Dateiordner");
  HMENU menu = ::LoadMenuA(module_, MAKEINTRESOURCEA(19200));
  ASSERT_NE(menu, nullptr);
  char item[64] = {};
  ::GetMenuStringA(::GetSubMenu(menu, 0), 1, item, sizeof item, MF_BYCOMMAND);
  EXPECT_STREQ(item, "Direkthilfe");
  ::DestroyMenu(menu);
}

// The satellite: used only when its file version is the library's.
CString FileTypeFrom(const fs::path& library) {
  HMODULE m = ::LoadLibraryA(library.string().c_str());
  if (!m) return "(not loaded)";
  using Getter = CString (*)();
  auto get = reinterpret_cast<Getter>(reinterpret_cast<void*>(::GetProcAddress(m, MAKEINTRESOURCEA(216))));
  CString text = get ? get() : CString("(no export)");
  ::FreeLibrary(m);
  return text;
}

TEST(Satellite, ChosenByFileVersion) {
  const fs::path engines = zktest::EnginesDir();
  struct Case {
    const char* what;
    const char* satellite;  // copied beside the library as Kvx30.loc, or none
    const char* text;
  };
  const Case cases[] = {
      {"no satellite", nullptr, "Datei"},
      {"same version", "Kvx30.loc", "File"},
      {"another build number", "Kvx30-other-build.loc", "Datei"},
  };
  for (const Case& c : cases) {
    zktest::TempDir dir;
    fs::copy_file(engines / "Kvx30.dll", dir.path() / "Kvx30.dll");
    if (c.satellite) fs::copy_file(engines / "satellites" / c.satellite, dir.path() / "Kvx30.loc");
    EXPECT_STREQ(static_cast<LPCSTR>(FileTypeFrom(dir.path() / "Kvx30.dll")), c.text) << c.what;
  }
}

TEST(Satellite, APathTooLongForTheSatelliteNameIsIgnored) {
  zktest::TempDir dir;
  // The library's full name is 259 characters: ".loc" in place of ".dll" would reach 259.
  std::string folder = dir.str() + "\\";
  const std::size_t want = 259 - std::string("Kvx30.dll").size();
  while (folder.size() + 1 < want) folder += (folder.size() % 100 == 99) ? '\\' : 'd';
  folder.resize(want - 1);
  folder += '\\';
  ASSERT_EQ(folder.size() + 9, 259u);
  std::error_code ec;
  fs::create_directories(folder, ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::copy_file(zktest::EnginesDir() / "Kvx30.dll", folder + "Kvx30.dll");
  fs::copy_file(zktest::EnginesDir() / "satellites" / "Kvx30.loc", folder + "Kvx30.loc");
  EXPECT_STREQ(static_cast<LPCSTR>(FileTypeFrom(folder + "Kvx30.dll")), "Datei");
}

}  // namespace
