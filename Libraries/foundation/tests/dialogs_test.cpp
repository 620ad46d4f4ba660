// The library's dialogs and composite controls against a real Win32 (Wine), driven as a person
// would: the file, folder and create-folder dialogs, the browse edit, the history combo box and
// the shell's autocompletion with their registry values, and the print job printing into a
// file through a PostScript printer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Kvx30Resources.h"
#include "Kvx30Version.h"
#include "KvxAbout.h"
#include "KvxBrowse.h"
#include "KvxDialogs.h"
#include "KvxEditList.h"
#include "KvxHistory.h"
#include "KvxPrintJob.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "dialogs_test_ids.h"
#include "framework/fw_resource.h"
#include "ui_harness.h"

#include <winspool.h>

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

class Library : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
    ::CoInitialize(nullptr);
  }
};
const auto* const g_library = ::testing::AddGlobalTestEnvironment(new Library);

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "kvx-dialogs-test";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// What the system got: the record's size in the first notification.
class CRecordingFileDialog : public CKvxFileDialog {
 public:
  using CKvxFileDialog::CKvxFileDialog;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
    if (notify->hdr.code == CDN_INITDONE && notify->lpOFN) recordSize = notify->lpOFN->lStructSize;
    return CKvxFileDialog::OnNotify(wParam, lParam, result);
  }
  DWORD recordSize = 0;
};

TEST(FileDialog, RecordSizeBySystemAndTheFrameworksRecordAfterwards) {
  const DWORD saved = g_kvxSysInfo.m_osCode;
  struct Case {
    DWORD osCode;
    DWORD size;
  };
  for (const Case& c : {Case{9, sizeof(OPENFILENAMEA)}, Case{8, sizeof(OPENFILENAME_NT4A)}, Case{0, sizeof(OPENFILENAME_NT4A)}}) {
    g_kvxSysInfo.m_osCode = c.osCode;
    CRecordingFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Alle (*.*)|*.*||");
    zkui::Robot robot;
    robot.Wait(200).Click(IDCANCEL).Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    EXPECT_EQ(dlg.recordSize, c.size) << "OS code " << c.osCode;
    EXPECT_EQ(dlg.m_ofn.lStructSize, sizeof(OPENFILENAME_NT4A));
  }
  g_kvxSysInfo.m_osCode = saved;
}

TEST(FileDialog, BufferBehindTheNameIsClearedAndAChosenFileComesBack) {
  const std::string folder = TempFolder();
  const std::string file = folder + "\\gew\xe4hlt.txt";
  std::ofstream(file) << "x";
  CKvxFileDialog dlg(TRUE, nullptr, "alt.txt", OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "Alle (*.*)|*.*||");
  // Text of an earlier run behind the initial name.
  char* buffer = dlg.m_ofn.lpstrFile;
  std::memcpy(buffer + 8, "a.txt\0b.txt\0", 12);
  std::vector<char> behind;
  zkui::Robot robot;
  robot.Then([&](HWND) {
    behind.assign(buffer + 7, buffer + 64);
    return true;
  });
  robot.Then(zkui::TypeFileName(file)).Click(IDOK).Start();
  ASSERT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_EQ(behind, std::vector<char>(57, '\0'));
  EXPECT_EQ(lstrcmpiA(dlg.GetPathName(), file.c_str()), 0) << static_cast<LPCSTR>(dlg.GetPathName());
  ::DeleteFileA(file.c_str());
}

TEST(FolderDialog, OnlyAWildcardChoosesTheFolderShown) {
  const std::string folder = TempFolder();
  const std::string file = folder + "\\datei.txt";
  std::ofstream(file) << "x";
  struct Case {
    const char* typed;
    int result;
    std::string chosenFolder;
    std::string path;
  };
  for (const Case& c : {Case{"*.*", IDOK, folder, ""}, Case{"*", IDOK, folder, ""},
                        Case{"datei.txt", IDOK, "", file}}) {
    CKvxFolderDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Alle (*.*)|*.*||");
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    zkui::Robot robot;
    robot.Then(zkui::TypeFileName(c.typed)).Click(IDOK).Start();
    EXPECT_EQ(dlg.DoModal(), c.result) << robot.Report();
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    EXPECT_EQ(lstrcmpiA(dlg.m_strFolder, c.chosenFolder.c_str()), 0) << c.typed << ": " << static_cast<LPCSTR>(dlg.m_strFolder);
    if (!c.path.empty()) EXPECT_EQ(lstrcmpiA(dlg.GetPathName(), c.path.c_str()), 0) << static_cast<LPCSTR>(dlg.GetPathName());
    else EXPECT_STREQ(static_cast<LPCSTR>(dlg.m_strTyped), c.typed);
  }
  ::DeleteFileA(file.c_str());
}

TEST(DocManager, PromptsWithTheTemplatesFilterAndItsExtension) {
  const std::string folder = TempFolder();
  CKvxDocManager manager;
  manager.AddDocTemplate(new CDocTemplate(IDS_TEST_DOC_TEMPLATE));
  CString name;
  std::string title;
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    title = zkui::Robot::Text(w);
    return zkui::TypeFileName(folder + "\\bericht")(w);
  });
  robot.Click(IDOK).Start();
  EXPECT_TRUE(manager.DoPromptFileName(name, IDS_TEST_SAVE_TITLE, OFN_PATHMUSTEXIST, FALSE, nullptr)) << robot.Report();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(title, "Bericht speichern unter");
  EXPECT_EQ(lstrcmpiA(name, (folder + "\\bericht.txt").c_str()), 0) << static_cast<LPCSTR>(name);
  CKvxFileDialog* made = manager.CreateFileDialog(TRUE);
  EXPECT_EQ(made->m_ofn.Flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_EQ(made->m_ofn.lpstrFilter, nullptr);
  delete made;
  CString cancelled = "vorher";
  zkui::Robot cancel;
  cancel.Click(IDCANCEL).Start();
  EXPECT_FALSE(manager.DoPromptFileName(cancelled, IDS_TEST_SAVE_TITLE, 0, TRUE, nullptr)) << cancel.Report();
}

