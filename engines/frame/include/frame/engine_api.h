// The engine function interface: records, callback types and the 45 exports that every
// archive engine offers by name.
#pragma once
#include <cstdint>

#include "platform/win_types.h"

extern "C" {

using ArchiveStatus = std::uint16_t;

struct ArcEntryRecord;

struct ArcFileList {
  std::int32_t count;
  ArcEntryRecord* first;
  ArcEntryRecord* last;
};

struct ArcEntryRecord {
  std::int32_t isEntry;
  char name[256];
  std::uint32_t packedSize;
  std::uint32_t size;
  std::uint32_t dosStamp;  // date in the high, time in the low 16 bits
  std::uint32_t attributes;
  std::int32_t encrypted;
  std::int32_t version;
  std::uint32_t headerOffset;
  std::uint32_t headerFlags;
  std::int32_t reserved292;
  std::int32_t method;
  std::int32_t headerSize;
  std::uint32_t headerCrc;
  std::uint32_t crc32;
  std::int32_t hostOs;
  std::int32_t reserved316;
  std::int32_t nameLength;
  std::int32_t reserved324;
  std::int32_t extraLength;
  std::int32_t commentLength;
  std::int32_t blockType;
  std::uint32_t sizeHigh;  // high 32 bits of size where the format holds more (else 0)
  char* extra;
  char* comment;
  std::uint32_t packedSizeHigh;  // high 32 bits of packedSize, likewise
  ArcEntryRecord* next;
};

struct FileMaskNode {
  char* folder;
  char name[256];
  char extension[256];
  FileMaskNode* next;
};

struct FileMaskList {
  FileMaskNode* first;
  FileMaskNode* last;
};

struct ArcExtraInfo {
  std::int32_t word[23];
};
struct ArcExtraFeatures {
  std::int32_t word[12];
};
struct ArcComment {
  char* text;
  std::int32_t length;
  std::int32_t kind;  // 1 stored packed, 0 plain
  std::int32_t reserved[4];
};
struct ArcerDesc {
  std::int32_t word[10];
};

// Self-extractor parameters, handed through to the head container unchanged.
struct SfxParams {
  std::int32_t type;
  std::int32_t system;
  std::int32_t volumeSize;
  std::int32_t language;
  char hintTitle[256];
  char hintText[256];
  std::int32_t hintButtons;
  char aboutText[256];
  char targetFolder[256];
  char command[256];
  std::int32_t overwrite;
  std::int32_t autoExtract;
  char installMessage[256];
  char installCommand[256];
  char installWaitModule[256];
};

static_assert(sizeof(ArcExtraInfo) == 92);
static_assert(sizeof(ArcExtraFeatures) == 48);
static_assert(sizeof(ArcerDesc) == 40);
static_assert(sizeof(SfxParams) == 2076);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ArcEntryRecord) == 360);
static_assert(sizeof(FileMaskNode) == 520);
static_assert(sizeof(FileMaskList) == 8);
static_assert(sizeof(ArcFileList) == 12);
static_assert(sizeof(ArcComment) == 28);
#endif

constexpr std::uint16_t arOptKeepPaths = 0x0001;
constexpr std::uint16_t arOptNoInputPath = 0x0010;

// Callbacks; "user" is the pointer given at registration.
using SetFileNameProc = void (*)(void* user, const char* nameInArchive, const char* pathOnDisk);
using SetProgressProc = int (*)(void* user, int percent, int bytes);
using SkipFileProc = int (*)(void* user, const char* path);
using SetCryptKeyProc = int (*)(void* user, char* password250, const char* entryName);
using OkToReplaceProc = int (*)(void* user, win::WIN32_FIND_DATAA* existing,
                                win::WIN32_FIND_DATAA* replacement);
using GetNextDiskProc = int (*)(void* user, char* path260, win::DWORD bytesNeeded, int volume,
                                int volumeAgain);
