// Windows tests: runs a program and presses away the message boxes it shows, keeping the
// text of the last one.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace zktest {

struct BoxedRun {
  DWORD code = 0;   // exit code; 0xFFFF when the program could not be started
  std::string box;  // the text of the last message box, pressed away
};

namespace detail {

inline BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
  auto* ctx = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == ctx->first && std::string(cls) == "#32770" && IsWindowVisible(w)) {
    ctx->second = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace detail

// Starts the command line and waits up to 30 s for the program to end.
inline BoxedRun RunPressingBoxes(std::string commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BoxedRun r;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    r.code = 0xFFFF;
    return r;
  }
  for (int i = 0; i < 600 && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; ++i) {
    std::pair<DWORD, HWND> ctx{pi.dwProcessId, nullptr};
    EnumWindows(detail::FindBox, reinterpret_cast<LPARAM>(&ctx));
    if (ctx.second) {
      char text[512] = {};
      GetDlgItemTextA(ctx.second, 0xFFFF, text, sizeof text);
      r.box = text;
      PostMessageA(ctx.second, WM_COMMAND, IDOK, 0);
    }
  }
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &r.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

}  // namespace zktest
