// Dialogs of the Windows build: the system's own calls and types under the layer's namespace,
// for the components that show a dialog from their resources. It brings in the system's
// headers, so include it after the layer's other headers (whose constants the system's
// macros would hide). There is no such header where no windows can be shown.
#pragma once
#ifndef _WIN32
#error "dialogs exist in the Windows build only"
#endif
#include "platform/win_types.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win {

using ::DLGPROC;
using ::HWND;
using ::INT_PTR;
using ::LPARAM;
using ::RECT;
using ::WPARAM;

using ::DialogBoxParamA;
using ::EndDialog;
using ::GetDlgItem;
using ::GetDlgItemTextA;
using ::GetSystemMetrics;
using ::GetWindowRect;
using ::SetDlgItemTextA;
using ::SetWindowPos;
using ::wsprintfA;

}  // namespace win
