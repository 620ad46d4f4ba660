// The FTP front end's settings and site records against the registry of the test's Wine prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FtpSettings.h"
#include "KvxRegKey.h"
#include "ftp_passwords.h"

namespace {

const std::string kRoot = "Software\\Tarvoni\\SharedData\\Ftp";
const std::string kDefault = CFtpSettings::kDefaultKey;
const std::string kSites = CFtpSettings::kSitesKey;

void DeleteTree(const std::string& path) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  key.DeleteKey(HKEY_CURRENT_USER, path.c_str());
}

bool Query(const std::string& key, const char* value, DWORD& type, std::vector<BYTE>& data) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG r = ::RegQueryValueExA(k, value, nullptr, &type, nullptr, &size);
  data.assign(size + 1, 0);
  if (r == ERROR_SUCCESS) r = ::RegQueryValueExA(k, value, nullptr, &type, data.data(), &size);
  data.resize(size);
  ::RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

void Store(const std::string& key, const char* value, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(k, value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  ::RegCloseKey(k);
}

void StoreDword(const std::string& key, const char* value, DWORD data) {
  Store(key, value, REG_DWORD, &data, sizeof data);
}

std::vector<std::string> Subkeys(const std::string& key) {
  std::vector<std::string> names;
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(key.c_str())) return names;
  CStringArray list;
  reg.EnumKeys(list);
  for (INT_PTR i = 0; i < list.GetSize(); ++i) names.emplace_back(static_cast<LPCSTR>(list[i]));
  return names;
}

// A stored value holds the password in no readable form.
void ExpectNotPlain(const std::string& key, const char* value, const std::string& password) {
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(Query(key, value, type, data)) << value;
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY)) << value;
  const std::string bytes(data.begin(), data.end());
  EXPECT_EQ(bytes.find(password), std::string::npos) << value;
  std::string wide;
  for (char c : password) wide += std::string{c, '\0'};
  EXPECT_EQ(bytes.find(wide), std::string::npos) << value;
}

CFtpSite* Site(CFtpSettings& s, INT_PTR i) { return static_cast<CFtpSite*>(s.m_arrSites[i]); }

CFtpSite MakeSite(const char* description, short port) {
  CFtpSite site;
  site.m_strDescription = description;
  site.m_strSite = "ftp.example.test";
  site.m_strUserID = "anna";
  site.m_strPassword = "geheim-\xE4\xF6\xFC";
  site.m_strAccount = "acct";
  site.m_nPort = port;
  site.m_bPassiveMode = TRUE;
  site.m_nFirewall = 3;
  site.m_strFirewallHost = "proxy.test";
  site.m_strFirewallUserID = "fwuser";
  site.m_strFirewallPassword = "fw-pass";
  site.m_nFirewallPort = 1080;
  site.m_nRetries = 5;
  site.m_nPause = 12;
  site.m_pathStartDirFtp = "/pub/incoming";
  site.m_pathStartDirLocal = "C:\\Downloads";
  return site;
}

void ExpectSameSite(const CFtpSite& a, const CFtpSite& b) {
  EXPECT_STREQ(a.m_strDescription, b.m_strDescription);
  EXPECT_STREQ(a.m_strSite, b.m_strSite);
  EXPECT_STREQ(a.m_strUserID, b.m_strUserID);
  EXPECT_STREQ(a.m_strPassword, b.m_strPassword);
  EXPECT_STREQ(a.m_strAccount, b.m_strAccount);
  EXPECT_EQ(a.m_nPort, b.m_nPort);
  EXPECT_EQ(a.m_bPassiveMode, b.m_bPassiveMode);
  EXPECT_EQ(a.m_nFirewall, b.m_nFirewall);
  EXPECT_STREQ(a.m_strFirewallHost, b.m_strFirewallHost);
  EXPECT_STREQ(a.m_strFirewallUserID, b.m_strFirewallUserID);
  EXPECT_STREQ(a.m_strFirewallPassword, b.m_strFirewallPassword);
  EXPECT_EQ(a.m_nFirewallPort, b.m_nFirewallPort);
  EXPECT_EQ(a.m_nRetries, b.m_nRetries);
  EXPECT_EQ(a.m_nPause, b.m_nPause);
  EXPECT_STREQ(a.m_pathStartDirFtp, b.m_pathStartDirFtp);
  EXPECT_STREQ(a.m_pathStartDirLocal, b.m_pathStartDirLocal);
}

class FtpSettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTree(kRoot); }
  void TearDown() override { DeleteTree(kRoot); }
};

TEST_F(FtpSettingsStore, FirstRunGivesTheDefaultsAndWritesNothing) {
  {
    CFtpSettings s;
    EXPECT_EQ(s.LoadOnce(), 1);
    EXPECT_FALSE(s.m_bNotLoaded);
    const struct {
      const char* name;
      int value, expected;
    } cases[] = {
        {"LastCnfgPage", s.m_nLastCnfgPage, 0},      {"ConvertToLowerCase", s.m_bConvertToLowerCase, 0},
        {"AskBeforeOverwrite", s.m_bAskBeforeOverwrite, 1}, {"AutoSaveSites", s.m_bAutoSaveSites, 1},
        {"SetFileTime", s.m_bSetFileTime, 1},        {"EnableLog", s.m_bEnableLog, 0},
        {"Timeout", s.m_nTimeout, 30},               {"DataType", s.m_nDataType, 2},
        {"EnableAutoDataType", s.m_bEnableAutoDataType, 0}, {"ShowHiddenFiles", s.m_bShowHiddenFiles, 0},
        {"Firewall", s.m_nFirewall, 0},              {"FirewallPort", s.m_nFirewallPort, 21},
        {"FirewallPassivTransfer", s.m_bFirewallPassivTransfer, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_STREQ(s.m_strLogFile, "C:\\Portix.log");
    EXPECT_STREQ(s.m_strAutoDataType, ".txt|.htm|.html|.shtml|.cgi|.pl|.php|.php3");
    EXPECT_TRUE(s.m_strLastUsed.IsEmpty());
    EXPECT_TRUE(s.m_strFirewallPassword.IsEmpty());
    EXPECT_EQ(s.m_arrSites.GetSize(), 0);
    CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
    EXPECT_FALSE(key.Open(kRoot.c_str()));
  }
  // A loaded store writes its options when it goes (not its sites); one never loaded writes nothing.
  EXPECT_EQ(Subkeys(kRoot), std::vector<std::string>{"Default"});
  DeleteTree(kRoot);
  { CFtpSettings unloaded; }
  EXPECT_TRUE(Subkeys(kRoot).empty());
  {
    CFtpSettings loaded;
    loaded.LoadOnce();
    loaded.m_nLastCnfgPage = 1;
  }
  CFtpSettings again;
  again.LoadOnce();
  EXPECT_EQ(again.m_nLastCnfgPage, 1);
  EXPECT_FALSE(CKvxRegKey(HKEY_CURRENT_USER, FALSE).Open(kSites.c_str()));
}

TEST_F(FtpSettingsStore, OptionsReadBackAndTheFirewallPasswordIsNeverPlain) {
  {
    CFtpSettings s;
    s.LoadOnce();
    s.m_nLastCnfgPage = 1;
    s.m_strLastUsed = "Mein Server";
    s.m_bConvertToLowerCase = TRUE;
    s.m_bAskBeforeOverwrite = FALSE;
    s.m_bAutoSaveSites = FALSE;
    s.m_bSetFileTime = FALSE;
    s.m_bEnableLog = TRUE;
    s.m_strLogFile = "D:\\logs\\ftp.log";
    s.m_nTimeout = 600;
    s.m_nDataType = 0;
    s.m_strAutoDataType = ".txt|.ini";
    s.m_bEnableAutoDataType = TRUE;
    s.m_bShowHiddenFiles = TRUE;
    s.m_nFirewall = 8;
    s.m_strFirewallHost = "gate.test";
    s.m_strFirewallUserID = "gate";
    s.m_strFirewallPassword = "Tor-Passwort";
    s.m_nFirewallPort = -2;  // 65534 as the user sees it
    s.m_bFirewallPassivTransfer = TRUE;
    s.WriteDefault();
    EXPECT_STREQ(s.m_strFirewallPassword, "Tor-Passwort");  // the member stays plain
  }
  ExpectNotPlain(kDefault, "FirewallPasswordA", "Tor-Passwort");
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(Query(kDefault, "FirewallPort", type, data));
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(data.data()), 0xFFFFFFFEu);  // sign-extended

  CFtpSettings s;
  s.LoadOnce();
  EXPECT_EQ(s.m_nLastCnfgPage, 1);
  EXPECT_STREQ(s.m_strLastUsed, "Mein Server");
  EXPECT_TRUE(s.m_bConvertToLowerCase);
  EXPECT_FALSE(s.m_bAskBeforeOverwrite);
  EXPECT_FALSE(s.m_bAutoSaveSites);
  EXPECT_FALSE(s.m_bSetFileTime);
  EXPECT_TRUE(s.m_bEnableLog);
  EXPECT_STREQ(s.m_strLogFile, "D:\\logs\\ftp.log");
  EXPECT_EQ(s.m_nTimeout, 600);
  EXPECT_EQ(s.m_nDataType, 0);
  EXPECT_STREQ(s.m_strAutoDataType, ".txt|.ini");
  EXPECT_TRUE(s.m_bEnableAutoDataType);
  EXPECT_TRUE(s.m_bShowHiddenFiles);
  EXPECT_EQ(s.m_nFirewall, 8);
  EXPECT_STREQ(s.m_strFirewallHost, "gate.test");
  EXPECT_STREQ(s.m_strFirewallUserID, "gate");
  EXPECT_STREQ(s.m_strFirewallPassword, "Tor-Passwort");
  EXPECT_EQ(static_cast<unsigned short>(s.m_nFirewallPort), 65534);
  EXPECT_TRUE(s.m_bFirewallPassivTransfer);

  // A new site starts with the default firewall data of the store it was made beside.
  g_ftpSettings.m_nFirewall = 4;
  g_ftpSettings.m_strFirewallHost = "wall";
  g_ftpSettings.m_strFirewallPassword = "pw";
  g_ftpSettings.m_nFirewallPort = 8021;
  CFtpSite site;
  EXPECT_EQ(site.m_nFirewall, 4);
  EXPECT_STREQ(site.m_strFirewallHost, "wall");
  EXPECT_STREQ(site.m_strFirewallPassword, "pw");
  EXPECT_EQ(site.m_nFirewallPort, 8021);
  EXPECT_EQ(site.m_nPort, 21);
  EXPECT_EQ(site.m_nRetries, 1);
  EXPECT_EQ(site.m_nPause, 0);
  g_ftpSettings.m_nFirewall = 0;
  g_ftpSettings.m_strFirewallHost.Empty();
  g_ftpSettings.m_strFirewallPassword.Empty();
  g_ftpSettings.m_nFirewallPort = 21;
}

TEST_F(FtpSettingsStore, OlderFirewallPasswordAndOddNumbersAreRead) {
  const std::string password = "alt!Pass";
  std::string stored;
  for (char c : password) stored += static_cast<char>(c ^ kFtpFirewallObscureBytes[0] ^ kFtpFirewallObscureBytes[1]);
  Store(kDefault, "FirewallPasswordA", REG_SZ, stored.c_str(), static_cast<DWORD>(stored.size() + 1));
  StoreDword(kDefault, "Timeout", 0x0001002D);      // the low 16 bits count: 45
  Store(kDefault, "DataType", REG_SZ, "1", 2);        // not a number: the default stays
  CFtpSettings s;
  s.LoadOnce();
  EXPECT_STREQ(s.m_strFirewallPassword, password.c_str());
  EXPECT_EQ(s.m_nTimeout, 45);
  EXPECT_EQ(s.m_nDataType, 2);
  // Written back, the password is protected from then on.
  s.WriteDefault();
  ExpectNotPlain(kDefault, "FirewallPasswordA", password);
  CFtpSettings again;
  again.LoadOnce();
  EXPECT_STREQ(again.m_strFirewallPassword, password.c_str());
}

TEST_F(FtpSettingsStore, SitesFollowTheListOrderAndReadBackWhole) {
  {
    CFtpSettings s;
    s.LoadOnce();
    for (const char* name : {"Erster", "Zweiter", "Dritter"}) s.m_arrSites.Add(new CFtpSite(MakeSite(name, -25536)));
    s.WriteSites();
    EXPECT_EQ(Subkeys(kSites), (std::vector<std::string>{"000", "001", "002"}));
    delete Site(s, 1);
    s.m_arrSites.RemoveAt(1);
    s.WriteSites();
    EXPECT_EQ(Subkeys(kSites), (std::vector<std::string>{"000", "001"}));
  }
  ExpectNotPlain(kSites + "\\001", "Password2", "geheim-\xE4\xF6\xFC");
  ExpectNotPlain(kSites + "\\001", "FirewallPassword2", "fw-pass");
  CFtpSettings s;
  s.LoadOnce();
  ASSERT_EQ(s.m_arrSites.GetSize(), 2);
  ExpectSameSite(*Site(s, 0), MakeSite("Erster", -25536));
  ExpectSameSite(*Site(s, 1), MakeSite("Dritter", -25536));
  EXPECT_EQ(static_cast<unsigned short>(Site(s, 0)->m_nPort), 40000);

  // An emptied list leaves an empty key, which reads as no sites.
  s.RemoveSites();
  s.WriteSites();
  EXPECT_TRUE(Subkeys(kSites).empty());
  CFtpSettings none;
  none.LoadOnce();
  EXPECT_EQ(none.m_arrSites.GetSize(), 0);
}

TEST_F(FtpSettingsStore, SiteRecordsCopyAndAssignEveryMember) {
  const CFtpSite original = MakeSite("Kopie", 2121);
  CFtpSite copy(original);
  ExpectSameSite(copy, original);
  CFtpSite assigned;
  assigned = original;
  ExpectSameSite(assigned, original);
  CFtpSite& self = assigned;
  assigned = self;
  ExpectSameSite(assigned, original);
}

TEST_F(FtpSettingsStore, StoredSitePasswordsInEveryForm) {
  auto older = [](const std::string& text) {
    std::vector<BYTE> bytes;
    for (char c : text) bytes.push_back(static_cast<BYTE>(c ^ kFtpSiteObscureByte));
    bytes.push_back(0);
    return bytes;
  };
  std::vector<BYTE> noTerminator = older("abc");
  noTerminator.pop_back();
  std::vector<BYTE> tooLong = older(std::string(254, 'x'));  // 255 bytes
  const std::vector<BYTE> longest = older(std::string(253, 'y'));
  // A protected value that no longer unprotects (damaged, or another user's).
  CByteArray block;
  ASSERT_TRUE(FtpProtectPassword("abc", block));
  std::vector<BYTE> damaged(block.GetData(), block.GetData() + block.GetSize());
  damaged[damaged.size() - 3] ^= 0x55;
  const struct {
    const char* name;
    std::vector<BYTE> value;
    DWORD type;
    std::string expected;
  } cases[] = {
      {"older form", older("s3cret"), REG_BINARY, "s3cret"},
      {"older form, longest", longest, REG_BINARY, std::string(253, 'y')},
      {"older form, empty", older(""), REG_BINARY, ""},
      {"older form of 255 bytes", tooLong, REG_BINARY, ""},
      {"no terminating zero", noTerminator, REG_BINARY, ""},
      {"damaged protected value", damaged, REG_BINARY, ""},
      {"a string value", older("s3cret"), REG_SZ, ""},
      {"missing", {}, REG_NONE, ""},
  };
  for (const auto& c : cases) {
    DeleteTree(kSites);
    const std::string key = kSites + "\\000";
    Store(key, "Description", REG_SZ, "Alt", 4);
    if (c.type != REG_NONE) {
      Store(key, "Password2", c.type, c.value.data(), static_cast<DWORD>(c.value.size()));
      Store(key, "FirewallPassword2", c.type, c.value.data(), static_cast<DWORD>(c.value.size()));
    }
    CFtpSite site;
    site.m_strPassword = "stale";
    site.m_strFirewallPassword = "stale";
    ASSERT_TRUE(site.Load(key.c_str())) << c.name;
    EXPECT_STREQ(site.m_strPassword, c.expected.c_str()) << c.name;
    EXPECT_STREQ(site.m_strFirewallPassword, c.expected.c_str()) << c.name;
    EXPECT_STREQ(site.m_strDescription, "Alt") << c.name;
    // Missing numbers keep their defaults.
    EXPECT_EQ(site.m_nRetries, 1) << c.name;
    EXPECT_EQ(site.m_nPause, 0) << c.name;
    EXPECT_EQ(site.m_nPort, 21) << c.name;
  }
}

TEST_F(FtpSettingsStore, MissingSiteKeysAndTheHistory) {
  CFtpSite site;
  EXPECT_FALSE(site.Load((kSites + "\\007").c_str()));
  Store(kRoot + "\\History", "Host", REG_SZ, "a|b", 4);
  Store(kRoot + "\\History", "Port", REG_SZ, "21", 3);
  CFtpSettings::ClearHistory();
  EXPECT_FALSE(CKvxRegKey(HKEY_CURRENT_USER, FALSE).Open((kRoot + "\\History").c_str()));
  EXPECT_EQ(FtpLoadSettings(), 1);
  EXPECT_EQ(FtpLoadSettings(), 1);
}

}  // namespace
