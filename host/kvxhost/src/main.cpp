// kvxhost: the stand-in for the file manager's main program. It loads the class library,
// binds its exports by ordinal, owns the main window that receives the library's change
// notification (0x876D) and shows the library's version information, a test dialog and,
// from the menu "Bibliothek", the library's dialogs, controls and windows: the cool look,
// message boxes of each style, the message dialog, context help, the history window, an
// owner-drawn popup menu and the progress status bar among them.
//   kvxhost [/dialog | /open | /save | /folder | /fields | /edits | /print | /splash | /scrolltip |
//            /stars | /about] [/cool]
//           [/log] [/progress] [/marquee] [/popup] [/shaded] [/msgbox=N] [/msgdialog] [/help]
//           [/kmp3settings] [/kmp3props] [/kmp3propsmany]
//           [/check] [/copy=SOURCE|FOLDER] [/move=SOURCE|FOLDER] [/delete=PATH] [/wipe=PATH]
//           [/ftplist=ftp://HOST[:PORT]/FOLDER] [/quickview=PATH] [/quickcheck=PATH]
//   /dialog    opens the test dialog at once; /open to /about one entry of the menu "Bibliothek"
//   /cool      switches the cool look on
//   /log       shows the history window with a few lines
//   /progress  runs the progress status bar (/marquee: its marquee)
//   /popup     opens the owner-drawn popup menu (/shaded: in the shaded look)
//   /msgbox=N  shows the message box of style N (1 to 6)
//   /msgdialog shows the message dialog; /help the context help of the menu
//   /copy, /move   copies or moves a file or folder into a folder through the library's
//              file operations; /delete deletes it, /wipe deletes it with wiping; the folder
//              the library reports as changed is shown in the window
//   /check     binds every export, sends itself a change notification, builds each of the
//              library's windows and reports on stdout
//   /ftplist   logs in to the server anonymously through the library's FTP client, lists the
//              folder on stdout, logs out and ends (exit code 0 when the folder was listed)
//   /quickview shows the file or folder in the library's quick-view pane, in a window of its own
//   /quickcheck   shows the file in the quick-view pane, tells on stdout which plug-in shows it
//              (its file) or the pane's text, and ends (exit code 0 when a plug-in shows it)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Kvx30Resources.h"
#include "Kmp3Dialogs.h"
#include "KvxAbout.h"
#include "KvxBrowse.h"
#include "KvxDialogs.h"
#include "KvxEditList.h"
#include "KvxFilterEdits.h"
#include "KvxHistory.h"
#include "KvxPrintJob.h"
#include "KvxLog.h"
#include "KvxMenu.h"
#include "KvxMessageBox.h"
#include "KvxProgressStatusBar.h"
#include "FtpDialogs.h"
#include "PortixClient.h"
#include "KvxSysInfo.h"
#include "Kmp3ArchivClient.h"
#include "VlrArchivClient.h"
#include "KvxTray.h"
#include "framework/framework.h"
#include "kvx_binding.h"
#include "kvx_fileprops.h"
#include "kvx_quickview.h"
#include "kvxhost_ids.h"

