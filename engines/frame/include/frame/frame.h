// The engine frame: the one global state of a loaded engine, the per-engine definition record
// and the shared routines (mask lists, entry lists, callbacks, paths, files, CRC-32, add lists).
//
// An engine library links the frame (zk_engine() in CMake), defines `frame::kEngine` once and
// keeps its own state in globals of its own. The frame exports the 45 interface functions; each
// export runs the frame's code and calls the engine's hooks where the engine does the work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/engine_api.h"
#include "platform/win_types.h"

// The exports, for engines and the frame's own code that call them.
#define ZK_FRAME_DECLARE_EXPORT(ret, name, params) ZK_EXPORT ret name params;
ZK_ENGINE_EXPORTS(ZK_FRAME_DECLARE_EXPORT)
#undef ZK_FRAME_DECLARE_EXPORT

namespace frame {

// Texts of at most 260 characters; every path buffer of the frame holds kPathSize bytes.
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kPathSize = kMaxPath + 1;
constexpr std::size_t kMaxName = 255;  // masks and entry names
constexpr std::size_t kPasswordSize = 264;

// Status codes used by the frame itself.
constexpr ArchiveStatus kStatusOk = 0;
constexpr ArchiveStatus kStatusNotFound = 2;
constexpr ArchiveStatus kStatusAccessDenied = 5;
constexpr ArchiveStatus kStatusBadHandle = 6;
constexpr ArchiveStatus kStatusNoMemory = 8;
constexpr ArchiveStatus kStatusDiskFull = 101;
constexpr ArchiveStatus kStatusCancelled = 2926;
constexpr ArchiveStatus kStatusBadPassword = 9961;
constexpr ArchiveStatus kStatusCannotCreate = 9963;  // also: a name or path too long for its field
constexpr ArchiveStatus kStatusBadData = 9964;
constexpr ArchiveStatus kStatusLastVolumeMissing = 9952;
constexpr ArchiveStatus kStatusNotSupported = 32770;
// A file to add is larger than the archive type's size fields can hold (4 GiB and more in
// the 32-bit formats); it is refused before any of it is written.
constexpr ArchiveStatus kStatusTooLarge = 9977;
constexpr std::uint64_t kMax32BitSize = 0xFFFFFFFFull;
constexpr ArchiveStatus kStatusNoContainerExport = 106;  // a head container's export missing
constexpr ArchiveStatus kStatusNoSuchHead = 32771;       // no head of that kind or system
// More entries than the archive type can count (65,535 in a ZIP end record).
constexpr ArchiveStatus kStatusTooManyEntries = 9978;

// The three builds of the frame.
//  A: reference build (RAR, ZIP, LHA, ACE): ANSI upper-casing, settings cleared by DoneArcFile,
//     summary reset to -1, password and comments handled.
//  B: CAB, GZIP: a-z upper-casing, option word 0x0800 with 0x8000 locked, relative path cleared
//     on open, settings and callbacks survive DoneArcFile, summary reset to 0, many stubs.
//  C: TAR, UU: as B, but the relative path survives and the engines own open/create/done.
enum class Family : std::uint8_t { A, B, C };

// ---------------------------------------------------------------------------------------------
// Engine state

struct CallbackSet {
  void* fileNameUser;
  SetFileNameProc fileName;
  void* skipUser;
  SkipFileProc skip;
  void* cryptKeyUser;
  SetCryptKeyProc cryptKey;
  void* progressUser;
  SetProgressProc progress;
  void* replaceUser;
  OkToReplaceProc replace;
  void* nextDiskUser;
  GetNextDiskProc nextDisk;
  void* sfxProgressUser;
  SetSfxProgressProc sfxProgress;
};

// Survive InitArcFile (family A: cleared by CreateArcFile on an existing file and DoneArcFile).
struct EngineSettings {
  char outputPath[kPathSize];  // with a trailing backslash (family B/C: unless empty or "X:")
  std::uint16_t options;       // ArcOptions
  std::uint16_t lockedOptions; // bits arOptionsOn/arOptionsOff never change (family B/C: 0x8000)
  char inputPath[kPathSize + 1];  // may end in two backslashes
  char relativePath[kPathSize];
  bool outputPathRefused;  // the last SetOutputPath text did not fit: nothing is written
};

// Cleared by InitArcFile, CreateArcFile and DoneArcFile (family A; B/C: see Family).
// Every reset closes handles still open here and frees window and mainComment: set a handle
// back to INVALID_HANDLE_VALUE when closing it yourself.
struct ArcState {
  char archivePath[kPathSize];
  win::HANDLE archiveHandle;  // null or INVALID_HANDLE_VALUE: none
  win::HANDLE sourceHandle;   // the file being packed
  win::HANDLE outputHandle;   // the extracted file, or the archive being written
  ArchiveStatus status;
  bool newArchive;
  bool testMode;
  bool outputSuppressed;
  bool summaryBuilt;
  bool summaryRequest;
  bool multiVolume;
  bool solid;
  bool recoveryFound;     // a recovery/damage-protection block was met while listing
  bool loadEntryComments;
  bool encryptOn;         // encryption of written data (non-empty password set)
  bool cancelRequested;   // a progress answer asked to stop; compressors poll it
  bool cleanupFailed;     // RemoveTempWorkFolder could not remove everything
  std::int32_t skippedSources;  // files to add left out by the skip answer in this operation
  std::int32_t mainHeaderOffset;  // -1: no archive was read
  std::int32_t mainHeaderSize;
  std::int32_t firstFileHeaderOffset;
  std::int32_t version;       // format version of the archive, 0 when unknown
  std::int32_t dictionaryKb;  // dictionary of the archive, 0 when unknown
  std::int32_t sfxHeadSize;   // offset of the archive proper
  unsigned char* window;      // decompression window (std::malloc; freed by DoneArcFile)
  char* mainComment;          // std::malloc text (freed by DoneArcFile)
  std::int32_t mainCommentLength;
  std::int32_t mainCommentPacked;
  char password[kPasswordSize];
  char tempName[kPathSize];   // engine's temporary copy or work name
  std::int32_t progressPhase; // pending phase value (-1, -2), 0: none
  std::uint32_t progressPrevDone;
  ArcExtraFeatures features;
  ArcExtraInfo summary;
};

struct EngineState {
  win::HMODULE module;   // kept for the whole load
  CallbackSet callbacks;
  EngineSettings settings;
  ArcState arc;
  ArcerDesc arcerSettings[2];  // one settings record per written version (EngineDef::versions)
};

EngineState& State();
inline ArcState& Arc() { return State().arc; }
inline EngineSettings& Settings() { return State().settings; }

ArchiveStatus Status();
void SetStatus(ArchiveStatus status);
bool OptionOn(std::uint16_t bits);  // every given bit set
// The one place a caller's path becomes the archive path. InitArcFile and CreateArcFile refuse
// a path of more than 260 characters (9963) before any hook runs; here the same check guards
// the engines' own open and create overrides: false, status 9963, the archive path cleared.
bool StoreArchivePath(const char* path);

inline bool IsOpenHandle(win::HANDLE h) { return h != nullptr && h != win::INVALID_HANDLE_VALUE; }

// ---------------------------------------------------------------------------------------------
// The engine's definition record

struct EngineDef {
  const char* name = "";
  Family family = Family::A;

