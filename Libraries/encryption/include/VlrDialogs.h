// The dialogs around the encryption control: encrypt, password confirmation and the hint on long
// file names; and the table of container formats that they consult.
#pragma once
#include "KvxFrontDialogs.h"
#include "VlrSettings.h"
#include "framework/framework.h"

// One container format: what the dialogs may offer for it.
struct VlrFormatRow {
  char szExtension[4];
  int nUnused1;
  int nUnused2;
  int bChooseMethod;
  int nFixedMethod;
  int bHeaderEncryption;
  int nUnused6;
  int bSelfExtractor;
  int bPassword;
  int nUnused9;
};
static_assert(sizeof(VlrFormatRow) == 40);

struct VlrFormatTableData {
  VlrFormatRow rows[1];
  int nCount;
};
extern const VlrFormatTableData VlrFormatTable;

// The row of a format number; the first row for a number outside the table.
const VlrFormatRow& VlrFormatRowOf(int format);

// The name with its last component's extension replaced by ".exe" (self-extractor) or the
// format's own.
CString VlrApplyExtension(const CString& name, int format, BOOL selfExtractor);

// Context help of the front end's dialogs: F1 on a control and a right click.
class CVlrDialog : public CKvxHelpDialog {
 public:
  CVlrDialog(UINT templateId, CWnd* parent) : CKvxHelpDialog(templateId, parent) {}
};

class CVlrDlgEncrypt : public CVlrDialog {
 public:
  explicit CVlrDlgEncrypt(CWnd* parent = nullptr);
  ~CVlrDlgEncrypt() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnFormatChange();
  void OnVolumes();
  void OnHeader();
  void OnOptions();
  void OnNameChange();

  CEdit m_passwordEdit;
  CButton m_headerBox;
  CButton m_volumesBox;
  CEdit m_headerPasswordEdit;
  CStatic m_fromText;
  CStatic m_whatText;
  CComboBox m_formatList;
  CKvxHistoryCombo m_nameCombo;

  int m_nFormatIndex;
  CString m_strName;
  BOOL m_bDeleteSources;
  BOOL m_bVolumes;
  CString m_strPassword;
  BOOL m_bEncryptHeader;
  CString m_strHeaderPassword;
  BOOL m_bRetainStructure;
  DWORD m_dwRestrictions;
  int m_nFormat;
  int m_nFileCount;
  CString m_strCommonFolder;
  CString m_strFirstFile;
  BOOL m_bNewArchive;

 private:
  void EnableControls();
  void WipePasswords();
  DECLARE_MESSAGE_MAP()
};

// The password typed again; the caller compares it.
class CVlrDlgPassword : public CVlrDialog {
 public:
  CVlrDlgPassword(CWnd* parent, UINT templateId);
  ~CVlrDlgPassword() override;
  void DoDataExchange(CDataExchange* dx) override;
  CString m_strPassword;
};

// The checks before encrypting into the archive of the name: the password given (and the
// header's when the header is encrypted), an archive of that name that is there replaced or
// added to as asked, each password typed again. FALSE when one is missing or the user stops;
// newArchive (asked for when TRUE) is left TRUE when no archive of the name is there.
BOOL VlrConfirmEncrypt(CWnd* parent, const CString& name, BOOL& newArchive, const CString& password,
                       BOOL encryptHeader, const CString& headerPassword);

class CVlrDlgLongNamesHint : public CVlrDialog {
 public:
  explicit CVlrDlgLongNamesHint(CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL m_bDontShowAgain;
};

class CVlrDlgDecrypt : public CKvxTargetFolderDlg {
 public:
  explicit CVlrDlgDecrypt(CWnd* parent = nullptr);

 protected:
  void SaveChoices() override;
};

// Positions in a method list that lacks the methods the restriction flags take out
// (0x10 DES, 0x20 Triple-DES, 0x40 IDEA), and back.
int VlrMethodToPosition(int method, DWORD restrictions);
int VlrPositionToMethod(int position, DWORD restrictions);

// The one page of the settings sheet: format defaults and self-extractor defaults.
class CVlrDlgSettingsPage : public CKvxHelpPage {
  DECLARE_DYNAMIC(CVlrDlgSettingsPage)
 public:
  explicit CVlrDlgSettingsPage(DWORD restrictions);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnFormatChange();

  CComboBox m_methodList;
  CComboBox m_formatList;
  CString m_strFolder;
  CString m_strCommand;
  CKvxAutoComplete m_folderComplete;
  CKvxAutoComplete m_commandComplete;
  int m_nSystem;
  int m_nVolumeSize;
  BOOL m_bOverwrite;
  BOOL m_bAutoDecrypt;
  int m_nFormatIndex;
  BOOL m_bWizard;
  int m_nMethodIndex;
  BOOL m_bEncryptHeader;
  BOOL m_bDeleteSources;
  int m_nFormat;
  int m_nMethod;
  VlrFormatDefaults m_formats[kVlrFormatCount];
  DWORD m_dwRestrictions;

 private:
  BOOL m_bStarted;
  DECLARE_MESSAGE_MAP()
};

class CVlrDlgSettingsSheet : public CKvxSettingsSheet {
  DECLARE_DYNAMIC(CVlrDlgSettingsSheet)
 public:
  CVlrDlgSettingsSheet(CWnd* parent, DWORD restrictions, UINT startPage);

  CVlrDlgSettingsPage m_page;

 protected:
  void RememberPage(int index) override;
};

// The settings sheet, modal; a start page of -1 opens the page last shown. Writes every section
// after OK.
INT_PTR VlrSettingsDialog(CWnd* parent, DWORD restrictions, int startPage);
