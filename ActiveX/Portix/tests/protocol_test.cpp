// The FTP client against a real pyftpdlib server and proftpd on 127.0.0.1 (and the stand-in
// proxy for the firewall modes): login, commands, listings, transfers in both data connection modes,
// resume, cancel, a server that drops the connection, and what the log is told.
#include <algorithm>
#include <fstream>

// The client first: the engines' records come before the system headers.
#include "ftp_protocol.h"
#include "ftp_peer.h"

#include <objbase.h>

namespace {

namespace fs = std::filesystem;

// The client runs inside the control, in a COM apartment, and so do these tests: under 32-bit
// Wine a process without one loses its sockets (WSAENOTSOCK) after it started Unix programs.
class CApartment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
  void TearDown() override { ::CoUninitialize(); }
};
const auto* const g_apartment = ::testing::AddGlobalTestEnvironment(new CApartment);
using ftptest::CFtpProxy;
using ftptest::CFtpScript;
using ftptest::CFtpServer;
using ftptest::CProftpd;

// A client that keeps what it logs and hears; cancels a transfer after cancelAfter bytes.
class CRecorder : public CFtpProtocol {
 public:
  void OnLog(const char* text) override { log.push_back(text); }
  void OnLogPasv(const char* text) override { log.push_back(std::string("2: ") + text); }
  void OnReply(int, int command, int code, const char* text) override {
    replies.push_back({command, code, text});
  }
  BOOL OnReceiveProgress(int, DWORD total) override { return cancelAfter == 0 || total < cancelAfter; }
  BOOL OnSendProgress(int, DWORD total) override { return cancelAfter == 0 || total < cancelAfter; }
  // What was said and heard, for a failure's message.
  std::string Dump() const {
    std::string out;
    for (const std::string& l : log) out += "> " + l + "\n";
    for (const Reply& r : replies) out += "< " + r.text + "\n";
    return out;
  }
  bool Logged(const std::string& part) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  struct Reply {
    int command, code;
    std::string text;
  };
  std::vector<std::string> log;
  std::vector<Reply> replies;
  DWORD cancelAfter = 0;
};

FtpSite Anna(int port, bool passive) {
  FtpSite site;
  site.host = "127.0.0.1";
  site.user = "anna";
  site.password = "geheim";
  site.port = static_cast<unsigned short>(port);
  site.passive = passive;
  return site;
}

class FtpProtocol : public ::testing::Test {
 protected:
  zktest::TempDir dir;
  CFtpServer server{dir.path()};
  fs::path Local(const std::string& name) const { return dir.path() / name; }
};

TEST_F(FtpProtocol, LoginsAndWhatTheLogIsTold) {
  struct Case {
    const char* user;
    const char* password;
    int result;
  } cases[] = {{"anna", "geheim", 0}, {"anna", "falsch", 102}, {"", "", 0}};
  for (const Case& c : cases) {
    CRecorder ftp;
    FtpSite site = Anna(server.Port(), false);
    site.user = c.user, site.password = c.password;
    EXPECT_EQ(ftp.RunLoginSequence(site), c.result) << c.user << "/" << c.password;
    EXPECT_EQ(ftp.m_connected, c.result == 0);
    EXPECT_TRUE(ftp.Logged("Connected to 127.0.0.1, port " + std::to_string(server.Port())));
    EXPECT_TRUE(ftp.Logged("USER (hidden)"));
    EXPECT_TRUE(ftp.Logged("PASS (hidden)"));
    for (const std::string& line : ftp.log) {
      EXPECT_EQ(line.find("anna"), std::string::npos) << line;
      EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
      EXPECT_EQ(line.find("falsch"), std::string::npos) << line;
      EXPECT_EQ(line.find("anonymous"), std::string::npos) << line;
    }
    ASSERT_FALSE(ftp.replies.empty());
    EXPECT_EQ(ftp.replies.front().code, 220);
  }
}

