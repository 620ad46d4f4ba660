// The quick-view pane and the folder-size tree against the real system (Wine): plug-ins chosen
// from "Filter.Ini" in a viewer folder of the test's own (stand-in plug-ins and a real one),
// the request they get, failures as pane texts, temporary files, typed characters, the viewer
// choice of a plug-in, and folders counted by the tree's thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileViewRequest.h"
#include "KvxSysInfo.h"
#include "kvx_foldersize.h"
#include "kvx_quickview.h"
#include "zk_test.h"

BOOL KvxAttachLibrary(HINSTANCE instance);

namespace {

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(h);
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

std::string Title(HWND w) {
  char text[256] = {0};
  ::GetWindowTextA(w, text, sizeof text);
  return text;
}

// The host's pane window: records typed characters and answers them as told.
LRESULT g_charAnswer;
std::string g_charsSeen;
std::vector<std::pair<UINT, WPARAM>> g_progressSeen;

LRESULT CALLBACK PaneProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CHAR) {
    g_charsSeen += static_cast<char>(wp);
    return g_charAnswer;
  }
  return ::DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK ProgressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KVX_SETPROGRESS) g_progressSeen.emplace_back(m, wp);
  return ::DefWindowProcA(w, m, wp, lp);
}

HWND MakeWindow(const char* cls, WNDPROC proc, DWORD style, HWND parent = nullptr) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = cls;
  ::RegisterClassA(&wc);
  return ::CreateWindowExA(0, cls, cls, style, 0, 0, 320, 240, parent, nullptr, wc.hInstance, nullptr);
}

const std::string kNoViewer = "F\xFCr diesen Dateityp ist kein Viewer vorhanden.";
const std::string kNoExport = "Die Funktion <FileView_DisplayFile> kann nicht gefunden werden!";
const std::string kReadError = "Beim Lesen der Datei ist ein Fehler aufgetreten!";
const std::string kNotPossible = "Die Schnellansicht kann f\xFCr diese(n) Datei / Ordner nicht aktiviert werden!";

class QuickView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KvxAttachLibrary(::GetModuleHandleA(nullptr)));
    viewer_ = dir_.str() + "\\Viewer";
    ::CreateDirectoryA(viewer_.c_str(), nullptr);
    const auto built = zktest::EnginesDir();
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"qvStandin", "vwStandin"}, {"qvStandin", "vwOther"}, {"qvStandinNoExport", "vwNoExport"}})
      std::filesystem::copy_file(built / (from + ".dll"), std::filesystem::path(viewer_) / (to + ".dll"));
    ini_ = viewer_ + "\\Filter.Ini";
    pane_ = MakeWindow("QvTestPane", PaneProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    progress_ = MakeWindow("QvTestProgress", ProgressProc, WS_POPUP);
    g_charAnswer = 1;
    g_charsSeen.clear();
    g_progressSeen.clear();
  }
  void TearDown() override {
    if (qv_) {
      qv_->Unload();
      qv_->HookWindow(nullptr);
    }
    ::DestroyWindow(pane_);
    ::DestroyWindow(progress_);
    qv_.reset();
  }
  // The pane on the test's window, with the test's viewer folder.
  CKvxQuickView& Pane(BOOL folderControl = FALSE) {
    qv_ = std::make_unique<CKvxQuickView>();
    qv_->m_viewerFolder = viewer_.c_str();
    qv_->m_iniPath = ini_.c_str();
    qv_->HookWindow(pane_);
    qv_->Create(CWnd::FromHandle(pane_), folderControl);
    return *qv_;
  }
  void Ini(const std::string& key, const char* value) {
    ::WritePrivateProfileStringA("Default", key.c_str(), value, ini_.c_str());
  }
  std::string File(const std::string& name, const std::string& content = "zeigen") {
    const std::string path = dir_.str() + "\\" + name;
    Write(path, content);
    return path;
  }
  std::string ShownBy() const { return qv_->m_hViewer ? Title(qv_->m_hViewer) : "(none)"; }
  template <typename T>
  T Export(const char* name) const {
    return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(qv_->m_hPlugin, name)));
  }

  zktest::TempDir dir_;
  std::string viewer_, ini_;
  HWND pane_ = nullptr, progress_ = nullptr;
  std::unique_ptr<CKvxQuickView> qv_;
};

