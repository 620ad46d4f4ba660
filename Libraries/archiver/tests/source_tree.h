// The sources of runs that delete or wipe what they put into an archive, and the check of the
// disk against what the archive holds afterwards: the archiver's and the encryption front ends'
// door tests share them.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ui_harness.h"
#include "zk_test.h"

namespace sourcetree {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  const auto bytes = zktest::ReadFile(p);
  return std::string(bytes.begin(), bytes.end());
}

// What goes wrong in a run: nothing, a file held open (no engine can read it: the engines
// refuse the whole run), or a file that only its folder's listing shows (its name ends in '.',
// which every path but a verbatim one loses: the engines pass it over and go on).
enum class Fault { None, Held, Unreachable };

// Data holds files, a read-only one, one that changes during the run (when the engine's first
// box comes up), one held open without sharing when the fault asks, and Sub with the folder
// Deep (and the unreachable "u." when the fault asks); the sibling Data2 (its name starts with
// Data's) holds Sub and a file that is not chosen; Data\b.txt is not chosen either.
class SourceTree {
 public:
  // large: Data\Sub also holds big.bin of that many bytes that do not compress.
  explicit SourceTree(const fs::path& root, Fault fault = Fault::None, std::size_t large = 0)
      : root_(root), fault_(fault) {
    unsigned seed = 1;
    for (const char* rel : {"Data/a.txt", "Data/b.txt", "Data/ro.txt", "Data/chg.txt", "Data/lock.txt",
                            "Data/Sub/c.txt", "Data/Sub/Deep/d.txt", "Data2/Sub/s2.txt", "Data2/e.txt", "Data/Sub/u.",
                            "Data/Sub/big.bin"}) {
      const std::string name = rel;
      if ((name == "Data/Sub/u." && fault != Fault::Unreachable) || (name == "Data/Sub/big.bin" && large == 0)) continue;
      const auto bytes = zktest::RandomBytes(name == "Data/Sub/big.bin" ? large : 200 + 37 * seed, seed);
      ++seed;
      fs::create_directories((root_ / rel).parent_path());
      HANDLE f = ::CreateFileA(Verbatim(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      EXPECT_TRUE(f != INVALID_HANDLE_VALUE && ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                            nullptr) && written == bytes.size())
          << rel;
      if (f != INVALID_HANDLE_VALUE) ::CloseHandle(f);
      files_[rel] = std::string(bytes.begin(), bytes.end());
    }
    ::SetFileAttributesA(Path("Data/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  ~SourceTree() {
    Unlock();
    ::SetFileAttributesA(Path("Data/ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  SourceTree(const SourceTree&) = delete;
  SourceTree& operator=(const SourceTree&) = delete;

  std::string Path(const std::string& rel) const {
    std::string p = (root_ / rel).string();
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  // The path the system takes as it is, a name ending in '.' too.
  std::string Verbatim(const std::string& rel) const { return "\\\\?\\" + Path(rel); }
  bool OnDisk(const std::string& rel) const {
    const DWORD a = ::GetFileAttributesA(Verbatim(rel).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  std::string Bytes(const std::string& rel) const {
    std::string bytes;
    HANDLE f = ::CreateFileA(Verbatim(rel).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(f);
    return bytes;
  }
  // The chosen files and folders, the first a file of Data (its folder is the base without
  // kept folders; Data2's folder then lies outside it); with a held file, that one too.
  std::vector<std::string> Selection() const {
    std::vector<std::string> chosen = {Path("Data/a.txt"), Path("Data2/Sub"), Path("Data/Sub"), Path("Data/ro.txt"),
                                       Path("Data/chg.txt")};
    if (fault_ == Fault::Held) chosen.push_back(Path("Data/lock.txt"));
    return chosen;
  }
  void Lock() {
    lock_ = ::CreateFileA(Path("Data/lock.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  void Unlock() {
    if (lock_ != INVALID_HANDLE_VALUE) ::CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
  }
  bool Locked() const { return lock_ != INVALID_HANDLE_VALUE; }
  // The changing file gets new bytes (once).
  void Change() {
    if (changed_) return;
    changed_ = true;
    const std::string now = "changed while the run read the sources\n";
    zktest::WriteText(root_ / "Data/chg.txt", now);
    files_["Data/chg.txt"] = now;
  }
  bool Changed() const { return changed_; }

  // A robot step that answers every message box of the process (the engine's box for the
  // file held open among them; it is owned by the caller's window, which may stay the active
  // one) and changes the changing file when the first one comes up. It never ends.
  zkui::Step AnswerBoxes() {
    return [this](HWND) {
      ::EnumWindows(&AnswerBox, reinterpret_cast<LPARAM>(this));
      return false;
    };
  }
  // The texts of the boxes answered.
  const std::vector<std::string>& Boxes() const { return boxes_; }
  // A question window holding the item (a password question) is cancelled and its title kept.
  void CancelQuestionsWith(int item) { cancelItem_ = item; }
  const std::vector<std::string>& Cancelled() const { return cancelled_; }

  // Every file of the tree is on the disk with its bytes, or it is gone and the archive (its
  // entries by path, '/' between folders) holds it with those bytes: under its path below the
  // tree with kept folders, under its name without. Deleted folders are those left empty.
  // A self-extractor without kept folders holds the full paths (without the drive).
  void ExpectOnlyArchivedGone(const std::map<std::string, std::string>& archive, bool keep, bool move, bool sfx,
                              const std::string& what) const {
    int gone = 0;
    for (const auto& [rel, bytes] : files_) {
      if (OnDisk(rel)) {
        EXPECT_TRUE(Bytes(rel) == bytes) << what << ": " << rel << " changed on the disk";
        continue;
      }
      ++gone;
      EXPECT_TRUE(move) << what << ": " << rel << " deleted without a move";
      std::string entry = keep ? rel : fs::path(rel).filename().string();
      if (!keep && sfx) {
        entry = Path(rel).substr(3);
        for (char& c : entry)
          if (c == '\\') c = '/';
      }
      const auto found = archive.find(entry);
      EXPECT_TRUE(found != archive.end() && found->second == bytes)
          << what << ": " << rel << " deleted, but the archive does not hold it as " << entry;
    }
    // The file held open and the one that changed always stay; a move that wrote an archive
    // moves something.
    EXPECT_TRUE(fs::exists(root_ / "Data/lock.txt")) << what;
    if (changed_) {
      EXPECT_TRUE(fs::exists(root_ / "Data/chg.txt")) << what;
    }
    if (move && !archive.empty()) {
      EXPECT_GT(gone, 0) << what << ": nothing moved";
    }
    for (const char* folder : {"Data2/Sub", "Data/Sub/Deep", "Data/Sub"}) {
      bool empty = true;
      for (const auto& [rel, bytes] : files_)
        if (rel.rfind(std::string(folder) + "/", 0) == 0 && OnDisk(rel)) empty = false;
      EXPECT_EQ(fs::exists(root_ / folder), !empty || !move) << what << ": " << folder;
    }
  }

 private:
  fs::path root_;
  std::map<std::string, std::string> files_;
  static BOOL CALLBACK AnswerBox(HWND w, LPARAM self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(w, &process);
    auto* tree = reinterpret_cast<SourceTree*>(self);
    if (process != ::GetCurrentProcessId() || !::IsWindowVisible(w) || ::GetPropA(w, "sourcetree.answered"))
      return TRUE;
    if (tree->cancelItem_ && ::GetDlgItem(w, tree->cancelItem_)) {
      ::SetPropA(w, "sourcetree.answered", reinterpret_cast<HANDLE>(1));
      char title[256] = {};
      ::GetWindowTextA(w, title, sizeof title);
      tree->cancelled_.push_back(title);
      ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    }
    if (!zkui::Robot::IsMessageBox(w)) return TRUE;
    ::SetPropA(w, "sourcetree.answered", reinterpret_cast<HANDLE>(1));
    tree->boxes_.push_back(zkui::Robot::ItemText(w, 0xFFFF));
    tree->Change();
    HWND button = ::GetDlgItem(w, IDOK);
    if (!button) button = ::GetDlgItem(w, IDYES);
    if (button) ::PostMessageA(button, BM_CLICK, 0, 0);
    else ::PostMessageA(w, WM_COMMAND, IDOK, 0);
    return TRUE;
  }

  Fault fault_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  bool changed_ = false;
  std::vector<std::string> boxes_;
  int cancelItem_ = 0;
  std::vector<std::string> cancelled_;
};

// The files below a folder by their paths ('/' between folders).
inline std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> found;
  if (!fs::exists(folder)) return found;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) found[fs::relative(e.path(), folder).generic_string()] = Slurp(e.path());
  return found;
}

}  // namespace sourcetree
