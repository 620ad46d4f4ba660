// The framework's windows under a real Win32: message maps and reflection, dialogs with data
// exchange driven as a person would, wizards, drawing into memory bitmaps, worker threads
// behind a modal dialog and message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/framework.h"
#include "ui_harness.h"
#include "window_test_ids.h"

namespace {

constexpr UINT WM_TEST_APP = WM_APP + 1;
constexpr UINT WM_TEST_OTHER = WM_APP + 2;
constexpr UINT NM_TEST_NOTIFY = 0x7F00;
UINT g_registered = ::RegisterWindowMessageA("zkfw.test.registered");

// A window whose message map records what reached it.
class CRecordWnd : public CWnd {
 public:
  std::vector<std::string> log;
  void OnSize(UINT, int cx, int cy) { log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  LRESULT OnApp(WPARAM w, LPARAM) {
    log.push_back("app " + std::to_string(w));
    return 7;
  }
  LRESULT OnOther(WPARAM, LPARAM) {
    log.push_back("other");
    return 0;
  }
  LRESULT OnRegistered(WPARAM, LPARAM) {
    log.push_back("registered");
    return 0;
  }
  void OnMenuCommand() { log.push_back("command"); }
  void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
  void OnChildClicked() { log.push_back("parent saw click"); }
  void OnChildNotify(NMHDR*, LRESULT* result) {
    log.push_back("parent saw notify");
    *result = 5;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecordWnd, CWnd)
  ON_WM_SIZE()
  ON_MESSAGE(WM_TEST_APP, OnApp)
  ON_MESSAGE(WM_TEST_OTHER, OnOther)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_COMMAND(500, OnMenuCommand)
  ON_COMMAND_RANGE(600, 610, OnRange)
  ON_BN_CLICKED(10, OnChildClicked)
  ON_BN_CLICKED(11, OnChildClicked)
  ON_NOTIFY(NM_TEST_NOTIFY, 10, OnChildNotify)
  ON_NOTIFY(NM_TEST_NOTIFY, 11, OnChildNotify)
END_MESSAGE_MAP()

// A derived window: its own entry comes first, the base's entries still answer the rest.
class CDerivedWnd : public CRecordWnd {
 public:
  LRESULT OnAppDerived(WPARAM w, LPARAM) {
    log.push_back("derived app " + std::to_string(w));
    return 9;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordWnd)
  ON_MESSAGE(WM_TEST_APP, OnAppDerived)
END_MESSAGE_MAP()

// A button that takes its own click (reflected) and a notification.
class CSelfButton : public CButton {
 public:
  std::vector<std::string>* log = nullptr;
  void OnClicked() { log->push_back("button took click"); }
  void OnNotifyReflect(NMHDR*, LRESULT* result) {
    log->push_back("button took notify");
    *result = 3;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_NOTIFY_REFLECT(NM_TEST_NOTIFY, OnNotifyReflect)
END_MESSAGE_MAP()

// A button that looks at its click and lets the parent see it too.
class CPeekButton : public CButton {
 public:
  std::vector<std::string>* log = nullptr;
  BOOL OnClicked() {
    log->push_back("button peeked");
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPeekButton, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

template <class W>
bool MakeTop(W& wnd) {
  return wnd.CreateEx(0, nullptr, "Test", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr) != FALSE;
}

TEST(MessageMaps, DispatchByTableAndBaseChain) {
  CDerivedWnd wnd;
  ASSERT_TRUE(MakeTop(wnd));
  wnd.log.clear();
  EXPECT_EQ(wnd.SendMessage(WM_TEST_APP, 4), 9);
  EXPECT_EQ(wnd.SendMessage(WM_TEST_OTHER), 0);
  wnd.SendMessage(g_registered);
  wnd.SendMessage(WM_COMMAND, 500, 0);
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(605, 1), 0);  // an accelerator
  wnd.SendMessage(WM_COMMAND, 611, 0);                 // outside the range: nobody
  wnd.MoveWindow(0, 0, 320, 240);
  ASSERT_GE(wnd.log.size(), 5u);
  EXPECT_EQ(wnd.log[0], "derived app 4");
  EXPECT_EQ(wnd.log[1], "other");
  EXPECT_EQ(wnd.log[2], "registered");
  EXPECT_EQ(wnd.log[3], "command");
  EXPECT_EQ(wnd.log[4], "range 605");
  EXPECT_NE(std::find_if(wnd.log.begin(), wnd.log.end(), [](const std::string& s) { return s.rfind("size", 0) == 0; }),
            wnd.log.end());
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST(MessageMaps, NotificationsAreReflectedToTheControl) {
  CRecordWnd parent;
  ASSERT_TRUE(MakeTop(parent));
  CSelfButton self;
  CPeekButton peek;
  self.log = peek.log = &parent.log;
  ASSERT_TRUE(self.Create("Selbst", WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 80, 30), &parent, 10));
  ASSERT_TRUE(peek.Create("Auch", WS_VISIBLE | BS_PUSHBUTTON, CRect(90, 5, 160, 30), &parent, 11));
  parent.log.clear();
  self.SendMessage(BM_CLICK);
  peek.SendMessage(BM_CLICK);
  NMHDR hdr = {self.m_hWnd, 10, NM_TEST_NOTIFY};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&hdr)), 3);
  NMHDR other = {peek.m_hWnd, 11, NM_TEST_NOTIFY};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&other)), 5);
  EXPECT_EQ(parent.log, (std::vector<std::string>{"button took click", "button peeked", "parent saw click",
                                                   "button took notify", "parent saw notify"}));
  parent.DestroyWindow();
}

// An owner-drawn static that paints itself red (WM_DRAWITEM reflected from its dialog).
class CRedStatic : public CStatic {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) {
    CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(200, 0, 0));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRedStatic, CStatic)
  ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

