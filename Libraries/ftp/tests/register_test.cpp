// Creating the FTP control when the system does not know it: the client registers the file
// from the Common Files folder. A program of its own: the control is loaded from that folder
// only, and the registry's Common Files folder is the test's while it runs.
#include <gtest/gtest.h>

#include "PortixClient.h"
#include "client_support.h"
#include "ui_harness.h"

namespace {

namespace fs = std::filesystem;

class PortixClientTest : public ctltest::ComApartment {};

// The control unknown to the system: its file in the Common Files folder is registered on the
// way; without the file the box shows the failed lookup.
TEST_F(PortixClientTest, CreatingAnUnregisteredControlRegistersItsFile) {
  const fs::path installed = zktest::EnginesDir() / "Portix20.dll";
  zktest::TempDir common;
  ftpclienttest::CCommonFilesDir redirect(common.path());
  ASSERT_TRUE(ctltest::Register(installed, false));
  {
    zkui::Robot robot;
    robot.Start();
    CPortixClient client;
    EXPECT_FALSE(client.CreateControl());
    EXPECT_FALSE(client.m_bCreated);
    EXPECT_FALSE(CPortixClient::RegisterControl());
    zkui::PumpFor(50);
    ASSERT_EQ(robot.Boxes().size(), 1u);
    EXPECT_EQ(robot.Boxes()[0].text, std::string(CKvxComError(CO_E_CLASSSTRING).ErrorMessage()));
  }
  const fs::path folder = common.path() / "Tarvoni" / "Portix";
  fs::create_directories(folder);
  // A link to the installed file, which stays where it is.
  ASSERT_EQ(ctltest::RunPeer("ln -s '" + ctltest::UnixPath(installed) + "' Portix20.dll", folder), 0);
  {
    zkui::Robot robot;
    robot.Start();
    CPortixClient client;
    EXPECT_TRUE(client.CreateControl());
    EXPECT_TRUE(client.m_bCreated);
    EXPECT_TRUE(client.Close());
    EXPECT_TRUE(robot.Boxes().empty());
  }
  EXPECT_TRUE(CPortixClient::RegisterControl());
  // The installed control again for the other programs.
  ASSERT_TRUE(ctltest::Register(installed));
}

}  // namespace
