// The FTP control's text helpers: line ends, tokens, dotted addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftp_text.h"

namespace {

TEST(FtpText, LineEnds) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {{"220 ok\r\n", "220 ok"}, {"220 ok\n", "220 ok"}, {"220 ok\r", "220 ok"}, {"220 ok", "220 ok"},
              {"\n", ""},               {"\r", ""},             {"", ""},                 {"a\n\r", "a"}};
  for (const auto& r : rows) {
    char text[32];
    std::strcpy(text, r.in);
    StripLineEnd(text);
    EXPECT_STREQ(text, r.out) << r.in;
  }
}

TEST(FtpText, Tokens) {
  char out[16];
  EXPECT_EQ(GetToken("\"/home/user\" is current directory", "\"", 0, out, sizeof out), 0);
  EXPECT_STREQ(out, "/home/user");
  EXPECT_EQ(GetToken("  227 Entering  Passive", " ", 2, out, sizeof out), 0);
  EXPECT_STREQ(out, "Passive");
  EXPECT_EQ(GetToken("a,,b", ",", 1, out, sizeof out), 0);
  EXPECT_STREQ(out, "b");
  EXPECT_EQ(GetToken("a,,b", ",", 2, out, sizeof out), 1);
  EXPECT_EQ(GetToken("0123456789abcdef", ",", 0, out, sizeof out), 1);  // does not fit
  EXPECT_EQ(GetToken("0123456789abcde", ",", 0, out, sizeof out), 0);
  EXPECT_EQ(GetToken(",,,", ",", 0, out, sizeof out), 1);
}

TEST(FtpText, DottedAddresses) {
  for (const char* good : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.1.22.003"}) EXPECT_TRUE(IsDottedAddress(good)) << good;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "1..2.3", "1.2.3.0004", "ftp.example"})
    EXPECT_FALSE(IsDottedAddress(bad)) << bad;
  EXPECT_FALSE(IsDottedAddress(nullptr));
}

TEST(FtpText, PassiveReplies) {
  const struct {
    const char* text;
    int result;
    const char* address;
    int port;
  } cases[] = {
      {"Entering Passive Mode (192,168,1,2,19,137)", 0, "192.168.1.2", 5001},
      {"Entering Passive Mode (127,0,0,1,255,255).", 0, "127.0.0.1", 65535},
      {"=127,0,0,1,4,1", 163, "", 0},
      {"(256,0,0,1,4,1)", 164, "", 0},
      {"(1,2,3,4)", 165, "", 0},
      {"(1,2,3,4,0,0)", 165, "", 0},
      {"(1,2,3,4,256,0)", 165, "", 0},
      {"(1,2,3,12345678,4,1)", 164, "", 0},
      {"", 163, "", 0},
  };
  for (const auto& c : cases) {
    char address[40] = "x";
    int port = -1;
    EXPECT_EQ(ParsePassiveReply(c.text, address, sizeof address, port), c.result) << c.text;
    EXPECT_STREQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  char small[8];
  int port = 0;
  EXPECT_EQ(ParsePassiveReply("(192,168,100,200,1,1)", small, sizeof small, port), 0);
  EXPECT_STREQ(small, "192.168");
}

}  // namespace
