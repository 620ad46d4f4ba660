// zkhost find: drives the search engine Trawlor as the file manager does and prints its hits.
#include "find.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "paths.h"
#include "platform/control.h"
#include "platform/win_files.h"
#include "platform/win_module.h"
#include "platform/win_registry.h"
#include "platform/win_time.h"
#include "search/search_api.h"
#include "terminal.h"
#include "text.h"
#include "ui.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoEngine = 4;

const char kFindUsage[] =
    "usage: zkhost find [options] FOLDER MASKS [TERM]\n"
    "\n"
    "Searches FOLDER for files whose names match MASKS (separated by ';', such as\n"
    "\"*.txt;*.doc\"; \"*\" for every name) and, with TERM, whose content holds it. TERM is\n"
    "a text or an expression: a OR b, a AND b, a NOT b (also ODER, UND, NICHT, |, +, -),\n"
    "parentheses, \"quoted phrases\", '?' for any character and '*' for any run.\n"
    "\n"
    "options:\n"
    "  -s, --subfolders          search the subfolders too\n"
    "  --exclude MASKS           leave out the names that match these masks\n"
    "  --in-archives             look inside archives and ciphered containers (.zip, .rar,\n"
    "                            .lzh, .arj, .ace, .cab, .tar, .gz, .tgz, .uue, .vlr, ...)\n"
    "  --in-containers           look inside programs (.exe) that open as self-extracting\n"
    "                            archives or containers\n"
    "  --password TEXT           password of encrypted archives (also ZK_PASSWORD); else\n"
    "                            asked without echo when one is needed\n"
    "  -c, --case                the case of letters matters\n"
    "  -w, --words               whole words only\n"
    "  --oem                     search the text in the OEM code page (850)\n"
    "  --unicode                 search the text as UTF-16\n"
    "  --hex                     TERM is a byte string: 0x4142, 4142h, $4142, B01000001\n"
    "  --delimiters TEXT         the characters that end a word\n"
    "  --count                   count every hit in a file and print the count\n"
    "  --smaller N, --larger N   size below / above N bytes\n"
    "  --size-between A B        size strictly between A and B bytes\n"
    "  --since DATE              date on or after DATE (YYYY-MM-DD[ HH:MM:SS], UTC)\n"
    "  --between DATE DATE       date between the two, both included\n"
    "  --date write|creation|access   the date tested (default: write)\n"
    "  --attributes SPEC         '+' or '-' before each of a r s h c x: the attribute\n"
    "                            (archive, read-only, system, hidden, compressed, 0x40) must\n"
    "                            be set or clear; others may be either, e.g. +a-h\n"
    "  --engines DIR             folder of Trawlor (default: beside zkhost, or ZK_ENGINES_DIR)\n"
    "\n"
    "Prints one file a line (a file inside an archive as ARCHIVE\\ENTRY) and the number found.\n"
    "The archive engines are looked for in \"Tarvoni\\KompraX 3\" below the Common Files\n"
    "folder of the registry. An archive entry that cannot be extracted is named on stderr.\n"
    "Exit status: 0 success, 1 the search failed or was cancelled or an archive entry could\n"
    "not be searched, 2 usage error (a bad TERM included), 4 Trawlor is not built.\n";

struct FindOptions {
  std::string folder;
  std::string masks;
  std::optional<std::string> term;
  std::optional<std::string> exclude;
  std::optional<std::string> password;
  std::optional<std::string> delimiters;
  std::optional<std::string> enginesDir;
  std::uint32_t flags = 0;
  std::int32_t sizeLow = 0, sizeHigh = 0;
  win::FILETIME dateLow{}, dateHigh{};
  std::int32_t attrs[6] = {2, 2, 2, 2, 2, 2};  // archive, read-only, system, hidden, compressed, 0x40
};

int Usage(const std::string& problem) {
  std::cerr << "zkhost: " << problem << "\ntry 'zkhost find --help'" << std::endl;
  return kExitUsage;
}

