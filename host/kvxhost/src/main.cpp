// kvxhost: the stand-in for the file manager's main program. It loads the class library,
// binds its exports by ordinal, owns the main window that receives the library's change
// notification (0x876D) and shows the library's version information, a test dialog and,
// from the menu "Bibliothek", the library's dialogs and controls.
//   kvxhost [/dialog | /open | /save | /folder | /fields | /edits | /print | /stars | /about] [/check]
//   /dialog  opens the test dialog at once; the others one entry of the menu "Bibliothek"
//   /check   binds every export, sends itself a change notification and reports on stdout
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kvx30Resources.h"
#include "KvxAbout.h"
#include "KvxBrowse.h"
#include "KvxDialogs.h"
#include "KvxEditList.h"
#include "KvxFilterEdits.h"
#include "KvxHistory.h"
#include "KvxPrintJob.h"
#include "KvxSysInfo.h"
#include "KvxTray.h"
#include "framework/framework.h"
#include "kvx_binding.h"
#include "kvxhost_ids.h"

namespace {

constexpr UINT WM_KVX_LOCATIONCHANGED = 0x876D;

CString Loaded(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

CString Formatted(UINT id, ...) {
  const CString format = Loaded(id);
  va_list args;
  va_start(args, id);
  CString s;
  s.FormatV(format, args);
  va_end(args);
  return s;
}

// The test dialog: a parent folder, a name (at most 255 characters), a count of 1 to 99.
class CTestDialog : public CDialog {
 public:
  explicit CTestDialog(CWnd* parent) : CDialog(IDD_KVXHOST_TEST, parent) {}
  CString m_folder;
  CString m_name = "Neuer Ordner";
  int m_count = 1;
  int m_open = 1;
  CString m_types;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TEST_FORMAT, m_types);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_TEST_FOLDER, m_folder);
    DDX_Text(dx, IDC_TEST_NAME, m_name);
    DDV_MaxChars(dx, m_name, 255);
    DDX_Text(dx, IDC_TEST_COUNT, m_count);
    DDV_MinMaxInt(dx, m_count, 1, 99);
    DDX_Check(dx, IDC_TEST_OPEN, m_open);
  }
};

// Room for an object of the library, made and ended through its exports.
template <class T>
struct alignas(16) KvxObject {
  unsigned char bytes[sizeof(T)];
  T* operator->() { return reinterpret_cast<T*>(bytes); }
  T* get() { return reinterpret_cast<T*>(bytes); }
};

// The fields of an archiver front end: an archive path with its browse button, a target
// folder with its history, and a list of file masks with its buttons.
class CFieldsDialog : public CDialog {
 public:
  CFieldsDialog(CWnd* parent, KvxBinding* kvx) : CDialog(IDD_KVXHOST_FIELDS, parent), kvx_(kvx) {
    kvx_->browseEditConstruct(path_.get(), TRUE, 11);
    kvx_->historyComboConstruct(history_.get(), TRUE, 11);
    kvx_->editListConstruct(list_.get());
  }
  ~CFieldsDialog() override {
    kvx_->editListDestroy(list_.get());
    kvx_->historyComboDestroy(history_.get());
    kvx_->browseEditDestroy(path_.get());
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    kvx_->historyComboSetHistoryKey(history_.get(), "Software\\Tarvoni\\KvxHost\\Verlauf", "Zielordner");
    path_->SubclassDlgItem(IDC_FIELDS_PATH, this);
    history_->SubclassDlgItem(IDC_FIELDS_HISTORY, this);
    list_->SubclassDlgItem(IDC_FIELDS_LIST, this);
    kvx_->browseEditSetOpenFileMode(path_.get(), FALSE);
    kvx_->historyComboSetFolderMode(history_.get(), FALSE);
    kvx_->editListCreateButtons(list_.get(), 0x0F);
    for (const char* mask : {"*.zip", "*.rar", "*.lzh", "Bericht ?.txt"}) kvx_->editListInsertItem(list_.get(), mask, 0, -1);
    path_->SetWindowText("C:\\Archive\\Beispiel.zip");
    return TRUE;
  }

 private:
  KvxBinding* kvx_;
  KvxObject<CKvxBrowseEdit> path_;
  KvxObject<CKvxHistoryCombo> history_;
  KvxObject<CKvxEditListCtrl> list_;
};

