#include "paths.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/win_module.h"
#include "platform/win_types.h"
#include "text.h"

namespace fs = std::filesystem;

namespace host {

void Error(const std::string& text) { std::cerr << "zkhost: " << text << std::endl; }

std::string EnginesFolder(const std::optional<std::string>& option) {
  std::optional<std::string> given = option;
  if (!given)
    if (const char* env = std::getenv("ZK_ENGINES_DIR"); env && *env) given = std::string(env);
  if (given) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(*given), ec);
    return ec ? *given : abs.lexically_normal().string();
  }
  char self[win::MAX_PATH + 1] = {};
  win::DWORD n = win::GetModuleFileNameA(nullptr, self, win::MAX_PATH);
  if (n > 0 && n < win::MAX_PATH) {
    std::string p(self, n);
    std::replace(p.begin(), p.end(), '\\', '/');
    auto slash = p.find_last_of("/\\");
    if (slash != std::string::npos) return p.substr(0, slash);
  }
  return {};
}

// A host path as the ANSI text handed to an engine (absolute, at most 260 characters).
bool EnginePath(const std::string& hostPath, std::string& out, bool absolute) {
  std::string p = hostPath;
  if (absolute) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(hostPath), ec);
    if (!ec) p = abs.lexically_normal().string();
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  }
  if (!ToAnsi(p, out)) {
    Error("'" + hostPath + "' holds characters outside the ANSI code page");
    return false;
  }
  if (out.size() > win::MAX_PATH) {
    Error("'" + hostPath + "' is longer than 260 characters");
    return false;
  }
  return true;
}

// Lexically normal, without a trailing separator.
fs::path Normal(const fs::path& p) {
  fs::path n = p.lexically_normal();
  if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
  return n;
}

// The masks naming the files to add: every file (and, for engines that store them, every
// folder) below the given names, relative to the source folder.
bool CollectSources(const std::vector<std::string>& names, const fs::path& source, bool withFolders,
                    std::vector<std::string>& out) {
  std::error_code ec;
  auto add = [&](const fs::path& rel) {
    std::string s = rel.generic_string();
    std::replace(s.begin(), s.end(), '/', '\\');
    out.push_back(s);
  };
  for (const std::string& name : names) {
    fs::path given(name);
    fs::path full = Normal(given.is_absolute() ? given : source / given);
    fs::path rel = full.lexically_relative(source);
    if (rel.empty() || *rel.begin() == "..") {
      Error("'" + name + "' is not below the source folder " + source.string() + " (see -C)");
      return false;
    }
    if (fs::is_directory(full, ec)) {
      if (withFolders && rel != ".") add(rel);
      std::vector<fs::path> below;
      for (auto it = fs::recursive_directory_iterator(full, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !withFolders) continue;
        below.push_back(it->path());
      }
      std::sort(below.begin(), below.end());
      for (const fs::path& p : below) add(Normal(p).lexically_relative(source));
    } else {
      add(rel);  // a missing file is the engine's to report (skip question)
    }
  }
  return true;
}

}  // namespace host
