// An engine library loaded from the engines' folder by its file name through the platform's
// loader, with every export bound by name.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "frame/engine_api.h"
#include "platform/win_module.h"
#include "zk_test.h"

namespace zktest {

struct EngineLib {
  win::HMODULE lib = nullptr;
  int bound = 0;  // exports found by name
#define ZK_DECLARE(ret, name, params) ret(*name) params = nullptr;
  ZK_ENGINE_EXPORTS(ZK_DECLARE)
#undef ZK_DECLARE
  // The module of that file name in the engines' folder, or in the folder given.
  explicit EngineLib(const std::string& fileName, const std::filesystem::path& folder = EnginesDir()) {
    lib = win::LoadLibraryA((folder / fileName).string().c_str());
    if (!lib) return;
#define ZK_BIND(ret, fn, params) \
  fn = reinterpret_cast<ret(*) params>(win::GetProcAddress(lib, #fn));  \
  if (fn) ++bound;
    ZK_ENGINE_EXPORTS(ZK_BIND)
#undef ZK_BIND
  }
  ~EngineLib() {
    if (lib) win::FreeLibrary(lib);
  }
  EngineLib(const EngineLib&) = delete;
  EngineLib& operator=(const EngineLib&) = delete;
};

// One load of an engine for the whole test program.
inline EngineLib& SharedEngine(const std::string& fileName) {
  static std::map<std::string, std::unique_ptr<EngineLib>> loaded;
  std::unique_ptr<EngineLib>& slot = loaded[fileName];
  if (!slot) slot = std::make_unique<EngineLib>(fileName);
  return *slot;
}

}  // namespace zktest