  // ArcerVersion codes handled, in GetVersionDesc order (versionCount 1 or 2).
  int versionCount = 0;
  int versions[2] = {};
  // GetArcerVerDesc answers, one per version (all ten words).
  ArcerDesc desc[2] = {};
  // Settings records installed by InitArcFile (words 6 to 9 matter).
  ArcerDesc defaults[2] = {};
  // Family A: GetArcerDesc takes word 1 from the open archive's version and word 7 from its
  // dictionary when known, and a solid archive sets word 8 := 4 in the settings.
  bool descFromArchive = false;
  // Return value of GetArcerDesc (variant C: 25).
  int arcerDescResult = 0;
  // Option word at load for family B/C (0: 0x0800).
  std::uint16_t initialOptions = 0;

  // Hooks; a null hook gives the frame's default, for operations the stub (status 32770).
  // Every hook runs with the frame's state already reset as the export describes.
  void (*resetArcState)() = nullptr;      // the engine's own archive-state globals (every reset)
  void (*resetEngineState)() = nullptr;   // the engine's own settings globals (full reset)
  // InitArcFile: family A calls it for an existing file after the reset (status 0); it opens
  // the archive, reads its headers, stores the path and sets the status. Family B/C call it for
  // any path after the family's reset.
  void (*openArchive)(const char* path) = nullptr;
  // CreateArcFile: called after the frame accepted a new path (stored, new-archive flag set).
  void (*createArchive)(const char* path) = nullptr;
  // DoneArcFile: engine cleanup before the frame's reset (temporary copies, buffers).
  void (*doneArchive)() = nullptr;
  // BuildArcFileList: append one record per block (AppendEntryRecord); the frame empties the
  // list first and builds the summary afterwards when asked.
  void (*buildEntryList)(ArcFileList* list, FileMaskList* masks) = nullptr;
  // Summary of a built list; null: BuildExtraInfo.
  void (*buildSummary)(ArcFileList* list) = nullptr;
  // Dictionary in KB of a record for BuildExtraInfo (null: 0).
  std::int32_t (*entryDictionaryKb)(const ArcEntryRecord* entry) = nullptr;
  void (*extract)(FileMaskList* masks) = nullptr;
  void (*test)() = nullptr;
  void (*compress)(FileMaskList* masks) = nullptr;
  void (*deleteFiles)(FileMaskList* masks) = nullptr;
  void (*createDirectory)(const char* folder) = nullptr;
  void (*getMainComment)(ArcComment* out) = nullptr;
  void (*setMainComment)(const ArcComment* comment) = nullptr;
  void (*setFileComments)(FileMaskList* masks, const ArcComment* comment) = nullptr;
  void (*createSfx)(const char* target, FileMaskList* masks, const SfxParams* sfx) = nullptr;
  void (*createExe)(const char* target, const SfxParams* sfx) = nullptr;
  void (*buildUnDamaged)(const char* target, ArcFileList* saved, ArcFileList* lost) = nullptr;
  void (*addDamageShield)() = nullptr;
  void (*stripDamageShield)() = nullptr;
  void (*getExtraInfo)(ArcExtraInfo* out) = nullptr;  // null: the family's rule

