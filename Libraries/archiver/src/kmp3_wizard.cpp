// The compress wizard's sheet and pages.
#include "Kmp3Wizard.h"

#include <cstring>

#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "KvxFrontDialogs.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "kmp3_wizard_links.h"

namespace {

CString HistoryKey() { return KMP3_SETTINGS_KEY "\\History"; }

CString ItemText(CWnd* page, UINT id, int limit = 255) {
  CString text;
  page->GetDlgItemText(static_cast<int>(id), text);
  return text.GetLength() > limit ? text.Left(limit) : text;
}

BOOL Checked(CWnd* page, UINT id) { return page->IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; }
void SetChecked(CWnd* page, UINT id, BOOL on) { page->CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED); }

// The index of the checked one of a row of radio buttons (first if none).
int CheckedOf(CWnd* page, UINT first, int count) {
  for (int i = 0; i < count; ++i)
    if (Checked(page, first + static_cast<UINT>(i))) return i;
  return 0;
}
void CheckOf(CWnd* page, UINT first, int count, int value) {
  page->CheckRadioButton(static_cast<int>(first), static_cast<int>(first) + count - 1,
                         static_cast<int>(first) + (value >= 0 && value < count ? value : 0));
}

void Enable(CWnd* page, UINT id, BOOL on) {
  if (CWnd* control = page->GetDlgItem(static_cast<int>(id))) control->EnableWindow(on);
}

BOOL IsEnabled(CWnd* page, UINT id) {
  CWnd* control = page->GetDlgItem(static_cast<int>(id));
  return control && control->IsWindowEnabled();
}

void LoadEditHistory(CKvxAutoComplete& history, CWnd* page, UINT id, LPCSTR value) {
  if (CWnd* edit = page->GetDlgItem(static_cast<int>(id))) history.LoadHistory(edit->m_hWnd, HistoryKey(), value);
}

// The text of a history edit goes to the front of its history before it is saved.
void SaveEditHistory(CKvxAutoComplete& history, const CString& text, LPCSTR value) {
  if (!text.IsEmpty()) {
    for (INT_PTR i = history.m_list.GetSize() - 1; i >= 0; --i)
      if (history.m_list[i] == text) history.m_list.RemoveAt(i);
    history.m_list.InsertAt(0, text);
  }
  history.SaveHistory(HistoryKey(), value);
}

}  // namespace

// The sheet.

IMPLEMENT_DYNAMIC(CKmp3DlgWizSheet, CCWizardSheet)

BEGIN_MESSAGE_MAP(CKmp3DlgWizSheet, CKvxHelpWizSheet)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKmp3DlgWizSheet::CKmp3DlgWizSheet(CKmp3ArchivClient* client, CWnd* parent, UINT firstPage)
    : CKvxHelpWizSheet("", parent, firstPage), m_pClient(client), m_bNewArchive(0), m_bNamePage(0),
      m_bSfxFromArchive(0), m_bMoveFiles(0), m_dwMask(0) {
  m_psh.dwFlags &= ~(PSH_HASHELP | PSH_USEHICON);
  g_kmp3Settings.Load();
  LoadChoices();
}

CKmp3DlgWizSheet::~CKmp3DlgWizSheet() = default;

void CKmp3DlgWizSheet::LoadChoices() {
  const CKmp3Settings& s = g_kmp3Settings;
  m_nFormat = s.m_nFormat;
  m_bSfx = s.m_bMultiVolume;
  m_nListView = s.m_nSelectFilesView;
  m_bIncludeFolders = s.m_bIncludeFolders;
  m_bRetainFolders = s.m_bRetainFolders;
  m_nCompRate = s.m_nCompRate;
  m_nMemBlockSize = s.m_nMemBlockSize;
  m_nRecoveryData = s.m_nRecoveryData;
  m_bMultimedia = s.m_bMultimedia;
  m_bSolid = s.m_bSolid;
  m_bMoveFiles = s.m_bMoveFiles;
  m_nSfxType = s.m_nMruSfxType;
  m_nSfxLanguage = s.m_nMruSfxLanguage;
  m_strHintTitle = s.m_strSfxHintTitle;
  m_strHintMsg = s.m_strSfxHintMsg;
  m_nHintBtn = s.m_nSfxHintBtn;
  m_strInfoAboutMsg = s.m_strSfxInfoAboutMsg;
  m_strFolder = s.m_strMruSfxFolder;
  m_strCommand = s.m_strMruSfxCommand;
  m_strInstallMsg = s.m_strSfxInstallMsg;
  m_strInstallCmd = s.m_strSfxInstallCmd;
  m_strInstallWaitFor = s.m_strSfxInstallWaitFor;
  m_nSfxSystem = s.m_nMruSfxSystem;
  m_nVolumeSize = s.m_nMruSfxVolumeSize;
  m_bOverwrite = s.m_bMruSfxOverwrite;
  m_bAutoExtract = s.m_bMruSfxAutoExtract;
  m_bShowWarning = s.m_bSfxShowWarning;
}

