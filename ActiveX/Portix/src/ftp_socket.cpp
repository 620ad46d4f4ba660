#include "ftp_socket.h"

#include <cstring>

CFtpSocket::CFtpSocket() { m_started = ::WSAStartup(MAKEWORD(1, 1), &m_wsa) == 0; }

CFtpSocket::~CFtpSocket() {
  Close();
  if (m_started) ::WSACleanup();
}

void CFtpSocket::ApplyTimeouts(SOCKET s) const {
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&m_sendTimeout), sizeof m_sendTimeout);
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&m_receiveTimeout), sizeof m_receiveTimeout);
}

int CFtpSocket::Connect(unsigned short port, const char* dottedAddress) {
  if (m_socket != INVALID_SOCKET) return 1;
  m_remotePort = port;
  lstrcpynA(m_remoteAddress, dottedAddress ? dottedAddress : "", sizeof m_remoteAddress);
  m_socket = ::socket(m_family, m_type, m_protocol);
  if (m_socket == INVALID_SOCKET) return 2;
  ApplyTimeouts(m_socket);
  std::memset(&m_remote, 0, sizeof m_remote);
  m_remote.sin_family = AF_INET;
  m_remote.sin_port = ::htons(port);
  m_remote.sin_addr.s_addr = ::inet_addr(m_remoteAddress);
  if (::connect(m_socket, reinterpret_cast<sockaddr*>(&m_remote), sizeof m_remote) != 0) {
    ::closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    return 3;
  }
  return 0;
}

int CFtpSocket::Listen(unsigned short port) {
  if (m_listener != INVALID_SOCKET) return 1;
  m_listener = ::socket(AF_INET, SOCK_STREAM, m_protocol);
  if (m_listener == INVALID_SOCKET) return 2;
  ApplyTimeouts(m_listener);
  std::memset(&m_local, 0, sizeof m_local);
  m_local.sin_family = AF_INET;
  m_local.sin_port = ::htons(port);
  m_local.sin_addr.s_addr = INADDR_ANY;
  int code = 0;
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&m_local), sizeof m_local) != 0) code = 3;
  else if (::listen(m_listener, 1) != 0) code = 4;
  if (code != 0) {
    // Closed again, so that the caller can try the next port.
    ::closesocket(m_listener);
    m_listener = INVALID_SOCKET;
  }
  return code;
}

