// The plug-in frame (request contract, layout, separator, viewer menu, fonts, tool tips) and
// the dump viewer, driven through FileView_DisplayFile of vwDump from a host window.
#include <gtest/gtest.h>

#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 0);
constexpr COLORREF kText = RGB(0, 0, 128);

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteSettings("TextDump");
    plugin_ = std::make_unique<Plugin>(dir_, "vwDump");
    ASSERT_TRUE(plugin_->Loaded());
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
    DeleteSettings("TextDump");
  }
  std::filesystem::path File(const std::string& name, const std::string& bytes) {
    auto p = dir_.path() / name;
    WriteFile(p, bytes);
    return p;
  }
  HWND Show(const std::filesystem::path& file, DWORD flags = FV_COLORS) {
    FileViewRequest r = Request(host_.Window(), file, flags, kBack, kText);
    frame_ = plugin_->Display(r);
    message_ = r.msgText;
    zkui::PumpFor(50);
    return frame_;
  }
  HWND View() const { return Child(frame_, 102); }
  HWND Bar() const { return Child(frame_, 0xE800); }
  // The character cell of the view's font.
  SIZE Cell() const {
    HDC dc = ::GetDC(View());
    HFONT font = ::CreateFontA(-::MulDiv(10, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                               DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(View(), dc);
    return SIZE{tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading};
  }
  // Pixels other than the background in the cells [first, last) of a line.
  int Ink(const zkui::Picture& p, int line, int first, int last) const {
    const SIZE c = Cell();
    return Differing(p, kBack, RECT{first * c.cx, line * c.cy, last * c.cx, (line + 1) * c.cy});
  }

  zktest::TempDir dir_;
  Host host_;
  std::unique_ptr<Plugin> plugin_;
  HWND frame_ = nullptr;
  std::string message_;
};

}  // namespace

TEST_F(DumpTest, RefusesRequestsOfAnotherSize) {
  const auto file = File("a.txt", "abc");
  for (DWORD size : {799u, 801u, 0u}) {
    FileViewRequest r = Request(host_.Window(), file);
    r.cbSize = size;
    EXPECT_EQ(plugin_->Display(r), nullptr) << size;
    EXPECT_EQ(std::string(r.msgText), SystemText(ERROR_INSUFFICIENT_BUFFER).substr(0, 511)) << size;
    EXPECT_EQ(::GetWindow(host_.Window(), GW_CHILD), nullptr) << size;
  }
}

TEST_F(DumpTest, FileThatCannotBeOpenedIsReportedInTheRequest) {
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {(dir_.path() / "fehlt.txt").string(), ERROR_FILE_NOT_FOUND},
      {(dir_.path() / "kein" / "x.txt").string(), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.path), nullptr) << c.path;
    EXPECT_FALSE(message_.empty());
    EXPECT_EQ(message_, SystemText(c.error)) << c.path;
    EXPECT_EQ(::GetWindow(host_.Window(), GW_CHILD), nullptr);
  }
}

TEST_F(DumpTest, FrameHoldsToolBarAndViewBelowIt) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  EXPECT_EQ(::GetParent(frame_), host_.Window());
  EXPECT_EQ(::GetDlgCtrlID(frame_), 101);
  EXPECT_EQ(TitleOf(frame_), "FileView_Main");
  EXPECT_EQ(ClassOf(frame_), "KvxChild");
  EXPECT_EQ(::GetWindowLongA(frame_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  RECT host = {};
  ::GetClientRect(host_.Window(), &host);
  RECT frame = RectIn(frame_, host_.Window());
  EXPECT_EQ(frame.right - frame.left, host.right);
  EXPECT_EQ(frame.bottom - frame.top, host.bottom);
  ASSERT_NE(Bar(), nullptr);
  RECT bar = RectIn(Bar(), frame_);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.bottom, 23);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(TitleOf(View()), "FileView_View");
  RECT view = RectIn(View(), frame_);
  EXPECT_EQ(view.top, 25);
  EXPECT_EQ(view.bottom, host.bottom);
  // The buttons of the dump viewer.
  EXPECT_EQ(::SendMessageA(Bar(), TB_BUTTONCOUNT, 0, 0), 9);
  for (int id : {15410, 15400, 15401, 15402, 15403, 15404})
    EXPECT_GE(::SendMessageA(Bar(), TB_COMMANDTOINDEX, id, 0), 0) << id;
  // The focus passes to the view.
  ::SetFocus(frame_);
  EXPECT_EQ(::GetFocus(), View());
}