// The name dialog: a text of at most 8 characters, a number from 1 to 99, a check box.
class CNameDlg : public CDialog {
 public:
  CNameDlg() : CDialog(IDD_NAME) {}
  CRedStatic m_red;
  CString m_name = "Neu";
  int m_number = 5;
  int m_flag = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_NAME, m_name);
    DDV_MaxChars(dx, m_name, 8);
    DDX_Text(dx, IDC_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 1, 99);
    DDX_Check(dx, IDC_FLAG, m_flag);
    DDX_Control(dx, IDC_BLACK, m_red);
  }
};

TEST(Dialogs, DataExchangeDrivenByHand) {
  struct Case {
    const char* what;
    const char* name;
    const char* number;
    bool check;
    int button;
    INT_PTR result;
    const char* wantName;
    int wantNumber;
    int wantFlag;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {"typed and OK", "Briefe", "12", true, IDOK, IDOK, "Briefe", 12, 1, {}},
      {"cancelled", "Briefe", "12", true, IDCANCEL, IDCANCEL, "Neu", 5, 0, {}},
      {"text cut at its limit", "Urlaubsbilder", "1", false, IDOK, IDOK, "Urlaubsb", 1, 0, {}},
      {"no number", "A", "zwei", false, IDOK, IDOK, "A", 42, 0, {"Geben Sie eine ganze Zahl ein."}},
      {"out of range", "A", "150", false, IDOK, IDOK, "A", 42, 0,
       {"Geben Sie eine ganze Zahl zwischen 1 und 99 ein."}},
  };
  for (const Case& c : cases) {
    CNameDlg dlg;
    zkui::Robot robot;
    robot.WaitFor(IDC_NAME).Type(IDC_NAME, c.name).Type(IDC_NUMBER, c.number).Check(IDC_FLAG, c.check);
    robot.Click(c.button);
    if (!c.boxes.empty()) {
      // The message box is answered; focus is back on the number, which is then corrected.
      robot.Then([](HWND w) { return ::GetFocus() == ::GetDlgItem(w, IDC_NUMBER); });
      robot.Type(IDC_NUMBER, "42").Click(IDOK);
    }
    robot.Start();
    const INT_PTR result = dlg.DoModal();
    EXPECT_FALSE(robot.TimedOut()) << c.what << ": " << robot.Report();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_STREQ(static_cast<LPCSTR>(dlg.m_name), c.wantName) << c.what;
    EXPECT_EQ(dlg.m_number, c.wantNumber) << c.what;
    EXPECT_EQ(dlg.m_flag, c.wantFlag) << c.what;
    ASSERT_EQ(robot.Boxes().size(), c.boxes.size()) << c.what;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(robot.Boxes()[i].text, c.boxes[i]) << c.what;
  }
}