TEST(CreateFolderDialog, NameOfAt255CharactersAndTheFolderShortened) {
  CKvxCreateFolderDlg dlg;
  dlg.m_strCurrentFolder = "C:\\Ein sehr langer Ordnername\\noch ein langer Ordnername\\und noch einer\\Ziel";
  std::string shown, title;
  zkui::Robot robot;
  robot.WaitFor(IDC_KVX_NEW_FOLDER_NAME).Then([&](HWND w) {
    shown = zkui::Robot::ItemText(w, IDC_KVX_CURRENT_FOLDER);
    title = zkui::Robot::Text(w);
    return true;
  });
  robot.Then([](HWND w) {
    ::SetDlgItemTextA(w, IDC_KVX_NEW_FOLDER_NAME, std::string(256, 'n').c_str());
    return true;
  });
  robot.Click(IDOK);  // refused with the framework's message
  robot.Then([](HWND w) {
    ::SetDlgItemTextA(w, IDC_KVX_NEW_FOLDER_NAME, std::string(255, 'n').c_str());
    return true;
  });
  robot.Click(IDOK).Start();
  EXPECT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_EQ(title, "Ordner erstellen");
  EXPECT_NE(shown, static_cast<LPCSTR>(dlg.m_strCurrentFolder));
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 5), "\\Ziel");
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_NE(robot.Boxes()[0].text.find("255"), std::string::npos) << robot.Boxes()[0].text;
  EXPECT_EQ(dlg.m_strName.GetLength(), 255);
}