TEST_F(FtpProtocol, ConnectionsThatFailBeforeTheLogin) {
  CRecorder ftp;
  FtpSite site = Anna(server.Port(), false);
  site.host = "no-such-host.invalid";
  EXPECT_EQ(ftp.RunLoginSequence(site), 101);
  EXPECT_TRUE(ftp.log.empty());
  site.host = "127.0.0.1";
  site.firewall = 9;
  EXPECT_EQ(ftp.RunLoginSequence(site), 102);
  EXPECT_FALSE(ftp.m_connected);

  zktest::TempDir other;
  CFtpServer refusing(other.path(), true);
  site = Anna(refusing.Port(), false);
  EXPECT_EQ(ftp.RunLoginSequence(site), 104);
  EXPECT_EQ(ftp.replies.back().code, 421);
}

TEST_F(FtpProtocol, FirewallModesThroughAProxy) {
  CFtpProxy proxy(dir.path(), server.Port());
  zktest::WriteFile(server.Root() / "hinter.txt", {'x'});
  struct Case {
    int mode;
    const char* seen;  // what the proxy read, in order
  } cases[] = {
      {1, "USER wache\nPASS tor\nSITE 127.0.0.1\n"},
      {2, "USER wache\nPASS tor\nUSER anna@127.0.0.1\n"},
      {3, "OPEN 127.0.0.1\n"},
      {4, "USER wache\nPASS tor\nUSER anna\n"},
      {5, "USER anna@127.0.0.1\n"},
      {6, "USER wache@127.0.0.1\nPASS tor\nUSER anna\n"},
      {7, "USER anna@127.0.0.1 wache\n"},
      {8, "USER anna@wache@127.0.0.1\nPASS geheim@tor\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir.path() / "proxy.rec");
    CRecorder ftp;
    FtpSite site = Anna(server.Port(), true);
    site.firewall = c.mode;
    site.firewallHost = "127.0.0.1";
    site.firewallPort = static_cast<unsigned short>(proxy.Port());
    site.firewallUser = "wache";
    site.firewallPassword = "tor";
    ASSERT_EQ(ftp.RunLoginSequence(site), 0) << c.mode << ftp.Dump();
    EXPECT_TRUE(ftp.Logged("port " + std::to_string(proxy.Port())));
    EXPECT_EQ(proxy.Record(), c.seen);
    char path[260];
    EXPECT_EQ(ftp.GetCurrentDir(path, sizeof path), 0);
    EXPECT_STREQ(path, "/");
    // A passive listing goes straight to the server behind the proxy.
    EXPECT_EQ(ftp.ListDir(nullptr), 0);
    ASSERT_EQ(ftp.GetListingCount(), 1);
    EXPECT_STREQ(ftp.Listing()[0].data.cFileName, "hinter.txt");
    for (const std::string& line : ftp.log) EXPECT_EQ(line.find("tor"), std::string::npos) << line;
  }
}

TEST_F(FtpProtocol, CommandsOnTheServer) {
  CRecorder ftp;
  ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), false)), 0) << ftp.Dump();
  EXPECT_EQ(ftp.MakeDir("neu"), 0);
  EXPECT_TRUE(fs::is_directory(server.Root() / "neu"));
  EXPECT_EQ(ftp.MakeDir("neu"), 5);
  EXPECT_EQ(ftp.ChangeDir("neu"), 0);
  char path[260];
  EXPECT_EQ(ftp.GetCurrentDir(path, sizeof path), 0);
  EXPECT_STREQ(path, "/neu");
  EXPECT_EQ(ftp.m_server.Type(), FTP_SERVER_UNIX);
  EXPECT_EQ(ftp.ChangeDirUp(), 0);
  EXPECT_EQ(ftp.ChangeDir("fehlt"), 5);

  zktest::WriteFile(server.Root() / "alt.txt", {'a', 'b'});
  EXPECT_EQ(ftp.RenameFile("alt.txt", "neu\\umbenannt.txt"), 0);
  EXPECT_TRUE(fs::exists(server.Root() / "neu" / "umbenannt.txt"));
  EXPECT_EQ(ftp.RenameFile("alt.txt", "x.txt"), 152);
  EXPECT_EQ(ftp.DeleteFile("neu/umbenannt.txt"), 0);
  EXPECT_FALSE(fs::exists(server.Root() / "neu" / "umbenannt.txt"));
  EXPECT_EQ(ftp.DeleteFile("neu/umbenannt.txt"), 5);
  EXPECT_EQ(ftp.RemoveDir("neu"), 0);
  EXPECT_FALSE(fs::exists(server.Root() / "neu"));

  // A line end inside a name is never sent: it would be a second command.
  zktest::WriteFile(server.Root() / "bleibt.txt", {'b'});
  EXPECT_EQ(ftp.MakeDir("x\r\nDELE bleibt.txt"), 4);
  EXPECT_TRUE(fs::exists(server.Root() / "bleibt.txt"));
  EXPECT_EQ(ftp.DeleteFile("bleibt.txt"), 0);

  // Raw commands: any answer is fine; HELP's lines are reported once more.
  ftp.replies.clear();
  EXPECT_EQ(ftp.QuoteCommand("HELP"), 0);
  EXPECT_GT(ftp.StoredLines().size(), 2u);
  EXPECT_EQ(ftp.replies.front().code, 214);
  EXPECT_EQ(ftp.replies.size(), 2 * ftp.StoredLines().size());
  EXPECT_EQ(ftp.QuoteCommand("XYZZY"), 0);
  EXPECT_EQ(ftp.SetType(2), 0);
  EXPECT_EQ(ftp.SetStructure(1), 5);
  // Raw logins and passwords stay out of the log too (the server takes them as a new login).
  ftp.log.clear();
  EXPECT_EQ(ftp.QuoteCommand("USER anna"), 0);
  EXPECT_EQ(ftp.QuoteCommand("pass geheim"), 0);
  EXPECT_EQ(ftp.log, (std::vector<std::string>{"USER (hidden)", "PASS (hidden)"}));
  // Spelt as a server still reads it: blanks before, a tab after, any case.
  ftp.log.clear();
  for (const char* raw : {" PASS geheim", "pass\tgeheim", "\tPaSs geheim", "  acct\tgeheim", "PASS"}) {
    EXPECT_EQ(ftp.QuoteCommand(raw), 0) << raw;
  }
  EXPECT_EQ(ftp.log, (std::vector<std::string>{"PASS (hidden)", "PASS (hidden)", "PASS (hidden)", "ACCT (hidden)",
                                               "PASS (hidden)"}));
  // A word that only begins like one is logged as it is.
  ftp.log.clear();
  EXPECT_EQ(ftp.QuoteCommand("PASSIV"), 0);
  EXPECT_EQ(ftp.log, (std::vector<std::string>{"PASSIV"}));

  ftp.Close();
  EXPECT_FALSE(ftp.m_connected);
  EXPECT_EQ(ftp.ChangeDir("/"), 4);
  EXPECT_EQ(ftp.RenameFile("a", "b"), 151);
  EXPECT_EQ(ftp.ListDir(nullptr), 3);
  ftp.m_passive = true;
  EXPECT_EQ(ftp.ListDir(nullptr), 162);
}

