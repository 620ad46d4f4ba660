// The FTP client under the FTP control: one control and one data connection, the command and
// reply exchange (multi-line replies included), the login with its firewall modes, simple
// commands, active and passive data connections, listings, retrieve with resume, store, and
// the relay of a file to a second server through the client.
#pragma once
#include <string>
#include <vector>

#include "ftp_listing.h"
#include "ftp_socket.h"

// The command of the last line sent on a connection (the events' first argument).
enum FtpCommandCode {
  kFtpCmdClose = 0, kFtpCmdClear = 1, kFtpCmdUser = 2, kFtpCmdPass = 3, kFtpCmdAcct = 4, kFtpCmdCwd = 5,
  kFtpCmdCdup = 6, kFtpCmdQuit = 8, kFtpCmdPort = 10, kFtpCmdPasv = 11, kFtpCmdType = 12, kFtpCmdStru = 13,
  kFtpCmdMode = 14, kFtpCmdRetr = 15, kFtpCmdStor = 16, kFtpCmdRest = 20, kFtpCmdRnfr = 21, kFtpCmdRnto = 22,
  kFtpCmdDele = 24, kFtpCmdRmd = 25, kFtpCmdMkd = 26, kFtpCmdPwd = 27, kFtpCmdList = 28, kFtpCmdSite = 30,
  kFtpCmdOpen = 35, kFtpCmdQuote = 36, kFtpCmdChmod = 37, kFtpCmdUnknown = 255,
};

// The connection data of one site.
struct FtpSite {
  std::string host, user, password, account;
  unsigned short port = 21;
  bool passive = false;
  int firewall = 0;
  std::string firewallHost, firewallUser, firewallPassword;
  unsigned short firewallPort = 0;
};

// One entry of a listing: the find data (FTP bits in the attributes, the listed time in all
// three times) and the link target.
struct FtpListEntry {
  WIN32_FIND_DATAA data;
  char link[260];
  // The server's name did not fit: the name is cut.
  bool overlong;
};

class CFtpProtocol {
 public:
  CFtpProtocol();
  virtual ~CFtpProtocol();
  CFtpProtocol(const CFtpProtocol&) = delete;
  CFtpProtocol& operator=(const CFtpProtocol&) = delete;

  // What the object says and hears; the control turns them into events and log lines.
  virtual void OnLog(const char*) {}
  virtual void OnLogPasv(const char*) {}
  virtual void OnReply(int /*status*/, int /*command*/, int /*code*/, const char*) {}
  virtual void OnReplyPasv(int, int, int, const char*) {}
  // Bytes of this block, bytes of the file so far; 0 cancels.
  virtual BOOL OnReceiveProgress(int, DWORD) { return TRUE; }
  virtual BOOL OnSendProgress(int, DWORD) { return TRUE; }
  virtual void OnWorkingDirChanged() {}

  // 0; 101 host not found; 102 connect or login refused; 103 no greeting; 104 greeting refused.
  int RunLoginSequence(const FtpSite& site);
  int LoginSecondSite(const FtpSite& site);
  void CloseSecondSite();
  CFtpProtocol* SecondSite() const { return m_second; }
  int Close();

  int SetType(int type);
  int SetMode(int mode);
  int SetStructure(int structure);
  int GetCurrentDir(char* out, std::size_t size);
  int ChangeDir(const char* path);
  int ChangeDirUp();
  int MakeDir(const char* path);
  int RemoveDir(const char* path);
  int DeleteFile(const char* name);
  int RenameFile(const char* from, const char* to);
  int QuoteCommand(const char* text);
  int ChangeMode(const char* path, DWORD attributes);
  int OpenActiveData();
  int OpenPassiveData(char* address, std::size_t size, int& port);
  // path null: without a path.
  int ListDir(const char* path);
  int KeepAlive();
  int RetrieveFile(const char* name, const char* localPath, DWORD offset);
  int StoreFile(const char* localPath, const char* name);
  int RelayFile(const char* name1, const char* name2);

  void FreeListing() { m_listing.clear(); }
  int GetListingCount() const { return static_cast<int>(m_listing.size()); }
  // 0; 1 outside the listing.
  int GetListingEntry(int index, FtpListEntry& out) const;
  const std::vector<FtpListEntry>& Listing() const { return m_listing; }
  void TakeListing(std::vector<FtpListEntry>& out) { out.swap(m_listing); m_listing.clear(); }
  void PutListing(std::vector<FtpListEntry>& in) { m_listing.swap(in); }

  // The lines of the last multi-line reply.
  const std::vector<std::string>& StoredLines() const { return m_stored; }

  bool m_connected = false;
  bool m_passive = false;
  bool m_lowerCase = true;
  bool m_showHidden = false;
  int m_timeout = 60;  // 0-65535 seconds
  int m_dataType = 0, m_transferMode = 0, m_fileStruct = 0;
  int m_nextPort;
  // The password of an anonymous login when the site names none.
  std::string m_anonymousPassword = "anonymous@localhost";
  CFtpServerType m_server;

 protected:
  // The second site's object reports through its owner.
  explicit CFtpProtocol(CFtpProtocol* owner);
  CFtpProtocol* m_owner = nullptr;

 private:
  int LoginSteps(const FtpSite& site);
  bool SendCommand(int command, const char* text, const char* logText = nullptr);
  int ReadReply(CFtpSocket& socket, char* out = nullptr, std::size_t size = 0);
  // One line within the deadline (a tick count; 0: the wait of one reply from now).
  bool ReadLine(CFtpSocket& socket, DWORD deadline = 0);
  // One listing line, also one longer than the line buffer.
  bool ReadListLine(std::string& line);
  // The longest wait for a reply or a block of data, in milliseconds.
  DWORD WaitMilliseconds() const;
  // A connection whose replies no longer match its commands is closed.
  void Drop();
  int Simple(int command, const std::string& text);
  // The data connection for a command; 0 or the failure code. With rest, REST goes before
  // the command and resumed tells whether the server took it.
  int OpenDataFor(int command, const std::string& text, int failure, DWORD rest = 0, bool* resumed = nullptr);
  // Reads the final reply after a transfer: its code.
  int EndOfTransfer();
  // The server answered the last transfer command with 1xx or 2xx: it made or opened the file.
  bool CommandTaken() const { return m_firstCode >= 100 && m_firstCode <= 299; }
  int ActiveAccept(int failure);
  std::string Argument(const char* text) const;
  void StepPort();

  CFtpSocket m_control, m_data;
  CFtpProtocol* m_second = nullptr;
  int m_lastCommand = kFtpCmdUnknown;
  // The first reply to the last transfer command (0 before it came) and the size its 1xx
  // reply announced (-1 when none).
  int m_firstCode = 0;
  long long m_announced = -1;
  bool m_sendRefused = false;
  char m_line[256] = {};
  std::vector<std::string> m_stored;
  std::vector<FtpListEntry> m_listing;
};
