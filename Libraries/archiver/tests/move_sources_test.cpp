// Every door of the archiver front end that deletes its sources after compressing them, with
// every choice of subfolders, kept folders and moving, over a real tree: what is gone from the
// disk is in the archive (listed and unpacked by the peer) with its bytes, all else is unchanged.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "Kmp3ArchivClient.h"
#include "Kmp3FileLists.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "Kmp3Wizard.h"
#include "ctl_test_util.h"
#include "kvx_test_host.h"
#include "source_tree.h"
#include "ui_harness.h"

namespace {

namespace fs = std::filesystem;
using sourcetree::SourceTree;

// The edit of the control's password question.
constexpr int kPasswordQuestionEdit = 2402;

// One run through a door.
struct DoorRun {
  CKmp3ArchivClient& client;
  SourceTree& tree;
  CStringArray files;
  fs::path out;  // the folder the archive goes to
  bool subfolders, keep, move;
  zkui::Robot& robot;
  // After the door's dialog steps: every box answered, then the robot runs.
  void Start() {
    robot.Then(tree.AnswerBoxes());
    robot.Start();
  }
};

struct Door {
  const char* name;
  bool choosesSubfolders;  // the dialog always includes them
  bool sfx;
  std::function<BOOL(DoorRun&)> run;
  const char* password = nullptr;  // the ZIP password the door gives
  bool volumes = false;            // a self-extractor cut into volumes (the tree gets a large file)
};

void SaveCompressChoices(const DoorRun& r) {
  g_kmp3Settings.Load();
  g_kmp3Settings.m_nFormat = 1;
  g_kmp3Settings.m_bIncludeFolders = r.subfolders;
  g_kmp3Settings.m_bRetainFolders = r.keep;
  g_kmp3Settings.m_bMoveFiles = 0;
  g_kmp3Settings.m_bMultiVolume = 0;
  g_kmp3Settings.m_nSfxVolumeSize = 0;
  g_kmp3Settings.SaveAll();
}

BOOL ByDialog(DoorRun& r, bool sfx) {
  SaveCompressChoices(r);
  r.client.m_strCompressFolder = r.out.string().c_str();
  const std::string name = (r.out / (sfx ? "x.exe" : "x.zip")).string();
  r.robot.WaitFor(IDC_KMP3_CMP_NAME).Check(IDC_KMP3_CMP_SFX, sfx).Then([name](HWND w) {
    ::SetDlgItemTextA(w, IDC_KMP3_CMP_NAME, name.c_str());
    return true;
  });
  r.robot.Check(IDC_KMP3_CMP_RETAIN, r.keep).Check(IDC_KMP3_CMP_DELETE, r.move).Click(IDOK);
  r.Start();
  return r.client.CompressByDialog(r.files, "", 0);
}

BOOL ByRequest(DoorRun& r, int flags, bool sfx, const char* password = "", int volumeSize = 0) {
  CompressRequest job;
  job.strPassword = password;
  job.nVolumeSize = volumeSize;
  job.nFlags = flags | 4 | 8 | (r.subfolders ? 0 : 1);
  job.files.Append(r.files);
  job.strArchivName = (r.out / (sfx ? "x.exe" : "x.zip")).string().c_str();
  job.bRetainFolders = r.keep;
  job.bMoveFiles = r.move;
  job.bSfx = sfx;
  r.Start();
  return r.client.CompressWithOptions(job);
}

BOOL ByWizardDriver(DoorRun& r, bool sfx) {
  CKmp3DlgWizSheet sheet(&r.client, nullptr, 0);
  sheet.m_files.Append(r.files);
  // The wizard's name page gives a self-extractor its extension.
  sheet.m_strArchivName = (r.out / (sfx ? "x.exe" : "x.zip")).string().c_str();
  sheet.m_nFormat = 1;
  sheet.m_bSfx = sfx;
  sheet.m_nVolumeSize = 0;
  sheet.m_bNewArchive = 1;
  sheet.m_bIncludeFolders = r.subfolders;
  sheet.m_bRetainFolders = r.keep;
  sheet.m_bMoveFiles = r.move;
  sheet.m_strPassword.Empty();
  r.Start();
  return r.client.RunCompress(&sheet);
}

const Door kDoors[] = {
    {"compress dialog", false, false, [](DoorRun& r) { return ByDialog(r, false); }},
    {"compress dialog, self-extractor", false, true, [](DoorRun& r) { return ByDialog(r, true); }},
    {"request with progress", true, false, [](DoorRun& r) { return ByRequest(r, 0, false); }},
    {"request without progress", true, false, [](DoorRun& r) { return ByRequest(r, 2, false); }},
    {"request, self-extractor", true, true, [](DoorRun& r) { return ByRequest(r, 2, true); }},
    // The read-back takes the password given: it never asks again.
    {"request with a password", true, false, [](DoorRun& r) { return ByRequest(r, 2, false, "Kennwort"); },
     "Kennwort"},
    // Pieces of 362,496 bytes: the read-back reads the whole set.
    {"request, self-extractor in volumes", true, true, [](DoorRun& r) { return ByRequest(r, 2, true, "", 1); },
     nullptr, true},
    {"wizard without showing it", true, false,
     [](DoorRun& r) {
       SaveCompressChoices(r);
       r.client.m_strCompressFolder = r.out.string().c_str();
       r.Start();
       return r.client.CompressByWizard(r.files, "", 4 | (r.move ? 1 : 0));
     }},
    {"wizard driver", true, false, [](DoorRun& r) { return ByWizardDriver(r, false); }},
    {"wizard driver, self-extractor", true, true, [](DoorRun& r) { return ByWizardDriver(r, true); }},
};

class MoveSources : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  void SetUp() override {
    ComApartment::SetUp();
    ASSERT_TRUE(host.Make());
    app.m_pMainWnd = &host;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    host.DestroyWindow();
    ComApartment::TearDown();
  }
  CWinApp app{"Kompra-Test"};
  kvxtest::CHostWindow host;
};

