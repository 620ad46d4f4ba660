// The exports that every carrier of the frame has, archive engines and the encryption engine
// alike: status word, file-mask lists, option word, paths and the callback setters.
#include <cstring>

#include "frame/frame.h"
#include "frame_internal.h"

using namespace frame;

ZK_EXPORT ArchiveStatus GetArchiveStatus(void) {
  ZK_OVERRIDE(GetArchiveStatus);
  return Status();
}

ZK_EXPORT ArchiveStatus SetArchiveStatus(int status) {
  ZK_OVERRIDE(SetArchiveStatus, status);
  SetStatus(static_cast<ArchiveStatus>(status & 0xFFFF));
  return Status();
}

ZK_EXPORT FileMaskList* InitFileMaskList(FileMaskList* list) {
  ZK_OVERRIDE(InitFileMaskList, list);
  if (list) list->first = list->last = nullptr;
  return list;
}

ZK_EXPORT unsigned char AppendFileMask(const char* mask, FileMaskList* list) {
  ZK_OVERRIDE(AppendFileMask, mask, list);
  return AddFileMaskNode(mask, list, 0) ? 1 : 0;
}

ZK_EXPORT void DoneFileMaskList(FileMaskList* list) {
  ZK_OVERRIDE(DoneFileMaskList, list);
  FreeMaskList(list);
}

ZK_EXPORT void SetOutputPath(const char* folder) {
  ZK_OVERRIDE(SetOutputPath, folder);
  EngineSettings& s = Settings();
  char buf[kPathSize];
  if (AddBackslash(folder ? folder : "", buf)) {
    std::memcpy(s.outputPath, buf, kPathSize);
    s.outputPathRefused = false;
    return;
  }
  // Too long for the field: nothing may be written below a cut name.
  s.outputPath[0] = '\0';
  s.outputPathRefused = true;
  SetStatus(kStatusCannotCreate);
}

ZK_EXPORT int SetInputPath(const char* folder) {
  ZK_OVERRIDE(SetInputPath, folder);
  EngineSettings& s = Settings();
  if (!folder) folder = "";
  std::size_t n = std::strlen(folder);
  if (n > kMaxPath) {
    s.inputPath[0] = '\0';
    SetStatus(kStatusCannotCreate);
    return 0;
  }
  std::memcpy(s.inputPath, folder, n + 1);
  if (n > 3) {
    s.inputPath[n] = '\\';
    s.inputPath[n + 1] = '\0';
  }
  return 0;
}

ZK_EXPORT void SetRelativePath(const char* prefix) {
  ZK_OVERRIDE(SetRelativePath, prefix);
  EngineSettings& s = Settings();
  if (!prefix) prefix = "";
  if (!CopyText(s.relativePath, kPathSize, prefix)) {
    s.relativePath[0] = '\0';
    SetStatus(kStatusCannotCreate);
  }
}

ZK_EXPORT std::uint16_t arOptionsOn(std::uint16_t bits) {
  ZK_OVERRIDE(arOptionsOn, bits);
  EngineSettings& s = Settings();
  s.options = static_cast<std::uint16_t>(s.options | (bits & ~s.lockedOptions));
  return bits;
}

ZK_EXPORT void arOptionsOff(std::uint16_t bits) {
  ZK_OVERRIDE(arOptionsOff, bits);
  EngineSettings& s = Settings();
  s.options = static_cast<std::uint16_t>(s.options & ~(bits & ~s.lockedOptions));
}

ZK_EXPORT unsigned char arOptionsAreOn(std::uint16_t bits) {
  ZK_OVERRIDE(arOptionsAreOn, bits);
  return OptionOn(bits) ? 1 : 0;
}

#define ZK_SETTER(exportName, type, userField, fnField)      \
  ZK_EXPORT void* exportName(void* user, type fn) {          \
    ZK_OVERRIDE(exportName, user, fn);                       \
    State().callbacks.userField = user;                      \
    State().callbacks.fnField = fn;                          \
    return user;                                             \
  }

ZK_SETTER(SetSetFileNameProc, SetFileNameProc, fileNameUser, fileName)
ZK_SETTER(SetSkipFileProc, SkipFileProc, skipUser, skip)
ZK_SETTER(SetSetProgressProc, SetProgressProc, progressUser, progress)
ZK_SETTER(SetOkToReplaceProc, OkToReplaceProc, replaceUser, replace)
ZK_SETTER(SetGetNextDiskProc, GetNextDiskProc, nextDiskUser, nextDisk)
ZK_SETTER(SetSetSfxProgressProc, SetSfxProgressProc, sfxProgressUser, sfxProgress)

ZK_EXPORT void* SetSetCryptKeyProc(void* user, SetCryptKeyProc fn) {
  ZK_OVERRIDE(SetSetCryptKeyProc, user, fn);
  if (Def().family != Family::A) return user;
  State().callbacks.cryptKeyUser = user;
  State().callbacks.cryptKey = fn;
  return user;
}
