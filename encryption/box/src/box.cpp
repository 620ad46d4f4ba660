// The seven exports of the head container.
#include <cstring>
#include <memory>
#include <new>

#include "box.h"
#include "frame/sfx_box.h"
#include "packed_head.h"
#include "platform/win_crt.h"
#include "platform/win_files.h"
#include "platform/win_module.h"
#include "platform/win_resource.h"
#include "platform/win_time.h"

namespace sfxbox {

namespace {

struct BoxState {
  win::HMODULE module = nullptr;
  const char* title = nullptr;
  const char* titleFormat = nullptr;
  Callbacks callbacks{};
};

BoxState g_box;

// At load: the module handle and the titles for the calling program.
struct LoadInit {
  LoadInit() {
    win::HMODULE self = nullptr;
    if (win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<const char*>(&g_box), &self))
      g_box.module = self;
    char program[262] = {};
    win::DWORD n = win::GetModuleFileNameA(nullptr, program, sizeof program);
    ChooseTitles(n > 0 && n < sizeof program ? program : nullptr, kFlavour, &g_box.title,
                 &g_box.titleFormat);
  }
} g_loadInit;

void SeedFromClock() {
  win::FILETIME now{};
  win::GetSystemTimeAsFileTime(&now);
  std::uint64_t t = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  win::srand(static_cast<unsigned>(t / 10000000ull));
}

std::int32_t WriteToFile(void* user, const void* data, std::uint32_t count) {
  win::DWORD done = 0;
  if (!win::WriteFile(static_cast<win::HANDLE>(user), data, count, &done, nullptr)) return -1;
  return static_cast<std::int32_t>(done);
}

win::HANDLE OpenForAppend(const char* path) {
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                   win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (h == win::INVALID_HANDLE_VALUE) return h;
  win::LARGE_INTEGER zero{};
  if (!win::SetFilePointerEx(h, zero, nullptr, win::FILE_END)) {
    win::CloseHandle(h);
    return win::INVALID_HANDLE_VALUE;
  }
  return h;
}

// The packed head of a resource; false when it is missing or shorter than a header.
bool FindHead(unsigned id, const std::uint8_t** data, std::uint32_t* size) {
  win::HRSRC r = win::FindResourceA(g_box.module, win::MakeIntResourceA(id), "BINARY");
  if (!r) return false;
  win::HGLOBAL g = win::LoadResource(g_box.module, r);
  const void* p = g ? win::LockResource(g) : nullptr;
  *size = win::SizeofResource(g_box.module, r);
  *data = static_cast<const std::uint8_t*>(p);
  return p != nullptr && *size >= 17;
}

}  // namespace

// Offsets of the marker block behind the trailer of the container's heads with volume pieces.
int KnownMarkerOffsets(std::uint32_t* out, int max) {
  int n = 0;
  for (const unsigned* id = kFlavour.volumeHeads; id && *id && n < max; ++id) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    PackedHeader h{};
    if (FindHead(*id, &data, &size) && ReadPackedHeader(data, size, h))
      out[n++] = h.unpackedSize + sfxtrailer::kTrailerSize;
  }
  return n;
}

}  // namespace sfxbox

using namespace sfxbox;

ZK_EXPORT int GetSfxHead2(const char* target, int kind, const SfxParams* params) {
  if (!target || !params) return kSfxHeadFailed;
  unsigned id = 0;
  bool volumes = false;
  int refusal = kSfxHeadFailed;
  if (!kFlavour.choose(kind, *params, &id, &volumes, &refusal)) return refusal;
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  PackedHeader header{};
  if (!FindHead(id, &data, &size) || !ReadPackedHeader(data, size, header)) return kSfxHeadFailed;

  win::HANDLE out = OpenForAppend(target);
  if (out == win::INVALID_HANDLE_VALUE) return kSfxHeadFailed;
  win::LARGE_INTEGER before{};
  win::GetFileSizeEx(out, &before);
  UnpackResult r = UnpackHead(data, size, WriteToFile, out);
  win::CloseHandle(out);
  if (r.status != 0 || r.crc != header.crc) {
    // Only what the unpacking added goes again.
    if (before.QuadPart == 0) {
      win::DeleteFileA(target);
    } else {
      win::HANDLE h = win::CreateFileA(target, win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                       win::OPEN_EXISTING, win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
      if (h != win::INVALID_HANDLE_VALUE) {
        win::SetFilePointerEx(h, before, nullptr, win::FILE_BEGIN);
        win::SetEndOfFile(h);
        win::CloseHandle(h);
      }
    }
    return kSfxHeadFailed;
  }

  out = OpenForAppend(target);
  if (out == win::INVALID_HANDLE_VALUE) return kSfxHeadFailed;
  auto blocks = std::unique_ptr<sfxtrailer::Trailer>(new (std::nothrow) sfxtrailer::Trailer);
  if (!blocks) {
    win::CloseHandle(out);
    return kSfxHeadFailed;
  }
  SeedFromClock();
  BuildTextBlock(blocks->b1, kFlavour, params->language, g_box.title, g_box.titleFormat);
  BuildStampBlock(blocks->b2);
  BuildSettingsBlock(blocks->b3, *params);
  std::uint8_t marker[sfxtrailer::kMarkerBlockSize] = {'I', 'C', 'E', '!'};
  win::DWORD done = 0;
  bool ok = win::WriteFile(out, blocks.get(), sizeof *blocks, &done, nullptr) &&
            done == sizeof *blocks;
  if (ok && volumes)
    ok = win::WriteFile(out, marker, sizeof marker, &done, nullptr) && done == sizeof marker;
  win::CloseHandle(out);
  return ok ? kSfxHeadWritten : kSfxHeadFailed;
}

ZK_EXPORT std::uint16_t ResizeFile(const char* source, const char* target, std::uint32_t pieceSize) {
  std::uint32_t known[8];
  int n = KnownMarkerOffsets(known, 8);
  return CutIntoPieces(source, target, pieceSize, g_box.callbacks, known, n);
}

ZK_EXPORT void SetGetNextDiskProc(void* user, GetNextDiskProc proc) {
  g_box.callbacks.nextDiskUser = user;
  g_box.callbacks.nextDisk = proc;
}

ZK_EXPORT void SetOkToReplaceProc(void* user, OkToReplaceProc proc) {
  g_box.callbacks.replaceUser = user;
  g_box.callbacks.replace = proc;
}

ZK_EXPORT void SetSetSfxProgressProc(void* user, SetSfxProgressProc proc) {
  g_box.callbacks.sfxProgressUser = user;
  g_box.callbacks.sfxProgress = proc;
}

ZK_EXPORT void SetSetProgressProc(void* user, SetProgressProc proc) {
  g_box.callbacks.progressUser = user;
  g_box.callbacks.progress = proc;
}

ZK_EXPORT void SetSetFileNameProc(void* user, SetFileNameProc proc) {
  g_box.callbacks.fileNameUser = user;
  g_box.callbacks.fileName = proc;
}
