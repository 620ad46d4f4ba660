// Search inside archives and containers with the real engines: archives made by peer tools
// (or by the engines where no peer writes the format), the engine folders of the registry,
// engines that are missing or incomplete, passwords, wiping, links and the temporary folders.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/control.h"
#ifdef _WIN32
#include "dialog_driver.h"
#endif
#include "platform/win_files.h"
#include "search_lib.h"
#include "engines.h"
#include "custra_lib.h"
#include "temp_folder.h"
#include "zk_engine_lib.h"
#include "zk_links.h"
#include "zk_registry.h"
#include "zk_test.h"

namespace {

namespace fs = std::filesystem;
using searchtest::List;
using searchtest::SearchLib;
using searchtest::Win;

constexpr const char* kWord = "Quokka";

SearchLib& Full() {
  static SearchLib e("Trawlor.dll");
  return e;
}
SearchLib& Single() {
  static SearchLib e("Trawlet.dll");
  return e;
}

void Put(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string Get(const fs::path& p) {
  auto v = zktest::ReadFile(p);
  return std::string(v.begin(), v.end());
}

void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) unsetenv(name);
  else setenv(name, value.c_str(), 1);
#endif
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Makes an archive with an engine's own writer: the names relative to the source folder.
bool EngineCreate(const char* engineFile, const fs::path& archive, const fs::path& source,
                  const std::vector<std::string>& names, const std::string& password = {}) {
  zktest::EngineLib e(engineFile);
  if (!e.lib || e.bound < 45) return false;
  fs::create_directories(archive.parent_path());
  e.CreateArcFile(Win(archive).c_str());
  if (e.GetArchiveStatus() != 0) return false;
  e.SetInputPath((Win(source) + "\\").c_str());
  if (!password.empty()) e.SetCryptKey(password.c_str());
  FileMaskList masks{};
  e.InitFileMaskList(&masks);
  for (const auto& n : names) e.AppendFileMask(n.c_str(), &masks);
  e.CompressFileMaskListArc(&masks);
  const ArchiveStatus status = e.GetArchiveStatus();
  e.DoneFileMaskList(&masks);
  e.DoneArcFile();
  return status == 0 && fs::exists(archive);
}

// One result as the tests compare it: "name" for a file, "archive|entry" inside one.
struct Found {
  std::vector<std::string> results;
  std::vector<std::string> folders;
  int activity = 0;
  int cancelAfter = -1;              // answer 0 after that many results
  int cancelActivity = -1;           // answer 0 to the activity signal after that many
  std::function<void(const SearchResult&)> onResult;
  std::string base;                  // the searched folder, cut off reported paths
  std::vector<std::string> notSearched;  // what the skip callback was told
  int skipAnswer = 1;
};

std::string Relative(const std::string& base, const std::string& path) {
  std::string p = path;
  if (p.compare(0, base.size(), base) == 0) p.erase(0, base.size());
  return p;
}

int OnResult(void* user, SearchResult* r) {
  auto* f = static_cast<Found*>(user);
  std::string s = Relative(f->base, r->path);
  if (r->kind == SEARCH_KIND_ARCHIVED) s += std::string("|") + r->innerPath;
  EXPECT_EQ(r->kind == SEARCH_KIND_ARCHIVED, r->innerPath[0] != '\0') << s;
  f->results.push_back(s);
  if (f->onResult) f->onResult(*r);
  if (f->cancelAfter >= 0 && static_cast<int>(f->results.size()) >= f->cancelAfter) return 0;
  return 1;
}
int OnNotSearched(void* user, const char* path) {
  auto* f = static_cast<Found*>(user);
  f->notSearched.push_back(Relative(f->base, path));
  return f->skipAnswer;
}
int OnFolder(void* user, const char* path) {
  auto* f = static_cast<Found*>(user);
  f->folders.push_back(Relative(f->base, path));
  return 1;
}
int OnActivity(void* user, const char*) {
  auto* f = static_cast<Found*>(user);
  ++f->activity;
  return f->cancelActivity >= 0 && f->activity > f->cancelActivity ? 0 : 1;
}

std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// A prompt answer of the host: counts the questions and answers them with the password.
struct Host {
  std::string password;
  std::string headPassword;  // the answer to the header question, when it differs
  bool refuse = false;
  bool refuseHead = false;
  int asked = 0;
  int headAsked = 0;
  int answers = 4;  // then refuses, as a person would after a wrong password
  std::string caption, text;
  bool secret = false;
};
bool Answer(void* user, const char* caption, const char* text, bool secret, char* answer,
            std::size_t size) {
  auto* h = static_cast<Host*>(user);
  ++h->asked;
  h->caption = caption;
  h->text = text;
  h->secret = secret;
  const std::string t = text;
  const bool head = t.find("file header") != std::string::npos || t.find("Dateikopf") != std::string::npos;
  if (head) ++h->headAsked;
  if (h->refuse || (head && h->refuseHead) || h->asked > h->answers) return false;
  std::snprintf(answer, size, "%s", head && !h->headPassword.empty() ? h->headPassword.c_str() : h->password.c_str());
  return true;
}

// The engines stay loaded for the whole program. The search engine loads and frees them for
// every archive, and the leak checker of the sanitizer build loses track of the thread-local
// data of a module that was unloaded.
void KeepEnginesLoaded(const char* suffix) {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* e : {"ZKAce32", "ZKArj32", "ZKCab32", "ZKLha32", "ZKRar32", "ZKZip32", "ZKGZip32",
                        "ZKTar32", "ZKUUX32", "Custra"})
    win::LoadLibraryA((zktest::EnginesDir() / (std::string(e) + suffix)).string().c_str());
}

class ArchiveSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    KeepEnginesLoaded(kModuleSuffix);
    common_ = dir_.path() / "Common Files";
    engines_ = common_ / "Tarvoni" / "KompraX 3";
    containers_ = common_ / "Tarvoni" / "VeilorX";
    data_ = dir_.path() / "data";
    src_ = dir_.path() / "src";
    temp_ = dir_.path() / "tmp";
    for (const auto& d : {engines_, containers_, data_, temp_}) fs::create_directories(d);
    ASSERT_TRUE(registry_.SetCommonFiles(Win(common_)));
    savedTemp_ = Env(kTempVariable);
#ifdef _WIN32
    SetEnv(kTempVariable, Win(temp_));
#else
    SetEnv(kTempVariable, temp_.string());
#endif
    Put(src_ / "docs" / "needle.txt", std::string("a ") + kWord + " here\n");
    Put(src_ / "other.txt", "nothing to see\n");
    Put(src_ / "sub" / "deeper" / "hit2.txt", std::string("and a ") + kWord + " there\n");
#ifdef _WIN32
    // Without a host that answers, the dialog is shown: a person cancels it.
    dialogs_ = std::make_unique<searchtest::DialogDriver>(searchtest::DialogDriver::Action::Cancel);
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    dialogs_.reset();
#endif
    SetEnv(kTempVariable, savedTemp_);
    platform::SetPromptHandler(nullptr, nullptr);
    platform::ClearFaults();
  }

  // Puts an engine of the build into the engine folder (under another file name when given).
  void Install(const std::string& module, const std::string& as = {}, bool container = false) {
    const std::string suffix = kModuleSuffix;
    const fs::path from = zktest::EnginesDir() / (module + suffix);
    const fs::path to = (container ? containers_ : engines_) / ((as.empty() ? module : as) + suffix);
    std::error_code ec;
    fs::remove(to, ec);
#ifdef _WIN32
    fs::copy_file(from, to, ec);
#else
    fs::create_symlink(from, to, ec);
#endif
    ASSERT_FALSE(ec) << from << ": " << ec.message();
  }
  void InstallAll() {
    for (const char* e : {"ZKAce32", "ZKArj32", "ZKCab32", "ZKLha32", "ZKRar32", "ZKZip32",
                          "ZKGZip32", "ZKTar32", "ZKUUX32"})
      Install(e);
  }

  std::int32_t Run(std::uint32_t flags, const std::string& text, Found& f,
                   const fs::path& folder = {}) {
    SearchLib& e = Full();
    const fs::path where = folder.empty() ? data_ : folder;
    f.base = Win(where) + "\\";
    e.SetSearchResProc(&f, OnResult);
    e.SetSetDirNameProc(&f, OnFolder);
    e.SetSetFileNameProc(&f, OnActivity);
    e.SetSkipFileProc(&f, OnNotSearched);
    const std::string folders = List({Win(where)});
    const std::string masks = List({"*"});
    SearchOptions o{};
    o.flags = flags;
    o.startFolders = folders.c_str();
    o.includeMasks = masks.c_str();
    o.searchText = text.empty() ? nullptr : text.c_str();
    e.InitSearchRun(&o);
    std::int32_t st = e.GetSearchStatus();
    if (st == 0) {
      e.RunSearchRun();
      st = e.GetSearchStatus();
    }
    e.DoneSearchRun();
    return st;
  }

  // What is left in the temporary folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(temp_)) r.push_back(e.path().filename().string());
    return r;
  }

#ifdef _WIN32
  static constexpr const char* kTempVariable = "TMP";
  static constexpr const char* kModuleSuffix = ".dll";
#else
  static constexpr const char* kTempVariable = "TMPDIR";
  static constexpr const char* kModuleSuffix = ".so";
