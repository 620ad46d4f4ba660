// The FTP front end's connect and firewall dialogs, and the pieces its dialogs share: context
// help, input histories and the fields of a site.
#include "FtpDialogs.h"
#include "FtpResources.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "TvoUtil.h"

// Histories.

CFtpHistories::CFtpHistories(const FtpHistoryField* fields, int count) : m_pFields(fields), m_nCount(count) {
  for (int i = 0; i < count; ++i) m_completes.Add(new CKvxAutoComplete(3));
}

CFtpHistories::~CFtpHistories() {
  for (INT_PTR i = 0; i < m_completes.GetSize(); ++i) delete static_cast<CKvxAutoComplete*>(m_completes[i]);
}

void CFtpHistories::Attach(CWnd* dialog) {
  for (int i = 0; i < m_nCount; ++i)
    static_cast<CKvxAutoComplete*>(m_completes[i])
        ->LoadHistory(::GetDlgItem(dialog->m_hWnd, static_cast<int>(m_pFields[i].id)), CFtpSettings::kHistoryKey,
                      m_pFields[i].value);
}

void CFtpHistories::Save() {
  for (int i = 0; i < m_nCount; ++i)
    static_cast<CKvxAutoComplete*>(m_completes[i])->SaveHistory(CFtpSettings::kHistoryKey, m_pFields[i].value);
}

namespace {

const FtpHistoryField kConnectHistories[] = {
    {IDC_FTP_CON_ADDRESS, "Host"},       {IDC_FTP_CON_USER, "UserID"},     {IDC_FTP_CON_ACCOUNT, "Account"},
    {IDC_FTP_CON_REMOTE_DIR, "RemoteDir"}, {IDC_FTP_CON_LOCAL_DIR, "LocalDir"}, {IDC_FTP_CON_RETRIES, "Retries"},
    {IDC_FTP_CON_PAUSE, "Delay"},        {IDC_FTP_CON_PORT, "Port"},
};
const FtpHistoryField kFirewallHistories[] = {
    {IDC_FTP_FW_ADDRESS, "FirewallHost"}, {IDC_FTP_FW_PORT, "FirewallPort"}, {IDC_FTP_FW_USER, "FirewallUserID"},
};
const UINT kConnectFieldIds[11] = {IDC_FTP_CON_ADDRESS, IDC_FTP_CON_USER,    IDC_FTP_CON_PASSWORD,
                                   IDC_FTP_CON_ACCOUNT, IDC_FTP_CON_REMOTE_DIR, IDC_FTP_CON_LOCAL_DIR,
                                   IDC_FTP_CON_RETRIES, IDC_FTP_CON_PAUSE,   IDC_FTP_CON_PORT,
                                   IDC_FTP_CON_FIREWALL, IDC_FTP_CON_PASSIVE};

int PortOf(short stored) { return static_cast<unsigned short>(stored); }

}  // namespace

// The fields of a site.

FtpSiteFields::FtpSiteFields() : firewall{0, CString(), CString(), CString(), 21} { Clear(); }

void FtpSiteFields::Clear() {
  strAddress.Empty();
  strUser.Empty();
  strPassword.Empty();
  strAccount.Empty();
  strRemoteDir.Empty();
  strLocalDir.Empty();
  nRetries = 1;
  nPause = 1;
  nPort = 21;
  bFirewall = FALSE;
  bPassive = FALSE;
}

void FtpSiteFields::From(const CFtpSite& site) {
  strAddress = site.m_strSite;
  strUser = site.m_strUserID;
  strPassword = site.m_strPassword;
  strAccount = site.m_strAccount;
  nPort = PortOf(site.m_nPort);
  bPassive = site.m_bPassiveMode;
  firewall.nType = site.m_nFirewall;
  firewall.strHost = site.m_strFirewallHost;
  firewall.strUser = site.m_strFirewallUserID;
  firewall.strPassword = site.m_strFirewallPassword;
  firewall.nPort = PortOf(site.m_nFirewallPort);
  nPause = site.m_nPause;
  nRetries = site.m_nRetries;
  strRemoteDir = static_cast<LPCSTR>(site.m_pathStartDirFtp);
  strLocalDir = static_cast<LPCSTR>(site.m_pathStartDirLocal);
  bFirewall = firewall.nType != 0;
}

void FtpSiteFields::To(CFtpSite& site) const {
  site.m_strSite = strAddress;
  site.m_strUserID = strUser;
  site.m_strPassword = strPassword;
  site.m_strAccount = strAccount;
  site.m_nPort = static_cast<short>(nPort);
  site.m_bPassiveMode = bPassive;
  site.m_nFirewall = firewall.nType;
  site.m_strFirewallHost = firewall.strHost;
  site.m_strFirewallUserID = firewall.strUser;
  site.m_strFirewallPassword = firewall.strPassword;
  site.m_nFirewallPort = static_cast<short>(firewall.nPort);
  site.m_nPause = static_cast<short>(nPause);
  site.m_nRetries = static_cast<short>(nRetries);
  site.m_pathStartDirFtp = strRemoteDir;
  site.m_pathStartDirLocal = strLocalDir;
}

