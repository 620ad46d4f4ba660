#include "CCWizard.h"
#include "Kmp3WizPages.h"

#include "KvxFunctions.h"
#include "KvxResourceGuard.h"

namespace {

// A child window's rectangle in the parent's client coordinates.
CRect ChildRect(HWND parent, HWND child) {
  CRect rect;
  ::GetWindowRect(child, &rect);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void MoveChild(HWND child, int left, const CRect& rect) {
  ::MoveWindow(child, left, rect.top, rect.Width(), rect.Height(), TRUE);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCWizardSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CCWizardSheet, CPropertySheet)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CCWizardSheet::CCWizardSheet(UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(captionId, parent, firstPage), m_bFinishShown(0) {
  InitWizard();
}

CCWizardSheet::CCWizardSheet(LPCSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_bFinishShown(0) {
  InitWizard();
}

CCWizardSheet::CCWizardSheet() : CPropertySheet(" ", nullptr, 0), m_bFinishShown(0) { InitWizard(); }

CCWizardSheet::~CCWizardSheet() = default;

void CCWizardSheet::InitWizard() {
  m_psh.dwFlags |= PSH_WIZARD;
  m_bFinishShown = 0;
}

int CCWizardSheet::OnCreate(LPCREATESTRUCTA create) {
  if (CPropertySheet::OnCreate(create) == -1) return -1;
  CenterWindow();
  return 0;
}

BOOL CCWizardSheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  // The framework attaches a sheet once it is initialised, after its creation: it is centred
  // over its owner here.
  CenterWindow();
  return result;
}

BOOL CCWizardSheet::ShowFinishButton(BOOL on) {
  HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK);
  HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
  HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
  if (on ? m_bFinishShown : !m_bFinishShown) return FALSE;
  for (HWND button : {back, next}) {
    if (!button) continue;
    const CRect rect = ChildRect(m_hWnd, button);
    MoveChild(button, on ? rect.left - rect.Width() - 10 : rect.right + 10, rect);
  }
  if (on) {
    if (next) ::ShowWindow(next, SW_SHOW);
    if (finish) {
      ::EnableWindow(finish, TRUE);
      ::ShowWindow(finish, SW_SHOW);
    }
  } else {
    if (next) ::SetWindowTextA(next, "Next >");
    if (finish) {
      ::EnableWindow(finish, FALSE);
      ::ShowWindow(finish, SW_HIDE);
    }
  }
  m_bFinishShown = on ? 1 : 0;
  return TRUE;
}

BOOL CCWizardSheet::IsButtonEnabled(UINT id) {
  HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id));
  return button && ::IsWindowEnabled(button);
}

void CCWizardSheet::EnableButton(UINT id, BOOL enable) {
  if (HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(button, enable);
}

void CCWizardSheet::PressButton(int index) { SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(index), 0); }

void CCWizardSheet::SetWizardButtons(DWORD flags) {
  if (m_bFinishShown) {
    EnableButton(ID_WIZBACK, (flags & PSWIZB_BACK) != 0);
    EnableButton(ID_WIZNEXT, (flags & PSWIZB_NEXT) != 0);
    EnableButton(ID_WIZFINISH, (flags & PSWIZB_FINISH) != 0);
    if (flags & PSWIZB_DISABLEDFINISH) EnableButton(ID_WIZFINISH, FALSE);
    return;
  }
  PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

IMPLEMENT_DYNAMIC(CCWizardPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CCWizardPage, CPropertyPage)
  ON_WM_PAINT()
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
  ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

CCWizardPage::CCWizardPage(UINT templateId, UINT captionId, UINT pictureId)
    : CPropertyPage(templateId, captionId) {
  InitBitmap();
  m_nPictureId = pictureId;
}

CCWizardPage::CCWizardPage(LPCSTR templateName, UINT captionId, UINT pictureId)
    : CPropertyPage(templateName, captionId) {
  InitBitmap();
  m_nPictureId = pictureId;
}

CCWizardPage::CCWizardPage() : CPropertyPage(static_cast<UINT>(0), 0) {
  InitBitmap();
  m_nPictureId = 0;
}

CCWizardPage::~CCWizardPage() {
  if (m_hPicture) ::DeleteObject(m_hPicture);
  if (m_hPalette) ::DeleteObject(m_hPalette);
}

void CCWizardPage::InitBitmap() {
  m_hPicture = nullptr;
  m_hPalette = nullptr;
}

void CCWizardPage::DoDataExchange(CDataExchange*) {}

BOOL CCWizardPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetBitmap(m_nPictureId);
  return TRUE;
}

