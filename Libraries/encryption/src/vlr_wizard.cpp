// The encryption wizard: its sheet with the routing of the finish, and its pages.
#include "VlrWizard.h"

#include <algorithm>
#include <cstring>
#include <shellapi.h>

#include "KvxDialogs.h"
#include "KvxFrontDialogs.h"
#include "KvxFunctions.h"
#include "KvxPath.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"
#include "VlrArchivClient.h"
#include "VlrDialogs.h"
#include "VlrResources.h"
#include "VlrSettings.h"
#include "vlr_com.h"

namespace {

CString HistoryKey() {
  CString key(CVlrSettings::kKey);
  key += "\\History";
  return key;
}

}  // namespace

UINT VlrWizardPicture() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi == 96 ? IDR_VLR_WIZ_PICTURE : IDR_VLR_WIZ_PICTURE_LARGE;
}

// The sheet.

IMPLEMENT_DYNAMIC(CVlrDlgWizSheet, CCWizardSheet)

BEGIN_MESSAGE_MAP(CVlrDlgWizSheet, CKvxHelpWizSheet)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CVlrDlgWizSheet::CVlrDlgWizSheet(CVlrArchivClient* client, int flags, CWnd* owner, UINT firstPage)
    : CKvxHelpWizSheet("", owner, firstPage),
      m_pClient(client),
      m_nEncryptFlags(flags),
      m_nFormat(0),
      m_bSelfExtractor(FALSE),
      m_bNewArchive(FALSE),
      m_bNamePage(FALSE),
      m_nFilesView(0),
      m_bIncludeFolders(TRUE),
      m_bRetainStructure(TRUE),
      m_nMethod(0),
      m_bEncryptHeader(FALSE),
      m_bDeleteSources(FALSE),
      m_nSfxType(0),
      m_nSfxLanguage(0),
      m_nHintBtn(0),
      m_nSfxSystem(2),
      m_nSfxVolumeSize(0),
      m_bOverwriteWOPrompt(FALSE),
      m_bAutoDecrypt(FALSE),
      m_bShowWarning(TRUE),
      m_hIcon(nullptr) {
  m_psh.dwFlags &= ~(PSH_HASHELP | PSH_USEHICON);
  CopyIn();
}

