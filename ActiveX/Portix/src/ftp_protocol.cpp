#include "ftp_protocol.h"

#include <cstdio>
#include <cstring>

#include "TvoUtil.h"
#include "ftp_text.h"

namespace {

constexpr int kBlock = 10000;

// The second site's object: its lines reach the owner's second-site callbacks.
class CFtpProtocolPasv : public CFtpProtocol {
 public:
  explicit CFtpProtocolPasv(CFtpProtocol* owner) : CFtpProtocol(owner) {}
  void OnLog(const char* text) override { m_owner->OnLogPasv(text); }
  void OnReply(int status, int command, int code, const char* text) override {
    m_owner->OnReplyPasv(status, command, code, text);
  }
};

bool Positive(int code) { return code >= 200 && code <= 299; }

// A login state: the action, the next state after a 2xx and after a 3xx answer.
constexpr int kDone = -1, kFail = -2;
struct LoginRow {
  int action, on2xx, on3xx;
};
// Rows by state / 3 for the firewall modes 0-8.
const LoginRow kLoginRows[9][6] = {
    {{0, kDone, 3}, {1, kDone, 6}, {2, kDone, kFail}},
    {{3, 6, 3}, {4, 6, kFail}, {5, kFail, 9}, {0, kDone, 12}, {1, kDone, 15}, {2, kDone, kFail}},
    {{3, 6, 3}, {4, 6, kFail}, {6, kDone, 9}, {1, kDone, 12}, {2, kDone, kFail}},
    {{7, 3, 3}, {0, kDone, 6}, {1, kDone, 9}, {2, kDone, kFail}},
    {{3, 6, 3}, {4, 6, kFail}, {0, kDone, 9}, {1, kDone, 12}, {2, kDone, kFail}},
    {{6, kDone, 3}, {1, kDone, 6}, {2, kDone, kFail}},
    {{8, 6, 3}, {4, 6, kFail}, {0, kDone, 9}, {1, kDone, 12}, {2, kDone, kFail}},
    {{9, kFail, 3}, {1, kDone, 6}, {2, kDone, kFail}},
    {{10, kDone, 3}, {11, kDone, 6}, {2, kDone, kFail}},
};

// The folder of a local path (".", when it names none).
std::string FolderOf(const char* path) {
  char folder[MAX_PATH] = {};
  lstrcpynA(folder, path, sizeof folder);
  if (!TvoPathRemoveFileSpec(folder) || !folder[0]) return ".";
  return folder;
}

}  // namespace

CFtpProtocol::CFtpProtocol() : m_nextPort(10000 + static_cast<int>(::GetTickCount() % 20000)) {}

CFtpProtocol::CFtpProtocol(CFtpProtocol* owner) : CFtpProtocol() { m_owner = owner; }

CFtpProtocol::~CFtpProtocol() {
  delete m_second;
  m_second = nullptr;
  m_stored.clear();
  FreeListing();
  Close();
}

std::string CFtpProtocol::Argument(const char* text) const {
  char copy[260] = {};
  lstrcpynA(copy, text ? text : "", sizeof copy);
  for (char* p = copy; *p; ++p)
    if (*p == '\\') *p = '/';
  return copy;
}

bool CFtpProtocol::SendCommand(int command, const char* text, const char* logText) {
  m_lastCommand = command;
  // A line end inside an argument would make a second command of it.
  if (std::strpbrk(text, "\r\n")) {
    m_sendRefused = true;
    return false;
  }
  // A login, password or account sent as a raw command is not logged either: the command word
  // is read as a server reads it, after leading blanks and up to the first blank or tab.
  std::string masked;
  if (!logText) {
    const char* word = text;
    while (*word == ' ' || *word == '\t') ++word;
    const int length = static_cast<int>(std::strcspn(word, " \t"));
    for (const char* secret : {"USER", "PASS", "ACCT"}) {
      if (::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, word, length, secret, 4) == CSTR_EQUAL)
        masked = std::string(secret) + " (hidden)";
    }
    if (!masked.empty()) logText = masked.c_str();
  }
  OnLog(logText ? logText : text);
  const std::string line = std::string(text) + "\r\n";
  return m_control.Send(line.c_str(), static_cast<int>(line.size())) == static_cast<int>(line.size());
}

