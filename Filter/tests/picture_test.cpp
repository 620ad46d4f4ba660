// The picture viewer with the build's image-reading library beside it: pictures made by
// ImageMagick shown with their pixels, zoomed (also to a dragged rectangle), scrolled, turned,
// mirrored and copied; LZW pictures and unreadable files refused inside the frame; a missing
// library refused in the request; the stored settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "ctl_test_util.h"
#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The blocks picture: 4 x 3 blocks of 16 x 16 pixels (whole coding blocks of a JPEG), each of
// one colour.
constexpr int kBlock = 16;
constexpr COLORREF kBlocks[3][4] = {
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)},
    {RGB(0, 0, 0), RGB(51, 102, 153), RGB(200, 150, 50), RGB(128, 0, 128)},
    {RGB(0, 128, 128), RGB(250, 200, 220), RGB(90, 90, 90), RGB(20, 220, 120)}};

// The blocks as a text picture (PPM) for ImageMagick.
std::string BlocksPpm() {
  std::string text = "P3 4 3 255";
  for (const auto& row : kBlocks)
    for (COLORREF c : row)
      text += " " + std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " +
              std::to_string(GetBValue(c));
  return text;
}

// The first pixel of the shot that is not the blocks picture's (within the tolerance per
// colour channel) or, right and below it, the background; empty when all are.
std::string BlocksMismatch(const zkui::Picture& p, int tolerance) {
  const int width = 4 * kBlock, height = 3 * kBlock;
  for (int y = 0; y < height + 4; ++y)
    for (int x = 0; x < width + 4; ++x) {
      const COLORREF want = x < width && y < height ? kBlocks[y / kBlock][x / kBlock] : kBack;
      const COLORREF got = p.Pixel(x, y);
      const int d = std::max({std::abs(GetRValue(want) - GetRValue(got)), std::abs(GetGValue(want) - GetGValue(got)),
                              std::abs(GetBValue(want) - GetBValue(got))});
      if (d > tolerance || (want == kBack && got != kBack)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): RGB %d %d %d, not %d %d %d", x, y, GetRValue(got), GetGValue(got),
                      GetBValue(got), GetRValue(want), GetGValue(want), GetBValue(want));
        return text;
      }
    }
  return std::string();
}

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The blocks picture in every format shown; 80 x 30, red on the left, blue on the right,
    // in the forms the other tests need; and 100 x 400, red above blue, taller than the view.
    folder_ = new zktest::TempDir;
    std::string log;
    ASSERT_EQ(ctltest::RunPeer(
                  "printf '" + BlocksPpm() + "\\n' >bloecke.ppm && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% -type truecolor BMP3:bloecke.bmp && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% bloecke.png && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% bloecke.gif && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% -quality 95 -sampling-factor 1x1 bloecke.jpg && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% -depth 8 -compress none bloecke.tif && "
                  "convert-im6.q16 bloecke.ppm -sample 1600% bloecke.ico && "
                  "convert-im6.q16 -size 40x30 xc:red xc:blue +append -type truecolor BMP3:zwei.bmp && "
                  "convert-im6.q16 zwei.bmp -depth 8 -compress lzw lzw.tif && "
                  "convert-im6.q16 zwei.bmp -depth 8 -compress lzw -endian MSB lzw-mm.tif && "
                  "convert-im6.q16 -size 100x200 xc:red xc:blue -append -type truecolor BMP3:hoch.bmp",
                  folder_->path(), &log),
              0)
        << log;
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override {
    DeleteSettings("Imagra");
    for (const char* name : {"bloecke.bmp", "bloecke.png", "bloecke.gif", "bloecke.jpg", "bloecke.tif", "bloecke.ico",
                             "zwei.bmp", "lzw.tif", "lzw-mm.tif", "hoch.bmp"})
      std::filesystem::copy_file(folder_->path() / name, dir_.path() / name);
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
    DeleteSettings("Imagra");
  }
  void Load(bool withLibrary = true) {
    if (withLibrary)
      std::filesystem::copy_file(zktest::EnginesDir() / "PVW32.DLL", dir_.path() / "PVW32.DLL",
                                 std::filesystem::copy_options::overwrite_existing);
    plugin_ = std::make_unique<Plugin>(dir_, "vwPicture");
    ASSERT_TRUE(plugin_->Loaded());
  }
  HWND Show(const std::string& name, DWORD flags = FV_COLORS, const char* message = "") {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    FileViewRequest r = Request(host_.Window(), dir_.path() / name, flags, kBack, RGB(0, 0, 0));
    r.hwndProgress = progress_.Window();
    std::strcpy(r.msgText, message);
    frame_ = plugin_->Display(r);
    message_ = r.msgText;
    zkui::PumpFor(50);
    return frame_;
  }
  HWND View() const { return Child(frame_, 102); }
  HWND Bar() const { return Child(frame_, 0xE800); }
  zkui::Picture Shot() const { return zkui::Picture::OfClient(View()); }
  SIZE ViewSize() const {
    RECT r = {};
    ::GetClientRect(View(), &r);
    return SIZE{r.right, r.bottom};
  }
  // A drag with the left button from one point of the view to another, through the middle.
  void Drag(POINT from, POINT to, bool release = true) {
    ::SendMessageA(View(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    ::SendMessageA(View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    ::SendMessageA(View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    if (release) ::SendMessageA(View(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    zkui::PumpFor(20);
  }
  bool FramePaintsText() const {
    const zkui::Picture p = zkui::Picture::OfClient(frame_);
    return Differing(p, kBack, RECT{20, 43, p.Width() - 20, 80}) > 0;
  }
  // Whether the frame paints this text and nothing else where it shows its message (in bold
  // GUI font, black on the background, below the tool bar).
  bool FramePaints(const std::string& text) const {
    const zkui::Picture p = zkui::Picture::OfClient(frame_);
    const RECT area{20, 43, p.Width() - 20, p.Height() - 20};
    const zkui::Picture want = zkui::Picture::Draw(p.Width(), p.Height(), [&](HDC dc) {
      const RECT all{0, 0, p.Width(), p.Height()};
      HBRUSH brush = ::CreateSolidBrush(kBack);
      ::FillRect(dc, &all, brush);
      ::DeleteObject(brush);
      LOGFONTA lf = {};
      ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
      lf.lfWeight = FW_BOLD;
      HFONT font = ::CreateFontIndirectA(&lf);
      HGDIOBJ old = ::SelectObject(dc, font);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(0, 0, 0));
      RECT r = area;
      ::DrawTextA(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
      ::SelectObject(dc, old);
      ::DeleteObject(font);
    });
    int inked = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        if (p.Pixel(x, y) != want.Pixel(x, y)) return false;
        if (want.Pixel(x, y) != kBack) ++inked;
      }
    return inked > 0;
  }
  void ExpectPictureButtonsDisabled() const {
    for (int id : {57634, 15401, 15402, 15403, 15404, 15405, 15406, 15407, 15408})
      EXPECT_FALSE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, id, 0)) << id;
    EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, 15410, 0));
  }

  static inline zktest::TempDir* folder_ = nullptr;
  zktest::TempDir dir_;
  Host host_;
  Host progress_{100, 20};
  std::unique_ptr<Plugin> plugin_;
  HWND frame_ = nullptr;
  std::string message_;
};

}  // namespace

