// The FTP control driven by a VBScript under the system's script host, against a real
// pyftpdlib server on 127.0.0.1: the handle of the names comes back through a variable
// passed by reference.
#include "ftp_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace ctltest;

class PortixScript : public ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Register(zktest::EnginesDir() / "Portix20.dll")); }
};

TEST_F(PortixScript, SendsReceivesAndDeletes) {
  zktest::TempDir dir;
  ftptest::CFtpServer server(dir.path());
  ASSERT_GT(server.Port(), 0);
  fs::create_directories(server.Root() / "dort");
  const fs::path here = dir.path() / "hier", back = dir.path() / "zurueck";
  fs::create_directories(here / "baum" / "unter");
  fs::create_directories(back);
  const auto one = zktest::RandomBytes(70000, 11), two = zktest::RandomBytes(1500, 12);
  zktest::WriteFile(here / "einzeln.bin", one);
  zktest::WriteFile(here / "baum" / "unter" / "b.bin", two);
  zktest::WriteFile(here / "nicht.bin", two);  // not named: stays here only

  const std::string arguments = std::to_string(static_cast<short>(server.Port())) + " \"" + here.string() + "\" \"" +
                                back.string() + "\"";
  const int rc = RunScript(std::string(PORTIX_TEST_SCRIPTS) + "/scripts/portix.vbs", arguments, dir.path() / "script.log");
  ASSERT_EQ(rc, 0) << Slurp(dir.path() / "script.log");

  EXPECT_EQ(zktest::ReadFile(back / "einzeln.bin"), one);
  EXPECT_EQ(zktest::ReadFile(back / "baum" / "unter" / "b.bin"), two);
  EXPECT_EQ(zktest::FilesBelow(back), (std::vector<std::string>{"baum/unter/b.bin", "einzeln.bin"}));
  // The deleted folder is gone from the server; the file beside it is there as sent.
  EXPECT_FALSE(fs::exists(server.Root() / "dort" / "baum"));
  EXPECT_EQ(zktest::FilesBelow(server.Root()), std::vector<std::string>{"dort/einzeln.bin"});
  EXPECT_EQ(zktest::ReadFile(server.Root() / "dort" / "einzeln.bin"), one);
}

}  // namespace
