// The compress, extract and split dialogs.
#include <cstring>

#include "Kmp3Dialogs.h"
#include "Kmp3FormatTable.h"
#include "Kmp3Resources.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"

namespace {

CString HistoryKey() { return KMP3_SETTINGS_KEY "\\History"; }

// A list without the formats of the mask, highest first so that the positions hold.
void FillFormatList(CComboBox& list, DWORD mask) {
  KvxFillList(list, IDS_KMP3_FORMAT_NAMES);
  for (int format = kKmp3FormatCount - 1; format >= 0; --format)
    if (mask & (1u << format)) list.DeleteString(format);
}

}  // namespace

CString FixArchiveExtension(const CString& name, int format, BOOL selfExtractor) {
  const int row = format >= 0 && format < kKmp3FormatCount ? format : 0;
  const Kmp3FormatInfo& info = Kmp3FormatTable[row];
  return KvxReplaceExtension(name, selfExtractor && info.bSfx ? "exe" : info.szExtension);
}

// The compress dialog.

BEGIN_MESSAGE_MAP(CKmp3DlgCompress, CKvxHelpDialog)
  ON_CBN_SELCHANGE(IDC_KMP3_CMP_FORMAT, OnFormatChange)
  ON_BN_CLICKED(IDC_KMP3_CMP_SFX, OnSelfExtractor)
  ON_BN_CLICKED(IDC_KMP3_CMP_OPTIONS, OnOptions)
  ON_CBN_EDITCHANGE(IDC_KMP3_CMP_NAME, OnNameChange)
  ON_CBN_SELCHANGE(IDC_KMP3_CMP_NAME, OnNamePicked)
END_MESSAGE_MAP()

CKmp3DlgCompress::CKmp3DlgCompress(CWnd* parent)
    : CKvxHelpDialog(IDD_KMP3_COMPRESS, parent),
      m_nameCombo(TRUE, 10),
      m_nFormatPosition(-1),
      m_nFormat(0),
      m_bDeleteOriginals(FALSE),
      m_bSelfExtractor(FALSE),
      m_bRetainFolders(FALSE),
      m_dwDisabledFormats(0),
      m_nFileCount(0),
      m_bNewArchive(FALSE) {
  m_nameCombo.SetHistoryKey(HistoryKey(), "Compress");
}

void CKmp3DlgCompress::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_KMP3_CMP_FORMAT, m_formatList);
  DDX_Control(dx, IDC_KMP3_CMP_NAME, m_nameCombo);
  DDX_Control(dx, IDC_KMP3_CMP_SFX, m_sfxBox);
  DDX_Control(dx, IDC_KMP3_CMP_PASSWORD, m_passwordEdit);
  DDX_CBString(dx, IDC_KMP3_CMP_NAME, m_strArchiveName);
  DDV_MaxChars(dx, m_strArchiveName, 255);
  DDX_CBIndex(dx, IDC_KMP3_CMP_FORMAT, m_nFormatPosition);
  DDX_Check(dx, IDC_KMP3_CMP_DELETE, m_bDeleteOriginals);
  DDX_Check(dx, IDC_KMP3_CMP_SFX, m_bSelfExtractor);
  DDX_Text(dx, IDC_KMP3_CMP_PASSWORD, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
  DDX_Check(dx, IDC_KMP3_CMP_RETAIN, m_bRetainFolders);
}

BOOL CKmp3DlgCompress::OnInitDialog() {
  // The list is filled before the members go into the controls.
  CComboBox formats;
  formats.Attach(::GetDlgItem(m_hWnd, IDC_KMP3_CMP_FORMAT));
  FillFormatList(formats, m_dwDisabledFormats);
  formats.Detach();
  m_nFormatPosition = PositionFromFormat(m_dwDisabledFormats, m_nFormat);
  CKvxHelpDialog::OnInitDialog();
  if (m_bNewArchive) m_nameCombo.SetSaveFileMode(TRUE);
  m_formatList.EnableWindow(m_bNewArchive);
  m_nameCombo.EnableWindow(m_bNewArchive);
  m_sfxBox.EnableWindow(m_bNewArchive);
  KvxCompleteSubjectLabels(this, IDC_KMP3_CMP_WHAT, IDC_KMP3_CMP_FROM, m_nFileCount, m_strFirstFile,
                           m_strSourceFolder, IDS_KMP3_OBJECTS);
  m_nameCombo.SetWindowText(m_strArchiveName);
  OnFormatChange();
  OnNameChange();
  return TRUE;
}

void CKmp3DlgCompress::FixName() {
  // An archive that exists keeps its name: it is the file added to.
  if (!m_bNewArchive) return;
  CString name;
  m_nameCombo.GetWindowText(name);
  if (name.IsEmpty()) return;
  KvxShowComboName(m_nameCombo, FixArchiveExtension(name, m_nFormat, m_sfxBox.GetCheck() == BST_CHECKED));
}

