// Code pages and upper-casing: the Win32 functions of the system's own code pages.
#include "platform/win_codepage.h"

#include "win32.h"

namespace win {

UINT GetACP() { return ::GetACP(); }
UINT GetOEMCP() { return ::GetOEMCP(); }

BOOL CharToOemA(LPCSTR src, LPSTR dst) { return ::CharToOemA(src, dst); }
BOOL OemToCharA(LPCSTR src, LPSTR dst) { return ::OemToCharA(src, dst); }
BOOL CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  return ::CharToOemBuffA(src, dst, length);
}
BOOL OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  return ::OemToCharBuffA(src, dst, length);
}

LPSTR CharUpperA(LPSTR text) { return ::CharUpperA(text); }
DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  return static_cast<DWORD>(::CharUpperBuffA(text, length));
}
LPSTR CharLowerA(LPSTR text) { return ::CharLowerA(text); }
DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  return static_cast<DWORD>(::CharLowerBuffA(text, length));
}
BOOL IsCharAlphaA(CHAR c) { return ::IsCharAlphaA(c); }
BOOL IsCharAlphaNumericA(CHAR c) { return ::IsCharAlphaNumericA(c); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, WCHAR* dst,
                        int dstLength) {
  return ::MultiByteToWideChar(codePage, flags, src, srcLength, reinterpret_cast<LPWSTR>(dst),
                               dstLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefault) {
  return ::WideCharToMultiByte(codePage, flags, reinterpret_cast<LPCWCH>(src), srcLength, dst,
                               dstLength, defaultChar, usedDefault);
}

LANGID GetUserDefaultUILanguage() { return ::GetUserDefaultUILanguage(); }

}  // namespace win
