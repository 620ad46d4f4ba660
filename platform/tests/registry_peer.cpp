// Another process on a registry store, for the store tests:
//   zkregistry_peer STORE get KEY NAME | set KEY NAME TEXT | fill KEY PREFIX COUNT
// Keys are below HKEY_CURRENT_USER; exits 1 when a call fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/control.h"
#include "platform/win_registry.h"

using namespace win;

namespace {

bool Set(const char* key, const std::string& name, const std::string& text) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0)
    return false;
  LSTATUS rc = RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
  RegCloseKey(k);
  return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  platform::SetRegistryStore(argv[1]);
  const std::string command = argv[2];
  if (command == "get") {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[3], 0, KEY_READ, &k) != 0) return 1;
    char buffer[512] = {};
    DWORD size = sizeof buffer - 1;
    LSTATUS rc = RegQueryValueExA(k, argv[4], nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (rc != 0) return 1;
    std::printf("%s\n", buffer);
    return 0;
  }
  if (command == "set" && argc == 6) return Set(argv[3], argv[4], argv[5]) ? 0 : 1;
  if (command == "fill" && argc == 6) {
    const int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i)
      if (!Set(argv[3], std::string(argv[4]) + std::to_string(i), "value")) return 1;
    return 0;
  }
  return 2;
}
