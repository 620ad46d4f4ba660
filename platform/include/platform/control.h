// Settings and test hooks of the platform layer itself (no Windows counterpart).
#pragma once
#include <string>

namespace platform {

// Drive table: maps a drive letter to a host folder. An empty folder removes the entry.
void SetDrive(char letter, const std::string& hostFolder);
void ClearDrives();

// Maps a Windows path text to the host path that the operating system sees. Returns false
// (and sets the last error) for a drive without an entry, a UNC path, or an overlong text.
bool ToHostPath(const char* winPath, std::string& hostPath);

// Fault injection for tests: the Nth call (counted from 1 after arming) of that kind fails.
enum class Fault { Open, Read, Write, Rename, Delete, ShortWrite };
void ArmFault(Fault kind, int nth);
void ClearFaults();

}  // namespace platform
