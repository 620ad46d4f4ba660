// The library's plain functions (exports 100 to 125).
#pragma once
#include <cstddef>
#include <vector>

#include "framework/framework.h"

// Flags of KvxInitControls: one request a call.
enum : DWORD { kKvxRegisterChildClass = 0x10000000, kKvxInitCommonControls = 0x20000000 };
// Scopes of an instance name.
enum { kKvxInstanceDesktop = 1, kKvxInstanceSession = 2, kKvxInstanceUser = 3 };

// Registers the window class "KvxChild" or initialises the common controls (date, extended
// combo box, rebar classes): the first of the two flags set; FALSE for other flags.
BOOL KvxInitControls(DWORD flags);
// Waits for the handle in steps of 500 ms, pumping messages and running idle work between
// them; a WM_QUIT pumped meanwhile ends the wait (WAIT_OBJECT_0) and stays in the queue.
DWORD KvxWaitWithMessages(HANDLE handle, BOOL idle, BOOL pump);
// The system's text of the code in a message box; FALSE (nothing shown) when it has none.
BOOL KvxShowSystemError(DWORD code);
BOOL KvxShowLastError();
CString KvxGetSystemErrorText(DWORD code);
// The source block copied into the destination, or into a new block when none is given; null
// when the destination is too small.
HGLOBAL KvxCopyGlobalMemory(HGLOBAL destination, HGLOBAL source);
// A tooltip's text: the second part ("\n") of the string of its id, at most 80 characters.
BOOL KvxOnToolTipText(NMHDR* header, LRESULT* result);
// The sort arrow on the header item of the sorted column, off on the others; the item count.
int KvxSetHeaderSortBitmap(HWND list, int sortedId, BOOL descending, const int* columnIds);
// A bitmap stored compressed (an "SZDD" stream, the LZ format of the system's compress and
// expand tools) in a resource of the type; with a palette, made for it.
HBITMAP KvxLoadCompressedDib(HMODULE module, UINT id, CPalette* palette, LPCSTR type);
HPALETTE KvxCreateDibPalette(const BITMAPINFOHEADER* header, int* colors);
// A .bmp file with its button colours mapped to the system's.
HBITMAP KvxLoadSysColorBitmapFile(LPCSTR path, BOOL mono);
// The deepest folder that holds every path; FALSE (and empty) for paths of different roots.
BOOL KvxGetCommonFolder(const CStringArray& paths, CString& folder);
// Loads the library once into the cache and looks the procedure up; with fatal, a missing one
// is reported and ends the process.
HMODULE KvxLoadProc(HMODULE* cache, LPCSTR library, FARPROC* proc, LPCSTR procName, BOOL fatal);
// TRUE when another instance of the name (and scope) runs: its window is brought forward.
BOOL KvxCheckSingleInstance(HWND running, LPCSTR name, int scope);
CString KvxMakeInstanceName(LPCSTR name, int scope);
void KvxToUpper(CString& text);
void KvxToLower(CString& text);
// The bytes of an "SZDD" stream; false for a stream that is damaged or cut.
bool KvxExpandSzdd(const BYTE* data, std::size_t size, std::vector<BYTE>& out);

// Removes the framework's window-creation (CBT) hook of the thread, when it holds one.
void KvxRemoveCbtHook();
// Moves the bar (horizontal, at its fixed size) beside the control: position 0 to 2 above
// (left, centred, right), 3 to 5 below, 6 to 8 left (top, middle, bottom), 9 to 11 right; with
// flush, without the bar's border gap towards the control. Other positions move nothing.
void KvxPlaceToolBar(CControlBar* bar, CWnd* control, int position, BOOL flush);
// The bitmap resource with its button colours mapped to the system's; null when missing.
HBITMAP KvxLoadSysColorBitmap(HINSTANCE module, LPCSTR name, BOOL mono);
// The help text of the string id (from the resource module current at the call) in a popup at
// the cursor; with the menu flag only after the user chose "Direkthilfe" from a menu there.
// Nothing for the ids 0 and -1.
void KvxContextHelp(CWnd* window, UINT helpId, BOOL withMenu);
