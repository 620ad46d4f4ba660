// The foundation's services under a real Win32 (Wine): the system information object, the
// dialog-font hook (per thread, two threads at once), the font helper, the plain functions of
// the library, the gradient progress bar and the dialog helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Kvx30Resources.h"
#include "KvxFont.h"
#include "KvxFunctions.h"
#include "KvxRegKey.h"
#include "KvxSysInfo.h"
#include "TvoUtil.h"
#include "framework/framework.h"
#include "services_test_ids.h"
#include "ui_harness.h"
#include "zk_test.h"

#include <commctrl.h>

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

const bool g_attached = KvxAttachLibrary(::GetModuleHandleA(nullptr));

TEST(SysInfo, ShadesAndTheFewColoursCase) {
  struct Case {
    COLORREF window, face, highlight;
    int bits;
    COLORREF wantFace, wantWindow, wantHighlight;
  };
  const Case cases[] = {
      // At 256 colours and fewer the shades are the colours themselves.
      {RGB(255, 255, 255), RGB(192, 192, 192), RGB(0, 0, 128), 8, RGB(192, 192, 192), RGB(255, 255, 255),
       RGB(255, 255, 255)},
      {RGB(255, 255, 255), RGB(192, 192, 192), RGB(0, 0, 128), 24, RGB(202, 202, 202), RGB(249, 248, 247),
       RGB(185, 184, 231)},
      // Channels of 0 stay 0 in the window shade; sums above 255 are clamped.
      {RGB(0, 128, 255), RGB(255, 255, 255), RGB(255, 255, 255), 32, RGB(187, 218, 249), RGB(0, 125, 247),
       RGB(95, 188, 255)},
  };
  for (const Case& c : cases) {
    const KvxShades s = KvxComputeShades(c.window, c.face, c.highlight, c.bits);
    EXPECT_EQ(s.face, c.wantFace) << c.bits;
    EXPECT_EQ(s.window, c.wantWindow) << c.bits;
    EXPECT_EQ(s.highlight, c.wantHighlight) << c.bits;
  }
}

TEST(SysInfo, OsCodes) {
  struct Case {
    DWORD platform, major, minor, build, code;
  };
  const Case cases[] = {
      {VER_PLATFORM_WIN32s, 3, 10, 0, 1},          {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, 2},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x4000457, 3}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, 4},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, 17}, {VER_PLATFORM_WIN32_NT, 3, 0, 0, 5},
      {VER_PLATFORM_WIN32_NT, 3, 50, 0, 6},       {VER_PLATFORM_WIN32_NT, 3, 51, 0, 7},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1381, 8},      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, 9},
      {VER_PLATFORM_WIN32_NT, 10, 0, 19045, 0},    {7, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOA v = {sizeof v, c.major, c.minor, c.build, c.platform, {}};
    EXPECT_EQ(KvxOsCode(v), c.code) << c.platform << " " << c.major << "." << c.minor << " build " << c.build;
  }
}