unsigned short CFtpSocket::ListeningPort() const {
  if (m_listener == INVALID_SOCKET) return 0;
  sockaddr_in bound = {};
  int length = sizeof bound;
  if (::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
  return ::ntohs(bound.sin_port);
}

namespace {

DWORD Milliseconds(int seconds) { return seconds < 0 ? 0 : static_cast<DWORD>(seconds) * 1000; }

timeval Limit(DWORD milliseconds) {
  timeval limit = {static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000};
  return limit;
}

}  // namespace

int CFtpSocket::WaitFor(SOCKET s, DWORD milliseconds) const {
  if (s == INVALID_SOCKET) return 1;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval limit = Limit(milliseconds);
  return ::select(0, &readable, nullptr, nullptr, &limit) > 0 ? 0 : 1;
}

int CFtpSocket::WaitForAccept(int seconds) { return WaitFor(m_listener, Milliseconds(seconds)); }

int CFtpSocket::WaitForAcceptOrData(CFtpSocket& other, DWORD milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  if (m_listener != INVALID_SOCKET) FD_SET(m_listener, &readable);
  if (other.m_socket != INVALID_SOCKET) FD_SET(other.m_socket, &readable);
  if (readable.fd_count == 0) return 0;
  timeval limit = Limit(milliseconds);
  if (::select(0, &readable, nullptr, nullptr, &limit) <= 0) return 0;
  if (m_listener != INVALID_SOCKET && FD_ISSET(m_listener, &readable)) return 1;
  return 2;
}

int CFtpSocket::GetPeerAddress(char* out, int size) const {
  if (!out || size <= 0) return 1;
  out[0] = '\0';
  if (m_socket == INVALID_SOCKET) return 1;
  sockaddr_in peer = {};
  int length = sizeof peer;
  if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 1;
  lstrcpynA(out, ::inet_ntoa(peer.sin_addr), size);
  return 0;
}

void CFtpSocket::CloseConnection() {
  if (m_socket == INVALID_SOCKET) return;
  ::shutdown(m_socket, 2);
  ::closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

int CFtpSocket::Accept() {
  if (m_listener == INVALID_SOCKET || m_socket != INVALID_SOCKET) return 1;
  // Only a connection that waits is taken: a call without one does not block for good.
  if (WaitFor(m_listener, 0) != 0) return 1;
  int length = sizeof m_remote;
  const SOCKET s = ::accept(m_listener, reinterpret_cast<sockaddr*>(&m_remote), &length);
  if (s == INVALID_SOCKET) return 1;
  ApplyTimeouts(s);
  m_socket = s;
  return 0;
}

int CFtpSocket::Close() {
  int failed = 0;
  if (m_socket != INVALID_SOCKET) {
    if (::shutdown(m_socket, 2) != 0) failed |= 1;
    if (::closesocket(m_socket) != 0) failed |= 2;
    m_socket = INVALID_SOCKET;
  }
  if (m_listener != INVALID_SOCKET) {
    // A listening socket has no connection to shut down: it is only closed.
    if (::closesocket(m_listener) != 0) failed |= 8;
    m_listener = INVALID_SOCKET;
  }
  return failed;
}

int CFtpSocket::Send(const char* bytes, int length) {
  if (m_socket == INVALID_SOCKET || !bytes) return -1;
  if (length < 1) length = static_cast<int>(std::strlen(bytes));
  int sent = 0;
  while (sent < length) {
    const int n = ::send(m_socket, bytes + sent, length - sent, 0);
    if (n == SOCKET_ERROR) return -1;
    sent += n;
  }
  return sent;
}

int CFtpSocket::WaitReadable(int seconds) { return WaitFor(m_socket, Milliseconds(seconds)); }

int CFtpSocket::Receive(char* buffer, int size) {
  if (m_socket == INVALID_SOCKET || !buffer || size <= 0) return -1;
  const int n = ::recv(m_socket, buffer, size, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

int CFtpSocket::ReceiveLine(char* buffer, int size, DWORD deadline) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (m_socket == INVALID_SOCKET) return 0;
  int stored = 0;
  while (stored < size - 1) {
    char* at = buffer + stored;
    const int room = size - 1 - stored;
    if (deadline) {
      const LONG left = static_cast<LONG>(deadline - ::GetTickCount());
      if (left <= 0 || WaitFor(m_socket, static_cast<DWORD>(left)) != 0) break;
    }
    const int peeked = ::recv(m_socket, at, room, MSG_PEEK);
    if (peeked <= 0) break;
    // Take up to the first line end, or all that waits.
    int take = peeked;
    bool line = false;
    for (int k = 0; k < peeked; ++k) {
      if (at[k] == '\n' || (at[k] == '\r' && k + 1 < peeked && at[k + 1] == '\n')) {
        take = at[k] == '\n' ? k + 1 : k + 2;
        line = true;
        break;
      }
    }
    const int got = ::recv(m_socket, at, take, 0);
    if (got <= 0) break;
    stored += got;
    if (line && got == take) break;
  }
  buffer[stored] = '\0';
  return stored;
}

BOOL CFtpSocket::DataPending() {
  if (m_socket == INVALID_SOCKET) return FALSE;
  u_long waiting = 0;
  if (::ioctlsocket(m_socket, FIONREAD, &waiting) != 0) return FALSE;
  return waiting > 0;
}

void CFtpSocket::DiscardPending() {
  // At most 64 KB: a peer that keeps sending does not hold the caller for ever.
  char block[256];
  for (int blocks = 0; blocks < 256 && DataPending(); ++blocks)
    if (Receive(block, sizeof block) <= 0) break;
}

int CFtpSocket::GetLocalAddress(char* out, int size, BOOL fromConnection) {
  if (!out || size <= 0) return 1;
  out[0] = '\0';
  if (!fromConnection) {
    char host[256] = {};
    if (::gethostname(host, sizeof host) == 0 && ResolveHostName(host, out, static_cast<std::size_t>(size)) == 0) return 0;
  }
  if (m_socket == INVALID_SOCKET) return 1;
  sockaddr_in local = {};
  int length = sizeof local;
  if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 1;
  lstrcpynA(out, ::inet_ntoa(local.sin_addr), size);
  return 0;
}

int ResolveHostName(const char* text, char* out, std::size_t size) {
  if (!text || !out || size == 0) return 2;
  const char* at = std::strrchr(text, '@');
  const char* name = at && at > text ? at + 1 : text;
  const hostent* host = ::gethostbyname(name);
  if (!host || !host->h_addr_list || !host->h_addr_list[0]) return 2;
  in_addr address;
  std::memcpy(&address, host->h_addr_list[0], sizeof address);
  const char* dotted = ::inet_ntoa(address);
  if (!dotted || std::strlen(dotted) + 1 > size) return 1;
  std::memcpy(out, dotted, std::strlen(dotted) + 1);
  return 0;
}
