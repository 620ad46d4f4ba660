// The registry over one SQLite store. Every process that names the same file sees the same
// keys; each call is one transaction, finished when the call returns.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "platform/control.h"
#include "platform/win_registry.h"
#include "platform/win_time.h"

namespace platform::posix {
namespace {

// Ids of the three roots; HKEY_CLASSES_ROOT is a key below the machine root.
constexpr std::int64_t kMachine = 1;
constexpr std::int64_t kUser = 2;
constexpr std::int64_t kUsers = 3;
constexpr int kSchemaVersion = 1;
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr const char* kClasses = "Software\\Classes";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  fold BLOB NOT NULL,"
    "  written INTEGER NOT NULL,"
    "  UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  fold BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES"
    "  (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0),"
    "  (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER', 0),"
    "  (3, 0, 'HKEY_USERS', 'HKEY_USERS', 0);";

// The state of the store in this process, shared by every copy of the layer.
struct Store {
  std::mutex lock;
  std::string path;  // the file db belongs to
  sqlite3* db = nullptr;
  DWORD failure = ERROR_REGISTRY_IO_FAILED;  // what changes answer while there is no db
  std::uint64_t generation = 1;               // counts the stores opened in this process
};

Store& TheStore() {
  SharedState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.registry == nullptr) s.registry = new Store();
  return *static_cast<Store*>(s.registry);
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return {};
  return std::string(cwd) + "/" + path;
}

// The user's folder of the kind (XDG_CONFIG_HOME or XDG_DATA_HOME), or empty.
std::string UserFolder(const char* variable, const char* belowHome) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return v;
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') return {};
  return home + belowHome;
}

// The configured place of the store; isDefault when neither a program nor the environment
// named one.
std::string ConfiguredPath(bool& isDefault) {
  isDefault = false;
  {
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().registryStore.empty()) return State().registryStore;
  }
  std::string env = Env("ZK_REGISTRY");
  if (!env.empty()) return Absolute(env);
  isDefault = true;
  std::string config = UserFolder("XDG_CONFIG_HOME", "/.config");
  return config.empty() ? std::string() : config + "/zkcomponents/registry.db";
}

void MakeFolders(const std::string& folder) {
  for (std::size_t i = 1; i <= folder.size(); ++i)
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0700);
}

std::string FolderOf(const std::string& path) {
  auto cut = path.rfind('/');
  return cut == std::string::npos || cut == 0 ? std::string("/") : path.substr(0, cut);
}

std::uint64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(std::uint64_t t) {
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

std::string Fold(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
  return f;
}

DWORD SqlError(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// One prepared statement; columns and parameters count from 0 and 1 as SQLite has them.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt& Bind(int i, std::int64_t v) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::string& v) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, const void* data, std::size_t size) {
    static const char empty = 0;
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_blob(s_, i, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // True for a row; false at the end or on an error (see error()).
  bool Row() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return false;
    rc_ = sqlite3_step(s_);
    return rc_ == SQLITE_ROW;
  }
  // Runs a statement without rows; 0 or the Windows error.
  DWORD Run() {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_step(s_);
    return rc_ == SQLITE_DONE ? ERROR_SUCCESS : SqlError(rc_);
  }
  DWORD error() const { return rc_ == SQLITE_OK || rc_ == SQLITE_ROW || rc_ == SQLITE_DONE ? 0 : SqlError(rc_); }
  std::int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Blob(int col) {
    const void* p = sqlite3_column_blob(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p != nullptr && n > 0 ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  int rc_;
};

DWORD Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : SqlError(rc);
}

// A write transaction: rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { error_ = Exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (error_ == 0 && !done_) Exec(db_, "ROLLBACK");
  }
  DWORD error() const { return error_; }
  DWORD Commit() {
    done_ = true;
    DWORD e = Exec(db_, "COMMIT");
    if (e != 0) Exec(db_, "ROLLBACK");
    return e;
  }

 private:
  sqlite3* db_;
  DWORD error_;
  bool done_ = false;
};