// A key in hexadecimal digits, a mask of bits and a rate of 1 to 4, checked when saved.
class CEditsDialog : public CDialog {
 public:
  CEditsDialog(CWnd* parent, KvxBinding* kvx) : CDialog(IDD_KVXHOST_EDITS, parent), kvx_(kvx) {
    kvx_->hexEditConstruct(hex_.get());
    kvx_->binaryEditConstruct(bits_.get());
    kvx_->numEditConstruct(number_.get(), 1, 4, "%d", 1);
  }
  ~CEditsDialog() override {
    kvx_->numEditDestroy(number_.get());
    kvx_->binaryEditDestroy(bits_.get());
    kvx_->hexEditDestroy(hex_.get());
  }
  BOOL OnInitDialog() override {
    hex_->SubclassDlgItem(IDC_EDITS_HEX, this);
    bits_->SubclassDlgItem(IDC_EDITS_BITS, this);
    number_->SubclassDlgItem(IDC_EDITS_NUMBER, this);
    kvx_->numEditAttachUpDown(number_.get(), m_hWnd, IDC_EDITS_SPIN);
    CDialog::OnInitDialog();
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_EDITS_HEX, key);
    kvx_->hexEditValidateBytes(dx, key);
    DDX_Text(dx, IDC_EDITS_BITS, mask);
    kvx_->binaryEditValidateBytes(dx, mask);
    DDX_Text(dx, IDC_EDITS_NUMBER, rate);
  }
  CString key = "0FACFFDD";
  CString mask = "01010101";
  CString rate = "2";

 private:
  KvxBinding* kvx_;
  KvxObject<CKvxHexEdit> hex_;
  KvxObject<CKvxBinaryEdit> bits_;
  KvxObject<CKvxNumEdit> number_;
};

// The host's print job: three pages of an archive listing. The host links no import library:
// it derives from the library's job by giving the object a table of its own for the steps it
// fills in (the first five slots), the rest taken from the library's table.
struct CHostPrintJob {
  static constexpr int kSlots = 5;
  static BOOL FW_THISCALL PreparePrinting(void* self, CPrintInfo* info) {
    info->SetMaxPage(3);
    return static_cast<CHostPrintJob*>(self)->binding->printJobDoPreparePrinting(info);
  }
  static void FW_THISCALL Print(void*, CDC* dc, CPrintInfo* info) {
    CString line;
    line.Format("Archivliste \x96 Seite %u von %u", info->m_nCurPage, info->GetMaxPage());
    dc->TextOut(info->m_rectDraw.left + 200, info->m_rectDraw.top + 200, line);
    for (int i = 0; i < 20; ++i) {
      line.Format("Eintrag %u.%02d   Bericht.txt   1.024 Bytes", info->m_nCurPage, i + 1);
      dc->TextOut(info->m_rectDraw.left + 200, info->m_rectDraw.top + 400 + 60 * i, line);
    }
  }
  // Laid out as the library's object: its table, the owner window.
  void** table;
  CWnd* owner;
  KvxBinding* binding;
  void* ownTable[kSlots + 2];  // the five steps, then the two destructors
};

class CHostWnd : public CWnd {
 public:
  KvxBinding* kvx = nullptr;
  std::vector<CString> lines;
  CFont font;
  UINT notifications = 0;
  WPARAM lastKind = 0;
  LPARAM lastId = 0;

