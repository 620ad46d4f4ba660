// The metafile viewer (Windows metafiles with and without the placeable header, enhanced
// metafiles, names it refuses) and the media viewer (a wave file made by sox, a file MCI
// cannot open) and the HTML viewer's browser control, each driven through FileView_DisplayFile from
// a host window.
#include <gtest/gtest.h>

#include <windows.h>
#include <vfw.h>

#include "ctl_test_util.h"
#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A metafile of 100 x 100 units filled red, as the bytes of a Windows metafile.
std::string RedWindowsMetafile() {
  HDC dc = ::CreateMetaFileA(nullptr);
  ::SetWindowOrgEx(dc, 0, 0, nullptr);
  ::SetWindowExtEx(dc, 100, 100, nullptr);
  HBRUSH red = ::CreateSolidBrush(kRed);
  HGDIOBJ old = ::SelectObject(dc, red);
  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::Rectangle(dc, 0, 0, 101, 101);
  ::SelectObject(dc, old);
  ::DeleteObject(red);
  HMETAFILE mf = ::CloseMetaFile(dc);
  std::string bytes(::GetMetaFileBitsEx(mf, 0, nullptr), '\0');
  ::GetMetaFileBitsEx(mf, static_cast<UINT>(bytes.size()), bytes.data());
  ::DeleteMetaFile(mf);
  return bytes;
}

// The placeable header: key, handle, bounding box, units per inch, reserved, checksum.
std::string Placeable(const std::string& metafile) {
  std::string h(22, '\0');
  auto put16 = [&h](int at, unsigned v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  put16(0, 0xCDD7);
  put16(2, 0x9AC6);
  put16(10, 100);
  put16(12, 100);
  put16(14, 1440);
  unsigned sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= static_cast<unsigned char>(h[2 * i]) | static_cast<unsigned char>(h[2 * i + 1]) << 8;
  put16(20, sum);
  return h + metafile;
}

void WriteRedEnhancedMetafile(const std::filesystem::path& path) {
  RECT frame = {0, 0, 2000, 2000};  // 0.01 mm
  HDC dc = ::CreateEnhMetaFileA(nullptr, path.string().c_str(), &frame, nullptr);
  HBRUSH red = ::CreateSolidBrush(kRed);
  RECT all = {0, 0, 4000, 4000};
  ::FillRect(dc, &all, red);
  ::DeleteObject(red);
  ::DeleteEnhMetaFile(::CloseEnhMetaFile(dc));
}

class ViewerTest : public ::testing::Test {
 protected:
  void Load(const char* name) {
    plugin_ = std::make_unique<Plugin>(dir_, name);
    ASSERT_TRUE(plugin_->Loaded()) << name;
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
  }
  HWND Show(const std::filesystem::path& file, DWORD flags = FV_COLORS) {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    FileViewRequest r = Request(host_.Window(), file, flags, kBack, RGB(0, 0, 128));
    frame_ = plugin_->Display(r);
    message_ = r.msgText;
    zkui::PumpFor(50);
    return frame_;
  }
  HWND View() const {
    HWND mci = ::FindWindowExA(frame_, nullptr, "MCIWndClass", nullptr);
    return mci ? mci : Child(frame_, 102);
  }
  // Whether the frame painted a text below its tool bar (the message text).
  bool FramePaintsText(int barHeight) const {
    const zkui::Picture p = zkui::Picture::OfClient(frame_);
    return Differing(p, kBack, RECT{20, barHeight + 20, p.Width() - 20, barHeight + 60}) > 0;
  }

  zktest::TempDir dir_;
  Host host_;
  std::unique_ptr<Plugin> plugin_;
  HWND frame_ = nullptr;
  std::string message_;
};

}  // namespace

TEST_F(ViewerTest, MetafilesShownScaledAndOtherNamesRefused) {
  Load("vwMetafile");
  const std::string wmf = RedWindowsMetafile();
  WriteFile(dir_.path() / "plain.wmf", wmf);
  WriteFile(dir_.path() / "placeable.wmf", Placeable(wmf));
  WriteFile(dir_.path() / "Bild.WMF", wmf);
  WriteFile(dir_.path() / "Bild.wmf.bak", wmf);
  WriteFile(dir_.path() / "leer.wmf", "");
  WriteFile(dir_.path() / "zero.wmf", wmf.substr(0, 6) + std::string(4, '\0') + wmf.substr(10));
  WriteFile(dir_.path() / "cut.wmf", wmf.substr(0, wmf.size() / 2));
  WriteFile(dir_.path() / "text.wmf", "Das ist kein Metafile, nur Text.");
  WriteFile(dir_.path() / "bild.png", wmf);
  WriteRedEnhancedMetafile(dir_.path() / "red.emf");
  WriteFile(dir_.path() / "kaputt.emf", "EMF? no");
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {
      {"plain.wmf", true},  {"placeable.wmf", true}, {"Bild.WMF", true},    {"red.emf", true},
      {"Bild.wmf.bak", false}, {"leer.wmf", false},   {"zero.wmf", false},   {"cut.wmf", false},
      {"text.wmf", false},  {"bild.png", false},     {"kaputt.emf", false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Show(dir_.path() / c.name), nullptr) << c.name;  // the frame, shown or not
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(::IsWindowVisible(View()) != FALSE, c.shown) << c.name;
    if (!c.shown) {
      EXPECT_TRUE(FramePaintsText(24)) << c.name;
    }
    if (c.shown) {
      RECT r = RectIn(View(), frame_);
      EXPECT_EQ(r.top, 26) << c.name;
      const zkui::Picture p = zkui::Picture::OfClient(View());
      EXPECT_EQ(p.Pixel(p.Width() / 2, p.Height() / 2), kRed) << c.name;
    }
  }
}