TEST(SysInfo, TheGlobalObject) {
  const CKvxSysInfo& info = g_kvxSysInfo;
  EXPECT_EQ(info.m_colors[kKvxClrWindow], ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(info.m_colors[kKvxClrGrayText], ::GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(info.m_brushes[kKvxBrBtnFace], ::GetSysColorBrush(COLOR_BTNFACE));
  for (int i = kKvxBrFaceShade; i <= kKvxBrHighlightShade; ++i) EXPECT_NE(info.m_brushes[i], nullptr);
  for (int i = 0; i < kKvxPensUsed; ++i) EXPECT_NE(info.m_pens[i], nullptr);
  EXPECT_NE(info.m_smallImages, nullptr);
  EXPECT_EQ(info.m_screenWidth, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GT(info.m_bitsPerPixel, 0);
  EXPECT_EQ(info.m_viewFont, nullptr);
  EXPECT_EQ(info.m_historyLimit, 0);
  EXPECT_EQ(info.m_menuStyle, 0);
  EXPECT_EQ(info.m_osCode, KvxOsCode(reinterpret_cast<const OSVERSIONINFOA&>(info.m_version)));
  EXPECT_EQ(info.HasUIEffect(kKvxEffectNetwork), (::GetSystemMetrics(SM_NETWORK) & 1) != 0);

  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  std::string wanted = temp;
  if (wanted.size() > 3) wanted.pop_back();
  EXPECT_EQ(std::string(CKvxSysInfo::GetTempFolder()), wanted);
  EXPECT_STREQ(static_cast<LPCSTR>(CKvxSysInfo::GetFolderTypeName()), "Dateiordner");
  EXPECT_STREQ(static_cast<LPCSTR>(CKvxSysInfo::GetFileTypeName()), "Datei");
  EXPECT_GT(std::strlen(CKvxSysInfo::GetWindowsFolder()), 2u);
  EXPECT_GT(std::strlen(CKvxSysInfo::GetComputerName()), 0u);
  for (HBITMAP arrow : {CKvxSysInfo::GetSortUpBitmap(), CKvxSysInfo::GetSortDownBitmap()}) {
    BITMAP bm = {};
    ASSERT_NE(arrow, nullptr);
    ::GetObjectA(arrow, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmHeight, 5);
  }
  EXPECT_EQ(CKvxSysInfo::GetSortUpBitmap(), CKvxSysInfo::GetSortUpBitmap());  // loaded once
}

// A dialog with one button, made from memory.
std::vector<WORD> Template() {
  std::vector<WORD> t;
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  dword(0);
  t.push_back(1);
  t.push_back(0), t.push_back(0), t.push_back(100), t.push_back(50);
  t.push_back(0), t.push_back(0), t.push_back(0);
  t.push_back(8);
  for (const wchar_t* f = L"MS Sans Serif"; *f; ++f) t.push_back(static_cast<WORD>(*f));
  t.push_back(0);
  if (t.size() % 2) t.push_back(0);
  dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  dword(0);
  t.push_back(5), t.push_back(5), t.push_back(50), t.push_back(14);
  t.push_back(10);
  t.push_back(0xFFFF), t.push_back(0x0080);
  t.push_back(0);
  t.push_back(0);
  return t;
}

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string FaceOf(HWND w) {
  LOGFONTA lf = {};
  ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(w, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf.lfFaceName;
}

// A thread with a dialog, hooked or not, that pumps until told to end.
struct DialogThread {
  bool hooked;
  std::atomic<HWND> dialog{nullptr};
  std::atomic<bool> end{false};
  std::thread thread;
  explicit DialogThread(bool hook) : hooked(hook) {
    thread = std::thread([this] {
      if (hooked) g_kvxDialogFont.InstallHook(DWORD(-1));
      const std::vector<WORD> t = Template();
      dialog = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr,
                                            &DialogProc, 0);
      while (!end) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      }
      ::DestroyWindow(dialog);
      if (hooked) g_kvxDialogFont.RemoveHook(DWORD(-1));
    });
    while (!dialog) ::Sleep(5);
  }
  ~DialogThread() {
    end = true;
    thread.join();
  }
  std::string Face() const { return FaceOf(::GetDlgItem(dialog, 10)); }
};

TEST(DialogFont, HookedThreadsGetTahomaOthersTheirTemplateFont) {
  ASSERT_TRUE(g_kvxDialogFont.UsesTahoma());
  {
    DialogThread a(true), b(true), plain(false);
    EXPECT_EQ(a.Face(), "Tahoma");
    EXPECT_EQ(b.Face(), "Tahoma");
    EXPECT_EQ(plain.Face(), "MS Sans Serif");
    EXPECT_EQ(g_kvxDialogFont.GetRecordedCount(), 2);
    // Switched back: every recorded dialog of every thread, and no other.
    EXPECT_EQ(g_kvxDialogFont.SetTahoma(FALSE), 2);
    EXPECT_EQ(a.Face(), "MS Sans Serif");
    EXPECT_EQ(b.Face(), "MS Sans Serif");
    // A dialog opened with Tahoma off keeps its font until Tahoma is switched on.
    DialogThread c(true);
    EXPECT_EQ(c.Face(), "MS Sans Serif");
    EXPECT_EQ(g_kvxDialogFont.SetTahoma(TRUE), 3);
    EXPECT_EQ(c.Face(), "Tahoma");
    EXPECT_EQ(plain.Face(), "MS Sans Serif");
  }
  // Each thread took its hook away again; that empties the list.
  EXPECT_EQ(g_kvxDialogFont.GetRecordedCount(), 0);
}

TEST(DialogFont, AHookOnceAThreadAndRemovalForgetsTheDialogs) {
  EXPECT_TRUE(g_kvxDialogFont.InstallHook(DWORD(-1)));
  EXPECT_TRUE(g_kvxDialogFont.InstallHook(::GetCurrentThreadId()));  // already there
  const std::vector<WORD> t = Template();
  HWND dialog = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr, &DialogProc, 0);
  EXPECT_EQ(g_kvxDialogFont.GetRecordedCount(), 1);
  ::DestroyWindow(dialog);
  EXPECT_EQ(g_kvxDialogFont.GetRecordedCount(), 0);
  dialog = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr, &DialogProc, 0);
  g_kvxDialogFont.RemoveHook(DWORD(-1));
  EXPECT_EQ(g_kvxDialogFont.GetRecordedCount(), 0);
  ::DestroyWindow(dialog);
}