TEST_F(FtpProtocol, TransfersInBothModes) {
  const auto data = zktest::RandomBytes(300000, 7);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    CRecorder ftp;
    ftp.m_timeout = 2;
    ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), passive)), 0) << ftp.Dump();
    EXPECT_EQ(ftp.SetType(2), 0);
    char path[260];
    ASSERT_EQ(ftp.GetCurrentDir(path, sizeof path), 0);
    zktest::WriteFile(Local("hoch.bin"), data);
    ftp.m_lowerCase = false;
    EXPECT_EQ(ftp.StoreFile(Local("hoch.bin").string().c_str(), "Hoch.bin"), 0);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "Hoch.bin"), data);
    ftp.m_lowerCase = true;
    EXPECT_EQ(ftp.StoreFile(Local("hoch.bin").string().c_str(), "Klein.BIN"), 0);
    EXPECT_TRUE(fs::exists(server.Root() / "klein.bin"));

    fs::remove(Local("runter.bin"));
    EXPECT_EQ(ftp.RetrieveFile("Hoch.bin", Local("runter.bin").string().c_str(), 0), 0);
    EXPECT_EQ(zktest::ReadFile(Local("runter.bin")), data);
    // Refused: in both modes by the first reply, also when the server has connected already.
    EXPECT_EQ(ftp.RetrieveFile("fehlt.bin", Local("fehlt.bin").string().c_str(), 0), 131);
    EXPECT_FALSE(fs::exists(Local("fehlt.bin")));
    EXPECT_EQ(ftp.StoreFile(Local("gibtsnicht.bin").string().c_str(), "leer.bin"), 142);
    EXPECT_FALSE(fs::exists(server.Root() / "leer.bin"));

    EXPECT_EQ(ftp.ListDir(nullptr), 0);
    EXPECT_EQ(ftp.m_dataType, 0);
    std::vector<std::string> names;
    for (const FtpListEntry& e : ftp.Listing()) names.push_back(e.data.cFileName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Hoch.bin", "klein.bin"}));
    fs::remove(server.Root() / "Hoch.bin");
    fs::remove(server.Root() / "klein.bin");
  }
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(FtpProtocol, ListingEntries) {
  fs::create_directories(server.Root() / "ordner");
  zktest::WriteFile(server.Root() / "datei.txt", std::vector<unsigned char>(1234, 'z'));
  CRecorder ftp;
  ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), true)), 0) << ftp.Dump();
  // The login learnt the server type from its working folder: the first listing is read.
  EXPECT_TRUE(ftp.Logged("PWD"));
  EXPECT_EQ(ftp.m_server.Type(), FTP_SERVER_UNIX);
  EXPECT_EQ(ftp.ListDir(nullptr), 0);
  ASSERT_EQ(ftp.GetListingCount(), 2);
  for (const FtpListEntry& e : ftp.Listing()) EXPECT_EQ(std::string(e.data.cFileName).find(' '), std::string::npos);
  char path[260];
  ASSERT_EQ(ftp.GetCurrentDir(path, sizeof path), 0);
  EXPECT_EQ(ftp.ListDir(nullptr), 0);
  ASSERT_EQ(ftp.GetListingCount(), 2);
  FtpListEntry file = {}, folder = {};
  for (const FtpListEntry& e : ftp.Listing()) (std::string(e.data.cFileName) == "datei.txt" ? file : folder) = e;
  EXPECT_STREQ(folder.data.cFileName, "ordner");
  EXPECT_TRUE(folder.data.dwFileAttributes & kFtpAttributeDirectory);
  EXPECT_EQ(file.data.nFileSizeLow, 1234u);
  EXPECT_FALSE(file.data.dwFileAttributes & kFtpAttributeDirectory);
  EXPECT_TRUE(file.data.dwFileAttributes & FILE_ATTRIBUTE_FTP_OWNER_READ);
  EXPECT_NE(file.data.ftLastWriteTime.dwHighDateTime, 0u);
  FtpListEntry out;
  EXPECT_EQ(ftp.GetListingEntry(2, out), 1);
  EXPECT_EQ(ftp.GetListingEntry(-1, out), 1);
  EXPECT_EQ(ftp.ListDir("ordner"), 0);
  EXPECT_EQ(ftp.GetListingCount(), 0);
  EXPECT_EQ(ftp.ChangeMode("datei.txt", FILE_ATTRIBUTE_FTP_OWNER_READ | FILE_ATTRIBUTE_FTP_OWNER_WRITE), 0);
  EXPECT_TRUE(ftp.Logged("SITE CHMOD 600 datei.txt"));
  // The keep-alive lists a name that is not there; the connection goes on.
  ftp.replies.clear();
  ftp.KeepAlive();
  EXPECT_TRUE(ftp.Logged("LIST 123"));
  EXPECT_EQ(ftp.GetListingCount(), 0);
  EXPECT_EQ(ftp.ChangeDir("/"), 0);
}

