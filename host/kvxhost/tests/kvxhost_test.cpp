// kvxhost as a program: it binds the library's exports by ordinal, its main window takes the
// change notification, it shows the library's version information and makes the library's
// windows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ftp_peer.h"
#include "zk_test.h"
#include "zk_win_boxes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Runs the program with its output through a pipe; answers the exit code.
int RunCapture(const std::string& commandLine, std::string& output) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &sa, 0)) return -1;
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    ::CloseHandle(read);
    ::CloseHandle(write);
    return -1;
  }
  ::CloseHandle(write);
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n) output.append(buffer, n);
  ::CloseHandle(read);
  ::WaitForSingleObject(pi.hProcess, 30000);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

TEST(KvxHost, BindsByOrdinalAndTakesTheChangeNotification) {
  const std::string exe = (zktest::EnginesDir() / "kvxhost.exe").string();
  std::string output;
  EXPECT_EQ(RunCapture("\"" + exe + "\" /check", output), 0) << output;
  EXPECT_NE(output.find(" exports bound by ordinal"), std::string::npos) << output;
  EXPECT_EQ(output.find(" missing"), std::string::npos) << output;
  EXPECT_NE(output.find("change notification 0x876D received (kind 1, id 4711)"), std::string::npos) << output;
  EXPECT_NE(output.find("Dateiversion: 3.0.0.217"), std::string::npos) << output;
  EXPECT_NE(output.find("Beschreibung: Klassenbibliothek"), std::string::npos) << output;
  EXPECT_NE(output.find("Sprache: 0407, Codepage 1252"), std::string::npos) << output;
  EXPECT_NE(output.find("\xc4nderungsmeldung: Art 1, Nummer 4711"), std::string::npos) << output;
  // The library's windows, each made and driven through the bound members.
  for (const char* shown : {"cool look on: ok", "history window with its lines: ok", "status bar at 50%: ok",
                            "status bar full, then cleared: ok", "popup menu of 5 items: ok"})
    EXPECT_NE(output.find(shown), std::string::npos) << shown << "\n" << output;
  EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
}

// The FTP door: the library's client logs in to a pyftpdlib server on 127.0.0.1 and lists a
// folder; a location that is not ftp:// is refused before anything is started.
TEST(KvxHost, FtpDoorListsAFolderOfTheServer) {
  ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "Portix20.dll"));
  zktest::TempDir dir;
  ftptest::CFtpServer server(dir.path());
  std::filesystem::create_directories(server.Root() / "pub" / "bilder");
  std::ofstream(server.Root() / "pub" / "bericht.txt", std::ios::binary) << "Jahresbericht";
  std::ofstream(server.Root() / "oben.txt", std::ios::binary) << "x";
  const std::string exe = "\"" + (zktest::EnginesDir() / "kvxhost.exe").string() + "\" /ftplist=";
  const std::string site = "ftp://127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    std::string location;
    int exitCode;
    std::vector<std::string> shown, notShown;
  };
  const Case cases[] = {
      {site + "/pub", 0, {"ftp folder /pub: 2 entries\n", "ftp: bericht.txt 13\n", "ftp: bilder/\n"}, {"oben.txt"}},
      {site + "/", 0, {"ftp folder /: 2 entries\n", "ftp: oben.txt 1\n", "ftp: pub/\n"}, {"bericht.txt"}},
      {"http://127.0.0.1/pub", 1, {"not an ftp:// location: http://127.0.0.1/pub"}, {"ftp: "}},
      {"ftp://:21/pub", 1, {"no server in ftp://:21/pub"}, {"ftp: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    std::string output;
    EXPECT_EQ(RunCapture(exe + c.location, output), c.exitCode) << output;
    for (const std::string& line : c.shown) EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    for (const std::string& line : c.notShown)
      EXPECT_EQ(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

// A server that refuses the login and a port where nothing listens any more: the listing
// fails and so does the program, after the boxes that say why.
TEST(KvxHost, FtpDoorFailsWhereTheServerRefuses) {
  ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "Portix20.dll"));
  zktest::TempDir dir, gone;
  ftptest::CFtpServer refusing(dir.path(), true);
  int closedPort = 0;
  {
    ftptest::CFtpServer stopped(gone.path());
    closedPort = stopped.Port();
  }
  const std::string exe = "\"" + (zktest::EnginesDir() / "kvxhost.exe").string() + "\" /ftplist=ftp://127.0.0.1:";
  for (int port : {refusing.Port(), closedPort}) {
    SCOPED_TRACE(port);
    ASSERT_GT(port, 0);
    const zktest::BoxedRun run = zktest::RunPressingBoxes(exe + std::to_string(port) + "/pub");
    EXPECT_EQ(run.code, 1u) << run.box;
  }
}

}  // namespace
