#include "engine.h"

#include <algorithm>
#include <cctype>

#include "platform/win_module.h"

namespace host {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const EngineInfo* ByFile(const char* file) {
  for (const auto& e : KnownEngines())
    if (std::string(e.file) == file) return &e;
  return nullptr;
}

std::vector<const EngineInfo*> ByFiles(std::initializer_list<const char*> files) {
  std::vector<const EngineInfo*> out;
  for (const char* f : files)
    if (const EngineInfo* e = ByFile(f)) out.push_back(e);
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::vector<EngineInfo>& KnownEngines() {
  constexpr unsigned kRate = kSetRate;
  static const std::vector<EngineInfo> engines = {
      {"ZKRar32", "rar", "RAR 1.5/2.0", true, true,
       {{"rar20", 20, kRate | kSetSolid | kSetMultimedia | kSetDictionary, 64, 1024},
        {"rar15", 15, kRate | kSetSolid, 0, 0}}},
      // A ZIP folder entry is written without the trailing slash that other tools go by.
      {"ZKZip32", "zip", "ZIP", false, true, {{"zip", 20, kRate, 0, 0}}},
      {"ZKGZip32", "gzip", "GZIP", false, false, {{"gzip", 25, kRate, 0, 0}}, true},
      {"ZKTar32", "tar", "TAR", false, false, {{"tar", 25, 0, 0, 0}}},
      {"ZKUUX32", "uu", "UU/XX encoded files", false, false, {{"uu", 25, 0, 0, 0}}, true},
      {"ZKLha32", "lha", "LHA", true, false, {{"lha", 25, kRate, 0, 0}}},
      {"ZKCab32", "cab", "CAB", false, false, {{"lzx", 20, 0, 0, 0}, {"mszip", 10, 0, 0, 0}}},
      {"ZKAce32", "ace", "ACE", true, false,
       {{"ace", 12, kRate | kSetSolid | kSetDictionary, 64, 1024}}},
      {"ZKArj32", "arj", "ARJ", true, false, {{"arj", 25, kRate, 0, 0}}},
  };
  return engines;
}

const EngineInfo* FindEngine(const std::string& name) {
  std::string n = Lower(name);
  for (const char* suffix : {".dll", ".so"}) {
    std::string s = suffix;
    if (n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0)
      n.erase(n.size() - s.size());
  }
  if (n == "gz") n = "gzip";
  if (n == "uue" || n == "xx" || n == "xxe" || n == "uux") n = "uu";
  if (n == "lzh") n = "lha";
  for (const auto& e : KnownEngines())
    if (n == e.shortName || n == Lower(e.file)) return &e;
  return nullptr;
}

std::vector<const EngineInfo*> EnginesForExtension(const std::string& path) {
  std::string name = path;
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = Lower(name.substr(dot));
  if (ext == ".rar") return ByFiles({"ZKRar32"});
  if (ext == ".zip" || ext == ".jar") return ByFiles({"ZKZip32"});
  if (ext == ".exe") return ByFiles({"ZKRar32", "ZKZip32", "ZKLha32", "ZKArj32", "ZKCab32"});
  if (ext == ".gz" || ext == ".gzip" || ext == ".tgz") return ByFiles({"ZKGZip32"});
  if (ext == ".tar") return ByFiles({"ZKTar32"});
  if (ext == ".uue" || ext == ".uu" || ext == ".xxe" || ext == ".xx") return ByFiles({"ZKUUX32"});
  if (ext == ".lzh" || ext == ".lha") return ByFiles({"ZKLha32"});
  if (ext == ".cab") return ByFiles({"ZKCab32"});
  if (ext == ".ace") return ByFiles({"ZKAce32"});
  if (ext == ".arj") return ByFiles({"ZKArj32"});
  // Volumes: .r00 to .z99 of RAR sets, .a01 and up of ARJ sets.
  if (ext.size() == 4 && IsDigit(ext[2]) && IsDigit(ext[3])) {
    if (ext[1] >= 'r' && ext[1] <= 'z') return ByFiles({"ZKRar32"});
    if (ext[1] == 'a') return ByFiles({"ZKArj32"});
  }
  return {};
}

const WriteFormat* FindFormat(const EngineInfo& info, const std::string& name) {
  std::string n = Lower(name);
  for (const WriteFormat& f : info.formats)
    if (n == f.name) return &f;
  return nullptr;
}

const WriteFormat* FindFormat(const EngineInfo& info, int version) {
  for (const WriteFormat& f : info.formats)
    if (f.version == version) return &f;
  return nullptr;
}

std::vector<const EngineInfo*> ProbeOrder() {
  return ByFiles({"ZKArj32", "ZKLha32", "ZKRar32", "ZKAce32", "ZKZip32", "ZKCab32", "ZKGZip32",
                  "ZKTar32", "ZKUUX32"});
}

std::string EngineModulePath(const EngineInfo& info, const std::string& folder) {
  std::string file = std::string(info.file) + ".dll";
  if (folder.empty()) return file;
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + file;
}

Engine::Engine(const EngineInfo& info, win::HMODULE module) : info_(info), module_(module) {
#define ZK_HOST_BIND(ret, name, params)                                                   \
  api_.name = reinterpret_cast<ret(*) params>(win::GetProcAddress(module_, #name));      \
  if (!api_.name) missing_.push_back(#name);
  ZK_ENGINE_EXPORTS(ZK_HOST_BIND)
#undef ZK_HOST_BIND
}

Engine::~Engine() {
  if (module_) win::FreeLibrary(module_);
}

std::unique_ptr<Engine> Engine::Load(const EngineInfo& info, const std::string& folder,
                                     std::string& error) {
  std::string path = EngineModulePath(info, folder);
  win::HMODULE module = win::LoadLibraryA(path.c_str());
  if (!module) {
    win::DWORD code = win::GetLastError();
    std::string where = folder.empty() ? std::string("beside zkhost") : "in " + folder;
    std::replace(where.begin(), where.end(), '\\', '/');
    error = std::string(info.file) +
            (code == win::ERROR_MOD_NOT_FOUND || code == win::ERROR_FILE_NOT_FOUND
                 ? ": not built (not found " + where + ")"
                 : ": cannot be loaded from " + path + " (error " + std::to_string(code) + ")");
    return nullptr;
  }
  return std::unique_ptr<Engine>(new Engine(info, module));
}

}  // namespace host