// Opened over a window away from the screen's middle, the dialog stands over that window.
TEST(CreateFolderDialog, StandsOverItsOwner) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "Besitzer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 560, 420, nullptr,
                             nullptr));
  CKvxCreateFolderDlg dlg(&owner);
  dlg.m_strCurrentFolder = "C:\\Ziel";
  RECT placed = {};
  zkui::Robot robot;
  robot.WaitFor(IDC_KVX_NEW_FOLDER_NAME).Then([&](HWND w) {
    ::GetWindowRect(w, &placed);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << robot.Report();
  RECT around = {};
  ::GetWindowRect(owner.m_hWnd, &around);
  EXPECT_NEAR((placed.left + placed.right) / 2, (around.left + around.right) / 2, 1);
  EXPECT_NEAR((placed.top + placed.bottom) / 2, (around.top + around.bottom) / 2, 1);
  owner.DestroyWindow();
}

// A dialog with a browse edit and a history combo box; it records the browse notifications.
class CFieldsDlg : public CDialog {
 public:
  CFieldsDlg() : CDialog(IDD_TEST_FIELDS), path(TRUE, 11), history(TRUE, 11) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (prepare) prepare(*this);
    path.SubclassDlgItem(IDC_TEST_PATH, this);
    history.SubclassDlgItem(IDC_TEST_HISTORY, this);
    if (ready) ready(*this);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (wParam == KVX_BROWSE_NOTIFICATION) notified.push_back(reinterpret_cast<HWND>(lParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  std::function<void(CFieldsDlg&)> prepare, ready;
  CKvxBrowseEdit path;
  CKvxHistoryCombo history;
  std::vector<HWND> notified;
};

int VisibleButtons(CKvxBrowseTools& tools) {
  if (!tools.m_toolBar.m_hWnd || !(tools.m_toolBar.GetStyle() & WS_VISIBLE)) return 0;
  return static_cast<int>(tools.m_toolBar.SendMessage(TB_BUTTONCOUNT));
}

TEST(BrowseEdit, ModesButtonsAndTheToolBarBesideTheField) {
  CFieldsDlg dlg;
  std::vector<int> buttons;
  std::vector<UINT> commands;
  std::string folderTitle, customTitle, tip;
  RECT field = {}, bar = {};
  dlg.ready = [&](CFieldsDlg& d) {
    buttons.push_back(VisibleButtons(d.path.m_tools));  // no flag set yet: hidden
    d.path.SetSaveFileMode(FALSE);
    buttons.push_back(VisibleButtons(d.path.m_tools));
    commands.push_back(d.path.m_tools.m_toolBar.GetItemID(0));
    d.path.SetDialogTitle("Eigener Titel");
    d.path.SetFolderMode(FALSE);
    folderTitle = d.path.m_tools.m_strTitle;
    d.path.SetDialogTitle("Eigener Titel");
    customTitle = d.path.m_tools.m_strTitle;
    commands.push_back(d.path.m_tools.m_toolBar.GetItemID(0));
    for (int i = 0; i < 3; ++i) d.path.SetButton(i, TRUE);
    d.path.RelayoutToolBar();
    buttons.push_back(VisibleButtons(d.path.m_tools));
    for (int i = 0; i < 3; ++i) d.path.SetButton(i, FALSE);
    d.path.ApplyButtons();
    buttons.push_back(VisibleButtons(d.path.m_tools));
    d.path.SetOpenFileMode(FALSE);
    d.path.GetWindowRect(&field);
    d.path.m_tools.m_toolBar.GetWindowRect(&bar);
    char text[80] = {};
    NMTBGETINFOTIPA info = {};
    info.hdr.code = TBN_GETINFOTIPA;
    info.hdr.hwndFrom = d.path.m_tools.m_toolBar.m_hWnd;
    info.iItem = ID_KVX_BROWSE_FOLDER;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    d.path.SendMessage(WM_NOTIFY, KVX_BROWSE_BAR_ID, reinterpret_cast<LPARAM>(&info));
    tip = text;
  };
  zkui::Robot robot;
  robot.WaitFor(IDC_TEST_PATH).Click(IDCANCEL).Start();
  dlg.DoModal();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(buttons, (std::vector<int>{0, 1, 3, 0}));
  EXPECT_EQ(commands, (std::vector<UINT>{ID_KVX_BROWSE_SAVE, ID_KVX_BROWSE_FOLDER}));
  EXPECT_EQ(folderTitle, "Bitte w\xe4hlen Sie einen Ordner aus.");
  EXPECT_EQ(customTitle, "Eigener Titel");
  EXPECT_EQ(tip, "Ordner suchen");
  // Position 11: right of the field, at its bottom.
  EXPECT_GE(bar.left, field.right - 2);
  EXPECT_EQ(bar.bottom, field.bottom);
}

TEST(BrowseEdit, ChosenFileIsTheTextAndTheParentIsToldCancelChangesNothing) {
  const std::string folder = TempFolder();
  const std::string file = folder + "\\ausgabe.txt";
  CFieldsDlg dlg;
  dlg.ready = [](CFieldsDlg& d) {
    d.path.SetSaveFileMode(FALSE);
    d.path.SetWindowText("vorher");
  };
  std::string afterCancel, afterOk, defaultName;
  HWND pathWnd = nullptr;
  zkui::Robot robot;
  robot.WaitFor(IDC_TEST_PATH).Then([&](HWND w) {
    pathWnd = ::GetDlgItem(w, IDC_TEST_PATH);
    ::PostMessageA(::GetDlgItem(w, IDC_TEST_PATH), WM_COMMAND, ID_KVX_BROWSE_SAVE, 0);
    return true;
  });
  robot.Then([&](HWND w) {
    HWND field = zkui::FileNameField(w);
    if (!field) return false;
    defaultName = zkui::Robot::Text(field);
    return true;
  });
  robot.Click(IDCANCEL);
  robot.WaitFor(IDC_TEST_PATH).Then([&](HWND w) {
    afterCancel = zkui::Robot::ItemText(w, IDC_TEST_PATH);
    ::PostMessageA(::GetDlgItem(w, IDC_TEST_PATH), WM_COMMAND, ID_KVX_BROWSE_SAVE, 0);
    return true;
  });
  robot.Then(zkui::TypeFileName(file)).Click(IDOK);
  robot.WaitFor(IDC_TEST_PATH).Then([&](HWND w) {
    afterOk = zkui::Robot::ItemText(w, IDC_TEST_PATH);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  dlg.DoModal();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(defaultName, "*.*");
  EXPECT_EQ(afterCancel, "vorher");
  EXPECT_EQ(lstrcmpiA(afterOk.c_str(), file.c_str()), 0) << afterOk;
  ASSERT_EQ(dlg.notified.size(), 1u);
  EXPECT_EQ(dlg.notified[0], pathWnd);
}

// The text of the selected item of the first tree view in the window.
BOOL CALLBACK FindTree(HWND child, LPARAM found) {
  char cls[32] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

std::string SelectedTreeText(HWND w) {
  HWND tree = nullptr;
  ::EnumChildWindows(w, &FindTree, reinterpret_cast<LPARAM>(&tree));
  if (!tree) return {};
  HTREEITEM item = TreeView_GetSelection(tree);
  if (!item) return {};
  char text[MAX_PATH] = {};
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

TEST(BrowseEdit, FolderBrowserStartsAtTheTextAndCancelKeepsIt) {
  const std::string folder = TempFolder();
  CFieldsDlg dlg;
  dlg.ready = [&](CFieldsDlg& d) {
    d.path.SetFolderMode(FALSE);
    d.path.SetWindowText(folder.c_str());
  };
  std::string prompt, afterCancel, afterOk;
  HWND pathWnd = nullptr;
  auto browse = [&](HWND w) {
    pathWnd = ::GetDlgItem(w, IDC_TEST_PATH);
    ::PostMessageA(pathWnd, WM_COMMAND, ID_KVX_BROWSE_FOLDER, 0);
    return true;
  };
  zkui::Robot robot;
  robot.WaitFor(IDC_TEST_PATH).Then(browse);
  robot.Then([&](HWND w) {
    if (::GetDlgItem(w, IDC_TEST_PATH)) return false;  // the browser is not up yet
    prompt = zkui::Robot::Text(w);
    return true;
  });
  robot.Click(IDCANCEL);
  robot.WaitFor(IDC_TEST_PATH).Then([&](HWND w) {
    afterCancel = zkui::Robot::ItemText(w, IDC_TEST_PATH);
    return browse(w);
  });
  // OK once the browser has put its selection on the text's folder (on a loaded machine that
  // comes a little after the browser shows).
  robot.Then([&](HWND w) {
    return ::GetDlgItem(w, IDC_TEST_PATH) == nullptr &&
           lstrcmpiA(SelectedTreeText(w).c_str(), folder.substr(folder.find_last_of('\\') + 1).c_str()) == 0;
  });
  robot.Click(IDOK);
  robot.WaitFor(IDC_TEST_PATH).Then([&](HWND w) {
    afterOk = zkui::Robot::ItemText(w, IDC_TEST_PATH);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  dlg.DoModal();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(afterCancel, folder);
  EXPECT_EQ(lstrcmpiA(afterOk.c_str(), folder.c_str()), 0) << afterOk;
  EXPECT_EQ(dlg.notified, std::vector<HWND>{pathWnd});
}

constexpr const char* kHistoryKey = "Software\\Tarvoni\\KvxTests\\Verlauf";

void StoreHistory(const char* value) {
  CKvxRegKey key(HKEY_CURRENT_USER, TRUE);
  ASSERT_TRUE(key.Create(kHistoryKey));
  ASSERT_TRUE(key.WriteString("Pfade", value));
}

std::string StoredHistory() {
  CKvxRegKey key(HKEY_CURRENT_USER, FALSE);
  CString value;
  if (!key.Open(kHistoryKey) || !key.ReadString("Pfade", value)) return "<none>";
  return static_cast<LPCSTR>(value);
}

TEST(HistoryCombo, LoadsUpToTheLimitAndSavesTheTypedTextFirst) {
  struct Case {
    const char* stored;
    int limit;
    const char* typed;
    std::vector<std::string> shown;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"C:\\a|C:\\b|C:\\c|C:\\d", 3, "C:\\neu", {"C:\\a", "C:\\b", "C:\\c"}, "C:\\neu|C:\\a|C:\\b"},
      // The same text in another case: the old entry goes, the typed one comes first.
      {"C:\\Eins|C:\\Zwei", 5, "c:\\zwei", {"C:\\Eins", "C:\\Zwei"}, "c:\\zwei|C:\\Eins"},
      // An empty entry ends the list.
      {"C:\\a||C:\\c", 5, "", {"C:\\a"}, "C:\\a"},
      {"C:\\a|C:\\b", 0, "C:\\neu", {}, ""},
  };
  const int savedLimit = g_kvxSysInfo.m_historyLimit;
  for (const Case& c : cases) {
    StoreHistory(c.stored);
    g_kvxSysInfo.m_historyLimit = c.limit;
    CFieldsDlg dlg;
    dlg.prepare = [](CFieldsDlg& d) { d.history.SetHistoryKey(kHistoryKey, "Pfade"); };
    std::vector<std::string> shown, completed;
    zkui::Robot robot;
    robot.WaitFor(IDC_TEST_HISTORY).Then([&](HWND w) {
      shown = zkui::ComboItems(::GetDlgItem(w, IDC_TEST_HISTORY));
      for (INT_PTR i = 0; i < dlg.history.m_autoComplete.m_list.GetSize(); ++i)
        completed.push_back(static_cast<LPCSTR>(dlg.history.m_autoComplete.m_list[i]));
      ::SetDlgItemTextA(w, IDC_TEST_HISTORY, c.typed);
      return true;
    });
    robot.Click(IDCANCEL).Start();
    dlg.DoModal();  // the history is saved when the combo box goes
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    EXPECT_EQ(shown, c.shown) << c.stored;
    EXPECT_EQ(completed, c.shown) << c.stored;  // the shell completes over the loaded history
    EXPECT_EQ(StoredHistory(), c.saved) << c.stored;
  }
  g_kvxSysInfo.m_historyLimit = savedLimit;
}

TEST(AutoComplete, HistoryKeepsEveryPartAndAnEntryInAnotherCase) {
  const int savedLimit = g_kvxSysInfo.m_historyLimit;
  g_kvxSysInfo.m_historyLimit = 3;
  HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char* stored;
    const char* typed;
    std::vector<std::string> list;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"C:\\a||C:\\c", "C:\\neu", {"C:\\neu", "C:\\a", "", "C:\\c"}, "C:\\neu|C:\\a|"},
      {"C:\\Eins|C:\\Zwei", "c:\\EINS", {"C:\\Eins", "C:\\Zwei"}, "C:\\Eins|C:\\Zwei"},
      {"C:\\Eins", "", {"C:\\Eins"}, "C:\\Eins"},  // nothing typed: nothing saved
  };
  for (const Case& c : cases) {
    StoreHistory(c.stored);
    CKvxAutoComplete complete(ACO_AUTOSUGGEST | ACO_AUTOAPPEND);
    ASSERT_TRUE(complete.IsValid());
    EXPECT_TRUE(complete.LoadHistory(edit, kHistoryKey, "Pfade"));
    EXPECT_EQ(complete.GetOptions(), static_cast<DWORD>(ACO_AUTOSUGGEST | ACO_AUTOAPPEND));
    ::SetWindowTextA(edit, c.typed);
    EXPECT_TRUE(complete.SaveHistory(kHistoryKey, "Pfade"));
    std::vector<std::string> list;
    for (INT_PTR i = 0; i < complete.m_list.GetSize(); ++i) list.push_back(static_cast<LPCSTR>(complete.m_list[i]));
    EXPECT_EQ(list, c.list) << c.stored;
    EXPECT_EQ(StoredHistory(), c.saved) << c.stored;
  }
  ::DestroyWindow(edit);
  g_kvxSysInfo.m_historyLimit = savedLimit;
}

TEST(EnumString, NextSkipAndReset) {
  CStringArray list;
  list.Add("Erste");
  list.Add("Zw\xe4ite");
  list.Add("Dritte");
  auto* strings = new CKvxEnumString(&list);
  IEnumString* asEnum = nullptr;
  ASSERT_EQ(strings->QueryInterface(IID_IEnumString, reinterpret_cast<void**>(&asEnum)), S_OK);
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(strings->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  LPOLESTR got[4] = {};
  EXPECT_EQ(asEnum->Next(1, got, nullptr), S_OK);  // no count wanted
  EXPECT_STREQ(got[0], L"Erste");
  ::CoTaskMemFree(got[0]);
  ULONG fetched = 99;
  EXPECT_EQ(asEnum->Next(4, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_STREQ(got[0], L"Zw\u00e4ite");
  EXPECT_STREQ(got[1], L"Dritte");
  for (ULONG i = 0; i < fetched; ++i) ::CoTaskMemFree(got[i]);
  EXPECT_EQ(asEnum->Reset(), S_OK);
  EXPECT_EQ(asEnum->Skip(2), S_OK);
  EXPECT_EQ(asEnum->Skip(5), S_FALSE);
  EXPECT_EQ(asEnum->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  IEnumString* copy = reinterpret_cast<IEnumString*>(1);
  EXPECT_EQ(asEnum->Clone(&copy), E_NOTIMPL);
  EXPECT_EQ(asEnum->Release(), 1u);
  EXPECT_EQ(strings->Release(), 0u);
}

// Printing: a PostScript printer on the port "FILE:" (the Wine prefix has none of its own),
// described by a small PPD of A4 pages in the spooler's driver folder.
constexpr const char* kPrinter = "Kvx Testdrucker A4";
constexpr const char* kPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KVXTEST.PPD\"\n*Manufacturer: \"Kvx\"\n*Product: \"(Kvx Test)\"\n"
    "*ModelName: \"Kvx Test\"\n*ShortNickName: \"Kvx Test\"\n*NickName: \"Kvx Test\"\n*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
    "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n";

bool MakePrinter() {
  char folder[MAX_PATH] = {};
  DWORD size = 0;
  if (!::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
    return false;
  std::ofstream(std::string(folder) + "\\kvxtest.ppd", std::ios::binary) << kPpd;
  DRIVER_INFO_3A driver = {};
  driver.cVersion = 3;
  driver.pName = const_cast<LPSTR>("Kvx PostScript");
  driver.pDriverPath = const_cast<LPSTR>("wineps.drv");
  driver.pDataFile = const_cast<LPSTR>("kvxtest.ppd");
  driver.pConfigFile = const_cast<LPSTR>("wineps.drv");
  driver.pDefaultDataType = const_cast<LPSTR>("RAW");
  ::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
  PRINTER_INFO_2A printer = {};
  printer.pPrinterName = const_cast<LPSTR>(kPrinter);
  printer.pPortName = const_cast<LPSTR>("FILE:");
  printer.pDriverName = const_cast<LPSTR>("Kvx PostScript");
  printer.pPrintProcessor = const_cast<LPSTR>("WinPrint");
  printer.pDatatype = const_cast<LPSTR>("RAW");
  if (HANDLE made = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&printer))) ::ClosePrinter(made);
  return ::SetDefaultPrinterA(kPrinter) != FALSE;
}

// The status dialog of the running job (it holds the page caption 204).
BOOL CALLBACK FindStatusDialog(HWND w, LPARAM out) {
  if (!::GetDlgItem(w, FW_IDC_PRINT_PAGENUM)) return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}

HWND StatusDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindStatusDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

class CPagesJob : public CKvxPrintJob {
 public:
  explicit CPagesJob(UINT pages) : CKvxPrintJob(nullptr), pages_(pages) {}
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    if (!prepare) return FALSE;
    info->SetMaxPage(pages_);
    if (!DoPreparePrinting(info)) return FALSE;
    info->m_pPD->m_pd.Flags |= PD_PRINTTOFILE;
    return TRUE;
  }
  void OnBeginPrinting(CDC*, CPrintInfo*) override { begun = true; }
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    CKvxPrintJob::OnPrepareDC(dc, info);
    if (onlyFirst) info->m_bContinuePrinting = info->m_nCurPage == 1;
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back(info->m_nCurPage);
    char text[32];
    wsprintfA(text, "Seite %u", info->m_nCurPage);
    dc->TextOut(info->m_rectDraw.left + 100, info->m_rectDraw.top + 100, text, lstrlenA(text));
    HWND status = StatusDialog();
    statusShown = status != nullptr;
    if (status) {
      char caption[64] = {};
      ::GetDlgItemTextA(status, FW_IDC_PRINT_PAGENUM, caption, sizeof caption);
      captions.push_back(caption);
      ::GetDlgItemTextA(status, FW_IDC_PRINT_DOCNAME, caption, sizeof caption);
      docName = caption;
    }
    if (cancelOnPage == info->m_nCurPage && status)
      ::SendMessageA(::GetDlgItem(status, IDCANCEL), BM_CLICK, 0, 0);
    // The printer gives up: the page ends on a DC that takes no pages.
    if (failOnPage == info->m_nCurPage) dc->m_hDC = refusing = ::CreateCompatibleDC(nullptr);
  }
  UINT pages_;
  bool prepare = true, onlyFirst = false, begun = false, statusShown = false;
  UINT cancelOnPage = 0, failOnPage = 0;
  HDC refusing = nullptr;
  ~CPagesJob() override {
    if (refusing) ::DeleteDC(refusing);
  }
  std::vector<UINT> printed;
  std::vector<std::string> captions;
  std::string docName;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PrintJob, PagesIntoAFileThroughThePrintToFilePrompt) {
  ASSERT_TRUE(MakePrinter());
  CWinApp app("Kvx-Testprogramm");
  ASSERT_EQ(AfxGetApp(), &app);
  PRINTDLGA defaults = {};
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&defaults));
  {
    CPrintInfo direct;
    direct.m_bDirect = TRUE;
    ASSERT_TRUE(CKvxPrintJob::DoPreparePrinting(&direct));
  }
  const std::string output = TempFolder() + "\\druck.ps";
  const std::string name40 = "Archivliste mit vierzig Zeichen im Titel";
  ASSERT_EQ(name40.size(), 40u);
  struct Case {
    const char* what;
    UINT pages;
    bool onlyFirst;
    UINT cancelOn, failOn;
    BOOL result;
    std::vector<UINT> printed;
    int pagesInFile;  // -1: not checked (the document was aborted)
  };
  const std::vector<Case> cases = {
      {"three pages", 3, false, 0, 0, TRUE, {1, 2, 3}, 3},
      {"stops after the first", 3, true, 0, 0, TRUE, {1}, 1},
      {"cancelled on the second", 3, false, 2, 0, TRUE, {1, 2}, -1},
      {"the printer fails on the second", 3, false, 0, 2, FALSE, {1, 2}, -1},
  };
  for (const Case& c : cases) {
    ::DeleteFileA(output.c_str());
    CPagesJob job(c.pages);
    job.onlyFirst = c.onlyFirst;
    job.cancelOnPage = c.cancelOn;
    job.failOnPage = c.failOn;
    zkui::Robot robot(20000);
    std::string prompt;
    robot.Then([&](HWND w) {
      prompt = zkui::Robot::Text(w);
      return zkui::TypeFileName(output)(w);
    });
    robot.Click(IDOK).Start();
    EXPECT_EQ(job.Print(name40.c_str(), TRUE), c.result) << c.what << robot.Report();
    EXPECT_FALSE(robot.TimedOut()) << c.what << robot.Report();
    EXPECT_EQ(prompt, "Druckausgabe in Datei") << c.what;
    EXPECT_EQ(job.printed, c.printed) << c.what;
    EXPECT_TRUE(job.statusShown) << c.what;
    EXPECT_EQ(job.docName, name40.substr(0, 31)) << c.what;
    if (c.pagesInFile >= 0) {
      const std::string ps = ReadAll(output);
      EXPECT_EQ(Count(ps, "\n%%Page: "), c.pagesInFile) << c.what;
      EXPECT_NE(ps.find("%%Title: " + name40.substr(0, 31) + "\n"), std::string::npos) << c.what;
      ASSERT_FALSE(job.captions.empty()) << c.what;
      EXPECT_EQ(job.captions.front(), "Seite 1");
    }
    EXPECT_EQ(StatusDialog(), nullptr) << c.what;
  }
  ::DeleteFileA(output.c_str());
}

TEST(PrintJob, NotPreparedPrintsNothingAndACancelledPromptFails) {
  ASSERT_TRUE(MakePrinter());
  CWinApp app("Kvx-Testprogramm");
  CPagesJob unwanted(2);
  unwanted.prepare = false;
  EXPECT_TRUE(unwanted.Print("Liste", TRUE));
  EXPECT_FALSE(unwanted.begun);
  EXPECT_TRUE(unwanted.printed.empty());

  CPagesJob cancelled(2);
  zkui::Robot robot;
  robot.Click(IDCANCEL).Start();
  EXPECT_FALSE(cancelled.Print("Liste", TRUE)) << robot.Report();
  EXPECT_FALSE(cancelled.begun);
  EXPECT_TRUE(cancelled.printed.empty());
}

// Edit lists: a list that reports what its buttons, keys and label edits do.
class CRecordingList : public CKvxEditListCtrl {
 public:
  void OnItemAdded(int i) override { events.push_back("neu " + std::to_string(i)); }
  void OnItemChanged(int i) override { events.push_back("ge\xe4ndert " + std::to_string(i)); }
  void OnItemMovedUp(int i) override { events.push_back("hoch " + std::to_string(i)); }
  void OnItemMovedDown(int i) override { events.push_back("runter " + std::to_string(i)); }
  void OnItemDeleted() override { events.push_back("gel\xf6scht"); }
  BOOL CanDelete(int) override { return allowDelete; }
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (int i = 0; i < GetCount(); ++i) items.push_back(static_cast<LPCSTR>(GetItemText(i)));
    return items;
  }
  // A key pressed in the list (no modifier held).
  void PressInList(UINT key) {
    NMLVKEYDOWN down = {};
    down.hdr.hwndFrom = GetListWnd();
    down.hdr.idFrom = 1;
    down.hdr.code = LVN_KEYDOWN;
    down.wVKey = static_cast<WORD>(key);
    SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&down));
  }
  // Ends the running label edit: with the text and Enter, or with Escape.
  void EndEdit(const char* text) {
    HWND edit = reinterpret_cast<HWND>(::SendMessageA(GetListWnd(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    if (text) ::SetWindowTextA(edit, text);
    ::SendMessageA(edit, WM_KEYDOWN, text ? VK_RETURN : VK_ESCAPE, 0);
    zkui::PumpFor(50);
  }
  std::vector<std::string> events;
  BOOL allowDelete = TRUE;
};

class CParentWnd : public CWnd {};

bool MakeParent(CWnd& parent) {
  return parent.CreateEx(0, nullptr, "Liste", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr, nullptr) != FALSE;
}

std::string ToolTipText(CKvxELBButton* button) {
  char text[128] = {};
  TOOLINFOA info = {};
  info.cbSize = sizeof info;
  info.hwnd = button->m_hWnd;
  info.uId = reinterpret_cast<UINT_PTR>(button->m_hWnd);
  info.uFlags = TTF_IDISHWND;
  info.lpszText = text;
  button->m_toolTip.SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
  return text;
}

TEST(EditList, ButtonsInTheStripWithTheirKeysInTheTips) {
  CParentWnd parent;
  ASSERT_TRUE(MakeParent(parent));
  CRecordingList list;
  ASSERT_TRUE(list.Create("Eintr\xe4ge", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 100));
  ASSERT_NE(list.GetListWnd(), nullptr);
  ASSERT_TRUE(list.CreateButtons(kKvxElbNew | kKvxElbDelete | kKvxElbUp | kKvxElbDown));
  int lastLeft = -1;
  const char* const texts[] = {"Neu (", "L\xf6schen (", "Nach oben (Alt+", "Nach unten (Alt+"};
  for (int id = 2; id <= 5; ++id) {
    HWND button = ::GetDlgItem(list.m_hWnd, id);
    ASSERT_NE(button, nullptr) << id;
    CRect r;
    ::GetWindowRect(button, &r);
    EXPECT_GT(r.left, lastLeft) << id;  // New at the left, Down at the right
    lastLeft = r.left;
    const std::string tip = ToolTipText(static_cast<CKvxELBButton*>(list.m_buttons[id - 2]));
    EXPECT_EQ(tip.rfind(texts[id - 2], 0), 0u) << tip;
    EXPECT_EQ(tip.back(), ')') << tip;
    EXPECT_EQ(list.GetButtonKind(id - 2), id - 1);
  }
  // The flat button's frame: none at rest, raised while hot, sunk while pressed and hot.
  auto* up = static_cast<CKvxELBButton*>(list.m_buttons[2]);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT),
                 dark = ::GetSysColor(COLOR_3DDKSHADOW);
  struct Look {
    BOOL hot, pressed;
    COLORREF topLeft, bottomRight;
  };
  for (const Look& look : {Look{FALSE, FALSE, face, face}, Look{TRUE, FALSE, light, dark}, Look{TRUE, TRUE, dark, light}}) {
    up->m_bHot = look.hot;
    up->m_bPressed = look.pressed;
    const zkui::Picture picture = zkui::Picture::OfClient(up->m_hWnd);
    EXPECT_EQ(picture.Pixel(0, 0), look.topLeft) << look.hot << look.pressed;
    EXPECT_EQ(picture.Pixel(picture.Width() - 1, picture.Height() - 1), look.bottomRight) << look.hot << look.pressed;
  }
  up->m_bHot = up->m_bPressed = FALSE;
  EXPECT_EQ(up->m_nBitmapWidth + 10, zkui::Picture::OfClient(up->m_hWnd).Width());
  EXPECT_EQ(list.GetButtonIndex(kKvxElbUp), 2);
  EXPECT_EQ(list.FindButton(kKvxElbKindDown), 3);
  EXPECT_TRUE(list.EnableButton(1, FALSE));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(list.m_hWnd, 3)));
  EXPECT_FALSE(list.EnableButton(4, TRUE));
  // The list fills the client area below the strip.
  CRect listRect, strip = list.m_rectStrip;
  ::GetWindowRect(list.GetListWnd(), &listRect);
  list.ScreenToClient(&listRect);
  EXPECT_EQ(listRect.top, strip.bottom);
  parent.DestroyWindow();
}

TEST(EditList, MovesDeletesAndNewItemsAsTheButtonsAndKeysAsk) {
  CParentWnd parent;
  ASSERT_TRUE(MakeParent(parent));
  CRecordingList list;
  ASSERT_TRUE(list.Create("Eintr\xe4ge", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 100));
  ASSERT_TRUE(list.CreateButtons(kKvxElbNew | kKvxElbDelete | kKvxElbUp | kKvxElbDown));
  const int kNew = 0, kDelete = 1, kUp = 2, kDown = 3;
  for (const char* text : {"eins", "zwei", "drei"}) list.InsertItem(text, 0, -1);
  EXPECT_EQ(list.GetCurSel(), 0);  // the first item inserted is selected

  list.OnButton(kUp);  // the first cannot go up
  list.OnButton(kDown);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"zwei", "eins", "drei"}));
  EXPECT_EQ(list.GetCurSel(), 1);
  list.SetCurSel(2);
  list.OnButton(kDown);  // the last cannot go down
  list.PressInList(VK_UP);  // Up alone only moves the selection (the list's own work)
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"zwei", "eins", "drei"}));

  list.SetCurSel(2);
  list.allowDelete = FALSE;
  list.OnButton(kDelete);
  list.allowDelete = TRUE;
  list.PressInList(VK_DELETE);  // the Delete button's key
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"zwei", "eins"}));
  EXPECT_EQ(list.GetCurSel(), 1);  // the new last item

  // A new item whose edit is cancelled or left empty goes again without a report.
  list.OnButton(kNew);
  list.EndEdit(nullptr);
  list.PressInList(VK_INSERT);
  list.EndEdit("");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"zwei", "eins"}));
  list.AddNew();
  list.EndEdit("vier");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"zwei", "eins", "vier"}));
  // F2 edits the selected item; an empty edit of an existing item changes nothing.
  list.SetCurSel(0);
  list.PressInList(VK_F2);
  list.EndEdit("");
  list.PressInList(VK_F2);
  list.EndEdit("ZWEI");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"ZWEI", "eins", "vier"}));
  EXPECT_EQ(list.events, (std::vector<std::string>{"runter 1", "gel\xf6scht", "neu 2", "ge\xe4ndert 0"}));
  parent.DestroyWindow();
}

