// Search inside archives and ciphered containers: the archive or container is extracted with
// its engine into a temporary folder, that folder is walked with the file filter, and it is
// removed again (its files wiped when a password was typed).
#include "archive_seam.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engines.h"
#include "filter.h"
#include "password.h"
#include "platform/win_files.h"
#include "temp_folder.h"

namespace search {

namespace {

// The archive or container being opened and walked; its path is shown by the password
// dialogs and reported with every hit.
ExtractedTree g_current;
// The password questions of the current archive while its entries that failed are extracted
// one by one: asked once, then answered as the user answered (refused, or the typed password).
struct PasswordAnswer {
  bool asked = false;
  bool given = false;
  std::string password;
  bool retrying = false;
};
PasswordAnswer g_answer;

void OnFileName(void*, const char*, const char*) {
  auto& st = State();
  if (++st.engineNameCalls >= kActivityEntries) SignalActivity();
}

int OnSkip(void*, const char*) { return 1; }

int OnProgress(void*, int, int) { return State().status == 0 ? 1 : 0; }

int OnReplace(void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) {
  return State().status == 0 ? 0 : 2;
}

int OnCryptKey(void*, char* password250, const char* entryName) {
  auto& st = State();
  if (st.status != 0 || password250 == nullptr) return 0;
  if (g_answer.retrying && g_answer.asked) {
    if (!g_answer.given) return 0;
    std::memcpy(password250, g_answer.password.c_str(), g_answer.password.size() + 1);
    return 1;
  }
  g_answer.asked = true;
  g_answer.given = false;
  if (!AskArchivePassword(st.ownerWindow, g_current.archive.c_str(), entryName, password250, 250))
    return 0;
  g_answer.given = true;
  g_answer.password.assign(password250, strnlen(password250, 249));
  st.passwordTyped = true;
  return 1;
}

int OnHeadCryptKey(void*, char* password256, const char* containerPath) {
  auto& st = State();
  if (st.status != 0 || password256 == nullptr) return 0;
  if (!AskHeaderPassword(st.ownerWindow, g_current.archive.c_str(), containerPath, password256, 256))
    return 0;
  st.passwordTyped = true;
  return 1;
}

void RegisterCallbacks(BoundEngine& e) {
  e.SetSetFileNameProc(nullptr, OnFileName);
  e.SetSkipFileProc(nullptr, OnSkip);
  e.SetSetCryptKeyProc(nullptr, OnCryptKey);
  e.SetSetProgressProc(nullptr, OnProgress);
  e.SetOkToReplaceProc(nullptr, OnReplace);
  if (e.container) e.SetSetHeadCryptKeyProc(nullptr, OnHeadCryptKey);
}

void SetCurrent(const std::string& path) {
  g_current.archive = path;
  g_current.shown = path + "\\";
  g_current.prefixLength = 0;
  g_answer = PasswordAnswer();
}

// Opens the archive or container the way the walk does; false when nothing opens it.
bool OpenForWalk(const SearchState& st, const std::string& path, const std::string& extension) {
  if (extension == ".EXE")
    return st.exeArchives && (ProbeSelfExtractor(path) || OpenContainer(path, RegisterCallbacks));
  if (!st.archives) return false;
  return OpenByExtension(path) || (extension == ".VLR" && OpenContainer(path, RegisterCallbacks));
}

// The extraction of the engine in use into a folder, set up and run in two steps.
class Extraction {
 public:
  Extraction(const std::string& folder, const char* mask) : e_(*CurrentEngine()) {
    RegisterCallbacks(e_);
    e_.SetOutputPath(folder.c_str());
    e_.InitFileMaskList(&masks_);
    e_.AppendFileMask(mask, &masks_);
    e_.arOptionsOn(arOptKeepPaths);
  }
  ~Extraction() { Finish(); }
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  // Extracts every masked entry and frees the engine; the engine's status.
  ArchiveStatus Run() {
    ArchiveStatus status = e_.GetArchiveStatus();  // a mask the engine refused
    if (status == 0) {
      State().engineNameCalls = 0;
      if (e_.container) e_.ExtractFileMaskListHid(&masks_);
      else e_.ExtractFileMaskListArc(&masks_);
      status = e_.GetArchiveStatus();
    }
    Finish();
    return status;
  }

