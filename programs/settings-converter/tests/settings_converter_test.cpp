// settings-converter under Wine: the 7.0 profile the test writes becomes the 8.0 profile; a
// Cancel at the question changes nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zk_test.h"
#include "zk_win_boxes.h"

namespace {

const std::string kOld = "Software\\Tarvoni\\Duvanta\\7.0\\";
const std::string kNew = "Software\\Tarvoni\\Duvanta\\8.0\\";
const char kQuestion[] =
    "Hiermit werden Ihre Einstellungen vom Duvanta 7 zum Duvanta 8 konvertiert.\n\nAufgrund der "
    "Erweiterungen bei den Dateifiltern und bei den zus\xE4tzlichen Programmen k\xF6nnen diese nicht "
    "\xFC" "bernommen werden.";
const char kDone[] = "Die Konvertierung war erfolgreich.";

void Put(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
}
void PutInt(const std::string& key, const char* name, DWORD v) { Put(key, name, REG_DWORD, &v, sizeof v); }
void PutText(const std::string& key, const char* name, const std::string& v) {
  Put(key, name, REG_SZ, v.c_str(), static_cast<DWORD>(v.size() + 1));
}

// The value's bytes; none when it is missing. type gets its type.
std::vector<unsigned char> Get(const std::string& key, const char* name, DWORD* type = nullptr) {
  std::vector<unsigned char> data(4096);
  DWORD size = static_cast<DWORD>(data.size()), t = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &t, data.data(), &size) !=
      ERROR_SUCCESS)
    return {};
  if (type) *type = t;
  data.resize(size);
  return data;
}
std::string GetText(const std::string& key, const char* name) {
  auto d = Get(key, name);
  return d.empty() ? "<missing>" : std::string(reinterpret_cast<const char*>(d.data()));
}
std::vector<std::uint32_t> Words(const std::vector<unsigned char>& bytes) {
  std::vector<std::uint32_t> w(bytes.size() / 4);
  if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}
std::uint32_t Word(const std::vector<unsigned char>& record, int offset) { return Words(record).at(offset / 4); }

void Clear() {
  SHDeleteKeyA(HKEY_CURRENT_USER, kOld.substr(0, kOld.size() - 1).c_str());
  SHDeleteKeyA(HKEY_CURRENT_USER, kNew.substr(0, kNew.size() - 1).c_str());
}

zktest::BoxedRun Convert(std::vector<int> answers) {
  return zktest::RunPressingBoxes("\"" + (zktest::EnginesDir() / "settings-converter.exe").string() + "\"",
                                  answers);
}

class Converter : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

TEST_F(Converter, CancelLeavesBothProfilesAlone) {
  PutInt(kOld + "Settings", "AlwaysOnTop", 1);
  zktest::BoxedRun r = Convert({IDCANCEL});
  EXPECT_EQ(r.boxes, std::vector<std::string>{kQuestion});
  HKEY k;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kNew.substr(0, kNew.size() - 1).c_str(), 0, KEY_READ, &k),
            ERROR_SUCCESS);
  EXPECT_EQ(Word(Get(kOld + "Settings", "AlwaysOnTop"), 0), 1u);
}

TEST_F(Converter, AMissingOldProfileGivesTheDefaults) {
  zktest::BoxedRun r = Convert({IDOK});
  EXPECT_EQ(r.boxes, (std::vector<std::string>{kQuestion, kDone}));
  DWORD type = 0;
  auto common = Get(kNew + "Settings", "Common", &type);
  ASSERT_EQ(common.size(), 292u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  std::vector<std::uint32_t> want(73, 0);
  for (auto [offset, value] : {std::pair{4, 160u}, {160, 1u}, {164, 1u}, {168, 1u}, {172, 1u}, {204, 500u},
                               {228, 10u}, {256, 1u}, {28, 1u}, {36, 1u}, {64, 1u}, {68, 1u}, {72, 1u},
                               {96, 1u}, {124, 1u}, {128, 1u}, {200, 1u}})
    want[offset / 4] = value;
  EXPECT_EQ(Words(common), want);
  auto view = Get(kNew + "Settings", "View");
  ASSERT_EQ(view.size(), 352u);
  EXPECT_EQ(Word(view, 36), 0xFFFFFFFFu);
  EXPECT_EQ(Word(view, 220), 2000u);
  EXPECT_EQ(Word(view, 308), 0xFF0000u);
  EXPECT_EQ(Word(view, 288), GetSysColor(COLOR_WINDOW));
  auto nc = Get(kNew + "Settings", "NCMode");
  ASSERT_EQ(nc.size(), 184u);
  EXPECT_EQ(Word(nc, 0), 0u);
  EXPECT_EQ(Word(nc, 24), 0x800000u);
  EXPECT_EQ(Word(nc, 68), 0u);
  EXPECT_EQ(Word(nc, 112), 1u);
  EXPECT_EQ(GetText(kNew + "Settings", "Viewer"), "Vistrel.exe");
  EXPECT_EQ(GetText(kNew + "Settings", "Editor"), "Scrivel.exe");
  EXPECT_EQ(GetText(kNew + "Settings", "Finder"), "");
  // Both panes with every default, the splitter at 50.
  EXPECT_EQ(Word(Get(kNew + "SmartSet", "Splitter"), 0), 50u);
  for (const char* pane : {"LeftFolder", "RightFolder"}) {
    const std::string s = kNew + "SmartSet\\" + pane;
    EXPECT_EQ(Word(Get(s, "ListViewStyle"), 0), 3u) << pane;
    EXPECT_EQ(Word(Get(s, "TreeSplitter"), 0), 35u) << pane;
    EXPECT_EQ(GetText(s, "FolderUNC"), "C:\\") << pane;
    EXPECT_EQ(Words(Get(s, "ColumnWidthUNC")), (std::vector<std::uint32_t>{200, 75, 175, 120, 60})) << pane;
    EXPECT_EQ(Words(Get(s, "ColumnOrderKompra")), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6})) << pane;
    // The network neighbourhood as an item-ID list with its two-byte terminator.
    auto shell = Get(s, "NetworkFolderShell");
    ASSERT_GE(shell.size(), 2u) << pane;
    EXPECT_EQ(shell[shell.size() - 1] | shell[shell.size() - 2], 0) << pane;
  }
}

