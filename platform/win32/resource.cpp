// Resources: the Win32 calls.
#include "platform/win_resource.h"

#include "win32.h"

namespace win {

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return ::FindResourceA(static_cast<::HMODULE>(module), name, type);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  return ::LoadResource(static_cast<::HMODULE>(module), static_cast<::HRSRC>(resource));
}

LPVOID LockResource(HGLOBAL data) { return ::LockResource(data); }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  return ::SizeofResource(static_cast<::HMODULE>(module), static_cast<::HRSRC>(resource));
}

}  // namespace win
