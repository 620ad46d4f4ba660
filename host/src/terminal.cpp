// Terminal services through the console calls of the platform layer.
#include "terminal.h"

#include <iostream>

#include "platform/win_console.h"

namespace host {

namespace {

win::HANDLE Handle(Stream s) {
  return win::GetStdHandle(s == Stream::In    ? win::STD_INPUT_HANDLE
                           : s == Stream::Out ? win::STD_OUTPUT_HANDLE
                                              : win::STD_ERROR_HANDLE);
}

}  // namespace

bool IsTerminal(Stream s) {
  win::DWORD mode = 0;
  return win::GetConsoleMode(Handle(s), &mode) != win::FALSE;
}

int TerminalColumns() {
  win::CONSOLE_SCREEN_BUFFER_INFO info{};
  if (win::GetConsoleScreenBufferInfo(Handle(Stream::Err), &info)) {
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return columns;
  }
  return 80;
}

bool ReadLine(const std::string& prompt, std::string& line) {
  std::cerr << prompt << std::flush;
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ReadSecret(const std::string& prompt, std::string& line) {
  win::HANDLE in = Handle(Stream::In);
  win::DWORD saved = 0;
  bool restore = win::GetConsoleMode(in, &saved) &&
                 win::SetConsoleMode(in, saved & ~win::ENABLE_ECHO_INPUT);
  bool ok = ReadLine(prompt, line);
  if (restore) {
    win::SetConsoleMode(in, saved);
    std::cerr << std::endl;  // the line end typed was not echoed
  }
  return ok;
}

}  // namespace host