TEST_F(ViewerTest, MetafileFollowsTheFrameSize) {
  Load("vwMetafile");
  WriteFile(dir_.path() / "a.wmf", RedWindowsMetafile());
  ASSERT_NE(Show(dir_.path() / "a.wmf"), nullptr);
  for (SIZE size : {SIZE{300, 200}, SIZE{600, 450}}) {
    ::MoveWindow(frame_, 0, 0, size.cx, size.cy, TRUE);
    zkui::PumpFor(30);
    RECT r = RectIn(View(), frame_);
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(r.bottom - r.top, size.cy - 26);
    const zkui::Picture p = zkui::Picture::OfClient(View());
    EXPECT_EQ(p.Pixel(size.cx * 3 / 4, (size.cy - 26) * 3 / 4), kRed) << size.cx;
  }
}

TEST_F(ViewerTest, MetafileWithoutToolBar) {
  Load("vwMetafile");
  WriteFile(dir_.path() / "a.wmf", RedWindowsMetafile());
  ASSERT_NE(Show(dir_.path() / "a.wmf", FV_COLORS | FV_NOTOOLBAR), nullptr);
  EXPECT_EQ(Child(frame_, 0xE800), nullptr);
  EXPECT_EQ(RectIn(View(), frame_).top, 0);
}

TEST_F(ViewerTest, MediaOpensAWaveInItsWindowAndClosesWithTheFrame) {
  Load("vwMedia");
  std::string log;
  ASSERT_EQ(ctltest::RunPeer("sox -n -r 8000 -c 1 -b 16 ton.wav synth 3 sine 440", dir_.path(), &log), 0) << log;
  ASSERT_NE(Show(dir_.path() / "ton.wav"), nullptr) << message_;
  HWND mci = View();
  ASSERT_NE(mci, nullptr);
  EXPECT_EQ(TitleOf(mci).rfind("FileView_View", 0), 0u);
  EXPECT_TRUE(::IsWindowVisible(mci));
  // Opened (the machine may have no sound device to play it on).
  EXPECT_GT(MCIWndGetLength(mci), 0);
  EXPECT_TRUE(message_.empty());
  // At (20, 45) below the tool bar, at its own size whatever the frame's.
  RECT r = RectIn(mci, frame_);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 45);
  const int width = r.right - r.left;
  ::MoveWindow(frame_, 0, 0, 300, 200, TRUE);
  r = RectIn(mci, frame_);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.left, 20);
  ::DestroyWindow(frame_);
  EXPECT_FALSE(::IsWindow(mci));
}

TEST_F(ViewerTest, MediaShowsMciErrorForAFileItCannotPlay) {
  Load("vwMedia");
  for (const char* name : {"kaputt.wav", "unbekannt.xyz"}) {
    WriteFile(dir_.path() / name, "RIFF????WAVEjunkjunkjunk");
    ASSERT_NE(Show(dir_.path() / name), nullptr) << name;
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(View())) << name;
    EXPECT_TRUE(FramePaintsText(23)) << name;
  }
  ASSERT_NE(Show(dir_.path() / "kaputt.wav", FV_COLORS | FV_NOTOOLBAR), nullptr);
  EXPECT_EQ(RectIn(View(), frame_).top, 20);
}

TEST_F(ViewerTest, HtmlFileInTheBrowserControl) {
  Load("vwHtml");
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  WriteFile(dir_.path() / "seite.html", "<html><body><h1>Hallo</h1></body></html>");
  ASSERT_NE(Show(dir_.path() / "seite.html"), nullptr);
  HWND view = Child(frame_, 102);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TitleOf(view), "FileView_View");
  EXPECT_EQ(ClassOf(view), "KvxChild");
  EXPECT_EQ(RectIn(view, frame_).top, 25);
  // The control's window inside the view.
  EXPECT_NE(::GetWindow(view, GW_CHILD), nullptr);
  ::DestroyWindow(frame_);
  frame_ = nullptr;
  ::OleUninitialize();
}