  // Self-extractors through the head container (CreateArcSfx2, CreateExeArc when createSfx
  // and createExe are null). sfxKind: the head kind asked for (kSfxKind*; 0: none).
  int sfxKind = 0;
  // Writes a new archive at the archive path from the masks, with WriteSfxHead right after
  // the file is created; on failure nothing is left at the path. The stamped count is the
  // number of mask nodes unless the writer sets another (SetSfxEntryCount).
  void (*writeSfxArchive)(FileMaskList* masks) = nullptr;
  // The head and the archive at source written to work (null: the head and then the source
  // file byte for byte).
  void (*writeExeArchive)(const char* source, const char* work) = nullptr;

  // Full replacements of exports, for an engine whose export differs from every family rule.
  // A set entry is called instead of the frame's code (which stays reachable through the
  // Frame* routines below).
  struct Overrides {
#define ZK_FRAME_OVERRIDE(ret, name, params) ret(*name) params = nullptr;
    ZK_ENGINE_EXPORTS(ZK_FRAME_OVERRIDE)
#undef ZK_FRAME_OVERRIDE
  } overrides = {};
};

// Defined once by every engine library.
extern const EngineDef kEngine;

// The definition in force (kEngine unless a test switched it).
const EngineDef& Def();
void UseEngineDef(const EngineDef* def);  // tests: null restores kEngine

// ---------------------------------------------------------------------------------------------
// Resets and the frame's parts of the lifecycle exports (engines' override hooks may call them)

void ResetCallbacks();
void ResetArcState();     // archive state + callbacks; main-header offset -1
void ResetEngineState();  // settings + archive state + callbacks; module handle kept
void ResetArcerSettings();  // settings records := defaults
void ZeroArcerSettings();
void ResetExtraInfo();    // summary := -1 (family A) or 0 (B, C)

// The frame's own bodies of the lifecycle and listing exports.
void FrameInitArcFile(const char* path);
void FrameCreateArcFile(const char* path);
void FrameDoneArcFile();
void FrameBuildArcFileList(ArcFileList* list, FileMaskList* masks);

// ---------------------------------------------------------------------------------------------
// File-mask lists

bool AddFileMaskNode(const char* mask, FileMaskList* list, int flag = 0);
bool MatchFileMaskList(const char* name, const FileMaskList* list);
bool MatchFileMask(const char* upperName, const FileMaskNode* node);
// Outs hold kPathSize bytes; a node whose texts would not fit is passed over.
bool FindMaskPathsForEntry(const char* entry, const FileMaskList* list, char* outArcName,
                           char* outSourcePath);
bool FindMaskForEntry(const char* entry, const FileMaskList* list, char* outMaskPath);
bool IsEntryInList(const char* name, const ArcFileList* list);
void NameListToMaskList(const ArcFileList* names, FileMaskList* masks);
// "Folder + name (+ . + extension)" of a node into out (kPathSize); false when too long.
bool MaskNodePath(const FileMaskNode* node, char* out);
void FreeMaskList(FileMaskList* list);

// ---------------------------------------------------------------------------------------------
// Entry lists and summaries

// Records and their extra/comment buffers live on the C heap (std::malloc/std::free).
// A zeroed record linked behind list->last; null and status 8 when memory runs out.
ArcEntryRecord* AppendEntryRecord(ArcFileList* list);
void FreeEntryList(ArcFileList* list);
// A record holds names of up to 255 characters. SetEntryName copies a longer one cut to 255
// and marks the record as cut (only records made by AppendEntryRecord, which keeps the mark
// behind the record); extraction refuses a marked entry with 9963 rather than make a file
// under the cut name, which may be another entry's.
void SetEntryName(ArcEntryRecord* r, const char* name, std::size_t length);
bool EntryNameCut(const ArcEntryRecord* r);
// BuildOutputPath for a record: null (status 9963) when its name was cut.
char* BuildEntryOutputPath(const ArcEntryRecord* r, char* out);
// Stored names the system's (ANSI) code page cannot hold: each character it lacks reads as '?'.
// Such a name is listed so, but no file is made under it (BuildOutputPath answers 9963), so
// that two of them never land on one file. The engines note every name whose conversion lost
// characters; the names are kept for the archive until the next reset of its state.
void NoteNameNotHeld(const char* ansiName);
bool NameNotHeld(const char* ansiName);
void ForgetNamesNotHeld();
// A stored OEM name (length bytes) in ANSI; noted (NoteNameNotHeld) when a character was lost.
std::string OemNameToAnsi(const char* oem, std::size_t length);
void BuildExtraInfo(ArcFileList* list);  // the reference summary rule (maps hostOs in place)
// Packed x 100 / unpacked, both halved while packed > 0x13FFFFF; 0 for unpacked 0.
std::int32_t ExtraInfoRatio(std::uint32_t packed, std::uint32_t unpacked);
// RAR host code to the caller's host numbering (0->1, 1->2, 2->3, 3->5, 4->6, 5->16, else 1).
std::int32_t MapHostOs(std::int32_t rarHost);

// ---------------------------------------------------------------------------------------------
// Callback protocol

// Name report before an entry is extracted or tested: the callback gets '\' + entryName.
void ReportFileName(const char* entryName, const char* diskPath);
// Next progress report starts a new item (byte counts restart at 0).
void StartProgressItem();
// Phase value (-1, -2) reported once before the next progress call; its answer is ignored.
void SetProgressPhase(std::int32_t phase);
// done/total of the current item. False: cancelled (status 2926, cancelRequested set).
bool ReportProgress(std::uint32_t done, std::uint32_t total);
// Progress of one item with 64-bit byte counts: each Add reports the percentage done and the
// bytes since the last report. False: cancelled (status 2926).
class ItemProgress {
 public:
  void Start(std::int64_t total) {
    total_ = total;
    done_ = reported_ = 0;
  }
  bool Add(std::int64_t bytes);

