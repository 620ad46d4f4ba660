// kvxhost: the stand-in for the file manager's main program. It loads the class library,
// binds its exports by ordinal, owns the main window that receives the library's change
// notification (0x876D) and shows the library's version information and a test dialog.
//   kvxhost [/dialog] [/check]
//   /dialog  opens the test dialog at once
//   /check   binds every export, sends itself a change notification and reports on stdout
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
  LRESULT OnLocationChanged(WPARAM kind, LPARAM id) {
    ++notifications;
    lastKind = kind;
    lastId = id;
    lines.push_back(Formatted(IDS_KVXHOST_CHANGED, static_cast<unsigned>(kind), static_cast<unsigned>(id)));
    ShowLines();
    return 0;
  }
  void OnDestroy() {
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
