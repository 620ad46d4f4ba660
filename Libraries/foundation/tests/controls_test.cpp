// The library's window services and controls against a real Win32 (Wine): the subclass
// chain, tool bar placement, bitmaps in system colours, the context-help popup and shortened
// paths; the bit, hex and numeric edits typed into as a person would; the tray hook and the
// scroll tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kvx30Resources.h"
#include "KvxFilterEdits.h"
#include "KvxFunctions.h"
#include "KvxResourceGuard.h"
#include "KvxSubclassWnd.h"
#include "KvxTray.h"
#include "TvoUtil.h"
#include "controls_test_ids.h"
#include "ui_harness.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

// The test program is the library's resource module.
class Library : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr))); }
};
const auto* const g_library = ::testing::AddGlobalTestEnvironment(new Library);

// A plain window whose own procedure records the messages it gets.
std::vector<UINT>* g_own = nullptr;
LRESULT CALLBACK OwnProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (g_own && m >= WM_APP) g_own->push_back(m);
  if (g_own && m == WM_NCDESTROY) g_own->push_back(m);
  if (g_own && m == WM_SYSCOMMAND) g_own->push_back(m);
  return ::DefWindowProcA(w, m, wp, lp);
}

HWND PlainWindow(const char* title = "Testfenster") {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &OwnProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZkPlain";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassA(&wc);
    registered = true;
  }
  return ::CreateWindowExA(0, "ZkPlain", title, WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

class CRecordingHook : public CKvxSubclassWnd {
 public:
  CRecordingHook(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_APP) log_.push_back(name_);
    if (message == WM_APP + 1) return 42;  // taken here
    return CKvxSubclassWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(SubclassChain, NewestFirstThenTheWindowsOwnProcedure) {
  std::vector<UINT> own;
  g_own = &own;
  std::vector<std::string> log;
  HWND w = PlainWindow();
  ASSERT_NE(w, nullptr);
  const LONG_PTR original = ::GetWindowLongPtrA(w, GWLP_WNDPROC);
  CRecordingHook older(log, "alt"), newer(log, "neu");
  older.HookWindow(w);
  newer.HookWindow(w);
  ::SendMessageA(w, WM_APP, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"neu", "alt"}));
  EXPECT_EQ(own, (std::vector<UINT>{WM_APP}));
  EXPECT_EQ(::SendMessageA(w, WM_APP + 1, 0, 0), 42);  // the newer takes it: no one else sees it
  EXPECT_EQ(own.size(), 1u);

  // The older leaves: the window stays subclassed, the newer passes straight to the window.
  older.HookWindow(nullptr);
  EXPECT_FALSE(older.IsHooked());
  EXPECT_NE(::GetWindowLongPtrA(w, GWLP_WNDPROC), original);
  log.clear();
  ::SendMessageA(w, WM_APP + 2, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"neu"}));
  newer.HookWindow(nullptr);
  EXPECT_EQ(::GetWindowLongPtrA(w, GWLP_WNDPROC), original);
  ::SendMessageA(w, WM_APP + 3, 0, 0);
  EXPECT_EQ(own, (std::vector<UINT>{WM_APP, WM_APP + 2, WM_APP + 3}));

  // Hooks that come back go to the same own procedure; destroying the window unhooks them all.
  older.HookWindow(w);
  newer.HookWindow(w);
  ::DestroyWindow(w);
  EXPECT_FALSE(older.IsHooked());
  EXPECT_FALSE(newer.IsHooked());
  EXPECT_EQ(own.back(), static_cast<UINT>(WM_NCDESTROY));
  g_own = nullptr;
}

