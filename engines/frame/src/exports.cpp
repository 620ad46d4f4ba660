// The 45 exports of the engine interface.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "frame/frame.h"
#include "frame_internal.h"

using namespace frame;

#define ZK_OVERRIDE(name, ...) \
  if (Def().overrides.name) return Def().overrides.name(__VA_ARGS__)

namespace frame {

namespace {

bool IsFamilyA() { return Def().family == Family::A; }

int VersionIndex(int version) {
  const EngineDef& d = Def();
  for (int i = 0; i < d.versionCount && i < 2; ++i)
    if (d.versions[i] == version) return i;
  return -1;
}

void StoreSettingsWords(int index, const ArcerDesc* desc) {
  if (!desc) return;
  for (int w = 6; w <= 9; ++w) State().arcerSettings[index].word[w] = desc->word[w];
}

void DefaultOpen(const char* path) {
  if (!FileExists(path)) {
    SetStatus(kStatusNotFound);
    Arc().newArchive = true;
    return;
  }
  StoreArchivePath(path);
}

void StubStatus() { SetStatus(kStatusNotSupported); }

}  // namespace

void FrameInitArcFile(const char* path) {
  if (!path) path = "";
  const EngineDef& d = Def();
  SetStatus(kStatusOk);
  ResetArcState();
  if (d.family == Family::B) Settings().relativePath[0] = '\0';
  ResetArcerSettings();
  ResetExtraInfo();
  if (std::strlen(path) > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    return;
  }
  if (d.family == Family::A) {
    if (!FileExists(path)) {
      SetStatus(kStatusNotFound);
      Arc().newArchive = true;
      return;
    }
    if (d.openArchive)
      d.openArchive(path);
    else
      StoreArchivePath(path);
    return;
  }
  if (d.openArchive)
    d.openArchive(path);
  else
    DefaultOpen(path);
}

void FrameCreateArcFile(const char* path) {
  if (!path) path = "";
  const EngineDef& d = Def();
  SetStatus(kStatusOk);
  if (d.family == Family::A) {
    FrameInitArcFile(path);
    if (FileExists(path)) {
      ResetEngineState();
      SetStatus(kStatusAccessDenied);
      return;
    }
  } else {
    if (d.family == Family::B) {
      ResetArcState();
      Settings().relativePath[0] = '\0';
      ResetArcerSettings();
      ResetExtraInfo();
    }
    if (PathExists(path)) {
      Arc().archivePath[0] = '\0';
      Arc().newArchive = false;
      SetStatus(kStatusAccessDenied);
      return;
    }
  }
  if (std::strlen(path) > kMaxPath) {
    SetStatus(kStatusCannotCreate);
    Arc().newArchive = false;
    return;
  }
  SetStatus(kStatusOk);
  StoreArchivePath(path);
  Arc().newArchive = true;
  if (d.createArchive) d.createArchive(path);
}

void FrameDoneArcFile() {
  const EngineDef& d = Def();
  if (d.family == Family::A) {
    SetStatus(kStatusOk);
    if (d.doneArchive) d.doneArchive();
    ResetEngineState();  // frees the window and the main comment, closes open handles
    ZeroArcerSettings();
    return;
  }
  if (d.doneArchive) d.doneArchive();
  Arc().archivePath[0] = '\0';
  Arc().newArchive = false;
  if (d.family == Family::C) SetStatus(kStatusOk);
}

void FrameBuildArcFileList(ArcFileList* list, FileMaskList* masks) {
  const EngineDef& d = Def();
  if (!list) return;
  list->count = 0;
  list->first = nullptr;
  list->last = nullptr;
  if (!d.buildEntryList) {
    StubStatus();
    return;
  }
  d.buildEntryList(list, masks);
  if (d.family == Family::A) {
    if (!Arc().summaryRequest) return;
    if (d.buildSummary)
      d.buildSummary(list);
    else
      BuildExtraInfo(list);
    Arc().summaryBuilt = true;
  } else if (d.buildSummary) {
    d.buildSummary(list);
    Arc().summaryBuilt = true;
  }
}

}  // namespace frame

// ---------------------------------------------------------------------------------------------

ZK_EXPORT ArchiveStatus GetArchiveStatus(void) {
  ZK_OVERRIDE(GetArchiveStatus);
  return Status();
}

ZK_EXPORT ArchiveStatus SetArchiveStatus(int status) {
  ZK_OVERRIDE(SetArchiveStatus, status);
  SetStatus(static_cast<ArchiveStatus>(status & 0xFFFF));
  return Status();
}

