// Every door of the encryption front end that wipes its sources after encrypting them, with
// every choice of subfolders, kept folders and deleting, over a real tree: what is gone from
// the disk is in the archive (read back by a fresh client through the control and Custra) with
// its bytes, all else is unchanged.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "../../archiver/tests/source_tree.h"
#include "VlrWizard.h"
#include "vlr_test_util.h"

// custra_reader.cpp
unsigned CustraUnpack(const std::string& container, const std::string& folder, const char* password);

namespace {

namespace fs = std::filesystem;
using sourcetree::SourceTree;

struct DoorRun {
  CVlrArchivClient& client;
  SourceTree& tree;
  CStringArray files;
  std::string archive;
  bool subfolders, keep, wipe;
  zkui::Robot& robot;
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
  bool volumes = false;  // a self-extractor cut into volumes (the tree gets a large file)
};

BOOL ByDialog(DoorRun& r, bool sfx) {
  const std::string name = r.archive;
  r.robot.WaitFor(IDC_VLR_ENC_NAME).Check(IDC_VLR_ENC_VOLUMES, sfx).Then([name](HWND w) {
    ::SetDlgItemTextA(w, IDC_VLR_ENC_NAME, name.c_str());
    return true;
  });
  r.robot.Type(IDC_VLR_ENC_PASSWORD, "Kennwort").Check(IDC_VLR_ENC_RETAIN, r.keep);
  r.robot.Check(IDC_VLR_ENC_DELETE, r.wipe).Click(IDOK);
  r.robot.WaitFor(IDC_VLR_CONFIRM_PASSWORD).Type(IDC_VLR_CONFIRM_PASSWORD, "Kennwort").Click(IDOK);
  r.Start();
  return r.client.EncryptDialog(r.files, nullptr, kVlrEncryptNoReopen);
}

BOOL ByWizardDriver(DoorRun& r, bool sfx, int volumeSize = 0) {
  CVlrDlgWizSheet sheet(&r.client, kVlrEncryptNoReopen, nullptr);
  sheet.m_files.Append(r.files);
  sheet.m_strName = r.archive.c_str();
  sheet.m_bNewArchive = TRUE;
  sheet.m_bSelfExtractor = sfx;
  sheet.m_nSfxVolumeSize = volumeSize;
  sheet.m_bIncludeFolders = r.subfolders;
  sheet.m_bRetainStructure = r.keep;
  sheet.m_bDeleteSources = r.wipe;
  sheet.m_strPassword = "Kennwort";
  r.Start();
  return r.client.RunEncrypt(&sheet, kVlrEncryptNoReopen);
}

const Door kDoors[] = {
    {"encrypt dialog", false, false, [](DoorRun& r) { return ByDialog(r, false); }},
    {"encrypt dialog, self-extractor", false, true, [](DoorRun& r) { return ByDialog(r, true); }},
    {"encryption wizard", true, false, [](DoorRun& r) { return ByWizardDriver(r, false); }},
    {"encryption wizard, self-extractor", true, true, [](DoorRun& r) { return ByWizardDriver(r, true); }},
    // Pieces of 362,496 bytes: the read-back reads the whole set.
    {"encryption wizard, self-extractor in volumes", true, true, [](DoorRun& r) { return ByWizardDriver(r, true, 1); },
     true},
};

class WipeSources : public VlrControlTest {};

// The pieces of the set (x.exe, x.ex2 ...) joined into one file, each after the first without
// its 28-byte marker; the first piece alone when there is no second.
std::string Joined(const std::string& first, const fs::path& folder, int& pieces) {
  const fs::path stem = fs::path(first).replace_extension();
  auto piece = [&](int k) { return stem.string() + (k == 1 ? std::string(".exe") : ".ex" + std::to_string(k)); };
  std::vector<unsigned char> joined;
  for (pieces = 0; fs::exists(piece(pieces + 1)); ++pieces) {
    const auto bytes = zktest::ReadFile(piece(pieces + 1));
    joined.insert(joined.end(), bytes.begin() + (pieces == 0 ? 0 : std::min<std::size_t>(28, bytes.size())), bytes.end());
  }
  if (pieces < 2) return first;
  zktest::WriteFile(folder / "joined.exe", joined);
  return (folder / "joined.exe").string();
}

// With a file Custra passes over (its name ends in '.'), once per door with subfolders and kept
// folders: the run answers failure, also when it wipes nothing.
TEST_F(WipeSources, EveryDoorWipesOnlyWhatTheArchiveHolds) {
  using sourcetree::Fault;
  for (const Door& door : kDoors) {
    for (const bool subfolders : {false, true}) {
      if (!door.choosesSubfolders && !subfolders) continue;
      for (const bool keep : {false, true}) {
        for (const bool wipe : {false, true}) {
          for (const Fault fault : {Fault::Held, Fault::None, Fault::Unreachable}) {
          if (fault == Fault::Unreachable && !(subfolders && keep)) continue;
          const bool held = fault == Fault::Held;
          const std::string what = std::string(door.name) + (subfolders ? ", subfolders" : "") +
                                   (keep ? ", kept folders" : "") + (wipe ? ", wipe" : "") +
                                   (held ? ", a file held open" : "") +
                                   (fault == Fault::Unreachable ? ", a file passed over" : "");
          zktest::TempDir dir;
          SourceTree tree(dir.path() / "t", fault, door.volumes ? 400000 : 0);
          fs::create_directories(dir.path() / "out");
          CVlrArchivClient client(0);
          ASSERT_TRUE(client.CreateControl());
          client.m_strEncryptFolder = (dir.path() / "out").string().c_str();
          zkui::Robot robot(60000);
          robot.StepsOnBoxes();
          const std::string archive = (dir.path() / "out" / (door.sfx ? "x.exe" : "x.vlr")).string();
          DoorRun r{client, tree, {}, archive, subfolders, keep, wipe, robot};
          for (const auto& f : tree.Selection()) r.files.Add(f.c_str());
          if (held) {
            tree.Lock();
            ASSERT_TRUE(tree.Locked()) << what;
          }
          const BOOL result = door.run(r);
          tree.Unlock();
          std::string boxes;
          for (const auto& b : tree.Boxes()) boxes += " [" + b + "]";
          // A source Custra cannot read fails the whole run: it answers failure and nothing is
          // wiped. One it passes over fails the run too; the others go.
          if (held) {
            EXPECT_TRUE(tree.Changed()) << what << ": no box for the file held open";
          }
          EXPECT_EQ(result, fault == Fault::None ? TRUE : FALSE) << what << " " << robot.Report() << boxes;
          const fs::path listedFolder = dir.path() / "listed";
          int pieces = 0;
          const std::string whole = door.sfx ? Joined(archive, dir.path(), pieces) : archive;
          if (!held || fs::exists(archive)) {
            EXPECT_EQ(CustraUnpack(whole, listedFolder.string(), "Kennwort"), 0u) << what;
          }
          if (!held) {
            EXPECT_EQ(pieces > 1, door.volumes) << what << ": " << pieces << " pieces";
          }
          const auto listed = sourcetree::FilesBelow(listedFolder);
          if (!held) {
            EXPECT_FALSE(listed.empty()) << what;
          }
          EXPECT_EQ(listed.count("Data/Sub/u."), 0u) << what;
          tree.ExpectOnlyArchivedGone(listed, keep, wipe, door.sfx, what + boxes);
          }
        }
      }
    }
  }
}

}  // namespace