// The one archive the run wrote into the folder, unpacked by the peer; the pieces of a volume
// set (x.exe, x.ex2 ...) are joined for it, each after the first without its 28-byte marker.
std::map<std::string, std::string> Unpacked(const fs::path& out, std::string& archive, const char* password = nullptr,
                                            int* pieces = nullptr) {
  archive.clear();
  std::vector<unsigned char> joined;
  int count = 0;
  auto piece = [&](int k) { return out / (k == 1 ? std::string("x.exe") : "x.ex" + std::to_string(k)); };
  for (; fs::exists(piece(count + 1)); ++count) {
    const auto bytes = zktest::ReadFile(piece(count + 1));
    joined.insert(joined.end(), bytes.begin() + (count == 0 ? 0 : std::min<std::size_t>(28, bytes.size())), bytes.end());
  }
  if (pieces) *pieces = count;
  if (count > 1) {
    zktest::WriteFile(out / "peer-joined.exe", joined);
    archive = "peer-joined.exe";
  } else {
    for (auto& e : fs::directory_iterator(out))
      if (e.is_regular_file() && e.path().filename().string().rfind("peer", 0) != 0)
        archive = e.path().filename().string();
  }
  if (archive.empty()) return {};
  // unzip answers 1 for the program in front of a self-extractor's archive.
  const std::string key = password ? std::string(" -P '") + password + "'" : std::string();
  const int rc = ctltest::RunPeer("unzip -qo" + key + " '" + archive + "' -d listed", out);
  EXPECT_LE(rc, 1) << archive;
  return sourcetree::FilesBelow(out / "listed");
}

