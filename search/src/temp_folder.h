// The temporary folders that archives and containers are extracted into, and their removal.
#pragma once
#include <string>

namespace search {

// Makes a new folder with a random decimal name in the temporary folder (made exclusively,
// private to the user); its path without a trailing backslash, or false.
bool CreateTempFolder(std::string& path);

// Removes the folder with everything in it; files are wiped first when wipe is set. Links are
// removed themselves, never followed. A root, a path of 3 characters or less and the temporary
// folder itself are refused. False when anything stays behind.
bool RemoveFolder(const std::string& path, bool wipe);

// Overwrites a file with zeros, ones and random bytes, then deletes it; a missing file counts
// as done, a link is deleted without touching its target.
bool WipeFile(const std::string& path);

}  // namespace search