using SetSfxProgressProc = int (*)(void* user, int percent, int value);

}  // extern "C"

// X(return type, name, parameter list): the 45 exports in interface order.
#define ZK_ENGINE_EXPORTS(X)                                                              \
  X(ArchiveStatus, GetArchiveStatus, (void))                                              \
  X(ArchiveStatus, SetArchiveStatus, (int status))                                        \
  X(void, InitArcFile, (const char* path))                                                \
  X(void, CreateArcFile, (const char* path))                                              \
  X(void, DoneArcFile, (void))                                                            \
  X(FileMaskList*, InitFileMaskList, (FileMaskList * list))                               \
  X(unsigned char, AppendFileMask, (const char* mask, FileMaskList* list))                \
  X(void, DoneFileMaskList, (FileMaskList * list))                                        \
  X(ArcFileList*, InitArcFileList, (ArcFileList * list))                                  \
  X(void, BuildArcFileList, (ArcFileList * list, FileMaskList* masks))                    \
  X(void, DoneArcFileList, (ArcFileList * list))                                          \
  X(void, GetExtraInfoArc, (ArcExtraInfo * out))                                          \
  X(int, SetExtraFeaturesArc, (const ArcExtraFeatures* features))                         \
  X(void, ExtractFileMaskListArc, (FileMaskList * masks))                                 \
  X(void, TestArc, (void))                                                                \
  X(void, CompressFileMaskListArc, (FileMaskList * masks))                                \
  X(void, DeleteFileMaskListArc, (FileMaskList * masks))                                  \
  X(void, CreateDirectoryArc, (const char* folder))                                       \
  X(ArcComment*, GetMainCommentArc, (ArcComment * out))                                   \
  X(void, SetMainCommentArc, (const ArcComment* comment))                                 \
  X(void, SetFileCommentsArc, (FileMaskList * masks, const ArcComment* comment))          \
  X(void, CreateArcSfx2, (const char* target, FileMaskList* masks, const SfxParams* sfx)) \
  X(void, CreateExeArc, (const char* target, const SfxParams* sfx))                       \
  X(void, BuildUnDamagedArc, (const char* target, ArcFileList* saved, ArcFileList* lost)) \
  X(void, AddDamageShieldrxArc, (void))                                                   \
  X(void, StripDamageShieldrxArc, (void))                                                 \
  X(void, SetOutputPath, (const char* folder))                                            \
  X(int, SetInputPath, (const char* folder))                                              \
  X(void, SetRelativePath, (const char* prefix))                                          \
  X(void, SetCryptKey, (const char* password))                                            \
  X(std::uint16_t, arOptionsOn, (std::uint16_t bits))                                     \
  X(void, arOptionsOff, (std::uint16_t bits))                                             \
  X(unsigned char, arOptionsAreOn, (std::uint16_t bits))                                  \
  X(int*, GetVersionDesc, (int* out))                                                     \
  X(int, GetArcerDesc, (ArcerDesc * out))                                                 \
  X(int, GetArcerVerDesc, (int version, ArcerDesc* out))                                  \
  X(void, SetArcerStats, (const ArcerDesc* desc))                                         \
  X(int, SetArcerVerStats, (int version, const ArcerDesc* desc))                          \
  X(void*, SetSetFileNameProc, (void* user, SetFileNameProc fn))                          \
  X(void*, SetSkipFileProc, (void* user, SkipFileProc fn))                                \
  X(void*, SetSetCryptKeyProc, (void* user, SetCryptKeyProc fn))                          \
  X(void*, SetSetProgressProc, (void* user, SetProgressProc fn))                          \
  X(void*, SetOkToReplaceProc, (void* user, OkToReplaceProc fn))                          \
  X(void*, SetGetNextDiskProc, (void* user, GetNextDiskProc fn))                          \
  X(void*, SetSetSfxProgressProc, (void* user, SetSfxProgressProc fn))
