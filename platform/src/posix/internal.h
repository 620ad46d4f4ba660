// Shared pieces of the POSIX side of the layer: process-wide state, the table of live
// handles, error mapping and path mapping.
#pragma once
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace platform::posix {

using namespace win;

enum class Kind : std::uint8_t { None, File, Find, Module, Key };

// Objects behind handles. Plain structs without virtual functions: several copies of the
// layer (one per loaded module) share them, and any copy may be the one that frees them.
struct Object {
  Kind kind;
  std::atomic<int> refs{1};
  explicit Object(Kind k) : kind(k) {}
};

struct FileObject : Object {
  FileObject() : Object(Kind::File) {}
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  bool identityKnown = true;  // dev and ino; false: looked up by the first share check
  bool canRead = false;
  bool canWrite = false;
  bool canDelete = false;
  bool canWriteAttributes = false;
  bool isFolder = false;
  DWORD share = 0;
  bool deleteOnClose = false;
  std::string hostPath;
  // The file position is the layer's own: reads and writes go to it with pread and pwrite,
  // so that moving it costs no system call. Calls on one handle run one at a time.
  std::mutex io;
  std::int64_t position = 0;
  std::int64_t sizeAtOpen = -1;  // of an existing file; -1: not looked at
  bool unnamed = false;          // made without a name (CreateUnnamedFile); hostPath is to be its name
  bool bareOfDosBits = false;    // ... and no DOS bits written through the handle yet
};

struct FindEntry {
  std::string hostName;
  std::string winName;
  unsigned char type = 0;  // d_type of the listing (DT_UNKNOWN: ask the file system)
  std::string key;         // for the listing order
  std::uint64_t head = 0;  // the key's first eight bytes, big-endian: most comparisons end there
};

struct FindObject : Object {
  FindObject() : Object(Kind::Find) {}
  std::string hostFolder;
  int folderFd = -1;  // the entries are looked at relative to it
  std::vector<FindEntry> entries;
  std::size_t next = 0;
  std::vector<std::size_t> handed;  // the entries handed out, in their order
  bool namesOnly = false;  // names and kinds first, the rest on request (FindFillDataA)
};

struct ModuleObject : Object {
  ModuleObject() : Object(Kind::Module) {}
  void* dl = nullptr;
  int loadCount = 0;  // LoadLibrary references not yet freed
  std::string hostPath;
};

// An open registry key of the store (registry.cpp).
struct KeyObject : Object {
  KeyObject() : Object(Kind::Key) {}
  std::int64_t id = 0;
  DWORD access = 0;
  std::uint64_t generation = 0;  // of the store the key was opened in
};

struct Slot {
  std::uint16_t generation = 1;
  Object* object = nullptr;
};

constexpr int kFaultKinds = 6;

struct FaultState {
  int armedAt = 0;  // 0: not armed
  int seen = 0;
  std::uint32_t value = 0;
};

// One per process, found by every copy of the layer.
struct SharedState {
  std::uint64_t magic;
  std::uint64_t size;
  std::mutex lock;
  pthread_key_t errorKey;
  pthread_key_t randKey;  // the runtime generator's seed of each thread (crt.cpp)
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
  std::string drives[26];
  FaultState faults[kFaultKinds];
  std::string lastLoadError;
  // File systems (by device) known to keep or not to keep extended attributes.
  std::vector<std::pair<dev_t, bool>> dosBitsDevices;
  // The registry store (registry.cpp) and its place when a program set one.
  void* registry = nullptr;
  std::string registryStore;
  // The host's answer to questions that would be dialogs (control.h).
  void* promptUser = nullptr;
  void* prompt = nullptr;
  // Test hook: listings act as if the file system gave no entry types.
  std::atomic<bool> ignoreListedTypes{false};
};

SharedState& State();

// Handle table. Register takes over the object's first reference.
HANDLE RegisterObject(Object* object);
// The object behind a live handle of that kind with a reference added, or null with
// ERROR_INVALID_HANDLE set.
Object* AcquireObject(HANDLE h, Kind kind);
void ReleaseObject(Object* object);
// Removes the handle from the table and drops the table's reference.
bool CloseObject(HANDLE h, Kind kind);
// Calls fn for every live object of the kind while the table lock is held.
template <class Fn>
void ForEachObject(Kind kind, Fn&& fn) {
  SharedState& s = State();
  for (Slot& slot : s.slots)
    if (slot.object != nullptr && slot.object->kind == kind) fn(slot.object);
}
// Needs the table lock held.
HANDLE RegisterObjectLocked(Object* object);
HANDLE HandleOfLocked(const Object* object);
// Removes a live handle from the table; the caller then releases the returned object.
Object* DetachLocked(HANDLE h, Kind kind);
void DestroyObject(Object* object);

template <class T>
class Ref {
 public:
  explicit Ref(Object* o) : p_(static_cast<T*>(o)) {}
  ~Ref() {
    if (p_ != nullptr) ReleaseObject(p_);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_;
};

// Errors.
DWORD ErrorFromErrno(int e);
// ENOENT gives ERROR_PATH_NOT_FOUND when the parent folder is missing too.
DWORD ErrorFromErrnoPath(int e, const std::string& hostPath);
inline BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Fault injection: true when this call is the armed one (the error is then set).
enum class FaultKind { Open = 0, Read, Write, Rename, Delete, ShortWrite };
bool FaultHits(FaultKind kind, std::uint32_t* value);
// Arms what ZK_FAULT names, in a state being made.
void ArmFaultsFromEnvironment(SharedState& s);

// Paths. MapPath turns a Windows text into an absolute, lexically normalised host path;
// returns 0 or the Windows error. Names with characters that Windows refuses in names
// ('?', '*', '<', '>', '"', '|', ':', controls) give ERROR_INVALID_NAME; wildcards are
// accepted in the last component when allowWild is set.
DWORD MapPath(const char* winPath, std::string& hostPath, bool allowWild = false);
// A host path as a Windows text (drive letter where a drive maps it).
std::string HostToWinPath(const std::string& hostPath);
// The host folder of a drive letter, or empty.
std::string DriveFolder(char letter);
// True when the host folder is a root (of the host or of a drive).
bool IsRootFolder(const std::string& hostFolder);
std::string HostTempFolder();
std::string ProgramPath();
// Copies text to a Win32 style buffer: length on success, needed size with terminator when
// too small.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer);

// Times: 100 ns ticks since 1601 and the host's timespec.
std::uint64_t TicksFromTimespec(const struct timespec& ts);
struct timespec TimespecFromTicks(std::uint64_t ticks);

// DOS bits: hidden, system and archive are kept in an extended attribute. Whether a file
// system keeps extended attributes is learned from its first answer (per device) and not
// asked again; where it does not, nothing is read or written and the defaults hold.
bool KeepsDosBits(dev_t dev);
// What is known of the device: 1 it keeps them, 0 it does not, -1 not known yet.
int KnownDosBits(dev_t dev);
// The bits kept for a file or folder on that device, or -1 when none are kept. With fd >= 0
// they are read through the open file, else through the path (a link itself is not followed).
long ReadDosBits(dev_t dev, const char* hostPath, int fd = -1);
// The same for a name in an open folder (the folder's host path is used by kernels that
// read the attribute only through a path). With kept, the device is known to keep them
// (KnownDosBits) and nothing is asked or learned beside the read: no lock is taken.
long ReadDosBitsAt(dev_t dev, int folderFd, const std::string& folder, const std::string& name,
                   bool kept = false);
// Keeps the bits; the default (archive for files, none for folders) needs no record. With
// bare, the file is known to have none yet (and has none afterwards when the bits are the
// default): the default then costs no call.
void WriteDosBits(dev_t dev, const char* hostPath, DWORD bits, bool folder, int fd = -1,
                  bool* bare = nullptr);
// Attributes of a file or folder as SetFileAttributesA sets them: read-only as the owner's
// write bit, the rest in the extended attribute. Through fd when it is open (else hostPath).
DWORD WriteAttributes(const struct stat& st, const char* hostPath, int fd, DWORD attributes,
                      bool* bare = nullptr);
// DOS attributes from the mode and the kept bits (-1: none), as GetFileAttributesA reports them.
DWORD AttributesFrom(mode_t mode, long kept);
// The same for a host object whose lstat result is given.
DWORD AttributesOf(const std::string& hostPath, const struct stat& st);
// Share check: may a new open with this access and share be added beside the live ones?
// Needs the table lock.
bool ShareAllowsLocked(dev_t dev, ino_t ino, bool read, bool write, bool del, DWORD share);

// Share modes between processes (locks.cpp), through the open descriptor of a new handle:
// false when a handle of another open conflicts with the access and share asked; fresh: the
// file was just made exclusively, nothing can conflict. readable: the descriptor reads.
bool TakeShareMarks(int fd, bool readable, bool read, bool write, bool del, DWORD share, bool fresh);
// True when a handle of another open on the file refuses to share deletion.
bool DeleteRefusedElsewhere(const std::string& hostPath);
// LockFile and UnlockFile on a descriptor: 0 or the error (ERROR_LOCK_VIOLATION when a handle
// of another open holds a lock in the range).
DWORD LockRange(int fd, bool readable, std::uint64_t offset, std::uint64_t length);
DWORD UnlockRange(int fd, std::uint64_t offset, std::uint64_t length);

// Text conversion between Windows-1252 and UTF-8 ('?' for what has no mapping).
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
// Windows-1252 upper-casing of one byte.
unsigned char AnsiUpper(unsigned char c);
char16_t AnsiToUnicode(unsigned char c);

}  // namespace platform::posix
