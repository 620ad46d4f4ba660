// Settings and test hooks of the platform layer itself (no Windows counterpart).
// The settings are process-wide: every module that carries the layer sees the same drive
// table, faults and handles.
#pragma once
#include <cstdint>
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
// Arms faults from a text "kind:nth[:value]", several separated by ',' (kinds open, read,
// write, short, rename, delete; value decimal). The environment setting ZK_FAULT is read so
// when the process starts, so that whole programs can be run with a fault. False (nothing
// armed) for a text it cannot read.
bool ArmFaults(const std::string& spec);

// The loader's message for the last LoadLibraryA that found a file but could not load it.
std::string LastLoadError();

}  // namespace platform
