// zkhost find: the search engine driven from the command line, inside archives too.
#include <gtest/gtest.h>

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

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  zktest::WriteFile(p, std::vector<unsigned char>(text.begin(), text.end()));
}

// A folder of files to search, and (on Linux) a registry store whose Common Files folder
// holds the archive engines of the build.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = work_.path() / "data";
    Put(data_ / "notes.txt", "the Quokka lives here\n");
    Put(data_ / "letter.doc", "dear quokka\n");
    Put(data_ / "plain.txt", "nothing\n");
    Put(data_ / "sub" / "deep.txt", "another Quokka\n");
    Put(work_.path() / "src" / "inner" / "hit.txt", "a Quokka inside\n");
    Put(work_.path() / "src" / "miss.txt", "nothing inside\n");
#ifndef _WIN32
    const fs::path engines = work_.path() / "Programs" / "Common Files" / "Tarvoni" / "KompraX 3";
    fs::create_directories(engines);
    for (const char* e : {"ZKZip32", "ZKTar32", "ZKGZip32"})
      fs::create_symlink(zktest::EnginesDir() / (std::string(e) + ".so"), engines / (std::string(e) + ".so"));
    environment_ = "ZK_REGISTRY=" + Quote((work_.path() / "registry.db").string()) +
                   " ZK_PROGRAM_FILES=" + Quote((work_.path() / "Programs").string()) + " LC_ALL=C ";
#endif
  }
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
  struct Case {
    std::initializer_list<std::string> args;
    std::vector<std::string> hits;
  } cases[] = {
      {{"-s", "--case", "data", "*", "Quokka"}, asFiles},
      {{"-s", "--case", "--in-archives", "data", "*", "Quokka"}, with({"a.zip\\inner\\hit.txt"})},
      {{"-s", "--case", "--in-archives", "--password", "secret", "data", "*", "Quokka"},
       with({"a.zip\\inner\\hit.txt", "enc.zip\\inner\\hit.txt"})},
      {{"-s", "--case", "--in-archives", "--password", "wrong", "data", "*", "Quokka"},
       with({"a.zip\\inner\\hit.txt"})},
  };
  for (const Case& c : cases) {
    HostRun r = Find(c.args);
    const std::string shown = testing::PrintToString(std::vector<std::string>(c.args));
    EXPECT_EQ(r.code, 0) << shown << "\n" << r.err;
    EXPECT_EQ(Hits(r), c.hits) << shown << "\n" << r.out;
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

  // Without the engines the archives are plain files, and zkhost says why.
  HostRun none = RunHost(work_, "find -s --case --in-archives data '*' Quokka",
                         "ZK_REGISTRY=" + Quote((work_.path() / "other.db").string()) +
                             " ZK_PROGRAM_FILES=" + Quote((work_.path() / "nowhere").string()) + " ");
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(Hits(none), asFiles);
  EXPECT_NE(none.err.find("no archive engines"), std::string::npos) << none.err;
}
#endif

}  // namespace
