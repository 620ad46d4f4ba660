// TvoUtil: the maker's utility functions (paths of at most 260 bytes in caller buffers, file
// helpers, deletion and wiping, version and registry queries, shell helpers, size texts,
// wildcard matching and addresses). Compiled into the class library and into the other
// deliverables that need them. All texts are ANSI in the process code page.
#pragma once
#include "framework/fw_base.h"

#if defined(_WIN32)
#include <shlobj.h>
#endif

// Path limits: a path that is still to be extended holds at most 258 characters, a finished
// one 259; buffers are 260 bytes.
constexpr int kTvoMaxPath = 260;

// Paths (text only).
LPSTR TvoPathFindExtension(LPCSTR path);
BOOL TvoPathAddExtension(LPSTR path, LPCSTR extension);
BOOL TvoPathRemoveExtension(LPSTR path);
LPSTR TvoPathFindFileName(LPCSTR path);
LPSTR TvoPathAddBackslash(LPSTR path);
LPSTR TvoPathRemoveBackslash(LPSTR path);
BOOL TvoPathAppend(LPSTR path, LPCSTR part);
BOOL TvoPathRemoveFileSpec(LPSTR path);
BOOL TvoPathIsRoot(LPCSTR path);
BOOL TvoPathStripToRoot(LPSTR path);
LPSTR TvoPathSkipRoot(LPCSTR path);
BOOL TvoPathIsSameRoot(LPCSTR path, LPCSTR other);
BOOL TvoPathIsUNC(LPCSTR path);
BOOL TvoPathIsUNCServer(LPCSTR path);
BOOL TvoPathIsUNCServerShare(LPCSTR path);
BOOL TvoPathIsRelative(LPCSTR path);
BOOL TvoPathIsFileSpec(LPCSTR path);
LPSTR TvoPathBuildRoot(LPSTR buffer, int drive);
// Encloses the text in double quotes when it holds a blank and the result fits a buffer of
// bufferSize bytes (260 for the plain form); a text that would not fit stays as it is.
void TvoPathQuoteSpaces(LPSTR path);
void TvoPathQuoteSpacesIn(LPSTR path, int bufferSize);
void TvoPathUnquoteSpaces(LPSTR path);
BOOL TvoIsSamePath(LPCSTR path, LPCSTR other);
BOOL TvoIsPathInFolder(LPCSTR path, LPCSTR folder);
BOOL TvoPathIsURL(LPCSTR text);

// Texts.
void TvoFormatFileSize(DWORD bytes, LPSTR buffer, int bufferSize, BOOL decimalComma);
void TvoFormatFileSize64(ULONGLONG bytes, LPSTR buffer, int bufferSize, BOOL decimalComma);
void TvoFormatGroupedNumber(DWORD value, LPSTR buffer, int bufferSize);
void TvoFormatGroupedNumber64(ULONGLONG value, LPSTR buffer, int bufferSize);
BOOL TvoMatchWildcard(LPCSTR name, LPCSTR pattern, BOOL caseSensitive);
BOOL TvoMatchExtensionList(LPCSTR path, LPCSTR list);
// Scheme codes of TvoSplitUrl.
enum : WORD {
  kTvoUrlFile = 1,
  kTvoUrlFtp = 2,
  kTvoUrlHttp = 3,
  kTvoUrlHttps = 4,
  kTvoUrlMailto = 5,
  kTvoUrlNews = 6,
  kTvoUrlNntp = 7,
  kTvoUrlTelnet = 8,
  kTvoUrlGopher = 9,
  kTvoUrlProspero = 10,
  kTvoUrlWais = 11,
  kTvoUrlUnknown = 0xFFFF
};
constexpr int kTvoUrlBuffer = 2061;
BOOL TvoSplitUrl(LPCSTR address, WORD* scheme, LPSTR host, LPSTR path);
BOOL TvoUrlUnescape(LPSTR text, DWORD reserved);
DWORD TvoParseHex(LPCSTR text, DWORD valueOnError);

#if defined(_WIN32)
// Files.
BOOL TvoDirectoryExists(LPCSTR path);
BOOL TvoFileExists(LPCSTR path);
DWORD TvoGetFileSizeByName(LPCSTR path, DWORD* high);
int TvoCompareFileTimeCoarse(const FILETIME* a, const FILETIME* b);
BOOL TvoCreateFolderPath(LPCSTR path);
int TvoAnsiToWide(LPCSTR ansi, LPWSTR wide, int size);
int TvoWideToAnsi(LPCWSTR wide, LPSTR ansi, int size);

