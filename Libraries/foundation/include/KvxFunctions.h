// The library's plain functions (exports 100 to 125).
#pragma once
#include "framework/framework.h"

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
