// The star-field credits view and the about dialog.
#include "KvxAbout.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "Kvx30Resources.h"
#include "KvxResourceGuard.h"
#include "KvxSysInfo.h"
#include "KvxVersionInfo.h"

namespace {

constexpr UINT_PTR kTimer = 1111;
constexpr double kRadiansPerDegree = 0.017453292519444445;
// Near stars white, far stars dark: by (whole part of z) x 15 / 2000.
constexpr COLORREF kGreys[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBBBBBB,
                                 0xAAAAAA, 0x999999, 0x888888, 0x777777, 0x555555, 0x333333, 0x111111, 0x000000};

// Turns (a, b) by the angle in degrees about the axis through (0, 0, 1000).
void Turn(double& a, double& b, int degrees) {
  const double r = degrees * kRadiansPerDegree, c = std::cos(r), s = std::sin(r);
  const double na = a * c - b * s, nb = a * s + b * c;
  a = na;
  b = nb;
}

}  // namespace

IMPLEMENT_DYNCREATE(CKvxStarFieldView, CView)

BEGIN_MESSAGE_MAP_DATA(CKvxStarFieldView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP_DATA()

CKvxStarFieldView::CKvxStarFieldView()
    : m_nStars(1000), m_move{0, 5, -20}, m_rotate{0, 5, 5}, m_stars(), m_nZoom(100), m_bStarsMade(FALSE),
      m_bWrapNeeded(TRUE), m_strFace("Arial"), m_nScroll(0), m_nWidth(0), m_nHeight(0), m_nLineHeight(0) {}

CKvxStarFieldView::~CKvxStarFieldView() {
  for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) delete m_lines[i];
  m_lines.RemoveAll();
}

void CKvxStarFieldView::AddLine(LPCSTR text, COLORREF color, int fontIndex) {
  auto* line = new Line;
  line->text = text;
  line->color = color;
  line->font = fontIndex < 0 || fontIndex > 2 ? 0 : fontIndex;
  m_lines.Add(line);
}

BOOL CKvxStarFieldView::PreCreateWindow(CREATESTRUCTA& cs) { return CView::PreCreateWindow(cs); }
void CKvxStarFieldView::OnInitialUpdate() { CView::OnInitialUpdate(); }

int CKvxStarFieldView::OnCreate(CREATESTRUCTA*) {
  if (Default() == -1) return -1;
  const int heights[3] = {80, 100, 120};
  for (int i = 0; i < 3; ++i) {
    LOGFONTA font = {};
    font.lfHeight = heights[i];
    font.lfWeight = FW_BOLD;
    lstrcpynA(font.lfFaceName, m_strFace, LF_FACESIZE);
    m_fonts[i].CreatePointFontIndirect(&font);
  }
  LOGFONTA large = {};
  m_fonts[2].GetLogFont(&large);
  m_nLineHeight = std::abs(large.lfHeight) + 5;
  SetTimer(kTimer, 50, nullptr);
  return 0;
}

void CKvxStarFieldView::OnSize(UINT, int cx, int cy) {
  m_nWidth = cx;
  m_nHeight = cy;
  m_nScroll = cy + 20;
}

void CKvxStarFieldView::OnDestroy() {
  KillTimer(kTimer);
  Default();
}

void CKvxStarFieldView::Step() {
  const int count = std::min(m_nStars, kMaxStars);
  for (int i = 0; i < count; ++i) {
    Star& s = m_stars[i];
    s.x += m_move[0];
    s.y += m_move[1];
    s.z += m_move[2];
    double z = s.z - 1000;
    Turn(s.y, z, m_rotate[0]);
    Turn(s.x, z, m_rotate[1]);
    s.z = z + 1000;
    Turn(s.x, s.y, m_rotate[2]);
  }
  m_bWrapNeeded = TRUE;
}

void CKvxStarFieldView::OnTimer(UINT_PTR id) {
  if (id != kTimer) return;
  Step();
  Invalidate(FALSE);
  UpdateWindow();
}

