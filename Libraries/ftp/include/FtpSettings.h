// CFtpSettings: the FTP front end's options and its list of sites, under
// HKCU "Software\Tarvoni\SharedData\Ftp". One global object, exported as data; loaded once on
// first use. CFtpSite: one FTP site as stored under "Sites\NNN".
#pragma once
#include "framework/framework_core.h"
#include "KvxPath.h"

class CFtpSite : public CObject {
 public:
  CFtpSite();
  CFtpSite(const CFtpSite& other);
  CFtpSite& operator=(const CFtpSite& other);
  ~CFtpSite() override;

  BOOL Load(LPCSTR key);
  BOOL Save(LPCSTR key);

  CString m_strDescription;
  CString m_strSite;
  CString m_strUserID;
  CString m_strPassword;
  CString m_strAccount;
  short m_nPort;
  BOOL m_bPassiveMode;
  int m_nFirewall;  // FTP_FIREWALL
  CString m_strFirewallHost;
  CString m_strFirewallUserID;
  CString m_strFirewallPassword;
  short m_nFirewallPort;
  short m_nRetries;
  short m_nPause;
  CKvxPath m_pathStartDirFtp;
  CKvxPath m_pathStartDirLocal;
};

class CFtpSettings {
 public:
  CFtpSettings();
  virtual ~CFtpSettings();

  int LoadOnce();
  void ReadDefault();
  void WriteDefault();
  void ReadSites();
  void WriteSites();
  // Deletes the sites and empties the list.
  void RemoveSites();
  // Deletes the input histories of the FTP dialogs with the History key.
  static void ClearHistory();

  static const char* const kDefaultKey;
  static const char* const kSitesKey;
  static const char* const kHistoryKey;

  int m_nLastCnfgPage;
  CString m_strLastUsed;
  BOOL m_bConvertToLowerCase;
  BOOL m_bAskBeforeOverwrite;
  BOOL m_bAutoSaveSites;
  BOOL m_bSetFileTime;
  BOOL m_bEnableLog;
  CString m_strLogFile;
  short m_nTimeout;
  int m_nDataType;  // FTP_DATATYPE
  CString m_strAutoDataType;
  BOOL m_bEnableAutoDataType;
  BOOL m_bShowHiddenFiles;
  int m_nFirewall;  // FTP_FIREWALL
  CString m_strFirewallHost;
  CString m_strFirewallUserID;
  CString m_strFirewallPassword;
  short m_nFirewallPort;
  BOOL m_bFirewallPassivTransfer;
  CObArray m_arrSites;  // owned CFtpSite pointers in list order
  BOOL m_bNotLoaded;
};

#if defined(__i386__)
static_assert(sizeof(CFtpSite) == 64);
#endif

extern CFtpSettings g_ftpSettings;

// Loads the global settings once; 1.
int FtpLoadSettings();
