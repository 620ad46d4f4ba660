// The password questions of an extraction: dialog 2001 for an encrypted entry, dialog 2002
// for a container whose entry headers are enciphered. A host program that answers questions
// itself (platform/control.h) is asked instead; where no dialog can be shown and no host
// answers, the question is refused as Cancel refuses it.
#pragma once
#include <cstddef>
#include <string>

namespace search {

// The longest password handed to an engine.
constexpr std::size_t kPasswordMax = 249;

// Each copies at most kPasswordMax characters, NUL-terminated, into out (of outSize bytes)
// and answers true when the question was confirmed.
bool AskArchivePassword(void* owner, const char* archivePath, const char* entryName, char* out,
                        std::size_t outSize);
bool AskHeaderPassword(void* owner, const char* containerPath, const char* name, char* out,
                       std::size_t outSize);

// The file name and extension of a path, as the runtime's path splitter gives them.
std::string FileNamePart(const char* path);

// The two lines of a dialog in the user's language, with the names put in.
struct PasswordTexts {
  std::string caption, first, second;
};
PasswordTexts FormatPasswordTexts(bool header, bool german, const char* archivePath,
                                  const char* entryName);

namespace detail {

// The dialog of the Windows build: 1 for OK (the typed text in typed), else the dialog's
// result; -1 where no dialog can be shown.
int ShowPasswordDialog(bool header, void* owner, const char* archivePath, const char* entryName,
                       char* typed, std::size_t typedSize);

}  // namespace detail

}  // namespace search