#endif
  zktest::TempDir dir_;
  zktest::TestRegistry registry_;
  fs::path common_, engines_, containers_, data_, src_, temp_;
  std::string savedTemp_;
#ifdef _WIN32
  std::unique_ptr<searchtest::DialogDriver> dialogs_;
#endif
};

// An archive of the source tree made by a peer tool where one writes the format (Linux), else
// by the format's engine.
struct Format {
  const char* name;
  const char* file;
  const char* peer;    // sh command: {src} the source folder, {out} the archive
  const char* engine;  // the engine that writes it otherwise
  const char* from;    // the folder below the source that the engine adds from
  std::vector<std::string> entries;
  std::vector<std::string> hits;
};

const std::vector<std::string> kTree = {"docs\\needle.txt", "other.txt", "sub\\deeper\\hit2.txt"};
const std::vector<std::string> kTreeHits = {"docs\\needle.txt", "sub\\deeper\\hit2.txt"};

std::vector<Format> Formats() {
  return {
      {"ZIP", "a.zip", "cd {src} && zip -q -r {out} docs other.txt sub", "ZKZip32.dll", "", kTree, kTreeHits},
      {"RAR", "a.rar", nullptr, "ZKRar32.dll", "", kTree, kTreeHits},
      {"LHA", "a.lzh", nullptr, "ZKLha32.dll", "", kTree, kTreeHits},
      {"ARJ", "a.arj", "cd {src} && arj a -r -y {out} '*.*' >/dev/null", "ZKArj32.dll", "", kTree, kTreeHits},
      {"ACE", "a.ace", nullptr, "ZKAce32.dll", "", kTree, kTreeHits},
      {"CAB", "a.cab", "cd {src} && gcab -c {out} docs/needle.txt other.txt sub/deeper/hit2.txt",
       "ZKCab32.dll", "", kTree, kTreeHits},
      {"TAR", "a.tar", "tar -C {src} -cf {out} docs other.txt sub", "ZKTar32.dll", "", kTree, kTreeHits},
      {"GZIP", "data.gz", "gzip -c {src}/docs/needle.txt > {out}", "ZKGZip32.dll", "docs",
       {"needle.txt"}, {"needle.txt"}},
      {"UU", "a.uue", "cd {src}/docs && uuencode needle.txt needle.txt > {out}", "ZKUUX32.dll", "docs",
       {"needle.txt"}, {"needle.txt"}},
  };
}

#ifndef _WIN32
std::string Fill(std::string cmd, const fs::path& src, const fs::path& out) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{src}", "'" + src.string() + "'"},
                            {"{out}", "'" + out.string() + "'"}})
    for (std::size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, key.size(), value);
  return cmd;
}
#endif

bool MakeArchive(const Format& f, const fs::path& src, const fs::path& out) {
#ifndef _WIN32
  if (f.peer) {
    std::string tool = f.peer;
    if (const auto at = tool.rfind("&& "); at != std::string::npos) tool.erase(0, at + 3);
    tool.resize(tool.find(' '));
    if (!zktest::NeedTool(tool)) return false;
    return zktest::Run(Fill(f.peer, src, out)) == 0 && fs::exists(out);
  }
#endif
  return EngineCreate(f.engine, out, src / f.from, f.entries);
}

TEST_F(ArchiveSearch, EveryFormatFindsExactlyTheEntriesHoldingTheWord) {
  InstallAll();
  std::vector<std::string> expected;
  for (const Format& f : Formats()) {
    ASSERT_TRUE(MakeArchive(f, src_, data_ / f.file)) << f.name;
    for (const auto& h : f.hits) expected.push_back(std::string(f.file) + "|" + h);
  }
  Put(data_ / "plain.txt", std::string("plain ") + kWord);
  Found f;
  ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, f), 0);
  expected.push_back("plain.txt");
  EXPECT_EQ(Set(f.results), Set(expected));
  // Each archive was announced before its content was walked, with its folders.
  for (const Format& fmt : Formats()) {
    const std::string a = std::string(fmt.file) + "\\";
    EXPECT_NE(std::find(f.folders.begin(), f.folders.end(), a), f.folders.end())
        << a << " in " << testing::PrintToString(f.folders);
  }
  EXPECT_NE(std::find(f.folders.begin(), f.folders.end(), "a.zip\\sub\\deeper\\"), f.folders.end());
  EXPECT_TRUE(Leftovers().empty());

  // The folders inside an archive are walked even where the run leaves out subfolders.
  Found top;
  ASSERT_EQ(Run(SO_ARCHIVES, kWord, top), 0);
  EXPECT_EQ(Set(top.results), Set(expected));

  // Without the switch the archives are files like any other: the TAR holds the text as it is.
  Found plain;
  ASSERT_EQ(Run(SO_SUBFOLDERS, kWord, plain), 0);
  const std::set<std::string> files = Set(plain.results);
  for (const auto& r : files) EXPECT_EQ(r.find('|'), std::string::npos) << r;
  EXPECT_TRUE(files.count("a.tar") && files.count("plain.txt"));
}


