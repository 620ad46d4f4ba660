// ANSI (Windows-1252) and OEM (code page 850) texts, conversion and upper-casing.
#pragma once
#include "platform/win_types.h"

namespace win {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
// A character without its own code is the default character, never a look-alike.
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

UINT GetACP();    // 1252
UINT GetOEMCP();  // 850

// The language of the user's texts (0x0407 German, 0x0409 English, ...). On the POSIX side
// from LC_ALL, LC_MESSAGES or LANG, the first one set: "de..." gives German, any other
// language English.
using LANGID = WORD;
LANGID GetUserDefaultUILanguage();

BOOL CharToOemA(LPCSTR src, LPSTR dst);
BOOL OemToCharA(LPCSTR src, LPSTR dst);
BOOL CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length);
BOOL OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length);
// In place; returns the text.
LPSTR CharUpperA(LPSTR text);
DWORD CharUpperBuffA(LPSTR text, DWORD length);
LPSTR CharLowerA(LPSTR text);
DWORD CharLowerBuffA(LPSTR text, DWORD length);
BOOL IsCharAlphaA(CHAR c);
BOOL IsCharAlphaNumericA(CHAR c);

// Code pages 0/1252, 1/850 and 65001 (UTF-8); UTF-16 on the wide side.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, WCHAR* dst,
                        int dstLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefault);

}  // namespace win