DWORD CFtpProtocol::WaitMilliseconds() const {
  return m_timeout > 0 ? static_cast<DWORD>(m_timeout) * 1000 : 30000;
}

bool CFtpProtocol::ReadLine(CFtpSocket& socket, DWORD deadline) {
  if (!deadline) deadline = (::GetTickCount() + WaitMilliseconds()) | 1;
  if (socket.ReceiveLine(m_line, sizeof m_line, deadline) == 0) return false;
  StripLineEnd(m_line);
  return true;
}

void CFtpProtocol::Drop() {
  m_connected = false;
  m_control.Close();
  m_data.Close();
}

int CFtpProtocol::ReadReply(CFtpSocket& socket, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  if (m_sendRefused) {
    m_sendRefused = false;
    return 0;
  }
  // The whole reply, all its lines, within one wait; a reply that does not end in time ends
  // the connection, so that its late lines are not taken for the next command's.
  constexpr std::size_t kMostLines = 1000;
  const DWORD deadline = (::GetTickCount() + WaitMilliseconds()) | 1;
  if (!ReadLine(socket, deadline) || (m_line[0] == '<' && !ReadLine(socket, deadline))) {
    Drop();
    return 0;
  }
  int code = 0;
  for (int k = 0; k < 3 && m_line[k] >= '0' && m_line[k] <= '9'; ++k) code = code * 10 + (m_line[k] - '0');
  OnReply(1, m_lastCommand, code, m_line);
  if (m_lastCommand == kFtpCmdRetr && code >= 100 && code <= 199) {
    // "(1234 bytes)": the size the server is about to send.
    const char* open = std::strrchr(m_line, '(');
    unsigned long long announced = 0;
    char unit[8] = {};
    if (open && std::sscanf(open, "(%llu %7[a-z])", &announced, unit) == 2 && std::strcmp(unit, "bytes") == 0)
      m_announced = static_cast<long long>(announced);
  }
  if (std::strlen(m_line) >= 4 && m_line[3] == '-') {
    char prefix[4] = {m_line[0], m_line[1], m_line[2], '\0'};
    m_stored.clear();
    bool ended = false;
    while (m_stored.size() < kMostLines) {
      m_stored.push_back(m_line);
      if (!ReadLine(socket, deadline)) break;
      OnReply(1, m_lastCommand, 0, m_line);
      if (std::strncmp(m_line, prefix, 3) == 0 && m_line[3] == ' ') {
        m_stored.push_back(m_line);
        ended = true;
        break;
      }
    }
    if (!ended) {
      Drop();
      return 0;
    }
  }
  if (out && size) lstrcpynA(out, std::strlen(m_line) >= 4 ? m_line + 4 : "", static_cast<int>(size));
  return code;
}

// Login.

int CFtpProtocol::RunLoginSequence(const FtpSite& site) {
  Close();
  // A login that failed leaves no connection behind: nothing more is sent on it.
  const int r = LoginSteps(site);
  if (r != 0) {
    Drop();
    return r;
  }
  // The server type comes from the working folder's path: the first listing is read in it.
  if (m_server.Type() == FTP_SERVER_UNDETECTED) GetCurrentDir(nullptr, 0);
  return m_connected ? 0 : 102;
}

