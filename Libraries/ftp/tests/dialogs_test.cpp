// The FTP front end's dialogs driven as a person would: values typed, boxes checked, OK or
// Cancel pressed; then what the caller got and what the registry holds.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FtpDialogs.h"
#include "FtpResources.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "ui_harness.h"

namespace {

const char* const kRoot = "Software\\Tarvoni\\SharedData\\Ftp";

std::vector<std::string> Subkeys(const char* key) {
  std::vector<std::string> names;
  CKvxRegKey reg(HKEY_CURRENT_USER, FALSE);
  if (!reg.Open(key)) return names;
  CStringArray list;
  reg.EnumKeys(list);
  for (INT_PTR i = 0; i < list.GetSize(); ++i) names.emplace_back(static_cast<LPCSTR>(list[i]));
  return names;
}

std::string StoredText(const std::string& key, const char* value) {
  char text[1024] = {};
  DWORD size = sizeof text;
  if (::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return "<none>";
  return text;
}

DWORD StoredNumber(const std::string& key, const char* value) {
  DWORD number = 0xFFFFFFFF, size = sizeof number;
  ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_DWORD, nullptr, &number, &size);
  return number;
}

CFtpSite* Site(int index) { return static_cast<CFtpSite*>(g_ftpSettings.m_arrSites[index]); }

std::vector<std::string> Descriptions() {
  std::vector<std::string> names;
  for (INT_PTR i = 0; i < g_ftpSettings.m_arrSites.GetSize(); ++i)
    names.emplace_back(static_cast<LPCSTR>(Site(static_cast<int>(i))->m_strDescription));
  return names;
}

// The site list of the settings: description and address each.
void MakeSites(const std::vector<std::pair<std::string, std::string>>& sites) {
  g_ftpSettings.RemoveSites();
  for (const auto& [description, address] : sites) {
    auto* site = new CFtpSite;
    site->m_strDescription = description.c_str();
    site->m_strSite = address.c_str();
    site->m_strUserID = ("user-" + description).c_str();
    site->m_strPassword = "geheim";
    site->m_pathStartDirFtp = ("/home/" + description).c_str();
    g_ftpSettings.m_arrSites.Add(site);
  }
}

// The report list inside the sites list control.
HWND SiteRows(HWND sheet) {
  HWND box = zkui::Robot::Find(sheet, IDC_FTP_SITE_LIST);
  return box ? ::FindWindowExA(box, nullptr, "SysListView32", nullptr) : nullptr;
}

// One of the list control's own buttons (2 New, 3 Delete, 4 Up, 5 Down), pressed later.
zkui::Step ListButton(int id) {
  return [id](HWND sheet) {
    HWND box = zkui::Robot::Find(sheet, IDC_FTP_SITE_LIST);
    HWND button = box ? ::GetDlgItem(box, id) : nullptr;
    if (!button) return false;
    ::PostMessageA(button, BM_CLICK, 0, 0);
    return true;
  };
}

// Names the row that New (pressed in the step before) opened for editing; the list then has
// `rows` rows. A window of another program can take the focus: the edit then ends empty and the
// row goes, so New is pressed again.
zkui::Step NameNewRow(std::string name, int rows) {
  auto since = std::make_shared<DWORD>(0);
  return [name, rows, since](HWND sheet) {
    HWND list = SiteRows(sheet);
    HWND edit = list ? reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETEDITCONTROL, 0, 0)) : nullptr;
    if (edit) {
      ::SetWindowTextA(edit, name.c_str());
      ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
      return true;
    }
    const DWORD now = ::GetTickCount();
    if (!*since) {
      *since = now;
    } else if (list && ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) < rows && now - *since > 500) {
      ListButton(2)(sheet);
      *since = now;
    }
    return false;
  };
}

zkui::Step SelectRow(int row) {
  return [row](HWND sheet) {
    HWND rows = SiteRows(sheet);
    if (!rows) return false;
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(rows, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    return true;
  };
}

class FtpDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The histories complete through the shell's COM object.
    ::CoInitialize(nullptr);
    Reset();
    g_kvxSysInfo.m_historyLimit = 20;
  }
  void TearDown() override {
    Reset();
    ::CoUninitialize();
  }
  // Fresh settings with the defaults, nothing in the registry.
  static void Reset() {
    g_ftpSettings.m_bNotLoaded = TRUE;  // no write when it goes
    g_ftpSettings.~CFtpSettings();
    new (&g_ftpSettings) CFtpSettings();
    CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
    key.DeleteKey(HKEY_CURRENT_USER, kRoot);
    g_ftpSettings.LoadOnce();
  }
};