void FtpSiteFields::Exchange(CDataExchange* dx, const UINT ids[11]) {
  const int id[11] = {static_cast<int>(ids[0]), static_cast<int>(ids[1]), static_cast<int>(ids[2]),
                      static_cast<int>(ids[3]), static_cast<int>(ids[4]), static_cast<int>(ids[5]),
                      static_cast<int>(ids[6]), static_cast<int>(ids[7]), static_cast<int>(ids[8]),
                      static_cast<int>(ids[9]), static_cast<int>(ids[10])};
  DDX_Text(dx, id[0], strAddress);
  DDX_Text(dx, id[1], strUser);
  DDX_Text(dx, id[2], strPassword);
  DDX_Text(dx, id[3], strAccount);
  DDX_Text(dx, id[4], strRemoteDir);
  DDX_Text(dx, id[5], strLocalDir);
  DDX_Text(dx, id[6], nRetries);
  DDV_MinMaxInt(dx, nRetries, 1, 10000);
  DDX_Text(dx, id[7], nPause);
  DDV_MinMaxInt(dx, nPause, 0, 60);
  DDX_Text(dx, id[8], nPort);
  DDV_MinMaxInt(dx, nPort, 1, 65535);
  DDX_Check(dx, id[9], bFirewall);
  DDX_Check(dx, id[10], bPassive);
  if (dx->m_bSaveAndValidate && !bFirewall) firewall.nType = 0;
}

// The firewall dialog.

CFtpDlgFirewall::CFtpDlgFirewall(CWnd* parent)
    : CFtpDialog(IDD_FTP_FIREWALL, parent), m_nPort(0), m_nType(-1), m_histories(kFirewallHistories, 3) {}

void CFtpDlgFirewall::DoDataExchange(CDataExchange* dx) {
  CFtpDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_FTP_FW_ADDRESS, m_strAddress);
  DDV_MaxChars(dx, m_strAddress, 250);
  DDX_Text(dx, IDC_FTP_FW_PASSWORD, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 250);
  DDX_Text(dx, IDC_FTP_FW_PORT, m_nPort);
  DDV_MinMaxInt(dx, m_nPort, 1, 65535);
  DDX_Text(dx, IDC_FTP_FW_USER, m_strUser);
  DDX_Radio(dx, IDC_FTP_FW_TYPE_FIRST, m_nType);
  if (dx->m_bSaveAndValidate && m_nType < 0) {
    dx->PrepareCtrl(IDC_FTP_FW_TYPE_FIRST);
    CKvxResourceGuard guard;
    AfxMessageBox(IDS_FTP_NO_FIREWALL_TYPE, MB_OK, 0);
    dx->Fail();
  }
}

BOOL CFtpDlgFirewall::OnInitDialog() {
  CFtpDialog::OnInitDialog();
  m_histories.Attach(this);
  return TRUE;
}

void CFtpDlgFirewall::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_histories.Save();
  EndDialog(IDOK);
}

void FtpOnFirewallBox(CWnd* dialog, UINT boxId, FtpFirewallFields& firewall) {
  if (dialog->IsDlgButtonChecked(static_cast<int>(boxId)) != BST_CHECKED) return;
  CFtpDlgFirewall box(dialog);
  box.m_strAddress = firewall.strHost;
  box.m_strUser = firewall.strUser;
  box.m_strPassword = firewall.strPassword;
  box.m_nPort = firewall.nPort;
  box.m_nType = firewall.nType - 1;
  const INT_PTR answer = KvxDoModal(box);
  if (answer == IDOK) {
    firewall.strHost = box.m_strAddress;
    firewall.strUser = box.m_strUser;
    firewall.strPassword = box.m_strPassword;
    firewall.nPort = box.m_nPort;
    firewall.nType = box.m_nType + 1;
  } else if (firewall.nType == 0) {
    dialog->CheckDlgButton(static_cast<int>(boxId), BST_UNCHECKED);
  }
}

// The connect dialog.

BEGIN_MESSAGE_MAP(CFtpDlgConnect, CFtpDialog)
  ON_CBN_SELCHANGE(IDC_FTP_CON_SITE, OnSiteChange)
  ON_BN_CLICKED(IDC_FTP_CON_FIREWALL, OnFirewall)
  ON_BN_CLICKED(IDC_FTP_CON_SITES, OnSites)
END_MESSAGE_MAP()

