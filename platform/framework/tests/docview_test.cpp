// The framework's common-dialog, document, printing and view pieces under a real Win32: the
// file dialog's notifications reach its object, the document manager's filters, the command
// line's print request and a view drawing itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "ui_harness.h"

namespace {

class CRecordingDialog : public CFileDialog {
 public:
  CRecordingDialog() : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Alle (*.*)|*.*||") {}
  std::vector<std::string> seen;
  std::string folderAtInit;
  int refusals = 1;  // the first name is refused
  void OnInitDone() override {
    seen.push_back("init");
    folderAtInit = static_cast<LPCSTR>(GetFolderPath());
  }
  void OnFolderChange() override { seen.push_back("folder"); }
  BOOL OnFileNameOK() override {
    seen.push_back("ok " + std::string(static_cast<LPCSTR>(CString(m_ofn.lpstrFile))));
    return refusals-- > 0;
  }
};

TEST(FileDialogs, NotificationsReachTheObject) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  std::string folder = temp;
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  const std::string file = folder + "\\zkfw-notify.txt";
  HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  CRecordingDialog dlg;
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  zkui::Robot robot;
  robot.Then(zkui::TypeFileName(file)).Click(IDOK).Wait(300);
  // Refused once: the dialog is still there and takes the name again.
  robot.Then(zkui::TypeFileName(file)).Click(IDOK);
  robot.Start();
  EXPECT_EQ(dlg.DoModal(), IDOK) << robot.Report();
  EXPECT_FALSE(robot.TimedOut()) << robot.Report();
  ::DeleteFileA(file.c_str());
  ASSERT_FALSE(dlg.seen.empty());
  EXPECT_EQ(dlg.seen.front(), "init");
  EXPECT_EQ(lstrcmpiA(dlg.folderAtInit.c_str(), folder.c_str()), 0) << dlg.folderAtInit;
  std::vector<std::string> oks;
  for (const std::string& s : dlg.seen)
    if (s.rfind("ok ", 0) == 0) oks.push_back(s);
  ASSERT_EQ(oks.size(), 2u);
  EXPECT_EQ(lstrcmpiA(oks[1].c_str(), ("ok " + file).c_str()), 0) << oks[1];
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the object let go of the dialog's window
}

TEST(DocManager, FiltersOfItsTemplates) {
  CDocManager manager;
  manager.AddDocTemplate(new CDocTemplate(501));  // no filter: left out
  manager.AddDocTemplate(new CDocTemplate(500));
  manager.AddDocTemplate(new CDocTemplate(502));
  struct Case {
    const char* what;
    CDocTemplate* only;
    std::string filter;
    const char* extension;
    DWORD index;
    DWORD custom;
  };
  POSITION pos = manager.GetFirstDocTemplatePosition();
  manager.GetNextDocTemplate(pos);
  CDocTemplate* letters = manager.GetNextDocTemplate(pos);
  const std::string all("Alle Dateien (*.*)\0*.*\0", 23);
  const std::vector<Case> cases = {
      {"every template", nullptr,
       std::string("Briefe (*.brf)\0*.brf\0Listen (*.lst)\0*.lst\0", 42) + all, "brf", 1, 3},
      {"one template", letters, std::string("Briefe (*.brf)\0*.brf\0", 21) + all, "brf", 1, 2},
  };
  for (const Case& c : cases) {
    CString filter, extension;
    OPENFILENAME_NT4A ofn = {};
    manager.BuildFilter(c.only, filter, extension, ofn);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(filter), filter.GetLength()), c.filter) << c.what;
    EXPECT_STREQ(static_cast<LPCSTR>(extension), c.extension) << c.what;
    EXPECT_EQ(ofn.nFilterIndex, c.index) << c.what;
    EXPECT_EQ(ofn.nMaxCustFilter, c.custom) << c.what;
  }
  CString text;
  EXPECT_TRUE(letters->GetDocString(text, CDocTemplate::regFileTypeId));
  EXPECT_STREQ(static_cast<LPCSTR>(text), "Zk.Brief");
  EXPECT_FALSE(letters->GetDocString(text, CDocTemplate::windowTitle));
}

TEST(DocManager, PromptReturnsTheChosenName) {
  CDocManager manager;
  manager.AddDocTemplate(new CDocTemplate(500));
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  const std::string wanted = std::string(temp) + "zkfw-brief";
  std::string title;
  zkui::Robot robot;
  robot.Then([&](HWND w) {
    title = zkui::Robot::Text(w);
    return zkui::TypeFileName(wanted)(w);
  });
  robot.Click(IDOK).Start();
  CString name;
  EXPECT_TRUE(manager.DoPromptFileName(name, 503, 0, FALSE, nullptr)) << robot.Report();
  EXPECT_EQ(title, "Datei \xf6" "ffnen");
  EXPECT_EQ(lstrcmpiA(name, (wanted + ".brf").c_str()), 0) << static_cast<LPCSTR>(name);
}

TEST(CommandLine, PrintToNamesFilePrinterDriverAndPort) {
  struct Case {
    std::vector<std::pair<const char*, bool>> params;
    int command;
    const char* file;
    const char* printer;
    const char* port;
  };
  const std::vector<Case> cases = {
      {{{"pt", true}, {"brief.txt", false}, {"Zk PostScript", false}, {"wineps.drv", false}, {"FILE:", false}},
       CCommandLineInfo::FilePrintTo, "brief.txt", "Zk PostScript", "FILE:"},
      {{{"p", true}, {"brief.txt", false}}, CCommandLineInfo::FilePrint, "brief.txt", "", ""},
      {{{"brief.txt", false}}, CCommandLineInfo::FileOpen, "brief.txt", "", ""},
      {{}, CCommandLineInfo::FileNew, "", "", ""},
  };
  for (const Case& c : cases) {
    CCommandLineInfo info;
    for (std::size_t i = 0; i < c.params.size(); ++i)
      info.ParseParam(c.params[i].first, c.params[i].second, i + 1 == c.params.size());
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_STREQ(static_cast<LPCSTR>(info.m_strFileName), c.file);
    EXPECT_STREQ(static_cast<LPCSTR>(info.m_strPrinterName), c.printer);
    EXPECT_STREQ(static_cast<LPCSTR>(info.m_strPortName), c.port);
  }
}

class CRedView : public CView {
 public:
  int draws = 0;
  void OnDraw(CDC* dc) override {
    ++draws;
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 0, 0));
  }
};

TEST(Views, DrawThemselvesInTheirClientArea) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Ansicht", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CRedView view;
  ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 60), &frame, 1));
  EXPECT_TRUE(view.GetExStyle() & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(view.GetStyle() & WS_BORDER);
  frame.ShowWindow(SW_SHOW);
  view.OnInitialUpdate();
  view.UpdateWindow();
  EXPECT_GE(view.draws, 1);
  const zkui::Picture picture = zkui::Picture::OfClient(view.m_hWnd);
  EXPECT_EQ(picture.Pixel(picture.Width() / 2, picture.Height() / 2), RGB(255, 0, 0));
  frame.DestroyWindow();
}

}  // namespace
