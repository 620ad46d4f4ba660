// The frame's routines in-process: masks, output paths, folders, temporary names, add lists,
// CRC-32, progress and summaries.
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/stream_file.h"
#include "platform/control.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_time.h"
#include "zk_links.h"
#include "zk_test.h"

namespace fs = std::filesystem;

const frame::EngineDef frame::kEngine = {
    .name = "unit",
    .family = frame::Family::A,
    .versionCount = 2,
    .versions = {20, 15},
};

namespace {

frame::EngineDef DefOf(frame::Family f) {
  frame::EngineDef d = frame::kEngine;
  d.family = f;
  return d;
}
const frame::EngineDef kDefB = DefOf(frame::Family::B);
const frame::EngineDef kDefC = DefOf(frame::Family::C);

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame::UseEngineDef(nullptr);
    frame::ResetEngineState();
  }
  void TearDown() override {
    frame::UseEngineDef(nullptr);
    frame::ResetEngineState();
  }
};

struct MaskList {
  FileMaskList list{};
  explicit MaskList(std::initializer_list<const char*> masks) {
    for (const char* m : masks) EXPECT_TRUE(frame::AddFileMaskNode(m, &list)) << m;
  }
  ~MaskList() { frame::FreeMaskList(&list); }
};

// --- masks --------------------------------------------------------------------------------

TEST_F(Frame, WildcardRule) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "a.txt", true},          {"*.*", "sub\\a.txt", true},
      {"*.*", "readme", true},         {"*.TXT", "A.txt", true},
      {"*.TXT", "sub\\A.txt", false},  {"*.TXT", "A.TXT1", false},
      {"SUB\\*.TXT", "sub\\x.txt", true}, {"SUB\\*.TXT", "sub\\deeper\\x.txt", false},
      {"A?C.*", "abc.dat", true},      {"A?C.*", "aXc", true},
      {"A?C.*", "abcd.dat", false},    {"AB*.*", "AB*.x", true},
      {"AB*.*", "ABC.x", false},       {"README", "readme", true},
      {"README", "readme.txt", false}, {"*", "readme", true},
      {"*", "readme.txt", false},      {"sub/*.txt", "SUB\\b.TXT", true},
      {"*.txt", "sub/../a.txt", false}, {"sub\\*.*", "sub\\deeper\\x.txt", true},
      {"sub\\*.*", "other\\sub\\x.txt", false}, {"sub\\*.*", "x.txt", false},
      {"C:\\d\\*.*", "c:\\D\\x", true},
  };
  for (const Case& c : cases) {
    MaskList m{c.mask};
    EXPECT_EQ(frame::MatchFileMaskList(c.name, &m.list), c.match) << c.mask << " / " << c.name;
  }
  FileMaskList empty{};
  EXPECT_TRUE(frame::MatchFileMaskList("any\\thing.x", &empty));
}

TEST_F(Frame, MaskNodeFieldsAndLimits) {
  MaskList m{"C:/data/sub/file.tar.gz", "noext"};
  const FileMaskNode* n = m.list.first;
  EXPECT_STREQ(n->folder, "C:\\data\\sub\\");
  EXPECT_STREQ(n->name, "file.tar");
  EXPECT_STREQ(n->extension, "gz");
  EXPECT_STREQ(n->next->folder, "");
  EXPECT_EQ(n->next->extension[0], 0);
  EXPECT_EQ(m.list.last, n->next);

  std::string longName(251, 'n');
  MaskList big{(longName + ".txt").c_str()};  // 255 characters
  EXPECT_TRUE(frame::MatchFileMaskList((longName + ".TXT").c_str(), &big.list));
  EXPECT_FALSE(frame::MatchFileMaskList((longName + "x.TXT").c_str(), &big.list));

  // A name part too long for its field is refused, not cut into another mask.
  FileMaskList tooLong{};
  frame::SetStatus(0);
  EXPECT_FALSE(frame::AddFileMaskNode((std::string(256, 'a') + ".x").c_str(), &tooLong));
  EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  EXPECT_EQ(tooLong.first, nullptr);
}

TEST_F(Frame, MaskCaseFoldingByFamily) {
  // 0xE4/0xC4: a-umlaut; only the ANSI upper-casing of family A folds it.
  const char mask[] = "\xC4.TXT", name[] = "\xE4.txt";
  struct Row {
    const frame::EngineDef* def;
    bool match;
  } rows[] = {{nullptr, true}, {&kDefB, false}, {&kDefC, false}};
  for (const Row& r : rows) {
    frame::UseEngineDef(r.def);
    MaskList m{mask};
    EXPECT_EQ(frame::MatchFileMaskList(name, &m.list), r.match);
    EXPECT_TRUE(frame::MatchFileMaskList("\xC4.txt", &m.list));
  }
}

