// Engine exports called directly by a test that links the engine's code, and small helpers.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/control.h"
#include "zk_test.h"

#define ZK_DECLARE_EXPORT(ret, name, params) extern "C" ret name params;
ZK_ENGINE_EXPORTS(ZK_DECLARE_EXPORT)
#undef ZK_DECLARE_EXPORT

namespace zkeng {

// A host path in the Windows form the engine takes.
inline std::string Win(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// A mask list that frees itself.
struct Masks {
  FileMaskList list{};
  Masks(std::initializer_list<std::string> masks) {
    InitFileMaskList(&list);
    for (const auto& m : masks) AppendFileMask(m.c_str(), &list);
  }
  ~Masks() { DoneFileMaskList(&list); }
  FileMaskList* operator&() { return &list; }
};

struct Entries {
  ArcFileList list{};
  Entries() { InitArcFileList(&list); }
  ~Entries() { DoneArcFileList(&list); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto* r = list.first; r; r = r->next) out.push_back(r->name);
    return out;
  }
};

using zktest::FilesBelow;

}  // namespace zkeng