TEST_F(Converter, OldValuesAreCarriedOver) {
  PutInt(kOld + "Settings", "AlwaysOnTop", 1);
  PutInt(kOld + "Settings\\Common", "NCSelectMode", 1);
  PutInt(kOld + "Settings\\Common", "CloseOnF10", 1);
  PutInt(kOld + "Settings\\View", "TimerFileChange", 500);
  PutInt(kOld + "Settings\\Colors", "ClrCompressed", 0x123456);
  PutText(kOld + "Settings\\Programs", "Viewer", "C:\\Tools\\view.exe");
  // The folder menu: the old entries are taken by index; an entry of 8.0 goes.
  for (auto [sub, text] : {std::pair{"000", "Eins"}, {"001", "Zwei"}}) {
    PutText(kOld + "Settings\\FolderMenu\\" + sub, "Description", text);
    PutText(kOld + "Settings\\FolderMenu\\" + sub, "Folder", std::string("C:\\") + text);
  }
  PutText(kNew + "Settings\\FolderMenu\\005", "Description", "alt");
  // Panes: a column block of the wrong size is ignored; a network folder by name has no item.
  const std::string left = kOld + "SmartSet\\LeftFolder", right = kOld + "SmartSet\\RightFolder";
  const std::uint32_t three[] = {1, 2, 3};
  Put(left, "ColumnWidthFtp", REG_BINARY, three, sizeof three);
  const std::uint32_t order[] = {4, 3, 2, 1, 0};
  Put(left, "ColumnOrderUNC", REG_BINARY, order, sizeof order);
  PutText(left, "FolderUNC", "D:\\Daten");
  PutInt(right, "NetworkFolderType", 1);
  PutText(right, "NetworkFolderUNC", "\\\\server\\share");
  PutInt(kOld + "SmartSet", "Splitter", 30);

  zktest::BoxedRun r = Convert({IDOK});
  EXPECT_EQ(r.boxes, (std::vector<std::string>{kQuestion, kDone}));
  auto common = Get(kNew + "Settings", "Common");
  EXPECT_EQ(Word(common, 40), 1u);
  auto view = Get(kNew + "Settings", "View");
  EXPECT_EQ(Word(view, 112), 0u);  // GridLines
  EXPECT_EQ(Word(view, 116), 1u);  // FullRowSelect
  EXPECT_EQ(Word(view, 176), 0u);  // DisplayGhosted
  EXPECT_EQ(Word(view, 220), 500u);
  EXPECT_EQ(Word(view, 308), 0x123456u);
  auto nc = Get(kNew + "Settings", "NCMode");
  EXPECT_EQ(Word(nc, 0), 1u);
  EXPECT_EQ(Word(nc, 68), 1u);
  EXPECT_EQ(Word(nc, 108), 1u);
  EXPECT_EQ(Word(nc, 112), 2u);
  EXPECT_EQ(GetText(kNew + "Settings", "Viewer"), "C:\\Tools\\view.exe");
  EXPECT_EQ(GetText(kNew + "Settings\\FolderMenu\\000", "Description"), "Eins");
  EXPECT_EQ(GetText(kNew + "Settings\\FolderMenu\\001", "Folder"), "C:\\Zwei");
  EXPECT_EQ(GetText(kNew + "Settings\\FolderMenu\\005", "Description"), "<missing>");
  const std::string newLeft = kNew + "SmartSet\\LeftFolder", newRight = kNew + "SmartSet\\RightFolder";
  EXPECT_EQ(Words(Get(newLeft, "ColumnWidthFtp")), (std::vector<std::uint32_t>{200, 175, 75, 120}));
  EXPECT_EQ(Words(Get(newLeft, "ColumnOrderUNC")), (std::vector<std::uint32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(GetText(newLeft, "FolderUNC"), "D:\\Daten");
  EXPECT_EQ(Word(Get(newRight, "NetworkFolderType"), 0), 1u);
  EXPECT_EQ(GetText(newRight, "NetworkFolderUNC"), "\\\\server\\share");
  EXPECT_TRUE(Get(newRight, "NetworkFolderShell").empty());
  EXPECT_EQ(Word(Get(kNew + "SmartSet", "Splitter"), 0), 30u);
}

}  // namespace
