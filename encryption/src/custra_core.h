// The encryption engine's core: the run state and the container operations behind the exports
// (open, list, write and update, extract, delete, header lock) and the hiding engine.
// Paths and options come from the frame's settings, callbacks from the frame's callback set,
// the outcome goes to the frame's status word.
#pragma once
#include <cstdint>

#include "cipher.h"
#include "custra/custra_api.h"
#include "frame/frame.h"
#include "packed_io.h"
#include "platform/win_types.h"

namespace custra {

// Status codes of the engine.
constexpr ArchiveStatus kStatusBadLength = 6;
constexpr ArchiveStatus kStatusNoHeadLib = 2;
constexpr ArchiveStatus kStatusHeadExport = 106;
constexpr ArchiveStatus kStatusNoMatch = 9906;
constexpr ArchiveStatus kStatusEmptyPassword = 9953;
constexpr ArchiveStatus kStatusCarrierTooSmall = 9954;
constexpr ArchiveStatus kStatusNothingHidden = 9955;
constexpr ArchiveStatus kStatusEmptySource = 9956;
constexpr ArchiveStatus kStatusCompressedBmp = 9957;
constexpr ArchiveStatus kStatusCarrierDepth = 9958;
constexpr ArchiveStatus kStatusPlainCrc = 9962;
constexpr ArchiveStatus kStatusNameTooLong = 9963;  // a name or path beyond its field
constexpr ArchiveStatus kStatusBadVersion = 9964;  // also: damaged container, unusable carrier
constexpr ArchiveStatus kStatusNothingToAdd = 9967;
constexpr ArchiveStatus kStatusNoMainHeader = 9999;

// Container format.
constexpr char kMarker[10] = {'V', 'e', 'i', 'l', 'o', 'r', 'd', 'e', 'd', '!'};
constexpr std::uint32_t kMagic = 0x1541524Eu;
constexpr std::uint32_t kFormatVersion = 77;
constexpr std::uint32_t kMainHeaderSize = sizeof(VeilorMainHeader);
constexpr std::uint32_t kEntryHeaderSize = sizeof(VeilorEntryHeader);
constexpr std::uint32_t kSearchSpan = 61440;
constexpr std::uint32_t kVersionNeeded = 30;
constexpr std::uint32_t kStoredPiece = 32512;
constexpr const char kWorkExtension[] = ".$CT";
// Where the container lies behind the programs of the head container Custbox32: its heads of
// 56,832 and 61,952 bytes, each with the trailer of 6,967 bytes, the second with a marker
// block of 28 bytes behind it. Both lie beyond the search range of the main header.
constexpr std::uint32_t kSelfExtractorHeads[2] = {56832, 61952};
constexpr std::uint64_t kSelfExtractorContainers[2] = {56832 + 6967, 61952 + 6967 + 28};

struct RunState {
  char containerPath[frame::kPathSize];
  bool newContainer;
  bool selfExtractorMode;
  bool headerEncryption;
  std::int32_t cipherKind;
  std::uint64_t markerOffset;
  std::uint64_t firstEntryOffset;
  char dataPassword[256];
  char headWritePassword[256];
  char headReadPassword[256];
  HidSettings settings;  // CreateHidFile's copy
  void* headKeyUser;
  SetHeadCryptKeyProc headKey;
};

RunState& Run();
CipherState& Keys();
PackedIo& Io();

// Clears the run's container state and passwords (paths of the frame stay as set) and takes
// kind, header flag and passwords from the settings (null: all zero).
void ResetRun(const HidSettings* settings);
// Every password buffer, the settings copy and the key state wiped.
void WipePasswords();
// Copies a text into a 256-byte password buffer (at most 255 characters).
void CopyPassword(char* buffer, const char* text);

// The exports' bodies.
void OpenContainer(const char* path, const HidSettings* settings);
bool CreateContainer(const char* path, const HidSettings* settings);
void BuildEntryList(ArcFileList* list, FileMaskList* masks);
void FreeEntryList(ArcFileList* list);
void CompressMaskList(FileMaskList* masks);
void ExtractMaskList(FileMaskList* masks);
void DeleteMaskList(FileMaskList* masks);
void RewriteHeaders(const char* path, bool lock);
void HideInCarrier(const char* carrier, const char* source, const char* password);
void UnhideFromCarrier(const char* carrier, const char* output, const char* password);

// ---------------------------------------------------------------------------------------------
// Shared pieces of the container code

// 64-bit file positions; false on failure.
bool SeekTo(win::HANDLE h, std::uint64_t offset);
bool TellPos(win::HANDLE h, std::uint64_t* offset);
bool FileSize64(win::HANDLE h, std::uint64_t* size);
// Reads exactly count bytes; false on a short read or an error.
bool ReadExact(win::HANDLE h, void* buffer, std::uint32_t count);
bool WriteExact(win::HANDLE h, const void* buffer, std::uint32_t count);

// The header check: CRC-32 of bytes 8 to 431, complemented.
std::uint32_t EntryHeaderCheck(const VeilorEntryHeader& h);
// Kind 0 under a head password, in place.
void EncipherHeader(VeilorEntryHeader& h, const char* headPassword);
// Deciphers with the reading head password, asking the head-password callback while the check
// fails; false when it cannot be deciphered (status 9961 when the callback refused).
bool DecipherHeader(const unsigned char* stored, VeilorEntryHeader& plain);

// Finds the main header (marker offset, header flag) and the first entry header of the open
// container; the status when not found is the caller's.
bool FindMainHeader(win::HANDLE h);
bool FindFirstEntryHeader(win::HANDLE h);

// Copies count bytes from the current position of one file to the other in pieces.
bool CopyBytes(win::HANDLE from, win::HANDLE to, std::uint64_t count, std::uint32_t piece);

// A work file beside the path, created exclusively; false (status 5) when none can be made.
bool CreateWorkFile(const char* besidePath, char* workPath, win::HANDLE* h);
// Closes and removes a work file.
void DropWorkFile(win::HANDLE* h, const char* workPath);
// The run's container is the frame's open archive too (never an extraction target).
void SetContainerPath(const char* path);
}  // namespace custra