void CKmp3DlgWizSheet::SaveChoices() {
  CKmp3Settings& s = g_kmp3Settings;
  s.m_nFormat = m_nFormat;
  s.m_bMultiVolume = m_bSfx;
  s.m_nSelectFilesView = m_nListView;
  s.m_bIncludeFolders = m_bIncludeFolders;
  s.m_bRetainFolders = m_bRetainFolders;
  s.m_nCompRate = m_nCompRate;
  s.m_nMemBlockSize = m_nMemBlockSize;
  s.m_nRecoveryData = m_nRecoveryData;
  s.m_bMultimedia = m_bMultimedia;
  s.m_bSolid = m_bSolid;
  s.m_nMruSfxType = m_nSfxType;
  s.m_nMruSfxLanguage = m_nSfxLanguage;
  s.m_strSfxHintTitle = m_strHintTitle;
  s.m_strSfxHintMsg = m_strHintMsg;
  s.m_nSfxHintBtn = m_nHintBtn;
  s.m_strSfxInfoAboutMsg = m_strInfoAboutMsg;
  s.m_strMruSfxFolder = m_strFolder;
  s.m_strMruSfxCommand = m_strCommand;
  s.m_strSfxInstallMsg = m_strInstallMsg;
  s.m_strSfxInstallCmd = m_strInstallCmd;
  s.m_strSfxInstallWaitFor = m_strInstallWaitFor;
  s.m_nMruSfxSystem = m_nSfxSystem;
  s.m_nMruSfxVolumeSize = m_nVolumeSize;
  s.m_bMruSfxOverwrite = m_bOverwrite;
  s.m_bMruSfxAutoExtract = m_bAutoExtract;
  s.m_bSfxShowWarning = m_bShowWarning;
  s.SaveCompress();
}

void CKmp3DlgWizSheet::TakeFormatFromName() {
  if (m_strArchivName.IsEmpty() || m_bNewArchive) return;
  CString extension = CKvxPath(m_strArchivName).FindExtension();
  if (extension.GetLength() > 0 && extension[0] == '.') extension = extension.Mid(1);
  if (extension.IsEmpty() || extension.GetLength() > 260) return;
  for (int format = 0; format < 16; ++format)
    if (extension.CompareNoCase(Kmp3FormatTable[format].szExtension) == 0) {
      m_nFormat = format;
      return;
    }
}

INT_PTR CKmp3DlgWizSheet::DoModal() {
  TakeFormatFromName();
  return CCWizardSheet::DoModal();
}

BOOL CKmp3DlgWizSheet::OnInitDialog() {
  const BOOL result = CCWizardSheet::OnInitDialog();
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  ModifyStyle(WS_SYSMENU, 0);
  CWnd* back = GetDlgItem(ID_WIZBACK);
  if (back) {
    CRect rect;
    back->GetWindowRect(&rect);
    ScreenToClient(&rect);
    rect.right = rect.left;
    rect.left = ::MulDiv(5, LOWORD(::GetDialogBaseUnits()), 4);
    m_wizardBox.Create(KvxLibraryString(IDS_KMP3_USE_WIZARD), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                       rect, this, IDC_KMP3_WIZ_USE_WIZARD);
    m_wizardBox.SendMessage(WM_SETFONT, back->SendMessage(WM_GETFONT), FALSE);
    m_wizardBox.SetCheck(g_kmp3Settings.m_bWizard ? BST_CHECKED : BST_UNCHECKED);
  }
  SetMainIcon(IDI_KMP3_WIZARD);
  return result;
}

void CKmp3DlgWizSheet::OnDestroy() {
  if (m_wizardBox.m_hWnd) {
    g_kmp3Settings.m_bWizard = m_wizardBox.GetCheck() == BST_CHECKED;
    g_kmp3Settings.SaveDefaults();
  }
  CCWizardSheet::OnDestroy();
}

BOOL CKmp3DlgWizSheet::CheckFinish() {
  CKvxPath archive(m_strArchivName);
  if (m_bNewArchive && archive.FileExists()) {
    const int answer = KvxFrontBox(IDS_KMP3_ARCHIVE_EXISTS, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDCANCEL) return FALSE;
    if (answer == IDYES) ::DeleteFileA(m_strArchivName);
  }
  m_bNewArchive = !archive.FileExists();
  if (!m_strPassword.IsEmpty() && !Kmp3WizConfirmPassword(this, m_strPassword)) return FALSE;
  if (m_bSfx && m_bShowWarning && m_nSfxSystem != 2 && m_nSfxSystem != 3) {
    BOOL dontShow = FALSE;
    if (!Kmp3WizLongNameHint(this, dontShow)) return FALSE;
    if (dontShow) m_bShowWarning = 0;
  }
  SaveChoices();
  return TRUE;
}

BOOL CKmp3DlgWizSheet::RunOperation() { return Kmp3WizRunSheet(this); }