TEST_F(Frame, FindMaskPathsForEntry) {
  ::SetInputPath("C:\\in");
  struct Case {
    const char* rel;
    const char* mask;
    const char* entry;
    bool found;
    const char* arcName;
    const char* source;
  } cases[] = {
      {"backup", "data\\a.txt", "BACKUP\\data\\A.TXT", true, "backup\\data\\a.txt",
       "C:\\in\\data\\a.txt"},
      {"backup", "C:\\data\\a.txt", "backup\\data\\a.txt", false, nullptr, nullptr},
      {"", "C:\\data\\a.txt", "data\\a.txt", true, "C:\\data\\a.txt", "C:\\in\\C:\\data\\a.txt"},
      {"", "\\\\srv\\share\\d\\a.txt", "d\\a.txt", true, nullptr, nullptr},
      {"", "..\\x.txt", "x.txt", true, nullptr, nullptr},
      {"", "\\top.txt", "top.txt", true, nullptr, nullptr},
      {"", "a.txt", "sub\\a.txt", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    ::SetRelativePath(c.rel);
    MaskList m{"other.txt", c.mask};
    char arc[frame::kPathSize] = {}, src[frame::kPathSize] = {};
    EXPECT_EQ(frame::FindMaskPathsForEntry(c.entry, &m.list, arc, src), c.found) << c.mask;
    if (c.arcName) {
      EXPECT_STREQ(arc, c.arcName);
    }
    if (c.source) {
      EXPECT_STREQ(src, c.source);
    }
  }
  ::SetRelativePath("rel");
  MaskList m{"d\\e.txt"};
  char out[frame::kPathSize];
  // The entry gets the relative path, the mask does not.
  EXPECT_FALSE(frame::FindMaskForEntry("d\\e.txt", &m.list, out));
  ::SetRelativePath("");
  EXPECT_TRUE(frame::FindMaskForEntry("D\\E.TXT", &m.list, out));
  EXPECT_STREQ(out, "d\\e.txt");
}

TEST_F(Frame, EntryListHelpers) {
  ArcFileList list{};
  for (const char* n : {"a.txt", "Sub\\B.txt"}) {
    ArcEntryRecord* r = frame::AppendEntryRecord(&list);
    std::strcpy(r->name, n);
    r->blockType = 0x74;
  }
  list.last->blockType = 0x7A;
  EXPECT_TRUE(frame::IsEntryInList("A.TXT", &list));
  EXPECT_FALSE(frame::IsEntryInList("sub\\b.txt", &list));  // not a file block
  FileMaskList masks{};
  frame::SetStatus(0);
  frame::NameListToMaskList(&list, &masks);
  ASSERT_NE(masks.first, nullptr);
  EXPECT_STREQ(masks.last->folder, "Sub\\");
  EXPECT_STREQ(masks.last->name, "B");
  frame::FreeMaskList(&masks);
  frame::FreeEntryList(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.first, nullptr);
}

// --- settings and paths --------------------------------------------------------------------

TEST_F(Frame, PathSettings) {
  struct Case {
    const char* in;
    const char* stored;
  } inputs[] = {{"C:\\", "C:\\"}, {"C:\\Data", "C:\\Data\\"}, {"C:\\Data\\", "C:\\Data\\\\"},
                {"abc", "abc"}};
  for (const Case& c : inputs) {
    EXPECT_EQ(::SetInputPath(c.in), 0);
    EXPECT_STREQ(frame::Settings().inputPath, c.stored);
  }
  struct Out {
    const frame::EngineDef* def;
    const char* in;
    const char* stored;
  } outputs[] = {{nullptr, "D:\\out", "D:\\out\\"}, {nullptr, "D:\\out\\", "D:\\out\\"},
                 {nullptr, "", "\\"},               {nullptr, "C:", "C:\\"},
                 {&kDefB, "C:", "C:"},              {&kDefB, "", ""},
                 {&kDefC, "D:\\out", "D:\\out\\"},  {&kDefC, "C:", "C:"}};
  for (const Out& o : outputs) {
    frame::UseEngineDef(o.def);
    ::SetOutputPath(o.in);
    EXPECT_STREQ(frame::Settings().outputPath, o.stored) << o.in;
  }
}

TEST_F(Frame, PathTextRoutines) {
  char out[frame::kPathSize];
  EXPECT_STREQ(frame::StripTrailingBackslash("C:\\", out), "C:\\");
  EXPECT_STREQ(frame::StripTrailingBackslash("C:\\a\\", out), "C:\\a");
  EXPECT_STREQ(frame::StripUncRoot("\\\\server\\share\\dir\\f", out), "\\dir\\f");
  EXPECT_STREQ(frame::StripUncRoot("\\\\server\\share", out), "");
  EXPECT_STREQ(frame::StripUncRoot("\\\\server", out), "server");
  EXPECT_STREQ(frame::StripUncRoot("C:\\x", out), "C:\\x");
  EXPECT_EQ(frame::FindNthBackslash("a\\b\\c", 2), 3);
  EXPECT_EQ(frame::FindNthBackslash("a\\b\\c", 3), 5);
  EXPECT_EQ(frame::AddBackslash(std::string(260, 'a').c_str(), out), nullptr);
  EXPECT_STREQ(frame::AddBackslash(std::string(259, 'a').c_str(), out),
               (std::string(259, 'a') + "\\").c_str());
}

TEST_F(Frame, BuildOutputPath) {
  struct Case {
    bool keepPaths;
    const char* rel;
    const char* entry;
    const char* out;  // null: refused
  } cases[] = {
      {false, "", "sub\\a.txt", "D:\\out\\a.txt"},
      {true, "", "sub\\a.txt", "D:\\out\\sub\\a.txt"},
      {true, "sub", "sub\\a.txt", "D:\\out\\a.txt"},
      {true, "sub", "SUB\\a.txt", "D:\\out\\a.txt"},
      {true, "sub", "other\\a.txt", "D:\\out\\other\\a.txt"},
      {false, "sub", "sub\\abcdef.txt", "D:\\out\\abcdef.txt"},
      {true, "", "\\lead.txt", "D:\\out\\lead.txt"},
      {true, "", "..\\..\\x.txt", "D:\\out\\x.txt"},
      {true, "", "a\\..\\..\\b\\.\\x.txt", "D:\\out\\a\\b\\x.txt"},
      {true, "", "\\\\srv\\share\\x", "D:\\out\\x"},
      {true, "", "C:\\x", "D:\\out\\x"},
      {true, "", "C:x", "D:\\out\\x"},
      {true, "", "/etc/x", "D:\\out\\etc\\x"},
      {false, "", "/etc/x", "D:\\out\\x"},
      {false, "", "C:..", nullptr},
      {true, "", "..", nullptr},
      {true, "", "\\\\srv\\share", nullptr},
      {true, "", ".\\e:\\\\x.", "D:\\out\\x."},
      {true, "", "&:::", nullptr},
      {true, "", "...\\. .\\x", "D:\\out\\x"},
      {true, "", "sub\\", "D:\\out\\sub\\"},
      {false, "", "sub\\", "D:\\out\\"},
      // Characters no Windows file name holds become '_', in folders and names alike.
      {true, "", "q?\\a*b\"c<d>e|f:g.txt", "D:\\out\\q_\\a_b_c_d_e_f_g.txt"},
      {true, "", "d\\x:y\\\x01\x1b[1m.txt", "D:\\out\\d\\x_y\\__[1m.txt"},
      {false, "", "dir\\????.txt", "D:\\out\\____.txt"},
      {true, "", "?\\..\\*", "D:\\out\\_\\_"},
  };
  ::SetOutputPath("D:\\out");
  for (const Case& c : cases) {
    frame::Settings().options = c.keepPaths ? arOptKeepPaths : 0;
    ::SetRelativePath(c.rel);
    frame::SetStatus(0);
    frame::ForgetOutputPaths();  // each case a run of its own
    char out[frame::kPathSize] = "junk";
    char* r = frame::BuildOutputPath(c.entry, out);
    if (c.out) {
      EXPECT_STREQ(r, c.out) << c.entry;
      EXPECT_EQ(frame::Status(), 0);
    } else {
      EXPECT_EQ(r, nullptr) << c.entry;
      EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
    }
  }
  // A name noted as one the code page cannot hold is never made, however it is separated; a
  // stored '?' elsewhere is a '_' as before. A reset of the archive state forgets the names.
  frame::Settings().options = arOptKeepPaths;
  ::SetRelativePath("");
  frame::NoteNameNotHeld("d/??.txt");
  char out[frame::kPathSize];
  for (const char* name : {"d\\??.txt", "d/??.txt"}) {
    frame::SetStatus(0);
    EXPECT_EQ(frame::BuildOutputPath(name, out), nullptr) << name;
    EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  }
  EXPECT_STREQ(frame::BuildOutputPath("d\\?.txt", out), "D:\\out\\d\\_.txt");
  frame::ResetArcState();
  EXPECT_STREQ(frame::BuildOutputPath("d\\??.txt", out), "D:\\out\\d\\__.txt");
}

TEST_F(Frame, PathLengthLimits) {
  char out[frame::kPathSize];
  frame::Settings().options = arOptKeepPaths;
  ::SetRelativePath("");
  std::string folder = "D:\\" + std::string(240, 'o');  // 243 characters
  ::SetOutputPath(folder.c_str());
  EXPECT_STREQ(frame::BuildOutputPath(std::string(15, 'n').c_str(), out),
               (folder + "\\" + std::string(15, 'n')).c_str());  // 259
  frame::SetStatus(0);
  EXPECT_EQ(frame::BuildOutputPath(std::string(16, 'n').c_str(), out), nullptr);
  EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  // A name longer than a record holds is made where the path has room for it: whole below a
  // drive's root, by its file name alone without paths.
  const std::string n256 = std::string(155, 'p') + "\\" + std::string(100, 'q');
  ::SetOutputPath("D:\\");
  EXPECT_STREQ(frame::BuildOutputPath(n256.c_str(), out), ("D:\\" + n256).c_str());
  frame::Settings().options = 0;
  ::SetOutputPath("D:\\out");
  EXPECT_STREQ(frame::BuildOutputPath((std::string(300, 'p') + "\\x").c_str(), out), "D:\\out\\x");
  frame::Settings().options = arOptKeepPaths;

  // An output folder too long for its field is refused and nothing is built below it.
  frame::SetStatus(0);
  ::SetOutputPath(("D:\\" + std::string(260, 'o')).c_str());
  EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  EXPECT_EQ(frame::BuildOutputPath("a.txt", out), nullptr);
  ::SetOutputPath("D:\\out");
  EXPECT_STREQ(frame::BuildOutputPath("a.txt", out), "D:\\out\\a.txt");

  frame::SetStatus(0);
  ::SetInputPath(std::string(261, 'i').c_str());
  EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  EXPECT_STREQ(frame::Settings().inputPath, "");
}

class Folders : public Frame {
 protected:
  zktest::TempDir tmp;
  void SetUp() override {
    Frame::SetUp();
    platform::SetDrive('C', tmp.str());
  }
  void TearDown() override {
    platform::ClearDrives();
    Frame::TearDown();
  }
};

TEST_F(Folders, CreateFolderChain) {
  char prefixes[8][frame::kPathSize];
  struct Case {
    const char* folder;
    std::vector<std::string> tried;
  } cases[] = {
      {"\\\\srv\\share\\a\\b", {"\\\\srv\\share\\a", "\\\\srv\\share\\a\\b"}},
      {"C:\\a\\b", {"C:\\a", "C:\\a\\b"}},
      {"C:\\a", {"C:\\a"}},
  };
  for (const Case& c : cases) {
    int n = frame::FolderChainPrefixes(c.folder, prefixes, 8);
    ASSERT_EQ(n, static_cast<int>(c.tried.size())) << c.folder;
    for (int i = 0; i < n; ++i) EXPECT_EQ(prefixes[i], c.tried[i]);
  }
  EXPECT_TRUE(frame::CreateFolderChain("C:\\a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "c"));
  EXPECT_TRUE(frame::CreateFolderChain("C:\\a\\b\\c"));  // there already
  EXPECT_TRUE(frame::CreateFolderChain("C:\\a\\b\\d\\e"));  // below a folder that is there
  EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "d" / "e"));
  zktest::WriteFile(tmp.path() / "a" / "file", {'x'});
  EXPECT_FALSE(frame::CreateFolderChain("C:\\a\\file"));  // a file in the way
  EXPECT_FALSE(frame::CreateFolderChain("C:\\a\\file\\sub"));
  EXPECT_TRUE(frame::CreateDirectoryPath("C:\\x\\y\\"));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "x" / "y"));
  EXPECT_FALSE(frame::CreateFolderChain("\\\\srv\\share\\a"));
  EXPECT_FALSE(frame::CreateFolderChain("Q:\\nodrive\\a"));
  // A path written with '/' gets its missing parents too: a host path, or on Windows (where
  // the temporary folder is on drive C, which the test maps to it) a path on drive C.
