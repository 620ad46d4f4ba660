// Self-extractors: the head from the head container beside the engine, the archive behind it,
// the trailer stamp, and the pieces of a volume set cut by the container.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frame/frame.h"
#include "frame/sfx_box.h"
#include "frame/sfx_trailer.h"
#include "frame_internal.h"
#include "platform/win_files.h"
#include "platform/win_module.h"

namespace frame {

namespace {

constexpr std::uint32_t kCopyPiece = 32768;
constexpr std::uint32_t kChecksumPiece = 65536;

// The head that waits for the writer and what the stamp needs of it.
struct HeadState {
  bool pending = false;
  bool stamp = false;
  std::uint32_t tail = 0;  // marker block behind the trailer
  char path[kPathSize] = {};
  std::uint32_t size = 0;  // bytes of the head put in front of the archive
  std::int32_t count = 0;
  sfxtrailer::Trailer blocks;
};

HeadState g_head;

void ForgetHead() {
  if (g_head.path[0]) ArcDeleteFile(g_head.path);
  g_head.path[0] = '\0';
  g_head.pending = false;
}

struct Closer {
  win::HANDLE h;
  ~Closer() {
    if (IsOpenHandle(h)) win::CloseHandle(h);
  }
};

bool ReadExactly(win::HANDLE h, void* buffer, std::uint32_t count) {
  win::DWORD done = 0;
  return win::ReadFile(h, buffer, count, &done, nullptr) && done == count;
}

bool WriteExactly(win::HANDLE h, const void* buffer, std::uint32_t count) {
  win::DWORD done = 0;
  return win::WriteFile(h, buffer, count, &done, nullptr) && done == count;
}

bool SeekTo(win::HANDLE h, std::uint64_t position) {
  win::LARGE_INTEGER to{};
  to.QuadPart = static_cast<std::int64_t>(position);
  return win::SetFilePointerEx(h, to, nullptr, win::FILE_BEGIN) != 0;
}

bool FileSize64(win::HANDLE h, std::uint64_t& size) {
  win::LARGE_INTEGER s{};
  if (!win::GetFileSizeEx(h, &s) || s.QuadPart < 0) return false;
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

// Folder of the engine library with a trailing backslash.
bool EngineFolder(char* out) {
  char path[kPathSize + 1];
  win::DWORD n = win::GetModuleFileNameA(State().module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  char* cut = std::strrchr(path, '\\');
  char* slash = std::strrchr(path, '/');
  if (slash && (!cut || slash > cut)) cut = slash;
  if (!cut) return false;
  cut[1] = '\0';
  return CopyText(out, kPathSize, path);
}

class Container {
 public:
  ~Container() {
    if (module_) win::FreeLibrary(module_);
  }
  bool Load(const char* name) {
    char folder[kPathSize], path[kPathSize];
    if (EngineFolder(folder) && std::strlen(folder) + std::strlen(name) < kPathSize) {
      std::strcpy(path, folder);
      std::strcat(path, name);
      module_ = win::LoadLibraryA(path);
    }
    if (!module_) SetStatus(kStatusNotFound);
    return module_ != nullptr;
  }
  template <class T>
  T Proc(const char* name) const {
    return reinterpret_cast<T>(win::GetProcAddress(module_, name));
  }

 private:
  win::HMODULE module_ = nullptr;
};

// Where the self-extractor is built and what is done with it.
struct Plan {
  char target[kPathSize] = {};
  char work[kPathSize] = {};  // a fresh name; removed unless it became the target
  // The writers create the work file as a new archive: nothing may stand at its name.
  void FreeWorkName() { ArcDeleteFile(work); }
  std::uint32_t pieceSize = 0;
  bool stamp = false;
  ~Plan() {
    if (work[0]) ArcDeleteFile(work);
  }
};

bool IsStampRequested(const SfxParams& p) { return p.system >= 3 && p.type != 0 && p.type != 2; }

// Steps 1 and 2: the work file beside the target, or in the temporary folder for pieces that
// go to a removable drive.
bool MakePlan(const char* target, const SfxParams* params, Plan& plan) {
  if (!target || !params || !CopyText(plan.target, kPathSize, target) || !target[0]) {
    SetStatus(kStatusCannotCreate);
    return false;
  }
  plan.pieceSize = SfxPieceSize(params->volumeSize);
  plan.stamp = IsStampRequested(*params);
  const char* beside = target;
  char inTemp[kPathSize];
  if (plan.pieceSize != 0) {
    char temp[kPathSize + 1];
    win::DWORD n = win::GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp || !DirectoryExists(temp)) {
      SetStatus(kStatusCannotCreate);
      return false;
    }
    if (IsRemovableDrive(target)) {
      if (!CopyText(inTemp, kPathSize, temp)) {
        SetStatus(kStatusCannotCreate);
        return false;
      }
      beside = inTemp;
    }
  }
  // Held until the writer runs, so that the head's name differs.
  if (!MakeUniqueTempName(beside, plan.work, true)) {
    plan.work[0] = '\0';
    SetStatus(kStatusAccessDenied);
    return false;
  }
  return true;
}

// Steps 3 to 5: the head, written by the container into a fresh file of its own.
bool MakeHead(const Container& box, const Plan& plan, int kind, const SfxParams* params) {
  auto getHead = box.Proc<GetSfxHead2Proc>("GetSfxHead2");
  if (!getHead) {
    SetStatus(kStatusNoContainerExport);
    return false;
  }
  ForgetHead();
  if (!MakeUniqueTempName(plan.work, g_head.path, true)) {
    g_head.path[0] = '\0';
    SetStatus(kStatusAccessDenied);
    return false;
  }
  int answer = getHead(g_head.path, kind, params);
  if (answer != kSfxHeadWritten) {
    ForgetHead();
    SetStatus(answer == kSfxHeadFailed ? kStatusAccessDenied : kStatusNoSuchHead);
    return false;
  }
  g_head.pending = true;
  g_head.stamp = plan.stamp;
  g_head.tail = plan.pieceSize ? sfxtrailer::kMarkerBlockSize : 0;
  g_head.size = 0;
  g_head.count = 0;
  return true;
}

// Steps 8 and 9 of the flow: the finished file cut into pieces named after the target.
void Split(const Container& box, Plan& plan, bool allCallbacks) {
  auto setNextDisk = box.Proc<SetGetNextDiskProcProc>("SetGetNextDiskProc");
  auto setReplace = box.Proc<SetOkToReplaceProcProc>("SetOkToReplaceProc");
  auto resize = box.Proc<ResizeFileProc>("ResizeFile");
  auto setSfxProgress = box.Proc<SetSetSfxProgressProcProc>("SetSetSfxProgressProc");
  if (!setNextDisk || !setReplace || !resize || !setSfxProgress) {
    SetStatus(kStatusNoContainerExport);
    return;
  }
  const CallbackSet& cb = State().callbacks;
  setNextDisk(cb.nextDiskUser, cb.nextDisk);
  setSfxProgress(cb.sfxProgressUser, cb.sfxProgress);
  setReplace(cb.replaceUser, cb.replace);
  if (allCallbacks) {
    if (auto setProgress = box.Proc<SetSetProgressProcProc>("SetSetProgressProc"))
      setProgress(cb.progressUser, cb.progress);
    if (auto setFileName = box.Proc<SetSetFileNameProcProc>("SetSetFileNameProc"))
      setFileName(cb.fileNameUser, cb.fileName);
  }
  SetStatus(resize(plan.work, plan.target, plan.pieceSize));
}

// Stamps, then puts the result at the target (whole or in pieces).
void Finish(const Container& box, Plan& plan, bool allCallbacks) {
  if (plan.stamp && !StampSfxFile(plan.work, g_head.size, g_head.tail, g_head.count)) return;
  if (plan.pieceSize != 0) {
    Split(box, plan, allCallbacks);
  } else if (!win::MoveFileExA(plan.work, plan.target, win::MOVEFILE_REPLACE_EXISTING)) {
    SetStatus(kStatusAccessDenied);
  } else {
    plan.work[0] = '\0';
  }
}

}  // namespace

bool IsRemovableDrive(const char* path) {
  if (!path || !path[0] || path[1] != ':') return false;
  char root[4] = {path[0], ':', '\\', '\0'};
  return win::GetDriveTypeA(root) == win::DRIVE_REMOVABLE;
}

bool SfxHeadPending() { return g_head.pending; }
bool SfxStampPending() { return g_head.pending && g_head.stamp; }
void SetSfxEntryCount(std::int32_t count) { g_head.count = count; }

bool WriteSfxHead(win::HANDLE out) {
  if (!g_head.pending) return true;
  g_head.pending = false;
  Closer in{ArcOpenFile(g_head.path, "r")};
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyPiece]);
  std::uint64_t size = 0;
  bool ok = IsOpenHandle(in.h) && FileSize64(in.h, size);
  if (!buffer) {
    SetStatus(kStatusNoMemory);
  } else if (!ok || size < g_head.tail + sfxtrailer::kTrailerSize || size > kCopyPiece * 1024) {
    // A head of more than 32 MB is no head.
    SetStatus(kStatusAccessDenied);
  } else if (g_head.stamp) {
    std::uint64_t at = size - g_head.tail - sfxtrailer::kTrailerSize;
    ok = SeekTo(in.h, at) &&
         ReadExactly(in.h, g_head.blocks.b1, sfxtrailer::kBlock1Size) &&
         ReadExactly(in.h, g_head.blocks.b2, sfxtrailer::kBlock2Size) &&
         ReadExactly(in.h, g_head.blocks.b3, sfxtrailer::kBlock3Size) && SeekTo(in.h, 0);
    if (!ok) SetStatus(kStatusAccessDenied);
  }
  if (Status() != 0) {
    win::CloseHandle(in.h);
    in.h = nullptr;
    ForgetHead();
    return false;
  }
  std::uint64_t left = size;
  while (left > 0) {
    std::uint32_t piece = left < kCopyPiece ? static_cast<std::uint32_t>(left) : kCopyPiece;
    if (!ReadExactly(in.h, buffer.get(), piece)) {
      SetStatus(kStatusAccessDenied);
      break;
    }
    if (!WriteExactly(out, buffer.get(), piece)) {
      SetStatus(kStatusDiskFull);
      break;
    }
    left -= piece;
  }
  win::CloseHandle(in.h);
  in.h = nullptr;
  ForgetHead();
  g_head.size = static_cast<std::uint32_t>(size);
  return Status() == 0;
}

