// The exports of the engine interface that only archive engines carry.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "frame/frame.h"
#include "frame_internal.h"

using namespace frame;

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

namespace {

void OpenArcFile(const char* path);

}  // namespace

void FrameInitArcFile(const char* path) {
  OpenArcFile(path);
  NoteOpenedArchive(Status() == kStatusOk && !Arc().newArchive ? Arc().archivePath : nullptr);
}

namespace {

// A change of an open archive holds its claim from its start to its end.
template <class Change>
void RunChange(Change&& change) {
  ArchiveClaim claim;
  if (!Arc().newArchive && Arc().archivePath[0] && !claim.Take(Arc().archivePath)) return;
  change();
}

void OpenArcFile(const char* path) {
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

}  // namespace

void FrameCreateArcFile(const char* path) {
  if (!path) path = "";
  NoteOpenedArchive(nullptr);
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
  NoteOpenedArchive(nullptr);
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
  ForgetOutputPaths();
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
  Arc().skippedSources = 0;
  ZK_OVERRIDE(CompressFileMaskListArc, masks);
  if (Def().compress) return RunChange([&] { Def().compress(masks); });
  StubStatus();
}

ZK_EXPORT void DeleteFileMaskListArc(FileMaskList* masks) {
  ZK_OVERRIDE(DeleteFileMaskListArc, masks);
  if (Def().deleteFiles) return RunChange([&] { Def().deleteFiles(masks); });
  StubStatus();
}

ZK_EXPORT void CreateDirectoryArc(const char* folder) {
  ZK_OVERRIDE(CreateDirectoryArc, folder);
  if (Def().createDirectory) return RunChange([&] { Def().createDirectory(folder); });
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
  if (Def().setMainComment) return RunChange([&] { Def().setMainComment(comment); });
  StubStatus();
}

ZK_EXPORT void SetFileCommentsArc(FileMaskList* masks, const ArcComment* comment) {
  ZK_OVERRIDE(SetFileCommentsArc, masks, comment);
  if (Def().setFileComments) return RunChange([&] { Def().setFileComments(masks, comment); });
  StubStatus();
}

ZK_EXPORT void CreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* sfx) {
  ZK_OVERRIDE(CreateArcSfx2, target, masks, sfx);
  if (Def().createSfx) return Def().createSfx(target, masks, sfx);
  if (Def().sfxKind) return FrameCreateArcSfx2(target, masks, sfx);
  StubStatus();
}

ZK_EXPORT void CreateExeArc(const char* target, const SfxParams* sfx) {
  ZK_OVERRIDE(CreateExeArc, target, sfx);
  if (Def().createExe) return Def().createExe(target, sfx);
  if (Def().sfxKind) return FrameCreateExeArc(target, sfx);
  StubStatus();
}

ZK_EXPORT void BuildUnDamagedArc(const char* target, ArcFileList* saved, ArcFileList* lost) {
  ZK_OVERRIDE(BuildUnDamagedArc, target, saved, lost);
  if (Def().buildUnDamaged) return Def().buildUnDamaged(target, saved, lost);
  StubStatus();
}

ZK_EXPORT void AddDamageShieldrxArc(void) {
  ZK_OVERRIDE(AddDamageShieldrxArc);
  if (Def().addDamageShield) return RunChange([&] { Def().addDamageShield(); });
  StubStatus();
}

ZK_EXPORT void StripDamageShieldrxArc(void) {
  ZK_OVERRIDE(StripDamageShieldrxArc);
  if (Def().stripDamageShield) return RunChange([&] { Def().stripDamageShield(); });
  StubStatus();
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

// Every export of the list must be defined (here or in exports_common.cpp) with its exact type.
#define ZK_CHECK_EXPORT(ret, name, params) \
  static_assert(std::is_same_v<decltype(&::name), ret(*) params>, #name);
ZK_ENGINE_EXPORTS(ZK_CHECK_EXPORT)
#undef ZK_CHECK_EXPORT
