// The FTP settings sheet: the general page with the options, the sites page with the list of
// sites, and the list control that keeps the settings' sites in step with its rows.
#include "FtpDialogs.h"
#include "FtpResources.h"
#include "KvxResourceGuard.h"
#include "KvxTokenizer.h"

namespace {

const FtpHistoryField kGeneralHistories[] = {
    {IDC_FTP_GEN_LOGFILE, "LogFile"}, {IDC_FTP_GEN_TIMEOUT, "Timeout"}, {IDC_FTP_GEN_EXT_EDIT, "Extensions"}};
const FtpHistoryField kSitesHistories[] = {
    {IDC_FTP_SITE_ADDRESS, "Host"},        {IDC_FTP_SITE_USER, "UserID"},     {IDC_FTP_SITE_ACCOUNT, "Account"},
    {IDC_FTP_SITE_REMOTE_DIR, "RemoteDir"}, {IDC_FTP_SITE_RETRIES, "Retries"}, {IDC_FTP_SITE_PAUSE, "Delay"},
    {IDC_FTP_SITE_PORT, "Port"}};
const UINT kSiteFieldIds[11] = {IDC_FTP_SITE_ADDRESS, IDC_FTP_SITE_USER,     IDC_FTP_SITE_PASSWORD,
                                IDC_FTP_SITE_ACCOUNT, IDC_FTP_SITE_REMOTE_DIR, IDC_FTP_SITE_LOCAL_DIR,
                                IDC_FTP_SITE_RETRIES, IDC_FTP_SITE_PAUSE,    IDC_FTP_SITE_PORT,
                                IDC_FTP_SITE_FIREWALL, IDC_FTP_SITE_PASSIVE};
// The edits and boxes of a site, usable only while a row is selected.
const UINT kSiteControls[] = {IDC_FTP_SITE_ADDRESS,  IDC_FTP_SITE_USER,    IDC_FTP_SITE_PASSWORD,
                              IDC_FTP_SITE_ACCOUNT,  IDC_FTP_SITE_REMOTE_DIR, IDC_FTP_SITE_LOCAL_DIR,
                              IDC_FTP_SITE_RETRIES,  IDC_FTP_SITE_PAUSE,   IDC_FTP_SITE_PORT,
                              IDC_FTP_SITE_FIREWALL, IDC_FTP_SITE_PASSIVE};

int PortOf(short stored) { return static_cast<unsigned short>(stored); }

}  // namespace

// The general page.

IMPLEMENT_DYNAMIC(CFtpDlgGeneralPage, CPropertyPage)

CFtpDlgGeneralPage::CFtpDlgGeneralPage()
    : CFtpPage(IDD_FTP_GENERAL), m_histories(kGeneralHistories, 3), m_bStarted(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  const CFtpSettings& s = g_ftpSettings;
  m_strLogFile = s.m_strLogFile;
  m_bLowerCase = s.m_bConvertToLowerCase;
  m_bAskBeforeOverwrite = s.m_bAskBeforeOverwrite;
  m_bAutoSaveSites = s.m_bAutoSaveSites;
  m_bFirewall = s.m_nFirewall != 0;
  m_bFileTime = s.m_bSetFileTime;
  m_bLog = s.m_bEnableLog;
  m_nTimeout = s.m_nTimeout;
  m_nDataType = s.m_nDataType;
  m_bAutoDataType = s.m_bEnableAutoDataType;
  m_bShowHidden = s.m_bShowHiddenFiles;
  m_firewall = {s.m_nFirewall, s.m_strFirewallHost, s.m_strFirewallUserID, s.m_strFirewallPassword,
                PortOf(s.m_nFirewallPort)};
  m_bFirewallPassive = s.m_bFirewallPassivTransfer;
  m_strExtensions = s.m_strAutoDataType;
}

void CFtpDlgGeneralPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_FTP_GEN_EXT_LIST, m_extensionList);
  DDX_Check(dx, IDC_FTP_GEN_LOWER, m_bLowerCase);
  DDX_Check(dx, IDC_FTP_GEN_ASK, m_bAskBeforeOverwrite);
  DDX_Check(dx, IDC_FTP_GEN_AUTOSAVE, m_bAutoSaveSites);
  DDX_Check(dx, IDC_FTP_GEN_FIREWALL, m_bFirewall);
  DDX_Check(dx, IDC_FTP_GEN_FILETIME, m_bFileTime);
  DDX_Check(dx, IDC_FTP_GEN_LOG, m_bLog);
  DDX_Text(dx, IDC_FTP_GEN_LOGFILE, m_strLogFile);
  DDV_MaxChars(dx, m_strLogFile, 255);
  DDX_Text(dx, IDC_FTP_GEN_TIMEOUT, m_nTimeout);
  DDV_MinMaxInt(dx, m_nTimeout, 1, 600);
  DDX_Radio(dx, IDC_FTP_GEN_ASCII, m_nDataType);
  DDX_Check(dx, IDC_FTP_GEN_AUTO, m_bAutoDataType);
  DDX_Check(dx, IDC_FTP_GEN_HIDDEN, m_bShowHidden);
  if (!dx->m_bSaveAndValidate) {
    m_extensionList.ResetContent();
    CKvxTokenizer pieces(m_strExtensions, "|");
    while (pieces.HasMoreTokens()) {
      const CString piece = pieces.NextToken();
      if (!piece.IsEmpty()) m_extensionList.AddString(piece);
    }
  } else {
    CString joined;
    for (int i = 0; i < m_extensionList.GetCount(); ++i) {
      CString item;
      m_extensionList.GetText(i, item);
      if (i) joined += '|';
      joined += item;
    }
    m_strExtensions = joined;
    if (!m_bFirewall) m_firewall.nType = 0;
  }
}

BOOL CFtpDlgGeneralPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_histories.Attach(this);
  EnableControls();
  m_bStarted = TRUE;
  return TRUE;
}

void CFtpDlgGeneralPage::EnableControls() {
  const BOOL typed = ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_FTP_GEN_EXT_EDIT)) > 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FTP_GEN_EXT_ADD), typed);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FTP_GEN_EXT_REMOVE), m_extensionList.GetCurSel() >= 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FTP_GEN_LOGFILE), IsDlgButtonChecked(IDC_FTP_GEN_LOG) == BST_CHECKED);
}

BOOL CFtpDlgGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_bStarted && lParam && (code == BN_CLICKED || code == EN_CHANGE)) SetModified(TRUE);
  if (lParam && code == BN_CLICKED) {
    if (id == IDC_FTP_GEN_EXT_ADD) {
      CString text;
      GetDlgItemText(IDC_FTP_GEN_EXT_EDIT, text);
      if (!text.IsEmpty()) m_extensionList.AddString(text);
      SetDlgItemText(IDC_FTP_GEN_EXT_EDIT, "");
    } else if (id == IDC_FTP_GEN_EXT_REMOVE) {
      const int selected = m_extensionList.GetCurSel();
      if (selected >= 0) m_extensionList.DeleteString(static_cast<UINT>(selected));
    } else if (id == IDC_FTP_GEN_FIREWALL) {
      FtpOnFirewallBox(this, IDC_FTP_GEN_FIREWALL, m_firewall);
    }
  }
  const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);
  if (m_hWnd) EnableControls();
  return handled;
}

BOOL CFtpDlgGeneralPage::OnApply() {
  if (!UpdateData(TRUE)) return FALSE;
  CFtpSettings& s = g_ftpSettings;
  s.m_bConvertToLowerCase = m_bLowerCase;
  s.m_bAskBeforeOverwrite = m_bAskBeforeOverwrite;
  s.m_bAutoSaveSites = m_bAutoSaveSites;
  s.m_bSetFileTime = m_bFileTime;
  s.m_bEnableLog = m_bLog;
  s.m_strLogFile = m_strLogFile;
  s.m_nTimeout = static_cast<short>(m_nTimeout);
  s.m_nDataType = m_nDataType;
  s.m_bEnableAutoDataType = m_bAutoDataType;
  s.m_bShowHiddenFiles = m_bShowHidden;
  s.m_nFirewall = m_firewall.nType;
  s.m_strFirewallHost = m_firewall.strHost;
  s.m_strFirewallUserID = m_firewall.strUser;
  s.m_strFirewallPassword = m_firewall.strPassword;
  s.m_nFirewallPort = static_cast<short>(m_firewall.nPort);
  s.m_bFirewallPassivTransfer = m_bFirewallPassive;
  s.m_strAutoDataType = m_strExtensions;
  s.WriteDefault();
  m_histories.Save();
  return CPropertyPage::OnApply();
}

