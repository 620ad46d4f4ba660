// The registry store of the Linux build: its place, its system values, other processes, and
// a store that cannot be had.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "test_util.h"
#include "platform/win_registry.h"
#include "zk_registry.h"

namespace {

using namespace win;

const std::string kPeer = std::string(ZK_TESTMOD_DIR) + "/zkregistry_peer";
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

std::string Read(HKEY root, const char* key, const char* name, LSTATUS* status = nullptr) {
  HKEY k;
  LSTATUS rc = RegOpenKeyExA(root, key, 0, KEY_READ, &k);
  char buffer[600] = {};
  if (rc == 0) {
    DWORD size = sizeof buffer - 1;
    rc = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
  }
  if (status) *status = rc;
  return rc == 0 ? std::string(buffer) : std::string();
}

LSTATUS Write(HKEY root, const char* key, const char* name, const std::string& text) {
  HKEY k;
  LSTATUS rc = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  if (rc != 0) return rc;
  rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
  RegCloseKey(k);
  return rc;
}

// Runs the peer program on the store; its output, or "<failed>".
std::string Peer(const std::string& store, const std::string& args) {
  std::string out = store + ".out";
  int rc = zktest::Run("'" + kPeer + "' '" + store + "' " + args + " > '" + out + "'");
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::remove(out.c_str());
  return rc == 0 ? text : "<failed>";
}

TEST(RegistryStore, SystemValuesAreSeeded) {
  zktest::TempDir dir;
  const std::string store = dir.str() + "/seeded.db";
  ASSERT_EQ(setenv("ZK_PROGRAM_FILES", (dir.str() + "/Programs").c_str(), 1), 0);
  platform::SetRegistryStore(store);
  const std::string programs = Read(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
  const std::string common = Read(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir");
  unsetenv("ZK_PROGRAM_FILES");
  std::string expected = dir.str() + "/Programs";
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(programs, expected);
  EXPECT_EQ(common, expected + "\\Common Files");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WheelScrollLines"), "3");
  // The classes root is a key of the machine root.
  ASSERT_EQ(Write(HKEY_CLASSES_ROOT, ".zk", "", "zkfile"), 0);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\.zk", ""), "zkfile");
  // Private to its user.
  struct stat st;
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A value set by the user is kept; one that comes from the setting follows the setting.
  ASSERT_EQ(Write(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WheelScrollLines", "7"), 0);
  platform::SetRegistryStore("");
  platform::SetRegistryStore(store);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WheelScrollLines"), "7");
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"), expected);
  platform::SetRegistryStore("");
}

TEST(RegistryStore, ValuesWrittenByOneProcessAreReadByAnother) {
  zktest::TempDir dir;
  const std::string store = dir.str() + "/shared.db";
  platform::SetRegistryStore(store);
  ASSERT_EQ(Write(HKEY_CURRENT_USER, "Software\\Zk", "FromTest", "written here"), 0);
  EXPECT_EQ(Peer(store, "get 'Software\\Zk' FromTest"), "written here\n");
  ASSERT_EQ(Peer(store, "set 'Software\\Zk\\Deeper' FromPeer 'written there'"), "");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Zk\\Deeper", "FromPeer"), "written there");

  // Two writers at once: every value arrives.
  const std::string cmd = "'" + kPeer + "' '" + store + "' fill 'Software\\Zk\\Many' ";
  ASSERT_EQ(zktest::Run("(" + cmd + "a 40 & a=$!; " + cmd + "b 40 & b=$!; wait $a && wait $b) >/dev/null"), 0);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zk\\Many", 0, KEY_READ, &k), 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(values, 80u);
  RegCloseKey(k);
  platform::SetRegistryStore("");
}

// Several processes meet a store that is not there yet: each of them makes or finds it and
// writes its values (no process fails while another one is setting the store up).
TEST(RegistryStore, ProcessesThatCreateTheStoreAtOnceAllSucceed) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    zktest::TempDir dir;
    const std::string store = dir.str() + "/fresh.db";
    std::string script = "fail=0; pids=";
    for (int p = 0; p < 6; ++p)
      script += "; '" + kPeer + "' '" + store + "' fill 'Software\\Zk\\First' p" +
                std::to_string(p) + "_ 3 & pids=\"$pids $!\"";
    script += "; for p in $pids; do wait $p || fail=1; done; exit $fail";
    ASSERT_EQ(zktest::Run("(" + script + ") >/dev/null"), 0);
    platform::SetRegistryStore(store);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zk\\First", 0, KEY_READ, &k), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(values, 18u);
    RegCloseKey(k);
    platform::SetRegistryStore("");
  }
}

TEST(RegistryStore, AStoreThatCannotBeHadAnswersAsMissingKeysDo) {
  zktest::TempDir dir;
  const std::string missing = dir.str() + "/no-folder/registry.db";
  const std::string garbage = dir.str() + "/garbage.db";
  const std::string text = "this is no store, and it stays as it is\n";
  ptest::PutFile(garbage, text);
  struct Case {
    std::string store;
    LSTATUS onChange;
  } cases[] = {{missing, ERROR_REGISTRY_IO_FAILED}, {garbage, ERROR_REGISTRY_CORRUPT}};
  for (const Case& c : cases) {
    platform::SetRegistryStore(c.store);
    LSTATUS rc;
    Read(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND) << c.store;
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    char name[32];
    EXPECT_EQ(RegEnumKeyA(HKEY_LOCAL_MACHINE, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(Write(HKEY_CURRENT_USER, "Software\\Zk", "v", "x"), c.onChange) << c.store;
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              c.onChange);
  }
  platform::SetRegistryStore("");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(ptest::GetFile(garbage), text);
}

TEST(RegistryStore, KeysOfAnotherStoreAreGone) {
  zktest::TempDir dir;
  platform::SetRegistryStore(dir.str() + "/one.db");
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zk", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            0);
  platform::SetRegistryStore(dir.str() + "/two.db");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(k), 0);
  EXPECT_EQ(platform::RegistryStore(), dir.str() + "/two.db");
  platform::SetRegistryStore("");
}

}  // namespace
