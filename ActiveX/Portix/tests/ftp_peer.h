// The FTP control tests' peers on 127.0.0.1: a pyftpdlib server over a folder of the test, proftpd,
// a scripted broken server, and the stand-in firewall proxy in front of a server; started and
// stopped by the test.
#pragma once
#include <string>

#include "ctl_test_util.h"

namespace ftptest {

namespace fs = std::filesystem;

// A Python script of the tests' own folder, started in the background in a work folder; its
// listening port comes back in a file.
class CBackground {
 public:
  CBackground(const std::string& script, const std::string& arguments, const fs::path& folder, const std::string& tag)
      : m_folder(folder), m_tag(tag) {
    const fs::path portFile = folder / (tag + ".port");
    std::error_code ec;
    fs::remove(portFile, ec);
    const std::string command = "/usr/bin/python3 '" + std::string(PORTIX_TEST_SCRIPTS) + "/" + script + "' " +
                                arguments + " --port-file " + tag + ".port >" + tag + ".log 2>&1 & echo $! >" + tag +
                                ".pid";
    EXPECT_EQ(ctltest::RunPeer(command, folder), 0) << script;
    for (int i = 0; i < 200 && !fs::exists(portFile); ++i) ::Sleep(50);
    m_port = std::atoi(ctltest::Slurp(portFile).c_str());
    EXPECT_GT(m_port, 0) << script << " did not start: " << ctltest::Slurp(folder / (tag + ".log"));
  }
  ~CBackground() { ctltest::RunPeer("kill $(cat " + m_tag + ".pid)", m_folder); }
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;
  int Port() const { return m_port; }

 private:
  fs::path m_folder;
  std::string m_tag;
  int m_port = 0;
};

// The server's folder is <folder>/root; the user "anna" with the password "geheim", and an
// anonymous login, both over that folder. refuse: every greeting is 421; slow: data flows at
// 512 KB/s; vms: PWD answers a VMS path and LIST [name] sends <folder>/<name>.vms
// (listing.vms without a name). The user "gast" (password "gast") may only read. extra: further
// options of ftp_server.py (--masquerade ADDRESS, --intruder).
class CFtpServer : public CBackground {
 public:
  explicit CFtpServer(const fs::path& folder, bool refuse = false, bool slow = false, bool vms = false,
                      const std::string& extra = "")
      : CBackground("ftp_server.py",
                    "--root root" + std::string(refuse ? " --refuse" : "") + std::string(slow ? " --slow" : "") +
                        std::string(vms ? " --vms" : "") + (extra.empty() ? "" : " " + extra),
                    Prepare(folder), "server"),
        m_root(folder / "root") {}
  const fs::path& Root() const { return m_root; }

 private:
  static const fs::path& Prepare(const fs::path& folder) {
    fs::create_directories(folder / "root");
    return folder;
  }
  fs::path m_root;
};

// proftpd from its Debian package over <folder>/root, anonymous logins off: the user "anna"
// (password "geheim") of the daemon's own password file, chrooted there; the folder /fest
// refuses writes.
class CProftpd : public CBackground {
 public:
  explicit CProftpd(const fs::path& folder)
      : CBackground("ftp_proftpd.py", "--root root", Prepare(folder), "proftpd"), m_root(folder / "root") {}
  const fs::path& Root() const { return m_root; }

 private:
  static const fs::path& Prepare(const fs::path& folder) {
    fs::create_directories(folder / "root" / "fest");
    return folder;
  }
  fs::path m_root;
};

// The broken or hostile server of ftp_script.py with its options; the commands it read, one a
// line, in <folder>/script.rec.
class CFtpScript : public CBackground {
 public:
  CFtpScript(const fs::path& folder, const std::string& options)
      : CBackground("ftp_script.py", options + " --record script.rec", folder, "script"), m_record(folder / "script.rec") {}
  std::string Record() const { return ctltest::Slurp(m_record); }
  int Count(const std::string& command) const {
    const std::string text = "\n" + Record();
    int n = 0;
    for (std::size_t at = text.find("\n" + command); at != std::string::npos; at = text.find("\n" + command, at + 1)) ++n;
    return n;
  }

 private:
  fs::path m_record;
};

// The proxy in front of a server: firewall user "wache", password "tor"; what it read goes to
// <folder>/proxy.rec.
class CFtpProxy : public CBackground {
 public:
  CFtpProxy(const fs::path& folder, int upstream)
      : CBackground("ftp_proxy.py",
                    "--upstream " + std::to_string(upstream) + " --user wache --password tor --record proxy.rec",
                    folder, "proxy"),
        m_record(folder / "proxy.rec") {}
  std::string Record() const { return ctltest::Slurp(m_record); }

 private:
  fs::path m_record;
};

}  // namespace ftptest