BOOL Kmp3WizardFinish(CKmp3DlgWizSheet* sheet) {
  if (!sheet->CheckFinish()) return FALSE;
  if (!sheet->m_pParentWnd && !sheet->RunOperation()) return FALSE;
  return TRUE;
}

// Page transitions.

int Kmp3WizNextAfterRate(DWORD mask) {
  return IsMaskBitSet(mask, kKmp3NoWizardSfxTypePage) ? IDD_KMP3_WIZ_NORMAL_SFX : 0;
}
int Kmp3WizBackFromRate(DWORD mask) {
  return IsMaskBitSet(mask, kKmp3NoWizardFilePage) ? IDD_KMP3_WIZ_NAME : IDD_KMP3_WIZ_FILES;
}
int Kmp3WizNextAfterType(int sfxType) {
  return sfxType == 1 ? IDD_KMP3_WIZ_SETUP_SFX : sfxType == 2 ? IDD_KMP3_WIZ_TARGET : IDD_KMP3_WIZ_NORMAL_SFX;
}
int Kmp3WizNextAfterNormal(BOOL autoExtract) { return autoExtract ? IDD_KMP3_WIZ_TARGET : IDD_KMP3_WIZ_HINT; }
int Kmp3WizBackFromNormal(DWORD mask) {
  return IsMaskBitSet(mask, kKmp3NoWizardSfxTypePage) ? IDD_KMP3_WIZ_RATE : IDD_KMP3_WIZ_SFX_TYPE;
}
int Kmp3WizBackFromHint(int sfxType) { return sfxType == 0 ? IDD_KMP3_WIZ_NORMAL_SFX : IDD_KMP3_WIZ_SETUP_SFX; }
int Kmp3WizBackFromTarget(int sfxType, BOOL autoExtract) {
  if (autoExtract && sfxType == 0) return IDD_KMP3_WIZ_NORMAL_SFX;
  return sfxType == 2 ? IDD_KMP3_WIZ_SFX_TYPE : IDD_KMP3_WIZ_INFO;
}

std::vector<int> Kmp3OfferedSystems(int sfxType, DWORD mask) {
  if (sfxType != 0) return {2};
  std::vector<int> systems;
  if (!IsMaskBitSet(mask, kKmp3HideSfxDos)) systems.push_back(0);
  if (!IsMaskBitSet(mask, kKmp3HideSfxWin31)) systems.push_back(1);
  systems.push_back(2);
  return systems;
}

// The page base.

BOOL CKmp3WizSheetPage::OnSetActive() {
  CKmp3WizPage::OnSetActive();
  Load();
  Buttons(ActiveButtons());
  return TRUE;
}

LRESULT CKmp3WizSheetPage::OnWizardBack() {
  Save();
  return BackTarget();
}

LRESULT CKmp3WizSheetPage::OnWizardNext() {
  Save();
  return NextTarget();
}

BOOL CKmp3WizSheetPage::OnWizardFinish() {
  Save();
  return Kmp3WizardFinish(Sheet());
}

// Name and format.

CKmp3WizPageName::CKmp3WizPageName(UINT pictureId, UINT templateId)
    : CKmp3WizSheetPage(templateId, pictureId), m_nameCombo(TRUE, 10) {
  m_nameCombo.SetHistoryKey(HistoryKey(), templateId == IDD_KMP3_WIZ_SFX_NAME ? "Sfx" : "Compress");
}

BOOL CKmp3WizPageName::OnInitDialog() {
  m_nameCombo.SubclassDlgItem(IDC_KMP3_WIZ_NAME, this);
  m_formatList.SubclassDlgItem(IDC_KMP3_WIZ_FORMAT, this);
  m_sfxBox.SubclassDlgItem(IDC_KMP3_WIZ_SFX, this);
  CKmp3WizSheetPage::OnInitDialog();
  KvxFillList(m_formatList, IDS_KMP3_FORMAT_NAMES);
  const DWORD mask = Sheet()->m_dwMask;
  for (int format = 15; format >= 0; --format)
    if (mask & (1u << format)) m_formatList.DeleteString(static_cast<UINT>(format));
  m_nameCombo.SetSaveFileMode(TRUE);
  return TRUE;
}

void CKmp3WizPageName::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  m_nameCombo.SetWindowText(sheet->m_strArchivName);
  m_formatList.SetCurSel(PositionFromFormat(sheet->m_dwMask, sheet->m_nFormat));
  m_sfxBox.SetCheck(sheet->m_bSfx || SfxName() ? BST_CHECKED : BST_UNCHECKED);
  OnFormatChange();
  UpdateNext();
}

DWORD CKmp3WizPageName::ActiveButtons() {
  CString name;
  m_nameCombo.GetWindowText(name);
  return name.IsEmpty() ? 0 : PSWIZB_NEXT;
}

void CKmp3WizPageName::UpdateNext() { Buttons(ActiveButtons()); }

