// zkhost: the stand-in for the file manager's main program. It loads an archive engine by file
// name from the engines' folder, drives one archive through the engine interface and answers
// the engine's callbacks at the terminal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "custra.h"
#include "engine.h"
#include "find.h"
#include "paths.h"
#include "platform/win_module.h"
#include "status.h"
#include "text.h"
#include "ui.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // the engine reported a failure status
constexpr int kExitUsage = 2;        // bad command line or a problem of the host itself
constexpr int kExitUnsupported = 3;  // the engine's archive type cannot do this
constexpr int kExitNoEngine = 4;     // no engine is built or accepts the archive

const char kUsage[] =
    "usage: zkhost [options] <command> <archive> [names...]\n"
    "\n"
    "commands:\n"
    "  list <archive> [masks...]      entries, archive summary and comment\n"
    "  test <archive>                 check every entry\n"
    "  extract <archive> [masks...]   extract (all entries without masks)\n"
    "  create <archive> <files...>    make a new archive\n"
    "  add <archive> <files...>       add or update files (creates a missing archive)\n"
    "  delete <archive> <masks...>    remove entries\n"
    "  comment <archive> [text|-]     show or set the main comment (- reads stdin)\n"
    "  mkdir <archive> <folder>       add a folder entry\n"
    "  protect | unprotect <archive>  add or remove repair data\n"
    "  repair <archive> <repaired>    write a repaired copy, name the files saved and lost\n"
    "  lock | unlock <container>      encipher or decipher a container's entry headers\n"
    "  hide <carrier> <file>          hide a file in a BMP, WAV or PCX carrier\n"
    "  unhide <carrier> <output>      take the hidden file out of a carrier\n"
    "  create --sfx <x.exe> <files...>  make a self-extractor (RAR, ZIP, LHA, ARJ, or a\n"
    "                                 self-extracting container of custra; name one with -e)\n"
    "  sfx <archive> <x.exe>          make a self-extractor of an existing archive\n"
    "  engines                        which engines are built\n"
    "  find [options] FOLDER MASKS [TERM]   search files, also inside archives (find --help)\n"
    "\n"
    "options:\n"
    "  -e, --engine NAME     use this engine (rar, zip, gzip, tar, uu, lha, cab, ace, arj, custra\n"
    "                        or a module name such as ZKZip32)\n"
    "  --engines DIR         folder of the engines (default: beside zkhost, or ZK_ENGINES_DIR)\n"
    "  -o, --output DIR      extract into DIR (default: the current folder)\n"
    "  -p, --keep-paths      extract with the stored folders\n"
    "  -C, --source DIR      files to add are named relative to DIR (default: current folder)\n"
    "  -r, --relative PATH   folder prefix inside the archive\n"
    "  --password TEXT       password (also ZK_PASSWORD); asked without echo when needed\n"
    "  --volumes DIR         folder holding the further volumes of a multi-volume archive\n"
    "  --head-password TEXT  head password of a container's entry headers (new containers get\n"
    "                        locked headers with it; lock enciphers under it)\n"
    "  --cipher KIND         cipher of new container entries: des, 3des or idea (default)\n"
    "  -y, --yes             replace existing files without asking\n"
    "  -n, --no              never replace existing files\n"
    "  -q, --quiet           no file names and no progress bar\n"
    "  --sfx-type N          self-extractor type: 0 normal (default), 1 installation, 2 list\n"
    "  --sfx-language L      texts of the self-extractor: de (default) or en\n"
    "  --volume-size N       cut the self-extractor into pieces: a size code 1 to 13 or bytes\n"
    "  --sfx-folder DIR      folder the self-extractor offers for its files\n"
    "  --sfx-command CMD     command it runs afterwards (installation: the setup program)\n"
    "\n"
    "settings of the archive written by create and add (refused where the engine has none):\n"
    "  -1 .. -4, --rate N    compression rate as the front ends name it: 1 Normal (the\n"
    "                        default), 2 Mittel, 3 Hoch, 4 Maximal (RAR, ZIP, GZIP, LHA, ACE, ARJ)\n"
    "  --solid               one solid stream over all files (RAR, ACE)\n"
    "  --multimedia          audio and picture coding where it packs better (RAR 2.0)\n"
    "  --dictionary KB       dictionary of 64, 128, 256, 512 or 1024 KB (RAR 2.0, ACE)\n"
    "  --format NAME         format version of a new archive: rar20 (default) or rar15 for RAR,\n"
    "                        lzx (default) or mszip for CAB\n"
    "  A password enciphers what RAR and ZIP write; the other engines write plain data and\n"
    "  refuse one.\n"
    "\n"
    "Without a terminal, extract keeps existing files and add replaces entries unless -y or -n\n"
    "says otherwise. Exit status: 0 success, 1 the engine reported a failure, 2 usage error,\n"
    "3 the archive type cannot do this, 4 no engine built or none accepts the archive.\n";

struct Options {
  std::string command;
  std::string archive;
  std::vector<std::string> names;
  std::optional<std::string> engine;
  std::optional<std::string> enginesDir;
  std::optional<std::string> output;
  std::optional<std::string> source;
  std::optional<std::string> relative;
  std::optional<std::string> password;
  std::optional<std::string> volumes;
  std::optional<std::string> headPassword;
  std::optional<std::string> cipher;
  bool keepPaths = false;
  bool quiet = false;
  bool sfx = false;
  std::optional<std::string> sfxType;
  std::optional<std::string> sfxLanguage;
  std::optional<std::string> volumeSize;
  std::optional<std::string> sfxFolder;
  std::optional<std::string> sfxCommand;
  ReplaceMode replace = ReplaceMode::Ask;
  // Settings of a written archive.
  std::optional<int> rate;
  std::optional<int> dictionary;
  std::optional<std::string> format;
  bool solid = false;
  bool multimedia = false;
  bool passwordFromEnvironment = false;
  bool WriteSettings() const { return rate || dictionary || format || solid || multimedia; }
};


int Usage(const std::string& problem) {
  Error(problem);
  std::cerr << "try 'zkhost --help'" << std::endl;
  return kExitUsage;
}

