// Respawner: ends a running instance of the file manager through one of its windows, waits
// until its process has ended and then starts the command it was given. Windowless; a message
// box only on failure.
//   Respawner <restart command> <window of the running instance, decimal>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kCommandSize = 260;

void Error(const char* text) { MessageBoxA(nullptr, text, nullptr, MB_ICONERROR); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* argument = __argc > 1 ? __argv[1] : "";
  std::size_t length = std::strlen(argument);
  // One pair of quotes around the whole command goes.
  if (length >= 2 && argument[0] == '"' && argument[length - 1] == '"') {
    ++argument;
    length -= 2;
  }
  if (length == 0) return -1;
  // A command with a blank is started quoted as a whole. One that does not fit is refused
  // before the running instance is touched: a cut command would start something else.
  const bool quote = std::memchr(argument, ' ', length) != nullptr;
  if (length + (quote ? 2 : 0) >= kCommandSize) return -1;
  char command[kCommandSize];
  std::size_t at = 0;
  if (quote) command[at++] = '"';
  std::memcpy(command + at, argument, length);
  at += length;
  if (quote) command[at++] = '"';
  command[at] = '\0';

  HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::atol(__argc > 2 ? __argv[2] : "")));
  DWORD processId = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &processId);
  HANDLE process = processId == 0 ? nullptr
                                  : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (process == nullptr) {
    Error("Kein Zugriff auf Process!");
    return 0;
  }
  PostMessageA(window, WM_QUIT, 0, 0);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);

  UINT started = WinExec(command, SW_SHOWDEFAULT);
  if (started <= 31) {
    char text[64];
    std::snprintf(text, sizeof text, "Fehler bei WinExec: %ld", static_cast<long>(started));
    Error(text);
  }
  return 0;
}