void CKmp3WizPageName::OnFormatChange() {
  const int position = m_formatList.GetCurSel();
  const int format = position >= 0 ? FormatFromPosition(Sheet()->m_dwMask, position) : Sheet()->m_nFormat;
  if (format < 0 || format > 15) return;
  const Kmp3FormatInfo& row = Kmp3FormatTable[format];
  if (!SfxName()) {
    m_sfxBox.EnableWindow(row.bSfx);
    if (!row.bSfx) m_sfxBox.SetCheck(BST_UNCHECKED);
  }
  m_nameCombo.SetFileDialogParams(row.szExtension, nullptr, 0x100006, KvxLibraryString(IDS_KMP3_FILE_FILTER), this);
  FixName();
}

void CKmp3WizPageName::FixName() {
  CString name;
  m_nameCombo.GetWindowText(name);
  if (name.IsEmpty()) return;
  const int position = m_formatList.GetCurSel();
  const int format = position >= 0 ? FormatFromPosition(Sheet()->m_dwMask, position) : Sheet()->m_nFormat;
  const CString fixed =
      SfxName() ? Kmp3WizReplaceExtension(name, "exe")
                : Kmp3WizFixArchiveExtension(name, format,
                                             m_sfxBox.GetCheck() == BST_CHECKED && m_sfxBox.IsWindowEnabled());
  const int found = m_nameCombo.FindStringExact(-1, fixed);
  if (found != CB_ERR)
    m_nameCombo.SetCurSel(found);
  else if (fixed != name)
    m_nameCombo.SetWindowText(fixed);
}

void CKmp3WizPageName::Save() {
  OnFormatChange();
  CKmp3DlgWizSheet* sheet = Sheet();
  const int position = m_formatList.GetCurSel();
  if (position >= 0) sheet->m_nFormat = FormatFromPosition(sheet->m_dwMask, position);
  CString name;
  m_nameCombo.GetWindowText(name);
  sheet->m_strArchivName = name.GetLength() > 255 ? name.Left(255) : name;
  sheet->m_bSfx = m_sfxBox.GetCheck() == BST_CHECKED && m_sfxBox.IsWindowEnabled();
  if (sheet->m_nFormat >= 0 && sheet->m_nFormat < 16) {
    const Kmp3ArcerDefaults& defaults = g_kmp3Settings.m_arcers[sheet->m_nFormat];
    sheet->m_nCompRate = defaults.nCompRate;
    sheet->m_nMemBlockSize = defaults.nMemBlockSize;
    sheet->m_bMultimedia = defaults.bMultimedia;
    sheet->m_bSolid = defaults.bSolid;
  }
}

LRESULT CKmp3WizPageName::NextTarget() {
  return IsMaskBitSet(Sheet()->m_dwMask, kKmp3NoWizardFilePage) ? IDD_KMP3_WIZ_RATE : 0;
}

BOOL CKmp3WizPageName::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL handled = CKmp3WizSheetPage::OnCommand(wParam, lParam);
  if (wParam == KVX_BROWSE_NOTIFICATION) {
    FixName();
    UpdateNext();
    return TRUE;
  }
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_KMP3_WIZ_FORMAT && code == CBN_SELCHANGE) OnFormatChange();
  if (id == IDC_KMP3_WIZ_SFX && code == BN_CLICKED) FixName();
  if (id == IDC_KMP3_WIZ_NAME && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE)) {
    if (code == CBN_SELCHANGE) {
      // The edit gets the chosen entry only after the notification.
      const int selected = m_nameCombo.GetCurSel();
      CString text;
      if (selected >= 0) m_nameCombo.GetLBText(selected, text);
      Buttons(text.IsEmpty() ? 0 : PSWIZB_NEXT);
    } else {
      UpdateNext();
    }
  }
  return handled;
}

CKmp3WizPageSfxName::CKmp3WizPageSfxName(UINT pictureId) : CKmp3WizPageName(pictureId, IDD_KMP3_WIZ_SFX_NAME) {}

BOOL CKmp3WizPageSfxName::OnInitDialog() {
  CKmp3WizPageName::OnInitDialog();
  m_formatList.EnableWindow(FALSE);
  m_sfxBox.SetCheck(BST_CHECKED);
  m_sfxBox.EnableWindow(FALSE);
  return TRUE;
}

void CKmp3WizPageSfxName::Save() {
  OnFormatChange();
  CKmp3DlgWizSheet* sheet = Sheet();
  const int position = m_formatList.GetCurSel();
  if (position >= 0) sheet->m_nFormat = FormatFromPosition(sheet->m_dwMask, position);
  CString name;
  m_nameCombo.GetWindowText(name);
  name = Kmp3WizReplaceExtension(name.GetLength() > 255 ? name.Left(255) : name, "exe");
  sheet->m_strArchivName = name;
}

// File selection.

CKmp3WizPageFiles::CKmp3WizPageFiles(UINT pictureId) : CKmp3WizSheetPage(IDD_KMP3_WIZ_FILES, pictureId) {}