// Returns -1 when parsing succeeded, else the exit code.
int ParseArgs(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  auto value = [&](int& i, std::optional<std::string>& out) {
    if (i + 1 >= argc) return false;
    out = argv[++i];
    return true;
  };
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return kExitOk;
    } else if (a == "-e" || a == "--engine") {
      if (!value(i, o.engine)) return Usage(a + " needs a value");
    } else if (a == "--engines") {
      if (!value(i, o.enginesDir)) return Usage(a + " needs a value");
    } else if (a == "-o" || a == "--output") {
      if (!value(i, o.output)) return Usage(a + " needs a value");
    } else if (a == "-C" || a == "--source") {
      if (!value(i, o.source)) return Usage(a + " needs a value");
    } else if (a == "-r" || a == "--relative") {
      if (!value(i, o.relative)) return Usage(a + " needs a value");
    } else if (a == "--password") {
      if (!value(i, o.password)) return Usage(a + " needs a value");
    } else if (a == "--volumes") {
      if (!value(i, o.volumes)) return Usage(a + " needs a value");
    } else if (a == "--head-password") {
      if (!value(i, o.headPassword)) return Usage(a + " needs a value");
    } else if (a == "--cipher") {
      if (!value(i, o.cipher)) return Usage(a + " needs a value");
      if (CipherKindByName(*o.cipher) < 0) return Usage("--cipher takes des, 3des or idea");
    } else if (a.size() == 2 && a[1] >= '1' && a[1] <= '4') {
      o.rate = a[1] - '0';
    } else if (a == "--rate") {
      std::optional<std::string> v;
      if (!value(i, v)) return Usage(a + " needs a value");
      if (v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '4') return Usage("--rate takes 1 to 4");
      o.rate = (*v)[0] - '0';
    } else if (a == "--dictionary") {
      std::optional<std::string> v;
      if (!value(i, v)) return Usage(a + " needs a value");
      char* end = nullptr;
      long kb = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end != '\0' || kb <= 0 || kb > 1 << 20)
        return Usage("--dictionary takes a size in KB");
      o.dictionary = static_cast<int>(kb);
    } else if (a == "--format") {
      if (!value(i, o.format)) return Usage(a + " needs a value");
    } else if (a == "--solid") {
      o.solid = true;
    } else if (a == "--multimedia") {
      o.multimedia = true;
    } else if (a == "-p" || a == "--keep-paths") {
      o.keepPaths = true;
    } else if (a == "-y" || a == "--yes") {
      o.replace = ReplaceMode::All;
    } else if (a == "-n" || a == "--no") {
      o.replace = ReplaceMode::None;
    } else if (a == "-q" || a == "--quiet") {
      o.quiet = true;
    } else if (a == "--sfx") {
      o.sfx = true;
    } else if (a == "--sfx-type") {
      if (!value(i, o.sfxType)) return Usage(a + " needs a value");
    } else if (a == "--sfx-language") {
      if (!value(i, o.sfxLanguage)) return Usage(a + " needs a value");
    } else if (a == "--volume-size") {
      if (!value(i, o.volumeSize)) return Usage(a + " needs a value");
    } else if (a == "--sfx-folder") {
      if (!value(i, o.sfxFolder)) return Usage(a + " needs a value");
    } else if (a == "--sfx-command") {
      if (!value(i, o.sfxCommand)) return Usage(a + " needs a value");
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (positional.empty()) return Usage("no command given");
  o.command = positional[0];
  if (positional.size() > 1) o.archive = positional[1];
  if (positional.size() > 2) o.names.assign(positional.begin() + 2, positional.end());
  if (!o.password)
    if (const char* env = std::getenv("ZK_PASSWORD")) {
      o.password = std::string(env);
      o.passwordFromEnvironment = true;
    }
  return -1;
}

std::string EnginesFolder(const Options& o) { return host::EnginesFolder(o.enginesDir); }

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

// ---------------------------------------------------------------------------------------------
// Choosing the engine

struct Probe {
  const EngineInfo* info;
  bool loaded;
  std::uint16_t status;
  std::string note;
};

Probe ProbeEngine(const EngineInfo& info, const std::string& folder, const std::string& archive) {
  std::string error;
  auto engine = Engine::Load(info, folder, error);
  if (!engine) return {&info, false, 0, error};
  const EngineApi& api = engine->api();
  if (!api.InitArcFile || !api.GetArchiveStatus || !api.DoneArcFile)
    return {&info, false, 0, std::string(info.file) + " lacks the exports to open an archive"};
  api.InitArcFile(archive.c_str());
  std::uint16_t status = api.GetArchiveStatus();
  api.DoneArcFile();
  return {&info, true, status, {}};
}