TEST(ToolBarPlacement, EveryPositionBesideTheControl) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "Platzierung", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr));
  CWnd control;
  ASSERT_TRUE(control.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 150, 300, 170), &parent, 7));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&parent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, 101));
  {
    CKvxResourceGuard guard;
    ASSERT_TRUE(bar.LoadToolBar(IDR_KVX_BROWSE_BAR));
  }
  bar.SetBorders(2, 3, 4, 5);  // left, top, right, bottom
  const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
  ASSERT_GT(size.cx, 0);
  const int L = 200, T = 150, R = 300, B = 170, cx = size.cx, cy = size.cy;
  struct Case {
    int position;
    int x, y;          // with the gaps
    int xFlush, yFlush;
  };
  const std::vector<Case> cases = {
      {0, L - 2, T - cy + 3, L - 2, T - cy},
      {1, L + (R - L - cx) / 2, T - cy + 3, L + (R - L - cx) / 2, T - cy},
      {2, R + 4 - cx, T - cy + 3, R + 4 - cx, T - cy},
      {3, L - 2, B - 5, L - 2, B},
      {4, L + (R - L - cx) / 2, B - 5, L + (R - L - cx) / 2, B},
      {5, R + 4 - cx, B - 5, R + 4 - cx, B},
      {6, L - cx + 2, T - 3, L - cx, T - 3},
      {7, L - cx + 2, T + (B - T - cy) / 2, L - cx, T + (B - T - cy) / 2},
      {8, L - cx + 2, B + 5 - cy, L - cx, B + 5 - cy},
      {9, R - 4, T - 3, R, T - 3},
      {10, R - 4, T + (B - T - cy) / 2, R, T + (B - T - cy) / 2},
      {11, R - 4, B + 5 - cy, R, B + 5 - cy},
  };
  auto placed = [&] {
    CRect r;
    bar.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
  };
  for (const Case& c : cases) {
    for (BOOL flush : {FALSE, TRUE}) {
      KvxPlaceToolBar(&bar, &control, c.position, flush);
      const CRect r = placed();
      EXPECT_EQ(r.left, flush ? c.xFlush : c.x) << "position " << c.position << " flush " << flush;
      EXPECT_EQ(r.top, flush ? c.yFlush : c.y) << "position " << c.position << " flush " << flush;
      EXPECT_EQ(r.Size(), size);
    }
  }
  EXPECT_TRUE(bar.GetBarStyle() & CBRS_ORIENT_HORZ);
  const CRect before = placed();
  KvxPlaceToolBar(&bar, &control, 12, FALSE);  // no such place: the bar stays
  EXPECT_EQ(placed(), before);
  parent.DestroyWindow();
}

TEST(GlobalFunctions, CbtHookRemovedAndSysColorBitmaps) {
  CWnd waiting;
  AfxHookWindowCreate(&waiting);
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  ASSERT_NE(ts->m_hHookOldCbtFilter, nullptr);
  KvxRemoveCbtHook();
  EXPECT_EQ(ts->m_hHookOldCbtFilter, nullptr);
  EXPECT_EQ(ts->m_pWndInit, &waiting);  // the object still waits for its window
  ts->m_pWndInit = nullptr;
  KvxRemoveCbtHook();  // nothing held: nothing happens

  HBITMAP bitmap = KvxLoadSysColorBitmap(KvxGetResourceModule(), MAKEINTRESOURCEA(IDB_KVX_ELB_NEW), FALSE);
  ASSERT_NE(bitmap, nullptr);
  const zkui::Picture p = zkui::Picture::Draw(10, 10, [&](HDC dc) {
    HDC from = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(from, bitmap);
    ::BitBlt(dc, 0, 0, 10, 10, from, 0, 0, SRCCOPY);
    ::SelectObject(from, old);
    ::DeleteDC(from);
  });
  EXPECT_EQ(p.Pixel(0, 0), ::GetSysColor(COLOR_BTNFACE));       // light grey in the file
  EXPECT_EQ(p.Pixel(1, 1), ::GetSysColor(COLOR_BTNTEXT));       // black
  EXPECT_EQ(p.Pixel(3, 2), ::GetSysColor(COLOR_BTNHIGHLIGHT));  // white
  ::DeleteObject(bitmap);
  EXPECT_EQ(KvxLoadSysColorBitmap(KvxGetResourceModule(), MAKEINTRESOURCEA(4711), FALSE), nullptr);
}

HWND FindHelpPopup() { return ::FindWindowA("Tvo_ContextHelpWnd", nullptr); }