BOOL CKmp3WizPageFiles::OnInitDialog() {
  CKmp3WizSheetPage::OnInitDialog();
  CKmp3DlgWizSheet* sheet = Sheet();
  m_fileList.m_onChanged = [this] {
    if (m_hWnd) Buttons(ActiveButtons());
  };
  m_fileList.m_onSaving = [this] { Save(); };
  m_fileList.m_onLoaded = [this] { Load(); };
  m_fileList.Init(this, IDC_KMP3_WIZ_FILES, sheet->m_nListView, &sheet->m_files, &sheet->m_bIncludeFolders);
  return TRUE;
}

void CKmp3WizPageFiles::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  CheckOf(this, IDC_KMP3_WIZ_LIST_VIEW, 2, sheet->m_nListView);
  SetChecked(this, IDC_KMP3_WIZ_SUBFOLDERS, sheet->m_bIncludeFolders);
  SetChecked(this, IDC_KMP3_WIZ_RETAIN, sheet->m_bRetainFolders);
}

void CKmp3WizPageFiles::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  sheet->m_nListView = CheckedOf(this, IDC_KMP3_WIZ_LIST_VIEW, 2);
  sheet->m_bIncludeFolders = Checked(this, IDC_KMP3_WIZ_SUBFOLDERS);
  sheet->m_bRetainFolders = Checked(this, IDC_KMP3_WIZ_RETAIN);
}

DWORD CKmp3WizPageFiles::ActiveButtons() {
  return (Sheet()->m_bNamePage ? PSWIZB_BACK : 0) | (m_fileList.GetCount() > 0 ? PSWIZB_NEXT : 0);
}

BOOL CKmp3WizPageFiles::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_fileList.OnPageCommand(wParam, IDC_KMP3_WIZ_LIST_VIEW, IDC_KMP3_WIZ_DETAILS_VIEW)) return TRUE;
  return CKmp3WizSheetPage::OnCommand(wParam, lParam);
}

BOOL CKmp3WizPageFiles::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_fileList.OnPageNotify(reinterpret_cast<NMHDR*>(lParam), result)) return TRUE;
  return CKmp3WizSheetPage::OnNotify(wParam, lParam, result);
}

// Compression rate.

CKmp3WizPageRate::CKmp3WizPageRate(UINT pictureId) : CKmp3WizSheetPage(IDD_KMP3_WIZ_RATE, pictureId) {}

BOOL CKmp3WizPageRate::OnInitDialog() {
  CKmp3WizSheetPage::OnInitDialog();
  CComboBox memblock, rate, recovery;
  memblock.Attach(GetDlgItem(IDC_KMP3_WIZ_MEMBLOCK)->m_hWnd);
  rate.Attach(GetDlgItem(IDC_KMP3_WIZ_RATE)->m_hWnd);
  recovery.Attach(GetDlgItem(IDC_KMP3_WIZ_RECOVERY)->m_hWnd);
  KvxFillList(memblock, IDS_KMP3_MEMBLOCK_NAMES);
  KvxFillList(rate, IDS_KMP3_RATE_NAMES);
  KvxFillList(recovery, IDS_KMP3_RECOVERY_NAMES);
  memblock.Detach();
  rate.Detach();
  recovery.Detach();
  return TRUE;
}

void CKmp3WizPageRate::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  const int format = sheet->m_nFormat >= 0 && sheet->m_nFormat < 16 ? sheet->m_nFormat : 1;
  const Kmp3FormatInfo& row = Kmp3FormatTable[format];
  auto list = [&](UINT id, BOOL selectable, int value, int fixed) {
    SendDlgItemMessage(static_cast<int>(id), CB_SETCURSEL, static_cast<WPARAM>(selectable ? value : fixed));
    Enable(this, id, selectable);
  };
  list(IDC_KMP3_WIZ_RATE, row.bRateSelectable, sheet->m_nCompRate, row.nFixedRate);
  list(IDC_KMP3_WIZ_MEMBLOCK, row.bMemBlockSelectable, sheet->m_nMemBlockSize, row.nFixedMemBlock);
  list(IDC_KMP3_WIZ_RECOVERY, row.bRecoverySelectable, sheet->m_nRecoveryData, row.nFixedRecovery);
  SetDlgItemText(IDC_KMP3_WIZ_PASSWORD, sheet->m_strPassword);
  Enable(this, IDC_KMP3_WIZ_PASSWORD, row.bPassword);
  SetChecked(this, IDC_KMP3_WIZ_MULTIMEDIA, sheet->m_bMultimedia);
  Enable(this, IDC_KMP3_WIZ_MULTIMEDIA, sheet->m_bNewArchive && row.bMultimedia);
  SetChecked(this, IDC_KMP3_WIZ_SOLID, sheet->m_bSolid);
  Enable(this, IDC_KMP3_WIZ_SOLID, sheet->m_bNewArchive && row.bSolid);
  SetChecked(this, IDC_KMP3_WIZ_DELETE, sheet->m_bMoveFiles);
}