void CKmp3DlgCompress::OnFormatChange() {
  const int position = m_formatList.GetCurSel();
  if (position >= 0) {
    m_nFormatPosition = position;
    const int format = FormatFromPosition(m_dwDisabledFormats, position);
    if (format >= 0 && format < kKmp3FormatCount) m_nFormat = format;
  }
  const Kmp3FormatInfo& info = Kmp3FormatTable[m_nFormat >= 0 && m_nFormat < kKmp3FormatCount ? m_nFormat : 0];
  m_sfxBox.EnableWindow(m_bNewArchive && info.bSfx);
  m_nameCombo.SetFileDialogParams(info.szExtension, nullptr, 0x100006, KvxLibraryString(IDS_KMP3_FILE_FILTER), this);
  FixName();
  m_passwordEdit.EnableWindow(info.bPassword);
}

void CKmp3DlgCompress::OnSelfExtractor() { FixName(); }

void CKmp3DlgCompress::OnNameChange() {
  CString name;
  m_nameCombo.GetWindowText(name);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!name.IsEmpty());
}

// A history entry picked: the edit gets its text only after the notification.
void CKmp3DlgCompress::OnNamePicked() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_nameCombo.GetCurSel() >= 0 || m_nameCombo.GetWindowTextLength() > 0);
}

void CKmp3DlgCompress::OnOptions() { ShowArchivSettings(this, m_dwDisabledFormats, -1); }

BOOL CKmp3DlgCompress::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL handled = CKvxHelpDialog::OnCommand(wParam, lParam);
  if (wParam == KVX_BROWSE_NOTIFICATION) {
    FixName();
    OnNameChange();
  }
  return handled;
}

void CKmp3DlgCompress::OnOK() {
  OnFormatChange();
  if (!UpdateData(TRUE)) return;
  if (!m_passwordEdit.IsWindowEnabled()) m_strPassword.Empty();
  if (m_bNewArchive && TvoFileExists(m_strArchiveName)) {
    const int answer = KvxFrontBox(IDS_KMP3_ARCHIVE_EXISTS, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) ::DeleteFileA(m_strArchiveName);
  }
  m_bNewArchive = !TvoFileExists(m_strArchiveName);
  m_bSelfExtractor = m_bSelfExtractor && m_sfxBox.IsWindowEnabled();
  if (!m_strPassword.IsEmpty()) {
    CKmp3DlgPassword confirm(this);
    if (!KvxPasswordConfirmed(confirm, confirm.m_strPassword, m_strPassword, IDS_KMP3_PASSWORD_MISMATCH)) return;
  }
  g_kmp3Settings.Load();
  if (m_bSelfExtractor && g_kmp3Settings.m_bSfxShowWarning && g_kmp3Settings.m_nSfxSystem != 2 &&
      g_kmp3Settings.m_nSfxSystem != 3) {
    CKmp3DlgLongNames hint(this);
    if (hint.DoModal() != IDOK) return;
    if (hint.m_bDontShowAgain) g_kmp3Settings.m_bSfxShowWarning = 0;
  }
  g_kmp3Settings.m_nFormat = m_nFormat;
  g_kmp3Settings.m_bMultiVolume = m_bSelfExtractor;
  g_kmp3Settings.m_bRetainFolders = m_bRetainFolders;
  g_kmp3Settings.SaveCompress();
  EndDialog(IDOK);
}

// The extract dialog.

CKmp3DlgExtract::CKmp3DlgExtract(CWnd* parent)
    : CKvxTargetFolderDlg(IDD_KMP3_EXTRACT, IDC_KMP3_EXT_TARGET, parent, HistoryKey(), "Extract") {
  g_kmp3Settings.Load();
  m_bCreateFolders = g_kmp3Settings.m_bCreateFolders;
  m_bPromptOverwrite = g_kmp3Settings.m_bPromptOverwrite;
}

void CKmp3DlgExtract::SaveChoices() {
  g_kmp3Settings.m_bPromptOverwrite = m_bPromptOverwrite;
  g_kmp3Settings.m_bCreateFolders = m_bCreateFolders;
  g_kmp3Settings.SaveExtract();
}

// The split dialog.

CKmp3DlgSplit::CKmp3DlgSplit(DWORD disabledFormats, CWnd* parent)
    : CKvxHelpDialog(IDD_KMP3_SPLIT, parent), m_targetCombo(TRUE, 10), m_dwDisabledFormats(disabledFormats) {
  g_kmp3Settings.Load();
  m_nSystem = g_kmp3Settings.m_nSplitSystem;
  m_nVolumeSize = g_kmp3Settings.m_nSplitVolumeSize;
  m_targetCombo.SetHistoryKey(HistoryKey(), "Split");
}

