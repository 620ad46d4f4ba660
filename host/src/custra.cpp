#include "custra.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "custra/custra_api.h"
#include "paths.h"
#include "platform/win_module.h"
#include "status.h"
#include "terminal.h"
#include "text.h"

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNoEngine = 4;

struct CustraApi {
#define CUSTRA_HOST_FIELD(ret, name, params) ret(*name) params = nullptr;
  CUSTRA_EXPORTS(CUSTRA_HOST_FIELD)
#undef CUSTRA_HOST_FIELD
};

// Custra's own meanings of the codes it shares with the engines' table.
const char* CustraMeaning(std::uint16_t status) {
  switch (status) {
    case 2: return "the container (or the head container library) was not found";
    case 9906: return "no entry matches the names given";
    case 9953: return "a password (or the head password for locked headers) is empty";
    case 9954: return "the carrier is too small for the file";
    case 9955: return "the carrier holds no hidden file";
    case 9956: return "the file to hide is empty";
    case 9957: return "the BMP carrier is compressed";
    case 9958: return "the carrier has too few colours (BMP: 8 or 24 bits, PCX: 256 colours or more)";
    case 9961: return "the password or the head password is wrong, or was refused";
    case 9962: return "an entry that is not enciphered fails its checksum";
    case 9963: return "a name or path does not fit the container's fields";
    case 9964: return "damaged container, unknown entry version, or a carrier of no accepted kind";
    case 9967: return "nothing to add (or no entry header to lock or unlock)";
    case 9999: return "not a ciphered container";
    default: return StatusMeaning(status);
  }
}

std::string CustraStatusText(std::uint16_t status) {
  return "status " + std::to_string(status) + ": " + CustraMeaning(status);
}