CVlrDlgWizSheet::~CVlrDlgWizSheet() {
  VlrWipe(m_strPassword);
  VlrWipe(m_strHeaderPassword);
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

DWORD CVlrDlgWizSheet::Restrictions() const { return m_pClient ? m_pClient->m_dwRestrictions : 0; }

void CVlrDlgWizSheet::CopyIn() {
  CVlrSettings& s = g_vlrSettings;
  s.Load();
  m_nFormat = s.m_nEncFormat;
  m_bSelfExtractor = s.m_bEncMultiVolume;
  m_nFilesView = s.m_nEncSelectFilesView;
  m_bIncludeFolders = s.m_bEncIncludeFolders;
  m_bRetainStructure = s.m_bEncRetainFolderStructure;
  m_nMethod = s.m_nEncMethod;
  m_bEncryptHeader = s.m_bEncHeader;
  m_bDeleteSources = s.m_bEncMoveFiles;
  m_nSfxType = s.m_nEncSfxType;
  m_nSfxLanguage = s.m_nEncSfxLanguage;
  m_strHintTitle = s.m_strEncSfxHintTitle;
  m_strHintMsg = s.m_strEncSfxHintMsg;
  m_nHintBtn = s.m_nEncSfxHintBtn;
  m_strInfoAboutMsg = s.m_strEncSfxInfoAboutMsg;
  m_strSfxFolder = s.m_strEncSfxFolder;
  m_strSfxCommand = s.m_strEncSfxCommand;
  m_strInstallMsg = s.m_strEncSfxInstallMsg;
  m_strInstallCmd = s.m_strEncSfxInstallCmd;
  m_strInstallWaitFor = s.m_strEncSfxInstallWaitFor;
  m_nSfxSystem = s.m_nEncSfxSystem;
  m_nSfxVolumeSize = s.m_nEncSfxVolumeSize;
  m_bOverwriteWOPrompt = s.m_bEncSfxOverwriteWOPrompt;
  m_bAutoDecrypt = s.m_bEncSfxAutoDecrypt;
  m_bShowWarning = s.m_bEncSfxShowWarning;
}

void CVlrDlgWizSheet::CopyOut() {
  CVlrSettings& s = g_vlrSettings;
  s.m_nEncFormat = m_nFormat;
  s.m_bEncMultiVolume = m_bSelfExtractor;
  s.m_nEncSelectFilesView = m_nFilesView;
  s.m_bEncIncludeFolders = m_bIncludeFolders;
  s.m_bEncRetainFolderStructure = m_bRetainStructure;
  s.m_nEncMethod = m_nMethod;
  s.m_bEncHeader = m_bEncryptHeader;
  s.m_nEncSfxType = m_nSfxType;
  s.m_nEncSfxLanguage = m_nSfxLanguage;
  s.m_strEncSfxHintTitle = m_strHintTitle;
  s.m_strEncSfxHintMsg = m_strHintMsg;
  s.m_nEncSfxHintBtn = m_nHintBtn;
  s.m_strEncSfxInfoAboutMsg = m_strInfoAboutMsg;
  s.m_strEncSfxFolder = m_strSfxFolder;
  s.m_strEncSfxCommand = m_strSfxCommand;
  s.m_strEncSfxInstallMsg = m_strInstallMsg;
  s.m_strEncSfxInstallCmd = m_strInstallCmd;
  s.m_strEncSfxInstallWaitFor = m_strInstallWaitFor;
  s.m_nEncSfxSystem = m_nSfxSystem;
  s.m_nEncSfxVolumeSize = m_nSfxVolumeSize;
  s.m_bEncSfxOverwriteWOPrompt = m_bOverwriteWOPrompt;
  s.m_bEncSfxAutoDecrypt = m_bAutoDecrypt;
  s.m_bEncSfxShowWarning = m_bShowWarning;
  s.SaveEncrypt();
}

void CVlrDlgWizSheet::TakeFormatFromName() {
  if (m_strName.IsEmpty() || m_bNewArchive) return;
  CString extension(TvoPathFindExtension(m_strName));
  if (extension.IsEmpty()) return;
  extension = extension.Mid(1);
  for (int i = 0; i < VlrFormatTable.nCount; ++i) {
    if (extension.CompareNoCase(VlrFormatTable.rows[i].szExtension) == 0) {
      m_nFormat = i;
      return;
    }
  }
}

BOOL CVlrDlgWizSheet::OnInitDialog() {
  TakeFormatFromName();
  const BOOL result = CCWizardSheet::OnInitDialog();
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  ModifyStyle(WS_SYSMENU, 0);

  HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK);
  if (back) {
    CRect rect;
    ::GetWindowRect(back, &rect);
    ScreenToClient(&rect);
    const int left = ::MulDiv(5, LOWORD(::GetDialogBaseUnits()), 4);
    m_wizardBox.Create(KvxLibraryString(IDS_VLR_USE_WIZARD), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                       CRect(left, rect.top, rect.left, rect.bottom), this, IDC_VLR_WIZ_USE_WIZARD);
    m_wizardBox.SendMessage(WM_SETFONT, ::SendMessageA(back, WM_GETFONT, 0, 0), TRUE);
    m_wizardBox.SetCheck(g_vlrSettings.m_bWizard ? BST_CHECKED : BST_UNCHECKED);
  }
  CWnd* main = AfxGetMainWnd();
  if (!main || main->GetSafeHwnd() == m_hWnd) {
    CKvxResourceGuard guard;
    m_hIcon = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_VLR_WIZARD), IMAGE_ICON,
                                              0, 0, LR_DEFAULTSIZE));
    if (m_hIcon) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  }
  return result;
}

void CVlrDlgWizSheet::OnDestroy() {
  if (m_wizardBox.m_hWnd) g_vlrSettings.m_bWizard = m_wizardBox.GetCheck() == BST_CHECKED;
  g_vlrSettings.SaveDefaults();
  CCWizardSheet::OnDestroy();
}