// Splits a subkey path at its backslashes; empty parts between them are skipped, but the path
// may not begin with one.
DWORD SplitKeyPath(const char* subKey, std::vector<std::string>& parts) {
  parts.clear();
  if (subKey == nullptr || subKey[0] == '\0') return ERROR_SUCCESS;
  if (subKey[0] == '\\') return ERROR_BAD_PATHNAME;
  const std::string s = subKey;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t j = s.find('\\', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) {
      if (j - i > kMaxKeyName) return ERROR_INVALID_PARAMETER;
      parts.push_back(s.substr(i, j - i));
    }
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

// The child key's id, 0 when there is none.
std::int64_t FindChild(sqlite3* db, std::int64_t parent, const std::string& name, DWORD& error) {
  Stmt q(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  q.Bind(1, parent).Bind(2, Fold(name));
  std::int64_t id = q.Row() ? q.Int(0) : 0;
  error = q.error();
  return id;
}

std::int64_t FindPath(sqlite3* db, std::int64_t base, const std::vector<std::string>& parts,
                      DWORD& error) {
  error = 0;
  std::int64_t id = base;
  for (const auto& part : parts) {
    id = FindChild(db, id, part, error);
    if (error != 0 || id == 0) return 0;
  }
  return id;
}

DWORD Touch(sqlite3* db, std::int64_t id) {
  return Stmt(db, "UPDATE keys SET written = ?1 WHERE id = ?2")
      .Bind(1, static_cast<std::int64_t>(Now()))
      .Bind(2, id)
      .Run();
}

// Finds or makes every key of the path below base (inside a transaction); created tells
// whether the last one is new.
std::int64_t MakePath(sqlite3* db, std::int64_t base, const std::vector<std::string>& parts,
                      bool& created, DWORD& error) {
  error = 0;
  created = false;
  std::int64_t id = base;
  for (const auto& part : parts) {
    std::int64_t child = FindChild(db, id, part, error);
    if (error != 0) return 0;
    created = child == 0;
    if (created) {
      error = Stmt(db, "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)")
                  .Bind(1, id)
                  .Bind(2, part)
                  .Bind(3, Fold(part))
                  .Bind(4, static_cast<std::int64_t>(Now()))
                  .Run();
      if (error == 0) error = Touch(db, id);
      if (error != 0) return 0;
      child = sqlite3_last_insert_rowid(db);
    }
    id = child;
  }
  return id;
}

DWORD SetValue(sqlite3* db, std::int64_t key, const std::string& name, DWORD type,
               const void* data, std::size_t size) {
  DWORD e = Stmt(db,
                 "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")
                .Bind(1, key)
                .Bind(2, name)
                .Bind(3, Fold(name))
                .Bind(4, static_cast<std::int64_t>(type))
                .Bind(5, data, size)
                .Run();
  return e != 0 ? e : Touch(db, key);
}

// The system's own values of a fresh store. Values that come from a setting of the
// environment are written again whenever the store is opened, the others only when missing.
struct SeedValue {
  std::int64_t root;
  const char* key;
  const char* name;
  std::string text;
  bool fromSetting;
};

std::string WinText(const std::string& hostFolder) { return HostToWinPath(hostFolder); }

std::vector<SeedValue> SystemValues() {
  const std::string given = Env("ZK_PROGRAM_FILES");
  const std::string folder = ProgramFilesFolder();
  const std::string programFiles = folder.empty() ? std::string() : WinText(folder);
  const std::string home = Env("HOME");
  const std::string config = UserFolder("XDG_CONFIG_HOME", "/.config");
  const std::string data = UserFolder("XDG_DATA_HOME", "/.local/share");
  const char* current = "Software\\Microsoft\\Windows\\CurrentVersion";
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  std::vector<SeedValue> v = {{kUser, "Control Panel\\Desktop", "WheelScrollLines", "3", false}};
  if (!programFiles.empty()) {
    v.push_back({kMachine, current, "ProgramFilesDir", programFiles, !given.empty()});
    v.push_back({kMachine, current, "CommonFilesDir", programFiles + "\\Common Files", !given.empty()});
  }
  if (!home.empty() && home[0] == '/') {
    v.push_back({kUser, shell, "Personal", WinText(home), false});
    v.push_back({kUser, shell, "Desktop", WinText(home + "/Desktop"), false});
    v.push_back({kUser, shell, "My Pictures", WinText(home + "/Pictures"), false});
  }
  if (!config.empty()) v.push_back({kUser, shell, "AppData", WinText(config), false});
  if (!data.empty()) v.push_back({kUser, shell, "Local AppData", WinText(data), false});
  return v;
}

DWORD Seed(sqlite3* db) {
  std::vector<std::string> parts;
  bool created;
  DWORD e;
  SplitKeyPath(kClasses, parts);
  MakePath(db, kMachine, parts, created, e);
  if (e != 0) return e;
  for (const SeedValue& s : SystemValues()) {
    if (s.text.empty()) continue;
    SplitKeyPath(s.key, parts);
    std::int64_t key = MakePath(db, s.root, parts, created, e);
    if (e != 0) return e;
    if (!s.fromSetting) {
      Stmt q(db, "SELECT 1 FROM vals WHERE key = ?1 AND fold = ?2");
      q.Bind(1, key).Bind(2, Fold(s.name));
      if (q.Row()) continue;
      if ((e = q.error()) != 0) return e;
    }
    e = SetValue(db, key, s.name, REG_SZ, s.text.c_str(), s.text.size() + 1);
    if (e != 0) return e;
  }
  return ERROR_SUCCESS;
}

void CloseDb(Store& st) {
  if (st.db != nullptr) sqlite3_close_v2(st.db);
  st.db = nullptr;
}

// Opens the store at its configured place (st.lock held); null when it cannot be had.
sqlite3* OpenDb(Store& st) {
  bool isDefault;
  std::string path = ConfiguredPath(isDefault);
  if (st.db != nullptr && path == st.path) return st.db;
  CloseDb(st);
  st.path = path;
  st.failure = ERROR_REGISTRY_IO_FAILED;
  if (path.empty()) return nullptr;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return nullptr;
    if (isDefault) MakeFolders(FolderOf(path));
    // Made private to the user before SQLite fills it.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return nullptr;
    if (fd >= 0) close(fd);
  } else if (!S_ISREG(info.st_mode)) {
    return nullptr;
  }
  sqlite3* db = nullptr;
  bool writable = true;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    db = nullptr;
    writable = false;
    rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      return nullptr;
    }
  }
  // Another process's write is waited for: the system's registry never fails for that, and on a
  // loaded machine a writer can hold the store for seconds.
  sqlite3_busy_timeout(db, 60000);
  // A file that is no store is left as it is. The statement ends before the transaction: a
  // read left open would keep the transaction from waiting for another process's writer.
  std::int64_t found = 0;
  {
    Stmt version(db, "PRAGMA user_version");
    if (!version.Row()) {
      st.failure = version.error() != 0 ? version.error() : ERROR_REGISTRY_CORRUPT;
      sqlite3_close_v2(db);
      return nullptr;
    }
    found = version.Int(0);
  }
  if (writable) {
    Transaction t(db);
    DWORD e = t.error();
    if (e == 0) e = Exec(db, kSchema);
    if (e == 0 && found < kSchemaVersion) e = Exec(db, "PRAGMA user_version = 1");
    if (e == 0) e = Seed(db);
    if (e == 0) e = t.Commit();
    if (e != 0 && found == 0) {
      st.failure = e;
      sqlite3_close_v2(db);
      return nullptr;
    }
  } else if (found == 0) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  st.db = db;
  ++st.generation;
  return db;
}

