// A self-extractor run as a person would: the test starts the program, finds its dialogs,
// types into them and presses their buttons. Windows only (under Wine).
#pragma once
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "head_ids.h"

namespace headtest {

class Person {
 public:
  explicit Person(const std::filesystem::path& program) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = "\"" + program.string() + "\"";
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              program.parent_path().string().c_str(), &si, &pi_);
  }
  ~Person() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  Person(const Person&) = delete;
  Person& operator=(const Person&) = delete;
  bool Started() const { return started_; }

  // The program's visible dialog that has a control with this id, within the time.
  HWND WaitDialog(int controlId, int seconds = 20) {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      HWND found = nullptr;
      EnumCtx ctx{pi_.dwProcessId, controlId, &found};
      EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&ctx));
      if (found) return found;
      if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }
  // A message box of the program (its text in a static of id 0xFFFF).
  HWND WaitMessageBox(std::string* text, int seconds = 20) {
    HWND w = WaitDialog(0xFFFF, seconds);
    if (w && text) *text = ItemText(w, 0xFFFF);
    return w;
  }
  static std::string ItemText(HWND w, int id) {
    char buf[1024] = {};
    SendMessageA(GetDlgItem(w, id), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static void Type(HWND w, int id, const std::string& text) {
    SendMessageA(GetDlgItem(w, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  static void Press(HWND w, int id) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static bool Checked(HWND w, int id) {
    return SendMessageA(GetDlgItem(w, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  static void Check(HWND w, int id, bool on) {
    SendMessageA(GetDlgItem(w, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // Waits until the dialog is gone.
  static bool Gone(HWND w, int seconds = 30) {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      if (!IsWindow(w) || !IsWindowVisible(w)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }
  // Exit code, -1 when it does not end in time.
  int Wait(int seconds = 30) {
    if (WaitForSingleObject(pi_.hProcess, seconds * 1000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct EnumCtx {
    DWORD pid;
    int id;
    HWND* found;
  };
  static BOOL CALLBACK FindDialog(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<EnumCtx*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid == c->pid && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(w) &&
        GetDlgItem(w, c->id)) {
      *c->found = w;
      return FALSE;
    }
    return TRUE;
  }
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// Types the folder, presses the extract button, confirms the closing message; the exit code.
inline int ExtractInto(Person& p, const std::filesystem::path& folder, std::string* done = nullptr) {
  HWND main = p.WaitDialog(IDC_HEAD_FOLDER);
  if (!main) {
    std::string text;
    HWND box = p.WaitMessageBox(&text, 1);
    ADD_FAILURE() << "no dialog" << (box ? ", a message instead: " + text : std::string());
    return -1;
  }
  Person::Type(main, IDC_HEAD_FOLDER, folder.string());
  Person::Press(main, IDOK);
  std::string text;
  HWND box = p.WaitMessageBox(&text);
  EXPECT_NE(box, nullptr) << "no closing message";
  if (box) Person::Press(box, IDOK);
  if (done) *done = text;
  return p.Wait();
}

}  // namespace headtest