namespace {

constexpr UINT WM_KVX_LOCATIONCHANGED = 0x876D;
constexpr UINT_PTR kProgressTimer = 7;
constexpr UINT_PTR kScrollTipTimer = 8;

// The message boxes of the menu: style and text.
constexpr UINT kBoxStyles[] = {MB_OK | MB_ICONINFORMATION,        MB_OKCANCEL | MB_ICONQUESTION,
                               MB_ABORTRETRYIGNORE | MB_ICONSTOP, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, MB_RETRYCANCEL | MB_ICONERROR};

void Report(const std::string& text) {
  DWORD done = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

// The images of the popup menu: 16 x 16 squares of a colour each, drawn here.
HIMAGELIST MenuImages() {
  const COLORREF colors[] = {RGB(230, 180, 40), RGB(40, 110, 200), RGB(60, 160, 70), RGB(128, 128, 128)};
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  for (COLORREF color : colors) {
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT all = {0, 0, 16, 16}, inner = {2, 2, 14, 14};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &inner, brush);
    ::FrameRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ImageList_AddMasked(list, bitmap, RGB(255, 255, 255));
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return list;
}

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
  std::vector<HWND> labels;
  CFont font;
  UINT notifications = 0;
  WPARAM lastKind = 0;
  LPARAM lastId = 0;
  KvxObject<CKvxHistoryWindow> history;
  KvxObject<CKvxProgressStatusBar> status;
  KvxObject<CKvxMenuManager> menus;
  bool historyMade = false, statusMade = false, menusMade = false;
  bool cool = false;
  int progress = 0;
  int linesBottom = 12;

  void ShowLines() {
    for (HWND label : labels) ::DestroyWindow(label);
    labels.clear();
    int y = 12;
    for (const CString& line : lines) {
      HWND label = ::CreateWindowExA(0, "STATIC", line, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 14, y, 600, 18,
                                     m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
      ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), TRUE);
      labels.push_back(label);
      y += 22;
    }
    linesBottom = y;
    Layout();
  }
  // The lines at the top, the history window below them, the status bar at the bottom.
  void Layout() {
    CRect client;
    GetClientRect(&client);
    int bottom = client.bottom;
    if (statusMade) {
      CStatusBar* bar = status.get();
      const CSize size = bar->CalcFixedLayout(TRUE, TRUE);
      bottom -= size.cy;
      bar->MoveWindow(0, bottom, client.Width(), size.cy);
      bar->SetPaneInfo(0, ID_SEPARATOR, 0, std::max(10, client.Width() - 160));
      bar->SetPaneInfo(1, 1, 0, 150);
    }
    if (historyMade) history.get()->MoveWindow(8, linesBottom + 4, client.Width() - 16, bottom - linesBottom - 10);
  }
  void MakeLibraryWindows();
  int CheckLibraryWindows();
  void MakeStatusBar();
  void SwitchShaded();
  void ShowHistory();
  void ShowPopup();
  void ShowBox(UINT command);
  void ShowMessageDialog();
  void ShowContextHelp() { kvx->contextHelp(this, IDS_KVXHOST_HELP, FALSE); }
  void Progress(UINT command);
  void SwitchCool();
  void OnSize(UINT, int, int) { Layout(); }
  void OnTimer(UINT_PTR id) {
    if (id == kScrollTipTimer) {
      KillTimer(kScrollTipTimer);
      kvx->scrollTipHide(scrollTip.get());
      return;
    }
    if (id != kProgressTimer) return;
    progress = progress >= 100 ? 5 : progress + 5;
    kvx->statusBarSetProgress(status.get(), progress);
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
  // A quick-view pane in a window of its own, showing the path; high enough for the 13 rows
  // of an archive's properties with a few lines of its comment.
  void ShowQuickView(const CString& path) {
    if (!quickViewMade) {
      quickPane.CreateEx(WS_EX_CLIENTEDGE, nullptr, "Schnellansicht", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 460,
                         420, nullptr, nullptr);
      kvx->quickViewConstruct(quickView.get());
      kvx->subclassHookWindow(quickView.get(), quickPane.m_hWnd);
      kvx->quickViewCreate(quickView.get(), &quickPane, TRUE);
      quickViewMade = true;
    }
    kvx->quickViewShowPath(quickView.get(), path, FALSE, FALSE);
  }
  // The file in the pane, and on stdout what shows it; true when a plug-in's window does.
  bool QuickCheck(const CString& path) {
    ShowQuickView(path);
    const CKvxQuickView* pane = quickView.get();
    char plugIn[MAX_PATH] = {};
    if (pane->m_hPlugin) ::GetModuleFileNameA(pane->m_hPlugin, plugIn, MAX_PATH);
    const bool shown = pane->m_hViewer && ::IsWindow(pane->m_hViewer);
    std::string line = "kvxhost: quick view of " + std::string(static_cast<LPCSTR>(path));
    if (shown)
      line += ": shown by " + std::string(plugIn);
    else
      line += ": not shown: " + std::string(static_cast<LPCSTR>(pane->m_paneText)) +
              (*plugIn ? " (" + std::string(plugIn) + " loaded)" : std::string());
    Report(line + "\n");
    CloseQuickView();
    return shown;
  }
  void CloseQuickView() {
    if (!quickViewMade) return;
    kvx->subclassHookWindow(quickView.get(), nullptr);
    kvx->quickViewDestroy(quickView.get());
    quickPane.DestroyWindow();
    quickViewMade = false;
  }
  CWnd quickPane;
  KvxObject<CKvxQuickView> quickView;
  bool quickViewMade = false;
  // The properties of the host's own program file, described as an entry would be.
  void OnFileProperties() {
    char file[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, file, MAX_PATH);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExA(file, GetFileExInfoStandard, &data);
    FilePropertiesInfo info;
    info.path = file;
    info.name = std::strrchr(file, '\\') ? std::strrchr(file, '\\') + 1 : file;
    info.location = CString(file, static_cast<int>(std::strlen(file) - std::strlen(info.name)));
    info.folder = 0;
    info.lastWrite = data.ftLastWriteTime;
    info.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.attributes = data.dwFileAttributes;
    if (kvx->showFileProperties) kvx->showFileProperties(&info);
  }
  void OnEdits();
  // The page a dragged scroll bar would reach, beside the cursor at the window's right edge.
  void OnScrollTip() {
    if (!scrollTipMade) {
      kvx->scrollTipConstruct(scrollTip.get());
      kvx->scrollTipCreate(scrollTip.get(), this);
      scrollTipMade = true;
    }
    kvx->scrollTipShowPage(scrollTip.get(), ++scrollTipPage);
    SetTimer(kScrollTipTimer, 3000, nullptr);
  }
  KvxObject<CKvxScrollTip> scrollTip;
  bool scrollTipMade = false;
  UINT scrollTipPage = 2;
  void OnSplash() { kvx->showSplash(IDB_KVXHOST_SPLASH, 3, FALSE); }
  void OnTray();
  CWnd stars;
  KvxObject<CKvxTrayIcon> tray;
  bool trayMade = false;
  LRESULT OnLocationChanged(WPARAM kind, LPARAM id) {
    ++notifications;
    lastKind = kind;
    lastId = id;
    lines.push_back(Formatted(IDS_KVXHOST_CHANGED, static_cast<unsigned>(kind), static_cast<unsigned>(id)));
    // The location's text is taken out of the library's table by its id.
    if (kvx && kvx->fileOperation && kvx->fileOpGetChangedFolder) {
      const CString where = kvx->fileOpGetChangedFolder(kvx->fileOperation, static_cast<DWORD>(id), TRUE);
      if (!where.IsEmpty()) lines.push_back("  " + where);
    }
    ShowLines();
    return 0;
  }
  void OnDestroy();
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
  ON_COMMAND(ID_LIB_FILE_PROPERTIES, OnFileProperties)
  ON_COMMAND(ID_LIB_EDITS, OnEdits)
  ON_COMMAND(ID_LIB_SCROLL_TIP, OnScrollTip)
  ON_COMMAND(ID_LIB_SPLASH, OnSplash)
  ON_COMMAND(ID_LIB_TRAY, OnTray)
  ON_COMMAND(ID_LIB_COOL, SwitchCool)
  ON_COMMAND_RANGE(ID_LIB_MSG_FIRST, ID_LIB_MSG_LAST, ShowBox)
  ON_COMMAND(ID_LIB_LOG, ShowHistory)
  ON_COMMAND(ID_LIB_MSGDIALOG, ShowMessageDialog)
  ON_COMMAND(ID_LIB_CONTEXT_HELP, ShowContextHelp)
  ON_COMMAND(ID_LIB_POPUP, ShowPopup)
  ON_COMMAND(ID_LIB_SHADED, SwitchShaded)
  ON_COMMAND_RANGE(ID_LIB_PROGRESS, ID_LIB_PROGRESS_STOP, Progress)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_KVX_LOCATIONCHANGED, OnLocationChanged)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CHostWnd::OnDestroy() {
  CloseQuickView();
  if (scrollTipMade) {
    static_cast<CWnd*>(scrollTip.get())->DestroyWindow();
    kvx->scrollTipDestroy(scrollTip.get());
    scrollTipMade = false;
  }
  if (trayMade) {
    kvx->trayShowIcon(tray.get(), FALSE);
    kvx->subclassHookWindow(tray.get(), nullptr);
    kvx->trayDestroy(tray.get());
    trayMade = false;
  }
  KillTimer(kProgressTimer);
  if (cool) SwitchCool();
  if (menusMade) {
    kvx->subclassHookWindow(menus.get(), nullptr);
    kvx->menuManagerDestroy(menus.get());
    menusMade = false;
  }
  if (historyMade) {
    history.get()->DestroyWindow();
    kvx->historyDestroy(history.get());
    historyMade = false;
  }
  if (statusMade) {
    status.get()->DestroyWindow();
    kvx->statusBarDestroy(status.get());
    statusMade = false;
  }
  Default();
  ::PostQuitMessage(0);
}

// The status bar and the menu manager, hooked onto this window for the owner-drawn items.
void CHostWnd::MakeLibraryWindows() {
  MakeStatusBar();
  kvx->menuManagerConstruct(menus.get());
  menusMade = true;
  kvx->menuManagerSetImageList(menus.get(), 0, MenuImages(), TRUE);
  kvx->subclassHookWindow(menus.get(), m_hWnd);
}

// The shaded look of the owner-drawn menus, a field of the system information (export 10).
void CHostWnd::SwitchShaded() {
  CKvxSysInfo* info = kvx->sysInfo;
  if (!info) return;
  info->m_menuStyle = info->m_menuStyle == 1 ? 0 : 1;
  if (CMenu* bar = GetMenu())
    bar->CheckMenuItem(ID_LIB_SHADED, MF_BYCOMMAND | (info->m_menuStyle == 1 ? MF_CHECKED : MF_UNCHECKED));
}

// Each of the library's windows made and driven once, for the self-check; the failures.
int CHostWnd::CheckLibraryWindows() {
  int failures = 0;
  auto report = [&](bool ok, const std::string& what) {
    Report("kvxhost: " + what + (ok ? ": ok\n" : ": FAILED\n"));
    failures += ok ? 0 : 1;
  };
  SwitchCool();
  report(cool && kvx->coolInstance() != nullptr, "cool look on");
  SwitchCool();
  ShowHistory();
  report(history.get()->m_hWnd && ::IsWindow(history.get()->m_hWnd), "history window with its lines");
  report(kvx->statusBarSetProgress(status.get(), 50) == 50, "status bar at 50%");
  report(kvx->statusBarSetProgress(status.get(), 100) == 0, "status bar full, then cleared");
  KvxObject<CKvxMenu> popup;
  kvx->popupConstruct(popup.get());
  report(kvx->popupLoad(popup.get(), IDR_KVXHOST_CONTEXT) && ::GetMenuItemCount(popup.get()->m_hMenu) == 5,
         "popup menu of 5 items");
  kvx->popupDestroy(popup.get());
  return failures;
}

// The progress status bar at the bottom: a text pane and the progress pane (id 1).
void CHostWnd::MakeStatusBar() {
  kvx->statusBarConstruct(status.get());
  statusMade = true;
  CStatusBar* bar = status.get();
  bar->Create(this);
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  bar->SetIndicators(panes, 2);
  bar->SetPaneText(0, Loaded(IDS_KVXHOST_READY));
  bar->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), TRUE);
  Layout();
}

