// The search engine interface: records, callback types, statuses and the exports that the
// search libraries offer by name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

extern "C" {

// Flags of SearchOptions.
constexpr std::uint32_t SO_CASESENSITIVE = 0x1;
constexpr std::uint32_t SO_WHOLEWORDS = 0x2;
constexpr std::uint32_t SO_OEM = 0x4;
constexpr std::uint32_t SO_UNICODE = 0x8;
constexpr std::uint32_t SO_BYTESTRING = 0x10;
constexpr std::uint32_t SO_SIZEBELOW = 0x20;
constexpr std::uint32_t SO_SIZEABOVE = 0x40;
constexpr std::uint32_t SO_SIZEBETWEEN = 0x80;
constexpr std::uint32_t SO_DATEFROM = 0x100;
constexpr std::uint32_t SO_DATEBETWEEN = 0x200;
constexpr std::uint32_t SO_TIMEWRITE = 0x400;
constexpr std::uint32_t SO_TIMECREATION = 0x800;
constexpr std::uint32_t SO_TIMEACCESS = 0x1000;
constexpr std::uint32_t SO_ATTRIBUTES = 0x2000;
constexpr std::uint32_t SO_ARCHIVES = 0x4000;
constexpr std::uint32_t SO_EXEARCHIVES = 0x8000;
constexpr std::uint32_t SO_SUBFOLDERS = 0x10000;
constexpr std::uint32_t SO_COUNTALL = 0x20000;
constexpr std::uint32_t SO_IGNORED = 0x40000;

// Attribute tri-states.
constexpr std::int32_t SO_ATTR_CLEAR = 0;
constexpr std::int32_t SO_ATTR_SET = 1;
constexpr std::int32_t SO_ATTR_ANY = 2;

// Statuses of GetSearchStatus.
constexpr std::int32_t SEARCH_OK = 0;
constexpr std::int32_t SEARCH_ERR_NOTFOUND = 2;
constexpr std::int32_t SEARCH_ERR_MEMORY = 8;
constexpr std::int32_t SEARCH_ERR_CANCELLED = 2926;
constexpr std::int32_t SEARCH_ERR_BINDIGIT = 16384;
constexpr std::int32_t SEARCH_ERR_HEXDIGIT = 16385;
constexpr std::int32_t SEARCH_ERR_QUOTE = 16386;
constexpr std::int32_t SEARCH_ERR_OPENPAREN = 16387;
constexpr std::int32_t SEARCH_ERR_CLOSEPAREN = 16388;
constexpr std::int32_t SEARCH_ERR_OPERANDS = 16389;
constexpr std::int32_t SEARCH_ERR_SYNTAX = 16390;
constexpr std::int32_t SEARCH_ERR_NOFOLDERS = 16391;
constexpr std::int32_t SEARCH_ERR_EXTRACT = 16392;
// A search text, operand, token, pattern, folder or mask longer than its buffer.
constexpr std::int32_t SEARCH_ERR_TOOLONG = 16393;
// The temporary folder of an archive or container could not be removed: extracted (perhaps
// decrypted) files are left behind.
constexpr std::int32_t SEARCH_ERR_CLEANUP = 16394;

// Filled by the caller; read only during the Init calls. Lists are texts separated by NUL
// and ended by an empty text.
struct SearchOptions {
  std::uint32_t flags;
  std::int32_t sizeLow;
  std::int32_t sizeHigh;
  win::FILETIME dateLow;
  win::FILETIME dateHigh;
  std::int32_t attrArchive;
  std::int32_t attrReadOnly;
  std::int32_t attrSystem;
  std::int32_t attrHidden;
  std::int32_t attrCompressed;
  std::int32_t attr40;
  void* ownerWindow;
  char reserved[272];
  const char* startFolders;
  const char* includeMasks;
  const char* excludeMasks;
  const char* searchText;
  const char* delimiters;
};

struct SingleSearchTarget {
  char path[272];
  char entryPath[272];
  char tempFolder[272];
  std::int32_t passwordTyped;
};
static_assert(sizeof(SingleSearchTarget) == 820);

struct SearchHit {
  std::uint32_t offset;
  std::uint32_t distance;
  std::uint8_t reserved[24];
};
static_assert(sizeof(SearchHit) == 32);

struct SearchHitList {
  SearchHit* hits;
  std::uint32_t count;
  std::uint32_t capacity;
  std::uint8_t reserved[28];
};

constexpr std::int32_t SEARCH_KIND_FILE = 0;
constexpr std::int32_t SEARCH_KIND_ARCHIVED = 1;

struct SearchResult {
  std::int32_t zero;
  std::int32_t kind;
  std::int32_t hitCount;
  win::WIN32_FIND_DATAA* findData;
  char path[272];
  char innerPath[272];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SearchOptions) == 348);
static_assert(offsetof(SearchOptions, ownerWindow) == 52);
static_assert(offsetof(SearchOptions, startFolders) == 328);
static_assert(offsetof(SearchOptions, delimiters) == 344);
static_assert(sizeof(SearchHitList) == 40);
static_assert(sizeof(SearchResult) == 560);
static_assert(offsetof(SearchResult, path) == 16);
static_assert(offsetof(SearchResult, innerPath) == 288);
#endif

// Callbacks; "user" is the value given at registration. Answer 1 to go on.
using SearchResProc = int (*)(void* user, SearchResult* result);
using SearchProgressProc = int (*)(void* user, int value);
using SearchFileNameProc = int (*)(void* user, const char* unused);
using SetDirNameProc = int (*)(void* user, const char* path);
using SearchSkipFileProc = int (*)(void* user, const char* path);

}  // extern "C"

// The exports, in the order in which a caller binds them.
#define ZK_SEARCH_SINGLE_EXPORTS(X)                                                        \
  X(void, InitSingleSearchRun,                                                             \
    (SingleSearchTarget * target, const SearchOptions* options, SearchHitList* hits))      \
  X(void, RunSingleSearchRun, ())                                                          \
  X(std::int32_t, GetSearchStatus, ())                                                     \
  X(void, FreeHitList, (SearchHitList * hits))                                             \
  X(void, DoneSearchRun, ())                                                               \
  X(void, SetSearchResProc, (void* user, SearchResProc fn))                                \
  X(void, SetSearchProgressProc, (void* user, SearchProgressProc fn))                      \
  X(void, SetSetFileNameProc, (void* user, SearchFileNameProc fn))                         \
  X(void, SetSetDirNameProc, (void* user, SetDirNameProc fn))                              \
  X(void, SetSkipFileProc, (void* user, SearchSkipFileProc fn))

#define ZK_SEARCH_MULTI_EXPORTS(X)                                                         \
  X(void, InitSearchRun, (const SearchOptions* options))                                   \
  X(void, RunSearchRun, ())