 private:
  std::int64_t total_ = 0, done_ = 0, reported_ = 0;
};
// A file to add is missing or cannot be read. True: leave it out and go on (counted in
// skippedSources); false: status 2926 or 5 is set.
bool AskSkipFile(const char* path);
// A new archive would hold nothing: every node of the list was left out. Status 9967 then.
bool EverySourceLeftOut(const FileMaskList* masks);
// A stored password, or one asked for. False: no password (status 9961).
bool EnsurePassword(const char* entryName);
// Asks again regardless of a stored password (after a CRC failure). Returns the answer (-1
// without a callback); answer 1 stores the new password.
int AskPassword(const char* entryName);
// One look at an output target, taken once and handed on to the replace question and to
// FileReplacement::Begin: its attributes (INVALID_FILE_ATTRIBUTES: not there) and, when it is
// not there, whether its folder is.
struct TargetLook {
  win::DWORD attributes = win::INVALID_FILE_ATTRIBUTES;
  bool folderThere = false;
  bool Exists() const { return attributes != win::INVALID_FILE_ATTRIBUTES; }
};
TargetLook LookAtTarget(const char* path);
// Replace questions: 0 write/replace, 1 skip, 2 cancel (the caller sets 2926). look: the
// target's look to use and keep up to date (taken here when null).
int ConfirmReplaceFile(const ArcEntryRecord* entry, const char* targetPath,
                       TargetLook* look = nullptr);
int ConfirmReplaceEntry(const ArcEntryRecord* entry, const char* entryName);
struct AddListNode;
int ConfirmReplaceFileData(const char* filePath, const AddListNode* node);
// Next volume missing: asks with the folder of expectedPath until the volume exists. True:
// outPath (kPathSize) names it. False: status 9952 (no callback) or 2926.
bool AskNextVolume(const char* expectedPath, int volume, char* outPath);
// Find data of an entry as the replace question shows it; of a file on disk (false: none).
void EntryFindData(const ArcEntryRecord* entry, win::WIN32_FIND_DATAA* out);
bool FileFindData(const char* path, win::WIN32_FIND_DATAA* out);
// Source path of an entry to add: input path (unless arOptNoInputPath) + name without the
// relative path. False when too long.
bool SourcePathForEntry(const char* entryName, char* out);

// ---------------------------------------------------------------------------------------------
// Win32 file wrappers (-1 / INVALID_HANDLE_VALUE for failure)

win::HANDLE ArcOpenFile(const char* path, const char* mode);  // 'r', 'w', 'v', 'b'
int ArcCloseFile(win::HANDLE h);
std::int32_t ArcReadFile(void* buffer, std::uint32_t count, win::HANDLE h);
std::int32_t ArcWriteFile(const void* buffer, std::uint32_t count, win::HANDLE h);
std::int32_t ArcSeekFile(win::HANDLE h, std::int32_t distance, int method);
std::int32_t ArcTellFile(win::HANDLE h);
std::int32_t ArcGetFileSize(win::HANDLE h);
// Size of an open file to add to a format with 32-bit size fields. False with status 9977 when
// it is 4 GiB or more (nothing of it may be written then), 5 when it cannot be read.
bool SourceSize32(win::HANDLE h, std::uint32_t* size);
win::BOOL ArcDeleteFile(const char* path);
win::DWORD ArcSetAttributes(const char* path, win::DWORD attributes);
win::DWORD ArcGetAttributes(const char* path, win::DWORD* attributes);
win::DWORD ArcGetFileDosTime(win::HANDLE h, win::WORD* date, win::WORD* time);
win::DWORD ArcSetFileDosTime(win::HANDLE h, win::WORD date, win::WORD time);
int ArcGetFileDosStamp(win::HANDLE h, std::uint32_t* stamp);
int ArcSetFileDosStamp(win::HANDLE h, const std::uint32_t* stamp);
// The last write time (a local DOS stamp; one that is no date leaves the time) and the
// attributes (0: none) of an extracted file, through its handle in one step.
win::DWORD ArcSetOutputStamp(win::HANDLE h, std::uint32_t dosStamp, win::DWORD attributes);
// Local DOS stamp (date high, time low) to a UTC FILETIME.
bool DosStampToFileTime(std::uint32_t stamp, win::FILETIME* utc);
// Unix seconds (before 1970 taken as 1970) to a FILETIME, and back.
win::FILETIME UnixToFileTime(std::int64_t seconds);
std::int64_t FileTimeToUnix(const win::FILETIME& ft);
// Unix seconds to a local DOS stamp (date high, time low); 0 where none stands for them.
std::uint32_t UnixToDosStamp(std::int64_t seconds);

// ---------------------------------------------------------------------------------------------
// Paths (outs hold kPathSize bytes unless said; texts longer than 260 are refused: null/false)

char* AddBackslash(const char* text, char* out);  // family B/C: not after "" or ':'
char* StripTrailingBackslash(const char* text, char* out);
int FindNthBackslash(const char* text, int n);
char* StripUncRoot(const char* path, char* out);
char* StrUpperCopy(const char* text, char* out);  // any length; text and out may be the same
bool DirectoryExists(const char* path);
bool FileExists(const char* path);
void MakeFileWritable(const char* path);
bool CreateFolderChain(const char* folder);
bool CreateDirectoryPath(const char* folder);
bool CreateOutputFile(win::HANDLE* out, const char* path);
// Output path of an entry, always below the output path, with '_' for each character a Windows
// file name cannot hold: null (status 9963) for a name the code page cannot hold
// (NoteNameNotHeld), when nothing of the name is left, or when the result would have 260
// characters or more. The name may be longer than a record holds (an engine's own whole name).
// Also null (9963) outside a test when an entry of another stored name came to the same file
// earlier in the run and no replace callback is set: the first file stays whole. The same name
// again (an updated TAR member) replaces it. A run starts with each extract and each reset of
// the archive state (ForgetOutputPaths).
char* BuildOutputPath(const char* entryName, char* out);
void ForgetOutputPaths();
// A fresh "<folder of template><number><extension>". reserve: the file is created empty and
// exclusively (for writing into it); otherwise only a name nothing exists at (a move target:
// MoveFileA never replaces). False when no name can be made.
bool MakeUniqueTempName(const char* templatePath, char* out, bool reserve = true,
                        const char* extension = ".$SC");
// The same name, created exclusively and left open for reading and writing (shared for
// reading); INVALID_HANDLE_VALUE when no name can be made.
win::HANDLE CreateUniqueTempFile(const char* templatePath, char* out,
                                 const char* extension = ".$SC");
// base\<number>, created exclusively as a folder: it exists afterwards (CreateDirectoryPath on
// it answers TRUE; CreateDirectoryA would fail). False when it cannot be made.
bool MakeUniqueTempFolderName(const char* base, char* out);
// The same below the system's temporary folder; false when it does not fit size. The folder
// is held as in use (by "<folder>.$WK" beside it, open until RemoveTempWorkFolder removes the
// folder or the process ends); work folders left behind by a process that ended on the way are
// removed first.
bool MakeTempWorkFolderName(char* out, std::size_t size);
bool AddFolderFilesToMaskList(const char* folder, const char* pattern, FileMaskList* list);
bool ForceDeleteFile(const char* path);
// Symbolic links inside are removed, never followed.
bool RemoveTempWorkFolder(const char* folder, const char* pattern);

// The folder prefixes CreateFolderChain creates one after the other.
int FolderChainPrefixes(const char* folder, char (*out)[kPathSize], int max);

// ---------------------------------------------------------------------------------------------
// Replacing a file in one step

// True when both texts name the same file (after the full-path rule).
bool SamePath(const char* a, const char* b);

// The claim of a change on an archive: a handle on the archive that holds a lock, so that one
// change of an archive runs at a time, in this process or another; claims of one archive in
// this process are one (the export's and its FileReplacement's). Take: false, status 5, while
// another change holds it, or when the archive is no longer the file InitArcFile opened (it
// was changed meanwhile). A missing archive is not claimed (true). Held until Release.
class ArchiveClaim {
 public:
  ArchiveClaim() = default;
  ~ArchiveClaim() { Release(); }
  ArchiveClaim(const ArchiveClaim&) = delete;
  ArchiveClaim& operator=(const ArchiveClaim&) = delete;
  bool Take(const char* path);
  void Release();
  // For a file about to take the claimed archive's place: a handle on it with the claim's lock
  // (INVALID_HANDLE_VALUE when nothing is claimed). Carry(handle, true) after the move makes it
  // the claim's, so that the claim never lapses; Carry(handle, false) drops it.
  win::HANDLE LockSuccessor(const char* path);
  void Carry(win::HANDLE successor, bool moved);
  // Where no open file may be replaced: the claim lets go of the archive's handle for the move
  // and takes the file at path (the archive again) afterwards. The claim stays taken in this
  // process meanwhile.
  void LetGoOfFile();
  void TakeFileAgain(const char* path);