BOOL CCWizardPage::OnSetActive() { return CPropertyPage::OnSetActive(); }
LRESULT CCWizardPage::OnWizardBack() { return CPropertyPage::OnWizardBack(); }
LRESULT CCWizardPage::OnWizardNext() { return CPropertyPage::OnWizardNext(); }
BOOL CCWizardPage::OnWizardFinish() { return CPropertyPage::OnWizardFinish(); }

CWnd* CCWizardPage::GetParentSheet() { return CWnd::FromHandle(::GetParent(m_hWnd)); }

void CCWizardPage::SetBitmap(UINT id) { ReplaceBitmap(id, FALSE); }

void CCWizardPage::ReplaceBitmap(UINT id, BOOL compressed) {
  HBITMAP previous = m_hPicture;
  if (m_hPalette) {
    ::DeleteObject(m_hPalette);
    m_hPalette = nullptr;
  }
  m_nPictureId = id;
  m_hPicture = nullptr;
  if (id != 0) {
    if (compressed) {
      CPalette palette;
      m_hPicture = KvxLoadCompressedDib(AfxGetResourceHandle(), id, &palette, "RT_COMPFILE");
      m_hPalette = static_cast<HPALETTE>(palette.Detach());
    } else {
      m_hPicture = WizLoadBitmapAndPalette(id, &m_hPalette);
    }
  }
  if (previous) ::DeleteObject(previous);
  // A picture that could not be loaded leaves the pane as it is drawn.
  if (id == 0 || m_hPicture) RedrawPane();
}

CRect CCWizardPage::PaneRect() const {
  CRect rect(kCCWizardPicturePane);
  if (m_hWnd) ::MapDialogRect(m_hWnd, &rect);
  return rect;
}