BOOL CVlrDlgWizSheet::CheckFinish() {
  if (!VlrConfirmEncrypt(this, m_strName, m_bNewArchive, m_strPassword, m_bEncryptHeader, m_strHeaderPassword))
    return FALSE;
  CKvxResourceGuard guard;
  if (m_bSelfExtractor && m_bShowWarning && m_nSfxSystem != 2 && m_nSfxSystem != 3) {
    CVlrDlgLongNamesHint hint(this);
    if (hint.DoModal() != IDOK) return FALSE;
    if (hint.m_bDontShowAgain) m_bShowWarning = FALSE;
  }
  CopyOut();
  return TRUE;
}

BOOL CVlrDlgWizSheet::RunEncrypt() { return m_pClient && m_pClient->RunEncrypt(this, m_nEncryptFlags); }

BOOL CVlrDlgWizSheet::Finish() {
  if (!CheckFinish()) return FALSE;
  if (m_psh.hwndParent == nullptr) return RunEncrypt();
  return TRUE;
}

// The pages.

CVlrWizPage::CVlrWizPage(UINT templateId, UINT pictureId) : CKvxHelpWizPage(templateId, pictureId) {
  m_psp.dwFlags &= ~PSP_HASHELP;
}

void CVlrWizPage::UpdateButtons() {
  if (auto* sheet = static_cast<CCWizardSheet*>(m_pSheet)) sheet->SetWizardButtons(Buttons());
}

BOOL CVlrWizPage::OnSetActive() {
  const BOOL active = CKvxHelpWizPage::OnSetActive();
  UpdateData(FALSE);
  UpdateButtons();
  return active;
}

LRESULT CVlrWizPage::OnWizardNext() {
  OnLeave();
  if (!UpdateData(TRUE)) return -1;
  return static_cast<LRESULT>(NextPage());
}

LRESULT CVlrWizPage::OnWizardBack() {
  OnLeave();
  if (!UpdateData(TRUE)) return -1;
  return static_cast<LRESULT>(BackPage());
}

BOOL CVlrWizPage::OnWizardFinish() {
  OnLeave();
  if (!UpdateData(TRUE)) return FALSE;
  return Sheet()->Finish();
}

BOOL CVlrWizPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (m_textTools.OnToolTip(header, result)) return TRUE;
  return CKvxHelpWizPage::OnNotify(wParam, lParam, result);
}

namespace {

const Kmp3WizFileListIds kFileListIds = {
    IDR_VLR_WIZ_FILES_BAR, ID_VLR_WIZ_ADD,        ID_VLR_WIZ_REMOVE,  ID_VLR_WIZ_LOAD_LIST, ID_VLR_WIZ_SAVE_LIST,
    IDS_VLR_COLUMN_NAME,   IDS_VLR_COLUMN_FOLDER, IDS_VLR_ADD_FILTER, IDS_VLR_ADD_TITLE,    IDS_VLR_LIST_FILTER};
const Kmp3WizTextToolIds kTextToolIds = {IDR_VLR_WIZ_TEXT_BAR, ID_VLR_WIZ_LOAD_TEXT, ID_VLR_WIZ_SAVE_TEXT,
                                         IDS_VLR_TEXT_FILTER};

}  // namespace

void CVlrWizPage::InitTextTools(UINT fieldId) { m_textTools.Init(this, fieldId, kTextToolIds); }

BOOL CVlrWizPage::OnTextCommand(UINT id, CString& text) {
  if (id != ID_VLR_WIZ_LOAD_TEXT && id != ID_VLR_WIZ_SAVE_TEXT) return FALSE;
  if (id == ID_VLR_WIZ_SAVE_TEXT && !UpdateData(TRUE)) return TRUE;
  if (m_textTools.OnCommand(id, text) && id == ID_VLR_WIZ_LOAD_TEXT) UpdateData(FALSE);
  return TRUE;
}

// Name and format.

