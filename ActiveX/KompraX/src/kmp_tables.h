// The archiver control's fixed data and its window-free translations: engine files by format
// code, the extension and probe tables, engine status to control code, the compression
// settings to and from the engine's settings record, and the self-extractor record.
#pragma once
#include <cstdint>
#include <string>

#include "ctl_base.h"
#include "frame/engine_api.h"

namespace kmp {

// KMP3_FILEFORMAT2 codes: 0 to 16 name an engine file; -1 none.
constexpr int kFormatUnknown = -1;
constexpr int kFormatCount = 17;
// The engine file of a format code, null outside 0 to 16.
const char* EngineFileOf(int format);
// The engine's format version that writes the code's variant (RAR 1.5: 15, CAB MSZIP: 10);
// 0 where the engine's default version is meant.
int WriteVersionOf(int format);

struct ExtensionRow {
  const char* extension;  // with its dot
  const char* engine;
  int format;
};
struct ProbeRow {
  const char* engine;
  int format;
};
extern const ExtensionRow kExtensionTable[13];
extern const ProbeRow kProbeTable[11];

// Control codes (string ids) of the control itself.
constexpr UINT kCodeUnknown = 1001;
constexpr UINT kCodeNoMemory = 1002;
constexpr UINT kCodeCancelled = 1009;
constexpr UINT kCodeNoEngine = 1024;
constexpr UINT kCodeNotSupported = 1026;
constexpr UINT kCodeNotOffered = 1027;
constexpr UINT kCodeRepairDataStale = 1030;
constexpr UINT kCodeRepairDataMismatch = 1041;
constexpr UINT kCodeLibrary = 1104;
constexpr UINT kCodeNotInitialized = 1151;
// The status an engine gives for a function it lacks, and the one the control puts in for an
// export a module lacks.
constexpr ArchiveStatus kStatusNotOffered = 32770;
constexpr ArchiveStatus kStatusNotSupported = 32769;

// ArchiveStatus to control code; 1001 for a status the table lacks.
UINT MapStatus(ArchiveStatus status);

// KMP3_MEMBLOCKSIZE codes and dictionary kilobytes: 0 0, 1 8, ... 8 1024; -1 otherwise.
int MemBlockFromKb(int kb);
int KbFromMemBlock(int code);

struct CompressionSettings {
  int rate;        // KMP3_COMPRATE
  int memBlock;    // KMP3_MEMBLOCKSIZE
  int multimedia;  // 0 or 1
  int solid;       // 0 or 1
};
// From the engine's settings record (words 7 to 9).
CompressionSettings SettingsFromDesc(const ArcerDesc& desc);
// Into the record filled by the engine: rate and dictionary replaced, the multimedia and
// solid bits added (never cleared).
void SettingsIntoDesc(const CompressionSettings& settings, ArcerDesc& desc);

}  // namespace kmp
