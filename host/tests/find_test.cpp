// zkhost find: the search engine driven from the command line, inside archives too.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/support/zk_test.h"
#include "host_run.h"

namespace {

using namespace hosttest;
namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}


// A folder of files to search, and (on Linux) a registry store whose Common Files folder
// holds the archive engines of the build.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = work_.path() / "data";
    zktest::WriteText(data_ / "notes.txt", "the Quokka lives here\n");
    zktest::WriteText(data_ / "letter.doc", "dear quokka\n");
    zktest::WriteText(data_ / "plain.txt", "nothing\n");
    zktest::WriteText(data_ / "sub" / "deep.txt", "another Quokka\n");
    zktest::WriteText(work_.path() / "src" / "inner" / "hit.txt", "a Quokka inside\n");
    zktest::WriteText(work_.path() / "src" / "miss.txt", "nothing inside\n");
#ifndef _WIN32
    const fs::path engines = work_.path() / "Programs" / "Common Files" / "Tarvoni" / "KompraX 3";
    fs::create_directories(engines);
    for (const char* e : {"ZKAce32", "ZKArj32", "ZKCab32", "ZKLha32", "ZKRar32", "ZKZip32", "ZKTar32", "ZKGZip32"})
      fs::create_symlink(zktest::EnginesDir() / (std::string(e) + ".so"), engines / (std::string(e) + ".so"));
    environment_ = "ZK_REGISTRY=" + Quote((work_.path() / "registry.db").string()) +
                   " ZK_PROGRAM_FILES=" + Quote((work_.path() / "Programs").string()) + " LC_ALL=C ";
#endif
  }
  // Nothing extracted stays behind in the temporary folder of the runs.
  bool TempEmpty() const { return fs::is_empty(TempFolderOf(work_)); }
  // The words are quoted for the system's shell.
  HostRun Find(std::initializer_list<std::string> words) {
    std::string args = "find";
    for (const auto& w : words) args += " " + (w[0] == '-' ? w : Quote(w));
    return RunHost(work_, args, environment_);
  }
  // The hits as the test compares them: relative to the data folder, '/' between folders.
  std::vector<std::string> Hits(const HostRun& r) {
    std::vector<std::string> hits;
    std::string base = fs::absolute(data_).lexically_normal().string() + "/";
#ifdef _WIN32
    for (char& c : base)
      if (c == '/') c = '\\';
#endif
    for (const auto& line : LinesOf(r.out)) {
      if (line.compare(0, base.size(), base) != 0) continue;
      std::string hit = line.substr(base.size());
#ifdef _WIN32
      for (char& c : hit)
        if (c == '\\') c = '/';
#endif
      hits.push_back(hit);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
  }
  zktest::TempDir work_;
  fs::path data_;
  std::string environment_;
};