TEST(FtpProtocolVms, ListingsOfAVmsServer) {
  zktest::TempDir dir;
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
  write(dir.path() / "listing.vms",
                    "\r\nDirectory DISK$USER:[ANONYMOUS]\r\n\r\n"
                    "README.TXT;2             3/3        14-MAR-2001 09:12:44  [SYSTEM]  (RWED,RWED,RE,RE)\r\n"
                    "README.TXT;1             2/3        02-FEB-2001 17:01:03  [SYSTEM]  (RWED,RWED,RE,RE)\r\n"
                    "PUB.DIR;1                1/3        28-JAN-1998 17:39  [SYSTEM]  (RWE,RWE,RE,E)\r\n"
                    "A_VERY_LONG_FILE_NAME_THAT_DOES_NOT_FIT.DAT;4\r\n"
                    "                         5/6         3-JUN-2024 23:59  [SYSTEM]  (RWED,RWED,,)\r\n\r\n"
                    "Total of 4 files, 11/15 blocks.\r\n");
  // A listing of one file, whose line is the last of one listing and the first of the next.
  write(dir.path() / "one.vms", "README.TXT;2 3/3 14-MAR-2001 09:12:44 [SYSTEM] (RWED,RWED,RE,RE)\r\n");
  CFtpServer server(dir.path(), false, false, true);
  CRecorder ftp;
  ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), true)), 0) << ftp.Dump();
  char path[260];
  ASSERT_EQ(ftp.GetCurrentDir(path, sizeof path), 0);
  EXPECT_STREQ(path, "DISK$USER:[ANONYMOUS]");
  ASSERT_EQ(ftp.ListDir(nullptr), 0) << ftp.Dump();
  std::vector<std::string> names;
  for (const FtpListEntry& e : ftp.Listing()) names.push_back(e.data.cFileName);
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "PUB", "A_VERY_LONG_FILE_NAME_THAT_DOES_NOT_FIT.DAT"}));
  ASSERT_EQ(ftp.GetListingCount(), 3);
  EXPECT_EQ(ftp.Listing()[0].data.nFileSizeLow, 1536u);
  EXPECT_TRUE(ftp.Listing()[1].data.dwFileAttributes & kFtpAttributeDirectory);
  EXPECT_EQ(ftp.Listing()[2].data.nFileSizeLow, 2560u);
  SYSTEMTIME st = {};
  ASSERT_TRUE(::FileTimeToSystemTime(&ftp.Listing()[2].data.ftLastWriteTime, &st));
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 6);
  EXPECT_EQ(st.wDay, 3);
  EXPECT_EQ(st.wHour, 23);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ftp.ListDir("one"), 0) << ftp.Dump();
    ASSERT_EQ(ftp.GetListingCount(), 1) << round;
    EXPECT_STREQ(ftp.Listing()[0].data.cFileName, "README.TXT");
  }
}

