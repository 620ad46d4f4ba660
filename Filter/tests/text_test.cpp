// The text viewer: plain text with the OEM/ANSI choice, RTF, text converters (a stand-in
// converter registered for the test) with their hand-over of portions, word wrap, the font
// and the tool-bar states, driven through FileView_DisplayFile from a host window.
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstring>

#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 224);
constexpr COLORREF kText = RGB(0, 0, 128);
constexpr const char* kImport = "Software\\Microsoft\\Shared Tools\\Text Converters\\Import";

std::filesystem::path TestFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path();
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteSettings("Text");
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kImport);
    plugin_ = std::make_unique<Plugin>(dir_, "vwText");
    ASSERT_TRUE(plugin_->Loaded());
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
    DeleteSettings("Text");
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kImport);
  }
  // The stand-in converter, registered for the extensions.
  void RegisterConverter(const char* name, const char* extensions, bool quoted = true) {
    const auto copy = dir_.path() / (std::string(name) + ".wpc");
    std::filesystem::copy_file(TestFolder() / "standin.wpc", copy, std::filesystem::copy_options::overwrite_existing);
    const std::string key = std::string(kImport) + "\\" + name;
    const std::string path = quoted ? "\"" + copy.string() + "\"" : copy.string();
    ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Extensions", REG_SZ, extensions,
                      static_cast<DWORD>(std::strlen(extensions) + 1));
    ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Path", REG_SZ, path.c_str(),
                      static_cast<DWORD>(path.size() + 1));
  }
  std::filesystem::path File(const std::string& name, const std::string& bytes) {
    auto p = dir_.path() / name;
    WriteFile(p, bytes);
    return p;
  }
  HWND Show(const std::filesystem::path& file, DWORD flags = FV_COLORS) {
    FileViewRequest r = Request(host_.Window(), file, flags, kBack, kText);
    frame_ = plugin_->Display(r);
    zkui::PumpFor(50);
    return frame_;
  }
  HWND View() const { return Child(frame_, 102); }
  HWND Bar() const { return Child(frame_, 0xE800); }
  std::string Text() const {
    const int n = ::GetWindowTextLengthA(View());
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(View(), s.data(), n + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
  }
  bool Enabled(int id) const { return ::SendMessageA(Bar(), TB_ISBUTTONENABLED, id, 0) != 0; }
  bool Checked(int id) const { return ::SendMessageA(Bar(), TB_ISBUTTONCHECKED, id, 0) != 0; }
  // The buttons that a converted document disables.
  void ExpectFontButtons(bool enabled) const {
    for (int id : {15400, 15401, 15402, 15404, 15405}) EXPECT_EQ(Enabled(id), enabled) << id;
  }

  zktest::TempDir dir_;
  Host host_;
  std::unique_ptr<Plugin> plugin_;
  HWND frame_ = nullptr;
};

std::string ManyLines(const char* head, int count) {
  std::string s = std::string(head) + "\n";
  for (int i = 1; i <= count; ++i) s += "Zeile " + std::to_string(i) + " des umgewandelten Dokuments\n";
  return s;
}

}  // namespace

TEST_F(TextTest, PlainTextInARichEditWithTheFont) {
  ASSERT_NE(Show(File("a.txt", "Hallo Welt\r\nZweite Zeile")), nullptr);
  EXPECT_EQ(ClassOf(View()), "RichEdit20A");
  EXPECT_EQ(TitleOf(frame_), "FileView_Main");
  const std::string text = Text();
  EXPECT_NE(text.find("Hallo Welt"), std::string::npos) << text;
  EXPECT_NE(text.find("Zweite Zeile"), std::string::npos) << text;
  CHARFORMAT2A format = {};
  format.cbSize = sizeof format;
  ::SendMessageA(View(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_STREQ(format.szFaceName, "Courier New");
  EXPECT_EQ(format.yHeight, 200);
  EXPECT_EQ(format.crTextColor, kText);
  EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC), 0u);
  // The text itself carries it, from its first to its last character.
  ::SendMessageA(View(), EM_SETSEL, 0, -1);
  CHARFORMAT2A all = {};
  all.cbSize = sizeof all;
  ::SendMessageA(View(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&all));
  EXPECT_TRUE(all.dwMask & CFM_FACE);
  EXPECT_STREQ(all.szFaceName, "Courier New");
  EXPECT_TRUE(all.dwMask & CFM_SIZE);
  EXPECT_EQ(all.yHeight, 200);
  EXPECT_EQ(all.crTextColor, kText);
  ::SendMessageA(View(), EM_SETSEL, 0, 0);
  ExpectFontButtons(true);
  EXPECT_TRUE(Checked(15403));   // word wrap by default
  EXPECT_TRUE(Checked(15405));   // ANSI
  EXPECT_FALSE(Checked(15404));
}

