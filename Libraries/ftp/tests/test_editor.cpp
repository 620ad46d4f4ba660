// A stand-in editor for the FTP client's tests: started on downloaded copies, it waits the time
// of ZK_EDITOR_WAIT (ms) and then appends a line to each copy named in ZK_EDITOR_CHANGE
// ("|"-separated file names), as a person who saved those files would.
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  char text[512] = {};
  if (::GetEnvironmentVariableA("ZK_EDITOR_WAIT", text, sizeof text)) ::Sleep(static_cast<DWORD>(std::atoi(text)));
  text[0] = '\0';
  ::GetEnvironmentVariableA("ZK_EDITOR_CHANGE", text, sizeof text);
  const std::string change = std::string("|") + text + "|";
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (change.find("|" + name + "|") == std::string::npos) continue;
    HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    ::WriteFile(file, "bearbeitet\n", 11, &written, nullptr);
    // A time after the download's for sure, whatever the clock's steps.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
    later.QuadPart += 20000000ULL;
    now.dwLowDateTime = later.LowPart;
    now.dwHighDateTime = later.HighPart;
    ::SetFileTime(file, nullptr, nullptr, &now);
    ::CloseHandle(file);
  }
  return 0;
}
