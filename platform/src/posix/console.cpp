// The console on a terminal: the standard handles stand for descriptors 0 to 2, the input
// mode maps to the terminal's echo, line and signal settings.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "platform/win_console.h"

namespace win {
namespace {

// The handle of a standard stream is its STD_* value itself, beyond the range of the
// layer's own handles.
HANDLE HandleOf(DWORD which) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(static_cast<std::int32_t>(which)));
}

// The descriptor of a standard handle, or -1.
int DescriptorOf(HANDLE h) {
  if (h == HandleOf(STD_INPUT_HANDLE)) return STDIN_FILENO;
  if (h == HandleOf(STD_OUTPUT_HANDLE)) return STDOUT_FILENO;
  if (h == HandleOf(STD_ERROR_HANDLE)) return STDERR_FILENO;
  return -1;
}

// The terminal behind a handle, or -1 (last error set).
int TerminalOf(HANDLE h, termios* settings) {
  const int fd = DescriptorOf(h);
  if (fd < 0 || isatty(fd) != 1 || tcgetattr(fd, settings) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return fd;
}

}  // namespace

HANDLE GetStdHandle(DWORD which) {
  if (which != STD_INPUT_HANDLE && which != STD_OUTPUT_HANDLE && which != STD_ERROR_HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  return HandleOf(which);
}

BOOL GetConsoleMode(HANDLE console, DWORD* mode) {
  termios t{};
  const int fd = TerminalOf(console, &t);
  if (fd < 0) return FALSE;
  DWORD m = 0;
  if (fd == STDIN_FILENO) {
    if (t.c_lflag & ISIG) m |= ENABLE_PROCESSED_INPUT;
    if (t.c_lflag & ICANON) m |= ENABLE_LINE_INPUT;
    if (t.c_lflag & ECHO) m |= ENABLE_ECHO_INPUT;
  } else {
    m = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  }
  if (mode) *mode = m;
  return TRUE;
}

BOOL SetConsoleMode(HANDLE console, DWORD mode) {
  termios t{};
  const int fd = TerminalOf(console, &t);
  if (fd < 0) return FALSE;
  if (fd != STDIN_FILENO) return TRUE;  // output modes: nothing to change on a terminal
  auto set = [&](tcflag_t flag, bool on) {
    t.c_lflag = on ? (t.c_lflag | flag) : (t.c_lflag & static_cast<tcflag_t>(~flag));
  };
  set(ISIG, (mode & ENABLE_PROCESSED_INPUT) != 0);
  set(ICANON, (mode & ENABLE_LINE_INPUT) != 0);
  set(ECHO, (mode & ENABLE_ECHO_INPUT) != 0);
  if (tcsetattr(fd, TCSADRAIN, &t) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) {
  termios t{};
  const int fd = TerminalOf(console, &t);
  if (fd < 0) return FALSE;
  if (fd == STDIN_FILENO) {  // an input handle has no screen buffer
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const SHORT cols = static_cast<SHORT>(ws.ws_col > 0x7FFF ? 0x7FFF : ws.ws_col);
  const SHORT rows = static_cast<SHORT>(ws.ws_row == 0 ? 1 : ws.ws_row > 0x7FFF ? 0x7FFF : ws.ws_row);
  if (info) {
    *info = {};
    info->dwSize = {cols, rows};
    info->srWindow = {0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    info->dwMaximumWindowSize = {cols, rows};
  }
  return TRUE;
}

}  // namespace win