bool StampSfxFile(const char* path, std::uint32_t headSize, std::uint32_t tail, std::int32_t count) {
  Closer f{win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                            nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_ARCHIVE, nullptr)};
  std::uint64_t size = 0;
  if (!IsOpenHandle(f.h) || !FileSize64(f.h, size) || headSize < tail + sfxtrailer::kTrailerSize ||
      size < headSize) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  if (size - tail > kMax32BitSize) {
    SetStatus(kStatusTooLarge);
    return false;
  }
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kChecksumPiece]);
  if (!buffer) {
    SetStatus(kStatusNoMemory);
    return false;
  }
  sfxtrailer::Trailer& t = g_head.blocks;
  std::uint32_t c = sfxtrailer::BeginStamp(t, static_cast<std::uint32_t>(count),
                                           static_cast<std::uint32_t>(size - tail));
  const std::uint64_t trailerAt = headSize - tail - sfxtrailer::kTrailerSize;
  // The head in front of the trailer, then everything behind the head; each piece on its own.
  const std::uint64_t stretches[2][2] = {{0, trailerAt}, {headSize, size}};
  for (const auto& s : stretches) {
    if (!SeekTo(f.h, s[0])) {
      SetStatus(kStatusAccessDenied);
      return false;
    }
    for (std::uint64_t at = s[0]; at < s[1];) {
      std::uint32_t piece = s[1] - at < kChecksumPiece ? static_cast<std::uint32_t>(s[1] - at)
                                                      : kChecksumPiece;
      if (!ReadExactly(f.h, buffer.get(), piece)) {
        SetStatus(kStatusAccessDenied);
        return false;
      }
      c = sfxtrailer::TrailerChecksum(buffer.get(), piece, c);
      at += piece;
    }
  }
  auto scrambled = std::make_unique<sfxtrailer::Trailer>();
  sfxtrailer::FinishStamp(t, c, *scrambled);
  if (!SeekTo(f.h, trailerAt) || !WriteExactly(f.h, scrambled.get(), sizeof *scrambled)) {
    SetStatus(kStatusDiskFull);
    return false;
  }
  return true;
}

void RunSfxJob(const SfxJob& job, const char* target, const SfxParams* params) {
  SetStatus(kStatusOk);
  Plan plan;
  Container box;
  if (!MakePlan(target, params, plan)) return;
  if (job.alwaysStamp) plan.stamp = true;
  if (!box.Load(job.container) || !MakeHead(box, plan, job.kind, params)) return;
  g_head.count = job.count;
  plan.FreeWorkName();
  job.write(plan.work, job.user);
  ForgetHead();
  // On failure the writer's partial file goes with the plan.
  if (Status() == kStatusOk) Finish(box, plan, job.allCallbacks);
  CopyText(Arc().archivePath, kPathSize, plan.target);
}

}  // namespace frame
