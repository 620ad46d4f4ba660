// The encrypt dialog, the password confirmation and the hint on long file names.
#include "VlrDialogs.h"

#include <cstring>

#include "KvxBrowse.h"
#include "KvxDialogs.h"
#include "KvxPath.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "vlr_com.h"

const VlrFormatTableData VlrFormatTable = {{{{'v', 'l', 'r', '\0'}, 0, 0, 1, 1, 1, 0, 1, 1, 0}}, 1};

const VlrFormatRow& VlrFormatRowOf(int format) {
  if (format < 0 || format >= VlrFormatTable.nCount) return VlrFormatTable.rows[0];
  return VlrFormatTable.rows[format];
}

CString VlrApplyExtension(const CString& name, int format, BOOL selfExtractor) {
  const VlrFormatRow& row = VlrFormatRowOf(format);
  return KvxReplaceExtension(name, selfExtractor && row.bSelfExtractor ? "exe" : row.szExtension);
}

// The encrypt dialog.

BEGIN_MESSAGE_MAP(CVlrDlgEncrypt, CVlrDialog)
  ON_CBN_SELCHANGE(IDC_VLR_ENC_FORMAT, OnFormatChange)
  ON_BN_CLICKED(IDC_VLR_ENC_VOLUMES, OnVolumes)
  ON_BN_CLICKED(IDC_VLR_ENC_HEADER, OnHeader)
  ON_BN_CLICKED(IDC_VLR_ENC_OPTIONS, OnOptions)
  ON_CBN_EDITCHANGE(IDC_VLR_ENC_NAME, OnNameChange)
END_MESSAGE_MAP()

CVlrDlgEncrypt::CVlrDlgEncrypt(CWnd* parent)
    : CVlrDialog(IDD_VLR_ENCRYPT, parent),
      m_nameCombo(TRUE, 10),
      m_nFormatIndex(-1),
      m_bDeleteSources(FALSE),
      m_bVolumes(FALSE),
      m_bEncryptHeader(FALSE),
      m_bRetainStructure(TRUE),
      m_dwRestrictions(0),
      m_nFormat(0),
      m_nFileCount(0),
      m_bNewArchive(TRUE) {
  CString history(CVlrSettings::kKey);
  history += "\\History";
  m_nameCombo.SetHistoryKey(history, "Encrypt");
}

CVlrDlgEncrypt::~CVlrDlgEncrypt() { WipePasswords(); }

void CVlrDlgEncrypt::WipePasswords() {
  VlrWipe(m_strPassword);
  VlrWipe(m_strHeaderPassword);
}

void CVlrDlgEncrypt::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_VLR_ENC_PASSWORD, m_passwordEdit);
  DDX_Control(dx, IDC_VLR_ENC_HEADER, m_headerBox);
  DDX_Control(dx, IDC_VLR_ENC_VOLUMES, m_volumesBox);
  DDX_Control(dx, IDC_VLR_ENC_HEADER_PASSWORD, m_headerPasswordEdit);
  DDX_Control(dx, IDC_VLR_ENC_FROM, m_fromText);
  DDX_Control(dx, IDC_VLR_ENC_WHAT, m_whatText);
  DDX_Control(dx, IDC_VLR_ENC_FORMAT, m_formatList);
  DDX_Control(dx, IDC_VLR_ENC_NAME, m_nameCombo);
  DDX_CBIndex(dx, IDC_VLR_ENC_FORMAT, m_nFormatIndex);
  DDX_CBString(dx, IDC_VLR_ENC_NAME, m_strName);
  DDV_MaxChars(dx, m_strName, 255);
  DDX_Check(dx, IDC_VLR_ENC_DELETE, m_bDeleteSources);
  DDX_Check(dx, IDC_VLR_ENC_VOLUMES, m_bVolumes);
  DDX_Text(dx, IDC_VLR_ENC_PASSWORD, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
  DDX_Check(dx, IDC_VLR_ENC_HEADER, m_bEncryptHeader);
  DDX_Text(dx, IDC_VLR_ENC_HEADER_PASSWORD, m_strHeaderPassword);
  DDV_MaxChars(dx, m_strHeaderPassword, 250);
  DDX_Check(dx, IDC_VLR_ENC_RETAIN, m_bRetainStructure);
}

