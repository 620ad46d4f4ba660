// Custra loaded from the engines' folder by its file name with every export bound by name, and
// the calls the tests make through it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "custra/custra_api.h"
#include "platform/win_module.h"
#include "zk_test.h"

namespace custratest {

struct CustraLib {
  win::HMODULE lib = nullptr;
  int bound = 0;
#define CUSTRA_DECLARE(ret, name, params) ret(*name) params = nullptr;
  CUSTRA_EXPORTS(CUSTRA_DECLARE)
#undef CUSTRA_DECLARE
  CustraLib() : CustraLib(zktest::EnginesDir() / "Custra.dll") {}
  // A copy elsewhere is a library of its own, with the head container beside it.
  explicit CustraLib(const std::filesystem::path& file) {
    lib = win::LoadLibraryA(file.string().c_str());
    if (!lib) return;
#define CUSTRA_BIND(ret, fn, params)                                   \
  fn = reinterpret_cast<ret(*) params>(win::GetProcAddress(lib, #fn)); \
  if (fn) ++bound;
    CUSTRA_EXPORTS(CUSTRA_BIND)
#undef CUSTRA_BIND
  }
  ~CustraLib() {
    if (lib) win::FreeLibrary(lib);
  }
};

inline CustraLib& Custra() {
  static CustraLib lib;
  return lib;
}

#define REQUIRE_CUSTRA()                                              \
  ASSERT_NE(::custratest::Custra().lib, nullptr) << "Custra not loaded"; \
  ASSERT_EQ(::custratest::Custra().bound, 34)

// A host path in the Windows form the engine takes.
inline std::string Win(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

inline HidSettings Settings(std::uint32_t kind, const char* password, const char* headPassword = "",
                            bool headers = false) {
  HidSettings s{};
  s.cipherKind = kind;
  s.headerEncryption = headers ? 1 : 0;
  std::strncpy(s.password, password, sizeof s.password - 1);
  std::strncpy(s.headPassword, headPassword, sizeof s.headPassword - 1);
  return s;
}

struct Masks {
  FileMaskList list{};
  explicit Masks(const std::vector<std::string>& masks) {
    Custra().InitFileMaskList(&list);
    for (const auto& m : masks) Custra().AppendFileMask(m.c_str(), &list);
  }
  ~Masks() { Custra().DoneFileMaskList(&list); }
};

// A new container of the files (names relative to source); the status of the write.
inline ArchiveStatus CreateContainer(const std::filesystem::path& container,
                                     const std::filesystem::path& source,
                                     const std::vector<std::string>& names, const HidSettings& s) {
  CustraLib& c = Custra();
  c.SetArchiveStatus(0);
  if (!c.CreateHidFile(Win(container).c_str(), &s)) {
    ArchiveStatus st = c.GetArchiveStatus();
    c.DoneHidFile();
    return st;
  }
  c.SetInputPath(Win(source).c_str());
  Masks m(names);
  c.CompressFileMaskListHid(&m.list);
  ArchiveStatus st = c.GetArchiveStatus();
  c.DoneHidFile();
  c.SetInputPath("");
  return st;
}

// Adds to an existing container.
inline ArchiveStatus AddToContainer(const std::filesystem::path& container,
                                    const std::filesystem::path& source,
                                    const std::vector<std::string>& names, const HidSettings& s) {
  CustraLib& c = Custra();
  c.InitHidFile(Win(container).c_str(), &s);
  if (ArchiveStatus st = c.GetArchiveStatus()) {
    c.DoneHidFile();
    return st;
  }
  c.SetInputPath(Win(source).c_str());
  Masks m(names);
  c.CompressFileMaskListHid(&m.list);
  ArchiveStatus st = c.GetArchiveStatus();
  c.DoneHidFile();
  c.SetInputPath("");
  return st;
}

inline ArchiveStatus ExtractContainer(const std::filesystem::path& container,
                                      const std::filesystem::path& out, const HidSettings& s,
                                      bool keepPaths = true,
                                      const std::vector<std::string>& masks = {"*.*"}) {
  CustraLib& c = Custra();
  c.InitHidFile(Win(container).c_str(), &s);
  if (ArchiveStatus st = c.GetArchiveStatus()) {
    c.DoneHidFile();
    return st;
  }
  c.SetOutputPath(Win(out).c_str());
  if (keepPaths)
    c.arOptionsOn(arOptKeepPaths);
  else
    c.arOptionsOff(arOptKeepPaths);
  Masks m(masks);
  c.ExtractFileMaskListHid(&m.list);
  ArchiveStatus st = c.GetArchiveStatus();
  c.DoneHidFile();
  return st;
}

struct Listing {
  ArchiveStatus status = 0;
  std::vector<std::string> names;
  std::vector<ArcEntryRecord> records;
};

inline Listing ListContainer(const std::filesystem::path& container, const HidSettings& s,
                             const std::vector<std::string>& masks = {}) {
  CustraLib& c = Custra();
  Listing l;
  c.InitHidFile(Win(container).c_str(), &s);
  if ((l.status = c.GetArchiveStatus()) != 0) {
    c.DoneHidFile();
    return l;
  }
  ArcFileList list{};
  c.InitHidFileList(&list);
  Masks m(masks);
  c.BuildHidFileList(&list, &m.list);
  l.status = c.GetArchiveStatus();
  for (ArcEntryRecord* r = list.first; r; r = r->next) {
    l.names.push_back(r->name);
    l.records.push_back(*r);
  }
  c.DoneHidFileList(&list);
  c.DoneHidFile();
  return l;
}

}  // namespace custratest
