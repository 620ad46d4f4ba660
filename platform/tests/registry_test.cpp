// The registry calls as components use them; the same cases hold for the store of the Linux
// build and for the system's registry under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win_registry.h"
#include "zk_registry.h"

namespace {

using namespace win;

#ifdef _WIN32
constexpr DWORD kVolatile = REG_OPTION_VOLATILE;  // below the test's volatile stand-in
#else
constexpr DWORD kVolatile = 0;
#endif

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "ZkTest", 0, nullptr, kVolatile, KEY_ALL_ACCESS,
                              nullptr, &base_, nullptr),
              0);
  }
  void TearDown() override {
    if (base_) RegCloseKey(base_);
  }
  HKEY Create(const char* path, DWORD* disposition = nullptr, HKEY parent = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent ? parent : base_, path, 0, nullptr, kVolatile, KEY_ALL_ACCESS,
                              nullptr, &k, disposition),
              0)
        << path;
    return k;
  }
  LSTATUS SetText(HKEY k, const char* name, const std::string& text) {
    return RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }
  std::string Text(HKEY k, const char* name) {
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != 0)
      return "<missing>";
    return std::string(buffer);
  }
  zktest::TestRegistry registry_;
  HKEY base_ = nullptr;
};

TEST_F(RegistryTest, KeysAreMadeAlongThePathAndFoundWithoutRegardToCase) {
  DWORD disposition = 0;
  HKEY k = Create("Alpha\\Beta\\Gamma", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  k = Create("alpha\\BETA\\gamma\\", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);

  struct Case {
    const char* path;
    LSTATUS expected;
  } cases[] = {
      {"Alpha\\Beta\\Gamma", 0},
      {"ALPHA\\beta", 0},
      {"Alpha\\Missing", ERROR_FILE_NOT_FOUND},
      {"", 0},
      {"Alpha\\\\Beta", 0},
      {"Alpha\\Beta\\", 0},
      {"\\Alpha", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    HKEY opened = nullptr;
    LSTATUS rc = RegOpenKeyExA(base_, c.path, 0, KEY_READ, &opened);
    EXPECT_EQ(rc, c.expected) << c.path;
    if (rc == 0) {
      EXPECT_NE(opened, nullptr);
      RegCloseKey(opened);
    } else {
      EXPECT_EQ(opened, nullptr) << c.path;
    }
  }
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  HKEY k = Create("Values");
  const unsigned char dword[] = {0x78, 0x56, 0x34, 0x12};
  const unsigned char binary[] = {0x00, 0xFF, 0x00, 0x80, 0x01};
  const char multi[] = "one\0two\0";
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"Text", REG_SZ, std::string("Gr\xFC\xDF" "e", 6)},
      {"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(dword), 4)},
      {"Blob", REG_BINARY, std::string(reinterpret_cast<const char*>(binary), 5)},
      {"Empty", REG_BINARY, std::string()},
      {"List", REG_MULTI_SZ, std::string(multi, sizeof multi)},
      {"", REG_SZ, std::string("default", 8)},
  };
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                             static_cast<DWORD>(c.bytes.size())),
              0)
        << c.name;
  for (const Case& c : cases) {
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, nullptr, &size), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.bytes.size()) << c.name;
    std::vector<BYTE> data(c.bytes.size() + 4, 0xEE);
    size = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, data.data(), &size), 0) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), size), c.bytes) << c.name;
    if (!c.bytes.empty()) {
      size = static_cast<DWORD>(c.bytes.size() - 1);
      EXPECT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, data.data(), &size), ERROR_MORE_DATA);
      EXPECT_EQ(size, c.bytes.size()) << c.name;
    }
  }
  // Names are found without regard to case; a new value replaces type and data.
  EXPECT_EQ(Text(k, "TEXT"), "Gr\xFC\xDF" "e");
  ASSERT_EQ(SetText(k, "number", "now text"), 0);
  EXPECT_EQ(Text(k, "Number"), "now text");
  EXPECT_EQ(Text(k, nullptr), "default");
  EXPECT_EQ(Text(k, "Missing"), "<missing>");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationOrderAndCounts) {
  HKEY k = Create("Enum");
  for (const char* name : {"gamma", "Alpha", "beta"}) RegCloseKey(Create(name, nullptr, k));
  for (const char* name : {"zeta", "Eta", "theta"}) ASSERT_EQ(SetText(k, name, name), 0);

  std::vector<std::string> keys;
  char name[64];
  DWORD i = 0;
  LSTATUS rc;
  for (; (rc = RegEnumKeyA(k, i, name, sizeof name)) == 0; ++i) keys.push_back(name);
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  std::vector<std::string> values;
  for (i = 0;; ++i) {
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    rc = RegEnumValueA(k, i, name, &nameSize, nullptr, &type, nullptr, &dataSize);
    if (rc != 0) break;
    EXPECT_EQ(nameSize, std::strlen(name));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(dataSize, std::strlen(name) + 1);
    values.push_back(name);
  }
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(values, (std::vector<std::string>{"Eta", "theta", "zeta"}));

  // A name buffer that is too small.
  DWORD small = 3;
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  small = 2;
  DWORD dataSize = 0;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &small, nullptr, nullptr, nullptr, &dataSize), ERROR_MORE_DATA);

  DWORD subKeys = 0, maxKey = 0, values2 = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values2,
                             &maxName, &maxData, nullptr, nullptr),
            0);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxKey, 5u);
  EXPECT_EQ(values2, 3u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_GE(maxData, 6u);  // the system counts the bytes of the text as it keeps it
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeletionAndStaleHandles) {
  HKEY parent = Create("Del");
  HKEY child = Create("Child", nullptr, parent);
  ASSERT_EQ(SetText(child, "v", "x"), 0);
  EXPECT_EQ(RegDeleteValueA(child, "v"), 0);
  EXPECT_EQ(RegDeleteValueA(child, "v"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetText(child, "v", "x"), 0);
  // A key with subkeys stays.
  EXPECT_NE(RegDeleteKeyA(base_, "Del"), 0);
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), 0);
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_FILE_NOT_FOUND);
  // The handle of the deleted key is still a handle, of a key that is gone.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetText(child, "w", "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), 0);
  RegCloseKey(parent);
  EXPECT_EQ(RegDeleteKeyA(base_, "Del"), 0);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExA(base_, "Del", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AccessRightsOfAHandle) {
  RegCloseKey(Create("Rights"));
  HKEY reader = nullptr, writer = nullptr;
  ASSERT_EQ(RegOpenKeyExA(base_, "Rights", 0, KEY_READ, &reader), 0);
  ASSERT_EQ(RegOpenKeyExA(base_, "Rights", 0, KEY_SET_VALUE, &writer), 0);
  EXPECT_EQ(SetText(reader, "v", "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetText(writer, "v", "x"), 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, nullptr, &size), 0);
#ifndef _WIN32
  // Wine does not check this right.
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(reader, "Sub", 0, nullptr, kVolatile, KEY_ALL_ACCESS, nullptr, &sub,
                            nullptr),
            ERROR_ACCESS_DENIED);
#endif
  RegCloseKey(reader);
  RegCloseKey(writer);
  // A handle that was never opened, or is closed already.
  EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

}  // namespace
