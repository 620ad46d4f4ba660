// Terminal services: the only file of the host that talks to the terminal driver.
#include "terminal.h"

#include <cstdio>
#include <iostream>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host {

bool IsTerminal(Stream s) {
  int fd = s == Stream::In ? STDIN_FILENO : s == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
  return isatty(fd) == 1;
}

int TerminalColumns() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

bool ReadLine(const std::string& prompt, std::string& line) {
  std::cerr << prompt << std::flush;
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ReadSecret(const std::string& prompt, std::string& line) {
  termios saved{};
  bool restore = false;
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    restore = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  bool ok = ReadLine(prompt, line);
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return ok;
}

}  // namespace host
