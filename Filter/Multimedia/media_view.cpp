// vwMedia: plays a multimedia file in an MCI window; a file MCI cannot play shows MCI's error
// text in the frame.
#include <windows.h>
#include <vfw.h>

#include "vw_frame.h"

const VwTraits g_vwTraits = {nullptr, VwTraits::kBoldGuiFont, false, false, true, VwTraits::kPaintWhenMessage, 23, true};

namespace {

constexpr DWORD kMciStyles = MCIWNDF_NOOPEN | MCIWNDF_NOERRORDLG | MCIWNDF_SHOWNAME | MCIWNDF_SHOWPOS |
                             MCIWNDF_SHOWMODE;
static_assert(kMciStyles == 0xC070, "MCI window styles");

class CMediaApp : public CFileViewApp {
 public:
  int ExitInstance() override {
    CFileViewApp::ExitInstance();
    ::UnregisterClassA("MCIWndClass", m_instance);
    return 0;
  }
};
CMediaApp g_mediaApp;
// The plug-in's module is this application object from the start.
const bool g_mediaAppSet = (VwSetApp(&g_mediaApp), true);

class CMediaFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    // A child of the frame: the window styles that go with a parent are given as well.
    m_mci = ::MCIWndCreateA(m_hWnd, VwApp().Instance(), WS_CHILD | WS_VISIBLE | WS_BORDER | kMciStyles,
                            VwSettings().path);
    if (!m_mci) return FALSE;
    ::SetWindowTextA(m_mci, "FileView_View");
    if (::SendMessageA(m_mci, MCIWNDM_CAN_PLAY, 0, 0)) {
      MCIWndPlay(m_mci);
    } else {
      char text[1024] = {};
      ::SendMessageA(m_mci, MCIWNDM_GETERRORA, sizeof text, reinterpret_cast<LPARAM>(text));
      VwSettings().message = text;
      ::ShowWindow(m_mci, SW_HIDE);
    }
    return TRUE;
  }
  CWnd* View() override { return m_mci ? CWnd::FromHandle(m_mci) : nullptr; }
  // The MCI window keeps its own size.
  void PlaceView(int, int) override {
    if (m_mci) ::SetWindowPos(m_mci, nullptr, 20, HasToolBar() ? 45 : 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  void OnDestroy() {
    if (m_mci) {
      MCIWndStop(m_mci);
      MCIWndClose(m_mci);
    }
    Default();
  }

 private:
  HWND m_mci = nullptr;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMediaFrame, CFileViewFrame)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileViewFrame* NewFrame() { return new CMediaFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
