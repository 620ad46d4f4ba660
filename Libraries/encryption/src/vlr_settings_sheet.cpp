// The settings sheet of the encryption front end and the method list positions it shares with
// the wizard.
#include <cstring>

#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"

namespace {

constexpr DWORD kMethodFlags[3] = {0x10, 0x20, 0x40};

CString HistoryKey() {
  CString key(CVlrSettings::kKey);
  key += "\\History";
  return key;
}

}  // namespace

int VlrMethodToPosition(int method, DWORD restrictions) {
  int position = method;
  for (int m = 0; m < 3; ++m)
    if (m < method && (restrictions & kMethodFlags[m])) --position;
  return position;
}

int VlrPositionToMethod(int position, DWORD restrictions) {
  int count = 0;
  for (int m = 0; m < 3; ++m) {
    if (restrictions & kMethodFlags[m]) continue;
    if (++count == position + 1) return m;
  }
  return 0;
}

// The page.

IMPLEMENT_DYNAMIC(CVlrDlgSettingsPage, CKvxHelpPage)

BEGIN_MESSAGE_MAP(CVlrDlgSettingsPage, CKvxHelpPage)
  ON_CBN_SELCHANGE(IDC_VLR_SET_FORMAT, OnFormatChange)
END_MESSAGE_MAP()

CVlrDlgSettingsPage::CVlrDlgSettingsPage(DWORD restrictions)
    : CKvxHelpPage(IDD_VLR_SETTINGS),
      m_folderComplete(3),
      m_commandComplete(3),
      m_dwRestrictions(restrictions),
      m_bStarted(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  g_vlrSettings.Load();
  m_bWizard = g_vlrSettings.m_bWizard;
  std::memcpy(m_formats, g_vlrSettings.m_formats, sizeof m_formats);
  m_nFormat = m_nFormatIndex = m_nMethod = m_nMethodIndex = 0;
  m_nSystem = g_vlrSettings.m_nSfxSystem - 2;
  m_nVolumeSize = g_vlrSettings.m_nSfxVolumeSize;
  m_strFolder = g_vlrSettings.m_strSfxFolder;
  m_strCommand = g_vlrSettings.m_strSfxCommand;
  m_bOverwrite = g_vlrSettings.m_bSfxOverwriteWOPrompt;
  m_bAutoDecrypt = g_vlrSettings.m_bSfxAutoDecrypt;
  m_bDeleteSources = FALSE;
  m_bEncryptHeader = FALSE;
}

void CVlrDlgSettingsPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_VLR_SET_METHOD, m_methodList);
  DDX_Control(dx, IDC_VLR_SET_FORMAT, m_formatList);
  const VlrFormatRow& row = VlrFormatRowOf(m_nFormat);
  VlrFormatDefaults& record = m_formats[m_nFormat];
  if (!dx->m_bSaveAndValidate) {
    m_nMethodIndex = VlrMethodToPosition(row.bChooseMethod ? record.nEncryptMethod : row.nFixedMethod,
                                         m_dwRestrictions);
    m_methodList.EnableWindow(row.bChooseMethod);
    m_bEncryptHeader = record.bEncryptHeader;
    if (CWnd* header = GetDlgItem(IDC_VLR_SET_HEADER)) header->EnableWindow(row.bHeaderEncryption);
  }
  DDX_CBIndex(dx, IDC_VLR_SET_SYSTEM, m_nSystem);
  DDX_CBIndex(dx, IDC_VLR_SET_VOLUME, m_nVolumeSize);
  DDX_Text(dx, IDC_VLR_SET_FOLDER, m_strFolder);
  DDX_Text(dx, IDC_VLR_SET_COMMAND, m_strCommand);
  DDX_Check(dx, IDC_VLR_SET_OVERWRITE, m_bOverwrite);
  DDX_Check(dx, IDC_VLR_SET_AUTO, m_bAutoDecrypt);
  DDX_CBIndex(dx, IDC_VLR_SET_FORMAT, m_nFormatIndex);
  DDX_Check(dx, IDC_VLR_SET_WIZARD, m_bWizard);
  DDX_CBIndex(dx, IDC_VLR_SET_METHOD, m_nMethodIndex);
  DDX_Check(dx, IDC_VLR_SET_HEADER, m_bEncryptHeader);
  DDX_Check(dx, IDC_VLR_SET_DELETE, m_bDeleteSources);
  if (dx->m_bSaveAndValidate) {
    m_nFormat = m_nFormatIndex >= 0 && m_nFormatIndex < VlrFormatTable.nCount ? m_nFormatIndex : 0;
    m_nMethod = VlrPositionToMethod(m_nMethodIndex, m_dwRestrictions);
    const VlrFormatRow& chosen = VlrFormatRowOf(m_nFormat);
    if (chosen.bChooseMethod) m_formats[m_nFormat].nEncryptMethod = m_nMethod;
    if (chosen.bHeaderEncryption) m_formats[m_nFormat].bEncryptHeader = m_bEncryptHeader;
  }
}