// The history window below the lines, with a few lines in their colours.
void CHostWnd::ShowHistory() {
  if (!historyMade) {
    kvx->historyConstruct(history.get());
    historyMade = true;
    CWnd* w = history.get();
    w->CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 10, 10, m_hWnd,
                nullptr);
    kvx->historySetFont(history.get(), static_cast<HFONT>(font.m_hObject));
    kvx->historySetMaxLines(history.get(), 200);
    Layout();
  }
  void* h = history.get();
  kvx->historyAddTimedLine(h, Loaded(IDS_KVXHOST_LOG_START), FALSE);
  kvx->historySetLineTextColor(h, RGB(0, 0, 160));
  kvx->historyAddTimedLine(h, Loaded(IDS_KVXHOST_LOG_OPENED), FALSE);
  kvx->historySetLineTextColor(h, COLORREF(-1));
  kvx->historyAddTimedLine(h, Loaded(IDS_KVXHOST_LOG_EXTRACTED), FALSE);
  kvx->historySetLineTextColor(h, RGB(192, 0, 0));
  kvx->historyAddTimedLine(h, Loaded(IDS_KVXHOST_LOG_DENIED), FALSE);
  kvx->historySetLineTextColor(h, COLORREF(-1));
}

// The popup of the host's context menu, its items drawn by the library's menu manager.
void CHostWnd::ShowPopup() {
  KvxObject<CKvxMenu> popup;
  kvx->popupConstruct(popup.get());
  if (kvx->popupLoad(popup.get(), IDR_KVXHOST_CONTEXT)) {
    HMENU menu = popup.get()->m_hMenu;
    std::vector<std::pair<UINT, CString>> texts;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0, image = 0; i < count; ++i) {
      char text[100] = {};
      const UINT id = ::GetMenuItemID(menu, i);
      ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      texts.emplace_back(id, text);
      kvx->menuManagerSetItem(menus.get(), 0, id, id ? image++ : -1, text);
      ::ModifyMenuA(menu, i, MF_BYPOSITION | MF_OWNERDRAW | (id ? 0 : MF_SEPARATOR), id,
                    reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id)));
    }
    CRect r;
    GetWindowRect(&r);
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, r.left + 120, r.top + 90, 0, m_hWnd, nullptr));
    for (const auto& [id, text] : texts) {
      if (!chosen || id != chosen) continue;
      CString plain = text;
      plain.Remove('&');
      lines.push_back(Formatted(IDS_KVXHOST_CHOSEN, static_cast<LPCSTR>(plain)));
      ShowLines();
    }
  }
  kvx->popupDestroy(popup.get());
}