#ifdef _WIN32
  EXPECT_TRUE(frame::CreateFolderChain("C:/s/t\\u"));
#else
  EXPECT_TRUE(frame::CreateFolderChain((tmp.str() + "/s/t\\u").c_str()));
#endif
  EXPECT_TRUE(fs::is_directory(tmp.path() / "s" / "t" / "u"));

  win::HANDLE h;
  EXPECT_TRUE(frame::CreateOutputFile(&h, "C:\\new\\deep\\f.bin"));
  frame::ArcCloseFile(h);
  EXPECT_TRUE(fs::is_regular_file(tmp.path() / "new" / "deep" / "f.bin"));
  frame::SetStatus(0);
  EXPECT_FALSE(frame::CreateOutputFile(&h, "Q:\\x\\f.bin"));
  EXPECT_EQ(frame::Status(), frame::kStatusAccessDenied);
}

TEST_F(Folders, TempNamesAreExclusive) {
  char a[frame::kPathSize], b[frame::kPathSize], c[frame::kPathSize];
  ASSERT_TRUE(frame::MakeUniqueTempName("C:\\archive.rar", a));
  ASSERT_TRUE(frame::MakeUniqueTempName("C:\\archive.rar", b));
  EXPECT_STRNE(a, b);
  EXPECT_TRUE(frame::FileExists(a));
  EXPECT_TRUE(frame::FileExists(b));
  EXPECT_EQ(std::string(a).substr(0, 3), "C:\\");
  EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".$SC");
  // A move target: nothing is there and nothing is created.
  ASSERT_TRUE(frame::MakeUniqueTempName("C:\\archive.rar", c, false));
  EXPECT_FALSE(frame::PathExists(c));
  EXPECT_STRNE(c, a);
  EXPECT_STRNE(c, b);
  EXPECT_FALSE(frame::MakeUniqueTempName("Q:\\nodrive\\x", a));

  char f1[frame::kPathSize], f2[frame::kPathSize];
  ASSERT_TRUE(frame::MakeUniqueTempFolderName("C:\\", f1));
  ASSERT_TRUE(frame::MakeUniqueTempFolderName("C:", f2));
  EXPECT_STRNE(f1, f2);
  EXPECT_TRUE(frame::DirectoryExists(f1));
  EXPECT_TRUE(frame::DirectoryExists(f2));

  char work[frame::kPathSize];
  ASSERT_TRUE(frame::MakeTempWorkFolderName(work, sizeof work));
  EXPECT_TRUE(frame::DirectoryExists(work));
  EXPECT_TRUE(frame::RemoveTempWorkFolder(work, "*.*"));
  EXPECT_FALSE(frame::MakeTempWorkFolderName(work, 4));
}

// Names in the folder that are not the given ones (temporary files left beside).
std::vector<std::string> Others(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

std::string Text(const fs::path& p) {
  auto b = zktest::ReadFile(p);
  return std::string(b.begin(), b.end());
}

bool WriteText(frame::FileReplacement& r, const std::string& s) {
  return frame::ArcWriteFile(s.data(), static_cast<std::uint32_t>(s.size()), r.Handle()) ==
         static_cast<std::int32_t>(s.size());
}

TEST_F(Folders, ReplacementPutsTheNewFileInPlaceInOneStep) {
  using frame::ReplaceKind;
  struct Case {
    const char* target;
    ReplaceKind kind;
    const char* old;       // content before, null: no file
    bool readOnly;         // the old file is read-only
    platform::Fault fault;
    int nth;               // 0: no fault
    bool discard;          // Discard instead of Commit
    ArchiveStatus status;  // after Begin and Commit
    const char* after;     // content after, null: no file
  } cases[] = {
      {"C:\\a.txt", ReplaceKind::File, "old", false, platform::Fault::Open, 0, false, 0, "new"},
      {"C:\\d\\e\\a.txt", ReplaceKind::File, nullptr, false, platform::Fault::Open, 0, false, 0, "new"},
      {"C:\\a.txt", ReplaceKind::File, "old", true, platform::Fault::Open, 0, false, 0, "new"},
      {"C:\\a.txt", ReplaceKind::File, "old", false, platform::Fault::Open, 0, true, 0, "old"},
      {"C:\\a.txt", ReplaceKind::File, "old", true, platform::Fault::Rename, 1, false, 9963, "old"},
      {"C:\\a.txt", ReplaceKind::File, "old", false, platform::Fault::Open, 1, false, 5, "old"},
      {"C:\\arc.x", ReplaceKind::Archive, "old", false, platform::Fault::Open, 0, false, 0, "new"},
      {"C:\\arc.x", ReplaceKind::Archive, "old", true, platform::Fault::Open, 0, false, 5, "old"},
      {"C:\\arc.x", ReplaceKind::Archive, "old", false, platform::Fault::Rename, 1, false, 5, "old"},
      {"C:\\arc.x", ReplaceKind::Archive, nullptr, false, platform::Fault::Open, 0, false, 2, nullptr},
      {"C:\\new.x", ReplaceKind::NewArchive, nullptr, false, platform::Fault::Open, 0, false, 0, "new"},
      {"C:\\new.x", ReplaceKind::NewArchive, "old", false, platform::Fault::Open, 0, false, 5, "old"},
      // The open archive is never the output of its own extraction.
      {"C:\\open.arc", ReplaceKind::File, "old", false, platform::Fault::Open, 0, false, 9963, "old"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << i++ << " " << c.target);
    fs::remove_all(tmp.path());
    fs::create_directories(tmp.path());
    std::string rel = std::string(c.target + 3);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    fs::path host = tmp.path() / rel;
    if (c.old) {
      zktest::WriteFile(host, std::vector<unsigned char>(c.old, c.old + 3));
      if (c.readOnly) frame::ArcSetAttributes(c.target, win::FILE_ATTRIBUTE_READONLY);
    }
    std::strcpy(frame::Arc().archivePath, "C:\\open.arc");
    frame::SetStatus(0);
    if (c.nth) platform::ArmFault(c.fault, c.nth);
    {
      frame::FileReplacement r;
      if (r.Begin(c.target, c.kind)) {
        EXPECT_TRUE(WriteText(r, "new"));
        if (c.old) {
          EXPECT_EQ(Text(host), c.old);
        }
        if (c.discard)
          r.Discard();
        else
          r.Commit();
      }
    }
    platform::ClearFaults();
    EXPECT_EQ(frame::Status(), c.status);
    if (c.after) {
      EXPECT_EQ(Text(host), c.after);
    } else {
      EXPECT_FALSE(fs::exists(host));
    }
    // Nothing beside it; a read-only file that stays keeps its attribute.
    EXPECT_TRUE(Others(host.parent_path(), {host.filename().string()}).empty());
    if (c.readOnly && c.after && std::strcmp(c.after, "old") == 0) {
      win::DWORD a = 0;
      frame::ArcGetAttributes(c.target, &a);
      EXPECT_NE(a & win::FILE_ATTRIBUTE_READONLY, 0u);
    }
    if (fs::exists(host)) frame::ArcSetAttributes(c.target, win::FILE_ATTRIBUTE_ARCHIVE);
  }
  frame::Arc().archivePath[0] = '\0';
}

TEST_F(Folders, NewFileIsMadeAtOnceOnlyWhereNothingStands) {
  struct Case {
    const char* target;
    const char* file;    // a file there before (relative, '/'), null: none
    const char* folder;  // a folder there before, null: none
    int openFault;       // nth open that fails, 0: none
    bool made;
  } cases[] = {
      {"C:\\a.txt", nullptr, nullptr, 0, true},
      {"C:\\d\\e\\a.txt", nullptr, nullptr, 0, true},  // folders made first
      {"C:\\a.txt", "a.txt", nullptr, 0, false},
      {"C:\\a.txt", nullptr, "a.txt", 0, false},
      {"C:\\f\\a.txt", "f", nullptr, 0, false},  // a file where a folder belongs
      {"C:\\a.txt", nullptr, nullptr, 1, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << i++ << " " << c.target);
    fs::remove_all(tmp.path());
    fs::create_directories(tmp.path());
    if (c.file) zktest::WriteFile(tmp.path() / c.file, std::vector<unsigned char>{'o', 'l', 'd'});
    if (c.folder) fs::create_directories(tmp.path() / c.folder);
    std::string rel = std::string(c.target + 3);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path host = tmp.path() / rel;
    frame::SetStatus(0);
    if (c.openFault) platform::ArmFault(platform::Fault::Open, c.openFault);
    frame::FileReplacement r;
    EXPECT_EQ(r.BeginNew(c.target), c.made);
    platform::ClearFaults();
    EXPECT_EQ(frame::Status(), 0);
    if (c.made) {
      EXPECT_TRUE(WriteText(r, "new"));
      EXPECT_TRUE(r.Commit());
      EXPECT_EQ(Text(host), "new");
    } else if (c.file && fs::path(c.file) == fs::path(rel)) {
      EXPECT_EQ(Text(host), "old");
    } else if (!c.folder) {
      EXPECT_FALSE(fs::exists(host));
    }
  }
  // Discarded, the new file goes again.
  fs::remove_all(tmp.path());
  fs::create_directories(tmp.path());
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.BeginNew("C:\\b.txt"));
    EXPECT_TRUE(WriteText(r, "part"));
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "b.txt"));
}