TEST_F(QuickView, ViewerFolderComesFromCommonFilesAndTheCurrentPathStartsUnset) {
  char common[MAX_PATH] = {0};
  DWORD size = sizeof common;
  HKEY key;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key), 0);
  ::RegQueryValueExA(key, "CommonFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(common), &size);
  ::RegCloseKey(key);
  CKvxQuickView fresh;
  EXPECT_STREQ(fresh.GetViewerFolder(), (std::string(common) + "\\Tarvoni\\Viewer").c_str());
  EXPECT_STREQ(fresh.m_iniPath, (std::string(common) + "\\Tarvoni\\Viewer\\Filter.Ini").c_str());
  EXPECT_STREQ(fresh.m_currentPath, "-1");
  EXPECT_EQ(fresh.m_clrBackground, ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(fresh.m_clrText, ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_FALSE(fresh.Create(nullptr, FALSE));
}

TEST_F(QuickView, PlugInChosenByExtensionElseByTheDefaultKey) {
  struct Case {
    std::vector<std::pair<std::string, const char*>> ini;
    std::string file;
    std::string shownBy;  // the plug-in's file name, or the pane text
  };
  const std::vector<Case> cases = {
      {{{"png", "vwStandin.dll"}, {"Default", "vwOther.dll"}}, "Bild.PNG", "vwStandin.dll"},
      {{{"png", "vwStandin.dll"}, {"Default", "vwOther.dll"}}, "README", "vwOther.dll"},
      {{{"png", "vwStandin.dll"}, {"Default", "vwOther.dll"}}, "liste.xyz", "vwOther.dll"},
      {{{"png", "vwStandin.dll"}, {"Default", "vwOther.dll"}}, "Archiv.tar.png", "vwStandin.dll"},
      {{{"png", "vwStandin.dll"}}, "liste.xyz", kNoViewer},
      {{{"png", "vwStandin.dll"}}, "README", kNoViewer},
      {{{"txt", ""}, {"Default", "vwOther.dll"}}, "brief.txt", "vwOther.dll"},
  };
  for (const Case& c : cases) {
    ::DeleteFileA(ini_.c_str());
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());  // forget the cached file
    for (const auto& [key, value] : c.ini) Ini(key, value);
    CKvxQuickView& qv = Pane();
    const std::string file = File(c.file);
    EXPECT_EQ(qv.ShowPath(file.c_str(), FALSE, FALSE), 1);
    EXPECT_EQ(qv.m_hViewer ? ShownBy() : std::string(qv.m_paneText), c.shownBy) << c.file;
    TearDown();
    pane_ = MakeWindow("QvTestPane", PaneProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    progress_ = MakeWindow("QvTestProgress", ProgressProc, WS_POPUP);
  }
}

TEST_F(QuickView, FailuresLeaveTheirTextInThePane) {
  Ini("fehlt", "vwFehlt.dll");
  Ini("noexp", "vwNoExport.dll");
  Ini("Default", "vwStandin.dll");
  struct Case {
    std::string file, content, text;
    bool moduleLoaded;
  };
  const std::vector<Case> cases = {
      {"a.fehlt", "zeigen", "Die DLL 'vwFehlt.dll' kann nicht geladen werden!", false},
      {"b.noexp", "zeigen", kNoExport, true},
      {"c.dat", "null", kReadError, true},
      {"d.dat", "msg Die Datei ist leider kaputt.", "Die Datei ist leider kaputt.", true},
  };
  CKvxQuickView& qv = Pane();
  for (const Case& c : cases) {
    const std::string file = File(c.file, c.content);
    EXPECT_EQ(qv.ShowPath(file.c_str(), FALSE, FALSE), 1);
    EXPECT_EQ(std::string(qv.m_paneText), c.text);
    EXPECT_EQ(qv.m_hViewer, nullptr);
    EXPECT_EQ(qv.m_hPlugin != nullptr, c.moduleLoaded) << c.file;
    EXPECT_STREQ(qv.m_currentPath, file.c_str());
  }
  // A success leaves the last failure's text under the viewer.
  const std::string good = File("e.dat");
  qv.ShowPath(good.c_str(), FALSE, FALSE);
  EXPECT_NE(qv.m_hViewer, nullptr);
  EXPECT_EQ(std::string(qv.m_paneText), cases.back().text);
  EXPECT_TRUE(qv.UnloadViewer(TRUE));
  EXPECT_FALSE(qv.UnloadViewer(TRUE));
}

TEST_F(QuickView, TheRequestCarriesPathWindowsAndColours) {
  Ini("Default", "vwStandin.dll");
  CKvxQuickView& qv = Pane();
  qv.SetProgressWnd(progress_);
  qv.SetColors(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12));
  const std::string file = File("Bericht.dat");
  qv.ShowPath(file.c_str(), FALSE, FALSE);
  ASSERT_NE(qv.m_hViewer, nullptr);
  const FileViewRequest* r = Export<const FileViewRequest* (*)()>("StandinLastRequest")();
  EXPECT_EQ(r->cbSize, kFileViewRequestSize);
  EXPECT_EQ(r->flags, static_cast<DWORD>(FV_PROGRESSWND | FV_COLORS));
  EXPECT_EQ(r->hwndHost, pane_);
  EXPECT_EQ(r->hwndProgress, progress_);
  EXPECT_STREQ(r->path, file.c_str());
  EXPECT_EQ(r->reserved, 0u);
  EXPECT_EQ(r->clrBackground, RGB(7, 8, 9));
  EXPECT_EQ(r->clrText, RGB(1, 2, 3));
  EXPECT_STREQ(r->msgText, "");
  EXPECT_EQ(::GetParent(qv.m_hViewer), pane_);
  // The progress window was shown and told 0 before and after the call.
  EXPECT_TRUE(::IsWindowVisible(progress_));
  Pump();
  EXPECT_EQ(g_progressSeen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KVX_SETPROGRESS, 0}, {WM_KVX_SETPROGRESS, 0}}));
  // Every descendant of the viewer heard that it is shown; the viewer fills the pane.
  EXPECT_EQ(Export<LONG (*)()>("StandinShownCount")(), 2);
  RECT client, viewer;
  ::GetClientRect(pane_, &client);
  ::GetClientRect(qv.m_hViewer, &viewer);
  EXPECT_EQ(viewer.right, client.right);
  EXPECT_EQ(viewer.bottom, client.bottom);
}

