// The host's answers to the engine callbacks: file names, progress bar, replace question,
// password, next volume and missing source files.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine.h"

namespace host {

enum class ReplaceMode { Ask, All, None };

struct UiSettings {
  bool quiet = false;
  ReplaceMode replace = ReplaceMode::Ask;
  // Answer when asking is impossible (no terminal): true replaces, false keeps.
  bool replaceUnattended = false;
  std::optional<std::string> password;  // ANSI
  std::optional<std::string> volumeFolder;  // ANSI
  std::string verb;  // shown before each file name ("extracting", "testing", ...)
};

class HostUi {
 public:
  explicit HostUi(UiSettings settings);
  ~HostUi();

  // Registers the callbacks named by the flags with this object as the user pointer.
  enum : unsigned {
    kFileName = 1,
    kProgress = 2,
    kReplace = 4,
    kPassword = 8,
    kSkip = 16,
    kNextDisk = 32,
    kAll = 63
  };
  void Register(const EngineApi& api, unsigned which);

  // Ends the progress line (when one is shown).
  void EndProgress();
  int filesReported() const { return files_; }
  // The entry (ANSI, as listed: at most 255 characters) was reported by a file-name call.
  bool Reported(const std::string& listedName) const { return reported_.count(listedName) > 0; }
  int skippedExisting() const { return skippedExisting_; }
  int skippedSources() const { return skippedSources_; }

  // Ctrl-C sets this; the next progress call then cancels.
  static void InstallInterruptHandler();
  static bool Interrupted();

 private:
  static void OnFileName(void* user, const char* nameInArchive, const char* pathOnDisk);
  static int OnProgress(void* user, int percent, int bytes);
  static int OnSkip(void* user, const char* path);
  static int OnCryptKey(void* user, char* password250, const char* entryName);
  static int OnReplace(void* user, win::WIN32_FIND_DATAA* existing,
                       win::WIN32_FIND_DATAA* replacement);
  static int OnNextDisk(void* user, char* path260, win::DWORD bytesNeeded, int volume,
                        int volumeAgain);

  void DrawBar(int percent);
  void Message(const std::string& line);  // on stderr, below the progress line

  UiSettings s_;
  bool showBar_;
  bool barShown_ = false;
  int barPercent_ = -1;
  std::string barName_;
  std::string current_;  // name of the file being processed (UTF-8)
  std::string lastFirst_, lastSecond_;  // texts of the last file-name call
  unsigned long long bytes_ = 0;
  int files_ = 0;
  int skippedExisting_ = 0;
  int skippedSources_ = 0;
  std::set<std::string> reported_;           // entry names (ANSI) of the file-name calls
  std::map<std::string, int> passwordAsks_;  // entry name → times answered
  std::map<int, int> volumeAsks_;            // volume number → times answered
};

}  // namespace host