// Loads the engine for the archive; on failure prints why and returns the exit code.
int ChooseEngine(const Options& o, const std::string& folder, const std::string& archive,
                 bool archiveExists, std::unique_ptr<Engine>& engine) {
  const EngineInfo* chosen = nullptr;
  if (o.engine) {
    chosen = FindEngine(*o.engine);
    if (!chosen) return Usage("unknown engine '" + *o.engine + "'");
  } else if (!archiveExists) {
    auto candidates = EnginesForExtension(archive);
    if (candidates.size() != 1)
      return Usage("cannot tell the engine for a new archive from its name; name one with -e");
    chosen = candidates[0];
  } else {
    std::vector<Probe> probes;
    auto tried = [&](const EngineInfo* e) {
      return std::any_of(probes.begin(), probes.end(), [&](const Probe& p) { return p.info == e; });
    };
    auto extension = EnginesForExtension(archive);
    for (const EngineInfo* e : extension) {
      probes.push_back(ProbeEngine(*e, folder, archive));
      if (probes.back().loaded && probes.back().status == 0) {
        chosen = e;
        break;
      }
    }
    if (!chosen) {
      for (const EngineInfo* e : ProbeOrder()) {
        if (tried(e)) continue;
        probes.push_back(ProbeEngine(*e, folder, archive));
        if (probes.back().loaded && probes.back().status == 0) {
          chosen = e;
          break;
        }
      }
    }
    auto forExtension = [&](const EngineInfo* e) {
      return std::find(extension.begin(), extension.end(), e) != extension.end();
    };
    // Missing engines are named when the extension asked for them or nothing was found.
    for (const Probe& p : probes)
      if (!p.loaded && !o.quiet && (!chosen || forExtension(p.info))) Error("skipped " + p.note);
    if (!chosen) {
      Error("no engine accepts '" + o.archive + "'");
      bool statusSeen = false;
      for (const Probe& p : probes) {
        if (p.loaded && forExtension(p.info)) {
          Error("  " + std::string(p.info->file) + ": " + StatusText(p.status));
          statusSeen = true;
        }
      }
      return statusSeen ? kExitFailed : kExitNoEngine;
    }
  }
  std::string error;
  engine = Engine::Load(*chosen, folder, error);
  if (!engine) {
    Error(error);
    return kExitNoEngine;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Commands

struct MaskList {
  const EngineApi& api;
  FileMaskList list{};
  explicit MaskList(const EngineApi& a) : api(a) { api.InitFileMaskList(&list); }
  ~MaskList() { api.DoneFileMaskList(&list); }
  bool Append(const std::string& ansiMask) {
    return api.AppendFileMask(ansiMask.c_str(), &list) != 0;
  }
};

bool Require(const Engine& engine, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::find(engine.missing().begin(), engine.missing().end(), n) != engine.missing().end()) {
      Error(std::string(engine.info().file) + " lacks the export " + n);
      return false;
    }
  return true;
}

const char* kCommonExports[] = {"InitArcFile", "DoneArcFile", "GetArchiveStatus",
                                "SetArchiveStatus", "InitFileMaskList", "AppendFileMask",
                                "DoneFileMaskList"};

bool RequireCommon(const Engine& engine) {
  for (const char* n : kCommonExports)
    if (!Require(engine, {n})) return false;
  return true;
}

int Finish(const Engine& engine, const std::string& what, std::uint16_t status,
           const std::string& cause = {}) {
  if (status == 0) return kExitOk;
  Error(what + " failed (" + engine.info().file + "): " + StatusText(status) +
        (cause.empty() ? "" : "; " + cause));
  return IsUnsupportedStatus(status) ? kExitUnsupported : kExitFailed;
}

// Why a change of an existing archive was refused with status 5, when the archive shows it.
std::string ChangeCause(std::uint16_t status, const std::string& archive) {
  if (status != 5) return {};
  std::error_code ec;
  fs::perms p = fs::status(fs::path(archive), ec).permissions();
  if (!ec && (p & fs::perms::owner_write) == fs::perms::none)
    return "the archive is read-only and was left as it is";
  return {};
}

bool AppendMasks(MaskList& masks, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    std::string ansi;
    if (!ToAnsi(n, ansi)) {
      Error("'" + n + "' holds characters outside the ANSI code page");
      return false;
    }
    if (!masks.Append(ansi)) {
      Error("mask '" + n + "' was refused: " + StatusText(masks.api.GetArchiveStatus()));
      return false;
    }
  }
  return true;
}

std::string DisplayName(const char* name);

// The names the ANSI code page can hold; each other one is said and left out (the engines take
// ANSI names only). left: how many were left out.
std::vector<std::string> HeldNames(const std::vector<std::string>& names, int& left) {
  std::vector<std::string> held;
  for (const std::string& n : names) {
    std::string ansi;
    if (ToAnsi(n, ansi)) {
      held.push_back(n);
      continue;
    }
    Error("'" + n + "' holds characters outside the ANSI code page; it is left out");
    ++left;
  }
  return held;
}

// The file entries matching the masks that the extraction did not report: those it could not
// make. Each is said with its cause as far as the name shows it.
void SayEntriesNotMade(const EngineApi& api, FileMaskList* masks, const HostUi& ui) {
  if (!api.InitArcFileList || !api.BuildArcFileList || !api.DoneArcFileList) return;
  ArcFileList list{};
  api.InitArcFileList(&list);
  api.BuildArcFileList(&list, masks);
  for (const ArcEntryRecord* r = list.first; r; r = r->next) {
    std::string name = r->name;
    if (!r->isEntry || (r->attributes & win::FILE_ATTRIBUTE_DIRECTORY) || name.empty() ||
        name.back() == '\\' || ui.Reported(name))
      continue;
    std::string cause = name.find('?') != std::string::npos
                            ? "its name holds characters outside the ANSI code page"
                            : "its file cannot be made there (a path of 260 characters or more, "
                              "or a name cut in the listing)";
    Error("'" + DisplayName(r->name) + "' was not extracted: " + cause);
  }
  api.DoneArcFileList(&list);
}