// A font of the size in points.
struct PointFont : CFont {
  explicit PointFont(int points, LPCSTR face = "Arial") { CreatePointFont(points * 10, face); }
};

TEST(FontHelper, StepsWithinTheRange) {
  CKvxFontHelper helper;
  HDC screen = ::GetDC(nullptr);
  CDC dc;
  dc.Attach(screen);
  struct Case {
    int from, step, to;
    BOOL ok;
  };
  const Case cases[] = {{12, 1, 13, TRUE}, {30, 1, 32, TRUE}, {47, 1, 51, TRUE}, {118, 1, 118, FALSE},
                        {13, -1, 11, TRUE}, {4, -1, 4, FALSE}, {60, -1, 52, TRUE}};
  for (const Case& c : cases) {
    CFont font;
    LOGFONTA lf = {};
    lf.lfHeight = -::MulDiv(c.from, dc.GetDeviceCaps(LOGPIXELSY), 72);
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    font.CreateFontIndirect(&lf);
    ASSERT_EQ(helper.GetPointSize(font, dc), c.from);
    EXPECT_EQ(helper.ChangeFont(font, c.step, nullptr, 0), c.ok) << c.from;
    EXPECT_EQ(helper.GetPointSize(font, dc), c.to) << c.from;
  }
  dc.Detach();
  ::ReleaseDC(nullptr, screen);
}