bool ParseSize(const std::string& text, std::int32_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > 0x7FFFFFFFull) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseDate(const std::string& text, win::FILETIME& out) {
  win::SYSTEMTIME t{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  if (n != 3 && n != 6) return false;
  t.wYear = static_cast<win::WORD>(y);
  t.wMonth = static_cast<win::WORD>(mo);
  t.wDay = static_cast<win::WORD>(d);
  t.wHour = static_cast<win::WORD>(h);
  t.wMinute = static_cast<win::WORD>(mi);
  t.wSecond = static_cast<win::WORD>(s);
  return win::SystemTimeToFileTime(&t, &out) != win::FALSE;
}

bool ParseAttributes(const std::string& text, std::int32_t attrs[6]) {
  static const char letters[] = "arshcx";
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (i + 1 >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
    const char* at = std::strchr(letters, text[i + 1]);
    if (!at || !*at) return false;
    attrs[at - letters] = text[i] == '+' ? SO_ATTR_SET : SO_ATTR_CLEAR;
  }
  return true;
}

// "a;b" as the NUL-separated list of the engine.
std::string MaskList(const std::string& masks) {
  std::string out;
  std::size_t i = 0;
  while (i <= masks.size()) {
    std::size_t j = masks.find(';', i);
    if (j == std::string::npos) j = masks.size();
    if (j > i) out += masks.substr(i, j - i) + '\0';
    i = j + 1;
  }
  return out + '\0';
}

int ParseFind(int argc, char** argv, FindOptions& o) {
  std::vector<std::string> positional;
  auto value = [&](int& i, std::string& out) {
    if (i + 1 >= argc) return false;
    out = argv[++i];
    return true;
  };
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v, w;
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      positional.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kFindUsage;
      return kExitOk;
    } else if (a == "-s" || a == "--subfolders") {
      o.flags |= SO_SUBFOLDERS;
    } else if (a == "--in-archives") {
      o.flags |= SO_ARCHIVES;
    } else if (a == "--in-containers") {
      o.flags |= SO_EXEARCHIVES;
    } else if (a == "-c" || a == "--case") {
      o.flags |= SO_CASESENSITIVE;
    } else if (a == "-w" || a == "--words") {
      o.flags |= SO_WHOLEWORDS;
    } else if (a == "--oem") {
      o.flags |= SO_OEM;
    } else if (a == "--unicode") {
      o.flags |= SO_UNICODE;
    } else if (a == "--hex") {
      o.flags |= SO_BYTESTRING;
    } else if (a == "--count") {
      o.flags |= SO_COUNTALL;
    } else if (a == "--exclude" || a == "--password" || a == "--delimiters" || a == "--engines") {
      if (!value(i, v)) return Usage(a + " needs a value");
      (a == "--exclude" ? o.exclude : a == "--password" ? o.password
                                    : a == "--delimiters" ? o.delimiters : o.enginesDir) = v;
    } else if (a == "--smaller" || a == "--larger") {
      if (!value(i, v) || !ParseSize(v, a == "--smaller" ? o.sizeHigh : o.sizeLow))
        return Usage(a + " needs a size in bytes");
      o.flags |= a == "--smaller" ? SO_SIZEBELOW : SO_SIZEABOVE;
    } else if (a == "--size-between") {
      if (!value(i, v) || !value(i, w) || !ParseSize(v, o.sizeLow) || !ParseSize(w, o.sizeHigh))
        return Usage(a + " needs two sizes in bytes");
      o.flags |= SO_SIZEBETWEEN;
    } else if (a == "--since") {
      if (!value(i, v) || !ParseDate(v, o.dateLow)) return Usage(a + " needs a date (YYYY-MM-DD)");
      o.flags |= SO_DATEFROM;
    } else if (a == "--between") {
      if (!value(i, v) || !value(i, w) || !ParseDate(v, o.dateLow) || !ParseDate(w, o.dateHigh))
        return Usage(a + " needs two dates (YYYY-MM-DD)");
      o.flags |= SO_DATEBETWEEN;
    } else if (a == "--date") {
      if (!value(i, v)) return Usage(a + " needs write, creation or access");
      if (v == "write") o.flags |= SO_TIMEWRITE;
      else if (v == "creation") o.flags |= SO_TIMECREATION;
      else if (v == "access") o.flags |= SO_TIMEACCESS;
      else return Usage(a + " needs write, creation or access");
    } else if (a == "--attributes") {
      if (!value(i, v) || !ParseAttributes(v, o.attrs)) return Usage(a + " needs attributes such as +a-h");
      o.flags |= SO_ATTRIBUTES;
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (positional.size() < 2 || positional.size() > 3) return Usage("give FOLDER, MASKS and perhaps TERM");
  o.folder = positional[0];
  o.masks = positional[1];
  if (positional.size() == 3) o.term = positional[2];
  if ((o.flags & (SO_DATEFROM | SO_DATEBETWEEN)) &&
      !(o.flags & (SO_TIMEWRITE | SO_TIMECREATION | SO_TIMEACCESS)))
    o.flags |= SO_TIMEWRITE;
  if (!o.password)
    if (const char* env = std::getenv("ZK_PASSWORD")) o.password = std::string(env);
  return -1;
}

const char* SearchStatusMeaning(std::int32_t status) {
  switch (status) {
    case SEARCH_ERR_NOTFOUND: return "the file does not exist";
    case SEARCH_ERR_MEMORY: return "not enough memory";
    case SEARCH_ERR_CANCELLED: return "cancelled";
    case SEARCH_ERR_BINDIGIT: return "a binary byte string holds a digit other than 0 or 1";
    case SEARCH_ERR_HEXDIGIT: return "a hexadecimal byte string holds a character that is no digit";
    case SEARCH_ERR_QUOTE: return "a double quote is not closed";
    case SEARCH_ERR_OPENPAREN: return "more opening than closing parentheses";
    case SEARCH_ERR_CLOSEPAREN: return "more closing than opening parentheses";
    case SEARCH_ERR_OPERANDS: return "the expression leaves operators without operands";
    case SEARCH_ERR_SYNTAX: return "syntax error in the expression";
    case SEARCH_ERR_NOFOLDERS: return "no folder to search";
    case SEARCH_ERR_EXTRACT: return "the entry could not be extracted";
    case SEARCH_ERR_TOOLONG: return "a text, folder or mask is too long";
    case SEARCH_ERR_CLEANUP:
      return "the temporary folder of an archive could not be removed: extracted files were left behind";
    default: return "unknown status";
  }
}

// The search library's exports.
struct Trawlor {
#define ZK_FIELD(ret, name, args) ret(*name) args = nullptr;
  ZK_SEARCH_SINGLE_EXPORTS(ZK_FIELD)
  ZK_SEARCH_MULTI_EXPORTS(ZK_FIELD)
#undef ZK_FIELD
  win::HMODULE module = nullptr;
  ~Trawlor() {
    if (module) win::FreeLibrary(module);
  }
  bool Load(const std::string& folder, std::string& missing) {
    std::string path = folder.empty() ? std::string("Trawlor.dll") : folder + "/Trawlor.dll";
    module = win::LoadLibraryA(path.c_str());
    if (!module) return false;
#define ZK_BIND(ret, name, args)                                                   \
  name = reinterpret_cast<ret(*) args>(win::GetProcAddress(module, #name));      \
  if (!name && missing.empty()) missing = #name;
    ZK_SEARCH_SINGLE_EXPORTS(ZK_BIND)
    ZK_SEARCH_MULTI_EXPORTS(ZK_BIND)
#undef ZK_BIND
    return missing.empty();
  }
};

// What the run reports and asks.
struct FindRun {
  bool printCounts = false;
  unsigned long long found = 0;
  unsigned long long notSearched = 0;   // entries of archives that could not be extracted
  std::optional<std::string> password;  // ANSI
  std::map<std::string, int> asked;     // question text -> times answered
};

std::string Shown(const char* ansi) {
  std::string s = FromAnsi(ansi);
#ifndef _WIN32
  std::replace(s.begin(), s.end(), '\\', '/');
#endif
  return s;
}

int OnHit(void* user, SearchResult* r) {
  auto* run = static_cast<FindRun*>(user);
  std::string line = Shown(r->path);
  // A file inside an archive: ARCHIVE\ENTRY, the entry as the archive names it.
  if (r->kind == SEARCH_KIND_ARCHIVED) line += "\\" + FromAnsi(r->innerPath);
  if (run->printCounts) line += "  (" + std::to_string(r->hitCount) + ")";
  std::cout << line << "\n";
  ++run->found;
  return HostUi::Interrupted() ? 0 : 1;
}

int OnActivity(void*, const char*) { return HostUi::Interrupted() ? 0 : 1; }

// An archive entry (ARCHIVE\ENTRY) or an archive that could not be extracted, so not searched.
int OnNotSearched(void* user, const char* path) {
  auto* run = static_cast<FindRun*>(user);
  std::cerr << "zkhost: " << Shown(path) << ": cannot be extracted, not searched" << std::endl;
  ++run->notSearched;
  return HostUi::Interrupted() ? 0 : 1;
}

// The search engine's password questions: a given password is offered once for each
// question (asked again means wrong), else it is asked at the terminal without echo.
bool OnQuestion(void* user, const char* caption, const char* text, bool secret, char* answer,
                std::size_t size) {
  auto* run = static_cast<FindRun*>(user);
  int& asked = run->asked[text];
  std::string typed;
  if (run->password) {
    if (asked++ > 0) return false;
    typed = *run->password;
  } else {
    if (!IsTerminal(Stream::In) || asked >= 3) return false;
    ++asked;
    std::cout << std::flush;
    std::cerr << FromAnsi(caption) << ": " << FromAnsi(text) << "\n";
    std::string line;
    if (!(secret ? ReadSecret("Password: ", line) : ReadLine("Answer: ", line))) return false;
    if (!ToAnsi(line, typed)) {
      std::cerr << "zkhost: the password holds characters outside the ANSI code page" << std::endl;
      return false;
    }
  }
  if (typed.size() >= size) typed.resize(size - 1);
  std::memcpy(answer, typed.c_str(), typed.size() + 1);
  std::fill(typed.begin(), typed.end(), '\0');
  return true;
}

// The folder of the archive engines that the registry names; false when it names none or
// the folder is not there (then text says so).
bool RegistryNamesEngines(std::string& text) {
  win::HKEY key;
  char value[300] = {};
  win::DWORD size = sizeof value - 1;
  bool read = win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                 0, win::KEY_QUERY_VALUE, &key) == 0;
  if (read) {
    read = win::RegQueryValueExA(key, "CommonFilesDir", nullptr, nullptr,
                                 reinterpret_cast<win::BYTE*>(value), &size) == 0;
    win::RegCloseKey(key);
  }
  if (!read) {
    text = "the registry names no Common Files folder";
    return false;
  }
  const std::string folder = std::string(value) + "\\Tarvoni\\KompraX 3";
  const win::DWORD attributes = win::GetFileAttributesA(folder.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return true;
  text = "no archive engines in " + Shown(folder.c_str()) + " (see ZK_PROGRAM_FILES in the README)";
  return false;
}

// Where neither ZK_PROGRAM_FILES nor the registry names the archive engines, the search takes
// those beside Trawlor, the engines of zkhost's own build: for this run a registry store of its
// own names a temporary Common Files folder whose engine folders link to them. Builds with a
// system registry leave it to the registry.
class OwnEngines {
 public:
  OwnEngines() = default;
  OwnEngines(const OwnEngines&) = delete;
  OwnEngines& operator=(const OwnEngines&) = delete;
  ~OwnEngines() {
    if (folder_.empty()) return;
    platform::SetRegistryStore("");
#ifndef _WIN32
    unsetenv("ZK_PROGRAM_FILES");
#endif
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  bool Use(const std::string& enginesFolder) {
#ifdef _WIN32
    (void)enginesFolder;
    return false;
#else
    const char* given = std::getenv("ZK_PROGRAM_FILES");
    if ((given && *given) || platform::RegistryStore().empty() || enginesFolder.empty()) return false;
    std::error_code ec;
    if (!fs::exists(fs::path(enginesFolder) / "ZKZip32.so", ec)) return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zkhost-find-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    const fs::path tarvoni = folder_ / "Common Files" / "Tarvoni";
    fs::create_directories(tarvoni, ec);
    if (!ec) fs::create_directory_symlink(enginesFolder, tarvoni / "KompraX 3", ec);
    if (!ec) fs::create_directory_symlink(enginesFolder, tarvoni / "VeilorX", ec);
    if (ec || setenv("ZK_PROGRAM_FILES", folder_.c_str(), 1) != 0) {
      fs::remove_all(folder_, ec);
      folder_.clear();
      return false;
    }
    platform::SetRegistryStore((folder_ / "registry.db").string());
    return true;
#endif
  }

 private:
  fs::path folder_;
};

}  // namespace

int RunFind(int argc, char** argv) {
  FindOptions o;
  if (int rc = ParseFind(argc, argv, o); rc >= 0) return rc;
  std::string folder;
  if (!EnginePath(o.folder, folder)) return kExitUsage;
  std::string masks, exclude, term, delimiters;
  if (!ToAnsi(o.masks, masks) || (o.exclude && !ToAnsi(*o.exclude, exclude)) ||
      (o.term && !ToAnsi(*o.term, term)) || (o.delimiters && !ToAnsi(*o.delimiters, delimiters)))
    return Usage("the masks or the term hold characters outside the ANSI code page");

  Trawlor engine;
  std::string missing;
  const std::string enginesFolder = EnginesFolder(o.enginesDir);
  if (!engine.Load(enginesFolder, missing)) {
    std::cerr << "zkhost: " << (engine.module ? "Trawlor lacks the export " + missing
                                              : std::string("Trawlor is not built (not found ") +
                                                    (enginesFolder.empty() ? "beside zkhost" : "in " + enginesFolder) + ")")
              << std::endl;
    return kExitNoEngine;
  }
  OwnEngines own;
  std::string why;
  if ((o.flags & (SO_ARCHIVES | SO_EXEARCHIVES)) && !RegistryNamesEngines(why) && !own.Use(enginesFolder))
    std::cerr << "zkhost: " << why << "; archives are searched as plain files" << std::endl;

  FindRun run;
  run.printCounts = (o.flags & SO_COUNTALL) != 0;
  if (o.password) {
    std::string ansi;
    if (!ToAnsi(*o.password, ansi)) return Usage("the password holds characters outside the ANSI code page");
    run.password = ansi;
  }
  platform::SetPromptHandler(&run, OnQuestion);
  HostUi::InstallInterruptHandler();

  const std::string folders = folder + '\0' + '\0';
  const std::string includeList = MaskList(masks);
  const std::string excludeList = MaskList(exclude);
  SearchOptions options{};
  options.flags = o.flags;
  options.sizeLow = o.sizeLow;
  options.sizeHigh = o.sizeHigh;
  options.dateLow = o.dateLow;
  options.dateHigh = o.dateHigh;
  options.attrArchive = o.attrs[0];
  options.attrReadOnly = o.attrs[1];
  options.attrSystem = o.attrs[2];
  options.attrHidden = o.attrs[3];
  options.attrCompressed = o.attrs[4];
  options.attr40 = o.attrs[5];
  options.startFolders = folders.c_str();
  options.includeMasks = includeList.c_str();
  options.excludeMasks = o.exclude ? excludeList.c_str() : nullptr;
  options.searchText = o.term ? term.c_str() : nullptr;
  options.delimiters = o.delimiters ? delimiters.c_str() : nullptr;
  engine.SetSearchResProc(&run, OnHit);
  engine.SetSetFileNameProc(&run, OnActivity);
  engine.SetSkipFileProc(&run, OnNotSearched);
  engine.InitSearchRun(&options);
  std::int32_t status = engine.GetSearchStatus();
  if (status == 0) {
    engine.RunSearchRun();
    status = engine.GetSearchStatus();
  }
  engine.DoneSearchRun();
  platform::SetPromptHandler(nullptr, nullptr);
  std::cout << run.found << (run.found == 1 ? " file" : " files") << " found" << std::endl;
  if (status == 0) return run.notSearched ? kExitFailed : kExitOk;
  std::cerr << "zkhost: search failed: status " << status << ": " << SearchStatusMeaning(status) << std::endl;
  return status >= SEARCH_ERR_BINDIGIT && status <= SEARCH_ERR_SYNTAX ? kExitUsage : kExitFailed;
}

}  // namespace host
