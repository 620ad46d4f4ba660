// Windows tests: runs a program and presses away the message boxes it shows, keeping the
// text of the last one.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zktest {

struct BoxedRun {
  DWORD code = 0;                  // exit code; 0xFFFF when the program could not be started
  std::string box;                 // the text of the last message box
  std::vector<std::string> boxes;  // the texts of all, in order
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

// Starts the command line and waits up to 30 s for the program to end. The n-th message box
// is answered with answers[n] (IDOK, IDCANCEL, ...), those beyond the list with IDOK.
inline BoxedRun RunPressingBoxes(std::string commandLine, const std::vector<int>& answers = {}) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BoxedRun r;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    r.code = 0xFFFF;
    return r;
  }
  std::set<HWND> answered;
  for (int i = 0; i < 600 && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; ++i) {
    std::pair<DWORD, HWND> ctx{pi.dwProcessId, nullptr};
    EnumWindows(detail::FindBox, reinterpret_cast<LPARAM>(&ctx));
    if (ctx.second && answered.insert(ctx.second).second) {
      char text[512] = {};
      GetDlgItemTextA(ctx.second, 0xFFFF, text, sizeof text);
      r.box = text;
      const std::size_t n = r.boxes.size();
      r.boxes.push_back(text);
      PostMessageA(ctx.second, WM_COMMAND, n < answers.size() ? answers[n] : IDOK, 0);
    }
  }
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &r.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

}  // namespace zktest