  void ShowLines() {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;) {
      HWND next = ::GetWindow(child, GW_HWNDNEXT);
      ::DestroyWindow(child);
      child = next;
    }
    int y = 12;
    for (const CString& line : lines) {
      HWND label = ::CreateWindowExA(0, "STATIC", line, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 14, y, 600, 18,
                                     m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
      ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), TRUE);
      y += 22;
    }
  }
  void Refresh();
  void OnExit() { DestroyWindow(); }
  void OnTestDialog();
  void OnRefresh() { Refresh(); }
  void Show(UINT id, LPCSTR text) {
    lines.push_back(Formatted(id, text));
    ShowLines();
  }
  void OnOpen();
  void OnSave();
  void OnCreateFolder();
  void OnFields();
  void OnPrint();
  void OnStars();
  void OnAbout();
  void OnEdits();
  void OnTray();
  CWnd stars;
  KvxObject<CKvxTrayIcon> tray;
  bool trayMade = false;
  LRESULT OnLocationChanged(WPARAM kind, LPARAM id) {
    ++notifications;
    lastKind = kind;
    lastId = id;
    lines.push_back(Formatted(IDS_KVXHOST_CHANGED, static_cast<unsigned>(kind), static_cast<unsigned>(id)));
    ShowLines();
    return 0;
  }
  void OnDestroy() {
    if (trayMade) {
      kvx->trayShowIcon(tray.get(), FALSE);
      kvx->subclassHookWindow(tray.get(), nullptr);
      kvx->trayDestroy(tray.get());
      trayMade = false;
    }
    Default();
    ::PostQuitMessage(0);
  }
  // The lines on the window's own background.
  HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT) {
    dc->SetBkColor(::GetSysColor(COLOR_WINDOW));
    return ::GetSysColorBrush(COLOR_WINDOW);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_COMMAND(ID_FILE_EXIT, OnExit)
  ON_COMMAND(ID_VIEW_TEST_DIALOG, OnTestDialog)
  ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
  ON_COMMAND(ID_LIB_OPEN, OnOpen)
  ON_COMMAND(ID_LIB_SAVE, OnSave)
  ON_COMMAND(ID_LIB_CREATE_FOLDER, OnCreateFolder)
  ON_COMMAND(ID_LIB_FIELDS, OnFields)
  ON_COMMAND(ID_LIB_PRINT, OnPrint)
  ON_COMMAND(ID_LIB_STARS, OnStars)
  ON_COMMAND(ID_LIB_ABOUT, OnAbout)
  ON_COMMAND(ID_LIB_EDITS, OnEdits)
  ON_COMMAND(ID_LIB_TRAY, OnTray)
  ON_MESSAGE(WM_KVX_LOCATIONCHANGED, OnLocationChanged)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// The library's version information through its own version reader.
void CHostWnd::Refresh() {
  lines.clear();
  if (!kvx->module) {
    lines.push_back(Loaded(IDS_KVXHOST_NO_LIBRARY));
    ShowLines();
    return;
  }
  char file[MAX_PATH] = {};
  ::GetModuleFileNameA(kvx->module, file, MAX_PATH);
  lines.push_back(Formatted(IDS_KVXHOST_LIBRARY, file));
  alignas(void*) unsigned char info[128];
  kvx->versionInfoConstruct(info);
  if (kvx->versionInfoLoad(info, file)) {
    lines.push_back(Formatted(IDS_KVXHOST_VERSION, static_cast<LPCSTR>(kvx->versionInfoGetString(info, "FileVersion"))));
    lines.push_back(
        Formatted(IDS_KVXHOST_DESCRIPTION, static_cast<LPCSTR>(kvx->versionInfoGetString(info, "FileDescription"))));
    lines.push_back(Formatted(IDS_KVXHOST_LANGUAGE, static_cast<unsigned>(kvx->versionInfoGetLanguage(info)),
                              static_cast<unsigned>(kvx->versionInfoGetCodePage(info))));
  }
  kvx->versionInfoDestroy(info);
  lines.push_back(Formatted(IDS_KVXHOST_TYPES, static_cast<LPCSTR>(kvx->folderTypeName()),
                            static_cast<LPCSTR>(kvx->fileTypeName())));
  ShowLines();
}

void CHostWnd::OnTestDialog() {
  CTestDialog dlg(this);
  // The folder proposed: the host's own, as the library's path class gives it.
  alignas(void*) unsigned char path[sizeof(void*)];
  kvx->pathConstruct(path, "");
  kvx->pathLoadModuleFolder(path);
  dlg.m_folder = *reinterpret_cast<CString*>(path);
  kvx->pathDestroy(path);
  dlg.m_types = Formatted(IDS_KVXHOST_TYPES, static_cast<LPCSTR>(kvx->folderTypeName()),
                          static_cast<LPCSTR>(kvx->fileTypeName()));
  if (dlg.DoModal() == IDOK) {
    lines.push_back(Formatted(IDS_KVXHOST_CREATED, static_cast<LPCSTR>(dlg.m_folder + "\\" + dlg.m_name), dlg.m_count));
    ShowLines();
  }
}

void CHostWnd::OnOpen() {
  KvxObject<CKvxFileDialog> dialog;
  kvx->fileDialogConstruct(dialog.get(), TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                           "Archive (*.zip;*.rar;*.lzh)|*.zip;*.rar;*.lzh|Alle Dateien (*.*)|*.*||", this);
  if (static_cast<CDialog*>(dialog.get())->DoModal() == IDOK) Show(IDS_KVXHOST_CHOSEN, dialog->GetPathName());
  kvx->fileDialogDestroy(dialog.get());
}

void CHostWnd::OnSave() {
  KvxObject<CKvxDocManager> manager;
  kvx->docManagerConstruct(manager.get());
  CString name = "Archivliste.txt";
  if (kvx->docManagerPromptFileName(manager.get(), name, IDS_KVXHOST_SAVE_TITLE, 0, FALSE, nullptr))
    Show(IDS_KVXHOST_CHOSEN, name);
  kvx->docManagerDestroy(manager.get());
}

// The library's create-folder dialog is no export; its template is shown as the library has it.
void CHostWnd::OnCreateFolder() {
  class CCreateFolder : public CDialog {
   public:
    using CDialog::CDialog;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      char folder[MAX_PATH] = {};
      ::GetCurrentDirectoryA(MAX_PATH, folder);
      SetDlgItemText(IDC_KVX_CURRENT_FOLDER, folder);
      SetDlgItemText(IDC_KVX_NEW_FOLDER_NAME, name);
      return TRUE;
    }
    CString name;
  };
  CCreateFolder dialog(IDD_KVX_CREATE_FOLDER, this);
  dialog.name = Loaded(IDS_KVXHOST_FOLDER_NAME);
  const HINSTANCE own = AfxGetResourceHandle();
  AfxSetResourceHandle(kvx->module);
  dialog.DoModal();
  AfxSetResourceHandle(own);
}