// One registry call: the store locked and opened.
class Session {
 public:
  Session() : st_(TheStore()), guard_(st_.lock) { db_ = OpenDb(st_); }
  sqlite3* db() const { return db_; }
  Store& store() { return st_; }
  // The error that changes answer: the store's failure when there is none.
  DWORD Missing() const { return st_.failure; }

 private:
  Store& st_;
  std::unique_lock<std::mutex> guard_;
  sqlite3* db_;
};

bool IsPredefined(HKEY key) {
  return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_USERS ||
         key == HKEY_CLASSES_ROOT;
}

DWORD MapAccess(REGSAM access) {
  if (access & GENERIC_ALL) access |= KEY_ALL_ACCESS;
  if (access & GENERIC_READ) access |= KEY_READ;
  if (access & GENERIC_WRITE) access |= KEY_WRITE;
  if (access & GENERIC_EXECUTE) access |= KEY_EXECUTE;
  return access & 0xFFFF;
}

// The key a handle names and what the handle may do; 0 with id 0 when the store is missing.
DWORD Resolve(Session& s, HKEY key, std::int64_t& id, DWORD& access) {
  id = 0;
  access = 0;
  if (IsPredefined(key)) {
    access = KEY_ALL_ACCESS & 0xFFFF;
    if (s.db() == nullptr) return ERROR_SUCCESS;
    if (key == HKEY_LOCAL_MACHINE) id = kMachine;
    else if (key == HKEY_CURRENT_USER) id = kUser;
    else if (key == HKEY_USERS) id = kUsers;
    else {
      std::vector<std::string> parts;
      SplitKeyPath(kClasses, parts);
      DWORD e;
      id = FindPath(s.db(), kMachine, parts, e);
      if (e != 0) return e;
    }
    return ERROR_SUCCESS;
  }
  Ref<KeyObject> k(AcquireObject(reinterpret_cast<HANDLE>(key), Kind::Key));
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->generation != s.store().generation || s.db() == nullptr) return ERROR_KEY_DELETED;
  Stmt q(s.db(), "SELECT 1 FROM keys WHERE id = ?1");
  q.Bind(1, k->id);
  if (!q.Row()) return q.error() != 0 ? q.error() : ERROR_KEY_DELETED;
  id = k->id;
  access = k->access;
  return ERROR_SUCCESS;
}