// The connect dialog.

TEST_F(FtpDialogs, ConnectChoosesTheSiteOfTheLocationElseTheLastUsed) {
  const struct {
    const char* location;
    const char* lastUsed;
    int selected;
    std::string remoteDir;
  } cases[] = {
      {"ftp://FTP.Zwei.example/pub/neu", "eins", 1, "/pub/neu"},  // the host in other letter case
      {"ftp://unbekannt.example/pub", "dr", 2, "/home/drei"},     // no match: the last used, prefix
      {"", "", 0, "/home/eins"},
      {"", "fehlt", 0, "/home/eins"},
  };
  for (const auto& c : cases) {
    MakeSites({{"eins", "ftp.eins.example"}, {"zwei", "ftp.zwei.example"}, {"drei", "ftp.drei.example"}});
    g_ftpSettings.m_strLastUsed = c.lastUsed;
    int selected = -1;
    std::string remoteDir, password;
    LONG passwordStyle = 0;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_CON_SITE).Then([&](HWND w) {
      selected = static_cast<int>(::SendDlgItemMessageA(w, IDC_FTP_CON_SITE, CB_GETCURSEL, 0, 0));
      remoteDir = zkui::Robot::ItemText(w, IDC_FTP_CON_REMOTE_DIR);
      passwordStyle = ::GetWindowLongA(::GetDlgItem(w, IDC_FTP_CON_PASSWORD), GWL_STYLE);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    CFtpSite record;
    EXPECT_EQ(FtpConnectDialog(&record, c.location, nullptr), IDCANCEL) << robot.Report();
    EXPECT_EQ(selected, c.selected) << c.location << " " << c.lastUsed;
    EXPECT_EQ(remoteDir, c.remoteDir) << c.location;
    EXPECT_TRUE(passwordStyle & ES_PASSWORD);
    EXPECT_TRUE(record.m_strSite.IsEmpty());  // Cancel fills nothing
  }
}

TEST_F(FtpDialogs, ConnectOkFillsTheRecordAndSavesTheSiteOnlyWithAutoSave) {
  for (const BOOL autoSave : {TRUE, FALSE}) {
    Reset();
    MakeSites({{"eins", "ftp.eins.example"}, {"zwei", "ftp.zwei.example"}});
    g_ftpSettings.m_bAutoSaveSites = autoSave;
    g_ftpSettings.WriteSites();
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_CON_SITE).Pick(IDC_FTP_CON_SITE, 1).Type(IDC_FTP_CON_USER, "anna");
    robot.Type(IDC_FTP_CON_PORT, "40021").Type(IDC_FTP_CON_RETRIES, "7").Check(IDC_FTP_CON_PASSIVE, true);
    robot.Click(IDOK).Start();
    CFtpSite record;
    record.m_strDescription = "meins";
    ASSERT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDOK) << robot.Report();
    EXPECT_STREQ(record.m_strDescription, "meins");
    EXPECT_STREQ(record.m_strSite, "ftp.zwei.example");
    EXPECT_STREQ(record.m_strUserID, "anna");
    EXPECT_STREQ(record.m_strPassword, "geheim");
    EXPECT_EQ(static_cast<unsigned short>(record.m_nPort), 40021);
    EXPECT_EQ(record.m_nRetries, 7);
    EXPECT_TRUE(record.m_bPassiveMode);
    EXPECT_STREQ(record.m_pathStartDirFtp, "/home/zwei");
    EXPECT_STREQ(g_ftpSettings.m_strLastUsed, "zwei");
    const std::string stored = std::string(CFtpSettings::kSitesKey) + "\\001";
    EXPECT_EQ(StoredText(stored, "UserID"), autoSave ? "anna" : "user-zwei") << autoSave;
    EXPECT_STREQ(Site(1)->m_strUserID, autoSave ? "anna" : "user-zwei");
    EXPECT_EQ(StoredText(CFtpSettings::kHistoryKey, "UserID").find("anna"), 0u);
  }
}