// While it lives, with on, what is written to standard output (an engine's own log lines, such
// as the cabinet writer's "placed file" lines) goes nowhere.
class QuietOutput {
 public:
  explicit QuietOutput(bool on) {
    if (!on) return;
    std::fflush(stdout);
#ifdef _WIN32
    int null = _open("NUL", _O_WRONLY);
    saved_ = null >= 0 ? _dup(1) : -1;
    if (saved_ >= 0) _dup2(null, 1);
    if (null >= 0) _close(null);
#else
    int null = open("/dev/null", O_WRONLY);
    saved_ = null >= 0 ? dup(1) : -1;
    if (saved_ >= 0) dup2(null, 1);
    if (null >= 0) close(null);
#endif
  }
  ~QuietOutput() {
    if (saved_ < 0) return;
    std::fflush(stdout);
#ifdef _WIN32
    _dup2(saved_, 1);
    _close(saved_);
#else
    dup2(saved_, 1);
    close(saved_);
#endif
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_ = -1;
};

// Runs an operation of the engine over a mask list of the names and gives its status; none
// when a name was refused (the archive is then closed).
template <class Operation>
std::optional<std::uint16_t> OverMasks(const EngineApi& api, const std::vector<std::string>& names,
                                       Operation operation) {
  MaskList masks(api);
  if (!AppendMasks(masks, names)) {
    api.DoneArcFile();
    return std::nullopt;
  }
  operation(&masks.list);
  return api.GetArchiveStatus();
}

// A name from the archive as printed: '/' between folders, control characters escaped.
std::string DisplayName(const char* name) {
  std::string s = FromAnsi(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return Escaped(s);
}

const char* FormatName(int code) {
  switch (code) {
    case 0: return "ZKX";
    case 1: return "ZIP";
    case 2: return "ARJ";
    case 3: return "LHA";
    case 4: return "RAR 2.0";
    case 5: return "RAR 1.5";
    case 6: case 7: return "CAB";
    case 8: return "GZIP";
    case 9: return "TAR";
    case 10: return "UUE";
    case 11: return "ACE";
    case 12: return "ARC";
    case 13: return "PAK";
    case 14: return "ZOO";
    case 15: return "JAR";
    default: return nullptr;
  }
}

std::string HostName(int code) {
  static const char* names[] = {"MS-DOS/Windows", "MS-DOS", "OS/2", "Win32", "Windows NT",
                                "Unix", "Mac OS", "Windows NT (Alpha)", "Atari", "VAX/VMS",
                                "Amiga", "NeXT"};
  if (code >= 0 && code < static_cast<int>(std::size(names))) return names[code];
  return "system " + std::to_string(code);
}

void PrintSummary(const ArcExtraInfo& x) {
  const std::int32_t* w = x.word;
  const char* format = FormatName(w[0]);
  std::cout << "format " << (format ? format : ("code " + std::to_string(w[0])).c_str());
  if (w[1] > 0 || w[2] > 0) std::cout << ", version " << w[1] << "." << w[2];
  if (w[3] > 0) std::cout << ", dictionary " << w[3] << " KB";
  if (w[7] == 1) std::cout << ", solid";
  if (w[6] == 1) std::cout << ", encrypted entries";
  if (w[5] > 0) std::cout << ", repair data";
  if (w[4] > 0) std::cout << ((w[4] & 1) ? ", main comment" : "") << ((w[4] & 2) ? ", entry comments" : "");
  if (w[8] >= 0) std::cout << ", host " << HostName(w[8]);
  std::cout << "\n" << w[9] << " records, " << static_cast<std::uint32_t>(w[11]) << " bytes packed into "
            << static_cast<std::uint32_t>(w[10]) << " (ratio " << w[12] << "%)\n";
}

int CmdList(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) ||
      !Require(engine, {"InitArcFileList", "BuildArcFileList", "DoneArcFileList"}))
    return kExitUnsupported;
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  if (api.SetExtraFeaturesArc) {
    ArcExtraFeatures features{};
    features.word[1] = 1;  // load entry comments
    features.word[2] = 1;
    api.SetExtraFeaturesArc(&features);
    api.SetArchiveStatus(0);
  }
  std::uint16_t status;
  {
    MaskList masks(api);
    if (!AppendMasks(masks, o.names)) {
      api.DoneArcFile();
      return kExitUsage;
    }
    ArcFileList list{};
    api.InitArcFileList(&list);
    api.BuildArcFileList(&list, &masks.list);
    status = api.GetArchiveStatus();

    if (status != 0 && !list.first) {
      api.DoneArcFileList(&list);
      api.DoneArcFile();
      return Finish(engine, "listing", status);
    }
    std::cout << "archive " << o.archive << " (" << engine.info().file << ")\n";
    std::printf("%10s %10s  %-19s  %-5s  %-8s  %6s  %s\n", "size", "packed", "date", "attr",
                "crc-32", "method", "name");
    std::fflush(stdout);
    int entries = 0, others = 0, encrypted = 0;
    for (const ArcEntryRecord* r = list.first; r; r = r->next) {
      if (!r->isEntry) {
        ++others;
        continue;
      }
      ++entries;
      if (r->encrypted) ++encrypted;
      char line[128];
      // Formats with 64-bit sizes give the high parts as well.
      unsigned long long size = (static_cast<unsigned long long>(r->sizeHigh) << 32) | r->size;
      unsigned long long packed =
          (static_cast<unsigned long long>(r->packedSizeHigh) << 32) | r->packedSize;
      std::snprintf(line, sizeof line, "%10llu %10llu  %s  %s  %08x  %6d  ", size, packed,
                    FormatDosStamp(r->dosStamp).c_str(), FormatAttributes(r->attributes).c_str(),
                    r->crc32, r->method);
      std::cout << line << DisplayName(r->name) << (r->encrypted ? " *" : "") << "\n";
      if (r->comment && r->commentLength > 0)
        std::cout << "            comment: " << Escaped(FromAnsi(r->comment, r->commentLength), true)
                  << "\n";
    }
    std::cout << entries << " entries";
    if (others) std::cout << ", " << others << " other records";
    if (encrypted) std::cout << ", " << encrypted << " encrypted (*)";
    std::cout << "\n";
    api.DoneArcFileList(&list);
  }
  if (status == 0) {
    if (api.GetExtraInfoArc) {
      ArcExtraInfo info;
      std::fill(std::begin(info.word), std::end(info.word), -1);
      api.GetExtraInfoArc(&info);
      if (api.GetArchiveStatus() == 0 && info.word[0] != -1) PrintSummary(info);
      api.SetArchiveStatus(0);
    }
    if (api.GetMainCommentArc) {
      ArcComment comment{};
      api.GetMainCommentArc(&comment);
      if (comment.text && comment.length > 0)
        std::cout << "comment:\n" << Escaped(FromAnsi(comment.text, comment.length), true) << "\n";
      std::free(comment.text);
      api.SetArchiveStatus(0);
    }
  }
  api.DoneArcFile();
  return Finish(engine, "listing", status);
}