BOOL CVlrDlgSettingsPage::OnInitDialog() {
  CComboBox system, volume;
  system.Attach(::GetDlgItem(m_hWnd, IDC_VLR_SET_SYSTEM));
  volume.Attach(::GetDlgItem(m_hWnd, IDC_VLR_SET_VOLUME));
  KvxFillList(system, 20309);
  KvxFillList(volume, 20310);
  CComboBox formats, methods;
  formats.Attach(::GetDlgItem(m_hWnd, IDC_VLR_SET_FORMAT));
  methods.Attach(::GetDlgItem(m_hWnd, IDC_VLR_SET_METHOD));
  KvxFillList(formats, IDS_VLR_FORMATS);
  KvxFillList(methods, 20306);
  for (int m = 2; m >= 0; --m)
    if (m_dwRestrictions & kMethodFlags[m]) methods.DeleteString(m);
  // Only the last system is made.
  system.DeleteString(0);
  system.DeleteString(0);
  formats.Detach();
  methods.Detach();

  CPropertyPage::OnInitDialog();
  system.SetCurSel(0);
  system.Detach();
  volume.Detach();

  const CString key = HistoryKey();
  m_folderComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_SET_FOLDER), key, "NormalSfxFolder");
  m_commandComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_SET_COMMAND), key, "NormalSfxCommand");
  m_bStarted = TRUE;
  return TRUE;
}

void CVlrDlgSettingsPage::OnFormatChange() {
  UpdateData(TRUE);
  UpdateData(FALSE);
}

BOOL CVlrDlgSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  if (m_bStarted && lParam && (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE))
    SetModified(TRUE);
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CVlrDlgSettingsPage::OnApply() {
  UpdateData(TRUE);
  g_vlrSettings.m_bWizard = m_bWizard;
  std::memcpy(g_vlrSettings.m_formats, m_formats, sizeof m_formats);
  // Only the last system is offered: the list's one entry is system 2.
  g_vlrSettings.m_nSfxSystem = (m_nSystem < 0 ? 0 : m_nSystem) + 2;
  g_vlrSettings.m_nSfxVolumeSize = m_nVolumeSize < 0 ? 0 : m_nVolumeSize;
  g_vlrSettings.m_strSfxFolder = m_strFolder;
  g_vlrSettings.m_strSfxCommand = m_strCommand;
  g_vlrSettings.m_bSfxOverwriteWOPrompt = m_bOverwrite;
  g_vlrSettings.m_bSfxAutoDecrypt = m_bAutoDecrypt;
  g_vlrSettings.SaveDefaults();
  const CString key = HistoryKey();
  m_folderComplete.SaveHistory(key, "NormalSfxFolder");
  m_commandComplete.SaveHistory(key, "NormalSfxCommand");
  return CPropertyPage::OnApply();
}

// The sheet.

IMPLEMENT_DYNAMIC(CVlrDlgSettingsSheet, CKvxSettingsSheet)

CVlrDlgSettingsSheet::CVlrDlgSettingsSheet(CWnd* parent, DWORD restrictions, UINT startPage)
    : CKvxSettingsSheet(IDS_VLR_SETTINGS_CAPTION, parent, startPage), m_page(restrictions) {
  AddPage(&m_page);
  CheckStartPage();
}

void CVlrDlgSettingsSheet::RememberPage(int index) {
  g_vlrSettings.m_nLastPage = index;
  g_vlrSettings.SaveLastPage();
}

INT_PTR VlrSettingsDialog(CWnd* parent, DWORD restrictions, int startPage) {
  return KvxShowSettingsSheet<CVlrDlgSettingsSheet>(g_vlrSettings, parent, restrictions, startPage);
}