void CHostWnd::OnFields() {
  CFieldsDialog dialog(this, kvx);
  dialog.DoModal();
}

void CHostWnd::OnPrint() {
  CHostPrintJob job;
  kvx->printJobConstruct(&job, this);
  void** libraryTable = job.table;
  for (int i = 0; i < CHostPrintJob::kSlots + 2; ++i) job.ownTable[i] = libraryTable[i];
  job.ownTable[1] = reinterpret_cast<void*>(&CHostPrintJob::PreparePrinting);
  job.ownTable[4] = reinterpret_cast<void*>(&CHostPrintJob::Print);
  job.binding = kvx;
  job.table = job.ownTable;
  const CString name = Loaded(IDS_KVXHOST_DOCUMENT);
  if (kvx->printJobPrint(&job, name, FALSE))
    Show(IDS_KVXHOST_PRINTED, name);
  else
    Show(IDS_KVXHOST_PRINT_FAILED, "");
  job.table = libraryTable;
  kvx->printJobDestroy(&job);
}

// The credits: a window of its own with the star field and the lines scrolling over it.
void CHostWnd::OnStars() {
  if (stars.m_hWnd) {
    stars.SetForegroundWindow();
    return;
  }
  if (!stars.CreateEx(0, nullptr, Loaded(IDS_KVXHOST_STARS_TITLE), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                      120, 80, 460, 340, m_hWnd, nullptr))
    return;
  auto* view = static_cast<CView*>(kvx->starFieldCreateObject());
  const struct {
    const char* text;
    COLORREF color;
    int font;
  } lines[] = {{"Kvx-Host", RGB(255, 255, 0), 2},
               {"Stellvertreter des Dateimanagers", RGB(255, 255, 255), 1},
               {"", 0, 0},
               {"Klassenbibliothek Kvx30", RGB(128, 255, 128), 1},
               {"Dialoge, Verl\xe4ufe und Listen", RGB(200, 200, 200), 0},
               {"Druckauftr\xe4ge und Mitwirkende", RGB(200, 200, 200), 0}};
  for (const auto& line : lines) kvx->starFieldAddLine(view, line.text, line.color, line.font);
  CRect client;
  stars.GetClientRect(&client);
  view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, &stars, 1);
}

void CHostWnd::OnAbout() {
  KvxObject<CKvxAboutDlg> about;
  kvx->aboutConstruct(about.get(), IDD_KVXHOST_ABOUT, this);
  char file[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, file, MAX_PATH);
  kvx->aboutAddModule(about.get(), file);
  ::GetModuleFileNameA(kvx->module, file, MAX_PATH);
  kvx->aboutAddModule(about.get(), file);
  static_cast<CDialog*>(about.get())->DoModal();
  kvx->aboutDestroy(about.get());
}

