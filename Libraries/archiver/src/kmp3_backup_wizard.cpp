// The backup wizard's sheet and pages.
#include "Kmp3BackupWizard.h"

#include "Kmp3Settings.h"
#include "Kmp3WizardResources.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"

namespace {

// A box with a library text whose %1 is the path.
void PathBox(UINT textId, const CString& path) {
  CKvxResourceGuard guard;
  CString text;
  text.FormatMessage(textId, static_cast<LPCSTR>(path));
  AfxMessageBox(text, MB_OK | MB_ICONERROR, 0);
}

void CreateBar(CToolBar& bar, CWnd* page, UINT barId, UINT besideId) {
  CKvxResourceGuard guard;
  if (!bar.CreateEx(page, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, barId)) return;
  bar.LoadToolBar(barId);
  bar.SetOwner(page);
  KvxPlaceToolBar(&bar, page->GetDlgItem(static_cast<int>(besideId)), 10, FALSE);
}

}  // namespace

IMPLEMENT_DYNAMIC(CKmp3DlgBackupSheet, CCWizardSheet)

BEGIN_MESSAGE_MAP(CKmp3DlgBackupSheet, CKvxHelpWizSheet)
END_MESSAGE_MAP()

CKmp3DlgBackupSheet::CKmp3DlgBackupSheet(CWnd* parent, UINT firstPage) : CKvxHelpWizSheet("", parent, firstPage) {
  g_kmp3Settings.Load();
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_strSetPath = g_kmp3Settings.m_strBackupSet;
  m_nMethod = g_kmp3Settings.m_nBackupMethod;
  m_nListView = g_kmp3Settings.m_nBackupFilesView;
  m_bIncludeFolders = g_kmp3Settings.m_bBackupIncludeFolders;
}

CKmp3DlgBackupSheet::~CKmp3DlgBackupSheet() = default;

void CKmp3DlgBackupSheet::LoadBackupSet() {
  Kmp3BackupSet set;
  if (Kmp3ReadBackupSet(m_strSetPath, set)) {
    m_strArchivePath = set.strArchive;
    m_files.Copy(set.files);
    m_bIncludeFolders = set.bIncludeSubfolders;
    m_nMethod = set.nMethod;
    return;
  }
  PathBox(IDS_KMP3_SET_INVALID, m_strSetPath);
  m_strSetPath.Empty();
  m_strArchivePath.Empty();
  m_files.RemoveAll();
  m_bIncludeFolders = 1;
  m_nMethod = 0;
}

void CKmp3DlgBackupSheet::SaveBackupSet() {
  Kmp3BackupSet set;
  set.strArchive = m_strArchivePath;
  set.files.Copy(m_files);
  set.bIncludeSubfolders = m_bIncludeFolders;
  set.nMethod = m_nMethod;
  if (!Kmp3WriteBackupSet(m_strSetPath, set)) PathBox(IDS_KMP3_SET_NOT_SAVED, m_strSetPath);
}

CString CKmp3DlgBackupSheet::ShortcutArguments(const CString& setPath) {
  CKvxPath quoted(setPath);
  quoted.QuoteSpaces();
  return CString(" /B /F ") + quoted;
}

BOOL CKmp3DlgBackupSheet::FinishBackup() {
  CKmp3Settings& s = g_kmp3Settings;
  s.m_strBackupSet = m_strSetPath;
  s.m_nBackupMethod = m_nMethod;
  s.m_nBackupFilesView = m_nListView;
  s.m_bBackupIncludeFolders = m_bIncludeFolders;
  s.SaveBackup();
  SaveBackupSet();
  const CString filter = KvxLibraryString(IDS_KMP3_LINK_FILTER);
  const CString title = KvxLibraryString(IDS_KMP3_LINK_TITLE);
  CFileDialog dialog(FALSE, "lnk", nullptr, 0x100006, filter, this);
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() == IDOK) {
    CKvxPath program;
    program.LoadModuleFileName();
    TvoCreateShellLink(dialog.GetPathName(), program, nullptr, nullptr, ShortcutArguments(m_strSetPath));
  }
  return TRUE;
}

