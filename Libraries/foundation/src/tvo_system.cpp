// Version resources, registry values in one call, shell folders, links and Internet
// shortcut files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TvoUtil.h"

namespace {

// The fixed file version of a file; false when it has no (or a damaged) version resource.
bool FixedVersion(LPCSTR file, VS_FIXEDFILEINFO* out) {
  char name[kTvoMaxPath];
  lstrcpynA(name, file, sizeof name);
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(name, &handle);
  if (size == 0) return false;
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return false;
  void* data = ::GlobalLock(block);
  bool ok = false;
  if (data && ::GetFileVersionInfoA(name, handle, size, data)) {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (::VerQueryValueA(data, "\\", reinterpret_cast<void**>(&info), &length) && info &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
      *out = *info;
      ok = true;
    }
  }
  ::GlobalUnlock(block);
  ::GlobalFree(block);
  return ok;
}

}  // namespace

DWORD TvoGetFileVersion(LPCSTR file, LPSTR text, DWORD* parts, int partsWanted) {
  VS_FIXEDFILEINFO info;
  if (!FixedVersion(file, &info)) {
    if (text) std::strcpy(text, "Unknown");
    return 0;
  }
  const DWORD values[4] = {HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                           HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS)};
  if (text)
    std::sprintf(text, "%d.%d.%d.%d", static_cast<int>(values[0]), static_cast<int>(values[1]),
                 static_cast<int>(values[2]), static_cast<int>(values[3]));
  if (parts)
    for (int i = 0; i < partsWanted && i < 4; ++i) parts[i] = values[i];
  return info.dwFileVersionMS;
}

DWORD TvoGetFileVersionMsLs(LPCSTR file, DWORD* leastSignificant) {
  VS_FIXEDFILEINFO info;
  if (!FixedVersion(file, &info)) {
    if (leastSignificant) *leastSignificant = 0;
    return 0;
  }
  if (leastSignificant) *leastSignificant = info.dwFileVersionLS;
  return info.dwFileVersionMS;
}

BOOL TvoIsSameFileVersion(LPCSTR file, LPCSTR other) {
  DWORD ls1 = 0, ls2 = 0;
  const DWORD ms1 = TvoGetFileVersionMsLs(file, &ls1);
  const DWORD ms2 = TvoGetFileVersionMsLs(other, &ls2);
  return ms1 == ms2 && ls1 == ls2;
}

namespace {

BOOL VersionAbove(LPCSTR module, DWORD mostSignificant) {
  return TvoGetFileVersion(module, nullptr, nullptr, 0) > mostSignificant;
}

}  // namespace

BOOL TvoHasShell32_470() { return VersionAbove("SHELL32.DLL", 0x40045); }
BOOL TvoHasShell32_471() { return VersionAbove("SHELL32.DLL", 0x40046); }
BOOL TvoHasShell32_500() { return VersionAbove("SHELL32.DLL", 0x4FFFF); }
BOOL TvoHasComCtl32_470() { return VersionAbove("COMCTL32.DLL", 0x40045); }
BOOL TvoHasComCtl32_471() { return VersionAbove("COMCTL32.DLL", 0x40046); }
BOOL TvoHasComCtl32_500() { return VersionAbove("COMCTL32.DLL", 0x4FFFF); }

DWORD TvoRegReadDword(HKEY root, LPCSTR subkey, LPCSTR value, DWORD defaultValue) {
  if (!subkey) return defaultValue;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD data = 0;
  DWORD size = sizeof data;
  const LONG r = ::RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS ? data : defaultValue;
}

BOOL TvoRegReadString(HKEY root, LPCSTR subkey, LPCSTR value, LPCSTR defaultText, LPSTR buffer,
                      DWORD bufferSize) {
  if (!buffer || bufferSize == 0 || IsBadWritePtr(buffer, bufferSize)) return FALSE;
  std::memset(buffer, 0, bufferSize);
  if (!subkey) return FALSE;
  HKEY key = nullptr;
  LONG r = ::RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key);
  if (r == ERROR_SUCCESS) {
    // One byte kept back, so that the text ends inside the buffer whatever the value holds.
    DWORD size = bufferSize - 1;
    r = ::RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (r == ERROR_SUCCESS) {
      buffer[size < bufferSize ? size : bufferSize - 1] = '\0';
      return TRUE;
    }
  }
  std::memset(buffer, 0, bufferSize);
  if (defaultText) lstrcpynA(buffer, defaultText, static_cast<int>(bufferSize));
  return FALSE;
}