TEST_F(PictureTest, PicturesShownWithTheirPixels) {
  Load();
  struct Case {
    const char* name;
    int tolerance;
  } cases[] = {{"bloecke.bmp", 0}, {"bloecke.png", 0}, {"bloecke.gif", 0}, {"bloecke.jpg", 8},
               {"bloecke.tif", 0}, {"bloecke.ico", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Show(c.name), nullptr);
    EXPECT_TRUE(::IsWindowVisible(View()));
    EXPECT_EQ(BlocksMismatch(Shot(), c.tolerance), "");
    for (int id : {57634, 15401, 15405, 15408}) EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, id, 0)) << id;
  }
}

TEST_F(PictureTest, LzwPicturesRefusedWithTheirMessage) {
  Load();
  for (const char* name : {"lzw.tif", "lzw-mm.tif"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(Show(name), nullptr);
    EXPECT_FALSE(::IsWindowVisible(View()));
    EXPECT_TRUE(FramePaints("Das LZW-Format wird nicht unterst\xFCtzt."));
    ExpectPictureButtonsDisabled();
  }
}

TEST_F(PictureTest, UnreadableFilesShowTheLibrarysTextAndTheHostsMessageIsNotTaken) {
  Load();
  // Not a picture; a PNG cut inside its pixels (the system takes it for no picture); a BMP
  // cut in half (its header read, its pixels not).
  WriteFile(dir_.path() / "kaputt.png", "kein Bild");
  const std::string png = ctltest::Slurp(dir_.path() / "bloecke.png");
  const size_t pixels = png.find("IDAT");
  ASSERT_NE(pixels, std::string::npos);
  WriteFile(dir_.path() / "halb.png", png.substr(0, pixels + 24));
  const std::string bmp = ctltest::Slurp(dir_.path() / "bloecke.bmp");
  WriteFile(dir_.path() / "halb.bmp", bmp.substr(0, bmp.size() / 2));
  const char* unknown = "Das Bildformat ist unbekannt oder die Datei besch\xE4" "digt.";
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"kaputt.png", unknown}, {"halb.png", unknown}, {"halb.bmp", "Das Bild kann nicht gelesen werden."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Show(c.name), nullptr);
    EXPECT_FALSE(::IsWindowVisible(View()));
    EXPECT_TRUE(FramePaints(c.text));
    ExpectPictureButtonsDisabled();
  }
  // A message of the host does not replace the picture.
  ASSERT_NE(Show("zwei.bmp", FV_COLORS, "Nachricht"), nullptr);
  EXPECT_TRUE(::IsWindowVisible(View()));
}

