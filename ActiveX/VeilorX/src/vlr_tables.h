// The encryption control's window-free rules: Custra's statuses as control codes, the
// container marker that a self-extracting container carries, and the choice by name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ctl_base.h"
#include "frame/engine_api.h"

namespace vlr {

// Control codes c; a failure reports string 1000 + c and HRESULT 0x80040000 | (1000 + c).
constexpr UINT kCodeUnknown = 1;
constexpr UINT kCodeNoMemory = 2;  // also a FileFormat other than 0 and -1
constexpr UINT kCodeNotOffered = 3;
constexpr UINT kCodeNothingFound = 4;  // a file not found; also a folder or mask to encrypt that finds none
constexpr UINT kCodeCancelled = 9;
constexpr UINT kCodeBadName = 101;
constexpr UINT kCodeNoExtension = 102;
constexpr UINT kCodeNotSupported = 103;
constexpr UINT kCodeLibrary = 104;
constexpr UINT kCodeNotInitialized = 151;
constexpr UINT kCodeCarrierTooSmall = 161;
constexpr UINT kCodeNoCarrier = 162;
constexpr UINT kCodeNothingToHide = 163;
constexpr UINT kCodeCompressedBmp = 164;
constexpr UINT kCodeFewColours = 165;
constexpr UINT kCodeNoContainer = 166;

// The string and HRESULT of a code.
constexpr UINT StringOf(UINT code) { return 1000 + code; }

// Custra's status as a control code; 1 for a status the table lacks.
UINT MapCustraStatus(ArchiveStatus status);

// The container marker is looked for in this many bytes from the start of a file.
constexpr std::size_t kMarkerScan = 61440;
// The marker "Veilorded!", then the words 0x1541524E and 77, at an offset i < size - 24.
bool HasContainerMarker(const unsigned char* data, std::size_t size);

// The name a container may have: 0 for ".vlr", or for ".exe" when the marker test holds;
// else 101 (empty), 102 (no extension) or 103.
UINT CheckContainerName(const char* name, bool (*isMarked)(const char* path));

}  // namespace vlr