BEGIN_MESSAGE_MAP(CVlrWizNamePage, CVlrWizPage)
  ON_CBN_SELCHANGE(IDC_VLR_WIZ_FORMAT, OnFormatChange)
  ON_BN_CLICKED(IDC_VLR_WIZ_VOLUMES, OnFormatChange)
  ON_CBN_EDITCHANGE(IDC_VLR_WIZ_NAME, OnNameChange)
END_MESSAGE_MAP()

CVlrWizNamePage::CVlrWizNamePage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_NAME, pictureId), m_nameCombo(TRUE, 10) {
  m_nameCombo.SetHistoryKey(HistoryKey(), "Encrypt");
}

void CVlrWizNamePage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  DDX_Control(dx, IDC_VLR_WIZ_NAME, m_nameCombo);
  DDX_Control(dx, IDC_VLR_WIZ_FORMAT, m_formatList);
  DDX_Control(dx, IDC_VLR_WIZ_VOLUMES, m_volumesBox);
  DDX_CBIndex(dx, IDC_VLR_WIZ_FORMAT, sheet->m_nFormat);
  DDX_CBString(dx, IDC_VLR_WIZ_NAME, sheet->m_strName);
  DDV_MaxChars(dx, sheet->m_strName, 255);
  DDX_Check(dx, IDC_VLR_WIZ_VOLUMES, sheet->m_bSelfExtractor);
}

BOOL CVlrWizNamePage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  KvxFillList(m_formatList, IDS_VLR_FORMATS);
  m_nameCombo.SetSaveFileMode(TRUE);
  return TRUE;
}

BOOL CVlrWizNamePage::OnSetActive() {
  const BOOL active = CVlrWizPage::OnSetActive();
  OnFormatChange();
  return active;
}

void CVlrWizNamePage::OnFormatChange() {
  CVlrDlgWizSheet* sheet = Sheet();
  const int index = m_formatList.GetCurSel();
  if (index >= 0) sheet->m_nFormat = index;
  const VlrFormatRow& row = VlrFormatRowOf(sheet->m_nFormat);
  m_volumesBox.EnableWindow(row.bSelfExtractor);
  m_nameCombo.SetFileDialogParams(row.szExtension, nullptr, 0x100006, KvxLibraryString(IDS_VLR_FILE_FILTER), this);
  CString name;
  m_nameCombo.GetWindowText(name);
  if (name.IsEmpty()) return;
  const BOOL sfx = m_volumesBox.IsWindowEnabled() && m_volumesBox.GetCheck() == BST_CHECKED;
  KvxShowComboName(m_nameCombo, VlrApplyExtension(name, sheet->m_nFormat, sfx));
}

void CVlrWizNamePage::OnNameChange() { UpdateButtons(); }

DWORD CVlrWizNamePage::Buttons() {
  CString name;
  if (m_nameCombo.m_hWnd) m_nameCombo.GetWindowText(name);
  return name.IsEmpty() ? 0 : PSWIZB_NEXT;
}

UINT CVlrWizNamePage::NextPage() {
  return (Sheet()->Restrictions() & kVlrNoFilePage) ? IDD_VLR_WIZ_METHOD : IDD_VLR_WIZ_FILES;
}

BOOL CVlrWizNamePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (wParam == KVX_BROWSE_NOTIFICATION) {
    const BOOL handled = CVlrWizPage::OnCommand(wParam, lParam);
    OnFormatChange();
    UpdateButtons();
    return handled;
  }
  return CVlrWizPage::OnCommand(wParam, lParam);
}

// File selection.

CVlrWizFilesPage::CVlrWizFilesPage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_FILES, pictureId) {}

void CVlrWizFilesPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  DDX_Radio(dx, IDC_VLR_WIZ_LIST_VIEW, sheet->m_nFilesView);
  DDX_Check(dx, IDC_VLR_WIZ_INCLUDE, sheet->m_bIncludeFolders);
  DDX_Check(dx, IDC_VLR_WIZ_RETAIN, sheet->m_bRetainStructure);
}