int CFtpProtocol::LoginSteps(const FtpSite& site) {
  // A mode the tables do not know logs in nowhere: a refusal, not a success.
  if (site.firewall < 0 || site.firewall > 8) return 102;
  const std::string& host = site.host;
  const std::string user = site.user.empty() ? "anonymous" : site.user;
  const std::string password = site.password.empty() ? m_anonymousPassword : site.password;
  m_passive = site.passive;
  std::string target = host;
  unsigned short port = site.port;
  if (site.firewall != 0) target = site.firewallHost, port = site.firewallPort;

  char address[256] = {};
  if (IsDottedAddress(target.c_str())) lstrcpynA(address, target.c_str(), sizeof address);
  else if (ResolveHostName(target.c_str(), address, sizeof address) != 0) return 101;
  char text[300];
  std::snprintf(text, sizeof text, "Connecting to %s", address);
  OnLog(text);
  m_control.m_sendTimeout = m_control.m_receiveTimeout = WaitMilliseconds();
  if (m_control.Connect(port, address) != 0) return 102;
  std::snprintf(text, sizeof text, "Connected to %s, port %ld", address, static_cast<long>(port));
  OnLog(text);

  const int greeting = ReadReply(m_control);
  if (greeting == 0) return 103;
  if (greeting < 200 || greeting > 399) return 104;

  const LoginRow* rows = kLoginRows[site.firewall];
  int state = 0;
  for (;;) {
    const LoginRow& row = rows[state / 3];
    std::string command;
    int code = kFtpCmdUser;
    // Logins, passwords and accounts are never logged.
    const char* logText = "USER (hidden)";
    switch (row.action) {
      case 0: command = "USER " + user; break;
      case 1: command = "PASS " + password, code = kFtpCmdPass, logText = "PASS (hidden)"; break;
      case 2: command = "ACCT " + site.account, code = kFtpCmdAcct, logText = "ACCT (hidden)"; break;
      case 3: command = "USER " + site.firewallUser; break;
      case 4: command = "PASS " + site.firewallPassword, code = kFtpCmdPass, logText = "PASS (hidden)"; break;
      case 5: command = "SITE " + host, code = kFtpCmdSite, logText = nullptr; break;
      case 6: command = "USER " + user + "@" + host; break;
      case 7: command = "OPEN " + host, code = kFtpCmdOpen, logText = nullptr; break;
      case 8: command = "USER " + site.firewallUser + "@" + host; break;
      case 9: command = "USER " + user + "@" + host + " " + site.firewallUser; break;
      case 10: command = "USER " + user + "@" + site.firewallUser + "@" + host; break;
      default:
        command = "PASS " + password + "@" + site.firewallPassword, code = kFtpCmdPass, logText = "PASS (hidden)";
        break;
    }
    SendCommand(code, command.c_str(), logText);
    ::SecureZeroMemory(command.data(), command.size());
    const int answer = ReadReply(m_control);
    if (answer < 200 || answer > 399) return 102;
    const int next = answer < 300 ? row.on2xx : row.on3xx;
    if (next == kDone) {
      m_connected = true;
      return 0;
    }
    if (next == kFail) return 102;
    state = next;
  }
}

int CFtpProtocol::LoginSecondSite(const FtpSite& site) {
  if (!m_second) m_second = new CFtpProtocolPasv(this);
  const int result = m_second->RunLoginSequence(site);
  if (result == 0) m_second->m_timeout = m_timeout;
  return result;
}

void CFtpProtocol::CloseSecondSite() {
  if (m_second) m_second->Close();
}

int CFtpProtocol::Close() {
  if (m_connected) {
    SendCommand(kFtpCmdQuit, "QUIT");
    ReadReply(m_control);
  }
  m_control.Close();
  m_data.Close();
  m_connected = false;
  return 0;
}

// Simple commands.

int CFtpProtocol::Simple(int command, const std::string& text) {
  SendCommand(command, text.c_str());
  const int code = ReadReply(m_control);
  if (code == 0) return 4;
  return Positive(code) ? 0 : 5;
}

int CFtpProtocol::SetType(int type) {
  static const char* const kTexts[] = {"TYPE A", "TYPE E", "TYPE I"};
  if (type < 0 || type > 2) return 5;
  m_dataType = type;
  return Simple(kFtpCmdType, kTexts[type]);
}

int CFtpProtocol::SetMode(int mode) {
  static const char* const kTexts[] = {"MODE S", "MODE B", "MODE C"};
  if (mode < 0 || mode > 2) return 5;
  m_transferMode = mode;
  return Simple(kFtpCmdMode, kTexts[mode]);
}