ZK_EXPORT void InitArcFile(const char* path) {
  ZK_OVERRIDE(InitArcFile, path);
  FrameInitArcFile(path);
}

ZK_EXPORT void CreateArcFile(const char* path) {
  ZK_OVERRIDE(CreateArcFile, path);
  FrameCreateArcFile(path);
}

ZK_EXPORT void DoneArcFile(void) {
  ZK_OVERRIDE(DoneArcFile);
  FrameDoneArcFile();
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

ZK_EXPORT ArcFileList* InitArcFileList(ArcFileList* list) {
  ZK_OVERRIDE(InitArcFileList, list);
  if (list) {
    list->count = 0;
    list->first = list->last = nullptr;
  }
  return list;
}

ZK_EXPORT void BuildArcFileList(ArcFileList* list, FileMaskList* masks) {
  ZK_OVERRIDE(BuildArcFileList, list, masks);
  FrameBuildArcFileList(list, masks);
}

ZK_EXPORT void DoneArcFileList(ArcFileList* list) {
  ZK_OVERRIDE(DoneArcFileList, list);
  FreeEntryList(list);
}

ZK_EXPORT void GetExtraInfoArc(ArcExtraInfo* out) {
  ZK_OVERRIDE(GetExtraInfoArc, out);
  const EngineDef& d = Def();
  if (d.getExtraInfo) return d.getExtraInfo(out);
  if (IsFamilyA() && !Arc().summaryBuilt) {
    Arc().summaryRequest = true;
    Arc().loadEntryComments = true;
    ArcFileList list{};
    FileMaskList masks{};
    if (!AddFileMaskNode("*.*", &masks, 0)) {
      Arc().summaryRequest = false;
      return;
    }
    FrameBuildArcFileList(&list, &masks);
    Arc().summaryRequest = false;
    FreeEntryList(&list);
    FreeMaskList(&masks);
    if (Status() != kStatusOk) return;
  }
  if (out) std::memcpy(out, &Arc().summary, sizeof(ArcExtraInfo));
}

ZK_EXPORT int SetExtraFeaturesArc(const ArcExtraFeatures* features) {
  ZK_OVERRIDE(SetExtraFeaturesArc, features);
  if (!IsFamilyA()) {
    StubStatus();
    return 0;
  }
  if (!features) return 1;
  Arc().features = *features;
  if (features->word[1] == 1) Arc().loadEntryComments = true;
  return 1;
}

ZK_EXPORT void ExtractFileMaskListArc(FileMaskList* masks) {
  ZK_OVERRIDE(ExtractFileMaskListArc, masks);
  if (Def().extract) return Def().extract(masks);
  StubStatus();
}

ZK_EXPORT void TestArc(void) {
  ZK_OVERRIDE(TestArc);
  if (Def().test) return Def().test();
  StubStatus();
}

ZK_EXPORT void CompressFileMaskListArc(FileMaskList* masks) {
  ZK_OVERRIDE(CompressFileMaskListArc, masks);
  if (Def().compress) return Def().compress(masks);
  StubStatus();
}

ZK_EXPORT void DeleteFileMaskListArc(FileMaskList* masks) {
  ZK_OVERRIDE(DeleteFileMaskListArc, masks);
  if (Def().deleteFiles) return Def().deleteFiles(masks);
  StubStatus();
}

ZK_EXPORT void CreateDirectoryArc(const char* folder) {
  ZK_OVERRIDE(CreateDirectoryArc, folder);
  if (Def().createDirectory) return Def().createDirectory(folder);
  StubStatus();
}

ZK_EXPORT ArcComment* GetMainCommentArc(ArcComment* out) {
  ZK_OVERRIDE(GetMainCommentArc, out);
  if (Def().getMainComment) {
    Def().getMainComment(out);
    return out;
  }
  if (IsFamilyA()) {
    StubStatus();
  } else if (out) {
    out->text = nullptr;
    out->length = 0;
  }
  return out;
}

ZK_EXPORT void SetMainCommentArc(const ArcComment* comment) {
  ZK_OVERRIDE(SetMainCommentArc, comment);
  if (Def().setMainComment) return Def().setMainComment(comment);
  StubStatus();
}

ZK_EXPORT void SetFileCommentsArc(FileMaskList* masks, const ArcComment* comment) {
  ZK_OVERRIDE(SetFileCommentsArc, masks, comment);
  if (Def().setFileComments) return Def().setFileComments(masks, comment);
  StubStatus();
}

ZK_EXPORT void CreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* sfx) {
  ZK_OVERRIDE(CreateArcSfx2, target, masks, sfx);
  if (Def().createSfx) return Def().createSfx(target, masks, sfx);
  StubStatus();
}

