// CVlrSettings: what the encryption front end remembers between runs, under
// HKCU "Software\Tarvoni\SharedData\Veilor". One global object, exported as data; loaded once
// on first use, written back section by section by the dialog that owns a section.
#pragma once
#include "framework/framework_core.h"

// Method and header flag of one container format, as stored in Default "Parameter".
struct VlrFormatDefaults {
  int nEncryptMethod;
  int bEncryptHeader;
};
static_assert(sizeof(VlrFormatDefaults) == 8);

constexpr int kVlrFormatCount = 11;
constexpr DWORD kVlrParameterSize = kVlrFormatCount * sizeof(VlrFormatDefaults);

class CVlrSettings {
 public:
  CVlrSettings();
  virtual ~CVlrSettings();

  int Load();
  void SaveAll();
  void SaveLastPage();
  void SaveDefaults();
  void SaveEncrypt();
  void SaveDecrypt();
  // Deletes the input histories of the front end with the History key.
  static void ClearHistory();

  static const char* const kKey;

  int m_nLastPage;
  // Default
  BOOL m_bWizard;
  VlrFormatDefaults m_formats[kVlrFormatCount];
  int m_nSfxType;
  int m_nSfxLanguage;
  int m_nSfxSystem;
  int m_nSfxVolumeSize;
  CString m_strSfxFolder;
  CString m_strSfxCommand;
  BOOL m_bSfxOverwriteWOPrompt;
  BOOL m_bSfxAutoDecrypt;
  // MRU-Encrypt
  int m_nEncFormat;
  BOOL m_bEncMultiVolume;
  int m_nEncSelectFilesView;
  BOOL m_bEncIncludeFolders;
  BOOL m_bEncRetainFolderStructure;
  int m_nEncMethod;
  BOOL m_bEncHeader;
  BOOL m_bEncMoveFiles;
  BOOL m_bEncUseFolderName;
  int m_nEncSfxType;
  int m_nEncSfxLanguage;
  CString m_strEncSfxHintTitle;
  CString m_strEncSfxHintMsg;
  int m_nEncSfxHintBtn;
  CString m_strEncSfxInfoAboutMsg;
  CString m_strEncSfxFolder;
  CString m_strEncSfxCommand;
  CString m_strEncSfxInstallMsg;
  CString m_strEncSfxInstallCmd;
  CString m_strEncSfxInstallWaitFor;
  int m_nEncSfxSystem;
  int m_nEncSfxVolumeSize;
  BOOL m_bEncSfxOverwriteWOPrompt;
  BOOL m_bEncSfxAutoDecrypt;
  BOOL m_bEncSfxShowWarning;
  // MRU-Decrypt
  BOOL m_bDecPromptOverwrite;
  BOOL m_bDecCreateFolders;

  BOOL m_bLoaded;
};

extern CVlrSettings g_vlrSettings;