TEST_F(DumpTest, SeparatorLinesUnderTheToolBar) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  const zkui::Picture p = zkui::Picture::OfClient(frame_);
  EXPECT_EQ(p.Pixel(300, 23), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(p.Pixel(300, 24), ::GetSysColor(COLOR_3DLIGHT));
}

TEST_F(DumpTest, WithoutToolBarTheViewFillsTheFrame) {
  ASSERT_NE(Show(File("a.txt", "abc"), FV_COLORS | FV_NOTOOLBAR), nullptr);
  EXPECT_EQ(Bar(), nullptr);
  RECT view = RectIn(View(), frame_);
  EXPECT_EQ(view.top, 0);
  // No separator either: the top line is the view's background.
  const zkui::Picture p = zkui::Picture::OfClient(frame_);
  EXPECT_EQ(p.Pixel(300, 23), kBack);
  EXPECT_EQ(p.Pixel(300, 24), kBack);
}

TEST_F(DumpTest, ToolTipsComeFromTheStrings) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  struct Case {
    int id;
    const char* tip;
  } cases[] = {
      {15400, "Schriftart"},
      {15401, "Schriftart vergr\xF6\xDF" "ern"},
      {15402, "Schriftart verkleinern"},
      {15403, "Text-Ansicht"},
      {15404, "Hexadezimal-Ansicht"},
      {15410, "Betrachter"},
  };
  for (const Case& c : cases) {
    char text[8] = {};  // a short buffer cuts the text
    char whole[80] = {};
    for (auto [buffer, size] : {std::pair{text, 8}, std::pair{whole, 80}}) {
      NMTBGETINFOTIPA tip = {};
      tip.hdr.hwndFrom = Bar();
      tip.hdr.idFrom = 0xE800;
      tip.hdr.code = TBN_GETINFOTIPA;
      tip.pszText = buffer;
      tip.cchTextMax = size;
      tip.iItem = c.id;
      ::SendMessageA(frame_, WM_NOTIFY, 0xE800, reinterpret_cast<LPARAM>(&tip));
    }
    EXPECT_EQ(std::string(whole), c.tip) << c.id;
    EXPECT_EQ(std::string(text), std::string(c.tip).substr(0, 7)) << c.id;
  }
}

TEST_F(DumpTest, ViewerMenuFromFilterIni) {
  struct Case {
    const char* viewers;  // the [Viewer] section
    int choose;
    int checked;
    const char* selected;  // null: nothing sent
  } cases[] = {
      {"Text=vwText.dll\nDump=VWDUMP.DLL\nBild=vwPicture.dll\n", 2, 1, "vwPicture.dll"},
      {"Text=vwText.dll\nDump=VWDUMP.DLL\nBild=vwPicture.dll\n", 1, 1, nullptr},  // itself
      {"Text=vwText.dll\nDump=VWDUMP.DLL\n", -1, 1, nullptr},                      // cancelled
      {"Text=vwText.dll\nBild=vwPicture.dll\n", 0, 0, nullptr},  // not listed: the first is checked
      {"Text=vwText.dll\nBild=vwPicture.dll\n", 1, 0, "vwPicture.dll"},
  };
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  for (const Case& c : cases) {
    WriteFile(dir_.path() / "Filter.ini", std::string("[Viewer]\n") + c.viewers);
    host_.selected.clear();
    MenuRobot robot(c.choose);
    ::SendMessageA(frame_, WM_COMMAND, 15410, 0);
    EXPECT_TRUE(robot.seen) << c.viewers;
    EXPECT_EQ(robot.checked, c.checked) << c.viewers;
    if (c.selected) {
      ASSERT_EQ(host_.selected.size(), 1u) << c.viewers;
      EXPECT_EQ(host_.selected[0], c.selected);
    } else {
      EXPECT_TRUE(host_.selected.empty()) << c.viewers;
    }
    // The button is up again.
    EXPECT_FALSE(::SendMessageA(Bar(), TB_ISBUTTONPRESSED, 15410, 0));
  }
  // Item texts are the keys in file order.
  WriteFile(dir_.path() / "Filter.ini", "[Viewer]\nText=vwText.dll\nDump=vwDump.dll\n");
  MenuRobot robot(-1);
  ::SendMessageA(frame_, WM_COMMAND, 15410, 0);
  EXPECT_EQ(robot.items, (std::vector<std::string>{"Text", "Dump"}));
}

