// Modules: LoadLibraryA and its companions, behind the drive table.
#include "platform/win_module.h"

#include "internal.h"
#include "win32.h"

using platform::detail::DwordOut;
using platform::detail::MappedPath;

namespace win {

HMODULE LoadLibraryA(LPCSTR fileName) { return ::LoadLibraryA(MappedPath(fileName).c_str()); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  return reinterpret_cast<FARPROC>(
      ::GetProcAddress(static_cast<::HMODULE>(module), name));
}

BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(static_cast<::HMODULE>(module)); }

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  return static_cast<DWORD>(::GetModuleFileNameA(static_cast<::HMODULE>(module), buffer, size));
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR nameOrAddress, HMODULE* module) {
  ::HMODULE m = nullptr;
  const char* name = nameOrAddress;
  MappedPath mapped(nameOrAddress);
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) name = mapped.c_str();
  const BOOL ok = ::GetModuleHandleExA(flags, name, &m);
  if (module) *module = ok ? m : nullptr;
  return ok;
}

}  // namespace win