void CKmp3WizPageRate::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  auto selected = [&](UINT id) { return static_cast<int>(SendDlgItemMessage(static_cast<int>(id), CB_GETCURSEL)); };
  sheet->m_nCompRate = selected(IDC_KMP3_WIZ_RATE);
  sheet->m_nMemBlockSize = selected(IDC_KMP3_WIZ_MEMBLOCK);
  sheet->m_nRecoveryData = selected(IDC_KMP3_WIZ_RECOVERY);
  sheet->m_strPassword = IsEnabled(this, IDC_KMP3_WIZ_PASSWORD) ? ItemText(this, IDC_KMP3_WIZ_PASSWORD) : CString();
  sheet->m_bMultimedia = Checked(this, IDC_KMP3_WIZ_MULTIMEDIA);
  sheet->m_bSolid = Checked(this, IDC_KMP3_WIZ_SOLID);
  sheet->m_bMoveFiles = Checked(this, IDC_KMP3_WIZ_DELETE);
}

DWORD CKmp3WizPageRate::ActiveButtons() {
  const CKmp3DlgWizSheet* sheet = Sheet();
  return PSWIZB_BACK | (sheet->m_bSfx && sheet->m_bNewArchive ? PSWIZB_NEXT : PSWIZB_FINISH);
}

LRESULT CKmp3WizPageRate::BackTarget() { return Kmp3WizBackFromRate(Sheet()->m_dwMask); }

LRESULT CKmp3WizPageRate::NextTarget() {
  CKmp3DlgWizSheet* sheet = Sheet();
  const int target = Kmp3WizNextAfterRate(sheet->m_dwMask);
  if (target) sheet->m_nSfxType = sheet->m_nSfxLanguage = 0;
  return target;
}

// Self-extractor type and language.

CKmp3WizPageSfxType::CKmp3WizPageSfxType(UINT pictureId) : CKmp3WizSheetPage(IDD_KMP3_WIZ_SFX_TYPE, pictureId) {}

void CKmp3WizPageSfxType::Load() {
  CheckOf(this, IDC_KMP3_WIZ_TYPE_NORMAL, 3, Sheet()->m_nSfxType);
  CheckOf(this, IDC_KMP3_WIZ_GERMAN, 2, Sheet()->m_nSfxLanguage);
}

void CKmp3WizPageSfxType::Save() {
  Sheet()->m_nSfxType = CheckedOf(this, IDC_KMP3_WIZ_TYPE_NORMAL, 3);
  Sheet()->m_nSfxLanguage = CheckedOf(this, IDC_KMP3_WIZ_GERMAN, 2);
}

LRESULT CKmp3WizPageSfxType::NextTarget() { return Kmp3WizNextAfterType(Sheet()->m_nSfxType); }

// Normal self-extractor.

CKmp3WizPageNormalSfx::CKmp3WizPageNormalSfx(UINT pictureId)
    : CKmp3WizSheetPage(IDD_KMP3_WIZ_NORMAL_SFX, pictureId),
      m_folderHistory(ACO_AUTOSUGGEST | ACO_AUTOAPPEND),
      m_commandHistory(ACO_AUTOSUGGEST | ACO_AUTOAPPEND) {}

BOOL CKmp3WizPageNormalSfx::OnInitDialog() {
  CKmp3WizSheetPage::OnInitDialog();
  SendDlgItemMessage(IDC_KMP3_WIZ_FOLDER, EM_LIMITTEXT, 255);
  SendDlgItemMessage(IDC_KMP3_WIZ_COMMAND, EM_LIMITTEXT, 255);
  LoadEditHistory(m_folderHistory, this, IDC_KMP3_WIZ_FOLDER, "NormalSfxFolder");
  LoadEditHistory(m_commandHistory, this, IDC_KMP3_WIZ_COMMAND, "NormalSfxCommand");
  return TRUE;
}

void CKmp3WizPageNormalSfx::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  SetDlgItemText(IDC_KMP3_WIZ_FOLDER, sheet->m_strFolder);
  SetDlgItemText(IDC_KMP3_WIZ_COMMAND, sheet->m_strCommand);
  SetChecked(this, IDC_KMP3_WIZ_OVERWRITE, sheet->m_bOverwrite);
  SetChecked(this, IDC_KMP3_WIZ_AUTO, sheet->m_bAutoExtract);
}

void CKmp3WizPageNormalSfx::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  sheet->m_strFolder = ItemText(this, IDC_KMP3_WIZ_FOLDER);
  sheet->m_strCommand = ItemText(this, IDC_KMP3_WIZ_COMMAND);
  sheet->m_bOverwrite = Checked(this, IDC_KMP3_WIZ_OVERWRITE);
  sheet->m_bAutoExtract = Checked(this, IDC_KMP3_WIZ_AUTO);
  SaveEditHistory(m_folderHistory, sheet->m_strFolder, "NormalSfxFolder");
  SaveEditHistory(m_commandHistory, sheet->m_strCommand, "NormalSfxCommand");
}