TEST_F(FtpProtocol, ResumeCancelAndADroppedConnection) {
  const auto data = zktest::RandomBytes(200000, 3);
  zktest::WriteFile(server.Root() / "gross.bin", data);
  zktest::WriteFile(server.Root() / "drop.bin", data);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    CRecorder ftp;
    ftp.m_timeout = 3;
    ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), passive)), 0) << ftp.Dump();
    ftp.SetType(2);
    // REST answered with 350: the rest is appended.
    zktest::WriteFile(Local("gross.bin"), std::vector<unsigned char>(data.begin(), data.begin() + 4096));
    EXPECT_EQ(ftp.RetrieveFile("gross.bin", Local("gross.bin").string().c_str(), 4096), 0);
    EXPECT_TRUE(ftp.Logged("REST 4096"));
    EXPECT_EQ(zktest::ReadFile(Local("gross.bin")), data);

    // Cancelled: no file under the target's name, none beside it; what was there stays.
    ftp.cancelAfter = 50000;
    fs::remove(Local("abbruch.bin"));
    EXPECT_EQ(ftp.RetrieveFile("gross.bin", Local("abbruch.bin").string().c_str(), 0), 136);
    EXPECT_FALSE(fs::exists(Local("abbruch.bin")));
    zktest::WriteFile(Local("vorher.bin"), {'v'});
    EXPECT_EQ(ftp.RetrieveFile("gross.bin", Local("vorher.bin").string().c_str(), 0), 136);
    EXPECT_EQ(zktest::ReadFile(Local("vorher.bin")), std::vector<unsigned char>{'v'});
    // A cancelled store leaves nothing on the server.
    EXPECT_EQ(ftp.StoreFile(Local("gross.bin").string().c_str(), "teil.bin"), 146);
    EXPECT_FALSE(fs::exists(server.Root() / "teil.bin"));
    ftp.cancelAfter = 0;

    // The server drops the connection at RETR: no first reply.
    EXPECT_EQ(ftp.RetrieveFile("drop.bin", Local("drop.bin").string().c_str(), 0), 131);
    EXPECT_FALSE(fs::exists(Local("drop.bin")));
    EXPECT_EQ(ftp.ChangeDir("/"), 4);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".tmp") left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty());
}