TEST(ContextHelp, PopupAtTheCursorClosedByAKey) {
  HWND owner = PlainWindow("Hilfe");
  ::ShowWindow(owner, SW_SHOW);
  CWnd* wnd = CWnd::FromHandle(owner);
  KvxContextHelp(wnd, 0, FALSE);
  KvxContextHelp(wnd, static_cast<UINT>(-1), FALSE);
  EXPECT_EQ(FindHelpPopup(), nullptr);
  ::SetCursorPos(300, 200);
  {
    CKvxResourceGuard guard;  // the help text is one of the library's strings
    KvxContextHelp(wnd, IDS_KVX_HELP_CANCEL, FALSE);
  }
  HWND popup = FindHelpPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(::GetWindow(popup, GW_OWNER), owner);
  // Its size: the text wrapped at 300 pixels plus 28 each way, 20 pixels below the cursor.
  CString text;
  {
    CKvxResourceGuard guard;
    text.LoadString(IDS_KVX_HELP_CANCEL);
  }
  RECT measure = {0, 0, 300, 0};
  HDC dc = ::GetDC(popup);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(popup, dc);
  RECT r;
  ::GetWindowRect(popup, &r);
  POINT cursor;
  ::GetCursorPos(&cursor);
  EXPECT_EQ(r.right - r.left, measure.right + 28);
  EXPECT_EQ(r.bottom - r.top, measure.bottom + 28);
  EXPECT_EQ(r.top, cursor.y + 20);
  EXPECT_EQ(r.left, cursor.x - (measure.right + 28) / 2);
  // The box in the tooltip colour, framed in the dark shadow.
  const zkui::Picture p = zkui::Picture::OfClient(popup);
  EXPECT_EQ(p.Pixel(0, 0), ::GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(p.Pixel(1, 1), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p.Pixel(4, 4), ::GetSysColor(COLOR_INFOBK));
  ::SendMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(::IsWindow(popup));
  // A click closes it too.
  {
    CKvxResourceGuard guard;
    KvxContextHelp(wnd, IDS_KVX_HELP_OK, FALSE);
  }
  popup = FindHelpPopup();
  ASSERT_NE(popup, nullptr);
  ::SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(::IsWindow(popup));
  ::DestroyWindow(owner);
}

TEST(CompactPath, ShortenedInTheMiddleToTheControlsWidth) {
  HWND owner = PlainWindow("Pfad");
  HWND label = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 150, 16, owner, reinterpret_cast<HMENU>(5),
                                 nullptr, nullptr);
  ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const char* path = "C:\\Dokumente und Einstellungen\\Benutzer\\Eigene Dateien\\Briefe\\Anfrage.txt";
  TvoSetDlgItemCompactPath(owner, 5, path);
  char text[MAX_PATH] = {};
  ::GetWindowTextA(label, text, sizeof text);
  const std::string shown = text;
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 11), "Anfrage.txt") << shown;
  EXPECT_EQ(shown.substr(0, 3), "C:\\") << shown;
  HDC dc = ::GetDC(label);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent;
  ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  EXPECT_LE(extent.cx, 150);
  TvoSetDlgItemCompactPath(owner, 5, "C:\\kurz.txt");  // fits: unchanged
  ::GetWindowTextA(label, text, sizeof text);
  EXPECT_STREQ(text, "C:\\kurz.txt");
  ::DestroyWindow(owner);
}

// The edits in a dialog, with the validation of their texts.
class CEditsDlg : public CDialog {
 public:
  CEditsDlg() : CDialog(IDD_TEST_EDITS), m_number(1, 100, "%d", 3) {}
  CKvxHexEdit m_hex, m_words;
  CKvxBinaryEdit m_bits;
  CKvxNumEdit m_number;
  CString m_strHex, m_strWords, m_strBits;
  int range = 0;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_number.AttachUpDown(m_hWnd, IDC_TEST_SPIN);
    range = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_TEST_SPIN, UDM_GETRANGE, 0, 0));
    return TRUE;
  }
  // The control holding the focus as each OK returns, read before any other message runs: a
  // window of another program taking the foreground later takes the thread's focus with it.
  std::vector<int> focusAfterOk;
  void OnOK() override {
    CDialog::OnOK();
    HWND focus = ::GetFocus();
    focusAfterOk.push_back(focus && ::IsChild(m_hWnd, focus) ? ::GetDlgCtrlID(focus) : 0);
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_TEST_HEX, m_hex);
    DDX_Control(dx, IDC_TEST_WORDS, m_words);
    DDX_Control(dx, IDC_TEST_BITS, m_bits);
    DDX_Control(dx, IDC_TEST_NUMBER, m_number);
    DDX_Text(dx, IDC_TEST_HEX, m_strHex);
    CKvxHexEdit::DDV_HexBytes(dx, m_strHex);
    DDX_Text(dx, IDC_TEST_WORDS, m_strWords);
    CKvxHexEdit::DDV_HexWords(dx, m_strWords);
    DDX_Text(dx, IDC_TEST_BITS, m_strBits);
    CKvxBinaryEdit::DDV_BinaryBytes(dx, m_strBits);
  }
};