TEST(FontHelper, TextsInTheRegistryAndTheProfile) {
  const std::string key = "Software\\ZkTest\\KvxFont" + std::to_string(::GetCurrentProcessId());
  CFont font;
  LOGFONTA lf = {};
  HDC screen = ::GetDC(nullptr);
  lf.lfHeight = -::MulDiv(10, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, screen);
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
  font.CreateFontIndirect(&lf);
  ASSERT_TRUE(CKvxFontHelper::WriteRegistryFont(key.c_str(), "Schrift", font));
  CKvxRegKey reg(HKEY_CURRENT_USER, TRUE);
  ASSERT_TRUE(reg.Open(key.c_str()));
  CString text;
  reg.ReadString("Schrift", text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "Courier New,10,700,1");
  CFont read;
  ASSERT_TRUE(CKvxFontHelper::ReadRegistryFont(key.c_str(), "Schrift", read));
  LOGFONTA got = {};
  read.GetLogFont(&got);
  EXPECT_STREQ(got.lfFaceName, "Courier New");
  EXPECT_EQ(got.lfWeight, FW_BOLD);
  EXPECT_EQ(got.lfItalic, 1);
  EXPECT_EQ(got.lfHeight, lf.lfHeight);

  struct Case {
    const char* text;
    BOOL registry, profile;
  };
  const Case cases[] = {
      {"MS Sans Serif,8,400,0", TRUE, TRUE},   {"Sans-Serif,8,400,0", FALSE, TRUE},  // hyphens: the profile only
      {"Arial,8,400", FALSE, FALSE},           {"", FALSE, FALSE},
      {",8,400,0", FALSE, FALSE},              {"Arial 8 400 0", FALSE, FALSE},
      {"Abcdefghijklmnopqrstuvwxyzabcdefg,8,400,0", FALSE, FALSE},  // more than 31 letters
  };
  CWinApp app("KvxFontTest");
  app.SetRegistryKey(("ZkTest\\KvxFontApp" + std::to_string(::GetCurrentProcessId())).c_str());
  for (const Case& c : cases) {
    reg.WriteString("Fall", c.text);
    app.WriteProfileString("Schriften", "Fall", c.text);
    PointFont keep(12);
    EXPECT_EQ(CKvxFontHelper::ReadRegistryFont(key.c_str(), "Fall", keep), c.registry) << c.text;
    LOGFONTA after = {};
    keep.GetLogFont(&after);
    if (!c.registry) {
      EXPECT_STREQ(after.lfFaceName, "Arial") << c.text;  // unchanged
    }
    PointFont other(12);
    EXPECT_EQ(CKvxFontHelper::ReadProfileFont("Schriften", "Fall", other), c.profile) << c.text;
  }
  ASSERT_TRUE(CKvxFontHelper::WriteProfileFont("Schriften", "Eigen", font));
  EXPECT_STREQ(static_cast<LPCSTR>(app.GetProfileString("Schriften", "Eigen")), "Courier New,10,700,1");
  reg.DeleteKey(HKEY_CURRENT_USER, key.c_str());
  CKvxRegKey(HKEY_CURRENT_USER, TRUE).DeleteKey(HKEY_CURRENT_USER, ("Software\\ZkTest\\KvxFontApp" + std::to_string(::GetCurrentProcessId())).c_str());
}

TEST(FontHelper, TheFontDialogWithinTheRange) {
  CKvxFontHelper helper;
  PointFont font(10);
  zkui::Robot robot;
  robot.Click(IDCANCEL).Start();
  EXPECT_FALSE(helper.ChangeFont(font, 0, nullptr, CF_SCREENFONTS));
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
}

// The plain functions.

TEST(Functions, InitControlsTakesOneRequestACall) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_fRegisteredClasses &= ~(kKvxRegisterChildClass | kKvxInitCommonControls);
  EXPECT_TRUE(KvxInitControls(kKvxRegisterChildClass | kKvxInitCommonControls));
  EXPECT_EQ(state->m_fRegisteredClasses & (kKvxRegisterChildClass | kKvxInitCommonControls), kKvxRegisterChildClass);
  WNDCLASSA wc = {};
  EXPECT_TRUE(::GetClassInfoA(state->m_hCurrentInstanceHandle, "KvxChild", &wc));
  EXPECT_TRUE(KvxInitControls(kKvxInitCommonControls));
  EXPECT_NE(state->m_fRegisteredClasses & kKvxInitCommonControls, 0u);
  EXPECT_FALSE(KvxInitControls(0x1));
}

// Counts the wait's steps by their idle rounds; sets the event in the second one, so that two
// steps of the wait time out and the third sees the event.
class CountingApp : public CWinApp {
 public:
  CountingApp() : CWinApp("Zaehler") {}
  BOOL OnIdle(LONG count) override {
    if (count == 0 && ++rounds == 2 && event) ::SetEvent(event);
    return count < 2;
  }
  int rounds = 0;
  HANDLE event = nullptr;
};

// Counts one tick in the window's user data and stops its timer.
void CALLBACK CountOnce(HWND w, UINT, UINT_PTR id, DWORD) {
  ++*reinterpret_cast<std::atomic<int>*>(::GetWindowLongPtrA(w, GWLP_USERDATA));
  ::KillTimer(w, id);
}