int CFtpProtocol::SetStructure(int structure) {
  static const char* const kTexts[] = {"STRU F", "STRU R", "STRU P"};
  if (structure < 0 || structure > 2) return 5;
  m_fileStruct = structure;
  return Simple(kFtpCmdStru, kTexts[structure]);
}

int CFtpProtocol::GetCurrentDir(char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  SendCommand(kFtpCmdPwd, "PWD");
  char text[256] = {};
  const int code = ReadReply(m_control, text, sizeof text);
  if (code == 0) return 4;
  if (!Positive(code)) return 5;
  char path[256] = {};
  if (GetToken(text, "\"", 0, path, sizeof path) != 0) path[0] = '\0';
  if (out && size) lstrcpynA(out, path, static_cast<int>(size));
  if (m_server.Type() == FTP_SERVER_UNDETECTED) m_server.DetectServerType(path);
  return 0;
}

int CFtpProtocol::ChangeDir(const char* path) { return Simple(kFtpCmdCwd, "CWD " + Argument(path)); }
int CFtpProtocol::ChangeDirUp() { return Simple(kFtpCmdCdup, "CDUP"); }
int CFtpProtocol::MakeDir(const char* path) { return Simple(kFtpCmdMkd, "MKD " + Argument(path)); }
int CFtpProtocol::RemoveDir(const char* path) { return Simple(kFtpCmdRmd, "RMD " + Argument(path)); }
int CFtpProtocol::DeleteFile(const char* name) { return Simple(kFtpCmdDele, "DELE " + Argument(name)); }

int CFtpProtocol::RenameFile(const char* from, const char* to) {
  SendCommand(kFtpCmdRnfr, ("RNFR " + Argument(from)).c_str());
  int code = ReadReply(m_control);
  if (code == 0) return 151;
  if (code < 300 || code > 399) return 152;
  SendCommand(kFtpCmdRnto, ("RNTO " + Argument(to)).c_str());
  code = ReadReply(m_control);
  if (code == 0) return 153;
  return Positive(code) ? 0 : 154;
}

int CFtpProtocol::QuoteCommand(const char* text) {
  m_stored.clear();
  const char* command = text ? text : "";
  bool changesFolder = false;
  for (const char* word : {"cwd", "cdup", "xcwd", "xcup"})
    changesFolder = changesFolder || ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, command,
                                                      static_cast<int>(strnlen(command, 3)), word, 3) == CSTR_EQUAL;
  SendCommand(kFtpCmdQuote, command);
  if (ReadReply(m_control) == 0) return 4;
  for (const std::string& line : m_stored) OnReply(1, m_lastCommand, 0, line.c_str());
  if (changesFolder) OnWorkingDirChanged();
  return 0;
}

int CFtpProtocol::ChangeMode(const char* path, DWORD attributes) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%#o", static_cast<unsigned>((attributes >> 22) & 0777));
  return Simple(kFtpCmdChmod, std::string("SITE CHMOD ") + (mode + 1) + " " + Argument(path));
}

// Data connections.

void CFtpProtocol::StepPort() {
  ++m_nextPort;
  if (m_nextPort > 32000 || m_nextPort < 0) m_nextPort = 10000;
}

int CFtpProtocol::OpenActiveData() {
  m_data.m_sendTimeout = m_data.m_receiveTimeout = WaitMilliseconds();
  int port = -1;
  for (int tries = 0; tries < 128 && port < 0; ++tries) {
    if (m_data.Listen(static_cast<unsigned short>(m_nextPort)) == 0) port = m_nextPort;
    else StepPort();
  }
  if (port < 0) return 2;
  char address[32] = {};
  m_control.GetLocalAddress(address, sizeof address, TRUE);
  for (char* p = address; *p; ++p)
    if (*p == '.') *p = ',';
  char text[80];
  std::snprintf(text, sizeof text, "PORT %s,%d,%d", address, (port >> 8) & 255, port & 255);
  SendCommand(kFtpCmdPort, text);
  StepPort();
  if (Positive(ReadReply(m_control))) return 0;
  m_data.Close();
  return 3;
}