TEST_F(FindTest, NamesSizesAndTheSearchTerm) {
  struct Case {
    std::initializer_list<std::string> args;
    std::vector<std::string> hits;
    const char* count;
  } cases[] = {
      {{"data", "*.txt"}, {"notes.txt", "plain.txt"}, "2 files found"},
      {{"-s", "data", "*.txt;*.doc", "quokka"}, {"letter.doc", "notes.txt", "sub/deep.txt"}, "3 files found"},
      {{"-s", "--case", "data", "*", "Quokka"}, {"notes.txt", "sub/deep.txt"}, "2 files found"},
      {{"-s", "data", "*", "quokka NOT lives"}, {"letter.doc", "sub/deep.txt"}, "2 files found"},
      {{"-s", "--exclude", "deep*", "data", "*.txt", "quokka"}, {"notes.txt"}, "1 file found"},
      {{"-s", "--smaller", "15", "data", "*"}, {"letter.doc", "plain.txt"}, "2 files found"},
      {{"data", "*", "--count"}, {"letter.doc  (0)", "notes.txt  (0)", "plain.txt  (0)"}, "3 files found"},
  };
  for (const Case& c : cases) {
    HostRun r = Find(c.args);
    const std::string shown = testing::PrintToString(std::vector<std::string>(c.args));
    EXPECT_EQ(r.code, 0) << shown << "\n" << r.err;
    EXPECT_EQ(Hits(r), c.hits) << shown << "\n" << r.out;
    EXPECT_NE(r.out.find(c.count), std::string::npos) << shown << "\n" << r.out;
  }
  HostRun bad = Find({"data", "*", "quokka AND"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("16389"), std::string::npos) << bad.err;
  EXPECT_EQ(Find({"data"}).code, 2);
  EXPECT_EQ(Find({"--frobnicate", "data", "*"}).code, 2);
}

TEST_F(FindTest, DatesAndAttributes) {
  const auto at = [](int year) {
    // Midday of the first of June of the year, as a file time of the host's clock.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
#ifdef _WIN32
    const std::time_t s = _mkgmtime(&t);
#else
    const std::time_t s = timegm(&t);
#endif
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(s));
  };
  fs::last_write_time(data_ / "notes.txt", at(2001));
  fs::last_write_time(data_ / "letter.doc", at(2010));
  fs::last_write_time(data_ / "plain.txt", at(2020));
  fs::last_write_time(data_ / "sub" / "deep.txt", at(2020));
  fs::permissions(data_ / "letter.doc", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    std::initializer_list<std::string> args;
    std::vector<std::string> hits;
  } cases[] = {
      {{"-s", "--since", "2010-06-01", "data", "*"}, {"letter.doc", "plain.txt", "sub/deep.txt"}},
      {{"-s", "--since", "2010-06-01 12:00:01", "data", "*"}, {"plain.txt", "sub/deep.txt"}},
      {{"-s", "--between", "2000-01-01", "2010-06-01 12:00:00", "data", "*"}, {"letter.doc", "notes.txt"}},
      {{"-s", "--between", "2002-01-01", "2009-12-31", "data", "*"}, {}},
      {{"-s", "--attributes", "+r", "data", "*"}, {"letter.doc"}},
      {{"-s", "--attributes", "-r", "data", "*.txt"}, {"notes.txt", "plain.txt", "sub/deep.txt"}},
      {{"-s", "--attributes", "-r", "--since", "2005-01-01", "data", "*", "quokka"}, {"sub/deep.txt"}},
  };
  for (const Case& c : cases) {
    HostRun r = Find(c.args);
    const std::string shown = testing::PrintToString(std::vector<std::string>(c.args));
    EXPECT_EQ(r.code, 0) << shown << "\n" << r.err;
    EXPECT_EQ(Hits(r), c.hits) << shown << "\n" << r.out;
  }
  fs::permissions(data_ / "letter.doc", fs::perms::owner_write, fs::perm_options::add);
  for (auto bad : {std::initializer_list<std::string>{"--since", "yesterday", "data", "*"},
                   {"--between", "2001-01-01", "data", "*"},
                   {"--attributes", "+q", "data", "*"},
                   {"--date", "birth", "data", "*"}})
    EXPECT_EQ(Find(bad).code, 2) << testing::PrintToString(std::vector<std::string>(bad));
}

#ifndef _WIN32
TEST_F(FindTest, InsideArchivesWithPasswordsGivenOrTyped) {
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("script");
  ZK_REQUIRE_TOOL("timeout");
  const std::string src = Quote((work_.path() / "src").string());
  ASSERT_EQ(zktest::Run("cd " + src + " && zip -qr " + Quote((data_ / "a.zip").string()) + " inner miss.txt"), 0);
  ASSERT_EQ(zktest::Run("cd " + src + " && zip -qr -P secret " + Quote((data_ / "enc.zip").string()) +
                        " inner miss.txt"),
            0);
  const std::vector<std::string> plain = {"notes.txt", "sub/deep.txt"};
  auto with = [&](std::vector<std::string> inside) {
    inside.insert(inside.end(), plain.begin(), plain.end());
    std::sort(inside.begin(), inside.end());
    return inside;
  };
  // Without the switch the ZIP is a file like any other, its small entry stored as it is.
  const std::vector<std::string> asFiles = {"a.zip", "notes.txt", "sub/deep.txt"};
  // Entries that cannot be extracted (no password, a wrong one) are named, and the exit
  // status says that not everything was searched.
  struct Case {
    std::initializer_list<std::string> args;
    std::vector<std::string> hits;
    int code;
  } cases[] = {
      {{"-s", "--case", "data", "*", "Quokka"}, asFiles, 0},
      {{"-s", "--case", "--in-archives", "data", "*", "Quokka"}, with({"a.zip\\inner\\hit.txt"}), 1},
      {{"-s", "--case", "--in-archives", "--password", "secret", "data", "*", "Quokka"},
       with({"a.zip\\inner\\hit.txt", "enc.zip\\inner\\hit.txt"}), 0},
      {{"-s", "--case", "--in-archives", "--password", "wrong", "data", "*", "Quokka"},
       with({"a.zip\\inner\\hit.txt"}), 1},
  };
  for (const Case& c : cases) {
    HostRun r = Find(c.args);
    const std::string shown = testing::PrintToString(std::vector<std::string>(c.args));
    EXPECT_EQ(r.code, c.code) << shown << "\n" << r.err;
    if (c.code == 1) {
      EXPECT_NE(r.err.find("enc.zip/inner/hit.txt: cannot be extracted, not searched"), std::string::npos)
          << shown << "\n" << r.err;
    }
    EXPECT_EQ(Hits(r), c.hits) << shown << "\n" << r.out;
    EXPECT_TRUE(TempEmpty()) << shown;
  }

  // Typed at the terminal without echo, after the engine's question.
  HostRun typed = RunHostOnTerminal(work_, "secret\n", "find -s --case --in-archives data '*' Quokka",
                                    "Password:", environment_);
  EXPECT_EQ(typed.code, 0) << typed.out;
  EXPECT_NE(typed.out.find("Access to the archive enc.zip is only possible with a password."),
            std::string::npos)
      << typed.out;
  EXPECT_NE(typed.out.find("enc.zip\\inner\\hit.txt"), std::string::npos) << typed.out;
  EXPECT_EQ(typed.out.find("secret"), std::string::npos) << "the password was echoed:\n" << typed.out;
  EXPECT_TRUE(TempEmpty());

  // Without the engines the archives are plain files, and zkhost says why.
  HostRun none = RunHost(work_, "find -s --case --in-archives data '*' Quokka",
                         "ZK_REGISTRY=" + Quote((work_.path() / "other.db").string()) +
                             " ZK_PROGRAM_FILES=" + Quote((work_.path() / "nowhere").string()) + " ");
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(Hits(none), asFiles);
  EXPECT_NE(none.err.find("no archive engines"), std::string::npos) << none.err;
}