 private:
  int slot_ = -1;
};
// Notes the archive InitArcFile opened (its size and last write time) for the claims.
void NoteOpenedArchive(const char* path);
// Removes work files "<number>.$SC" (and "<number><extension>") beside path that no process
// uses any more: those of changes that ended on the way.
void RemoveStaleWorkFiles(const char* path, const char* extension);

enum class ReplaceKind : std::uint8_t {
  File,        // an extracted file: its folders are made; an existing file is replaced
  Archive,     // a rewritten archive: a read-only one is refused; its attributes are kept
  NewArchive,  // a new archive: nothing may stand at its name
};

// A new file written beside its final name: Begin creates an exclusive temporary file
// ("<number>.$SC") in the target's folder, the caller writes and checks it, and Commit puts
// it in the target's place in one step (MoveFileExA replacing the target), so that the target
// is always either the old file or the complete new one. An extracted file whose name is free
// is made without a name where the system can (platform::CreateUnnamedFile) and takes its name
// with Commit (or Close), never in place of a file that took it meanwhile (9963); TempPath is
// then the target. A rewritten archive is claimed (ArchiveClaim) from Begin until Commit or
// Discard is over, and work files left beside it by ended changes are removed. Discard, the destructor
// and every failure remove the file written and leave the target as it was. Begin and Commit
// set the status when they fail: 5; 9963 for an extracted file whose target is no file or the
// open archive, or that cannot take the target's place; 101 when a rewritten archive's data
// cannot be flushed.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { Discard(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // extension: of the temporary file (the encryption engine's are ".$CT"); look: the
  // target's look when the caller has just taken it (taken here when null).
  bool Begin(const char* target, ReplaceKind kind, const char* extension = ".$SC",
             const TargetLook* look = nullptr);
  bool Begin(const char* target, ReplaceKind kind, const TargetLook& look) {
    return Begin(target, kind, ".$SC", &look);
  }
  // An extracted file made under its own name where nothing stands yet (its missing folders
  // made first). False, with no status set, when the name is taken or the file cannot be made
  // so: the caller then looks, asks and calls Begin.
  bool BeginNew(const char* target);
  win::HANDLE Handle() const { return handle_; }
  bool Active() const { return temp_[0] != '\0'; }
  const char* TempPath() const { return temp_; }
  const char* Target() const { return target_; }
  // Closes the file and puts it in place (the handle is gone afterwards).
  bool Commit();
  void Discard();
  // Lets go of the handle; the temporary file stays for Commit or Discard (for a writer that
  // opens the temporary file by its name: a file without a name takes it here).
  void Close();

