// Terminal services: the only file of the host that talks to the terminal driver.
#include "terminal.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace host {

bool IsTerminal(Stream s) {
  int fd = s == Stream::In ? 0 : s == Stream::Out ? 1 : 2;
#ifdef _WIN32
  return _isatty(fd) != 0;
#else
  return isatty(fd) == 1;
#endif
}

int TerminalColumns() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
#endif
  return 80;
}

bool ReadLine(const std::string& prompt, std::string& line) {
  std::cerr << prompt << std::flush;
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ReadSecret(const std::string& prompt, std::string& line) {
#ifdef _WIN32
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  bool restore = _isatty(0) && GetConsoleMode(in, &saved) &&
                 SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  bool ok = ReadLine(prompt, line);
  if (restore) {
    SetConsoleMode(in, saved);
    std::cerr << std::endl;
  }
  return ok;
#else
  termios saved{};
  bool restore = false;
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    restore = tcsetattr(STDIN_FILENO, TCSADRAIN, &quiet) == 0;
  }
  bool ok = ReadLine(prompt, line);
  if (restore) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  return ok;
#endif
}

}  // namespace host