TEST_F(FtpDialogs, ConnectRefusesValuesOutOfRange) {
  const struct {
    int id;
    const char* text;
  } cases[] = {{IDC_FTP_CON_PORT, "0"},    {IDC_FTP_CON_PORT, "65536"},  {IDC_FTP_CON_PAUSE, "61"},
               {IDC_FTP_CON_RETRIES, "0"}, {IDC_FTP_CON_RETRIES, "10001"}};
  MakeSites({{"eins", "ftp.eins.example"}});
  for (const auto& c : cases) {
    bool stillOpen = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_CON_SITE).Type(c.id, c.text).Click(IDOK).Wait(100).Then([&](HWND w) {
      stillOpen = ::GetDlgItem(w, IDC_FTP_CON_SITE) != nullptr;
      return true;
    });
    robot.Click(IDCANCEL).Start();
    CFtpSite record;
    EXPECT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDCANCEL) << robot.Report();
    EXPECT_TRUE(stillOpen) << c.id << " " << c.text;
    EXPECT_EQ(robot.Boxes().size(), 1u) << c.id << " " << c.text;
  }
}

TEST_F(FtpDialogs, FirewallBoxOpensTheFirewallDialog) {
  MakeSites({{"eins", "ftp.eins.example"}});
  // Cancelled with no firewall type: the box is cleared again.
  UINT checkedAfterCancel = BST_CHECKED;
  zkui::Robot cancel;
  cancel.WaitFor(IDC_FTP_CON_SITE).Click(IDC_FTP_CON_FIREWALL).WaitFor(IDC_FTP_FW_ADDRESS).Click(IDCANCEL);
  cancel.WaitFor(IDC_FTP_CON_SITE).Then([&](HWND w) {
    checkedAfterCancel = ::IsDlgButtonChecked(w, IDC_FTP_CON_FIREWALL);
    return true;
  });
  cancel.Click(IDCANCEL).Start();
  CFtpSite record;
  EXPECT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDCANCEL) << cancel.Report();
  EXPECT_EQ(checkedAfterCancel, static_cast<UINT>(BST_UNCHECKED));

  // OK without a type is refused; with one, the data go into the record.
  zkui::Robot ok;
  ok.WaitFor(IDC_FTP_CON_SITE).Click(IDC_FTP_CON_FIREWALL).WaitFor(IDC_FTP_FW_ADDRESS);
  ok.Type(IDC_FTP_FW_ADDRESS, "proxy.example").Type(IDC_FTP_FW_USER, "wand").Type(IDC_FTP_FW_PASSWORD, "fw-geheim");
  ok.Type(IDC_FTP_FW_PORT, "2121").Click(IDOK).Wait(100).WaitFor(IDC_FTP_FW_ADDRESS);
  ok.Check(IDC_FTP_FW_TYPE_FIRST + 5, true).Click(IDOK).WaitFor(IDC_FTP_CON_SITE).Click(IDOK).Start();
  ASSERT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDOK) << ok.Report();
  ASSERT_EQ(ok.Boxes().size(), 1u);
  EXPECT_EQ(ok.Boxes()[0].text, "Bitte w\xe4hlen Sie einen Firewall-Typ aus!");
  EXPECT_EQ(ok.Boxes()[0].buttons, std::vector<int>{IDOK});
  EXPECT_EQ(record.m_nFirewall, 6);
  EXPECT_STREQ(record.m_strFirewallHost, "proxy.example");
  EXPECT_STREQ(record.m_strFirewallUserID, "wand");
  EXPECT_STREQ(record.m_strFirewallPassword, "fw-geheim");
  EXPECT_EQ(record.m_nFirewallPort, 2121);
  EXPECT_EQ(StoredText(CFtpSettings::kHistoryKey, "FirewallHost").find("proxy.example"), 0u);
}

TEST_F(FtpDialogs, SitesButtonEndsTheConnectDialogWhenNoSiteIsLeft) {
  // A sheet whose sites page lost sites is not applied with none left: OK on the sheet with an
  // empty list is the way out.
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_CON_SITE).Click(IDC_FTP_CON_SITES).WaitFor(IDC_FTP_SITE_LIST).Click(IDOK).Start();
  CFtpSite record;
  EXPECT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDCANCEL) << robot.Report();
  EXPECT_TRUE(robot.Done()) << robot.Report();
  EXPECT_FALSE(robot.TimedOut());

  // Sites left after the sheet: the combo is filled again and the dialog goes on.
  MakeSites({{"eins", "ftp.eins.example"}});
  int count = 0;
  zkui::Robot again;
  again.WaitFor(IDC_FTP_CON_SITE).Click(IDC_FTP_CON_SITES).WaitFor(IDC_FTP_SITE_LIST).Then(ListButton(2));
  again.Then(NameNewRow("zwei", 2));
  again.Wait(100).Click(IDCANCEL).WaitFor(IDC_FTP_CON_SITE).Then([&](HWND w) {
    count = static_cast<int>(::SendDlgItemMessageA(w, IDC_FTP_CON_SITE, CB_GETCOUNT, 0, 0));
    return true;
  });
  again.Click(IDCANCEL).Start();
  EXPECT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDCANCEL) << again.Report();
  EXPECT_EQ(count, 2) << again.Report();  // the sheet was cancelled, but the list changed at once
}

