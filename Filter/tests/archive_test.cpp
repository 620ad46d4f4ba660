// The archive viewer through the real archiver control (registered for the test) and the
// real engines: the table of a ZIP archive made by zip, the main comment wrapped below it, the
// control's error text for a file that is no archive, and the host's own message.
#include <gtest/gtest.h>

#include <cstring>

#include "ctl_test_util.h"
#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 255);

class ArchiveTest : public ctltest::ComApartment {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ctltest::Register(zktest::EnginesDir() / "KompraX3.dll")); }
  static void TearDownTestSuite() { ctltest::Register(zktest::EnginesDir() / "KompraX3.dll", false); }
  void SetUp() override {
    ComApartment::SetUp();
    DeleteSettings("Kompra");
    plugin_ = std::make_unique<Plugin>(dir_, "vwArchive");
    ASSERT_TRUE(plugin_->Loaded());
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
    DeleteSettings("Kompra");
    ComApartment::TearDown();
  }
  HWND Show(const std::filesystem::path& file, const char* message = "") {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    FileViewRequest r = Request(host_.Window(), file, FV_COLORS, kBack, RGB(0, 0, 0));
    std::strcpy(r.msgText, message);
    frame_ = plugin_->Display(r);
    zkui::PumpFor(50);
    return frame_;
  }
  // The lines of text in the view: bands of rows with ink, split by blank rows.
  int TextLines(int fromX = 0) const {
    const zkui::Picture p = zkui::Picture::OfClient(Child(frame_, 102));
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < p.Height(); ++y) {
      const bool ink = Differing(p, kBack, RECT{fromX, y, p.Width(), y + 1}) > 0;
      if (ink && !inLine) ++lines;
      inLine = ink;
    }
    return lines;
  }

  // Where the values start: 20 pixels right of the widest label, in the view's bold font.
  int ValueColumn() const {
    LOGFONTA lf = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT font = ::CreateFontIndirectA(&lf);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT r = {};
    ::DrawTextA(dc, "Hauptkommentar:", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return 20 + r.right + 20;
  }

  zktest::TempDir dir_;
  Host host_{640, 600};
  std::unique_ptr<Plugin> plugin_;
  HWND frame_ = nullptr;
};

}  // namespace

TEST_F(ArchiveTest, TableOfAZipArchiveAndItsMainComment) {
  std::string log;
  ASSERT_EQ(ctltest::RunPeer("printf 'Inhalt einer Datei\\n%.0s' $(seq 200) > a.txt && zip -q plain.zip a.txt && "
                             "cp plain.zip commented.zip && printf 'Erste Zeile\\nZweite Zeile\\nDritte Zeile\\n' | "
                             "zip -q -z commented.zip",
                             dir_.path(), &log),
            0)
      << log;
  ASSERT_NE(Show(dir_.path() / "plain.zip"), nullptr);
  EXPECT_EQ(TextLines(), 13);
  EXPECT_EQ(TextLines(ValueColumn()), 13);  // a value in every row
  ASSERT_NE(Show(dir_.path() / "commented.zip"), nullptr);
  EXPECT_EQ(TextLines(), 15);  // the comment's three lines in the last row
}

TEST_F(ArchiveTest, ErrorTextsInPlaceOfTheTable) {
  WriteFile(dir_.path() / "kein.zip", "Das ist kein Archiv, nur ein Text.");
  ASSERT_NE(Show(dir_.path() / "kein.zip"), nullptr);
  EXPECT_EQ(TextLines(), 1);
  // The host's message hides the table of a good archive as well.
  std::string log;
  ASSERT_EQ(ctltest::RunPeer("echo x > a.txt && zip -q gut.zip a.txt", dir_.path(), &log), 0) << log;
  ASSERT_NE(Show(dir_.path() / "gut.zip", "Nachricht des Gastgebers"), nullptr);
  EXPECT_EQ(TextLines(), 1);
}

TEST_F(ArchiveTest, FrameMenuOffersTheFontCommands) {
  std::string log;
  ASSERT_EQ(ctltest::RunPeer("echo x > a.txt && zip -q gut.zip a.txt", dir_.path(), &log), 0) << log;
  ASSERT_NE(Show(dir_.path() / "gut.zip"), nullptr);
  MenuRobot robot(1);  // "Schriftart vergrößern"
  RECT r = {};
  ::GetWindowRect(frame_, &r);
  ::SendMessageA(frame_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frame_), MAKELPARAM(r.left + 50, r.top + 50));
  EXPECT_TRUE(robot.seen);
  EXPECT_EQ(robot.items, (std::vector<std::string>{"&Schriftart", "Schriftart ver&gr\xF6\xDF" "ern",
                                                   "Schriftart ver&kleinern"}));
  zkui::PumpFor(50);
  EXPECT_FALSE(ReadString("Kompra", "Font").empty());
}
