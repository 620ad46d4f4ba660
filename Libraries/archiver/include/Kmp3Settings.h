// CKmp3Settings: what the archiver front end remembers between runs. One object, exported as
// data; loaded from HKEY_CURRENT_USER "Software\Tarvoni\SharedData\Kompra 3.1" once on first use
// and written back section by section by the dialog that owns the section.
#pragma once
#include "framework/framework_core.h"

#define KMP3_SETTINGS_KEY "Software\\Tarvoni\\SharedData\\Kompra 3.1"

constexpr int kKmp3FormatCount = 16;

// The default settings of one archive format ("Arcers", one record per format).
struct Kmp3ArcerDefaults {
  int nCompRate;        // KMP3_COMPRATE
  int nMemBlockSize;    // KMP3_MEMBLOCKSIZE
  int bMultimedia;
  int bSolid;
  int nRecoveryData;    // KMP3_RECOVERYDATA
};
static_assert(sizeof(Kmp3ArcerDefaults) == 20);

class CKmp3Settings {
 public:
  CKmp3Settings();
  virtual ~CKmp3Settings();

  // Reads every section once; later calls do nothing. Returns 1.
  BOOL Load();
  void SaveAll();
  void SaveLastPage();
  void SaveDefaults();
  void SaveCompress();
  void SaveExtract();
  void SaveBackup();
  void SaveSplit();
  // Deletes the input histories of the front end (the "History" subkey).
  static void ClearHistory();

  // Sections, each read in Load and written by its Save operation.
  void LoadLastPage();
  void LoadDefaults();
  void LoadCompress();
  void LoadExtract();
  void LoadBackup();
  void LoadSplit();

  int m_nLastPage;
  // "Default"
  int m_bWizard;
  Kmp3ArcerDefaults m_arcers[kKmp3FormatCount];
  int m_nSfxType;
  int m_nSfxLanguage;
  int m_nSfxSystem;
  int m_nSfxVolumeSize;
  CString m_strSfxFolder;
  CString m_strSfxCommand;
  int m_bSfxOverwrite;
  int m_bSfxAutoExtract;
  // "MRU-Compress"
  int m_nFormat;
  int m_bMultiVolume;
  int m_nSelectFilesView;
  int m_bIncludeFolders;
  int m_bRetainFolders;
  int m_nCompRate;
  int m_nMemBlockSize;
  int m_nRecoveryData;
  int m_bMultimedia;
  int m_bSolid;
  int m_bMoveFiles;
  int m_bUseFolderName;
  int m_nMruSfxType;
  int m_nMruSfxLanguage;
  CString m_strSfxHintTitle;
  CString m_strSfxHintMsg;
  int m_nSfxHintBtn;
  CString m_strSfxInfoAboutMsg;
  CString m_strMruSfxFolder;
  CString m_strMruSfxCommand;
  CString m_strSfxInstallMsg;
  CString m_strSfxInstallCmd;
  CString m_strSfxInstallWaitFor;
  int m_nMruSfxSystem;
  int m_nMruSfxVolumeSize;
  int m_bMruSfxOverwrite;
  int m_bMruSfxAutoExtract;
  int m_bSfxShowWarning;
  // "MRU-Extract"
  int m_bPromptOverwrite;
  int m_bCreateFolders;
  // "MRU-Backup"
  CString m_strBackupSet;
  int m_nBackupMethod;
  int m_nBackupFilesView;
  int m_bBackupIncludeFolders;
  // "MRU-Split"
  int m_nSplitSystem;
  int m_nSplitVolumeSize;

  int m_bLoaded;
};
static_assert(sizeof(((CKmp3Settings*)nullptr)->m_arcers) == 320);

// The library's one settings object.
extern CKmp3Settings g_kmp3Settings;