TEST_F(FtpProtocol, ActiveDataPortsWrapAround) {
  CRecorder ftp;
  ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), false)), 0) << ftp.Dump();
  ftp.m_nextPort = 32000;
  EXPECT_EQ(ftp.ListDir(nullptr), 0);
  EXPECT_EQ(ftp.ListDir(nullptr), 0);
  EXPECT_TRUE(ftp.Logged("PORT 127,0,0,1,125,0"));   // 32000
  EXPECT_TRUE(ftp.Logged("PORT 127,0,0,1,39,16"));    // 10000
}

TEST_F(FtpProtocol, RelayToASecondSite) {
  CRecorder ftp;
  zktest::TempDir other;
  CFtpServer second(other.path());
  const auto data = zktest::RandomBytes(123457, 9);
  zktest::WriteFile(server.Root() / "quelle.bin", data);
  ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), true)), 0) << ftp.Dump();
  ASSERT_EQ(ftp.LoginSecondSite(Anna(second.Port(), false)), 0);
  EXPECT_TRUE(ftp.Logged("2: PASS (hidden)"));
  ftp.SetType(2);
  ftp.SecondSite()->SetType(2);
  EXPECT_EQ(ftp.RelayFile("quelle.bin", "ziel.bin"), 0);
  EXPECT_EQ(zktest::ReadFile(second.Root() / "ziel.bin"), data);
  EXPECT_EQ(ftp.RelayFile("fehlt.bin", "nichts.bin"), 131);
  EXPECT_FALSE(fs::exists(second.Root() / "nichts.bin"));
  ftp.CloseSecondSite();
  EXPECT_FALSE(ftp.SecondSite()->m_connected);
}

}  // namespace

namespace {

// The server's files a failed store or relay must leave as they were.
TEST_F(FtpProtocol, RefusedStoresKeepTheServersFile) {
  const std::vector<unsigned char> old = {'a', 'l', 't'};
  zktest::WriteFile(Local("neu.txt"), zktest::RandomBytes(30000, 21));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    zktest::WriteFile(server.Root() / "keep.txt", old);
    // A user who may only read: STOR is refused, and nothing is deleted.
    CRecorder gast;
    gast.m_timeout = 3;
    FtpSite site = Anna(server.Port(), passive);
    site.user = site.password = "gast";
    ASSERT_EQ(gast.RunLoginSequence(site), 0) << gast.Dump();
    const int refused = gast.StoreFile(Local("neu.txt").string().c_str(), "keep.txt");
    EXPECT_TRUE(refused == 141 || refused == 144 || refused == 147) << refused << gast.Dump();
    EXPECT_EQ(zktest::ReadFile(server.Root() / "keep.txt"), old);
    EXPECT_FALSE(gast.Logged("DELE")) << gast.Dump();
    // A local file that is not there: no STOR at all.
    CRecorder anna;
    ASSERT_EQ(anna.RunLoginSequence(Anna(server.Port(), passive)), 0) << anna.Dump();
    EXPECT_EQ(anna.StoreFile(Local("fehlt.txt").string().c_str(), "keep.txt"), 142);
    EXPECT_FALSE(anna.Logged("STOR")) << anna.Dump();
    EXPECT_FALSE(anna.Logged("DELE")) << anna.Dump();
    EXPECT_EQ(zktest::ReadFile(server.Root() / "keep.txt"), old);
  }
  EXPECT_EQ(zktest::FilesBelow(server.Root()), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(FtpProtocol, RelayThatFailsKeepsTheSecondSitesFile) {
  zktest::TempDir other;
  CFtpServer second(other.path());
  const std::vector<unsigned char> old = {'b', 'l', 'e', 'i', 'b', 't'};
  zktest::WriteFile(second.Root() / "ziel.bin", old);
  zktest::WriteFile(server.Root() / "quelle.bin", zktest::RandomBytes(40000, 22));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    CRecorder ftp;
    ftp.m_timeout = 3;
    ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), passive)), 0) << ftp.Dump();
    // The read side is refused: site 2 never saw a STOR.
    ASSERT_EQ(ftp.LoginSecondSite(Anna(second.Port(), !passive)), 0) << ftp.Dump();
    EXPECT_EQ(ftp.RelayFile("fehlt.bin", "ziel.bin"), 131);
    // The write side is refused: nothing is deleted there either.
    FtpSite gast = Anna(second.Port(), passive);
    gast.user = gast.password = "gast";
    ASSERT_EQ(ftp.LoginSecondSite(gast), 0) << ftp.Dump();
    EXPECT_NE(ftp.RelayFile("quelle.bin", "ziel.bin"), 0);
    EXPECT_FALSE(ftp.Logged("2: DELE")) << ftp.Dump();
    EXPECT_EQ(zktest::ReadFile(second.Root() / "ziel.bin"), old);
    ftp.CloseSecondSite();
  }
  EXPECT_EQ(zktest::FilesBelow(second.Root()), (std::vector<std::string>{"ziel.bin"}));
}

