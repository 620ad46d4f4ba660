// The FTP front end's dialogs: connect, firewall, transfer, the properties of server entries,
// and the settings sheet with its general and sites pages.
#pragma once
#include "FtpSettings.h"
#include "KvxBrowse.h"
#include "KvxEditList.h"
#include "KvxFrontDialogs.h"
#include "KvxHistory.h"
#include "framework/framework.h"

// Entry attributes of a server listing: the entry carries Unix permissions, and the nine
// permission bits from owner read (bit 30) down to all users execute (bit 22).
constexpr DWORD kFtpAttributeFtp = 0x100000;
constexpr DWORD kFtpOwnerRead = 0x40000000;
constexpr DWORD kFtpPermissionBits = 0x7FC00000;

// One server entry as the host describes it to the properties sheet.
struct FtpEntry {
  CString strName;
  CString strTypeName;  // the file name the type is looked up by
  CString strLocation;
  DWORD dwUnused;
  FILETIME ftLastWrite;  // UTC
  DWORD dwSize;
  DWORD dwAttributes;
};

// The front end's dialogs: F1 on a control and a right click show the library's string of the
// control's id.
using CFtpDialog = CKvxHelpDialog;

// A page of the front end's sheets, with the same help.
using CFtpPage = CKvxHelpPage;

// Input histories of a dialog's edits under the FTP History key: a control id and its value.
struct FtpHistoryField {
  UINT id;
  LPCSTR value;
};

class CFtpHistories {
 public:
  CFtpHistories(const FtpHistoryField* fields, int count);
  ~CFtpHistories();
  CFtpHistories(const CFtpHistories&) = delete;
  CFtpHistories& operator=(const CFtpHistories&) = delete;
  void Attach(CWnd* dialog);
  void Save();

 private:
  const FtpHistoryField* m_pFields;
  int m_nCount;
  CPtrArray m_completes;  // CKvxAutoComplete, one a field
};

// The firewall data a site or the defaults carry; type 0 is none.
struct FtpFirewallFields {
  int nType;
  CString strHost;
  CString strUser;
  CString strPassword;
  int nPort;
};

// The editable fields of a site, as the connect dialog and the sites page show them.
struct FtpSiteFields {
  FtpSiteFields();
  // Empty texts, retries 1, pause 1, port 21, no passive mode; the firewall left alone.
  void Clear();
  void From(const CFtpSite& site);
  void To(CFtpSite& site) const;  // the description stays
  // The exchange with the controls from the address on (ids in the order address, user,
  // password, account, server folder, local folder, retries, pause, port, firewall, passive).
  void Exchange(CDataExchange* dx, const UINT ids[11]);

  CString strAddress;
  CString strUser;
  CString strPassword;
  CString strAccount;
  CString strRemoteDir;
  CString strLocalDir;
  int nRetries;
  int nPause;
  int nPort;
  BOOL bFirewall;
  BOOL bPassive;
  FtpFirewallFields firewall;
};

