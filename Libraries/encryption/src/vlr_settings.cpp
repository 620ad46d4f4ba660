// The encryption front end's settings store.
#include "VlrSettings.h"

#include <cstring>
#include <vector>

#include "KvxRegKey.h"
#include "TvoUtil.h"

const char* const CVlrSettings::kKey = "Software\\Tarvoni\\SharedData\\Veilor";

namespace {

// One stored value of a section and the field it fills.
struct Value {
  const char* name;
  enum Kind { Number, Text, Parameter } kind;
  void* field;
};

CString SubkeyPath(const char* subkey) {
  CString path(CVlrSettings::kKey);
  if (subkey) {
    path += "\\";
    path += subkey;
  }
  return path;
}

// Reads what is present; a missing key or value leaves the field as it is.
void ReadSection(const char* subkey, const std::vector<Value>& values) {
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  if (!key.Open(SubkeyPath(subkey))) return;
  for (const Value& v : values) {
    switch (v.kind) {
      case Value::Number: {
        DWORD data = 0;
        if (key.ReadDword(v.name, data) && key.GetLastSize() == sizeof data)
          *static_cast<int*>(v.field) = static_cast<int>(data);
        break;
      }
      case Value::Text:
        key.ReadString(v.name, *static_cast<CString*>(v.field));
        break;
      case Value::Parameter: {
        BYTE* data = nullptr;
        DWORD size = 0;
        if (key.ReadBinary(v.name, data, size) && size == kVlrParameterSize)
          std::memcpy(v.field, data, kVlrParameterSize);
        TvoFreeBlock(data);
        break;
      }
    }
  }
}

// Writes every value in table order; nothing when the key cannot be made.
void WriteSection(const char* subkey, const std::vector<Value>& values) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  if (!key.Create(SubkeyPath(subkey))) return;
  for (const Value& v : values) {
    switch (v.kind) {
      case Value::Number:
        key.WriteDword(v.name, static_cast<DWORD>(*static_cast<int*>(v.field)));
        break;
      case Value::Text:
        key.WriteString(v.name, *static_cast<CString*>(v.field));
        break;
      case Value::Parameter:
        key.WriteBinary(v.name, v.field, kVlrParameterSize);
        break;
    }
  }
}

using Values = std::vector<Value>;
Values MainValues(CVlrSettings& s) {
  return {
      {"LastCnfgPage", Value::Number, &s.m_nLastPage}};
}

Values DefaultValues(CVlrSettings& s) {
  return {
      {"Wizard", Value::Number, &s.m_bWizard},
      {"Parameter", Value::Parameter, s.m_formats},
      {"SfxType", Value::Number, &s.m_nSfxType},
      {"SfxLanguage", Value::Number, &s.m_nSfxLanguage},
      {"SfxSystem", Value::Number, &s.m_nSfxSystem},
      {"SfxVolumeSize", Value::Number, &s.m_nSfxVolumeSize},
      {"SfxFolder", Value::Text, &s.m_strSfxFolder},
      {"SfxCommand", Value::Text, &s.m_strSfxCommand},
      {"SfxOverwriteWOPrompt", Value::Number, &s.m_bSfxOverwriteWOPrompt},
      {"SfxAutoDecrypt", Value::Number, &s.m_bSfxAutoDecrypt}};
}

Values EncryptValues(CVlrSettings& s) {
  return {
      {"Format", Value::Number, &s.m_nEncFormat},
      {"MultiVolume", Value::Number, &s.m_bEncMultiVolume},
      {"SelectFilesView", Value::Number, &s.m_nEncSelectFilesView},
      {"IncludeFolders", Value::Number, &s.m_bEncIncludeFolders},
      {"RetainFolderStructure", Value::Number, &s.m_bEncRetainFolderStructure},
      {"EncryptMethod", Value::Number, &s.m_nEncMethod},
      {"EncryptHeader", Value::Number, &s.m_bEncHeader},
      {"MoveFiles", Value::Number, &s.m_bEncMoveFiles},
      {"AlreadyUseFolderName", Value::Number, &s.m_bEncUseFolderName},
      {"SfxType", Value::Number, &s.m_nEncSfxType},
      {"SfxLanguage", Value::Number, &s.m_nEncSfxLanguage},
      {"SfxHintTitle", Value::Text, &s.m_strEncSfxHintTitle},
      {"SfxHintMsg", Value::Text, &s.m_strEncSfxHintMsg},
      {"SfxHintBtn", Value::Number, &s.m_nEncSfxHintBtn},
      {"SfxInfoAboutMsg", Value::Text, &s.m_strEncSfxInfoAboutMsg},
      {"SfxFolder", Value::Text, &s.m_strEncSfxFolder},
      {"SfxCommand", Value::Text, &s.m_strEncSfxCommand},
      {"SfxInstallMsg", Value::Text, &s.m_strEncSfxInstallMsg},
      {"SfxInstallCmd", Value::Text, &s.m_strEncSfxInstallCmd},
      {"SfxInstallWaitFor", Value::Text, &s.m_strEncSfxInstallWaitFor},
      {"SfxSystem", Value::Number, &s.m_nEncSfxSystem},
      {"SfxVolumeSize", Value::Number, &s.m_nEncSfxVolumeSize},
      {"SfxOverwriteWOPrompt", Value::Number, &s.m_bEncSfxOverwriteWOPrompt},
      {"SfxAutoDecrypt", Value::Number, &s.m_bEncSfxAutoDecrypt},
      {"SfxShowWarning", Value::Number, &s.m_bEncSfxShowWarning}};
}

Values DecryptValues(CVlrSettings& s) {
  return {
      {"PromptOverwrite", Value::Number, &s.m_bDecPromptOverwrite},
      {"CreateFolders", Value::Number, &s.m_bDecCreateFolders}};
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

void CVlrSettings::ClearHistory() {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  key.DeleteKey(HKEY_CURRENT_USER, SubkeyPath("History"));
}

CVlrSettings g_vlrSettings;