int CFtpProtocol::OpenPassiveData(char* address, std::size_t size, int& port) {
  port = 0;
  if (address && size) address[0] = '\0';
  SendCommand(kFtpCmdPasv, "PASV");
  char text[100] = {};
  if (!Positive(ReadReply(m_control, text, sizeof text))) return 162;
  return ParsePassiveReply(text, address, size, port);
}

int CFtpProtocol::OpenDataFor(int command, const std::string& text, int failure, DWORD rest, bool* resumed) {
  m_firstCode = 0;
  m_announced = -1;
  char address[40] = {};
  int port = 0;
  const int r = m_passive ? OpenPassiveData(address, sizeof address, port) : OpenActiveData();
  if (r != 0) return r;
  if (rest != 0) {
    char line[40];
    std::snprintf(line, sizeof line, "REST %lu", static_cast<unsigned long>(rest));
    SendCommand(kFtpCmdRest, line);
    const bool accepted = ReadReply(m_control) == 350;
    if (resumed) *resumed = accepted;
  }
  if (!m_passive) {
    SendCommand(command, text.c_str());
    return ActiveAccept(failure);
  }
  // The data connection goes to the host of the control connection: the reply's address
  // could name any other host.
  char peer[32] = {};
  if (m_control.GetPeerAddress(peer, sizeof peer) != 0) {
    m_data.Close();
    return failure;
  }
  if (std::strcmp(peer, address) != 0) {
    char note[120];
    std::snprintf(note, sizeof note, "PASV reply names %s; data connection to %s", address, peer);
    OnLog(note);
  }
  SendCommand(command, text.c_str());
  m_data.m_sendTimeout = m_data.m_receiveTimeout = WaitMilliseconds();
  if (m_data.Connect(static_cast<unsigned short>(port), peer) != 0) {
    m_data.Close();
    m_control.DiscardPending();
    return failure;
  }
  m_firstCode = ReadReply(m_control);
  if (!CommandTaken()) {
    m_data.Close();
    return failure;
  }
  return 0;
}

int CFtpProtocol::ActiveAccept(int failure) {
  // Only the host of the control connection may connect; a reply that comes first and is no
  // 1xx one refuses the command.
  char peer[32] = {};
  m_control.GetPeerAddress(peer, sizeof peer);
  const DWORD start = ::GetTickCount(), wait = m_timeout > 0 ? static_cast<DWORD>(m_timeout) * 1000 : 0;
  for (int tries = 0; tries < 64; ++tries) {
    const DWORD spent = ::GetTickCount() - start;
    const int ready = m_data.WaitForAcceptOrData(m_control, spent < wait ? wait - spent : 0);
    if (ready == 1) {
      if (m_data.Accept() != 0) break;
      char from[32] = {};
      if (peer[0] && m_data.GetPeerAddress(from, sizeof from) == 0 && std::strcmp(from, peer) == 0) {
        // The command's first reply now: a refused RETR is known before anything else is
        // started (a relay's STOR on the second site).
        if (m_firstCode == 0) m_firstCode = ReadReply(m_control);
        if (CommandTaken()) return 0;
        break;
      }
      char note[120];
      std::snprintf(note, sizeof note, "Data connection from %s refused", from);
      OnLog(note);
      m_data.CloseConnection();
    } else if (ready == 2 && m_firstCode == 0) {
      m_firstCode = ReadReply(m_control);
      if (m_firstCode < 100 || m_firstCode > 199) break;
    } else {
      break;
    }
  }
  m_data.Close();
  m_control.DiscardPending();
  return failure;
}

int CFtpProtocol::EndOfTransfer() {
  m_data.Close();
  // A 2xx first reply was the final one already.
  if (m_firstCode >= 200) return m_firstCode;
  int code = ReadReply(m_control);
  if (m_firstCode == 0) m_firstCode = code;
  if (code >= 100 && code < 200) code = ReadReply(m_control);
  return code;
}

// Listings and transfers.