BOOL CVlrWizFilesPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  CVlrDlgWizSheet* sheet = Sheet();
  m_fileList.m_onChanged = [this] {
    if (m_hWnd) UpdateButtons();
  };
  m_fileList.m_onSaving = [this] { UpdateData(TRUE); };
  m_fileList.m_onLoaded = [this] { UpdateData(FALSE); };
  m_fileList.Init(this, IDC_VLR_WIZ_FILES, sheet->m_nFilesView, &sheet->m_files, &sheet->m_bIncludeFolders,
                  kFileListIds);
  return TRUE;
}

BOOL CVlrWizFilesPage::OnSetActive() {
  const BOOL active = CVlrWizPage::OnSetActive();
  m_fileList.Fill();
  return active;
}

BOOL CVlrWizFilesPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_fileList.OnPageCommand(wParam, IDC_VLR_WIZ_LIST_VIEW, IDC_VLR_WIZ_DETAILS_VIEW)) return TRUE;
  return CVlrWizPage::OnCommand(wParam, lParam);
}

BOOL CVlrWizFilesPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_fileList.OnPageNotify(reinterpret_cast<NMHDR*>(lParam), result)) return TRUE;
  return CVlrWizPage::OnNotify(wParam, lParam, result);
}

DWORD CVlrWizFilesPage::Buttons() {
  DWORD buttons = Sheet()->m_bNamePage ? PSWIZB_BACK : 0;
  if (!Sheet()->m_files.IsEmpty()) buttons |= PSWIZB_NEXT;
  return buttons;
}

UINT CVlrWizFilesPage::NextPage() { return IDD_VLR_WIZ_METHOD; }
UINT CVlrWizFilesPage::BackPage() { return IDD_VLR_WIZ_NAME; }

// Method and passwords.

BEGIN_MESSAGE_MAP(CVlrWizMethodPage, CVlrWizPage)
  ON_BN_CLICKED(IDC_VLR_WIZ_HEADER, OnHeader)
END_MESSAGE_MAP()

CVlrWizMethodPage::CVlrWizMethodPage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_METHOD, pictureId) {}

CVlrWizMethodPage::~CVlrWizMethodPage() = default;

void CVlrWizMethodPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  const DWORD restrictions = sheet->Restrictions();
  const VlrFormatRow& row = VlrFormatRowOf(sheet->m_nFormat);
  DDX_Control(dx, IDC_VLR_WIZ_METHOD, m_methodList);
  DDX_Check(dx, IDC_VLR_WIZ_DELETE, sheet->m_bDeleteSources);
  DDX_Text(dx, IDC_VLR_WIZ_PASSWORD, sheet->m_strPassword);
  DDX_Check(dx, IDC_VLR_WIZ_HEADER, sheet->m_bEncryptHeader);
  DDX_Text(dx, IDC_VLR_WIZ_HEADER_PASSWORD, sheet->m_strHeaderPassword);
  DDV_MaxChars(dx, sheet->m_strHeaderPassword, 250);
  if (dx->m_bSaveAndValidate) {
    sheet->m_nMethod = VlrPositionToMethod(m_methodList.GetCurSel(), restrictions);
    if (!GetDlgItem(IDC_VLR_WIZ_PASSWORD)->IsWindowEnabled()) VlrWipe(sheet->m_strPassword);
    if (!GetDlgItem(IDC_VLR_WIZ_HEADER_PASSWORD)->IsWindowEnabled()) VlrWipe(sheet->m_strHeaderPassword);
  } else {
    const int method = row.bChooseMethod ? sheet->m_nMethod : row.nFixedMethod;
    m_methodList.SetCurSel(VlrMethodToPosition(method, restrictions));
    EnableControls();
  }
}

BOOL CVlrWizMethodPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  KvxFillList(m_methodList, IDS_VLR_METHODS);
  const DWORD restrictions = Sheet()->Restrictions();
  // From the last, so that the positions of the others stay right.
  for (const auto& [bit, position] : {std::pair{0x40u, 2}, std::pair{0x20u, 1}, std::pair{0x10u, 0}})
    if (restrictions & bit) m_methodList.DeleteString(static_cast<UINT>(position));
  UpdateData(FALSE);
  return TRUE;
}

