// Loading an archive engine by file name and binding its exports by name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "platform/win_types.h"

namespace host {

// Settings of a written archive that an engine takes (words 7 to 9 of its ArcerDesc record).
enum WriteSetting : unsigned {
  kSetRate = 1,        // word 9: compression rate 1 to 4
  kSetSolid = 2,       // word 8, value 4
  kSetMultimedia = 4,  // word 8, value 2
  kSetDictionary = 8,  // word 7: dictionary in KB, a power of two
};

// A format an engine writes, chosen by its ArcerVersion code (word 6).
struct WriteFormat {
  const char* name;  // for --format
  int version;
  unsigned settings;  // WriteSetting bits
  int dictionaryMin, dictionaryMax;  // KB
};

struct EngineInfo {
  const char* file;       // module name as the system names it, without suffix
  const char* shortName;  // for --engine
  const char* format;     // what it reads
  bool storesFolders;     // folders are added as entries of their own
  bool enciphers;         // what it writes with a password is enciphered
  std::vector<WriteFormat> formats;  // what it writes; the first is the default
  bool oneFile = false;   // an archive holds one file (GZIP, UU)
};

// The format of an engine by its name or by its version code; null when it has none such.
const WriteFormat* FindFormat(const EngineInfo& info, const std::string& name);
const WriteFormat* FindFormat(const EngineInfo& info, int version);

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