TEST_F(PictureTest, MissingLibraryIsRefusedInTheRequest) {
  Load(false);
  EXPECT_EQ(Show("zwei.bmp"), nullptr);
  EXPECT_EQ(message_, "Fehler beim Laden von PVW32.dll.");
  WriteFile(dir_.path() / "PVW32.DLL", "keine Bibliothek");
  EXPECT_EQ(Show("zwei.bmp"), nullptr);
  EXPECT_EQ(message_, "Fehler beim Laden von PVW32.dll.");
}

TEST_F(PictureTest, DecodingReportsProgressToTheProgressWindow) {
  Load();
  ASSERT_NE(Show("zwei.bmp", FV_COLORS | FV_PROGRESSWND), nullptr);
  // 30 rows in bands of 3.
  EXPECT_EQ(progress_.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  progress_.progress.clear();
  ASSERT_NE(Show("zwei.bmp", FV_COLORS), nullptr);  // no progress window given
  EXPECT_TRUE(progress_.progress.empty());
}

TEST_F(PictureTest, ZoomTurnMirrorAndCopy) {
  Load();
  ASSERT_NE(Show("zwei.bmp"), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 15401, 0);  // 100 -> 200 %
  zkui::Picture p = Shot();
  EXPECT_EQ(p.Pixel(75, 55), kRed);
  EXPECT_EQ(p.Pixel(85, 5), kBlue);
  EXPECT_EQ(p.Pixel(165, 5), kBack);
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);  // 100 %
  ::SendMessageA(frame_, WM_COMMAND, 15407, 0);  // mirrored: blue on the left
  p = Shot();
  EXPECT_EQ(p.Pixel(5, 5), kBlue);
  EXPECT_EQ(p.Pixel(75, 5), kRed);
  ::SendMessageA(frame_, WM_COMMAND, 15405, 0);  // turned right: the left goes to the top
  p = Shot();
  EXPECT_EQ(p.Pixel(25, 5), kBlue);
  EXPECT_EQ(p.Pixel(25, 75), kRed);
  EXPECT_EQ(p.Pixel(35, 5), kBack);  // 30 wide now
  ASSERT_TRUE(::OpenClipboard(host_.Window()));
  ::EmptyClipboard();
  ::CloseClipboard();
  ::SendMessageA(frame_, WM_COMMAND, 57634, 0);
  ASSERT_TRUE(::OpenClipboard(host_.Window()));
  HANDLE dib = ::GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(dib));
  EXPECT_EQ(header->biWidth, 30);
  EXPECT_EQ(header->biHeight, 80);
  ::GlobalUnlock(dib);
  ::CloseClipboard();
}

TEST_F(PictureTest, SettingsWrittenWhenTheViewGoesAndReadBeforeTheNext) {
  Load();
  ASSERT_NE(Show("zwei.bmp"), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 15402, 0);  // 100 -> 50 %
  ::SendMessageA(View(), WM_COMMAND, 1116, 0);   // track zoom on
  ::DestroyWindow(frame_);
  struct Value {
    const char* name;
    DWORD value;
  } values[] = {{"AlwaysFitToWindow", 0}, {"UseTrackZoom", 1}, {"SmoothScrolling", 0}, {"ZoomLevel", 50}};
  for (const Value& v : values) {
    DWORD stored = 77;
    ASSERT_TRUE(ReadDword("Imagra", v.name, stored)) << v.name;
    EXPECT_EQ(stored, v.value) << v.name;
  }
  // Always fit, stored: the next picture grows to the view, up to the largest zoom (500 %).
  ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Tarvoni\\SharedData\\Viewer\\Imagra", "AlwaysFitToWindow", REG_DWORD,
                    "\x01\0\0\0", 4);
  ASSERT_NE(Show("zwei.bmp"), nullptr);
  const zkui::Picture p = Shot();
  EXPECT_EQ(p.Pixel(195, 145), kRed);
  EXPECT_EQ(p.Pixel(395, 5), kBlue);
  EXPECT_EQ(p.Pixel(405, 5), kBack);
}

