// ZKCab32: lists and extracts cabinets (also out of ".EXE" files and across cabinet sets).
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "cab_writer.h"

#include "cab_reader.h"
#include "frame/frame.h"
#include "platform/win.h"

namespace {

using namespace frame;

// A file record whose name is UTF-8 carries this attribute bit.
constexpr std::uint16_t kNameIsUtf = 0x80;

// Text from one code page to another (characters the target lacks become '?').
std::string Recode(const std::string& text, win::UINT from, win::UINT to) {
  if (text.empty()) return text;
  int n = win::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::string(text.size(), '?');
  std::vector<win::WCHAR> wide(static_cast<std::size_t>(n));
  win::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  // No look-alikes: a character the target lacks is a '?' on every system.
  const win::DWORD fit = to == win::CP_UTF8 ? 0 : win::WC_NO_BEST_FIT_CHARS;
  int m = win::WideCharToMultiByte(to, fit, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return std::string(text.size(), '?');
  std::string out(static_cast<std::size_t>(m), '\0');
  win::WideCharToMultiByte(to, fit, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// The name of a file record as the engine's names are (ANSI); a UTF-8 name the code page
// cannot hold is noted: no file is made under it.
std::string RecordName(const cab::CabNotification* n) {
  std::string raw = n->text1 ? n->text1 : "";
  if (!(n->attributes & kNameIsUtf)) return raw;
  std::string ansi = Recode(raw, win::CP_UTF8, win::CP_ACP);
  if (Recode(ansi, win::CP_ACP, win::CP_UTF8) != raw) NoteNameNotHeld(ansi.c_str());
  return ansi;
}

// While a rebuild extracts into its work folder, a UTF-8 name that ANSI cannot hold is written
// under its record's own bytes: two such names that differ may be one name in ANSI.
bool g_recordNamesOnDisk = false;

std::string WorkFileName(const std::string& raw, bool utf) {
  if (!utf) return raw;
  std::string ansi = Recode(raw, win::CP_UTF8, win::CP_ACP);
  return Recode(ansi, win::CP_ACP, win::CP_UTF8) == raw ? ansi : raw;
}

constexpr ArchiveStatus kNotCabinet = 9975;
constexpr ArchiveStatus kNoDeleteInExe = 9894;
constexpr ArchiveStatus kNoAddInExe = 9895;
constexpr ArchiveStatus kExeCopyFailed = 8903;  // also: extraction into the work folder failed
constexpr std::uint32_t kExeScan = 122880;
constexpr std::uint32_t kCopyPiece = 61440;
constexpr int kOpenWriteNew = 0x8301;  // binary, created, truncated, write only

char g_copyPath[kPathSize];

// ---- file callbacks: small integer handles over Win32 handles

constexpr int kHandleBase = 3;
constexpr int kMaxHandles = 32;
win::HANDLE g_handles[kMaxHandles];

win::HANDLE Lookup(int h) {
  int i = h - kHandleBase;
  if (i < 0 || i >= kMaxHandles) return win::INVALID_HANDLE_VALUE;
  return g_handles[i] ? g_handles[i] : win::INVALID_HANDLE_VALUE;
}

int Register(win::HANDLE h) {
  for (int i = 0; i < kMaxHandles; ++i)
    if (!g_handles[i]) {
      g_handles[i] = h;
      return i + kHandleBase;
    }
  ArcCloseFile(h);
  return -1;
}

void* CabMemAlloc(std::uint32_t size) { return std::malloc(size ? size : 1); }
void CabMemFree(void* p) { std::free(p); }

int OpenRaw(const char* path, int flags) {
  win::HANDLE h = ArcOpenFile(path, (flags & 3) ? "w" : "r");
  if (!IsOpenHandle(h)) return -1;
  return Register(h);
}

int CabFileOpen(const char* path, int flags, int) {
  int h = OpenRaw(path, flags);
  if (h == -1 && OptionOn(arOptKeepPaths) && (flags & 3)) {
    std::string folder = path;
    std::size_t sep = folder.find_last_of('\\');
    if (sep != std::string::npos && sep > 0) {
      folder.resize(sep);
      if (!CreateFolderChain(folder.c_str())) {
        SetStatus(kStatusAccessDenied);
        return -1;
      }
      h = OpenRaw(path, flags);
    }
  }
  SetStatus(h == -1 ? kStatusAccessDenied : kStatusOk);
  return h;
}

int CabFileRead(int h, void* buffer, std::uint32_t count) {
  return ArcReadFile(buffer, count, Lookup(h));
}
int CabFileWrite(int h, const void* buffer, std::uint32_t count) {
  std::int32_t n = ArcWriteFile(buffer, count, Lookup(h));
  if (n != static_cast<std::int32_t>(count) && Status() == kStatusOk) SetStatus(kStatusDiskFull);
  return n;
}
// The extracted file being written, beside its target.
FileReplacement g_output;
int CabFileClose(int h) {
  win::HANDLE w = Lookup(h);
  if (!IsOpenHandle(w)) return -1;
  g_handles[h - kHandleBase] = nullptr;
  if (w == g_output.Handle()) {
    g_output.Close();
    return 0;
  }
  return ArcCloseFile(w) ? 0 : -1;
}
std::int32_t CabFileSeek(int h, std::int32_t distance, int origin) {
  return ArcSeekFile(Lookup(h), distance, origin);
}

void CloseAllHandles() {
  for (auto& h : g_handles)
    if (h) {
      if (h == g_output.Handle())
        g_output.Close();
      else
        ArcCloseFile(h);
      h = nullptr;
    }
}

cab::CabinetReader* NewReader(cab::CabinetError& err) {
  std::memset(&err, 0, sizeof err);
  return cab::CabReaderCreate(CabMemAlloc, CabMemFree, CabFileOpen, CabFileRead, CabFileWrite,
                              CabFileClose, CabFileSeek, 1, &err);
}

ArchiveStatus MapReaderError(int code) {
  switch (code) {
    case 1: return kStatusNotFound;
    case 2: case 4: case 6: case 9: case 10: return kStatusBadData;
    case 3: return 9960;
    case 5: return kStatusNoMemory;
    case 7: return 160;
    case 8: return kStatusCannotCreate;
    case 11: return kStatusCancelled;
    default: return 153;
  }
}

void SetReaderFailure(const cab::CabinetError& err) {
  if (Status() == kStatusOk) SetStatus(MapReaderError(err.code));
}

const char* CabinetPath() { return g_copyPath[0] ? g_copyPath : Arc().archivePath; }

// Splits a path into "drive + folder\" and "name.ext".
void SplitPath(const char* path, std::string& folder, std::string& name) {
  std::string p = path;
  std::size_t sep = p.find_last_of("\\/:");
  if (sep == std::string::npos) {
    folder.clear();
    name = p;
  } else {
    folder = p.substr(0, sep + 1);
    name = p.substr(sep + 1);
  }
}

// True when the file is a cabinet; false with the status set otherwise.
bool CheckCabinet(cab::CabinetReader* r, const char* path, cab::CabinetError& err) {
  int h = CabFileOpen(path, cab::kOpenReadBinary, cab::kPermission);
  if (h == -1) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  bool ok = cab::CabReaderIsCabinet(r, h, nullptr);
  CabFileClose(h);
  if (!ok) {
    if (err.flag)
      SetReaderFailure(err);
    else
      SetStatus(kNotCabinet);
  }
  return ok;
}

// ---- listing

// A name as its file record holds it.
struct RecordNameBytes {
  std::string bytes;
  bool utf;
};

struct ListUser {
  ArcFileList* list;
  FileMaskList* masks;
  std::vector<RecordNameBytes>* recordNames;  // when set: each listed entry's record name
};

int CabListNotify(int kind, cab::CabNotification* n) {
  if (kind != cab::cabNotifyCopyFile) return 0;
  if (Status() != kStatusOk) return -1;
  auto* u = static_cast<ListUser*>(n->user);
  std::string name = RecordName(n);
  if (!MatchFileMaskList(name.c_str(), u->masks)) return 0;
  ArcEntryRecord* e = AppendEntryRecord(u->list);
  if (!e) return -1;
  if (u->recordNames) u->recordNames->push_back({n->text1, (n->attributes & kNameIsUtf) != 0});
  e->isEntry = 1;
  std::size_t len = std::min<std::size_t>(name.size(), 255);
  std::memcpy(e->name, name.data(), len);
  e->name[len] = 0;
  if ((n->attributes & 0x10) && len < 255) {
    e->name[len] = '\\';
    e->name[len + 1] = 0;
  }
  e->packedSize = 0xFFFFFFFF;
  e->size = n->size;
  e->dosStamp = (static_cast<std::uint32_t>(n->date) << 16) | n->time;
  e->attributes = n->attributes & ~kNameIsUtf;
  return 0;
}

void ListCabinet(ArcFileList* list, FileMaskList* masks,
                 std::vector<RecordNameBytes>* recordNames = nullptr) {
  SetStatus(kStatusOk);
  cab::CabinetError err;
  cab::CabinetReader* r = NewReader(err);
  if (!r) {
    SetReaderFailure(err);
    return;
  }
  const char* path = CabinetPath();
  if (CheckCabinet(r, path, err)) {
    std::string folder, name;
    SplitPath(path, folder, name);
    ListUser u{list, masks, recordNames};
    if (!cab::CabReaderCopy(r, name.c_str(), folder.c_str(), 0, CabListNotify, nullptr, &u))
      SetReaderFailure(err);
  }
  cab::CabReaderDestroy(r);
  CloseAllHandles();
}

std::string UpperText(const std::string& s);

// ---- extraction

struct ExtractUser {
  ArcFileList* list;
  std::unordered_map<std::string, const ArcEntryRecord*> byName;  // the first entry of a name
  std::int32_t selected;
  std::int32_t extracted;
  char target[kPathSize];
  ArchiveStatus unmade;  // a file whose name cannot be made was left out (9963)
};

const ArcEntryRecord* FindEntry(const ExtractUser& u, const std::string& name) {
  auto it = u.byName.find(name);
  return it == u.byName.end() ? nullptr : it->second;
}

// The name of a file in folder ("" or ending in '\') that equals name but for the case of a to
// z: a set names its members as they were on the disk it was made on.
bool FindNameInFolder(const std::string& folder, const char* name, std::string& found) {
  std::string exact = folder + name;
  if (FileExists(exact.c_str())) {
    found = name;
    return true;
  }
  std::string pattern = folder + "*";
  if (pattern.size() > kMaxPath) return false;
  win::WIN32_FIND_DATAA fd;
  win::HANDLE h = win::FindFirstFileA(pattern.c_str(), &fd);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  std::string want = UpperText(name);
  bool ok = false;
  do {
    if (!(fd.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) && std::strlen(fd.cFileName) < 256 &&
        UpperText(fd.cFileName) == want) {
      found = fd.cFileName;
      ok = true;
    }
  } while (!ok && win::FindNextFileA(h, &fd));
  win::FindClose(h);
  return ok;
}

// The next cabinet of a set: beside the current one, else in the folder the next-disk callback
// names (asked again while the cabinet is not there). Rewrites the reader's name and folder.
int LocateNextCabinet(cab::CabNotification* n) {
  if (n->error != 0) {
    // It was found but could not be read as the next cabinet of this set.
    if (Status() == kStatusOk) SetStatus(MapReaderError(n->error));
    return -1;
  }
  std::string folder = n->text3, found;
  if (FindNameInFolder(folder, n->text1, found)) {
    std::strcpy(n->text1, found.c_str());
    return 0;
  }
  const CallbackSet& c = State().callbacks;
  if (!c.nextDisk) {
    SetStatus(kStatusLastVolumeMissing);
    return -1;
  }
  char buffer[kPathSize + 1];
  std::string ask = folder;
  if (ask.size() > 1 && ask.back() == '\\' && ask[ask.size() - 2] != ':') ask.pop_back();
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, ask.c_str(), std::min(ask.size(), kMaxPath - 1));
    if (c.nextDisk(c.nextDiskUser, buffer, 0, n->index, n->index) != 0) {
      SetStatus(kStatusCancelled);
      return -1;
    }
    buffer[kMaxPath] = 0;
    ask = buffer;
    folder = ask;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
    if (folder.size() < 256 && FindNameInFolder(folder, n->text1, found)) {
      std::strcpy(n->text1, found.c_str());
      std::strcpy(n->text3, folder.c_str());
      return 0;
    }
  }
}

int CabExtractNotify(int kind, cab::CabNotification* n) {
  auto* u = static_cast<ExtractUser*>(n->user);
  if (kind == cab::cabNotifyNextCabinet) return LocateNextCabinet(n);
  if (kind == cab::cabNotifyCopyFile) {
    if (Status() != kStatusOk) return -1;
    std::string name = RecordName(n);
    const ArcEntryRecord* e = FindEntry(*u, name);
    if (!e) return 0;
    if (u->extracted == u->selected) return -1;
    u->extracted++;
    if (g_recordNamesOnDisk) name = WorkFileName(n->text1, (n->attributes & kNameIsUtf) != 0);
    if (!BuildOutputPath(name.c_str(), u->target)) {
      // That file alone is left out.
      u->unmade = Status();
      SetStatus(kStatusOk);
      return 0;
    }
    ReportFileName(name.c_str(), u->target);
    // Mostly nothing stands at the target: the file is made there at once, with nothing to
    // ask. Over an existing one the data go beside it, and replace it only when complete.
    if (!g_output.BeginNew(u->target)) {
      TargetLook look = LookAtTarget(u->target);
      int answer = ConfirmReplaceFile(e, u->target, &look);
      if (answer == 1) return 0;
      if (answer == 2) {
        SetStatus(kStatusCancelled);
        return -1;
      }
      if (!g_output.Begin(u->target, ReplaceKind::File, look)) return -1;
    }
    return Register(g_output.Handle());
  }
  if (kind == cab::cabNotifyCloseFileInfo) {
    const bool ours = Lookup(n->handle) == g_output.Handle();
    n->attributes &= ~kNameIsUtf;
    if (ours)
      ArcSetOutputStamp(g_output.Handle(), (static_cast<std::uint32_t>(n->date) << 16) | n->time,
                        n->attributes);
    CabFileClose(n->handle);
    if (!g_output.Commit()) return -1;
    if (!ours) ArcSetAttributes(u->target, n->attributes);
    const CallbackSet& c = State().callbacks;
    if (c.progress && c.progress(c.progressUser, 100, 100) == 0) {
      SetStatus(kStatusCancelled);
      return 0;
    }
    return 1;
  }
  return 0;
}

void ExtractCabinet(FileMaskList* masks) {
  SetStatus(kStatusOk);
  ArcFileList list{};
  ListCabinet(&list, masks);
  if (Status() == kStatusOk) {
    ExtractUser u{};
    u.list = &list;
    for (const ArcEntryRecord* e = list.first; e; e = e->next) u.byName.emplace(e->name, e);
    u.selected = list.count;
    cab::CabinetError err;
    cab::CabinetReader* r = NewReader(err);
    if (!r) {
      SetReaderFailure(err);
    } else {
      const char* path = CabinetPath();
      if (CheckCabinet(r, path, err)) {
        std::string folder, name;
        SplitPath(path, folder, name);
        if (!cab::CabReaderCopy(r, name.c_str(), folder.c_str(), 0, CabExtractNotify, nullptr,
                                &u))
          SetReaderFailure(err);
      }
      cab::CabReaderDestroy(r);
    }
    if (Status() == kStatusOk) SetStatus(u.unmade);
  }
  CloseAllHandles();
  g_output.Discard();
  FreeEntryList(&list);
}

// ---- opening

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Offset of a cabinet inside an opened ".EXE", or -1 (status set on failures).
std::int64_t FindCabinetInExe(win::HANDLE h) {
  std::int32_t length = ArcGetFileSize(h);
  if (length < 0 || ArcSeekFile(h, 0, 0) < 0) {
    SetStatus(kStatusAccessDenied);
    return -1;
  }
  std::uint32_t count = static_cast<std::uint32_t>(length) < kExeScan
                            ? static_cast<std::uint32_t>(length)
                            : kExeScan;
  auto* buf = static_cast<unsigned char*>(std::malloc(count + 1));
  if (!buf) {
    SetStatus(kStatusNoMemory);
    return -1;
  }
  if (ArcReadFile(buf, count, h) != static_cast<std::int32_t>(count)) {
    std::free(buf);
    SetStatus(kStatusAccessDenied);
    return -1;
  }
  std::int64_t found = -1;
  std::uint32_t len = static_cast<std::uint32_t>(length);
  for (std::uint32_t i = 0; i + 4 < count && found < 0; ++i) {
    if (std::memcmp(buf + i, "MSCF", 4) != 0) continue;
    if (i + 20 > count) continue;
    std::uint32_t size = Le32(buf + i + 8), files = Le32(buf + i + 16);
    if (size <= len && files <= len && (i == 0 || files <= i)) found = i;
  }
  std::free(buf);
  return found;
}

bool CopyTail(win::HANDLE in, std::int64_t offset, const char* target) {
  win::HANDLE out = ArcOpenFile(target, "w");
  if (!IsOpenHandle(out)) return false;
  bool ok = ArcSeekFile(in, static_cast<std::int32_t>(offset), 0) >= 0;
  auto* buf = static_cast<unsigned char*>(std::malloc(kCopyPiece));
  ok = ok && buf;
  while (ok) {
    std::int32_t n = ArcReadFile(buf, kCopyPiece, in);
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (ArcWriteFile(buf, static_cast<std::uint32_t>(n), out) != n) ok = false;
  }
  std::free(buf);
  ArcCloseFile(out);
  return ok;
}

void OpenCabinet(const char* path) {
  g_copyPath[0] = 0;
  Arc().archivePath[0] = 0;
  Arc().newArchive = false;
  std::size_t len = std::strlen(path);
  bool exe = len >= 4 && FileExists(path) && UpperAZ(path[len - 1]) == 'E' &&
             UpperAZ(path[len - 2]) == 'X' && UpperAZ(path[len - 3]) == 'E' &&
             path[len - 4] == '.';
  if (exe) {
    win::HANDLE h = ArcOpenFile(path, "r");
    if (!IsOpenHandle(h)) {
      SetStatus(kStatusAccessDenied);
      return;
    }
    std::int64_t at = FindCabinetInExe(h);
    if (at >= 0) {
      char tmp[kPathSize], name[kPathSize];
      win::DWORD n = win::GetTempPathA(kPathSize, tmp);
      if (n == 0 || n + 2 >= kPathSize) {
        ArcCloseFile(h);
        SetStatus(kStatusAccessDenied);
        return;
      }
      AddBackslash(tmp, tmp);
      std::strcat(tmp, "x");
      if (!MakeUniqueTempName(tmp, name, true) || !CopyTail(h, at, name)) {
        ArcCloseFile(h);
        ArcDeleteFile(name);
        SetStatus(kExeCopyFailed);
        return;
      }
      ArcCloseFile(h);
      std::strcpy(g_copyPath, name);
      return;
    }
    ArcCloseFile(h);
    if (Status() != kStatusOk) return;
  }
  if (!FileExists(path)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  cab::CabinetError err;
  cab::CabinetReader* r = NewReader(err);
  if (!r) {
    SetReaderFailure(err);
    return;
  }
  if (CheckCabinet(r, path, err)) StoreArchivePath(path);
  cab::CabReaderDestroy(r);
  CloseAllHandles();
}

void DoneCabinet() {
  if (g_copyPath[0]) ArcDeleteFile(g_copyPath);
  g_copyPath[0] = 0;
}

void ResetCabState() {
  if (g_copyPath[0]) ArcDeleteFile(g_copyPath);
  g_copyPath[0] = 0;
}

void BuildCabList(ArcFileList* list, FileMaskList* masks) {
  std::memset(&Arc().summary, 0, sizeof Arc().summary);
  win::HANDLE h = ArcOpenFile(CabinetPath(), "r");
  if (!IsOpenHandle(h)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::int32_t packed = ArcGetFileSize(h);
  ArcCloseFile(h);
  ListCabinet(list, masks);
  std::uint32_t unpacked = 0;
  for (ArcEntryRecord* e = list->first; e; e = e->next) unpacked += e->size;
  ArcExtraInfo& s = Arc().summary;
  s.word[0] = 7;
  s.word[1] = 1;
  s.word[2] = 3;
  s.word[3] = 1024;
  s.word[9] = list->count;
  s.word[10] = packed;
  s.word[11] = static_cast<std::int32_t>(unpacked);
  s.word[12] = ExtraInfoRatio(static_cast<std::uint32_t>(packed), unpacked);
}

// ---- writing

constexpr ArchiveStatus kTempFolderFailed = 8902;
constexpr std::uint16_t kTypeLzx20 = 0x1403;
constexpr std::uint16_t kTypeMszip = 1;
constexpr std::uint16_t kSetId = 13861;

std::string UpperText(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = UpperAZ(c);
  return u;
}

// Name split into drive, folder, base name and extension (with its dot).
void SplitName(const std::string& path, std::string& drive, std::string& folder,
               std::string& base, std::string& ext) {
  std::string p = path;
  drive.clear();
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    p.erase(0, 2);
  }
  std::size_t sep = p.find_last_of('\\');
  folder = sep == std::string::npos ? "" : p.substr(0, sep + 1);
  std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    base = name;
    ext.clear();
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot);
  }
}

std::string GroupKey(const std::string& e) {
  if (e.size() == 4 && e[3] == '_') return ".ZZ1";
  static const char* const kPrograms[][2] = {
      {".SCR", ".EX3"}, {".DLL", ".EXF"}, {".DRV", ".EXG"}, {".OCX", ".EXH"},
      {".CPL", ".EXI"}, {".VBX", ".EXJ"}, {".VXD", ".EXK"}, {".386", ".EXL"},
      {".COM", ".EXM"}, {".SYS", ".EXN"}};
  for (const auto& p : kPrograms)
    if (e == p[0]) return p[1];
  for (const char* x : {".WRI", ".RTF", ".DOC"})
    if (e == x) return ".TX1";
  for (const char* x : {".BAT", ".CMD", ".LOG", ".INI", ".DIZ", ".ME"})
    if (e == x) return ".TX2";
  for (const char* x : {".ASM", ".RC", ".C", ".CPP", ".CXX", ".H", ".HPP", ".HXX", ".PAS", ".BAS",
                        ".BAK"})
    if (e == x) return ".TX3";
  if (e == ".1ST") return ".TXT";
  for (const char* x : {".ARC", ".ARJ", ".CAB", ".GZ", ".LZH", ".TGZ", ".UC2", ".RAR", ".ZIP",
                        ".ZOO", ".GIF", ".TIF", ".JPG"})
    if (e == x) return ".ZZZ";
  return e;
}

int CompareBytes(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

namespace frame {
int CompareCabOrder(const AddListNode* const* a, const AddListNode* const* b);
}

int frame::CompareCabOrder(const AddListNode* const* a, const AddListNode* const* b) {
  std::string da, fa, ba, ea, db, fb, bb, eb;
  SplitName(UpperText(std::string((*a)->sourcePath, strnlen((*a)->sourcePath, 256))), da, fa, ba, ea);
  SplitName(UpperText(std::string((*b)->sourcePath, strnlen((*b)->sourcePath, 256))), db, fb, bb, eb);
  if (ea.empty() && eb.empty()) return 0;
  int c = CompareBytes(GroupKey(ea), GroupKey(eb));
  if (c) return c;
  return CompareBytes(fa + ba, fb + bb);
}

namespace {

struct Source {
  std::string diskPath;
  std::string storedName;
  std::string reportPath;  // what the name callback gets as the disk path
  // An entry carried over from the cabinet being rebuilt keeps its record's time and bits.
  bool carried = false;
  std::uint16_t date = 0, time = 0, attributes = 0;
  RecordNameBytes record{};  // the name as its record held it (empty: made from storedName)
};

Source CarriedSource(const ArcEntryRecord* e, const std::string& disk, const RecordNameBytes& record) {
  Source s{disk, e->name, disk};
  s.record = record;
  s.carried = true;
  s.date = static_cast<std::uint16_t>(e->dosStamp >> 16);
  s.time = static_cast<std::uint16_t>(e->dosStamp & 0xFFFF);
  s.attributes = static_cast<std::uint16_t>(e->attributes);
  return s;
}

std::string MakeStoredName(const std::string& text) {
  std::string s = text;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    char rest[kPathSize];
    if (s.size() <= kMaxPath && StripUncRoot(s.c_str(), rest)) s = rest;
    if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  } else if (!s.empty() && s[0] == '\\') {
    s.erase(0, 1);
  }
  if (s.size() >= 2 && s[1] == ':') s.erase(0, std::min<std::size_t>(3, s.size()));
  if (s.rfind("..\\", 0) == 0) s.erase(0, 3);
  if (Settings().relativePath[0]) s = std::string(Settings().relativePath) + "\\" + s;
  if (OptionOn(arOptNoInputPath)) {
    std::string drive, folder, base, ext;
    SplitName(s, drive, folder, base, ext);
    s = base + (ext.size() > 1 ? ext : "");
  }
  return s;
}

void ReportNames(const std::string& diskPath, const std::string& shown) {
  const CallbackSet& c = State().callbacks;
  if (c.fileName) c.fileName(c.fileNameUser, diskPath.c_str(), ("\\" + shown).c_str());
}

// ---- the cabinet writer's callbacks

int WriterOpen(const char* path, int flags, int, int* err, void*) {
  win::DWORD access = win::GENERIC_READ, disposition = win::OPEN_EXISTING, share = win::FILE_SHARE_READ;
  if (flags & 3) {
    access |= win::GENERIC_WRITE;
    share = 0;
    disposition = (flags & 0x0400) ? win::CREATE_NEW : win::CREATE_ALWAYS;
  }
  win::HANDLE h = win::CreateFileA(path, access, share, nullptr, disposition,
                                   win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (!IsOpenHandle(h)) {
    *err = static_cast<int>(win::GetLastError());
    return -1;
  }
  int r = Register(h);
  if (r == -1) *err = 24;  // too many open files
  return r;
}
int WriterRead(int h, void* buffer, std::uint32_t count, int* err, void*) {
  int n = CabFileRead(h, buffer, count);
  if (n < 0) *err = static_cast<int>(win::GetLastError());
  return n;
}
int WriterWrite(int h, const void* buffer, std::uint32_t count, int* err, void*) {
  int n = CabFileWrite(h, buffer, count);
  if (n != static_cast<int>(count)) *err = static_cast<int>(win::GetLastError());
  return n;
}
int WriterClose(int h, int* err, void*) {
  int r = CabFileClose(h);
  if (r != 0) *err = static_cast<int>(win::GetLastError());
  return r;
}
std::int32_t WriterSeek(int h, std::int32_t distance, int origin, int* err, void*) {
  std::int32_t r = CabFileSeek(h, distance, origin);
  if (r < 0) *err = static_cast<int>(win::GetLastError());
  return r;
}
int WriterDelete(const char* path, int* err, void*) {
  if (ArcDeleteFile(path)) return 0;
  *err = static_cast<int>(win::GetLastError());
  return -1;
}
// The work folder of a rebuild, where the writer's temporary files go too: a change ended on
// the way leaves them in the folder, which the next rebuild removes. Null: the system's
// temporary folder.
const char* g_writerTempFolder = nullptr;

// A name "xx" + number + ".tmp" in the system's temporary folder; the writer creates the file
// exclusively and asks again when the name is taken.
bool WriterTempName(char* buffer, int size, void*) {
  static std::uint32_t next = 0;
  if (next == 0) {
    win::FILETIME ft;
    win::GetSystemTimeAsFileTime(&ft);
    next = (ft.dwLowDateTime ^ (ft.dwHighDateTime << 7) ^ win::GetTickCount()) | 1;
  }
  next = next * 1103515245u + 12345u;
  char folder[kPathSize];
  if (g_writerTempFolder) {
    if (std::strlen(g_writerTempFolder) + 3 >= kPathSize) return false;
    std::strcpy(folder, g_writerTempFolder);
  } else {
    win::DWORD n = win::GetTempPathA(kPathSize, folder);
    if (n == 0 || n + 3 >= kPathSize) return false;
  }
  AddBackslash(folder, folder);
  char name[kPathSize + 16];
  std::snprintf(name, sizeof name, "%sxx%06X.tmp", folder, (next >> 8) & 0xFFFFFF);
  if (std::strlen(name) + 1 > static_cast<std::size_t>(size) || std::strlen(name) > kMaxPath)
    return false;
  std::strcpy(buffer, name);
  return true;
}
// The cabinet is written under a temporary name and then put in the archive's place: the
// placed-file lines name the archive.
std::string g_writtenName, g_archiveName;

int WriterFilePlaced(const cab::CabinetParams* params, const char* name, std::int32_t size,
                     bool continued, void*) {
  const char* cabinet = g_writtenName == params->cabinetName ? g_archiveName.c_str() : params->cabinetName;
  std::printf("   placed file '%s' (size %d) on cabinet '%s'\n", name, size, cabinet);
  if (continued) std::printf("      (Above file is a later segment of a continued file)\n");
  return 0;
}
int WriterNextCabinet(cab::CabinetParams* next, std::uint32_t, void*) {
  std::snprintf(next->cabinetName, sizeof next->cabinetName, "VEXO%d.CAB", next->cabinetNumber);
  return 1;
}

// Progress of the file being added: its size and the bytes compressed so far.
struct AddProgress {
  std::uint32_t size;
  std::uint32_t done;
};
AddProgress g_add;
const Source* g_carried = nullptr;  // the source being added, when it is a carried entry
bool g_utfName = false;             // the name of the source being added is UTF-8

// The name bytes a source's record gets: ASCII as it is, any other name as UTF-8 (the bytes of
// a single-byte code page would be shown by readers in their own code page).
RecordNameBytes RecordNameFor(const Source& src) {
  if (!src.record.bytes.empty()) return src.record;
  bool ascii = std::all_of(src.storedName.begin(), src.storedName.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return {src.storedName, false};
  return {Recode(src.storedName, win::CP_ACP, win::CP_UTF8), true};
}

std::int32_t WriterStatus(int kind, std::uint32_t, std::uint32_t uncompressed, void*) {
  if (kind != 0) return 0;
  g_add.done += uncompressed;
  return ReportProgress(std::min(g_add.done, g_add.size), g_add.size) ? 0 : -1;
}
int WriterOpenInfo(const char* path, std::uint16_t* date, std::uint16_t* time,
                   std::uint16_t* attributes, int* err, void*) {
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                   win::OPEN_EXISTING, win::FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (!IsOpenHandle(h)) {
    *err = static_cast<int>(win::GetLastError());
    return -1;
  }
  win::WORD d = 0, t = 0;
  ArcGetFileDosTime(h, &d, &t);
  *date = d;
  *time = t;
  win::DWORD a = 0;
  *attributes = ArcGetAttributes(path, &a) == 0 ? static_cast<std::uint16_t>(a & 0x27) : 0;
  if (g_carried) {
    *date = g_carried->date;
    *time = g_carried->time;
    *attributes = g_carried->attributes;
  }
  if (g_utfName) *attributes |= kNameIsUtf;
  int r = Register(h);
  if (r == -1) *err = 24;
  return r;
}

ArchiveStatus MapWriterError(int code) {
  switch (code) {
    case 1: case 2: case 4: case 6: case 8: return kStatusAccessDenied;
    case 3: return kStatusNoMemory;
    case 5: return 9960;
    case 7: return kStatusCancelled;
    default: return 153;
  }
}

void SetWriterFailure(const cab::CabinetError& err) {
  if (Status() == kStatusOk) SetStatus(MapWriterError(err.code));
}

void SetupParams(cab::CabinetParams& p, const char* target) {
  std::memset(&p, 0, sizeof p);
  p.maxCabinetSize = 0x80000000u;
  p.folderThreshold = 900000;
  p.cabinetNumber = 1;
  p.setId = kSetId;
  std::strcpy(p.diskName, "VEXO IV");
  std::string folder, name;
  SplitPath(target, folder, name);
  std::strncpy(p.cabinetName, name.c_str(), 255);
  std::strncpy(p.cabinetPath, folder.c_str(), 255);
}

// Size of a source: -1 when it cannot be opened, -2 (status set) when a cabinet cannot hold it
// (4 GiB or more).
std::int64_t SourceSize(const char* path) {
  win::HANDLE h = ArcOpenFile(path, "r");
  if (!IsOpenHandle(h)) return -1;
  std::uint32_t size = 0;
  bool fits = SourceSize32(h, &size);
  ArcCloseFile(h);
  return fits ? static_cast<std::int64_t>(size) : -2;
}

// Writes a new cabinet of the sources to target, one folder per file. False with the status
// set; a partly written target is deleted.
bool WriteCabinetFile(const std::vector<Source>& sources, std::uint16_t type, const char* target) {
  cab::CabinetParams params;
  SetupParams(params, target);
  if (std::strlen(target) > 255) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  cab::CabinetError err{};
  cab::CabWriter* w = cab::CabWriterCreate(&err, WriterFilePlaced, CabMemAlloc, CabMemFree,
                                           WriterOpen, WriterRead, WriterWrite, WriterClose,
                                           WriterSeek, WriterDelete, WriterTempName, &params,
                                           nullptr);
  if (!w) {
    SetWriterFailure(err);
    CloseAllHandles();
    return false;
  }
  bool ok = true, first = true;
  for (const Source& src : sources) {
    ReportNames(src.reportPath, src.storedName);
    const RecordNameBytes record = RecordNameFor(src);
    if (src.storedName.empty() || record.bytes.size() > 255) {
      SetStatus(kStatusCannotCreate);
      ok = false;
      break;
    }
    std::int64_t size = SourceSize(src.diskPath.c_str());
    if (size == -2) {
      ok = false;
      break;
    }
    if (size < 0) {
      // A missing file goes to the skip question; one that is there but cannot be read fails
      // the run.
      bool missing = win::GetFileAttributesA(src.diskPath.c_str()) == win::INVALID_FILE_ATTRIBUTES;
      if (missing && AskSkipFile(src.diskPath.c_str())) continue;
      if (Status() == kStatusOk) SetStatus(kStatusAccessDenied);
      ok = false;
      break;
    }
    // Every file gets a folder of its own (the writer lets an empty one join a folder with data).
    if (!first && !cab::CabWriterFlushFolder(w, WriterNextCabinet, WriterStatus)) {
      ok = false;
      break;
    }
    first = false;
    g_add = {static_cast<std::uint32_t>(size), 0};
    StartProgressItem();
    g_carried = src.carried ? &src : nullptr;
    g_utfName = record.utf;
    bool added = cab::CabWriterAddFile(w, src.diskPath.c_str(), record.bytes.c_str(), false,
                                       WriterNextCabinet, WriterStatus, WriterOpenInfo, type);
    g_carried = nullptr;
    g_utfName = false;
    if (!added) {
      ok = false;
      break;
    }
  }
  if (ok) ok = cab::CabWriterFlushCabinet(w, false, WriterNextCabinet, WriterStatus);
  if (!ok) SetWriterFailure(err);
  cab::CabWriterDestroy(w);
  CloseAllHandles();
  if (!ok) ArcDeleteFile(target);
  return ok;
}

// Source path of a mask node and its text as given ("folder + name + .ext").
bool NodeSource(const FileMaskNode* node, std::string& source, std::string& given) {
  char plain[kPathSize];
  if (!MaskNodePath(node, plain)) return false;
  given = plain;
  source = (OptionOn(arOptNoInputPath) ? std::string() : std::string(Settings().inputPath)) + plain;
  return source.size() <= kMaxPath;
}

// Writes the sources beside the archive and puts the result in its place.
// newMasks: the masks of a new cabinet, which is not made when every one was left out.
void ReplaceArchive(const std::vector<Source>& sources, std::uint16_t type, const char* tempFolder,
                    const FileMaskList* newMasks = nullptr) {
  const char* archive = Arc().archivePath;
  FileReplacement fresh;
  bool ok = fresh.Begin(archive, FileExists(archive) ? ReplaceKind::Archive : ReplaceKind::NewArchive);
  if (ok) {
    fresh.Close();
    std::string folder;
    SplitPath(fresh.TempPath(), folder, g_writtenName);
    SplitPath(archive, folder, g_archiveName);
    g_writerTempFolder = tempFolder;
    ok = WriteCabinetFile(sources, type, fresh.TempPath());
    g_writerTempFolder = nullptr;
    g_writtenName.clear();
  }
  if (ok && newMasks && EverySourceLeftOut(newMasks)) ok = false;
  if (tempFolder) RemoveTempWorkFolder(tempFolder, "*.*");
  if (ok) fresh.Commit();
}

void CreateCabinet(FileMaskList* masks) {
  std::vector<Source> sources;
  for (const FileMaskNode* node = masks ? masks->first : nullptr; node; node = node->next) {
    std::string source, given;
    if (!NodeSource(node, source, given)) {
      SetStatus(kStatusCannotCreate);
      return;
    }
    sources.push_back({source, MakeStoredName(given), source});
  }
  // The format version of the settings chooses the method: 10 MSZIP, else LZX.
  std::uint16_t type = State().arcerSettings[0].word[6] == 10 ? kTypeMszip : kTypeLzx20;
  ReplaceArchive(sources, type, nullptr, masks);
  if (Status() == kStatusOk) Arc().newArchive = false;
}

void Phase(int value) {
  const CallbackSet& c = State().callbacks;
  if (c.progress) c.progress(c.progressUser, value, 0);
}

// Extracts every entry into a fresh temporary folder; onDisk gets the path each listed entry
// was written to (its stored name may hold characters a file name cannot). False with the
// status set (folder gone).
bool ExtractAllTo(char* folder, ArcFileList* entries, bool keepRelative,
                  std::vector<std::string>& onDisk, std::vector<RecordNameBytes>& records) {
  if (!MakeTempWorkFolderName(folder, kPathSize)) {
    SetStatus(kTempFolderFailed);
    return false;
  }
  AddBackslash(folder, folder);
  char savedOut[kPathSize], savedRel[kPathSize];
  std::strcpy(savedOut, Settings().outputPath);
  std::strcpy(savedRel, Settings().relativePath);
  std::strcpy(Settings().outputPath, folder);
  arOptionsOn(arOptKeepPaths);
  Phase(-1);
  if (!keepRelative) Settings().relativePath[0] = 0;
  FileMaskList all{};
  AddFileMaskNode("*.*", &all, 0);
  g_recordNamesOnDisk = true;
  ExtractCabinet(&all);
  g_recordNamesOnDisk = false;
  if (Status() == kStatusOk) ListCabinet(entries, &all, &records);
  FreeMaskList(&all);
  for (std::size_t at = 0; at < records.size() && Status() == kStatusOk; ++at) {
    char path[kPathSize];
    std::string name = WorkFileName(records[at].bytes, records[at].utf);
    onDisk.push_back(BuildOutputPath(name.c_str(), path) ? path : "");
  }
  std::strcpy(Settings().outputPath, savedOut);
  std::strcpy(Settings().relativePath, savedRel);
  if (Status() != kStatusOk) {
    if (Status() == kStatusDiskFull) SetStatus(kExeCopyFailed);
    RemoveTempWorkFolder(folder, "*.*");
    return false;
  }
  return true;
}

std::vector<Source> SortedSources(std::vector<Source> sources) {
  AddList list;
  InitAddList(&list);
  for (const Source& s : sources) {
    char paths[512] = {};
    std::strncpy(paths, s.diskPath.c_str(), 255);
    std::strncpy(paths + 256, s.storedName.c_str(), 255);
    AppendAddListNode(paths, &list);
  }
  std::vector<AddListNode*> nodes;
  for (AddListNode* n = list.head; n; n = n->next) nodes.push_back(n);
  if (nodes.size() >= 3)
    std::qsort(nodes.data(), nodes.size(), sizeof(AddListNode*), [](const void* a, const void* b) {
      return frame::CompareCabOrder(static_cast<const AddListNode* const*>(a),
                                    static_cast<const AddListNode* const*>(b));
    });
  std::vector<Source> out;
  for (AddListNode* n : nodes)
    for (const Source& s : sources)
      if (s.diskPath == std::string(n->sourcePath, strnlen(n->sourcePath, 256)) &&
          s.storedName == std::string(n->storedName, strnlen(n->storedName, 256))) {
        out.push_back(s);
        break;
      }
  FreeAddList(&list);
  return out;
}

void UpdateCabinet(FileMaskList* masks) {
  char folder[kPathSize];
  ArcFileList entries{};
  std::vector<std::string> onDisk;
  std::vector<RecordNameBytes> records;
  if (!ExtractAllTo(folder, &entries, false, onDisk, records)) {
    FreeEntryList(&entries);
    return;
  }
  std::vector<Source> sources;
  std::vector<std::string> handled;
  std::size_t at = 0;
  for (ArcEntryRecord* e = entries.first; e; e = e->next) {
    std::string name = e->name;
    const RecordNameBytes& record = records[at];
    const std::string& disk = onDisk[at++];
    if (!name.empty() && name.back() == '\\') continue;
    Source s = CarriedSource(e, disk, record);
    char arcName[kPathSize], sourcePath[kPathSize];
    if (FindMaskPathsForEntry(e->name, masks, arcName, sourcePath)) {
      handled.push_back(UpperText(name));
      int answer = ConfirmReplaceEntry(e, e->name);
      if (answer == 2) {
        SetStatus(kStatusCancelled);
        break;
      }
      if (answer == 0 && FileExists(sourcePath)) {
        s = {sourcePath, name, sourcePath};
        s.record = record;
      }
      if (answer != 0 && answer != 1) continue;
    }
    sources.push_back(s);
  }
  if (Status() == kStatusOk) {
    for (const FileMaskNode* node = masks ? masks->first : nullptr; node; node = node->next) {
      std::string source, given;
      if (!NodeSource(node, source, given)) continue;
      std::string stored = MakeStoredName(given);
      if (std::find(handled.begin(), handled.end(), UpperText(stored)) != handled.end()) continue;
      handled.push_back(UpperText(stored));
      sources.push_back({source, stored, source});
    }
  }
  FreeEntryList(&entries);
  if (Status() != kStatusOk) {
    RemoveTempWorkFolder(folder, "*.*");
    return;
  }
  Settings().relativePath[0] = 0;
  Phase(-2);
  ReplaceArchive(SortedSources(sources), kTypeMszip, folder);
}

void CompressCabinet(FileMaskList* masks) {
  SetStatus(kStatusOk);
  if (Arc().newArchive) {
    CreateCabinet(masks);
  } else if (g_copyPath[0]) {
    SetStatus(kNoAddInExe);
    return;
  } else {
    UpdateCabinet(masks);
  }
  FreeMaskList(masks);
}

void DeleteCabinet(FileMaskList* masks) {
  if (g_copyPath[0]) {
    SetStatus(kNoDeleteInExe);
    return;
  }
  SetStatus(kStatusOk);
  ArcFileList doomed{};
  ListCabinet(&doomed, masks);
  if (Status() != kStatusOk) {
    FreeEntryList(&doomed);
    return;
  }
  char folder[kPathSize];
  ArcFileList entries{};
  std::vector<std::string> onDisk;
  std::vector<RecordNameBytes> records;
  if (!ExtractAllTo(folder, &entries, true, onDisk, records)) {
    FreeEntryList(&doomed);
    FreeEntryList(&entries);
    return;
  }
  std::vector<Source> sources;
  const CallbackSet& c = State().callbacks;
  std::size_t at = 0;
  for (ArcEntryRecord* e = entries.first; e && Status() == kStatusOk; e = e->next) {
    std::string name = e->name;
    const RecordNameBytes& record = records[at];
    const std::string& disk = onDisk[at++];
    if (!name.empty() && name.back() == '\\') continue;
    bool drop = false;
    for (ArcEntryRecord* d = doomed.first; d; d = d->next)
      if (name == d->name) drop = true;
    if (drop) {
      if (c.progress && c.progress(c.progressUser, 100, 0) == 0) SetStatus(kStatusCancelled);
      continue;
    }
    sources.push_back(CarriedSource(e, disk, record));
  }
  FreeEntryList(&doomed);
  FreeEntryList(&entries);
  if (Status() != kStatusOk) {
    RemoveTempWorkFolder(folder, "*.*");
    return;
  }
  Phase(-2);
  ReplaceArchive(SortedSources(sources), kTypeMszip, folder);
}

}  // namespace

const frame::EngineDef frame::kEngine = {
    .name = "ZKCab32",
    .family = frame::Family::B,
    .versionCount = 2,
    .versions = {20, 10},
    .desc = {{{2047, 20, 2, 32, 32, 7, 20, 32, 0, 1}}, {{2047, 10, 1, 32, 32, 5, 10, 32, 0, 1}}},
    .defaults = {{{2047, 20, 2, 32, 32, 7, 20, 32, 0, 1}}, {{2047, 10, 1, 32, 32, 5, 10, 32, 0, 1}}},
    .descFromArchive = false,
    .arcerDescResult = 0,
    .resetArcState = ResetCabState,
    .resetEngineState = nullptr,
    .openArchive = OpenCabinet,
    .createArchive = nullptr,
    .doneArchive = DoneCabinet,
    .buildEntryList = BuildCabList,
    .buildSummary = nullptr,
    .entryDictionaryKb = nullptr,
    .extract = ExtractCabinet,
    .test = nullptr,
    .compress = CompressCabinet,
    .deleteFiles = DeleteCabinet,
    .createDirectory = nullptr,
    .getMainComment = nullptr,
    .setMainComment = nullptr,
    .setFileComments = nullptr,
    .createSfx = nullptr,
    .createExe = nullptr,
    .buildUnDamaged = nullptr,
    .addDamageShield = nullptr,
    .stripDamageShield = nullptr,
    .getExtraInfo = nullptr,
    .overrides = {},
};
