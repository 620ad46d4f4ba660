#include "Kmp3Settings.h"

#include "KvxSettingsStore.h"

namespace {

constexpr const char kDefaultKey[] = KMP3_SETTINGS_KEY "\\Default";
constexpr const char kCompressKey[] = KMP3_SETTINGS_KEY "\\MRU-Compress";
constexpr const char kExtractKey[] = KMP3_SETTINGS_KEY "\\MRU-Extract";
constexpr const char kBackupKey[] = KMP3_SETTINGS_KEY "\\MRU-Backup";
constexpr const char kSplitKey[] = KMP3_SETTINGS_KEY "\\MRU-Split";
constexpr const char kHistoryKey[] = KMP3_SETTINGS_KEY "\\History";

// The built-in defaults of the formats, in format order.
constexpr Kmp3ArcerDefaults kArcerDefaults[kKmp3FormatCount] = {
    {3, 8, 1, 1, 0},  // ZKX
    {0, 3, 0, 0, 0},  // ZIP
    {0, 2, 0, 0, 0},  // ARJ
    {0, 1, 0, 0, 0},  // LZH
    {3, 8, 1, 1, 0},  // RAR 2.0
    {0, 3, 0, 0, 0},  // RAR 1.5
    {0, 3, 0, 0, 0},  // CAB MSZIP
    {0, 3, 0, 0, 0},  // CAB LZX
    {0, 3, 0, 0, 0},  // GZIP
    {0, 3, 0, 0, 0},  // TAR
    {0, 3, 0, 0, 0},  // UUE
    {3, 8, 0, 0, 0},  // ACE
    {0, 3, 0, 0, 0},  // ARC
    {0, 3, 0, 0, 0},  // PAK
    {0, 3, 0, 0, 0},  // ZOO
    {0, 3, 0, 0, 0},  // JAR
};

using V = KvxSettingsValue;

}  // namespace

CKmp3Settings g_kmp3Settings;

CKmp3Settings::CKmp3Settings()
    : m_nLastPage(0), m_bWizard(1), m_arcers(), m_nSfxType(0), m_nSfxLanguage(0), m_nSfxSystem(2),
      m_nSfxVolumeSize(0), m_bSfxOverwrite(0), m_bSfxAutoExtract(0), m_nFormat(1), m_bMultiVolume(0),
      m_nSelectFilesView(0), m_bIncludeFolders(1), m_bRetainFolders(1), m_nCompRate(0), m_nMemBlockSize(2),
      m_nRecoveryData(0), m_bMultimedia(0), m_bSolid(0), m_bMoveFiles(0), m_bUseFolderName(0), m_nMruSfxType(0),
      m_nMruSfxLanguage(0), m_nSfxHintBtn(0), m_nMruSfxSystem(2), m_nMruSfxVolumeSize(0), m_bMruSfxOverwrite(0),
      m_bMruSfxAutoExtract(0), m_bSfxShowWarning(1), m_bPromptOverwrite(1), m_bCreateFolders(1),
      m_nBackupMethod(0), m_nBackupFilesView(0), m_bBackupIncludeFolders(1), m_nSplitSystem(0),
      m_nSplitVolumeSize(0), m_bLoaded(0) {
  for (int i = 0; i < kKmp3FormatCount; ++i) m_arcers[i] = kArcerDefaults[i];
}

CKmp3Settings::~CKmp3Settings() = default;

BOOL CKmp3Settings::Load() {
  if (m_bLoaded) return TRUE;
  LoadLastPage();
  LoadDefaults();
  LoadCompress();
  LoadExtract();
  LoadBackup();
  LoadSplit();
  m_bLoaded = TRUE;
  return TRUE;
}

void CKmp3Settings::SaveAll() {
  SaveLastPage();
  SaveDefaults();
  SaveCompress();
  SaveBackup();
  SaveSplit();
}

void CKmp3Settings::ClearHistory() { KvxDeleteSettingsKey(kHistoryKey); }