int CFtpProtocol::ListDir(const char* path) {
  if (m_dataType != 0) SetType(0);
  std::string command;
  if (path) command = "LIST " + Argument(path) + (m_showHidden ? " -la" : "");
  else command = m_showHidden ? "LIST -la" : "LIST";
  const int r = OpenDataFor(kFtpCmdList, command, 121);
  if (r != 0) return r;
  FreeListing();
  m_server.BeginListing();
  // Every line within the wait, and no more lines than a listing can sensibly hold.
  constexpr int kMostLines = 100000;
  int lines = 0;
  std::string line;
  while (lines++ < kMostLines && ReadListLine(line)) {
    OnReply(1, m_lastCommand, 0, line.c_str());
    FtpParsedLine parsed = {};
    if (!ParseListLine(m_server, parsed, line.c_str(), line.size())) continue;
    FtpListEntry entry = {};
    lstrcpynA(entry.data.cFileName, parsed.name, sizeof entry.data.cFileName);
    entry.overlong = std::strlen(parsed.name) >= sizeof entry.data.cFileName;
    entry.data.dwFileAttributes = parsed.attributes;
    entry.data.nFileSizeLow = parsed.size;
    FILETIME when = {};
    if (::SystemTimeToFileTime(&parsed.time, &when))
      entry.data.ftCreationTime = entry.data.ftLastAccessTime = entry.data.ftLastWriteTime = when;
    if (entry.data.dwFileAttributes & FILE_ATTRIBUTE_FTP_LINK) {
      char* arrow = std::strstr(entry.data.cFileName, " ->");
      if (arrow) {
        lstrcpynA(entry.link, std::strlen(arrow) >= 4 ? arrow + 4 : "", sizeof entry.link);
        *arrow = '\0';
        if (!*TvoPathFindExtension(entry.data.cFileName)) entry.data.dwFileAttributes |= kFtpAttributeDirectory;
      }
    }
    m_listing.push_back(entry);
  }
  const int code = EndOfTransfer();
  return code < 200 || code >= 300 || lines > kMostLines ? 122 : 0;
}

bool CFtpProtocol::ReadListLine(std::string& line) {
  // A line longer than the buffer comes in pieces: up to 8 of them make one line.
  line.clear();
  const DWORD deadline = (::GetTickCount() + WaitMilliseconds()) | 1;
  for (int piece = 0; piece < 8; ++piece) {
    const int got = m_data.ReceiveLine(m_line, sizeof m_line, deadline);
    if (got == 0) break;
    line.append(m_line, static_cast<std::size_t>(got));
    if (m_line[got - 1] == '\n') break;
  }
  if (line.empty()) return false;
  char* end = line.data();
  StripLineEnd(end);
  line.resize(std::strlen(end));
  return true;
}

int CFtpProtocol::KeepAlive() {
  if (m_dataType != 0) SetType(0);
  const int r = OpenDataFor(kFtpCmdList, "LIST 123", 121);
  if (r != 0) return r;
  for (int lines = 0; lines < 100000 && ReadLine(m_data); ++lines) OnReply(1, m_lastCommand, 0, m_line);
  const int code = EndOfTransfer();
  return code < 200 || code >= 300 ? 122 : 0;
}

int CFtpProtocol::GetListingEntry(int index, FtpListEntry& out) const {
  if (index < 0 || index >= GetListingCount()) return 1;
  out = m_listing[static_cast<std::size_t>(index)];
  return 0;
}

