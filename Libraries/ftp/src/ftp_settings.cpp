// The FTP front end's settings store and site records.
#include "FtpSettings.h"

#include <cstdio>
#include <vector>

#include "KvxRegKey.h"
#include "KvxSettingsStore.h"
#include "TvoUtil.h"
#include "ftp_passwords.h"

const char* const CFtpSettings::kDefaultKey = "Software\\Tarvoni\\SharedData\\Ftp\\Default";
const char* const CFtpSettings::kSitesKey = "Software\\Tarvoni\\SharedData\\Ftp\\Sites";
const char* const CFtpSettings::kHistoryKey = "Software\\Tarvoni\\SharedData\\Ftp\\History";

CFtpSettings g_ftpSettings;

namespace {

// Short members travel as DWORD values: sign-extended on writing, the low 16 bits on reading.
struct ShortValue {
  short& member;
  int value;
  explicit ShortValue(short& m) : member(m), value(m) {}
  void Take() { member = static_cast<short>(static_cast<DWORD>(value) & 0xFFFF); }
};

// Writes a protected password as a binary value; never plain. When the platform cannot
// protect it, the value is removed rather than left stale.
BOOL WriteProtected(CKvxRegKey& reg, LPCSTR name, const CString& password) {
  CByteArray block;
  if (!FtpProtectPassword(password, block)) {
    reg.DeleteValue(name);
    return FALSE;
  }
  return reg.WriteBinary(name, block.GetData(), static_cast<DWORD>(block.GetSize()));
}

// The stored type and bytes of a value; FALSE when it is missing.
BOOL ReadRaw(CKvxRegKey& reg, LPCSTR name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  if (::RegQueryValueExA(reg.GetKey(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return FALSE;
  if (size > 0x10000) return FALSE;
  data.assign(size ? size : 1, 0);
  if (::RegQueryValueExA(reg.GetKey(), name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return FALSE;
  data.resize(size);
  return TRUE;
}

CString ReadSitePassword(CKvxRegKey& reg, LPCSTR name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(reg, name, type, data) || type != REG_BINARY) return CString();
  return FtpRecoverSitePassword(data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace

CFtpSite::CFtpSite()
    : m_nPort(21),
      m_bPassiveMode(FALSE),
      m_nFirewall(g_ftpSettings.m_nFirewall),
      m_strFirewallHost(g_ftpSettings.m_strFirewallHost),
      m_strFirewallUserID(g_ftpSettings.m_strFirewallUserID),
      m_strFirewallPassword(g_ftpSettings.m_strFirewallPassword),
      m_nFirewallPort(g_ftpSettings.m_nFirewallPort),
      m_nRetries(1),
      m_nPause(0) {}

CFtpSite::CFtpSite(const CFtpSite& other) : CObject() { *this = other; }

CFtpSite& CFtpSite::operator=(const CFtpSite& other) {
  if (this == &other) return *this;
  m_strDescription = other.m_strDescription;
  m_strSite = other.m_strSite;
  m_strUserID = other.m_strUserID;
  m_strPassword = other.m_strPassword;
  m_strAccount = other.m_strAccount;
  m_nPort = other.m_nPort;
  m_bPassiveMode = other.m_bPassiveMode;
  m_nFirewall = other.m_nFirewall;
  m_strFirewallHost = other.m_strFirewallHost;
  m_strFirewallUserID = other.m_strFirewallUserID;
  m_strFirewallPassword = other.m_strFirewallPassword;
  m_nFirewallPort = other.m_nFirewallPort;
  m_nRetries = other.m_nRetries;
  m_nPause = other.m_nPause;
  m_pathStartDirFtp = other.m_pathStartDirFtp;
  m_pathStartDirLocal = other.m_pathStartDirLocal;
  return *this;
}

CFtpSite::~CFtpSite() = default;

BOOL CFtpSite::Load(LPCSTR key) {
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(key)) return FALSE;
  ShortValue port(m_nPort), firewallPort(m_nFirewallPort), retries(m_nRetries), pause(m_nPause);
  const KvxSettingsValue first[] = {
      KvxSettingsValue::String("Description", m_strDescription),
      KvxSettingsValue::String("Site", m_strSite),
      KvxSettingsValue::String("UserID", m_strUserID),
      KvxSettingsValue::String("Account", m_strAccount),
      KvxSettingsValue::Int("Port", port.value),
      KvxSettingsValue::Int("PassiveMode", m_bPassiveMode),
      KvxSettingsValue::Int("Firewall", m_nFirewall),
      KvxSettingsValue::String("FirewallHost", m_strFirewallHost),
      KvxSettingsValue::String("FirewallUserID", m_strFirewallUserID),
      KvxSettingsValue::Int("FirewallPort", firewallPort.value)};
  KvxReadSettingsSection(key, first);
  m_strPassword = ReadSitePassword(reg, "Password2");
  m_strFirewallPassword = ReadSitePassword(reg, "FirewallPassword2");
  CString startFtp(m_pathStartDirFtp), startLocal(m_pathStartDirLocal);
  const KvxSettingsValue rest[] = {
      KvxSettingsValue::Int("Retries", retries.value),
      KvxSettingsValue::Int("Pause", pause.value),
      KvxSettingsValue::String("StartDirFtp", startFtp),
      KvxSettingsValue::String("StartDirLocal", startLocal)};
  KvxReadSettingsSection(key, rest);
  for (ShortValue* v : {&port, &firewallPort, &retries, &pause}) v->Take();
  m_pathStartDirFtp = startFtp;
  m_pathStartDirLocal = startLocal;
  return TRUE;
}

BOOL CFtpSite::Save(LPCSTR key) {
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  if (!reg.Create(key)) return FALSE;
  ShortValue port(m_nPort), firewallPort(m_nFirewallPort), retries(m_nRetries), pause(m_nPause);
  const KvxSettingsValue first[] = {
      KvxSettingsValue::String("Description", m_strDescription),
      KvxSettingsValue::String("Site", m_strSite),
      KvxSettingsValue::String("UserID", m_strUserID),
      KvxSettingsValue::String("Account", m_strAccount),
      KvxSettingsValue::Int("Port", port.value),
      KvxSettingsValue::Int("PassiveMode", m_bPassiveMode),
      KvxSettingsValue::Int("Firewall", m_nFirewall),
      KvxSettingsValue::String("FirewallHost", m_strFirewallHost),
      KvxSettingsValue::String("FirewallUserID", m_strFirewallUserID),
      KvxSettingsValue::Int("FirewallPort", firewallPort.value)};
  KvxWriteSettingsSection(key, first);
  WriteProtected(reg, "Password2", m_strPassword);
  WriteProtected(reg, "FirewallPassword2", m_strFirewallPassword);
  CString startFtp(m_pathStartDirFtp), startLocal(m_pathStartDirLocal);
  const KvxSettingsValue rest[] = {
      KvxSettingsValue::Int("Retries", retries.value),
      KvxSettingsValue::Int("Pause", pause.value),
      KvxSettingsValue::String("StartDirFtp", startFtp),
      KvxSettingsValue::String("StartDirLocal", startLocal)};
  KvxWriteSettingsSection(key, rest);
  return TRUE;
}

CFtpSettings::CFtpSettings()
    : m_nLastCnfgPage(0),
      m_bConvertToLowerCase(FALSE),
      m_bAskBeforeOverwrite(TRUE),
      m_bAutoSaveSites(TRUE),
      m_bSetFileTime(TRUE),
      m_bEnableLog(FALSE),
      m_strLogFile("C:\\Portix.log"),
      m_nTimeout(30),
      m_nDataType(2),
      m_strAutoDataType(".txt|.htm|.html|.shtml|.cgi|.pl|.php|.php3"),
      m_bEnableAutoDataType(FALSE),
      m_bShowHiddenFiles(FALSE),
      m_nFirewall(0),
      m_nFirewallPort(21),
      m_bFirewallPassivTransfer(FALSE),
      m_bNotLoaded(TRUE) {}

CFtpSettings::~CFtpSettings() {
  if (!m_bNotLoaded) WriteDefault();
  RemoveSites();
}

int CFtpSettings::LoadOnce() {
  if (m_bNotLoaded) {
    m_bNotLoaded = FALSE;
    ReadDefault();
    ReadSites();
  }
  return 1;
}

// The plain values of the "Default" section over the settings' fields; the two short members
// travel through their int stand-ins.
struct DefaultSection {
  ShortValue timeout, firewallPort;
  KvxSettingsValue values[18];
  explicit DefaultSection(CFtpSettings& s)
      : timeout(s.m_nTimeout),
        firewallPort(s.m_nFirewallPort),
        values{KvxSettingsValue::Int("LastCnfgPage", s.m_nLastCnfgPage),
               KvxSettingsValue::String("LastUsed", s.m_strLastUsed),
               KvxSettingsValue::Int("ConvertToLowerCase", s.m_bConvertToLowerCase),
               KvxSettingsValue::Int("AskBeforeOverwrite", s.m_bAskBeforeOverwrite),
               KvxSettingsValue::Int("AutoSaveSites", s.m_bAutoSaveSites),
               KvxSettingsValue::Int("SetFileTime", s.m_bSetFileTime),
               KvxSettingsValue::Int("EnableLog", s.m_bEnableLog),
               KvxSettingsValue::String("LogFile", s.m_strLogFile),
               KvxSettingsValue::Int("Timeout", timeout.value),
               KvxSettingsValue::Int("DataType", s.m_nDataType),
               KvxSettingsValue::String("AutoDataType", s.m_strAutoDataType),
               KvxSettingsValue::Int("EnableAutoDataType", s.m_bEnableAutoDataType),
               KvxSettingsValue::Int("ShowHiddenFiles", s.m_bShowHiddenFiles),
               KvxSettingsValue::Int("Firewall", s.m_nFirewall),
               KvxSettingsValue::String("FirewallHost", s.m_strFirewallHost),
               KvxSettingsValue::String("FirewallUserID", s.m_strFirewallUserID),
               KvxSettingsValue::Int("FirewallPort", firewallPort.value),
               KvxSettingsValue::Int("FirewallPassivTransfer", s.m_bFirewallPassivTransfer)} {}
};

void CFtpSettings::ReadDefault() {
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(kDefaultKey)) return;
  DefaultSection section(*this);
  KvxReadSettingsSection(kDefaultKey, section.values);
  section.timeout.Take();
  section.firewallPort.Take();
  // The protected form is a binary value; the older obscured form a string value.
  DWORD type = 0;
  std::vector<BYTE> data;
  if (ReadRaw(reg, "FirewallPasswordA", type, data)) {
    if (type == REG_BINARY) {
      CString password;
      if (FtpUnprotectPassword(data.data(), static_cast<DWORD>(data.size()), password))
        m_strFirewallPassword = password;
    } else if (type == REG_SZ) {
      CString stored;
      if (reg.ReadString("FirewallPasswordA", stored)) m_strFirewallPassword = FtpRecoverFirewallPassword(stored);
    }
  }
}

void CFtpSettings::WriteDefault() {
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  if (!reg.Create(kDefaultKey)) return;
  DefaultSection section(*this);
  KvxWriteSettingsSection(kDefaultKey, section.values);
  WriteProtected(reg, "FirewallPasswordA", m_strFirewallPassword);
}

void CFtpSettings::ReadSites() {
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(kSitesKey)) return;
  CStringArray names;
  reg.EnumKeys(names);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    CString path(kSitesKey);
    path += "\\";
    path += names[i];
    auto* site = new CFtpSite;
    if (site->Load(path))
      m_arrSites.Add(site);
    else
      delete site;
  }
}

void CFtpSettings::WriteSites() {
  KvxDeleteSettingsKey(kSitesKey);
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  if (!reg.Create(kSitesKey)) return;
  for (INT_PTR i = 0; i < m_arrSites.GetSize(); ++i) {
    char path[300];
    std::snprintf(path, sizeof path, "%s\\%.03u", kSitesKey, static_cast<unsigned>(i));
    static_cast<CFtpSite*>(m_arrSites[i])->Save(path);
  }
}

void CFtpSettings::RemoveSites() {
  for (INT_PTR i = 0; i < m_arrSites.GetSize(); ++i) delete static_cast<CFtpSite*>(m_arrSites[i]);
  m_arrSites.RemoveAll();
}

void CFtpSettings::ClearHistory() { KvxDeleteSettingsKey(kHistoryKey); }

int FtpLoadSettings() { return g_ftpSettings.LoadOnce(); }