// With a file the engine passes over (its name ends in '.'), once per door with subfolders and
// kept folders: the run answers failure, also when it deletes nothing.
TEST_F(MoveSources, EveryDoorDeletesOnlyWhatTheArchiveHolds) {
  using sourcetree::Fault;
  for (const Door& door : kDoors) {
    for (const bool subfolders : {false, true}) {
      if (!door.choosesSubfolders && !subfolders) continue;
      for (const bool keep : {false, true}) {
        for (const bool move : {false, true}) {
          for (const Fault fault : {Fault::Held, Fault::None, Fault::Unreachable}) {
          if (fault == Fault::Unreachable && !(subfolders && keep)) continue;
          const std::string what = std::string(door.name) + (subfolders ? ", subfolders" : "") +
                                   (keep ? ", kept folders" : "") + (move ? ", move" : "") +
                                   (fault == Fault::Held ? ", a file held open" : "") +
                                   (fault == Fault::Unreachable ? ", a file passed over" : "");
          zktest::TempDir dir;
          SourceTree tree(dir.path() / "t", fault, door.volumes ? 400000 : 0);
          tree.CancelQuestionsWith(kPasswordQuestionEdit);
          const fs::path out = dir.path() / "out";
          fs::create_directories(out);
          CKmp3ArchivClient client(0);
          ASSERT_TRUE(client.CreateControl());
          zkui::Robot robot(60000);
          robot.StepsOnBoxes();
          DoorRun r{client, tree, {}, out, subfolders, keep, move, robot};
          for (const auto& f : tree.Selection()) r.files.Add(f.c_str());
          if (fault == Fault::Held) {
            tree.Lock();
            ASSERT_TRUE(tree.Locked()) << what;
          }
          const BOOL result = door.run(r);
          tree.Unlock();
          std::string boxes;
          for (const auto& b : tree.Boxes()) boxes += " [" + b + "]";
          // A source the engine cannot read fails the whole run: it answers failure and
          // nothing is deleted. One it passes over fails the run too; the others go.
          if (fault != Fault::None) {
            EXPECT_TRUE(tree.Changed()) << what << ": no box for the file";
          }
          EXPECT_TRUE(tree.Cancelled().empty()) << what << ": a password question came";
          EXPECT_EQ(result, fault == Fault::None ? TRUE : FALSE) << what << " " << robot.Report() << boxes;
          std::string archive;
          int pieces = 0;
          const auto listed = Unpacked(out, archive, door.password, &pieces);
          if (fault != Fault::Held) {
            EXPECT_FALSE(listed.empty()) << what;
            EXPECT_EQ(pieces > 1, door.volumes) << what << ": " << pieces << " pieces";
          }
          EXPECT_EQ(listed.count("Data/Sub/u."), 0u) << what;
          tree.ExpectOnlyArchivedGone(listed, keep, move, door.sfx, what + " (" + archive + ")" + boxes);
          }
        }
      }
    }
  }
}

// A backup run over the tree: the engine cannot read the file held open, so the run answers
// failure; what an archive holds is the files' bytes, and nothing on the disk changed. (Only the
// files it holds lose the archive attribute. That is not looked at here: Wine reports the
// attribute for every plain file whatever SetFileAttributes was given, and keeps only the hidden
// and system attributes in the file's "user.DOSATTRIB" extended attribute.)
TEST_F(MoveSources, ABackupWithAFileItCannotReadAnswersFailure) {
  zktest::TempDir dir;
  SourceTree tree(dir.path() / "t", sourcetree::Fault::Held);
  fs::create_directories(dir.path() / "out");
  Kmp3BackupSet set;
  set.strArchive = (dir.path() / "out" / "sicherung.exe").string().c_str();
  for (const auto& f : tree.Selection()) set.files.Add(f.c_str());
  set.bIncludeSubfolders = 1;
  set.nMethod = 0;
  const std::string setPath = (dir.path() / "Sicherung.kbs").string();
  ASSERT_TRUE(Kmp3WriteBackupSet(setPath.c_str(), set));
  CKmp3ArchivClient client(0);
  ASSERT_TRUE(client.CreateControl());
  zkui::Robot robot(60000);
  robot.StepsOnBoxes();
  robot.Then(tree.AnswerBoxes());
  robot.Start();
  tree.Lock();
  EXPECT_FALSE(client.RunBackupSet(setPath.c_str()));
  tree.Unlock();
  EXPECT_TRUE(tree.Changed());
  std::string archive;
  const auto listed = Unpacked(dir.path() / "out", archive);
  EXPECT_EQ(listed.count("Data/lock.txt"), 0u);
  tree.ExpectOnlyArchivedGone(listed, true, false, true, "backup");
}

}  // namespace
