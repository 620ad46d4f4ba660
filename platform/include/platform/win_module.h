// Loading modules by file name and binding their exports by name.
#pragma once
#include "platform/win_types.h"

namespace win {

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// A name without a folder is looked for beside the calling program; a name with a folder in
// that folder. The file name is matched without regard to case, and ".dll" also finds the
// module built here under its own suffix (".so"): ZKRAR32.dll finds ZKRar32.so.
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS: the module that holds the address.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR nameOrAddress, HMODULE* module);

}  // namespace win