void CKvxStarFieldView::OnDraw(CDC* dc) {
  if (m_nStars > kMaxStars) m_nStars = kMaxStars;
  if (!m_bStarsMade) {
    // A bit mask, not a remainder: each coordinate takes one of 64 values.
    for (int i = 0; i < m_nStars; ++i) {
      m_stars[i].x = (std::rand() & 0x7D0) - 1000;
      m_stars[i].y = (std::rand() & 0x7D0) - 1000;
      m_stars[i].z = std::rand() & 0x7D0;
    }
    m_bStarsMade = TRUE;
  }
  if (m_bWrapNeeded) {
    for (int i = 0; i < m_nStars; ++i) {
      Star& s = m_stars[i];
      while (s.x < -1000) s.x += 2000;
      while (s.x > 1000) s.x -= 2000;
      while (s.y < -1000) s.y += 2000;
      while (s.y > 1000) s.y -= 2000;
      while (s.z <= 0) s.z += 2000;
      while (s.z > 2000) s.z -= 2000;
    }
    m_bWrapNeeded = FALSE;
  }
  CRect client;
  GetClientRect(&client);
  const int width = client.Width(), height = client.Height();
  if (width <= 0 || height <= 0) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap picture;
  picture.CreateCompatibleBitmap(dc, width, height);
  CBitmap* old = memory.SelectObject(&picture);
  memory.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
  const int zoom = m_nZoom / 100;
  for (int i = 0; i < m_nStars; ++i) {
    const Star& s = m_stars[i];
    if (s.z <= 0) continue;
    const int x = static_cast<int>(zoom * (s.x * 200 / s.z) + width / 2);
    const int y = static_cast<int>(zoom * (s.y * 200 / s.z) + height / 2);
    const int shade = std::min(15, std::max(0, static_cast<int>(s.z) * 15 / 2000));
    ::SetPixelV(memory.m_hDC, x, y, kGreys[shade]);
  }
  memory.SetBkMode(TRANSPARENT);
  for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
    const auto* line = static_cast<const Line*>(m_lines[i]);
    CRect r(0, m_nScroll + static_cast<int>(i) * m_nLineHeight, width,
            m_nScroll + static_cast<int>(i + 1) * m_nLineHeight);
    if (r.bottom < 0 || r.top > height) continue;
    CFont* font = memory.SelectObject(&m_fonts[line->font]);
    memory.SetTextColor(line->color);
    memory.DrawText(line->text, &r, DT_CENTER | DT_NOPREFIX | DT_SINGLELINE);
    memory.SelectObject(font);
  }
  m_nScroll -= 2;
  if (m_nScroll < -static_cast<int>(m_lines.GetSize()) * m_nLineHeight) m_nScroll = height + 20;
  dc->BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

BEGIN_MESSAGE_MAP_DATA(CKvxAboutDlg, CDialog)
END_MESSAGE_MAP_DATA()

CKvxAboutDlg::CKvxAboutDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
CKvxAboutDlg::~CKvxAboutDlg() = default;

void CKvxAboutDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1000, m_version);
  DDX_Control(dx, 1001, m_modules);
}

void CKvxAboutDlg::AddModule(LPCSTR path) { m_paths.AddTail(path); }

BOOL CKvxAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CKvxResourceGuard guard;
  static const char* const kSystemModules[] = {"MFC42.dll", "MSVCRT.DLL", "Shell32.Dll", "ComCtl32.dll",
                                               "ShDocVw.dll"};
  CString folder = CKvxSysInfo::GetSystemFolder();
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
  for (const char* name : kSystemModules) m_paths.AddTail(folder + name);

  m_modules.SetExtendedStyle(m_modules.GetExtendedStyle() | LVS_EX_INFOTIP | LVS_EX_LABELTIP);
  const struct {
    UINT text;
    int width;
  } columns[] = {{IDS_KVX_ABOUT_FILE, 90}, {IDS_KVX_ABOUT_VERSION, 90}, {IDS_KVX_ABOUT_LANGUAGE, 130},
                 {IDS_KVX_ABOUT_PATH, 250}};
  for (int i = 0; i < 4; ++i) {
    CString heading;
    heading.LoadString(columns[i].text);
    m_modules.InsertColumn(i, heading, LVCFMT_LEFT, columns[i].width);
  }
  CString firstVersion;
  int row = 0;
  for (POSITION pos = m_paths.GetHeadPosition(); pos; ++row) {
    const CString path = m_paths.GetNext(pos);
    const int slash = path.ReverseFind('\\');
    const int item = m_modules.InsertItem(row, path.Mid(slash + 1));
    CKvxVersionInfo version;
    if (version.Load(path)) {
      const CString fileVersion = version.GetString("FileVersion");
      if (row == 0) firstVersion = fileVersion;
      m_modules.SetItemText(item, 1, fileVersion);
      char language[128] = {};
      ::GetLocaleInfoA(MAKELCID(version.GetLanguage(), SORT_DEFAULT), LOCALE_SLANGUAGE, language, sizeof language);
      m_modules.SetItemText(item, 2, language);
    }
    m_modules.SetItemText(item, 3, path);
  }
  CString format;
  m_version.GetWindowText(format);
  // The caption's one insert ("%s") takes the version; nothing else in it is read as a format.
  const int insert = format.Find("%s");
  if (insert >= 0) m_version.SetWindowText(format.Left(insert) + firstVersion + format.Mid(insert + 2));
  return TRUE;
}