TEST(Functions, WaitWithALiveMessageLoop) {
  CountingApp app;
  AfxGetThreadState()->m_pCurrentWinThread = &app;
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  app.event = event;
  // A message waiting meanwhile is dispatched.
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, nullptr, "Ziel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  std::atomic<int> seen{0};
  ::SetWindowLongPtrA(target.m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  ::SetTimer(target.m_hWnd, 1, 100, &CountOnce);
  EXPECT_EQ(KvxWaitWithMessages(event, TRUE, TRUE), WAIT_OBJECT_0);
  EXPECT_EQ(app.rounds, 2);  // two steps timed out, the third saw the event
  EXPECT_EQ(seen.load(), 1);

  // WM_QUIT ends the wait in the step that finds it and stays in the queue.
  ::ResetEvent(event);
  ::PostQuitMessage(3);
  EXPECT_EQ(KvxWaitWithMessages(event, TRUE, TRUE), WAIT_OBJECT_0);
  EXPECT_EQ(app.rounds, 3);
  EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  MSG msg;
  EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  ::CloseHandle(event);
  target.DestroyWindow();
  AfxGetThreadState()->m_pCurrentWinThread = nullptr;
}

TEST(Functions, SystemErrorTexts) {
  EXPECT_FALSE(KvxGetSystemErrorText(ERROR_FILE_NOT_FOUND).IsEmpty());
  EXPECT_TRUE(KvxGetSystemErrorText(0x2FFFFFFF).IsEmpty());
  zkui::Robot robot;
  robot.Start();
  EXPECT_TRUE(KvxShowSystemError(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(KvxShowSystemError(0x2FFFFFFF));
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, std::string(KvxGetSystemErrorText(ERROR_ACCESS_DENIED)));
}

TEST(Functions, CopyGlobalMemory) {
  HGLOBAL source = ::GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(::GlobalLock(source), "Daten", 5);
  ::GlobalUnlock(source);
  HGLOBAL made = KvxCopyGlobalMemory(nullptr, source);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::memcmp(::GlobalLock(made), "Daten", 5), 0);
  ::GlobalUnlock(made);
  HGLOBAL small = ::GlobalAlloc(GMEM_MOVEABLE, 2);
  EXPECT_EQ(KvxCopyGlobalMemory(small, source), nullptr);
  HGLOBAL large = ::GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_EQ(KvxCopyGlobalMemory(large, source), large);
  for (HGLOBAL h : {source, made, small, large}) ::GlobalFree(h);
}

TEST(Functions, CommonFolder) {
  struct Case {
    std::vector<const char*> paths;
    BOOL ok;
    const char* folder;
  };
  const Case cases[] = {
      {{}, TRUE, ""},
      {{"C:\\Daten\\a.txt", "C:\\Daten\\b.txt"}, TRUE, "C:\\Daten"},
      {{"C:\\Daten\\a.txt", "C:\\Daten\\Eins\\b.txt", "C:\\Daten\\Zwei\\c.txt"}, TRUE, "C:\\Daten"},
      {{"C:\\Daten\\Eins\\b.txt", "C:\\Daten\\a.txt"}, TRUE, "C:\\Daten"},
      {{"C:\\Daten\\Eins\\x\\b.txt", "c:\\daten\\EINS\\y\\a.txt"}, TRUE, "C:\\Daten\\Eins"},
      {{"C:\\Daten\\a.txt", "D:\\Daten\\a.txt"}, FALSE, ""},
      {{"C:\\Eins\\a.txt", "C:\\Zwei\\b.txt"}, TRUE, "C:\\"},
  };
  for (const Case& c : cases) {
    CStringArray paths;
    for (const char* p : c.paths) paths.Add(p);
    CString folder = "alt";
    EXPECT_EQ(KvxGetCommonFolder(paths, folder), c.ok) << (c.paths.empty() ? "" : c.paths[0]);
    EXPECT_STREQ(static_cast<LPCSTR>(folder), c.folder) << (c.paths.empty() ? "" : c.paths[0]);
  }
}

TEST(Functions, InstanceNamesAndSingleInstance) {
  const CString session = KvxMakeInstanceName("Kvx", kKvxInstanceSession);
  ASSERT_EQ(session.GetLength(), 3 + 1 + 16);
  EXPECT_STREQ(static_cast<LPCSTR>(session.Left(4)), "Kvx-");
  EXPECT_EQ(session.Mid(4).SpanIncluding("0123456789abcdef").GetLength(), 16);
  EXPECT_STREQ(static_cast<LPCSTR>(KvxMakeInstanceName("Kvx", 0)), "Kvx");
  EXPECT_STREQ(static_cast<LPCSTR>(KvxMakeInstanceName("Kvx", kKvxInstanceDesktop)), "Kvx-Default");
  char user[64] = {};
  DWORD size = sizeof user;
  ::GetUserNameA(user, &size);
  const CString byUser = KvxMakeInstanceName("Kvx", kKvxInstanceUser);
  EXPECT_EQ(byUser.Right(static_cast<int>(std::strlen(user)) + 1), CString("-") + user);

  const std::string name = "KvxTest" + std::to_string(::GetCurrentProcessId());
  CWnd running;
  ASSERT_TRUE(running.CreateEx(0, nullptr, "L\xe4uft", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  EXPECT_FALSE(KvxCheckSingleInstance(running.m_hWnd, name.c_str(), kKvxInstanceSession));  // the first
  EXPECT_FALSE(KvxCheckSingleInstance(nullptr, name.c_str(), kKvxInstanceSession));  // no window: never another
  EXPECT_FALSE(running.IsWindowVisible());
  EXPECT_TRUE(KvxCheckSingleInstance(running.m_hWnd, name.c_str(), kKvxInstanceSession));
  EXPECT_TRUE(running.IsWindowVisible());
  running.DestroyWindow();
}

TEST(Functions, CaseAndProcedures) {
  CString text = "Gr\xf6\xdf" "e \xe4\xfc";
  KvxToUpper(text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "GR\xd6\xdf" "E \xc4\xdc");
  KvxToLower(text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "gr\xf6\xdf" "e \xe4\xfc");
  HMODULE cache = nullptr;
  FARPROC proc = nullptr;
  HMODULE kernel = KvxLoadProc(&cache, "kernel32.dll", &proc, "GetTickCount", FALSE);
  EXPECT_NE(kernel, nullptr);
  EXPECT_EQ(cache, kernel);
  EXPECT_EQ(reinterpret_cast<void*>(proc), reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTickCount")));
  EXPECT_EQ(KvxLoadProc(&cache, "kernel32.dll", &proc, "GibtEsNicht", FALSE), kernel);
  EXPECT_EQ(proc, nullptr);
  HMODULE none = nullptr;
  EXPECT_EQ(KvxLoadProc(&none, "fehlt-kvx.dll", nullptr, nullptr, FALSE), nullptr);
}

TEST(Functions, HeaderSortArrows) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&icc);
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "Liste", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  HWND list = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, top.m_hWnd,
                                nullptr, nullptr, nullptr);
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 80;
  for (LPCSTR title : {"Name", "Gr\xf6\xdf" "e", "Typ"}) {
    column.pszText = const_cast<LPSTR>(title);
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 10, reinterpret_cast<LPARAM>(&column));
  }
  const int ids[3] = {7, 8, 9};
  auto format = [&](int i) {
    HDITEMA item = {};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    ::SendMessageA(reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMA, i,
                   reinterpret_cast<LPARAM>(&item));
    return item;
  };
  EXPECT_EQ(KvxSetHeaderSortBitmap(list, 8, FALSE, ids), 3);
  EXPECT_EQ(format(1).fmt & (HDF_BITMAP | HDF_BITMAP_ON_RIGHT), HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
  EXPECT_EQ(format(1).hbm, CKvxSysInfo::GetSortUpBitmap());
  EXPECT_EQ(KvxSetHeaderSortBitmap(list, 9, TRUE, ids), 3);
  EXPECT_EQ(format(1).fmt & HDF_BITMAP, 0);
  EXPECT_EQ(format(2).hbm, CKvxSysInfo::GetSortDownBitmap());
  HWND plain = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_ICON | LVS_NOCOLUMNHEADER, 0, 0, 10, 10,
                                 top.m_hWnd, nullptr, nullptr, nullptr);
  (void)plain;
  top.DestroyWindow();
}

