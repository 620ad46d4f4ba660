// Loading an archive engine by file name and binding its exports by name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/win_types.h"

namespace host {

struct EngineInfo {
  const char* file;       // module name as the system names it, without suffix
  const char* shortName;  // for --engine
  const char* format;     // what it reads
  bool storesFolders;     // folders are added as entries of their own
};

const std::vector<EngineInfo>& KnownEngines();
// By short name, module name (any case) or module file name (".dll"/".so" accepted).
const EngineInfo* FindEngine(const std::string& name);
// Engines to try first for the archive's extension, in order; may be empty.
std::vector<const EngineInfo*> EnginesForExtension(const std::string& path);
// Engines in the order in which an unknown file is probed.
std::vector<const EngineInfo*> ProbeOrder();

// The exports of one engine, null where the module lacks one.
struct EngineApi {
#define ZK_HOST_API_FIELD(ret, name, params) ret(*name) params = nullptr;
  ZK_ENGINE_EXPORTS(ZK_HOST_API_FIELD)
#undef ZK_HOST_API_FIELD
};

class Engine {
 public:
  // Loads "<file>.dll" from the folder (beside the program when it is empty); null with a
  // message in error when the module cannot be loaded.
  static std::unique_ptr<Engine> Load(const EngineInfo& info, const std::string& folder,
                                      std::string& error);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineInfo& info() const { return info_; }
  const EngineApi& api() const { return api_; }
  // Names of the exports the module lacks.
  const std::vector<std::string>& missing() const { return missing_; }
  bool Has(const void* fn) const { return fn != nullptr; }

 private:
  Engine(const EngineInfo& info, win::HMODULE module);
  const EngineInfo& info_;
  win::HMODULE module_;
  EngineApi api_;
  std::vector<std::string> missing_;
};

// The path handed to LoadLibraryA for an engine.
std::string EngineModulePath(const EngineInfo& info, const std::string& folder);

}  // namespace host