TEST_F(Folders, ReadOnlyStampedFileBesideTheTargetGoesWhenItCannotTakeThePlace) {
  zktest::WriteFile(tmp.path() / "a.txt", std::vector<unsigned char>{'o', 'l', 'd'});
  frame::SetStatus(0);
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.Begin("C:\\a.txt", frame::ReplaceKind::File));
    EXPECT_TRUE(WriteText(r, "new"));
    EXPECT_EQ(frame::ArcSetOutputStamp(r.Handle(), 0x5A2E6000u, win::FILE_ATTRIBUTE_READONLY), 0u);
    platform::ArmFault(platform::Fault::Rename, 1);
    EXPECT_FALSE(r.Commit());
    platform::ClearFaults();
  }
  EXPECT_EQ(frame::Status(), 9963);
  EXPECT_EQ(Text(tmp.path() / "a.txt"), "old");
  EXPECT_TRUE(Others(tmp.path(), {"a.txt"}).empty());
}

TEST_F(Folders, ReplacementOfAnArchiveKeepsItsAttributes) {
  zktest::WriteFile(tmp.path() / "h.arc", {1});
  frame::ArcSetAttributes("C:\\h.arc", win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_ARCHIVE);
  frame::FileReplacement r;
  ASSERT_TRUE(r.Begin("C:\\h.arc", frame::ReplaceKind::Archive));
  EXPECT_TRUE(WriteText(r, "new"));
  EXPECT_TRUE(r.Commit());
  win::DWORD a = 0;
  EXPECT_EQ(frame::ArcGetAttributes("C:\\h.arc", &a), 0u);
  EXPECT_NE(a & win::FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Text(tmp.path() / "h.arc"), "new");
}

TEST_F(Folders, StreamFileReadsWritesAndReportsShortWrites) {
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.Begin("C:\\s.txt", frame::ReplaceKind::NewArchive));
    frame::StreamFile out;
    out.Attach(r.Handle(), true);
    EXPECT_TRUE(out.Write("ab\ncd"));
    EXPECT_EQ(out.Tell(), 6);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(out.WriteStatus(), 0);
    EXPECT_TRUE(r.Commit());
  }
  EXPECT_EQ(Text(tmp.path() / "s.txt"), "ab\r\ncd");
  frame::StreamFile in;
  ASSERT_TRUE(in.OpenRead("C:\\s.txt"));
  EXPECT_EQ(in.Get(), 'a');
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 3), 3);
  EXPECT_STREQ(buf, "b\r\n");
  EXPECT_EQ(in.Tell(), 4);
  EXPECT_EQ(in.Consumed(), 4);
  ASSERT_TRUE(in.Seek(1));
  EXPECT_EQ(in.Get(), 'b');
  EXPECT_EQ(in.Size(), 6);
  in.Close();

  // A short write is a failure of the stream, status 101.
  frame::FileReplacement r;
  ASSERT_TRUE(r.Begin("C:\\t.txt", frame::ReplaceKind::NewArchive));
  frame::StreamFile out;
  out.Attach(r.Handle());
  platform::ArmFault(platform::Fault::ShortWrite, 1);
  EXPECT_TRUE(out.Write("abc"));
  EXPECT_FALSE(out.Close());
  platform::ClearFaults();
  EXPECT_EQ(out.WriteStatus(), 101);
  EXPECT_FALSE(out.Write("x"));
}

// Binary pieces of any size, buffered or written as they come, reach the file in order; a
// short write of a large piece fails the stream as well.
TEST_F(Folders, StreamFileKeepsTheOrderOfSmallAndLargePieces) {
  const struct {
    const char* what;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"large alone", {70000}},
      {"small then large", {10, 5000, 3, 4096, 4095}},
      {"large then small", {4096, 1, 65536, 2, 100000}},
      {"buffer filled by small ones", {4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000,
                                       4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 9000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string want;
    {
      frame::FileReplacement r;
      ASSERT_TRUE(r.Begin("C:\\p.bin", frame::ReplaceKind::NewArchive));
      frame::StreamFile out;
      out.Attach(r.Handle());
      for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        std::string piece(c.pieces[i], static_cast<char>('a' + i));
        piece[0] = static_cast<char>('A' + i);
        ASSERT_TRUE(out.Write(piece));
        want += piece;
        EXPECT_EQ(out.Tell(), static_cast<std::int64_t>(want.size()));
      }
      EXPECT_TRUE(out.Close());
      EXPECT_TRUE(r.Commit());
    }
    EXPECT_EQ(Text(tmp.path() / "p.bin"), want);
    fs::remove(tmp.path() / "p.bin");
  }
  frame::FileReplacement r;
  ASSERT_TRUE(r.Begin("C:\\q.bin", frame::ReplaceKind::NewArchive));
  frame::StreamFile out;
  out.Attach(r.Handle());
  platform::ArmFault(platform::Fault::ShortWrite, 1);
  EXPECT_FALSE(out.Write(std::string(8192, 'x')));
  platform::ClearFaults();
  EXPECT_EQ(out.WriteStatus(), 101);
  EXPECT_FALSE(out.Close());
}