UiSettings MakeUi(const Options& o, const char* verb, bool replaceUnattended) {
  UiSettings s;
  s.quiet = o.quiet;
  s.replace = o.replace;
  s.replaceUnattended = replaceUnattended;
  s.verb = verb;
  if (o.password) {
    std::string ansi;
    if (ToAnsi(*o.password, ansi)) s.password = ansi;
    else Error("the password holds characters outside the ANSI code page; it is not used");
  }
  if (o.volumes) {
    std::string ansi;
    if (EnginePath(*o.volumes, ansi)) s.volumeFolder = ansi;
  }
  return s;
}

void Report(const Options& o, const HostUi& ui, const char* done) {
  if (o.quiet) return;
  std::cout << done << " " << ui.filesReported() << " file(s)";
  if (ui.skippedExisting()) std::cout << ", " << ui.skippedExisting() << " kept as they were";
  if (ui.skippedSources()) std::cout << ", " << ui.skippedSources() << " left out";
  std::cout << std::endl;
}

int CmdTest(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"TestArc"})) return kExitUnsupported;
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, "testing", false));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kPassword |
                       HostUi::kSkip | HostUi::kNextDisk);
  api.TestArc();
  std::uint16_t status = api.GetArchiveStatus();
  ui.EndProgress();
  api.DoneArcFile();
  if (status == 0) Report(o, ui, "tested");
  return Finish(engine, "test", status);
}

int CmdExtract(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) ||
      !Require(engine, {"ExtractFileMaskListArc", "SetOutputPath", "arOptionsOn", "arOptionsOff"}))
    return kExitUnsupported;
  std::string target = o.output.value_or(".");
  std::error_code ec;
  fs::create_directories(fs::path(target), ec);
  if (!fs::is_directory(fs::path(target), ec)) {
    Error("cannot create the folder '" + target + "'");
    return kExitUsage;
  }
  std::string targetAnsi;
  if (!EnginePath(target, targetAnsi)) return kExitUsage;
  std::string relative;
  if (o.relative && !ToAnsi(*o.relative, relative)) return Usage("bad relative path");

  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  api.SetOutputPath(targetAnsi.c_str());
  if (o.keepPaths) api.arOptionsOn(arOptKeepPaths);
  else api.arOptionsOff(arOptKeepPaths);
  HostUi ui(MakeUi(o, "extracting", false));
  ui.Register(api, HostUi::kAll);
  if (o.relative && api.SetRelativePath) api.SetRelativePath(relative.c_str());
  // Without masks every entry in every folder, as "*.*" selects it.
  int left = 0;
  const std::vector<std::string> names =
      o.names.empty() ? std::vector<std::string>{"*.*"} : HeldNames(o.names, left);
  if (names.empty()) {
    api.DoneArcFile();
    Error("nothing to extract");
    return kExitFailed;
  }
  std::optional<std::uint16_t> done = OverMasks(api, names, [&](FileMaskList* masks) {
    api.ExtractFileMaskListArc(masks);
    const std::uint16_t status = api.GetArchiveStatus();
    if (status != 9963) return;  // a file could not be made
    ui.EndProgress();
    SayEntriesNotMade(api, masks, ui);
    api.SetArchiveStatus(status);
  });
  if (!done) return kExitUsage;
  const std::uint16_t status = *done;
  ui.EndProgress();
  api.DoneArcFile();
  if (status == 0) Report(o, ui, "extracted");
  if (status == 0 && left > 0) return kExitFailed;
  return Finish(engine, "extraction", status);
}

// The format a write goes into: the one named by --format, else for a new archive the engine's
// default and for an existing one its own. Null after a message.
const WriteFormat* WriteFormatFor(const Engine& engine, const Options& o, bool exists) {
  const EngineInfo& info = engine.info();
  if (info.formats.empty()) {
    Error(std::string(info.file) + " writes no archives");
    return nullptr;
  }
  const WriteFormat* named = nullptr;
  if (o.format) {
    named = FindFormat(info, *o.format);
    if (!named) {
      std::string names;
      for (const WriteFormat& f : info.formats) names += (names.empty() ? "" : " or ") + std::string(f.name);
      Error(std::string(info.file) + " has no format '" + *o.format + "'; it writes " + names);
      return nullptr;
    }
  }
  if (!exists) return named ? named : &info.formats.front();
  const WriteFormat* own = nullptr;
  if (engine.api().GetArcerDesc) {
    ArcerDesc d{};
    engine.api().GetArcerDesc(&d);
    own = FindFormat(info, d.word[1]);
  }
  if (!own) own = &info.formats.front();
  if (named && named != own) {
    Error("the archive is " + std::string(own->name) + "; adding to it cannot make it " +
          named->name);
    return nullptr;
  }
  return own;
}

// Checks the settings asked for against what the format takes; false after a message.
bool CheckWriteSettings(const Engine& engine, const Options& o, const WriteFormat& f) {
  std::string what = std::string(engine.info().file) +
                     (engine.info().formats.size() > 1 ? " (" + std::string(f.name) + ")" : "");
  struct Ask {
    bool asked;
    unsigned setting;
    const char* text;
  } asks[] = {{o.rate.has_value(), kSetRate, "compression rate (-1..-4)"},
              {o.solid, kSetSolid, "solid archives (--solid)"},
              {o.multimedia, kSetMultimedia, "multimedia coding (--multimedia)"},
              {o.dictionary.has_value(), kSetDictionary, "dictionary size (--dictionary)"}};
  for (const Ask& a : asks)
    if (a.asked && !(f.settings & a.setting)) {
      Error(what + " has no setting for " + a.text);
      return false;
    }
  if (o.dictionary) {
    int kb = *o.dictionary;
    if (kb < f.dictionaryMin || kb > f.dictionaryMax || (kb & (kb - 1)) != 0) {
      Error(what + " takes a dictionary of " + std::to_string(f.dictionaryMin) + " to " +
            std::to_string(f.dictionaryMax) + " KB, a power of two");
      return false;
    }
  }
  return true;
}

