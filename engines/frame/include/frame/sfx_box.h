// The interface of a self-extractor head container (TOVBOX32.ZZL for the archive engines,
// Custbox32.zzl for the encryption engine): seven exports bound by name.
#pragma once
#include <cstdint>

#include "frame/engine_api.h"

// Head kinds the callers ask for.
constexpr int kSfxKindArj = 1;  // also the encryption engine's containers (Custbox32)
constexpr int kSfxKindLha = 2;
constexpr int kSfxKindZip = 3;
constexpr int kSfxKindRar = 4;

// GetSfxHead2 answers.
constexpr int kSfxHeadFailed = 0;
constexpr int kSfxHeadWritten = 1;
constexpr int kSfxHeadNotOffered = 2;  // no head of this kind or target system

extern "C" {
using GetSfxHead2Proc = int (*)(const char* path, int kind, const SfxParams* params);
using ResizeFileProc = std::uint16_t (*)(const char* source, const char* target,
                                         std::uint32_t pieceSize);
using SetGetNextDiskProcProc = void (*)(void* user, GetNextDiskProc proc);
using SetOkToReplaceProcProc = void (*)(void* user, OkToReplaceProc proc);
using SetSetSfxProgressProcProc = void (*)(void* user, SetSfxProgressProc proc);
using SetSetProgressProcProc = void (*)(void* user, SetProgressProc proc);
using SetSetFileNameProcProc = void (*)(void* user, SetFileNameProc proc);
}

// Bytes per piece for a volume-size code: 1 to 13 from the table, any other value itself
// (0: no pieces).
inline std::uint32_t SfxPieceSize(std::int32_t code) {
  static constexpr std::uint32_t kSizes[14] = {0,        362496,    730112,    1213952, 1457664,
                                               2097152,  5242880,   10485760,  31457280,
                                               100431872, 125959144, 250331136, 671088640,
                                               723517440};
  if (code >= 0 && code <= 13) return kSizes[code];
  return static_cast<std::uint32_t>(code);
}