TEST_F(PictureTest, ContextMenuFollowsTheZoomAndAlwaysFit) {
  Load();
  ASSERT_NE(Show("zwei.bmp"), nullptr);
  auto menu = [this](int choose) {
    MenuRobot robot(choose);
    RECT r = {};
    ::GetWindowRect(View(), &r);
    ::SendMessageA(View(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View()), MAKELPARAM(r.left + 20, r.top + 20));
    zkui::PumpFor(30);
    EXPECT_TRUE(robot.seen);
    return std::pair{robot.items, robot.grayed};
  };
  const std::vector<std::string> at100 = {"Zoom", "Auf Fenstergr\xF6\xDF" "e einpassen", "",
                                          "Immer automatisch einpassen", "Mit MausTrack vergr\xF6\xDF" "ern",
                                          "Optimierter Bildlauf", "", "Rotieren", "Spiegeln", "",
                                          "Kopieren in die Zwischenablage"};
  EXPECT_EQ(menu(-1).first, at100);
  // Away from 100 % the menu offers it back.
  ::SendMessageA(frame_, WM_COMMAND, 15401, 0);
  auto [items, grayed] = menu(-1);
  ASSERT_GT(items.size(), 2u);
  EXPECT_EQ(items[2], "100%");
  EXPECT_FALSE(grayed[0]);
  // "Immer automatisch einpassen" on: zoom and fit greyed, no "100%".
  ::SendMessageA(View(), WM_COMMAND, 1115, 0);
  std::tie(items, grayed) = menu(-1);
  EXPECT_EQ(items, at100);
  EXPECT_TRUE(grayed[0]);
  EXPECT_TRUE(grayed[1]);
  EXPECT_FALSE(grayed[3]);
}