BOOL TvoRegReadBinary(HKEY root, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size) {
  if (!data || !size || IsBadWritePtr(data, sizeof *data) || IsBadWritePtr(size, sizeof *size))
    return FALSE;
  *data = nullptr;
  *size = 0;
  if (!subkey) return FALSE;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return FALSE;
  DWORD length = 0;
  BOOL ok = FALSE;
  if (::RegQueryValueExA(key, value, nullptr, nullptr, nullptr, &length) == ERROR_SUCCESS) {
    auto* block = static_cast<BYTE*>(std::malloc(length ? length : 1));
    DWORD read = length;
    if (block && ::RegQueryValueExA(key, value, nullptr, nullptr, block, &read) == ERROR_SUCCESS &&
        read <= length) {
      *data = block;
      *size = read;
      ok = TRUE;
    } else {
      std::free(block);
    }
  }
  ::RegCloseKey(key);
  return ok;
}

void TvoFreeBlock(void* block) { std::free(block); }

namespace {

BOOL RegWrite(HKEY root, LPCSTR subkey, LPCSTR value, DWORD type, const void* data, DWORD size) {
  if (!subkey) return FALSE;
  HKEY key = nullptr;
  if (::RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return FALSE;
  const LONG r = ::RegSetValueExA(key, value, 0, type, static_cast<const BYTE*>(data), size);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

BOOL TvoRegWriteBinary(HKEY root, LPCSTR subkey, LPCSTR value, const void* data, DWORD size) {
  if (!data && size) return FALSE;
  return RegWrite(root, subkey, value, REG_BINARY, data, size);
}

BOOL TvoRegWriteDword(HKEY root, LPCSTR subkey, LPCSTR value, DWORD data) {
  return RegWrite(root, subkey, value, REG_DWORD, &data, sizeof data);
}

BOOL TvoGetSpecialFolderPath(HWND owner, int csidl, LPSTR buffer, DWORD bufferSize) {
  if (!buffer || bufferSize == 0 || IsBadWritePtr(buffer, bufferSize)) return FALSE;
  buffer[0] = '\0';
  LPITEMIDLIST item = nullptr;
  if (SUCCEEDED(::SHGetSpecialFolderLocation(owner, csidl, &item)) && item) {
    char path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListA(item, path);
    ::CoTaskMemFree(item);
    if (ok && path[0]) {
      lstrcpynA(buffer, path, static_cast<int>(bufferSize));
      return TRUE;
    }
  }
  static const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  static const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
  HKEY root = HKEY_CURRENT_USER;
  LPCSTR key = nullptr;
  LPCSTR value = nullptr;
  switch (csidl) {
    case CSIDL_WINDOWS: {
      const UINT n = ::GetWindowsDirectoryA(buffer, bufferSize);
      return n > 0 && n < bufferSize;
    }
    case CSIDL_SYSTEM: {
      const UINT n = ::GetSystemDirectoryA(buffer, bufferSize);
      return n > 0 && n < bufferSize;
    }
    case CSIDL_LOCAL_APPDATA: key = kShellFolders, value = "Local AppData"; break;
    case CSIDL_MYPICTURES: key = kShellFolders, value = "My Pictures"; break;
    case CSIDL_PROGRAM_FILES: root = HKEY_LOCAL_MACHINE, key = kCurrentVersion, value = "ProgramFilesDir"; break;
    case CSIDL_PROGRAM_FILES_COMMON:
      root = HKEY_LOCAL_MACHINE, key = kCurrentVersion, value = "CommonFilesDir";
      break;
    default:
      return FALSE;
  }
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, sizeof windows);
  char found[MAX_PATH] = {};
  TvoRegReadString(root, key, value, windows, found, sizeof found);
  lstrcpynA(buffer, found, static_cast<int>(bufferSize));
  return TRUE;
}

namespace {

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

BOOL TvoBrowseForFolder(HWND owner, LPSTR path, LPCSTR title) {
  BROWSEINFOA info = {};
  char display[MAX_PATH] = {};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(path);
  LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
  if (!item) return FALSE;
  char chosen[MAX_PATH] = {};
  const BOOL ok = ::SHGetPathFromIDListA(item, chosen);
  ::CoTaskMemFree(item);
  if (!ok) return FALSE;
  lstrcpynA(path, chosen, kTvoMaxPath);
  return TRUE;
}

BOOL TvoBrowseForFolderTitleId(HINSTANCE module, HWND owner, LPSTR path, UINT titleId) {
  char title[kTvoMaxPath] = {};
  ::LoadStringA(module, titleId, title, 260);
  return TvoBrowseForFolder(owner, path, title);
}

BOOL TvoSHAutoComplete(HWND edit, DWORD flags) {
  HMODULE shlwapi = ::LoadLibraryA("SHLWAPI.DLL");
  if (!shlwapi) return FALSE;
  using AutoComplete = HRESULT(WINAPI*)(HWND, DWORD);
  auto fn = reinterpret_cast<AutoComplete>(reinterpret_cast<void*>(::GetProcAddress(shlwapi, "SHAutoComplete")));
  const BOOL ok = fn && fn(edit, flags) == S_OK;
  ::FreeLibrary(shlwapi);
  return ok;
}

HIMAGELIST TvoGetSystemImageList(BOOL small) {
  SHFILEINFOA info = {};
  return reinterpret_cast<HIMAGELIST>(::SHGetFileInfoA(
      "C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0)));
}

BOOL TvoCreateShellLink(LPCSTR linkFile, LPCSTR target, LPCSTR description, LPCSTR workingFolder,
                        LPCSTR arguments) {
  IShellLinkA* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
    return FALSE;
  if (target) link->SetPath(target);
  if (description) link->SetDescription(description);
  if (workingFolder) link->SetWorkingDirectory(workingFolder);
  if (arguments) link->SetArguments(arguments);
  IPersistFile* file = nullptr;
  BOOL ok = FALSE;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    WCHAR wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, linkFile, -1, wide, MAX_PATH);
    ok = SUCCEEDED(file->Save(wide, TRUE));
    if (ok) file->SaveCompleted(wide);
    file->Release();
  }
  link->Release();
  return ok;
}

BOOL TvoStrRetToText(STRRET* strret, LPCITEMIDLIST item, LPSTR buffer, UINT bufferSize) {
  if (!strret || !buffer || bufferSize == 0) return FALSE;
  switch (strret->uType) {
    case STRRET_WSTR:
      // The shell's string stays the caller's to free.
      ::WideCharToMultiByte(CP_ACP, 0, strret->pOleStr, -1, buffer, static_cast<int>(bufferSize), nullptr, nullptr);
      buffer[bufferSize - 1] = '\0';
      break;
    case STRRET_OFFSET:
      lstrcpynA(buffer, reinterpret_cast<LPCSTR>(item) + strret->uOffset, static_cast<int>(bufferSize));
      break;
    case STRRET_CSTR:
      lstrcpynA(buffer, strret->cStr, static_cast<int>(bufferSize));
      break;
    default:
      break;
  }
  return TRUE;
}

BOOL TvoRunNewShortcutWizard(LPCSTR folder) {
  char command[kTvoMaxPath] = {};
  if (!TvoRegReadString(HKEY_CLASSES_ROOT, ".lnk\\ShellNew", "Command", nullptr, command, sizeof command))
    return FALSE;
  char line[kTvoMaxPath + 2] = {};
  DWORD_PTR args[1] = {reinterpret_cast<DWORD_PTR>(folder)};
  if (!::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, command, 0, 0, line,
                        kTvoMaxPath, reinterpret_cast<va_list*>(args)))
    return FALSE;
  const size_t n = std::strlen(line);
  if (n + 1 >= sizeof line) return FALSE;
  line[n] = '\\';
  line[n + 1] = '\0';
  return ::WinExec(line, SW_SHOWNORMAL) >= 32;
}

void TvoForceForegroundWindow(HWND window) {
  if (::IsIconic(window)) {
    ::ShowWindow(window, SW_RESTORE);
    ::UpdateWindow(window);
  }
  const DWORD mine = ::GetCurrentThreadId();
  const DWORD theirs = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
  const bool attach = theirs && theirs != mine;
  if (attach) ::AttachThreadInput(theirs, mine, TRUE);
  ::SetForegroundWindow(window);
  if (attach) ::AttachThreadInput(theirs, mine, FALSE);
  ::InvalidateRect(window, nullptr, TRUE);
  ::UpdateWindow(window);
}

HRESULT TvoPropStgNameToFmtId(LPCWSTR name, int length, FMTID* id) {
  static const FMTID kSummary = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
  static const FMTID kDocSummary = {0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
  if (!name || !id || length < 1 || name[0] != 5) return E_INVALIDARG;
  auto equals = [&](const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (length != n + 1) return false;
    for (int i = 0; i < n; ++i)
      if (name[i + 1] != static_cast<WCHAR>(text[i])) return false;
    return true;
  };
  if (equals("SummaryInformation")) {
    *id = kSummary;
    return S_OK;
  }
  if (equals("DocumentSummaryInformation")) {
    *id = kDocSummary;
    return S_OK;
  }
  if (length != 27) return E_INVALIDARG;
  BYTE bytes[17] = {};
  unsigned bit = 0;
  for (int i = 1; i < 27; ++i) {
    WCHAR c = name[i];
    unsigned value;
    if (c >= 'a' && c <= 'z') value = static_cast<unsigned>(c - 'a');
    else if (c >= 'A' && c <= 'Z') value = static_cast<unsigned>(c - 'A');
    else if (c >= '0' && c <= '5') value = static_cast<unsigned>(c - '0') + 26;
    else return E_INVALIDARG;
    for (int b = 0; b < 5; ++b, ++bit)
      if (value & (1u << b)) bytes[bit / 8] |= static_cast<BYTE>(1u << (bit % 8));
  }
  if (bytes[16] != 0) return E_INVALIDARG;  // bits beyond the 128th
  std::memcpy(id, bytes, sizeof *id);
  return S_OK;
}

HRESULT TvoFmtIdToPropStgName(const FMTID* id, LPWSTR name) {
  static const FMTID kSummary = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
  static const FMTID kDocSummary = {0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
  // The user-defined properties live in the second section of the document summary's stream.
  static const FMTID kUserDefined = {0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
  if (!id || !name) return E_INVALIDARG;
  auto put = [&](const char* text) {
    name[0] = 5;
    int i = 0;
    for (; text[i]; ++i) name[i + 1] = static_cast<WCHAR>(text[i]);
    name[i + 1] = L'\0';
  };
  if (::IsEqualGUID(*id, kSummary)) {
    put("SummaryInformation");
    return S_OK;
  }
  if (::IsEqualGUID(*id, kDocSummary) || ::IsEqualGUID(*id, kUserDefined)) {
    put("DocumentSummaryInformation");
    return S_OK;
  }
  // 128 bits, 5 a character, low bits first.
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
  BYTE bytes[17] = {};
  std::memcpy(bytes, id, sizeof *id);
  name[0] = 5;
  for (int i = 0; i < 26; ++i) {
    unsigned value = 0;
    for (int b = 0; b < 5; ++b) {
      const unsigned bit = static_cast<unsigned>(i * 5 + b);
      if (bytes[bit / 8] & (1u << (bit % 8))) value |= 1u << b;
    }
    name[i + 1] = static_cast<WCHAR>(kAlphabet[value]);
  }
  name[27] = L'\0';
  return S_OK;
}

BOOL TvoWriteUrlFile(LPCSTR file, LPCSTR address) {
  return ::WritePrivateProfileStringA("InternetShortcut", "URL", address, file);
}

BOOL TvoReadUrlFile(LPCSTR file, LPSTR buffer) {
  if (!buffer || IsBadWritePtr(buffer, kTvoUrlBuffer)) return FALSE;
  ::GetPrivateProfileStringA("InternetShortcut", "URL", "", buffer, kTvoUrlBuffer - 1, file);
  buffer[kTvoUrlBuffer - 1] = '\0';
  return TRUE;
}
