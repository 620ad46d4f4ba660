// Drive table and fault injection.
#include "platform/control.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../common/fault_arming.h"
#include "../common/prompt.h"
#include "internal.h"

namespace platform {

using namespace posix;

void SetDrive(char letter, const std::string& hostFolder) {
  int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'Z') return;
  std::string folder = hostFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard<std::mutex> g(State().lock);
  State().drives[c - 'A'] = folder;
}

void ClearDrives() {
  std::lock_guard<std::mutex> g(State().lock);
  for (auto& d : State().drives) d.clear();
}

bool ToHostPath(const char* winPath, std::string& hostPath) {
  DWORD e = MapPath(winPath, hostPath);
  if (e != ERROR_SUCCESS) {
    win::SetLastError(e);
    return false;
  }
  return true;
}

void ArmFault(Fault kind, int nth) { ArmFault(kind, nth, 0); }

void ArmFault(Fault kind, int nth, std::uint32_t value) {
  std::lock_guard<std::mutex> g(State().lock);
  FaultState& f = State().faults[static_cast<int>(kind)];
  f.armedAt = nth > 0 ? nth : 0;
  f.seen = 0;
  f.value = value;
}

void ClearFaults() {
  std::lock_guard<std::mutex> g(State().lock);
  for (auto& f : State().faults) f = FaultState{};
}

bool OpenFilesCanBeReplaced() { return true; }

bool FaultArmed(Fault kind) {
  std::lock_guard<std::mutex> g(State().lock);
  return State().faults[static_cast<int>(kind)].armedAt != 0;
}

bool ArmFaults(const std::string& text) {
  std::vector<detail::FaultArming> faults;
  if (!detail::ParseFaultArming(text, faults)) return false;
  for (const auto& f : faults) ArmFault(f.kind, f.nth, f.value);
  return true;
}

void IgnoreListedTypes(bool on) { State().ignoreListedTypes = on; }

std::string LastLoadError() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().lastLoadError;
}

void SetPromptHandler(void* user, PromptHandler handler) {
  std::lock_guard<std::mutex> g(State().lock);
  State().promptUser = user;
  State().prompt = reinterpret_cast<void*>(handler);
}

bool HasPromptHandler() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().prompt != nullptr;
}

bool Prompt(const char* caption, const char* text, bool secret, char* answer, std::size_t size) {
  void* user;
  PromptHandler handler;
  {
    std::lock_guard<std::mutex> g(State().lock);
    user = State().promptUser;
    handler = reinterpret_cast<PromptHandler>(State().prompt);
  }
  return detail::AskHandler(handler, user, caption, text, secret, answer, size);
}

namespace posix {

std::string DriveFolder(char letter) {
  int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'Z') return {};
  std::lock_guard<std::mutex> g(State().lock);
  return State().drives[c - 'A'];
}

void ArmFaultsFromEnvironment(SharedState& s) {
  const char* text = std::getenv("ZK_FAULT");
  std::vector<detail::FaultArming> faults;
  if (text == nullptr || !detail::ParseFaultArming(text, faults)) return;
  for (const auto& f : faults)
    s.faults[static_cast<int>(f.kind)] = FaultState{f.nth, 0, f.value};
}

bool FaultHits(FaultKind kind, std::uint32_t* value) {
  static constexpr DWORD kDefaultError[kFaultKinds] = {
      ERROR_ACCESS_DENIED, ERROR_READ_FAULT, ERROR_WRITE_FAULT,
      ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0};
  int k = static_cast<int>(kind);
  std::uint32_t v;
  {
    std::lock_guard<std::mutex> g(State().lock);
    FaultState& f = State().faults[k];
    if (f.armedAt == 0) return false;
    if (++f.seen != f.armedAt) return false;
    v = f.value;
    f = FaultState{};
  }
  if (kind != FaultKind::ShortWrite) win::SetLastError(v != 0 ? v : kDefaultError[k]);
  if (value != nullptr) *value = v;
  return true;
}

}  // namespace posix
}  // namespace platform
