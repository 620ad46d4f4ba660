// The archiver settings sheet: per format the compression defaults, the self-extractor
// defaults, and whether compressing goes through the wizard.
#include <cstring>

#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "KvxResourceGuard.h"

namespace {

CString HistoryKey() { return KMP3_SETTINGS_KEY "\\History"; }

// The names of the target systems the mask leaves out, last first.
constexpr struct {
  DWORD bit;
  int entry;
} kHiddenSystems[] = {{kKmp3HideSfxWin32, 2}, {kKmp3HideSfxWin31, 1}, {kKmp3HideSfxDos, 0}};

}  // namespace

BEGIN_MESSAGE_MAP(CKmp3SettingsPage, CKvxHelpPage)
  ON_CBN_SELCHANGE(IDC_KMP3_SET_FORMAT, OnFormatChange)
END_MESSAGE_MAP()

CKmp3SettingsPage::CKmp3SettingsPage(DWORD disabledFormats)
    : CKvxHelpPage(IDD_KMP3_SETTINGS),
      m_nFormatPosition(0),
      m_nMemBlock(0),
      m_nRate(0),
      m_bMultimedia(FALSE),
      m_bSolid(FALSE),
      m_nRecovery(0),
      m_nShownFormat(0),
      m_dwDisabledFormats(disabledFormats),
      m_folderComplete(3),
      m_commandComplete(3),
      m_bStarted(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  g_kmp3Settings.Load();
  m_nSystem = g_kmp3Settings.m_nSfxSystem;
  m_nVolumeSize = g_kmp3Settings.m_nSfxVolumeSize;
  m_strFolder = g_kmp3Settings.m_strSfxFolder;
  m_strCommand = g_kmp3Settings.m_strSfxCommand;
  m_bOverwrite = g_kmp3Settings.m_bSfxOverwrite;
  m_bAutoExtract = g_kmp3Settings.m_bSfxAutoExtract;
  m_bWizard = g_kmp3Settings.m_bWizard;
  std::memcpy(m_arcers, g_kmp3Settings.m_arcers, sizeof m_arcers);
}

void CKmp3SettingsPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_KMP3_SET_SYSTEM, m_systemList);
  DDX_CBIndex(dx, IDC_KMP3_SET_VOLUME, m_nVolumeSize);
  DDX_Text(dx, IDC_KMP3_SET_FOLDER, m_strFolder);
  DDX_Text(dx, IDC_KMP3_SET_COMMAND, m_strCommand);
  DDX_Check(dx, IDC_KMP3_SET_OVERWRITE, m_bOverwrite);
  DDX_Check(dx, IDC_KMP3_SET_AUTO, m_bAutoExtract);
  DDX_CBIndex(dx, IDC_KMP3_SET_FORMAT, m_nFormatPosition);
  DDX_Check(dx, IDC_KMP3_SET_WIZARD, m_bWizard);
  // The system list lacks the hidden systems: its positions are mapped to the stored numbers.
  if (dx->m_bSaveAndValidate) {
    const int position = m_systemList.GetCurSel();
    if (position >= 0) m_nSystem = static_cast<int>(m_systemList.GetItemData(position));
  } else {
    int position = 0;
    for (int i = 0; i < m_systemList.GetCount(); ++i)
      if (static_cast<int>(m_systemList.GetItemData(i)) == m_nSystem) position = i;
    m_systemList.SetCurSel(position);
  }
}

BOOL CKmp3SettingsPage::OnInitDialog() {
  const struct {
    int id;
    UINT text;
  } lists[] = {{IDC_KMP3_SET_SYSTEM, IDS_KMP3_SYSTEM_NAMES}, {IDC_KMP3_SET_VOLUME, IDS_KMP3_VOLUME_NAMES},
               {IDC_KMP3_SET_FORMAT, IDS_KMP3_FORMAT_NAMES}, {IDC_KMP3_SET_MEMBLOCK, IDS_KMP3_MEMBLOCK_NAMES},
               {IDC_KMP3_SET_RATE, IDS_KMP3_RATE_NAMES},     {IDC_KMP3_SET_RECOVERY, IDS_KMP3_RECOVERY_NAMES}};
  for (const auto& l : lists) {
    CComboBox list;
    list.Attach(::GetDlgItem(m_hWnd, l.id));
    KvxFillList(list, l.text);
    if (l.id == IDC_KMP3_SET_SYSTEM) {
      for (int i = 0; i < list.GetCount(); ++i) list.SetItemData(i, static_cast<DWORD_PTR>(i));
      for (const auto& hidden : kHiddenSystems)
        if (m_dwDisabledFormats & hidden.bit) list.DeleteString(hidden.entry);
    }
    if (l.id == IDC_KMP3_SET_FORMAT)
      for (int format = kKmp3FormatCount - 1; format >= 0; --format)
        if (m_dwDisabledFormats & (1u << format)) list.DeleteString(format);
    list.Detach();
  }
  m_nShownFormat = FormatFromPosition(m_dwDisabledFormats, 0);
  if (m_nShownFormat < 0 || m_nShownFormat >= kKmp3FormatCount) m_nShownFormat = 0;
  m_nFormatPosition = 0;
  CPropertyPage::OnInitDialog();
  const CString key = HistoryKey();
  m_folderComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_KMP3_SET_FOLDER), key, "NormalSfxFolder");
  m_commandComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_KMP3_SET_COMMAND), key, "NormalSfxCommand");
  LoadRecord();
  m_bStarted = TRUE;
  return TRUE;
}

