// Output paths, folder chains and existence tests.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_codepage.h"
#include "platform/win_files.h"

namespace frame {

bool DirectoryExists(const char* path) {
  if (!path) return false;
  win::DWORD a = win::GetFileAttributesA(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  win::DWORD a = win::GetFileAttributesA(path);
  return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFileWritable(const char* path) {
  if (!path) return;
  if (Def().family == Family::A) {
    if (!FileExists(path)) return;
    win::DWORD a = win::GetFileAttributesA(path);
    if (a & win::FILE_ATTRIBUTE_READONLY)
      win::SetFileAttributesA(path, a & ~win::FILE_ATTRIBUTE_READONLY);
  } else if (PathExists(path)) {
    win::SetFileAttributesA(path, win::FILE_ATTRIBUTE_ARCHIVE);
  }
}

int FolderChainPrefixes(const char* folder, char (*out)[kPathSize], int max) {
  if (!folder) return 0;
  std::size_t len = std::strlen(folder);
  if (len > kMaxPath) return 0;
  // In a UNC path the first four backslashes belong to the share.
  int n = std::strstr(folder, "\\\\") ? 5 : 2;
  int count = 0;
  for (;;) {
    std::size_t take = static_cast<std::size_t>(FindNthBackslash(folder, n));
    if (count < max && out) {
      std::memcpy(out[count], folder, take);
      out[count][take] = '\0';
    }
    ++count;
    if (take >= len) break;
    ++n;
  }
  return count;
}

bool CreateFolderChain(const char* folder) {
  if (!folder) return false;
  if (DirectoryExists(folder)) return true;
  if (std::strlen(folder) > kMaxPath) return false;
  // '/' separates folders as well as '\'.
  char normal[kPathSize];
  std::strcpy(normal, folder);
  for (char* c = normal; *c; ++c)
    if (*c == '/') *c = '\\';
  constexpr int kMax = static_cast<int>(kMaxPath) + 1;
  auto prefixes = std::make_unique<char[][kPathSize]>(kMax);
  int count = FolderChainPrefixes(normal, prefixes.get(), kMax);
  // Up from the deepest folder to the first one that is there or can be made, then down
  // again making the rest: mostly only the last folder is missing.
  auto madeOrThere = [](const char* p) {
    return win::CreateDirectoryA(p, nullptr) || DirectoryExists(p);
  };
  int i = count - 1;
  for (; i >= 0; --i) {
    const char* p = prefixes[i];
    if (!*p) break;
    if (win::CreateDirectoryA(p, nullptr)) break;
    if (win::GetLastError() != win::ERROR_PATH_NOT_FOUND) {
      if (!DirectoryExists(p)) return false;
      break;
    }
  }
  if (i < 0) return false;
  for (int j = i + 1; j < count; ++j)
    if (prefixes[j][0] && !madeOrThere(prefixes[j])) return false;
  return std::strcmp(prefixes[count - 1], normal) == 0 || DirectoryExists(folder);
}

bool CreateDirectoryPath(const char* folder) {
  char buf[kPathSize];
  if (!StripTrailingBackslash(folder, buf)) return false;
  return CreateFolderChain(buf);
}

bool CreateOutputFile(win::HANDLE* out, const char* path) {
  if (out) *out = win::INVALID_HANDLE_VALUE;
  if (!out || !path || std::strlen(path) > kMaxPath) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  char drive[kPathSize], dir[kPathSize];
  SplitPath(path, drive, dir, nullptr, nullptr);
  std::string folder = std::string(drive) + dir;
  if (!folder.empty() && !CreateDirectoryPath(folder.c_str())) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                   win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (h == win::INVALID_HANDLE_VALUE) {
    SetStatus(kStatusAccessDenied);
    return false;
  }
  *out = h;
  return true;
}

namespace {

// The files made in this run: output path (as the target compares it) -> stored name.
std::map<std::string, std::string>& OutputsMade() {
  static std::map<std::string, std::string> made;
  return made;
}

std::string OutputKey(const std::string& path) {
  std::string key = path;
#ifdef _WIN32
  // Windows file names are the same file in either case.
  win::CharUpperA(key.data());
#endif
  return key;
}

// False when another stored name came to this file earlier in the run and no replace question
// can be asked: the file that is there stays. A folder may come of several names.
bool TakeOutputPath(const char* entryName, const std::string& path) {
  if (Arc().testMode || path.empty() || path.back() == '\\') return true;
  auto [at, fresh] = OutputsMade().try_emplace(OutputKey(path), entryName);
  return fresh || at->second == entryName || State().callbacks.replace;
}

}  // namespace

void ForgetOutputPaths() { OutputsMade().clear(); }

char* BuildOutputPath(const char* entryName, char* out) {
  if (!out) return nullptr;
  out[0] = '\0';
  const EngineSettings& s = Settings();
  // A name that lost characters to the code page may read as another entry's.
  if (!entryName || s.outputPathRefused || NameNotHeld(entryName)) {
    SetStatus(kStatusCannotCreate);
    return nullptr;
  }
  std::string name = entryName;
  for (char& c : name)
    if (c == '/') c = '\\';
  bool folderEntry = !name.empty() && name.back() == '\\';
  if (!OptionOn(arOptKeepPaths)) {
    std::size_t sep = name.find_last_of("\\:");
    if (sep != std::string::npos) name.erase(0, sep + 1);
  } else if (!name.empty() && name[0] == '\\' && !(name.size() >= 2 && name[1] == '\\')) {
    name.erase(0, 1);
  }
  // The relative path goes only where the name really starts with it.
  std::size_t relLen = std::strlen(s.relativePath);
  if (relLen > 0 && name.size() > relLen && name[relLen] == '\\') {
    std::string head = name.substr(0, relLen), rel = s.relativePath;
    StrUpperCopy(head.c_str(), head.data());
    StrUpperCopy(rel.c_str(), rel.data());
    if (head == rel) name.erase(0, relLen + 1);
  }

  // Only plain components below the output folder are kept: no UNC root, drive, root,
  // "." or "..".
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
    std::string rest(name.size() + 1, '\0');
    StripUncRoot(name.c_str(), rest.data());
    name = rest.c_str();
  }
  while (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  std::string clean;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    // No drive may lead the name.
    while (clean.empty() && part.size() >= 2 && part[1] == ':') part.erase(0, 2);
    // A character no Windows file name may hold is written as '_'.
    for (char& c : part)
      if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":*?\"<>|", c)) c = '_';
    // Dots and spaces alone may name the folder itself or its parent on Windows.
    if (part.find_first_not_of(". ") != std::string::npos) {
      if (!clean.empty()) clean += '\\';
      clean += part;
    }
    start = end + 1;
  }
  if (folderEntry && !clean.empty()) clean += '\\';
  if (clean.empty() && !folderEntry) {
    SetStatus(kStatusCannotCreate);
    return nullptr;
  }
  // Windows takes paths of fewer than 260 characters.
  std::string result = std::string(s.outputPath) + clean;
  if (result.size() >= kMaxPath || !TakeOutputPath(entryName, result)) {
    SetStatus(kStatusCannotCreate);
    return nullptr;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}

}  // namespace frame
