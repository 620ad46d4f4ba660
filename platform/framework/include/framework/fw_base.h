// Base of the framework: the Windows types, the export macro and a few text helpers.
// On Windows this is <windows.h>; the window-free classes also build on Linux, where the
// platform layer supplies the types and calls.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
// Function-like macros of the system headers that would take the members of the same name.
#undef GetNextWindow
#if defined(ZK_FRAMEWORK_STATIC)
#define FW_API
#elif defined(ZK_FRAMEWORK_BUILD)
#define FW_API __declspec(dllexport)
#else
#define FW_API __declspec(dllimport)
#endif
#else
#include <cstring>

#include "platform/win_codepage.h"
#include "platform/win_files.h"
#include "platform/win_types.h"
#define FW_API
using win::BOOL;
using win::BYTE;
using win::CHAR;
using win::DWORD;
using win::HANDLE;
using win::INT;
using win::LONG;
using win::LONGLONG;
using win::LPCSTR;
using win::LPCVOID;
using win::LPSTR;
using win::LPVOID;
using win::UINT;
using win::ULONG;
using win::ULONGLONG;
using win::WORD;
using WCHAR = win::WCHAR;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;
using WPARAM = std::uintptr_t;
using LRESULT = std::intptr_t;
using HINSTANCE = void*;
using HMODULE = void*;
using HWND = struct HWND__*;
using FILETIME = win::FILETIME;
using SYSTEMTIME = win::SYSTEMTIME;
using win::FALSE;
using win::MAX_PATH;
using win::TRUE;
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
// ANSI text in the 1252 code page: one byte a character.
inline LPSTR CharNextA(LPCSTR p) { return const_cast<LPSTR>(*p ? p + 1 : p); }
inline LPSTR CharPrevA(LPCSTR start, LPCSTR p) { return const_cast<LPSTR>(p > start ? p - 1 : start); }
inline BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
inline int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
inline LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int n) {
  if (n <= 0) return dst;
  int i = 0;
  for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}
inline LPSTR lstrcpyA(LPSTR dst, LPCSTR src) { return std::strcpy(dst, src); }
inline char FwLowerChar(char c) {
  win::CharLowerBuffA(&c, 1);
  return c;
}
inline int lstrcmpiA(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(FwLowerChar(*a));
    const unsigned char y = static_cast<unsigned char>(FwLowerChar(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
inline int lstrcmpA(LPCSTR a, LPCSTR b) {
  const int r = std::strcmp(a, b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
inline BOOL IsBadWritePtr(LPVOID p, UINT_PTR) { return p == nullptr; }
inline BOOL IsBadReadPtr(LPCVOID p, UINT_PTR) { return p == nullptr; }
using win::CharLowerA;
using win::CharLowerBuffA;
using win::CharUpperA;
using win::CharUpperBuffA;
using win::MultiByteToWideChar;
using win::WideCharToMultiByte;
#endif

#include <cstddef>
#include <cstdint>

using LPCTSTR = LPCSTR;
using LPTSTR = LPSTR;
using TCHAR = char;

// The calling convention of member functions bound by address (exports by ordinal).
#if defined(__i386__)
#define FW_THISCALL __attribute__((thiscall))
#else
#define FW_THISCALL
#endif
