// Settings and test hooks of the platform layer itself (no Windows counterpart).
// The settings are process-wide: every module that carries the layer sees the same drive
// table, faults and handles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Drive table: maps a drive letter to a host folder. An empty folder removes the entry.
// At start the table takes ZK_DRIVE_<letter>=<absolute host folder> from the environment.
void SetDrive(char letter, const std::string& hostFolder);
void ClearDrives();

// Maps a Windows path text to the host path that the operating system sees. Returns false
// (and sets the last error) for a drive without an entry, a UNC path, or an overlong text.
bool ToHostPath(const char* winPath, std::string& hostPath);

// Fault injection for tests: the Nth call (counted from 1 after arming) of that kind fails,
// once. Open counts CreateFileA, Rename MoveFileA and MoveFileExA, Delete DeleteFileA and
// RemoveDirectoryA.
// The failing call sets value as its error (default: ERROR_ACCESS_DENIED for open, rename and
// delete, ERROR_READ_FAULT, ERROR_WRITE_FAULT). ShortWrite makes the Nth WriteFile write value
// bytes (default: half the count) and report success with that count.
enum class Fault { Open, Read, Write, Rename, Delete, ShortWrite };
void ArmFault(Fault kind, int nth);
void ArmFault(Fault kind, int nth, std::uint32_t value);
void ClearFaults();
// True while a fault of that kind is armed and its call has not come yet.
bool FaultArmed(Fault kind);
// Arms faults from a text "kind:nth[:value]", several separated by ',' (kinds open, read,
// write, short, rename, delete; value decimal). The environment setting ZK_FAULT is read so
// when the process starts, so that whole programs can be run with a fault. False (nothing
// armed) for a text it cannot read.
bool ArmFaults(const std::string& spec);

// Runs work(i) for every i below count, on the calling thread and a few helper threads, and
// returns when all are done. For work that waits on the file system (lookups, reads of small
// files), which overlaps well; work must be safe to run at once for different i. Where the
// layer keeps no helpers (Windows), another thread's run is under way or a fault is armed,
// the calling thread does it all, in order.
void RunOnHelpers(std::size_t count, const std::function<void(std::size_t)>& work);

// Whether a file may be replaced (MoveFileExA with MOVEFILE_REPLACE_EXISTING) or renamed while
// handles that share deletion are open on it: here yes; on Windows the move is refused.
bool OpenFilesCanBeReplaced();

// Test hook: directory listings act as if the file system gave no entry types, so that
// kinds are asked of each entry (as on file systems that give none).
void IgnoreListedTypes(bool on);
// The loader's message for the last LoadLibraryA that found a file but could not load it.
std::string LastLoadError();

// The registry store of the builds without a system registry (win_registry.h): the host path
// of its SQLite file. An empty path goes back to ZK_REGISTRY, else the default place. Keys
// opened before the change are no longer valid. Ignored where the system has a registry.
void SetRegistryStore(const std::string& hostPath);
// The host path of the store in use (empty where the system has a registry).
std::string RegistryStore();
// The host folder given as the program files folder (ZK_PROGRAM_FILES), or the default one,
// that the store's system values name; empty where the system has a registry.
std::string ProgramFilesFolder();

// Questions that a component asks in a dialog, answered by the host program instead: where
// no windows can be shown (the Linux build), or when the host prefers to answer them itself.
// The handler gets the caption, the question's text and whether the answer is secret (shown
// without echo); it writes a NUL-terminated answer of at most size - 1 bytes and returns true,
// or returns false to refuse (as Cancel does). A null handler removes it.
using PromptHandler = bool (*)(void* user, const char* caption, const char* text, bool secret,
                               char* answer, std::size_t size);
void SetPromptHandler(void* user, PromptHandler handler);
bool HasPromptHandler();
// Asks the host; false when no handler is registered or the host refused.
bool Prompt(const char* caption, const char* text, bool secret, char* answer, std::size_t size);

}  // namespace platform