TEST_F(PictureTest, DragWithTrackZoomZoomsToTheRectangle) {
  Load();
  ASSERT_NE(Show("zwei.bmp"), nullptr);
  const SIZE v = ViewSize();
  ASSERT_GT(v.cx, 200);
  ASSERT_GT(v.cy, 100);
  // A quarter of the view dragged: twice the size.
  const POINT from{2, 2}, quarter{2 + v.cx / 2, 2 + v.cy / 2};
  auto atHundred = [this] {
    const zkui::Picture p = Shot();
    return p.Pixel(35, 25) == kRed && p.Pixel(45, 25) == kBlue && p.Pixel(85, 5) == kBack && p.Pixel(5, 35) == kBack;
  };
  auto atTwoHundred = [this] {
    const zkui::Picture p = Shot();
    return p.Pixel(75, 55) == kRed && p.Pixel(85, 5) == kBlue && p.Pixel(165, 5) == kBack && p.Pixel(5, 65) == kBack;
  };
  // Track zoom off: a drag does nothing.
  Drag(from, quarter);
  EXPECT_TRUE(atHundred());
  ::SendMessageA(View(), WM_COMMAND, 1116, 0);  // track zoom on
  // While the button is down the band is drawn; Escape drops it.
  Drag(from, quarter, false);
  zkui::Picture p = Shot();
  EXPECT_GT(Differing(p, kBack, RECT{100, 2, 150, 3}), 0);  // the band's top edge
  EXPECT_GT(Differing(p, kBack, RECT{2, 50, 3, 90}), 0);     // its left edge
  ::SendMessageA(View(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_NE(::GetCapture(), View());
  ::SendMessageA(View(), WM_LBUTTONUP, 0, MAKELPARAM(quarter.x, quarter.y));
  zkui::PumpFor(20);
  EXPECT_TRUE(atHundred());
  EXPECT_EQ(Differing(Shot(), kBack, RECT{100, 2, 150, 3}), 0);
  // A band smaller than the handle size is a click.
  Drag(from, POINT{from.x + 3, from.y + 30});
  EXPECT_TRUE(atHundred());
  // Dragged in either direction: 200 %, and the band is gone.
  Drag(quarter, from);
  EXPECT_TRUE(atTwoHundred());
  EXPECT_EQ(Differing(Shot(), kBack, RECT{200, 2, 250, 3}), 0);
  EXPECT_NE(::GetCapture(), View());
  // Past the window's edge the band stops at the edge.
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);  // 100 %
  Drag(quarter, POINT{-50, -50});
  EXPECT_TRUE(atTwoHundred());
  // Always fit on: the drag does not zoom.
  ::SendMessageA(frame_, WM_COMMAND, 15404, 0);  // 100 %
  ::SendMessageA(View(), WM_COMMAND, 1115, 0);   // always fit
  const zkui::Picture fitted = Shot();
  Drag(from, POINT{from.x + 20, from.y + 20});
  const zkui::Picture after = Shot();
  EXPECT_EQ(after.Pixel(v.cx / 2 - 10, 5), fitted.Pixel(v.cx / 2 - 10, 5));
  EXPECT_EQ(after.Pixel(v.cx - 5, 5), fitted.Pixel(v.cx - 5, 5));
}

TEST_F(PictureTest, DraggedRectangleIsCentred) {
  Load();
  ASSERT_NE(Show("hoch.bmp"), nullptr);
  ::SendMessageA(View(), WM_COMMAND, 1116, 0);
  const SIZE v = ViewSize();
  ASSERT_GT(v.cy, 220);
  // 60 x 40 around the line where red meets blue (y 200): zoomed until the band's height fills
  // the view (at most 500 %), the line in the middle of the view.
  Drag(POINT{20, 180}, POINT{80, 220});
  const int mid = v.cy / 2;
  const zkui::Picture p = Shot();
  EXPECT_EQ(p.Pixel(10, mid - 4), kRed);
  EXPECT_EQ(p.Pixel(10, mid + 4), kBlue);
  EXPECT_EQ(p.Pixel(10, 2), kRed);
  EXPECT_EQ(p.Pixel(10, v.cy - 2), kBlue);
}

TEST_F(PictureTest, SmoothScrollingPaintsTheWayThere) {
  Load();
  ASSERT_NE(Show("hoch.bmp"), nullptr);
  ::SendMessageA(frame_, WM_COMMAND, 15401, 0);  // 200 %: 200 x 800, blue from 400 down
  const SIZE v = ViewSize();
  ASSERT_LT(v.cy, 380);
  ASSERT_GT(v.cy, 220);
  // The scroll positions at which the view paints while a scroll message is handled.
  static std::vector<int> painted;
  static WNDPROC original = nullptr;
  original = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
      View(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) painted.push_back(::GetScrollPos(w, SB_VERT));
        return ::CallWindowProcA(original, w, m, wp, lp);
      })));
  const int bottom = 800 - v.cy;
  auto scroll = [&](UINT code) {
    painted.clear();
    ::SendMessageA(View(), WM_VSCROLL, code, 0);
    std::vector<int> seen = painted;
    zkui::PumpFor(20);
    return seen;
  };
  // Off: the move is one jump, painted later.
  EXPECT_TRUE(scroll(SB_BOTTOM).empty());
  EXPECT_EQ(::GetScrollPos(View(), SB_VERT), bottom);
  EXPECT_EQ(Shot().Pixel(10, v.cy - 2), kBlue);
  ::SendMessageA(View(), WM_COMMAND, 1117, 0);  // smooth scrolling on
  // On: painted on the way in steps, ending at the top; a line stays one jump.
  const std::vector<int> up = scroll(SB_TOP);
  ASSERT_GT(up.size(), 2u);
  EXPECT_TRUE(std::is_sorted(up.rbegin(), up.rend()));
  EXPECT_GT(up.front(), 0);
  EXPECT_LT(up.front(), bottom);
  EXPECT_EQ(up.back(), 0);
  zkui::Picture p = Shot();
  EXPECT_EQ(p.Pixel(10, 2), kRed);
  EXPECT_EQ(p.Pixel(10, v.cy - 2), kRed);
  EXPECT_LE(scroll(SB_LINEDOWN).size(), 1u);
  EXPECT_EQ(::GetScrollPos(View(), SB_VERT), 10);
  const std::vector<int> down = scroll(SB_PAGEDOWN);
  ASSERT_GT(down.size(), 2u);
  EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
  EXPECT_EQ(down.back(), 10 + v.cy);  // a page on
  EXPECT_EQ(Shot().Pixel(10, v.cy - 2), kBlue);
  ::SetWindowLongPtrA(View(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  // The setting is kept with the others.
  ::DestroyWindow(frame_);
  DWORD stored = 0;
  ASSERT_TRUE(ReadDword("Imagra", "SmoothScrolling", stored));
  EXPECT_EQ(stored, 1u);
}