class Custra {
 public:
  bool Load(const std::string& folder, std::string& error) {
    std::string path = folder.empty() ? "Custra.dll" : folder + "/Custra.dll";
    module_ = win::LoadLibraryA(path.c_str());
    if (!module_) {
      error = "cannot load Custra from " + (folder.empty() ? std::string("beside zkhost") : folder);
      return false;
    }
    std::string missing;
#define CUSTRA_HOST_BIND(ret, fn, params)                                          \
  api.fn = reinterpret_cast<ret(*) params>(win::GetProcAddress(module_, #fn)); \
  if (!api.fn) missing += std::string(missing.empty() ? "" : ", ") + #fn;
    CUSTRA_EXPORTS(CUSTRA_HOST_BIND)
#undef CUSTRA_HOST_BIND
    if (!missing.empty()) {
      error = "Custra lacks the exports " + missing;
      return false;
    }
    return true;
  }
  ~Custra() {
    if (module_) win::FreeLibrary(module_);
  }
  // The callback setters in the shape the host's answers register through.
  EngineApi Setters() const {
    EngineApi e;
    e.SetSetFileNameProc = api.SetSetFileNameProc;
    e.SetSetProgressProc = api.SetSetProgressProc;
    e.SetOkToReplaceProc = api.SetOkToReplaceProc;
    e.SetSetCryptKeyProc = api.SetSetCryptKeyProc;
    e.SetSkipFileProc = api.SetSkipFileProc;
    e.SetGetNextDiskProc = api.SetGetNextDiskProc;
    return e;
  }
  CustraApi api;

 private:
  win::HMODULE module_ = nullptr;
};

void Wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

// The password as ANSI: given, or asked without echo when a terminal is there.
bool GetPassword(const std::optional<std::string>& given, const std::string& prompt, std::string& out) {
  std::string typed;
  if (given) {
    typed = *given;
  } else if (!IsTerminal(Stream::In) || !ReadSecret(prompt, typed)) {
    return false;
  }
  bool ok = ToAnsi(typed, out) && out.size() <= 255;
  Wipe(typed);
  if (!ok) Error("the password holds characters outside the ANSI code page or is too long");
  return ok;
}

struct HeadAnswer {
  std::optional<std::string> given;
  std::string container;
  int asked = 0;
};

// Head password: a given one is offered once, then the terminal is asked (three times at most).
int OnHeadPassword(void* user, char* buffer256, const char*) {
  auto* h = static_cast<HeadAnswer*>(user);
  if (!h || !buffer256) return 0;
  std::string ansi;
  if (h->given && h->asked == 0) {
    ++h->asked;
    if (!ToAnsi(*h->given, ansi)) return 0;
  } else {
    if (!IsTerminal(Stream::In) || h->asked >= 3) return 0;
    ++h->asked;
    std::string typed;
    if (!ReadSecret("Head password for " + h->container + ": ", typed) || typed.empty()) return 0;
    bool ok = ToAnsi(typed, ansi);
    Wipe(typed);
    if (!ok) return 0;
  }
  std::size_t n = std::min<std::size_t>(ansi.size(), 255);
  std::memcpy(buffer256, ansi.data(), n);
  buffer256[n] = '\0';
  Wipe(ansi);
  return 1;
}

struct Settings {
  HidSettings s{};
  ~Settings() { std::fill(reinterpret_cast<char*>(&s), reinterpret_cast<char*>(&s) + sizeof s, 0); }
};

void CopyField(char* field, const std::string& text) {
  std::size_t n = std::min<std::size_t>(text.size(), 255);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

struct MaskList {
  const CustraApi& api;
  FileMaskList list{};
  explicit MaskList(const CustraApi& a) : api(a) { api.InitFileMaskList(&list); }
  ~MaskList() { api.DoneFileMaskList(&list); }
  bool Append(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      std::string ansi;
      if (!ToAnsi(n, ansi)) {
        Error("'" + n + "' holds characters outside the ANSI code page");
        return false;
      }
      std::replace(ansi.begin(), ansi.end(), '/', '\\');
      if (!api.AppendFileMask(ansi.c_str(), &list)) {
        Error("name '" + n + "' was refused: " + CustraStatusText(api.GetArchiveStatus()));
        return false;
      }
    }
    return true;
  }
};

int Finish(const std::string& what, std::uint16_t status) {
  if (status == 0) return kExitOk;
  Error(what + " failed (Custra): " + CustraStatusText(status));
  return kExitFailed;
}

UiSettings MakeUi(const CustraRequest& r, const char* verb, bool replaceUnattended,
                  const std::string& password) {
  UiSettings s;
  s.quiet = r.quiet;
  s.replace = r.replace;
  s.replaceUnattended = replaceUnattended;
  s.verb = verb;
  if (!password.empty()) s.password = password;
  return s;
}

const char* KindName(std::int32_t kind) {
  switch (kind) {
    case 0: return "DES";
    case 1: return "3DES";
    case 2: return "IDEA";
    case -1: return "none";
    default: return "?";
  }
}

// Opens the container with the settings; the head answer serves enciphered headers.
bool Open(Custra& c, const std::string& container, Settings& settings, HeadAnswer& head) {
  c.api.SetSetHeadCryptKeyProc(&head, OnHeadPassword);
  c.api.SetArchiveStatus(0);
  c.api.InitHidFile(container.c_str(), &settings.s);
  return c.api.GetArchiveStatus() == 0;
}

int CmdList(Custra& c, const CustraRequest& r, const std::string& container, Settings& settings,
            HeadAnswer& head) {
  if (!Open(c, container, settings, head)) {
    std::uint16_t st = c.api.GetArchiveStatus();
    c.api.DoneHidFile();
    return Finish("opening the container", st);
  }
  MaskList masks(c.api);
  if (!masks.Append(r.names)) {
    c.api.DoneHidFile();
    return kExitUsage;
  }
  ArcFileList list{};
  c.api.InitHidFileList(&list);
  c.api.BuildHidFileList(&list, &masks.list);
  std::uint16_t status = c.api.GetArchiveStatus();
  std::cout << "container " << r.target << " (Custra)\n";
  std::printf("%10s %10s  %-19s  %-5s  %-8s  %-6s  %s\n", "size", "packed", "date", "attr", "crc-32",
              "cipher", "name");
  std::fflush(stdout);
  int entries = 0;
  for (const ArcEntryRecord* e = list.first; e; e = e->next) {
    ++entries;
    char line[128];
    std::snprintf(line, sizeof line, "%10u %10u  %s  %s  %08x  %-6s  ", e->size, e->packedSize,
                  FormatDosStamp(e->dosStamp).c_str(), FormatAttributes(e->attributes).c_str(),
                  e->crc32, KindName(e->method));
    std::string name = FromAnsi(e->name);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::cout << line << Escaped(name) << (e->packedSize < e->size ? "" : " (stored)") << "\n";
  }
  std::cout << entries << " entries\n";
  c.api.DoneHidFileList(&list);
  c.api.DoneHidFile();
  if (status == 9906 && r.names.empty()) status = 0;  // an empty container
  return Finish("listing", status);
}

int CmdExtract(Custra& c, const CustraRequest& r, const std::string& container, Settings& settings,
               HeadAnswer& head) {
  std::string target = r.output.value_or(".");
  std::error_code ec;
  fs::create_directories(fs::path(target), ec);
  std::string targetAnsi, relative;
  if (!fs::is_directory(fs::path(target), ec) || !EnginePath(target, targetAnsi)) {
    Error("cannot use the folder '" + target + "'");
    return kExitUsage;
  }
  if (r.relative && !ToAnsi(*r.relative, relative)) return kExitUsage;
  if (!Open(c, container, settings, head)) {
    std::uint16_t st = c.api.GetArchiveStatus();
    c.api.DoneHidFile();
    return Finish("opening the container", st);
  }
  std::string password = settings.s.password;
  HostUi ui(MakeUi(r, "extracting", false, password));
  Wipe(password);
  ui.Register(c.Setters(), HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kPassword);
  c.api.SetOutputPath(targetAnsi.c_str());
  if (r.keepPaths) c.api.arOptionsOn(arOptKeepPaths);
  else c.api.arOptionsOff(arOptKeepPaths);
  if (r.relative) c.api.SetRelativePath(relative.c_str());
  std::uint16_t status;
  {
    MaskList masks(c.api);
    if (!masks.Append(r.names.empty() ? std::vector<std::string>{"*.*"} : r.names)) {
      c.api.DoneHidFile();
      return kExitUsage;
    }
    c.api.ExtractFileMaskListHid(&masks.list);
    status = c.api.GetArchiveStatus();
  }
  ui.EndProgress();
  c.api.DoneHidFile();
  if (status == 0 && !r.quiet) std::cout << "extracted " << ui.filesReported() << " file(s)" << std::endl;
  return Finish("extraction", status);
}

int CmdAdd(Custra& c, const CustraRequest& r, const std::string& container, Settings& settings,
           HeadAnswer& head, bool exists) {
  if (r.names.empty()) {
    Error("no files to add");
    return kExitUsage;
  }
  std::error_code ec;
  fs::path source = Normal(fs::absolute(fs::path(r.source.value_or(".")), ec));
  std::vector<std::string> sources;
  std::string sourceAnsi, relative;
  if (!fs::is_directory(source, ec) || !CollectSources(r.names, source, false, sources) ||
      !EnginePath(source.string(), sourceAnsi))
    return kExitUsage;
  if (r.relative && !ToAnsi(*r.relative, relative)) return kExitUsage;
  if (exists) {
    if (!Open(c, container, settings, head)) {
      std::uint16_t st = c.api.GetArchiveStatus();
      c.api.DoneHidFile();
      return Finish("opening the container", st);
    }
  } else {
    c.api.SetArchiveStatus(0);
    if (!c.api.CreateHidFile(container.c_str(), &settings.s)) {
      std::uint16_t st = c.api.GetArchiveStatus();
      c.api.DoneHidFile();
      return Finish("creating the container", st);
    }
  }
  HostUi ui(MakeUi(r, "adding", true, ""));
  ui.Register(c.Setters(), HostUi::kFileName | HostUi::kProgress | HostUi::kReplace | HostUi::kSkip |
                               (r.sfx ? static_cast<unsigned>(HostUi::kNextDisk) : 0u));
  c.api.SetInputPath(sourceAnsi.c_str());
  if (r.relative) c.api.SetRelativePath(relative.c_str());
  std::uint16_t status;
  {
    MaskList masks(c.api);
    if (!masks.Append(sources)) {
      c.api.DoneHidFile();
      return kExitUsage;
    }
    c.api.CompressFileMaskListHid(&masks.list);
    status = c.api.GetArchiveStatus();
  }
  ui.EndProgress();
  c.api.DoneHidFile();
  if (status == 0 && !r.quiet) std::cout << "added " << ui.filesReported() << " file(s)" << std::endl;
  return Finish(exists ? "adding" : "creating the container", status);
}

int CmdDelete(Custra& c, const CustraRequest& r, const std::string& container, Settings& settings,
              HeadAnswer& head) {
  if (r.names.empty()) {
    Error("name the entries to delete");
    return kExitUsage;
  }
  if (!Open(c, container, settings, head)) {
    std::uint16_t st = c.api.GetArchiveStatus();
    c.api.DoneHidFile();
    return Finish("opening the container", st);
  }
  HostUi ui(MakeUi(r, "deleting", false, ""));
  ui.Register(c.Setters(), HostUi::kFileName);
  std::uint16_t status;
  {
    MaskList masks(c.api);
    if (!masks.Append(r.names)) {
      c.api.DoneHidFile();
      return kExitUsage;
    }
    c.api.DeleteFileMaskListHid(&masks.list);
    status = c.api.GetArchiveStatus();
  }
  ui.EndProgress();
  c.api.DoneHidFile();
  return Finish("delete", status);
}

// lock: headers enciphered under the head password given; unlock: plain headers.
int CmdLock(Custra& c, const std::string& container, Settings& settings, HeadAnswer& head, bool lock) {
  c.api.SetSetHeadCryptKeyProc(&head, OnHeadPassword);
  c.api.SetArchiveStatus(0);
  // The run's settings give the head password to write with (and to read with first).
  c.api.InitHidFile(container.c_str(), &settings.s);
  c.api.SetArchiveStatus(0);
  if (lock)
    c.api.LockArchive(container.c_str());
  else
    c.api.UnlockArchive(container.c_str());
  std::uint16_t status = c.api.GetArchiveStatus();
  c.api.DoneHidFile();
  return Finish(lock ? "locking the headers" : "unlocking the headers", status);
}

int CmdHide(Custra& c, const CustraRequest& r, bool hide) {
  if (r.names.size() != 1) {
    Error(hide ? "usage: hide CARRIER FILE" : "usage: unhide CARRIER OUTPUT");
    return kExitUsage;
  }
  std::string carrier, other, password;
  if (!EnginePath(r.target, carrier) || !EnginePath(r.names[0], other)) return kExitUsage;
  if (!GetPassword(r.password, "Password: ", password)) {
    Error("a password is needed");
    return kExitUsage;
  }
  HostUi ui(MakeUi(r, hide ? "hiding" : "unhiding", hide, ""));
  ui.Register(c.Setters(), HostUi::kFileName | HostUi::kProgress | HostUi::kReplace);
  c.api.SetArchiveStatus(0);
  if (hide)
    c.api.HideFile(carrier.c_str(), other.c_str(), password.c_str());
  else
    c.api.UnhideFile(carrier.c_str(), other.c_str(), password.c_str());
  Wipe(password);
  std::uint16_t status = c.api.GetArchiveStatus();
  ui.EndProgress();
  return Finish(hide ? "hiding" : "unhiding", status);
}

bool HoldsMarker(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(61440, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head.find("Veilorded!") != std::string::npos;
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

bool IsCustraCommand(const std::string& command) {
  return command == "lock" || command == "unlock" || command == "hide" || command == "unhide";
}

bool IsCustraTarget(const std::string& path, const std::optional<std::string>& engine) {
  if (engine) {
    std::string e = Lower(*engine);
    return e == "custra" || e == "custra.dll" || e == "custra.so";
  }
  std::string ext = Lower(fs::path(path).extension().string());
  if (ext == ".vlr") return true;
  std::error_code ec;
  return ext == ".exe" && fs::is_regular_file(fs::path(path), ec) && HoldsMarker(path);
}

int CipherKindByName(const std::string& name) {
  std::string n = Lower(name);
  if (n == "des") return 0;
  if (n == "3des") return 1;
  if (n == "idea") return 2;
  return -1;
}

int RunCustra(const CustraRequest& r) {
  static const char* commands[] = {"list", "extract", "create", "add", "delete",
                                   "lock", "unlock",  "hide",   "unhide"};
  if (std::find_if(std::begin(commands), std::end(commands),
                   [&](const char* x) { return r.command == x; }) == std::end(commands)) {
    Error("Custra cannot '" + r.command + "'");
    return 3;
  }
  Custra c;
  std::string error;
  if (!c.Load(r.enginesFolder, error)) {
    Error(error);
    return kExitNoEngine;
  }
  if (r.command == "hide" || r.command == "unhide") return CmdHide(c, r, r.command == "hide");

  std::error_code ec;
  bool exists = fs::is_regular_file(fs::path(r.target), ec);
  bool writing = r.command == "create" || r.command == "add";
  if (r.sfx && r.command != "create") {
    Error("--sfx goes with create");
    return kExitUsage;
  }
  if (r.command == "create" && exists) {
    Error("'" + r.target + "' exists already; use add to change it");
    return kExitUsage;
  }
  if (!writing && !exists) {
    Error("no container '" + r.target + "'");
    return kExitFailed;
  }
  std::string container;
  if (!EnginePath(r.target, container)) return kExitUsage;

  Settings settings;
  settings.s.cipherKind = static_cast<std::uint32_t>(r.cipher);
  if (r.sfx) {
    settings.s.selfExtractor = 1;
    settings.s.sfx = *r.sfx;
  }
  HeadAnswer head;
  head.container = r.target;
  head.given = r.headPassword;
  std::string password, headPassword;
  // Writing needs the data password; reading asks for it when an entry needs it.
  if (writing || r.password) {
    if (!GetPassword(r.password, "Password: ", password)) {
      Error("a password is needed");
      return kExitUsage;
    }
    CopyField(settings.s.password, password);
  }
  if (r.headPassword || r.command == "lock") {
    if (!GetPassword(r.headPassword, "Head password: ", headPassword)) {
      Error("a head password is needed");
      return kExitUsage;
    }
    CopyField(settings.s.headPassword, headPassword);
    // New containers get locked headers when a head password is given.
    if (writing && !exists) settings.s.headerEncryption = 1;
  }
  Wipe(password);
  Wipe(headPassword);

  if (r.command == "list") return CmdList(c, r, container, settings, head);
  if (r.command == "extract") return CmdExtract(c, r, container, settings, head);
  if (r.command == "delete") return CmdDelete(c, r, container, settings, head);
  if (r.command == "lock" || r.command == "unlock")
    return CmdLock(c, container, settings, head, r.command == "lock");
  return CmdAdd(c, r, container, settings, head, exists);
}

}  // namespace host