CFtpDlgConnect::CFtpDlgConnect(CFtpSite* site, LPCSTR location, CWnd* parent)
    : CFtpDialog(IDD_FTP_CONNECT, parent),
      m_pSite(site),
      m_strLocation(location ? location : ""),
      m_histories(kConnectHistories, 8) {
  // No site chosen yet: the firewall defaults a new site would get.
  m_fields.firewall = {g_ftpSettings.m_nFirewall, g_ftpSettings.m_strFirewallHost, g_ftpSettings.m_strFirewallUserID,
                       g_ftpSettings.m_strFirewallPassword, PortOf(g_ftpSettings.m_nFirewallPort)};
}

void CFtpDlgConnect::DoDataExchange(CDataExchange* dx) {
  CFtpDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FTP_CON_SITE, m_siteCombo);
  m_fields.Exchange(dx, kConnectFieldIds);
}

BOOL CFtpDlgConnect::OnInitDialog() {
  CFtpDialog::OnInitDialog();
  CenterWindow();
  FillSites();
  ChooseSite();
  m_histories.Attach(this);
  return TRUE;
}

void CFtpDlgConnect::FillSites() {
  m_siteCombo.ResetContent();
  for (INT_PTR i = 0; i < g_ftpSettings.m_arrSites.GetSize(); ++i) {
    const auto* site = static_cast<const CFtpSite*>(g_ftpSettings.m_arrSites[i]);
    const int item = m_siteCombo.AddString(site->m_strDescription);
    m_siteCombo.SetItemData(item, static_cast<DWORD_PTR>(i));
  }
}

void CFtpDlgConnect::ChooseSite() {
  if (!m_strLocation.IsEmpty()) {
    WORD scheme = 0;
    char host[kTvoUrlBuffer] = {}, path[kTvoUrlBuffer] = {};
    if (TvoSplitUrl(m_strLocation, &scheme, host, path) && host[0]) {
      for (int item = 0; item < m_siteCombo.GetCount(); ++item) {
        const auto index = static_cast<INT_PTR>(m_siteCombo.GetItemData(item));
        const auto* site = static_cast<const CFtpSite*>(g_ftpSettings.m_arrSites[index]);
        if (site->m_strSite.CompareNoCase(host) != 0) continue;
        m_siteCombo.SetCurSel(item);
        LoadSelected();
        m_fields.strRemoteDir = path;
        UpdateData(FALSE);
        return;
      }
    }
  }
  int item = 0;
  if (!g_ftpSettings.m_strLastUsed.IsEmpty()) {
    item = static_cast<int>(m_siteCombo.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(static_cast<LPCSTR>(g_ftpSettings.m_strLastUsed))));
    if (item < 0) item = 0;
  }
  m_siteCombo.SetCurSel(item);
  LoadSelected();
}

void CFtpDlgConnect::LoadSelected() {
  const int item = m_siteCombo.GetCurSel();
  if (item < 0) return;
  const auto index = static_cast<INT_PTR>(m_siteCombo.GetItemData(item));
  if (index < 0 || index >= g_ftpSettings.m_arrSites.GetSize()) return;
  m_fields.From(*static_cast<const CFtpSite*>(g_ftpSettings.m_arrSites[index]));
  UpdateData(FALSE);
}

void CFtpDlgConnect::OnSiteChange() { LoadSelected(); }

void CFtpDlgConnect::OnFirewall() { FtpOnFirewallBox(this, IDC_FTP_CON_FIREWALL, m_fields.firewall); }

void CFtpDlgConnect::OnSites() {
  const INT_PTR answer = FtpSettingsDialog(this, 1);
  if (answer == IDOK && g_ftpSettings.m_arrSites.GetSize() == 0) {
    EndDialog(IDCANCEL);
    return;
  }
  // The sites page changes the list at once, also when it was cancelled.
  FillSites();
  ChooseSite();
}

void CFtpDlgConnect::OnOK() {
  if (!UpdateData(TRUE)) return;
  const int item = m_siteCombo.GetCurSel();
  if (g_ftpSettings.m_bAutoSaveSites && item >= 0) {
    const auto index = static_cast<INT_PTR>(m_siteCombo.GetItemData(item));
    if (index >= 0 && index < g_ftpSettings.m_arrSites.GetSize()) {
      m_fields.To(*static_cast<CFtpSite*>(g_ftpSettings.m_arrSites[index]));
      g_ftpSettings.WriteSites();
    }
  }
  if (m_pSite) m_fields.To(*m_pSite);
  CString text;
  if (item >= 0) m_siteCombo.GetLBText(item, text);
  g_ftpSettings.m_strLastUsed = text;
  m_histories.Save();
  EndDialog(IDOK);
}

INT_PTR FtpConnectDialog(CFtpSite* site, LPCSTR location, CWnd* parent) {
  CKvxResourceGuard guard;
  g_ftpSettings.LoadOnce();
  CFtpDlgConnect dialog(site, location, parent);
  return dialog.DoModal();
}