TEST_F(QuickView, TheSamePathInAnyCaseIsNotShownAgainAndAnEmptyOneShowsNothing) {
  Ini("Default", "vwStandin.dll");
  CKvxQuickView& qv = Pane();
  const std::string file = File("Gleich.dat");
  qv.ShowPath(file.c_str(), FALSE, FALSE);
  HWND first = qv.m_hViewer;
  ASSERT_NE(first, nullptr);
  std::string upper = file;
  for (char& ch : upper) ch = static_cast<char>(::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(qv.ShowPath(upper.c_str(), FALSE, FALSE), 1);
  EXPECT_EQ(qv.m_hViewer, first);
  EXPECT_EQ(Export<LONG (*)()>("StandinRequestCount")(), 1);

  EXPECT_EQ(qv.ShowPath("", FALSE, FALSE), 1);
  EXPECT_EQ(qv.m_hViewer, nullptr);
  EXPECT_EQ(qv.m_hPlugin, nullptr);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(std::string(qv.m_paneText), kNotPossible);
}

TEST_F(QuickView, TypedCharactersReachTheViewerOnlyWhenThePaneLetsThemThrough) {
  Ini("Default", "vwStandin.dll");
  CKvxQuickView& qv = Pane();
  const std::string file = File("Tippen.dat");
  qv.ShowPath(file.c_str(), FALSE, FALSE);
  ASSERT_NE(qv.m_hViewer, nullptr);
  HWND view = qv.m_charForward.focus;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(::GetParent(view), qv.m_hViewer);
  EXPECT_EQ(qv.m_charForward.receiver, pane_);
  struct Case {
    LRESULT answer;
    char ch;
    std::string viewText;
  };
  const std::vector<Case> cases = {{0, 'a', ""}, {1, 'b', "b"}, {0, 'c', "b"}, {1, 'd', "bd"}};
  for (const Case& c : cases) {
    g_charAnswer = c.answer;
    ::SendMessageA(view, WM_CHAR, c.ch, 0);
    EXPECT_EQ(Title(view), c.viewText);
  }
  EXPECT_EQ(g_charsSeen, "abcd");
  // Unloading gives the view its own procedure back.
  const LONG_PTR subclassed = ::GetWindowLongPtrA(view, GWLP_WNDPROC);
  EXPECT_EQ(subclassed, reinterpret_cast<LONG_PTR>(&QuickViewCharProc));
  qv.UnloadViewer(FALSE);
  EXPECT_EQ(qv.m_charForward.focus, nullptr);
}

TEST_F(QuickView, APlugInsViewerChoiceReloadsTheFileAndKeepsItsTemporaryCopy) {
  Ini("Default", "vwStandin.dll");
  CKvxQuickView& qv = Pane();
  const std::string temp = File("Kopie.dat");
  qv.ShowPath(temp.c_str(), TRUE, FALSE);
  ASSERT_EQ(ShownBy(), "vwStandin.dll");
  EXPECT_EQ(::SendMessageA(pane_, WM_KVX_VIEWERSELECT, 0, reinterpret_cast<LPARAM>("vwOther.dll")), 0);
  EXPECT_STREQ(qv.m_viewerOverride, "vwOther.dll");
  Pump();
  EXPECT_EQ(ShownBy(), "vwOther.dll");
  EXPECT_STREQ(qv.m_viewerOverride, "");
  EXPECT_TRUE(Exists(temp));
  EXPECT_STREQ(qv.m_currentPath, temp.c_str());
  // The override is forgotten: a plain reload takes the ini's plug-in again.
  ::PostMessageA(pane_, WM_KVX_VIEWERRELOAD, 0, 0);
  Pump();
  EXPECT_EQ(ShownBy(), "vwStandin.dll");
  qv.Unload();
  EXPECT_FALSE(Exists(temp));
}

TEST_F(QuickView, TemporaryFilesGoWhenThePaneLetsGoOfThem) {
  Ini("Default", "vwStandin.dll");
  Ini("kaputt", "vwNoExport.dll");
  CKvxQuickView& qv = Pane();
  // A temporary file that cannot be shown is deleted at once.
  const std::string failed = File("a.kaputt");
  qv.ShowPath(failed.c_str(), TRUE, FALSE);
  EXPECT_FALSE(Exists(failed));
  // One that is shown stays until the next path, an Unload, or UnloadViewer(TRUE).
  const std::string first = File("b.dat"), second = File("c.dat"), third = File("d.dat");
  qv.ShowPath(first.c_str(), TRUE, FALSE);
  EXPECT_TRUE(Exists(first));
  qv.UnloadViewer(FALSE);
  EXPECT_TRUE(Exists(first));
  qv.ShowPath(second.c_str(), TRUE, TRUE);
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(Exists(second));
  qv.UnloadViewer(TRUE);
  EXPECT_FALSE(Exists(second));
  EXPECT_STREQ(qv.m_currentPath, "");
  qv.ShowPath(third.c_str(), TRUE, FALSE);
  qv.Unload();
  EXPECT_FALSE(Exists(third));
  // A file that is not temporary is never deleted.
  const std::string kept = File("e.dat");
  qv.ShowPath(kept.c_str(), FALSE, FALSE);
  qv.Unload();
  EXPECT_TRUE(Exists(kept));
}

TEST_F(QuickView, FoldersGoToTheTreeWhenThePaneHasOne) {
  const std::string folder = dir_.str() + "\\Ordner";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  File("Ordner\\inhalt.dat", std::string(300, 'x'));
  {
    CKvxQuickView& qv = Pane(FALSE);
    EXPECT_EQ(qv.HideFolder(), FALSE);
    qv.ShowPath(folder.c_str(), FALSE, FALSE);
    EXPECT_EQ(std::string(qv.m_paneText), kNotPossible);
    EXPECT_EQ(qv.m_folderTree.m_hWnd, nullptr);
  }
  TearDown();
  pane_ = MakeWindow("QvTestPane", PaneProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  progress_ = MakeWindow("QvTestProgress", ProgressProc, WS_POPUP);
  CKvxQuickView& qv = Pane(TRUE);
  ASSERT_NE(qv.m_folderTree.m_hWnd, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(qv.m_folderTree.m_hWnd), 101);
  qv.ShowPath(folder.c_str(), FALSE, FALSE);
  EXPECT_TRUE(qv.m_folderTree.IsWindowVisible());
  for (int i = 0; i < 200 && !qv.m_folderTree.m_bFinished; ++i) {
    Pump();
    ::Sleep(10);
  }
  Pump();
  EXPECT_EQ(std::string(qv.m_folderTree.GetItemText(qv.m_folderTree.GetRootItem())), "Ordner (300 Bytes)");
  // The tree's callbacks are answered through the pane's hook: a new item asks for its name.
  TVINSERTSTRUCTA insert = qv.m_folderTree.m_insert;
  insert.hParent = TVI_ROOT;
  insert.item.lParam = reinterpret_cast<LPARAM>(new CKvxFolderSizeNode(folder.c_str()));
  HTREEITEM asked = qv.m_folderTree.InsertItem(&insert);
  EXPECT_EQ(std::string(qv.m_folderTree.GetItemText(asked)), "Ordner");
  RECT client, tree;
  ::GetClientRect(pane_, &client);
  ::GetClientRect(qv.m_folderTree.m_hWnd, &tree);
  EXPECT_EQ(tree.right, client.right);
  // A file after the folder hides the tree again.
  Ini("Default", "vwStandin.dll");
  const std::string file = File("nachher.dat");
  qv.ShowPath(file.c_str(), FALSE, FALSE);
  EXPECT_FALSE(qv.m_folderTree.IsWindowVisible());
  EXPECT_NE(qv.m_hViewer, nullptr);
}

TEST_F(QuickView, ARealPlugInShowsAFile) {
  std::filesystem::copy_file(zktest::EnginesDir() / "vwDump.dll", std::filesystem::path(viewer_) / "vwDump.dll");
  Ini("Default", "vwDump.dll");
  CKvxQuickView& qv = Pane();
  const std::string file = File("daten.bin", "Hallo, Schnellansicht!\r\n");
  qv.ShowPath(file.c_str(), FALSE, FALSE);
  ASSERT_NE(qv.m_hViewer, nullptr) << std::string(qv.m_paneText);
  EXPECT_TRUE(::IsWindow(qv.m_hViewer));
  EXPECT_EQ(::GetParent(qv.m_hViewer), pane_);
  HWND viewer = qv.m_hViewer;
  qv.Unload();
  EXPECT_FALSE(::IsWindow(viewer));
  EXPECT_EQ(qv.m_hPlugin, nullptr);
}

// ---- The folder-size tree on its own

// A framework window holds the tree, as in the host: it reflects the tree's notifications.
struct ParentWnd : CWnd {
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CHAR) {
      g_charsSeen += static_cast<char>(w);
      return 1;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

class FolderSize : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parentWnd_.CreateEx(0, nullptr, "Ordner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                    nullptr));
    parent_ = parentWnd_.m_hWnd;
    g_charsSeen.clear();
  }
  void TearDown() override { parentWnd_.DestroyWindow(); }
  void Count(CKvxFolderSizeTree& tree, const std::string& folder) {
    EXPECT_TRUE(tree.SetFolder(folder.c_str()));
    for (int i = 0; i < 500 && !tree.m_bFinished; ++i) {
      Pump();
      ::Sleep(10);
    }
    Pump();
    ASSERT_TRUE(tree.m_bFinished);
  }
  std::vector<std::string> Children(CKvxFolderSizeTree& tree, HTREEITEM item) {
    std::vector<std::string> texts;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
      texts.emplace_back(static_cast<LPCSTR>(tree.GetItemText(c)));
    return texts;
  }
  void Make(const std::string& relative) { ::CreateDirectoryA((dir_.str() + "\\" + relative).c_str(), nullptr); }
  void Put(const std::string& relative, size_t size) { Write(dir_.str() + "\\" + relative, std::string(size, 'z')); }

  zktest::TempDir dir_;
  ParentWnd parentWnd_;
  HWND parent_ = nullptr;
};

TEST_F(FolderSize, SubfoldersAreLabelledWithTheirTotalsBiggestFirst) {
  Make("Wurzel");
  Put("Wurzel\\oben.txt", 100);
  Make("Wurzel\\gross");
  Put("Wurzel\\gross\\a.bin", 3000);
  Put("Wurzel\\gross\\b.bin", 2000);
  Make("Wurzel\\.versteckt");
  Put("Wurzel\\.versteckt\\x", 2);
  Make("Wurzel\\.versteckt\\tief");
  Put("Wurzel\\.versteckt\\tief\\y", 10);
  Make("Wurzel\\leer");
  Make("Wurzel\\auch leer");
  CKvxFolderSizeTree tree;
  ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 200), CWnd::FromHandle(parent_), 101));
  EXPECT_EQ(tree.GetStyle() & CKvxFolderSizeTree::kStyle, CKvxFolderSizeTree::kStyle);
  Count(tree, dir_.str() + "\\Wurzel");
  HTREEITEM root = tree.GetRootItem();
  EXPECT_EQ(std::string(tree.GetItemText(root)), "Wurzel (5.0 KB)");
  EXPECT_EQ(Children(tree, root),
            (std::vector<std::string>{"gross (4.9 KB)", ".versteckt (12 Bytes)", "auch leer (0 Bytes)", "leer (0 Bytes)"}));
  HTREEITEM hidden = tree.GetNextSiblingItem(tree.GetChildItem(root));
  EXPECT_EQ(Children(tree, hidden), (std::vector<std::string>{"tief (10 Bytes)"}));
  EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);

  // An empty path stops nothing more and keeps the items.
  const UINT items = tree.GetCount();
  EXPECT_FALSE(tree.SetFolder(""));
  EXPECT_EQ(tree.GetCount(), items);
  // A folder without subfolders is one item with its size.
  Make("allein");
  Put("allein\\f", 1536);
  Count(tree, dir_.str() + "\\allein");
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(std::string(tree.GetItemText(tree.GetRootItem())), "allein (1.5 KB)");
}

