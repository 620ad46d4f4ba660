// The engine interface driven through a loaded engine (EngineLib): list, extract, add and
// delete, each opening the archive and closing it again, with the names the engine reports.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zk_engine_lib.h"

namespace zktest {

// A host path in the Windows form the engines take.
inline std::string WinPath(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// A mask list of the engine that frees itself.
class EngineMasks {
 public:
  EngineMasks(EngineLib& e, const std::vector<std::string>& masks) : e_(e) {
    e_.InitFileMaskList(&list_);
    for (const std::string& m : masks) e_.AppendFileMask(m.c_str(), &list_);
  }
  ~EngineMasks() { e_.DoneFileMaskList(&list_); }
  EngineMasks(const EngineMasks&) = delete;
  EngineMasks& operator=(const EngineMasks&) = delete;
  FileMaskList* get() { return &list_; }

 private:
  EngineLib& e_;
  FileMaskList list_{};
};

struct Listing {
  ArchiveStatus status = 0;
  std::vector<ArcEntryRecord> records;  // copies; next, extra and comment cleared
  std::vector<std::string> comments;    // one per record (empty without one)
  ArcExtraInfo summary{};               // as GetExtraInfoArc hands it out after the listing
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.name);
    return out;
  }
};

// The records of the entries that match the masks (all without masks).
inline Listing List(EngineLib& e, const std::filesystem::path& archive,
                    const std::vector<std::string>& masks = {}, bool comments = false) {
  Listing out;
  e.InitArcFile(WinPath(archive).c_str());
  out.status = e.GetArchiveStatus();
  if (out.status != 0) {
    e.DoneArcFile();
    return out;
  }
  if (comments && e.SetExtraFeaturesArc) {
    ArcExtraFeatures f{};
    f.word[1] = 1;
    f.word[2] = 1;
    e.SetExtraFeaturesArc(&f);
    e.SetArchiveStatus(0);
  }
  EngineMasks m(e, masks);
  ArcFileList list{};
  e.InitArcFileList(&list);
  e.BuildArcFileList(&list, m.get());
  out.status = e.GetArchiveStatus();
  e.GetExtraInfoArc(&out.summary);
  for (const ArcEntryRecord* r = list.first; r; r = r->next) {
    ArcEntryRecord copy = *r;
    out.comments.push_back(r->comment && r->commentLength > 0
                               ? std::string(r->comment, static_cast<std::size_t>(r->commentLength))
                               : std::string());
    copy.next = nullptr;
    copy.extra = copy.comment = nullptr;
    out.records.push_back(copy);
  }
  e.DoneArcFileList(&list);
  e.DoneArcFile();
  return out;
}

// What the file-name callback was given: (name in the archive, path on disk).
using ReportedNames = std::vector<std::pair<std::string, std::string>>;

namespace ops_detail {
inline void Record(void* user, const char* first, const char* second) {
  static_cast<ReportedNames*>(user)->push_back({first ? first : "", second ? second : ""});
}
}  // namespace ops_detail

struct ExtractOptions {
  std::filesystem::path out;  // made by the engine when it is missing
  bool keepPaths = true;
  bool test = false;  // TestArc in place of extraction
  std::vector<std::string> masks = {"*.*"};
  const char* password = nullptr;
  ReportedNames* names = nullptr;
  OkToReplaceProc replace = nullptr;  // with replaceUser as its user pointer
  void* replaceUser = nullptr;
  std::function<void(EngineLib&)> onOpen;  // after the archive was opened: callbacks and the like
};

inline ArchiveStatus Extract(EngineLib& e, const std::filesystem::path& archive,
                             const ExtractOptions& o = {}) {
  e.SetOutputPath(WinPath(o.out).c_str());
  if (o.keepPaths)
    e.arOptionsOn(arOptKeepPaths);
  else
    e.arOptionsOff(arOptKeepPaths);
  e.InitArcFile(WinPath(archive).c_str());
  ArchiveStatus st = e.GetArchiveStatus();
  if (st == 0) {
    if (o.names) e.SetSetFileNameProc(o.names, ops_detail::Record);
    if (o.replace) e.SetOkToReplaceProc(o.replaceUser, o.replace);
    if (o.password) e.SetCryptKey(o.password);
    if (o.onOpen) o.onOpen(e);
    if (o.test) {
      e.TestArc();
    } else {
      EngineMasks m(e, o.masks);
      e.ExtractFileMaskListArc(m.get());
    }
    st = e.GetArchiveStatus();
  }
  e.DoneArcFile();
  e.arOptionsOff(arOptKeepPaths);
  return st;
}

struct AddOptions {
  std::filesystem::path input;  // the source files' folder
  std::vector<std::string> masks;
  std::string relative;  // folder prefix inside the archive (set for this call only)
  bool create = true;    // CreateArcFile (else InitArcFile on an existing archive)
  // Settings words put over the open archive's descriptor when given.
  int dictionary = 0;  // word 7 when not 0
  int flags = -1;      // word 8 when not -1 (2 multimedia, 4 solid)
  int rate = 0;        // word 9 when not 0
  ReportedNames* names = nullptr;
  OkToReplaceProc replace = nullptr;  // with replaceUser as its user pointer
  void* replaceUser = nullptr;
  std::function<void(EngineLib&)> onOpen;  // after the archive was opened or created
};

inline ArchiveStatus Add(EngineLib& e, const std::filesystem::path& archive, const AddOptions& o) {
  if (o.create)
    e.CreateArcFile(WinPath(archive).c_str());
  else
    e.InitArcFile(WinPath(archive).c_str());
  ArchiveStatus st = e.GetArchiveStatus();
  if (st == 0) {
    if (o.names) e.SetSetFileNameProc(o.names, ops_detail::Record);
    if (o.replace) e.SetOkToReplaceProc(o.replaceUser, o.replace);
    e.SetInputPath(WinPath(o.input).c_str());
    if (!o.relative.empty()) e.SetRelativePath(o.relative.c_str());
    if (o.dictionary || o.flags >= 0 || o.rate) {
      ArcerDesc d{};
      e.GetArcerDesc(&d);
      if (o.dictionary) d.word[7] = o.dictionary;
      if (o.flags >= 0) d.word[8] = o.flags;
      if (o.rate) d.word[9] = o.rate;
      e.SetArcerStats(&d);
    }
    if (o.onOpen) o.onOpen(e);
    EngineMasks m(e, o.masks);
    e.CompressFileMaskListArc(m.get());
    st = e.GetArchiveStatus();
  }
  if (!o.relative.empty()) e.SetRelativePath("");
  e.DoneArcFile();
  return st;
}

inline ArchiveStatus Delete(EngineLib& e, const std::filesystem::path& archive,
                            const std::vector<std::string>& masks) {
  e.InitArcFile(WinPath(archive).c_str());
  ArchiveStatus st = e.GetArchiveStatus();
  if (st == 0) {
    EngineMasks m(e, masks);
    e.DeleteFileMaskListArc(m.get());
    st = e.GetArchiveStatus();
  }
  e.DoneArcFile();
  return st;
}

}  // namespace zktest