TEST_F(TextTest, AsciiReadsOemTextAndAnsiReadsItAgainUnchanged) {
  ASSERT_NE(Show(File("dos.txt", "Gr\x81\xE1" "e \x84")), nullptr);
  EXPECT_EQ(Text(), "Gr\x81\xE1" "e \x84");
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);
  EXPECT_EQ(Text(), "Gr\xFC\xDF" "e \xE4");  // code page 850 read as 1252
  DWORD ascii = 0;
  ASSERT_TRUE(ReadDword("Text", "ASCII", ascii));
  EXPECT_EQ(ascii, 1u);
  EXPECT_TRUE(Checked(15404));
  EXPECT_FALSE(Checked(15405));
  ::SendMessageA(frame_, WM_COMMAND, 15405, 0);
  EXPECT_EQ(Text(), "Gr\x81\xE1" "e \x84");
  ASSERT_TRUE(ReadDword("Text", "ASCII", ascii));
  EXPECT_EQ(ascii, 0u);
}

TEST_F(TextTest, WordWrapTogglesAndIsStored) {
  ASSERT_NE(Show(File("a.txt", std::string(300, 'w'))), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 15403, 0);
  DWORD wrap = 7;
  ASSERT_TRUE(ReadDword("Text", "WordWrap", wrap));
  EXPECT_EQ(wrap, 0u);
  EXPECT_FALSE(Checked(15403));
  ::SendMessageA(frame_, WM_COMMAND, 15403, 0);
  ASSERT_TRUE(ReadDword("Text", "WordWrap", wrap));
  EXPECT_EQ(wrap, 1u);
  EXPECT_TRUE(Checked(15403));
}