TEST_F(Folders, RemoveTempWorkFolderKeepsLinkTargets) {
  fs::path work = tmp.path() / "work", outside = tmp.path() / "outside";
  fs::create_directories(work / "a.b" / "deep");
  fs::create_directories(work / ".cfg");
  fs::create_directories(outside);
  zktest::WriteFile(outside / "keep.txt", {1, 2, 3});
  zktest::WriteFile(work / "f.txt", {1});
  zktest::WriteFile(work / "a.b" / "deep" / "g", {2});
  zktest::WriteFile(work / ".cfg" / "h.ini", {3});
  ZK_REQUIRE_LINK(zktest::MakeDirSymlink(outside, work / "link"));
  ZK_REQUIRE_LINK(zktest::MakeDirSymlink(outside, work / "a.b" / "link.dir"));
  ZK_REQUIRE_LINK(zktest::MakeSymlink(outside / "keep.txt", work / "filelink.txt"));
  fs::permissions(work / "f.txt", fs::perms::owner_read);

  FileMaskList masks{};
  frame::SetStatus(0);
  ASSERT_TRUE(frame::AddFolderFilesToMaskList("C:\\work", "*.*", &masks));
  std::vector<std::string> found;
  for (FileMaskNode* n = masks.first; n; n = n->next) {
    char p[frame::kPathSize];
    frame::MaskNodePath(n, p);
    found.push_back(p);
  }
  frame::FreeMaskList(&masks);
  for (const std::string& p : found) EXPECT_EQ(p.find("keep.txt"), std::string::npos) << p;
  EXPECT_NE(std::find(found.begin(), found.end(), "C:\\work\\a.b\\deep\\g"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "C:\\work\\.cfg\\h.ini"), found.end());

  EXPECT_FALSE(frame::RemoveTempWorkFolder("C:\\", "*.*"));
  EXPECT_TRUE(fs::exists(work / "f.txt"));
  EXPECT_TRUE(frame::RemoveTempWorkFolder("C:\\work", "*.*"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_EQ(zktest::ReadFile(outside / "keep.txt").size(), 3u);
}

TEST_F(Folders, ForceDeleteAndWritable) {
  fs::path f = tmp.path() / "ro.txt";
  zktest::WriteFile(f, {1});
  fs::permissions(f, fs::perms::owner_read);
  EXPECT_TRUE(frame::ForceDeleteFile("C:\\ro.txt"));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_TRUE(frame::ForceDeleteFile("C:\\missing.txt"));
  zktest::WriteFile(f, {1});
  fs::permissions(f, fs::perms::owner_read);
  frame::MakeFileWritable("C:\\ro.txt");
  win::DWORD attrs = 0;
  EXPECT_EQ(frame::ArcGetAttributes("C:\\ro.txt", &attrs), 0u);
  EXPECT_EQ(attrs & win::FILE_ATTRIBUTE_READONLY, 0u);
  // A link goes, its read-only target stays as it was.
  zktest::WriteFile(tmp.path() / "target.txt", {7});
  fs::permissions(tmp.path() / "target.txt", fs::perms::owner_read);
  ZK_REQUIRE_LINK(zktest::MakeSymlink(tmp.path() / "target.txt", tmp.path() / "link.txt"));
  EXPECT_TRUE(frame::ForceDeleteFile("C:\\link.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "link.txt")));
  EXPECT_EQ(fs::status(tmp.path() / "target.txt").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(Folders, FileWrappers) {
  win::HANDLE h = frame::ArcOpenFile("C:\\w.bin", "w");
  ASSERT_TRUE(frame::IsOpenHandle(h));
  EXPECT_EQ(frame::ArcWriteFile("abcdef", 6, h), 6);
  EXPECT_EQ(frame::ArcTellFile(h), 6);
  EXPECT_EQ(frame::ArcGetFileSize(h), 6);
  std::uint32_t stamp = ((2001u - 1980) << 9 | 2 << 5 | 3) << 16 | (4 << 11 | 5 << 5 | 6);
  EXPECT_EQ(frame::ArcSetFileDosStamp(h, &stamp), 0);
  std::uint32_t back = 0;
  EXPECT_EQ(frame::ArcGetFileDosStamp(h, &back), 0);
  EXPECT_EQ(back, stamp);
  EXPECT_EQ(frame::ArcCloseFile(h), 1);
  h = frame::ArcOpenFile("C:\\w.bin", "r");
  char buf[8] = {};
  EXPECT_EQ(frame::ArcSeekFile(h, 2, 0), 2);
  EXPECT_EQ(frame::ArcReadFile(buf, 8, h), 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(frame::ArcSeekFile(h, -10, 0), -1);
  frame::ArcCloseFile(h);
  EXPECT_EQ(frame::ArcOpenFile("C:\\w.bin", "x"), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(frame::ArcOpenFile("C:\\none.bin", "v"), win::INVALID_HANDLE_VALUE);
}

TEST_F(Folders, ResetReleasesTheArchiveState) {
  zktest::WriteFile(tmp.path() / "held.arc", {1, 2});
  win::HANDLE h = frame::ArcOpenFile("C:\\held.arc", "r");
  ASSERT_TRUE(frame::IsOpenHandle(h));
  frame::Arc().archiveHandle = h;
  frame::Arc().mainComment = static_cast<char*>(std::malloc(10));
  win::HMODULE module = frame::State().module;
  EXPECT_NE(module, nullptr);
  EXPECT_FALSE(frame::IsOpenHandle(frame::ArcOpenFile("C:\\held.arc", "w")));
  frame::ResetArcState();
  EXPECT_FALSE(frame::IsOpenHandle(frame::Arc().archiveHandle));
  EXPECT_EQ(frame::Arc().mainComment, nullptr);
  EXPECT_EQ(frame::Arc().mainHeaderOffset, -1);
  frame::ResetEngineState();
  EXPECT_EQ(frame::State().module, module);
  win::HANDLE w = frame::ArcOpenFile("C:\\held.arc", "w");
  EXPECT_TRUE(frame::IsOpenHandle(w));
  frame::ArcCloseFile(w);
}

TEST_F(Folders, TempNameNeverOpensAPlantedName) {
  // The names the next two clock seconds draw are taken: one by a file, one by a link.
  win::FILETIME ft;
  win::GetSystemTimeAsFileTime(&ft);
  std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  unsigned now = static_cast<unsigned>((t - 116444736000000000ull) / 10000000ull);
  std::vector<std::string> planted;
  for (unsigned s : {now, now + 1}) {
    win::srand(s);
    planted.push_back(std::to_string(win::rand()) + ".$SC");
  }
  zktest::WriteFile(tmp.path() / planted[0], {'k', 'e', 'e', 'p'});
  if (planted[1] != planted[0]) {
    ZK_REQUIRE_LINK(zktest::MakeSymlink(tmp.path() / "victim", tmp.path() / planted[1]));
  }
  char name[frame::kPathSize];
  ASSERT_TRUE(frame::MakeUniqueTempName("C:\\a.rar", name));
  EXPECT_NE(std::string(name), "C:\\" + planted[0]);
  EXPECT_NE(std::string(name), "C:\\" + planted[1]);
  EXPECT_EQ(zktest::ReadFile(tmp.path() / planted[0]).size(), 4u);
  EXPECT_FALSE(fs::exists(tmp.path() / "victim"));
}

struct Asked {
  std::vector<std::string> log;
  std::vector<int> answers;
  std::string folderAnswer;
  win::WIN32_FIND_DATAA existing{}, replacement{};
  int Next() {
    int a = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  }
};

TEST_F(Folders, SkipAndNextVolumeQuestions) {
  Asked q;
  auto skip = [](void* u, const char* path) {
    auto* a = static_cast<Asked*>(u);
    a->log.push_back(path);
    return a->Next();
  };
  struct Row {
    bool registered;
    int answer;
    bool skipped;
    int status;
  } rows[] = {{true, 1, true, 0}, {true, 2, false, 2926}, {true, 0, false, 5}, {false, 0, false, 5}};
  for (const Row& r : rows) {
    ::SetSkipFileProc(r.registered ? &q : nullptr, r.registered ? +skip : nullptr);
    q.answers = {r.answer};
    frame::SetStatus(0);
    EXPECT_EQ(frame::AskSkipFile("C:\\gone.txt"), r.skipped);
    EXPECT_EQ(frame::Status(), r.status);
  }

  fs::create_directories(tmp.path() / "disk2");
  zktest::WriteFile(tmp.path() / "disk2" / "set.r00", {1});
  auto nextDisk = [](void* u, char* path, win::DWORD bytes, int volume, int again) {
    auto* a = static_cast<Asked*>(u);
    a->log.push_back(std::string(path) + " " + std::to_string(bytes) + " " +
                     std::to_string(volume) + " " + std::to_string(again));
    int answer = a->Next();
    if (a->log.size() == 3) std::strcpy(path, a->folderAnswer.c_str());
    return answer;
  };
  char found[frame::kPathSize];
  frame::SetStatus(0);
  EXPECT_FALSE(frame::AskNextVolume("C:\\disk1\\set.r00", 1, found));
  EXPECT_EQ(frame::Status(), frame::kStatusLastVolumeMissing);
  ::SetGetNextDiskProc(&q, nextDisk);
  q.log.clear();
  q.answers = {0, 0, 0};  // unchanged twice, then the right folder
  q.folderAnswer = "C:\\disk2";
  ASSERT_TRUE(frame::AskNextVolume("C:\\disk1\\set.r00", 1, found));
  EXPECT_STREQ(found, "C:\\disk2\\set.r00");
  EXPECT_EQ(q.log, (std::vector<std::string>{"C:\\disk1\\ 0 1 1", "C:\\disk1\\ 0 1 1",
                                             "C:\\disk1\\ 0 1 1"}));
  q.log.clear();
  q.answers = {5};
  frame::SetStatus(0);
  EXPECT_FALSE(frame::AskNextVolume("C:\\disk1\\set.r01", 2, found));
  EXPECT_EQ(frame::Status(), frame::kStatusCancelled);
  EXPECT_TRUE(frame::AskNextVolume("C:\\disk2\\set.r00", 1, found));  // present: no question
  EXPECT_EQ(q.log.size(), 1u);
}

TEST_F(Folders, ReplaceQuestionsWhenAdding) {
  Asked q;
  auto replace = [](void* u, win::WIN32_FIND_DATAA* e, win::WIN32_FIND_DATAA* n) {
    auto* a = static_cast<Asked*>(u);
    a->existing = *e;
    a->replacement = *n;
    a->log.push_back(std::string(e->cFileName) + " | " + n->cFileName);
    return a->Next();
  };
  fs::create_directories(tmp.path() / "in");
  zktest::WriteFile(tmp.path() / "in" / "a.txt", {1, 2, 3});
  ::SetInputPath("C:\\in");
  ::SetRelativePath("rel");
  ArcEntryRecord entry{};
  std::strcpy(entry.name, "rel\\a.txt");
  entry.size = 7;
  entry.dosStamp = ((2001u - 1980) << 9 | 2 << 5 | 3) << 16 | (4 << 11 | 5 << 5 | 6);
  EXPECT_EQ(frame::ConfirmReplaceEntry(&entry, "rel\\a.txt"), 0);  // no callback
  ::SetOkToReplaceProc(&q, replace);
  q.answers = {1};
  EXPECT_EQ(frame::ConfirmReplaceEntry(&entry, "rel\\a.txt"), 1);
  EXPECT_EQ(q.log.back(), "rel\\a.txt | a.txt");
  EXPECT_EQ(q.existing.nFileSizeLow, 7u);
  EXPECT_EQ(q.replacement.nFileSizeLow, 3u);
  win::FILETIME expect;
  ASSERT_TRUE(frame::DosStampToFileTime(entry.dosStamp, &expect));
  EXPECT_EQ(q.existing.ftLastWriteTime.dwLowDateTime, expect.dwLowDateTime);
  EXPECT_EQ(q.existing.ftCreationTime.dwHighDateTime, expect.dwHighDateTime);
  EXPECT_EQ(frame::ConfirmReplaceEntry(&entry, "rel\\missing.txt"), 0);
  EXPECT_EQ(q.log.size(), 1u);

  frame::AddListNode node{};
  std::strcpy(node.storedName, "rel\\a.txt");
  zktest::WriteFile(tmp.path() / "extracted.txt", {9});
  q.answers = {2};
  EXPECT_EQ(frame::ConfirmReplaceFileData("C:\\extracted.txt", &node), 2);
  EXPECT_EQ(q.existing.nFileSizeLow, 1u);
  EXPECT_EQ(q.replacement.nFileSizeLow, 3u);
  EXPECT_EQ(frame::ConfirmReplaceFileData("C:\\nothing.txt", &node), 0);
  ::arOptionsOn(arOptNoInputPath);
  char src[frame::kPathSize];
  ASSERT_TRUE(frame::SourcePathForEntry("rel\\b\\c.txt", src));
  EXPECT_STREQ(src, "b\\c.txt");
}

// --- solid order ---------------------------------------------------------------------------

std::vector<std::string> Sorted(std::initializer_list<const char*> paths) {
  frame::AddList list{};
  frame::InitAddList(&list);
  for (const char* p : paths) {
    char pair[512] = {};
    std::strcpy(pair, p);
    EXPECT_EQ(frame::AppendAddListNode(pair, &list), 1);
  }
  frame::SortAddList(&list);
  std::vector<std::string> out;
  for (frame::AddListNode* n = list.head; n; n = n->next) out.push_back(n->sourcePath);
  EXPECT_EQ(list.count, static_cast<int>(out.size()));
  EXPECT_EQ(frame::FreeAddList(&list), nullptr);
  EXPECT_EQ(list.head, nullptr);
  return out;
}

int Compare(const char* a, const char* b) {
  frame::AddListNode na{}, nb{};
  std::strcpy(na.sourcePath, a);
  std::strcpy(nb.sourcePath, b);
  const frame::AddListNode *pa = &na, *pb = &nb;
  return frame::CompareSolidOrder(&pa, &pb);
}

TEST_F(Frame, SolidOrder) {
  EXPECT_EQ(Sorted({"A.TXT", "B.EXE", "C.ZIP", "D.HLP", "E.XYZ", "F"}),
            (std::vector<std::string>{"B.EXE", "A.TXT", "C.ZIP", "F", "E.XYZ", "D.HLP"}));
  EXPECT_EQ(Sorted({"X.ZIP", "Y.EXE"}), (std::vector<std::string>{"X.ZIP", "Y.EXE"}));
  EXPECT_EQ(Sorted({"X.ZIP", "Y.EXE", "Z.TXT"}),
            (std::vector<std::string>{"Y.EXE", "Z.TXT", "X.ZIP"}));
  EXPECT_EQ(Sorted({"a.bin", "b.tpu", "c.ico", "d.txt", "e.jpeg", "f.lhx", "g.pdf"}),
            (std::vector<std::string>{"b.tpu", "a.bin", "d.txt", "c.ico", "g.pdf", "f.lhx",
                                      "e.jpeg"}));
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"SETUP.EX_", "Z.ICO", 1},       {"SETUP.EX_", "X.PDF", -1},
      {"PAGE.HTM", "PAGE.HTML", 0},    {"README", "MAKEFILE", 0},
      {"README", "A.TXT", 1},          {"a.txt", "A.TXT", 0},
      {"C:\\ONE\\LIB.DLL", "D:\\TWO\\LIB.DLL", 0}, {"A.DLL", "B.DLL", -1},
      {"X.ABCD", "X.HLP", -1},         {"X.ABC", "Y", 1},
  };
  for (const Case& c : cases) {
    int r = Compare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(Frame, PasswordAnswers) {
  struct Row {
    std::size_t length;
    int answer;
    bool ok;
  } rows[] = {{249, 1, true}, {250, 1, false}, {5, 0, false}, {5, 2, false}};
  static const Row* current;
  auto fill = [](void*, char* buf, const char*) {
    std::memset(buf, 'p', current->length);
    return current->answer;
  };
  ::SetSetCryptKeyProc(nullptr, fill);
  for (const Row& r : rows) {
    current = &r;
    frame::Arc().password[0] = '\0';
    frame::SetStatus(0);
    EXPECT_EQ(frame::EnsurePassword("e"), r.ok) << r.length << " " << r.answer;
    EXPECT_EQ(frame::Status(), r.ok ? 0 : frame::kStatusBadPassword);
    EXPECT_EQ(std::strlen(frame::Arc().password), r.ok ? r.length : 0u);
  }
}

TEST_F(Frame, AddListRefusesUnterminatedTexts) {
  frame::AddList list{};
  char pair[512];
  std::memset(pair, 'a', sizeof pair);
  pair[511] = '\0';
  frame::SetStatus(0);
  EXPECT_EQ(frame::AppendAddListNode(pair, &list), 0);
  EXPECT_EQ(frame::Status(), frame::kStatusCannotCreate);
  EXPECT_EQ(list.count, 0);
}

TEST_F(Frame, MaskListToNameList) {
  MaskList m{"C:\\base\\d\\x.txt", "C:\\base\\y"};
  frame::AddList list{};
  ASSERT_TRUE(frame::MaskListToNameList(&m.list, &list, "C:\\base"));
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.head->sourcePath, "C:\\base\\d\\x.txt");
  EXPECT_STREQ(list.head->storedName, "d\\x.txt");
  EXPECT_STREQ(list.tail->storedName, "y");
  frame::FreeAddList(&list);
}

// --- checksums -----------------------------------------------------------------------------

TEST_F(Frame, Crc32MatchesZlib) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    auto data = zktest::RandomBytes(seed * 1777, seed);
    std::uint32_t ours = frame::UpdateCrc32(0xFFFFFFFFu, data.data(), data.size()) ^ 0xFFFFFFFFu;
    EXPECT_EQ(ours, static_cast<std::uint32_t>(
                        crc32(0, data.data(), static_cast<uInt>(data.size()))));
    // Pieces give the same value as the whole.
    std::uint32_t c = 0xFFFFFFFFu;
    c = frame::UpdateCrc32(c, data.data(), 100);
    c = frame::UpdateCrc32(c, data.data() + 100, data.size() - 100);
    EXPECT_EQ(c ^ 0xFFFFFFFFu, ours);
  }
  // Every length around the wide steps' sizes (16 and 64 bytes), at every alignment, and a
  // register that is not the start value.
  const auto data = zktest::RandomBytes(1 << 20, 9);
  for (std::size_t offset = 0; offset < 4; ++offset) {
    for (std::size_t n = 0; n <= 300; ++n) {
      const auto* p = data.data() + offset;
      const std::uint32_t want = static_cast<std::uint32_t>(crc32(0x5A5A5A5Au, p, static_cast<uInt>(n)));
      EXPECT_EQ(frame::UpdateCrc32(0x5A5A5A5Au ^ 0xFFFFFFFFu, p, n) ^ 0xFFFFFFFFu, want) << offset << " " << n;
    }
  }
  EXPECT_EQ(frame::UpdateCrc32(0xFFFFFFFFu, data.data() + 3, data.size() - 3) ^ 0xFFFFFFFFu,
            static_cast<std::uint32_t>(crc32(0, data.data() + 3, static_cast<uInt>(data.size() - 3))));
  EXPECT_EQ(frame::UpdateCrc32(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(frame::UpdateCrc32(0x1234u, nullptr, 5), 0u);
  EXPECT_EQ(frame::UpdateCrc32(0x1234u, "x", 0), 0x1234u);
  EXPECT_TRUE(frame::BytesEqual("a", "b", 0));
  EXPECT_TRUE(frame::BytesEqual("abc", "abd", 2));
  EXPECT_FALSE(frame::BytesEqual("abc", "abd", 3));
}

// --- progress ------------------------------------------------------------------------------

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  int cancelAt = -1;  // answer 0 to this call (counted from 0)
};

int LogProgress(void* user, int percent, int bytes) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.emplace_back(percent, bytes);
  return static_cast<int>(log->calls.size()) - 1 == log->cancelAt ? 0 : 1;
}

TEST_F(Frame, ProgressHalvingAndCounts) {
  ProgressLog log;
  ::SetSetProgressProc(&log, LogProgress);
  frame::StartProgressItem();
  EXPECT_TRUE(frame::ReportProgress(0x1400000u, 0x2800000u));
  EXPECT_TRUE(frame::ReportProgress(0x2800000u, 0x2800000u));
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0], std::make_pair(50, 0x1400000));
  EXPECT_EQ(log.calls[1], std::make_pair(100, 0x1400000));
  // A done count far above the total still divides safely.
  frame::StartProgressItem();
  EXPECT_TRUE(frame::ReportProgress(0xFFFFFFF0u, 2));
  EXPECT_EQ(log.calls.back().first, 0);
  frame::StartProgressItem();
  EXPECT_TRUE(frame::ReportProgress(0, 0));
  EXPECT_EQ(log.calls.back(), std::make_pair(0, 0));
  log.cancelAt = static_cast<int>(log.calls.size());
  frame::SetStatus(0);
  EXPECT_FALSE(frame::ReportProgress(5, 10));
  EXPECT_EQ(frame::Status(), frame::kStatusCancelled);
  EXPECT_TRUE(frame::Arc().cancelRequested);
}

// Items past 4 GiB: the percentage from halved counts, the bytes since the last report, a new
// item counted from 0, and the cancel.
TEST_F(Frame, ItemProgressOfLargeItems) {
  ProgressLog log;
  ::SetSetProgressProc(&log, LogProgress);
  frame::ItemProgress p;
  p.Start(6LL << 30);
  EXPECT_TRUE(p.Add(3LL << 29));
  EXPECT_TRUE(p.Add((3LL << 30) - (3LL << 29) + (1 << 20)));
  p.Start(0);
  EXPECT_TRUE(p.Add(7));
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(log.calls[0].first, 25);
  EXPECT_EQ(log.calls[1].first, 50);
  EXPECT_EQ(log.calls[1].second, (3 << 29) + (1 << 20));
  EXPECT_EQ(log.calls[2], std::make_pair(0, 7));
  log.cancelAt = 3;
  frame::SetStatus(0);
  EXPECT_FALSE(p.Add(1));
  EXPECT_EQ(frame::Status(), frame::kStatusCancelled);
}

// --- summary -------------------------------------------------------------------------------

TEST_F(Frame, SummaryRules) {
  EXPECT_EQ(frame::ExtraInfoRatio(0x2800000u, 0x5000000u), 50);
  EXPECT_EQ(frame::ExtraInfoRatio(5, 0), 0);
  EXPECT_EQ(frame::ExtraInfoRatio(0xFFFFFFFFu, 1), 0);
  EXPECT_EQ(frame::ExtraInfoRatio(30, 60), 50);

  ArcFileList list{};
  frame::BuildExtraInfo(&list);
  EXPECT_EQ(frame::Arc().summary.word[9], 0);
  EXPECT_EQ(frame::Arc().summary.word[12], 0);

  struct Rec {
    int version, host;
    std::uint32_t packed, size;
    int encrypted, commentLength;
  } recs[] = {{15, 0, 10, 20, 0, 0}, {20, 3, 10, 20, 1, 4}};
  for (const Rec& r : recs) {
    ArcEntryRecord* e = frame::AppendEntryRecord(&list);
    e->version = r.version;
    e->hostOs = r.host;
    e->packedSize = r.packed;
    e->size = r.size;
    e->encrypted = r.encrypted;
    e->commentLength = r.commentLength;
  }
  frame::Arc().solid = true;
  frame::BuildExtraInfo(&list);
  const std::int32_t* w = frame::Arc().summary.word;
  std::vector<std::int32_t> got(w, w + 13);
  EXPECT_EQ(got, (std::vector<std::int32_t>{4, 2, 5, 64, 2, 0, 1, 1, 5, 2, 20, 40, 50}));
  EXPECT_EQ(list.first->hostOs, 1);
  list.last->version = 15;
  frame::BuildExtraInfo(&list);
  EXPECT_EQ(w[0], 5);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 5);
  frame::FreeEntryList(&list);
  frame::ResetExtraInfo();
  EXPECT_EQ(w[22], -1);
  frame::UseEngineDef(&kDefC);
  frame::ResetExtraInfo();
  EXPECT_EQ(w[0], 0);
}

TEST_F(Frame, DescriptorsFollowTheOpenArchive) {
  frame::EngineDef def = frame::kEngine;
  def.desc[0] = {{2047, 20, 2, 64, 1024, 7, 20, 64, 0, 1}};
  def.desc[1] = {{2047, 15, 1, 32, 32, 5, 15, 32, 0, 1}};
  def.descFromArchive = true;
  frame::UseEngineDef(&def);
  frame::Arc().version = 15;
  frame::Arc().dictionaryKb = 256;
  frame::Arc().solid = true;
  ArcerDesc d{};
  ::GetArcerDesc(&d);
  EXPECT_EQ(d.word[1], 15);
  EXPECT_EQ(d.word[7], 256);
  EXPECT_EQ(d.word[8], 0);
  EXPECT_EQ(frame::State().arcerSettings[0].word[8], 4);
  EXPECT_EQ(frame::State().arcerSettings[1].word[8], 4);
  EXPECT_EQ(::GetArcerVerDesc(20, &d), 0);
  EXPECT_EQ(d.word[8], 4);
  EXPECT_EQ(d.word[7], 256);
  EXPECT_EQ(::GetArcerVerDesc(15, &d), 0);
  EXPECT_EQ(d.word[8], 0);
  EXPECT_EQ(d.word[7], 32);
  ArcerDesc in = {{9, 9, 9, 9, 9, 9, 15, 32, 4, 3}};
  frame::ZeroArcerSettings();
  ::SetArcerStats(&in);
  const std::int32_t* w = frame::State().arcerSettings[0].word;
  EXPECT_EQ(std::vector<std::int32_t>(w, w + 10),
            (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 15, 32, 4, 3}));
  EXPECT_EQ(::SetArcerVerStats(15, &in), 0);
  EXPECT_EQ(frame::State().arcerSettings[1].word[9], 3);
}

// --- family-B string helpers ---------------------------------------------------------------

TEST_F(Frame, FamilyBStringHelpers) {
  EXPECT_EQ(frame::CharPos('a', ""), 255);
  EXPECT_EQ(frame::CharPos('c', "abc"), 2);
  char text[257] = "abcdef";
  frame::InsertString("XY", text, 2);
  EXPECT_STREQ(text, "abXYcdef");
  frame::InsertString("", text, 0);
  EXPECT_STREQ(text, "abXYcdef");
  std::string full(256, 'z');
  std::strcpy(text, full.c_str());
  frame::InsertString("Q", text, 0);
  EXPECT_EQ(std::strlen(text), 256u);
  EXPECT_EQ(text[0], 'Q');
  frame::DeleteSubstring(text, 1, 300);
  EXPECT_STREQ(text, "Q");
  char out[257];
  frame::CopySubstring("abcdef", 4, 10, out);
  EXPECT_STREQ(out, "ef");
  frame::CopySubstring("abcdef", 9, 1, out);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(frame::ExtractFileName("C:\\a\\b.txt", out), "b.txt");
  EXPECT_STREQ(frame::ExtractFileName("C:b.txt", out), "b.txt");
  char rest[frame::kPathSize], root[frame::kPathSize];
  EXPECT_TRUE(frame::SplitUncRoot("\\\\srv\\share\\d\\f", rest, root));
  EXPECT_STREQ(root, "\\\\srv\\share\\");
  EXPECT_STREQ(rest, "d\\f");
  EXPECT_FALSE(frame::SplitUncRoot("C:\\d", rest, root));
  EXPECT_STREQ(rest, "C:\\d");
  frame::UseEngineDef(&kDefB);
  char up[16];
  EXPECT_STREQ(frame::StrUpperCopy("a\xE4z", up), "A\xE4Z");
  frame::UseEngineDef(nullptr);
  EXPECT_STREQ(frame::StrUpperCopy("a\xE4z", up), "A\xC4Z");
}

}  // namespace

