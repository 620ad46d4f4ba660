// The FTP control's client against the real control and a pyftpdlib server on 127.0.0.1.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "PortixClient.h"
#include "client_support.h"
#include "ptx_sink.h"
#include "ui_harness.h"

namespace {

namespace fs = std::filesystem;
using ftpclienttest::CRecorder;
using ftpclienttest::Site;
using ftpclienttest::WaitForLogin;

class PortixClientTest : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "Portix20.dll")); }
};

TEST_F(PortixClientTest, ConnectsWithASiteReportsOnTheLoginThreadAndLogsOut) {
  zktest::TempDir dir;
  ftptest::CFtpServer server(dir.path());
  CRecorder notify;
  CPortixClient client;
  client.SetNotify(&notify);
  ASSERT_TRUE(client.CreateControl());
  IFtpClient2* control = client.m_pControl;
  EXPECT_TRUE(client.CreateControl());  // a second creation changes nothing
  EXPECT_EQ(client.m_pControl, control);
  ASSERT_TRUE(client.Connect(Site(server.Port(), "geheim")));
  ASSERT_TRUE(WaitForLogin(notify));
  EXPECT_EQ(notify.Connected(), std::vector<BOOL>{TRUE});
  EXPECT_NE(notify.m_thread, ::GetCurrentThreadId());
  EXPECT_TRUE(client.IsConnected());
  EXPECT_TRUE(notify.Has("reply 230"));
  EXPECT_TRUE(notify.Has("log: "));
  EXPECT_STREQ(client.m_site.m_strPassword, "geheim");
  EXPECT_TRUE(client.Logout());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(client.Logout());  // not connected: no call, still 1
  EXPECT_EQ(notify.Connected().size(), 1u);  // logging out announces nothing
  EXPECT_TRUE(client.Close());
  EXPECT_EQ(client.m_pControl, nullptr);
  EXPECT_FALSE(client.m_bCreated);
  // A closed client is created and connects again.
  ASSERT_TRUE(client.CreateControl());
  ASSERT_TRUE(client.Connect(Site(server.Port(), "geheim")));
  ASSERT_TRUE(WaitForLogin(notify, 2));
  EXPECT_TRUE(client.IsConnected());
  EXPECT_TRUE(client.Close());  // logs out
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(PortixClientTest, AFailedLoginIsShownOnceAndAnnounced) {
  CPortixClient never;
  EXPECT_TRUE(never.Close());
  EXPECT_THROW(never.Connect(Site(21, "x")), CKvxComError);

  zktest::TempDir dir;
  ftptest::CFtpServer server(dir.path());
  struct Case {
    const char* password;
    short retries;
    const char* text;  // of the box
  };
  const Case cases[] = {
      {"falsch", 1, "Der Verbindungsaufbau zum Ftp-Server ist fehlgeschlagen."},
      {"geheim", 0, "Es ist allgemeiner Ftp-Fehler aufgetreten."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    CRecorder notify;
    CPortixClient client;
    client.SetNotify(&notify);
    ASSERT_TRUE(client.CreateControl());
    zkui::Robot robot;
    robot.Start();
    CFtpSite site = Site(server.Port(), c.password);
    site.m_nRetries = c.retries;
    ASSERT_TRUE(client.Connect(site));
    ASSERT_TRUE(WaitForLogin(notify));
    zkui::PumpFor(50);
    EXPECT_EQ(notify.Connected(), std::vector<BOOL>{FALSE});
    EXPECT_FALSE(client.IsConnected());
    ASSERT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(robot.Boxes()[0].text, c.text);
    EXPECT_TRUE(client.Close());
  }
}

TEST_F(PortixClientTest, CloseDuringALoginEndsItWithoutABoxAndNoMoreRetries) {
  zktest::TempDir dir;
  ftptest::CFtpServer server(dir.path(), /*refuse=*/true);
  CRecorder notify;
  CPortixClient client;
  client.SetNotify(&notify);
  ASSERT_TRUE(client.CreateControl());
  CFtpSite site = Site(server.Port(), "geheim");
  site.m_nRetries = 5;
  site.m_nPause = 30;  // a retry would keep the login going far beyond the test's time
  zkui::Robot robot;
  robot.Start();
  ASSERT_TRUE(client.Connect(site));
  EXPECT_TRUE(client.m_bLoginRunning);  // set before the thread runs
  EXPECT_TRUE(client.Close());
  EXPECT_FALSE(client.m_bLoginRunning);
  EXPECT_EQ(notify.Connected(), std::vector<BOOL>{FALSE});  // before Close returned
  EXPECT_FALSE(notify.Has("Warte"));                        // no wait for another attempt
  zkui::PumpFor(50);
  EXPECT_TRUE(robot.Boxes().empty());
}

TEST_F(PortixClientTest, TheSinkAnswersRetriesUntilAnAbortAndRefusesUnknownEvents) {
  CRecorder notify;
  CPortixClient client;
  client.SetNotify(&notify);
  auto* sink = new CPortixClientSink(&client);
  sink->AddRef();
  IDispatch* events = nullptr;
  ASSERT_EQ(sink->QueryInterface(DIID__IFtpClientEvents2, reinterpret_cast<void**>(&events)), S_OK);
  void* other = &other;
  EXPECT_EQ(sink->QueryInterface(IID_IConnectionPoint, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  auto invoke = [&](DISPID id, std::vector<VARIANT> reversed) {
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return events->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  };
  auto retryAnswer = [&] {
    LONG retry = 7;
    VARIANT byRef, attempt;
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &retry;
    attempt.vt = VT_I4;
    attempt.lVal = 0;
    EXPECT_EQ(invoke(5, {byRef, attempt}), S_OK);
    return retry;
  };
  EXPECT_EQ(retryAnswer(), 1);
  client.Abort();
  EXPECT_EQ(retryAnswer(), 0);

  VARIANT text, code, command;
  text.vt = VT_BSTR;
  text.bstrVal = ::SysAllocString(L"257 \"/\" ist der Ordner");
  code.vt = VT_I4;
  code.lVal = 257;
  command.vt = VT_I4;
  command.lVal = 3;
  EXPECT_EQ(invoke(3, {text, code, command}), S_OK);
  EXPECT_EQ(invoke(4, {text, code, command}), S_OK);
  EXPECT_EQ(invoke(1, {text}), S_OK);
  EXPECT_EQ(invoke(6, {}), S_OK);
  EXPECT_EQ(invoke(7, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(0, {}), DISP_E_MEMBERNOTFOUND);
  ::SysFreeString(text.bstrVal);
  EXPECT_TRUE(notify.Has("reply 257: 257 \"/\" ist der Ordner"));
  EXPECT_TRUE(notify.Has("pasv reply 257"));
  EXPECT_TRUE(notify.Has("log: 257"));
  EXPECT_TRUE(notify.Has("folder changed"));
  events->Release();
  EXPECT_EQ(sink->Release(), 0u);
}

}  // namespace