void CCWizardPage::RedrawPane() {
  if (!m_hWnd) return;
  const CRect pane = PaneRect();
  ::RedrawWindow(m_hWnd, &pane, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CCWizardPage::DrawBitmap(CDC* dest, CDC* memory, UINT, int left, int top, int right, int bottom) {
  HPALETTE oldDest = nullptr;
  HPALETTE oldMemory = nullptr;
  if (m_hPalette) {
    oldDest = ::SelectPalette(dest->m_hDC, m_hPalette, FALSE);
    ::RealizePalette(dest->m_hDC);
    oldMemory = ::SelectPalette(memory->m_hDC, m_hPalette, FALSE);
    ::RealizePalette(memory->m_hDC);
  }
  HGDIOBJ oldBitmap = m_hPicture ? ::SelectObject(memory->m_hDC, m_hPicture) : nullptr;
  CRect rect(left, top, right, bottom);
  ::MapDialogRect(m_hWnd, &rect);
  if (m_hPicture)
    ::BitBlt(dest->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), memory->m_hDC, 0, 0, SRCCOPY);
  ::DrawEdge(dest->m_hDC, &rect, EDGE_SUNKEN, BF_RECT);
  if (oldDest) ::SelectPalette(dest->m_hDC, oldDest, FALSE);
  if (oldMemory) ::SelectPalette(memory->m_hDC, oldMemory, TRUE);
  if (oldBitmap) ::SelectObject(memory->m_hDC, oldBitmap);
}

void CCWizardPage::DrawPane(CDC* dc) {
  if (m_nPictureId == 0) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  DrawBitmap(dc, &memory, m_nPictureId, kCCWizardPicturePane.left, kCCWizardPicturePane.top,
             kCCWizardPicturePane.right, kCCWizardPicturePane.bottom);
}

void CCWizardPage::OnPaint() {
  CPaintDC dc(this);
  DrawPane(&dc);
}

// A printed page (WM_PRINT) shows its picture as the screen does.
LRESULT CCWizardPage::OnPrintClient(WPARAM wParam, LPARAM) {
  const LRESULT result = Default();
  CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
  DrawPane(dc);
  return result;
}

LRESULT CCWizardPage::OnQueryNewPalette(WPARAM, LPARAM) {
  if (!m_hPalette || m_nPictureId == 0) return FALSE;
  HDC dc = ::GetDC(m_hWnd);
  HPALETTE old = ::SelectPalette(dc, m_hPalette, FALSE);
  const UINT changed = ::RealizePalette(dc);
  ::SelectPalette(dc, old, FALSE);
  ::ReleaseDC(m_hWnd, dc);
  if (changed == 0 || changed == GDI_ERROR) return FALSE;
  RedrawPane();
  return TRUE;
}

LRESULT CCWizardPage::OnPaletteChanged(WPARAM changedBy, LPARAM) {
  if (reinterpret_cast<HWND>(changedBy) != m_hWnd && m_nPictureId != 0) RedrawPane();
  return 0;
}

BOOL CCWizardPage::ShowHelpFor(HELPINFO* info) {
  CKvxResourceGuard guard;
  KvxContextHelp(this, static_cast<UINT>(info->iCtrlId), FALSE);
  return TRUE;
}

void CCWizardPage::ShowHelpMenuFor(CWnd* window) {
  CKvxResourceGuard guard;
  KvxContextHelp(this, window ? static_cast<UINT>(::GetDlgCtrlID(window->m_hWnd)) : 0, TRUE);
}

HBITMAP WizLoadBitmapAndPalette(UINT id, HPALETTE* palette) {
  if (palette) *palette = nullptr;
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
  if (!found) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* info = loaded ? static_cast<const BITMAPINFO*>(::LockResource(loaded)) : nullptr;
  if (!info) return nullptr;
  int colors = 0;
  HPALETTE made = KvxCreateDibPalette(&info->bmiHeader, &colors);
  // The bits follow the header and the colour table as stored.
  int table = info->bmiHeader.biClrUsed ? static_cast<int>(info->bmiHeader.biClrUsed) : colors;
  if (info->bmiHeader.biCompression == BI_BITFIELDS && table == 0) table = 3;
  HDC screen = ::GetDC(nullptr);
  HPALETTE old = made ? ::SelectPalette(screen, made, FALSE) : nullptr;
  if (made) ::RealizePalette(screen);
  const BYTE* bits = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize + table * sizeof(RGBQUAD);
  HBITMAP bitmap = ::CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  if (old) ::SelectPalette(screen, old, FALSE);
  ::ReleaseDC(nullptr, screen);
  if (palette) *palette = made;
  else if (made) ::DeleteObject(made);
  return bitmap;
}

BEGIN_MESSAGE_MAP(CKvxHelpWizSheet, CCWizardSheet)
  ON_WM_SYSCOMMAND()
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CKvxHelpWizSheet::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == SC_CLOSE) {
    PressButton(PSBTN_CANCEL);
    return;
  }
  CCWizardSheet::OnSysCommand(id, lParam);
}

BOOL CKvxHelpWizSheet::OnHelpInfo(HELPINFO* info) {
  CKvxResourceGuard guard;
  KvxContextHelp(this, static_cast<UINT>(info->iCtrlId), FALSE);
  return TRUE;
}

void CKvxHelpWizSheet::OnContextMenu(CWnd* window, CPoint) {
  if (!window || window->m_hWnd == m_hWnd) return;
  CKvxResourceGuard guard;
  KvxContextHelp(this, static_cast<UINT>(::GetDlgCtrlID(window->m_hWnd)), TRUE);
}

void CKvxHelpWizSheet::SetMainIcon(UINT iconId) {
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd && main->m_hWnd != m_hWnd) return;
  CKvxResourceGuard guard;
  HICON icon = static_cast<HICON>(
      ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  if (icon) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

BEGIN_MESSAGE_MAP(CKvxHelpWizPage, CCWizardPage)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