const char kHexBytes[] =
    "Sie m\xfcssen vollst\xe4ndige Bytewerte angeben. Ein Byte besteht aus jeweils 2 Zeichen. Eine g\xfcltige "
    "Eingabe w\xe4re z.B. '0F'.";
const char kWords[] =
    "Sie m\xfcssen vollst\xe4ndige Word-Werte angeben. Ein Word besteht aus jeweils 4 Zeichen. Eine g\xfcltige "
    "Eingabe w\xe4re z.B. '0FAC'.";
const char kBitBytes[] =
    "Sie m\xfcssen vollst\xe4ndige Byte-Werte angeben. Ein Byte besteht aus jeweils 8 Zeichen. Eine g\xfcltige "
    "Eingabe w\xe4re z.B. '01010101'.";

TEST(FilterEdits, TypedCharactersValidationAndRange) {
  CEditsDlg dlg;
  std::string hexShown, bitsShown;
  std::vector<std::string> numbers;
  HWND hexEdit = nullptr;
  zkui::Robot robot;
  robot.WaitFor(IDC_TEST_HEX);
  robot.Type(IDC_TEST_HEX, "a1gx2");  // lower case shown upper; g and x dropped
  robot.Type(IDC_TEST_WORDS, "0fac");
  robot.Type(IDC_TEST_BITS, "1021 0110 1111");  // 2 and the blanks dropped
  robot.Then([&](HWND w) {
    hexShown = zkui::Robot::ItemText(w, IDC_TEST_HEX);
    bitsShown = zkui::Robot::ItemText(w, IDC_TEST_BITS);
    hexEdit = ::GetDlgItem(w, IDC_TEST_HEX);
    return true;
  });
  // The number brought into its range when it loses the focus.
  for (const char* typed : {"500", "0", "42"}) {
    robot.Type(IDC_TEST_NUMBER, typed);
    robot.Then([&](HWND w) {
      ::SetFocus(::GetDlgItem(w, IDC_TEST_HEX));
      numbers.push_back(zkui::Robot::ItemText(w, IDC_TEST_NUMBER));
      return true;
    });
  }
  robot.Click(IDOK);  // three hex characters: refused, the focus back on the field
  robot.Type(IDC_TEST_HEX, "A12F");
  robot.Click(IDOK);  // eleven bits: refused
  robot.Type(IDC_TEST_BITS, "0110111100000001").Click(IDOK);
  robot.Start();
  EXPECT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(hexShown, "A12");
  EXPECT_EQ(bitsShown, "10101101111");
  EXPECT_EQ(numbers, (std::vector<std::string>{"100", "1", "42"}));
  // Each refusal puts the focus back on the field refused.
  ASSERT_EQ(dlg.focusAfterOk.size(), 3u);
  EXPECT_EQ(dlg.focusAfterOk[0], IDC_TEST_HEX);
  EXPECT_EQ(dlg.focusAfterOk[1], IDC_TEST_BITS);
  ASSERT_EQ(robot.Boxes().size(), 2u);
  EXPECT_EQ(robot.Boxes()[0].text, kHexBytes);
  EXPECT_EQ(robot.Boxes()[1].text, kBitBytes);
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.m_strHex), "A12F");
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.m_strWords), "0FAC");
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.m_strBits), "0110111100000001");
  EXPECT_EQ(LOWORD(dlg.range), 100);  // the upper limit in the low word
  EXPECT_EQ(HIWORD(dlg.range), 1);
  (void)kWords;
}

