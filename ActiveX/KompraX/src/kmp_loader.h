// The archive engine of one control operation: chosen by format code or detected, loaded from
// the control's own folder, each export looked up when it is called, freed at the end.
#pragma once
#include <initializer_list>
#include <string>

#include "ctl_listing.h"
#include "ctl_module.h"
#include "frame/engine_api.h"
#include "kmp_tables.h"

class CKmpEngineLoader {
 public:
  // folder: the control's own folder with its trailing backslash.
  explicit CKmpEngineLoader(std::string folder);
  virtual ~CKmpEngineLoader();
  CKmpEngineLoader(const CKmpEngineLoader&) = delete;
  CKmpEngineLoader& operator=(const CKmpEngineLoader&) = delete;

  // Chooses (format -1: detects) and loads the engine; with readSummary also reads the
  // archive's summary and settings. Answers a control code.
  UINT LoadEngine(const char* archive, int format, bool testAll, bool readSummary);
  UINT ReadSummary();
  UINT ReadEngineInfo();
  // The whole listing into the entries; pump runs once per record. The repair question goes
  // to a message box of the module's texts.
  UINT ListArchive(CCtlListing& listing, const CCtlModule& module, void (*pump)());
  void ReadSettings();
  void WriteSettings(const kmp::CompressionSettings& settings);
  void UnloadEngine();
  bool Loaded() const { return m_module != nullptr; }
  // Every named export is there (an engine that lacks one cannot do the job: 1026).
  bool Has(std::initializer_list<const char*> names) const;

  // The exports, each looked up at the call. Those that set a status answer it (read with
  // GetArchiveStatus); an export the module lacks answers 32769.
  ArchiveStatus Status();
  ArchiveStatus InitArcFile(const char* path);
  ArchiveStatus CreateArcFile(const char* path);
  ArchiveStatus DoneArcFile();
  void InitFileMaskList(FileMaskList* list);
  BOOL AppendFileMask(const char* mask, FileMaskList* list);
  void DoneFileMaskList(FileMaskList* list);
  void InitArcFileList(ArcFileList* list);
  ArchiveStatus BuildArcFileList(ArcFileList* list, FileMaskList* masks);
  void DoneArcFileList(ArcFileList* list);
  void SetOutputPath(const char* folder);
  void SetInputPath(const char* folder);
  void SetRelativePath(const char* prefix);
  void SetCryptKey(const char* password);
  void OptionsOn(std::uint16_t bits);
  bool OptionsAreOn(std::uint16_t bits);
  // The six callbacks with the user pointer (null functions are not registered).
  void SetCallbacks(void* user, SetFileNameProc fileName, SetProgressProc progress, OkToReplaceProc replace,
                    SetCryptKeyProc password, SkipFileProc skip, GetNextDiskProc nextDisk);
  ArchiveStatus CompressFileMaskListArc(FileMaskList* masks);
  ArchiveStatus ExtractFileMaskListArc(FileMaskList* masks);
  ArchiveStatus DeleteFileMaskListArc(FileMaskList* masks);
  ArchiveStatus CreateDirectoryArc(const char* folder);
  ArchiveStatus TestArc();
  ArchiveStatus CreateArcSfx2(const char* target, FileMaskList* masks, const SfxParams* sfx);
  ArchiveStatus CreateExeArc(const char* target, const SfxParams* sfx);
  ArchiveStatus BuildUnDamagedArc(const char* target, ArcFileList* saved, ArcFileList* lost);
  ArchiveStatus AddDamageShieldrxArc();
  ArchiveStatus StripDamageShieldrxArc();
  ArchiveStatus GetMainCommentArc(ArcComment* out);
  ArchiveStatus SetMainCommentArc(const ArcComment* comment);
  ArchiveStatus SetFileCommentsArc(FileMaskList* masks, const ArcComment* comment);
  ArchiveStatus SetExtraFeaturesArc(const ArcExtraFeatures* features);
  ArchiveStatus GetExtraInfoArc(ArcExtraInfo* out);

  std::string m_archive;
  int m_format = kmp::kFormatUnknown;
  ArcExtraInfo m_summary = {};
  kmp::CompressionSettings m_settings = {0, 0, 0, 0};
  int m_recovery = 0;
  bool m_hasComment = false;
  std::string m_comment;
  std::string m_relativePath;
  std::string m_password;

 private:
  template <class Fn>
  Fn Export(const char* name) const;
  std::string m_folder;
  HMODULE m_module = nullptr;
  std::string m_enginePath;
};

// The format code of the engine that opens the archive (by extension first, then, when
// testAll is set, by probing); -1 when none does.
int FindEngineForFile(const std::string& folder, const char* archive, bool testAll);