// A self-extracting ARJ: a program head before a stored archive, so that the text can also be
// seen by the plain filter.
bool MakeSelfExtractor(const fs::path& src, const fs::path& out) {
  const fs::path arj = out.parent_path() / "sfx-part.arj";
#ifdef _WIN32
  if (!EngineCreate("ZKArj32.dll", arj, src, kTree)) return false;
#else
  if (!zktest::NeedTool("arj")) return false;
  if (zktest::Run(Fill("cd {src} && arj a -m0 -r -y {out} '*.*' >/dev/null", src, arj)) != 0) return false;
#endif
  std::string bytes = "MZ" + std::string(2046, '\0') + Get(arj);
  fs::remove(arj);
  Put(out, bytes);
  return true;
}

TEST_F(ArchiveSearch, EnginesThatAreMissingOrIncompleteFallBack) {
  ASSERT_TRUE(MakeSelfExtractor(src_, data_ / "setup.exe"));
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "a.zip", src_, kTree));
  Put(data_ / "bad.zip", std::string("no archive, just ") + kWord);
  const std::string partial = std::string("ZKPartial32") + kModuleSuffix;
  const std::set<std::string> inside = {"setup.exe|docs\\needle.txt", "setup.exe|sub\\deeper\\hit2.txt"};
  const std::set<std::string> zipInside = {"a.zip|docs\\needle.txt", "a.zip|sub\\deeper\\hit2.txt"};
  struct Case {
    const char* what;
    std::vector<std::string> engines;  // installed; "partial:NAME" puts the partial module there
    std::uint32_t flags;
    std::set<std::string> expected;
  } cases[] = {
      {"self-extractor probed", {"ZKAce32", "ZKArj32", "ZKZip32"}, SO_EXEARCHIVES,
       {"setup.exe|docs\\needle.txt", "setup.exe|sub\\deeper\\hit2.txt", "a.zip", "bad.zip"}},
      {"programs only with their switch", {"ZKAce32", "ZKArj32", "ZKZip32"}, SO_ARCHIVES,
       {"setup.exe", "a.zip|docs\\needle.txt", "a.zip|sub\\deeper\\hit2.txt", "bad.zip"}},
      {"a missing ACE engine stops the probe", {"ZKArj32", "ZKZip32"}, SO_EXEARCHIVES | SO_ARCHIVES,
       {"setup.exe", "a.zip|docs\\needle.txt", "a.zip|sub\\deeper\\hit2.txt", "bad.zip"}},
      {"an incomplete ACE engine stops it too", {"partial:ZKAce32", "ZKArj32"}, SO_EXEARCHIVES,
       {"setup.exe", "a.zip", "bad.zip"}},
      {"missing ZIP engine", {"ZKAce32", "ZKArj32"}, SO_ARCHIVES, {"setup.exe", "a.zip", "bad.zip"}},
      {"incomplete ZIP engine", {"partial:ZKZip32"}, SO_ARCHIVES, {"setup.exe", "a.zip", "bad.zip"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder of its own for each case: a loaded module stays known by its path.
    common_ = dir_.path() / ("Common Files " + std::to_string(++n));
    engines_ = common_ / "Tarvoni" / "KompraX 3";
    fs::create_directories(engines_);
    ASSERT_TRUE(registry_.SetCommonFiles(Win(common_)));
    for (const auto& e : c.engines) {
      if (e.rfind("partial:", 0) == 0) {
        std::error_code ec;
        fs::copy_file(zktest::EnginesDir() / partial, engines_ / (e.substr(8) + kModuleSuffix), ec);
        ASSERT_FALSE(ec) << ec.message();
      } else {
        Install(e);
      }
    }
    Found f;
    ASSERT_EQ(Run(c.flags | SO_SUBFOLDERS, kWord, f), 0) << c.what;
    std::set<std::string> got = Set(f.results);
    // The stored ZIP made by the engine shows the text to the plain filter only when stored;
    // compare only what the case decides.
    if (!c.expected.count("a.zip")) got.erase("a.zip");
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
}

TEST_F(ArchiveSearch, WithoutTheEngineFoldersTheArchiveSwitchesAreOff) {
  InstallAll();
  ASSERT_TRUE(EngineCreate("ZKTar32.dll", data_ / "a.tar", src_, kTree));
  ASSERT_TRUE(registry_.SetCommonFiles(""));
  Found f;
  ASSERT_EQ(Run(SO_ARCHIVES | SO_EXEARCHIVES | SO_SUBFOLDERS, kWord, f), 0);
  EXPECT_EQ(Set(f.results), (std::set<std::string>{"a.tar"}));
}

// The extracted files of one archive, found through the result callback while the
// temporary folder exists.
fs::path OnlyFolderIn(const fs::path& folder) {
  fs::path found;
  for (const auto& e : fs::directory_iterator(folder)) found = e.path();
  return found;
}

fs::path HostPath(const fs::path& folder, const std::string& inner) {
  std::string s = inner;
  std::replace(s.begin(), s.end(), '\\', '/');
  return folder / s;
}

TEST_F(ArchiveSearch, TypedPasswordsWipeTheExtractedFilesAndLinksAreNotFollowed) {
  InstallAll();
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "enc.zip", src_, kTree, "secret"));
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "plain.zip", src_, kTree));
  Put(dir_.path() / "victim.txt", "must survive");
  Put(dir_.path() / "victim" / "inside.txt", "must survive too");
  Host host;
  host.password = "secret";
  platform::SetPromptHandler(&host, Answer);

  std::map<std::string, fs::path> kept;  // archive -> hard link made to its extracted file
