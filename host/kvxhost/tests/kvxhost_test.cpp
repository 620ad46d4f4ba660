// kvxhost as a program: it binds the library's exports by ordinal, its main window takes the
// change notification, it shows the library's version information and makes the library's
// windows; its quick view finds the build's viewer plug-ins where the build lays them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ftp_peer.h"
#include "zk_test.h"
#include "zk_win_boxes.h"
#include "zk_win_common_files.h"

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

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutLe(std::string& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A picture of 2 x 2 pixels, 24 bits a pixel, rows padded to 4 bytes.
std::string Bitmap() {
  std::string bmp = "BM";
  PutLe(bmp, 14 + 40 + 16, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 14 + 40, 4);
  for (unsigned v : {40u, 2u, 2u}) PutLe(bmp, v, 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  for (unsigned v : {0u, 16u, 2835u, 2835u, 0u, 0u}) PutLe(bmp, v, 4);
  bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8) + std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8);
  return bmp;
}

// A tenth of a second of 8-bit mono sound at 8000 Hz.
std::string Wave() {
  const std::string samples(800, '\x80');
  std::string wav = "RIFF";
  PutLe(wav, static_cast<unsigned>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  for (unsigned v : {16u}) PutLe(wav, v, 4);
  PutLe(wav, 1, 2);  // PCM
  PutLe(wav, 1, 2);  // mono
  PutLe(wav, 8000, 4);
  PutLe(wav, 8000, 4);
  PutLe(wav, 1, 2);
  PutLe(wav, 8, 2);
  wav += "data";
  PutLe(wav, static_cast<unsigned>(samples.size()), 4);
  return wav + samples;
}

// An enhanced metafile with one rectangle, made by the system.
void Metafile(const std::filesystem::path& file) {
  const RECT frame = {0, 0, 1000, 1000};
  HDC dc = ::CreateEnhMetaFileA(nullptr, file.string().c_str(), &frame, nullptr);
  ASSERT_NE(dc, nullptr);
  ::Rectangle(dc, 10, 10, 30, 30);
  ::DeleteEnhMetaFile(::CloseEnhMetaFile(dc));
}

// The quick view of a fresh build: the build lays every plug-in and "Filter.ini" out in the
// viewer folder below its Common Files folder, and with the system's Common Files folder there
// each plug-in shows a file of its type, loaded from that folder.
TEST(KvxHost, QuickViewFindsEveryPlugInWhereTheBuildLaysThemOut) {
  const std::filesystem::path engines = zktest::EnginesDir();
  const std::filesystem::path common = engines.parent_path() / "Program Files" / "Common Files";
  const std::filesystem::path viewer = common / "Tarvoni" / "Viewer";
  ASSERT_TRUE(std::filesystem::exists(viewer / "Filter.ini")) << viewer;
  zktest::TempDir dir;
  const std::filesystem::path files = dir.path();
  std::ofstream(files / "brief.txt", std::ios::binary) << "Guten Tag,\r\nhier ist der Brief.\r\n";
  std::ofstream(files / "daten.xyz", std::ios::binary) << std::string("\x01\x02\x03 Daten \xfe\xff", 12);
  std::ofstream(files / "bild.bmp", std::ios::binary) << Bitmap();
  Metafile(files / "zeichnung.emf");
  // An archive without entries: the end record alone.
  std::ofstream(files / "archiv.zip", std::ios::binary) << std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::ofstream(files / "seite.htm", std::ios::binary) << "<html><body><p>Seite</p></body></html>";
  std::ofstream(files / "klang.wav", std::ios::binary) << Wave();
  // The plug-in for a file of its type, and what it shows when it cannot show the file.
  const std::map<std::string, std::pair<std::string, std::string>> cases = {
      {"vwtext.dll", {"brief.txt", ""}},
      {"vwdump.dll", {"daten.xyz", ""}},
      // Without its image library in the build the picture viewer refuses with its text.
      {"vwpicture.dll",
       {"bild.bmp", std::filesystem::exists(engines / "PVW32.DLL") ? "" : "Fehler beim Laden von PVW32.dll."}},
      {"vwmetafile.dll", {"zeichnung.emf", ""}},
      {"vwarchive.dll", {"archiv.zip", ""}},
      {"vwhtml.dll", {"seite.htm", ""}},
      {"vwmedia.dll", {"klang.wav", ""}},
  };
  // Every plug-in of the build and the picture viewer's image library are in the viewer folder
  // as built; each plug-in has its case.
  int plugIns = 0;
  for (const auto& entry : std::filesystem::directory_iterator(engines)) {
    const std::string name = Lower(entry.path().filename().string());
    const bool plugIn = name.rfind("vw", 0) == 0 && Lower(entry.path().extension().string()) == ".dll";
    if (!plugIn && name != "pvw32.dll") continue;
    plugIns += plugIn;
    SCOPED_TRACE(name);
    EXPECT_EQ(cases.count(name), plugIn ? 1u : 0u);
    ASSERT_TRUE(std::filesystem::exists(viewer / entry.path().filename()));
    EXPECT_EQ(ReadAll(viewer / entry.path().filename()), ReadAll(entry.path()));
  }
  EXPECT_EQ(plugIns, static_cast<int>(cases.size()));
  // The plug-ins' viewer menu offers each of them once.
  const std::string ini = (viewer / "Filter.ini").string();
  char keys[2048] = {};
  ::GetPrivateProfileStringA("Viewer", nullptr, "", keys, sizeof keys, ini.c_str());
  std::map<std::string, int> offered;
  for (const char* key = keys; *key; key += std::strlen(key) + 1) {
    char value[MAX_PATH] = {};
    ::GetPrivateProfileStringA("Viewer", key, "", value, sizeof value, ini.c_str());
    ++offered[Lower(value)];
  }
  EXPECT_EQ(offered.size(), cases.size());
  for (const auto& [plugIn, c] : cases) EXPECT_EQ(offered[plugIn], 1) << plugIn;

  const zktest::CommonFilesDir installed(common);
  const std::string exe = "\"" + (engines / "kvxhost.exe").string() + "\" /quickcheck=";
  for (const auto& [plugIn, c] : cases) {
    const std::filesystem::path file = files / c.first;
    SCOPED_TRACE(file.string());
    std::string output;
    const int code = RunCapture(exe + "\"" + file.string() + "\"", output);
    const std::string from = (viewer / plugIn).string();
    const std::string head = "kvxhost: quick view of " + file.string() + ": ";
    if (c.second.empty()) {
      EXPECT_EQ(code, 0) << output;
      EXPECT_NE(Lower(output).find(Lower(head + "shown by " + from + "\n")), std::string::npos) << output;
    } else {
      EXPECT_EQ(code, 1) << output;
      EXPECT_NE(Lower(output).find(Lower(head + "not shown: " + c.second + " (" + from + " loaded)\n")),
                std::string::npos)
          << output;
    }
  }
}

}  // namespace