// Puts the format and the settings asked for into the engine's settings records (after the
// archive was opened or created, which install the defaults).
void ApplyWriteSettings(const Engine& engine, const Options& o, const WriteFormat& f) {
  const EngineApi& api = engine.api();
  if (!api.GetArcerVerDesc || !api.SetArcerStats) return;
  ArcerDesc d{};
  if (api.GetArcerVerDesc(f.version, &d) != 0) return;
  d.word[6] = f.version;
  if (o.dictionary) d.word[7] = *o.dictionary;
  if (o.solid) d.word[8] |= 4;
  if (o.multimedia) d.word[8] |= 2;
  if (o.rate) d.word[9] = *o.rate;
  // The first record carries the version to write; the version's own record its settings.
  api.SetArcerStats(&d);
  if (api.SetArcerVerStats) api.SetArcerVerStats(f.version, &d);
}

// What an add or a self-extractor takes from the command line: the source folder, the names
// below it and the relative path, in the engine's code page.
struct AddSources {
  std::vector<std::string> sources;
  std::string sourceAnsi, relative;
  int leftOut = 0;  // names outside the ANSI code page
};

// 0, or the exit code after the problem was said.
int GatherSources(const Engine& engine, const Options& o, AddSources& in) {
  std::error_code ec;
  fs::path source = Normal(fs::absolute(fs::path(o.source.value_or(".")), ec));
  if (!fs::is_directory(source, ec)) return Usage("no folder '" + source.string() + "'");
  if (!CollectSources(o.names, source, engine.info().storesFolders, in.sources)) return kExitUsage;
  in.sources = HeldNames(in.sources, in.leftOut);
  if (in.sources.empty()) {
    Error("nothing to add");
    return kExitFailed;
  }
  if (!EnginePath(source.string(), in.sourceAnsi)) return kExitUsage;
  if (o.relative && !ToAnsi(*o.relative, in.relative)) return Usage("bad relative path");
  return 0;
}

void PassSources(const EngineApi& api, const Options& o, const AddSources& in) {
  api.SetInputPath(in.sourceAnsi.c_str());
  if (o.relative && api.SetRelativePath) api.SetRelativePath(in.relative.c_str());
  if (o.password && api.SetCryptKey) {
    std::string pw;
    if (ToAnsi(*o.password, pw)) api.SetCryptKey(pw.c_str());
  }
}

int CmdAdd(Engine& engine, const Options& o, const std::string& archive, bool exists) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) ||
      !Require(engine, {"CompressFileMaskListArc", "CreateArcFile", "SetInputPath"}))
    return kExitUnsupported;
  if (o.names.empty()) return Usage("no files to add");
  if (o.password && !engine.info().enciphers) {
    Error(std::string(engine.info().file) + " writes plain data: a password" +
          (o.passwordFromEnvironment ? " (ZK_PASSWORD)" : "") + " would not protect it");
    return kExitUsage;
  }
  const WriteFormat* format = nullptr;
  if (!exists && o.WriteSettings() &&
      (!(format = WriteFormatFor(engine, o, false)) || !CheckWriteSettings(engine, o, *format)))
    return kExitUsage;
  AddSources in;
  if (int code = GatherSources(engine, o, in)) return code;
  // As the file manager refuses it: nothing is written, not even the first file.
  if (engine.info().oneFile && in.sources.size() > 1) {
    Error(std::string(engine.info().file) + " (" + engine.info().format + ") compresses one file only: " +
          std::to_string(in.sources.size()) + " were given; nothing was written");
    return kExitUsage;
  }

  if (exists) api.InitArcFile(archive.c_str());
  else api.CreateArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  if (o.WriteSettings()) {
    if (exists && (!(format = WriteFormatFor(engine, o, true)) ||
                   !CheckWriteSettings(engine, o, *format))) {
      api.DoneArcFile();
      return kExitUsage;
    }
    ApplyWriteSettings(engine, o, *format);
    api.SetArchiveStatus(0);
  }
  HostUi ui(MakeUi(o, "adding", true));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kSkip |
                       HostUi::kNextDisk);
  PassSources(api, o, in);
  std::optional<std::uint16_t> done = OverMasks(api, in.sources, [&](FileMaskList* masks) {
    QuietOutput quiet(o.quiet);
    api.CompressFileMaskListArc(masks);
  });
  if (!done) return kExitUsage;
  const std::uint16_t status = *done;
  ui.EndProgress();
  api.DoneArcFile();
  if (status == 0) Report(o, ui, "added");
  if (status == 0 && in.leftOut > 0) return kExitFailed;
  return Finish(engine, exists ? "adding" : "creating the archive", status,
                exists ? ChangeCause(status, o.archive) : std::string());
}

int CmdDelete(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"DeleteFileMaskListArc"}))
    return kExitUnsupported;
  if (o.names.empty()) return Usage("name the entries to delete");
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, "deleting", false));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kPassword |
                       HostUi::kNextDisk);
  std::optional<std::uint16_t> done = OverMasks(api, o.names, [&](FileMaskList* masks) {
    QuietOutput quiet(o.quiet);
    api.DeleteFileMaskListArc(masks);
  });
  if (!done) return kExitUsage;
  const std::uint16_t status = *done;
  ui.EndProgress();
  api.DoneArcFile();
  return Finish(engine, "delete", status, ChangeCause(status, o.archive));
}

// Main comment: shown without a text, else replaced by it ("-" reads it from stdin).
int CmdComment(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"GetMainCommentArc", "SetMainCommentArc"}))
    return kExitUnsupported;
  if (o.names.size() > 1) return Usage("give the comment as one argument (or - for stdin)");
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  std::uint16_t status;
  if (o.names.empty()) {
    ArcComment comment{};
    api.GetMainCommentArc(&comment);
    status = api.GetArchiveStatus();
    if (comment.text && comment.length > 0)
      std::cout << Escaped(FromAnsi(comment.text, comment.length), true) << "\n";
    std::free(comment.text);
  } else {
    std::string text = o.names[0];
    if (text == "-") {
      std::ostringstream in;
      in << std::cin.rdbuf();
      text = in.str();
    }
    std::string ansi;
    if (!ToAnsi(text, ansi)) {
      api.DoneArcFile();
      return Usage("the comment holds characters outside the ANSI code page");
    }
    HostUi ui(MakeUi(o, "copying", true));
    ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace |
                         HostUi::kPassword | HostUi::kNextDisk);
    ArcComment comment{};
    comment.text = ansi.data();
    comment.length = static_cast<std::int32_t>(ansi.size());
    api.SetMainCommentArc(&comment);
    status = api.GetArchiveStatus();
    ui.EndProgress();
  }
  api.DoneArcFile();
  return Finish(engine, "comment", status, ChangeCause(status, o.archive));
}

