// Modules: LoadLibraryA and its companions, behind the drive table.
#include "platform/win_module.h"

#include <string>

#include "internal.h"
#include "win32.h"

using platform::detail::DwordOut;
using platform::detail::MappedPath;
using platform::detail::SetLoadError;

namespace win {

HMODULE LoadLibraryA(LPCSTR fileName) {
  MappedPath path(fileName);
  ::HMODULE m = ::LoadLibraryA(path.c_str());
  if (m == nullptr && path.c_str() != nullptr) {
    const ::DWORD error = ::GetLastError();
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      char text[256] = {};
      const ::DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, error, 0, text, sizeof text, nullptr);
      std::string message = std::string(path.c_str()) + ": error " + std::to_string(error);
      if (n > 0) message += std::string(": ") + text;
      while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
      SetLoadError(message);
    }
    ::SetLastError(error);
  }
  return m;
}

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
