// Paths between the command line and the engines, and the files to add below a folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The engines' folder: the one given, else ZK_ENGINES_DIR, else the folder of zkhost.
std::string EnginesFolder(const std::optional<std::string>& given);
// "zkhost: text" on stderr.
void Error(const std::string& text);
// A host path as the ANSI text handed to an engine (absolute, at most 260 characters).
bool EnginePath(const std::string& hostPath, std::string& out, bool absolute = true);
// Lexically normal, without a trailing separator.
std::filesystem::path Normal(const std::filesystem::path& p);
// The masks naming the files to add: every file (and, for engines that store them, every
// folder) below the given names, relative to the source folder.
bool CollectSources(const std::vector<std::string>& names, const std::filesystem::path& source,
                    bool withFolders, std::vector<std::string>& out);

}  // namespace host