// PASV naming another host, and a connection from another host in active mode: the data go to
// and come from the control connection's peer only.
TEST(FtpProtocolData, OnlyTheControlPeerCarriesData) {
  zktest::TempDir dir;
  CFtpServer server(dir.path(), false, false, false, "--masquerade 10.1.2.3 --intruder");
  zktest::WriteFile(server.Root() / "echt.txt", {'e'});
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    CRecorder ftp;
    ftp.m_timeout = 5;
    ASSERT_EQ(ftp.RunLoginSequence(Anna(server.Port(), passive)), 0) << ftp.Dump();
    ASSERT_EQ(ftp.ListDir(nullptr), 0) << ftp.Dump();
    ASSERT_EQ(ftp.GetListingCount(), 1) << ftp.Dump();
    EXPECT_STREQ(ftp.Listing()[0].data.cFileName, "echt.txt");
    if (passive) EXPECT_TRUE(ftp.Logged("PASV reply names 10.1.2.3; data connection to 127.0.0.1")) << ftp.Dump();
    else EXPECT_TRUE(ftp.Logged("Data connection from 127.0.0.2 refused")) << ftp.Dump();
    EXPECT_FALSE(std::any_of(ftp.replies.begin(), ftp.replies.end(),
                             [](const CRecorder::Reply& r) { return r.text.find("BOESE") != std::string::npos; }));
  }
}

// Broken servers: every wait ends with the time-out, a connection whose replies stopped is
// closed, and a file shorter than announced is no file.
TEST(FtpProtocolHostile, BoundedWaitsAndShortTransfers) {
  zktest::TempDir dir;
  {
    CFtpScript script(dir.path(), "--greeting trickle");
    CRecorder ftp;
    ftp.m_timeout = 2;
    EXPECT_EQ(ftp.RunLoginSequence(Anna(script.Port(), true)), 103);
    EXPECT_FALSE(ftp.m_connected);
  }
  {
    CFtpScript script(dir.path(), "--silent CWD");
    CRecorder ftp;
    ftp.m_timeout = 2;
    ASSERT_EQ(ftp.RunLoginSequence(Anna(script.Port(), true)), 0) << ftp.Dump();
    EXPECT_EQ(ftp.ChangeDir("irgendwo"), 4);
    EXPECT_FALSE(ftp.m_connected);
    // Nothing more goes on that connection.
    EXPECT_EQ(ftp.MakeDir("neu"), 4);
    EXPECT_EQ(script.Count("MKD"), 0) << script.Record();
  }
  {
    // Shorter or longer than announced.
    for (const char* option : {"--short", "--long"}) {
      SCOPED_TRACE(option);
      CFtpScript script(dir.path(), option);
      CRecorder ftp;
      ftp.m_timeout = 3;
      ASSERT_EQ(ftp.RunLoginSequence(Anna(script.Port(), true)), 0) << ftp.Dump();
      ASSERT_EQ(ftp.SetType(2), 0);
      const fs::path local = dir.path() / "kurz.bin";
      fs::remove(local);
      EXPECT_EQ(ftp.RetrieveFile("kurz.bin", local.string().c_str(), 0), 137) << ftp.Dump();
      EXPECT_FALSE(fs::exists(local));
      zktest::WriteFile(local, {'v'});
      EXPECT_EQ(ftp.RetrieveFile("kurz.bin", local.string().c_str(), 0), 137);
      EXPECT_EQ(zktest::ReadFile(local), std::vector<unsigned char>{'v'});
    }
  }
  // A refused login leaves no connection: the next command is not sent.
  CFtpServer server(dir.path());
  CRecorder ftp;
  FtpSite site = Anna(server.Port(), true);
  site.password = "falsch";
  EXPECT_EQ(ftp.RunLoginSequence(site), 102);
  EXPECT_EQ(ftp.ChangeDir("/"), 4);
  EXPECT_TRUE(std::none_of(ftp.replies.begin(), ftp.replies.end(),
                           [](const CRecorder::Reply& r) { return r.command == kFtpCmdCwd; }));
}

}  // namespace