ZK_EXPORT void CreateExeArc(const char* target, const SfxParams* sfx) {
  ZK_OVERRIDE(CreateExeArc, target, sfx);
  if (Def().createExe) return Def().createExe(target, sfx);
  StubStatus();
}

ZK_EXPORT void BuildUnDamagedArc(const char* target, ArcFileList* saved, ArcFileList* lost) {
  ZK_OVERRIDE(BuildUnDamagedArc, target, saved, lost);
  if (Def().buildUnDamaged) return Def().buildUnDamaged(target, saved, lost);
  StubStatus();
}

ZK_EXPORT void AddDamageShieldrxArc(void) {
  ZK_OVERRIDE(AddDamageShieldrxArc);
  if (Def().addDamageShield) return Def().addDamageShield();
  StubStatus();
}

ZK_EXPORT void StripDamageShieldrxArc(void) {
  ZK_OVERRIDE(StripDamageShieldrxArc);
  if (Def().stripDamageShield) return Def().stripDamageShield();
  StubStatus();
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

ZK_EXPORT void SetCryptKey(const char* password) {
  ZK_OVERRIDE(SetCryptKey, password);
  if (!IsFamilyA()) return;
  if (!password || !*password) {
    Arc().encryptOn = false;
    return;
  }
  if (!CopyText(Arc().password, kPasswordSize, password)) {
    SetStatus(kStatusBadPassword);
    return;
  }
  Arc().encryptOn = true;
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

ZK_EXPORT int* GetVersionDesc(int* out) {
  ZK_OVERRIDE(GetVersionDesc, out);
  const EngineDef& d = Def();
  if (out)
    for (int i = 0; i < d.versionCount && i < 2; ++i) out[i] = d.versions[i];
  return out;
}

ZK_EXPORT int GetArcerDesc(ArcerDesc* out) {
  ZK_OVERRIDE(GetArcerDesc, out);
  const EngineDef& d = Def();
  ArcerDesc desc = d.desc[0];
  if (d.descFromArchive) {
    if (Arc().version > 0) desc.word[1] = Arc().version;
    if (Arc().dictionaryKb > 0) desc.word[7] = Arc().dictionaryKb;
    desc.word[8] = 0;
    if (Arc().solid)
      for (int i = 0; i < d.versionCount && i < 2; ++i) State().arcerSettings[i].word[8] = 4;
  }
  if (out) *out = desc;
  return d.arcerDescResult;
}

ZK_EXPORT int GetArcerVerDesc(int version, ArcerDesc* out) {
  ZK_OVERRIDE(GetArcerVerDesc, version, out);
  const EngineDef& d = Def();
  int i = VersionIndex(version);
  if (i < 0) return kStatusBadData;
  ArcerDesc desc = d.desc[i];
  if (d.descFromArchive) {
    desc.word[8] = 0;
    if (i == 0 && Arc().dictionaryKb > 0) desc.word[7] = Arc().dictionaryKb;
    if (Arc().solid) {
      State().arcerSettings[i].word[8] = 4;
      if (i == 0) desc.word[8] = 4;
    }
  }
  if (out) *out = desc;
  return 0;
}

ZK_EXPORT void SetArcerStats(const ArcerDesc* desc) {
  ZK_OVERRIDE(SetArcerStats, desc);
  StoreSettingsWords(0, desc);
}

ZK_EXPORT int SetArcerVerStats(int version, const ArcerDesc* desc) {
  ZK_OVERRIDE(SetArcerVerStats, version, desc);
  int i = VersionIndex(version);
  if (i < 0) return kStatusBadData;
  StoreSettingsWords(i, desc);
  return 0;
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
  if (!IsFamilyA()) return user;
  State().callbacks.cryptKeyUser = user;
  State().callbacks.cryptKey = fn;
  return user;
}

// Every export of the list must be defined above with its exact type.
#define ZK_CHECK_EXPORT(ret, name, params) \
  static_assert(std::is_same_v<decltype(&::name), ret(*) params>, #name);
ZK_ENGINE_EXPORTS(ZK_CHECK_EXPORT)
#undef ZK_CHECK_EXPORT