#ifndef _WIN32
#include "zk_in_child.h"

using zktest::InChild;

// An extracted file made under a free name has no name until its Commit: a kill on the way
// leaves nothing there, and a file that took the name meanwhile is never replaced.
TEST_F(Folders, NewFileTakesItsNameOnlyWhenComplete) {
  frame::SetStatus(0);
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.BeginNew("C:\\n.txt"));
    EXPECT_TRUE(WriteText(r, "complete"));
    EXPECT_FALSE(fs::exists(tmp.path() / "n.txt"));
    EXPECT_TRUE(r.Commit());
  }
  EXPECT_EQ(Text(tmp.path() / "n.txt"), "complete");
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.BeginNew("C:\\m.txt"));
    EXPECT_TRUE(WriteText(r, "late"));
    zktest::WriteFile(tmp.path() / "m.txt", std::vector<unsigned char>{'f', 'i', 'r', 's', 't'});
    EXPECT_FALSE(r.Commit());
    EXPECT_EQ(frame::Status(), 9963);
  }
  EXPECT_EQ(Text(tmp.path() / "m.txt"), "first");
  // A writer that lets go of the handle to go on by the name: the name comes with Close.
  frame::SetStatus(0);
  {
    frame::FileReplacement r;
    ASSERT_TRUE(r.BeginNew("C:\\c.txt"));
    EXPECT_TRUE(WriteText(r, "closed"));
    r.Close();
    EXPECT_EQ(Text(tmp.path() / "c.txt"), "closed");
    EXPECT_TRUE(r.Commit());
  }
  EXPECT_EQ(Text(tmp.path() / "c.txt"), "closed");
  EXPECT_TRUE(Others(tmp.path(), {"n.txt", "m.txt", "c.txt"}).empty());
}

