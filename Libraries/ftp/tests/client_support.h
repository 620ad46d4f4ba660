// What the FTP client's tests share: a notification object that records what arrives, the
// test server's site, and a Common Files folder of the test's own.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "PortixClient.h"
#include "ftp_peer.h"
#include "zk_win_common_files.h"

namespace ftpclienttest {

namespace fs = std::filesystem;

class CRecorder : public CPortixNotify {
 public:
  void OnConnected(BOOL connected) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_connected.push_back(connected);
    m_thread = ::GetCurrentThreadId();
  }
  void OnLogEvent(const char* line) override { Add(std::string("log: ") + line); }
  void OnLogEventPasv(const char* line) override { Add(std::string("pasv log: ") + line); }
  void OnReplyEvent(FTP_COMMAND, long code, const char* text) override {
    Add("reply " + std::to_string(code) + ": " + text);
  }
  void OnReplyEventPasv(FTP_COMMAND, long code, const char* text) override {
    Add("pasv reply " + std::to_string(code) + ": " + text);
  }
  void OnWorkingDirChanged() override { Add("folder changed"); }
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(line);
  }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& l : m_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<BOOL> Connected() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_connected;
  }
  DWORD m_thread = 0;

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
  std::vector<BOOL> m_connected;
};

// Waits, running messages (the robot's ticks among them), until the login reported its result.
inline bool WaitForLogin(CRecorder& notify, size_t count = 1) {
  for (int i = 0; i < 400; ++i) {
    if (notify.Connected().size() >= count) return true;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::Sleep(25);
  }
  return false;
}

// The test server's user on 127.0.0.1.
inline CFtpSite Site(int port, const char* password) {
  CFtpSite site;
  site.m_strDescription = "Test";
  site.m_strSite = "127.0.0.1";
  site.m_strUserID = "anna";
  site.m_strPassword = password;
  site.m_nPort = static_cast<short>(port);
  site.m_nRetries = 1;
  return site;
}

// The system's Common Files folder pointed at a folder of the test for its lifetime.
using CCommonFilesDir = zktest::CommonFilesDir;

}  // namespace ftpclienttest