// The record of the shown format into its controls, each enabled by the format's row.
void CKmp3SettingsPage::LoadRecord() {
  const Kmp3ArcerDefaults& record = m_arcers[m_nShownFormat];
  const Kmp3FormatInfo& row = Kmp3FormatTable[m_nShownFormat];
  const struct {
    int id;
    int value;
    int enabled;
    bool list;
  } controls[] = {{IDC_KMP3_SET_RATE, record.nCompRate, row.bRateSelectable, true},
                  {IDC_KMP3_SET_MEMBLOCK, record.nMemBlockSize, row.bMemBlockSelectable, true},
                  {IDC_KMP3_SET_RECOVERY, record.nRecoveryData, row.bRecoverySelectable, true},
                  {IDC_KMP3_SET_MULTIMEDIA, record.bMultimedia, row.bMultimedia, false},
                  {IDC_KMP3_SET_SOLID, record.bSolid, row.bSolid, false}};
  for (const auto& c : controls) {
    HWND control = ::GetDlgItem(m_hWnd, c.id);
    if (c.list)
      ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(c.value), 0);
    else
      ::SendMessageA(control, BM_SETCHECK, c.value ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(control, c.enabled != 0);
  }
}

// The enabled controls back into the record of the shown format.
void CKmp3SettingsPage::TakeRecord() {
  Kmp3ArcerDefaults& record = m_arcers[m_nShownFormat];
  const struct {
    int id;
    int* value;
    bool list;
  } controls[] = {{IDC_KMP3_SET_RATE, &record.nCompRate, true},
                  {IDC_KMP3_SET_MEMBLOCK, &record.nMemBlockSize, true},
                  {IDC_KMP3_SET_RECOVERY, &record.nRecoveryData, true},
                  {IDC_KMP3_SET_MULTIMEDIA, &record.bMultimedia, false},
                  {IDC_KMP3_SET_SOLID, &record.bSolid, false}};
  for (const auto& c : controls) {
    HWND control = ::GetDlgItem(m_hWnd, c.id);
    if (!::IsWindowEnabled(control)) continue;
    if (c.list) {
      const int selected = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
      if (selected >= 0) *c.value = selected;
    } else {
      *c.value = ::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
  }
  m_nRate = record.nCompRate;
  m_nMemBlock = record.nMemBlockSize;
  m_nRecovery = record.nRecoveryData;
  m_bMultimedia = record.bMultimedia;
  m_bSolid = record.bSolid;
}

void CKmp3SettingsPage::OnFormatChange() {
  TakeRecord();
  const int position = static_cast<int>(SendDlgItemMessage(IDC_KMP3_SET_FORMAT, CB_GETCURSEL, 0, 0));
  const int format = FormatFromPosition(m_dwDisabledFormats, position);
  if (position >= 0 && format >= 0 && format < kKmp3FormatCount) {
    m_nFormatPosition = position;
    m_nShownFormat = format;
  }
  LoadRecord();
}

BOOL CKmp3SettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  if (m_bStarted && (!lParam || code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE))
    SetModified(TRUE);
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CKmp3SettingsPage::OnApply() {
  TakeRecord();
  UpdateData(TRUE);
  g_kmp3Settings.m_bWizard = m_bWizard;
  std::memcpy(g_kmp3Settings.m_arcers, m_arcers, sizeof m_arcers);
  g_kmp3Settings.m_nSfxSystem = m_dwDisabledFormats & (kKmp3HideSfxDos | kKmp3HideSfxWin31) ? 2 : m_nSystem;
  g_kmp3Settings.m_nSfxVolumeSize = m_nVolumeSize < 0 ? 0 : m_nVolumeSize;
  g_kmp3Settings.m_strSfxFolder = m_strFolder;
  g_kmp3Settings.m_strSfxCommand = m_strCommand;
  g_kmp3Settings.m_bSfxOverwrite = m_bOverwrite;
  g_kmp3Settings.m_bSfxAutoExtract = m_bAutoExtract;
  g_kmp3Settings.SaveDefaults();
  const CString key = HistoryKey();
  m_folderComplete.SaveHistory(key, "NormalSfxFolder");
  m_commandComplete.SaveHistory(key, "NormalSfxCommand");
  return CPropertyPage::OnApply();
}

// The sheet.

IMPLEMENT_DYNAMIC(CKmp3DlgSettingsSheet, CKvxSettingsSheet)

CKmp3DlgSettingsSheet::CKmp3DlgSettingsSheet(CWnd* parent, DWORD disabledFormats, UINT startPage)
    : CKvxSettingsSheet(IDS_KMP3_SETTINGS_CAPTION, parent, startPage), m_page(disabledFormats) {
  AddPage(&m_page);
  CheckStartPage();
}

void CKmp3DlgSettingsSheet::RememberPage(int index) {
  g_kmp3Settings.m_nLastPage = index;
  g_kmp3Settings.SaveLastPage();
}

INT_PTR ShowArchivSettings(CWnd* parent, DWORD disabledFormats, int startPage) {
  return KvxShowSettingsSheet<CKmp3DlgSettingsSheet>(g_kmp3Settings, parent, disabledFormats, startPage);
}
