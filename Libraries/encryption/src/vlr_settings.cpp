// The encryption front end's settings store.
#include "VlrSettings.h"

#include <vector>

#include "KvxSettingsStore.h"

const char* const CVlrSettings::kKey = "Software\\Tarvoni\\SharedData\\Veilor";

namespace {

CString SubkeyPath(const char* subkey) {
  CString path(CVlrSettings::kKey);
  if (subkey) {
    path += "\\";
    path += subkey;
  }
  return path;
}

using Values = std::vector<KvxSettingsValue>;

Values MainValues(CVlrSettings& s) {
  return {
      KvxSettingsValue::Int("LastCnfgPage", s.m_nLastPage)};
}

Values DefaultValues(CVlrSettings& s) {
  return {
      KvxSettingsValue::Int("Wizard", s.m_bWizard),
      KvxSettingsValue::Binary("Parameter", s.m_formats, kVlrParameterSize),
      KvxSettingsValue::Int("SfxType", s.m_nSfxType),
      KvxSettingsValue::Int("SfxLanguage", s.m_nSfxLanguage),
      KvxSettingsValue::Int("SfxSystem", s.m_nSfxSystem),
      KvxSettingsValue::Int("SfxVolumeSize", s.m_nSfxVolumeSize),
      KvxSettingsValue::String("SfxFolder", s.m_strSfxFolder),
      KvxSettingsValue::String("SfxCommand", s.m_strSfxCommand),
      KvxSettingsValue::Int("SfxOverwriteWOPrompt", s.m_bSfxOverwriteWOPrompt),
      KvxSettingsValue::Int("SfxAutoDecrypt", s.m_bSfxAutoDecrypt)};
}

Values EncryptValues(CVlrSettings& s) {
  return {
      KvxSettingsValue::Int("Format", s.m_nEncFormat),
      KvxSettingsValue::Int("MultiVolume", s.m_bEncMultiVolume),
      KvxSettingsValue::Int("SelectFilesView", s.m_nEncSelectFilesView),
      KvxSettingsValue::Int("IncludeFolders", s.m_bEncIncludeFolders),
      KvxSettingsValue::Int("RetainFolderStructure", s.m_bEncRetainFolderStructure),
      KvxSettingsValue::Int("EncryptMethod", s.m_nEncMethod),
      KvxSettingsValue::Int("EncryptHeader", s.m_bEncHeader),
      KvxSettingsValue::Int("MoveFiles", s.m_bEncMoveFiles),
      KvxSettingsValue::Int("AlreadyUseFolderName", s.m_bEncUseFolderName),
      KvxSettingsValue::Int("SfxType", s.m_nEncSfxType),
      KvxSettingsValue::Int("SfxLanguage", s.m_nEncSfxLanguage),
      KvxSettingsValue::String("SfxHintTitle", s.m_strEncSfxHintTitle),
      KvxSettingsValue::String("SfxHintMsg", s.m_strEncSfxHintMsg),
      KvxSettingsValue::Int("SfxHintBtn", s.m_nEncSfxHintBtn),
      KvxSettingsValue::String("SfxInfoAboutMsg", s.m_strEncSfxInfoAboutMsg),
      KvxSettingsValue::String("SfxFolder", s.m_strEncSfxFolder),
      KvxSettingsValue::String("SfxCommand", s.m_strEncSfxCommand),
      KvxSettingsValue::String("SfxInstallMsg", s.m_strEncSfxInstallMsg),
      KvxSettingsValue::String("SfxInstallCmd", s.m_strEncSfxInstallCmd),
      KvxSettingsValue::String("SfxInstallWaitFor", s.m_strEncSfxInstallWaitFor),
      KvxSettingsValue::Int("SfxSystem", s.m_nEncSfxSystem),
      KvxSettingsValue::Int("SfxVolumeSize", s.m_nEncSfxVolumeSize),
      KvxSettingsValue::Int("SfxOverwriteWOPrompt", s.m_bEncSfxOverwriteWOPrompt),
      KvxSettingsValue::Int("SfxAutoDecrypt", s.m_bEncSfxAutoDecrypt),
      KvxSettingsValue::Int("SfxShowWarning", s.m_bEncSfxShowWarning)};
}

Values DecryptValues(CVlrSettings& s) {
  return {
      KvxSettingsValue::Int("PromptOverwrite", s.m_bDecPromptOverwrite),
      KvxSettingsValue::Int("CreateFolders", s.m_bDecCreateFolders)};
}

void ReadSection(const char* subkey, const Values& values) {
  KvxReadSettingsSection(SubkeyPath(subkey), values.data(), static_cast<int>(values.size()));
}

void WriteSection(const char* subkey, const Values& values) {
  KvxWriteSettingsSection(SubkeyPath(subkey), values.data(), static_cast<int>(values.size()));
}

}  // namespace

CVlrSettings::CVlrSettings()
    : m_nLastPage(0),
      m_bWizard(1),
      m_formats{},
      m_nSfxType(0),
      m_nSfxLanguage(0),
      m_nSfxSystem(2),
      m_nSfxVolumeSize(0),
      m_bSfxOverwriteWOPrompt(0),
      m_bSfxAutoDecrypt(0),
      m_nEncFormat(0),
      m_bEncMultiVolume(0),
      m_nEncSelectFilesView(0),
      m_bEncIncludeFolders(1),
      m_bEncRetainFolderStructure(1),
      m_nEncMethod(0),
      m_bEncHeader(0),
      m_bEncMoveFiles(0),
      m_bEncUseFolderName(0),
      m_nEncSfxType(0),
      m_nEncSfxLanguage(0),
      m_nEncSfxHintBtn(0),
      m_nEncSfxSystem(2),
      m_nEncSfxVolumeSize(0),
      m_bEncSfxOverwriteWOPrompt(0),
      m_bEncSfxAutoDecrypt(0),
      m_bEncSfxShowWarning(1),
      m_bDecPromptOverwrite(1),
      m_bDecCreateFolders(1),
      m_bLoaded(0) {}

CVlrSettings::~CVlrSettings() = default;

int CVlrSettings::Load() {
  if (m_bLoaded) return 1;
  ReadSection(nullptr, MainValues(*this));
  ReadSection("Default", DefaultValues(*this));
  ReadSection("MRU-Encrypt", EncryptValues(*this));
  ReadSection("MRU-Decrypt", DecryptValues(*this));
  m_bLoaded = 1;
  return 1;
}

void CVlrSettings::SaveAll() {
  SaveLastPage();
  SaveDefaults();
  SaveEncrypt();
  SaveDecrypt();
}

void CVlrSettings::SaveLastPage() {
  WriteSection(nullptr, MainValues(*this));
}

void CVlrSettings::SaveDefaults() {
  WriteSection("Default", DefaultValues(*this));
}

void CVlrSettings::SaveEncrypt() {
  WriteSection("MRU-Encrypt", EncryptValues(*this));
}

void CVlrSettings::SaveDecrypt() {
  WriteSection("MRU-Decrypt", DecryptValues(*this));
}

void CVlrSettings::ClearHistory() { KvxDeleteSettingsKey(SubkeyPath("History")); }

CVlrSettings g_vlrSettings;