#ifndef _WIN32
// Where neither ZK_PROGRAM_FILES nor the registry names the archive engines, the search takes
// the engines of zkhost's own build, leaving nothing behind; a folder given in ZK_PROGRAM_FILES
// stays the one searched for them.
TEST_F(FindTest, EnginesOfTheOwnBuildWhenNoneAreNamed) {
  ZK_REQUIRE_TOOL("zip");
  ZK_REQUIRE_TOOL("env");
  const std::string src = Quote((work_.path() / "src").string());
  ASSERT_EQ(zktest::Run("cd " + src + " && zip -qr " + Quote((data_ / "a.zip").string()) + " inner miss.txt"), 0);
  const std::string fresh = "env -u ZK_PROGRAM_FILES ZK_REGISTRY=" + Quote((work_.path() / "fresh.db").string()) +
                            " XDG_DATA_HOME=" + Quote((work_.path() / "xdg").string()) + " ";
  for (int run = 0; run < 2; ++run) {
    HostRun r = RunHost(work_, "find -s --case --in-archives data '*' Quokka", fresh);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Hits(r), (std::vector<std::string>{"a.zip\\inner\\hit.txt", "notes.txt", "sub/deep.txt"})) << r.out;
    EXPECT_EQ(r.err.find("no archive engines"), std::string::npos) << r.err;
    EXPECT_TRUE(TempEmpty());
  }
}
#endif

// A program with an archive behind its head is looked into only with the container switch;
// without it, it is a file like any other (its small entry stored as it is).
TEST_F(FindTest, ProgramsOnlyWithTheContainerSwitch) {
  ZK_REQUIRE_TOOL("zip");
  const fs::path part = work_.path() / "part.zip", program = data_ / "setup.exe";
  ASSERT_EQ(zktest::Run("cd " + Quote((work_.path() / "src").string()) + " && zip -q -0 -r " +
                        Quote(part.string()) + " inner miss.txt"),
            0);
  const auto zip = zktest::ReadFile(part);
  std::vector<unsigned char> bytes = {'M', 'Z'};
  bytes.resize(1024, 0);
  bytes.insert(bytes.end(), zip.begin(), zip.end());
  zktest::WriteFile(program, bytes);
  // The offsets of the archive moved behind the head, as a self-extractor's are.
  ASSERT_EQ(zktest::Run("zip -q -A " + Quote(program.string())), 0);
  const std::vector<std::string> plain = {"notes.txt", "setup.exe", "sub/deep.txt"};
  const std::vector<std::string> inside = {"notes.txt", "setup.exe\\inner\\hit.txt", "sub/deep.txt"};
  struct Case {
    std::initializer_list<std::string> args;
    std::vector<std::string> hits;
  } cases[] = {
      {{"-s", "--case", "data", "*", "Quokka"}, plain},
      {{"-s", "--case", "--in-archives", "data", "*", "Quokka"}, plain},
      {{"-s", "--case", "--in-containers", "data", "*", "Quokka"}, inside},
      // The masks choose the entries; every program is looked into.
      {{"-s", "--case", "--in-archives", "--in-containers", "data", "*.txt", "Quokka"}, inside},
      {{"-s", "--case", "--in-containers", "data", "*.exe", "Quokka"}, {}},
  };
  for (const Case& c : cases) {
    HostRun r = Find(c.args);
    const std::string shown = testing::PrintToString(std::vector<std::string>(c.args));
    EXPECT_EQ(r.code, 0) << shown << "\n" << r.err;
    EXPECT_EQ(Hits(r), c.hits) << shown << "\n" << r.out;
    EXPECT_TRUE(TempEmpty()) << shown;
  }
}
#endif

}  // namespace
