// Drive table and fault injection on Windows. The settings live in one block per process,
// found by every module that carries the layer through an environment variable that names
// the process and the block's address.
#include "platform/control.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../src/common/fault_arming.h"
#include "../src/common/prompt.h"
#include "internal.h"
#include "win32.h"

namespace platform {
namespace {

constexpr std::uint64_t kMagic = 0x5A4B57494E534831ull;
constexpr const char* kEnvName = "ZK_PLATFORM_SHARED";
constexpr int kFaultKinds = static_cast<int>(Fault::ShortWrite) + 1;
constexpr std::size_t kFolderMax = 1024;

struct Armed {
  int armedAt;  // 0: not armed
  int seen;
  std::uint32_t value;
};

struct Shared {
  std::uint64_t magic;
  std::uint32_t size;
  SRWLOCK lock;
  char drives[26][kFolderMax];
  Armed faults[kFaultKinds];
  char lastLoadError[512];
  detail::FindTable* finds;  // made by the first search of any module
  void* promptUser;
  PromptHandler prompt;
};

Shared* Find() {
  char text[96];
  const ::DWORD n = ::GetEnvironmentVariableA(kEnvName, text, sizeof text);
  if (n == 0 || n >= sizeof text) return nullptr;
  unsigned long pid = 0;
  std::uintptr_t address = 0;
  unsigned size = 0;
  if (std::sscanf(text, "%lu:%" SCNxPTR ":%x", &pid, &address, &size) != 3) return nullptr;
  if (pid != ::GetCurrentProcessId() || address == 0 || size != sizeof(Shared)) return nullptr;
  auto* s = reinterpret_cast<Shared*>(address);
  return (s->magic == kMagic && s->size == sizeof(Shared)) ? s : nullptr;
}

Shared* Create() {
  auto* s = static_cast<Shared*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Shared)));
  if (s == nullptr) return nullptr;
  s->magic = kMagic;
  s->size = sizeof(Shared);
  ::InitializeSRWLock(&s->lock);
  char text[96];
  std::snprintf(text, sizeof text, "%lu:%" PRIxPTR ":%x", ::GetCurrentProcessId(),
                reinterpret_cast<std::uintptr_t>(s), static_cast<unsigned>(sizeof(Shared)));
  ::SetEnvironmentVariableA(kEnvName, text);
  // Faults can be given to a whole program through ZK_FAULT.
  char faultText[256];
  const ::DWORD n = ::GetEnvironmentVariableA("ZK_FAULT", faultText, sizeof faultText);
  std::vector<detail::FaultArming> faults;
  if (n > 0 && n < sizeof faultText && detail::ParseFaultArming(faultText, faults))
    for (const auto& f : faults) s->faults[static_cast<int>(f.kind)] = Armed{f.nth, 0, f.value};
  return s;
}

Shared* g_shared = nullptr;

Shared& State() {
  if (g_shared == nullptr) {
    const ::DWORD saved = ::GetLastError();
    Shared* s = Find();
    g_shared = s != nullptr ? s : Create();
    ::SetLastError(saved);
  }
  return *g_shared;
}

// Modules are set up one at a time by the loader, so the block is made or found here.
const bool g_ready = (State(), true);