struct WorkerQuestion {
  HWND owner;
  int* answer;
};

DWORD WINAPI AskFromWorker(LPVOID p) {
  auto* q = static_cast<WorkerQuestion*>(p);
  *q->answer = ::MessageBoxA(q->owner, "Weiter?", "Arbeiter", MB_YESNO | MB_ICONQUESTION);
  return 0;
}

// A worker thread asks while the calling thread's dialog waits for it, disabled: the robot
// answers the worker's message box.
TEST(Dialogs, QuestionsOfAWorkerThreadAreAnswered) {
  CNameDlg dlg;
  int answer = 0;
  HANDLE worker = nullptr;
  zkui::Robot robot;
  robot.AnswerBoxes(IDNO);
  robot.WaitFor(IDC_FLAG).Then([&](HWND w) {
    static WorkerQuestion question;
    question = {w, &answer};
    worker = ::CreateThread(nullptr, 0, &AskFromWorker, &question, 0, nullptr);
    return worker != nullptr;
  });
  robot.Then([&](HWND) { return worker && ::WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; });
  robot.Click(IDCANCEL).Start();
  dlg.DoModal();
  if (worker) ::CloseHandle(worker);
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(answer, IDNO);
  std::string seen;
  for (const auto& box : robot.Boxes()) seen += box.caption + ": " + box.text + "; ";
  ASSERT_EQ(robot.Boxes().size(), 1u) << seen;
  EXPECT_EQ(robot.Boxes()[0].caption, "Arbeiter");
  EXPECT_EQ(robot.Boxes()[0].text, "Weiter?");
}