DWORD NewHandle(Session& s, std::int64_t id, REGSAM access, HKEY* result) {
  auto* k = new KeyObject();
  k->id = id;
  k->access = MapAccess(access);
  k->generation = s.store().generation;
  HANDLE h = RegisterObject(k);
  if (h == nullptr) return ERROR_TOO_MANY_OPEN_FILES;
  *result = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR name) { return name != nullptr ? std::string(name) : std::string(); }

// Copies a name into a caller's buffer of *size characters; *size becomes its length.
DWORD CopyName(const std::string& name, LPSTR buffer, DWORD* size) {
  if (size == nullptr || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) {
    *size = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies value data: with data null only the size; too small a buffer: ERROR_MORE_DATA.
DWORD CopyData(const std::string& value, BYTE* data, DWORD* size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(value.size());
  if (data == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, value.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace platform::posix

namespace platform {

using namespace posix;

void SetRegistryStore(const std::string& hostPath) {
  std::lock_guard<std::mutex> g(State().lock);
  State().registryStore = Absolute(hostPath);
}

std::string RegistryStore() {
  bool isDefault;
  return ConfiguredPath(isDefault);
}

std::string ProgramFilesFolder() {
  std::string given = Env("ZK_PROGRAM_FILES");
  if (!given.empty()) {
    given = Absolute(given);
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    return given;
  }
  std::string data = UserFolder("XDG_DATA_HOME", "/.local/share");
  return data.empty() ? std::string() : data + "/zkcomponents/Program Files";
}

}  // namespace platform

namespace win {

using namespace platform::posix;

namespace {

// The id of an existing key below an open one.
DWORD FindSubKey(Session& s, HKEY key, LPCSTR subKey, std::int64_t& id) {
  std::vector<std::string> parts;
  if (DWORD e = SplitKeyPath(subKey, parts)) return e;
  std::int64_t base;
  DWORD rights;
  if (DWORD e = Resolve(s, key, base, rights)) return e;
  if (base == 0) return ERROR_FILE_NOT_FOUND;
  DWORD e;
  id = FindPath(s.db(), base, parts, e);
  if (e != 0) return e;
  return id == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Session s;
  std::int64_t id;
  if (DWORD e = FindSubKey(s, key, subKey, id)) return e;
  return NewHandle(s, id, access, result);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/,
                        DWORD /*options*/, REGSAM access, void* /*security*/, HKEY* result,
                        DWORD* disposition) {
  if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> parts;
  if (DWORD e = SplitKeyPath(subKey, parts)) return e;
  Session s;
  std::int64_t base;
  DWORD rights;
  if (DWORD e = Resolve(s, key, base, rights)) return e;
  if (base == 0) return s.db() == nullptr ? s.Missing() : ERROR_FILE_NOT_FOUND;
  DWORD e;
  std::int64_t id = FindPath(s.db(), base, parts, e);
  if (e != 0) return e;
  bool created = false;
  if (id == 0) {
    if (!(rights & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    Transaction t(s.db());
    if ((e = t.error()) != 0) return e;
    id = MakePath(s.db(), base, parts, created, e);
    if (e == 0) e = t.Commit();
    if (e != 0) return e;
  }
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return NewHandle(s, id, access, result);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  return RegCreateKeyExA(key, subKey != nullptr ? subKey : "", 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return CloseObject(reinterpret_cast<HANDLE>(key), Kind::Key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY key) {
  Session s;
  std::int64_t id;
  DWORD rights;
  return Resolve(s, key, id, rights);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                         DWORD* size) {
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (id == 0) return ERROR_FILE_NOT_FOUND;
  Stmt q(s.db(), "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
  q.Bind(1, id).Bind(2, Fold(ValueName(name)));
  if (!q.Row()) return q.error() != 0 ? q.error() : ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = static_cast<DWORD>(q.Int(0));
  return CopyData(q.Blob(1), data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD size) {
  const std::string n = ValueName(name);
  if (n.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  if (data == nullptr && size != 0) return ERROR_NOACCESS;
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (id == 0) return s.Missing();
  Transaction t(s.db());
  if (DWORD e = t.error()) return e;
  if (DWORD e = SetValue(s.db(), id, n, type, data, size)) return e;
  return t.Commit();
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (id == 0) return ERROR_FILE_NOT_FOUND;
  Transaction t(s.db());
  if (DWORD e = t.error()) return e;
  DWORD e = Stmt(s.db(), "DELETE FROM vals WHERE key = ?1 AND fold = ?2")
                .Bind(1, id)
                .Bind(2, Fold(ValueName(name)))
                .Run();
  if (e != 0) return e;
  if (sqlite3_changes(s.db()) == 0) return ERROR_FILE_NOT_FOUND;
  if ((e = Touch(s.db(), id)) != 0) return e;
  return t.Commit();
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  Session s;
  std::int64_t id;
  DWORD e = FindSubKey(s, key, subKey, id);
  if (e != 0) return e;
  if (id == kMachine || id == kUser || id == kUsers) return ERROR_ACCESS_DENIED;
  Transaction t(s.db());
  if ((e = t.error()) != 0) return e;
  Stmt children(s.db(), "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  children.Bind(1, id);
  if (children.Row()) return ERROR_ACCESS_DENIED;
  if ((e = children.error()) != 0) return e;
  Stmt parentOf(s.db(), "SELECT parent FROM keys WHERE id = ?1");
  parentOf.Bind(1, id);
  std::int64_t parent = parentOf.Row() ? parentOf.Int(0) : 0;
  if ((e = Stmt(s.db(), "DELETE FROM vals WHERE key = ?1").Bind(1, id).Run()) != 0) return e;
  if ((e = Stmt(s.db(), "DELETE FROM keys WHERE id = ?1").Bind(1, id).Run()) != 0) return e;
  if (parent != 0 && (e = Touch(s.db(), parent)) != 0) return e;
  return t.Commit();
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* /*reserved*/,
                      LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (id == 0) return ERROR_NO_MORE_ITEMS;
  Stmt q(s.db(), "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  q.Bind(1, id).Bind(2, static_cast<std::int64_t>(index));
  if (!q.Row()) return q.error() != 0 ? q.error() : ERROR_NO_MORE_ITEMS;
  if (DWORD e = CopyName(q.Blob(0), name, nameSize)) return e;
  if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = '\0';
  if (classSize != nullptr) *classSize = 0;
  if (lastWrite != nullptr) *lastWrite = ToFileTime(static_cast<std::uint64_t>(q.Int(1)));
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  DWORD size = nameSize;
  return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* /*reserved*/,
                      DWORD* type, BYTE* data, DWORD* dataSize) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (id == 0) return ERROR_NO_MORE_ITEMS;
  Stmt q(s.db(), "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  q.Bind(1, id).Bind(2, static_cast<std::int64_t>(index));
  if (!q.Row()) return q.error() != 0 ? q.error() : ERROR_NO_MORE_ITEMS;
  if (DWORD e = CopyName(q.Blob(0), name, nameSize)) return e;
  if (type != nullptr) *type = static_cast<DWORD>(q.Int(1));
  return CopyData(q.Blob(2), data, dataSize);
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classSize, DWORD* /*reserved*/,
                         DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                         DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                         DWORD* securityDescriptor, FILETIME* lastWrite) {
  Session s;
  std::int64_t id;
  DWORD rights;
  if (DWORD e = Resolve(s, key, id, rights)) return e;
  if (!(rights & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::int64_t keyCount = 0, keyLength = 0, valueCount = 0, nameLength = 0, dataLength = 0,
               written = 0;
  if (id != 0) {
    Stmt k(s.db(), "SELECT count(*), coalesce(max(length(name)), 0) FROM keys WHERE parent = ?1");
    k.Bind(1, id);
    if (!k.Row()) return k.error();
    keyCount = k.Int(0);
    keyLength = k.Int(1);
    Stmt v(s.db(),
           "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0) "
           "FROM vals WHERE key = ?1");
    v.Bind(1, id);
    if (!v.Row()) return v.error();
    valueCount = v.Int(0);
    nameLength = v.Int(1);
    dataLength = v.Int(2);
    Stmt w(s.db(), "SELECT written FROM keys WHERE id = ?1");
    w.Bind(1, id);
    if (w.Row()) written = w.Int(0);
  }
  if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = '\0';
  if (classSize != nullptr) *classSize = 0;
  if (subKeys != nullptr) *subKeys = static_cast<DWORD>(keyCount);
  if (maxSubKeyLength != nullptr) *maxSubKeyLength = static_cast<DWORD>(keyLength);
  if (maxClassLength != nullptr) *maxClassLength = 0;
  if (values != nullptr) *values = static_cast<DWORD>(valueCount);
  if (maxValueNameLength != nullptr) *maxValueNameLength = static_cast<DWORD>(nameLength);
  if (maxValueLength != nullptr) *maxValueLength = static_cast<DWORD>(dataLength);
  if (securityDescriptor != nullptr) *securityDescriptor = 0;
  if (lastWrite != nullptr) *lastWrite = ToFileTime(static_cast<std::uint64_t>(written));
  return ERROR_SUCCESS;
}

}  // namespace win
