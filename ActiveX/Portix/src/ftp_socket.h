// One TCP connection of the FTP control over Windows Sockets 1.1: connect to a dotted IPv4
// address, or listen for and accept one incoming connection; send, receive blocks and lines
// with time-outs; resolve host names.
#pragma once
#include <winsock.h>

#include <cstddef>

class CFtpSocket {
 public:
  CFtpSocket();
  virtual ~CFtpSocket();
  CFtpSocket(const CFtpSocket&) = delete;
  CFtpSocket& operator=(const CFtpSocket&) = delete;

  // 0; 1 a connected socket exists already; 2 no socket; 3 the connect failed.
  int Connect(unsigned short port, const char* dottedAddress);
  // 0; 1 a listening socket exists already; 2 no socket; 3 bind failed; 4 listen failed.
  int Listen(unsigned short port);
  // 0 when a connection waits within the seconds; 1 otherwise.
  int WaitForAccept(int seconds);
  // 0; 1 when no connection was accepted.
  int Accept();
  // Bits of what failed: 1/2 shutdown/close of the connection, 8 close of the listening socket.
  int Close();
  // Bytes sent, or -1; a length below 1 sends the text up to its terminator.
  int Send(const char* bytes, int length);
  // 0 when data can be read within the seconds; 1 otherwise.
  int WaitReadable(int seconds);
  // Bytes received, 0 at the end of the stream, -1 on an error.
  int Receive(char* buffer, int size);
  // One line with its line end into the buffer (at most size - 1 characters, terminated); a
  // longer line comes in pieces. Characters stored; 0 when nothing came. With a deadline (a
  // tick count, not 0) the line ends there with what came so far.
  int ReceiveLine(char* buffer, int size, DWORD deadline = 0);
  BOOL DataPending();
  void DiscardPending();
  // The computer's address (by its host name, or with fromConnection that of the connected
  // socket): 0; 1 when there is none.
  int GetLocalAddress(char* out, int size, BOOL fromConnection);
  // The port the listening socket is bound to (0 when none).
  unsigned short ListeningPort() const;
  // The dotted address of the connected socket's peer: 0; 1 when there is none.
  int GetPeerAddress(char* out, int size) const;
  // Closes the connected socket only; a listening socket stays.
  void CloseConnection();
  // Waits at most the milliseconds for a connection on this object's listening socket (1) or
  // for data on the other's connected socket (2); 0 when neither came.
  int WaitForAcceptOrData(CFtpSocket& other, DWORD milliseconds);

  bool Started() const { return m_started; }
  DWORD m_sendTimeout = 30000;
  DWORD m_receiveTimeout = 30000;

 private:
  void ApplyTimeouts(SOCKET s) const;
  int WaitFor(SOCKET s, DWORD milliseconds) const;

  unsigned short m_remotePort = 0;
  char m_remoteAddress[32] = {};
  int m_protocol = 0;
  int m_family = AF_INET;
  int m_type = SOCK_STREAM;
  WSADATA m_wsa = {};
  bool m_started = false;
  SOCKET m_socket = INVALID_SOCKET;
  sockaddr_in m_remote = {};
  SOCKET m_listener = INVALID_SOCKET;
  sockaddr_in m_local = {};
};

// The first address of a host name (the part after the last "@" at position 1 or later) as
// dotted text: 0; 1 the buffer is too small; 2 not found.
int ResolveHostName(const char* text, char* out, std::size_t size);