LRESULT CKmp3WizPageNormalSfx::BackTarget() { return Kmp3WizBackFromNormal(Sheet()->m_dwMask); }
LRESULT CKmp3WizPageNormalSfx::NextTarget() { return Kmp3WizNextAfterNormal(Sheet()->m_bAutoExtract); }

// The pages with a message and the text tool bar.

BOOL CKmp3WizTextPage::TextToolCommand(WPARAM wParam) {
  const UINT id = LOWORD(wParam);
  if (id == ID_KMP3_TEXT_SAVE) Save();
  if (!m_textTools.OnCommand(id, Message())) return FALSE;
  Load();
  return TRUE;
}

BOOL CKmp3WizTextPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (TextToolCommand(wParam)) return TRUE;
  return CKmp3WizSheetPage::OnCommand(wParam, lParam);
}

BOOL CKmp3WizTextPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_textTools.OnToolTip(reinterpret_cast<NMHDR*>(lParam), result)) return TRUE;
  return CKmp3WizSheetPage::OnNotify(wParam, lParam, result);
}

// Installation self-extractor.

CKmp3WizPageSetupSfx::CKmp3WizPageSetupSfx(UINT pictureId)
    : CKmp3WizTextPage(IDD_KMP3_WIZ_SETUP_SFX, pictureId),
      m_commandHistory(ACO_AUTOSUGGEST | ACO_AUTOAPPEND),
      m_waitHistory(ACO_AUTOSUGGEST | ACO_AUTOAPPEND) {}

BOOL CKmp3WizPageSetupSfx::OnInitDialog() {
  CKmp3WizTextPage::OnInitDialog();
  for (UINT id : {IDC_KMP3_WIZ_SETUP_MSG, IDC_KMP3_WIZ_SETUP_CMD, IDC_KMP3_WIZ_SETUP_WAIT})
    SendDlgItemMessage(static_cast<int>(id), EM_LIMITTEXT, 255);
  LoadEditHistory(m_commandHistory, this, IDC_KMP3_WIZ_SETUP_CMD, "SWInstallSfxCmd");
  LoadEditHistory(m_waitHistory, this, IDC_KMP3_WIZ_SETUP_WAIT, "SWInstallSfxWaitFor");
  m_textTools.Init(this, IDC_KMP3_WIZ_SETUP_MSG);
  return TRUE;
}

void CKmp3WizPageSetupSfx::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  SetDlgItemText(IDC_KMP3_WIZ_SETUP_MSG, sheet->m_strInstallMsg);
  SetDlgItemText(IDC_KMP3_WIZ_SETUP_CMD, sheet->m_strInstallCmd);
  SetDlgItemText(IDC_KMP3_WIZ_SETUP_WAIT, sheet->m_strInstallWaitFor);
}

void CKmp3WizPageSetupSfx::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  sheet->m_strInstallMsg = ItemText(this, IDC_KMP3_WIZ_SETUP_MSG);
  sheet->m_strInstallCmd = ItemText(this, IDC_KMP3_WIZ_SETUP_CMD);
  sheet->m_strInstallWaitFor = ItemText(this, IDC_KMP3_WIZ_SETUP_WAIT);
  SaveEditHistory(m_commandHistory, sheet->m_strInstallCmd, "SWInstallSfxCmd");
  SaveEditHistory(m_waitHistory, sheet->m_strInstallWaitFor, "SWInstallSfxWaitFor");
}

DWORD CKmp3WizPageSetupSfx::ActiveButtons() {
  const BOOL complete =
      !ItemText(this, IDC_KMP3_WIZ_SETUP_MSG).IsEmpty() && !ItemText(this, IDC_KMP3_WIZ_SETUP_CMD).IsEmpty();
  return PSWIZB_BACK | (complete ? PSWIZB_NEXT : 0);
}

LRESULT CKmp3WizPageSetupSfx::BackTarget() { return IDD_KMP3_WIZ_SFX_TYPE; }

BOOL CKmp3WizPageSetupSfx::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (TextToolCommand(wParam)) {
    Buttons(ActiveButtons());
    return TRUE;
  }
  if (HIWORD(wParam) == EN_CHANGE && (id == IDC_KMP3_WIZ_SETUP_MSG || id == IDC_KMP3_WIZ_SETUP_CMD || id == IDC_KMP3_WIZ_SETUP_WAIT))
    Buttons(ActiveButtons());
  return CKmp3WizSheetPage::OnCommand(wParam, lParam);
}

// Hint dialog.

CKmp3WizPageHint::CKmp3WizPageHint(UINT pictureId)
    : CKmp3WizTextPage(IDD_KMP3_WIZ_HINT, pictureId), m_titleHistory(ACO_AUTOSUGGEST | ACO_AUTOAPPEND) {}