TEST(Dialogs, GermanTextsOfTheTemplate) {
  CNameDlg dlg;
  std::string caption, flag;
  zkui::Robot robot;
  robot.WaitFor(IDC_FLAG).Then([&](HWND w) {
    caption = zkui::Robot::Text(w);
    flag = zkui::Robot::ItemText(w, IDC_FLAG);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  dlg.DoModal();
  EXPECT_EQ(caption, "Neuen Ordner anlegen");
  EXPECT_EQ(flag, "Sofort &\xf6" "ffnen");  // CP1252 o-umlaut
  CString text;
  ASSERT_TRUE(text.LoadString(IDS_GREETING));
  EXPECT_STREQ(static_cast<LPCSTR>(text), "Gr\xfc\xdf" "e aus der Ressource");
}

TEST(Dialogs, ControlsPaintIntoAMemoryBitmap) {
  CNameDlg dlg;
  COLORREF inside = 0, face = 0;
  zkui::Robot robot;
  robot.WaitFor(IDC_BLACK).Then([&](HWND w) {
    HWND black = ::GetDlgItem(w, IDC_BLACK);
    RECT r;
    ::GetWindowRect(black, &r);
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    const zkui::Picture picture = zkui::Picture::OfClient(w);
    inside = picture.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    face = picture.Pixel(2, picture.Height() - 2);
    return true;
  });
  robot.Click(IDCANCEL).Start();
  dlg.DoModal();
  EXPECT_EQ(inside, RGB(200, 0, 0));
  EXPECT_EQ(face, ::GetSysColor(COLOR_BTNFACE));
}

TEST(Gdi, DrawingProbedInPixels) {
  const zkui::Picture p = zkui::Picture::Draw(40, 30, [](HDC hdc) {
    CDC* dc = CDC::FromHandle(hdc);
    dc->FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
    dc->Draw3dRect(CRect(2, 2, 20, 20), RGB(255, 0, 0), RGB(0, 0, 255));
    CBrush green(RGB(0, 128, 0));
    dc->FillRect(CRect(25, 5, 35, 15), &green);
    CPen pen(PS_SOLID, 1, RGB(10, 20, 30));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(0, 25);
    dc->LineTo(40, 25);
    dc->SelectObject(old);
  });
  EXPECT_EQ(p.Pixel(2, 2), RGB(255, 0, 0));    // top-left edge
  EXPECT_EQ(p.Pixel(19, 10), RGB(0, 0, 255));  // right edge
  EXPECT_EQ(p.Pixel(10, 19), RGB(0, 0, 255));  // bottom edge
  EXPECT_EQ(p.Pixel(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(p.Count(RGB(0, 128, 0), {0, 0, 40, 30}), 100);
  EXPECT_EQ(p.Pixel(30, 25), RGB(10, 20, 30));
  AfxDeleteTempMaps();
}

// The wizard: three pages; page 1 can skip page 2 by naming page 3's template.
class CStepPage : public CPropertyPage {
 public:
  CStepPage(UINT id, std::vector<UINT>* seen) : CPropertyPage(id), m_id(id), m_seen(seen) {}
  BOOL OnSetActive() override {
    m_seen->push_back(m_id);
    DWORD buttons = PSWIZB_NEXT;
    if (m_id != IDD_PAGE1) buttons |= PSWIZB_BACK;
    if (m_id == IDD_PAGE3) buttons = PSWIZB_BACK | PSWIZB_FINISH;
    GetSheet()->SetWizardButtons(buttons);
    return CPropertyPage::OnSetActive();
  }
  LRESULT OnWizardNext() override {
    if (m_id == IDD_PAGE1 && IsDlgButtonChecked(IDC_SKIP)) return IDD_PAGE3;
    return CPropertyPage::OnWizardNext();
  }
  UINT m_id;
  std::vector<UINT>* m_seen;
};

TEST(PropertySheets, WizardPagesForwardBackAndFinish) {
  struct Case {
    const char* what;
    bool skip;
    std::vector<int> presses;
    std::vector<UINT> seen;
    INT_PTR result;
  };
  const std::vector<Case> cases = {
      {"forward and back", false, {ID_WIZNEXT, ID_WIZBACK, ID_WIZNEXT, ID_WIZNEXT, ID_WIZFINISH},
       {IDD_PAGE1, IDD_PAGE2, IDD_PAGE1, IDD_PAGE2, IDD_PAGE3}, 12325},
      {"page 2 skipped", true, {ID_WIZNEXT, ID_WIZFINISH}, {IDD_PAGE1, IDD_PAGE3}, 12325},
      {"cancelled", false, {ID_WIZNEXT, IDCANCEL}, {IDD_PAGE1, IDD_PAGE2}, IDCANCEL},
  };
  for (const Case& c : cases) {
    std::vector<UINT> seen;
    CStepPage p1(IDD_PAGE1, &seen), p2(IDD_PAGE2, &seen), p3(IDD_PAGE3, &seen);
    CPropertySheet sheet("Ordner-Assistent");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    sheet.SetWizardMode();
    zkui::Robot robot;
    robot.WaitFor(IDC_SKIP).Then([&](HWND w) {
      HWND page = PropSheet_GetCurrentPageHwnd(w);
      if (c.skip) ::CheckDlgButton(page, IDC_SKIP, BST_CHECKED);
      return true;
    });
    std::size_t expected = 1;
    for (int button : c.presses) {
      robot.Then([&seen, expected](HWND) { return seen.size() >= expected; }).Wait(50);
      robot.Then([button](HWND w) {
        ::PostMessageA(w, PSM_PRESSBUTTON,
                       button == ID_WIZNEXT ? PSBTN_NEXT : button == ID_WIZBACK ? PSBTN_BACK
                       : button == ID_WIZFINISH ? PSBTN_FINISH : PSBTN_CANCEL, 0);
        return true;
      });
      ++expected;
    }
    robot.Start();
    const INT_PTR result = sheet.DoModal();
    EXPECT_FALSE(robot.TimedOut()) << c.what << ": " << robot.Report();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

// A worker created suspended; the modal dialog resumes it once it is up, the worker's last
// act ends the dialog.
class CProgressDlg : public CDialog {
 public:
  CProgressDlg() : CDialog(IDD_PROGRESS) {}
  CWinThread* worker = nullptr;
  bool resumedWhileUp = false;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessage(0x8064);
    return TRUE;
  }
  LRESULT OnStart(WPARAM, LPARAM) {
    // The dialog shows itself once its queue is empty; it exists now.
    resumedWhileUp = ::IsWindow(m_hWnd) != FALSE;
    worker->ResumeThread();
    return 0;
  }
  LRESULT OnDone(WPARAM w, LPARAM) {
    EndDialog(static_cast<int>(w));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
  ON_MESSAGE(0x8064, OnStart)
  ON_MESSAGE(WM_APP + 9, OnDone)
END_MESSAGE_MAP()

struct Work {
  CProgressDlg* dlg;
  int counted;
};

UINT CountFiles(LPVOID param) {
  auto* work = static_cast<Work*>(param);
  for (int i = 0; i < 1000; ++i) ++work->counted;
  work->dlg->PostMessage(WM_APP + 9, 77);
  return 0;
}

TEST(Threads, WorkerBehindAModalDialog) {
  CProgressDlg dlg;
  Work work = {&dlg, 0};
  CWinThread* worker = AfxBeginThread(&CountFiles, &work, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  dlg.worker = worker;
  EXPECT_EQ(dlg.DoModal(), 77);
  EXPECT_TRUE(dlg.resumedWhileUp);
  EXPECT_EQ(::WaitForSingleObject(worker->m_hThread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(work.counted, 1000);
  delete worker;
}

TEST(FileDialogs, SaveDialogTakesATypedName) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  const std::string wanted = std::string(temp) + "zkfw-dialog-test.txt";
  CFileDialog dlg(FALSE, "txt", "neu.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Texte (*.txt)|*.txt|Alle (*.*)|*.*||");
  zkui::Robot robot;
  robot.Then(zkui::TypeFileName(wanted));
  robot.Click(IDOK).Start();
  EXPECT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  EXPECT_EQ(lstrcmpiA(dlg.GetPathName(), wanted.c_str()), 0) << static_cast<LPCSTR>(dlg.GetPathName());
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.GetFileName()), "zkfw-dialog-test.txt");
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.GetFileExt()), "txt");
  EXPECT_STREQ(static_cast<LPCSTR>(dlg.GetFileTitle()), "zkfw-dialog-test");
}

TEST(Bars, StatusBarPanesAndToolBarFromItsResource) {
  CRecordWnd parent;
  ASSERT_TRUE(MakeTop(parent));
  CStatusBar status;
  ASSERT_TRUE(status.Create(&parent));
  const UINT panes[] = {ID_SEPARATOR, IDS_GREETING};
  ASSERT_TRUE(status.SetIndicators(panes, 2));
  EXPECT_EQ(status.CommandToIndex(IDS_GREETING), 1);
  EXPECT_EQ(status.CommandToIndex(4711), -1);
  EXPECT_STREQ(static_cast<LPCSTR>(status.GetPaneText(1)), "Gr\xfc\xdf" "e aus der Ressource");
  EXPECT_TRUE(status.SetPaneText(0, "Bereit"));
  CRect first, second;
  status.GetItemRect(0, &first);
  status.GetItemRect(1, &second);
  EXPECT_GT(second.left, first.left);
  const UINT missing[] = {4711};
  EXPECT_FALSE(status.SetIndicators(missing, 1));  // no string resource for the pane

  CToolBar tools;
  ASSERT_TRUE(tools.CreateEx(&parent));
  ASSERT_TRUE(tools.LoadToolBar(IDR_TEST_TOOLBAR));
  EXPECT_EQ(tools.GetToolBarCtrl().GetButtonCount(), 4);
  EXPECT_EQ(tools.CommandToIndex(ID_TOOL_THREE), 3);
  EXPECT_EQ(tools.GetItemID(1), static_cast<UINT>(ID_TOOL_TWO));
  EXPECT_EQ(tools.GetItemID(2), ID_SEPARATOR);
  EXPECT_FALSE(tools.LoadToolBar(4711));
  parent.DestroyWindow();
}

TEST(Gdi, SystemColoursIntoButtonBitmaps) {
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_TEST_TOOLBAR), reinterpret_cast<LPCSTR>(RT_BITMAP));
  ASSERT_NE(found, nullptr);
  for (BOOL mono : {FALSE, TRUE}) {
    HBITMAP bitmap = AfxLoadSysColorBitmap(nullptr, found, mono);
    ASSERT_NE(bitmap, nullptr);
    const zkui::Picture p = zkui::Picture::Draw(48, 15, [bitmap](HDC dc) {
      HDC src = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(src, bitmap);
      ::BitBlt(dc, 0, 0, 48, 15, src, 0, 0, SRCCOPY);
      ::SelectObject(src, old);
      ::DeleteDC(src);
    });
    ::DeleteObject(bitmap);
    const COLORREF face = mono ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = mono ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(p.Pixel(8, 7), face) << mono;             // light grey
    EXPECT_EQ(p.Pixel(24, 7), RGB(255, 0, 0)) << mono;  // other colours stay
    EXPECT_EQ(p.Pixel(43, 7), shadow) << mono;          // grey
    EXPECT_EQ(p.Pixel(0, 0), mono ? RGB(0, 0, 0) : ::GetSysColor(COLOR_BTNTEXT)) << mono;
  }
}

TEST(MessageBoxes, CapturedWithTextAndButtons) {
  zkui::Robot robot;
  robot.AnswerBoxes(IDNO).Start();
  EXPECT_EQ(AfxMessageBox("Datei \xfc" "berschreiben?", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(robot.Boxes().size(), 1u);
  EXPECT_EQ(robot.Boxes()[0].text, "Datei \xfc" "berschreiben?");
  EXPECT_EQ(robot.Boxes()[0].caption, "framework_window_test.exe");  // no application object
  std::vector<int> buttons = robot.Boxes()[0].buttons;
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, (std::vector<int>{IDYES, IDNO}));
}

}  // namespace

namespace {

// A message map with its record and entries as named members of the class.
class CDataMapWnd : public CRecordWnd {
 public:
  LRESULT OnAppData(WPARAM w, LPARAM) {
    log.push_back("data app " + std::to_string(w));
    return 11;
  }
  DECLARE_MESSAGE_MAP_DATA(CDataMapWnd)
};

BEGIN_MESSAGE_MAP_DATA(CDataMapWnd, CRecordWnd)
  ON_MESSAGE(WM_TEST_APP, OnAppData)
END_MESSAGE_MAP_DATA()

// A class derived from one with such a map, with an ordinary map of its own.
class CAfterDataWnd : public CDataMapWnd {
 public:
  void OnCommandAfter() { log.push_back("after"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAfterDataWnd, CDataMapWnd)
  ON_COMMAND(700, OnCommandAfter)
END_MESSAGE_MAP()

TEST(MessageMaps, RecordAndEntriesAsMembers) {
  EXPECT_EQ(CDataMapWnd::messageMap.lpEntries, &CDataMapWnd::_messageEntries[0]);
  EXPECT_EQ(CDataMapWnd::messageMap.pfnGetBaseMap, &CDataMapWnd::_GetBaseMessageMap);
  EXPECT_EQ(CDataMapWnd::_messageEntries[1].pfn, nullptr);  // one entry, then the end
  CDataMapWnd wnd;
  ASSERT_TRUE(MakeTop(wnd));
  EXPECT_EQ(wnd.SendMessage(WM_TEST_APP, 4), 11);
  EXPECT_EQ(wnd.SendMessage(WM_TEST_OTHER), 0);  // the base's entry
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"data app 4", "other"}));
  wnd.DestroyWindow();
  CAfterDataWnd after;
  ASSERT_TRUE(MakeTop(after));
  after.SendMessage(WM_COMMAND, 700);
  EXPECT_EQ(after.SendMessage(WM_TEST_APP, 5), 11);
  EXPECT_EQ(after.log, (std::vector<std::string>{"after", "data app 5"}));
  after.DestroyWindow();
}

TEST(Windows, SafeOwnerOfAModalWindow) {
  CWnd top, owned;
  ASSERT_TRUE(MakeTop(top));
  ASSERT_TRUE(owned.CreateEx(0, nullptr, "Werkzeug", WS_POPUP | WS_VISIBLE, 20, 20, 100, 80, top.m_hWnd, nullptr));
  HWND child = ::CreateWindowExA(0, "BUTTON", "x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, owned.m_hWnd, nullptr,
                                 nullptr, nullptr);
  // A child's owner is its first parent that is no child; the end of the owner chain is
  // disabled for the time of the modal window and handed back.
  HWND disabled = nullptr;
  EXPECT_EQ(CWnd::GetSafeOwner(CWnd::FromHandle(child), &disabled)->m_hWnd, owned.m_hWnd);
  EXPECT_EQ(disabled, top.m_hWnd);
  EXPECT_FALSE(::IsWindowEnabled(top.m_hWnd));
  ::EnableWindow(disabled, TRUE);
  // A top-level owner disables nothing.
  EXPECT_EQ(CWnd::GetSafeOwner(&top, &disabled)->m_hWnd, top.m_hWnd);
  EXPECT_EQ(disabled, nullptr);
  EXPECT_TRUE(::IsWindowEnabled(top.m_hWnd));
  owned.DestroyWindow();
  top.DestroyWindow();
}

// Hands the rest of a text to a rich edit control.
DWORD CALLBACK ReadRest(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* r = reinterpret_cast<std::pair<const char*, LONG>*>(cookie);
  *given = std::min(wanted, r->second);
  std::memcpy(buffer, r->first, static_cast<size_t>(*given));
  r->first += *given;
  r->second -= *given;
  return 0;
}

TEST(Controls, RichEditTakesPlainAndRichText) {
  CWnd top;
  ASSERT_TRUE(MakeTop(top));
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), &top, 5));
  char cls[32] = {};
  ::GetClassNameA(edit.m_hWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "RichEdit20A");
  const char rtf[] = "{\\rtf1\\ansi {\\b Fett} und gew\\'f6hnlich}";
  std::pair<const char*, LONG> rest(rtf, static_cast<LONG>(sizeof rtf - 1));
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&rest), 0, &ReadRest};
  edit.StreamIn(SF_RTF, stream);
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "Fett und gew\xf6hnlich");
  top.DestroyWindow();
}