BOOL CVlrDlgEncrypt::OnInitDialog() {
  // The index exists before the data go into the controls.
  m_nFormatIndex = m_nFormat;
  CVlrDialog::OnInitDialog();
  KvxFillList(m_formatList, IDS_VLR_FORMATS);
  m_formatList.SetCurSel(m_nFormatIndex);
  if (m_bNewArchive) m_nameCombo.SetSaveFileMode(TRUE);
  m_formatList.EnableWindow(m_bNewArchive);
  m_nameCombo.EnableWindow(m_bNewArchive);

  KvxCompleteSubjectLabels(this, IDC_VLR_ENC_WHAT, IDC_VLR_ENC_FROM, m_nFileCount, m_strFirstFile,
                           m_strCommonFolder, IDS_VLR_OBJECTS);

  m_nameCombo.SetWindowText(m_strName);
  EnableControls();
  OnFormatChange();
  OnVolumes();
  OnNameChange();
  return TRUE;
}

void CVlrDlgEncrypt::EnableControls() {
  const VlrFormatRow& row = VlrFormatRowOf(m_nFormat);
  m_passwordEdit.EnableWindow(row.bPassword);
  m_headerBox.EnableWindow(row.bHeaderEncryption);
  m_headerPasswordEdit.EnableWindow(row.bHeaderEncryption && m_headerBox.GetCheck() == BST_CHECKED);
  m_volumesBox.EnableWindow(m_bNewArchive && row.bSelfExtractor);
}

void CVlrDlgEncrypt::OnFormatChange() {
  const int index = m_formatList.GetCurSel();
  if (index >= 0) m_nFormatIndex = m_nFormat = index;
  EnableControls();
  const VlrFormatRow& row = VlrFormatRowOf(m_nFormat);
  m_nameCombo.SetFileDialogParams(row.szExtension, nullptr, 0x100006, KvxLibraryString(IDS_VLR_FILE_FILTER), this);
  if (!m_bNewArchive) return;  // an existing archive keeps its name
  CString name;
  m_nameCombo.GetWindowText(name);
  if (name.IsEmpty()) return;
  const BOOL sfx = m_volumesBox.IsWindowEnabled() && m_volumesBox.GetCheck() == BST_CHECKED;
  KvxShowComboName(m_nameCombo, VlrApplyExtension(name, m_nFormat, sfx));
}

void CVlrDlgEncrypt::OnVolumes() { OnFormatChange(); }

void CVlrDlgEncrypt::OnHeader() { EnableControls(); }

void CVlrDlgEncrypt::OnOptions() { VlrSettingsDialog(this, m_dwRestrictions, -1); }

void CVlrDlgEncrypt::OnNameChange() {
  CString name;
  m_nameCombo.GetWindowText(name);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!name.IsEmpty());
}

BOOL CVlrDlgEncrypt::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (wParam == KVX_BROWSE_NOTIFICATION) {
    const BOOL handled = CVlrDialog::OnCommand(wParam, lParam);
    OnFormatChange();
    OnNameChange();
    return handled;
  }
  return CVlrDialog::OnCommand(wParam, lParam);
}

void CVlrDlgEncrypt::OnCancel() {
  WipePasswords();
  CVlrDialog::OnCancel();
}

namespace {

// TRUE when the password was typed again the same.
BOOL Confirmed(CWnd* parent, UINT templateId, const CString& password) {
  CVlrDlgPassword confirm(parent, templateId);
  return KvxPasswordConfirmed(confirm, confirm.m_strPassword, password, IDS_VLR_PASSWORD_MISMATCH);
}

}  // namespace

