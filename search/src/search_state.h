// The run state of the search engine: one per loaded library, one run at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "search/search_api.h"
#include "term_compile.h"

namespace search {

struct Callback {
  void* user = nullptr;
  void* fn = nullptr;
};

struct NameMask {
  std::string name;       // upper case, without drive and folder
  std::string extension;  // with its dot, or empty
};

struct SearchState {
  // Copy of the numeric option fields and the owner window.
  SearchOptions options{};
  void* ownerWindow = nullptr;
  char singlePath[272] = {};
  std::int32_t status = 0;
  bool singleRun = false;

  // Decoded flags.
  bool caseSensitive = false;
  bool wholeWords = false;
  bool oem = false;
  bool unicode = false;
  bool byteString = false;
  bool sizeBelow = false;
  bool sizeAbove = false;
  bool sizeBetween = false;
  bool dateFrom = false;
  bool dateBetween = false;
  bool timeWrite = false;
  bool timeCreation = false;
  bool timeAccess = false;
  bool attrFilter = false;
  bool archives = false;
  bool exeArchives = false;
  bool subfolders = false;
  bool countAll = false;
  std::uint32_t attrMustBeSet = 0;
  std::uint32_t attrDontCare = 0;

  bool contentSearch = false;
  bool expression = false;
  bool passwordTyped = false;

  // Activity counters.
  std::uint32_t entriesWalked = 0;
  std::uint64_t bytesSearched = 0;
  std::uint32_t engineNameCalls = 0;

  Callback resProc, progressProc, fileNameProc, dirNameProc, skipFileProc;

  std::vector<std::string> startFolders;
  std::vector<NameMask> includeMasks;
  std::vector<NameMask> excludeMasks;

  CompiledText compiled;
  bool delimiter[256] = {};
  unsigned char fold[256] = {};

  SearchHitList* hitList = nullptr;
  std::uint32_t lastHitCount = 0;
  std::vector<unsigned char> fileBuffer;
};

SearchState& State();

constexpr std::uint32_t kActivityBytes = 10485760;
constexpr std::uint32_t kActivityEntries = 129;

void ResetCounters();
// Calls the activity signal when registered; false (status 2926) when it cancels.
bool SignalActivity();
// Calls the folder callback when registered; false (status 2926) when it cancels.
bool SignalFolder(const char* path);

// Clears the options copy, the decoded flags and the status.
void ClearRunState();
// Decodes the option flags, attribute masks and delimiter table.
void DecodeOptions(const SearchOptions& options);

}  // namespace search
