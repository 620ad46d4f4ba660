// Resources of the module that carries this copy of the layer: the table that the build
// compiled into it.
#include <cstring>

#include "internal.h"
#include "platform/win_module.h"
#include "platform/win_resource.h"

extern "C" {
// Defined by a module with resources; null in every other.
extern const platform::ResourceEntry zk_module_resources[] __attribute__((weak, visibility("hidden")));
}

namespace win {
using namespace platform::posix;

namespace {

bool IsOwnModule(HMODULE module) {
  if (module == nullptr) return true;
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&IsOwnModule), &self))
    return false;
  return self == module;
}

bool IsId(LPCSTR text) { return reinterpret_cast<std::uintptr_t>(text) <= 0xFFFF; }

bool SameType(const char* entryType, LPCSTR type) {
  if (IsId(type)) return false;  // numbered types are not compiled in here
  for (; *entryType && *type; ++entryType, ++type)
    if (AnsiUpper(static_cast<unsigned char>(*entryType)) != AnsiUpper(static_cast<unsigned char>(*type)))
      return false;
  return *entryType == *type;
}

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsOwnModule(module) || zk_module_resources == nullptr || type == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!IsId(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  bool typeSeen = false;
  for (const platform::ResourceEntry* e = zk_module_resources; e->type != nullptr; ++e) {
    if (!SameType(e->type, type)) continue;
    typeSeen = true;
    if (e->id == id) return const_cast<platform::ResourceEntry*>(e);
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return resource;
}

LPVOID LockResource(HGLOBAL data) {
  if (data == nullptr) return nullptr;
  return const_cast<unsigned char*>(static_cast<platform::ResourceEntry*>(data)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<platform::ResourceEntry*>(resource)->size;
}

}  // namespace win
