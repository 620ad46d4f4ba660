// The registry: keys below the predefined roots, typed values, enumeration and deletion.
// On Windows these are the system's calls. Elsewhere the keys live in one SQLite store whose
// place is a setting of the layer (control.h: SetRegistryStore, else ZK_REGISTRY, else
// $XDG_CONFIG_HOME/zkcomponents/registry.db); every process that uses the same store sees
// the same keys, and every call is complete when it returns. The store is made on first use
// where its folder exists, with the system's own values (the program-files folders below
// HKLM "Software\Microsoft\Windows\CurrentVersion", the shell folders of the user, ...).
// A store that cannot be had answers as missing keys do: opening a key fails with
// ERROR_FILE_NOT_FOUND, and changes fail with ERROR_REGISTRY_IO_FAILED.
//
// Key and value names are compared without regard to case (Windows-1252 upper case) and are
// enumerated in that order, as the system's registry under Wine does. A key name is at most
// 255 characters, a value name at most 16,383; a path may not begin with a backslash, and
// empty parts between backslashes are skipped. HKEY_CLASSES_ROOT is the key
// HKLM "Software\Classes". Results are Windows error codes (ERROR_SUCCESS on success).
#pragma once
#include <cstdint>

#include "platform/win_types.h"

namespace win {

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY PredefinedKey(std::uint32_t value) {
  return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(value)));
}
inline HKEY const HKEY_CLASSES_ROOT = PredefinedKey(0x80000000u);
inline HKEY const HKEY_CURRENT_USER = PredefinedKey(0x80000001u);
inline HKEY const HKEY_LOCAL_MACHINE = PredefinedKey(0x80000002u);
inline HKEY const HKEY_USERS = PredefinedKey(0x80000003u);

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options and dispositions of RegCreateKeyExA.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Errors of the registry calls (beside ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER and ERROR_MORE_DATA).
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// An empty or null subkey opens the key itself again.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result);
// Makes every missing key of the path.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, DWORD* disposition);
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegFlushKey(HKEY key);

// Null or "" names the key's default value. With data null, *size receives the size; a
// buffer that is too small gives ERROR_MORE_DATA and the size needed.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
// Refuses (ERROR_ACCESS_DENIED) a key that still has subkeys.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

// Index from 0; ERROR_NO_MORE_ITEMS past the last. Name sizes are in characters: in, the
// buffer's size; out, the name's length without the terminator.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                      LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite);
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* dataSize);
// Counts and longest lengths (names in characters without the terminator, data in bytes).
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classSize, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                         DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                         DWORD* securityDescriptor, FILETIME* lastWrite);

}  // namespace win