void CHostWnd::OnEdits() {
  CEditsDialog dialog(this, kvx);
  if (dialog.DoModal() == IDOK) Show(IDS_KVXHOST_VALUES, dialog.key + " / " + dialog.mask + " / " + dialog.rate);
}

// From now on minimizing the window hides it behind an icon in the notification area; a click
// on the icon brings it back.
void CHostWnd::OnTray() {
  if (!trayMade) {
    kvx->trayConstruct(tray.get(), AfxGetInstanceHandle(), IDI_KVXHOST, Loaded(IDS_KVXHOST_TRAY_TIP));
    kvx->subclassHookWindow(tray.get(), m_hWnd);
    trayMade = true;
  }
  kvx->trayMinimize(tray.get());
  kvx->trayShowIcon(tray.get(), TRUE);
}

void Report(const std::string& text) {
  DWORD done = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("kvxhost") {}
  KvxBinding kvx;
  CHostWnd wnd;
  bool check = false;
  int checkResult = 0;

  BOOL InitInstance() override {
    const CString commandLine = m_lpCmdLine ? m_lpCmdLine : "";
    check = commandLine.Find("/check") >= 0;
    char folder[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *std::strrchr(folder, '\\') = '\0';
    CString missing;
    const bool bound = kvx.Load(folder, missing);
    wnd.kvx = &kvx;
    wnd.font.CreatePointFont(90, "MS Shell Dlg");
    CMenu menu;
    menu.LoadMenu(IDR_KVXHOST_MENU);
    if (!wnd.CreateEx(0, nullptr, Loaded(IDS_KVXHOST_TITLE), WS_OVERLAPPEDWINDOW, 40, 40, 640, 300, nullptr,
                      menu.Detach()))
      return FALSE;
    m_pMainWnd = &wnd;
    wnd.Refresh();
    wnd.ShowWindow(check ? SW_HIDE : m_nCmdShow);
    wnd.UpdateWindow();
    if (check) {
      checkResult = SelfCheck(bound, missing);
      wnd.DestroyWindow();
      return TRUE;
    }
    if (commandLine.Find("/dialog") >= 0) wnd.PostMessage(WM_COMMAND, ID_VIEW_TEST_DIALOG);
    const struct {
      const char* option;
      UINT command;
    } entries[] = {{"/open", ID_LIB_OPEN},     {"/save", ID_LIB_SAVE},   {"/folder", ID_LIB_CREATE_FOLDER},
                   {"/fields", ID_LIB_FIELDS}, {"/edits", ID_LIB_EDITS}, {"/print", ID_LIB_PRINT}, {"/stars", ID_LIB_STARS},
                   {"/about", ID_LIB_ABOUT}};
    for (const auto& entry : entries)
      if (commandLine.Find(entry.option) >= 0) wnd.PostMessage(WM_COMMAND, entry.command);
    // The host, not the library, decides how long histories are.
    if (kvx.sysInfo) kvx.sysInfo->m_historyLimit = 10;
    return TRUE;
  }

  // Every export bound by ordinal, and the change notification through the main window.
  int SelfCheck(bool bound, const CString& missing) {
    int failures = 0;
    if (!bound) {
      Report("kvxhost: not bound:" + std::string(static_cast<LPCSTR>(missing)) + "\n");
      return 1;
    }
    for (unsigned ordinal : KvxExportedOrdinals()) {
      if (!::GetProcAddress(kvx.module, MAKEINTRESOURCEA(ordinal))) {
        Report("kvxhost: ordinal " + std::to_string(ordinal) + " missing\n");
        ++failures;
      }
    }
    Report("kvxhost: " + std::to_string(KvxExportedOrdinals().size()) + " exports bound by ordinal\n");
    wnd.PostMessage(WM_KVX_LOCATIONCHANGED, 1, 4711);
    MSG msg;
    while (wnd.notifications == 0 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    if (wnd.notifications != 1 || wnd.lastKind != 1 || wnd.lastId != 4711) {
      Report("kvxhost: change notification not received\n");
      ++failures;
    } else {
      Report("kvxhost: change notification 0x876D received (kind 1, id 4711)\n");
    }
    for (const CString& line : wnd.lines) Report("kvxhost: " + std::string(static_cast<LPCSTR>(line)) + "\n");
    return failures ? 1 : 0;
  }

  int ExitInstance() override {
    kvx.Unload();
    return check ? checkResult : CWinApp::ExitInstance();
  }
};

CHostApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return AfxWinMain(instance, previous, commandLine, show);
}
