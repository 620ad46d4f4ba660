// Process-wide state shared by every copy of the layer, the handle table and the last
// error.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace platform::posix {
namespace {

constexpr std::uint64_t kMagic = 0x5A4B504C41544631ull;  // "ZKPLATF1"
constexpr const char* kEnvName = "ZK_PLATFORM_SHARED";
constexpr std::uint32_t kMaxSlots = 0xFFFF;

SharedState* g_state = nullptr;

SharedState* FindPublished() {
  const char* env = std::getenv(kEnvName);
  if (env == nullptr) return nullptr;
  long long pid = 0;
  std::uintptr_t address = 0;
  unsigned long long size = 0;
  if (std::sscanf(env, "%lld:%" SCNxPTR ":%llx", &pid, &address, &size) != 3) return nullptr;
  if (pid != static_cast<long long>(getpid()) || address == 0) return nullptr;
  auto* s = reinterpret_cast<SharedState*>(address);
  if (size != sizeof(SharedState) || s->magic != kMagic || s->size != sizeof(SharedState))
    return nullptr;
  return s;
}

SharedState* CreateState() {
  auto* s = new SharedState();
  s->magic = kMagic;
  s->size = sizeof(SharedState);
  pthread_key_create(&s->errorKey, nullptr);
  pthread_key_create(&s->randKey, nullptr);
  // Drives can be given to a program through ZK_DRIVE_<letter>=<host folder>.
  for (int i = 0; i < 26; ++i) {
    char name[] = "ZK_DRIVE_A";
    name[9] = static_cast<char>('A' + i);
    const char* folder = std::getenv(name);
    if (folder != nullptr && folder[0] == '/') {
      std::string f = folder;
      while (f.size() > 1 && f.back() == '/') f.pop_back();
      s->drives[i] = f;
    }
  }
  ArmFaultsFromEnvironment(*s);
  char text[96];
  std::snprintf(text, sizeof text, "%lld:%" PRIxPTR ":%llx", static_cast<long long>(getpid()),
                reinterpret_cast<std::uintptr_t>(s),
                static_cast<unsigned long long>(sizeof(SharedState)));
  setenv(kEnvName, text, 1);
  return s;
}

// Runs while the program or a module is loaded; the loader runs these one at a time.
__attribute__((constructor)) void InitState() {
  if (g_state != nullptr) return;
  SharedState* s = FindPublished();
  g_state = s != nullptr ? s : CreateState();
}

}  // namespace

SharedState& State() {
  if (g_state == nullptr) InitState();
  return *g_state;
}

HANDLE RegisterObjectLocked(Object* object) {
  SharedState& s = State();
  std::uint32_t index;
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    if (s.slots.size() >= kMaxSlots) return nullptr;
    s.slots.emplace_back();
    index = static_cast<std::uint32_t>(s.slots.size() - 1);
  }
  Slot& slot = s.slots[index];
  slot.object = object;
  std::uintptr_t value = (static_cast<std::uintptr_t>(slot.generation & 0x7FFF) << 16) | (index + 1);
  return reinterpret_cast<HANDLE>(value);
}

HANDLE RegisterObject(Object* object) {
  HANDLE h;
  {
    std::lock_guard<std::mutex> g(State().lock);
    h = RegisterObjectLocked(object);
  }
  if (h == nullptr) {
    DestroyObject(object);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return h;
}

namespace {

// The slot of a live handle, or null. Needs the lock.
Slot* FindSlot(HANDLE h, Kind kind) {
  auto value = reinterpret_cast<std::uintptr_t>(h);
  if (value == 0 || value > 0x7FFFFFFF) return nullptr;
  std::uint32_t index = static_cast<std::uint32_t>(value & 0xFFFF);
  std::uint32_t generation = static_cast<std::uint32_t>(value >> 16);
  SharedState& s = State();
  if (index == 0 || index > s.slots.size()) return nullptr;
  Slot& slot = s.slots[index - 1];
  if (slot.object == nullptr || (slot.generation & 0x7FFF) != generation ||
      slot.object->kind != kind)
    return nullptr;
  return &slot;
}

void FreeSlot(Slot& slot) {
  SharedState& s = State();
  slot.object = nullptr;
  slot.generation = static_cast<std::uint16_t>(slot.generation + 1);
  if ((slot.generation & 0x7FFF) == 0) slot.generation = 1;
  s.freeSlots.push_back(static_cast<std::uint32_t>(&slot - s.slots.data()));
}

}  // namespace

HANDLE HandleOfLocked(const Object* object) {
  SharedState& s = State();
  for (std::size_t i = 0; i < s.slots.size(); ++i)
    if (s.slots[i].object == object)
      return reinterpret_cast<HANDLE>(
          (static_cast<std::uintptr_t>(s.slots[i].generation & 0x7FFF) << 16) | (i + 1));
  return nullptr;
}

Object* AcquireObject(HANDLE h, Kind kind) {
  std::lock_guard<std::mutex> g(State().lock);
  Slot* slot = FindSlot(h, kind);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  slot->object->refs.fetch_add(1);
  return slot->object;
}

void ReleaseObject(Object* object) {
  if (object->refs.fetch_sub(1) == 1) DestroyObject(object);
}

Object* DetachLocked(HANDLE h, Kind kind) {
  Slot* slot = FindSlot(h, kind);
  if (slot == nullptr) return nullptr;
  Object* object = slot->object;
  FreeSlot(*slot);
  return object;
}

bool CloseObject(HANDLE h, Kind kind) {
  Object* object;
  {
    std::lock_guard<std::mutex> g(State().lock);
    Slot* slot = FindSlot(h, kind);
    if (slot == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object = slot->object;
    FreeSlot(*slot);
  }
  ReleaseObject(object);
  return true;
}

void DestroyObject(Object* object) {
  switch (object->kind) {
    case Kind::File: {
      auto* f = static_cast<FileObject*>(object);
      if (f->fd >= 0) close(f->fd);
      if (f->deleteOnClose && !f->hostPath.empty()) unlink(f->hostPath.c_str());
      delete f;
      break;
    }
    case Kind::Find: {
      auto* f = static_cast<FindObject*>(object);
      if (f->folderFd >= 0) close(f->folderFd);
      delete f;
      break;
    }
    case Kind::Key:
      delete static_cast<KeyObject*>(object);
      break;
    case Kind::Module: {
      auto* m = static_cast<ModuleObject*>(object);
      delete m;
      break;
    }
    case Kind::None:
      delete object;
      break;
  }
}

}  // namespace platform::posix

namespace win {

DWORD GetLastError() {
  auto& s = platform::posix::State();
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(pthread_getspecific(s.errorKey)));
}

void SetLastError(DWORD code) {
  auto& s = platform::posix::State();
  pthread_setspecific(s.errorKey, reinterpret_cast<void*>(static_cast<std::uintptr_t>(code)));
}

BOOL CloseHandle(HANDLE h) {
  if (platform::posix::CloseObject(h, platform::posix::Kind::File)) return TRUE;
  return FALSE;
}

}  // namespace win