void CHostWnd::ShowBox(UINT command) {
  const UINT index = command - ID_LIB_MSG_FIRST;
  kvx->messageBox(Loaded(IDS_KVXHOST_MSG_FIRST + index), Loaded(IDS_KVXHOST_MSG_CAPTION), kBoxStyles[index], this);
}

// The message dialog: a long text, the narrowest width with its line count, four buttons.
void CHostWnd::ShowMessageDialog() {
  KvxObject<CKvxMessageDialog> dialog;
  kvx->messageDialogConstruct(dialog.get(), this);
  dialog->m_strCaption = Loaded(IDS_KVXHOST_DIALOG_CAPTION);
  kvx->messageDialogSetText(dialog.get(), Loaded(IDS_KVXHOST_DIALOG_TEXT));
  kvx->messageDialogSetIcon(dialog.get(), IDI_WARNING);
  kvx->messageDialogAddButton(dialog.get(), IDYES, TRUE, FALSE, Loaded(IDS_KVXHOST_DIALOG_OVERWRITE));
  kvx->messageDialogAddButton(dialog.get(), IDRETRY, FALSE, FALSE, Loaded(IDS_KVXHOST_DIALOG_RENAME));
  kvx->messageDialogAddButton(dialog.get(), IDNO, FALSE, FALSE, Loaded(IDS_KVXHOST_DIALOG_SKIP));
  kvx->messageDialogAddButton(dialog.get(), IDCANCEL, FALSE, TRUE, Loaded(IDS_KVXHOST_DIALOG_CANCEL));
  kvx->messageDialogDoModal(dialog.get());
  kvx->messageDialogDestroy(dialog.get());
}

void CHostWnd::Progress(UINT command) {
  KillTimer(kProgressTimer);
  kvx->statusBarStopMarquee(status.get());
  if (command == ID_LIB_PROGRESS) {
    progress = 0;
    SetTimer(kProgressTimer, 150, nullptr);
  } else if (command == ID_LIB_MARQUEE) {
    kvx->statusBarStartMarquee(status.get());
  }
}

// The cool look for the dialogs and controls this thread makes from now on.
void CHostWnd::SwitchCool() {
  void* manager = kvx->coolInstance();
  cool = !cool;
  kvx->coolEnable(cool);
  if (cool) kvx->coolInstallHook(manager, ::GetCurrentThreadId(), FALSE);
  else kvx->coolRemoveHook(manager, ::GetCurrentThreadId());
  if (CMenu* bar = GetMenu()) bar->CheckMenuItem(ID_LIB_COOL, MF_BYCOMMAND | (cool ? MF_CHECKED : MF_UNCHECKED));
}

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
  // Opened from the menu, it comes in front of the main window.
  stars.SetForegroundWindow();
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

class CHostApp : public CWinApp {
 public:
  CHostApp() : CWinApp("kvxhost") {}
  KvxBinding kvx;
  CHostWnd wnd;
  bool check = false;
  int checkResult = 1;  // a check or listing that did not get to run failed