// Every control of the dialogs that takes input has its help text (the string of its id).
// The ids of those without one; the first entry counts the controls looked at.
std::vector<int> ControlsWithoutHelp(HWND window) {
  std::vector<int> missing = {0};
  struct Walk {
    static BOOL CALLBACK Child(HWND child, LPARAM out) {
      const int id = ::GetDlgCtrlID(child);
      char cls[32] = {};
      ::GetClassNameA(child, cls, sizeof cls);
      // Texts, icons and the list's inner windows say nothing of their own.
      if (id < 21500 || id > 21620 || _stricmp(cls, "Static") == 0) return TRUE;
      ++(*reinterpret_cast<std::vector<int>*>(out))[0];
      char text[8] = {};
      if (!::LoadStringA(::GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text))
        reinterpret_cast<std::vector<int>*>(out)->push_back(id);
      return TRUE;
    }
  };
  ::EnumChildWindows(window, &Walk::Child, reinterpret_cast<LPARAM>(&missing));
  return missing;
}

TEST_F(FtpDialogs, EveryInputHasItsHelpText) {
  MakeSites({{"eins", "ftp.eins.example"}});
  std::vector<int> connect, firewall, general, sites, transfer;
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_CON_SITE).Then([&](HWND w) {
    connect = ControlsWithoutHelp(w);
    return true;
  });
  robot.Click(IDC_FTP_CON_FIREWALL).WaitFor(IDC_FTP_FW_ADDRESS).Then([&](HWND w) {
    firewall = ControlsWithoutHelp(w);
    return true;
  });
  robot.Click(IDCANCEL).WaitFor(IDC_FTP_CON_SITE).Click(IDC_FTP_CON_SITES).WaitFor(IDC_FTP_SITE_LIST);
  robot.Then([&](HWND w) {
    sites = ControlsWithoutHelp(w);
    ::PostMessageA(w, PSM_SETCURSEL, 0, 0);
    return true;
  });
  robot.WaitFor(IDC_FTP_GEN_EXT_LIST).Then([&](HWND w) {
    general = ControlsWithoutHelp(w);
    return true;
  });
  robot.Click(IDCANCEL).WaitFor(IDC_FTP_CON_SITE).Click(IDCANCEL).Start();
  CFtpSite record;
  EXPECT_EQ(FtpConnectDialog(&record, nullptr, nullptr), IDCANCEL) << robot.Report();
  zkui::Robot copy;
  copy.WaitFor(IDC_FTP_TR_TYPE).Then([&](HWND w) {
    transfer = ControlsWithoutHelp(w);
    return true;
  });
  copy.Click(IDCANCEL).Start();
  CFtpDlgTransfer dialog(nullptr);
  dialog.m_nDirection = CFtpDlgTransfer::kDownload;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL) << copy.Report();
  const struct {
    const std::vector<int>* missing;
    int controls;
  } expected[] = {  // the general page is looked at with the sites page beside it
      {&connect, 13}, {&firewall, 12}, {&general, 28}, {&sites, 11}, {&transfer, 6}};
  for (const auto& e : expected) EXPECT_EQ(*e.missing, std::vector<int>{e.controls});
  EXPECT_TRUE(robot.Done() && copy.Done());
}

// The settings sheet.