// The list of sites.

CFtpSite* CFtpSitesListCtrl::SiteOf(int row) {
  if (row < 0 || row >= g_ftpSettings.m_arrSites.GetSize()) return nullptr;
  return static_cast<CFtpSite*>(g_ftpSettings.m_arrSites[row]);
}

void CFtpSitesListCtrl::Tell(int code, BOOL post) {
  CWnd* page = GetParent();
  if (!page) return;
  const WPARAM wParam = MAKEWPARAM(GetDlgCtrlID(), code);
  if (post)
    page->PostMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd));
  else
    page->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd));
}

void CFtpSitesListCtrl::MoveSite(int from, int to) {
  CObArray& sites = g_ftpSettings.m_arrSites;
  if (from < 0 || to < 0 || from >= sites.GetSize() || to >= sites.GetSize()) return;
  CObject* site = sites[from];
  sites.RemoveAt(from);
  sites.InsertAt(to, site);
}

void CFtpSitesListCtrl::OnSelChanged() { Tell(kSelectionChanged, TRUE); }

BOOL CFtpSitesListCtrl::CanDelete(int index) {
  CString text;
  {
    CKvxResourceGuard guard;
    const CString name = GetItemText(index);
    AfxFormatString1(text, IDS_FTP_DELETE_SITE, name);
  }
  int answer;
  {
    CKvxResourceGuard guard;
    answer = AfxMessageBox(text, MB_OKCANCEL | MB_ICONWARNING, 0);
  }
  if (answer != IDOK) return FALSE;
  if (CFtpSite* site = SiteOf(index)) {
    g_ftpSettings.m_arrSites.RemoveAt(index);
    delete site;
  }
  Tell(kListChanged, FALSE);
  return TRUE;
}

void CFtpSitesListCtrl::OnItemAdded(int index) {
  auto* site = new CFtpSite;
  site->m_strDescription = GetItemText(index);
  CObArray& sites = g_ftpSettings.m_arrSites;
  sites.InsertAt(index < sites.GetSize() ? index : sites.GetSize(), site);
  // The rows are in the order of the sites: a row's index finds its site (the list's item data
  // is 32 bits wide, too narrow for a pointer in the 64-bit build).
  Tell(kSelectionChanged, FALSE);
  Tell(kListChanged, FALSE);
}

void CFtpSitesListCtrl::OnItemChanged(int index) {
  if (CFtpSite* site = SiteOf(index)) site->m_strDescription = GetItemText(index);
  Tell(kListChanged, FALSE);
}

void CFtpSitesListCtrl::OnItemMovedUp(int newIndex) {
  MoveSite(newIndex + 1, newIndex);
  Tell(kListChanged, FALSE);
}

void CFtpSitesListCtrl::OnItemMovedDown(int newIndex) {
  MoveSite(newIndex - 1, newIndex);
  Tell(kListChanged, FALSE);
}

void CFtpSitesListCtrl::OnItemDeleted() {}

// The sites page.

IMPLEMENT_DYNAMIC(CFtpDlgSitesPage, CPropertyPage)

CFtpDlgSitesPage::CFtpDlgSitesPage()
    : CFtpPage(IDD_FTP_SITES),
      m_localDirEdit(TRUE, 9),
      m_bLoaded(FALSE),
      m_bModified(FALSE),
      m_histories(kSitesHistories, 7),
      m_bStoring(FALSE),
      m_bRefused(FALSE) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  m_fields.firewall = {g_ftpSettings.m_nFirewall, CString(), CString(), CString(), PortOf(g_ftpSettings.m_nFirewallPort)};
}

void CFtpDlgSitesPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_FTP_SITE_LIST, m_list);
  DDX_Control(dx, IDC_FTP_SITE_LOCAL_DIR, m_localDirEdit);
  m_fields.Exchange(dx, kSiteFieldIds);
}

BOOL CFtpDlgSitesPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_list.CreateButtons(kKvxElbNew | kKvxElbDelete | kKvxElbUp | kKvxElbDown);
  m_localDirEdit.SetFolderMode(FALSE);
  for (INT_PTR i = 0; i < g_ftpSettings.m_arrSites.GetSize(); ++i)
    m_list.InsertItem(static_cast<const CFtpSite*>(g_ftpSettings.m_arrSites[i])->m_strDescription, 0, -1);
  m_histories.Attach(this);
  m_bLoaded = TRUE;
  LoadSelection();
  return TRUE;
}

void CFtpDlgSitesPage::LoadSelection() {
  m_fields.Clear();
  const CFtpSite* site = CFtpSitesListCtrl::SiteOf(m_list.GetCurSel());
  if (site) m_fields.From(*site);
  m_bLoaded = FALSE;
  UpdateData(FALSE);
  m_bLoaded = TRUE;
  m_bRefused = FALSE;
  for (UINT id : kSiteControls) ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), site != nullptr);
}

BOOL CFtpDlgSitesPage::StoreSelection() {
  CFtpSite* site = CFtpSitesListCtrl::SiteOf(m_list.GetCurSel());
  if (!site) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  m_fields.To(*site);
  return TRUE;
}

BOOL CFtpDlgSitesPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_FTP_SITE_LIST) {
    if (code == CFtpSitesListCtrl::kSelectionChanged) {
      LoadSelection();
    } else if (code == CFtpSitesListCtrl::kListChanged) {
      m_bModified = TRUE;
      SetModified(TRUE);
    }
    return TRUE;
  }
  if (m_bLoaded && lParam && (code == BN_CLICKED || code == EN_CHANGE)) {
    m_bModified = TRUE;
    SetModified(TRUE);
    if (code == EN_CHANGE) m_bRefused = FALSE;
  }
  if (lParam && code == BN_CLICKED && id == IDC_FTP_SITE_FIREWALL)
    FtpOnFirewallBox(this, IDC_FTP_SITE_FIREWALL, m_fields.firewall);
  // A refused value is reported once: the focus that its question and the return to the field
  // move about checks nothing again until a field was changed.
  if (lParam && code == EN_KILLFOCUS && !m_bStoring && !m_bRefused) {
    m_bStoring = TRUE;
    if (!StoreSelection()) m_bRefused = TRUE;
    m_bStoring = FALSE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CFtpDlgSitesPage::OnApply() {
  if (m_bModified && g_ftpSettings.m_arrSites.GetSize() == 0) return FALSE;
  if (!StoreSelection()) return FALSE;
  g_ftpSettings.WriteSites();
  m_histories.Save();
  m_bModified = FALSE;
  return CPropertyPage::OnApply();
}

// The sheet.

IMPLEMENT_DYNAMIC(CFtpDlgSettingsSheet, CKvxSettingsSheet)

CFtpDlgSettingsSheet::CFtpDlgSettingsSheet(CWnd* parent, UINT startPage)
    : CKvxSettingsSheet(IDS_FTP_SETTINGS_CAPTION, parent, startPage) {
  AddPage(&m_general);
  AddPage(&m_sites);
  CheckStartPage();
}

void CFtpDlgSettingsSheet::RememberPage(int index) { g_ftpSettings.m_nLastCnfgPage = index; }

INT_PTR FtpSettingsDialog(CWnd* parent, int startPage) {
  CKvxResourceGuard guard;
  g_ftpSettings.LoadOnce();
  if (startPage == -1) startPage = g_ftpSettings.m_nLastCnfgPage;
  if (startPage < 0) startPage = 0;
  CFtpDlgSettingsSheet sheet(parent, static_cast<UINT>(startPage));
  return sheet.DoModal();
}