#ifndef _WIN32
  int mode = -1;
#endif
  Found f;
  f.onResult = [&](const SearchResult& r) {
    const fs::path folder = OnlyFolderIn(temp_);
    ASSERT_FALSE(folder.empty());
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    mode = static_cast<int>(st.st_mode & 0777);
#endif
    const std::string archive = Relative(f.base, r.path);
    if (kept.count(archive)) return;
    const fs::path link = dir_.path() / ("kept-" + archive);
    std::error_code ec;
    fs::create_hard_link(HostPath(folder, r.innerPath), link, ec);
    ASSERT_FALSE(ec) << ec.message();
    kept[archive] = link;
    // Links planted into the folder: their targets stay as they are.
    zktest::MakeSymlink(dir_.path() / "victim.txt", folder / "planted.txt");
    zktest::MakeDirSymlink(dir_.path() / "victim", folder / "planted-folder");
  };
  ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, f), 0);
  const std::set<std::string> expected = {"enc.zip|docs\\needle.txt", "enc.zip|sub\\deeper\\hit2.txt",
                                          "plain.zip|docs\\needle.txt", "plain.zip|sub\\deeper\\hit2.txt"};
  EXPECT_EQ(Set(f.results), expected);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(host.caption, "Passwort-Abfrage");
  EXPECT_TRUE(host.secret);
  EXPECT_NE(host.text.find("enc.zip"), std::string::npos) << host.text;
  EXPECT_TRUE(Leftovers().empty());
#ifndef _WIN32
  EXPECT_EQ(mode, 0700);
#endif
  ASSERT_EQ(kept.size(), 2u);
  const std::string original = std::string("a ") + kWord + " here\n";
  const std::string wiped = Get(kept["enc.zip"]);
  EXPECT_EQ(wiped.size(), original.size());
  EXPECT_NE(wiped, original) << "the file of the archive with a typed password was not wiped";
  EXPECT_EQ(Get(kept["plain.zip"]), original) << "the file of an archive without password was wiped";
  EXPECT_EQ(Get(dir_.path() / "victim.txt"), "must survive");
  EXPECT_EQ(Get(dir_.path() / "victim" / "inside.txt"), "must survive too");
}

TEST_F(ArchiveSearch, PasswordsRefusedWrongOrLong) {
  InstallAll();
  const std::string longPassword(249, 'p');
  const fs::path normal = data_ / "normal", lengthy = data_ / "long";
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", normal / "enc.zip", src_, kTree, "secret"));
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", lengthy / "long.zip", src_, {"docs\\needle.txt"}, longPassword));
  struct Case {
    const char* what;
    fs::path folder;
    bool handler;
    bool refuse;
    std::string answer;
    std::set<std::string> expected;
  } cases[] = {
      // Without a host that answers, the question is refused as Cancel is.
      {"no one answers", normal, false, false, "", {}},
      {"refused", normal, true, true, "", {}},
      {"wrong", normal, true, false, "wrong", {}},
      // 260 characters reach the engine cut to 249.
      {"cut to 249", lengthy, true, false, longPassword + "0123456789x", {"long.zip|docs\\needle.txt"}},
      {"the 249 alone", lengthy, true, false, longPassword, {"long.zip|docs\\needle.txt"}},
      {"one short", lengthy, true, false, longPassword.substr(1), {}},
  };
  for (const Case& c : cases) {
    Host host;
    host.refuse = c.refuse;
    host.password = c.answer;
    platform::SetPromptHandler(c.handler ? &host : nullptr, c.handler ? Answer : nullptr);
    Found f;
    ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, f, c.folder), 0) << c.what;
    EXPECT_EQ(Set(f.results), c.expected) << c.what;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
    if (c.handler) {
      EXPECT_GE(host.asked, 1) << c.what;
    }
  }
}

