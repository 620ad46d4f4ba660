// The FTP control's socket client on 127.0.0.1: connect and accept, lines with either line end
// and longer than the buffer, pending data, time-outs, names and addresses.
#include <gtest/gtest.h>

#include <string>

#include "ftp_socket.h"

namespace {

// A listening and a connected socket of this process.
struct Pair {
  CFtpSocket server, client;
  Pair() {
    EXPECT_EQ(server.Listen(0), 0);
    EXPECT_EQ(client.Connect(server.ListeningPort(), "127.0.0.1"), 0);
    EXPECT_EQ(server.WaitForAccept(5), 0);
    EXPECT_EQ(server.Accept(), 0);
  }
};

TEST(FtpSocket, LinesAsTheServerSendsThem) {
  Pair p;
  const std::string longLine(300, 'x');
  const std::string sent = "220 Willkommen\r\n331 Passwort\n" + longLine + "\r\n";
  ASSERT_EQ(p.server.Send(sent.c_str(), 0), static_cast<int>(sent.size()));
  char line[256];
  EXPECT_EQ(p.client.ReceiveLine(line, sizeof line), 16);
  EXPECT_STREQ(line, "220 Willkommen\r\n");
  EXPECT_EQ(p.client.ReceiveLine(line, sizeof line), 13);
  EXPECT_STREQ(line, "331 Passwort\n");
  EXPECT_EQ(p.client.ReceiveLine(line, sizeof line), 255);
  EXPECT_EQ(std::string(line), longLine.substr(0, 255));
  EXPECT_EQ(p.client.ReceiveLine(line, sizeof line), 47);
  EXPECT_EQ(std::string(line), longLine.substr(255) + "\r\n");

  // A CR whose LF comes later still ends one line.
  ASSERT_EQ(p.server.Send("226 ok\r", 0), 7);
  ASSERT_EQ(p.client.WaitReadable(5), 0);
  ::Sleep(50);
  ASSERT_EQ(p.server.Send("\n", 0), 1);
  std::string joined;
  while (joined.find('\n') == std::string::npos) {
    const int n = p.client.ReceiveLine(line, sizeof line);
    ASSERT_GT(n, 0);
    joined += line;
  }
  EXPECT_EQ(joined, "226 ok\r\n");
}

TEST(FtpSocket, PendingDataAndTheEndOfTheStream) {
  Pair p;
  EXPECT_EQ(p.client.WaitReadable(0), 1);
  EXPECT_FALSE(p.client.DataPending());
  const std::string block(1000, 'd');
  ASSERT_EQ(p.server.Send(block.data(), static_cast<int>(block.size())), 1000);
  ASSERT_EQ(p.client.WaitReadable(5), 0);
  ::Sleep(50);
  EXPECT_TRUE(p.client.DataPending());
  p.client.DiscardPending();
  EXPECT_FALSE(p.client.DataPending());
  EXPECT_EQ(p.server.Close(), 0);
  char buffer[16];
  EXPECT_EQ(p.client.Receive(buffer, sizeof buffer), 0);
  EXPECT_EQ(p.client.ReceiveLine(buffer, sizeof buffer), 0);
}

TEST(FtpSocket, RefusalsAndTimeouts) {
  Pair p;
  // Connected already: the connection stays.
  EXPECT_EQ(p.client.Connect(21, "127.0.0.1"), 1);
  EXPECT_EQ(p.server.Listen(0), 1);
  ASSERT_EQ(p.server.Send("x\n", 0), 2);
  char line[8];
  EXPECT_EQ(p.client.ReceiveLine(line, sizeof line), 2);

  // A port that is taken cannot be bound; the next one can.
  CFtpSocket other;
  EXPECT_EQ(other.Listen(p.server.ListeningPort()), 3);
  EXPECT_EQ(other.Listen(0), 0);
  EXPECT_EQ(other.WaitForAccept(0), 1);
  EXPECT_EQ(other.Accept(), 1);

  // Nobody listens.
  const unsigned short free = other.ListeningPort();
  other.Close();
  CFtpSocket lonely;
  EXPECT_EQ(lonely.Connect(free, "127.0.0.1"), 3);
  EXPECT_EQ(lonely.Send("x", 0), -1);

  // A server that says nothing: the read ends at the time-out instead of blocking.
  CFtpSocket listener, quiet;
  quiet.m_receiveTimeout = 300;
  ASSERT_EQ(listener.Listen(0), 0);
  ASSERT_EQ(quiet.Connect(listener.ListeningPort(), "127.0.0.1"), 0);
  EXPECT_EQ(quiet.ReceiveLine(line, sizeof line), 0);
  EXPECT_EQ(quiet.Receive(line, sizeof line), -1);
}

TEST(FtpSocket, NamesAndAddresses) {
  CFtpSocket sockets;  // the names are looked up while a socket object keeps Windows Sockets started
  ASSERT_TRUE(sockets.Started());
  char out[32];
  EXPECT_EQ(ResolveHostName("localhost", out, sizeof out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  EXPECT_EQ(ResolveHostName("anonymous@firewall@localhost", out, sizeof out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  EXPECT_EQ(ResolveHostName("localhost", out, 9), 1);
  EXPECT_EQ(ResolveHostName("@", out, sizeof out), 2);
  EXPECT_EQ(ResolveHostName("nosuchhost.invalid", out, sizeof out), 2);
  Pair p;
  EXPECT_EQ(p.client.GetLocalAddress(out, sizeof out, TRUE), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  CFtpSocket none;
  EXPECT_EQ(none.GetLocalAddress(out, sizeof out, TRUE), 1);
}

}  // namespace