TEST_F(FtpDialogs, SheetOpensThePageLastShown) {
  std::vector<bool> sitesShown;
  for (const int page : {1, -1, 0, -1}) {
    zkui::Robot robot;
    robot.WaitTitle("FTP-Einstellungen").Wait(50).Then([&](HWND w) {
      sitesShown.push_back(zkui::Robot::Find(w, IDC_FTP_SITE_LIST) != nullptr);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    EXPECT_EQ(FtpSettingsDialog(nullptr, page), IDCANCEL) << robot.Report();
  }
  EXPECT_EQ(sitesShown, (std::vector<bool>{true, true, false, false}));
}

TEST_F(FtpDialogs, GeneralPageStoresTheOptionsAndTheSortedExtensions) {
  g_ftpSettings.m_strAutoDataType = "|.txt||";
  g_ftpSettings.m_nFirewall = 3;
  std::vector<std::string> shown;
  UINT firewallBox = 0;
  BOOL logFileEnabled = TRUE;
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_GEN_EXT_LIST).Then([&](HWND w) {
    HWND list = zkui::Robot::Find(w, IDC_FTP_GEN_EXT_LIST);
    for (int i = 0; i < ::SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      shown.emplace_back(text);
    }
    firewallBox = ::IsDlgButtonChecked(::GetParent(list), IDC_FTP_GEN_FIREWALL);
    logFileEnabled = ::IsWindowEnabled(zkui::Robot::Find(w, IDC_FTP_GEN_LOGFILE));
    return true;
  });
  robot.Type(IDC_FTP_GEN_EXT_EDIT, ".pl").Click(IDC_FTP_GEN_EXT_ADD).Type(IDC_FTP_GEN_EXT_EDIT, ".asp");
  robot.Click(IDC_FTP_GEN_EXT_ADD).Check(IDC_FTP_GEN_FIREWALL, false).Check(IDC_FTP_GEN_LOG, true);
  robot.Type(IDC_FTP_GEN_LOGFILE, "C:\\ftp.log").Type(IDC_FTP_GEN_TIMEOUT, "90").Check(IDC_FTP_GEN_EBCDIC, true);
  robot.Check(IDC_FTP_GEN_LOWER, true).Click(IDOK).Start();
  ASSERT_EQ(FtpSettingsDialog(nullptr, 0), IDOK) << robot.Report();
  EXPECT_EQ(shown, std::vector<std::string>{".txt"});
  EXPECT_EQ(firewallBox, static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(logFileEnabled);
  const std::string key = CFtpSettings::kDefaultKey;
  EXPECT_EQ(StoredText(key, "AutoDataType"), ".asp|.pl|.txt");
  EXPECT_EQ(StoredNumber(key, "Firewall"), 0u);
  EXPECT_EQ(StoredNumber(key, "EnableLog"), 1u);
  EXPECT_EQ(StoredText(key, "LogFile"), "C:\\ftp.log");
  EXPECT_EQ(StoredNumber(key, "Timeout"), 90u);
  EXPECT_EQ(StoredNumber(key, "DataType"), 1u);
  EXPECT_EQ(StoredNumber(key, "ConvertToLowerCase"), 1u);
}

TEST_F(FtpDialogs, GeneralPageRefusesATimeOutOutOfRangeAndCancelKeepsTheOptions) {
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_GEN_TIMEOUT).Type(IDC_FTP_GEN_TIMEOUT, "601").Click(IDOK).Wait(100);
  robot.WaitFor(IDC_FTP_GEN_TIMEOUT).Check(IDC_FTP_GEN_HIDDEN, true).Click(IDCANCEL).Start();
  EXPECT_EQ(FtpSettingsDialog(nullptr, 0), IDCANCEL) << robot.Report();
  EXPECT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(g_ftpSettings.m_nTimeout, 30);
  EXPECT_FALSE(g_ftpSettings.m_bShowHiddenFiles);
  EXPECT_EQ(StoredNumber(CFtpSettings::kDefaultKey, "Timeout"), 0xFFFFFFFFu);
}

TEST_F(FtpDialogs, SitesPageAddsMovesAndDeletesSites) {
  MakeSites({{"eins", "ftp.eins.example"}, {"zwei", "ftp.zwei.example"}});
  g_ftpSettings.m_nFirewall = 2;
  g_ftpSettings.m_strFirewallHost = "wall.example";
  zkui::Robot robot;
  robot.AnswerBoxes(IDCANCEL);
  robot.WaitFor(IDC_FTP_SITE_LIST).Then(ListButton(2)).Then(NameNewRow("drei", 3));
  // The second row up; the delete question of the first is cancelled.
  robot.Wait(100).Then(SelectRow(1)).Wait(50).Then(ListButton(4)).Wait(50).Then(SelectRow(0)).Wait(50);
  robot.Then(ListButton(3)).Wait(100).Click(IDOK).Start();
  ASSERT_EQ(FtpSettingsDialog(nullptr, 1), IDOK) << robot.Report();
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"zwei", "eins", "drei"}));
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text.rfind("Der Standort 'zwei' wird gel\xf6scht.", 0), 0u) << robot.Boxes()[0].text;
  EXPECT_EQ(robot.Boxes()[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));
  const CFtpSite& added = *Site(2);
  EXPECT_EQ(added.m_nPort, 21);
  EXPECT_EQ(added.m_nRetries, 1);
  EXPECT_EQ(added.m_nPause, 0);
  EXPECT_EQ(added.m_nFirewall, 2);
  EXPECT_STREQ(added.m_strFirewallHost, "wall.example");
  const std::string sites = CFtpSettings::kSitesKey;
  EXPECT_EQ(Subkeys(sites.c_str()), (std::vector<std::string>{"000", "001", "002"}));
  EXPECT_EQ(StoredText(sites + "\\000", "Description"), "zwei");
  EXPECT_EQ(StoredText(sites + "\\002", "Description"), "drei");
}

