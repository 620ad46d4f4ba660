// The password dialogs of the Windows build, driven as a person would: texts from the
// resources in both languages, the position over the owner, the ways to refuse, and the
// length of what reaches the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dialog_driver.h"
#include "password.h"

namespace {

using searchtest::DialogDriver;

bool Ask(bool header, void* owner, char* out, std::size_t size) {
  return header ? search::AskHeaderPassword(owner, "C:\\data\\vault.vlr", "C:\\data\\vault.vlr", out, size)
                : search::AskArchivePassword(owner, "C:\\data\\enc.zip", "docs\\needle.txt", out, size);
}

TEST(PasswordDialogs, BuiltFromTheResourcesInBothLanguages) {
  struct Case {
    unsigned short language;
    bool header;
    const char* first;
    const char* second;
  } cases[] = {
      {0x0407, false, "Der Zugriff auf das Archiv enc.zip ist nur mit einem Passwort m\xF6glich.",
       "Bitte geben Sie das korrekte Passwort ein, um die Datei needle.txt zu entpacken."},
      {0x0409, false, "Access to the archive enc.zip is only possible with a password.",
       "Please type in the correct password to extract the file needle.txt from the archive."},
      {0x0407, true, "Der Dateikopf der Datei vault.vlr ist mit einem Passwort verscl\xFCsselt.",
       "Bitte geben Sie das korrekte Passwort ein, um die Datei zu \xF6"
       "ffnen."},
      {0x0409, true, "The file header of the file vault.vlr is encrypted.",
       "Please type in the correct password to open the file."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(searchtest::SetResourceLanguage(c.language)) << std::hex << c.language;
    DialogDriver driver(DialogDriver::Action::Ok, "secret");
    char out[250] = {};
    EXPECT_TRUE(Ask(c.header, nullptr, out, sizeof out));
    EXPECT_STREQ(out, "secret");
    ASSERT_EQ(driver.seen().size(), 1u);
    const auto& s = driver.seen()[0];
    EXPECT_EQ(s.caption, "Passwort-Abfrage");
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.second, c.second);
    // Both languages keep the German label and button.
    EXPECT_EQ(s.label, "&Passwort:");
    EXPECT_EQ(s.ok, "OK");
    EXPECT_EQ(s.cancel, "Abbrechen");
  }
  searchtest::SetResourceLanguage(0x0407);
}

TEST(PasswordDialogs, CancelEscapeAndTheCloseBoxRefuse) {
  for (auto action : {DialogDriver::Action::Cancel, DialogDriver::Action::Escape,
                      DialogDriver::Action::CloseBox}) {
    for (bool header : {false, true}) {
      DialogDriver driver(action, "typed but not confirmed");
      char out[250] = "untouched";
      EXPECT_FALSE(Ask(header, nullptr, out, sizeof out));
      EXPECT_STREQ(out, "untouched");
      EXPECT_EQ(driver.seen().size(), 1u);
    }
  }
}

TEST(PasswordDialogs, ALongPasswordIsCutTo249Characters) {
  std::string typed(249, 'k');
  typed += "0123456789x";  // 260 characters
  DialogDriver driver(DialogDriver::Action::Ok, typed);
  char out[260];
  std::memset(out, 'z', sizeof out);
  ASSERT_TRUE(Ask(false, nullptr, out, sizeof out));
  EXPECT_EQ(std::string(out), typed.substr(0, 249));
}

TEST(PasswordDialogs, CentredOverTheOwnerAndKeptOnTheScreen) {
  int width = 0, height = 0;
  searchtest::ScreenSize(width, height);
  ASSERT_GT(width, 400);
  ASSERT_GT(height, 300);
  struct Case {
    const char* what;
    bool owner;
    int left, top, w, h;
  } cases[] = {
      {"inside the screen", true, 100, 80, 500, 400},
      {"partly off at the top left", true, -350, -250, 400, 300},
      {"partly off at the bottom right", true, width - 80, height - 60, 400, 300},
      {"small owner", true, 300, 300, 40, 30},
      {"no owner", false, 0, 0, width, height},
  };
  for (const Case& c : cases) {
    void* owner = c.owner ? searchtest::MakeTestWindow(c.left, c.top, c.w, c.h) : nullptr;
    DialogDriver driver(DialogDriver::Action::Cancel);
    char out[250] = {};
    Ask(false, owner, out, sizeof out);
    if (owner) searchtest::DestroyTestWindow(owner);
    ASSERT_EQ(driver.seen().size(), 1u) << c.what;
    const auto& s = driver.seen()[0];
    const int dw = s.right - s.left, dh = s.bottom - s.top;
    const int x = std::max(std::min(c.left + (c.w - dw) / 2, width - dw), 0);
    const int y = std::max(std::min(c.top + (c.h - dh) / 2, height - dh), 0);
    EXPECT_EQ(s.left, x) << c.what;
    EXPECT_EQ(s.top, y) << c.what;
    EXPECT_GE(s.left, 0) << c.what;
    EXPECT_GE(s.top, 0) << c.what;
    EXPECT_LE(s.right, width) << c.what;
    EXPECT_LE(s.bottom, height) << c.what;
  }
}

}  // namespace
