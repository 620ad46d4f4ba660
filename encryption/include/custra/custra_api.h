// The encryption engine's function interface: its records, its own callback and the exports of
// the Custra library, bound by name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frame/engine_api.h"

extern "C" {

// Settings of a run, filled by the caller and read by InitHidFile and CreateHidFile.
struct HidSettings {
  std::uint32_t cipherKind;        // 0 DES, 1 two-key triple DES, 2 IDEA
  std::uint32_t headerEncryption;  // 1: entry headers enciphered with the head password
  std::uint32_t reserved8;
  std::uint32_t selfExtractor;     // 1: the next new container is a self-extracting program
  SfxParams sfx;
  char password[256];
  char headPassword[256];
  unsigned char reserved2604[524];
};

// The container's main header: marker, magic, version, flags, length behind the marker.
#pragma pack(push, 1)
struct VeilorMainHeader {
  char marker[10];  // "Veilorded!"
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t flags;  // bit 0: entry headers enciphered
  std::uint32_t length;
  unsigned char zero[8];
};
#pragma pack(pop)

// One entry header; when the headers are locked all 432 bytes are enciphered as one unit.
struct VeilorEntryHeader {
  std::int32_t cipherKind;   // of the entry data; -1: not enciphered
  std::uint32_t check;       // CRC-32 of bytes 8 to 431
  std::uint32_t version;     // 77
  unsigned char reserved12[64];
  char name[256];            // OEM code page, '\' between folders
  std::uint32_t word332;
  std::uint32_t headerSize;  // 432
  std::uint32_t hostOs;
  std::uint32_t crc32;
  std::uint32_t packedSize;
  std::uint32_t size;
  std::uint32_t dosStamp;
  std::uint32_t attributes;
  std::uint32_t versionNeeded;  // 30
  unsigned char reserved368[64];
};

static_assert(sizeof(HidSettings) == 3128);
static_assert(offsetof(HidSettings, sfx) == 16);
static_assert(offsetof(HidSettings, password) == 2092);
static_assert(offsetof(HidSettings, headPassword) == 2348);
static_assert(sizeof(VeilorMainHeader) == 34);
static_assert(offsetof(VeilorMainHeader, flags) == 18);
static_assert(sizeof(VeilorEntryHeader) == 432);
static_assert(offsetof(VeilorEntryHeader, name) == 76);
static_assert(offsetof(VeilorEntryHeader, crc32) == 344);
static_assert(offsetof(VeilorEntryHeader, versionNeeded) == 364);

// Asked for the head password: (user, zeroed buffer of 256 bytes, container path); non-zero:
// try again with the text written, 0: refuse.
using SetHeadCryptKeyProc = int (*)(void* user, char* password256, const char* containerPath);

}  // extern "C"

// X(return type, name, parameter list): the exports of Custra.
#define CUSTRA_EXPORTS(X)                                                                 \
  X(ArchiveStatus, GetArchiveStatus, (void))                                              \
  X(ArchiveStatus, SetArchiveStatus, (int status))                                        \
  X(void, InitHidFile, (const char* path, const HidSettings* settings))                   \
  X(int, CreateHidFile, (const char* path, const HidSettings* settings))                  \
  X(int, DoneHidFile, (void))                                                             \
  X(void, InitHidFileList, (ArcFileList * list))                                          \
  X(void, BuildHidFileList, (ArcFileList * list, FileMaskList* masks))                    \
  X(void, DoneHidFileList, (ArcFileList * list))                                          \
  X(void, CompressFileMaskListHid, (FileMaskList * masks))                                \
  X(void, ExtractFileMaskListHid, (FileMaskList * masks))                                 \
  X(void, DeleteFileMaskListHid, (FileMaskList * masks))                                  \
  X(void, LockArchive, (const char* path))                                                \
  X(void, UnlockArchive, (const char* path))                                              \
  X(void, SetSetHeadCryptKeyProc, (void* user, SetHeadCryptKeyProc fn))                   \
  X(void, HideFile, (const char* carrier, const char* source, const char* password))     \
  X(void, UnhideFile, (const char* carrier, const char* output, const char* password))   \
  X(void, CreateArcFolder, (void))                                                        \
  X(void, DeleteFilesAndData, (void))                                                     \
  X(FileMaskList*, InitFileMaskList, (FileMaskList * list))                               \
  X(unsigned char, AppendFileMask, (const char* mask, FileMaskList* list))                \
  X(void, DoneFileMaskList, (FileMaskList * list))                                        \
  X(std::uint16_t, arOptionsOn, (std::uint16_t bits))                                     \
  X(void, arOptionsOff, (std::uint16_t bits))                                             \
  X(unsigned char, arOptionsAreOn, (std::uint16_t bits))                                  \
  X(void, SetOutputPath, (const char* folder))                                            \
  X(int, SetInputPath, (const char* folder))                                              \
  X(void, SetRelativePath, (const char* prefix))                                          \
  X(void*, SetSetFileNameProc, (void* user, SetFileNameProc fn))                          \
  X(void*, SetSkipFileProc, (void* user, SkipFileProc fn))                                \
  X(void*, SetSetCryptKeyProc, (void* user, SetCryptKeyProc fn))                          \
  X(void*, SetSetProgressProc, (void* user, SetProgressProc fn))                          \
  X(void*, SetOkToReplaceProc, (void* user, OkToReplaceProc fn))                          \
  X(void*, SetGetNextDiskProc, (void* user, GetNextDiskProc fn))                          \
  X(void*, SetSetSfxProgressProc, (void* user, SetSfxProgressProc fn))
