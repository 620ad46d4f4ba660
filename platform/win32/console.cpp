// The console: the Win32 functions.
#include "platform/win_console.h"

#include "win32.h"

using platform::detail::Same;

namespace win {

static_assert(sizeof(::CONSOLE_SCREEN_BUFFER_INFO) == sizeof(win::CONSOLE_SCREEN_BUFFER_INFO));

HANDLE GetStdHandle(DWORD which) { return ::GetStdHandle(which); }

BOOL GetConsoleMode(HANDLE console, DWORD* mode) {
  ::DWORD m = 0;
  if (!::GetConsoleMode(console, &m)) return FALSE;
  if (mode) *mode = m;
  return TRUE;
}

BOOL SetConsoleMode(HANDLE console, DWORD mode) { return ::SetConsoleMode(console, mode); }

BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) {
  ::CONSOLE_SCREEN_BUFFER_INFO i{};
  if (!::GetConsoleScreenBufferInfo(console, &i)) return FALSE;
  if (info) *info = Same<CONSOLE_SCREEN_BUFFER_INFO>(i);
  return TRUE;
}

}  // namespace win