  BOOL InitInstance() override {
    const CString commandLine = m_lpCmdLine ? m_lpCmdLine : "";
    // Each ends the host at once, with its result as the exit code.
    const int ftpList = commandLine.Find("/ftplist=");
    const int quickCheck = commandLine.Find("/quickcheck=");
    check = commandLine.Find("/check") >= 0 || ftpList >= 0 || quickCheck >= 0;
    char folder[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *std::strrchr(folder, '\\') = '\0';
    CString missing;
    const bool bound = kvx.Load(folder, missing);
    wnd.kvx = &kvx;
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    wnd.font.CreatePointFont(90, "MS Shell Dlg");
    CMenu menu;
    menu.LoadMenu(IDR_KVXHOST_MENU);
    if (!wnd.CreateEx(0, nullptr, Loaded(IDS_KVXHOST_TITLE), WS_OVERLAPPEDWINDOW, 40, 40, 640, 340, nullptr,
                      menu.Detach())) {
      if (check) Report("kvxhost: the main window could not be made (no display?)\n");
      return FALSE;
    }
    m_pMainWnd = &wnd;
    if (bound) wnd.MakeLibraryWindows();
    wnd.Refresh();
    wnd.ShowWindow(check ? SW_HIDE : m_nCmdShow);
    wnd.UpdateWindow();
    if (check) {
      if (ftpList >= 0 && bound)
        checkResult = FtpList(Argument(commandLine, ftpList + 9)) ? 0 : 1;
      else if (quickCheck >= 0 && bound)
        checkResult = wnd.QuickCheck(Argument(commandLine, quickCheck + 12)) ? 0 : 1;
      else
        checkResult = SelfCheck(bound, missing);
      wnd.DestroyWindow();
      return TRUE;
    }
    if (commandLine.Find("/dialog") >= 0) wnd.PostMessage(WM_COMMAND, ID_VIEW_TEST_DIALOG);
    const struct {
      const char* option;
      UINT command;
    } entries[] = {{"/open", ID_LIB_OPEN},     {"/save", ID_LIB_SAVE},   {"/folder", ID_LIB_CREATE_FOLDER},
                   {"/fields", ID_LIB_FIELDS}, {"/edits", ID_LIB_EDITS}, {"/print", ID_LIB_PRINT}, {"/splash", ID_LIB_SPLASH}, {"/scrolltip", ID_LIB_SCROLL_TIP}, {"/stars", ID_LIB_STARS},
                   {"/about", ID_LIB_ABOUT}, {"/properties", ID_LIB_FILE_PROPERTIES}};
    for (const auto& entry : entries)
      if (commandLine.Find(entry.option) >= 0) wnd.PostMessage(WM_COMMAND, entry.command);
    // The host, not the library, decides how long histories are.
    if (kvx.sysInfo) kvx.sysInfo->m_historyLimit = 10;
    if (!bound) return TRUE;
    // The library's windows asked for on the command line, in this order.
    const struct {
      const char* option;
      UINT command;
    } options[] = {{"/cool", ID_LIB_COOL},         {"/shaded", ID_LIB_SHADED},   {"/log", ID_LIB_LOG},
                   {"/progress", ID_LIB_PROGRESS}, {"/marquee", ID_LIB_MARQUEE}, {"/popup", ID_LIB_POPUP},
                   {"/msgdialog", ID_LIB_MSGDIALOG}, {"/help", ID_LIB_CONTEXT_HELP}};
    for (const auto& o : options)
      if (commandLine.Find(o.option) >= 0) wnd.PostMessage(WM_COMMAND, o.command);
    FileOperations(commandLine);
    Encryption(commandLine);
    Archiver(commandLine);
    Ftp(commandLine);
    ArchiverDialogs(commandLine);
    const int quick = commandLine.Find("/quickview=");
    if (quick >= 0) wnd.ShowQuickView(commandLine.Mid(quick + 11));
    const int box = commandLine.Find("/msgbox=");
    if (box >= 0) {
      const int n = std::atoi(static_cast<LPCSTR>(commandLine) + box + 8);
      if (n >= 1 && n <= ID_LIB_MSG_LAST - ID_LIB_MSG_FIRST + 1) wnd.PostMessage(WM_COMMAND, ID_LIB_MSG_FIRST + n - 1);
    }
    return TRUE;
  }

  // The argument of an option that begins at the position: up to the next space, or quoted.
  static CString Argument(const CString& commandLine, int at) {
    CString text = commandLine.Mid(at);
    text.TrimLeft();
    if (text.GetLength() && text[0] == '"') {
      text = text.Mid(1);
      if (text.Find('"') >= 0) text = text.Left(text.Find('"'));
    } else if (text.Find(' ') >= 0) {
      text = text.Left(text.Find(' '));
    }
    return text;
  }

  // "/kmp3wizard=FILE" the compress wizard for a new archive of the file, "/kmp3sfx=ARCHIVE" the
  // self-extractor wizard for an archive, "/kmp3backup" the backup wizard, and "/B /F SET" (as
  // the backup wizard's shortcut starts the host) a run of the backup set. "/kmp3add=FILE" the
  // compress dialog for a new archive of the file. "/kmp3extract=ARCHIVE" extracts entries of an
  // archive through the extract dialog, "/kmp3unpack=ARCHIVE" the whole archive, "/kmp3split=FILE"
  // cuts a file into volumes through the split dialog.
  void Archiver(const CString& commandLine) {
    if (commandLine.Find("/kmp3backup") >= 0) kvx.kmp3ShowBackupWizard();
    auto argument = [&](int at) { return Argument(commandLine, at); };
    const int backup = commandLine.Find("/B /F ");
    const int wizard = commandLine.Find("/kmp3wizard=");
    const int sfx = commandLine.Find("/kmp3sfx=");
    const int add = commandLine.Find("/kmp3add=");
    const int extract = commandLine.Find("/kmp3extract="), unpack = commandLine.Find("/kmp3unpack=");
    const int split = commandLine.Find("/kmp3split=");
    if (backup < 0 && wizard < 0 && sfx < 0 && add < 0 && extract < 0 && unpack < 0 && split < 0) return;
    ::CoInitialize(nullptr);
    KvxObject<CKmp3ArchivClient> client;
    kvx.kmp3Construct(client.get(), 0);
    // "/nocontrol": the wizards' pages without the control (for a look at them).
    const BOOL withControl = commandLine.Find("/nocontrol") < 0;
    CStringArray added;
    if (add >= 0) added.Add(argument(add + 9));
    if (add >= 0 && !withControl) kvx.kmp3CompressByDialog(client.get(), added, nullptr, 0);
    CStringArray archives;
    if (unpack >= 0) archives.Add(argument(unpack + 12));
    if (!withControl && (wizard >= 0 || unpack >= 0 || split >= 0)) {
      CStringArray files;
      files.Add(argument(wizard + 12));
      if (wizard >= 0) kvx.kmp3CompressByWizard(client.get(), files, "", 0);
      if (unpack >= 0) kvx.kmp3ExtractArchives(client.get(), archives);
      if (split >= 0) kvx.kmp3SplitFile(client.get(), argument(split + 11));
    } else if (kvx.kmp3CreateControl(client.get())) {
      if (backup >= 0) kvx.kmp3RunBackupSet(client.get(), argument(backup + 6));
      if (wizard >= 0) {
        CStringArray files;
        files.Add(argument(wizard + 12));
        kvx.kmp3CompressByWizard(client.get(), files, "", 0);
      }
      if (sfx >= 0 && kvx.kmp3OpenArchiv(client.get(), argument(sfx + 9), TRUE))
        kvx.kmp3CreateSfxByWizard(client.get());
      if (add >= 0 && withControl) kvx.kmp3CompressByDialog(client.get(), added, nullptr, 0);
      if (extract >= 0 && kvx.kmp3OpenArchiv(client.get(), argument(extract + 13), TRUE))
        kvx.kmp3ExtractWithDialog(client.get(), CStringArray(), CWordArray(), 0);
      if (unpack >= 0) kvx.kmp3ExtractArchives(client.get(), archives);
      if (split >= 0) kvx.kmp3SplitFile(client.get(), argument(split + 11));
    }
    kvx.kmp3Destroy(client.get());
    ::CoUninitialize();
  }

  static void CALLBACK ClickFirewallBox(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    if (HWND dialog = ::FindWindowA(nullptr, "FTP verbinden"))
      ::PostMessageA(::GetDlgItem(dialog, 21510), BM_CLICK, 0, 0);
  }

  // The FTP front end's dialogs: "/ftpconnect" (or "/ftpconnect=ftp://HOST/PATH") the connect
  // dialog, "/ftpfirewall" with its firewall dialog, "/ftpsettings" the settings sheet
  // ("/ftpsettings=1" on its sites page), "/ftpproperties" the properties of one server
  // file and "/ftpproperties=2" those of two entries.
  void Ftp(const CString& commandLine) {
    const int connect = commandLine.Find("/ftpconnect");
    if (connect >= 0) {
      CString location;
      if (commandLine.Mid(connect + 11, 1) == "=") {
        location = commandLine.Mid(connect + 12);
        if (location.Find(' ') >= 0) location = location.Left(location.Find(' '));
      }
      ::CoInitialize(nullptr);
      // With "/ftpfirewall" the firewall box is clicked once the dialog is up.
      if (commandLine.Find("/ftpfirewall") >= 0) ::SetTimer(nullptr, 0, 700, &ClickFirewallBox);
      KvxObject<CFtpSite> site;
      kvx.ftpSiteConstruct(site.get());
      // Confirmed: the site is connected and its start folder listed in the window.
      if (kvx.ftpConnectDialog(site.get(), location, m_pMainWnd) == IDOK) {
        std::vector<CString> lines;
        if (ListFtpFolder(*site.get(), site->m_pathStartDirFtp, lines)) {
          wnd.lines.push_back(site->m_strSite + ": " + lines[0] + ", " + Counted(lines.size() - 1));
          for (size_t i = 1; i < lines.size(); ++i) wnd.lines.push_back("  " + lines[i]);
          wnd.ShowLines();
        }
      }
      kvx.ftpSiteDestroy(site.get());
      ::CoUninitialize();
    }
    const int settings = commandLine.Find("/ftpsettings");
    if (settings >= 0) {
      ::CoInitialize(nullptr);
      kvx.ftpSettingsDialog(m_pMainWnd, commandLine.Mid(settings + 12, 2) == "=1" ? 1 : -1);
      ::CoUninitialize();
    }
    const int properties = commandLine.Find("/ftpproperties");
    if (properties >= 0) {
      const DWORD ftp = 0x100000, rwxr_x___ = 0x40000000 | 0x20000000 | 0x10000000 | 0x8000000 | 0x2000000;
      SYSTEMTIME when = {2026, 11, 0, 27, 9, 30, 0, 0};
      FILETIME written = {};
      ::SystemTimeToFileTime(&when, &written);
      FtpEntry file{"bericht.txt", "bericht.txt", "/pub/texte", 0, written, 48213, ftp | rwxr_x___};
      FtpEntry folder{"bilder", "bilder", "/pub/texte", 0, written, 0, ftp | 0x10 | 0x40000000};
      CPtrArray entries;
      entries.Add(&file);
      if (commandLine.Mid(properties + 14, 2) == "=2") entries.Add(&folder);
      DWORD set = 0, decided = 0;
      kvx.ftpPropertiesDialog(&entries, &set, &decided);
    }
  }

  static CString Counted(size_t entries) {
    CString text;
    text.Format("%u entries", static_cast<unsigned>(entries));
    return text;
  }

  // A property of an object of the FTP control, read through its dispatch interface (with one
  // argument, an index, for an indexed property).
  static bool Property(IDispatch* object, DISPID id, VARIANT* argument, VARTYPE type, VARIANT& result) {
    ::VariantInit(&result);
    DISPPARAMS params = {argument, nullptr, argument ? 1u : 0u, 0};
    if (FAILED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, nullptr,
                              nullptr)))
      return false;
    if (result.vt == type || SUCCEEDED(::VariantChangeType(&result, &result, 0, type))) return true;
    ::VariantClear(&result);
    return false;
  }

  // The lines of a listing of the control: "name/" for a folder, "name size" for a file.
  static bool ListingLines(IDispatch* listing, std::vector<CString>& lines) {
    VARIANT count;
    if (!Property(listing, 1, nullptr, VT_I4, count)) return false;
    const size_t before = lines.size();
    for (LONG i = 1; i <= count.lVal; ++i) {
      VARIANT index, item, name, size, folder;
      index.vt = VT_I4;
      index.lVal = i;
      if (!Property(listing, 2, &index, VT_DISPATCH, item)) return false;
      const bool read = Property(item.pdispVal, 1, nullptr, VT_BSTR, name);
      if (read && Property(item.pdispVal, 3, nullptr, VT_I4, size)) {
        if (Property(item.pdispVal, 5, nullptr, VT_I4, folder)) {
          char text[MAX_PATH * 2] = {};
          ::WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
          CString line(text);
          if (folder.lVal)
            line += "/";
          else
            line.Format("%s %ld", text, size.lVal);
          lines.push_back(line);
        }
      }
      ::VariantClear(&name);
      ::VariantClear(&item);
      if (lines.size() != before + static_cast<size_t>(i)) return false;
    }
    return true;
  }

  // Connects a client of the FTP control to the site, lists the folder (the server's first
  // folder when empty) and logs out; the first line is the folder as the server names it. False
  // when a step failed (the library showed why).
  bool ListFtpFolder(const CFtpSite& site, const CString& folder, std::vector<CString>& lines) {
    KvxObject<CPortixClient> client;
    kvx.ptxConstruct(client.get());
    bool listed = false;
    try {
      if (kvx.ptxCreateControl(client.get()) && kvx.ptxConnect(client.get(), site)) {
        // The login runs on a thread of the client; this thread's messages keep going meanwhile.
        while (client->m_bLoginRunning) {
          MSG msg;
          while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
          }
          ::Sleep(20);
        }
        VARIANT listing;
        ::VariantInit(&listing);
        // Asked for its folder, the server also shows the style its listings come in.
        CString current;
        if (kvx.ptxIsConnected(client.get()) &&
            (folder.IsEmpty() || kvx.ptxSetWorkingDirectory(client.get(), folder)) &&
            kvx.ptxGetWorkingDirectory(client.get(), current) && kvx.ptxList(client.get(), &listing, 0, 0) &&
            listing.vt == VT_DISPATCH) {
          lines.push_back(current);
          listed = ListingLines(listing.pdispVal, lines);
        }
        ::VariantClear(&listing);
      }
      if (!kvx.ptxClose(client.get())) listed = false;
    } catch (...) {  // the client throws its failures to connect or log out
      listed = false;
    }
    kvx.ptxDestroy(client.get());
    return listed;
  }

  // "/ftplist=ftp://HOST[:PORT]/FOLDER": an anonymous login, the folder's lines on stdout.
  bool FtpList(const CString& location) {
    CString rest = location;
    if (rest.Left(6).CompareNoCase("ftp://") != 0) {
      Report("kvxhost: not an ftp:// location: " + std::string(static_cast<LPCSTR>(location)) + "\n");
      return false;
    }
    rest = rest.Mid(6);
    const int slash = rest.Find('/');
    CString host = slash >= 0 ? rest.Left(slash) : rest;
    const CString folder = slash >= 0 ? rest.Mid(slash) : CString("/");
    int port = 21;
    const int colon = host.Find(':');
    if (colon >= 0) {
      port = std::atoi(static_cast<LPCSTR>(host) + colon + 1);
      host = host.Left(colon);
    }
    if (host.IsEmpty() || port <= 0 || port > 65535) {
      Report("kvxhost: no server in " + std::string(static_cast<LPCSTR>(location)) + "\n");
      return false;
    }
    ::CoInitialize(nullptr);
    KvxObject<CFtpSite> site;
    kvx.ftpSiteConstruct(site.get());
    site->m_strDescription = host;
    site->m_strSite = host;
    site->m_strUserID = "anonymous";
    site->m_strPassword = "kvxhost@";  // the address an anonymous login gives by custom
    site->m_nPort = static_cast<short>(static_cast<unsigned short>(port));
    std::vector<CString> lines;
    const bool listed = ListFtpFolder(*site.get(), folder, lines);
    kvx.ftpSiteDestroy(site.get());
    ::CoUninitialize();
    if (!listed) {
      Report("kvxhost: " + std::string(static_cast<LPCSTR>(location)) + ": not listed\n");
      return false;
    }
    Report("kvxhost: ftp folder " + std::string(static_cast<LPCSTR>(lines[0])) + ": " +
           static_cast<LPCSTR>(Counted(lines.size() - 1)) + "\n");
    for (size_t i = 1; i < lines.size(); ++i)
      Report("kvxhost: ftp: " + std::string(static_cast<LPCSTR>(lines[i])) + "\n");
    return true;
  }

  // "/kmp3settings": the archiver front end's settings sheet; "/kmp3props" the properties of an
  // archive entry, "/kmp3propsmany" those of three entries.
  void ArchiverDialogs(const CString& commandLine) {
    if (commandLine.Find("/kmp3settings") >= 0) kvx.showArchivSettings(m_pMainWnd, 0, -1);
    const int props = commandLine.Find("/kmp3props");
    if (props < 0) return;
    const bool many = commandLine.Find("/kmp3propsmany") >= 0;
    struct Entry : Kmp3PropItem {
      Entry(LPCSTR name, DWORD attributes, DWORD size, LPCSTR comment) {
        strName = name;
        pszTypeSource = name;
        strLocation = "C:\\Daten\\Jahresabschluss 2026.zip\\Berichte";
        dwUnused = 0;
        SYSTEMTIME when = {2026, 11, 0, 27, 9, 41, 0, 0};
        ::SystemTimeToFileTime(&when, &ftModified);
        dwSize = size;
        dwCompressed = size / 3;
        dwAttributes = attributes;
        strComment = comment;
      }
    };
    Entry first("Bilanz.txt", 0x21, 184320, "Vorl\xE4ufige Fassung");
    Entry second("Anhang.txt", 0x20, 52111, "");
    Entry third("Grafiken", 0x10, 0, "");
    CPtrArray entries;
    entries.Add(&first);
    if (many) {
      entries.Add(&second);
      entries.Add(&third);
    }
    kvx.showArchivProperties(entries, TRUE);
  }

  // "/vlrencrypt=FILE", "/vlrwizard=FILE", "/vlrencryptany=FILE" (the dialog or the wizard by the
  // setting) and "/vlrdecrypt=ARCHIVE": the encryption front end's dialogs and wizard, through a
  // client of the encryption control; "/vlrsettings" its settings sheet.
  // "/vlrpage=ID" with "/vlrwizard=": the wizard shows the page with that template at once (for
  // a look at each page); "/nocontrol" leaves the control out (the pages need none).
  static inline int s_wizardPage = 0;
  static void CALLBACK ShowWizardPage(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND sheet = ::GetActiveWindow();
    char title[128] = {};
    if (sheet) ::GetWindowTextA(sheet, title, sizeof title);
    if (!std::strstr(title, "-Assistent")) return;
    ::KillTimer(nullptr, timer);
    ::SendMessageA(sheet, PSM_SETCURSELID, 0, s_wizardPage);
  }

  void Encryption(const CString& commandLine) {
    if (commandLine.Find("/vlrsettings") >= 0) kvx.vlrSettingsDialog(m_pMainWnd, 0, -1);
    const int page = commandLine.Find("/vlrpage=");
    if (page >= 0) {
      s_wizardPage = std::atoi(static_cast<LPCSTR>(commandLine) + page + 9);
      ::SetTimer(nullptr, 0, 200, ShowWizardPage);
    }
    const BOOL withControl = commandLine.Find("/nocontrol") < 0;
    for (const char* option : {"/vlrencrypt=", "/vlrwizard=", "/vlrencryptany=", "/vlrdecrypt="}) {
      const int at = commandLine.Find(option);
      if (at < 0) continue;
      CString argument = commandLine.Mid(at + static_cast<int>(std::strlen(option)));
      if (argument.Find(' ') >= 0) argument = argument.Left(argument.Find(' '));
      ::CoInitialize(nullptr);
      KvxObject<CVlrArchivClient> client;
      kvx.vlrConstruct(client.get(), 0);
      const CString name(option);
      if ((!withControl && name == "/vlrwizard=") || kvx.vlrCreateControl(client.get())) {
        CStringArray files;
        if (name != "/vlrdecrypt=") {
          files.Add(argument);
          auto encrypt = name == "/vlrwizard=" ? kvx.vlrEncryptWizard
                         : name == "/vlrencryptany=" ? kvx.vlrEncrypt : kvx.vlrEncryptDialog;
          encrypt(client.get(), files, nullptr, 0);
        } else if (kvx.vlrSetArchive(client.get(), argument, TRUE)) {
          kvx.vlrDecryptDialog(client.get(), files, 0);
        }
      }
      kvx.vlrDestroy(client.get());
      ::CoUninitialize();
    }
  }

  // "/copy=SOURCE|FOLDER" and its kin: the library's file operations, run on their own threads.
  void FileOperations(const CString& commandLine) {
    const struct {
      const char* option;
      int kind;  // 0 copy, 1 move, 2 delete, 3 delete with wiping
    } kinds[] = {{"/copy=", 0}, {"/move=", 1}, {"/delete=", 2}, {"/wipe=", 3}};
    for (const auto& k : kinds) {
      const int at = commandLine.Find(k.option);
      if (at < 0) continue;
      CString argument = commandLine.Mid(at + static_cast<int>(std::strlen(k.option)));
      if (argument.GetLength() && argument[0] == '"') {
        argument = argument.Mid(1);
        const int end = argument.Find('"');
        if (end >= 0) argument = argument.Left(end);
      } else if (argument.Find(' ') >= 0) {
        argument = argument.Left(argument.Find(' '));
      }
      const int bar = argument.Find('|');
      CStringArray sources;
      sources.Add(bar >= 0 ? argument.Left(bar) : argument);
      CString folder = sources[0];
      const int slash = folder.ReverseFind('\\');
      folder = slash > 0 ? folder.Left(slash) : CString();
      if (k.kind < 2 && bar >= 0) {
        CString target = argument.Mid(bar + 1);
        if (target.GetLength() && target[target.GetLength() - 1] != '\\') target += '\\';
        target += "*.*";
        kvx.fileOpCopyMove(sources, target, folder, k.kind == 1, 0, nullptr, TRUE);
      } else if (k.kind >= 2) {
        kvx.fileOpDelete(kvx.fileOperation, sources, folder, k.kind == 3 ? 0x0004 : 0, TRUE);
      }
    }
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
    failures += wnd.CheckLibraryWindows();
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