// A folder entry inside the archive (below the relative path when one is given).
int CmdMkdir(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"CreateDirectoryArc"})) return kExitUnsupported;
  if (o.names.size() != 1) return Usage("name one folder");
  std::string folder, relative;
  if (!ToAnsi(o.names[0], folder)) return Usage("bad folder name");
  std::replace(folder.begin(), folder.end(), '/', '\\');
  if (o.relative && !ToAnsi(*o.relative, relative)) return Usage("bad relative path");
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, "copying", true));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kPassword |
                       HostUi::kNextDisk);
  if (o.relative && api.SetRelativePath) api.SetRelativePath(relative.c_str());
  api.CreateDirectoryArc(folder.c_str());
  std::uint16_t status = api.GetArchiveStatus();
  ui.EndProgress();
  api.DoneArcFile();
  return Finish(engine, "creating the folder", status, ChangeCause(status, o.archive));
}

// Adds or strips the archive's repair data (damage protection).
int CmdProtect(Engine& engine, const Options& o, const std::string& archive, bool add) {
  const EngineApi& api = engine.api();
  const char* name = add ? "AddDamageShieldrxArc" : "StripDamageShieldrxArc";
  if (!RequireCommon(engine) || !Require(engine, {name})) return kExitUnsupported;
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, add ? "protecting" : "unprotecting", true));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace);
  if (add) api.AddDamageShieldrxArc();
  else api.StripDamageShieldrxArc();
  std::uint16_t status = api.GetArchiveStatus();
  ui.EndProgress();
  api.DoneArcFile();
  return Finish(engine, add ? "adding repair data" : "removing repair data", status,
                ChangeCause(status, o.archive));
}

// Writes a repaired copy of a damaged archive and names the files saved and lost.
int CmdRepair(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) ||
      !Require(engine, {"BuildUnDamagedArc", "InitArcFileList", "DoneArcFileList"}))
    return kExitUnsupported;
  if (o.names.size() != 1) return Usage("name the repaired archive to write");
  std::string target;
  if (!EnginePath(o.names[0], target)) return kExitUsage;
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, "repairing", false));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kPassword);
  ArcFileList saved{}, lost{};
  api.InitArcFileList(&saved);
  api.InitArcFileList(&lost);
  api.BuildUnDamagedArc(target.c_str(), &saved, &lost);
  std::uint16_t status = api.GetArchiveStatus();
  ui.EndProgress();
  if (status == 0) {
    for (const ArcEntryRecord* r = saved.first; r; r = r->next)
      std::cout << "  saved " << DisplayName(r->name) << "\n";
    for (const ArcEntryRecord* r = lost.first; r; r = r->next)
      std::cout << "  lost  " << DisplayName(r->name) << "\n";
  }
  api.DoneArcFileList(&saved);
  api.DoneArcFileList(&lost);
  api.DoneArcFile();
  return Finish(engine, "repair", status);
}

// The self-extractor's parameters from the options; false (message given) when one is bad.
bool MakeSfxParams(const Options& o, SfxParams& p) {
  p = SfxParams{};
  p.system = 3;  // 32-bit Windows
  auto number = [](const std::string& text, long long max, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && out >= 0 && out <= max;
  };
  long long n = 0;
  if (o.sfxType) {
    if (!number(*o.sfxType, 2, n)) return Usage("--sfx-type takes 0, 1 or 2"), false;
    p.type = static_cast<std::int32_t>(n);
  }
  if (o.sfxLanguage) {
    if (*o.sfxLanguage != "de" && *o.sfxLanguage != "en")
      return Usage("--sfx-language takes de or en"), false;
    p.language = *o.sfxLanguage == "en" ? 1 : 0;
  }
  if (o.volumeSize) {
    // Codes 1 to 13, or a piece size in bytes (above 255).
    if (!number(*o.volumeSize, 0x7FFFFFFF, n) || (n > 13 && n <= 255))
      return Usage("--volume-size takes a code 1 to 13 or a size in bytes above 255"), false;
    p.volumeSize = static_cast<std::int32_t>(n);
  }
  auto text = [](const std::optional<std::string>& from, char (&to)[256], const char* what) {
    if (!from) return true;
    std::string ansi;
    if (!ToAnsi(*from, ansi) || ansi.size() >= sizeof to) {
      Usage(std::string(what) + " is too long or holds characters outside the ANSI code page");
      return false;
    }
    std::memcpy(to, ansi.c_str(), ansi.size() + 1);
    return true;
  };
  if (!text(o.sfxFolder, p.targetFolder, "--sfx-folder")) return false;
  if (!text(o.sfxCommand, p.type == 0 ? p.command : p.installCommand, "--sfx-command")) return false;
  return true;
}

// create --sfx: a self-extractor from files.
int CmdCreateSfx(Engine& engine, const Options& o, const std::string& target) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"CreateArcSfx2", "SetInputPath"}))
    return kExitUnsupported;
  if (o.names.empty()) return Usage("no files to add");
  SfxParams params;
  if (!MakeSfxParams(o, params)) return kExitUsage;
  AddSources in;
  if (int code = GatherSources(engine, o, in)) return code;
  HostUi ui(MakeUi(o, "adding", true));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kSkip |
                       HostUi::kNextDisk);
  PassSources(api, o, in);
  std::uint16_t status;
  {
    MaskList masks(api);
    if (!AppendMasks(masks, in.sources)) return kExitUsage;
    api.CreateArcSfx2(target.c_str(), &masks.list, &params);
    status = api.GetArchiveStatus();
  }
  ui.EndProgress();
  api.DoneArcFile();
  if (status == 0) Report(o, ui, "added");
  if (status == 0 && in.leftOut > 0) return kExitFailed;
  return Finish(engine, "creating the self-extractor", status);
}