INT_PTR CKmp3DlgBackupSheet::DoModal() {
  if (!m_strSetPath.IsEmpty()) LoadBackupSet();
  return CCWizardSheet::DoModal();
}

BOOL CKmp3DlgBackupSheet::OnInitDialog() {
  const BOOL result = CCWizardSheet::OnInitDialog();
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  ModifyStyle(WS_SYSMENU, 0);
  SetMainIcon(IDI_KMP3_WIZARD);
  return result;
}

// Backup set.

CKmp3BackupPageSet::CKmp3BackupPageSet(UINT pictureId) : CKmp3BackupSheetPage(IDD_KMP3_BACKUP_SET, pictureId) {}

BOOL CKmp3BackupPageSet::OnInitDialog() {
  CKmp3BackupSheetPage::OnInitDialog();
  CreateBar(m_setBar, this, IDR_KMP3_SET_BAR, IDC_KMP3_BKP_SET);
  CreateBar(m_archiveBar, this, IDR_KMP3_ARCHIVE_BAR, IDC_KMP3_BKP_ARCHIVE);
  return TRUE;
}

void CKmp3BackupPageSet::Load() {
  SetDlgItemText(IDC_KMP3_BKP_SET, Sheet()->m_strSetPath);
  SetDlgItemText(IDC_KMP3_BKP_ARCHIVE, Sheet()->m_strArchivePath);
}

void CKmp3BackupPageSet::Save() {
  GetDlgItemText(IDC_KMP3_BKP_SET, Sheet()->m_strSetPath);
  GetDlgItemText(IDC_KMP3_BKP_ARCHIVE, Sheet()->m_strArchivePath);
}

void CKmp3BackupPageSet::UpdateButtons() {
  CString set, archive;
  GetDlgItemText(IDC_KMP3_BKP_SET, set);
  GetDlgItemText(IDC_KMP3_BKP_ARCHIVE, archive);
  Sheet()->SetWizardButtons(!set.IsEmpty() && !archive.IsEmpty() ? PSWIZB_NEXT : 0);
}

BOOL CKmp3BackupPageSet::OnSetActive() {
  CKmp3BackupSheetPage::OnSetActive();
  Load();
  UpdateButtons();
  return TRUE;
}

LRESULT CKmp3BackupPageSet::OnWizardNext() {
  Save();
  return 0;
}

BOOL CKmp3BackupPageSet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == ID_KMP3_SET_NEW || id == ID_KMP3_SET_OPEN || id == ID_KMP3_SET_ARCHIVE) {
    const BOOL open = id == ID_KMP3_SET_OPEN;
    const CString filter = KvxLibraryString(id == ID_KMP3_SET_ARCHIVE ? IDS_KMP3_BACKUP_FILTER : IDS_KMP3_SET_FILTER);
    const DWORD flags = id == ID_KMP3_SET_ARCHIVE ? 0x100006 : 6;
    CFileDialog dialog(open, open ? nullptr : id == ID_KMP3_SET_NEW ? "kbs" : "exe", nullptr, flags, filter, this);
    if (dialog.DoModal() != IDOK) return TRUE;
    if (id != ID_KMP3_SET_NEW) Save();
    if (id == ID_KMP3_SET_ARCHIVE) {
      Sheet()->m_strArchivePath = dialog.GetPathName();
    } else {
      Sheet()->m_strSetPath = dialog.GetPathName();
      if (open) Sheet()->LoadBackupSet();
    }
    Load();
    if (id != ID_KMP3_SET_NEW) UpdateButtons();
    return TRUE;
  }
  // Typing a path decides the buttons as well: without it a set could only be named by the
  // tool bar.
  if (HIWORD(wParam) == EN_CHANGE && (id == IDC_KMP3_BKP_SET || id == IDC_KMP3_BKP_ARCHIVE)) UpdateButtons();
  return CKmp3BackupSheetPage::OnCommand(wParam, lParam);
}

BOOL CKmp3BackupPageSet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) {
    const UINT id = static_cast<UINT>(header->idFrom);
    if (id == ID_KMP3_SET_NEW || id == ID_KMP3_SET_OPEN || id == ID_KMP3_SET_ARCHIVE) {
      CKvxResourceGuard guard;
      return KvxOnToolTipText(header, result);
    }
  }
  return CKmp3BackupSheetPage::OnNotify(wParam, lParam, result);
}

