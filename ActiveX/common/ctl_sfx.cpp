#include "ctl_sfx.h"

#include <cstring>

std::string CtlExtensionOf(const char* path) {
  if (!path) return std::string();
  return TvoPathFindExtension(path);
}

std::string CtlSfxNameOf(const char* archive) {
  char name[kTvoMaxPath] = {};
  if (!archive || std::strlen(archive) > 259) return std::string();
  std::strcpy(name, archive);
  TvoPathRemoveExtension(name);
  if (std::strlen(name) + 4 > 259) return std::string();
  std::strcat(name, ".exe");
  return name;
}

namespace {

template <std::size_t N>
void Slot(char (&slot)[N], const std::string& text) {
  CtlCopyText(slot, text.c_str(), static_cast<int>(N) - 1);
}

}  // namespace

void CtlFillSfxParams(const CtlSfxSettings& s, SfxParams& p) {
  std::memset(&p, 0, sizeof p);
  p.type = s.type;
  p.system = s.system + 1;
  p.volumeSize = s.volumeCode;
  p.language = s.language;
  Slot(p.hintTitle, s.hintTitle);
  Slot(p.hintText, s.hintMsg);
  p.hintButtons = s.hintBtn;
  Slot(p.aboutText, s.infoAboutMsg);
  Slot(p.targetFolder, s.folder);
  Slot(p.command, s.command);
  p.overwrite = s.overwriteWithoutPrompt;
  p.autoExtract = s.autoExtract;
  Slot(p.installMessage, s.installMsg);
  Slot(p.installCommand, s.installCmd);
  Slot(p.installWaitModule, s.installWaitFor);
}