BOOL CKmp3WizPageHint::OnInitDialog() {
  CKmp3WizTextPage::OnInitDialog();
  SendDlgItemMessage(IDC_KMP3_WIZ_HINT_TEXT, EM_LIMITTEXT, 255);
  SendDlgItemMessage(IDC_KMP3_WIZ_HINT_TITLE, EM_LIMITTEXT, 255);
  LoadEditHistory(m_titleHistory, this, IDC_KMP3_WIZ_HINT_TITLE, "HintTitle");
  m_textTools.Init(this, IDC_KMP3_WIZ_HINT_TEXT);
  return TRUE;
}

void CKmp3WizPageHint::Load() {
  CKmp3DlgWizSheet* sheet = Sheet();
  SetDlgItemText(IDC_KMP3_WIZ_HINT_TEXT, sheet->m_strHintMsg);
  SetDlgItemText(IDC_KMP3_WIZ_HINT_TITLE, sheet->m_strHintTitle);
  CheckOf(this, IDC_KMP3_WIZ_HINT_OK, 3, sheet->m_nHintBtn);
}

void CKmp3WizPageHint::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  sheet->m_strHintMsg = ItemText(this, IDC_KMP3_WIZ_HINT_TEXT);
  sheet->m_strHintTitle = ItemText(this, IDC_KMP3_WIZ_HINT_TITLE);
  sheet->m_nHintBtn = CheckedOf(this, IDC_KMP3_WIZ_HINT_OK, 3);
  SaveEditHistory(m_titleHistory, sheet->m_strHintTitle, "HintTitle");
}

BOOL CKmp3WizPageHint::OnKillActive() {
  Save();
  return CKmp3WizTextPage::OnKillActive();
}

LRESULT CKmp3WizPageHint::BackTarget() { return Kmp3WizBackFromHint(Sheet()->m_nSfxType); }

// Information dialog.

CKmp3WizPageInfo::CKmp3WizPageInfo(UINT pictureId) : CKmp3WizTextPage(IDD_KMP3_WIZ_INFO, pictureId) {}

BOOL CKmp3WizPageInfo::OnInitDialog() {
  CKmp3WizTextPage::OnInitDialog();
  SendDlgItemMessage(IDC_KMP3_WIZ_INFO_TEXT, EM_LIMITTEXT, 255);
  m_textTools.Init(this, IDC_KMP3_WIZ_INFO_TEXT);
  return TRUE;
}

void CKmp3WizPageInfo::Load() { SetDlgItemText(IDC_KMP3_WIZ_INFO_TEXT, Sheet()->m_strInfoAboutMsg); }
void CKmp3WizPageInfo::Save() { Sheet()->m_strInfoAboutMsg = ItemText(this, IDC_KMP3_WIZ_INFO_TEXT); }

// Target system and size.

CKmp3WizPageTarget::CKmp3WizPageTarget(UINT pictureId) : CKmp3WizSheetPage(IDD_KMP3_WIZ_TARGET, pictureId) {}

BOOL CKmp3WizPageTarget::OnInitDialog() {
  m_systemList.SubclassDlgItem(IDC_KMP3_WIZ_SYSTEM, this);
  m_volumeList.SubclassDlgItem(IDC_KMP3_WIZ_VOLUME, this);
  CKmp3WizSheetPage::OnInitDialog();
  KvxFillList(m_volumeList, IDS_KMP3_VOLUME_NAMES);
  return TRUE;
}

void CKmp3WizPageTarget::Load() {
  // The offer depends on the type chosen on an earlier page: built at each activation.
  CKmp3DlgWizSheet* sheet = Sheet();
  KvxFillList(m_systemList, IDS_KMP3_SYSTEM_NAMES);
  CString names[3];
  for (int i = 0; i < 3 && i < m_systemList.GetCount(); ++i) m_systemList.GetLBText(i, names[i]);
  m_systemList.ResetContent();
  int shown = 0;
  for (int system : Kmp3OfferedSystems(sheet->m_nSfxType, sheet->m_dwMask)) {
    const int index = m_systemList.AddString(names[system]);
    m_systemList.SetItemData(index, static_cast<DWORD_PTR>(system));
    if (system == sheet->m_nSfxSystem) shown = index;
  }
  m_systemList.SetCurSel(shown);
  m_volumeList.SetCurSel(sheet->m_nVolumeSize);
}

void CKmp3WizPageTarget::Save() {
  CKmp3DlgWizSheet* sheet = Sheet();
  const int index = m_systemList.GetCurSel();
  if (index >= 0) sheet->m_nSfxSystem = static_cast<int>(m_systemList.GetItemData(index));
  const int volume = m_volumeList.GetCurSel();
  if (volume >= 0) sheet->m_nVolumeSize = volume;
}

LRESULT CKmp3WizPageTarget::BackTarget() {
  const int target = Kmp3WizBackFromTarget(Sheet()->m_nSfxType, Sheet()->m_bAutoExtract);
  return target == IDD_KMP3_WIZ_INFO ? 0 : target;
}