// Deletion and wiping.
struct TvoWipeRequest {
  DWORD mode;  // non-zero: fill-byte wipe; zero: pattern wipe
  DWORD passes;
  DWORD fillByte;
  char path[268];
};
static_assert(sizeof(TvoWipeRequest) == 280);
using TvoWipeProgressProc = int(CALLBACK*)(DWORD_PTR user, DWORD percent);
BOOL TvoDeleteFile(LPCSTR path, BOOL wipe, DWORD mode, DWORD passes, DWORD fillByte);
BOOL TvoDeleteFolderTree(LPCSTR folder, BOOL wipe, DWORD mode, DWORD passes, DWORD fillByte);
BOOL TvoWipeFile(const TvoWipeRequest* request);
void TvoSetWipeProgress(DWORD_PTR user, TvoWipeProgressProc hook);

// Versions.
DWORD TvoGetFileVersion(LPCSTR file, LPSTR text, DWORD* parts, int partsWanted);
DWORD TvoGetFileVersionMsLs(LPCSTR file, DWORD* leastSignificant);
BOOL TvoIsSameFileVersion(LPCSTR file, LPCSTR other);
// Whether "SHELL32.DLL" or "COMCTL32.DLL" has at least the version 4.70, 4.71 or 5.0 (the most
// significant half of its file version above 0x40045, 0x40046 or 0x4FFFF).
BOOL TvoHasShell32_470();
BOOL TvoHasShell32_471();
BOOL TvoHasShell32_500();
BOOL TvoHasComCtl32_470();
BOOL TvoHasComCtl32_471();
BOOL TvoHasComCtl32_500();

// Registry values in one call.
DWORD TvoRegReadDword(HKEY root, LPCSTR subkey, LPCSTR value, DWORD defaultValue);
BOOL TvoRegReadString(HKEY root, LPCSTR subkey, LPCSTR value, LPCSTR defaultText, LPSTR buffer,
                      DWORD bufferSize);
BOOL TvoRegReadBinary(HKEY root, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size);
void TvoFreeBlock(void* block);
// Writers: the key is created (KEY_WRITE, non-volatile) when missing; TRUE when the value was
// written.
BOOL TvoRegWriteBinary(HKEY root, LPCSTR subkey, LPCSTR value, const void* data, DWORD size);
BOOL TvoRegWriteDword(HKEY root, LPCSTR subkey, LPCSTR value, DWORD data);

// Shell.
BOOL TvoGetSpecialFolderPath(HWND owner, int csidl, LPSTR buffer, DWORD bufferSize);
BOOL TvoBrowseForFolder(HWND owner, LPSTR path, LPCSTR title);
BOOL TvoBrowseForFolderTitleId(HINSTANCE module, HWND owner, LPSTR path, UINT titleId);
BOOL TvoSHAutoComplete(HWND edit, DWORD flags);
HIMAGELIST TvoGetSystemImageList(BOOL small);
BOOL TvoCreateShellLink(LPCSTR linkFile, LPCSTR target, LPCSTR description, LPCSTR workingFolder,
                        LPCSTR arguments);
BOOL TvoStrRetToText(STRRET* strret, LPCITEMIDLIST item, LPSTR buffer, UINT bufferSize);
BOOL TvoRunNewShortcutWizard(LPCSTR folder);
void TvoForceForegroundWindow(HWND window);
HRESULT TvoPropStgNameToFmtId(LPCWSTR name, int length, FMTID* id);
// The storage name of a property set (character 5, then the name; at most 27 characters and
// the terminator in a buffer of kTvoPropStgName): S_OK, or E_INVALIDARG without an id or buffer.
constexpr int kTvoPropStgName = 32;
HRESULT TvoFmtIdToPropStgName(const FMTID* id, LPWSTR name);
BOOL TvoWriteUrlFile(LPCSTR file, LPCSTR address);
BOOL TvoReadUrlFile(LPCSTR file, LPSTR buffer);

// Windows: the context-help popup at the cursor, paths shortened to a width.
BOOL TvoShowContextHelp(HWND owner, LPCSTR text);
BOOL TvoCompactPathToWidth(HDC dc, LPSTR text, int width);
void TvoSetDlgItemCompactPath(HWND dialog, int id, LPCSTR path);

// Texts with windows.
BOOL TvoGetAccelText(const ACCEL* entry, LPSTR buffer, int bufferSize);
BOOL TvoFillComboFromResource(HINSTANCE module, HWND combo, UINT stringId, int select);

// A progress bar that draws a colour gradient (sent 0x0303 with two colours it takes new
// ones), two dialog controls swapped in place, the lines a wheel notch scrolls.
LRESULT CALLBACK TvoGradientProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TvoAttachGradientProgressEx(HWND bar, COLORREF start, COLORREF end, COLORREF text, BOOL percent);
BOOL TvoAttachGradientProgress(HWND bar);
BOOL TvoSwapDlgItems(HWND dialog, int id, int otherId);
UINT TvoGetMouseScrollLines(BOOL force);
#endif