TEST_F(TextTest, RtfWithoutConverterIsShownFormatted) {
  ASSERT_NE(Show(File("brief.rtf", "{\\rtf1\\ansi{\\b fett} normal\\par}")), nullptr);
  EXPECT_EQ(Text().substr(0, 11), "fett normal");
  ExpectFontButtons(false);
  CHARFORMAT2A format = {};
  format.cbSize = sizeof format;
  ::SendMessageA(View(), EM_SETSEL, 0, 2);
  ::SendMessageA(View(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  EXPECT_NE(format.dwEffects & CFE_BOLD, 0u);
}

TEST_F(TextTest, ConvertersRegisteredForTheExtension) {
  RegisterConverter("Standin", "doc txx");
  struct Case {
    const char* name;
    std::string bytes;
    bool converted;
    std::string first;  // the text begins so
  } cases[] = {
      // More than one buffer of RTF: 300 lines in portions of 1000 bytes.
      {"gross.doc", ManyLines("STANDIN", 300), true, "Zeile 1 des"},
      {"klein.txx", ManyLines("STANDIN", 2), true, "Zeile 1 des"},
      {"GROSS.DOC", ManyLines("STANDIN", 3), true, "Zeile 1 des"},
      // The converter declines: read as plain text.
      {"fremd.doc", "Kein Format des Umwandlers", false, "Kein Format"},
      // It fails after a portion: plain text as well.
      {"kaputt.doc", ManyLines("STANDIN-FAIL", 200), false, "STANDIN-FAIL"},
      // Another extension: no converter asked.
      {"brief.txt", ManyLines("STANDIN", 2), false, "STANDIN"},
      // An empty file that the converter takes: empty, without a worker.
      {"leer.doc", "", true, ""},
  };
  for (const Case& c : cases) {
    if (frame_) ::DestroyWindow(frame_);
    SCOPED_TRACE(c.name);
    ASSERT_NE(Show(File(c.name, c.bytes)), nullptr) << c.name;
    const std::string text = Text();
    EXPECT_EQ(text.substr(0, c.first.size()), c.first) << c.name;
    ExpectFontButtons(!c.converted);
    if (std::string(c.name) == "gross.doc") {
      EXPECT_NE(text.find("Zeile 300 des"), std::string::npos);
    }
    if (c.bytes.empty()) {
      EXPECT_EQ(text, "");
    }
  }
}

TEST_F(TextTest, ConverterPathsWithAndWithoutQuotesAndEmptyOnesSkipped) {
  RegisterConverter("Ohne", "doc", false);
  ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, (std::string(kImport) + "\\Leer").c_str(), "Extensions", REG_SZ, "doc", 4);
  ASSERT_NE(Show(File("a.doc", ManyLines("STANDIN", 2))), nullptr);
  EXPECT_EQ(Text().substr(0, 7), "Zeile 1");
}

TEST_F(TextTest, FontChangesReachTheView) {
  ASSERT_NE(Show(File("a.txt", "abc")), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 15401, 0);
  EXPECT_EQ(ReadString("Text", "Font"), "Courier New,11,400,0");
  CHARFORMAT2A format = {};
  format.cbSize = sizeof format;
  ::SendMessageA(View(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(format.yHeight, 220);
}

TEST_F(TextTest, FindRunsFromTheSelectionAndWrapsOnce) {
  ASSERT_NE(Show(File("a.txt", "eins zwei drei zwei vier")), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 57636, 0);
  zkui::PumpFor(50);
  HWND dialog = nullptr;
  for (HWND w = ::FindWindowA("#32770", nullptr); w; w = ::FindWindowExA(nullptr, w, "#32770", nullptr))
    if (::GetDlgItem(w, 1152) && ::IsWindowVisible(w)) dialog = w;  // the find text field
  ASSERT_NE(dialog, nullptr);
  ::SetDlgItemTextA(dialog, 1152, "zwei");
  auto next = [&] {
    ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    zkui::PumpFor(20);
    CHARRANGE r = {};
    ::SendMessageA(View(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return std::pair<long, long>{r.cpMin, r.cpMax};
  };
  // A series that starts behind the first hit goes round once, from the start to where it began.
  ::SendMessageA(View(), EM_SETSEL, 10, 10);
  EXPECT_EQ(next(), (std::pair<long, long>{15, 19}));
  EXPECT_EQ(next(), (std::pair<long, long>{5, 9}));
  // A series from the start does not: the last hit stays selected.
  ::SendMessageA(View(), EM_SETSEL, 0, 0);
  ::SetDlgItemTextA(dialog, 1152, "drei");
  EXPECT_EQ(next(), (std::pair<long, long>{10, 14}));
  EXPECT_EQ(next(), (std::pair<long, long>{10, 14}));
  ::SetDlgItemTextA(dialog, 1152, "zwei");
  EXPECT_EQ(next(), (std::pair<long, long>{15, 19}));
  // Not there: the selection stays.
  ::SetDlgItemTextA(dialog, 1152, "sieben");
  EXPECT_EQ(next(), (std::pair<long, long>{15, 19}));
  ::SendMessageA(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  zkui::PumpFor(20);
  EXPECT_FALSE(::IsWindow(dialog));
}

TEST_F(TextTest, ContextMenuOfTheControlIsTheEditPopup) {
  ASSERT_NE(Show(File("a.txt", "Hallo Welt")), nullptr);
  MenuRobot robot(1);  // "Alles markieren"
  RECT r = {};
  ::GetWindowRect(View(), &r);
  ::SendMessageA(View(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View()), MAKELPARAM(r.left + 30, r.top + 30));
  zkui::PumpFor(50);
  ASSERT_TRUE(robot.seen);
  EXPECT_EQ(robot.items, (std::vector<std::string>{"&Kopieren", "Alles &markieren", "", "&Suchen...", "&Weitersuchen"}));
  CHARRANGE sel = {};
  ::SendMessageA(View(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  EXPECT_EQ(sel.cpMin, 0);
  EXPECT_GE(sel.cpMax, 10);  // the whole text (with the end of its paragraph)
}