TEST_F(ArchiveSearch, QuestionTextsInTheUsersLanguage) {
  InstallAll();
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "enc.zip", src_, {"docs\\needle.txt"}, "secret"));
  const std::string saved = Env("LC_ALL");
  struct Case {
    const char* locale;
    const char* text;
  } cases[] = {
      {"de_DE.UTF-8",
       "Der Zugriff auf das Archiv enc.zip ist nur mit einem Passwort m\xF6glich.\n"
       "Bitte geben Sie das korrekte Passwort ein, um die Datei needle.txt zu entpacken."},
      {"en_US.UTF-8",
       "Access to the archive enc.zip is only possible with a password.\n"
       "Please type in the correct password to extract the file needle.txt from the archive."},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    (void)c;
    GTEST_SKIP() << "the language of the Windows build is the system's";
#else
    SetEnv("LC_ALL", c.locale);
    Host host;
    host.password = "secret";
    platform::SetPromptHandler(&host, Answer);
    Found f;
    ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, f), 0);
    SetEnv("LC_ALL", saved);
    EXPECT_EQ(host.text, c.text);
    EXPECT_EQ(f.results.size(), 1u);
#endif
  }
}

TEST_F(ArchiveSearch, CancelsAndFailuresLeaveNoTemporaryFolder) {
  InstallAll();
  const fs::path one = data_ / "one", many = data_ / "many", damaged = data_ / "damaged";
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", one / "a.zip", src_, kTree));
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    Put(src_ / "many" / ("f" + std::to_string(i) + ".txt"), "x");
    names.push_back("many\\f" + std::to_string(i) + ".txt");
  }
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", many / "many.zip", src_, names));
  // Damaged data of an entry: the archive opens, its extraction fails.
  std::string bytes = Get(one / "a.zip");
  const std::size_t at = bytes.find(kWord);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'x';
  Put(damaged / "damaged.zip", bytes);

  // A failed extraction: the other entries are searched, the one that fails is named to the
  // skip callback; its answer 0 cancels.
  Found f;
  ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, "", f, damaged), 0);
  EXPECT_EQ(Set(f.results), (std::set<std::string>{"damaged.zip|other.txt",
                                                   "damaged.zip|sub\\deeper\\hit2.txt"}));
  EXPECT_EQ(f.notSearched, (std::vector<std::string>{"damaged.zip\\docs\\needle.txt"}));
  EXPECT_EQ(f.folders[0], "");
  EXPECT_EQ(f.folders[1], "damaged.zip\\");
  EXPECT_TRUE(Leftovers().empty());
  Found stop;
  stop.skipAnswer = 0;
  EXPECT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, "", stop, damaged), SEARCH_ERR_CANCELLED);
  EXPECT_TRUE(stop.results.empty());
  EXPECT_TRUE(Leftovers().empty());
  // A cut archive that still opens: the entries before the cut are searched; the archive is
  // named (its list cannot be read whole) and so is the entry the cut ran through.
  const fs::path cutFolder = data_ / "cut";
  ASSERT_TRUE(EngineCreate("ZKRar32.dll", cutFolder / "cut.rar", src_, kTree));
  const std::string whole = Get(cutFolder / "cut.rar");
  Put(cutFolder / "cut.rar", whole.substr(0, whole.size() - 10));
  Found cut;
  ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, "", cut, cutFolder), 0);
  EXPECT_EQ(Set(cut.results), (std::set<std::string>{"cut.rar|docs\\needle.txt", "cut.rar|other.txt"}));
  EXPECT_EQ(cut.notSearched, (std::vector<std::string>{"cut.rar", "cut.rar\\sub\\deeper\\hit2.txt"}));
  EXPECT_TRUE(Leftovers().empty());

  // A result callback that cancels.
  Found cancel;
  cancel.cancelAfter = 1;
  EXPECT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, cancel, one), SEARCH_ERR_CANCELLED);
  EXPECT_EQ(cancel.results.size(), 1u);
  EXPECT_TRUE(Leftovers().empty());

  // The activity signal while the engine extracts: after 129 file names.
  Found busy;
  busy.cancelActivity = 0;
  EXPECT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, "", busy, many), SEARCH_ERR_CANCELLED);
  EXPECT_EQ(busy.activity, 1);
  EXPECT_TRUE(busy.results.empty());
  EXPECT_TRUE(Leftovers().empty());
  Found counted;
  ASSERT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, "", counted, many), 0);
  EXPECT_EQ(counted.results.size(), 200u);
  EXPECT_GE(counted.activity, 2);  // one from the extraction, one or more from the walk

  // A removal that fails is reported: the extracted files stay behind.
  platform::ArmFault(platform::Fault::Delete, 1);
  Found failed;
  EXPECT_EQ(Run(SO_ARCHIVES | SO_SUBFOLDERS, kWord, failed, one), SEARCH_ERR_CLEANUP);
  platform::ClearFaults();
  EXPECT_FALSE(Leftovers().empty());
}