TEST(EditList, DoubleClickInTheEmptyListStartsANewItem) {
  CParentWnd parent;
  ASSERT_TRUE(MakeParent(parent));
  CRecordingList list;
  ASSERT_TRUE(list.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 100));
  ASSERT_TRUE(list.CreateButtons(kKvxElbNew));
  NMHDR click = {list.GetListWnd(), 1, static_cast<UINT>(NM_DBLCLK)};
  list.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
  list.EndEdit("erster");
  EXPECT_EQ(list.Items(), std::vector<std::string>{"erster"});
  EXPECT_EQ(list.events, std::vector<std::string>{"neu 0"});
  parent.DestroyWindow();
}

TEST(AboutDialog, ModulesWithVersionsAndTheCaptionFromTheFirst) {
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  struct Case {
    bool withCaller;
    std::vector<std::string> files;
    std::string caption;
  };
  const std::vector<std::string> system = {"MFC42.dll", "MSVCRT.DLL", "Shell32.Dll", "ComCtl32.dll", "ShDocVw.dll"};
  std::vector<std::string> withSelf = {"foundation_dialogs_test.exe"};
  withSelf.insert(withSelf.end(), system.begin(), system.end());
  for (const Case& c : {Case{true, withSelf, std::string("Version ") + KVX_VERSION_TEXT}, Case{false, system, ""}}) {
    CKvxAboutDlg dlg(IDD_TEST_ABOUT, nullptr);
    if (c.withCaller) dlg.AddModule(self);
    std::vector<std::string> files, columns;
    std::string caption, version, language, path;
    zkui::Robot robot;
    robot.WaitFor(1001).Then([&](HWND w) {
      HWND list = ::GetDlgItem(w, 1001);
      char text[MAX_PATH] = {};
      for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        ListView_GetItemText(list, i, 0, text, sizeof text);
        files.push_back(text);
      }
      for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        columns.push_back(text);
      }
      ListView_GetItemText(list, 0, 1, text, sizeof text);
      version = text;
      ListView_GetItemText(list, 0, 2, text, sizeof text);
      language = text;
      ListView_GetItemText(list, 0, 3, text, sizeof text);
      path = text;
      caption = zkui::Robot::ItemText(w, 1000);
      return true;
    });
    robot.Click(IDOK).Start();
    EXPECT_EQ(dlg.DoModal(), IDOK) << robot.Report();
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(columns, (std::vector<std::string>{"Datei", "Version", "Sprache", "Vollst\xe4ndiger Pfad"}));
    if (c.withCaller) {
      EXPECT_EQ(caption, c.caption);
      EXPECT_EQ(version, KVX_VERSION_TEXT);
      EXPECT_FALSE(language.empty());
      EXPECT_EQ(path, self);
    } else {
      // The first system module decides: with no version resource the caption stays as it was.
      EXPECT_TRUE(caption == "Version %s" || caption.rfind("Version ", 0) == 0) << caption;
      EXPECT_NE(path.find("\\MFC42.dll"), std::string::npos) << path;
    }
  }
}