TEST(Functions, ToolTipTextIsTheSecondPart) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "Tipps", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  HWND tip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, top.m_hWnd, nullptr, nullptr, nullptr);
  NMTTDISPINFOA a = {};
  a.hdr = {tip, IDS_KVX_TEST_TIP, TTN_NEEDTEXTA};
  LRESULT result = 5;
  EXPECT_TRUE(KvxOnToolTipText(&a.hdr, &result));
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(a.szText, "\xd6" "ffnen");
  NMTTDISPINFOW w = {};
  w.hdr = {tip, IDS_KVX_TEST_TIP, TTN_NEEDTEXTW};
  EXPECT_TRUE(KvxOnToolTipText(&w.hdr, &result));
  EXPECT_EQ(std::wstring(w.szText), L"\u00d6ffnen");
  // A tool given by its window: the window's control id names the string.
  HWND button = ::CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 10, 10, top.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDS_KVX_TEST_TIP)), nullptr, nullptr);
  NMTTDISPINFOA byWindow = {};
  byWindow.hdr = {tip, reinterpret_cast<UINT_PTR>(button), TTN_NEEDTEXTA};
  byWindow.uFlags = TTF_IDISHWND;
  KvxOnToolTipText(&byWindow.hdr, &result);
  EXPECT_STREQ(byWindow.szText, "\xd6" "ffnen");
  top.DestroyWindow();
}

