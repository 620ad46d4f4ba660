// Modules: loading by Windows file name, exports by name, the module of an address.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>

#include "internal.h"
#include "platform/win_module.h"

namespace platform::posix {
namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AnsiUpper(static_cast<unsigned char>(a[i])) != AnsiUpper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

std::string FolderOf(const std::string& hostPath) {
  auto cut = hostPath.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : hostPath.substr(0, cut);
}

// The host file for a Windows module name, or empty.
std::string FindModuleFile(const std::string& folder, const std::string& fileName) {
  std::vector<std::string> wanted{fileName};
  if (EndsWithNoCase(fileName, ".dll")) wanted.push_back(fileName.substr(0, fileName.size() - 4) + ".so");
  std::string base = folder == "/" ? "" : folder;
  for (const auto& w : wanted) {
    std::string exact = base + "/" + AnsiToUtf8(w);
    struct stat st;
    if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  std::size_t rank = wanted.size();
  while (struct dirent* d = readdir(dir)) {
    std::string name = Utf8ToAnsi(d->d_name);
    for (std::size_t i = 0; i < rank; ++i) {
      if (!EqualNoCase(name, wanted[i])) continue;
      std::string candidate = base + "/" + d->d_name;
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = candidate;
        rank = i;
      }
      break;
    }
  }
  closedir(dir);
  return found;
}

// The host path of a module loaded through LoadLibraryA whose file name matches a Windows
// module name (".dll" also matching ".so"), or empty.
std::string FindLoaded(const std::string& name) {
  std::string so = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) + ".so" : name;
  std::string host;
  std::lock_guard<std::mutex> g(State().lock);
  ForEachObject(Kind::Module, [&](Object* o) {
    auto* m = static_cast<ModuleObject*>(o);
    std::string file = Utf8ToAnsi(m->hostPath.substr(m->hostPath.rfind('/') + 1));
    if (host.empty() && (EqualNoCase(file, name) || EqualNoCase(file, so))) host = m->hostPath;
  });
  return host;
}

// The table's handle for a dlopen handle, adding a load reference; registers it when new.
HMODULE Adopt(void* dl, const std::string& hostPath, bool countLoad) {
  std::lock_guard<std::mutex> g(State().lock);
  HMODULE existing = nullptr;
  ForEachObject(Kind::Module, [&](Object* o) {
    auto* m = static_cast<ModuleObject*>(o);
    if (m->dl == dl && existing == nullptr) {
      existing = HandleOfLocked(m);
      if (countLoad) {
        ++m->loadCount;
      } else {
        dlclose(dl);
      }
    }
  });
  if (existing != nullptr) return existing;
  auto* m = new ModuleObject();
  m->dl = dl;
  m->loadCount = 1;
  m->hostPath = hostPath;
  HMODULE h = RegisterObjectLocked(m);
  if (h == nullptr) delete m;
  return h;
}

HMODULE AdoptOrClose(void* dl, const std::string& hostPath, bool countLoad) {
  HMODULE h = Adopt(dl, hostPath, countLoad);
  if (h == nullptr) {
    dlclose(dl);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return h;
}

}  // namespace
}  // namespace platform::posix

namespace win {

using namespace platform::posix;

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string text = fileName;
  std::size_t cut = text.find_last_of("\\/");
  std::string folderText, name;
  if (cut != std::string::npos) {
    folderText = text.substr(0, cut + 1);
    name = text.substr(cut + 1);
  } else if (text.size() >= 2 && text[1] == ':') {
    folderText = text.substr(0, 2);
    name = text.substr(2);
  } else {
    name = text;
  }
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (name.back() == '.')
    name.pop_back();
  else if (name.find('.') == std::string::npos)
    name += ".dll";
  std::string folder;
  if (!folderText.empty()) {
    if (DWORD e = MapPath(folderText.c_str(), folder)) {
      SetLastError(e == ERROR_FILENAME_EXCED_RANGE ? e : ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  // A bare name is first a module already loaded, then a file beside the program.
  std::string host = folderText.empty() ? FindLoaded(name) : std::string();
  if (host.empty()) host = FindModuleFile(folderText.empty() ? FolderOf(ProgramPath()) : folder, name);
  if (host.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    const char* message = dlerror();
    {
      std::lock_guard<std::mutex> g(State().lock);
      State().lastLoadError = message != nullptr ? message : "";
    }
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return AdoptOrClose(dl, host, true);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  Ref<ModuleObject> m(AcquireObject(module, Kind::Module));
  if (!m) return nullptr;
  if (name == nullptr || reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = dlsym(m->dl, name);
  if (p == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE module) {
  void* dl = nullptr;
  Object* gone = nullptr;
  {
    std::lock_guard<std::mutex> g(State().lock);
    ForEachObject(Kind::Module, [&](Object* o) {
      if (dl == nullptr && HandleOfLocked(o) == module) {
        auto* m = static_cast<ModuleObject*>(o);
        dl = m->dl;
        if (--m->loadCount <= 0) gone = o;
      }
    });
    if (gone != nullptr) DetachLocked(module, Kind::Module);
  }
  if (dl == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (gone != nullptr) ReleaseObject(gone);
  dlclose(dl);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string host;
  if (module == nullptr) {
    host = ProgramPath();
  } else {
    Ref<ModuleObject> m(AcquireObject(module, Kind::Module));
    if (!m) return 0;
    host = m->hostPath;
  }
  std::string text = HostToWinPath(host);
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR nameOrAddress, HMODULE* module) {
  if (module == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *module = nullptr;
  bool countLoad = !(flags & (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN));
  void* dl = nullptr;
  std::string host;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info{};
    if (dladdr(nameOrAddress, &info) == 0 || info.dli_fname == nullptr)
      return Fail(ERROR_MOD_NOT_FOUND);
    dl = info.dli_fname[0] != '\0' ? dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL)
                                   : nullptr;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (dl == nullptr || dl == program) {
      if (dl != nullptr) dlclose(dl);
      dl = program;
      host = ProgramPath();
    } else {
      dlclose(program);
      char resolved[PATH_MAX];
      host = info.dli_fname[0] == '/' || realpath(info.dli_fname, resolved) == nullptr
                 ? std::string(info.dli_fname)
                 : std::string(resolved);
    }
  } else if (nameOrAddress == nullptr) {
    dl = dlopen(nullptr, RTLD_NOW);
    host = ProgramPath();
  } else {
    // A module already loaded through LoadLibraryA, by its file name.
    std::string name = nameOrAddress;
    std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    if (name.find('.') == std::string::npos) name += ".dll";
    host = FindLoaded(name);
    if (host.empty()) return Fail(ERROR_MOD_NOT_FOUND);
    dl = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
  }
  if (dl == nullptr) return Fail(ERROR_MOD_NOT_FOUND);
  HMODULE h = AdoptOrClose(dl, host, countLoad);
  if (h == nullptr) return FALSE;
  *module = h;
  return TRUE;
}

}  // namespace win