int CFtpProtocol::RetrieveFile(const char* name, const char* localPath, DWORD offset) {
  // REST goes between the data connection's first step and RETR.
  bool resume = false;
  int r = OpenDataFor(kFtpCmdRetr, "RETR " + Argument(name), 131, offset, &resume);
  if (r != 0) return r;

  // A new file is written under a temporary name beside the target and takes the target's
  // name only when it is complete; a resumed one grows in place.
  char temporary[MAX_PATH] = {};
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD count = 0;
  if (resume) {
    file = ::CreateFileA(localPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::SetFilePointer(file, 0, nullptr, FILE_END);
    count = offset;
  } else if (::GetTempFileNameA(FolderOf(localPath).c_str(), "ftp", 0, temporary) != 0) {
    file = ::CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ::DeleteFileA(temporary);
  }
  if (file == INVALID_HANDLE_VALUE) r = 132;

  const DWORD start = count;
  char block[kBlock];
  while (r == 0) {
    if (m_timeout > 0 && m_data.WaitReadable(m_timeout) != 0) {
      r = 133;
      break;
    }
    const int n = m_data.Receive(block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      r = 134;
      break;
    }
    DWORD written = 0;
    if (!::WriteFile(file, block, static_cast<DWORD>(n), &written, nullptr) || written != static_cast<DWORD>(n)) {
      r = 135;
      break;
    }
    count += static_cast<DWORD>(n);
    // More than the server announced is no longer that file: it ends here.
    if (m_dataType == 2 && m_announced >= 0 && static_cast<long long>(count - start) > m_announced) {
      r = 137;
      break;
    }
    if (!OnReceiveProgress(n, count)) r = 136;
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  const int code = EndOfTransfer();
  if (r == 0 && (code < 200 || code >= 300)) r = 137;
  // Less than the server announced is no complete file, whatever the final reply says.
  if (r == 0 && m_dataType == 2 && m_announced >= 0 && static_cast<long long>(count) < m_announced) r = 137;
  if (temporary[0] && file != INVALID_HANDLE_VALUE) {
    if (r == 0 && !::MoveFileExA(temporary, localPath, MOVEFILE_REPLACE_EXISTING)) r = 132;
    if (r != 0) ::DeleteFileA(temporary);
  }
  return r;
}

int CFtpProtocol::StoreFile(const char* localPath, const char* name) {
  std::string stored = Argument(name);
  if (m_lowerCase) ::CharLowerA(stored.data());
  // The local file first: a file that cannot be read never truncates the server's copy.
  HANDLE file =
      ::CreateFileA(localPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 142;
  int r = OpenDataFor(kFtpCmdStor, "STOR " + stored, 141);
  if (r == 0) {
    char block[kBlock];
    DWORD count = 0;
    while (r == 0) {
      DWORD got = 0;
      if (!::ReadFile(file, block, sizeof block, &got, nullptr)) {
        r = 145;
        break;
      }
      if (got == 0) break;
      if (m_data.Send(block, static_cast<int>(got)) != static_cast<int>(got)) {
        r = 144;
        break;
      }
      count += got;
      if (!OnSendProgress(static_cast<int>(got), count)) r = 146;
    }
    const int code = EndOfTransfer();
    if (r == 0 && !Positive(code)) r = 147;
  }
  ::CloseHandle(file);
  // Only a file this store made or truncated is removed: a refused STOR left the server's
  // file as it was.
  if (r != 0 && CommandTaken()) DeleteFile(stored.c_str());
  return r;
}

int CFtpProtocol::RelayFile(const char* name1, const char* name2) {
  CFtpProtocol* to = m_second;
  if (!to || !to->m_connected) return 141;
  to->m_firstCode = 0;
  int r = OpenDataFor(kFtpCmdRetr, "RETR " + Argument(name1), 131);
  if (r == 0) {
    const int r2 = to->OpenDataFor(kFtpCmdStor, "STOR " + Argument(name2), 141);
    if (r2 != 0) r = r2;
    char block[kBlock];
    DWORD count = 0;
    while (r == 0) {
      if (m_timeout > 0 && m_data.WaitReadable(m_timeout) != 0) {
        r = 133;
        break;
      }
      const int n = m_data.Receive(block, sizeof block);
      if (n == 0) break;
      if (n < 0) {
        r = 134;
        break;
      }
      if (to->m_data.Send(block, n) != n) {
        r = 144;
        break;
      }
      count += static_cast<DWORD>(n);
      if (!OnReceiveProgress(n, count)) r = 136;
    }
    const int code1 = EndOfTransfer();
    if (r == 0 && !Positive(code1)) r = 137;
    if (r2 == 0) {
      const int code2 = to->EndOfTransfer();
      if (r == 0 && !Positive(code2)) r = 147;
    }
  }
  // Site 2's file goes only when its STOR was taken (a read side that failed first never
  // sent it).
  if (r != 0 && to->CommandTaken()) to->DeleteFile(name2);
  return r;
}