TEST(Functions, CompressedBitmapFromTheSystemsCompressTool) {
  // The resource was packed by the system's compress tool (mscompress) at build time from the
  // library's sort arrow.
  CPalette palette;
  HBITMAP bitmap = KvxLoadCompressedDib(::GetModuleHandleA(nullptr), IDR_KVX_TEST_PACKED, &palette, "RT_COMPFILE");
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm = {};
  ::GetObjectA(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 9);
  EXPECT_EQ(bm.bmHeight, 5);
  EXPECT_NE(palette.m_hObject, nullptr);  // a 16-colour picture brings its palette
  ::DeleteObject(bitmap);
  EXPECT_EQ(KvxLoadCompressedDib(::GetModuleHandleA(nullptr), 4711, nullptr, "RT_COMPFILE"), nullptr);
}

TEST(Functions, SzddStreamsCutOrDamaged) {
  // "aaaa" then a match of 3 back to it.
  const BYTE good[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0, 7, 0, 0, 0,
                       0x0F, 'a', 'b', 'c', 'd', 0xF0, 0xF0};
  std::vector<BYTE> out;
  ASSERT_TRUE(KvxExpandSzdd(good, sizeof good, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabc");
  for (std::size_t cut = 0; cut < sizeof good; ++cut) EXPECT_FALSE(KvxExpandSzdd(good, cut, out)) << cut;
  BYTE wrong[sizeof good];
  std::memcpy(wrong, good, sizeof good);
  wrong[3] = 'X';
  EXPECT_FALSE(KvxExpandSzdd(wrong, sizeof wrong, out));
}

TEST(Functions, DibPalettes) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[16];
  } info = {};
  info.h.biSize = sizeof info.h;
  info.h.biBitCount = 4;
  info.colors[3] = {10, 20, 30, 0};
  int count = 0;
  HPALETTE palette = KvxCreateDibPalette(&info.h, &count);
  EXPECT_EQ(count, 16);
  PALETTEENTRY entry = {};
  ::GetPaletteEntries(palette, 3, 1, &entry);
  EXPECT_EQ(entry.peRed, 30);
  EXPECT_EQ(entry.peBlue, 10);
  ::DeleteObject(palette);
  info.h.biBitCount = 24;
  palette = KvxCreateDibPalette(&info.h, &count);
  EXPECT_EQ(count, 0);
  EXPECT_NE(palette, nullptr);  // the halftone palette
  ::DeleteObject(palette);
}

// The gradient progress bar.