void CVlrWizMethodPage::EnableControls() {
  const VlrFormatRow& row = VlrFormatRowOf(Sheet()->m_nFormat);
  m_methodList.EnableWindow(row.bChooseMethod);
  GetDlgItem(IDC_VLR_WIZ_PASSWORD)->EnableWindow(row.bPassword);
  CWnd* header = GetDlgItem(IDC_VLR_WIZ_HEADER);
  header->EnableWindow(row.bHeaderEncryption);
  const BOOL checked = static_cast<CButton*>(header)->GetCheck() == BST_CHECKED;
  GetDlgItem(IDC_VLR_WIZ_HEADER_PASSWORD)->EnableWindow(row.bHeaderEncryption && checked);
}

void CVlrWizMethodPage::OnHeader() { EnableControls(); }

DWORD CVlrWizMethodPage::Buttons() {
  const BOOL back = !(Sheet()->Restrictions() & kVlrNoFilePage) || Sheet()->m_bNamePage;
  return (back ? PSWIZB_BACK : 0) | (Sheet()->IsNewSelfExtractor() ? PSWIZB_NEXT : PSWIZB_FINISH);
}

UINT CVlrWizMethodPage::NextPage() {
  CVlrDlgWizSheet* sheet = Sheet();
  if (sheet->Restrictions() & kVlrNoSfxTypePage) {
    sheet->m_nSfxType = 0;
    sheet->m_nSfxLanguage = 0;
    return IDD_VLR_WIZ_SFX_NORMAL;
  }
  return IDD_VLR_WIZ_SFX_TYPE;
}

UINT CVlrWizMethodPage::BackPage() {
  return (Sheet()->Restrictions() & kVlrNoFilePage) ? IDD_VLR_WIZ_NAME : IDD_VLR_WIZ_FILES;
}

// Self-extractor type and language.

CVlrWizSfxTypePage::CVlrWizSfxTypePage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_SFX_TYPE, pictureId) {}

void CVlrWizSfxTypePage::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, IDC_VLR_WIZ_SFX_NORMAL, Sheet()->m_nSfxType);
  DDX_Radio(dx, IDC_VLR_WIZ_GERMAN, Sheet()->m_nSfxLanguage);
}

UINT CVlrWizSfxTypePage::NextPage() { return Sheet()->m_nSfxType == 1 ? IDD_VLR_WIZ_SFX_INSTALL : IDD_VLR_WIZ_SFX_NORMAL; }

// Normal self-extractor.

CVlrWizSfxNormalPage::CVlrWizSfxNormalPage(UINT pictureId)
    : CVlrWizPage(IDD_VLR_WIZ_SFX_NORMAL, pictureId), m_folderComplete(3), m_commandComplete(3) {}

void CVlrWizSfxNormalPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  DDX_Text(dx, IDC_VLR_WIZ_SFX_FOLDER, sheet->m_strSfxFolder);
  DDV_MaxChars(dx, sheet->m_strSfxFolder, 255);
  DDX_Text(dx, IDC_VLR_WIZ_SFX_COMMAND, sheet->m_strSfxCommand);
  DDV_MaxChars(dx, sheet->m_strSfxCommand, 255);
  DDX_Check(dx, IDC_VLR_WIZ_OVERWRITE, sheet->m_bOverwriteWOPrompt);
  DDX_Check(dx, IDC_VLR_WIZ_AUTO, sheet->m_bAutoDecrypt);
}

BOOL CVlrWizSfxNormalPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  m_folderComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_SFX_FOLDER), HistoryKey(), "NormalSfxFolder");
  m_commandComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_SFX_COMMAND), HistoryKey(), "NormalSfxCommand");
  return TRUE;
}

void CVlrWizSfxNormalPage::OnLeave() {
  m_folderComplete.SaveHistory(HistoryKey(), "NormalSfxFolder");
  m_commandComplete.SaveHistory(HistoryKey(), "NormalSfxCommand");
}