 private:
  // The target made exclusively under its own name (the handle and direct_ set); false: not.
  bool MakeDirect();
  // Gives an unnamed file its name; false when the name was taken meanwhile.
  bool Name();

  ReplaceKind kind_ = ReplaceKind::File;
  bool targetExisted_ = false;  // when Begin looked
  bool direct_ = false;         // a new extracted file written under its own name
  bool unnamed_ = false;        // ... that has no name yet
  bool nameTaken_ = false;      // ... whose name was taken meanwhile
  ArchiveClaim claim_;          // of a rewritten archive
  win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
  char target_[kPathSize] = {};
  char temp_[kPathSize] = {};
};
// ---------------------------------------------------------------------------------------------
// Self-extractors

// A self-extractor at target: the head of `kind` from the head container file `container`
// beside the engine's module, then write(work, user), which creates the new file at work with
// WriteSfxHead right after opening it (nothing may stand at work before); then the stamp, and
// the result moved to the target or cut into pieces by the container. count: the entries to
// stamp unless the writer sets another (SetSfxEntryCount). allCallbacks: the container gets
// the progress and file-name callbacks too. Status on failure; nothing is left behind.
struct SfxJob {
  const char* container = nullptr;
  int kind = 0;
  bool allCallbacks = false;
  bool alwaysStamp = false;  // else only installations for 32-bit Windows and later
  std::int32_t count = 0;
  void (*write)(const char* work, void* user) = nullptr;
  void* user = nullptr;
};
void RunSfxJob(const SfxJob& job, const char* target, const SfxParams* params);
void FrameCreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* params);
void FrameCreateExeArc(const char* target, const SfxParams* params);
bool IsRemovableDrive(const char* path);
// For the writers: a head waits to be written in front of the new archive.
bool SfxHeadPending();
// The head will be stamped (no damage-protection records are added behind it then).
bool SfxStampPending();
// Copies the waiting head to out (reading the trailer blocks first when stamping) and removes
// the head file. False with the status set (8, 5, 101). True when no head waits.
bool WriteSfxHead(win::HANDLE out);
void SetSfxEntryCount(std::int32_t count);
// Stamps the trailer of the self-extractor at path (head of headSize bytes whose trailer ends
// tail bytes before its end); the blocks are those WriteSfxHead read. False with the status.
bool StampSfxFile(const char* path, std::uint32_t headSize, std::uint32_t tail, std::int32_t count);