// A change of an archive holds its claim: a second change from another process is refused
// (status 5) and leaves the archive and its folder as they were; so is a change of an archive
// that was changed since it was opened.
TEST_F(Folders, ChangesOfOneArchiveRunOneAtATime) {
  zktest::WriteFile(tmp.path() / "arc.x", std::vector<unsigned char>{'o', 'l', 'd'});
  {
    InChild other([] {
      static frame::FileReplacement held;
      return held.Begin("C:\\arc.x", frame::ReplaceKind::Archive);
    });
    ASSERT_TRUE(other.answer());
    frame::SetStatus(0);
    frame::FileReplacement r;
    EXPECT_FALSE(r.Begin("C:\\arc.x", frame::ReplaceKind::Archive));
    EXPECT_EQ(frame::Status(), 5);
    frame::ArchiveClaim claim;
    EXPECT_FALSE(claim.Take("C:\\arc.x"));
  }
  EXPECT_EQ(Text(tmp.path() / "arc.x"), "old");
  // The other process is gone: its work file was left, and the next change removes it.
  ASSERT_EQ(Others(tmp.path(), {"arc.x"}).size(), 1u);
  frame::SetStatus(0);
  {
    frame::ArchiveClaim outer;  // the export's claim, which the replacement joins
    ASSERT_TRUE(outer.Take("C:\\arc.x"));
    frame::FileReplacement r;
    ASSERT_TRUE(r.Begin("C:\\arc.x", frame::ReplaceKind::Archive));
    const std::string work = std::strrchr(r.TempPath(), '\\') + 1;
    EXPECT_TRUE(Others(tmp.path(), {"arc.x", work}).empty()) << r.TempPath();
    EXPECT_TRUE(WriteText(r, "new"));
    EXPECT_TRUE(r.Commit());
    // The new archive holds the claim's lock from the moment it is in place.
    InChild other([] {
      win::HANDLE h = win::CreateFileA("C:\\arc.x", win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                       nullptr, win::OPEN_EXISTING, 0, nullptr);
      return h != win::INVALID_HANDLE_VALUE && win::LockFile(h, 0, 0x7FF00000, 1, 0);
    });
    EXPECT_FALSE(other.answer());
  }
  EXPECT_EQ(Text(tmp.path() / "arc.x"), "new");
  // Changed since it was opened.
  frame::NoteOpenedArchive("C:\\arc.x");
  zktest::WriteFile(tmp.path() / "arc.x", std::vector<unsigned char>{'o', 't', 'h', 'e', 'r'});
  frame::SetStatus(0);
  {
    frame::FileReplacement r;
    EXPECT_FALSE(r.Begin("C:\\arc.x", frame::ReplaceKind::Archive));
    EXPECT_EQ(frame::Status(), 5);
  }
  frame::NoteOpenedArchive(nullptr);
  EXPECT_EQ(Text(tmp.path() / "arc.x"), "other");
  EXPECT_TRUE(Others(tmp.path(), {"arc.x"}).empty());
}