UINT CVlrWizSfxNormalPage::NextPage() {
  UpdateData(TRUE);
  return Sheet()->m_bAutoDecrypt ? IDD_VLR_WIZ_SYSTEM : IDD_VLR_WIZ_HINT;
}

UINT CVlrWizSfxNormalPage::BackPage() {
  return (Sheet()->Restrictions() & kVlrNoSfxTypePage) ? IDD_VLR_WIZ_METHOD : IDD_VLR_WIZ_SFX_TYPE;
}

// Installation self-extractor.

BEGIN_MESSAGE_MAP(CVlrWizSfxInstallPage, CVlrWizPage)
  ON_EN_CHANGE(IDC_VLR_WIZ_INSTALL_MSG, OnChange)
  ON_EN_CHANGE(IDC_VLR_WIZ_INSTALL_CMD, OnChange)
  ON_EN_CHANGE(IDC_VLR_WIZ_INSTALL_WAITFOR, OnChange)
END_MESSAGE_MAP()

CVlrWizSfxInstallPage::CVlrWizSfxInstallPage(UINT pictureId)
    : CVlrWizPage(IDD_VLR_WIZ_SFX_INSTALL, pictureId), m_commandComplete(3), m_waitForComplete(3) {}

void CVlrWizSfxInstallPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  DDX_Text(dx, IDC_VLR_WIZ_INSTALL_MSG, sheet->m_strInstallMsg);
  DDV_MaxChars(dx, sheet->m_strInstallMsg, 255);
  DDX_Text(dx, IDC_VLR_WIZ_INSTALL_CMD, sheet->m_strInstallCmd);
  DDV_MaxChars(dx, sheet->m_strInstallCmd, 255);
  DDX_Text(dx, IDC_VLR_WIZ_INSTALL_WAITFOR, sheet->m_strInstallWaitFor);
  DDV_MaxChars(dx, sheet->m_strInstallWaitFor, 255);
}

BOOL CVlrWizSfxInstallPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  InitTextTools(IDC_VLR_WIZ_INSTALL_MSG);
  m_commandComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_INSTALL_CMD), HistoryKey(), "SWInstallSfxCmd");
  m_waitForComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_INSTALL_WAITFOR), HistoryKey(), "SWInstallSfxWaitFor");
  return TRUE;
}

void CVlrWizSfxInstallPage::OnChange() { UpdateButtons(); }

DWORD CVlrWizSfxInstallPage::Buttons() {
  if (!m_hWnd) return PSWIZB_BACK;
  const BOOL filled = ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_INSTALL_CMD)) > 0 &&
                      ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_INSTALL_MSG)) > 0;
  return PSWIZB_BACK | (filled ? PSWIZB_NEXT : 0);
}

UINT CVlrWizSfxInstallPage::BackPage() { return IDD_VLR_WIZ_SFX_TYPE; }

void CVlrWizSfxInstallPage::OnLeave() {
  m_commandComplete.SaveHistory(HistoryKey(), "SWInstallSfxCmd");
  m_waitForComplete.SaveHistory(HistoryKey(), "SWInstallSfxWaitFor");
}

BOOL CVlrWizSfxInstallPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnTextCommand(LOWORD(wParam), Sheet()->m_strInstallMsg)) return TRUE;
  return CVlrWizPage::OnCommand(wParam, lParam);
}

// Hint dialog.

CVlrWizHintPage::CVlrWizHintPage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_HINT, pictureId), m_titleComplete(3) {}

void CVlrWizHintPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  DDX_Text(dx, IDC_VLR_WIZ_HINT_TITLE, sheet->m_strHintTitle);
  DDV_MaxChars(dx, sheet->m_strHintTitle, 255);
  DDX_Text(dx, IDC_VLR_WIZ_HINT_TEXT, sheet->m_strHintMsg);
  DDV_MaxChars(dx, sheet->m_strHintMsg, 255);
  DDX_Radio(dx, IDC_VLR_WIZ_HINT_OK, sheet->m_nHintBtn);
}