// Each section's table, for its reader and its writer.
#define KMP3_SECTION(name, key, ...)                               \
  void CKmp3Settings::Load##name() {                               \
    const V values[] = {__VA_ARGS__};                              \
    KvxReadSettingsSection(key, values);                           \
  }                                                                \
  void CKmp3Settings::Save##name() {                               \
    const V values[] = {__VA_ARGS__};                              \
    KvxWriteSettingsSection(key, values);                          \
  }

KMP3_SECTION(LastPage, KMP3_SETTINGS_KEY, V::Int("LastCnfgPage", m_nLastPage))

KMP3_SECTION(Defaults, kDefaultKey,
             V::Int("Wizard", m_bWizard),
             V::Binary("Arcers", m_arcers, sizeof m_arcers),
             V::Int("SfxType", m_nSfxType),
             V::Int("SfxLanguage", m_nSfxLanguage),
             V::Int("SfxSystem", m_nSfxSystem),
             V::Int("SfxVolumeSize2", m_nSfxVolumeSize),
             V::String("SfxFolder", m_strSfxFolder),
             V::String("SfxCommand", m_strSfxCommand),
             V::Int("SfxOverwriteWOPrompt", m_bSfxOverwrite),
             V::Int("SfxAutoExtract", m_bSfxAutoExtract))

KMP3_SECTION(Compress, kCompressKey,
             V::Int("Format2", m_nFormat),
             V::Int("MultiVolume", m_bMultiVolume),
             V::Int("SelectFilesView", m_nSelectFilesView),
             V::Int("IncludeFolders", m_bIncludeFolders),
             V::Int("RetainFolderStructure", m_bRetainFolders),
             V::Int("CompressionRate", m_nCompRate),
             V::Int("MemBlockSize", m_nMemBlockSize),
             V::Int("RecoveryData", m_nRecoveryData),
             V::Int("MultimediaCompression", m_bMultimedia),
             V::Int("SolidArchiving", m_bSolid),
             V::Int("MoveFiles", m_bMoveFiles),
             V::Int("AlreadyUseFolderName", m_bUseFolderName),
             V::Int("SfxType", m_nMruSfxType),
             V::Int("SfxLanguage", m_nMruSfxLanguage),
             V::String("SfxHintTitle", m_strSfxHintTitle),
             V::String("SfxHintMsg", m_strSfxHintMsg),
             V::Int("SfxHintBtn", m_nSfxHintBtn),
             V::String("SfxInfoAboutMsg", m_strSfxInfoAboutMsg),
             V::String("SfxFolder", m_strMruSfxFolder),
             V::String("SfxCommand", m_strMruSfxCommand),
             V::String("SfxInstallMsg", m_strSfxInstallMsg),
             V::String("SfxInstallCmd", m_strSfxInstallCmd),
             V::String("SfxInstallWaitFor", m_strSfxInstallWaitFor),
             V::Int("SfxSystem", m_nMruSfxSystem),
             V::Int("SfxVolumeSize2", m_nMruSfxVolumeSize),
             V::Int("SfxOverwriteWOPrompt", m_bMruSfxOverwrite),
             V::Int("SfxAutoExtract", m_bMruSfxAutoExtract),
             V::Int("SfxShowWarning", m_bSfxShowWarning))

KMP3_SECTION(Extract, kExtractKey,
             V::Int("PromptOverwrite", m_bPromptOverwrite),
             V::Int("CreateFolders", m_bCreateFolders))

KMP3_SECTION(Backup, kBackupKey,
             V::String("Set", m_strBackupSet),
             V::Int("Method", m_nBackupMethod),
             V::Int("SelectFilesView", m_nBackupFilesView),
             V::Int("IncludeFolders", m_bBackupIncludeFolders))

KMP3_SECTION(Split, kSplitKey,
             V::Int("SfxSystem", m_nSplitSystem),
             V::Int("SfxVolumeSize2", m_nSplitVolumeSize))