TEST(TempFolders, MadePrivateAndRemovedOnlyWhereAllowed) {
  zktest::TempDir dir;
#ifndef _WIN32
  const std::string saved = Env("TMPDIR");
  SetEnv("TMPDIR", dir.str());
  std::string a, b;
  ASSERT_TRUE(search::CreateTempFolder(a));
  ASSERT_TRUE(search::CreateTempFolder(b));
  SetEnv("TMPDIR", saved);
  EXPECT_NE(a, b);
  for (const std::string& p : {a, b}) {
    std::string name = p.substr(p.find_last_of("\\/") + 1);
    EXPECT_LE(name.size(), 8u);
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    struct stat st;
    ASSERT_EQ(stat((dir.str() + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
#endif
  // A drive root, the root and the temporary folder itself are never removed.
  Put(dir.path() / "keep.txt", "keep");
  Put(dir.path() / "a" / "ro.txt", "read-only");
  fs::permissions(dir.path() / "a" / "ro.txt", fs::perms::owner_read);
  platform::SetDrive('Q', dir.str());
  char temp[300] = {};
  win::GetTempPathA(sizeof temp, temp);
  struct Case {
    std::string path;
    bool removed;
  } cases[] = {{"Q:\\", false}, {"Q:", false}, {"\\", false}, {"/", false}, {"", false},
               {temp, false},  {"Q:\\a", true}};
  for (const Case& c : cases) EXPECT_EQ(search::RemoveFolder(c.path, false), c.removed) << c.path;
  platform::ClearDrives();
  EXPECT_EQ(Get(dir.path() / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
}

TEST_F(ArchiveSearch, SingleRunExtractsTheEntryForTheCaller) {
  InstallAll();
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "a.zip", src_, kTree));
  ASSERT_TRUE(EngineCreate("ZKZip32.dll", data_ / "enc.zip", src_, kTree, "secret"));
  Host host;
  host.password = "secret";
  platform::SetPromptHandler(&host, Answer);
  struct Case {
    const char* archive;
    const char* entry;
    std::int32_t status;
    int passwordTyped;
  } cases[] = {
      {"a.zip", "docs\\needle.txt", 0, 0},
      {"enc.zip", "sub\\deeper\\hit2.txt", 0, 1},
      // The engine extracts nothing without failing; the path then does not exist.
      {"a.zip", "missing.txt", 0, 0},
      {"nothing.zip", "docs\\needle.txt", SEARCH_ERR_EXTRACT, 0},
  };
  for (const Case& c : cases) {
    SearchLib& e = Single();
    SingleSearchTarget t{};
    std::snprintf(t.path, sizeof t.path, "%s", Win(data_ / c.archive).c_str());
    std::snprintf(t.entryPath, sizeof t.entryPath, "%s", c.entry);
    SearchOptions o{};
    o.searchText = kWord;
    SearchHitList hits{};
    e.InitSingleSearchRun(&t, &o, &hits);
    EXPECT_EQ(e.GetSearchStatus(), c.status) << c.archive << " " << c.entry;
    if (c.status == 0) {
      const bool present = std::string(c.entry) != "missing.txt";
      e.RunSingleSearchRun();
      EXPECT_EQ(e.GetSearchStatus(), present ? 0 : SEARCH_ERR_NOTFOUND);
      EXPECT_EQ(hits.count, present ? 1u : 0u) << c.entry;
      EXPECT_EQ(t.passwordTyped, c.passwordTyped) << c.entry;
      // The folder is the caller's, holding the entry with its folders.
      const fs::path folder = OnlyFolderIn(temp_);
      EXPECT_EQ(Win(folder), std::string(t.tempFolder));
      EXPECT_EQ(fs::exists(HostPath(folder, c.entry)), present);
      EXPECT_TRUE(search::RemoveFolder(t.tempFolder, t.passwordTyped != 0));
    } else {
      EXPECT_EQ(t.tempFolder[0], '\0');
    }
    e.FreeHitList(&hits);
    e.DoneSearchRun();
    EXPECT_TRUE(Leftovers().empty()) << c.archive << " " << c.entry;
  }
  // Without the engine folders an entry cannot be had.
  ASSERT_TRUE(registry_.SetCommonFiles(""));
  SingleSearchTarget t{};
  std::snprintf(t.path, sizeof t.path, "%s", Win(data_ / "a.zip").c_str());
  std::snprintf(t.entryPath, sizeof t.entryPath, "docs\\needle.txt");
  SearchOptions o{};
  SearchHitList hits{};
  Single().InitSingleSearchRun(&t, &o, &hits);
  EXPECT_EQ(Single().GetSearchStatus(), SEARCH_ERR_EXTRACT);
  Single().FreeHitList(&hits);
  Single().DoneSearchRun();
}

// Containers of the source tree made by Custra, with plain or locked entry headers.
bool MakeContainer(const fs::path& container, const fs::path& src, const char* headPassword) {
  fs::create_directories(container.parent_path());
  const HidSettings s = custratest::Settings(2, "secret", headPassword ? headPassword : "", headPassword != nullptr);
  return custratest::CreateContainer(container, src, kTree, s) == 0;
}

TEST_F(ArchiveSearch, ContainersWithPlainAndLockedHeaders) {
  ASSERT_NE(custratest::Custra().lib, nullptr) << "Custra not built";
  InstallAll();
  Install("Custra", "", true);
  ASSERT_TRUE(MakeContainer(data_ / "box.vlr", src_, nullptr));
  ASSERT_TRUE(MakeContainer(data_ / "locked.vlr", src_, "head"));
  // A container behind a program head, as a self-extracting one is.
  ASSERT_TRUE(MakeContainer(dir_.path() / "part.vlr", src_, nullptr));
  Put(data_ / "box.exe", "MZ" + std::string(4094, '\0') + Get(dir_.path() / "part.vlr"));
  const auto inside = [](const std::string& a) {
    return std::set<std::string>{a + "|docs\\needle.txt", a + "|sub\\deeper\\hit2.txt"};
  };
  auto join = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::uint32_t flags;
    bool custra;
    bool refuseHead;
    std::set<std::string> expected;
    int headQuestions;
  } cases[] = {
      {"containers by extension", SO_ARCHIVES, true, false, join(inside("box.vlr"), inside("locked.vlr")), 1},
      {"not without the switch", 0, true, false, {}, 0},
      {"programs holding one", SO_EXEARCHIVES, true, false, inside("box.exe"), 0},
      {"the header password refused", SO_ARCHIVES, true, true, inside("box.vlr"), 1},
      {"without Custra", SO_ARCHIVES | SO_EXEARCHIVES, false, false, {}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    containers_ = dir_.path() / ("Common Files " + std::to_string(++n)) / "Tarvoni" / "VeilorX";
    fs::create_directories(containers_);
    ASSERT_TRUE(registry_.SetCommonFiles(Win(containers_.parent_path().parent_path())));
    engines_ = containers_.parent_path() / "KompraX 3";
    fs::create_directories(engines_);
    InstallAll();
    if (c.custra) Install("Custra", "", true);
    Host host;
    host.password = "secret";
    host.headPassword = "head";
    host.refuseHead = c.refuseHead;
    platform::SetPromptHandler(&host, Answer);
    Found f;
    ASSERT_EQ(Run(c.flags | SO_SUBFOLDERS, kWord, f), 0) << c.what;
    EXPECT_EQ(Set(f.results), c.expected) << c.what;
    EXPECT_EQ(host.headAsked, c.headQuestions) << c.what;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
  // A single run takes an entry out of the locked container.
  Install("Custra", "", true);
  Host host;
  host.password = "secret";
  host.headPassword = "head";
  platform::SetPromptHandler(&host, Answer);
  SingleSearchTarget t{};
  std::snprintf(t.path, sizeof t.path, "%s", Win(data_ / "locked.vlr").c_str());
  std::snprintf(t.entryPath, sizeof t.entryPath, "sub\\deeper\\hit2.txt");
  SearchOptions o{};
  o.searchText = kWord;
  SearchHitList hits{};
  Single().InitSingleSearchRun(&t, &o, &hits);
  EXPECT_EQ(Single().GetSearchStatus(), 0);
  if (Single().GetSearchStatus() == 0) {
    Single().RunSingleSearchRun();
    EXPECT_EQ(hits.count, 1u);
    EXPECT_EQ(t.passwordTyped, 1);
    EXPECT_GE(host.headAsked, 1);
    EXPECT_TRUE(search::RemoveFolder(t.tempFolder, true));
  }
  Single().FreeHitList(&hits);
  Single().DoneSearchRun();
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
