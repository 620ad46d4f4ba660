// CreateArcSfx2 and CreateExeArc of the archive engines: their self-extractors through the
// head container TOVBOX32.ZZL.
#include <cstring>
#include <memory>
#include <new>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_files.h"

namespace frame {

namespace {

constexpr char kArchiveContainer[] = "TOVBOX32.ZZL";
constexpr std::uint32_t kCopyPiece = 32768;

struct Closer {
  win::HANDLE h;
  ~Closer() {
    if (IsOpenHandle(h)) win::CloseHandle(h);
  }
};

bool WriteExactly(win::HANDLE h, const void* buffer, std::uint32_t count) {
  win::DWORD done = 0;
  return win::WriteFile(h, buffer, count, &done, nullptr) && done == count;
}

// The head followed by the whole source archive.
void CopyArchiveBehindHead(const char* source, const char* work) {
  Closer out{ArcOpenFile(work, "w")};
  if (!IsOpenHandle(out.h)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  if (!WriteSfxHead(out.h)) return;
  Closer in{ArcOpenFile(source, "r")};
  if (!IsOpenHandle(in.h)) {
    SetStatus(kStatusAccessDenied);
    return;
  }
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyPiece]);
  if (!buffer) {
    SetStatus(kStatusNoMemory);
    return;
  }
  for (;;) {
    win::DWORD got = 0;
    if (!win::ReadFile(in.h, buffer.get(), kCopyPiece, &got, nullptr)) {
      SetStatus(kStatusAccessDenied);
      return;
    }
    if (got == 0) break;
    if (!WriteExactly(out.h, buffer.get(), got)) {
      SetStatus(kStatusDiskFull);
      return;
    }
  }
}

std::int32_t CountMaskNodes(const FileMaskList* masks) {
  std::int32_t n = 0;
  for (const FileMaskNode* node = masks ? masks->first : nullptr; node; node = node->next) ++n;
  return n;
}

}  // namespace

void FrameCreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* params) {
  struct MaskGuard {
    FileMaskList* masks;
    ~MaskGuard() { FreeMaskList(masks); }
  } guard{masks};
  SfxJob job;
  job.container = kArchiveContainer;
  job.kind = Def().sfxKind;
  job.count = CountMaskNodes(masks);
  job.user = masks;
  job.write = [](const char* work, void* user) {
    CopyText(Arc().archivePath, kPathSize, work);
    Arc().newArchive = true;
    if (Def().writeSfxArchive)
      Def().writeSfxArchive(static_cast<FileMaskList*>(user));
    else
      SetStatus(kStatusNotSupported);
  };
  RunSfxJob(job, target, params);
}

void FrameCreateExeArc(const char* target, const SfxParams* params) {
  SetStatus(kStatusOk);
  char source[kPathSize];
  CopyText(source, kPathSize, Arc().archivePath);
  if (!source[0] || !FileExists(source)) {
    SetStatus(kStatusNotFound);
    return;
  }
  // The records of the source: every block counts.
  ArcFileList list{};
  FileMaskList all{};
  if (!AddFileMaskNode("*.*", &all, 0)) {
    SetStatus(kStatusNoMemory);
    return;
  }
  FrameBuildArcFileList(&list, &all);
  FreeMaskList(&all);
  std::int32_t count = list.count;
  FreeEntryList(&list);
  if (Status() != kStatusOk) return;
  SfxJob job;
  job.container = kArchiveContainer;
  job.kind = Def().sfxKind;
  job.count = count;
  job.user = source;
  job.write = [](const char* work, void* user) {
    const char* from = static_cast<const char*>(user);
    if (Def().writeExeArchive)
      Def().writeExeArchive(from, work);
    else
      CopyArchiveBehindHead(from, work);
  };
  RunSfxJob(job, target, params);
}

}  // namespace frame
