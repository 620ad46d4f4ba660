// ZKCab32: lists and extracts cabinets (also out of ".EXE" files and across cabinet sets).
#include <cstdlib>
#include <cstring>
#include <string>

#include "cab_reader.h"
#include "frame/frame.h"
#include "platform/win.h"

namespace {

using namespace frame;

constexpr ArchiveStatus kNotCabinet = 9975;
constexpr ArchiveStatus kNoDeleteInExe = 9894;
constexpr ArchiveStatus kNoAddInExe = 9895;
constexpr ArchiveStatus kExeCopyFailed = 8903;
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
  return ArcWriteFile(buffer, count, Lookup(h));
}
int CabFileClose(int h) {
  win::HANDLE w = Lookup(h);
  if (!IsOpenHandle(w)) return -1;
  g_handles[h - kHandleBase] = nullptr;
  return ArcCloseFile(w) ? 0 : -1;
}
std::int32_t CabFileSeek(int h, std::int32_t distance, int origin) {
  return ArcSeekFile(Lookup(h), distance, origin);
}

void CloseAllHandles() {
  for (auto& h : g_handles)
    if (h) {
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
  std::size_t sep = p.find_last_of("\\:");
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

struct ListUser {
  ArcFileList* list;
  FileMaskList* masks;
};

int CabListNotify(int kind, cab::CabNotification* n) {
  if (kind != cab::cabNotifyCopyFile) return 0;
  if (Status() != kStatusOk) return -1;
  auto* u = static_cast<ListUser*>(n->user);
  if (!MatchFileMaskList(n->text1, u->masks)) return 0;
  ArcEntryRecord* e = AppendEntryRecord(u->list);
  if (!e) return -1;
  e->isEntry = 1;
  std::size_t len = strnlen(n->text1, 255);
  std::memcpy(e->name, n->text1, len);
  e->name[len] = 0;
  if ((n->attributes & 0x10) && len < 255) {
    e->name[len] = '\\';
    e->name[len + 1] = 0;
  }
  e->packedSize = 0xFFFFFFFF;
  e->size = n->size;
  e->dosStamp = (static_cast<std::uint32_t>(n->date) << 16) | n->time;
  e->attributes = n->attributes;
  return 0;
}

void ListCabinet(ArcFileList* list, FileMaskList* masks) {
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
    ListUser u{list, masks};
    if (!cab::CabReaderCopy(r, name.c_str(), folder.c_str(), 0, CabListNotify, nullptr, &u))
      SetReaderFailure(err);
  }
  cab::CabReaderDestroy(r);
  CloseAllHandles();
}

// ---- extraction

struct ExtractUser {
  ArcFileList* list;
  std::int32_t selected;
  std::int32_t extracted;
  char target[kPathSize];
};

const ArcEntryRecord* FindEntry(const ArcFileList* list, const char* name) {
  for (const ArcEntryRecord* e = list->first; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

int CabExtractNotify(int kind, cab::CabNotification* n) {
  auto* u = static_cast<ExtractUser*>(n->user);
  if (kind == cab::cabNotifyNextCabinet) {
    // A continuation that cannot be opened ends the run.
    if (n->error != 0) {
      if (Status() == kStatusOk) SetStatus(kStatusLastVolumeMissing);
      return -1;
    }
    return 0;
  }
  if (kind == cab::cabNotifyCopyFile) {
    if (Status() != kStatusOk) return -1;
    const ArcEntryRecord* e = FindEntry(u->list, n->text1);
    if (!e) return 0;
    if (u->extracted == u->selected) return -1;
    u->extracted++;
    if (!BuildOutputPath(n->text1, u->target)) return -1;
    ReportFileName(n->text1, u->target);
    int answer = ConfirmReplaceFile(e, u->target);
    if (answer == 1) return 0;
    if (answer == 2) {
      SetStatus(kStatusCancelled);
      return -1;
    }
    MakeFileWritable(u->target);
    int h = CabFileOpen(u->target, kOpenWriteNew, 0x180);
    return h == -1 ? -1 : h;
  }
  if (kind == cab::cabNotifyCloseFileInfo) {
    CabFileClose(n->handle);
    ArcSetAttributes(u->target, n->attributes);
    win::HANDLE h = ArcOpenFile(u->target, "v");
    if (IsOpenHandle(h)) {
      ArcSetFileDosTime(h, n->date, n->time);
      ArcCloseFile(h);
    }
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
  }
  CloseAllHandles();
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
  if (CheckCabinet(r, path, err)) std::strcpy(Arc().archivePath, path);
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

void CompressCabinet(FileMaskList* masks) {
  if (g_copyPath[0]) {
    SetStatus(kNoAddInExe);
    return;
  }
  SetStatus(kStatusNotSupported);
  (void)masks;
}

void DeleteCabinet(FileMaskList*) {
  if (g_copyPath[0]) {
    SetStatus(kNoDeleteInExe);
    return;
  }
  SetStatus(kStatusNotSupported);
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