// Method.

CKmp3BackupPageMethod::CKmp3BackupPageMethod(UINT pictureId)
    : CKmp3BackupSheetPage(IDD_KMP3_BACKUP_METHOD, pictureId) {}

BOOL CKmp3BackupPageMethod::OnSetActive() {
  CKmp3BackupSheetPage::OnSetActive();
  CheckRadioButton(IDC_KMP3_BKP_FULL, IDC_KMP3_BKP_INCREMENTAL,
                   Sheet()->m_nMethod == 1 ? IDC_KMP3_BKP_INCREMENTAL : IDC_KMP3_BKP_FULL);
  Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return TRUE;
}

LRESULT CKmp3BackupPageMethod::OnWizardBack() {
  Sheet()->m_nMethod = IsDlgButtonChecked(IDC_KMP3_BKP_INCREMENTAL) == BST_CHECKED ? 1 : 0;
  return 0;
}

LRESULT CKmp3BackupPageMethod::OnWizardNext() { return OnWizardBack(); }

// File selection.

CKmp3BackupPageFiles::CKmp3BackupPageFiles(UINT pictureId)
    : CKmp3BackupSheetPage(IDD_KMP3_BACKUP_FILES, pictureId) {}

BOOL CKmp3BackupPageFiles::OnInitDialog() {
  CKmp3BackupSheetPage::OnInitDialog();
  CKmp3DlgBackupSheet* sheet = Sheet();
  m_fileList.m_onChanged = [this] {
    if (m_hWnd) UpdateButtons();
  };
  m_fileList.m_onSaving = [this] { Save(); };
  m_fileList.m_onLoaded = [this] { Load(); };
  m_fileList.Init(this, IDC_KMP3_BKP_FILES, sheet->m_nListView, &sheet->m_files, &sheet->m_bIncludeFolders);
  return TRUE;
}

void CKmp3BackupPageFiles::Load() {
  CheckRadioButton(IDC_KMP3_BKP_LIST_VIEW, IDC_KMP3_BKP_DETAILS_VIEW,
                   Sheet()->m_nListView == 1 ? IDC_KMP3_BKP_DETAILS_VIEW : IDC_KMP3_BKP_LIST_VIEW);
  CheckDlgButton(IDC_KMP3_BKP_SUBFOLDERS, Sheet()->m_bIncludeFolders ? BST_CHECKED : BST_UNCHECKED);
}

void CKmp3BackupPageFiles::Save() {
  Sheet()->m_nListView = IsDlgButtonChecked(IDC_KMP3_BKP_DETAILS_VIEW) == BST_CHECKED ? 1 : 0;
  Sheet()->m_bIncludeFolders = IsDlgButtonChecked(IDC_KMP3_BKP_SUBFOLDERS) == BST_CHECKED;
}

void CKmp3BackupPageFiles::UpdateButtons() {
  Sheet()->SetWizardButtons(PSWIZB_BACK | (m_fileList.GetCount() > 0 ? PSWIZB_FINISH : 0));
}

BOOL CKmp3BackupPageFiles::OnSetActive() {
  CKmp3BackupSheetPage::OnSetActive();
  // A set loaded on the first page brings its own files.
  m_fileList.Fill();
  Load();
  UpdateButtons();
  return TRUE;
}

LRESULT CKmp3BackupPageFiles::OnWizardBack() {
  Save();
  return 0;
}

BOOL CKmp3BackupPageFiles::OnWizardFinish() {
  Save();
  return Sheet()->FinishBackup();
}

BOOL CKmp3BackupPageFiles::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_fileList.OnPageCommand(wParam, IDC_KMP3_BKP_LIST_VIEW, IDC_KMP3_BKP_DETAILS_VIEW)) return TRUE;
  return CKmp3BackupSheetPage::OnCommand(wParam, lParam);
}

BOOL CKmp3BackupPageFiles::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_fileList.OnPageNotify(reinterpret_cast<NMHDR*>(lParam), result)) return TRUE;
  return CKmp3BackupSheetPage::OnNotify(wParam, lParam, result);
}