TEST(StarField, StarsOnTheMaskWithinTheBoxAndAtMost2000) {
  CParentWnd parent;
  ASSERT_TRUE(MakeParent(parent));
  CKvxStarFieldView view;
  view.m_nStars = 3000;
  ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &parent, 1));
  EXPECT_EQ(view.m_nScroll, 170);  // the height + 20
  const zkui::Picture picture = zkui::Picture::OfClient(view.m_hWnd);
  EXPECT_EQ(view.m_nStars, CKvxStarFieldView::kMaxStars);
  int lit = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) lit += picture.Pixel(x, y) != RGB(0, 0, 0);
  EXPECT_GT(lit, 0);
  EXPECT_LE(lit, CKvxStarFieldView::kMaxStars);
  for (int i = 0; i < view.m_nStars; ++i) {
    const auto& star = view.m_stars[i];
    // One of 64 values a coordinate (z = 0 wrapped to 2000).
    EXPECT_EQ((static_cast<int>(star.x) + 1000) & ~0x7D0, 0) << i;
    EXPECT_EQ((static_cast<int>(star.y) + 1000) & ~0x7D0, 0) << i;
    EXPECT_TRUE(star.z > 0 && star.z <= 2000) << i;
  }
  // A tick moves every star and turns it about (0, 0, 1000) without changing its distance.
  const auto before = view.m_stars[7];
  view.m_rotate[0] = view.m_rotate[1] = view.m_rotate[2] = 0;
  view.Step();
  EXPECT_EQ(view.m_stars[7].x, before.x);
  EXPECT_EQ(view.m_stars[7].y, before.y + 5);
  EXPECT_EQ(view.m_stars[7].z, before.z - 20);
  const auto moved = view.m_stars[7];
  view.m_rotate[0] = 30, view.m_rotate[1] = 45, view.m_rotate[2] = 60;
  view.m_move[0] = view.m_move[1] = view.m_move[2] = 0;
  view.Step();
  auto distance = [](const CKvxStarFieldView::Star& s) { return std::sqrt(s.x * s.x + s.y * s.y + (s.z - 1000) * (s.z - 1000)); };
  EXPECT_NEAR(distance(view.m_stars[7]), distance(moved), 1e-6);
  EXPECT_NE(view.m_stars[7].x, moved.x);
  // With no credit lines the scroll position still starts again below the view.
  view.m_nScroll = 1;
  zkui::Picture::OfClient(view.m_hWnd);
  EXPECT_EQ(view.m_nScroll, 170);
  parent.DestroyWindow();
}

}  // namespace