TEST(GradientProgress, EndsFaceAndRepaints) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "Fortschritt", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr));
  HWND bar = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 256, 20, top.m_hWnd, nullptr,
                               nullptr, nullptr);
  EXPECT_FALSE(TvoAttachGradientProgressEx(nullptr, 0, 0, 0, FALSE));
  ASSERT_TRUE(TvoAttachGradientProgressEx(bar, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0), FALSE));
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // At the minimum only the face colour.
  zkui::Picture p = zkui::Picture::OfClient(bar);
  EXPECT_EQ(p.Count(face, RECT{0, 0, 256, 20}), 256 * 20);
  EXPECT_EQ(::SendMessageA(bar, PBM_SETPOS, 100, 0), 0);
  p = zkui::Picture::OfClient(bar);
  EXPECT_EQ(p.Pixel(0, 10), RGB(255, 0, 0));
  const COLORREF last = p.Pixel(255, 10);
  EXPECT_GE(GetBValue(last), 250);
  EXPECT_LE(GetRValue(last), 5);
  // Half way: the gradient up to the middle, the face colour behind it.
  ::SendMessageA(bar, PBM_SETPOS, 50, 0);
  p = zkui::Picture::OfClient(bar);
  EXPECT_EQ(p.Pixel(200, 10), face);
  EXPECT_NE(p.Pixel(100, 10), face);
  // The same position twice: the second reaches neither the control nor the screen.
  ::UpdateWindow(bar);
  EXPECT_EQ(::SendMessageA(bar, PBM_SETPOS, 50, 0), 0);
  RECT dirty = {};
  EXPECT_FALSE(::GetUpdateRect(bar, &dirty, FALSE));
  // New colours, equal ones: one colour.
  ::SendMessageA(bar, WM_CLEAR, RGB(0, 128, 0), RGB(0, 128, 0));
  ::SendMessageA(bar, PBM_SETPOS, 100, 0);
  p = zkui::Picture::OfClient(bar);
  EXPECT_EQ(p.Count(RGB(0, 128, 0), RECT{0, 0, 256, 20}), 256 * 20);
  top.DestroyWindow();
}

TEST(GradientProgress, PercentTextFromTheSharedColours) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "Fortschritt", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr));
  HWND bar = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, top.m_hWnd, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(TvoAttachGradientProgressEx(bar, RGB(255, 255, 0), RGB(255, 128, 0), RGB(0, 0, 1), TRUE));
  ::SendMessageA(bar, PBM_SETPOS, 60, 0);
  const zkui::Picture p = zkui::Picture::OfClient(bar);
  EXPECT_GT(p.Count(RGB(0, 0, 1), RECT{70, 0, 130, 20}), 5);  // "60%" in the middle
  HWND plain = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 30, 200, 20, top.m_hWnd, nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(TvoAttachGradientProgress(plain));
  ::SendMessageA(plain, PBM_SETPOS, 100, 0);
  EXPECT_EQ(zkui::Picture::OfClient(plain).Pixel(0, 5), RGB(0xFF, 0xFF, 0x80));  // "ProgressStart" 0x80FFFF
  top.DestroyWindow();
}

// The dialog helpers.

TEST(DialogHelpers, SwapAndWheelLines) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "Dialog", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr));
  HWND a = ::CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 22, top.m_hWnd,
                             reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND b = ::CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 150, 60, 80, 30, top.m_hWnd,
                             reinterpret_cast<HMENU>(2), nullptr, nullptr);
  auto place = [&](HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, top.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  const auto ra = place(a), rb = place(b);
  EXPECT_FALSE(TvoSwapDlgItems(top.m_hWnd, 1, 3));
  EXPECT_EQ(place(a), ra);
  EXPECT_TRUE(TvoSwapDlgItems(top.m_hWnd, 1, 2));
  EXPECT_EQ(place(a), rb);
  EXPECT_EQ(place(b), ra);
  EXPECT_TRUE(TvoSwapDlgItems(top.m_hWnd, 1, 2));  // and back, sizes and all
  EXPECT_EQ(place(a), ra);

  UINT wanted = 3;
  ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &wanted, 0);
  EXPECT_EQ(TvoGetMouseScrollLines(TRUE), wanted);
  EXPECT_EQ(TvoGetMouseScrollLines(FALSE), wanted);
  top.DestroyWindow();
}

}  // namespace