TEST_F(DumpTest, NoViewerMenuWithoutFilterIni) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  for (const char* ini : {static_cast<const char*>(nullptr), "[Viewer]\n", "[Default]\ntxt=vwText.dll\n"}) {
    std::filesystem::remove(dir_.path() / "Filter.ini");
    if (ini) WriteFile(dir_.path() / "Filter.ini", ini);
    MenuRobot robot(0);
    ::SendMessageA(frame_, WM_COMMAND, 15410, 0);
    zkui::PumpFor(150);
    EXPECT_FALSE(robot.seen) << (ini ? ini : "no file");
    EXPECT_TRUE(host_.selected.empty());
  }
}

TEST_F(DumpTest, FontCommandsStoreTheFontAndTellEveryWindow) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  EXPECT_EQ(ReadString("TextDump", "Font"), "");
  {
    MessageCounter counter(WM_KVX_FONTCHANGED);
    ::SendMessageA(frame_, WM_COMMAND, 15401, 0);
    EXPECT_EQ(ReadString("TextDump", "Font"), "Courier New,11,400,0");
    // Every descendant once: the view and the tool bar (with its tool tips).
    EXPECT_EQ(counter.Count(View()), 1);
    EXPECT_EQ(counter.Count(Bar()), 1);
    EXPECT_EQ(counter.Count(frame_), 0);
  }
  ::SendMessageA(frame_, WM_COMMAND, 15402, 0);
  ::SendMessageA(frame_, WM_COMMAND, 15402, 0);
  EXPECT_EQ(ReadString("TextDump", "Font"), "Courier New,9,400,0");
}

TEST_F(DumpTest, StoredFontIsUsedAndKeptWithinItsRange) {
  ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Tarvoni\\SharedData\\Viewer\\TextDump", "Font", REG_SZ,
                    "Courier New,120,700,0", 22);
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  MessageCounter counter(WM_KVX_FONTCHANGED);
  ::SendMessageA(frame_, WM_COMMAND, 15401, 0);  // at the largest size: no change
  EXPECT_EQ(counter.Total(), 0);
  EXPECT_EQ(ReadString("TextDump", "Font"), "Courier New,120,700,0");
}

TEST_F(DumpTest, ModeCommandsSwitchStoreAndCheckTheButtons) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  DWORD mode = 7;
  EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONCHECKED, 15403, 0));
  EXPECT_FALSE(::SendMessageA(Bar(), TB_ISBUTTONCHECKED, 15404, 0));
  // The active mode's command writes nothing.
  ::SendMessageA(frame_, WM_COMMAND, 15403, 0);
  EXPECT_FALSE(ReadDword("TextDump", "ViewWnd", mode));
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);
  ASSERT_TRUE(ReadDword("TextDump", "ViewWnd", mode));
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(ReadString("TextDump", "Font"), "Courier New,10,400,0");
  EXPECT_FALSE(::SendMessageA(Bar(), TB_ISBUTTONCHECKED, 15403, 0));
  EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONCHECKED, 15404, 0));
  ::SendMessageA(frame_, WM_COMMAND, 15403, 0);
  ASSERT_TRUE(ReadDword("TextDump", "ViewWnd", mode));
  EXPECT_EQ(mode, 0u);
}