void CKmp3DlgSplit::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_KMP3_SPLIT_TARGET, m_targetCombo);
  if (dx->m_bSaveAndValidate) DDX_CBString(dx, IDC_KMP3_SPLIT_TARGET, m_strTarget);
  DDX_CBIndex(dx, IDC_KMP3_SPLIT_SYSTEM, m_nSystem);
  DDX_CBIndex(dx, IDC_KMP3_SPLIT_VOLUME, m_nVolumeSize);
  DDX_Text(dx, IDC_KMP3_SPLIT_PASSWORD, m_strPassword);
}

BOOL CKmp3DlgSplit::OnInitDialog() {
  CComboBox list;
  list.Attach(::GetDlgItem(m_hWnd, IDC_KMP3_SPLIT_SYSTEM));
  KvxFillList(list, IDS_KMP3_SYSTEM_NAMES);
  list.Detach();
  list.Attach(::GetDlgItem(m_hWnd, IDC_KMP3_SPLIT_VOLUME));
  KvxFillList(list, IDS_KMP3_SPLIT_VOLUME_NAMES);
  list.Detach();
  CKvxHelpDialog::OnInitDialog();
  CString what;
  GetDlgItemText(IDC_KMP3_SPLIT_WHAT, what);
  CString name;
  name.Format("'%s'", static_cast<LPCSTR>(m_strFileName));
  SetDlgItemText(IDC_KMP3_SPLIT_WHAT, what + name);
  CString from;
  GetDlgItemText(IDC_KMP3_SPLIT_FROM, from);
  TvoSetDlgItemCompactPath(m_hWnd, IDC_KMP3_SPLIT_FROM, from + m_strSourceFolder);
  // The newest history entry is shown, the proposed target when there is none.
  if (!m_strTarget.IsEmpty()) m_targetCombo.AddString(m_strTarget);
  m_targetCombo.SetCurSel(0);
  for (int button = 0; button < 3; ++button) m_targetCombo.SetButton(button, button == 1);
  m_targetCombo.ApplyButtons();
  m_targetCombo.SetFileDialogParams("exe", nullptr, 6, KvxLibraryString(IDS_KMP3_SPLIT_FILTER), this);
  FixTargetName();
  return TRUE;
}

void CKmp3DlgSplit::FixTargetName() {
  CString text;
  m_targetCombo.GetWindowText(text);
  if (text.IsEmpty()) return;  // left empty for the check of OK
  const int component = text.ReverseFind('\\') + 1;
  const CString namePart = text.Mid(component);
  const int dot = text.ReverseFind('.');
  CString fixed = dot >= component ? text.Left(dot) : text;
  const CString fileExtension = CKvxPath(m_strFileName).FindExtension();
  if (fileExtension.CompareNoCase(".exe") == 0 && namePart.CompareNoCase(m_strFileName) == 0) fixed += "(1)";
  fixed += ".exe";
  const int selected = m_targetCombo.GetCurSel();
  if (selected != CB_ERR) m_targetCombo.DeleteString(selected);
  const int found = m_targetCombo.FindString(-1, fixed);
  if (found != CB_ERR) {
    m_targetCombo.SetCurSel(found);
    return;
  }
  const int at = selected != CB_ERR ? m_targetCombo.InsertString(selected, fixed) : m_targetCombo.AddString(fixed);
  m_targetCombo.SetCurSel(at);
}

void CKmp3DlgSplit::OnOK() {
  FixTargetName();
  if (!UpdateData(TRUE)) return;
  if (m_strTarget.IsEmpty()) {
    KvxFrontBox(IDS_KMP3_NO_NAME, MB_OK | MB_ICONWARNING);
    m_targetCombo.SetEditSel(0, -1);
    m_targetCombo.SetFocus();
    return;
  }
  if (!m_strPassword.IsEmpty()) {
    CKmp3DlgPassword confirm(this);
    if (!KvxPasswordConfirmed(confirm, confirm.m_strPassword, m_strPassword, IDS_KMP3_PASSWORD_MISMATCH)) return;
  }
  if (TvoFileExists(m_strTarget)) {
    if (KvxFrontBox(IDS_KMP3_OVERWRITE_ARCHIVE, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    TvoDeleteFile(m_strTarget, FALSE, 0, 0, 0);
  }
  g_kmp3Settings.m_nSplitSystem = m_nSystem;
  g_kmp3Settings.m_nSplitVolumeSize = m_nVolumeSize;
  g_kmp3Settings.SaveSplit();
  EndDialog(IDOK);
}