BOOL VlrConfirmEncrypt(CWnd* parent, const CString& name, BOOL& newArchive, const CString& password,
                       BOOL encryptHeader, const CString& headerPassword) {
  if (password.IsEmpty() || (encryptHeader && headerPassword.IsEmpty())) {
    KvxFrontBox(IDS_VLR_NO_PASSWORD, MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  if (newArchive && TvoFileExists(name)) {
    const int answer = KvxFrontBox(IDS_VLR_ARCHIVE_EXISTS, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDCANCEL) return FALSE;
    if (answer == IDYES) ::DeleteFileA(name);
  }
  newArchive = !TvoFileExists(name);
  CKvxResourceGuard guard;
  if (!Confirmed(parent, IDD_VLR_PASSWORD, password)) return FALSE;
  return headerPassword.IsEmpty() || Confirmed(parent, IDD_VLR_PASSWORD_HEADER, headerPassword);
}

void CVlrDlgEncrypt::OnOK() {
  OnFormatChange();
  if (!UpdateData(TRUE)) return;
  if (!m_passwordEdit.IsWindowEnabled()) VlrWipe(m_strPassword);
  if (!VlrConfirmEncrypt(this, m_strName, m_bNewArchive, m_strPassword, m_bEncryptHeader, m_strHeaderPassword)) return;
  m_bVolumes = m_bVolumes && m_volumesBox.IsWindowEnabled();
  if (m_bVolumes && g_vlrSettings.m_bEncSfxShowWarning && g_vlrSettings.m_nSfxSystem != 2 &&
      g_vlrSettings.m_nSfxSystem != 3) {
    CVlrDlgLongNamesHint hint(this);
    if (hint.DoModal() != IDOK) return;
    if (hint.m_bDontShowAgain) g_vlrSettings.m_bEncSfxShowWarning = 0;
  }
  g_vlrSettings.m_nEncFormat = m_nFormat;
  g_vlrSettings.m_bEncMultiVolume = m_bVolumes;
  g_vlrSettings.m_bEncRetainFolderStructure = m_bRetainStructure;
  g_vlrSettings.SaveEncrypt();
  EndDialog(IDOK);
}

// Password confirmation.

CVlrDlgPassword::CVlrDlgPassword(CWnd* parent, UINT templateId)
    : CVlrDialog(templateId ? templateId : IDD_VLR_PASSWORD, parent) {}

CVlrDlgPassword::~CVlrDlgPassword() { VlrWipe(m_strPassword); }

void CVlrDlgPassword::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_VLR_CONFIRM_PASSWORD, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
}

// The hint on long file names.

CVlrDlgLongNamesHint::CVlrDlgLongNamesHint(CWnd* parent) : CVlrDialog(IDD_VLR_LFN_HINT, parent), m_bDontShowAgain(FALSE) {}

void CVlrDlgLongNamesHint::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, IDC_VLR_LFN_DONT_SHOW, m_bDontShowAgain); }

// The decrypt dialog.

CVlrDlgDecrypt::CVlrDlgDecrypt(CWnd* parent)
    : CKvxTargetFolderDlg(IDD_VLR_DECRYPT, IDC_VLR_DEC_TARGET, parent, CString(CVlrSettings::kKey) + "\\History",
                          "Decrypt") {
  g_vlrSettings.Load();
  m_bPromptOverwrite = g_vlrSettings.m_bDecPromptOverwrite;
  m_bCreateFolders = g_vlrSettings.m_bDecCreateFolders;
}

void CVlrDlgDecrypt::SaveChoices() {
  g_vlrSettings.m_bDecPromptOverwrite = m_bPromptOverwrite;
  g_vlrSettings.m_bDecCreateFolders = m_bCreateFolders;
  g_vlrSettings.SaveDecrypt();
}