BOOL CVlrWizHintPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  InitTextTools(IDC_VLR_WIZ_HINT_TEXT);
  m_titleComplete.LoadHistory(::GetDlgItem(m_hWnd, IDC_VLR_WIZ_HINT_TITLE), HistoryKey(), "HintTitle");
  return TRUE;
}

UINT CVlrWizHintPage::BackPage() { return Sheet()->m_nSfxType == 1 ? IDD_VLR_WIZ_SFX_INSTALL : IDD_VLR_WIZ_SFX_NORMAL; }

void CVlrWizHintPage::OnLeave() { m_titleComplete.SaveHistory(HistoryKey(), "HintTitle"); }

BOOL CVlrWizHintPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnTextCommand(LOWORD(wParam), Sheet()->m_strHintMsg)) return TRUE;
  return CVlrWizPage::OnCommand(wParam, lParam);
}

// Information dialog.

CVlrWizInfoPage::CVlrWizInfoPage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_INFO, pictureId) {}

void CVlrWizInfoPage::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_VLR_WIZ_INFO_TEXT, Sheet()->m_strInfoAboutMsg);
  DDV_MaxChars(dx, Sheet()->m_strInfoAboutMsg, 255);
}

BOOL CVlrWizInfoPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  InitTextTools(IDC_VLR_WIZ_INFO_TEXT);
  return TRUE;
}

BOOL CVlrWizInfoPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnTextCommand(LOWORD(wParam), Sheet()->m_strInfoAboutMsg)) return TRUE;
  return CVlrWizPage::OnCommand(wParam, lParam);
}

// Target system and volume size.

CVlrWizSystemPage::CVlrWizSystemPage(UINT pictureId) : CVlrWizPage(IDD_VLR_WIZ_SYSTEM, pictureId) {}

void CVlrWizSystemPage::DoDataExchange(CDataExchange* dx) {
  CVlrDlgWizSheet* sheet = Sheet();
  int system = sheet->m_nSfxSystem - 2;
  if (!dx->m_bSaveAndValidate && system < 0) system = 0;
  DDX_CBIndex(dx, IDC_VLR_WIZ_SYSTEM, system);
  DDX_CBIndex(dx, IDC_VLR_WIZ_VOLUME_SIZE, sheet->m_nSfxVolumeSize);
  if (dx->m_bSaveAndValidate) sheet->m_nSfxSystem = std::max(system, 0) + 2;
}

BOOL CVlrWizSystemPage::OnInitDialog() {
  CVlrWizPage::OnInitDialog();
  auto* system = static_cast<CComboBox*>(GetDlgItem(IDC_VLR_WIZ_SYSTEM));
  auto* size = static_cast<CComboBox*>(GetDlgItem(IDC_VLR_WIZ_VOLUME_SIZE));
  KvxFillList(*system, IDS_VLR_SYSTEMS);
  KvxFillList(*size, IDS_VLR_VOLUME_SIZES);
  // Only the 32-bit system is offered.
  system->DeleteString(0);
  system->DeleteString(0);
  system->SetCurSel(0);
  UpdateData(FALSE);
  return TRUE;
}

UINT CVlrWizSystemPage::BackPage() {
  const CVlrDlgWizSheet* sheet = Sheet();
  return sheet->m_bAutoDecrypt && sheet->m_nSfxType == 0 ? IDD_VLR_WIZ_SFX_NORMAL : IDD_VLR_WIZ_INFO;
}

// The pages together.

CVlrWizPages::CVlrWizPages(UINT pictureId)
    : name(pictureId),
      files(pictureId),
      method(pictureId),
      sfxType(pictureId),
      sfxNormal(pictureId),
      sfxInstall(pictureId),
      hint(pictureId),
      info(pictureId),
      system(pictureId) {}

void CVlrWizPages::AddTo(CVlrDlgWizSheet& sheet) {
  if (sheet.m_bNewArchive) {
    sheet.AddPage(&name);
    sheet.m_bNamePage = TRUE;
  }
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&files, &method, &sfxType, &sfxNormal, &sfxInstall,
                                                                   &hint, &info, &system})
    sheet.AddPage(page);
}