class Locked {
 public:
  Locked() : s_(State()) { ::AcquireSRWLockExclusive(&s_.lock); }
  ~Locked() { ::ReleaseSRWLockExclusive(&s_.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  Shared* operator->() { return &s_; }

 private:
  Shared& s_;
};

int DriveIndex(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

std::string DriveFolder(int i) {
  Locked s;
  return s->drives[i];
}

}  // namespace

void SetDrive(char letter, const std::string& hostFolder) {
  const int i = DriveIndex(letter);
  if (i < 0) return;
  std::string folder = hostFolder;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.size() >= kFolderMax) return;
  Locked s;
  std::memcpy(s->drives[i], folder.c_str(), folder.size() + 1);
}

void ClearDrives() {
  Locked s;
  for (auto& d : s->drives) d[0] = '\0';
}

bool ToHostPath(const char* winPath, std::string& hostPath) {
  if (winPath == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  hostPath = detail::MappedPath(winPath).c_str();
  return true;
}

void ArmFault(Fault kind, int nth) { ArmFault(kind, nth, 0); }

void ArmFault(Fault kind, int nth, std::uint32_t value) {
  Locked s;
  s->faults[static_cast<int>(kind)] = Armed{nth > 0 ? nth : 0, 0, value};
}

void ClearFaults() {
  Locked s;
  for (auto& f : s->faults) f = Armed{0, 0, 0};
}

bool FaultArmed(Fault kind) {
  Locked s;
  return s->faults[static_cast<int>(kind)].armedAt != 0;
}

bool ArmFaults(const std::string& text) {
  std::vector<detail::FaultArming> faults;
  if (!detail::ParseFaultArming(text, faults)) return false;
  for (const auto& f : faults) ArmFault(f.kind, f.nth, f.value);
  return true;
}

// The system's listing gives the whole find data at once.
void IgnoreListedTypes(bool) {}

bool OpenFilesCanBeReplaced() { return false; }

void RunOnHelpers(std::size_t count, const std::function<void(std::size_t)>& work) {
  for (std::size_t i = 0; i < count; ++i) work(i);
}

std::string LastLoadError() {
  Locked s;
  return s->lastLoadError;
}

// The system has a registry of its own.
void SetRegistryStore(const std::string&) {}
std::string RegistryStore() { return {}; }
std::string ProgramFilesFolder() { return {}; }

void SetPromptHandler(void* user, PromptHandler handler) {
  Locked s;
  s->promptUser = user;
  s->prompt = handler;
}

bool HasPromptHandler() {
  Locked s;
  return s->prompt != nullptr;
}

bool Prompt(const char* caption, const char* text, bool secret, char* answer, std::size_t size) {
  void* user;
  PromptHandler handler;
  {
    Locked s;
    user = s->promptUser;
    handler = s->prompt;
  }
  return detail::AskHandler(handler, user, caption, text, secret, answer, size);
}

namespace detail {

MappedPath::MappedPath(const char* winPath) {
  if (winPath == nullptr) {
    null_ = true;
    return;
  }
  text_ = winPath;
  if (text_.size() < 2 || text_[1] != ':') return;
  const int i = DriveIndex(text_[0]);
  if (i < 0) return;
  const std::string folder = DriveFolder(i);
  if (folder.empty()) return;
  std::string rest = text_.substr(2);
  const bool folderEnds = folder.back() == '\\' || folder.back() == '/';
  const bool restStarts = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!rest.empty() && !restStarts && !folderEnds) rest.insert(rest.begin(), '\\');
  if (restStarts && folderEnds) rest.erase(rest.begin());
  text_ = folder + rest;
}

std::string UnmapPath(const std::string& hostPath) {
  auto same = [](char a, char b) {
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  std::size_t best = 0;
  int letter = -1;
  {
    Locked s;
    for (int i = 0; i < 26; ++i) {
      const std::size_t n = std::strlen(s->drives[i]);
      if (n == 0 || n <= best || hostPath.size() < n) continue;
      bool under = true;
      for (std::size_t k = 0; k < n && under; ++k) under = same(hostPath[k], s->drives[i][k]);
      const char last = s->drives[i][n - 1];
      if (under && hostPath.size() > n && last != '\\' && last != '/')
        under = hostPath[n] == '\\' || hostPath[n] == '/';
      if (under) {
        best = n;
        letter = i;
      }
    }
  }
  if (letter < 0) {
    // A real drive that the table hides keeps its own meaning in the one form that no
    // mapping touches.
    const int drive = hostPath.size() >= 3 && hostPath[1] == ':' ? DriveIndex(hostPath[0]) : -1;
    if (drive >= 0 && !DriveFolder(drive).empty()) return "\\\\?\\" + hostPath;
    return hostPath;
  }
  std::string rest = hostPath.substr(best);
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest.insert(rest.begin(), '\\');
  return std::string(1, static_cast<char>('A' + letter)) + ":" + rest;
}

unsigned CopyOut(const std::string& text, unsigned size, char* buffer) {
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<unsigned>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<unsigned>(text.size());
}

bool TakeFault(Fault kind, std::uint32_t* value) {
  static constexpr ::DWORD kDefaultError[kFaultKinds] = {
      ERROR_ACCESS_DENIED, ERROR_READ_FAULT, ERROR_WRITE_FAULT,
      ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0};
  const int k = static_cast<int>(kind);
  std::uint32_t v;
  {
    Locked s;
    Armed& f = s->faults[k];
    if (f.armedAt == 0 || ++f.seen != f.armedAt) return false;
    v = f.value;
    f = Armed{0, 0, 0};
  }
  if (kind != Fault::ShortWrite) ::SetLastError(v != 0 ? v : kDefaultError[k]);
  if (value != nullptr) *value = v;
  return true;
}

void WithFinds(const std::function<void(FindTable&)>& fn) {
  Locked s;
  if (s->finds == nullptr) s->finds = new FindTable();
  fn(*s->finds);
}

void SetLoadError(const std::string& message) {
  Locked s;
  std::snprintf(s->lastLoadError, sizeof s->lastLoadError, "%s", message.c_str());
}

}  // namespace detail
}  // namespace platform