namespace {

// proftpd: its Unix listing, retrieve with the size it announces, resume, store, rename, and a
// refused store that leaves the file; in both data connection modes.
TEST(FtpProtocolProftpd, TransfersOnARealDaemon) {
  const auto data = zktest::RandomBytes(150000, 51);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    zktest::TempDir dir;
    fs::create_directories(dir.path() / "root" / "fest");
    fs::create_directories(dir.path() / "root" / "pub" / "ordner");
    const std::vector<unsigned char> old = {'a', 'l', 't'};
    zktest::WriteFile(dir.path() / "root" / "fest" / "keep.txt", old);
    zktest::WriteFile(dir.path() / "root" / "pub" / "start.bin", data);
    CProftpd server(dir.path());
    CRecorder ftp;
    ftp.m_timeout = 5;
    const FtpSite site = Anna(server.Port(), passive);
    // Anonymous logins are off.
    FtpSite anonymous = site;
    anonymous.user = anonymous.password = "";
    CRecorder refused;
    EXPECT_EQ(refused.RunLoginSequence(anonymous), 102) << refused.Dump();
    ASSERT_EQ(ftp.RunLoginSequence(site), 0) << ftp.Dump();
    EXPECT_EQ(ftp.m_server.Type(), FTP_SERVER_UNIX);
    EXPECT_EQ(ftp.ChangeDir("/pub"), 0);
    ASSERT_EQ(ftp.ListDir(nullptr), 0) << ftp.Dump();
    std::vector<std::string> names;
    for (const FtpListEntry& e : ftp.Listing()) names.push_back(e.data.cFileName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ordner", "start.bin"}));
    ASSERT_EQ(ftp.SetType(2), 0);
    const fs::path local = dir.path() / "start.bin";
    EXPECT_EQ(ftp.RetrieveFile("start.bin", local.string().c_str(), 0), 0) << ftp.Dump();
    EXPECT_EQ(zktest::ReadFile(local), data);
    zktest::WriteFile(local, std::vector<unsigned char>(data.begin(), data.begin() + 4096));
    EXPECT_EQ(ftp.RetrieveFile("start.bin", local.string().c_str(), 4096), 0) << ftp.Dump();
    EXPECT_TRUE(ftp.Logged("REST 4096"));
    EXPECT_EQ(zktest::ReadFile(local), data);

    EXPECT_EQ(ftp.StoreFile(local.string().c_str(), "ordner/hoch.bin"), 0) << ftp.Dump();
    EXPECT_EQ(zktest::ReadFile(server.Root() / "pub" / "ordner" / "hoch.bin"), data);
    EXPECT_EQ(ftp.RenameFile("ordner/hoch.bin", "quer.bin"), 0);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "pub" / "quer.bin"), data);
    EXPECT_NE(ftp.StoreFile(local.string().c_str(), "/fest/keep.txt"), 0);
    EXPECT_EQ(zktest::ReadFile(server.Root() / "fest" / "keep.txt"), old);
    EXPECT_FALSE(ftp.Logged("DELE")) << ftp.Dump();
  }
}

}  // namespace
