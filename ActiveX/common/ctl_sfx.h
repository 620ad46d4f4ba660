// Names and self-extractor settings shared by the archiver and the encryption control.
// Window-free.
#pragma once
#include <string>

#include "ctl_base.h"
#include "frame/engine_api.h"

// The extension of a path's last component with its dot; empty when there is none.
std::string CtlExtensionOf(const char* path);

// The self-extractor's name for an archive: its extension (when it has one) cut at its dot
// and ".exe" appended; empty when the result would not fit 259 characters.
std::string CtlSfxNameOf(const char* archive);

// The self-extractor settings as the controls keep them.
struct CtlSfxSettings {
  int type = 0;
  int system = 2;
  int volumeCode = 0;
  int language = 0;
  std::string hintTitle, hintMsg;
  int hintBtn = 0;
  std::string infoAboutMsg, folder, command;
  int overwriteWithoutPrompt = 0;
  int autoExtract = 0;
  std::string installMsg, installCmd, installWaitFor;
};
// The engine's record, zeroed and filled (system + 1: Win32 gives 3); a text longer than its
// slot is cut to 255 bytes.
void CtlFillSfxParams(const CtlSfxSettings& settings, SfxParams& params);
