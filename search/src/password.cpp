#include "password.h"

#include <algorithm>
#include <cstring>

#include "filter.h"
#include "platform/control.h"
#include "platform/win_codepage.h"

namespace search {

namespace {

struct Lines {
  const char* first;
  const char* second;
};

// [header dialog][German]; the same texts as the dialog resources.
constexpr Lines kLines[2][2] = {
    {{"Access to the archive %s is only possible with a password.",
      "Please type in the correct password to extract the file %s from the archive."},
     {"Der Zugriff auf das Archiv %s ist nur mit einem Passwort m\xF6glich.",
      "Bitte geben Sie das korrekte Passwort ein, um die Datei %s zu entpacken."}},
    {{"The file header of the file %s is encrypted.",
      "Please type in the correct password to open the file."},
     {"Der Dateikopf der Datei %s ist mit einem Passwort verscl\xFCsselt.",
      "Bitte geben Sie das korrekte Passwort ein, um die Datei zu \xF6"
      "ffnen."}}};
constexpr const char* kCaption = "Passwort-Abfrage";

std::string PutName(const char* text, const std::string& name) {
  std::string s = text;
  const std::size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, name);
  return s;
}

void Clear(char* buffer, std::size_t size) {
  volatile char* p = buffer;
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

bool Ask(bool header, void* owner, const char* archivePath, const char* entryName, char* out,
         std::size_t outSize) {
  char typed[272] = {};
  bool confirmed;
  if (platform::HasPromptHandler()) {
    const bool german = (win::GetUserDefaultUILanguage() & 0x3FF) == 0x07;
    const PasswordTexts t = FormatPasswordTexts(header, german, archivePath, entryName);
    const std::string question = t.first + "\n" + t.second;
    confirmed = platform::Prompt(t.caption.c_str(), question.c_str(), true, typed, sizeof typed);
  } else {
    confirmed = detail::ShowPasswordDialog(header, owner, archivePath, entryName, typed,
                                           sizeof typed) == 1;
  }
  if (confirmed && out != nullptr && outSize > 0) {
    const std::size_t n =
        std::min({strnlen(typed, sizeof typed), kPasswordMax, outSize - 1});
    std::memcpy(out, typed, n);
    out[n] = '\0';
  }
  Clear(typed, sizeof typed);
  return confirmed && out != nullptr && outSize > 0;
}

}  // namespace

std::string FileNamePart(const char* path) {
  std::string name, extension;
  SplitName(path ? path : "", name, extension);
  return name + extension;
}

PasswordTexts FormatPasswordTexts(bool header, bool german, const char* archivePath,
                                  const char* entryName) {
  const Lines& l = kLines[header ? 1 : 0][german ? 1 : 0];
  PasswordTexts t;
  t.caption = kCaption;
  t.first = PutName(l.first, FileNamePart(archivePath));
  t.second = header ? std::string(l.second) : PutName(l.second, FileNamePart(entryName));
  return t;
}

bool AskArchivePassword(void* owner, const char* archivePath, const char* entryName, char* out,
                        std::size_t outSize) {
  return Ask(false, owner, archivePath, entryName, out, outSize);
}

bool AskHeaderPassword(void* owner, const char* containerPath, const char* name, char* out,
                       std::size_t outSize) {
  return Ask(true, owner, containerPath, name, out, outSize);
}

#ifndef _WIN32
namespace detail {

// No windows here: the question is refused as Cancel does.
int ShowPasswordDialog(bool, void*, const char*, const char*, char*, std::size_t) { return -1; }

}  // namespace detail
#endif

}  // namespace search