 private:
  void Finish() {
    if (done_) return;
    done_ = true;
    if (e_.container) e_.DoneHidFile();
    else e_.DoneArcFile();
    e_.DoneFileMaskList(&masks_);
    FreeEngine();
  }
  BoundEngine& e_;
  FileMaskList masks_{};
  bool done_ = false;
};

// Tells the skip callback of a file that could not be searched: an entry of the current archive
// (or the archive itself when entry is empty); any answer but 1 cancels the run.
void ReportNotSearched(SearchState& st, const std::string& entry) {
  if (!st.skipFileProc.fn || st.status != 0) return;
  std::string path = entry.empty() ? g_current.archive : g_current.shown + entry;
  auto fn = reinterpret_cast<SearchSkipFileProc>(st.skipFileProc.fn);
  if (fn(st.skipFileProc.user, path.c_str()) != 1) st.status = SEARCH_ERR_CANCELLED;
}

// After an extraction that failed: every file entry that is not in the folder is extracted on
// its own, and each that fails again is reported. An archive whose list cannot be read whole is
// reported itself.
void ExtractMissingEntries(SearchState& st, const std::string& path, const std::string& extension,
                           const std::string& folder) {
  if (!OpenForWalk(st, path, extension)) return ReportNotSearched(st, "");
  BoundEngine& e = *CurrentEngine();
  std::vector<std::string> missing;
  ArcFileList list{};
  FileMaskList masks{};
  e.InitArcFileList(&list);
  e.InitFileMaskList(&masks);
  e.AppendFileMask("*.*", &masks);
  e.BuildArcFileList(&list, &masks);
  const bool whole = e.GetArchiveStatus() == 0;
  for (const ArcEntryRecord* r = list.first; r; r = r->next) {
    const std::string name(r->name, strnlen(r->name, sizeof r->name));
    if (!r->isEntry || name.empty() || name.back() == '\\' || (r->attributes & 0x10)) continue;
    if (win::GetFileAttributesA((folder + "\\" + name).c_str()) == win::INVALID_FILE_ATTRIBUTES)
      missing.push_back(name);
  }
  e.DoneArcFileList(&list);
  e.DoneFileMaskList(&masks);
  e.DoneArcFile();
  FreeEngine();
  if (!whole) ReportNotSearched(st, "");
  g_answer.retrying = true;
  for (const std::string& name : missing) {
    if (st.status != 0) break;
    if (!OpenForWalk(st, path, extension)) {
      ReportNotSearched(st, name);
      continue;
    }
    Extraction one(folder, name.c_str());
    if (one.Run() != 0) ReportNotSearched(st, name);
  }
  g_answer = PasswordAnswer();
}

// Removes the temporary folder (wiping its files when a password was typed); decrypted data
// left behind is reported through the status.
void RemoveTemp(SearchState& st, const std::string& folder) {
  if (!RemoveFolder(folder, st.passwordTyped)) st.status = SEARCH_ERR_CLEANUP;
  st.passwordTyped = false;
  std::fill(g_answer.password.begin(), g_answer.password.end(), '\0');
  g_answer = PasswordAnswer();
}

}  // namespace

bool SearchInsideArchive(SearchState& st, const std::string& folder, const win::WIN32_FIND_DATAA& fd) {
  const std::string name(fd.cFileName, strnlen(fd.cFileName, sizeof fd.cFileName));
  const std::string path = folder + name;
  if (path.size() >= kPathSize) return false;
  SetCurrent(path);
  if (!OpenForWalk(st, path, UpperExtension(name))) {
    st.passwordTyped = false;  // a head password typed for a container that did not open
    return false;
  }
  std::string temp;
  if (!CreateTempFolder(temp)) {
    FreeEngine();
    st.passwordTyped = false;
    return false;
  }
  bool extracted = false;
  ArchiveStatus status = 0;
  const bool container = CurrentEngine()->container;
  {
    Extraction extraction(temp, "*.*");
    // A cancel here frees the engine without extracting.
    if (SignalFolder(g_current.shown.c_str())) {
      status = extraction.Run();
      extracted = true;
    }
  }
  // A failed extraction: what could be extracted is searched, the rest reported.
  if (extracted && status != 0 && status != SEARCH_ERR_CANCELLED && st.status == 0) {
    if (container)
      ReportNotSearched(st, "");
    else
      ExtractMissingEntries(st, path, UpperExtension(name), temp);
  }
  if (extracted && st.status == 0) {
    std::string root = temp + "\\";
    g_current.prefixLength = root.size();
    WalkFolder(st, root, &g_current);
  }
  RemoveTemp(st, temp);
  return true;
}

bool ExtractSingleEntry(SearchState& st, SingleSearchTarget& target, std::string& pathToSearch) {
  if (!ReadEngineFolders()) return false;
  const std::string archive(target.path, strnlen(target.path, sizeof target.path));
  const std::string entry(target.entryPath, strnlen(target.entryPath, sizeof target.entryPath));
  SetCurrent(archive);
  if (!OpenByExtension(archive) && !ProbeSelfExtractor(archive) &&
      !OpenContainer(archive, RegisterCallbacks)) {
    st.passwordTyped = false;
    return false;
  }
  std::string temp;
  if (!CreateTempFolder(temp)) {
    FreeEngine();
    return false;
  }
  ArchiveStatus status;
  {
    Extraction extraction(temp, entry.c_str());
    status = extraction.Run();
  }
  if (status != 0) {
    RemoveTemp(st, temp);
    return false;
  }
  std::memset(target.tempFolder, 0, sizeof target.tempFolder);
  std::memcpy(target.tempFolder, temp.data(), std::min(temp.size(), sizeof target.tempFolder - 1));
  target.passwordTyped = st.passwordTyped ? 1 : 0;
  st.passwordTyped = false;
  pathToSearch = temp + "\\" + entry;
  return true;
}

}  // namespace search