class CFtpDlgFirewall : public CFtpDialog {
 public:
  explicit CFtpDlgFirewall(CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strAddress;
  CString m_strPassword;
  int m_nPort;
  CString m_strUser;
  int m_nType;  // radio index, -1 none
  CFtpHistories m_histories;
};

// The firewall check box of a dialog was clicked: once checked, the firewall dialog edits the
// data; cancelled with no firewall type, the box is cleared again.
void FtpOnFirewallBox(CWnd* dialog, UINT boxId, FtpFirewallFields& firewall);

class CFtpDlgConnect : public CFtpDialog {
 public:
  CFtpDlgConnect(CFtpSite* site, LPCSTR location, CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSiteChange();
  void OnFirewall();
  void OnSites();

  CComboBox m_siteCombo;
  FtpSiteFields m_fields;
  CFtpSite* m_pSite;
  CString m_strLocation;
  CFtpHistories m_histories;

 private:
  void FillSites();
  void ChooseSite();
  void LoadSelected();
  DECLARE_MESSAGE_MAP()
};

// The copy or move dialog before a transfer.
class CFtpDlgTransfer : public CFtpDialog {
 public:
  explicit CFtpDlgTransfer(CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnBrowse();

  enum { kNone = -1, kUpload = 0, kDownload = 1, kServerToServer = 2 };

  CKvxHistoryCombo m_targetCombo;
  CStatic m_whatText;
  CStatic m_fromText;
  int m_nDataType;
  BOOL m_bLowerCase;
  BOOL m_bFileTime;
  BOOL m_bAutoDataType;
  BOOL m_bMove;
  CString m_strFrom;
  CString m_strTarget;
  CString m_strName;
  int m_nCount;
  int m_nDirection;
  DECLARE_MESSAGE_MAP()
};

class CFtpDlgPropertiesPage : public CFtpPage {
 public:
  explicit CFtpDlgPropertiesPage(UINT templateId);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  CStatic m_icon;
  CString m_strLocation;
  CString m_strName;
  CString m_strSize;
  CString m_strModified;
  CString m_strType;
  int m_nPermissions[9];  // owner rwx, group rwx, all users rwx: 0, 1, 2 undecided
  HICON m_hIcon;
  BOOL m_bReadOnly;
};

class CFtpDlgPropertiesSheet : public CPropertySheet {
 public:
  CFtpDlgPropertiesSheet(LPCSTR caption, CWnd* parent, UINT templateId);
  CFtpDlgPropertiesPage m_page;
};

class CFtpDlgGeneralPage : public CFtpPage {
  DECLARE_DYNAMIC(CFtpDlgGeneralPage)
 public:
  CFtpDlgGeneralPage();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CListBox m_extensionList;
  CString m_strLogFile;
  BOOL m_bLowerCase;
  BOOL m_bAskBeforeOverwrite;
  BOOL m_bAutoSaveSites;
  BOOL m_bFirewall;
  BOOL m_bFileTime;
  BOOL m_bLog;
  int m_nTimeout;
  int m_nDataType;
  BOOL m_bAutoDataType;
  BOOL m_bShowHidden;
  FtpFirewallFields m_firewall;
  BOOL m_bFirewallPassive;
  CString m_strExtensions;
  CFtpHistories m_histories;

 private:
  void EnableControls();
  BOOL m_bStarted;
};

// The list of sites: rows in the order of the settings' sites, kept in step with it.
class CFtpSitesListCtrl : public CKvxEditListCtrl {
 public:
  void OnSelChanged() override;
  BOOL CanDelete(int index) override;
  void OnItemAdded(int index) override;
  void OnItemChanged(int index) override;
  void OnItemMovedUp(int newIndex) override;
  void OnItemMovedDown(int newIndex) override;
  void OnItemDeleted() override;
  // The site of a row; null for a row that has none yet (a new row being named).
  static CFtpSite* SiteOf(int row);

  enum { kSelectionChanged = 1, kListChanged = 3 };

 private:
  void Tell(int code, BOOL post);
  static void MoveSite(int from, int to);
};

class CFtpDlgSitesPage : public CFtpPage {
  DECLARE_DYNAMIC(CFtpDlgSitesPage)
 public:
  CFtpDlgSitesPage();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CFtpSitesListCtrl m_list;
  CKvxBrowseEdit m_localDirEdit;
  FtpSiteFields m_fields;
  BOOL m_bLoaded;
  BOOL m_bModified;
  CFtpHistories m_histories;

 private:
  void LoadSelection();
  BOOL StoreSelection();
  BOOL m_bStoring;
  BOOL m_bRefused;  // the last check failed and no field changed since
};

class CFtpDlgSettingsSheet : public CKvxSettingsSheet {
  DECLARE_DYNAMIC(CFtpDlgSettingsSheet)
 public:
  CFtpDlgSettingsSheet(CWnd* parent, UINT startPage);

  CFtpDlgGeneralPage m_general;
  CFtpDlgSitesPage m_sites;

 protected:
  void RememberPage(int index) override;
};

// The connect dialog (export 6050): fills the site record on OK.
INT_PTR FtpConnectDialog(CFtpSite* site, LPCSTR location, CWnd* parent);
// The settings sheet (export 6051); a start page of -1 opens the page last shown.
INT_PTR FtpSettingsDialog(CWnd* parent, int startPage);
// The properties of server entries (export 6053): 1 when a change to apply was confirmed.
int FtpPropertiesDialog(CPtrArray* entries, DWORD* setBits, DWORD* decidedBits);