// ---------------------------------------------------------------------------------------------
// Checksums and bytes

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t length);
bool BytesEqual(const void* a, const void* b, std::size_t count);

// ---------------------------------------------------------------------------------------------
// Family B/C string helpers (0-based positions, 255 = absent)

char UpperAZ(char c);
void MoveBytes(const void* source, void* destination, std::uint32_t count);
void InsertString(const char* piece, char* text, int position);  // text holds 257 bytes
void CopySubstring(const char* text, int start, int count, char* out);
void DeleteSubstring(char* text, int start, int count);
int CharPos(char c, const char* text);
char* ExtractFileName(const char* path, char* out);  // out holds 257 bytes
bool AllocMem(void** out, std::uint32_t size);
void FreeMem(void** pointer);
char* StrDup(const char* text);
bool PathExists(const char* path);
void FreeMaskDir(FileMaskNode* node);
bool SplitUncRoot(const char* path, char* outRest, char* outRoot);

// ---------------------------------------------------------------------------------------------
// Add lists of the writers

struct AddListNode {
  char sourcePath[256];
  char storedName[256];
  AddListNode* next;
};

struct AddList {
  std::int32_t count;
  AddListNode* head;
  AddListNode* tail;
};

AddList* InitAddList(AddList* list);
// paths: 512 bytes, source path in the first 256, stored name in the second.
int AppendAddListNode(const char* paths, AddList* list);
AddList* FreeAddList(AddList* list);
void SortAddList(AddList* list);
int CompareSolidOrder(const AddListNode* const* a, const AddListNode* const* b);
// One add-list node per mask: folder+name(.ext), and the same without its first
// (strlen(base) + 1) characters. Stops when the list refuses a node (false).
bool MaskListToNameList(const FileMaskList* masks, AddList* list, const char* base);

}  // namespace frame