// Takes the first TrueType face that is not a vertical one.
int CALLBACK FirstTrueType(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM found) {
  if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == '@') return 1;
  *reinterpret_cast<LOGFONTA*>(found) = *font;
  return 0;
}

TEST(FileDialogs, FontDialogKeepsTheFontOnOk) {
  // A face the system has.
  LOGFONTA lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExA(screen, &lf, &FirstTrueType, reinterpret_cast<LPARAM>(&lf), 0);
  ::ReleaseDC(nullptr, screen);
  ASSERT_NE(lf.lfFaceName[0], '\0');
  const std::string face = lf.lfFaceName;
  lf.lfHeight = -13;
  lf.lfWidth = 0;
  lf.lfWeight = FW_BOLD;
  for (int button : {IDOK, IDCANCEL}) {
    zkui::Robot robot;
    robot.Click(button).Start();
    CFontDialog dialog(&lf, CF_SCREENFONTS);
    EXPECT_EQ(dialog.DoModal(), button);
    EXPECT_FALSE(robot.TimedOut()) << robot.Report();
    LOGFONTA chosen;
    dialog.GetCurrentFont(&chosen);
    if (button == IDOK) {
      EXPECT_EQ(chosen.lfWeight, FW_BOLD);
      EXPECT_EQ(std::string(chosen.lfFaceName), face);
    }
  }
}

}  // namespace
