#include <cstring>

#include "box.h"
#include "platform/win_crt.h"

namespace sfxbox {

namespace {

void PutWord(std::uint8_t* p, int value) { sfxlayout::Put32(p, static_cast<std::uint32_t>(value)); }

// A text with its terminator into a slot of at most size bytes (texts are made to fit).
void PutText(std::uint8_t* at, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(at, text, n);
  at[n] = 0;
}

// A text of the parameters into B3, with its terminator, only when it is not empty.
void PutParamText(std::uint8_t* b3, std::uint32_t at, const char (&text)[256]) {
  std::size_t n = strnlen(text, sizeof text - 1);
  if (n == 0) return;
  std::memcpy(b3 + at, text, n);
  b3[at + n] = 0;
}

char UpperAZ(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void ChooseTitles(const char* programPath, const Flavour& f, const char** title,
                  const char** titleFormat) {
  *title = f.title;
  *titleFormat = f.titleFormat;
  if (!programPath) return;
  const char* name = programPath;
  for (const char* p = programPath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* want = f.brandProgram;
  while (*name && *want && UpperAZ(*name) == *want) ++name, ++want;
  if (*name == '\0' && *want == '\0') {
    *title = f.brandTitle;
    *titleFormat = f.brandTitleFormat;
  }
}

void BuildTextBlock(std::uint8_t* b1, const Flavour& f, std::int32_t language, const char* title,
                    const char* titleFormat) {
  std::memset(b1, 0, sfxtrailer::kBlock1Size);
  for (std::uint32_t i = 0; i + 4 <= sfxtrailer::kBlock1Size; i += 4) PutWord(b1 + i, win::rand());
  const TextTable& texts = language == 1 ? *f.english : *f.german;
  for (int s = 0; s < sfxlayout::kTitle; ++s)
    PutText(b1 + sfxlayout::kSlots[s].offset, sfxlayout::kSlots[s].size, texts[s]);
  PutText(b1 + sfxlayout::kSlots[sfxlayout::kTitle].offset,
          sfxlayout::kSlots[sfxlayout::kTitle].size, title);
  PutText(b1 + sfxlayout::kSlots[sfxlayout::kTitleFormat].offset,
          sfxlayout::kSlots[sfxlayout::kTitleFormat].size, titleFormat);
}

void BuildStampBlock(std::uint8_t* b2) {
  std::memset(b2, 0, sfxtrailer::kBlock2Size);
  for (std::uint32_t i = 0; i + 4 <= sfxtrailer::kBlock2Size; i += 4) PutWord(b2 + i, win::rand());
  for (std::uint16_t p : sfxtrailer::kChecksumPos) b2[p] = 0;
}

void BuildSettingsBlock(std::uint8_t* b3, const SfxParams& p) {
  using namespace sfxlayout;
  std::memset(b3, 0, sfxtrailer::kBlock3Size);
  PutWord(b3 + kB3Type, p.type);
  PutWord(b3 + kB3Magic, static_cast<int>(kB3MagicValue));
  PutWord(b3 + kB3Overwrite, p.overwrite);
  PutWord(b3 + kB3AutoExtract, p.autoExtract);
  PutParamText(b3, kB3HintTitle, p.hintTitle);
  PutParamText(b3, kB3HintText, p.hintText);
  PutWord(b3 + kB3HintButtons, p.hintButtons);
  PutParamText(b3, kB3AboutText, p.aboutText);
  if (p.type == 0) {
    PutParamText(b3, kB3Folder, p.targetFolder);
    PutParamText(b3, kB3Command, p.command);
  } else {
    PutParamText(b3, kB3Folder, p.installMessage);
    PutParamText(b3, kB3Command, p.installCommand);
  }
  PutParamText(b3, kB3WaitModule, p.installWaitModule);
}

}  // namespace sfxbox