TEST_F(FtpDialogs, SitesPageStoresTheFieldsOfTheSelectedSite) {
  MakeSites({{"eins", "ftp.eins.example"}, {"zwei", "ftp.zwei.example"}});
  std::string shownAddress;
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_SITE_LIST).Then(SelectRow(1)).Wait(50).Then([&](HWND w) {
    shownAddress = zkui::Robot::ItemText(w, IDC_FTP_SITE_ADDRESS);
    return true;
  });
  robot.Type(IDC_FTP_SITE_ADDRESS, "ftp.neu.example").Type(IDC_FTP_SITE_PAUSE, "61");
  // The pause is refused once the focus left it (the question comes up outside the step); with
  // a good one the fields reach the site.
  robot.Then([](HWND w) {
    HWND user = zkui::Robot::Find(w, IDC_FTP_SITE_USER);
    ::PostMessageA(::GetParent(user), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(user), TRUE);
    return true;
  });
  robot.Wait(300).Type(IDC_FTP_SITE_PAUSE, "5").Type(IDC_FTP_SITE_USER, "bert").Click(IDOK).Start();
  ASSERT_EQ(FtpSettingsDialog(nullptr, 1), IDOK) << robot.Report();
  EXPECT_EQ(shownAddress, "ftp.zwei.example");
  EXPECT_EQ(robot.Boxes().size(), 1u);
  EXPECT_STREQ(Site(1)->m_strSite, "ftp.neu.example");
  EXPECT_STREQ(Site(1)->m_strUserID, "bert");
  EXPECT_EQ(Site(1)->m_nPause, 5);
  EXPECT_STREQ(Site(0)->m_strSite, "ftp.eins.example");
  const std::string stored = std::string(CFtpSettings::kSitesKey) + "\\001";
  EXPECT_EQ(StoredText(stored, "Site"), "ftp.neu.example");
  EXPECT_EQ(StoredText(CFtpSettings::kHistoryKey, "Host").find("ftp.neu.example"), 0u);
}

TEST_F(FtpDialogs, SitesPageModifiedWithNoSiteLeftIsNotApplied) {
  MakeSites({{"eins", "ftp.eins.example"}});
  bool stillOpen = false;
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_SITE_LIST).Then(ListButton(3)).Wait(100).Click(IDOK).Wait(100).Then([&](HWND w) {
    stillOpen = zkui::Robot::Find(w, IDC_FTP_SITE_LIST) != nullptr;
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(FtpSettingsDialog(nullptr, 1), IDCANCEL) << robot.Report();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(g_ftpSettings.m_arrSites.GetSize(), 0);  // the list itself changed at once
}

// The transfer dialog.

TEST_F(FtpDialogs, TransferNamesWhatIsCopiedOrMoved) {
  const struct {
    BOOL move;
    int count;
    int direction;
    const char* caption;
    const char* what;
    bool fileTime, lowerCase, target;
  } cases[] = {
      {FALSE, 1, CFtpDlgTransfer::kUpload, "Kopieren", "Kopieren von 'bericht.txt'", false, true, false},
      {FALSE, 3, CFtpDlgTransfer::kUpload, "Kopieren", "Kopieren von 3 Objekten", false, true, false},
      {TRUE, 1, CFtpDlgTransfer::kServerToServer, "Verschieben", "Verschieben von 'bericht.txt'", false, false, false},
      {TRUE, 2, CFtpDlgTransfer::kDownload, "Verschieben", "Verschieben von 2 Objekten", true, false, true},
  };
  for (const auto& c : cases) {
    std::string caption, what, from;
    bool fileTime = false, lowerCase = false, target = false;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_TR_TYPE).Then([&](HWND w) {
      caption = zkui::Robot::Text(w);
      what = zkui::Robot::ItemText(w, IDC_FTP_TR_WHAT);
      from = zkui::Robot::ItemText(w, IDC_FTP_TR_FROM);
      fileTime = ::IsWindowVisible(::GetDlgItem(w, IDC_FTP_TR_FILETIME));
      lowerCase = ::IsWindowVisible(::GetDlgItem(w, IDC_FTP_TR_LOWER));
      target = ::IsWindowEnabled(::GetDlgItem(w, IDC_FTP_TR_TARGET));
      return true;
    });
    robot.Click(IDCANCEL).Start();
    CFtpDlgTransfer dialog(nullptr);
    dialog.m_bMove = c.move;
    dialog.m_nCount = c.count;
    dialog.m_strName = "bericht.txt";
    dialog.m_strFrom = "/pub";
    dialog.m_strTarget = "C:\\";
    dialog.m_nDirection = c.direction;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << robot.Report();
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(what, c.what);
    EXPECT_EQ(from, "aus /pub");
    EXPECT_EQ(fileTime, c.fileTime) << c.what;
    EXPECT_EQ(lowerCase, c.lowerCase) << c.what;
    EXPECT_EQ(target, c.target) << c.what;
  }
}

