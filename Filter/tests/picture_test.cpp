// The picture viewer with a stand-in image-reading library beside it: pictures made by
// ImageMagick shown, zoomed, turned, mirrored and copied; LZW pictures and unreadable files
// refused inside the frame; a missing library refused in the request; the stored settings.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "ctl_test_util.h"
#include "vw_test_host.h"

using namespace vwtest;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

std::filesystem::path TestFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path();
}

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 80 x 30: red on the left, blue on the right, in the forms the tests need.
    folder_ = new zktest::TempDir;
    std::string log;
    ASSERT_EQ(ctltest::RunPeer(
                  "convert-im6.q16 -size 40x30 xc:red xc:blue +append -type truecolor BMP3:zwei.bmp && "
                  "convert-im6.q16 zwei.bmp -depth 8 -type truecolor -compress none zwei.tif && "
                  "convert-im6.q16 zwei.bmp -depth 8 -compress lzw lzw.tif && "
                  "convert-im6.q16 zwei.bmp -depth 8 -compress lzw -endian MSB lzw-mm.tif && "
                  "convert-im6.q16 zwei.bmp zwei.gif",
                  folder_->path(), &log),
              0)
        << log;
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override {
    DeleteSettings("Imagra");
    for (const char* name : {"zwei.bmp", "zwei.tif", "lzw.tif", "lzw-mm.tif", "zwei.gif"})
      std::filesystem::copy_file(folder_->path() / name, dir_.path() / name);
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_)) ::DestroyWindow(frame_);
    plugin_.reset();
    DeleteSettings("Imagra");
  }
  void Load(bool withLibrary = true) {
    if (withLibrary)
      std::filesystem::copy_file(TestFolder() / "PVW32.DLL", dir_.path() / "PVW32.DLL",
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
  bool FramePaintsText() const {
    const zkui::Picture p = zkui::Picture::OfClient(frame_);
    return Differing(p, kBack, RECT{20, 43, p.Width() - 20, 80}) > 0;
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

TEST_F(PictureTest, PicturesShownAndLzwRefused) {
  Load();
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {{"zwei.bmp", true}, {"zwei.tif", true}, {"lzw.tif", false}, {"lzw-mm.tif", false}, {"zwei.gif", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Show(c.name), nullptr);
    EXPECT_EQ(::IsWindowVisible(View()) != FALSE, c.shown);
    if (c.shown) {
      const zkui::Picture p = Shot();
      EXPECT_EQ(p.Pixel(5, 5), kRed);
      EXPECT_EQ(p.Pixel(75, 25), kBlue);
      EXPECT_EQ(p.Pixel(100, 100), kBack);
      EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, 57634, 0));
    } else {
      EXPECT_TRUE(FramePaintsText());
      for (int id : {57634, 15401, 15402, 15403, 15404, 15405, 15406, 15407, 15408})
        EXPECT_FALSE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, id, 0)) << id;
      EXPECT_TRUE(::SendMessageA(Bar(), TB_ISBUTTONENABLED, 15410, 0));
    }
  }
}

TEST_F(PictureTest, UnreadableFileShowsTheLibrarysTextAndTheHostsMessageIsNotTaken) {
  Load();
  WriteFile(dir_.path() / "kaputt.png", "kein Bild");
  ASSERT_NE(Show("kaputt.png"), nullptr);
  EXPECT_FALSE(::IsWindowVisible(View()));
  EXPECT_TRUE(FramePaintsText());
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
  EXPECT_EQ(progress_.progress, (std::vector<int>{0, 50, 100}));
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