TEST_F(FolderSize, SizesAboveFourGigabytesAreSummed) {
  Make("riesig");
  Make("riesig\\innen");
  const std::string big = dir_.str() + "\\riesig\\innen\\gross.img";
  HANDLE h = ::CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 5LL << 30;
  ASSERT_TRUE(::SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(h));
  ::CloseHandle(h);
  Put("riesig\\klein", 1024);
  CKvxFolderSizeTree tree;
  ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 200), CWnd::FromHandle(parent_), 101));
  Count(tree, dir_.str() + "\\riesig");
  EXPECT_EQ(std::string(tree.GetItemText(tree.GetRootItem())), "riesig (5.0 GB)");
  EXPECT_EQ(Children(tree, tree.GetRootItem()), (std::vector<std::string>{"innen (5.0 GB)"}));
  auto* node = reinterpret_cast<CKvxFolderSizeNode*>(tree.GetItemData(tree.GetRootItem()));
  EXPECT_EQ(node->m_total, (5ULL << 30) + 1024);
}

TEST_F(FolderSize, CharactersGoToTheParentFirstAndTabEnterEscapeStopThere) {
  CKvxFolderSizeTree tree;
  ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 200), CWnd::FromHandle(parent_), 101));
  for (char ch : std::string("x\t\r\x1b")) tree.SendMessage(WM_CHAR, static_cast<unsigned char>(ch), 1);
  EXPECT_EQ(g_charsSeen, "x\t\r\x1b");
}

TEST_F(FolderSize, IconsAndColoursAreSetUpWhenTheWindowIsMade) {
  struct Case {
    bool hideIcons, colours;
    UINT mask;
  };
  const std::vector<Case> cases = {{false, false, 0x6F}, {true, true, 0x45}};
  for (const Case& c : cases) {
    CKvxFolderSizeTree tree;
    if (c.hideIcons) tree.HideIcons();
    if (c.colours) tree.SetColors(RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4));
    EXPECT_EQ(tree.m_insert.item.mask, c.mask);
    EXPECT_EQ(tree.m_insert.hInsertAfter, TVI_SORT);
    ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 200), CWnd::FromHandle(parent_), 101));
    EXPECT_EQ(TreeView_GetImageList(tree.m_hWnd, TVSIL_NORMAL) != nullptr, !c.hideIcons);
    if (c.colours) {
      EXPECT_EQ(TreeView_GetBkColor(tree.m_hWnd), RGB(3, 3, 3));
      EXPECT_EQ(TreeView_GetTextColor(tree.m_hWnd), RGB(1, 1, 1));
    }
    tree.DestroyWindow();
  }
}

}  // namespace