TEST_F(DumpTest, HexModeDrawsOffsetsPairsAndCharacters) {
  ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Tarvoni\\SharedData\\Viewer\\TextDump", "ViewWnd", REG_DWORD,
                    "\x01\0\0\0", 4);
  ASSERT_NE(Show(File("a.bin", std::string(20, 'A'))), nullptr);
  RECT client = {};
  ::GetClientRect(View(), &client);
  const SIZE c = Cell();
  const int n = [&] {
    int k = client.right / c.cx;
    if (k > 12) k -= 12;
    if (k > 5) k /= 4;
    return k == 0 ? 2 : k;
  }();
  ASSERT_GT(n, 5);
  const zkui::Picture p = zkui::Picture::OfClient(View());
  EXPECT_GT(Ink(p, 0, 0, 8), 0);                 // offset
  EXPECT_EQ(Ink(p, 0, 8, 10), 0);                // gap
  EXPECT_GT(Ink(p, 0, 10, 12), 0);               // the first pair
  EXPECT_EQ(Ink(p, 0, 12, 13), 0);               // the blank behind it
  EXPECT_EQ(Ink(p, 0, 3 * n + 9, 3 * n + 11), 0);  // gap before the characters
  EXPECT_GT(Ink(p, 0, 3 * n + 11, 4 * n + 11), 0);
  EXPECT_EQ(Ink(p, 0, 4 * n + 11, client.right / c.cx), 0);
  // The second line holds 20 - n bytes, the rest of its pairs are blank; the third no offset.
  EXPECT_GT(Ink(p, 1, 10 + 3 * (19 - n), 12 + 3 * (19 - n)), 0);
  EXPECT_EQ(Ink(p, 1, 10 + 3 * (20 - n), 3 * n + 9), 0);
  EXPECT_EQ(Ink(p, 2, 0, client.right / c.cx), 0);
}

TEST_F(DumpTest, EmptyFileHasNoHexLineAndOneTextLine) {
  ASSERT_NE(Show(File("leer.bin", "")), nullptr);
  EXPECT_EQ(Ink(zkui::Picture::OfClient(View()), 0, 0, 40), 0);
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);
  EXPECT_EQ(Ink(zkui::Picture::OfClient(View()), 0, 0, 40), 0);
}

TEST_F(DumpTest, FileGoneAfterLoadingShowsTheSystemText) {
  const auto file = File("a.txt", std::string(2000, 'x'));
  ASSERT_NE(Show(file), nullptr);
  const zkui::Picture before = zkui::Picture::OfClient(View());
  EXPECT_GT(Differing(before, kBack, RECT{0, 0, 20, 20}), 0);  // the dump starts at the corner
  std::filesystem::remove(file);
  const zkui::Picture after = zkui::Picture::OfClient(View());
  // The text inside a margin of 20 pixels.
  EXPECT_EQ(Differing(after, kBack, RECT{0, 0, after.Width(), 20}), 0);
  EXPECT_EQ(Differing(after, kBack, RECT{0, 0, 20, after.Height()}), 0);
  EXPECT_GT(Differing(after, kBack, RECT{20, 20, after.Width() - 20, 60}), 0);
}

TEST_F(DumpTest, KeysScrollByLinesPagesAndToTheEnds) {
  // 200 lines in the character mode.
  ASSERT_NE(Show(File("a.txt", std::string(200 * 200, 'x'))), nullptr);
  RECT client = {};
  ::GetClientRect(View(), &client);
  const SIZE c = Cell();
  const int perLine = client.right / c.cx;
  const int lines = (200 * 200 + perLine) / perLine;
  const int page = std::max(1, static_cast<int>((client.bottom + 1) / c.cy - 1));
  struct Step {
    UINT key;
    int line;
  } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_NEXT, 1 + page}, {VK_PRIOR, 1}, {VK_HOME, 0}, {VK_UP, 0}};
  for (const Step& s : steps) {
    ::SendMessageA(View(), WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(::GetScrollPos(View(), SB_VERT), s.line) << s.key;
  }
  // At the end the last two lines are at the top: a full one and the rest of the file.
  ::SendMessageA(View(), WM_KEYDOWN, VK_END, 0);
  ::SendMessageA(View(), WM_KEYDOWN, VK_DOWN, 0);
  const zkui::Picture p = zkui::Picture::OfClient(View());
  const int rest = 200 * 200 - (lines - 1) * perLine;
  EXPECT_GT(Ink(p, 0, perLine - 1, perLine), 0);
  EXPECT_GT(Ink(p, 1, rest - 1, rest), 0);
  EXPECT_EQ(Ink(p, 1, rest, perLine), 0);
  EXPECT_EQ(Ink(p, 2, 0, perLine), 0);
  EXPECT_EQ(::GetScrollPos(View(), SB_HORZ), 0);
}
