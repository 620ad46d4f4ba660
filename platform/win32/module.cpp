// Modules: LoadLibraryA and its companions, behind the drive table.
#include "platform/win_module.h"

#include <cstring>
#include <string>

#include "internal.h"
#include "win32.h"

using platform::detail::MappedPath;
using platform::detail::SetLoadError;
using platform::detail::UnmapPath;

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
  std::string text(32768, '\0');
  const ::DWORD n = ::GetModuleFileNameA(static_cast<::HMODULE>(module), text.data(),
                                         static_cast<::DWORD>(text.size()));
  if (n == 0 || n >= text.size()) return 0;
  text.resize(n);
  const std::string name = UnmapPath(text);
  if (size == 0 || buffer == nullptr) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Cut to the buffer, as the system does.
  const std::size_t copied = name.size() < size ? name.size() : size - 1;
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  if (copied < name.size()) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(copied);
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR nameOrAddress, HMODULE* module) {
  ::HMODULE m = nullptr;
  BOOL ok;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    ok = ::GetModuleHandleExA(flags, nameOrAddress, &m);  // an address, not a text
  } else {
    MappedPath mapped(nameOrAddress);
    ok = ::GetModuleHandleExA(flags, mapped.c_str(), &m);
  }
  if (module) *module = ok ? m : nullptr;
  return ok;
}

}  // namespace win