// Work files of ended changes go; one still open, and names of others, stay.
TEST_F(Folders, StaleWorkFilesAreRemoved) {
  for (const char* name : {"123.$SC", "45.$SC", "9.$CT", "x1.$SC", "123456789.$SC", "77.$SCX"})
    zktest::WriteFile(tmp.path() / name, std::vector<unsigned char>{'w'});
  fs::create_directories(tmp.path() / "88.$SC");
  win::HANDLE held = win::CreateFileA("C:\\45.$SC", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, win::INVALID_HANDLE_VALUE);
  frame::RemoveStaleWorkFiles("C:\\arc.x", ".$CT");
  win::CloseHandle(held);
  EXPECT_TRUE(Others(tmp.path(), {"45.$SC", "x1.$SC", "123456789.$SC", "77.$SCX", "88.$SC"}).empty());
  EXPECT_FALSE(fs::exists(tmp.path() / "123.$SC"));
  EXPECT_FALSE(fs::exists(tmp.path() / "9.$CT"));
}

// A work folder is held while its process lives; one left by an ended process goes with the
// next work folder that is made.
TEST_F(Folders, WorkFoldersOfEndedProcessesAreRemoved) {
  const fs::path temp = tmp.path() / "temp";
  fs::create_directories(temp);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedText = saved ? saved : "";
  setenv("TMPDIR", temp.c_str(), 1);
  char live[frame::kPathSize] = {};
  {
    InChild ended([] {
      char folder[frame::kPathSize];
      return frame::MakeTempWorkFolderName(folder, sizeof folder);
    });
    ASSERT_TRUE(ended.answer());
  }
  // The ended one's folder, with a file in it, beside a folder of the same kind of name that is
  // none of ours.
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(temp))
    if (e.is_directory()) folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u);
  zktest::WriteFile(folders[0] / "part.bin", std::vector<unsigned char>{'p'});
  fs::create_directories(temp / "4711");
  ASSERT_TRUE(frame::MakeTempWorkFolderName(live, sizeof live));
  // (The new folder may have drawn the ended one's number.)
  EXPECT_FALSE(fs::exists(folders[0] / "part.bin"));
  EXPECT_TRUE(fs::exists(temp / "4711"));
  EXPECT_TRUE(frame::DirectoryExists(live));
  {
    // Ours is in use for another process.
    InChild other([] {
      char folder[frame::kPathSize];
      return frame::MakeTempWorkFolderName(folder, sizeof folder);
    });
    EXPECT_TRUE(other.answer());
    EXPECT_TRUE(frame::DirectoryExists(live));
  }
  EXPECT_TRUE(frame::RemoveTempWorkFolder(live, "*.*"));
  if (saved)
    setenv("TMPDIR", savedText.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(temp)) left.push_back(e.path().filename().string());
  // The other process's folder and holder (ended now) and the foreign folder.
  EXPECT_EQ(left.size(), 3u);
}
#endif  // !_WIN32
