// Resources of a module: found by type, id and language, read in place.
#pragma once
#include <cstdint>

#include "platform/win_types.h"

namespace win {

using HRSRC = void*;
using HGLOBAL = void*;

// MAKEINTRESOURCEA (a macro of the Windows headers, hence the name).
inline LPCSTR MakeIntResourceA(unsigned id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}

// type: a name such as "BINARY" or MakeIntResourceA(n); name: MakeIntResourceA(id). Here a
// module offers the resources compiled into it (platform::ResourceEntry) to its own calls;
// another module's resources are not found (ERROR_RESOURCE_TYPE_NOT_FOUND).
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace win

namespace platform {

// One resource compiled into a module on the host system (cmake/embed_resources.cmake makes
// the table zk_module_resources, ended by an entry with a null type).
struct ResourceEntry {
  const char* type;
  unsigned id;
  unsigned language;
  const unsigned char* data;
  unsigned size;
};

}  // namespace platform