TEST(FilterEdits, ValidationPassesEmptyAndWholeUnitsAndFailsOthers) {
  struct Case {
    void (*check)(CDataExchange*, CString);
    const char* text;
    bool fails;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&CKvxHexEdit::DDV_HexBytes, "", false, nullptr},
      {&CKvxHexEdit::DDV_HexBytes, "0F0F", false, nullptr},
      {&CKvxHexEdit::DDV_HexBytes, "0F0", true, kHexBytes},
      {&CKvxHexEdit::DDV_HexWords, "0FAC0F", true, kWords},
      {&CKvxHexEdit::DDV_HexWords, "0FAC0FAC", false, nullptr},
      {&CKvxHexEdit::DDV_HexDWords, "0FACFFDD", false, nullptr},
      {&CKvxHexEdit::DDV_HexDWords, "0FAC", true,
       "Sie m\xfcssen vollst\xe4ndige DWord-Werte angeben. Ein DWord besteht aus jeweils 8 Zeichen. Eine g\xfcltige "
       "Eingabe w\xe4re z.B. '0FACFFDD'."},
      {&CKvxBinaryEdit::DDV_BinaryBytes, "0101010", true, kBitBytes},
  };
  HWND owner = PlainWindow("Pr\xfc" "fung");
  CWnd* wnd = CWnd::FromHandle(owner);
  for (const Case& c : cases) {
    zkui::Robot robot;
    robot.Start();
    bool failed = false;
    try {
      CDataExchange save(wnd, TRUE);
      c.check(&save, c.text);
    } catch (CUserException* e) {
      e->Delete();
      failed = true;
    }
    EXPECT_EQ(failed, c.fails) << c.text;
    ASSERT_EQ(robot.Boxes().size(), c.fails ? 1u : 0u) << c.text;
    if (c.fails) {
      EXPECT_EQ(robot.Boxes()[0].text, c.message);
    }
    // Loading never checks.
    CDataExchange load(wnd, FALSE);
    c.check(&load, c.text);
  }
  ::DestroyWindow(owner);
}

TEST(FilterEdits, NumberFormatAndUpDownPosition) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "Zahl", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CKvxNumEdit number(0, 5000, "%04d", 4);
  ASSERT_TRUE(number.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 100, 30), &parent, 20));
  HWND spin = ::CreateWindowExA(0, UPDOWN_CLASSA, nullptr, WS_CHILD | WS_VISIBLE, 100, 10, 16, 20, parent.m_hWnd,
                                reinterpret_cast<HMENU>(21), nullptr, nullptr);
  ASSERT_NE(spin, nullptr);
  number.AttachUpDown(parent.m_hWnd, 21);
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageA(spin, UDM_GETBUDDY, 0, 0)), number.m_hWnd);
  number.SetWindowText("42");
  CString text;
  number.GetWindowText(text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "0042");
  EXPECT_STREQ(static_cast<LPCSTR>(number.m_strLast), "0042");
  number.SetUpDownPos(17);
  EXPECT_EQ(LOWORD(number.GetUpDownPos()), 17);
  number.SetWindowText("zwölf");  // no number: 0
  number.GetWindowText(text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "0000");
  parent.DestroyWindow();
}

// The notification area of the test: a task bar with its notify window that records the
// icons it is sent.
std::vector<DWORD>* g_trayMessages = nullptr;
LRESULT CALLBACK TrayProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COPYDATA && g_trayMessages) {
    g_trayMessages->push_back(static_cast<DWORD>(reinterpret_cast<COPYDATASTRUCT*>(lp)->dwData));
    return TRUE;
  }
  return ::DefWindowProcA(w, m, wp, lp);
}

HWND FakeWindow(const char* cls, HWND parent, const RECT& r) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &TrayProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = cls;
  ::RegisterClassA(&wc);
  return ::CreateWindowExA(0, cls, "", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
}