TEST_F(FtpDialogs, TransferDownloadNeedsAnExistingFolder) {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "ftp_dialogs_ziel";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\datei.txt";
  ::CloseHandle(::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  g_ftpSettings.m_nDataType = 0;
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_TR_TARGET).Type(IDC_FTP_TR_TARGET, "").Click(IDOK).Wait(100);
  robot.WaitFor(IDC_FTP_TR_TARGET).Type(IDC_FTP_TR_TARGET, file).Click(IDOK).Wait(100);
  robot.WaitFor(IDC_FTP_TR_TARGET).Type(IDC_FTP_TR_TARGET, folder).Pick(IDC_FTP_TR_TYPE, 2);
  robot.Check(IDC_FTP_TR_FILETIME, false).Click(IDOK).Start();
  CFtpDlgTransfer dialog(nullptr);
  dialog.m_nCount = 1;
  dialog.m_strName = "a.txt";
  dialog.m_nDirection = CFtpDlgTransfer::kDownload;
  ASSERT_EQ(dialog.DoModal(), IDOK) << robot.Report();
  ASSERT_EQ(robot.Boxes().size(), 2u);
  for (const auto& box : robot.Boxes()) EXPECT_EQ(box.text, "Sie m\xfcssen einen g\xfcltigen Ordnernamen angeben!");
  EXPECT_STREQ(dialog.m_strTarget, folder.c_str());
  EXPECT_EQ(dialog.m_nDataType, 2);
  EXPECT_FALSE(dialog.m_bFileTime);
  EXPECT_EQ(StoredText(CFtpSettings::kHistoryKey, "Download").find(folder), 0u);
  ::DeleteFileA(file.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

// The properties sheet.

FtpEntry Entry(const char* name, DWORD attributes, DWORD size) {
  FtpEntry e;
  e.strName = name;
  e.strTypeName = name;
  e.strLocation = "/pub";
  e.dwUnused = 0;
  e.ftLastWrite = {0xD53E8000, 0x01A8E79F};
  e.dwSize = size;
  e.dwAttributes = attributes;
  return e;
}

struct PropertiesSeen {
  std::string caption, name, type, size;
  bool boxesEnabled = false;
  std::vector<int> states;
};

zkui::Step Look(PropertiesSeen& seen) {
  return [&seen](HWND w) {
    seen.caption = zkui::Robot::Text(w);
    seen.name = zkui::Robot::ItemText(w, IDC_FTP_PROP_NAME);
    seen.type = zkui::Robot::ItemText(w, IDC_FTP_PROP_TYPE);
    seen.size = zkui::Robot::ItemText(w, IDC_FTP_PROP_SIZE);
    HWND ownerRead = zkui::Robot::Find(w, IDC_FTP_PROP_OWNER_READ);
    seen.boxesEnabled = ::IsWindowEnabled(ownerRead);
    for (int id : {21609, 21610, 21611, 21606, 21607, 21608, 21612, 21613, 21614})
      seen.states.push_back(static_cast<int>(::SendMessageA(zkui::Robot::Find(w, id), BM_GETCHECK, 0, 0)));
    return true;
  };
}

TEST_F(FtpDialogs, PropertiesOfOneEntry) {
  // rw-r----- with permissions; the same without them.
  const DWORD rwr = 0x40000000 | 0x20000000 | 0x8000000;
  FtpEntry withBits = Entry("liesmich.txt", kFtpAttributeFtp | rwr, 2048);
  FtpEntry without = Entry("liesmich.txt", rwr, 2048);
  for (FtpEntry* e : {&withBits, &without}) {
    CPtrArray entries;
    entries.Add(e);
    PropertiesSeen seen;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_PROP_NAME).Then(Look(seen));
    if (e == &withBits) robot.Check(21614, true);  // all users execute
    robot.Click(IDOK).Start();
    DWORD set = 1, decided = 1;
    const int result = FtpPropertiesDialog(&entries, &set, &decided);
    EXPECT_EQ(seen.caption, "Eigenschaften von liesmich.txt");
    EXPECT_EQ(seen.name, "liesmich.txt");
    EXPECT_EQ(seen.size.find(" (2.048 Bytes)"), seen.size.size() - 14) << seen.size;
    EXPECT_EQ(seen.states, (std::vector<int>{1, 1, 0, 1, 0, 0, 0, 0, 0}));
    if (e == &withBits) {
      EXPECT_TRUE(seen.boxesEnabled);
      EXPECT_EQ(result, 1) << robot.Report();
      EXPECT_EQ(decided, kFtpPermissionBits);
      EXPECT_EQ(set, rwr | 0x400000);
    } else {
      EXPECT_FALSE(seen.boxesEnabled);
      EXPECT_EQ(result, 0) << robot.Report();
      EXPECT_EQ(decided, 0u);
      EXPECT_EQ(set, 0u);
    }
  }
}

TEST_F(FtpDialogs, PropertiesOfSeveralEntries) {
  const DWORD ftp = kFtpAttributeFtp;
  FtpEntry a = Entry("a.txt", ftp | 0x40000000 | 0x20000000, 100);
  FtpEntry b = Entry("b.txt", ftp | 0x40000000, 50);
  FtpEntry folder = Entry("ordner", ftp | FILE_ATTRIBUTE_DIRECTORY | 0x40000000, 0);
  const struct {
    std::vector<FtpEntry*> entries;
    std::string caption, name;
    bool sameType;
  } cases[] = {
      {{&a, &b}, "Eigenschaften von a.txt, b.txt", "2 Dateien, 0 Ordner", true},
      {{&a, &folder}, "Eigenschaften von a.txt, ordner", "1 Dateien, 1 Ordner", false},
  };
  for (const auto& c : cases) {
    CPtrArray entries;
    for (FtpEntry* e : c.entries) entries.Add(e);
    PropertiesSeen seen;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_PROP_NAME).Then(Look(seen)).Click(IDOK).Start();
    DWORD set = 0, decided = 0;
    EXPECT_EQ(FtpPropertiesDialog(&entries, &set, &decided), 1) << robot.Report();
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.name, c.name);
    if (c.sameType)
      EXPECT_EQ(seen.type.rfind("Alle vom Typ ", 0), 0u) << seen.type;
    else
      EXPECT_EQ(seen.type, "Mehrere Typen");
    EXPECT_TRUE(seen.boxesEnabled);
    // Owner write differs: undecided, left out of the decided bits.
    EXPECT_EQ(seen.states, (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decided, kFtpPermissionBits & ~0x20000000u);
    EXPECT_EQ(set, 0x40000000u);
  }
  // Sizes that sum to 5 GB.
  {
    FtpEntry big1 = Entry("a.iso", ftp, 2684354560u), big2 = Entry("b.iso", ftp, 2684354560u);
    CPtrArray entries;
    entries.Add(&big1);
    entries.Add(&big2);
    PropertiesSeen seen;
    zkui::Robot robot;
    robot.WaitFor(IDC_FTP_PROP_NAME).Then(Look(seen)).Click(IDCANCEL).Start();
    DWORD set = 0, decided = 0;
    FtpPropertiesDialog(&entries, &set, &decided);
    EXPECT_EQ(seen.size, "5,0 GB (5.368.709.120 Bytes)");
  }
  // Cancel decides nothing.
  CPtrArray entries;
  entries.Add(&a);
  entries.Add(&b);
  zkui::Robot robot;
  robot.WaitFor(IDC_FTP_PROP_NAME).Click(IDCANCEL).Start();
  DWORD set = 1, decided = 1;
  EXPECT_EQ(FtpPropertiesDialog(&entries, &set, &decided), 0) << robot.Report();
  EXPECT_EQ(set | decided, 0u);
}

}  // namespace