// sfx: a self-extractor of an existing archive.
int CmdSfx(Engine& engine, const Options& o, const std::string& archive) {
  const EngineApi& api = engine.api();
  if (!RequireCommon(engine) || !Require(engine, {"CreateExeArc"})) return kExitUnsupported;
  if (o.names.size() != 1) return Usage("name the self-extractor to write");
  SfxParams params;
  if (!MakeSfxParams(o, params)) return kExitUsage;
  if (IsFile(o.names[0])) {
    Error("'" + o.names[0] + "' exists already");
    return kExitUsage;
  }
  std::string target;
  if (!EnginePath(o.names[0], target)) return kExitUsage;
  api.InitArcFile(archive.c_str());
  if (std::uint16_t st = api.GetArchiveStatus()) return Finish(engine, "opening the archive", st);
  HostUi ui(MakeUi(o, "copying", true));
  ui.Register(api, HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kNextDisk);
  api.CreateExeArc(target.c_str(), &params);
  std::uint16_t status = api.GetArchiveStatus();
  ui.EndProgress();
  api.DoneArcFile();
  return Finish(engine, "creating the self-extractor", status);
}

int CmdEngines(const std::string& folder) {
  std::string shown = folder;
  std::cout << "engines' folder: " << (shown.empty() ? "(beside zkhost)" : shown) << "\n";
  int present = 0;
  for (const EngineInfo& info : KnownEngines()) {
    std::string error;
    auto engine = Engine::Load(info, folder, error);
    std::printf("  %-9s %-22s ", info.file, info.format);
    if (!engine) {
      std::printf("not built\n");
      continue;
    }
    ++present;
    std::string versions;
    if (engine->api().GetVersionDesc) {
      int v[2] = {0, 0};
      engine->api().GetVersionDesc(v);
      for (int x : v)
        if (x > 0) versions += (versions.empty() ? "" : ", ") + std::to_string(x);
    }
    std::printf("present (versions %s", versions.empty() ? "-" : versions.c_str());
    if (!engine->missing().empty())
      std::printf("; %zu exports missing, first %s", engine->missing().size(),
                  engine->missing().front().c_str());
    std::printf(")\n");
  }
  std::fflush(stdout);
  return present > 0 ? kExitOk : kExitNoEngine;
}

int Run(int argc, char** argv) {
  Options o;
  if (int rc = ParseArgs(argc, argv, o); rc >= 0) return rc;
  std::string folder = EnginesFolder(o);
  if (o.command == "engines") return CmdEngines(folder);

  // Ciphered containers (.vlr, or an .exe holding one) and carriers go to the encryption engine.
  if (!o.archive.empty() && (IsCustraCommand(o.command) || IsCustraTarget(o.archive, o.engine))) {
    CustraRequest r;
    r.command = o.command;
    r.target = o.archive;
    r.names = o.names;
    r.enginesFolder = folder;
    r.output = o.output;
    r.source = o.source;
    r.relative = o.relative;
    r.password = o.password;
    r.headPassword = o.headPassword;
    if (o.cipher) r.cipher = CipherKindByName(*o.cipher);
    r.keepPaths = o.keepPaths;
    r.quiet = o.quiet;
    r.replace = o.replace;
    if (o.sfx) {
      SfxParams params;
      if (o.command != "create") return Usage("--sfx goes with create");
      if (!MakeSfxParams(o, params)) return kExitUsage;
      r.sfx = params;
    }
    if (o.WriteSettings())
      return Usage("-1..-4, --solid, --multimedia, --dictionary and --format are settings of "
                   "archive engines; a container takes --cipher");
    HostUi::InstallInterruptHandler();
    return RunCustra(r);
  }
  static const char* commands[] = {"list",    "test",  "extract",   "create", "add", "delete",
                                   "comment", "mkdir", "protect", "unprotect", "repair", "sfx"};
  if (std::find_if(std::begin(commands), std::end(commands),
                   [&](const char* c) { return o.command == c; }) == std::end(commands))
    return Usage("unknown command '" + o.command + "'");
  if (o.archive.empty()) return Usage("no archive given");
  if (o.sfx && o.command != "create") return Usage("--sfx goes with create");

  bool writing = o.command == "create" || o.command == "add";
  if (o.WriteSettings() && !writing)
    return Usage("-1..-4, --solid, --multimedia, --dictionary and --format apply to create and "
                 "add");
  bool exists = IsFile(o.archive);
  if (o.command == "create" && exists) {
    Error("'" + o.archive + "' exists already; use add to change it");
    return kExitUsage;
  }
  if (!writing && !exists) {
    Error("no archive '" + o.archive + "'");
    return kExitFailed;
  }
  std::string archive;
  if (!EnginePath(o.archive, archive)) return kExitUsage;

  std::unique_ptr<Engine> engine;
  if (int rc = ChooseEngine(o, folder, archive, exists, engine); rc >= 0) return rc;

  HostUi::InstallInterruptHandler();
  if (o.command == "list") return CmdList(*engine, o, archive);
  if (o.command == "test") return CmdTest(*engine, o, archive);
  if (o.command == "extract") return CmdExtract(*engine, o, archive);
  if (o.command == "delete") return CmdDelete(*engine, o, archive);
  if (o.command == "comment") return CmdComment(*engine, o, archive);
  if (o.command == "mkdir") return CmdMkdir(*engine, o, archive);
  if (o.command == "repair") return CmdRepair(*engine, o, archive);
  if (o.command == "protect" || o.command == "unprotect")
    return CmdProtect(*engine, o, archive, o.command == "protect");
  if (o.command == "sfx") return CmdSfx(*engine, o, archive);
  if (o.sfx) return CmdCreateSfx(*engine, o, archive);
  return CmdAdd(*engine, o, archive, exists);
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "find") return host::RunFind(argc - 1, argv + 1);
  return host::Run(argc, argv);
}