TEST(TrayIcon, MinimizeHidesBehindTheIconAndAClickRestores) {
  std::vector<UINT> own;
  g_own = &own;
  std::vector<DWORD> icons;
  g_trayMessages = &icons;
  HWND tray = FakeWindow("Shell_TrayWnd", nullptr, {0, 700, 1024, 740});
  HWND notify = FakeWindow("TrayNotifyWnd", tray, {900, 5, 1020, 35});
  ASSERT_NE(notify, nullptr);
  CRect expected;
  ::GetWindowRect(notify, &expected);
  EXPECT_EQ(KvxTrayRect(), expected);

  HWND w = PlainWindow("Fenster mit Symbol");
  ::ShowWindow(w, SW_SHOW);
  CKvxTrayIcon icon(::GetModuleHandleA(nullptr), IDI_TEST_TRAY, "Kvx-Host \x96 Stellvertreter");
  icon.HookWindow(w);
  // Only SC_MINIMIZE itself: another command reaches the window's own handling.
  ::SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE | 0x0002, 0);
  EXPECT_EQ(own, (std::vector<UINT>{WM_SYSCOMMAND}));
  ::ShowWindow(w, SW_RESTORE);
  ::ShowWindow(w, SW_SHOW);
  EXPECT_EQ(::SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0), 1);
  EXPECT_EQ(own.size(), 1u);  // taken by the hook
  EXPECT_FALSE(::IsWindowVisible(w));
  EXPECT_TRUE(icon.m_bHidden);
  // A double click: the first button-up restores.
  ::SendMessageA(w, WM_USER, 0, WM_LBUTTONDOWN);
  EXPECT_FALSE(::IsWindowVisible(w));
  EXPECT_EQ(::SendMessageA(w, WM_USER, 0, WM_LBUTTONUP), 1);
  EXPECT_TRUE(::IsWindowVisible(w));
  EXPECT_FALSE(icon.m_bHidden);
  ::SendMessageA(w, WM_USER, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(::IsWindowVisible(w));
  EXPECT_EQ(icons, (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
  icon.HookWindow(nullptr);
  ::DestroyWindow(w);

  // Without the notify window: the task bar's corner; without a task bar: the work area's.
  ::DestroyWindow(notify);
  CRect bar;
  ::GetWindowRect(tray, &bar);
  EXPECT_EQ(KvxTrayRect(), CRect(bar.right - 150, bar.bottom - 30, bar.right, bar.bottom));
  ::DestroyWindow(tray);
  CRect work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(KvxTrayRect(), CRect(work.right - 150, work.bottom - 30, work.right, work.bottom));
  g_trayMessages = nullptr;
  g_own = nullptr;
}

TEST(ScrollTip, PageNumberBesideTheCursorAtTheParentsRightEdge) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "Liste", WS_OVERLAPPEDWINDOW, 100, 100, 500, 400, nullptr, nullptr));
  parent.ShowWindow(SW_SHOW);
  CKvxScrollTip tip;
  ASSERT_TRUE(tip.Create(&parent));
  EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), parent.m_hWnd);  // above its parent, as its owner
  EXPECT_FALSE(tip.IsWindowVisible());
  ::SetCursorPos(250, 300);
  POINT cursor;
  ::GetCursorPos(&cursor);
  tip.ShowPage(12);
  EXPECT_STREQ(static_cast<LPCSTR>(tip.m_strText), "Seite 12");
  EXPECT_TRUE(tip.IsWindowVisible());
  CRect client;
  parent.GetClientRect(&client);
  parent.ClientToScreen(&client);
  CRect r;
  tip.GetWindowRect(&r);
  EXPECT_EQ(r.right, client.right - 30);
  EXPECT_EQ(r.top, cursor.y - 10);
  const zkui::Picture p = zkui::Picture::OfClient(tip.m_hWnd);
  EXPECT_EQ(p.Pixel(1, 1), ::GetSysColor(COLOR_INFOBK));
  EXPECT_GT(p.Count(::GetSysColor(COLOR_INFOTEXT), CRect(0, 0, p.Width(), p.Height())), 10);
  tip.Hide();
  EXPECT_FALSE(tip.IsWindowVisible());
  CKvxScrollTip lonely;
  ASSERT_TRUE(lonely.Create(nullptr));
  lonely.ShowPage(3);  // no parent: nothing shown
  EXPECT_FALSE(lonely.IsWindowVisible());
  lonely.DestroyWindow();
  tip.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
